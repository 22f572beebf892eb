#include "ui/views/DravMultiSceneView.h"

#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"

#include "toolkit/qvEvent.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cmath>

DravMultiSceneView::DravMultiSceneView(const qvRect& frame, qvWindow* parent, int32_t controlId)
    : qvControl(frame, parent, "", controlId) {
    Create();
}

DravMultiSceneView::~DravMultiSceneView() {
    // Each view deletes its strip; strips and views are children of this container.
    for (DravSceneView* view : views) delete view;
}

DravSceneView* DravMultiSceneView::GetView(int32_t i) const {
    return i >= 0 && i < ViewCount() ? views[size_t(i)] : nullptr;
}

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
    if (n == 1 || (needed > 0 && needed <= ViewCount())) layout = n;
    if (relayout) Relayout();
}

void DravMultiSceneView::SetHorizontalSplit(double value) { horizontalSplit = std::clamp(value, 0.0, 1.0); }

void DravMultiSceneView::SetVerticalSplit(double value) { verticalSplit = std::clamp(value, 0.0, 1.0); }

void DravMultiSceneView::Relayout() {
    qvRect frame;
    GetFrame(frame);
    SetFrame(frame);
    Refresh();
}

void DravMultiSceneView::SetFrame(const qvRect& rect) {
    qvWindow::SetFrame(rect);
    qvRect local;
    GetLocalBounds(local);
    const double w = local.GetWidth(), h = local.GetHeight();
    const double half = kDividerHalfWidth, d = 2 * kDividerHalfWidth + 1;
    const double y = std::max(std::min(h * verticalSplit - half, h - d), 0.0);
    const double x = std::max(std::min(w * horizontalSplit - half, w - d), 0.0);
    const int32_t needed = ViewsNeeded(layout);
    if (needed > ViewCount() || needed < 1) return;
    struct Cell {
        double left, top, width, height;
    };
    std::vector<Cell> cells;
    switch (layout) {
    case 2: cells = {{0, 0, w, y}, {0, d + y, w, h - (d + y)}}; break;
    case 3: cells = {{0, 0, x, h}, {d + x, 0, w - (d + x), h}}; break;
    case 4:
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
    dragOffsetY = int32_t(py - h * verticalSplit);
    dragOffsetX = int32_t(px - w * horizontalSplit);
    if (layout == 4)
        dragState = nearV && nearH ? 3 : nearH ? 2 : nearV ? 1 : 0;
    else if (layout == 2 && nearH)
        dragState = 2;
    else if (layout == 3 && nearV)
        dragState = 1;
    return false;
}

bool DravMultiSceneView::OnMouseMove(qvEvent& event) {
    qvRect local;
    GetLocalBounds(local);
    const double w = local.GetWidth(), h = local.GetHeight();
    if (!IsMouseDown() || dragState == 0 || !(w > 0.0) || !(h > 0.0)) return qvControl::OnMouseMove(event);
    const double fx = (event.position.x - dragOffsetX) / w;
    const double fy = (event.position.y - dragOffsetY) / h;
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
    horizontalSplit = verticalSplit = 0.5;
    Relayout();
    OnMouseUp(event);
    return true;
}
