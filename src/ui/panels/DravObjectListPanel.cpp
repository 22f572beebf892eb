/*
 * Shows the scene's objects as rows below a small preview, with a draggable splitter and buttons
 * that store and recall sets of display flags. The rows are built from the animation tracks, a
 * pass that also brings track and node names back in step. Refresh is the hub: it sets up the
 * preview camera when the scene lacks it, rebuilds rows that no longer cover the tracks, updates
 * the preview and finishes work that events left pending. Preview height, shelf settings and view
 * sets pass through a saved record, read back by a command table that its instances share.
 */
#include "ui/panels/DravObjectListPanel.h"

#include "ui/dialogs/InputPrompts.h"
#include "ui/panels/internal/PanelAccess.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/SceneViewController.h"
#include "app/SceneTextValues.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "objects/ObjectC.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvAlert.h"
#include "foundation/qvColor.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cstring>
#include <string>

using panels::detail::CurrentScene;
using panels::detail::IsChecked;
using panels::detail::SetChecked;
using panels::detail::ObjectManager;
using panels::detail::OpenPanel;
using panels::detail::RefreshPanel;
using panels::detail::TrackManager;

// The one name by which the camera is looked up, created and bound to the preview. Refresh takes
// its absence from the scene as the sign that the panel has not been set up for that scene yet.
static constexpr const char* kPreviewCamera = "|ObjectPreviewCam";
// A track is named after its node plus this suffix. RebuildLayerList restores the pairing when
// either name has drifted.
static constexpr const char* kTrackSuffix = "_AnimTrack";
static constexpr const char* kStoreTip = "Click to store the current view and\rlock state for the Object List.";
// The display flags a view set keeps per member.
static constexpr uint32_t kViewSetFlags = DAGNode::kFlagVisible | DAGNode::kFlagLocked | DAGNode::kFlagEditorVisible |
                                          DAGNode::kFlagEditorSolo | DAGNode::kFlagEditorSoloGhost |
                                          DAGNode::kFlagOpenHierarchy;

// ---- Saved state ------------------------------------------------------------------------

namespace {
struct ObjectListStateCommands {
    // The cast is unchecked. It holds because the handlers are registered by this record's
    // constructor, in the table this class returns from CommandTable.
    static DravObjectListPanelUIState& State(CommandEnabler& o) { return static_cast<DravObjectListPanelUIState&>(o); }
    // "ViewSet i" and the set's own block. An index outside 0 to 7 reads its block into a
    // scratch set, so that a damaged file neither grows the record without bound nor hands
    // the set's lines to the record.
    static int ViewSet(CommandIO& s, CommandEnabler& o) {
        DravObjectListPanelUIState& state = State(o);
        int32_t index = -1;
        if (scenetext::ReadSwitchInt(s, index) != kCommandOk) return kCommandFailed;
        char begin[16];
        char className[64];
        if (scenetext::ReadToken(s, begin) != kCommandOk || std::strcmp(begin, "begin") != 0) return kCommandFailed;
        if (scenetext::ReadToken(s, className) != kCommandOk) return kCommandFailed;
        // The scratch set is the default target, so index -1 or 8 still has somewhere to put its
        // lines and reading goes on after the block.
        DravViewSetFlat* target = &state.discarded;
        if (index >= 0 && index < DravObjectListPanelUIState::kViewSetCount) {
            // Grown to the full count in one go, so a later ViewSet line does not move the
            // elements and the pointer handed to the stream below stays valid.
            if (state.viewSets.size() < size_t(DravObjectListPanelUIState::kViewSetCount))
                state.viewSets.resize(size_t(DravObjectListPanelUIState::kViewSetCount));
            target = &state.viewSets[size_t(index)];
        }
        // Emptied before reading, so when an index occurs twice the later block replaces the
        // earlier one instead of adding to it. It also happens before the class check: a block of
        // the wrong class leaves the set empty.
        target->Clear();
        if (std::strcmp(className, target->ClassName()) != 0) return kCommandFailed;
        // From here the stream hands the lines of the block to the set itself, so this handler
        // returns without reading them.
        s.PushObject(target);
        return kCommandOk;
    }
};
}  // namespace

// A function-local static is built on first use, so the table is ready even if a record is made
// during static initialisation.
static NameTable& ObjectListStateTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

DravObjectListPanelUIState::DravObjectListPanelUIState() {
    // The table is shared, so the first record made fills it and later ones find it filled. A new
    // command must be registered below this check, or it would be registered again for every
    // record.
    if (ObjectListStateTable().Count() != 0) return;
    using C = ObjectListStateCommands;
    RegisterCommand("PreviewHeight",
                    [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadSwitchInt(s, C::State(o).previewHeight); });
    RegisterShelfCommands();
    RegisterCommand("AutoFit", [](CommandIO& s, CommandEnabler& o) {
        int32_t on = 0;
        if (scenetext::ReadSwitchInt(s, on) != kCommandOk) return kCommandFailed;
        C::State(o).autoFit = on != 0;
        return kCommandOk;
    });
    RegisterCommand("ViewSet", C::ViewSet);
    RegisterCommand("end", ReadBlockEnd);
}

NameTable* DravObjectListPanelUIState::CommandTable() const { return &ObjectListStateTable(); }

// The keywords written here have to match the ones registered for reading. Numbers and switches
// come first, the view sets last, each as a "ViewSet i" line followed by its own block.
int DravObjectListPanelUIState::WriteBody(CommandIO& stream) {
    stream.PrintLine("PreviewHeight %d\n", previewHeight);
    WriteShelfTools(stream);
    stream.PrintLine("AutoFit %d\n", autoFit ? 1 : 0);
    stream.PrintLine("ViewQuality %d\n", viewQuality);
    SceneX* scene = CurrentScene();
    // View sets refer to members of one scene by name, so they are left out while the scene is
    // writing settings. With no current scene they are still written.
    if (viewSets.empty() || (scene != nullptr && scene->WritingSettings())) return 0;
    int result = 0;
    for (size_t i = 0; i < viewSets.size(); ++i) {
        stream.PrintLine("ViewSet %d\n", int32_t(i));
        // A failed block does not stop the loop: the remaining sets are still written and the
        // failure is reported by the -1 at the end.
        if (viewSets[i].WriteBlock(stream) != 0) result = -1;
    }
    return result;
}

static std::unique_ptr<qvUIState> NewObjectListPanelUIState() { return std::make_unique<DravObjectListPanelUIState>(); }

// The frame manager makes the record with the panels' other states.
static const bool registered = [] {
    // Runs during static initialisation, as the initialiser of a constant that otherwise has no
    // use. The number ties the factory to this panel's record.
    DravFrameManager::RegisterUIState(15, NewObjectListPanelUIState);
    return true;
}();

// ---- Construction -------------------------------------------------------------------------

DravObjectListPanel::DravObjectListPanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravObjectListPanel") {
    (void)registered;
    Create();
    SetPanelToolTip("This panel lists every object in the scene");
    SetPanelHelpText(
        "Drag layers onto a Set to assign them to that Set.\r\rDouble click a layer to change its name.\r\rThe red "
        "layer is the primary selection.\rThe green layers are secondary selections.");
    qvRect local;
    GetLocalBounds(local);
    const int32_t w = local.GetWidth();
    // The widths are kept at 1 or more, so a panel created with no size yet still gets valid
    // rectangles; LayOut sets the frames of the controls below the shelf.
    toolShelf = std::make_unique<DravToolShelf>(qvRect(5, 5, 5 + std::max(w - 10, 1), 41), this, kToolShelfId, false,
                                                0, 0, false);
    toolShelf->AddTool(4, false);
    toolShelf->AddTool(6, false);
    toolShelf->AddTool(8, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(20, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(28, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(34, false);
    toolShelf->SetManagers(ObjectManager(), TrackManager());
    preview = std::make_unique<DravSceneView>(qvRect(0, 41, std::max(w, 1), 41 + previewHeight), this, kPreviewId,
                                              kPreviewCamera, true);
    preview->SetEditingEnabled(false);
    preview->SetSelectionEnabled(false);
    // Shelf and preview now refer to each other. The destructor has to undo this link before
    // either of them goes.
    toolShelf->AddSceneView(preview.get());
    preview->SetToolShelf(toolShelf.get());
    preview->SetAutoFit(true);
    // Item 34 is the auto-fit checkbox that PreviewAutoFit reads. It is checked here to agree with
    // the SetAutoFit call above; RestoreUIState sets the same two together.
    if (auto* box = dynamic_cast<qvCheckbox*>(toolShelf->FindItem(34))) box->Check();
    viewSetCaption = std::make_unique<qvCaption>(qvRect(0, 0, 60, 20), this, "View Sets:");
    for (int32_t i = 0; i < kViewSetCount; ++i) {
        viewSets.emplace_back();
        // Each button's id is the first id plus its index, which HandleEvent subtracts again to
        // find the view set. The ids have to stay consecutive.
        auto button = std::make_unique<qvPictureButton>(qvRect(0, 0, 20, 20), this, kFirstViewSetId + i);
        button->SetNormalPicture(20581 + i);
        button->SetPressedPicture(20589 + i);
        button->SetToolTip(kStoreTip, true);
        viewSetButtons[size_t(i)] = std::move(button);
    }
    separator = std::make_unique<qvFill>(qvRect(0, 0, 1, 1), this, qvColor(0, 0, 0, qvColor::kModelRGB), false);
    layerList = std::make_unique<DravLayerList>(qvRect(0, 0, std::max(w, 1), 1), this, kLayerListId,
                                                DravLayerList::kObjectList, true);
    layerList->SetManagers(ObjectManager(), TrackManager());
    toolShelf->SetMode(0);
    toolShelf->SetTool(4, -1, false);
    // LayOut uses the preview, caption, buttons, separator and list without null checks, and
    // ResetViewSets uses the preview and list as well, so both come after all the controls are
    // made.
    LayOut();
    if (SceneX* scene = CurrentScene()) ResetViewSets(*scene);
    UpdateViewSetButtons();
}

DravObjectListPanel::~DravObjectListPanel() {
    // The preview outlives the shelf by one step, so it must let go of its pointer first. The
    // controls are then released one by one while the panel's window still exists, rather than in
    // whatever order the members are declared.
    preview->SetToolShelf(nullptr);
    toolShelf.reset();
    preview.reset();
    viewSetCaption.reset();
    for (auto& button : viewSetButtons) button.reset();
    separator.reset();
    layerList.reset();
}

qvPictureButton* DravObjectListPanel::ViewSetButton(int32_t index) const {
    return index >= 0 && index < kViewSetCount ? viewSetButtons[size_t(index)].get() : nullptr;
}

// Checks against the list's real size and not the fixed count, because ResetViewSets leaves the
// list empty until a set is stored or restored. Callers must handle null.
const DravViewSet* DravObjectListPanel::ViewSetAt(int32_t index) const {
    return index >= 0 && size_t(index) < viewSets.size() ? &viewSets[size_t(index)] : nullptr;
}

// ---- Layout and the splitter ----------------------------------------------------------------

void DravObjectListPanel::LayOut() {
    // Everything below the shelf hangs on previewHeight. With a height of 200 the preview covers
    // 41 to 241, the buttons 251 to 271, the separator 275 to 276, and the list starts at 276.
    qvRect local;
    GetLocalBounds(local);
    const int32_t w = local.GetWidth();
    const int32_t h = local.GetHeight();
    preview->SetFrame(qvRect(0, 41, w, 41 + previewHeight));
    viewSetCaption->SetFrame(qvRect(w - 225, previewHeight + 54, w - 165, previewHeight + 74));
    for (int32_t i = 0; i < kViewSetCount; ++i) {
        // Buttons are placed from the right edge: in a panel 400 wide the first starts at 235 and
        // the eighth at 375, which leaves 5 pixels at the edge.
        const int32_t x = w - 165 + 20 * i;
        viewSetButtons[size_t(i)]->SetFrame(qvRect(x, previewHeight + 51, x + 20, previewHeight + 71));
    }
    separator->SetFrame(qvRect(0, previewHeight + 75, w, previewHeight + 76));
    // The bottom is at least one pixel below the top, so the list keeps a valid rectangle even
    // when the preview fills a short panel.
    layerList->SetFrame(qvRect(0, previewHeight + 76, w, std::max(h, previewHeight + 77)));
    layerList->LayOutRows();
}

bool DravObjectListPanel::OnSize(qvEvent&) {
    LayOut();
    qvWindow::Refresh();
    return true;
}

bool DravObjectListPanel::Draw(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    ControlCanvas canvas(*this);
    if (!canvas.IsValid()) return false;
    qvDevice& device = canvas.Device();
    PaintBackground(device, false);
    // Mouse handling asks SplitterTop for the same position, so the painted band and the area that
    // reacts stay together.
    const int32_t top = SplitterTop();
    const qvBrush band(15532, 15532, 15532);  // 0.237 of full scale
    device.FillRect(qvRect(0, top, local.GetWidth(), top + 6), band);
    const qvBrush grip{qvColor(5)};
    const int32_t middle = local.GetWidth() / 2;
    device.FillRect(qvRect(middle - 5, top + 1, middle + 5, top + 2), grip);
    device.FillRect(qvRect(middle - 5, top + 3, middle + 5, top + 4), grip);
    return false;
}

bool DravObjectListPanel::OnMouseDown(qvEvent& event) {
    const int32_t top = SplitterTop();
    if (event.position.y < top || event.position.y > top + 6) return false;
    dragging = true;
    // With the mouse captured, moves keep arriving when the pointer leaves the narrow band or the
    // panel during a drag. OnMouseUp releases it.
    CaptureMouse();
    // Remembers where in the band it was grabbed, so the band does not jump to the pointer on the
    // first move.
    dragOffset = event.position.y - top;
    return false;
}

bool DravObjectListPanel::OnMouseMove(qvEvent& event) {
    const int32_t top = SplitterTop();
    if (!dragging) {
        // Not dragging, so only the cursor changes: it has one shape over the band and is put back
        // to 0 elsewhere.
        const bool overBand = event.position.y >= top && event.position.y <= top + 6;
        GetUIServices().SetCursor(overBand ? 364 : 0);
        return false;
    }
    qvRect local;
    GetLocalBounds(local);
    // Leaves room for the list: in a panel 600 high the limit is 479, so the list starts at 555
    // and keeps 45 pixels. The outer max keeps the upper limit from falling below the lower one,
    // which std::clamp requires.
    const int32_t highest = std::max(kMinPreviewHeight, local.GetHeight() - 121);
    // The 41 is the shelf's height above the preview. A pointer at 300 that grabbed the band 3
    // pixels down gives 300 - 3 - 41 = 256.
    previewHeight = std::clamp(event.position.y - dragOffset - 41, kMinPreviewHeight, highest);
    LayOut();
    qvWindow::Refresh();
    return false;
}

bool DravObjectListPanel::OnMouseUp(qvEvent&) {
    GetUIServices().SetCursor(0);
    // A button release can arrive without a drag, and then there is no capture of ours to release.
    if (dragging) ReleaseMouse();
    dragging = false;
    return false;
}

// ---- Rows ------------------------------------------------------------------------------------

SceneMember* GetLayerMember(const DravLayer* row) { return row != nullptr ? row->GetMember() : nullptr; }

// Empties the list before checking the managers, so without a scene or track manager the panel
// shows no rows instead of old ones. It can also change the scene: tracks and nodes may be
// renamed, and an object track without a node gets a null object.
void DravObjectListPanel::RebuildLayerList() {
    layerList->Clear();
    DravTrackManager* tracks = TrackManager();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return;
    const double frameNow = tracks->GetCurrentFrame();
    const size_t suffixLength = std::strlen(kTrackSuffix);
    for (int32_t i = 0; i < tracks->TrackCount(); ++i) {
        AnimTrack* track = tracks->GetTrack(i);
        if (track == nullptr) continue;
        std::string base = track->GetName();
        // The name must be longer than the suffix, so the base cannot become empty.
        // "Cube_AnimTrack" gives "Cube"; a track named just "_AnimTrack" keeps that as its base.
        if (base.size() > suffixLength && base.compare(base.size() - suffixLength, suffixLength, kTrackSuffix) == 0)
            base.resize(base.size() - suffixLength);
        // A track called "Cube" becomes "Cube_AnimTrack". Names that already match are left alone,
        // so repeated rebuilds do not lengthen them.
        if (base + kTrackSuffix != track->GetName()) track->SetName((base + kTrackSuffix).c_str());
        DAGNode* node = dynamic_cast<DAGNode*>(static_cast<SceneMember*>(track->TargetNodeRef().Value()));
        std::vector<DAGNode*> nodes;
        for (SceneMember* member : track->CollectAssociatedObjects(frameNow, true))
            if (auto* animated = dynamic_cast<DAGNode*>(member)) nodes.push_back(animated);
        const int32_t type = track->GetTrackType();
        if (node != nullptr) {
            // The track's name wins: a node whose name differs from the base is renamed after its
            // track.
            if (base != node->GetName()) node->SetName(base.c_str());
        } else if (type == AnimTrack::kObjectTrack) {
            ObjectP* null = CreateNullPrimitive(*scene, base.c_str(), 0);
            null->SetOpenHierarchy(true);
            // The track holds its node by name reference, so the next rebuild finds this object
            // and does not make another.
            track->SetTargetNode(null->GetNameRef());
            node = null;
        } else {
            // Other track types without a node get no row. RowsCoverTracks skips them too; if it
            // did not, Refresh would rebuild the list every time.
            continue;
        }
        layerList->AddMemberRows(node, nodes, true, type == AnimTrack::kWarpTrack,
                                 type == AnimTrack::kObjectTrack || type == AnimTrack::kWarpTrack,
                                 type == AnimTrack::kObjectTrack, DravLayer::kObjectListRow);
        if (type == AnimTrack::kCameraTrack && layerList->RowCount() > 0) {
            // The row just added is the last one. StoreViewSet later recognises such a row by its
            // not being draggable, so the two places depend on each other.
            DravLayer* row = layerList->RowAt(layerList->RowCount() - 1);
            row->SetDraggable(false);
            row->DisableStateButtons();
        }
    }
    layerList->RefreshRows();
    layerList->LayOutRows();
    layerList->UpdateScrollBar();
}

void DravObjectListPanel::SyncSceneObjectOrder() {
    SceneX* scene = CurrentScene();
    if (scene == nullptr) return;
    std::vector<DravLayer*> rows;
    layerList->CollectAllLayers(rows);
    // Each object is taken out of the scene and put back, walking the rows from the bottom up, so
    // the scene's object order is rebuilt from the row order. Rows of other kinds, and rows
    // without a member, are passed over.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const DAGNode* node = (*it)->GetMember();
        if (node == nullptr || node->GetKind() != kKindObject) continue;
        if (SceneMember* removed = scene->RemoveObjectByName(node->GetName())) scene->InsertObject(removed, -1);
    }
}

void DravObjectListPanel::ApplyLayerOrderToTracks() { layerList->SyncTracksToRows(); }

void DravObjectListPanel::GroupSelectedLayers(bool) { layerList->GroupSelected(nullptr); }

void DravObjectListPanel::UngroupSelectedLayers(bool flag) {
    layerList->RefreshRows();  // the rows take the scene's selection, however it was made
    layerList->UngroupSelected(flag);
}

bool DravObjectListPanel::HasRowForMember(const SceneMember* member) const {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    return node != nullptr && layerList->HasTopLevelRowFor(node);
}

bool DravObjectListPanel::IsMemberRowVisible(const SceneMember* member) const {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    DravLayer* row = node != nullptr ? layerList->FindRowOfMember(node) : nullptr;
    return row != nullptr && row->IsVisibleDown();
}

void DravObjectListPanel::OnFrameChanged() {
    DravTrackManager* tracks = TrackManager();
    // The rows depend on the frame only when some track has a hierarchy per segment. Otherwise a
    // frame change costs nothing here.
    if (tracks == nullptr || !tracks->AnyPerSegmentTrack()) return;
    // What no track holds at this frame cannot stay selected; the rows follow the
    // segment's hierarchy at the next idle pass.
    tracks->DeselectUntrackedObjects(tracks->GetCurrentFrame());
    rebuildPending = true;
}

void DravObjectListPanel::RebuildChildRows(Object& object) {
    DravLayer* row = layerList->FindRowOfMember(&object);
    if (row == nullptr) return;
    while (row->ChildCount() > 0) row->RemoveFromTree(row->ChildAt(row->ChildCount() - 1));
    // The children of this type of object get hidden rows, and the object's own row is collapsed
    // at the end. They exist in the list but do not show.
    const bool cluster = object.ObjectType() == Object::kTypeC;
    for (int32_t i = 0; i < object.CountChildren(false); ++i) {
        DAGNode* child = object.GetChild(i);
        if (child == nullptr) continue;
        std::unique_ptr<DravLayer> childRow = layerList->CreateRow(DravLayer::kObjectListRow);
        childRow->SetMember(child);
        if (cluster) childRow->Hide();
        row->AddChild(std::move(childRow), row->ChildCount(), false);
    }
    if (cluster) row->SetExpanded(false);
    layerList->RefreshRows();
    layerList->LayOutRows();
}

// ---- Refresh ------------------------------------------------------------------------------------

void DravObjectListPanel::SceneClosing() {
    // Clears whatever refers to scene members by name: the remembered preview members, the
    // preview's lists, the rows and the view sets. It must run while the scene still exists.
    shownMembers.Clear();
    preview->ClearMemberLists();  // its names belong to the closing scene
    layerList->Clear();
    for (DravViewSet& set : viewSets) set.Clear();
}

void DravObjectListPanel::RebuildFromScene(int32_t) {
    shownMembers.Clear();
    if (SceneX* scene = CurrentScene()) ResetViewSets(*scene);
}

std::vector<SceneMember*> DravObjectListPanel::PreviewMembers(SceneX& scene) {
    std::vector<SceneMember*> members;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || IsNullObject(object)) continue;
        // Of the fragments, only active pieces are shown. Null objects are skipped above, as they
        // are in the rest of the preview's list.
        if (object->HasStateFlags(Object::kStateIsFragment) && !object->IsActivePiece()) continue;
        members.push_back(object);
    }
    return members;
}

// Returns whether the list differs from the one kept by the last call, and keeps the new one if
// so. Order counts: the same members in another order are a change.
bool DravObjectListPanel::KeepShownMembers(const std::vector<SceneMember*>& members) {
    bool differs = members.size() != size_t(shownMembers.Count());
    // A kept name that now resolves to another member, or to none, also counts as a change. The
    // count is compared first, so the index stays within both lists.
    for (size_t i = 0; !differs && i < members.size(); ++i)
        differs = shownMembers[int32_t(i)].Value() != static_cast<void*>(members[i]);
    if (!differs) return false;
    shownMembers.Clear();
    for (SceneMember* member : members) shownMembers.Append(member->GetNameRef());
    return true;
}

bool DravObjectListPanel::RowsCoverTracks() const {
    DravTrackManager* tracks = TrackManager();
    // Counts as covered, because RebuildLayerList could not make rows without a track manager
    // either.
    if (tracks == nullptr) return true;
    for (int32_t i = 0; i < tracks->TrackCount(); ++i) {
        const AnimTrack* track = tracks->GetTrack(i);
        if (track == nullptr) continue;
        const auto* node = dynamic_cast<const DAGNode*>(static_cast<const SceneMember*>(track->TargetNodeRef().Value()));
        // An object track without a node gets one, and its row, when the rows are built.
        if (node == nullptr ? track->GetTrackType() == AnimTrack::kObjectTrack : layerList->FindRowOfMember(node) == nullptr)
            return false;
    }
    return true;
}

void DravObjectListPanel::Refresh(int32_t code) {
    SceneX* scene = CurrentScene();
    if (scene == nullptr) return;
    // RebuildFromScene makes the camera and empties the list, so the row check further down then
    // fills it for this scene.
    if (scene->FindCamera(kPreviewCamera) == nullptr) RebuildFromScene(0);
    // Code 1 is the light path: the preview takes the background colour of the 3D panel, when that
    // is open, and redraws. Rows and members are not touched.
    if (code == 1) {
        if (auto* view3D = dynamic_cast<Drav3DPanel*>(OpenPanel(1)))
            preview->SetBackgroundColor(view3D->GetFirstViewBackgroundColor().data());
        preview->qvWindow::Refresh();
        return;
    }
    if (code == 2) RebuildLayerList();
    // An empty list is rebuilt as soon as the scene has objects. Rows that merely miss a track
    // wait while a row is being edited, since a rebuild clears the list and would take the edited
    // row away.
    if ((layerList->RowCount() == 0 && scene->ObjectCount() > 0) ||
        (!layerList->IsEditingRows() && !RowsCoverTracks()))
        RebuildLayerList();
    layerList->RefreshRows();
    layerList->LayOutRows();
    RefreshPanel(14, 0);
    layerList->qvWindow::Refresh();
    // A changed member list reframes the preview only while it fits itself.
    const std::vector<SceneMember*> members = PreviewMembers(*scene);
    // Must be called once per refresh and before SetShownMembers, because it overwrites the list
    // it compares with; a second call would report no change.
    const bool changed = KeepShownMembers(members);
    preview->SetShownMembers(members, changed && PreviewAutoFit());
    preview->SetShadingMode(IsChecked(toolShelf->FindItem(20)) ? 2 : 0);
    UpdateViewSetButtons();
    if (code == 3) FitPreview(false);
    preview->qvWindow::Refresh();
    // Runs pending work at once instead of leaving it for the next idle pass.
    OnIdle();
}

bool DravObjectListPanel::PreviewAutoFit() const {
    return IsChecked(toolShelf->FindItem(34));
}

void DravObjectListPanel::FitPreview(bool force) {
    // Fits when forced, or else only while the auto-fit box is checked.
    if (preview == nullptr || (!force && !PreviewAutoFit())) return;
    preview->FitView(false, 0, false);
    preview->qvWindow::Refresh();
}

void DravObjectListPanel::OnIdle() {
    if (reorderPending) {
        // Each flag is cleared before its work starts, so a call that comes back here through
        // Refresh finds nothing pending and does not repeat it.
        reorderPending = false;
        if (SceneX* scene = CurrentScene()) scene->SetListChanged(1, true);
        if (DravTrackManager* tracks = TrackManager()) tracks->GoToFrame(tracks->GetCurrentFrame(), false, false, true);
        if (DravObjectManager* objects = ObjectManager()) objects->RefreshAfterEdit(true, true);
    }
    if (rebuildPending) {
        rebuildPending = false;
        // The selection is settled first, so the rebuilt rows show the selection as it now stands.
        if (DravObjectManager* objects = ObjectManager()) objects->SelectionChanged(false);
        RebuildLayerList();
    }
}

// ---- Events and view sets -----------------------------------------------------------------------

bool DravObjectListPanel::HandleEvent(qvEvent& event) {
    if (event.value == -12345) return true;
    if (event.id == kLayerListId) {
        if (event.value == DravLayerList::kNotifyExpanded) {
            // Only noted here. OnIdle then marks the scene's list as changed and goes to the
            // current frame again, outside the list's own event.
            reorderPending = true;
        } else if (event.value == DravLayerList::kNotifyMoved) {
            // The scene's object order and the track order both follow the rows, so both are
            // synchronised after a move.
            SyncSceneObjectOrder();
            layerList->SyncTracksToRows();
        } else {
            if (DravObjectManager* objects = ObjectManager()) objects->SelectionChanged(true);
            RefreshPanel(2, 0);
            Refresh(0);
        }
        return true;
    }
    const int32_t index = event.id - kFirstViewSetId;
    if (index < 0 || index >= kViewSetCount) return true;
    // An empty button stores whatever key is held. On a stored one, Alt offers to clear, Shift
    // stores again and a plain click applies; Alt wins over Shift.
    if (IsStored(index) && event.alt) {
        AskClearViewSet(index);
    } else if (!IsStored(index) || event.shift) {
        StoreViewSet(index);
    } else {
        ApplyViewSet(index);
        Refresh(0);
        RefreshPanel(1, 0);
        RefreshPanel(2, 0);  // the timeline's object column shows the same states
        RefreshPanel(14, 0);
        if (DravObjectManager* objects = ObjectManager()) objects->SelectionChanged(false);
    }
    return true;
}

bool DravObjectListPanel::IsStored(int32_t index) const {
    const DravViewSet* set = ViewSetAt(index);
    // Both a name and at least one item are needed. A set saved under an empty name, or from a
    // list without members, counts as free, and the next click stores again.
    return set != nullptr && !set->Name().IsEmpty() && set->ItemCount() > 0;
}

void DravObjectListPanel::ResetViewSets(SceneX& scene) {
    // Emptied, not refilled: ViewSetAt then returns null for every index and the buttons show as
    // free. StoreViewSet brings the list back to full size when needed.
    viewSets.clear();
    CameraX* camera = scene.FindCamera(kPreviewCamera);
    if (camera == nullptr) {
        // Made and given its presets only when missing, so a camera that came with the scene keeps
        // its view.
        camera = new CameraX(scene, kPreviewCamera);  // the scene owns it
        SetCameraPreset(camera, 4, true, false, false, false);
        SetCameraLensPreset(camera, 3);
    }
    preview->SetCameraByName(&scene, kPreviewCamera);
    preview->ClearMemberLists();
    shownMembers.Clear();
    layerList->Clear();
    UpdateViewSetButtons();
}

void DravObjectListPanel::UpdateViewSetButtons() {
    for (int32_t i = 0; i < kViewSetCount; ++i) {
        qvPictureButton& button = *viewSetButtons[size_t(i)];
        if (IsStored(i)) {
            button.Press();
            const std::string tip =
                "Click to activate '" + std::string(viewSets[size_t(i)].Name().CStr()) + "' (reset by Option clicking)";
            button.SetToolTip(tip.c_str(), true);
        } else {
            button.Release();
            button.SetToolTip(kStoreTip, true);
        }
    }
}

void DravObjectListPanel::StoreViewSet(int32_t index) {
    if (index < 0 || index >= kViewSetCount) return;
    // The list may be empty after ResetViewSets. It has to be resized before the reference below
    // is taken, since growing would leave that reference dangling.
    if (viewSets.size() < size_t(kViewSetCount)) viewSets.resize(size_t(kViewSetCount));
    DravViewSet& set = viewSets[size_t(index)];
    // A stored set offers its current name; a free one is numbered from 1, so index 2 offers
    // "ViewSet 3".
    const std::string proposed = IsStored(index) ? set.Name().CStr() : "ViewSet " + std::to_string(index + 1);
    char name[256] = {};
    // Cancelling leaves before anything is cleared, so the earlier contents and name survive.
    if (!AskForText(this, "View Set Name", "Set View Set Name:", -1, proposed.c_str(), name)) return;
    std::vector<DravLayer*> rows;
    layerList->CollectAllLayers(rows);
    set.Clear();
    set.SetName(name);
    viewSetButtons[size_t(index)]->Press();
    for (DravLayer* row : rows) {
        DAGNode* node = row->GetMember();
        if (node == nullptr) continue;
        // Other flags of the member are masked out, so applying the set later cannot bring them
        // back.
        uint32_t flags = node->Flags() & kViewSetFlags;
        // A row without state buttons (a camera track's) counts as shown and unlocked.
        if (row->IsTrackRow() && !row->IsDraggable())
            flags = (flags & ~DAGNode::kFlagLocked) | DAGNode::kFlagVisible | DAGNode::kFlagEditorVisible;
        set.AddItem(node->GetNameRef(), int32_t(flags));
    }
    // Sets the button again by IsStored, so one pressed above comes out if the name was left empty
    // or no row had a member.
    UpdateViewSetButtons();
}

void DravObjectListPanel::ApplyViewSet(int32_t index) {
    const DravViewSet* set = ViewSetAt(index);
    if (set == nullptr) return;
    auto nodeAt = [set](int32_t i) {
        // Items are kept by name reference. One whose member no longer exists, or is not a node,
        // gives null and is skipped in both loops.
        const NameRef* ref = set->GetItemRef(i);
        return ref != nullptr ? dynamic_cast<DAGNode*>(static_cast<SceneMember*>(ref->Value())) : nullptr;
    };
    // The states it sets are the scene's: the same undo step as a row's switch. Rows opened
    // and closed alone are the list's view, as a twirl's are.
    constexpr uint32_t kSwitchFlags = kViewSetFlags & ~DAGNode::kFlagOpenHierarchy;
    for (int32_t i = 0; i < set->ItemCount(); ++i) {
        const DAGNode* node = nodeAt(i);
        // XOR leaves the bits in which node and set differ. A visible, unlocked node against a
        // visible, locked state leaves only the lock bit, which is enough to need an undo step.
        if (node == nullptr || ((node->Flags() ^ uint32_t(set->GetItemState(i))) & kSwitchFlags) == 0) continue;
        // Recorded before any flag is written, so the step holds the earlier states, and once for
        // the whole set: the loop ends at the first difference.
        layerList->RecordSwitchStep(viewSetButtons[size_t(index)].get());
        break;
    }
    for (int32_t i = 0; i < set->ItemCount(); ++i) {
        DAGNode* node = nodeAt(i);
        if (node == nullptr) continue;
        const uint32_t flags = uint32_t(set->GetItemState(i));
        // Every kept flag is written, cleared ones too, so the members take exactly the stored
        // states. This list names the same flags as kViewSetFlags; a flag added to one must be
        // added to the other.
        for (uint32_t bit : {DAGNode::kFlagVisible, DAGNode::kFlagLocked, DAGNode::kFlagEditorVisible,
                             DAGNode::kFlagEditorSolo, DAGNode::kFlagEditorSoloGhost, DAGNode::kFlagOpenHierarchy})
            node->SetFlags(bit, (flags & bit) != 0);
    }
    layerList->RefreshRows();
}

void DravObjectListPanel::AskClearViewSet(int32_t index) {
    if (index < 0 || size_t(index) >= viewSets.size()) return;
    DravViewSet& set = viewSets[size_t(index)];
    const std::string message =
        "\rWould you like to clear this View Set button?\r\rCurrently named: " + std::string(set.Name().CStr());
    DravFrameManager* frames = panels::detail::FrameManager();
    // Only an answer of 1 clears the set; any other result leaves set and button as they were.
    if (ShowAlert(frames != nullptr ? frames->GetFrameWindow() : nullptr, message.c_str(), "Yes", "No", nullptr, 0,
                  nullptr) != 1)
        return;
    set.Clear();
    set.SetName("");
    viewSetButtons[size_t(index)]->SetToolTip(kStoreTip, true);
    viewSetButtons[size_t(index)]->Release();
}

// ---- Saved state --------------------------------------------------------------------------------

void DravObjectListPanel::ResetUIState(qvUIState* state) {
    // Clears the sets in the record only. The panel's own sets change when the record is restored.
    if (auto* record = dynamic_cast<DravObjectListPanelUIState*>(state))
        for (DravViewSetFlat& set : record->viewSets) set.Clear();
}

void DravObjectListPanel::SaveUIState(qvUIState* state) {
    auto* record = dynamic_cast<DravObjectListPanelUIState*>(state);
    if (record == nullptr) return;
    record->previewHeight = previewHeight;
    record->mode = toolShelf->GetMode();
    record->tool = toolShelf->GetTool();
    record->viewQuality = IsChecked(toolShelf->FindItem(20)) ? 2 : 0;
    record->autoFit = PreviewAutoFit();
    // Starts from blank sets at the full count, so when the panel's list is empty the record does
    // not keep sets from an earlier save.
    record->viewSets.assign(size_t(kViewSetCount), DravViewSetFlat());
    for (size_t i = 0; i < viewSets.size() && i < record->viewSets.size(); ++i) record->viewSets[i].FromSet(viewSets[i]);
}

void DravObjectListPanel::RestoreUIState(qvUIState* state) {
    auto* record = dynamic_cast<DravObjectListPanelUIState*>(state);
    if (record == nullptr) return;
    // Limited to the fixed range because the value comes from a file and the panel's height is not
    // considered here. A drag limits it by the panel's height as well.
    previewHeight = std::clamp(record->previewHeight, kMinPreviewHeight, kMaxPreviewHeight);
    toolShelf->SetMode(record->mode);
    toolShelf->SetTool(record->tool, -1, false);
    // Only the checkbox is set; the preview takes its shading from it at the next Refresh, as the
    // buttons take the restored sets.
    SetChecked(toolShelf->FindItem(20), record->viewQuality != 0);
    SetChecked(toolShelf->FindItem(34), record->autoFit);
    preview->SetAutoFit(record->autoFit);
    // Sized to the full count first, so a record with fewer sets leaves the rest empty, and extra
    // ones are ignored by the loop below.
    viewSets.assign(size_t(kViewSetCount), DravViewSet());
    for (size_t i = 0; i < record->viewSets.size() && i < viewSets.size(); ++i) viewSets[i].FromFlat(record->viewSets[i]);
    qvEvent size;
    // OnSize does not read its event, so an empty one will do. It lays the controls out again for
    // the restored preview height and redraws.
    OnSize(size);
}
