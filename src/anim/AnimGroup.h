#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <string>
#include <vector>

class SceneMember;
class SceneX;

/// Scene objects of one segment that move as one element: a group node of the scene stands
/// for them and the segment gives that node an element of its own. Owned by its segment;
/// the node and the members are scene members the group only names.
class AnimGroup : public CommandEnabler {
public:
    /// The node a group read from a segment names until its "groupName" line.
    static constexpr char kPlaceholderName[] = "__grp";

    /// The scene's group node of that name, created when the scene has none.
    AnimGroup(SceneX& scene, const char* name, bool hard);

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimGroup"; }

    /// The member carrying the group's name, or null.
    SceneMember* GetGroupNode() const;
    const NameRef& GroupNameRef() const { return groupName; }
    /// Whether the object is a member; its first index through outIndex (-1 when not).
    bool HasMember(const SceneMember* object, int32_t* outIndex = nullptr) const;
    int32_t MemberCount() const { return members.Count(); }
    /// The member at i (resolved), or null.
    SceneMember* MemberAt(int32_t i) const;
    std::vector<SceneMember*> GetMembers() const;
    /// Preset groups name their members by object-list indices: the objects they stand for.
    std::vector<SceneMember*> MembersByIndexNames(SceneX& targetScene) const;

    void SetGroupNode(const SceneMember* node);
    /// Creates the node under the referenced name when it does not resolve.
    void EnsureGroupNode();
    /// -1 when already a member, else 0.
    int AddMember(const SceneMember* object);
    void SetMembers(const std::vector<SceneMember*>& objects);
    void RemoveMembers(const std::vector<SceneMember*>& objects);
    /// Moves each listed object under the scene's root and drops it from the members.
    void RemoveMembersAndReparent(const std::vector<SceneMember*>& objects);
    void MoveMembersToRoot();
    /// Centres the group node on its members (resetting the node's transform when asked).
    void Recenter(bool resetNode);
    /// Copies another group (possibly of another scene); the auto-group flag stays.
    void Assign(const AnimGroup& other);
    void RemapReferences(const NameRefArray& oldObjects, const NameRefArray& newObjects,
                         const std::vector<AnimGroup*>& oldGroups, const std::vector<std::string>& newGroupNames);

    SceneX& GetScene() const { return *scene; }

    bool hard = false;
    bool autoGroup = false;

private:
    void RegisterCommands();

    SceneX* scene;
    NameRef groupName;
    NameRefArray members{10};
};
