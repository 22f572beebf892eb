#pragma once

#include "scene/DAGNode.h"

class NameTable;

/// The scene's grouping node (kind 5): no content of its own; its children move with it.
/// Editor groups carry the marker "|DRAV_GROUP" and a number in their name.
class Group : public DAGNode {
public:
    /// A new empty group of the scene under the name, a child of the root.
    Group(SceneX& scene, const char* name);
    /// CopyConstruct: a new group under the name with the source's transform and flags.
    Group(SceneX& scene, const char* name, const Group& source);
    ~Group() override = default;

    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "Group"; }
    int32_t GetKind() const override { return kKindGroup; }
    /// Two groups always count as equal.
    bool EqualValues(const SceneMember& other) const override;
    void MarkChanged() override { SetChanged(true); }
    /// The node keywords and "end".
    void RegisterCommands() override;
};
