#pragma once

#include "scene/Scene.h"
#include "scene/SceneMember.h"

#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>

class AnimTrack;
class CameraX;
class CommandIO;
class DAGNode;
class Group;
class ImageFile;
class ImageMap;
class Light;
class Material;
class Object;
class ObjectXStyle;
class Profile;
class Root;
class TextBlock;

/// The container of one 3D scene: it owns every member in typed lists (one per kind
/// code), the name table in which their names are interned, the root node, the animation
/// globals and the ordered selection. Members reach the scene through their own pointer;
/// everything else reaches members through the scene, by kind and index or by name.
///
/// The typed accessors (`FindObject`, `GetCamera`, ...) are templates whose class argument
/// defaults to the list's class, so they answer that class once its header is included
/// by the caller, and this header needs none of them.
class SceneX : public Scene {
public:
    /// The scene's name is at most 255 characters.
    static constexpr int kSceneNameSize = 256;
    /// Buckets of the member name table (a prime).
    static constexpr int32_t kNameTableBuckets = 4093;
    /// The member name of every scene's root node.
    static constexpr char kRootName[] = "root";
    static constexpr char kGlobalsName[] = "Animation Globals";

    /// An empty scene named "scene" with its animation globals and root.
    SceneX();
    /// The same under the given name (cut to 255 characters).
    explicit SceneX(const char* name);
    /// Deletes every member: object styles, cameras, lights, tracks, text blocks, objects,
    /// profiles, groups, materials, image maps, image files, then the root.
    ~SceneX() override;
    SceneX(const SceneX&) = delete;
    SceneX& operator=(const SceneX&) = delete;

    // Stored form (scene commands, class factory and writer).
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "SceneX"; }

    NameTable& GetNameTable() override { return nameTable; }
    const NameTable& GetNameTable() const override { return nameTable; }
    const char* GetSceneName() const override { return sceneName; }
    int SetSceneName(const char* name) override;
    Root* GetRoot() const override { return root.get(); }
    /// The animation globals (kind 11), held apart from the lists; null until the
    /// animation model provides their class. Their changed flag is their modified flag:
    /// the scene writes their block only while it is set.
    SceneMember* GetAnimGlobals() const { return animGlobals.get(); }

    /// When set, the writers write every member, not only changed ones.
    void SetWriteAll(bool on) { writeAll = on; }
    bool WriteAll() const { return writeAll; }
    /// Set by the scene manager while it writes the settings file; not read here.
    void SetWritingSettings(bool on) { writingSettings = on; }
    bool WritingSettings() const { return writingSettings; }

    // Selection (in selection order, each member at most once).
    int32_t SelectionCount() const override { return selection.Count(); }
    SceneMember* GetSelected(int32_t index) const override;
    bool IsInSelection(const SceneMember* member) const override;
    void SelectOnly(SceneMember* member, bool notify) override;
    void ToggleSelection(SceneMember* member, bool notify) override;
    void AddToSelection(SceneMember* member, bool notify, bool useAncestor, bool promote) override;
    void MakePrimarySelection(SceneMember* member) override;
    void ClearSelection(bool notify) override;
    /// Deletes the selected objects (and, when all is set or they sit under the root,
    /// their descendants) and the children of selected groups, each member once; then
    /// empties the selection.
    void DeleteSelection(bool all) override;
    /// Moves an object to the front of the selection (inserting its selectable ancestor
    /// when the object is not selected).
    void BringToFrontOfSelection(SceneMember* object);
    /// Replaces selected fragments of a node with link children by that node and its
    /// descendants; answers whether the selection changed.
    bool PromoteLinkedSelection();
    /// For an object, the nearest object at or above it that can be selected by itself;
    /// any other member (and null) is answered unchanged.
    SceneMember* SelectableAncestor(SceneMember* member) const;
    /// Drops a member from the selection without notices (members leaving the scene).
    void ForgetSelected(const SceneMember* member);
    /// The process-wide switch of `PromoteLinkedSelection` (on from the start).
    static void SetSelectionPromotion(bool on);
    static bool SelectionPromotion();

    BoundingBox& GetSceneBounds(BoundingBox& out) override;
    void BindAllPorts() override;

    void AddMember(SceneMember* member, int32_t kind) override;
    void InsertMember(SceneMember* member, int32_t kind, int32_t index) override;
    void RemoveMember(SceneMember* member, int32_t kind) override;

    // Kind-generic list access.
    /// Whether the kind code has a typed list.
    static bool HasList(int32_t kind);
    /// The members of the kind's list (0 for kinds without a list).
    int32_t MemberCount(int32_t kind) const;
    /// The member at the index of the kind's list; null outside the list.
    SceneMember* MemberAt(int32_t kind, int32_t index) const;
    /// The member bound to the name when its kind is `kind`, else null.
    SceneMember* FindMemberOfKind(int32_t kind, const char* name) const;
    /// The member bound to the name, of any kind, or null.
    SceneMember* FindMember(const char* name) const;
    /// The position of the member in its kind's list, or -1.
    int32_t IndexOfMember(const SceneMember* member, int32_t kind) const;
    /// Whether the name table holds the name with a member attached.
    bool IsNameInUse(const char* name, bool lowerCase) const;

    // Typed lists. Counts and indexes as the generic forms.
    int32_t CameraCount() const { return MemberCount(kKindCamera); }
    template <class T = CameraX> T* FindCamera(const char* name) const { return Typed<T>(FindMemberOfKind(kKindCamera, name)); }
    template <class T = CameraX> T* GetCamera(int32_t i) const { return Typed<T>(MemberAt(kKindCamera, i)); }
    int32_t IndexOfCamera(const char* name) const;

    int32_t ObjectCount() const { return MemberCount(kKindObject); }
    template <class T = Object> T* FindObject(const char* name) const { return Typed<T>(FindMemberOfKind(kKindObject, name)); }
    template <class T = Object> T* GetObject(int32_t i) const { return Typed<T>(MemberAt(kKindObject, i)); }
    /// Takes the object of that name out of the object list (it keeps its name and place
    /// in the hierarchy; the caller owns it now); null when there is none.
    SceneMember* RemoveObjectByName(const char* name);
    void InsertObject(SceneMember* object, int32_t index) { InsertMember(object, kKindObject, index); }
    int32_t IndexOfObject(const char* name) const;
    int32_t IndexOfObjectPointer(const SceneMember* object) const { return IndexOfMember(object, kKindObject); }

    int32_t LightCount() const { return MemberCount(kKindLight); }
    template <class T = Light> T* FindLight(const char* name) const { return Typed<T>(FindMemberOfKind(kKindLight, name)); }
    template <class T = Light> T* GetLight(int32_t i) const { return Typed<T>(MemberAt(kKindLight, i)); }

    int32_t GroupCount() const { return MemberCount(kKindGroup); }
    Group* FindGroup(const char* name) const;
    Group* GetGroup(int32_t i) const;

    int32_t ProfileCount() const { return MemberCount(kKindProfile); }
    template <class T = Profile> T* FindProfile(const char* name) const { return Typed<T>(FindMemberOfKind(kKindProfile, name)); }
    template <class T = Profile> T* GetProfile(int32_t i) const { return Typed<T>(MemberAt(kKindProfile, i)); }

    int32_t MaterialCount() const { return MemberCount(kKindMaterial); }
    template <class T = Material> T* FindMaterial(const char* name) const { return Typed<T>(FindMemberOfKind(kKindMaterial, name)); }
    template <class T = Material> T* GetMaterial(int32_t i) const { return Typed<T>(MemberAt(kKindMaterial, i)); }

    int32_t ImageMapCount() const { return MemberCount(kKindImageMap); }
    template <class T = ImageMap> T* FindImageMap(const char* name) const { return Typed<T>(FindMemberOfKind(kKindImageMap, name)); }
    template <class T = ImageMap> T* GetImageMap(int32_t i) const { return Typed<T>(MemberAt(kKindImageMap, i)); }

    int32_t ImageFileCount() const { return MemberCount(kKindImageFile); }
    template <class T = ImageFile> T* FindImageFile(const char* name) const { return Typed<T>(FindMemberOfKind(kKindImageFile, name)); }
    template <class T = ImageFile> T* GetImageFile(int32_t i) const { return Typed<T>(MemberAt(kKindImageFile, i)); }

    int32_t ObjectStyleCount() const { return MemberCount(kKindObjectStyle); }
    template <class T = ObjectXStyle> T* FindObjectStyle(const char* name) const { return Typed<T>(FindMemberOfKind(kKindObjectStyle, name)); }
    template <class T = ObjectXStyle> T* GetObjectStyle(int32_t i) const { return Typed<T>(MemberAt(kKindObjectStyle, i)); }

    int32_t AnimTrackCount() const { return MemberCount(kKindAnimTrack); }
    template <class T = AnimTrack> T* FindAnimTrack(const char* name) const { return Typed<T>(FindMemberOfKind(kKindAnimTrack, name)); }
    template <class T = AnimTrack> T* GetAnimTrack(int32_t i) const { return Typed<T>(MemberAt(kKindAnimTrack, i)); }
    /// Takes the first track whose name equals `name` out of the track list; null when none.
    SceneMember* RemoveAnimTrackByName(const char* name);
    void InsertAnimTrack(SceneMember* track, int32_t index) { InsertMember(track, kKindAnimTrack, index); }
    int32_t IndexOfAnimTrack(const char* name) const;

    int32_t TextBlockCount() const { return MemberCount(kKindTextBlock); }
    template <class T = TextBlock> T* FindTextBlock(const char* name) const { return Typed<T>(FindMemberOfKind(kKindTextBlock, name)); }
    template <class T = TextBlock> T* GetTextBlock(int32_t i) const { return Typed<T>(MemberAt(kKindTextBlock, i)); }

    /// Deletes the member when its kind and class may be deleted by the editing code:
    /// lights, cameras, groups, tracks, text blocks, the objects "ObjectX", "ObjectP" and
    /// "ObjectC..." and the profiles "ProfileI/M/L/T". Others are left alone. 0.
    int DeleteMember(SceneMember* member);

    /// The automatic-name counter of the class factory: process-wide, incremented before
    /// each use, never reset.
    static int32_t NextAutomaticNumber();

private:
    template <class T>
    static T* Typed(SceneMember* member) {
        return static_cast<T*>(member);
    }
    GrowArray<SceneMember*>* ListOf(int32_t kind);
    const GrowArray<SceneMember*>* ListOf(int32_t kind) const;
    void Construct(const char* name);
    void PromoteInto(SceneMember* replacement);

    static int NameSceneCommand(CommandIO& stream, CommandEnabler& object);
    static int SelectCommand(CommandIO& stream, CommandEnabler& object);
    static int SelectToggleCommand(CommandIO& stream, CommandEnabler& object);
    static int BeginCommand(CommandIO& stream, CommandEnabler& object);
    static int EndSceneCommand(CommandIO& stream, CommandEnabler& object);
    static int DeleteCommand(CommandIO& stream, CommandEnabler& object);
    static int QueryCommand(CommandIO& stream, CommandEnabler& object);
    static int DumpCommand(CommandIO& stream, CommandEnabler& object);

    /// Typed lists, one per list slot (see `ListSlot` in SceneX.cpp).
    static constexpr int kListCount = 11;

    char sceneName[kSceneNameSize] = {};
    std::unique_ptr<Root> root;
    GrowArray<SceneMember*> selection{10};
    NameTable nameTable{kNameTableBuckets};
    GrowArray<SceneMember*> lists[kListCount];
    std::unique_ptr<SceneMember> animGlobals;
    bool writingSettings = false;
    bool writeAll = false;
};
