/*
 * Holds several scene views in one container, divides its area among them by a numbered layout and
 * lets the user drag the dividers. Two fractions from 0 to 1 give the divider positions, so the
 * proportions survive a change of size. SetFrame turns layout and fractions into frames for the
 * views and header strips; layout changes, drags and double clicks reach it through Relayout.
 * Press, move and release share dragState, and Draw paints the dividers from the same fractions.
 */
#include "ui/views/DravMultiSceneView.h"

#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cmath>

// The divider grey (0.237 in each channel) is also the container's background.
static constexpr uint16_t kDividerGrey = uint16_t(0.237 * 65535.0);
static constexpr int32_t kGripLength = 10;

DravMultiSceneView::DravMultiSceneView(const qvRect& frame, qvWindow* parent, int32_t controlId)
    : qvControl(frame, parent, "DravMultiSceneView", controlId) {
    SetBackgroundColor(qvColor(kDividerGrey, kDividerGrey, kDividerGrey, qvColor::kModelRGB), false);
    Create();
}

DravMultiSceneView::~DravMultiSceneView() {
    // Each view deletes its strip; strips and views are children of this container.
    for (DravSceneView* view : views) delete view;
}

DravSceneView* DravMultiSceneView::GetView(int32_t i) const {
    return i >= 0 && i < ViewCount() ? views[size_t(i)] : nullptr;
}

// The container takes the view over and deletes it in the destructor. SetFrame pairs strip i with
// view i, so views with strips have to be added ahead of any without.
void DravMultiSceneView::AddView(DravSceneView* view, bool withStrip) {
    if (view == nullptr) return;
    if (withStrip) {
        auto* strip = new DravSceneViewTopMenu(qvRect(0, 0, 100, kStripHeight), this, view->GetCameraName(), view);
        headerStrips.push_back(strip);
        view->SetTopMenu(strip);
    }
    views.push_back(view);
}

void DravMultiSceneView::AddStandardViews(bool drawsWithGL) {
    static const char* const kCameras[4] = {"dflt_cam", "|CamAlt1", "|CamFront", "|CamTop"};
    // The small frame is a placeholder until SetFrame runs. HandleEvent recognises views by their
    // ids, here 100 to 103.
    for (int32_t i = 0; i < 4; ++i)
        AddView(new DravSceneView(qvRect(0, 0, 10, 10), this, 100 + i, kCameras[i], drawsWithGL), true);
}

int32_t DravMultiSceneView::ViewsNeeded(int32_t n) {
    switch (n) {
    case 1:
    case 5: return 1;
    case 2:
    case 3: return 2;
    case 4: return 4;
    default: return -1;
    }
}

void DravMultiSceneView::SetLayout(int32_t n, bool relayout) {
    const int32_t needed = ViewsNeeded(n);
    // Layout 1 is accepted even before a view exists; the others need enough views, so asking for
    // 4 with two views keeps the present layout. The relayout is done in either case.
    if (n == 1 || (needed > 0 && needed <= ViewCount())) layout = n;
    if (relayout) Relayout();
}

void DravMultiSceneView::SetHorizontalSplit(double value) { horizontalSplit = std::clamp(value, 0.0, 1.0); }

void DravMultiSceneView::SetVerticalSplit(double value) { verticalSplit = std::clamp(value, 0.0, 1.0); }

void DravMultiSceneView::Relayout() {
    qvRect frame;
    GetFrame(frame);
    // SetFrame does the placing, so handing it the present frame applies a changed layout or
    // split.
    SetFrame(frame);
    Refresh();
}

void DravMultiSceneView::SetFrame(const qvRect& rect) {
    qvWindow::SetFrame(rect);
    qvRect local;
    GetLocalBounds(local);
    const double w = local.GetWidth(), h = local.GetHeight();
    const double half = kDividerHalfWidth, d = 2 * kDividerHalfWidth + 1;
    // The divider's near edge, kept inside the container. If the half width were 2, a height of
    // 600 split at 0.5 gives y = 298, and the lower cell starts at 303 with 297 left; a split of 1
    // gives y = 595 and a lower height of 0.
    const double y = std::max(std::min(h * verticalSplit - half, h - d), 0.0);
    const double x = std::max(std::min(w * horizontalSplit - half, w - d), 0.0);
    const int32_t needed = ViewsNeeded(layout);
    // Stops before any cell is built, which keeps views[i] below within bounds.
    if (needed > ViewCount() || needed < 1) return;
    struct Cell {
        double left, top, width, height;
    };
    std::vector<Cell> cells;
    switch (layout) {
    case 2: cells = {{0, 0, w, y}, {0, d + y, w, h - (d + y)}}; break;
    case 3: cells = {{0, 0, x, h}, {d + x, 0, w - (d + x), h}}; break;
    case 4:
        // The order of the cells decides which view goes where: top left, top right, bottom left,
        // bottom right.
        cells = {{0, 0, x, y}, {d + x, 0, w - (d + x), y}, {0, d + y, x, h - (d + y)},
                 {d + x, d + y, w - (d + x), h - (d + y)}};
        break;
    default: cells = {{0, 0, w, h}}; break;
    }
    const bool strips = !headerStrips.empty();
    for (size_t i = 0; i < cells.size(); ++i) {
        qvRect cell;
        cell.SetFromOriginSize(int32_t(cells[i].left), int32_t(cells[i].top), int32_t(cells[i].width),
                               int32_t(cells[i].height));
        const int32_t top = cell.GetTop();
        qvRect viewRect = cell;
        // Layout 5 gives the view its whole cell; the others keep the top of the cell free for the
        // strip.
        if (layout != 5) viewRect.SetFromOriginSize(cell.GetLeft(), top + kStripHeight, cell.GetWidth(),
                                                    std::max(cell.GetHeight() - kStripHeight, 0));
        DravSceneView* view = views[i];
        view->Show();
        view->SetFrame(viewRect);
        view->SetGridLimited(layout != 2);
        if (strips && i < headerStrips.size()) {
            qvRect stripRect;
            stripRect.SetFromOriginSize(cell.GetLeft(), top, cell.GetWidth(), kStripHeight);
            headerStrips[i]->SetCameraName(view->GetCameraName());
            headerStrips[i]->Show();
            headerStrips[i]->SetFrame(stripRect);
        }
    }
    // Views beyond the layout's cells are hidden, not deleted, so a later layout can show them
    // again.
    for (size_t i = cells.size(); i < views.size(); ++i) {
        views[i]->Hide();
        if (strips && i < headerStrips.size()) headerStrips[i]->Hide();
    }
}

bool DravMultiSceneView::OnMouseDown(qvEvent& event) {
    qvControl::OnMouseDown(event);
    dragState = 0;
    qvRect local;
    GetLocalBounds(local);
    const double w = local.GetWidth(), h = local.GetHeight();
    const double px = event.position.x;
    const double py = event.position.y;
    const bool nearV = std::fabs(w * horizontalSplit - px) <= kDividerHalfWidth + 1;
    const bool nearH = std::fabs(h * verticalSplit - py) <= kDividerHalfWidth + 1;
    // The distance from the split to the press is kept so that the divider does not jump under the
    // pointer. At width 800 and split 0.5, a press at 402 gives 2, and a move to 502 then yields
    // (502 - 2) / 800 = 0.625.
    dragOffsetY = int32_t(py - h * verticalSplit);
    dragOffsetX = int32_t(px - w * horizontalSplit);
    // dragState is a pair of bits: 1 moves the vertical divider, 2 the horizontal one, and 3 both
    // where they cross, which is possible in layout 4 alone.
    if (layout == 4)
        dragState = nearV && nearH ? 3 : nearH ? 2 : nearV ? 1 : 0;
    else if (layout == 2 && nearH)
        dragState = 2;
    else if (layout == 3 && nearV)
        dragState = 1;
    return false;
}

// Cursor resources: four-way, left-right and up-down arrows.
static constexpr int kBothDividersCursor = 362;
static constexpr int kVerticalDividerCursor = 363;
static constexpr int kHorizontalDividerCursor = 364;

// A drag that ends close to the middle snaps there, so that equal halves are easy to get.
static double SnapToMiddle(double fraction) { return std::fabs(fraction - 0.5) < 0.01 ? 0.5 : fraction; }

bool DravMultiSceneView::OnMouseMove(qvEvent& event) {
    qvRect local;
    GetLocalBounds(local);
    const double w = local.GetWidth(), h = local.GetHeight();
    const bool nearV = std::fabs(w * horizontalSplit - event.position.x) <= kDividerHalfWidth + 1;
    const bool nearH = std::fabs(h * verticalSplit - event.position.y) <= kDividerHalfWidth + 1;
    if (layout == 4 && nearV && nearH)
        SetCursorResource(kBothDividersCursor);
    else if (nearV)
        SetCursorResource(kVerticalDividerCursor);
    else if (nearH)
        SetCursorResource(kHorizontalDividerCursor);
    else
        SetCursorResource(-1);
    // The size test protects the divisions below from a container without width or height.
    if (!IsMouseDown() || dragState == 0 || !(w > 0.0) || !(h > 0.0)) return qvControl::OnMouseMove(event);
    // At width 800, a split less than 8 pixels from the middle becomes exactly 0.5.
    const double fx = SnapToMiddle((event.position.x - dragOffsetX) / w);
    const double fy = SnapToMiddle((event.position.y - dragOffsetY) / h);
    if (dragState & 1) SetHorizontalSplit(fx);
    if (dragState & 2) SetVerticalSplit(fy);
    Relayout();
    return false;
}

bool DravMultiSceneView::OnMouseUp(qvEvent& event) {
    dragState = 0;
    return qvControl::OnMouseUp(event);
}

bool DravMultiSceneView::OnDoubleClick(qvEvent& event) {
    // Both splits are reset whatever the layout, and OnMouseUp then ends any drag that a press has
    // begun.
    horizontalSplit = verticalSplit = 0.5;
    Relayout();
    OnMouseUp(event);
    return true;
}

bool DravMultiSceneView::HandleEvent(qvEvent& event) {
    if (event.id == 1) {
        // The vector editor's single view takes the keys once it is entered.
        if (layout == 5 && !views.empty()) {
            SetKeyboardFocusTo(views[0]);
            views[0]->OnEnter(qvPoint(0, 0));
        }
        return false;
    }
    const bool fromView = std::any_of(views.begin(), views.end(), [&](DravSceneView* view) {
        return view->GetId() == event.id;
    });
    // An event from one view marks all of them dirty, the sender included; the parent is notified
    // for other senders too.
    if (fromView)
        for (DravSceneView* view : views) view->MarkDirty();
    // The 3D panel stores the views' cameras when told.
    NotifyParent(0, qvEvent::kOther);
    return false;
}

bool DravMultiSceneView::Draw(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t w = local.GetWidth(), h = local.GetHeight();
    if (w <= 0 || h <= 0) return false;
    // The drawn position is held off the edges, so a split of 0 or 1 still leaves the divider in
    // sight: at width 800 it stays between 2 and 796.
    const int32_t vx = int32_t(std::max(std::min(w * horizontalSplit, double(w - 4)), 2.0));
    const int32_t hy = int32_t(std::max(std::min(h * verticalSplit, double(h - 4)), 2.0));
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return false;
    const qvBrush divider(kDividerGrey, kDividerGrey, kDividerGrey);
    const int32_t half = kDividerHalfWidth;
    const bool horizontal = layout == 2 || layout == 4;
    const bool vertical = layout == 3 || layout == 4;
    // The grey under the views shows wherever they leave a gap (their frames round to whole
    // pixels), so nothing of a tab shown before stays there.
    device.FillRect(qvRect(0, 0, w, h), divider);
    if (horizontal) device.FillRect(qvRect(0, hy - half, w, hy + half + 1), divider);
    if (vertical) device.FillRect(qvRect(vx - half, 0, vx + half + 1, h), divider);
    const qvBrush grip(qvColor(5));
    // A pair of one-pixel grip lines across a divider, centred on `centre` along it.
    const auto horizontalPair = [&](int32_t centre, int32_t row) {
        // The two lines leave a free row between them: with row 99 they lie at 99 and 101, on
        // either side of a divider centre at 100.
        for (int32_t y : {row, row + 2})
            device.FillRect(qvRect(centre - kGripLength / 2, y, centre + kGripLength / 2, y + 1), grip);
    };
    const auto verticalPair = [&](int32_t centre, int32_t column) {
        for (int32_t x : {column, column + 2})
            device.FillRect(qvRect(x, centre - kGripLength / 2, x + 1, centre + kGripLength / 2), grip);
    };
    // With the split at 0 the divider starts at the edge: its grips move in by one.
    const int32_t gripRow = verticalSplit == 0.0 ? hy : hy - 1;
    const int32_t gripColumn = horizontalSplit == 0.0 ? vx : vx - 1;
    if (layout == 2) horizontalPair(w / 2, gripRow);
    if (layout == 3) verticalPair(h / 2, gripColumn);
    if (layout == 4) {
        // Each arm of the cross has its own grips at its middle, left out when the arm is 40
        // pixels or shorter. With vx 100 and w 800 they are centred at 50 and 450.
        if (vx > 40) horizontalPair(vx / 2, hy - 1);
        if (w - vx > 40) horizontalPair(vx + (w - vx) / 2, hy - 1);
        if (hy > 40) verticalPair(hy / 2, vx - 1);
        if (h - hy > 40) verticalPair(hy + (h - hy) / 2, vx - 1);
    }
    return false;
}
