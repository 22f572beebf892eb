/*
 * Turns the calls that logging controls receive into entries of one shared list, and gives each
 * test a freshly reset window system. An entry is written before the base class runs, so calls
 * that the base makes in turn appear after the one that caused them. The list, the headless
 * services and the redraw list outlive a test, so set-up and tear-down clear them between them.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvSwitches.h"
#include "foundation/AttentionMessage.h"

namespace tolbtest {

std::vector<HeardEvent>& HeardEvents() {
    static std::vector<HeardEvent> events;
    return events;
}

void LoggingControl::Log(const char* what, const qvEvent* e) {
    HeardEvent h;
    h.window = name;
    h.what = what;
    if (e != nullptr) {
        h.kind = e->kind;
        h.keyCode = e->keyCode;
        h.id = e->id;
        h.value = e->value;
        h.x = e->position.x;
        h.y = e->position.y;
        h.shift = e->shift;
    }
    HeardEvents().push_back(h);
}

bool LoggingControl::HandleEvent(qvEvent& e) {
    Log("HandleEvent", &e);
    return qvControl::HandleEvent(e);
}

bool LoggingControl::OnMouseDown(qvEvent& e) {
    Log("MouseDown", &e);
    return qvControl::OnMouseDown(e);
}

bool LoggingControl::OnMouseUp(qvEvent& e) {
    Log("MouseUp", &e);
    return qvControl::OnMouseUp(e);
}

bool LoggingControl::OnDoubleClick(qvEvent& e) {
    Log("DoubleClick", &e);
    return qvControl::OnDoubleClick(e);
}

bool LoggingControl::OnKeyDown(qvEvent& e) {
    Log("KeyDown", &e);
    return false;
}

// Fractions are cut towards zero: a dy of 0.75 is logged as 0.
bool LoggingControl::OnWheel(float dx, float dy) {
    HeardEvent h;
    h.window = name;
    h.what = "Wheel";
    h.x = static_cast<int32_t>(dx);
    h.y = static_cast<int32_t>(dy);
    HeardEvents().push_back(h);
    return false;
}

// The offer is logged even when acceptsFocus is false; the base is then not asked.
bool LoggingControl::AcceptFocusForward() {
    Log("OfferedForward", nullptr);
    return acceptsFocus && qvControl::AcceptFocusForward();
}

bool LoggingControl::AcceptFocusBackward() {
    Log("OfferedBackward", nullptr);
    return acceptsFocus && qvControl::AcceptFocusBackward();
}

void WindowTest::SetUp() {
    ResetWindowSystem();
    DefaultHeadlessUIServices().Reset();
    DefaultHeadlessUIServices().SetTickCount(10000);
    SetMessageLoopAccelerators(nullptr, nullptr, nullptr);
    SetShowToolTips(true);
    SetAlertsSuppressed(false);
    HeardEvents().clear();
}

void WindowTest::TearDown() {
    ResetWindowSystem();
    DefaultHeadlessUIServices().Reset();
    RedrawWindowList().clear();
    HeardEvents().clear();
}

// Returns once the queue is empty, so messages posted by the handlers are dispatched too; a
// handler that keeps posting would never let it end.
void WindowTest::PumpAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

}  // namespace tolbtest
