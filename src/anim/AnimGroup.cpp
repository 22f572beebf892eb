/*
 * Keeps a group as a list of name references, not pointers, so the group node and the members are
 * resolved when needed and may turn out null. The constructor, EnsureGroupNode, Assign and the
 * groupName command can add a group node to the scene; plain membership edits touch only the
 * reference list, while the reparenting methods also move nodes in the scene. WriteBody prints the
 * group as text lines, and the handlers set up by RegisterCommands read those lines back. The
 * stream mode decides whether members are written as names or as object indices.
 */
#include "anim/AnimGroup.h"

#include "anim/internal/AnimReading.h"

#include "scene/Group.h"
#include "scene/Root.h"
#include "objects/SceneUtilities.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <charconv>
#include <cstring>

using namespace anim::detail;

// Reuses a group of that name if the scene has one, so two AnimGroups built with the same name
// refer to the same node. A null name is treated as the empty string.
AnimGroup::AnimGroup(SceneX& scene, const char* name, bool hard) : hard(hard), scene(&scene) {
    RegisterCommands();
    const char* nodeName = name != nullptr ? name : "";
    SceneMember* node = scene.FindGroup(nodeName);
    if (node == nullptr) node = new Group(scene, nodeName);
    groupName = RefTo(node);
}

// One static table serves every AnimGroup, built on the first call.
NameTable* AnimGroup::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// Looks the name up among members of any kind, so a caller must check the kind before casting the
// result, as Recenter does.
SceneMember* AnimGroup::GetGroupNode() const {
    if (!groupName.IsBound()) return nullptr;
    return scene->FindMember(groupName.Name());
}

bool AnimGroup::HasMember(const SceneMember* object, int32_t* outIndex) const {
    for (int32_t i = 0; i < members.Count(); ++i) {
        // The null test matters because an unresolved reference also yields null; without it a
        // null object would match the first dangling member.
        if (object != nullptr && MemberOf(members[i]) == object) {
            if (outIndex != nullptr) *outIndex = i;
            return true;
        }
    }
    if (outIndex != nullptr) *outIndex = -1;
    return false;
}

SceneMember* AnimGroup::MemberAt(int32_t i) const {
    return i >= 0 && i < members.Count() ? MemberOf(members[i]) : nullptr;
}

std::vector<SceneMember*> AnimGroup::GetMembers() const {
    std::vector<SceneMember*> out;
    for (int32_t i = 0; i < members.Count(); ++i) out.push_back(MemberOf(members[i]));
    return out;
}

// Turns member names such as "12" back into objects of targetScene, which may differ from the
// group's own scene. Entries that fail are dropped, so positions in the result need not match
// positions in the member list.
std::vector<SceneMember*> AnimGroup::MembersByIndexNames(SceneX& targetScene) const {
    std::vector<SceneMember*> out;
    for (int32_t i = 0; i < members.Count(); ++i) {
        const char* name = members[i].Name();
        int32_t index = -1;
        const auto [end, error] = std::from_chars(name, name + std::strlen(name), index);
        // The whole name must be a number: "12" passes, while "12a" stops at the 'a' and an empty
        // name gives a parse error.
        if (error != std::errc() || *end != '\0') continue;
        if (index < 0 || index >= targetScene.ObjectCount()) continue;
        if (SceneMember* object = targetScene.MemberAt(kKindObject, index); object != nullptr) out.push_back(object);
    }
    return out;
}

void AnimGroup::SetGroupNode(const SceneMember* node) { groupName = RefTo(node); }

// Leaves everything alone if some member already has the name, even when the reference itself does
// not resolve to it, so no second node of that name is made.
void AnimGroup::EnsureGroupNode() {
    if (MemberOf(groupName) != nullptr) return;
    const std::string name = groupName.Name();
    if (scene->FindMember(name.c_str()) != nullptr) return;
    SceneMember* node = new Group(*scene, name.c_str());
    groupName = RefTo(node);
}

// A null object also returns -1. Together with the HasMember test this keeps duplicates out, which
// SetMembers does not do.
int AnimGroup::AddMember(const SceneMember* object) {
    if (object == nullptr || HasMember(object)) return -1;
    members.Append(InternName(*scene, object->GetName()));
    return 0;
}

// Replaces the list one for one: a null entry becomes an unbound reference, so indices still line
// up with the input.
void AnimGroup::SetMembers(const std::vector<SceneMember*>& objects) {
    members.Clear();
    for (SceneMember* object : objects) members.Append(object != nullptr ? RefTo(object) : NameRef());
}

void AnimGroup::RemoveMembers(const std::vector<SceneMember*>& objects) {
    // Runs backwards so that removing entry i does not shift the entries still to be visited.
    // Repeated references to one object all go.
    for (int32_t i = members.Count() - 1; i >= 0; --i) {
        SceneMember* member = MemberOf(members[i]);
        if (member == nullptr) continue;
        for (SceneMember* object : objects)
            if (object == member) {
                members.RemoveAt(i);
                break;
            }
    }
}

// Does nothing for members outside the hierarchy, for a scene without a root, or for a node
// already directly under the root.
static void MoveUnderRoot(SceneMember* member) {
    if (member == nullptr || !IsHierarchyNodeKind(member)) return;
    auto* node = static_cast<DAGNode*>(member);
    SceneX* owner = member->GetScene();
    if (owner == nullptr || owner->GetRoot() == nullptr || node->GetParent() == owner->GetRoot()) return;
    node->SetParentByName(owner->GetRoot()->GetName());
}

// A listed object is moved even if it is not a member. For each listed entry only the first
// matching reference is removed.
void AnimGroup::RemoveMembersAndReparent(const std::vector<SceneMember*>& objects) {
    for (SceneMember* object : objects) {
        MoveUnderRoot(object);
        int32_t index = -1;
        if (HasMember(object, &index)) members.RemoveAt(index);
    }
}

void AnimGroup::MoveMembersToRoot() {
    for (int32_t i = 0; i < members.Count(); ++i) MoveUnderRoot(MemberOf(members[i]));
}

// Averages over members of the object kind only; other kinds and unresolved names are skipped. The
// members themselves are not moved.
void AnimGroup::Recenter(bool resetNode) {
    SceneMember* node = GetGroupNode();
    if (node == nullptr || !IsHierarchyNodeKind(node)) return;
    std::vector<Object*> objects;
    for (int32_t i = 0; i < members.Count(); ++i) {
        SceneMember* member = MemberOf(members[i]);
        if (member != nullptr && member->GetKind() == kKindObject) objects.push_back(static_cast<Object*>(member));
    }
    const Point3 centre = ComputeNodesCenter(std::span<Object* const>(objects.data(), objects.size()));
    NodeTransform& t = static_cast<DAGNode*>(node)->GetLocalTransform();
    // With a reset, a fresh transform takes the centre as its origin and all earlier settings of
    // the node are lost.
    if (resetNode) {
        t = NodeTransform("trs", "xyz");
        t.SetOrigin(centre);
        return;
    }
    // The origin is kept and the translation makes up the difference: centre x 5 with origin x 2
    // gives a translation of 3.
    t.SetTranslate(centre - t.GetOrigin());
}

void AnimGroup::Assign(const AnimGroup& other) {
    // Without this exit, clearing the members below would also empty the source list.
    if (this == &other) return;
    const std::string name = other.groupName.Name();
    SceneMember* otherNode = MemberOf(other.groupName);
    if (otherNode != nullptr) {
        SceneMember* mine = scene->FindMember(name.c_str());
        if (mine != nullptr) {
            // A reference can be taken over directly only inside one scene; across scenes the name
            // is interned again in this group's scene.
            if (scene == other.scene)
                groupName.Assign(other.groupName);
            else
                groupName = InternName(*scene, name.c_str());
        } else {
            groupName = RefTo(new Group(*scene, name.c_str()));
        }
    } else {
        // The source names a node that does not resolve, so only the name is carried over and no
        // node is created.
        groupName = InternName(*scene, name.c_str());
    }
    members.Clear();
    for (int32_t i = 0; i < other.members.Count(); ++i) members.Append(InternName(*scene, other.members[i].Name()));
    hard = other.hard;
}

// Swaps references pairwise, old entry k for new entry k; surplus entries of the longer list are
// ignored. Groups are matched by the name they refer to, not by pointer, and null groups are
// skipped.
void AnimGroup::RemapReferences(const NameRefArray& oldObjects, const NameRefArray& newObjects,
                                const std::vector<AnimGroup*>& oldGroups,
                                const std::vector<std::string>& newGroupNames) {
    for (size_t k = 0; k < oldGroups.size() && k < newGroupNames.size(); ++k)
        if (oldGroups[k] != nullptr && groupName.Equals(oldGroups[k]->groupName))
            groupName = InternName(*scene, newGroupNames[k].c_str());
    for (int32_t j = 0; j < members.Count(); ++j)
        for (int32_t k = 0; k < oldObjects.Count() && k < newObjects.Count(); ++k)
            if (members[j].Equals(oldObjects[k])) members[j] = InternName(*scene, newObjects[k].Name());
}

// Scene text.

int AnimGroup::WriteBody(CommandIO& stream) {
    // Results are or-ed together, so the remaining lines are still written after one fails and the
    // failure shows only in the return value.
    int failed = stream.PrintLine("groupName \"%s\"\n", groupName.Name());
    failed |= stream.PrintLine("groupType \"%s\"\n", hard ? "hard" : "soft");
    failed |= stream.PrintLine("autoGroup %d\n", autoGroup ? 1 : 0);
    for (int32_t i = 0; i < members.Count(); ++i) {
        // In a nonzero mode the member is written as its object index, the form
        // MembersByIndexNames reads back.
        if (stream.Mode() != 0)
            failed |= stream.PrintLine("groupObject \"%d\"\n", scene->IndexOfObject(members[i].Name()));
        else
            failed |= stream.PrintLine("groupObject \"%s\"\n", members[i].Name());
    }
    return failed != 0 ? -1 : 0;
}

static AnimGroup& GroupOf(CommandEnabler& object) { return static_cast<AnimGroup&>(object); }

void AnimGroup::RegisterCommands() {
    RegisterCommand("groupName", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimGroup& group = GroupOf(object);
        if (!ReadMemberName(stream, *group.scene, name)) return kCommandFailed;
        SceneMember* node = group.scene->FindMemberOfKind(kKindGroup, name);
        if (node == nullptr) {
            // In mode 0 an unknown name keeps the present group name and reading goes on. In other
            // modes a node is created, unless a member of another kind already holds the name.
            if (stream.Mode() == 0 || group.scene->FindMember(name) != nullptr) return kCommandOk;
            node = new Group(*group.scene, name);
        }
        group.SetGroupNode(node);
        return kCommandOk;
    });
    RegisterCommand("groupType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (!ReadWord(stream, word, sizeof word)) return kCommandFailed;
        // Anything other than "hard" counts as soft.
        GroupOf(object).hard = std::strcmp(word, "hard") == 0;
        return kCommandOk;
    });
    RegisterCommand("autoGroup", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
        GroupOf(object).autoGroup = value != 0;
        return kCommandOk;
    });
    RegisterCommand("groupObject", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimGroup& group = GroupOf(object);
        if (!ReadMemberName(stream, *group.scene, name)) return kCommandFailed;
        SceneMember* member = group.scene->FindMemberOfKind(kKindObject, name);
        if (member == nullptr) {
            // The same rule as for groupName, but an empty name is skipped too. Otherwise an
            // ObjectP is created under the name, so an index such as "3" survives as a member
            // until MembersByIndexNames resolves it.
            if (stream.Mode() == 0 || name[0] == '\0' || group.scene->FindMember(name) != nullptr) return kCommandOk;
            member = new ObjectP(*group.scene, name);
        }
        // The result is ignored, so a repeated groupObject line adds nothing and is no error.
        group.AddMember(member);
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimGroup"); });
}
