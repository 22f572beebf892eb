/*
 * Shows an animation timeline: a frame ruler on top, a column of objects at the left, a row of
 * segment controls for each track, and a scroll bar for each direction. The scene's track list,
 * read through the manager, decides what is shown: RebuildFromTracks compares the rows with it,
 * makes them again if they differ, and refills the object column. ScrollRowsTo then shows the rows
 * that fit, and LayOutRows places ruler and segments for a span of frames. Events of the child
 * controls are partly handled here and then go on to the parent. Copy and Paste carry the content
 * of selected segments through a clipboard.
 */
#include "ui/controls/DravMultiTrackControl.h"

#include "ui/controls/internal/ToolkitKeys.h"

#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "app/SceneClipboard.h"
#include "app/TolbraneApp.h"
#include "anim/AnimPose.h"
#include "anim/AnimTransition.h"
#include "foundation/AttentionMessage.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTimeline.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace controls::detail;

// The manager is held by reference and used again in the destructor, so it must outlive this
// control. Many of the places given here are first values that LayOut replaces from the frame's
// size.
DravMultiTrackControl::DravMultiTrackControl(const char* name, const qvRect& frame, qvWindow* parent,
                                             int32_t initialRows, DravTrackManager& manager)
    : qvWindow(frame, parent, name), manager(manager) {
    qvColor background(1);
    // The preset colour darkened to nine tenths: a component of 60000 becomes 54000.
    background.SetRGB(uint16_t(background.GetRed() * 0.9), uint16_t(background.GetGreen() * 0.9),
                      uint16_t(background.GetBlue() * 0.9));
    SetBackgroundColor(background, false);
    manager.SetClampToRange(false);
    Create();
    const int32_t width = frame.GetWidth();
    frameField = std::make_unique<qvEditField>(qvRect(85, 2, 85 + 90, 2 + 22), this, kFrameFieldId);
    qvTimelineSetup setup;
    setup.start = 0;
    setup.end = 300;
    setup.visibleStart = 0;
    setup.visibleEnd = 300;
    setup.workEnd = 300;
    setup.framesPerSecond = 30.0;
    ruler = std::make_unique<qvTimeline>("Time", qvRect(196, 0, 196 + width - 16 - 200 + 9, kHeaderHeight), this,
                                         kRulerId, setup);
    // The header's three legend pictures notify nothing.
    for (int32_t i = 0; i < 3; ++i) {
        legend[i] = std::make_unique<qvPictureButton>(qvRect(5 + 20 * i, 3, 25 + 20 * i, 23), this, -1);
        legend[i]->SetButtonKind(5);
        legend[i]->SetNormalPicture(1195 + i);
    }
    objectColumn = std::make_unique<DravLayerList>(qvRect(0, 0, kColumnWidth, 100), this, kObjectColumnId,
                                                   DravLayerList::kTimelineStrip, false);
    objectColumn->SetManagers(manager.TimelineObjectManager(), &manager);
    headerLine = std::make_unique<qvFill>(qvRect(76, kFirstRowY - 1, width, kFirstRowY), this, qvColor(0, 0, 0, qvColor::kModelRGB), false);
    const int32_t fit = RowCapacity(frame.GetHeight());
    // These rows have no track yet. RebuildFromTracks finds them out of step with the scene and
    // replaces them. Rows beyond the capacity are hidden, not left out.
    for (int32_t i = 0; i < initialRows; ++i) {
        char rowName[32];
        std::snprintf(rowName, sizeof(rowName), "Track.%d", i + 1);
        const int32_t y = kFirstRowY + i * kRowHeight;
        auto row = std::make_unique<DravTrackControl>(qvRect(265, y, 265 + width - 216, y + kRowHeight), this, rowName,
                                                      nullptr);
        if (i >= fit) row->Hide();
        rows.push_back(std::move(row));
    }
    // Normal and pressed pictures of the buttons under the column (hover as normal,
    // hover-down as pressed).
    const int32_t pictures[3][2] = {{1071, 1069}, {1070, 1072}, {1505, 1506}};
    // The buttons start right below the last row that fits; LayOut later ties them to the lower
    // edge of the frame.
    const int32_t barTop = kFirstRowY + fit * kRowHeight;
    for (int32_t i = 0; i < 3; ++i) {
        buttons[i] = std::make_unique<qvPictureButton>(
            qvRect(kColumnWidth + 25 * i, barTop, kColumnWidth + 25 * i + 25, barTop + kBarThickness), this,
            kButtonIds[i]);
        buttons[i]->SetNormalPicture(pictures[i][0]);
        buttons[i]->SetHoverPicture(pictures[i][0]);
        buttons[i]->SetPressedPicture(pictures[i][1]);
        buttons[i]->SetHoverDownPicture(pictures[i][1]);
    }
    horizontalBar = std::make_unique<qvScrollbar>(qvRect(275, 0, 475, kBarThickness), this, kHorizontalBarId, false,
                                                  0, 10, 0);
    verticalBar = std::make_unique<qvScrollbar>(qvRect(width - kBarThickness, kFirstRowY, width, frame.GetHeight()),
                                                this, kVerticalBarId, true, 0,
                                                std::max(0, initialRows - fit), 0);
    // Registered last, when the ruler, rows, column and bars exist, since the manager can reach
    // all of them through this pointer.
    manager.SetTimeline(this);
}

// Withdraws from the manager only if it is still the registered timeline, so that another one
// registered since is left alone.
DravMultiTrackControl::~DravMultiTrackControl() {
    if (manager.GetTimeline() == this) manager.SetTimeline(nullptr);
    rows.clear();
    objectColumn.reset();
}

qvPictureButton* DravMultiTrackControl::Button(int32_t id) const {
    for (int32_t i = 0; i < 3; ++i)
        if (kButtonIds[i] == id) return buttons[i].get();
    return nullptr;
}

// Null for an index outside the rows. OnKeyDown relies on this when nothing is selected and its
// row index is still -1.
DravTrackControl* DravMultiTrackControl::GetRow(int32_t index) const {
    if (index < 0 || index >= RowCount()) return nullptr;
    return rows[size_t(index)].get();
}

// The bar is tested because the constructor creates it last; until then the answer is row 0.
int32_t DravMultiTrackControl::FirstVisibleRow() const { return verticalBar ? verticalBar->GetPosition() : 0; }

int32_t DravMultiTrackControl::ScrollRange() const {
    return verticalBar ? verticalBar->GetMaximum() - verticalBar->GetMinimum() : 0;
}

// A negative height stands for the present frame height. The division drops a row that fits only
// in part: 95 pixels hold three rows of 30. A window too low for one row gives 0, not a negative
// count.
int32_t DravMultiTrackControl::RowCapacity(int32_t height) const {
    if (height < 0) height = frame.GetHeight();
    // The bars run along the bottom: a row they would cover half is not counted as shown,
    // so that the rows' bar can bring it up whole.
    return std::max(0, (height - kFirstRowY - kBarThickness) / kRowHeight);
}

// Camera tracks go in front, a warp track goes right after the row at position, and others go to
// the end. With rows A, B, C and position 0, a warp track gives A, new, B, C. With rebuild set,
// the track must already have the same place in the scene's list: otherwise RebuildFromTracks
// makes the rows again and the returned pointer no longer names a live row.
DravTrackControl* DravMultiTrackControl::AddTrackRow(AnimTrack* track, int32_t position, bool rebuild) {
    if (track == nullptr) return nullptr;
    auto row = std::make_unique<DravTrackControl>(qvRect(kColumnWidth, kFirstRowY, kColumnWidth + 100,
                                                         kFirstRowY + kRowHeight),
                                                  this, track->GetDisplayName(), track);
    // Hidden until ScrollRowsTo has found out whether its place is in view; the frame it was made
    // with is provisional.
    row->Hide();
    DravTrackControl* added = row.get();
    if (track->GetTrackType() == DravTrackManager::kCameraTrack)
        rows.insert(rows.begin(), std::move(row));
    else if (track->GetTrackType() == DravTrackManager::kWarpTrack && position >= 0 && position < RowCount())
        rows.insert(rows.begin() + position + 1, std::move(row));
    else
        rows.push_back(std::move(row));
    added->CreateSegmentControls();
    ScrollRowsTo(FirstVisibleRow(), false);
    UpdateScrollRanges();
    if (rebuild) RebuildFromTracks();
    return added;
}

// Lets go of a scene without deleting anything in it. The column is cleared first, as its entries
// name scene members, and the rows give up their tracks before they are destroyed.
void DravMultiTrackControl::ForgetScene() {
    objectColumn->Clear();
    for (auto& row : rows) row->DetachTrack();
    rows.clear();
}

// With a row, deletes that one; with null, deletes the rows that have a selection. The scene loses
// the track and its target object as well. An unknown row changes nothing.
void DravMultiTrackControl::DeleteRow(DravTrackControl* row) {
    SceneX* scene = manager.Scene();
    const auto removeAt = [&](size_t index, int32_t poseFrom) {
        DravTrackControl& doomed = *rows[index];
        // Comes first, while the row is still in the list and has its track.
        manager.ShowFirstPoseFrom(&doomed, poseFrom);
        // Kept in a local because the row, and doomed with it, is gone after the erase.
        AnimTrack* track = doomed.GetTrack();
        doomed.DetachTrack();
        rows.erase(rows.begin() + std::ptrdiff_t(index));
        if (track == nullptr || scene == nullptr) return;
        // The node goes before the track, because the track is what leads to it.
        if (SceneMember* node = track->GetTargetObject()) scene->DeleteMember(node);
        scene->DeleteMember(track);
    };
    if (row != nullptr) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto& each) { return each.get() == row; });
        if (it == rows.end()) return;
        removeAt(size_t(it - rows.begin()), int32_t(std::lround(manager.GetCurrentFrame())));
    } else {
        // Runs from the end, so an erase does not shift the rows still to be visited. Testing
        // before the decrement keeps the unsigned index from wrapping at 0.
        for (size_t i = rows.size(); i-- > 0;)
            if (rows[i]->HasSelection()) removeAt(i, manager.GetFrameStart());
    }
    ScrollRowsTo(FirstVisibleRow(), true);
}

// With deleteContent false the tracks stay in the scene, so RebuildFromTracks makes rows for them
// again. The call then amounts to a fresh set of rows, not an empty timeline.
void DravMultiTrackControl::RemoveAllRows(bool deleteContent) {
    SceneX* scene = manager.Scene();
    for (auto& row : rows) {
        AnimTrack* track = row->GetTrack();
        if (deleteContent && track != nullptr && scene != nullptr) {
            if (SceneMember* node = track->GetTargetObject()) scene->DeleteMember(node);
            scene->DeleteMember(track);
        }
        row->DetachTrack();
    }
    rows.clear();
    RebuildFromTracks();
    UpdateScrollRanges();
}

// Moves row from so that it ends before or after row to, and gives its track the same place in the
// scene.
void DravMultiTrackControl::MoveRow(int32_t from, int32_t to, bool placeAfter, bool recordUndo) {
    SceneX* scene = manager.Scene();
    // A row put before its next neighbour is already there, so that case ends here like a move
    // onto itself.
    if (from == to || (to == from + 1 && !placeAfter) || scene == nullptr) return;
    if (from < 0 || from >= RowCount() || to < 0 || to >= RowCount()) return;
    // Recorded after the tests, so a refused move leaves no undo step, and before the first
    // change, so the step holds the old order.
    if (recordUndo) manager.RecordUndoForTracks();
    AnimTrack* track = rows[size_t(from)]->GetTrack();
    // Taking the row out shifts later places down by one, hence the correction for from < to. For
    // rows A, B, C, D, moving 0 after 2 gives target 1 and place 2: B, C, A, D. Moving 0 before 2
    // gives target 0 and place 1: B, A, C, D.
    int32_t target = to - (from < to ? 1 : 0) - (placeAfter ? 0 : 1);
    std::unique_ptr<DravTrackControl> row = std::move(rows[size_t(from)]);
    rows.erase(rows.begin() + from);
    const int32_t at = std::clamp(target + 1, 0, RowCount());
    rows.insert(rows.begin() + at, std::move(row));
    // The track goes in at the same index as its row, so the rebuild that follows finds both lists
    // in step and keeps the row controls. If the track could not be taken out, that rebuild
    // returns the rows to the scene's order.
    if (track != nullptr && scene->RemoveAnimTrackByName(track->GetName()) != nullptr) scene->InsertAnimTrack(track, at);
    ScrollRowsTo(FirstVisibleRow(), true);
}

// Runs from ScrollRowsTo and also calls it. The inner call passes false for rebuild, which keeps
// the two from calling each other without end.
void DravMultiTrackControl::RebuildFromTracks() {
    // The rows follow the scene's track list: row i shows track i with one segment control
    // per segment. Rows out of step are made again.
    bool inStep = RowCount() == manager.TrackCount();
    // Compares the track pointers place by place, so an equal number of rows in another order also
    // counts as out of step.
    for (int32_t i = 0; inStep && i < RowCount(); ++i) inStep = rows[size_t(i)]->GetTrack() == manager.GetTrack(i);
    if (!inStep) {
        rows.clear();
        for (int32_t i = 0; i < manager.TrackCount(); ++i) {
            AnimTrack* track = manager.GetTrack(i);
            rows.push_back(std::make_unique<DravTrackControl>(qvRect(kColumnWidth, 0, kColumnWidth + 100, kRowHeight),
                                                              this, track->GetDisplayName(), track));
        }
    }
    // Rows that were kept need this as much as new ones, since segments may have been added or
    // removed within a track.
    for (auto& row : rows) row->SyncSegmentControls();
    // The object column first: its rows may still name members of a scene that is gone,
    // and laying the rows out reads them.
    RebuildObjectColumn();
    if (inStep) return;
    // Rows made again take their places and the bars their ranges, as rows added one by one
    // do: the sideways bar shows the frames the rows show (a window opening on a project
    // scrolled along its frames showed the bar at its first frame).
    ScrollRowsTo(FirstVisibleRow(), false);
    UpdateScrollRanges();
}

// Refills the column from the rows, but also changes the scene: an object track without a node
// gets a null primitive, and names are brought to the rule that a track is called after its node
// plus "_AnimTrack". A mere refresh can thus create or rename members.
void DravMultiTrackControl::RebuildObjectColumn() {
    static constexpr char kSuffix[] = "_AnimTrack";
    // sizeof counts the closing zero, so one is taken off: 11 - 1 = 10.
    static constexpr size_t kSuffixLength = sizeof(kSuffix) - 1;
    SceneX* scene = manager.Scene();
    objectColumn->Clear();
    if (scene == nullptr) return;
    const double now = manager.GetCurrentFrame();
    for (int32_t i = 0; i < RowCount(); ++i) {
        DravTrackControl* row = manager.TrackControlAt(i);
        AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
        if (track == nullptr) continue;
        std::string base = track->GetName();
        // "Ball_AnimTrack" gives the base "Ball". The length must exceed the suffix, so a track
        // called just "_AnimTrack" keeps its name and the base is never cut to nothing.
        if (base.size() > kSuffixLength && base.compare(base.size() - kSuffixLength, kSuffixLength, kSuffix) == 0)
            base.resize(base.size() - kSuffixLength);
        const int32_t type = track->GetTrackType();
        Object* node = track->GetTargetObject();
        if (node == nullptr && type == DravTrackManager::kObjectTrack) {
            ObjectP* made = CreateNullPrimitive(*scene, base.c_str(), 0);
            made->SetOpenHierarchy(true);
            track->SetTargetNode(made->GetNameRef());
            node = made;
        }
        const std::vector<SceneMember*> animated = row->ObjectsAtFrame(now);
        if (node == nullptr) {
            track->SetName((base + kSuffix).c_str());
            continue;  // a camera or warp track without a node has no entry
        }
        // True if the names differ or the track lacks its suffix. A track renamed "Cube_AnimTrack"
        // whose node is still "Ball" comes here, and the node becomes "Cube".
        if (base != node->GetName() || std::string(track->GetName()) != base + kSuffix) {
            // The node takes the track's name; a name another member holds is made unique.
            const SceneMember* holder = scene->FindMember(base.c_str());
            // The node and the track themselves do not count as rivals, because both are given
            // their names just below.
            if (holder != nullptr && holder != node && holder != track) {
                // MakeUniqueName works on the buffer in place. snprintf cuts a base that does not
                // fit in kNameSize, closing zero included.
                char unique[SceneMember::kNameSize];
                std::snprintf(unique, sizeof(unique), "%s", base.c_str());
                scene->MakeUniqueName(unique);
                base = unique;
            }
            // The track lets go of the base name (it may hold it) before the node takes it.
            track->SetName((base + kSuffix).c_str());
            node->SetName(base.c_str());
        }
        std::vector<DAGNode*> nodes;
        for (SceneMember* member : animated)
            if (auto* dag = dynamic_cast<DAGNode*>(member)) nodes.push_back(dag);
        objectColumn->AddMemberRows(node, nodes, true, type == DravTrackManager::kWarpTrack,
                                    type == DravTrackManager::kObjectTrack || type == DravTrackManager::kWarpTrack,
                                    type == DravTrackManager::kObjectTrack, DravLayer::kTimelineRow);
        // The entry is found as the last row, so this has to follow AddMemberRows directly. It
        // cannot be dragged, which suits the rule of AddTrackRow that a camera track goes in
        // front.
        if (type == DravTrackManager::kCameraTrack) {
            DravLayer* entry = objectColumn->RowAt(objectColumn->RowCount() - 1);
            entry->SetDraggable(false);
            entry->DisableStateButtons();
        }
    }
    objectColumn->RefreshRows();
    objectColumn->LayOutRows();
}

// Walks the column from the bottom up, takes each member out of the scene's objects and inserts it
// again at -1, so the top entry's object is moved last. Entries without a member, or whose member
// is not found by name, are passed over.
void DravMultiTrackControl::ApplyRowOrderToScene() {
    SceneX* scene = manager.Scene();
    if (scene == nullptr) return;
    for (int32_t i = objectColumn->RowCount() - 1; i >= 0; --i) {
        const DAGNode* node = objectColumn->RowAt(i)->GetMember();
        if (node == nullptr) continue;
        if (SceneMember* object = scene->RemoveObjectByName(node->GetName())) scene->InsertObject(object, -1);
    }
}

// Shows the rows from first on that fit and hides the others. The rebuild comes before the clamp
// because it can change the number of rows. With 10 rows and room for 4, first is limited to 0 to
// 6; when all fit, it is 0.
void DravMultiTrackControl::ScrollRowsTo(int32_t first, bool rebuild) {
    if (rebuild) RebuildFromTracks();
    const int32_t fit = RowCapacity(-1);
    first = std::clamp(first, 0, std::max(0, RowCount() - fit));
    const int32_t width = frame.GetWidth();
    objectColumn->SetFrame(qvRect(5, kFirstRowY, kColumnWidth,
                                  std::max(kFirstRowY + 1, frame.GetHeight() - kBarThickness - 1)));
    for (int32_t i = 0; i < RowCount(); ++i) {
        DravTrackControl& row = *rows[size_t(i)];
        if (i < first || i >= first + fit) {
            row.Hide();
            continue;
        }
        const int32_t y = kFirstRowY + (i - first) * kRowHeight;
        row.SetFrame(qvRect(kColumnWidth, y, width - kBarThickness, y + kRowHeight));
        row.Show();
    }
    // Given the clamped value, so the bar cannot stand at a row other than the one on top. The
    // column below takes the same offset and stays level with the rows.
    if (verticalBar) verticalBar->SetRangeAndPosition(0, std::max(0, RowCount() - fit), first);
    objectColumn->SetScrollOffset(first);
    // Rows may have moved or gone out of sight, so names still being typed are committed now.
    manager.CommitAllNameEditors();
    manager.SyncTimelineRange(nullptr);
}

// Expects the frame to have its new size already. The bars and buttons are placed from the lower
// and right edges, and the rows come last through ScrollRowsTo, which works out afresh how many
// fit.
void DravMultiTrackControl::LayOut(bool rebuild) {
    const int32_t width = frame.GetWidth();
    const int32_t height = frame.GetHeight();
    ruler->SetFrame(qvRect(196, 0, 196 + width - kBarThickness - kColumnWidth + 9, kHeaderHeight));
    const int32_t barTop = height - kBarThickness;
    // The line starts at 76, so a right edge of at least 77 keeps it one pixel wide in a very
    // narrow window. The bars below have a least length for the same reason.
    headerLine->SetFrame(qvRect(76, kFirstRowY - 1, std::max(77, width), kFirstRowY));
    // Left to right: 10014, 10013, 10015.
    const int32_t order[3] = {1, 0, 2};
    for (int32_t i = 0; i < 3; ++i)
        buttons[order[i]]->SetFrame(qvRect(kColumnWidth + 25 * i, barTop, kColumnWidth + 25 * i + 25, height));
    horizontalBar->SetFrame(qvRect(275, barTop, 275 + std::max(kBarThickness, width - kBarThickness - kColumnWidth - 75),
                                   height));
    verticalBar->SetFrame(qvRect(width - kBarThickness, kFirstRowY, width,
                                 kFirstRowY + std::max(kBarThickness, height - 5 - kBarThickness - kHeaderHeight)));
    ScrollRowsTo(FirstVisibleRow(), rebuild);
    manager.SyncTimelineRange(nullptr);
}

// Keeps the rows' position where it can: if the bar stands at 6 and the new maximum is 3, it goes
// to 3.
void DravMultiTrackControl::UpdateScrollRanges() {
    const int32_t fit = RowCapacity(-1);
    const int32_t maximum = std::max(0, RowCount() - fit);
    verticalBar->SetRangeAndPosition(0, maximum, std::min(verticalBar->GetPosition(), maximum));
    FitFramesBar(manager.GetVisibleFrameStart(), manager.GetVisibleFrameEnd());
    RedrawRows();
}

// The bar reaches two seconds past the end of the animation, or to the last visible frame if that
// is later. With 30 frames per second, end 300 and frames 0 to 300 in view, f is 360 and the
// maximum 60. With 100 to 400 in view, f is 400, the maximum 100, and the bar stands at its end.
void DravMultiTrackControl::FitFramesBar(int32_t visibleStart, int32_t visibleEnd) {
    const int32_t a = manager.GetAnimationEnd();
    const int32_t f = std::max(int32_t(std::trunc(manager.GetFramesPerSecond() * 2 + a + 0.5)), visibleEnd);
    ruler->SetExtent(a);
    horizontalBar->SetRangeAndPosition(0, std::max(0, f - (visibleEnd - visibleStart)), visibleStart);
}

// The ruler and the rows get the same visible and scene spans, which keeps the segments under
// their frame marks.
void DravMultiTrackControl::LayOutRows(int32_t visibleStart, int32_t visibleEnd, int32_t sceneStart,
                                       int32_t sceneEnd) {
    ruler->SetStartFrame(sceneStart);
    ruler->SetEndFrame(sceneEnd);
    ruler->SetVisibleRange(visibleStart, visibleEnd);
    // The manager's frame can have a fraction, while the ruler takes whole ones: 12.7 shows as 12.
    ruler->SetCurrentFrame(int32_t(manager.GetCurrentFrame()));
    for (auto& row : rows) row->LayOutSegments(visibleStart, visibleEnd, sceneStart, sceneEnd);
    // The bar follows the frames the rows are laid out to, whatever moved them (a zoom, a
    // typed range, the marker carried past an end, a segment dragged out of sight).
    FitFramesBar(visibleStart, visibleEnd);
}

// The column is refreshed by a call qualified with qvWindow, so the base version runs even if
// DravLayerList has its own.
void DravMultiTrackControl::RedrawRows() {
    for (auto& row : rows) row->RedrawAll();
    // The column's rows show the tracks' selection as the lanes do.
    objectColumn->qvWindow::Refresh();
    ruler->Redraw();
}

// Here frame is the parameter, a frame number, and hides the window's rectangle of that name.
void DravMultiTrackControl::SetTimeMarker(int32_t frame) {
    manager.SetCurrentFrame(frame);
    ruler->SetCurrentFrame(frame);
    RedrawRows();
}

// A marker within 10 pixels of x stays where it is. The tolerance is in pixels, so the number of
// frames depends on the zoom: at 2 pixels per frame it is about 5 to either side.
void DravMultiTrackControl::SetTimeMarkerNear(DravTrackControl& row, int32_t x) {
    const int32_t a = manager.GetVisibleFrameStart(), b = manager.GetVisibleFrameEnd();
    const double now = manager.GetCurrentFrame();
    if (now >= row.FrameAtPixel(x - 10, a, b) && now <= row.FrameAtPixel(x + 10, a, b)) return;
    SetTimeMarker(row.FrameAtPixel(x, a, b));
}

void DravMultiTrackControl::RequestPlacePose() {
    if (parent != nullptr) parent->PostNotify(kPlacePoseCommand, 1, qvEvent::kOther);
}

void DravMultiTrackControl::RefreshAllSegmentNames() {
    for (auto& row : rows) row->RefreshSegmentNames();
}

// Does the timeline's own part first, then hands the event to the parent whatever its id. The
// parent therefore finds a snapped marker and committed names already in place.
bool DravMultiTrackControl::HandleEvent(qvEvent& event) {
    if (event.id == kRulerId) {
        if (event.shift && ruler->GetDragTarget() == qvTimeline::kCurrentFrame) {
            // The frames to snap to have to be gathered before SnapFrame is asked. This happens
            // only while shift is held and the current frame marker is the thing dragged.
            manager.CollectSnapFrames(ruler->GetCurrentFrame(), false, false, nullptr);
            const int32_t snapped = manager.SnapFrame(ruler->GetCurrentFrame());
            if (snapped != ruler->GetCurrentFrame()) ruler->SetCurrentFrame(snapped);
        }
        if (event.value == 1) manager.RefreshTrackControl(nullptr);
    } else if (event.id == kObjectColumnButtonId) {
        objectColumn->CommitRenames();
    } else if (event.id == kObjectColumnId) {
        // After a drag the scene's objects take the column's order first, then the tracks are
        // matched to the rows. Other notices of the column are treated as a change of selection.
        if (event.value == DravLayerList::kNotifyMoved) {
            ApplyRowOrderToScene();
            objectColumn->SyncTracksToRows();
        } else {
            if (DravObjectManager* objects = manager.TimelineObjectManager()) objects->SelectionChanged(true);
            manager.GoToFrame(manager.GetCurrentFrame(), true, false, true);
        }
    }
    // The rows' bar (10019) is the timeline panel's to move: it only passes through here.
    return parent != nullptr ? parent->HandleEvent(event) : true;
}

bool DravMultiTrackControl::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    if (!canvas.IsValid()) return false;
    qvRect local;
    GetLocalBounds(local);
    PaintInheritedBackground(canvas.Context());
    FillBox(canvas.Context(), 0, 0, local.right, kFirstRowY, PresetRef(1));
    return false;
}

bool DravMultiTrackControl::OnMouseUp(qvEvent&) {
    if (DravObjectManager* objects = manager.TimelineObjectManager()) {
        objects->DeselectAll();
        objects->SelectionChanged(false);
    }
    manager.SelectTrackRow(nullptr, false, false);
    return false;
}

bool DravMultiTrackControl::OnWheel(float dx, float dy) {
    if (!horizontalBar || !verticalBar) return true;
    if (int32_t(dx) != 0) {
        horizontalBar->ScrollBy(int32_t(dx));
        horizontalBar->NotifyPosition();
    }
    if (int32_t(dy) != 0) {
        verticalBar->ScrollBy(int32_t(dy));
        verticalBar->NotifyPosition();
    }
    return false;
}

// False means the key was taken, true that it is left to others, as with control held or a key not
// listed. A listed key is taken even if nothing is selected.
bool DravMultiTrackControl::OnKeyDown(qvEvent& event) {
    if (event.control) return true;
    switch (event.keyCode) {
    // Backspace works like Delete.
    case 8:
    case kKeyDelete:
        manager.DeleteSelectedSegmentsAsStep();
        return false;
    // Enter opens the selected segment as a double-click would.
    case 13: {
        DravTrackSegmentControl* control = manager.FindSelectedSegmentControl(nullptr, nullptr);
        if (control == nullptr) return false;
        qvEvent open;
        control->OnDoubleClick(open);
        // Set after the double-click, so the segment ends up selected and primary whatever the
        // handler did with the selection.
        control->SetSegmentSelected(true);
        control->SetPrimary(true);
        return false;
    }
    case kKeyLeft:
    case kKeyRight: {
        int32_t rowIndex = -1;
        // Without a selected segment the index keeps its -1, GetRow gives null and the key does
        // nothing.
        manager.FindSelectedSegment(&rowIndex, nullptr);
        DravTrackControl* row = GetRow(rowIndex);
        if (row == nullptr) return false;
        const bool next = event.keyCode == kKeyRight;
        // Starts from the outer edge of the selection: right from the last selected segment, left
        // from the first.
        int32_t n = next ? row->LastSelectedIndex() + 1 : row->FirstSelectedIndex() - 1;
        // Segments shorter than one frame are stepped over: with lengths 30, 0, 20 and the first
        // selected, the right key lands on the third. The loop ends at the row's limits because
        // GetSegment gives null there, and the selection then stays as it was.
        const int32_t step = next ? 1 : -1;
        while (row->GetSegment(n) != nullptr && row->GetSegment(n)->GetSegment()->GetLength() < 1) n += step;
        if (DravTrackSegmentControl* control = row->GetSegment(n))
            manager.SelectSegmentControl(control, true, event.shift, true);
        return false;
    }
    default:
        return true;
    }
}

// ---- Copy and paste of segments.

namespace {

/// The content of a pose or transition (settings, paths, visibility, parent link, warp;
/// not the elements, which belong to the objects of the segment's own track) copied into a
/// segment of the same kind; false for segments of different kinds.
bool AssignSegmentContent(AnimTrackSegment& target, const AnimTrackSegment& source) {
    if (auto* pose = dynamic_cast<AnimPose*>(&target)) {
        const auto* from = dynamic_cast<const AnimPose*>(&source);
        // The kinds are compared before anything is assigned, so a target for which false is
        // returned is unchanged.
        if (from == nullptr) return false;
        pose->AssignFrom(*from);
        return true;
    }
    auto* transition = dynamic_cast<AnimTransition*>(&target);
    const auto* from = dynamic_cast<const AnimTransition*>(&source);
    if (transition == nullptr || from == nullptr) return false;
    transition->AssignFrom(*from);
    return true;
}

bool HasWarp(AnimTrackSegment& segment) { return segment.GetWarpInstance() != nullptr; }

constexpr const char* kScrapMismatch =
    "The items in the scrap do not match the items selected, therefore some items were not pasted.";

}  // namespace

// Prefers the application's clipboard. Without one, a private clipboard is made on first use and
// kept, so that a later Paste finds what Copy put there.
SceneClipboard& DravMultiTrackControl::SegmentClipboard() {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetClipboard() != nullptr) return *app->GetClipboard();
    if (ownClipboard == nullptr) ownClipboard = std::make_unique<SceneClipboard>();
    return *ownClipboard;
}

bool DravMultiTrackControl::CanCopy() {
    std::vector<DravTrackSegmentControl*> selected;
    manager.CollectSelectedSegments(selected);
    return !selected.empty();
}

bool DravMultiTrackControl::CanPaste() { return !SegmentClipboard().GetSegments().empty(); }

// With nothing selected the clipboard keeps its old content. The order in which the manager
// collects the segments matters, since Paste pairs copies and targets by position.
bool DravMultiTrackControl::Copy() {
    std::vector<DravTrackSegmentControl*> selected;
    manager.CollectSelectedSegments(selected);
    if (selected.empty()) return false;
    SceneClipboard& clipboard = SegmentClipboard();
    // The copies are made in the clipboard's own scene, apart from the one being edited.
    SceneX& scrap = clipboard.GetSegmentScene();
    SceneClipboard::SegmentArray copies;
    for (DravTrackSegmentControl* control : selected) {
        const AnimTrackSegment& source = *control->GetSegment();
        // Made with the source's track for its track type only; the copy stands alone.
        const AnimTrack* track = control->Row()->GetTrack();
        std::unique_ptr<AnimTrackSegment> copy;
        if (source.IsTransition())
            copy = std::make_unique<AnimTransition>(scrap, track);
        else
            copy = std::make_unique<AnimPose>(scrap, track);
        AssignSegmentContent(*copy, source);
        copy->SetFrameStart(source.GetFrameStart());
        copy->SetLength(source.GetLength());
        // The copies start out neither selected nor active, whatever the state of their sources.
        copy->selected = copy->active = false;
        copies.push_back(std::move(copy));
    }
    // Handed over in one go, with ownership, once all the copies are made.
    clipboard.CopySegments(std::move(copies));
    return true;
}

// Pairs the selected segments with the copies by position and stops at the first pair that differs
// in kind; pairs before it stay pasted. With three selected and two in the scrap, two are pasted
// and the message appears. The result is true once there was something to paste and somewhere to
// put it, even if no pair matched.
bool DravMultiTrackControl::Paste() {
    if (!CanPaste()) return false;
    std::vector<DravTrackSegmentControl*> selected;
    manager.CollectSelectedSegments(selected);
    if (selected.empty()) {
        // The beep tells a missing target from an empty scrap, which returns without a sound.
        GetUIServices().Beep();
        return false;
    }
    const SceneClipboard::SegmentArray& scrap = SegmentClipboard().GetSegments();
    bool matched = selected.size() == scrap.size();
    for (size_t i = 0; i < selected.size() && i < scrap.size(); ++i) {
        AnimTrackSegment& target = *selected[i]->GetSegment();
        AnimTrackSegment& source = *scrap[i];
        // Both must be transitions or both poses, on tracks of the same type. Two poses must also
        // agree on having a warp or not; for transitions the warp is not looked at.
        const bool sameKind = target.IsTransition() == source.IsTransition() &&
                              target.GetTrackType() == source.GetTrackType() &&
                              (target.IsTransition() || HasWarp(target) == HasWarp(source));
        if (!sameKind) {
            matched = false;
            break;
        }
        // Start, length and the two flags are put back after the assignment, so the target takes
        // the new content but keeps its place in time and its state.
        const int32_t start = target.GetFrameStart(), length = target.GetLength();
        const bool wasSelected = target.selected, wasActive = target.active;
        AssignSegmentContent(target, source);
        target.SetFrameStart(start);
        target.SetLength(length);
        target.selected = wasSelected;
        target.active = wasActive;
        target.SetChanged(true);
    }
    if (!matched) ShowAttentionMessage(kScrapMismatch);
    // The tracks are rebuilt before names and rows are refreshed, so both show the pasted content.
    // This also runs after a mismatch, as earlier pairs may have changed.
    manager.RebuildTracks();
    RefreshAllSegmentNames();
    RedrawRows();
    if (DravObjectManager* objects = manager.TimelineObjectManager()) objects->SelectionChanged(false);
    return true;
}
