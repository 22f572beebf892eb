/*
 * Shows tracks, scene nodes or render items as a tree of rows and turns clicks, keys and drops on
 * them into changes of the scene. Rows are windows inside a holder, while the list owns the
 * top-level ones and each row owns its children. Events arrive by control id: a row id divided by
 * 16 gives the flat index of the row, the remainder the part pressed. After the tree changes,
 * `LayOutRows` must run, since it places the rows and renumbers the ids this decoding relies on.
 * Rows removed while an event is running are retired, not destroyed, until the last event scope
 * ends.
 */
#include "ui/controls/DravLayerList.h"

#include "ui/controls/DravTrackControl.h"

#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "app/RenderItemUnit.h"
#include "app/TolbraneApp.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "text/TextBlock.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvScrollbar.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>

namespace {

constexpr int32_t kScrollBarWidth = 16;

// Indexed by the drop code that `CheckDrop` returns, so the order of the entries must follow the
// values of the codes. A null entry refuses the drop without a message, and a code past the end of
// the table does the same.
const char* const kDropMessages[] = {
    nullptr,
    "\rYou cannot move the selected layers to this location\rsince the destination layer is selected.",
    "\rYou cannot move locked layers.",
    nullptr,
    "\rYou cannot move portions of a text block.\rYou must move the entire text block.",
    "\rYou cannot move the selected layers into a text group.",
    nullptr,
    nullptr,
    "\rChanging the hierarchy in this way would create\ran infinite loop, so it is not allowed.",
    "\rYou cannot move Warp Tracks here.\r\rWarp Tracks can be moved below Object Tracks and below other Warp "
    "Tracks.",
    "\rYou cannot move this type of track between Warp Tracks.",
    "\rYou can only move Tracks above or below other Tracks.",
    "\rYou cannot move fragments to this location.",
    "\rYou cannot move objects with fragments to this location.",
};

// One toolbar entry. The hover picture also serves as the pressed picture, and a null help text
// leaves the control without one.
struct ToolbarButton {
    int32_t id;
    int32_t normal, hover;
    const char* tip;
    const char* help;
};

// The order is the order on screen from right to left, because `PlaceToolbar` puts the first entry
// at the right edge. The picture numbers of the primitive entry are not used: `CreateToolbar`
// makes a menu for that id in place of a picture button.
const ToolbarButton kObjectListButtons[] = {
    {DravLayerList::kDeleteId, 1654, 1655, "Delete the selected Layers", nullptr},
    {DravLayerList::kUngroupId, 20485, 20486, "Ungroup Selected",
     "Ungroups the selected layers by one level.\r\rYou can also ungroup by dragging\rlayers in between higher-level "
     "layers."},
    {DravLayerList::kGroupId, 20483, 20484, "Group Selected",
     "Creates a group from the selected layers.\r\rYou can also create groups by dragging\rlayers onto other layers."},
    {DravLayerList::kCreatePrimitiveId, 20610, 20611, "Create a 3D Primitive (Sphere, Cube, etc.)", nullptr},
    {DravLayerList::kCreateTextId, 20612, 20613, "Create a 3D Text Block", nullptr},
    {DravLayerList::kImportIllustratorId, 20614, 20615, "Open an Adobe Illustrator (.ai) file",
     "Make sure 'Use Compression' is OFF\rwhen you save your Illustrator file.\r\rAlso make sure there are no "
     "placed\rimages, clipping masks or patterned fills.\r\rConvert text to Outlines before saving\rthe Illustrator "
     "file."},
};

const ToolbarButton kRenderQueueButtons[] = {
    {DravLayerList::kDeleteId, 1654, 1655, "Delete the selected render items", nullptr},
    {DravLayerList::kAddProjectId, 20812, 20813, "Add a project from disk to the list", nullptr},
    {DravLayerList::kAddCurrentProjectId, 20814, 20815, "Add the current project to the Render Queue.",
     "You must save the project before it can be added."},
};

}  // namespace

// ---- Holder ---------------------------------------------------------------------------

DravLayerHolder::DravLayerHolder(const qvRect& frame, qvWindow* parent, int32_t id, DravLayerList* owner)
    : qvDragCtl(frame, parent, "DravLayerHolder", id, DravLayer::kDragKind), list(owner) {
    Create();
    SetBackgroundColor(qvColor(0x7E7E, 0x7E7E, 0x7E7E, qvColor::kModelRGB), false);
}

// The rows are children of the holder, so their events come here first. A value of -100 is sent on
// as the holder's own event, which deselects everything; all other events go to the list with
// their ids untouched, so that the list can still tell row and part.
bool DravLayerHolder::HandleEvent(qvEvent& event) {
    if (event.value == -100) {
        NotifyParent(-100, qvEvent::kOther);
        return true;
    }
    return list->HandleEvent(event);
}

// A press that reaches the holder itself has missed the rows. It is reported with the same value
// -100 that `HandleEvent` uses, so both paths end in the deselection in `HandleHolderEvent`.
bool DravLayerHolder::OnMouseDown(qvEvent&) {
    NotifyParent(-100, qvEvent::kOther);
    return false;
}

bool DravLayerHolder::OnDragEnter(qvEvent& event) { return OnDragOver(event); }

// Accepts only drags that started from a row, told by the drag kind the rows share with the
// holder. With no drag source the answer is false.
bool DravLayerHolder::OnDragOver(qvEvent&) {
    const qvDragCtl* source = CurrentDragSource();
    Redraw();
    return source != nullptr && source->GetDragKind() == DravLayer::kDragKind;
}

bool DravLayerHolder::OnDragLeave(qvEvent&) {
    Redraw();
    return true;
}

// The drop has no target row here. The value -104 makes the list ask for a new object track for
// the selected rows instead of moving them beside a row.
bool DravLayerHolder::OnDrop(qvEvent&) {
    NotifyParent(-104, qvEvent::kOther);
    Redraw();
    return true;
}

bool DravLayerHolder::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc != nullptr) FillBox(dc, 0, 0, frame.GetWidth(), frame.GetHeight(), GreyRef(0x7E7E));
    return true;
}

// ---- List -----------------------------------------------------------------------------

DravLayerList::DravLayerList(const qvRect& frame, qvWindow* parent, int32_t id, int32_t listMode, bool withScrollBar)
    : qvControl(frame, parent, "DravLayerList", id), mode(listMode) {
    // The scroll bar and the holder have to exist before `SetFrame` runs at the end, since
    // `SetFrame` uses the holder without a check and picks its layout by whether there is a scroll
    // bar.
    Create();
    qvColor background(1);
    background.SetRGB(uint16_t(background.GetRed() * 0.9), background.GetGreen(), background.GetBlue());
    SetBackgroundColor(background, false);
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    if (withScrollBar)
        scrollBar = std::make_unique<qvScrollbar>(qvRect(w - kScrollBarWidth, 0, w, h), this, kScrollBarId, true, 0, 0,
                                                  0);
    holder = std::make_unique<DravLayerHolder>(qvRect(0, 0, w - kScrollBarWidth, h - kToolbarHeight), this, kHolderId,
                                               this);
    CreateToolbar();
    SetFrame(frame);
}

DravLayerList::~DravLayerList() {
    // Rows, retired ones included, were created as child windows of the holder, so they go before
    // it. Leaving this to the order of the members would tie the teardown to their declaration
    // order.
    rows.clear();
    retiredRows.clear();
    toolbar.clear();
    holder.reset();
    scrollBar.reset();
}

// Builds the buttons for the list's mode. A mode other than object list and render queue matches
// neither table, so the span stays empty, `hasToolbar` becomes false, and `SetFrame` and `Draw`
// then leave out the toolbar strip.
void DravLayerList::CreateToolbar() {
    std::span<const ToolbarButton> buttons;
    if (mode == kObjectList) buttons = kObjectListButtons;
    if (mode == kRenderQueue) buttons = kRenderQueueButtons;
    hasToolbar = !buttons.empty();
    for (const ToolbarButton& b : buttons) {
        std::unique_ptr<qvControl> control;
        if (b.id == kCreatePrimitiveId) {
            auto menu = std::make_unique<qvMenu>(qvRect(0, 0, 24, kToolbarHeight), this, b.id);
            menu->SetCommandMenu();
            const char* names[] = {"Sphere", "Plane (Wall)", "Plane (Floor)", "Cube", "Slab",
                                   "Cylinder", "Cone", "Torus", "Pyramid (3)", "Pyramid (4)"};
            // The item values run from 1, so "Sphere" is 1 and "Pyramid (4)" is 10.
            // `HandleToolbarEvent` hands the chosen value straight to `CreatePrimitive`, so
            // reordering the names changes which shape is made. The loop bound has to match the
            // number of names.
            for (int32_t i = 0; i < 10; ++i) menu->AddItem(names[i], i + 1);
            control = std::move(menu);
        } else {
            auto button = std::make_unique<qvPictureButton>(qvRect(0, 0, 24, kToolbarHeight), this, b.id);
            button->SetNormalPicture(b.normal);
            button->SetHoverDownPicture(b.hover);
            button->SetPressedPicture(b.hover);
            control = std::move(button);
        }
        control->SetToolTip(b.tip, false);
        if (b.help != nullptr) control->SetHelpText(b.help, false);
        toolbar.push_back(std::move(control));
    }
}

qvWindow* DravLayerList::ToolbarControl(int32_t id) const {
    for (const auto& control : toolbar) {
        if (control->GetId() == id) return control.get();
    }
    return nullptr;
}

// Buttons are 24 wide and run leftwards from the right edge, leaving the last 16 pixels free. In a
// list 300 wide the first button covers 260 to 284 and the second 236 to 260.
void DravLayerList::PlaceToolbar() {
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    int32_t x = w - 40;
    for (auto& control : toolbar) {
        control->SetFrame(qvRect(x, h - kToolbarHeight, x + 24, h));
        x -= 24;
    }
}

// With a scroll bar the holder always gives up the toolbar's height, whether or not the mode has
// buttons. Without one it takes the full width, and the full height too when there is no toolbar.
void DravLayerList::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    const int32_t w = rect.GetWidth();
    const int32_t h = rect.GetHeight();
    if (scrollBar != nullptr) {
        scrollBar->SetFrame(qvRect(w - kScrollBarWidth, 0, w, h - kToolbarHeight));
        holder->SetFrame(qvRect(0, 0, w - kScrollBarWidth, h - kToolbarHeight));
    } else {
        holder->SetFrame(qvRect(0, 0, w, hasToolbar ? h - kToolbarHeight : h));
    }
    PlaceToolbar();
    UpdateScrollBar();
    LayOutRows();
    Redraw();
}

void DravLayerList::SetManagers(DravObjectManager* objects, DravTrackManager* tracks) {
    objectManager = objects;
    trackManager = tracks;
}

// A manager given through `SetManagers` takes precedence; otherwise the application's manager is
// used. The result is null when there is neither, so callers have to check it.
DravObjectManager* DravLayerList::ObjectManager() const {
    if (objectManager != nullptr) return objectManager;
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetObjectManager() : nullptr;
}

DravTrackManager* DravLayerList::TrackManager() const {
    if (trackManager != nullptr) return trackManager;
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

// The track manager's scene comes first and the object manager's is the fallback, also when a
// track manager exists but has no scene yet. Null when neither has one.
SceneX* DravLayerList::Scene() const {
    DravTrackManager* tracks = TrackManager();
    if (tracks != nullptr && tracks->Scene() != nullptr) return tracks->Scene();
    DravObjectManager* objects = ObjectManager();
    return objects != nullptr ? objects->Scene() : nullptr;
}

// Open renames are committed while the rows still exist. The rows are then swapped into a local
// vector, so that code reached while they go finds the list already empty and not half taken down.
void DravLayerList::Clear() {
    CommitRenames();
    std::vector<std::unique_ptr<DravLayer>> going;
    going.swap(rows);
    for (auto& row : going) DiscardRow(std::move(row));
}

// Outside a row event the row is destroyed at once, when the parameter goes out of scope. During
// one, the row may be the very object whose handler is still on the call stack, so it is marked,
// hidden and kept in `retiredRows` until the outermost `RowEventScope` ends. The caller must have
// taken the row out of its tree already.
void DravLayerList::DiscardRow(std::unique_ptr<DravLayer> row) {
    if (row == nullptr || rowEvents == 0) return;
    row->MarkLetGo();
    row->Hide();
    retiredRows.push_back(std::move(row));
}

// Counts the row events in progress. Scopes nest: with two open, the count goes 2, 1, 0, and
// retired rows are freed only at 0. A null owner is accepted and counts nothing.
DravLayerList::RowEventScope::RowEventScope(DravLayerList* owner) : list(owner) {
    if (owner != nullptr) ++owner->rowEvents;
}

DravLayerList::RowEventScope::~RowEventScope() {
    // The list itself may have been destroyed during the event, so it is reached through a window
    // reference that then yields null, and not through a plain pointer.
    auto* owner = list.As<DravLayerList>();
    if (owner == nullptr || --owner->rowEvents > 0) return;
    std::vector<std::unique_ptr<DravLayer>> going;
    // Swapping first leaves `retiredRows` empty and valid while the rows are being destroyed at
    // the end of this function, in case a row's destruction leads back into the list.
    going.swap(owner->retiredRows);
}

// The position and the id 0 are provisional. `LayOutRows` gives the row its real place and id, so
// a new row's events cannot be told apart until the list has been laid out.
std::unique_ptr<DravLayer> DravLayerList::CreateRow(int32_t kind) {
    const int32_t y = DravLayer::kRowHeight * RowCount();
    return std::make_unique<DravLayer>(qvRect(0, y, 100, y + DravLayer::kRowHeight), holder.get(), 0, kind, this);
}

void DravLayerList::AppendRow(std::unique_ptr<DravLayer> row) { rows.push_back(std::move(row)); }

// Takes the row out of the vector before discarding it, so the list never holds an empty slot. An
// index out of range is ignored.
void DravLayerList::DeleteRowAt(int32_t index) {
    if (index < 0 || index >= RowCount()) return;
    std::unique_ptr<DravLayer> row = std::move(rows[size_t(index)]);
    rows.erase(rows.begin() + index);
    DiscardRow(std::move(row));
}

// Counts the ancestors below the scene root, the root itself left out. A child of the root gives
// 0, its own child 1. A node without a parent also gives 0.
static int32_t AncestorCount(const DAGNode* node) {
    int32_t count = 0;
    for (const DAGNode* p = node->GetParent(); p != nullptr && p->GetParent() != nullptr; p = p->GetParent()) ++count;
    return count;
}

// Adds one top-level row for `node` and hangs rows for `nodes` under it. The nodes must come with
// parents before their children, because the depth of each one relative to `node` alone decides
// which of the rows made so far becomes its parent.
void DravLayerList::AddMemberRows(DAGNode* node, const std::vector<DAGNode*>& nodes, bool trackRow, bool warpTrackRow,
                                  bool objectOrWarpTrackRow, bool objectTrackRow, int32_t kind) {
    SceneX* scene = Scene();
    auto top = CreateRow(kind);
    if (kind == DravLayer::kTimelineRow) top->SuppressTwirl(true);
    top->SetMember(node);
    top->SetSelectedFlag(scene != nullptr && node != nullptr && scene->IsInSelection(node));
    top->SetTrackFlags(trackRow, objectOrWarpTrackRow, objectTrackRow);
    top->SetWarpTrack(warpTrackRow);
    // The path from the top-level row down to the row added last; the entry at index d is the row
    // at depth d. It holds plain pointers, which stay valid because the rows are moved by owner
    // and not copied.
    std::vector<DravLayer*> chain{top.get()};
    AppendRow(std::move(top));
    const int32_t topDepth = node != nullptr ? AncestorCount(node) : 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        DAGNode* member = nodes[i];
        // Null entries come from scene members that are not nodes. The list may begin with the
        // track's own node, which already has the top-level row and would otherwise appear twice.
        if (member == nullptr || (i == 0 && member == node)) continue;
        auto row = CreateRow(kind);
        row->SetMember(member);
        row->SetSelectedFlag(scene != nullptr && scene->IsInSelection(member));
        const bool cluster = member->GetKind() == kKindObject &&
                             static_cast<Object*>(member)->ObjectType() == Object::kTypeC;
        // Such an object begins collapsed and without a twirl, so the rows under it exist but are
        // not offered for opening.
        if (cluster) {
            row->SuppressTwirl(true);
            row->SetExpanded(false);
        }
        // A node deeper than the chain of rows so far (a list that skips a level) hangs
        // under the deepest row there is.
        const int32_t level = std::clamp(AncestorCount(member) - topDepth, 1, int32_t(chain.size()));
        row->SetDepth(level);
        // Cutting the chain to the level leaves the parent at its end. For depths 1, 2, 4, 2 below
        // the top row the levels become 1, 2, 3, 2: the third row hangs under the second, and the
        // fourth goes back under the first.
        chain.resize(size_t(level));
        DravLayer* raw = row.get();
        chain.back()->AddChild(std::move(row), -1, false);
        chain.push_back(raw);
    }
}

// Appends one top-level row per track, in track order, with the objects the track has at the
// current frame beneath it. It does not clear the list first and does not lay it out, so the
// caller does both as needed.
void DravLayerList::AddTrackRows() {
    DravTrackManager* tracks = TrackManager();
    if (tracks == nullptr) return;
    const double frameNow = tracks->GetCurrentFrame();
    for (int32_t i = 0; i < tracks->TrackCount(); ++i) {
        AnimTrack* track = tracks->GetTrack(i);
        DAGNode* node = track->GetTargetObject();
        std::vector<DAGNode*> nodes;
        for (SceneMember* member : track->CollectAssociatedObjects(frameNow, true))
            nodes.push_back(dynamic_cast<DAGNode*>(member));
        const int32_t type = track->GetTrackType();
        const int32_t kind = mode == kTimelineStrip ? DravLayer::kTimelineRow : DravLayer::kObjectListRow;
        AddMemberRows(node, nodes, true, type == AnimTrack::kWarpTrack,
                      type == AnimTrack::kObjectTrack || type == AnimTrack::kWarpTrack, type == AnimTrack::kObjectTrack,
                      kind);
        // `AddMemberRows` appends exactly one top-level row, so the last one is this track's.
        if (type == AnimTrack::kCameraTrack) rows.back()->DisableStateButtons();
    }
}

static std::vector<DravLayer*> ShownRows(const std::vector<std::unique_ptr<DravLayer>>& rows);

void DravLayerList::RefreshRows() {
    for (auto& row : rows) row->RefreshFromMember();
}

// Counted in rows, not pixels. A list without a scroll bar uses the offset given to
// `SetScrollOffset`, which lets its owner scroll it along with something else.
int32_t DravLayerList::ScrollPosition() const {
    return scrollBar != nullptr ? scrollBar->GetPosition() : scrollOffset;
}

int32_t DravLayerList::ListHeight() const { return frame.GetHeight(); }

// Gives every row its place, visibility and id. The scroll position moves the starting point up:
// at position 3 layout begins at y -60, so the fourth shown row lands at 0. Needed after any
// change to the tree, to the expansion of rows or to the scroll position.
void DravLayerList::LayOutRows() {
    int32_t y = -ScrollPosition() * DravLayer::kRowHeight;
    const int32_t width = frame.GetWidth() - (scrollBar != nullptr ? 15 : 0);
    SceneX* scene = Scene();
    for (auto& row : rows) {
        const DAGNode* node = row->GetMember();
        bool warpHidden = false;
        if (row->GetKind() != DravLayer::kTimelineRow && scene != nullptr && node != nullptr) {
            // The track is found through its name, which is the node's name with "_AnimTrack"
            // added. Warp tracks have rows of their own in the timeline strip; in the other kinds
            // of list their rows stay in the tree but are not shown.
            const AnimTrack* track = scene->FindAnimTrack((std::string(node->GetName()) + "_AnimTrack").c_str());
            warpHidden = track != nullptr && track->GetTrackType() == AnimTrack::kWarpTrack;
        }
        if (warpHidden) {
            // A separate y takes the advance of the hidden subtree, so the rows after it close up
            // without a gap.
            int32_t ignored = 0;
            row->LayOut(0, ignored, width, 0, true);
            row->Hide();
            continue;
        }
        row->LayOut(0, y, width, 0, false);
    }
    // Rows scrolled out of the holder are hidden, so that a long list draws only what shows.
    qvRect view;
    holder->GetFrame(view);
    for (DravLayer* row : ShownRows(rows)) {
        qvRect r;
        row->GetFrame(r);
        // The edges count as outside: at scroll position 3 the first three rows end at -40, -20
        // and 0, and all three are hidden.
        if (r.bottom <= 0 || r.top >= view.GetHeight()) row->Hide();
    }
    // Hidden rows are numbered as well. `HandleRowEvent` looks a row up by its index among all
    // rows, so skipping any here would send events to the wrong row.
    int32_t counter = 0;
    for (auto& row : rows) row->AssignIds(counter);
    UpdateScrollBar();
}

void DravLayerList::UpdateScrollBar() {
    if (scrollBar == nullptr) return;
    const int32_t view = ListHeight() - kToolbarHeight;
    const int32_t n = VisibleRowCount();
    const int32_t h = DravLayer::kRowHeight;
    // The range is the number of rows that do not fit, a remainder of a single pixel ignored. With
    // rows of 20, 15 rows and a view of 200, the range ends at (300 - 200 + 18) / 20 = 5 and the
    // page is (200 + 18) / 20 = 10. When everything fits the range is empty.
    if (view < n * h) {
        scrollBar->SetRange(0, (n * h - view + h - 2) / h);
        scrollBar->SetPageSize((view + h - 2) / h);
    } else {
        scrollBar->SetRange(0, 0);
    }
}

void DravLayerList::SetScrollOffset(int32_t rowsDown) {
    scrollOffset = rowsDown;
    LayOutRows();
}

// Works on a collected list of all rows, so a rename left open in a collapsed or scrolled-out row
// is committed too.
void DravLayerList::CommitRenames() {
    std::vector<DravLayer*> all;
    CollectAllLayers(all);
    for (DravLayer* row : all) row->CommitRename();
}

void DravLayerList::DeselectAllRows() {
    std::vector<DravLayer*> all;
    CollectAllLayers(all);
    for (DravLayer* row : all) row->SetSelected(false, true);
}

// Defines the flat order: all rows of the tree, shown or not. Control ids are based on the same
// order, so `CollectFlat` and `AssignIds` must walk the tree alike.
void DravLayerList::CollectAllLayers(std::vector<DravLayer*>& out) {
    for (auto& row : rows) row->CollectFlat(out);
}

DravLayer* DravLayerList::RowAt(int32_t index) const {
    return index >= 0 && index < RowCount() ? rows[size_t(index)].get() : nullptr;
}

static std::vector<DravLayer*> ShownRows(const std::vector<std::unique_ptr<DravLayer>>& rows) {
    std::vector<DravLayer*> out;
    for (const auto& row : rows) row->CollectShown(out);
    return out;
}

int32_t DravLayerList::VisibleRowCount() { return int32_t(ShownRows(rows).size()); }

// The shown rows are gathered anew on each call, so an index holds only until a row is expanded,
// collapsed, added or removed. Out of range gives null, which the callers use to stop at either
// end of the list.
DravLayer* DravLayerList::VisibleRowAt(int32_t index) {
    const std::vector<DravLayer*> shown = ShownRows(rows);
    return index >= 0 && index < int32_t(shown.size()) ? shown[size_t(index)] : nullptr;
}

int32_t DravLayerList::VisibleIndexOf(const DravLayer* row) {
    const std::vector<DravLayer*> shown = ShownRows(rows);
    const auto it = std::find(shown.begin(), shown.end(), row);
    return it == shown.end() ? -1 : int32_t(it - shown.begin());
}

DravLayer* DravLayerList::RowAtFlatIndex(int32_t index) {
    std::vector<DravLayer*> all;
    CollectAllLayers(all);
    return index >= 0 && index < int32_t(all.size()) ? all[size_t(index)] : nullptr;
}

int32_t DravLayerList::FlatIndexOf(const DravLayer* row) {
    std::vector<DravLayer*> all;
    CollectAllLayers(all);
    const auto it = std::find(all.begin(), all.end(), row);
    return it == all.end() ? -1 : int32_t(it - all.begin());
}

// A null node matches nothing, although rows without a node exist, such as those of the render
// queue. When several rows show the same node, the first in flat order is returned.
DravLayer* DravLayerList::FindRowOfMember(const DAGNode* node) {
    std::vector<DravLayer*> all;
    CollectAllLayers(all);
    for (DravLayer* row : all) {
        if (node != nullptr && row->GetMember() == node) return row;
    }
    return nullptr;
}

bool DravLayerList::HasTopLevelRowFor(const DAGNode* node) const {
    return std::any_of(rows.begin(), rows.end(), [node](const auto& r) { return r->GetMember() == node; });
}

DravLayer* DravLayerList::FirstSelectedVisibleRow() {
    for (DravLayer* row : ShownRows(rows)) {
        if (row->IsSelected()) return row;
    }
    return nullptr;
}

// Null both for a top-level row and for one that is not in the list; callers read null as top
// level.
DravLayer* DravLayerList::ParentRowOf(const DravLayer* row) {
    for (auto& top : rows) {
        if (DravLayer* parentRow = top->FindParentOf(row)) return parentRow;
    }
    return nullptr;
}

// ---- Events -------------------------------------------------------------------------------

void DravLayerList::OnEnter(const qvPoint& point) {
    qvControl::OnEnter(point);
    CommitRenames();
    Redraw();
}

void DravLayerList::OnLeave(const qvPoint& point) {
    CommitRenames();
    qvControl::OnLeave(point);
}

// The sign is turned round, so a positive turn moves towards the top: a `dy` of 2 scrolls by -2.
// The amount is in rows, and fractions are cut off. Without a scroll bar the event is left for
// others.
bool DravLayerList::OnWheel(float, float dy) {
    if (scrollBar == nullptr) return false;
    scrollBar->ScrollBy(int32_t(-dy));
    LayOutRows();
    Redraw();
    return true;
}

// Sorts events by id: below `kScrollBarId` they belong to rows, then come the scroll bar and the
// holder, and the rest is the toolbar. Row events commit open renames later, in `HandleRowEvent`,
// because one of their values must not do so.
bool DravLayerList::HandleEvent(qvEvent& event) {
    if (event.value < -1000 && event.value != kBeforeChangeValue) return true;
    if (event.id >= 0 && event.id < kScrollBarId) {
        if (!rows.empty()) HandleRowEvent(event);
        return true;
    }
    CommitRenames();
    if (event.id == kScrollBarId) {
        switch (event.kind) {
        case qvEvent::kScrollLineDown: scrollBar->ScrollBy(1); break;
        case qvEvent::kScrollLineUp: scrollBar->ScrollBy(-1); break;
        case qvEvent::kScrollPageDown: scrollBar->ScrollByPages(1); break;
        case qvEvent::kScrollPageUp: scrollBar->ScrollByPages(-1); break;
        case qvEvent::kScrollThumb: scrollBar->SetPosition(event.value); break;
        default: break;
        }
        LayOutRows();
        Redraw();
        return true;
    }
    if (event.id == kHolderId) {
        HandleHolderEvent(event);
        return true;
    }
    HandleToolbarEvent(event);
    return true;
}

// The open panel of that frame-manager number, or null.
static qvPanelChild* PanelIfOpen(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

static void RefreshPanelIfOpen(int32_t number) {
    if (qvPanelChild* panel = PanelIfOpen(number)) panel->Refresh(0);
}

void DravLayerList::HandleHolderEvent(qvEvent& event) {
    // Deselects everything, in the way that fits the mode: the render queue has only its rows,
    // while the other lists clear the selection through the object manager, or through the scene
    // when there is none. Rows send -100 as well and reach this through `HandleRowEvent`.
    if (event.value == -100) {
        if (mode == kRenderQueue) {
            DeselectAllRows();
        } else if (DravObjectManager* objects = ObjectManager()) {
            objects->DeselectAll();
            objects->SelectionChanged(false);
            for (auto& row : rows) row->SetSelectedFlag(false);
        } else if (SceneX* scene = Scene()) {
            scene->ClearSelection(false);
        }
        // Every track lets go, with its segments, and the panels that show them follow.
        DravTrackManager* tracks = TrackManager();
        if (tracks != nullptr && tracks->GetTimeline() != nullptr && mode != kRenderQueue)
            tracks->SelectTrackRow(nullptr, false, false);
        for (int32_t i = 0; tracks != nullptr && i < tracks->TrackCount(); ++i) tracks->GetTrack(i)->SetSelected(false);
        RefreshRows();
        Redraw();
        if (mode != kRenderQueue)
            for (const int32_t panel : {2, 3, 15}) RefreshPanelIfOpen(panel);
        return;
    }
    if (event.value == -104) {
        // Rows dropped below the last one leave their track for a new object track of
        // their own.
        RequestNewObjectTrack();
        RefreshRows();
        Redraw();
        if (DravObjectManager* objects = ObjectManager()) objects->SelectionChanged(false);
        RefreshPanelIfOpen(14);
        SetKeyboardFocusTo(this);
    }
}

// Only the object list does this, and not while the track manager is in set mode. The command is
// posted to the timeline panel, which has to be open; otherwise nothing happens.
void DravLayerList::RequestNewObjectTrack() {
    DravTrackManager* tracks = TrackManager();
    constexpr int32_t kTrackCommandsId = 10029, kNewObjectTrack = 10036;
    if (mode == kObjectList && tracks != nullptr && !tracks->IsSetMode())
        if (qvPanelChild* timeline = PanelIfOpen(2)) timeline->PostNotify(kTrackCommandsId, kNewObjectTrack, qvEvent::kOther);
}

void DravLayerList::RefreshAfterRowDrop() {
    const RowEdit editing(*this);
    if (DravObjectManager* objects = ObjectManager()) objects->RefreshAfterEdit(true, true);
}

void DravLayerList::HandleRowEvent(qvEvent& event) {
    // Each row has a block of 16 ids. Id 35 is row 2 with part 3, its visibility button. The row
    // is null when the id no longer matches a row, and the event is then dropped.
    DravLayer* row = RowAtFlatIndex(event.id / 16);
    const int32_t part = event.id % 16;
    if (row == nullptr) return;
    // The announcement of a change leaves open renames alone, so the undo step is recorded from
    // the state before anything is altered.
    if (event.value != kBeforeChangeValue) CommitRenames();
    switch (event.value) {
    case kBeforeChangeValue: {
        SceneX* scene = Scene();
        if (scene == nullptr) return;
        std::vector<DravLayer*> all;
        CollectAllLayers(all);
        // All nodes of the list go into the step, not just the one of the pressed row, because the
        // same click may go on to change other rows through `ApplyToSelectedRows` or
        // `ApplyAcrossRows`.
        GrowArray<SceneMember*> members;
        for (DravLayer* r : all) {
            if (r->GetMember() != nullptr) members.Append(r->GetMember());
        }
        RecordUndoForMembers(members, false);
        return;
    }
    case -107:
    case -108:
        MoveByKey(*row, event.value == -107, event);
        return;
    case 14:
    case 15:
        HandleDrop(*row, event.control);
        return;
    case -102:
        // Expanding concerns only the pressed row and alters which rows are shown, so it needs a
        // new layout. Any other part is a switch whose state is copied to the selected rows.
        if (part == DravLayer::kPartTwirl) {
            RefreshRows();
            NotifyOwner(kNotifyExpanded);
            LayOutRows();
            Redraw();
            return;
        }
        ApplyToSelectedRows(*row, part);
        return;
    case -100:
        HandleHolderEvent(event);
        return;
    case -106:
        DeleteSelection(false);
        return;
    default:
        break;
    }
    if (mode == kRenderQueue && event.value == 0 && part == DravLayer::kPartRenderStatus) {
        // A finished, failed or interrupted entry goes back to the queue; a queued one takes
        // the status it last finished with.
        if (RenderItemUnit* item = row->GetRenderItem()) {
            item->renderStatus = item->renderStatus != 0 ? 0 : item->completedRenderStatus;
            qvRect r;
            row->GetFrame(r);
            row->SetFrame(r);
        }
        NotifyOwner(kNotifyChanged);
        Redraw();
        return;
    }
    // A small non-zero value that gets this far is the signed number of shown rows between the
    // pressed button and the row the pointer was dragged to.
    if (event.value != 0 && event.value >= -99 && event.value <= 99) {
        ApplyAcrossRows(*row, part, event.value);
        return;
    }
    if (part == DravLayer::kPartRename) {
        NotifyOwner(kNotifyChanged);
        return;
    }
    RefreshRows();
    NotifyOwner(kNotifyChanged);
    LayOutRows();
    Redraw();
}

// Records the undo step for a button press, and must run before the state changes. The render
// queue has no scene state to restore, and a second press on the control adds no further step.
void DravLayerList::RecordSwitchStep(const qvWindow* control) {
    SceneX* scene = Scene();
    if (scene == nullptr || mode == kRenderQueue || InSecondPress(control)) return;
    RecordUndoForScene(*scene, true);
}

// Copies one button's state from `source` to the other selected rows, whether they are shown or
// not. Unlike `ApplyAcrossRows`, it goes by selection and not by position.
void DravLayerList::ApplyToSelectedRows(DravLayer& source, int32_t part) {
    std::vector<DravLayer*> all;
    CollectAllLayers(all);
    const DAGNode* sourceNode = source.GetMember();
    SceneX* scene = Scene();
    for (DravLayer* other : all) {
        if (other == &source || !other->IsSelected()) continue;
        const DAGNode* node = other->GetMember();
        if (node != nullptr) {
            const DAGNode* parentNode = node->GetParent();
            // A node whose parent is also selected is left to the parent, so the state is set at
            // the top of each selected branch only.
            if (scene != nullptr && parentNode != nullptr && scene->IsInSelection(parentNode)) continue;
            // Setting the state on an ancestor of the source could act on the source again, so
            // those rows are left out.
            if (sourceNode != nullptr && node->IsSelfOrAncestorOf(sourceNode)) continue;
        }
        other->CopyButtonState(part, source);
    }
    RefreshRows();
    NotifyOwner(kNotifyChanged);
    LayOutRows();
    Redraw();
}

void DravLayerList::ApplyAcrossRows(DravLayer& source, int32_t part, int32_t distance) {
    const int32_t v = VisibleIndexOf(&source);
    const int32_t step = distance > 0 ? 1 : -1;
    // Runs from the neighbour of the source up to and including the row at `distance`: 3 visits
    // offsets 1, 2, 3, and -2 visits -1, -2. A distance of 0 would not end correctly, and the
    // caller rules it out. Offsets beyond the list give null and are passed over.
    for (int32_t k = step; k != distance + step; k += step) {
        if (DravLayer* row = VisibleRowAt(v + k)) row->CopyButtonState(part, source);
    }
    RefreshRows();
    Redraw();
}

// Moves the selection to the next shown row above or below; with Shift the new row is added to the
// selection. The neighbour's index is taken before anything is deselected. Past either end there
// is no row, and the keyboard focus stays put.
void DravLayerList::MoveByKey(DravLayer& row, bool up, const qvEvent& key) {
    const bool shift = key.shift;
    const int32_t index = VisibleIndexOf(&row) + (up ? -1 : 1);
    if (!shift) DeselectAllRows();
    DravLayer* next = VisibleRowAt(index);
    if (next == nullptr) return;
    DravObjectManager* objects = ObjectManager();
    DravTrackManager* tracks = TrackManager();
    DravTrackControl* trackRow = mode == kTimelineStrip && tracks != nullptr && next->GetMember() != nullptr
                                     ? tracks->FindTrackControlOfObject(next->GetMember(), nullptr)
                                     : nullptr;
    if (mode == kObjectList && objects != nullptr && next->GetMember() != nullptr) {
        // The object is selected through the object manager, by name, so that the scene and the
        // other views follow; the rows then read their state back in `RefreshRows`.
        objects->SelectObjectByName(next->GetMember()->GetName(), shift);
        objects->SelectionChanged(false);
    } else if (trackRow != nullptr) {
        // The strip's column moves along its tracks as a press on the track's row would.
        const qvWindowRef nextRef(next);
        qvEvent press = key;
        press.kind = qvEvent::kMouseDown;
        trackRow->OnMouseDown(press);
        // The press may have had the list rebuilt, which destroys the row. The window reference is
        // then empty and `next` must not be used any more.
        if (!nextRef) return;
    } else {
        next->SetSelected(true, mode != kRenderQueue);
    }
    RefreshRows();
    SetKeyboardFocusTo(next);
    Redraw();
}

void DravLayerList::HandleToolbarEvent(qvEvent& event) {
    // Ctrl held at the click: the new-track choice.
    const bool newTrack = event.control;
    switch (event.id) {
    case kDeleteId:
        // A non-zero value asks for a silent delete, without the question to the user. A plain
        // click on the button sends 0.
        DeleteSelection(event.value != 0);
        return;
    case kGroupId:
        GroupSelected(nullptr);
        return;
    case kUngroupId:
        UngroupSelected(true);
        return;
    case kCreateTextId:
        // The choice goes to the dialog as its flag: the text is made as any other (in-view
        // text is the view's own, and leaves no text object behind).
        if (DravObjectManager* objects = ObjectManager()) objects->CreateTextObject(nullptr, false, newTrack ? 1 : 0);
        break;
    case kImportIllustratorId:
        if (DravObjectManager* objects = ObjectManager()) objects->ImportIllustratorObject(false, false, newTrack);
        break;
    case kCreatePrimitiveId: {
        DravObjectManager* objects = ObjectManager();
        auto* menu = dynamic_cast<qvMenu*>(ToolbarControl(kCreatePrimitiveId));
        if (objects != nullptr && menu != nullptr)
            objects->CreatePrimitive(Scene(), true, menu->GetSelectedValue(), newTrack, true, nullptr, nullptr,
                                     nullptr, nullptr);
        break;
    }
    default:
        break;
    }
    LayOutRows();
    Redraw();
}

// Deletes the selected render items or scene objects. With no selected row among the shown ones it
// beeps and stops. The alert returns 1 for its first button, "Yes", and any other answer cancels.
void DravLayerList::DeleteSelection(bool silent) {
    if (FirstSelectedVisibleRow() == nullptr) {
        Beep();
        return;
    }
    qvWindow* owner = GetTopWindow();
    if (mode == kRenderQueue) {
        if (!silent && ShowAlert(owner, "\rWould you like to delete the selected render items?\r\rThis cannot be undone.",
                                 "Yes", "No", nullptr, 0, nullptr) != 1)
            return;
        // Runs from the end, so that removing a row does not shift the ones still to be looked at.
        for (int32_t i = RowCount() - 1; i >= 0; --i) {
            if (rows[size_t(i)]->IsSelected()) DeleteRowAt(i);
        }
        LayOutRows();
        Redraw();
        return;
    }
    if (!silent && ShowAlert(owner, "\rWould you like to delete the current selection?", "Yes", "No", nullptr, 0, nullptr) != 1)
        return;
    DravObjectManager* objects = ObjectManager();
    if (objects == nullptr) return;
    // The object manager's delete takes characters out of their text blocks and drops the
    // tracks left empty; a silent delete belongs to the undo step of the command that sent it.
    objects->DeleteSelectedObjects(false, true, !silent);
    RefreshPanelIfOpen(1);
    RefreshPanelIfOpen(14);
    NotifyOwner(kNotifyChanged);
    LayOutRows();
    Redraw();
}

// ---- Dropping -------------------------------------------------------------------------

void DravLayerList::HandleDrop(DravLayer& target, bool control) {
    const RowEdit editing(*this);
    SceneX* scene = Scene();
    DravTrackManager* tracks = TrackManager();
    if (mode != kRenderQueue && scene != nullptr) RecordUndoForScene(*scene, true);
    const double frameNow = tracks != nullptr ? tracks->GetCurrentFrame() : 0.0;
    // The above and into flags were set on the target row during the drag. They are read here as
    // arguments before the next line clears them.
    DropSelectedRows(&target, target.IsDropAbove(), target.IsDropInto(), control);
    target.ClearDropFlags();
    if (tracks != nullptr) tracks->GoToFrame(frameNow, false, false, true);
    // Objects that changed parent keep their place in the world: the poses take it.
    if (mode == kObjectList && tracks != nullptr)
        tracks->StoreTransformsAtCurrentPose(true, true, false, nullptr, nullptr, false);
    NotifyOwner(kNotifyMoved);
    if (mode == kObjectList && tracks != nullptr) {
        tracks->ResetAllTracks();
        tracks->RemoveEmptyTracks(false);
    }
    RefreshRows();
    LayOutRows();
    Redraw();
}

// Gathers the rows to move, without duplicates and with the current object's row in front. Partly
// selected rows are not taken, but their children are still searched. Without `intoSelected` the
// walk stops at a taken row, since its children travel inside it; with it, selected descendants
// are listed as well.
void DravLayerList::CollectSelectedRows(std::vector<DravLayer*>& out, bool intoSelected) {
    DravObjectManager* objects = ObjectManager();
    const SceneMember* current = objects != nullptr ? objects->CurrentObject() : nullptr;
    std::vector<DravLayer*> walk;
    std::function<void(DravLayer*)> visit = [&](DravLayer* row) {
        const bool taken = row->IsSelected() && !row->IsPartlySelected();
        if (taken && std::find(out.begin(), out.end(), row) == out.end()) {
            if (current != nullptr && row->GetMember() == current) out.insert(out.begin(), row);
            else out.push_back(row);
        }
        if (taken && !intoSelected) return;
        for (int32_t i = 0; i < row->ChildCount(); ++i) visit(row->ChildAt(i));
    };
    for (auto& row : rows) visit(row.get());
    // A selected track takes the warp tracks that follow it along.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i]->IsSelected() || rows[i]->IsWarpTrackRow()) continue;
        for (size_t k = i + 1; k < rows.size() && rows[k]->IsWarpTrackRow(); ++k) {
            // A warp track may be selected in its own right and so be listed already; erasing it
            // first keeps each row in the list once, which `DetachRows` depends on.
            out.erase(std::remove(out.begin(), out.end(), rows[k].get()), out.end());
            out.push_back(rows[k].get());
        }
    }
}

// Finds another row to anchor the drop when the given target will not do. A selected target is
// itself about to be detached, so it cannot mark a position. The target may come back null, which
// `DropSelectedRows` and `InsertRows` take as the end of the list.
void DravLayerList::AdjustDropTarget(DravLayer*& target, bool& above, bool& into) {
    DravLayer* parentRow = ParentRowOf(target);
    if (mode == kTimelineStrip) {
        if (!target->IsObjectTrackRow() || above || into) return;
        const int32_t index = VisibleIndexOf(target);
        // Steps over the rows that belong to the object track, so a drop just below it does not
        // split them off. With rows O1, W1, W2, O2, where only the O rows are object tracks, a
        // drop below O1 is moved to below W2.
        for (DravLayer* next = VisibleRowAt(index + 1); next != nullptr && !next->IsObjectTrackRow();
             next = VisibleRowAt(VisibleIndexOf(next) + 1))
            target = next;
        return;
    }
    if (!above) {
        DravLayer* found = nullptr;
        if (parentRow != nullptr) {
            for (int32_t i = 0; i < parentRow->ChildCount(); ++i) {
                if (!parentRow->ChildAt(i)->IsSelected()) found = parentRow->ChildAt(i);
            }
            target = found != nullptr ? found : parentRow;
        } else {
            for (auto& row : rows) {
                if (!row->IsSelected()) found = row.get();
            }
            target = found;
        }
        return;
    }
    if (parentRow == nullptr) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.get() == target; });
        target = it == rows.begin() || it == rows.end() ? nullptr : std::prev(it)->get();
    } else {
        const int32_t index = parentRow->IndexOfChild(target);
        target = index > 0 ? parentRow->ChildAt(index - 1) : parentRow;
    }
    above = false;
}

// True for a child of the scene root. A node without a parent, which includes the root itself, is
// not top level.
static bool IsTopLevelNode(const DAGNode* node) {
    return node != nullptr && node->GetParent() != nullptr && node->GetParent()->GetParent() == nullptr;
}

namespace {

bool HasObjectState(const DAGNode* node, uint32_t flags) {
    const auto* object = dynamic_cast<const Object*>(node);
    return object != nullptr && object->HasStateFlags(flags);
}

/// The text block of the node's text group: the block of the node or of its nearest
/// ancestor that is a text object; null outside text groups.
TextBlock* EnclosingTextBlock(const DAGNode* node) {
    for (const DAGNode* at = node; at != nullptr; at = at->GetParent())
        if (IsTextObjectMember(at)) return TextBlock::GetTextBlockOfObject(at);
    return nullptr;
}

}  // namespace

// Decides whether the rows may go there and returns a code without changing anything. The checks
// run in a fixed order and the first that fails gives the message, so `kDropOk` from an early
// return skips the ones below it. The target must not be null once there are rows to move.
int32_t DravLayerList::CheckDrop(const std::vector<DravLayer*>& moving, const DravLayer* target, bool above,
                                 bool into) {
    if (moving.empty()) return kDropOk;
    if (target->IsSelected()) return kDropOnSelected;
    if (mode == kRenderQueue) return kDropOk;
    const DAGNode* targetNode = target->GetMember();
    for (const DravLayer* row : moving) {
        // Nodes at the top level stand for tracks. They can go above or below other top-level
        // nodes, but never into a row or beside a nested one.
        if (IsTopLevelNode(row->GetMember()) && (into || !IsTopLevelNode(targetNode)))
            return kDropTracksOnlyBesideTracks;
    }

    // Fragments stay beside the rows under their own parent; an object with fragments stays
    // on its track.
    DravTrackManager* tracks = TrackManager();
    const DAGNode* targetParent = targetNode != nullptr ? targetNode->GetParent() : nullptr;
    for (const DravLayer* row : moving) {
        const DAGNode* node = row->GetMember();
        if (node == nullptr) continue;
        // For a drop into the target the target must already be the fragment's parent; for one
        // beside it the two must share a parent. Fragments can thus be reordered but not given to
        // another object.
        if (HasObjectState(node, Object::kStateIsFragment)) {
            if (into && node->GetParent() != targetNode) return kDropFragments;
            if (!into && node->GetParent() != targetParent) return kDropFragments;
        }
        if (HasObjectState(node, Object::kStateHasFragments) && tracks != nullptr &&
            tracks->FindTrackOfObject(node) != tracks->FindTrackOfObject(targetNode))
            return kDropObjectsWithFragments;
    }

    // Text blocks move whole: characters stay in their text group, and a text group takes
    // nothing from outside.
    TextBlock* textBlock = EnclosingTextBlock(targetNode);
    // A target that has a block without being its text object uses that block, in place of the one
    // found through its ancestors.
    if (TextBlock* own = TextBlock::GetTextBlockOfObject(targetNode); own != nullptr && !IsTextObjectMember(targetNode))
        textBlock = own;
    const bool onText = targetNode != nullptr && IsTextObjectMember(targetNode);
    std::vector<const DAGNode*> movingNodes;
    for (const DravLayer* row : moving) movingNodes.push_back(row->GetMember());
    for (const DravLayer* row : moving) {
        TextBlock* source = EnclosingTextBlock(row->GetMember());
        // Rows from elsewhere are refused anywhere in a text group. Directly above the text object
        // is still allowed, as that position lies outside the group.
        if (textBlock != nullptr && (!above || !onText) && source != textBlock) return kDropIntoTextGroup;
    }
    DravObjectManager* objects = ObjectManager();
    for (const DravLayer* row : moving) {
        TextBlock* source = EnclosingTextBlock(row->GetMember());
        // Above the text object is outside its group, so a member of the same block would leave
        // the block there.
        if (above && onText && source == textBlock) return kDropPartOfTextBlock;
        if (source == nullptr || source == textBlock) continue;
        const Object* textObject = objects != nullptr ? objects->TextObjectOfBlock(*source) : nullptr;
        // Members of another block may move only if that block's text object is among the moving
        // rows too, which means the whole block is going.
        if (textObject == nullptr ||
            std::find(movingNodes.begin(), movingNodes.end(), textObject) == movingNodes.end())
            return kDropPartOfTextBlock;
    }
    if (!above && !into && onText) return kDropOk;

    // Index of the top-level row after which the moving rows would land. For a target at index 3
    // this is 2 when dropping above and 3 when below. It stays -1 for a nested target or a place
    // before the first row, and the track checks below then do not apply.
    int32_t k = -1;
    for (int32_t i = 0; i < RowCount(); ++i)
        if (rows[size_t(i)].get() == target) k = above ? i - 1 : i;

    for (const DravLayer* row : moving) {
        if (row->IsLockedDown()) return kDropLocked;
    }
    for (const DravLayer* row : moving) {
        // Tested on the rows and again on the nodes, because the tree of rows can differ from the
        // scene's hierarchy, for instance where a row's list skipped a level.
        if (row == target || row->HasDescendant(target)) return kDropIntoLoop;
        const DAGNode* node = row->GetMember();
        if (node != nullptr && targetNode != nullptr && node->IsSelfOrAncestorOf(targetNode)) return kDropIntoLoop;
    }

    // Warp tracks follow object tracks or other warp tracks; other tracks do not go between
    // two warp tracks.
    const bool allWarps = std::all_of(moving.begin(), moving.end(), [](const DravLayer* r) { return r->IsWarpTrackRow(); });
    if (allWarps) {
        if (k >= 0 && !rows[size_t(k)]->IsObjectOrWarpTrackRow()) return kDropWarpsHere;
    } else if (k >= 0 && k + 1 < RowCount() && rows[size_t(k)]->IsWarpTrackRow() &&
               rows[size_t(k + 1)]->IsWarpTrackRow()) {
        return kDropBetweenWarps;
    }
    return kDropOk;
}

// Moves ownership of the rows from the tree to `out`, in the order of `moving`. The plain pointers
// in `moving` remain valid, as the rows themselves are not destroyed. A row found neither at the
// top nor in a subtree is passed over.
void DravLayerList::DetachRows(const std::vector<DravLayer*>& moving, std::vector<std::unique_ptr<DravLayer>>& out) {
    for (DravLayer* row : moving) {
        const auto top = std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; });
        if (top != rows.end()) {
            out.push_back(std::move(*top));
            rows.erase(top);
            continue;
        }
        for (auto& candidate : rows) {
            if (auto found = candidate->RemoveFromTree(row)) {
                out.push_back(std::move(found));
                break;
            }
        }
    }
}

// Takes over the detached rows and gives their nodes the parent that fits the new place. A null
// target appends them at the top level and leaves the parents of their nodes alone.
void DravLayerList::InsertRows(std::vector<std::unique_ptr<DravLayer>>& moving, DravLayer* target, bool above,
                               bool into) {
    if (into && target != nullptr) {
        for (auto& row : moving) {
            // The node is handled first, because the row pointer is empty after the move in the
            // next line.
            ReparentNode(row->GetMember(), target->GetMember());
            target->AddChild(std::move(row), -1, true);
        }
        return;
    }
    if (target == nullptr) {
        for (auto& row : moving) rows.push_back(std::move(row));
        return;
    }
    DravLayer* parentRow = ParentRowOf(target);
    DAGNode* targetNode = target->GetMember();
    DAGNode* newParent = targetNode != nullptr ? targetNode->GetParent() : nullptr;
    // The last row goes in first, so that rows placed below the target keep their order: with A
    // and B dropped below T, B is put after T, then A after T, giving T, A, B. The position is
    // looked up each time because every insertion shifts it.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        std::unique_ptr<DravLayer>& row = *it;
        DAGNode* node = row->GetMember();
        if (node != nullptr && newParent != nullptr && node->GetParent() != newParent) ReparentNode(node, newParent);
        if (parentRow != nullptr) {
            const int32_t index = parentRow->IndexOfChild(target);
            parentRow->InsertChild(std::move(row), above ? index : index + 1);
        } else {
            const auto at = std::find_if(rows.begin(), rows.end(), [target](const auto& r) { return r.get() == target; });
            rows.insert(above ? at : std::next(at), std::move(row));
        }
    }
}

// Tries the track manager's way first; a result of 0 means it has done the whole job. For nodes
// that are not objects, or when that fails, the parent is set on the track's element and on the
// node itself, so that the two agree. A null node or parent leaves everything as it is.
void DravLayerList::ReparentNode(DAGNode* node, DAGNode* newParent) {
    if (node == nullptr || newParent == nullptr) return;
    DravTrackManager* tracks = TrackManager();
    auto* object = dynamic_cast<Object*>(node);
    // On a track the object keeps its place in the world in every pose, not only in the
    // one under the time marker.
    if (tracks != nullptr && object != nullptr && node->GetParent() != newParent &&
        tracks->ReparentAcrossPoses(dynamic_cast<Object*>(newParent), object) == 0)
        return;
    if (tracks != nullptr) {
        if (AnimTrack* track = tracks->FindTrackOfObject(node)) track->SetElementParentFor(node, newParent, -1.0);
    }
    node->SetParent(newParent->GetNameRef());
}

// Takes the lowest free number: with Group.1 and Group.3 in the scene the result is Group.2. The
// name must be unique because rows are bound to their nodes by name. Without a scene it is
// Group.1.
std::string DravLayerList::MakeUniqueGroupName() const {
    SceneX* scene = Scene();
    for (int32_t n = 1;; ++n) {
        std::string name = "Group." + std::to_string(n);
        if (scene == nullptr || scene->FindMember(name.c_str()) == nullptr) return name;
    }
}

// Works in stages: gather the selected rows, adjust and check the target, detach, optionally wrap
// in a group, insert. Nothing may be detached before the check has passed, since a refusal returns
// at once and would destroy the rows held in the local vector.
void DravLayerList::DropSelectedRows(DravLayer* target, bool above, bool into, bool group) {
    const RowEdit editing(*this);
    std::vector<DravLayer*> moving;
    CollectSelectedRows(moving, false);
    if (moving.empty()) {
        Beep();
        return;
    }
    // Rows of the timeline strip cannot be grouped, so the drop goes on as a plain move. On a
    // track row of another list the request to group is refused with a beep.
    if (target != nullptr && target->GetKind() == DravLayer::kTimelineRow) group = false;
    if (group && target != nullptr && target->IsTrackRow()) {
        Beep();
        return;
    }
    if (target != nullptr && (mode == kTimelineStrip || target->IsSelected())) AdjustDropTarget(target, above, into);
    if (target != nullptr) {
        const int32_t code = CheckDrop(moving, target, above, into);
        if (code != kDropOk) {
            const char* message = code < int32_t(std::size(kDropMessages)) ? kDropMessages[code] : nullptr;
            if (message != nullptr) ShowAttentionMessage(message, GetTopWindow());
            return;
        }
    }
    std::vector<std::unique_ptr<DravLayer>> detached;
    DetachRows(moving, detached);
    if (group && mode != kRenderQueue) {
        // The new row creates its own null node, and the moved rows and nodes become children of
        // it. From here on the group is the only row to insert: A and B dropped this way become
        // one Group.1 holding both, and `InsertRows` then fits the group's node under the target's
        // parent.
        const std::string name = MakeUniqueGroupName();
        auto groupRow = DravLayer::Create(qvRect(0, 0, 100, DravLayer::kRowHeight), holder.get(), 0, name.c_str(),
                                          DravLayer::kObjectListRow, this);
        for (auto& row : detached) {
            ReparentNode(row->GetMember(), groupRow->GetMember());
            groupRow->AddChild(std::move(row), -1, true);
        }
        groupRow->SetSelectedFlag(true);
        detached.clear();
        detached.push_back(std::move(groupRow));
    }
    InsertRows(detached, target, above, into);
}

// Makes the order of the scene's tracks and their elements follow the rows. The list is the model
// here, so it must be complete: a track without a row is not given a place by it.
void DravLayerList::SyncTracksToRows() {
    SceneX* scene = Scene();
    DravTrackManager* tracks = TrackManager();
    if (scene == nullptr || tracks == nullptr) return;
    for (int32_t i = 0; i < RowCount(); ++i) {
        const DAGNode* node = rows[size_t(i)]->GetMember();
        if (node == nullptr) continue;
        AnimTrack* track = scene->FindAnimTrack((std::string(node->GetName()) + "_AnimTrack").c_str());
        const int32_t c = track != nullptr ? tracks->IndexOfTrack(track) : -1;
        // Skips rows without a track, tracks already in place and rows beyond the number of
        // tracks. Going upwards from 0 means positions before `i` are already settled when a track
        // is moved to `i`.
        if (c < 0 || c == i || i >= tracks->TrackCount()) continue;
        track->SetSelected(false);
        scene->RemoveMember(track, kKindAnimTrack);
        scene->InsertMember(track, kKindAnimTrack, i);
    }
    // Both counters are handed on by reference from row to row, so the numbering continues through
    // the whole list and does not start again under each top-level row.
    int32_t trackIndex = -1;
    int32_t elementIndex = 0;
    for (auto& row : rows) row->SyncTrackElements(trackIndex, elementIndex);
    tracks->RebuildTracks();
}

// Rows below `row` whose nodes are gone and that hold nothing go; a GROUP_NULL node left
// without rows under it is collected (for deletion) and its row unbound, so that the row
// above removes it in turn.
static bool RemoveEmptyChildren(DravLayerList& list, DravLayer& row, std::vector<DAGNode*>& collected) {
    bool removed = false;
    for (int32_t c = row.ChildCount() - 1; c >= 0; --c) {
        DravLayer* child = row.ChildAt(c);
        // The recursive call stands before `||`, so it runs even when something has been removed
        // already. Working from the deepest rows up lets a removal empty the row above: if a group
        // holds only an empty group, the inner one goes first and the outer one is then empty too.
        removed = RemoveEmptyChildren(list, *child, collected) || removed;
        if (child->GetMember() == nullptr && child->ChildCount() == 0) {
            list.DiscardRow(row.RemoveFromTree(child));
            removed = true;
        }
    }
    DAGNode* node = row.GetMember();
    const auto* primitive = dynamic_cast<const ObjectP*>(node);
    if (primitive != nullptr && primitive->PrimitiveType() == PrimitiveType::GroupNull && row.ChildCount() == 0 &&
        !row.IsTrackRow()) {
        collected.push_back(node);
        row.SetMember(nullptr);
        removed = true;
    }
    return removed;
}

// Returns whether anything was removed, which tells the caller that its indices and row pointers
// are out of date. Top-level rows are visited from the end, as `DeleteRowAt` shifts those after
// the one removed.
bool DravLayerList::RemoveEmptyLayers() {
    const RowEdit editing(*this);
    bool removed = false;
    std::vector<DAGNode*> collected;
    for (int32_t i = RowCount() - 1; i >= 0; --i) {
        DravLayer& row = *rows[size_t(i)];
        removed = RemoveEmptyChildren(*this, row, collected) || removed;
        if (row.GetMember() == nullptr && row.ChildCount() == 0) {
            DeleteRowAt(i);
            removed = true;
        }
    }
    SceneX* scene = Scene();
    // Rows whose nodes were already gone leave nothing to do in the scene; only the collected
    // group nodes need the steps that follow.
    if (collected.empty() || scene == nullptr) return removed;
    RefreshRows();
    NotifyOwner(kNotifyMoved);
    scene->ClearSelection(false);
    for (DAGNode* node : collected) scene->AddToSelection(node, false, false, false);
    DeleteSelection(true);
    return true;
}

bool DravLayerList::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    FillBox(dc, 0, 0, w, h, ColorRef(*GetBackgroundColor()));
    // Lists without a toolbar get the background alone; the border and the line above the buttons
    // belong to the lists that have one.
    if (!hasToolbar) return true;
    FillBox(dc, 0, h - kToolbarHeight, w - kScrollBarWidth, h, GreyRef(0xBFFF));
    FrameBox(dc, 0, 0, w, h, PresetRef(9));
    PenPath(dc, PresetRef(9), {{0, h - kToolbarHeight}, {w - kScrollBarWidth, h - kToolbarHeight}});
    return true;
}
