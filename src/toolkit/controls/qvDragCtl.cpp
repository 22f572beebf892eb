/*
 * Turns mouse presses, moves and releases into a drag from one control to the windows under the
 * pointer. A press records the start and publishes the payload; qualifying moves tell targets
 * about entering, leaving and hovering and redraw the outline; the release either drops or falls
 * back to the base click. The payload and the current source are globals, so one drag is tracked
 * at a time. Windows are held through qvWindowRef because handlers may destroy them.
 */
#include "toolkit/controls/qvDragCtl.h"

#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"

#include <cmath>
#include <cstdlib>

void* CurrentDragData = nullptr;

static qvDragCtl* dragSource = nullptr;
static bool showOutline = true;

qvDragCtl* CurrentDragSource() { return dragSource; }

void HideDragOutline() { showOutline = false; }

// Target operations run with the source published for them.
template <typename Call>
static auto WithSource(qvDragCtl* source, Call call) {
    // Restoring the earlier source instead of null keeps an outer call's source valid when target
    // operations nest.
    qvDragCtl* previous = dragSource;
    dragSource = source;
    auto result = call();
    dragSource = previous;
    return result;
}

qvDragCtl::qvDragCtl(const qvRect& frame, qvWindow* parent, const char* title, int32_t id, int32_t kind)
    : qvControl(frame, parent, title, id), dragKind(kind) {}

qvDragCtl::~qvDragCtl() {
    // A source destroyed inside a target's operation must not stay published as a dangling
    // pointer.
    if (dragSource == this) dragSource = nullptr;
}

void qvDragCtl::ResetDrag() {
    currentTarget.Reset();
    dragging = false;
    targetAccepts = false;
    outlineShown = false;
}

bool qvDragCtl::OnMouseDown(qvEvent& event) {
    altAtPress = event.alt;
    CurrentDragData = DragData();
    pressX = event.position.x;
    pressY = event.position.y;
    moved = false;
    rowStep = 0;
    return qvControl::OnMouseDown(event);
}

bool qvDragCtl::OnMouseMove(qvEvent& event) {
    if (!moved && (event.position.x != pressX || event.position.y != pressY)) moved = true;
    if (IsMouseDown() && IsAutoRepeatMouse()) {
        qvRect local;
        GetLocalBounds(local);
        const int32_t height = local.GetHeight();
        if (height > 0) {
            double q = static_cast<double>(event.position.y) / height;
            // Truncation rounds toward zero, so negative positions are shifted by one to keep them
            // out of step 0. At height 20, y = 10 gives 0, y = 25 gives 1 and y = -1 gives -1.05,
            // hence -1.
            if (q < 0.0) q -= 1.0;
            const int32_t step = static_cast<int32_t>(q);
            if (step != rowStep) {
                // Step 0 is stored but not reported, so leaving the row again in the same
                // direction notifies again.
                rowStep = step;
                if (step != 0) NotifyParent(step, qvEvent::kOther);
            }
        }
    }
    if (!(moved && IsMouseDown() && dragKind != 0 && (CanDrag() || CurrentDragData != nullptr)))
        return qvControl::OnMouseMove(event);

    qvRect bounds;
    GetBoundsInTopWindow(bounds, false);
    // The old outline is erased by drawing it a second time, so this must come before dragPoint
    // changes and before a target repaints.
    if (dragging && outlineShown) {
        DrawDragFeedback();
        outlineShown = false;
    }
    qvWindow* top = GetTopWindow();
    qvWindow* target = top != nullptr ? top->ChildAtPoint(bounds.left + event.position.x, bounds.top + event.position.y)
                                      : nullptr;
    if (target == nullptr) target = top;
    qvEvent copy = event;
    if (target != nullptr) MapPointToWindow(copy.position, target);
    // Reset on each move: a target that draws its own feedback has to call HideDragOutline in
    // every OnDragOver.
    showOutline = true;
    // A target destroyed since the last move left nothing to tell; its successor is entered.
    if (!(currentTarget == target)) {
        if (qvWindow* left = currentTarget.Get(); left != nullptr && targetAccepts) {
            qvEvent leave = event;
            MapPointToWindow(leave.position, left);
            WithSource(this, [&] { return left->OnDragLeave(leave); });
        }
        currentTarget.Reset(target);
        targetAccepts = target != nullptr && WithSource(this, [&] { return target->OnDragEnter(copy); });
    }
    if (qvWindow* over = currentTarget.Get(); targetAccepts && over != nullptr)
        WithSource(this, [&] { return over->OnDragOver(copy); });
    dragPoint = event.position;
    dragging = true;
    if (showOutline) {
        outlineShown = true;
        DrawDragFeedback();
    }
    return true;
}

bool qvDragCtl::OnMouseUp(qvEvent& event) {
    if (dragKind == 0 || (!CanDrag() && CurrentDragData == nullptr)) {
        CurrentDragData = nullptr;
        return qvControl::OnMouseUp(event);
    }
    if (dragging && outlineShown) DrawDragFeedback();
    // Each axis is tested alone: a release 4 right and 4 down is no drop, 5 right and 0 down is
    // one.
    const bool far = std::abs(pressX - event.position.x) >= kDropDistance ||
                     std::abs(pressY - event.position.y) >= kDropDistance;
    // What the release tells the source's owner (the drop, or the click) may destroy the
    // target or the source: neither is touched once it is gone.
    const qvWindowRef target(currentTarget.Get());
    const qvWindowRef self(this);
    const bool drops = dragging && far && target && targetAccepts;
    // Set before the base class handles the release, so that a drop is not also reported as a
    // click.
    if (drops) SetSuppressClick(true);
    qvControl::OnMouseUp(event);
    if (!self) {
        CurrentDragData = nullptr;
        return true;
    }
    ResetDrag();
    SetSuppressClick(false);
    // The payload stays published until OnDrop returns, since the target may read it there.
    if (qvWindow* drop = drops ? target.Get() : nullptr) WithSource(this, [&] { return drop->OnDrop(event); });
    CurrentDragData = nullptr;
    return true;
}

bool qvDragCtl::OnDoubleClick(qvEvent&) {
    NotifyParent(kDoubleClickValue, qvEvent::kOther);
    SetSuppressClick(true);
    return true;
}

void qvDragCtl::DrawDragFeedback() {
    qvWindow* top = GetTopWindow();
    if (top == nullptr) return;
    qvDevice device(top, true);
    qvRect local;
    GetLocalBounds(local);
    qvRect own;
    qvRect topBounds;
    GetBoundsInTopWindow(own, false);
    top->GetBoundsInTopWindow(topBounds, false);
    const int32_t w = local.GetWidth();
    const int32_t h = local.GetHeight();
    // Centres the outline on the pointer: with width 40, drag point 10, own left 100 and top
    // window left 0, the left edge is 90.
    const int32_t left = dragPoint.x - w / 2 + own.left - topBounds.left;
    const int32_t topEdge = dragPoint.y - h / 2 + own.top - topBounds.top;
    device.DrawFocusRect(qvRect(left, topEdge, left + w, topEdge + h));
}
