/*
 * Lays out one child in a panel and adds scrollbars where the child's minimum content size doesn't
 * fit. SetFrameAndLayout does the work: it decides which bars are needed, places them through
 * LayOutBar, and shifts the child by the bar positions. Scroll events and the wheel only move a
 * bar and then call UpdateLayout, which runs that layout again on the current frame. The bar
 * positions are thus the only record of how far the child is scrolled.
 */
#include "toolkit/qvPanel.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"

#include "platform/gdi/Gdi.h"

qvPanelChild::qvPanelChild(const qvRect& frame, qvWindow* parent, const char* name, bool visible, bool popup,
                           bool mdiChild, bool windowless, bool resizable)
    : qvTabbedWindow(frame, parent, name, visible, popup, mdiChild, windowless, resizable) {}

void qvPanelChild::SetMinContentWidth(int32_t width, bool relayout) {
    // A value below 1 means no minimum, so this direction gets no scrollbar. Under a parent that
    // is not a qvPanel the value is only stored.
    minContentWidth = width;
    if (relayout)
        if (auto* panel = dynamic_cast<qvPanel*>(GetParent())) panel->UpdateLayout();
}

void qvPanelChild::SetMinContentHeight(int32_t height, bool relayout) {
    minContentHeight = height;
    if (relayout)
        if (auto* panel = dynamic_cast<qvPanel*>(GetParent())) panel->UpdateLayout();
}

qvPanel::qvPanel(const qvRect& frame, qvWindow* parent, const char* title, int32_t number)
    : qvTabbedWindow(frame, parent, title), panelNumber(number) {
    Create();
    available = true;
    titleWidth = MeasureLabelWidth(this, GetTitle(), true);
}

qvPanel::~qvPanel() {
    // Bars and child go while the panel, their parent, is still whole, before the base class
    // destructor runs.
    horizontalBar.reset();
    verticalBar.reset();
    child.reset();
}

void qvPanel::AttachChild(qvPanelChild* newChild) {
    // The panel takes ownership and deletes the child it had, so the same child must not be passed
    // again. Nothing is laid out here; that waits for the next layout call.
    child.reset(newChild);
    if (newChild != nullptr) newChild->SetParentWindow(this);
}

void qvPanel::SetScrollAllowed(bool horizontal, bool vertical) {
    allowHorizontalScroll = horizontal;
    allowVerticalScroll = vertical;
}

// With show false, an existing bar is only moved and given its range; none is created, shown or
// hidden. A bar parked with show true also goes back to position 0, so it starts at the origin
// when needed again.
void qvPanel::LayOutBar(std::unique_ptr<qvScrollbar>& bar, bool vertical, bool needed, const qvRect& rect,
                        int32_t maximum, bool show) {
    if (needed) {
        if (bar != nullptr) {
            bar->SetMinimum(0);
            bar->SetMaximum(maximum);
            bar->SetFrame(rect);
            if (show && bar->IsHidden()) bar->Show();
        } else if (show) {
            bar = std::make_unique<qvScrollbar>(rect, this, vertical ? kVerticalBarId : kHorizontalBarId, vertical, 0,
                                                maximum, 0);
            bar->SetPageSize(100);
        }
        return;
    }
    if (bar == nullptr) return;
    // A bar no longer needed is parked out of sight.
    bar->SetFrame(qvRect(-500, -500, -484, -484));
    if (show && !bar->IsHidden()) {
        bar->SetPosition(0);
        bar->Hide();
    }
}

void qvPanel::SetFrameAndLayout(const qvRect& rect, bool show) {
    SetFrame(rect);
    if (child == nullptr) return;
    const int32_t W = rect.GetWidth();
    const int32_t H = rect.GetHeight();
    const int32_t w = child->GetMinContentWidth();
    const int32_t h = child->GetMinContentHeight();
    bool horizontal = allowHorizontalScroll && w >= 1 && W < w;
    bool vertical = allowVerticalScroll && h >= 1 && H < h;
    // Each bar takes room from the other direction.
    if (allowHorizontalScroll && vertical && w > 0 && W - kBarThickness < w) horizontal = true;
    // One pass is enough, since this test can add the vertical bar only when the horizontal one is
    // already there. With bars 16 thick, a 100 x 100 panel and a 90 x 120 minimum, the height
    // calls for a vertical bar; the 84 pixels left are less than 90, so both appear.
    if (allowVerticalScroll && horizontal && h > 0 && H - kBarThickness < h) vertical = true;

    const int32_t barWidth = vertical ? W - kBarThickness : W;
    const int32_t barHeight = horizontal ? H - kBarThickness : H;
    qvRect horizontalRect;
    horizontalRect.SetFromOriginSize(0, H - kBarThickness, barWidth, kBarThickness);
    // The maximum counts scroll steps, rounded up so the last pixels can be reached: with a step
    // of 10, 25 hidden pixels give 3.
    LayOutBar(horizontalBar, false, horizontal, horizontalRect, (w - barWidth + kScrollStep - 1) / kScrollStep, show);
    qvRect verticalRect;
    verticalRect.SetFromOriginSize(W - kBarThickness, 0, kBarThickness, barHeight);
    LayOutBar(verticalBar, true, vertical, verticalRect, (h - barHeight + kScrollStep - 1) / kScrollStep, show);
    if (horizontalBar != nullptr) horizontalBar->Redraw();
    if (verticalBar != nullptr) verticalBar->Redraw();
    if (!show) return;

    const int32_t horizontalValue = horizontal && horizontalBar != nullptr ? horizontalBar->GetPosition() : 0;
    const int32_t verticalValue = vertical && verticalBar != nullptr ? verticalBar->GetPosition() : 0;
    qvRect childRect;
    // The child grows by as much as it shifts, so its right and bottom edges stay at the visible
    // area's edges. With a step of 10, position 3 and a visible width of 100, it starts at -30 and
    // is 130 wide.
    childRect.SetFromOriginSize(-kScrollStep * horizontalValue, -kScrollStep * verticalValue,
                                barWidth + kScrollStep * horizontalValue, barHeight + kScrollStep * verticalValue);
    child->SetFrame(childRect);
    qvEvent sizeEvent;
    child->OnSize(sizeEvent);
}

void qvPanel::UpdateLayout() {
    qvRect current;
    GetFrame(current);
    SetFrameAndLayout(current, !IsHidden());
    if (child != nullptr) child->RequestRedraw();
}

void qvPanel::ScrollToOrigin() {
    if (horizontalBar != nullptr) horizontalBar->SetPosition(0);
    if (verticalBar != nullptr) verticalBar->SetPosition(0);
}

bool qvPanel::HandleEvent(qvEvent& event) {
    qvScrollbar* bar = event.id == kHorizontalBarId ? horizontalBar.get()
                       : event.id == kVerticalBarId ? verticalBar.get()
                                                    : nullptr;
    // The range test relies on the scroll kinds lying together between kScrollLineDown and
    // kScrollThumb.
    if (bar == nullptr || event.kind < qvEvent::kScrollLineDown || event.kind > qvEvent::kScrollThumb) return true;
    switch (event.kind) {
    case qvEvent::kScrollLineDown:
        bar->ScrollBy(1);
        break;
    case qvEvent::kScrollLineUp:
        bar->ScrollBy(-1);
        break;
    case qvEvent::kScrollPageDown:
        bar->ScrollByPages(1);
        break;
    case qvEvent::kScrollPageUp:
        bar->ScrollByPages(-1);
        break;
    default:
        bar->SetPosition(event.value);
        break;
    }
    // The bar has to move first, because the layout reads its position to place the child.
    UpdateLayout();
    Show();
    return true;
}

bool qvPanel::OnWheel(float dx, float dy) {
    if (horizontalBar != nullptr) horizontalBar->ScrollBy(static_cast<int32_t>(dx));
    if (verticalBar != nullptr) verticalBar->ScrollBy(static_cast<int32_t>(dy));
    if (horizontalBar == nullptr && verticalBar == nullptr) return false;
    UpdateLayout();
    Show();
    return true;
}

bool qvPanel::Draw(qvEvent&) {
    if (IsWindowless() || nativeWindow == nullptr) return true;
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return true;
    const qvBrush brush(GetBackgroundColor() != nullptr ? *GetBackgroundColor() : qvColor(1));
    const int32_t W = frame.GetWidth();
    const int32_t H = frame.GetHeight();
    if (child == nullptr || child->IsHidden()) {
        device.FillRect(qvRect(0, 0, W, H), brush);
    } else if (horizontalBar != nullptr && verticalBar != nullptr && !horizontalBar->IsHidden() &&
               !verticalBar->IsHidden()) {
        // With both bars shown, each stops short of the other, leaving this corner square that
        // neither of them covers.
        device.FillRect(qvRect(W - kBarThickness, H - kBarThickness, W, H), brush);
    }
    return true;
}
