#pragma once

#include "scene/BoundingBox.h"

#include "foundation/CommandEnabler.h"

#include <cstdint>

class NameTable;
class Root;
class SceneMember;

/// The abstract scene: what the rest of the system asks of a scene container. `SceneX`
/// is its only concrete class; the per-kind list operations live there.
class Scene : public CommandEnabler {
public:
    /// Names are built in buffers of this size (255 characters and a terminator).
    static constexpr int kNameBufferSize = 256;

    ~Scene() override = default;

    virtual NameTable& GetNameTable() = 0;
    virtual const NameTable& GetNameTable() const = 0;
    virtual const char* GetSceneName() const = 0;
    /// Copies the text (cut to 255 characters) into the scene's name. 0.
    virtual int SetSceneName(const char* name) = 0;

    /// Rewrites `text` (a buffer of `kNameBufferSize`) into a name that no member of this
    /// scene, nor of `other` when given, holds (compared in lower case); names beginning
    /// with "|" too, so that no two members share one. A trailing ".<digits>" is replaced by the counter, else
    /// ".<counter>" is appended; the counter starts at 1, so the unchanged name is never
    /// tried. The result never exceeds 255 characters: the stem is cut to make room.
    virtual void MakeUniqueNameAgainst(const Scene* other, char* text) const;
    void MakeUniqueName(char* text) const { MakeUniqueNameAgainst(nullptr, text); }

    virtual Root* GetRoot() const { return nullptr; }

    virtual int32_t SelectionCount() const = 0;
    virtual SceneMember* GetSelected(int32_t index) const = 0;
    /// The first selected member, or null when nothing is selected.
    virtual SceneMember* GetFirstSelected() const {
        return SelectionCount() > 0 ? GetSelected(0) : nullptr;
    }
    virtual bool IsInSelection(const SceneMember* member) const = 0;
    virtual void SelectOnly(SceneMember* member, bool notify) = 0;
    virtual void ToggleSelection(SceneMember* member, bool notify) = 0;
    virtual void AddToSelection(SceneMember* member, bool notify, bool useAncestor, bool promote) = 0;
    virtual void MakePrimarySelection(SceneMember* member) = 0;
    virtual void ClearSelection(bool notify) = 0;
    virtual void DeleteSelection(bool all) = 0;

    /// The union of the world boxes of every object and light; empty when there are none.
    virtual BoundingBox& GetSceneBounds(BoundingBox& out) = 0;
    /// `BindPorts` of every member.
    virtual void BindAllPorts() = 0;

    /// Appends the member to the list of the kind (kinds without a list: nothing).
    virtual void AddMember(SceneMember* member, int32_t kind) = 0;
    /// Inserts the member after position index of the kind's list (-1: first).
    virtual void InsertMember(SceneMember* member, int32_t kind, int32_t index) = 0;
    /// Removes the first occurrence of the member from the kind's list.
    virtual void RemoveMember(SceneMember* member, int32_t kind) = 0;
};
