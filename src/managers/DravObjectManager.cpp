/*
 * Turns the scene's selection into the object and style that the panels work on, and offers
 * commands that change that selection. Selected members are expanded into a list of names, and the
 * cursor methods look each name up again as they step, so counting and walking share that one
 * list. SelectionChanged picks the current object and style from such a walk, compares them with
 * what it last announced and refreshes the panels on a difference. The selection commands edit the
 * scene directly and refresh no panel themselves, and several pass over objects whose track is
 * locked.
 */
#include "managers/DravObjectManager.h"

#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "managers/internal/ObjectPanels.h"
#include "managers/internal/SwatchPanels.h"

#include "anim/AnimTrack.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "objects/Profile.h"
#include "scene/DAGNode.h"
#include "scene/Group.h"
#include "scene/MemberNames.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/qvPanel.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

// A null member or one that is not a DAGNode makes the cast yield null, so it counts as not
// standing alone.
static bool StandsAlone(const SceneMember* member) {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    return node != nullptr && (node->StateFlags() & Object::kStateStandsAlone) != 0;
}

// Objects contribute themselves, and their descendants on request, but only those that stand alone
// and are not in out yet. Members of other kinds than object and group add nothing.
void ExpandSelection(NameRefArray& out, const PointerArray& members, bool withDescendants) {
    for (void* entry : members) {
        auto* member = static_cast<SceneMember*>(entry);
        if (member == nullptr) continue;
        if (member->GetKind() == kKindObject) {
            auto* node = static_cast<DAGNode*>(member);
            NameRefArray list;
            list.Append(node->GetNameRef());
            if (withDescendants) node->CollectDescendants(list, false);
            for (const NameRef& ref : list) {
                bool present = false;
                // The check runs against the whole of out, so with parent P and its child C both
                // selected and descendants wanted, C comes in with P and is passed over when its
                // own turn comes.
                for (const NameRef& existing : out) present = present || existing.Equals(ref);
                if (present || !StandsAlone(static_cast<SceneMember*>(ref.Value()))) continue;
                out.Append(ref);
            }
        } else if (member->GetKind() == kKindGroup) {
            // A group stands for its direct children: the group itself is not listed,
            // withDescendants has no effect here, and neither the stand-alone nor the duplicate
            // test is applied.
            for (const NameRef& item : static_cast<DAGNode*>(member)->GetChildRefs()) out.Append(item);
        }
    }
}

// Works from a copy of the list, so out may be the same array as members; the expansion is then
// appended behind the entries already there.
void ExpandListToObjects(PointerArray& out, const PointerArray& members, bool withDescendants) {
    PointerArray copy;
    copy.Assign(members);
    ExpandSelectionToObjects(out, copy, withDescendants);
}

// References that no longer resolve to a member are dropped here, so callers get no null entries.
// What out held before stays in front and is not compared with the new entries.
void ExpandSelectionToObjects(PointerArray& out, const PointerArray& members, bool withDescendants) {
    NameRefArray refs;
    ExpandSelection(refs, members, withDescendants);
    for (const NameRef& ref : refs) {
        if (void* value = ref.Value(); value != nullptr) out.Append(value);
    }
}

static bool ContainsMember(const NameRefArray& list, const void* member) {
    for (const NameRef& ref : list) {
        if (ref.Value() == member) return true;
    }
    return false;
}

// Builds the list in the order of appending: a group comes before its children, while an object
// comes after its descendants. Selecting P with child C gives C, P, and a later entry for C adds
// nothing because the object branch tests for duplicates by pointer.
void CollectForDeletion(NameRefArray& out, const PointerArray& members) {
    for (void* entry : members) {
        auto* member = static_cast<SceneMember*>(entry);
        if (member == nullptr) continue;
        if (member->GetKind() == kKindGroup) {
            out.Append(member->GetNameRef());
            for (const NameRef& item : static_cast<DAGNode*>(member)->GetChildRefs()) out.Append(item);
            continue;
        }
        if (member->GetKind() != kKindObject) continue;
        NameRefArray descendants;
        static_cast<DAGNode*>(member)->CollectDescendants(descendants, true);
        for (const NameRef& ref : descendants) {
            if (!ContainsMember(out, ref.Value())) out.Append(ref);
        }
        if (!ContainsMember(out, member)) out.Append(member->GetNameRef());
    }
}

// ---- Lifetime ------------------------------------------------------------------------

DravObjectManager::DravObjectManager() = default;

DravObjectManager::~DravObjectManager() = default;

void DravObjectManager::SetScene(SceneX* newScene) {
    if (newScene == scene) return;
    // The old scene may be gone already: only names and pointers that are never followed
    // are dropped here.
    scene = newScene;
    cursorList.clear();
    lastSelection.Clear();
    lastObject = nullptr;
    lastStyle = nullptr;
    Reset();
}

void DravObjectManager::SetTrackManager(DravTrackManager* manager) {
    trackManager = manager;
    if (manager != nullptr) manager->SetObjectManager(this);
}

// Clearing selectionSynced makes the next SelectionChanged refresh the panels even if nothing
// differs from the last announced state. The cursor list and the last announced values are left
// alone; SetScene drops those itself.
void DravObjectManager::Reset() {
    selectionSynced = false;
    selectedObjects.Clear();
    currentObject = nullptr;
    currentStyle = nullptr;
}

// ---- Cursors -------------------------------------------------------------------------

static PointerArray SelectionList(const SceneX& scene) {
    PointerArray list;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) list.Append(scene.GetSelected(i));
    return list;
}

// Names are kept rather than pointers, so a member deleted during a walk shows up as a failed
// lookup instead of a dangling pointer. Each rebuild replaces the single shared list, so walks
// with different expansions must not be interleaved.
void DravObjectManager::RebuildCursorList(bool withDescendants) {
    cursorList.clear();
    if (scene == nullptr) return;
    NameRefArray refs;
    ExpandSelection(refs, SelectionList(*scene), withDescendants);
    for (const NameRef& ref : refs) cursorList.emplace_back(ref.Name() != nullptr ? ref.Name() : "");
}

SceneMember* DravObjectManager::CursorMember(int32_t index) const {
    if (scene == nullptr || index < 0 || size_t(index) >= cursorList.size()) return nullptr;
    return scene->FindMember(cursorList[size_t(index)].c_str());
}

// Start with cursor at 0, which rebuilds the list, and pass the same variable back until null is
// returned. The cursor moves on before the member is examined, so a returned object is not visited
// twice.
Object* DravObjectManager::NextSelectedObject(int32_t& cursor) {
    if (cursor == 0) RebuildCursorList(true);
    while (cursor < int32_t(cursorList.size())) {
        SceneMember* member = CursorMember(cursor++);
        if (member == nullptr) {
            // A name that no longer resolves ends the walk: the cursor jumps to the end so that a
            // further call does not resume behind the gap.
            cursor = int32_t(cursorList.size());
            return nullptr;
        }
        if (member->GetKind() == kKindObject) return static_cast<Object*>(member);
    }
    return nullptr;
}

Object* DravObjectManager::FirstSelectedObject() {
    int32_t cursor = 0;
    return NextSelectedObject(cursor);
}

// Loop on outEnd and not on the result, because an extruded object may return a null style in
// mid-walk. The list is built without descendants, and unlike in NextSelectedObject an unresolved
// name is merely skipped.
ObjectXStyle* DravObjectManager::NextSelectedStyle(int32_t& cursor, bool& outEnd) {
    if (cursor == 0) RebuildCursorList(false);
    while (cursor < int32_t(cursorList.size())) {
        SceneMember* member = CursorMember(cursor++);
        if (auto* extruded = dynamic_cast<ObjectX*>(member); extruded != nullptr) {
            outEnd = false;
            return extruded->Style();
        }
    }
    outEnd = true;
    return nullptr;
}

// Uses the same expansion as NextSelectedObject and also stops at the first name that does not
// resolve, so the count agrees with the number of objects that walk would return.
int32_t DravObjectManager::SelectedObjectCount() {
    RebuildCursorList(true);
    int32_t count = 0;
    for (int32_t i = 0; i < int32_t(cursorList.size()); ++i) {
        SceneMember* member = CursorMember(i);
        if (member == nullptr) break;
        if (member->GetKind() == kKindObject) ++count;
    }
    return count;
}

void DravObjectManager::SnapshotSelectedObjects() {
    selectedObjects.Clear();
    int32_t cursor = 0;
    while (Object* object = NextSelectedObject(cursor)) selectedObjects.Append(object);
}

int32_t DravObjectManager::ObjectCount() const { return scene != nullptr ? scene->ObjectCount() : 0; }

// Walks all objects of the scene by index, independent of the selection and the cursor list. At
// the end, or with a cursor out of range, it returns null and leaves the cursor as it is.
Object* DravObjectManager::NextObject(int32_t& cursor) const {
    if (scene == nullptr || cursor < 0 || cursor >= scene->ObjectCount()) return nullptr;
    return scene->GetObject(cursor++);
}

// A text object is represented by the first character object of its block, which is where its
// style is read from. If the block or that character cannot be found, the current object itself is
// returned.
Object* DravObjectManager::CurrentOrFirstCharObject() const {
    if (currentObject == nullptr || !IsTextObjectMember(currentObject)) return currentObject;
    const TextBlock* block = TextBlock::GetTextBlockOfObject(currentObject);
    if (block == nullptr) return currentObject;
    ObjectX* first = FirstCharObjectOfTextBlock(*block);
    return first != nullptr ? first : currentObject;
}

// Changes only the cached pair, not the scene's selection. The style is cleared first, so it stays
// null for an object that is not an ObjectX.
void DravObjectManager::SetCurrentObject(Object* object) {
    currentObject = object;
    currentStyle = nullptr;
    if (auto* extruded = dynamic_cast<ObjectX*>(CurrentOrFirstCharObject()); extruded != nullptr)
        currentStyle = extruded->Style();
}

// Returns true only when the panels were refreshed. It can enlarge the scene's selection itself,
// since the descendants of the current object are selected along with it.
bool DravObjectManager::SelectionChanged(bool force, const qvPanelChild* announcer) {
    if (scene == nullptr) return false;
    currentStyle = nullptr;
    currentObject = FirstSelectedObject();
    if (currentObject != nullptr) {
        if (auto* extruded = dynamic_cast<ObjectX*>(CurrentOrFirstCharObject()); extruded != nullptr)
            currentStyle = extruded->Style();
        NameRefArray descendants;
        currentObject->CollectDescendants(descendants, false);
        for (const NameRef& ref : descendants) {
            if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr)
                scene->AddToSelection(member, true, false, false);
        }
    }
    if (!selectionSynced) {
        selectionSynced = true;
        force = true;
    }
    // Taken after the descendants were added, so that the comparison and the stored copy both see
    // the completed selection. Taken earlier, the additions would look like a change on the next
    // call.
    const PointerArray selection = SelectionList(*scene);
    if (!force && currentObject == lastObject && currentStyle == lastStyle && selection.Equals(lastSelection))
        return false;
    // With no current object the former selection is kept for comparison. Picking the same object
    // again is still noticed, because lastObject has become null in the meantime.
    if (currentObject != nullptr) lastSelection.Assign(selection);
    lastObject = currentObject;
    lastStyle = currentStyle;
    using namespace managers::detail;
    // Each lookup tolerates a missing application, frame manager or panel. The panel that
    // announced the change is left out, so it is not refreshed through this path in answer to its
    // own announcement.
    const auto refresh = [announcer](int32_t number, int32_t code) {
        const TolbraneApp* app = GetApp();
        const DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
        if (qvPanelChild* panel = frames != nullptr ? frames->GetPanel(number) : nullptr; panel != nullptr && panel != announcer)
            panel->Refresh(code);
    };
    refresh(14, 0);
    refresh(15, 3);
    ShowStyleInProfilePanel(currentStyle);
    // The drawing canvas takes the selected objects' outlines into its edit.
    ShowStyleInDrawingPanel(currentStyle);
    refresh(4, 0);
    ResetDrawingPanelViews();
    for (const int32_t number : {1, 7, 12, 2, 3}) refresh(number, 0);
    return true;
}

// Hands over the cached style without checking for changes and without refreshing the other
// panels.
void DravObjectManager::ShowCurrentStyleInPanels() {
    managers::detail::ShowStyleInProfilePanel(currentStyle);
    managers::detail::ShowStyleInDrawingPanel(currentStyle);
}

void DravObjectManager::FrameNewObjects(bool aimCamera, bool fitFlag) {
    TolbraneApp* app = GetApp();
    if (DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr; frames != nullptr) {
        if (qvPanelChild* controls = frames->GetPanel(4)) controls->Refresh(0);
        if (qvPanelChild* drawing = frames->GetPanel(14)) drawing->Refresh(fitFlag ? 2 : 0);
    }
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    const DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    // A camera lock prevents the move; without a scene manager there is no lock to ask about and
    // the camera is moved.
    if (aimCamera && cameras != nullptr && (scenes == nullptr || !scenes->IsCameraLocked())) {
        cameras->ApplyLensPreset(3, false, nullptr);           // 50 mm
        cameras->ApplyViewPreset(5, false, nullptr, fitFlag);  // High Right
    }
    if (trackManager != nullptr) trackManager->SelectRowsOfSelectedObjects();
}

// ---- Selection commands --------------------------------------------------------------

bool DravObjectManager::TrackLocked(const SceneMember* object) const {
    // A lock state other than 1 counts as locked. Without a track manager no object is locked.
    return trackManager != nullptr && trackManager->LockStateOfObject(object) != 1;
}

// The buffer is terminated before the lookup, so it holds an empty text when false is returned for
// lack of a selected object. Longer names are cut to fit.
bool DravObjectManager::GetFirstSelectedName(char* out, size_t size) {
    if (out == nullptr || size == 0) return false;
    out[0] = '\0';
    Object* first = FirstSelectedObject();
    if (first == nullptr) return false;
    std::snprintf(out, size, "%s", first->GetName());
    return true;
}

bool DravObjectManager::NextObjectListEntry(int32_t& cursor, char* name, size_t size, bool& outSelected,
                                            bool& outShown) {
    Object* object = NextObject(cursor);
    if (object == nullptr) return false;
    if (name != nullptr && size > 0) std::snprintf(name, size, "%s", object->GetName());
    // The scene needs no null test here, because NextObject returns an object only when there is
    // one.
    outSelected = scene->IsInSelection(object);
    outShown = object->IsVisibleWithParents();
    if (trackManager != nullptr) {
        AnimTrack* track = trackManager->FindTrackOfObject(object);
        bool ghost = false;
        const bool soloed = trackManager->AnyTrackSoloed(&ghost);
        // A track can only take visibility away: the object is listed as not shown when its track
        // is hidden, or when some track is soloed and this one has solo state 1. An object without
        // a track keeps its own visibility.
        if (track != nullptr && (track->IsHidden() != 0 || (soloed && track->GetSoloState() == 1))) outShown = false;
    }
    return true;
}

// The last announced object and style are kept on purpose of comparison, so a following
// SelectionChanged still sees that the object went away.
void DravObjectManager::DeselectAll() {
    if (scene != nullptr) scene->ClearSelection(true);
    currentObject = nullptr;
    currentStyle = nullptr;
}

void DravObjectManager::SelectAllObjects(bool shownOnly, bool includeAll) {
    DeselectAll();
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr) break;
        // Top-level objects and text objects are containers for this purpose and are taken only
        // with includeAll.
        if (!includeAll && (Object::IsTopLevelObject(object) || IsTextObjectMember(object))) continue;
        if (trackManager != nullptr &&
            (trackManager->LockStateOfObject(object) != 1 || (shownOnly && !trackManager->IsObjectDisplayed(object))))
            continue;
        if (shownOnly ? !object->IsVisibleWithParents() : object->IsVisible(false)) continue;
        if (object->IsLocked(true)) continue;
        scene->AddToSelection(object, true, false, false);
        object->SelectOutlinePoints();
    }
}

// With toggle the object's selection state is flipped; otherwise it is made the selected one. An
// unknown name or a locked track returns false and leaves the selection untouched.
bool DravObjectManager::SelectObjectByName(const char* name, bool toggle) {
    if (scene == nullptr || name == nullptr) return false;
    Object* object = scene->FindObject(name);
    if (object == nullptr || TrackLocked(object)) return false;
    if (toggle) {
        scene->ToggleSelection(object, true);
        return true;
    }
    // Picking an object that is already selected only reorders the selection, so the other
    // selected members are not lost.
    if (scene->IsInSelection(object))
        scene->BringToFrontOfSelection(object);
    else
        scene->SelectOnly(object, true);
    return true;
}

// The selection is cleared only once the block has been found, so an unknown name changes nothing.
// Characters with locked tracks are passed over, which can leave the selection empty.
void DravObjectManager::SelectTextBlockObjects(const char* blockName, bool toggle) {
    if (scene == nullptr || blockName == nullptr) return;
    TextBlock* block = scene->FindTextBlock(blockName);
    if (block == nullptr) return;
    if (!toggle) scene->ClearSelection(true);
    PointerArray objects;
    CollectIndexedCharObjects(*block, objects);
    for (void* entry : objects) {
        auto* object = static_cast<SceneMember*>(entry);
        if (TrackLocked(object)) continue;
        if (toggle)
            scene->ToggleSelection(object, true);
        else
            scene->AddToSelection(object, true, false, false);
    }
}

void DravObjectManager::SelectGroupMembers(DAGNode* node, bool clearFirst) {
    if (node == nullptr || scene == nullptr) return;
    NameRefArray descendants;
    node->CollectDescendants(descendants, false);
    if (clearFirst) DeselectAll();
    for (const NameRef& ref : descendants) {
        if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr)
            scene->AddToSelection(member, true, false, false);
    }
}

// Returns true only if something new was selected, so a second call on a completed selection
// returns false.
bool DravObjectManager::SelectWholeTextBlocks(bool withTextObject) {
    if (scene == nullptr) return false;
    PointerArray blocks;
    // The blocks are gathered before anything is selected, because adding members would change the
    // list this loop indexes. Two selected characters of one block yield that block once.
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        TextBlock* block = nullptr;
        if (TextBlock::IsTextCharObject(scene->GetSelected(i), &block) && block != nullptr) blocks.AppendUnique(block);
    }
    bool added = false;
    for (void* entry : blocks) {
        const auto& block = *static_cast<TextBlock*>(entry);
        PointerArray members;
        FindObjectsOfTextBlock(block, block, members);
        if (withTextObject) {
            if (Object* textObject = TextObjectOfBlock(block); textObject != nullptr) members.Append(textObject);
        }
        for (void* m : members) {
            auto* member = static_cast<SceneMember*>(m);
            if (scene->IsInSelection(member)) continue;
            scene->AddToSelection(member, true, false, false);
            added = true;
        }
    }
    return added;
}

// Adds the text object of each selected character and leaves the characters selected. As above,
// the texts are collected first, each one once, and the result tells whether any was newly added.
bool DravObjectManager::SelectWholeTextsOfSelectedCharacters() {
    if (scene == nullptr) return false;
    std::vector<Object*> texts;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        TextBlock* block = nullptr;
        if (!TextBlock::IsTextCharObject(scene->GetSelected(i), &block) || block == nullptr) continue;
        Object* textObject = TextObjectOfBlock(*block);
        if (textObject != nullptr && std::find(texts.begin(), texts.end(), textObject) == texts.end())
            texts.push_back(textObject);
    }
    bool added = false;
    for (Object* textObject : texts) {
        if (scene->IsInSelection(textObject)) continue;
        scene->AddToSelection(textObject, true, false, false);
        added = true;
    }
    return added;
}

void DravObjectManager::SelectFragments(Object* object) {
    if (object == nullptr || scene == nullptr) return;
    for (int32_t i = 0; i < object->GetChildRefs().Count(); ++i) {
        DAGNode* child = object->GetChild(i);
        // The child list alone is not enough: the child must also name this object as its parent.
        // Deeper descendants are not searched.
        if (child == nullptr || child->GetKind() != kKindObject || child->GetParent() != object) continue;
        if ((child->StateFlags() & Object::kStateIsFragment) == 0) continue;
        scene->AddToSelection(child, true, false, false);
    }
}

// A set is a direct child of the root whose name is "Set " followed by a positive number and
// nothing else. outNumber is left untouched when the parent test fails, and is 0 when the name is
// rejected.
bool DravObjectManager::ParseSetNumber(const SceneMember* member, int32_t& outNumber) {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    if (node == nullptr) return false;
    const DAGNode* parent = node->GetParent();
    if (parent == nullptr || parent->GetKind() != kKindRoot) return false;
    const char* name = node->GetName();
    outNumber = 0;
    if (name == nullptr || std::strncmp(name, "Set ", 4) != 0) return false;
    const char* digits = name + 4;
    const char* end = digits + std::strlen(digits);
    int32_t number = 0;
    const auto [rest, error] = std::from_chars(digits, end, number);
    // "Set 12" gives 12. "Set 12a" stops before the end, "Set 0" is not positive, and a missing or
    // overflowing number reports an error, so all of these are rejected.
    if (error != std::errc() || rest != end || number <= 0) return false;
    outNumber = number;
    return true;
}

// Finds the set by its composed name alone. A missing set or a number below 1 clears the selection
// and returns false, so the old selection does not survive a failed call.
bool DravObjectManager::SelectSet(int32_t number) {
    if (scene == nullptr) return false;
    char name[32];
    std::snprintf(name, sizeof name, "Set %d", number);
    Object* set = scene->FindObject(name);
    if (set == nullptr || number <= 0) {
        scene->ClearSelection(true);
        return false;
    }
    scene->SelectOnly(set, true);
    return true;
}

// The first selected member that lies within a set decides; later ones are not looked at. If none
// does, the selection is cleared and outNumber keeps its value.
bool DravObjectManager::SelectSetOfSelection(int32_t& outNumber) {
    if (scene == nullptr) return false;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        auto* node = dynamic_cast<DAGNode*>(scene->GetSelected(i));
        if (node == nullptr) continue;
        // The top-level ancestor: the last node before the root.
        DAGNode* top = node;
        // For B inside A inside "Set 2" below the root, top moves from B to A to "Set 2" and stops
        // there. If the chain ends without a root, ParseSetNumber rejects the node it ended on.
        for (DAGNode* p = node->GetParent(); p != nullptr && p->GetKind() != kKindRoot; p = p->GetParent()) top = p;
        int32_t number = 0;
        if (!ParseSetNumber(top, number)) continue;
        scene->SelectOnly(top, true);
        outNumber = number;
        return true;
    }
    scene->ClearSelection(true);
    return false;
}

// Looks only at the direct parent's name, not at the top-level ancestor as SelectSetOfSelection
// does. No current object or no parent gives 0.
int32_t DravObjectManager::CurrentSetNumber() const {
    if (currentObject == nullptr) return 0;
    const DAGNode* parent = currentObject->GetParent();
    return parent != nullptr ? ParseGroupNumber(parent->GetName()) : 0;
}
