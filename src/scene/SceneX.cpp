#include "scene/SceneX.h"

#include "scene/DAGNode.h"
#include "scene/Group.h"
#include "scene/MemberRegistry.h"
#include "scene/Root.h"

#include "foundation/CommandIO.h"

#include <cstdio>
#include <iterator>
#include <cstring>

using scene::MemberClass;

// The slot of each kind's list, in the order the scene holds them: cameras, objects,
// lights, profiles, materials, groups, image maps, image files, object styles, animation
// tracks, text blocks. -1: the kind has no list.
static int ListSlot(int32_t kind) {
    switch (kind) {
        case kKindCamera: return 0;
        case kKindObject: return 1;
        case kKindLight: return 2;
        case kKindProfile: return 3;
        case kKindMaterial: return 4;
        case kKindGroup: return 5;
        case kKindImageMap: return 6;
        case kKindImageFile: return 7;
        case kKindObjectStyle: return 8;
        case kKindAnimTrack: return 9;
        case kKindTextBlock: return 10;
        default: return -1;
    }
}

static int32_t automaticNumber = 0;

int32_t SceneX::NextAutomaticNumber() { return ++automaticNumber; }

static bool HasPrefix(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

SceneX::SceneX() { Construct("scene"); }

SceneX::SceneX(const char* name) { Construct(name); }

void SceneX::Construct(const char* name) {
    if (CommandTable()->Count() == 0) {
        RegisterCommand("name", &NameSceneCommand);
        RegisterCommand("select", &SelectCommand);
        RegisterCommand("selectToggle", &SelectToggleCommand);
        RegisterCommand("begin", &BeginCommand);
        RegisterCommand("end", &EndSceneCommand);
        RegisterCommand("delete", &DeleteCommand);
        RegisterCommand("query", &QueryCommand);
        RegisterCommand("dump", &DumpCommand);
        RegisterCommand("?", &QueryCommand);
    }
    // The globals come first, so the root is the scene's first node.
    if (const MemberClass* globals = scene::FindMemberClassOfKind(kKindAnimGlobals); globals != nullptr)
        animGlobals.reset(globals->create(*this, kGlobalsName));
    SetSceneName(name);
    root = std::make_unique<Root>(*this);
}

SceneX::~SceneX() {
    selection.Clear();
    GrowArray<SceneMember*>& objects = lists[ListSlot(kKindObject)];
    for (int32_t i = 0; i < objects.Count(); ++i) {
        for (int32_t j = objects.Count() - 1; j > i; --j) {
            if (objects[j] == objects[i]) objects.RemoveAt(j);
        }
    }
    for (SceneMember* member : objects) {
        if (auto* node = dynamic_cast<DAGNode*>(member); node != nullptr) node->SetParentByName(kRootName);
    }
    animGlobals.reset();
    // The scene owns every member of its lists: each list is emptied from its end, and a
    // member listed twice is deleted once.
    static constexpr int32_t kDeleteOrder[] = {kKindObjectStyle, kKindCamera,   kKindLight,    kKindAnimTrack,
                                               kKindTextBlock,   kKindObject,   kKindProfile,  kKindGroup,
                                               kKindMaterial,    kKindImageMap, kKindImageFile};
    for (int32_t kind : kDeleteOrder) {
        GrowArray<SceneMember*>& list = lists[ListSlot(kind)];
        while (list.Count() > 0) {
            SceneMember* member = list.Last();
            list.RemoveLast();
            for (int32_t j = list.Count() - 1; j >= 0; --j) {
                if (list[j] == member) list.RemoveAt(j);
            }
            delete member;
        }
    }
    root.reset();
}

NameTable* SceneX::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

int SceneX::SetSceneName(const char* name) {
    std::snprintf(sceneName, sizeof sceneName, "%s", name != nullptr ? name : "");
    return 0;
}

GrowArray<SceneMember*>* SceneX::ListOf(int32_t kind) {
    int slot = ListSlot(kind);
    return slot < 0 ? nullptr : &lists[slot];
}

const GrowArray<SceneMember*>* SceneX::ListOf(int32_t kind) const {
    int slot = ListSlot(kind);
    return slot < 0 ? nullptr : &lists[slot];
}

bool SceneX::HasList(int32_t kind) { return ListSlot(kind) >= 0; }

void SceneX::AddMember(SceneMember* member, int32_t kind) {
    if (GrowArray<SceneMember*>* list = ListOf(kind); list != nullptr && member != nullptr) list->Append(member);
}

void SceneX::InsertMember(SceneMember* member, int32_t kind, int32_t index) {
    GrowArray<SceneMember*>* list = ListOf(kind);
    if (list == nullptr || member == nullptr) return;
    if (index < -1) index = -1;
    if (index > list->Count() - 1) index = list->Count() - 1;
    list->InsertAfter(index, member);
}

void SceneX::RemoveMember(SceneMember* member, int32_t kind) {
    GrowArray<SceneMember*>* list = ListOf(kind);
    if (list == nullptr) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        if ((*list)[i] == member) {
            list->RemoveAt(i);
            return;
        }
    }
}

int32_t SceneX::MemberCount(int32_t kind) const {
    const GrowArray<SceneMember*>* list = ListOf(kind);
    return list == nullptr ? 0 : list->Count();
}

SceneMember* SceneX::MemberAt(int32_t kind, int32_t index) const {
    const GrowArray<SceneMember*>* list = ListOf(kind);
    if (list == nullptr || index < 0 || index >= list->Count()) return nullptr;
    return (*list)[index];
}

SceneMember* SceneX::FindMember(const char* name) const {
    if (name == nullptr) return nullptr;
    // Intern and release: the lookup must not leave an entry behind.
    auto& table = const_cast<NameTable&>(nameTable);
    NameEntry* entry = table.Intern(name, nullptr);
    auto* member = static_cast<SceneMember*>(entry->value);
    table.Release(entry);
    if (member != nullptr) return member;
    // No member's name holds a character the name rule replaces: a reference read with
    // one (a parent line naming "a\b") means the member whose own name line went through
    // the rule in the same read.
    char ruled[SceneMember::kNameSize];
    std::snprintf(ruled, sizeof ruled, "%s", name);
    SanitiseMemberName(ruled);
    return std::strcmp(ruled, name) != 0 ? FindMember(ruled) : nullptr;
}


SceneMember* SceneX::FindMemberOfKind(int32_t kind, const char* name) const {
    SceneMember* member = FindMember(name);
    return member != nullptr && member->GetKind() == kind ? member : nullptr;
}

int32_t SceneX::IndexOfMember(const SceneMember* member, int32_t kind) const {
    const GrowArray<SceneMember*>* list = ListOf(kind);
    if (list == nullptr || member == nullptr) return -1;
    for (int32_t i = 0; i < list->Count(); ++i) {
        if ((*list)[i] == member) return i;
    }
    return -1;
}

bool SceneX::IsNameInUse(const char* name, bool lowerCase) const {
    return name != nullptr && nameTable.Contains(name, !lowerCase, true) != 0;
}

// The position of the first member of the list whose name equals `name` exactly.
static int32_t IndexOfName(const GrowArray<SceneMember*>* list, const char* name) {
    if (list == nullptr || name == nullptr) return -1;
    for (int32_t i = 0; i < list->Count(); ++i) {
        if (std::strcmp((*list)[i]->GetName(), name) == 0) return i;
    }
    return -1;
}

int32_t SceneX::IndexOfCamera(const char* name) const { return IndexOfName(ListOf(kKindCamera), name); }

int32_t SceneX::IndexOfObject(const char* name) const {
    return IndexOfMember(FindMemberOfKind(kKindObject, name), kKindObject);
}

int32_t SceneX::IndexOfAnimTrack(const char* name) const { return IndexOfName(ListOf(kKindAnimTrack), name); }

SceneMember* SceneX::RemoveObjectByName(const char* name) {
    SceneMember* object = FindMemberOfKind(kKindObject, name);
    if (object == nullptr) return nullptr;
    RemoveMember(object, kKindObject);
    return object;
}

SceneMember* SceneX::RemoveAnimTrackByName(const char* name) {
    GrowArray<SceneMember*>* list = ListOf(kKindAnimTrack);
    int32_t index = IndexOfName(list, name);
    if (index < 0) return nullptr;
    SceneMember* track = (*list)[index];
    list->RemoveAt(index);
    return track;
}

Group* SceneX::FindGroup(const char* name) const {
    return static_cast<Group*>(FindMemberOfKind(kKindGroup, name));
}

Group* SceneX::GetGroup(int32_t i) const { return static_cast<Group*>(MemberAt(kKindGroup, i)); }

int SceneX::DeleteMember(SceneMember* member) {
    if (member == nullptr) return 0;
    const char* className = member->ClassName();
    if (className == nullptr) className = "";
    bool deletable = false;
    switch (member->GetKind()) {
        case kKindLight:
        case kKindCamera:
        case kKindGroup:
        case kKindAnimTrack:
        case kKindTextBlock:
            deletable = true;
            break;
        case kKindObject:
            deletable = std::strcmp(className, "ObjectX") == 0 || std::strcmp(className, "ObjectP") == 0 ||
                        HasPrefix(className, "ObjectC");
            break;
        case kKindProfile:
            deletable = std::strcmp(className, "ProfileI") == 0 || std::strcmp(className, "ProfileM") == 0 ||
                        std::strcmp(className, "ProfileL") == 0 || std::strcmp(className, "ProfileT") == 0;
            break;
        default:
            break;
    }
    if (deletable) delete member;
    return 0;
}

BoundingBox& SceneX::GetSceneBounds(BoundingBox& out) {
    out.SetEmpty();
    for (int32_t kind : {kKindObject, kKindLight}) {
        for (SceneMember* member : *ListOf(kind)) {
            auto* node = dynamic_cast<DAGNode*>(member);
            if (node == nullptr) continue;
            BoundingBox box;
            out.Union(node->GetWorldBounds(box));
        }
    }
    return out;
}

void SceneX::BindAllPorts() {
    // Parent lines that named a node of their own list read later: the list keeps the order
    // it was written in (what Select All takes first) and the node its parent.
    for (int32_t kind : {kKindCamera, kKindObject, kKindLight, kKindGroup}) {
        const GrowArray<SceneMember*>& list = *ListOf(kind);
        for (int32_t i = 0; i < list.Count(); ++i)
            if (auto* node = dynamic_cast<DAGNode*>(list[i]); node != nullptr) node->TakeParentReadLater();
    }
    static constexpr int32_t kBindOrder[] = {kKindCamera,   kKindObject,    kKindLight,       kKindGroup,
                                             kKindProfile,  kKindMaterial,  kKindImageMap,    kKindImageFile,
                                             kKindObjectStyle, kKindAnimTrack, kKindTextBlock};
    for (int32_t kind : kBindOrder) {
        GrowArray<SceneMember*>& list = *ListOf(kind);
        for (int32_t i = 0; i < list.Count(); ++i) list[i]->BindPorts();
    }
}

// Scene text.

// Image files before image maps before materials, groups before objects: a reader meets
// what a block refers to before the block.
static constexpr int32_t kWriteOrder[] = {kKindCamera,    kKindImageFile,   kKindImageMap, kKindMaterial,
                                          kKindTextBlock, kKindObjectStyle, kKindGroup,    kKindObject,
                                          kKindLight,     kKindProfile,     kKindAnimTrack};

// The place of the kind's list in the write order; past the end for a kind not written.
static size_t WritePlaceOfKind(int32_t kind) {
    size_t place = 0;
    while (place < std::size(kWriteOrder) && kWriteOrder[place] != kind) ++place;
    return place;
}

void SceneX::HangNodesWrittenBeforeTheirParents() {
    for (int32_t kind : {kKindCamera, kKindGroup, kKindObject, kKindLight}) {
        const GrowArray<SceneMember*>& list = *ListOf(kind);
        for (int32_t i = 0; i < list.Count(); ++i) {
            auto* node = dynamic_cast<DAGNode*>(list[i]);
            const DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
            if (parent == nullptr || parent->GetKind() == kKindRoot) continue;
            // A light keeps what hangs under it: the node's parent line is taken at the
            // scene's end line, and its pose records put it under the light again, which
            // from the root would turn its transform into the light's space once more.
            if (parent->GetKind() == kKindLight) continue;
            if (WritePlaceOfKind(parent->GetKind()) > WritePlaceOfKind(kind)) node->AttachToRoot();
        }
    }
}

int SceneX::WriteBody(CommandIO& stream) {
    char escaped[kSceneNameSize];
    std::snprintf(escaped, sizeof escaped, "%s", sceneName);
    EscapeQuotes(escaped);
    int result = stream.PrintLine("name \"%s\"\n", escaped) == 0 ? 0 : -1;
    if (animGlobals != nullptr && animGlobals->IsChanged() && animGlobals->WriteBlock(stream) != 0) result = -1;
    for (int32_t kind : kWriteOrder) {
        const GrowArray<SceneMember*>& list = *ListOf(kind);
        for (int32_t i = 0; i < list.Count(); ++i) {
            SceneMember* member = list[i];
            if (!member->IsChanged() && !writeAll) continue;
            // Internal members ("__" names) are never stored.
            if (SceneMember::IsInternalName(member->GetName())) continue;
            if (member->WriteBlock(stream) != 0) result = -1;
        }
    }
    return result;
}

int SceneX::NameSceneCommand(CommandIO& stream, CommandEnabler& object) {
    char name[kSceneNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[kSceneNameSize - 1] = '\0';
    static_cast<SceneX&>(object).SetSceneName(name);
    return kCommandOk;
}

// The member named by the next token, or null when the token is missing or unbound.
static SceneMember* ReadMemberName(CommandIO& stream, SceneX& scene) {
    char name[SceneMember::kNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return nullptr;
    name[SceneMember::kNameSize - 1] = '\0';
    if (!ResolveReferenceName(scene.GetNameTable(), name)) return nullptr;
    return scene.FindMember(name);
}

int SceneX::SelectCommand(CommandIO& stream, CommandEnabler& object) {
    auto& scene = static_cast<SceneX&>(object);
    SceneMember* member = ReadMemberName(stream, scene);
    if (member == nullptr) return kCommandFailed;
    scene.SelectOnly(member, true);
    return kCommandOk;
}

int SceneX::SelectToggleCommand(CommandIO& stream, CommandEnabler& object) {
    auto& scene = static_cast<SceneX&>(object);
    SceneMember* member = ReadMemberName(stream, scene);
    if (member == nullptr) return kCommandFailed;
    scene.ToggleSelection(member, true);
    return kCommandOk;
}

int SceneX::BeginCommand(CommandIO& stream, CommandEnabler& object) {
    auto& scene = static_cast<SceneX&>(object);
    char className[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(className, sizeof className) != kCommandOk) return kCommandFailed;
    className[sizeof className - 1] = '\0';
    // A whole "begin SceneX" block read into a scene: its lines are the scene's own.
    if (std::strcmp(className, scene.ClassName()) == 0) return kCommandOk;
    if (std::strcmp(className, "AnimGlobals") == 0) {
        if (scene.animGlobals == nullptr) {
            stream.SkipBlock();
            return kCommandFailed;
        }
        stream.PushObject(scene.animGlobals.get());
        return kCommandOk;
    }
    const MemberClass* entry = scene::FindMemberClass(className);
    if (entry == nullptr || entry->kind == kKindAnimGlobals) {
        // Cluster classes are numbered before their kind is known.
        if (HasPrefix(className, "ObjectC")) NextAutomaticNumber();
        stream.SkipBlock();
        return kCommandFailed;
    }
    char name[SceneMember::kNameSize];
    std::snprintf(name, sizeof name, "%s%d", entry->autoNamePrefix, NextAutomaticNumber());
    if (entry->makeUnique) scene.MakeUniqueName(name);
    SceneMember* member = entry->create(scene, name);
    stream.PushObject(member);
    return kCommandOk;
}

int SceneX::EndSceneCommand(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    // Members are read before the members they take their input from (objects before the
    // profiles and styles they extrude, styles before their bevel profiles), so their ports
    // could not reach them while they were read: bind every member again now that all are
    // there. A text cut short before this line gets the same at its end (SceneMerge).
    static_cast<SceneX&>(object).BindAllPorts();
    return kCommandOk;
}

int SceneX::DeleteCommand(CommandIO& stream, CommandEnabler& object) {
    (void)stream;
    static_cast<SceneX&>(object).DeleteSelection(false);
    return kCommandOk;
}

int SceneX::QueryCommand(CommandIO& stream, CommandEnabler& object) {
    return object.WriteBlock(stream) == 0 ? kCommandOk : kCommandFailed;
}

int SceneX::DumpCommand(CommandIO& stream, CommandEnabler& object) {
    return object.WriteBody(stream) == 0 ? kCommandOk : kCommandFailed;
}
