#pragma once

#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvWindow.h"

#include "platform/win/WindowInput.h"
#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolbtest {

/// One event as a window heard it.
struct HeardEvent {
    std::string window;
    std::string what;  // the operation called
    int32_t kind = 0;
    int32_t keyCode = 0;
    int32_t id = 0;
    int32_t value = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool shift = false;
    bool operator==(const HeardEvent&) const = default;
};

/// Everything the logging windows heard, in order.
std::vector<HeardEvent>& HeardEvents();

/// A control that logs the operations it is called with (and otherwise behaves as the base).
class LoggingControl : public qvControl {
public:
    LoggingControl(const qvRect& frame, qvWindow* parent, const char* name, int32_t id, bool acceptsFocus = true)
        : qvControl(frame, parent, name, id), name(name), acceptsFocus(acceptsFocus) {}

    bool HandleEvent(qvEvent& e) override;
    bool OnMouseDown(qvEvent& e) override;
    bool OnMouseUp(qvEvent& e) override;
    bool OnDoubleClick(qvEvent& e) override;
    bool OnKeyDown(qvEvent& e) override;
    bool OnWheel(float dx, float dy) override;
    void OnSetFocus() override { Log("SetFocus", nullptr); }
    void OnKillFocus() override { Log("KillFocus", nullptr); }
    bool AcceptFocusForward() override;
    bool AcceptFocusBackward() override;
    bool Draw(qvEvent&) override {
        ++draws;
        return false;
    }

    std::string name;
    bool acceptsFocus;
    int draws = 0;

private:
    void Log(const char* what, const qvEvent* e);
};

/// A window system of its own for each test: windows, queue, input, alerts and the clock
/// start clean; the clock is frozen.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    /// Dispatches every waiting message as the main loop would (translate, dispatch).
    static void PumpAll();
};

}  // namespace tolbtest
