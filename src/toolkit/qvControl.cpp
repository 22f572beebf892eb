/*
 * Moves the keyboard focus along a window's tab order and turns a control's mouse input into
 * notices to its parent. A press captures the mouse and highlights the control, moves keep the
 * highlight in step with the pointer, and the release reports a click if the highlight still
 * stands. The tab order holds plain pointers, so a control takes itself out of its parent's list
 * when destroyed. Pictures shared by number live in one list until they are released together.
 */
#include "toolkit/qvControl.h"

#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include <algorithm>
#include <cstdio>
#include <memory>

qvTabbedWindow::qvTabbedWindow(const qvRect& frame, qvWindow* parent, const char* title, bool visible, bool popup,
                               bool mdiChild, bool windowless, bool resizable)
    : qvWindow(frame, parent, title, visible, popup, mdiChild, windowless, resizable) {}

void qvTabbedWindow::RemoveFromTabOrder(qvControl* control) {
    auto it = std::find(tabOrder.begin(), tabOrder.end(), control);
    if (it != tabOrder.end()) tabOrder.erase(it);
}

int32_t qvTabbedWindow::AddToTabOrder(qvControl* control) {
    if (control == nullptr) return -1;
    // Compares ids, not pointers: another control with the same pair is refused too, while a match
    // in one id alone is let in.
    for (qvControl* listed : tabOrder)
        if (listed->GetId() == control->GetId() && listed->GetSecondaryId() == control->GetSecondaryId()) return -1;
    tabOrder.push_back(control);
    return 0;
}

static bool CanTakeFocus(qvControl* control) { return !control->IsHidden() && !control->IsDisabled(); }

bool qvTabbedWindow::HandleEvent(qvEvent& event) {
    if (event.value != qvControl::kTabValue) return false;
    bool foundSource = false;
    const auto count = static_cast<int32_t>(tabOrder.size());
    for (int32_t source = 0; source < count; ++source) {
        qvControl* control = tabOrder[static_cast<size_t>(source)];
        if (!CanTakeFocus(control) || (control->GetId() != event.id && control->GetSecondaryId() != event.id))
            continue;
        foundSource = true;
        // Offer the focus from the source on, wrapping, until one takes it or the search is
        // back at the source.
        int32_t index = source;
        // The source is the first candidate, so the search passes a control able to take the focus
        // only when its accept method returns false.
        do {
            qvControl* candidate = tabOrder[static_cast<size_t>(index)];
            if (CanTakeFocus(candidate) &&
                (event.shift ? candidate->AcceptFocusBackward() : candidate->AcceptFocusForward()))
                break;
            // Adding count keeps the backward step from going negative: with 3 controls, stepping
            // back from 0 gives (0 + 3 - 1) % 3 = 2.
            index = event.shift ? (index + count - 1) % count : (index + 1) % count;
        } while (index != source);
    }
    return foundSource;
}

qvControl::qvControl(const qvRect& frame, qvWindow* parent, const char* title, int32_t id)
    : qvTabbedWindow(frame, parent, title, true, false, false, false, false), controlId(id) {}

qvControl::~qvControl() {
    // The cast gives null for a missing parent or one without a tab order, and nothing is removed
    // then.
    if (auto* tabbed = dynamic_cast<qvTabbedWindow*>(GetParent())) tabbed->RemoveFromTabOrder(this);
}

void qvControl::Init() {
    qvTabbedWindow::Init();
    pressed = hoverNotify = hovering = auxFlag = disabled = highlighted = hoverRedraw = suppressClick = false;
    hoverMessage[0] = '\0';
}

void qvControl::Disable() {
    disabled = true;
    Redraw();
}

void qvControl::Enable() {
    disabled = false;
    Redraw();
}

bool qvControl::AcceptFocusForward() {
    SetKeyboardFocus(false);
    return true;
}

bool qvControl::AcceptFocusBackward() {
    SetKeyboardFocus(false);
    return true;
}

void qvControl::SetHoverMessage(const char* text) {
    // Cuts the text to 255 characters and its terminator. An empty text still turns the notices
    // on; only null turns them off.
    std::snprintf(hoverMessage, sizeof hoverMessage, "%s", text != nullptr ? text : "");
    hoverNotify = text != nullptr;
}

void qvControl::NotifyParent(int32_t value, int32_t kind) {
    if (disabled || parent == nullptr) return;
    parent->PostNotify(controlId, value, kind);
}

bool qvControl::HitTest(const qvPoint& point) {
    qvRect rect;
    if (IsWindowless()) {
        GetBoundsInTopWindow(rect, true);
    } else {
        GetLocalBounds(rect);
        // A native control gets points relative to its own window, so the rectangle must start at
        // 0, 0.
        rect.MoveToOrigin();
    }
    if (!rect.ContainsPoint(point)) return false;
    if (IsWindowless() || nativeWindow == nullptr) return true;
    // Windows answers the window itself when no child lies at the point; another handle means a
    // child covers it. Disabled and hidden children are passed over.
    return ChildWindowFromPointEx(nativeWindow, POINT{point.x, point.y}, CWP_SKIPDISABLED | CWP_SKIPINVISIBLE) ==
           nativeWindow;
}

bool qvControl::OnMouseDown(qvEvent&) {
    SetKeyboardFocusTo(this);
    pressed = true;
    highlighted = true;
    CaptureMouse();
    Redraw();
    return false;
}

bool qvControl::OnMouseUp(qvEvent&) {
    // Read before it is cleared: dragging off the control drops the highlight through OnLeave, so
    // a release outside reports no click.
    const bool wasHighlighted = highlighted;
    ReleaseMouse();
    highlighted = false;
    pressed = false;
    Redraw();
    // Told last, once the capture and the pressed state are gone, so the parent's answer finds the
    // control at rest.
    if (wasHighlighted && !suppressClick) NotifyParent(kClick, qvEvent::kOther);
    return false;
}

bool qvControl::OnDoubleClick(qvEvent& event) {
    NotifyParent(kDoubleClickValue, qvEvent::kOther);
    // Runs the release path as well, so a highlighted control tells the double click and then a
    // click, unless clicks are suppressed.
    OnMouseUp(event);
    return false;
}

bool qvControl::OnMouseMove(qvEvent& event) {
    const bool inside = HitTest(event.position);
    if (hoverNotify) {
        if (inside && !hovering) {
            hovering = true;
            highlighted = true;
            // The capture keeps moves coming after the pointer has left, which is how the leave
            // below is noticed.
            CaptureMouse();
            NotifyParent(kHoverValue, qvEvent::kOther);
        } else if (!inside && hovering) {
            hovering = false;
            ReleaseMouse();
            // Enter and leave send the same value; `hovering`, set before the notice, tells them
            // apart.
            NotifyParent(kHoverValue, qvEvent::kOther);
        }
    }
    bool coveredByOther = false;
    if (IsWindowless()) {
        qvWindow* top = GetTopWindow();
        qvWindow* under = top != nullptr ? top->ChildAtPoint(event.position.x, event.position.y) : nullptr;
        coveredByOther = under != nullptr && under != this;
    }
    if (inside && !coveredByOther && !highlighted) {
        highlighted = true;
        OnEnter(event.position);
    } else if ((!inside || coveredByOther) && highlighted) {
        // OnLeave itself clears the highlight. An override that does not would be called again on
        // each further move outside.
        OnLeave(event.position);
    }
    return false;
}

void qvControl::OnEnter(const qvPoint&) {
    if (hoverRedraw) Redraw();
}

void qvControl::OnLeave(const qvPoint&) {
    highlighted = false;
    if (hoverRedraw) Redraw();
}

static std::vector<std::unique_ptr<qvPicture>>& SharedPictures() {
    static std::vector<std::unique_ptr<qvPicture>> pictures;
    return pictures;
}

qvPicture* GetSharedPicture(int32_t number) {
    if (number < 0) return nullptr;
    auto& pictures = SharedPictures();
    // Asking for number 5 in an empty list makes six slots, five of them null. Growing moves only
    // the owning pointers, so pictures handed out earlier stay where they are.
    if (pictures.size() <= static_cast<size_t>(number)) pictures.resize(static_cast<size_t>(number) + 1);
    auto& slot = pictures[static_cast<size_t>(number)];
    if (slot == nullptr) slot = std::make_unique<qvPicture>(number);
    return slot.get();
}

void ReleaseSharedPictures() {
    // Destroys the pictures, so pointers got from GetSharedPicture must not be used afterwards; a
    // later request makes a new one.
    SharedPictures().clear();
    SharedPictures().shrink_to_fit();
}
