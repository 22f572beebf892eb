// Change marking of the scene: a mark-and-sweep on the members' changed flags. The marks
// decide what the next save writes, and the sweep deletes the members nothing refers to.

#include "scene/SceneX.h"

#include "scene/MemberRegistry.h"

#include "foundation/CommandIO.h"

#include <cstring>

// The eleven lists in the order of every list-by-list walk of the marking.
static constexpr int32_t kMarkOrder[] = {kKindCamera,    kKindObject,    kKindLight,       kKindGroup,
                                         kKindProfile,   kKindMaterial,  kKindImageMap,    kKindImageFile,
                                         kKindObjectStyle, kKindAnimTrack, kKindTextBlock};

static bool HasPrefix(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A member without a name entry answers "", whose first character is the terminator, so it simply
// counts as no marker.
static bool IsMarkerName(const SceneMember* member) { return member->GetName()[0] == '|'; }

void SceneX::ClearChangedFlags() { SetAllChanged(false); }

void SceneX::SetAllChanged(bool flag) {
    for (int32_t kind : kMarkOrder) SetListChanged(kind, flag);
}

// Sets the flag on the listed members alone. `MarkChanged`, which the marking passes use, also
// reaches the members each one refers to, so clearing has to go through this method.
void SceneX::SetListChanged(int32_t kind, bool flag) {
    for (int32_t i = 0; i < MemberCount(kind); ++i) MemberAt(kind, i)->SetChanged(flag);
}

void SceneX::SetListState(int32_t kind, uint8_t value) {
    for (int32_t i = 0; i < MemberCount(kind); ++i) MemberAt(kind, i)->SetState(value);
}

// Keeps the two values in step: 0 clears the changed flag, and any other value, say 2, is stored
// as the state and sets the flag.
void SceneX::SetListStateAndChanged(int32_t kind, uint8_t value) {
    for (int32_t i = 0; i < MemberCount(kind); ++i) {
        SceneMember* member = MemberAt(kind, i);
        member->SetState(value);
        member->SetChanged(value != 0);
    }
}

void SceneX::BindListPorts(int32_t kind) {
    for (int32_t i = 0; i < MemberCount(kind); ++i) MemberAt(kind, i)->BindPorts();
}

// The list holds plain pointers, so emptying it deletes no object.
void SceneX::ForgetObjects() {
    if (GrowArray<SceneMember*>* list = ListOf(kKindObject); list != nullptr) list->Clear();
}

// Markers and always-saved members act as roots here: `MarkChanged` also keeps what they refer to,
// even when no other root reaches it.
void SceneX::MarkListAlwaysSavedChanged(int32_t kind) {
    for (int32_t i = 0; i < MemberCount(kind); ++i) {
        SceneMember* member = MemberAt(kind, i);
        if (IsMarkerName(member) || member->IsAlwaysSaved()) member->MarkChanged();
    }
}

void SceneX::MarkAlwaysSavedChanged() {
    for (int32_t kind : kMarkOrder) MarkListAlwaysSavedChanged(kind);
}

// `MarkChanged` of every member of the kind's list.
static void MarkList(SceneX& scene, int32_t kind) {
    for (int32_t i = 0; i < scene.MemberCount(kind); ++i) scene.MemberAt(kind, i)->MarkChanged();
}

// The flags are cleared first because marks only accumulate. Materials, styles and image maps get
// no list-wide mark: they end up marked when a root reaches them, or as one of the defaults below.
// With roots 0, objects, profiles, tracks and text blocks are not marked as lists either. Nothing
// is deleted here.
void SceneX::MarkSceneChanged(int32_t roots, bool alwaysSaved) {
    ClearChangedFlags();
    if (alwaysSaved) MarkAlwaysSavedChanged();
    if ((roots & 1) != 0) {
        for (int32_t kind : {kKindObject, kKindProfile, kKindAnimTrack, kKindTextBlock}) MarkList(*this, kind);
    }
    for (int32_t kind : {kKindGroup, kKindCamera, kKindLight}) MarkList(*this, kind);
    // The defaults are roots of their own: new members take them by name.
    if (SceneMember* material = FindMemberOfKind(kKindMaterial, "defaultMtl"); material != nullptr)
        material->MarkChanged();
    if (SceneMember* style = FindMemberOfKind(kKindObjectStyle, "defaultObjXStyle"); style != nullptr)
        style->MarkChanged();
    if (SceneMember* map = FindMemberOfKind(kKindImageMap, "defaultBGImageMap"); map != nullptr) map->MarkChanged();
}

// Answers whether the member is in use by marking the lists that may refer to it and then looking
// at its own flag. For a material, every object and style is marked, and the flag is set if one of
// them, or an always-saved member, reached it. The earlier marks are lost even when the result is
// false, so a caller that needs them must mark again.
bool SceneX::MarkDependentsChanged(SceneMember* member) {
    ClearChangedFlags();
    MarkAlwaysSavedChanged();
    if (member == nullptr) return false;
    const char* className = member->ClassName();
    if (className == nullptr) return false;
    // Tested before the switch, where a class name starting with 'A' would fall to the default and
    // give false.
    if (std::strcmp(className, "AnimTrack") == 0) return true;
    switch (className[0]) {
        case 'I':
            MarkList(*this, kKindMaterial);
            return member->IsChanged();
        case 'M':
        case 'P':
            MarkList(*this, kKindObject);
            MarkList(*this, kKindObjectStyle);
            return member->IsChanged();
        case 'O':
            if (std::strcmp(className, "ObjectXStyle") != 0) return true;
            MarkList(*this, kKindObject);
            return member->IsChanged();
        case 'C':
        case 'G':
        case 'L':
        case 'T':
            return true;
        default:
            return false;
    }
}

// Each bit of `roots` names lists kept whole: 4 materials, 2 styles, 1 objects and tracks. With 6,
// materials and styles stay, while an object survives only if it is a marker or something marked
// it.
void SceneX::MarkListsChanged(int32_t roots, bool alwaysSaved) {
    ClearChangedFlags();
    if (alwaysSaved) MarkAlwaysSavedChanged();
    if ((roots & 4) != 0) MarkList(*this, kKindMaterial);
    if ((roots & 2) != 0) MarkList(*this, kKindObjectStyle);
    if ((roots & 1) != 0) {
        MarkList(*this, kKindObject);
        MarkList(*this, kKindAnimTrack);
    }
    // Marking is complete before the first list is swept, since a member's fate depends on marks
    // coming from other lists.
    for (int32_t kind :
         {kKindObject, kKindObjectStyle, kKindMaterial, kKindImageFile, kKindImageMap, kKindProfile})
        PruneUnchanged(kind);
}

// Whether the sweep deletes an unmarked member of this class; members of other classes
// only leave their list.
static bool IsPrunedClass(const char* className) {
    static constexpr const char* kExact[] = {"AnimGlobals", "AnimTrack", "ImageMap", "ImageFile",
                                             "ObjectXStyle", "ObjectX",  "ObjectP",  "TextBlock"};
    for (const char* name : kExact) {
        if (std::strcmp(className, name) == 0) return true;
    }
    if (HasPrefix(className, "ObjectC")) return true;
    switch (className[0]) {
        case 'C':
        case 'L':
        case 'M':
            return true;
        case 'G':
            return std::strcmp(className, "Gradient") != 0;
        // The length test must come first: in a seven-letter name, className[7] is the terminator,
        // which strchr finds in every string, so the name would pass.
        case 'P':
            // The profile classes: "ProfileI", "ProfileL", "ProfileM", "ProfileT".
            return std::strlen(className) >= 8 && std::strchr("ILMT", className[7]) != nullptr;
        default:
            return false;
    }
}

void SceneX::PruneUnchanged(int32_t kind) {
    GrowArray<SceneMember*>* list = ListOf(kind);
    if (list == nullptr) return;
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        // Deleting a node can change other lists, never this one's earlier entries; still,
        // a member may have left the list meanwhile, so re-check the index.
        if (i >= list->Count()) continue;
        SceneMember* member = (*list)[i];
        if (IsMarkerName(member) || member->IsChanged()) continue;
        // The entry goes before the delete, so the destructor's own removal does not find it in
        // this list and shift the entries again.
        list->RemoveAt(i);
        const char* className = member->ClassName();
        if (className != nullptr && IsPrunedClass(className)) delete member;
    }
    list->Reserve(list->Count());
}

// Takes the character of a doomed character object out of its text block: an emptied
// block goes, otherwise the later characters' objects move down one place.
static void DropTextCharacter(SceneX& scene, SceneMember& block, int32_t index, const SceneMember* object) {
    const int32_t left = scene::RemoveTextCharacter(block, index);
    if (left < 0) return;
    if (left == 0) {
        scene.DeleteMember(&block);
        return;
    }
    // With characters 0, 1 and 2 and index 1 removed, the object at 2 moves to 1 and the one at 0
    // stays. The doomed object is still listed, so it is skipped.
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        SceneMember* other = scene.MemberAt(kKindObject, i);
        SceneMember* otherBlock = nullptr;
        int32_t otherIndex = -1;
        if (other == object || !scene::FindTextCharacter(other, otherBlock, otherIndex) || otherBlock != &block) continue;
        if (otherIndex > index) scene::SetTextCharacterIndex(*other, otherIndex - 1);
    }
}

// Objects are matched by exact name, not by pointer, so `members` may come from another scene.
// Null entries are ignored, and an empty array removes every object.
void SceneX::KeepOnlyObjects(const GrowArray<SceneMember*>& members) {
    GrowArray<SceneMember*>* objects = ListOf(kKindObject);
    for (int32_t i = objects->Count() - 1; i >= 0; --i) {
        if (i >= objects->Count()) continue;
        SceneMember* object = (*objects)[i];
        bool keep = false;
        for (SceneMember* member : members) {
            if (member != nullptr && std::strcmp(member->GetName(), object->GetName()) == 0) {
                keep = true;
                break;
            }
        }
        if (keep) continue;
        // The block must lose the character while the object still exists, because the object is
        // what leads to its block and index.
        SceneMember* block = nullptr;
        int32_t index = -1;
        if (scene::FindTextCharacter(object, block, index) && block != nullptr)
            DropTextCharacter(*this, *block, index, object);
        DeleteMember(object);
    }
    // The first call sweeps what the deleted objects alone were using. The second marks afresh,
    // adding groups, cameras, lights, profiles, text blocks and the defaults.
    MarkListsChanged(1, true);
    MarkSceneChanged(1, true);
}

// Selection goes by state, not by the changed flag: state 0 is skipped unless `writeAll` is set. A
// failed block turns the result to -1, but the remaining members are still written.
int SceneX::WriteObjectsFileMembers(CommandIO& stream) {
    static constexpr int32_t kWriteOrder[] = {kKindImageFile,   kKindImageMap, kKindMaterial, kKindTextBlock,
                                              kKindObjectStyle, kKindObject,   kKindProfile};
    int result = 0;
    for (int32_t kind : kWriteOrder) {
        for (int32_t i = 0; i < MemberCount(kind); ++i) {
            SceneMember* member = MemberAt(kind, i);
            if (member->GetState() == 0 && !writeAll) continue;
            if (member->WriteBlock(stream) != 0) result = -1;
        }
    }
    return result;
}
