/*
 * Turns events from the panel's controls into changes to the selection, the scene or the styles.
 * HandleEvent offers an event to HandlePanelCommand first; what that leaves is a pane edit, which
 * is recorded for undo and then given to ApplyPaneEdit. ApplyPaneEdit walks the selected objects
 * and picks a handler by the range the control id falls in, and AfterEdit tells the manager and
 * the other panels. Handlers mostly read the control rather than the event, so one typed value
 * reaches each object. The scale lock and scaleStarts carry state from one scale event to the
 * next.
 */
#include "ui/panels/DravObjectPanel.h"

#include "ui/panels/internal/BevelMenuNames.h"
#include "ui/panels/internal/PanelAccess.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravObjectStylePanel.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "effects/FlagCluster.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileM.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using panels::detail::AsControl;
using panels::detail::CurrentScene;
using panels::detail::IsChecked;
using panels::detail::NumberOf;
using panels::detail::ObjectManager;
using panels::detail::OpenPanel;
using panels::detail::RefreshPanel;
using panels::detail::SetChecked;
using panels::detail::SetNumber;
using panels::detail::SetModeOn;
using panels::detail::TrackManager;

// Looks only in the panes of the current list, so the same id in another kind's list is not read.
double DravObjectPanel::ControlValue(int32_t id) const { return NumberOf(FindControl(id)); }
bool DravObjectPanel::ControlChecked(int32_t id) const { return IsChecked(FindControl(id)); }

static bool InRange(int32_t id, int32_t low, int32_t high) { return id >= low && id <= high; }

static bool IsTextBlockNull(const Object& object) { return IsTextObjectMember(&object); }

// ---- Undo -------------------------------------------------------------------------------------

static void RecordUndoForSelectedObjects(SceneX& scene) {
    // Besides the selected members this takes the scene's animation tracks, selected or not,
    // because a transform edit is also stored in the tracks and undo has to bring both back
    // together.
    GrowArray<SceneMember*> members;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i)
        if (SceneMember* member = scene.GetSelected(i)) members.Append(member);
    for (int32_t i = 0; i < scene.AnimTrackCount(); ++i)
        if (SceneMember* track = scene.GetAnimTrack<SceneMember>(i)) members.Append(track);
    // With nothing gathered no undo step is made, so an edit without a target does not leave an
    // empty step behind.
    if (members.Count() > 0) RecordUndoForMembers(members, true);
}

// Takes the scene's whole set of object styles rather than only those of the selection. A style
// can be shared by several objects, so the styles are recorded instead of the objects that use
// them.
static void RecordUndoForObjectStyles(SceneX& scene) {
    GrowArray<SceneMember*> members;
    for (int32_t i = 0; i < scene.ObjectStyleCount(); ++i)
        if (SceneMember* style = scene.GetObjectStyle<SceneMember>(i)) members.Append(style);
    if (members.Count() > 0) RecordUndoForMembers(members, true);
}

// The bevel menus' values: 10000 is the divider, 20000 and above delete a user-drawn bevel;
// the others name a bevel.
static bool ChoosesBevel(int32_t value) { return value > 0 && value != 10000 && value < 20000; }

// Decides what the undo step must hold and when to take it. Fields and sliders announce the start
// of an edit with kEditBegins, and the snapshot is taken then, so the values that follow belong to
// one step. Buttons, check boxes and menus have no such start; their ids are listed here and
// recorded when the click itself arrives.
void DravObjectPanel::TakeUndoSnapshot(int32_t id, int32_t value) {
    SceneX* scene = CurrentScene();
    if (scene == nullptr) return;
    static constexpr int32_t kClickIds[] = {23,  27,  31,  32,  36,  37,  203, 205, 305, 306, 307,
                                            308, 309, 310, 607, 608, 612, 616, 631, 632};
    static constexpr int32_t kStyleClickIds[] = {49, 51, 52, 56, 57, 58, 59};
    // These controls change a style, so the start of their edit records the styles. The start of
    // an edit on an id not listed here records the selected objects and the tracks.
    static constexpr int32_t kStyleDragIds[] = {47, 48, 53, 54, 55, 704, 706};
    const auto holds = [id](const auto& ids) { return std::find(std::begin(ids), std::end(ids), id) != std::end(ids); };
    if (value == kEditBegins) {
        if (holds(kStyleDragIds))
            RecordUndoForObjectStyles(*scene);
        else
            RecordUndoForSelectedObjects(*scene);
        // Returning here keeps the start of an edit from also being tested as a click.
        return;
    }
    if (holds(kClickIds)) RecordUndoForSelectedObjects(*scene);
    if (holds(kStyleClickIds)) RecordUndoForObjectStyles(*scene);
    // A bevel entry changes the styles like the style check boxes do.
    if ((id == 46 || id == 50) && ChoosesBevel(value)) RecordUndoForObjectStyles(*scene);
}

// ---- The handler --------------------------------------------------------------------------------

bool DravObjectPanel::HandleEvent(qvEvent& event) {
    // The base class sees the event first and ends the matter when it takes it. After that, true
    // is returned only for the start of an edit; a finished command or pane edit returns false.
    if (qvTabbedWindow::HandleEvent(event)) return true;
    if (event.id == 0) return false;
    DravObjectManager* objects = ObjectManager();
    SceneX* scene = CurrentScene();
    if (objects == nullptr || scene == nullptr) return false;
    // A cursor of 0 makes the first call give the first selected object, which serves as the
    // primary. It is null when nothing is selected, and the commands below check for that where
    // they use it.
    int32_t cursor = 0;
    Object* primary = objects->NextSelectedObject(cursor);
    if (HandlePanelCommand(event, primary)) return false;
    // The snapshot has to come before ApplyPaneEdit; taken afterwards, it would hold the values
    // already edited and undo would change nothing.
    TakeUndoSnapshot(event.id, event.value);
    if (event.id == 32) SetScaleLocked(ControlChecked(32));
    // The start of an edit has done its work once undo is recorded. Nothing is applied until an
    // event with a real value follows.
    if (event.value == kEditBegins) return true;
    ApplyPaneEdit(event);
    return false;
}

void DravObjectPanel::AnnounceSelection() {
    if (DravObjectManager* objects = ObjectManager()) objects->SelectionChanged(true);
}

// An event value of 1 skips the swatch and RefreshAfterEdit but still announces the selection. The
// refresh argument governs only the refresh of the numbered panels at the end; ApplyPaneEdit
// passes false when a bevel menu choice cut its loop short.
void DravObjectPanel::AfterEdit(const qvEvent& event, bool refresh) {
    if (event.value != 1) {
        // A swatch made from the edited style shows the edit in its thumbnail and file.
        DravObjectManager* objects = ObjectManager();
        ObjectXStyle* style = objects != nullptr ? objects->CurrentStyle() : nullptr;
        // The panel may not be open, in which case the cast gives null and there is no swatch to
        // update.
        if (auto* styles = dynamic_cast<DravObjectStylePanel*>(OpenPanel(5)); styles != nullptr && style != nullptr)
            styles->UpdateSwatchOfStyledObject(style);
        if (objects != nullptr) objects->RefreshAfterEdit(false, false);
    }
    // The panel announces its own edit: it is not refreshed, so its fields stay as typed.
    if (DravObjectManager* objects = ObjectManager()) objects->SelectionChanged(true, this);
    if (!refresh || event.id == 0 || event.value == kEditBegins) return;
    RefreshPanel(15, 1);
    for (int32_t number : {1, 14, 7, 12}) RefreshPanel(number, 0);
}

// The first reset or move of objects outside the Set mode only warns that it tweaks the
// poses (once in the application's run, while the preference asks for it); true when it
// warned.
static bool TweakWarningShown() {
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (TrackManager() == nullptr || SetModeOn() || prefs == nullptr || !prefs->TweakWarningDue()) return false;
    // Set before the message is shown, so the warning is already counted as given while the
    // message is up.
    prefs->tweakWarningShown = true;
    ShowAttentionMessage(kTweakWarningMessage);
    return true;
}

// True means the event was a command of the panel and is finished, even if the command found
// nothing to do; false lets HandleEvent go on to undo and the pane edit. HandleEvent has already
// checked that the object manager and the scene exist, and this relies on it. Commands handled
// here get no snapshot from TakeUndoSnapshot.
bool DravObjectPanel::HandlePanelCommand(qvEvent& event, Object* primary) {
    DravObjectManager* objects = ObjectManager();
    SceneX* scene = CurrentScene();
    switch (event.id) {
        case 1: RelayoutPanes(); return true;
        case 2:
            // 1001 and 1003 both select all objects and differ only in the first argument, true
            // for 1001 and false for 1003. 1002 clears the selection.
            if (event.value == 1001 || event.value == 1003) objects->SelectAllObjects(event.value == 1001, true);
            if (event.value == 1002) objects->DeselectAll();
            AnnounceSelection();
            return true;
        case 3:
            RunObjectCommand(event.value);
            return true;
        case 6:
            // A result of 1 is the first button, "Yes"; with another answer nothing is deleted or
            // announced.
            if (ShowAlert(nullptr, "Are you sure you want to delete all objects in the scene?", "Yes", "No", nullptr, 0,
                          nullptr) == 1) {
                if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() != nullptr)
                    app->GetSceneManager()->DeleteAllObjects();
                AnnounceSelection();
            }
            return true;
        case 7:
            if (ShowAlert(nullptr, "Are you sure you want to delete everything in the scene?", "Yes", "No", nullptr, 0,
                          nullptr) == 1) {
                TolbraneApp* app = GetApp();
                // The question about saving comes last in the condition, so it is asked only when
                // there is a scene manager to open the new project. If it returns false, the scene
                // stays as it is.
                if (app != nullptr && app->GetSceneManager() != nullptr && app->AskToSaveScene()) {
                    app->GetSceneManager()->SavePrefs();
                    // A new project always opens (the default scene when the settings cannot be read).
                    (void)app->GetSceneManager()->OpenProject(nullptr, true, false, false, true, false, true);
                }
                AnnounceSelection();
            }
            return true;
        case 8:
        case 11:
            // When the warning was shown, the reset or move is not carried out; the person has to
            // choose the command again.
            if (!TweakWarningShown()) {
                if (event.id == 8)
                    objects->ResetSelectionTransforms();
                else
                    objects->MoveSelectionTo3DCenter(true);
                if (DravTrackManager* tracks = TrackManager()) {
                    // The new transforms go into the tracks before the current frame is shown
                    // again, so that the frame is shown with the tracks already up to date.
                    tracks->StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, false);
                    tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
                }
                AfterEdit(event, true);
            }
            return true;
        case 15:
            // A result other than 0 means the reload failed. The message depends on the current
            // object: an ObjectP gets the general one, other objects get the hint about the layers
            // option.
            if (objects->ReloadSelectedObjects() != 0)
                ShowAttentionMessage(dynamic_cast<ObjectP*>(objects->CurrentObject()) != nullptr
                                         ? "Unable to reload the selected object(s)."
                                         : "You can only \"Reload\" object(s) that have been created with the \"Open as "
                                           "Layers\" option turned on.");
            AnnounceSelection();
            AfterEdit(event, true);
            return true;
        case 16: {
            // 204 stands unless the primary is an ObjectX or of kTypeP, so an object of another
            // type ends with the third message.
            int32_t result = 204;
            if (dynamic_cast<ObjectX*>(primary) != nullptr)
                result = objects->ReplaceVectorObject();
            else if (primary != nullptr && primary->ObjectType() == Object::kTypeP)
                result = objects->ReplaceMeshObjectFile();
            static constexpr const char* kReplaceMessages[] = {"You can only replace a single object at a time.",
                                                               "Select an object to be replaced.",
                                                               "Selected type of object cannot be replaced."};
            // The results 202 to 204 index the messages, for instance 203 - 202 = 1 gives "Select
            // an object to be replaced." Other results show no message.
            if (result >= 202 && result <= 204) ShowAttentionMessage(kReplaceMessages[result - 202]);
            AnnounceSelection();
            AfterEdit(event, true);
            return true;
        }
        // The Material Editor gets the first chance. If it deleted its own selection, the objects
        // must stay, so the command ends there.
        case 10:
            // A shader block selected in the Material Editor is what the person means.
            if (auto* editor = dynamic_cast<DravMaterialPanel*>(OpenPanel(6)); editor != nullptr && editor->DeleteSelection())
                return true;
            objects->DeleteSelectedObjects(true, true, true);
            AnnounceSelection();
            AfterEdit(event, true);
            return true;
        case 13:
            // Only the event with value 0 renames. Others, including the start of an edit, are
            // taken without effect; RenamePrimary records its own undo step.
            if (event.value == 0 && primary != nullptr) RenamePrimary(*primary);
            return true;
        case 14:
            if (event.value == 0 && objects->CurrentObject() != nullptr) {
                objects->SelectGroupMembers(objects->CurrentObject(), true);
                AnnounceSelection();
            }
            return true;
        case 17:
            // Passing the block found for the primary makes CreateTextObject work on that text;
            // RunObjectCommand passes null to the same call for a new one. An object without a
            // text block is left alone.
            if (primary != nullptr)
                if (TextBlock* block = TextBlock::GetTextBlockOfObject(primary)) objects->CreateTextObject(block, false, 0);
            return true;
        case kConvertId:
            if (primary != nullptr) ConvertToOutlines(*primary);
            return true;
        default: (void)scene; return false;
    }
}

// Checks the typed name in a fixed order and renames only when it passes: first the cases that may
// not be renamed, then an unchanged name, then an empty or taken one. A refusal with a message
// also puts the old name back in the field.
void DravObjectPanel::RenamePrimary(Object& primary) {
    SceneX* scene = CurrentScene();
    DravObjectManager* objects = ObjectManager();
    if (scene == nullptr || objects == nullptr) return;
    // The whole typed name is handed over (the scene keeps names up to 255 characters).
    std::string name = nameField->GetText();
    if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
    // An internal name ("__") would make the object one the save leaves out.
    while (SceneMember::IsInternalName(name.c_str())) name.erase(0, 1);
    // The track is found by name alone: an object called "Cube" has the track "Cube_AnimTrack".
    // The lookup is made only for top-level objects; for others the track stays null and the
    // object is renamed directly.
    const std::string trackName = std::string(primary.GetName()) + "_AnimTrack";
    AnimTrack* track = Object::IsTopLevelObject(&primary) ? scene->FindAnimTrack(trackName.c_str()) : nullptr;
    if (track != nullptr && track->GetTrackType() == 3) return;
    // In the Set mode a null directly under the scene's root is taken to be the Set, and its name
    // is fixed. Nulls deeper in the tree can still be renamed.
    if (SetModeOn() && IsNullObject(&primary) && primary.GetParent() == static_cast<DAGNode*>(scene->GetRoot())) {
        nameField->SetText(primary.GetName());
        ShowAttentionMessage("You cannot change the name of the Set.");
        return;
    }
    // Must come before the search below, which would otherwise find this very object and report
    // its own unchanged name as taken.
    if (name == primary.GetName()) return;
    if (name.empty() || scene->FindMember(name.c_str()) != nullptr) {
        nameField->SetText(primary.GetName());
        ShowAttentionMessage("That name already exists. Please choose another.");
        return;
    }
    // Recorded while the primary still has its old name, since the undo step needs both the old
    // and the new one.
    scene->RecordUndoForRename(primary.GetName(), name.c_str());
    // With a track, the track carries out the rename for its target too, so object and track keep
    // names that belong together and the lookup by name above goes on working.
    if (track != nullptr)
        track->RenameWithTarget(name.c_str());
    else
        primary.SetName(name.c_str());
    objects->RefreshAfterEdit(false, false);
    objects->SelectionChanged(true);
    RefreshPanel(15, 2);
}

// Checks the kind, asks for consent, converts, and then brings the object list, tracks and panels
// into line. The question comes before the first change, because the conversion removes the block.
void DravObjectPanel::ConvertToOutlines(Object& primary) {
    if (!IsTextBlockNull(primary)) {
        ShowAttentionMessage("Only text objects can be converted.\r\rPlease select a text object or a text block and try "
                             "again.");
        return;
    }
    if (ShowAlert(nullptr,
                  "The text in this block will no longer be editable as text and the Text Block Object will be "
                  "removed.\r\rWould you like to proceed?",
                  "Yes", "No", nullptr, 0, nullptr) != 1)
        return;
    DravObjectManager* objects = ObjectManager();
    // Any result other than 0 is a failure and ends the command before the list and the tracks are
    // touched.
    if (objects == nullptr || objects->ConvertTextToOutlines(primary) != 0) {
        ShowAttentionMessage("An error occurred. This operation has been cancelled. Please contact Tolbrane Support.");
        return;
    }
    // The former letters leave the block's group in the object list; the tracks follow.
    if (auto* list = dynamic_cast<DravObjectListPanel*>(OpenPanel(15))) {
        list->UngroupSelectedLayers(false);
        if (DravTrackManager* tracks = TrackManager()) {
            // The tracks are rebuilt before the frame is shown again, so that the separated
            // letters take part in it.
            tracks->RebuildTracks();
            tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
        }
    }
    AnnounceSelection();
    RefreshPanel(15, 1);
    Refresh(0);
}

// Values from 1 to 20 are commands and others do nothing. A command that ran ends with the tracks
// rebuilt and the selection announced.
void DravObjectPanel::RunObjectCommand(int32_t value) {
    DravObjectManager* objects = ObjectManager();
    SceneX* scene = CurrentScene();
    if (objects == nullptr || scene == nullptr) return;
    if (value == 1 || value == 2) {
        objects->ImportIllustratorObject(value == 2, false, false);
    } else if (value == 3) {
        objects->CreateTextObject(nullptr, false, 0);
    } else if (value == 4) {
        objects->CreatePrimitive(scene, true, 1, false, true, nullptr, nullptr, nullptr, nullptr);
    } else if (value >= 5 && value <= 14) {
        // The primitive type is the value less 4, so 5 makes type 1 and 14 makes type 10. The
        // value 4 above also makes type 1.
        objects->CreatePrimitive(scene, true, value - 4, false, true, nullptr, nullptr, nullptr, nullptr);
    } else if (value == 15) {
        objects->ImportObjectsFile(false);
    } else if (value == 16) {
        objects->ExportObjectsDialog();
    } else if (value == 17) {
        objects->CreateFlagObject(scene, true, false, 10, nullptr);
    } else if (value == 18 || value == 19) {
        objects->CreateVectorObject(value == 19, scene, true, nullptr, true, false, true, false, 0, 0, nullptr);
    } else if (value == 20) {
        objects->CreateNull(scene, true, false, true);
    } else {
        return;
    }
    // Rebuilt before the announcement, so that panels told of the new selection meet tracks that
    // already include the new objects.
    if (DravTrackManager* tracks = TrackManager()) tracks->RebuildTracks();
    AnnounceSelection();
}

// ---- Pane edits ---------------------------------------------------------------------------------

static bool SelectedAndPlain(const DAGNode* node, bool setMode) {
    // Tells whether a node is a selected ancestor that takes a transform edit itself and so
    // carries its children along. SkipForTransform asks this for each ancestor it climbs to.
    const auto* object = dynamic_cast<const Object*>(node);
    if (object == nullptr || !object->IsSelected()) return false;
    if (object->HasStateFlags(Object::kStateHasFragments)) return false;
    // Outside the Set mode ApplyPaneEdit passes over text block nulls, so such a null does not
    // move its children and must not count as doing so.
    return setMode || !IsTextBlockNull(*object);
}

// Keeps an edit from acting twice down a hierarchy. If a parent and its child are both selected
// and 10 is typed for x, setting both local translations would put the child 20 away from the
// grandparent's origin; skipping the child leaves the parent to carry it.
bool DravObjectPanel::SkipForTransform(Object& object) const {
    SceneX* scene = CurrentScene();
    const DAGNode* root = scene != nullptr ? static_cast<const DAGNode*>(scene->GetRoot()) : nullptr;
    DAGNode* parent = object.GetParent();
    // A fragment whose grandparent is not selected always moves.
    if (object.HasStateFlags(Object::kStateIsFragment) && parent != nullptr) {
        const DAGNode* grandparent = parent->GetParent();
        if (grandparent == nullptr || !grandparent->IsSelected()) return false;
    }
    // Looks at the direct parent alone and asks only that it is selected, without the further
    // conditions of SelectedAndPlain.
    if (IsTextBlockNull(object) && parent != nullptr && parent->IsSelected()) return true;
    const bool setMode = SetModeOn();
    // Climbs to the root but leaves the root out, so a selected root does not keep the objects
    // below it from being edited.
    for (const DAGNode* up = parent; up != nullptr && up != root; up = up->GetParent())
        if (SelectedAndPlain(up, setMode)) return true;
    // An object that has fragments takes the edit itself only when it sits directly under the
    // root.
    return object.HasStateFlags(Object::kStateHasFragments) && parent != root;
}

// Runs the edit once for each selected object, or once for each style they share, and reports it
// once at the end. Objects the control does not apply to are passed over, so a mixed selection is
// fine: a depth edit reaches the extruded objects and leaves the primitives alone.
void DravObjectPanel::ApplyPaneEdit(qvEvent& event) {
    DravObjectManager* objects = ObjectManager();
    SceneX* scene = CurrentScene();
    const int32_t id = event.id;
    const bool transform = InRange(id, 20, 36);
    // A value other than 0 starts a new locked scale edit, so the old start scales go. This must
    // happen before the loop; clearing inside it would drop the starts just stored for earlier
    // objects.
    if (InRange(id, 33, 35) && ScaleLocked() && event.value != 0) scaleStarts.clear();
    // Styles already handled. When three selected objects share one style, the style is changed
    // once and a question such as the one for deleting a bevel is not repeated.
    std::set<ObjectXStyle*> stylesDone;
    bool refresh = true;
    int32_t cursor = 0;
    bool stop = false;
    while (Object* object = objects->NextSelectedObject(cursor)) {
        // A text block's null takes pane edits only in the Set mode; otherwise its selected
        // letters are edited on their own.
        if (IsTextBlockNull(*object) && !SetModeOn()) continue;
        if (transform && SkipForTransform(*object)) continue;
        auto* extruded = dynamic_cast<ObjectX*>(object);
        if (InRange(id, 19, 45)) {
            if (InRange(id, 37, 43) && extruded == nullptr) continue;
            HandleInfoCommand(event, *object);
        } else if (InRange(id, 46, 59) || InRange(id, 700, 707)) {
            ObjectXStyle* style = extruded != nullptr ? extruded->Style() : nullptr;
            if (style == nullptr || !stylesDone.insert(style).second) continue;
            // The ids 56 to 59 occur for both extruded and lathe styles, so the style decides
            // which handler gets them.
            if (InRange(id, 700, 707) || (InRange(id, 56, 59) && style->IsLathe())) {
                HandleLatheCommand(event, *style);
            } else if (!HandleExtrudeCommand(event, *style)) {
                // False comes from the bevel menu, for the divider, a deletion or a missing menu.
                // The choice then names no bevel to apply, so the remaining objects are left out
                // and the panels are not refreshed.
                stop = true;
                refresh = false;
            }
        } else if (InRange(id, 200, 207)) {
            if (extruded != nullptr) HandleLayerCyclingCommand(event, *extruded);
        } else if (InRange(id, 300, 311)) {
            if (auto* primitive = dynamic_cast<ObjectP*>(object)) HandlePrimitiveCommand(event, *primitive);
        } else if (InRange(id, 600, 633)) {
            if (auto* flag = dynamic_cast<FlagCluster*>(object)) HandleFlagCommand(event, *flag);
        }
        if (stop) break;
    }
    if (scene != nullptr && InRange(id, 19, 45) && id != 19)
        if (DravTrackManager* tracks = TrackManager(); tracks != nullptr && transform)
            tracks->StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, false);
    AfterEdit(event, refresh);
}

void DravObjectPanel::HandleInfoCommand(qvEvent& event, Object& object) {
    const int32_t id = event.id;
    NodeTransform& transform = object.GetLocalTransform();
    // The point is passed by value and comes back with one coordinate replaced, so the other two
    // keep the object's own values. The axis is the id less the first id of its row: 25 - 24 = 1
    // changes y.
    auto setAxis = [&](Point3 p, int32_t axis, double value) {
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = value;
        return p;
    };
    if (id == 19) {
        auto* field = AsControl<qvEditField>(FindControl(19));
        if (field == nullptr) return;
        if (event.value == 1)
            if (SceneX* scene = CurrentScene()) RecordUndoForSelectedObjects(*scene);
        const std::string text = field->GetText();
        const int32_t angle = field->GetInt();
        // A positive whole number is used as the angle, so "30" sets 30. Zero, text without a
        // number, "AUTO" and "FILE" set -1 instead, and the field then reads "AUTO".
        if (angle > 0 && text != "FILE" && text != "AUTO") {
            object.SetHardShadingAngle(angle, true);
        } else {
            object.SetHardShadingAngle(-1, true);
            field->SetText("AUTO");
        }
        return;
    }
    if (InRange(id, 20, 22)) transform.SetOrigin(setAxis(transform.GetOrigin(), id - 20, ControlValue(id)));
    if (InRange(id, 24, 26)) transform.SetTranslate(setAxis(transform.GetTranslate(), id - 24, ControlValue(id)));
    if (InRange(id, 28, 30)) transform.SetRotate(setAxis(transform.GetRotate(), id - 28, ControlValue(id)));
    if (InRange(id, 33, 35)) HandleScaleCommand(event, object);
    switch (id) {
        // The new origin is known only after the pivot has been centred, so the three fields are
        // filled from the transform afterwards.
        case 23: {
            object.CenterPivotOnChildren(false);
            const Point3 origin = transform.GetOrigin();
            SetNumber(FindControl(20), origin.x);
            SetNumber(FindControl(21), origin.y);
            SetNumber(FindControl(22), origin.z);
            break;
        }
        case 27:
            transform.SetTranslate(Point3{0, 0, 0});
            for (int32_t i = 24; i <= 26; ++i) SetNumber(FindControl(i), 0);
            break;
        case 31:
            transform.SetRotate(Point3{0, 0, 0});
            for (int32_t i = 28; i <= 30; ++i) SetNumber(FindControl(i), 0);
            break;
        case 36:
            transform.SetScale(Point3{1, 1, 1});
            // The scale fields show percent, so a scale of 1 reads 100.
            for (int32_t i = 33; i <= 35; ++i) SetNumber(FindControl(i), 100);
            break;
        default: break;
    }
    if (InRange(id, 20, 36)) object.MarkChanged();
    auto* extruded = dynamic_cast<ObjectX*>(&object);
    if (extruded != nullptr && InRange(id, 37, 43)) {
        if (id == 37) extruded->SetMeshingOn(ControlChecked(37));
        // Each resolution is a pair behind two fields. The pair is read whole and written back
        // with one half changed, so editing one field does not disturb the other.
        Point2 draft = extruded->DraftTileResolution();
        Point2 best = extruded->BestTileResolution();
        if (id == 38) draft.x = ControlValue(38);
        if (id == 39) draft.y = ControlValue(39);
        if (id == 38 || id == 39) extruded->SetDraftTileResolution(draft);
        if (id == 40) extruded->SetDraftEdgeMeshing(ControlValue(40));
        if (id == 41) best.x = ControlValue(41);
        if (id == 42) best.y = ControlValue(42);
        if (id == 41 || id == 42) extruded->SetBestTileResolution(best);
        if (id == 43) extruded->SetBestEdgeMeshing(ControlValue(43));
        // Needed after any of the meshing settings, and done once after the setters so that the
        // geometry is built from the new value.
        extruded->Rebuild();
    }
    if (id == 44) object.SetPreviewSmoothness(ControlValue(44));
    if (id == 45) object.SetRenderSmoothness(ControlValue(45));
}

// Sets the scale from a percent field, 150 giving 1.5. Unlocked, only the edited axis changes.
// Locked, the other axes follow by the same ratio: from a start of (1, 2, 4), typing 150 for x
// gives the ratio 1.5 and the scale (1.5, 3, 6), and the other two fields show 300 and 600.
void DravObjectPanel::HandleScaleCommand(qvEvent& event, Object& object) {
    NodeTransform& transform = object.GetLocalTransform();
    const int32_t axis = event.id - 33;
    const double typed = ControlValue(event.id) * 0.01;
    Point3 scale = transform.GetScale();
    if (!ScaleLocked()) {
        (axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z) = typed;
        transform.SetScale(scale);
        return;
    }
    // Each object keeps its own start scale, so that objects of different proportions keep
    // theirs.
    auto start = scaleStarts.find(&object);
    // A start is stored when an edit begins or when the object has none yet, and then kept.
    // Measuring from it keeps the steps from compounding: from 1 to 1.5 and on to 2, the last
    // ratio is 2 and not 2 / 1.5. It also keeps the proportions when the value passes through 0.
    if (event.value != 0 || start == scaleStarts.end()) start = scaleStarts.insert_or_assign(&object, scale).first;
    const Point3 from = start->second;
    const double startAxis = axis == 0 ? from.x : axis == 1 ? from.y : from.z;
    // A start of 0 has no usable ratio, so 1 is used and the other axes keep their start scale.
    const double ratio = startAxis == 0.0 || startAxis == typed ? 1.0 : typed / startAxis;
    Point3 result{from.x * ratio, from.y * ratio, from.z * ratio};
    (axis == 0 ? result.x : axis == 1 ? result.y : result.z) = typed;
    transform.SetScale(result);
    for (int32_t other = 0; other < 3; ++other)
        if (other != axis) SetNumber(FindControl(33 + other), (other == 0 ? result.x : other == 1 ? result.y : result.z) * 100.0);
}

// ---- Extrude and Bevel ----------------------------------------------------------------------------

bool DravObjectPanel::HandleExtrudeCommand(qvEvent& event, ObjectXStyle& style) {
    // Returns true to let ApplyPaneEdit go on with the next style; only the bevel menus can return
    // false.
    const int32_t id = event.id;
    switch (id) {
        case 54: style.SetDepth(ControlValue(54)); break;
        case 55: style.SetSpikeAngle(ControlValue(55)); break;
        case 48: style.SetFrontFaceOffset(ControlValue(48)); break;
        case 47:
            style.SetPerimXScale(ControlValue(47) / 100.0);
            // While 52 is ticked the hole's scale follows the perimeter's: 80 sets both to 0.8 and
            // the field 53 shows 80.
            if (ControlChecked(52)) {
                style.SetHoleXScale(ControlValue(47) / 100.0);
                SetNumber(FindControl(53), ControlValue(47));
            }
            break;
        case 53: style.SetHoleXScale(ControlValue(53) / 100.0); break;
        case 52:
            if (ControlChecked(52)) {
                style.SetTrackXScale(true);
                style.SetHoleXScale(style.perimXScale);
                SetNumber(FindControl(53), style.perimXScale * 100.0);
                // The slider is disabled while its value follows the perimeter. Unticking enables
                // it again and leaves the hole's scale where it was.
                if (auto* slider = AsControl<qvControl>(FindControl(53))) slider->Disable();
            } else {
                if (auto* slider = AsControl<qvControl>(FindControl(53))) slider->Enable();
                style.SetTrackXScale(false);
            }
            break;
        case 49: {
            auto* holeMenu = AsControl<qvMenu>(FindControl(50));
            auto* sameMaterials = AsControl<qvControl>(FindControl(51));
            if (ControlChecked(49)) {
                style.SetTrackProfile(true);
                style.SetHoleProfile(style.PerimName());
                if (holeMenu != nullptr) {
                    // The disabled hole menu still has to show the bevel now in use, which is the
                    // perimeter's.
                    SelectBevelEntry(*holeMenu, style.PerimName());
                    holeMenu->Disable();
                }
                if (sameMaterials != nullptr) sameMaterials->Enable();
            } else {
                if (holeMenu != nullptr) holeMenu->Enable();
                style.SetTrackProfile(false);
                // The box 51 can be used only while the hole follows the perimeter's profile. It
                // is unticked before the line after this block reads it, so the style gets false
                // as well.
                SetChecked(sameMaterials, false);
                if (sameMaterials != nullptr) sameMaterials->Disable();
            }
            style.SetTrackProperties(ControlChecked(51));
            break;
        }
        case 51: style.SetTrackProperties(ControlChecked(51)); break;
        case 56:
        case 57:
        case 58:
        case 59: {
            // Each of the four boxes stands for one bit: 56 gives 1, 57 gives 2, 58 gives 4 and 59
            // gives 8.
            style.SetPartFlag(ControlChecked(id), static_cast<uint16_t>(1 << (id - 56)));
            TolbraneApp* app = GetApp();
            if (app != nullptr && app->GetObjectStyleManager() != nullptr)
                app->GetObjectStyleManager()->MarkNeedsUpdate(style.GetName());
            break;
        }
        case 46:
        case 50: return HandleBevelMenu(event, style);
        default: break;
    }
    return true;
}

// Handles a choice in the perimeter menu (46) or the hole menu (50). False tells ApplyPaneEdit to
// stop, as for the divider or a deletion. A bevel that cannot be found returns true: this style is
// left unchanged and the others still get their turn.
bool DravObjectPanel::HandleBevelMenu(qvEvent& event, ObjectXStyle& style) {
    auto* menu = AsControl<qvMenu>(FindControl(event.id));
    DravObjectManager* objects = ObjectManager();
    SceneX* scene = CurrentScene();
    if (menu == nullptr || objects == nullptr || scene == nullptr || event.value == 10000) return false;
    if (event.value >= 20000) {
        // The delete entries count from 20001, so 20001 removes the bevel at index 0. A value of
        // 20000 gives -1, which the range check in DeleteUserDrawnBevel turns away.
        DeleteUserDrawnBevel(event.value - 20001);
        TolbraneApp* app = GetApp();
        if (event.id == 46 && app != nullptr && app->GetPrefs() != nullptr) app->GetPrefs()->SaveUserDrawnBevels();
        // The menus lose the entry; the style's own bevel is chosen again. Only a bevel entry
        // is posted again: a delete entry left as the menu's choice would delete again and
        // post itself for ever.
        FillBevelMenus(true, false);
        const int32_t current = menu->GetSelectedValue();
        if (ChoosesBevel(current)) PostNotify(event.id, current, qvEvent::kOther);
        return false;
    }
    // Bevels share one index: the user's edge styles first, then the user-drawn ones, then the
    // library. The two counts are found by asking until null comes back; with 3 edge styles and 2
    // drawn bevels the library begins at index 5.
    int32_t index = -1;
    int32_t edgeStyles = 0;
    while (objects->UserEdgeStyleAt(edgeStyles) != nullptr) ++edgeStyles;
    int32_t drawn = 0;
    while (objects->UserDrawnBevelAt(edgeStyles + drawn) != nullptr) ++drawn;
    std::string text;
    // Values below 1000 are the shared index plus 1, so 4 means index 3. Built-in entries from
    // 1000 are found by their menu text instead; library bevel 4 after 3 edge styles and 2 drawn
    // ones is index 9.
    if (event.value > 0 && event.value < 1000) {
        index = event.value - 1;
    } else if (event.value >= 1000 && menu->GetTextOfValue(event.value, text)) {
        const int32_t library = panels::detail::LibraryIndexOfMenuName(text.c_str());
        if (library >= 0) index = library + edgeStyles + drawn;
    }
    Profile* profile = index >= 0 ? objects->BevelProfileInstance(*scene, index) : nullptr;
    if (profile == nullptr) return true;
    if (event.id == 46) {
        style.SetPerimProfile(profile->GetName());
        style.ExtendPerimProperties();
    } else {
        style.SetHoleProfile(profile->GetName());
        style.ExtendHoleProperties();
    }
    menu->SetTitle(nullptr, true, false);
    // While 49 is ticked the hole menu shows the same bevel as the perimeter menu: a built-in
    // entry is chosen by its value, one of the user's by the profile's name.
    if (event.id == 46 && ControlChecked(49))
        if (auto* hole = AsControl<qvMenu>(FindControl(50))) {
            if (event.value >= 1000)
                hole->SelectValue(event.value);
            else
                SelectBevelEntry(*hole, profile->GetName());
            hole->SetTitle(nullptr, true, false);
        }
    return true;
}

void DravObjectPanel::DeleteUserDrawnBevel(int32_t index) {
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    SceneX* bevels = prefs != nullptr ? prefs->UserDrawnBevels() : nullptr;
    SceneX* scene = CurrentScene();
    // The range check also covers the -1 a menu value can lead to, so no question is asked for an
    // index without a bevel.
    if (bevels != nullptr && index >= 0 && index < bevels->ProfileCount()) {
        Profile* bevel = bevels->GetProfile(index);
        char message[600];
        // The size limit makes snprintf cut an overlong name short instead of writing past the
        // buffer.
        std::snprintf(message, sizeof message, "Are you sure you want to delete the user-drawn bevel:\r%s",
                      bevel != nullptr ? bevel->GetName() : "");
        if (bevel != nullptr && ShowAlert(nullptr, message, "Yes", "No", nullptr, 0, nullptr) == 1) delete bevel;
    }
    if (scene != nullptr) scene->SetListChanged(1, true);
}

// ---- Lathe and layer cycling -----------------------------------------------------------------------

void DravObjectPanel::HandleLatheCommand(qvEvent& event, ObjectXStyle& style) {
    // The menus 701, 703 and 705 hand over their choice in the event's value, while the other
    // settings are read from their controls.
    switch (event.id) {
        case 701: style.SetBuildAxis(event.value); break;
        case 702:
            if (auto* knob = AsControl<qvDirectionKnob>(FindControl(702))) {
                // One knob holds both ends of the sweep, so the two angles are written together
                // whichever of them was turned.
                style.SetBuildAngleStart(knob->GetAngle());
                style.SetBuildAngleEnd(knob->GetSecondAngle());
            }
            break;
        case 703: style.SetTailCapType(event.value); break;
        case 704: style.SetTailCapScale(ControlValue(704)); break;
        case 705: style.SetHeadCapType(event.value); break;
        case 706: style.SetHeadCapScale(ControlValue(706)); break;
        case 56:
        case 57:
        case 58:
        case 59: style.SetPartFlag(ControlChecked(event.id), static_cast<uint16_t>(1 << (event.id - 56))); break;
        default: break;
    }
}

void DravObjectPanel::HandleLayerCyclingCommand(qvEvent& event, ObjectX& object) {
    auto* cycle = dynamic_cast<ProfileM*>(object.FaceProfile());
    // Only an object whose face profile is a ProfileM has cycle settings; other selected objects
    // are left as they are.
    if (cycle == nullptr) return;
    switch (event.id) {
        case 201: {
            // The field counts frames from 1 and the cycle from 0. With a total of 30, typing 30
            // stores 29, while 31 gives 30 and is refused, as is 0.
            const int32_t frame = static_cast<int32_t>(ControlValue(201)) - 1;
            if (frame >= 0 && frame < ProfileTotalFrames) cycle->SetStartFrame(frame);
            break;
        }
        // Unlike the other settings here, the total is not set on this object's cycle.
        case 202: SetTotalFrames(static_cast<int32_t>(ControlValue(202))); break;
        case 203: cycle->SetShowBeforeStart(ControlChecked(203) ? 1 : 0); break;
        case 204: cycle->SetChangeCounter(event.value); break;
        case 205: cycle->SetCycleOption(event.value); break;
        case 206: cycle->SetRandomSeed(static_cast<int32_t>(ControlValue(206))); break;
        default: return;
    }
    cycle->MarkChanged();
    // Showing the current frame again comes after the cycle is marked changed, so that the new
    // settings take effect in the view at once.
    if (DravTrackManager* tracks = TrackManager()) tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
}

// ---- Primitives -----------------------------------------------------------------------------------

namespace {
// One size step of a type change: size dst (0-2) = size src × factor, read at that moment.
struct SizeStep {
    int8_t dst;
    int8_t src;
    double factor;
};
// The families of primitive types that convert alike.
enum Family : uint8_t { kSphere = 1, kPlane = 2, kCube = 4, kSlab = 8, kRound = 16, kTorus = 32, kPyramid = 64 };
// The steps to run when a primitive goes from one of the families in the mask to the target
// family. The mask lets source families with the same conversion share one rule.
struct SizeRule {
    uint8_t to;
    uint8_t from;  // a mask of families
    std::vector<SizeStep> steps;
};
}  // namespace

// Types in one family use their sizes alike, so a change between 2 and 3, for instance, converts
// nothing. A type outside 1 to 10 gives 0, which also means no conversion.
static uint8_t FamilyOf(int32_t type) {
    switch (type) {
        case 1: return kSphere;
        case 2:
        case 3: return kPlane;
        case 4: return kCube;
        case 5: return kSlab;
        case 6:
        case 7: return kRound;
        case 8: return kTorus;
        case 9:
        case 10: return kPyramid;
        default: return 0;
    }
}

// So that the new primitive keeps a similar size.
static const std::vector<SizeRule>& SizeRules() {
    // Steps run in order and build on each other. A sphere with first size 50 becoming a slab gets
    // 100 as its first size, copies that to the second and third, then takes 0.05 of the second:
    // 100, 5, 100. Sizes without a step keep their value, and a pair without a rule, such as cube
    // to plane, keeps all three.
    static const std::vector<SizeRule> rules = {
        {kSphere, kPlane | kCube | kSlab | kPyramid, {{0, 0, 0.5}}},
        {kSphere, kTorus, {{0, 0, 1}}},
        {kPlane, kSphere, {{0, 0, 2}, {1, 0, 1}}},
        {kPlane, kSlab, {{1, 0, 1}}},
        {kPlane, kRound, {{0, 0, 2}, {1, 1, 1}}},
        {kPlane, kTorus, {{0, 0, 2}, {1, 1, 2}}},
        {kCube, kSphere, {{0, 0, 2}, {1, 0, 1}, {2, 0, 1}}},
        {kCube, kPlane | kPyramid, {{2, 0, 1}}},
        {kCube, kSlab, {{1, 0, 1}}},
        {kCube, kRound, {{0, 0, 2}, {2, 0, 1}}},
        {kCube, kTorus, {{0, 0, 2}, {2, 1, 2}, {1, 0, 1}}},
        {kSlab, kSphere, {{0, 0, 2}, {1, 0, 1}, {2, 0, 1}, {1, 1, 0.05}}},
        {kSlab, kPlane | kPyramid, {{2, 0, 1}, {1, 1, 0.05}}},
        {kSlab, kCube, {{1, 0, 0.05}}},
        {kSlab, kRound, {{0, 0, 2}, {2, 0, 1}, {1, 1, 0.05}}},
        {kSlab, kTorus, {{0, 0, 2}, {2, 1, 2}, {1, 0, 1}, {1, 1, 0.05}}},
        {kRound, kSphere, {{1, 0, 2}}},
        {kRound, kPlane, {{0, 0, 0.5}}},
        {kRound, kCube, {{0, 2, 0.5}}},
        {kRound, kSlab, {{0, 2, 0.5}, {1, 0, 2}}},
        {kRound, kTorus, {{0, 0, 1}, {1, 0, 2}}},
        {kRound, kPyramid, {{0, 0, 0.5}, {1, 1, 1}}},
        {kTorus, kSphere | kRound, {{0, 0, 1}, {1, 0, 1}, {2, 0, 0.25}}},
        {kTorus, kPlane, {{0, 0, 0.5}, {1, 1, 0.5}, {2, 0, 0.25}}},
        {kTorus, kCube | kSlab, {{0, 0, 0.5}, {1, 2, 0.5}, {2, 0, 0.25}}},
        {kTorus, kPyramid, {{0, 0, 0.5}, {1, 0, 1}, {2, 0, 0.25}}},
        {kPyramid, kSphere | kRound | kTorus, {{0, 0, 2}, {1, 0, 1}}},
        {kPyramid, kPlane, {{0, 0, 1}}},
        {kPyramid, kSlab, {{1, 0, 1}}},
    };
    return rules;
}

static void ConvertPrimitiveSizes(ObjectP& object, int32_t fromType, int32_t toType) {
    const uint8_t from = FamilyOf(fromType);
    const uint8_t to = FamilyOf(toType);
    if (from == 0 || to == 0 || from == to) return;
    for (const SizeRule& rule : SizeRules()) {
        if (rule.to != to || (rule.from & from) == 0) continue;
        for (const SizeStep& step : rule.steps) {
            // Read afresh for each step, since later steps use earlier results. A torus with sizes
            // 40 and 10 becoming a slab gets 80 first, then 20 as its third size from the old 10,
            // and only then is the second overwritten with 80 and cut to 4.
            const double sizes[] = {object.PrimVal1(), object.PrimVal2(), object.PrimVal3()};
            const double value = sizes[step.src] * step.factor;
            if (step.dst == 0) object.SetPrimVal1(value);
            if (step.dst == 1) object.SetPrimVal2(value);
            if (step.dst == 2) object.SetPrimVal3(value);
        }
        return;
    }
}

void DravObjectPanel::HandlePrimitiveCommand(qvEvent& event, ObjectP& object) {
    const int32_t id = event.id;
    // Read before the type can change, because the size conversion needs to know what the
    // primitive was.
    const int32_t type = static_cast<int32_t>(object.PrimitiveType());
    if (id == 301) {
        // The menu's values are the primitive types themselves; one outside 1 to 10 changes
        // nothing and skips the rebuild.
        if (event.value < 1 || event.value > 10) return;
        object.SetPrimitiveType(static_cast<PrimitiveType>(event.value));
        ConvertPrimitiveSizes(object, type, event.value);
    } else if (InRange(id, 302, 304)) {
        const double value = ControlValue(id);
        if (id == 302) object.SetPrimVal1(value);
        if (id == 303) object.SetPrimVal2(value);
        if (id == 304) object.SetPrimVal3(value);
    } else if (InRange(id, 305, 310)) {
        // Cubes and slabs number their faces in another order than the check boxes, so the box is
        // translated: 306 is box 1 and switches face 3. Other types use the box number as the face
        // number.
        static constexpr int32_t kBoxFaces[] = {0, 3, 1, 4, 5, 2};
        const int32_t box = id - 305;
        const bool cubeLike = type == 4 || type == 5;
        object.SetFaceOn(cubeLike ? kBoxFaces[box] : box, ControlChecked(id));
    } else {
        return;
    }
    object.AddFlags(1);
    // The coupling between the sizes is applied again before the rebuild, so the geometry is made
    // from the final values.
    object.ReapplyPrimValCoupling();
    object.Rebuild();
    // Fills the pane again, because a change of type or the coupling may have altered sizes the
    // person did not type.
    ShowPrimitiveObject(object);
}
