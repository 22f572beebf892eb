/*
 * Gives control tests a recording top window and mouse helpers that take a control's local
 * coordinates. A helper turns the point into screen coordinates, simulates the input and empties
 * the message queue, so its effects and notices are in place when it returns. Click and Drag also
 * move the frozen clock on; Press, MoveTo and Release do not.
 */
#pragma once

#include "toolkit/WindowTestSupport.h"

#include <memory>
#include <utility>
#include <vector>

namespace tolbtest {

/// A top window that records the notifications its controls send (id, value, kind).
class NotifyRecorder : public qvTabbedWindow {
public:
    struct Notice {
        int32_t id = 0;
        int32_t value = 0;
        bool operator==(const Notice&) const = default;
    };
    using qvTabbedWindow::qvTabbedWindow;
    // Recorded before the base handles the event, so the notice is kept whatever the base returns.
    // kinds grows in step with notices, but the indexes match just until a test clears notices
    // alone.
    bool HandleEvent(qvEvent& e) override {
        notices.push_back({e.id, e.value});
        kinds.push_back(e.kind);
        return qvTabbedWindow::HandleEvent(e);
    }
    std::vector<int32_t> Values() const {
        std::vector<int32_t> out;
        for (const Notice& n : notices) out.push_back(n.value);
        return out;
    }
    std::vector<Notice> notices;
    std::vector<int32_t> kinds;
};

/// A window system with one top window (400 x 300) that records its children's notices, and
/// scripted mouse input at a control's local coordinates.
class ControlsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        top = std::make_unique<NotifyRecorder>(qvRect(0, 0, 640, 480), nullptr, "Controls", true, true);
        top->Create();
        PumpAll();
    }
    void TearDown() override {
        // The window is destroyed while its window system still stands, before the base resets it.
        top.reset();
        WindowTest::TearDown();
    }
    static POINT ScreenPoint(qvWindow& control, int x, int y) {
        POINT p{x, y};
        ClientToScreen(control.GetNativeHandle(), &p);
        return p;
    }
    void Mouse(MouseAction action, qvWindow& control, int x, int y) {
        const POINT p = ScreenPoint(control, x, y);
        SimulateMouse(action, p.x, p.y);
        PumpAll();
    }
    void Press(qvWindow& control, int x, int y) { Mouse(MouseAction::LeftDown, control, x, y); }
    void MoveTo(qvWindow& control, int x, int y) { Mouse(MouseAction::Move, control, x, y); }
    void Release(qvWindow& control, int x, int y) { Mouse(MouseAction::LeftUp, control, x, y); }
    void Click(qvWindow& control, int x, int y) {
        Press(control, x, y);
        Release(control, x, y);
        // Clicks further apart than the double-click time.
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
    }
    // The path needs at least one point: the first is pressed, the others are moved to, and the
    // last is also where the button is released. {{5, 5}, {9, 9}} gives a press at 5, then a move
    // and a release at 9.
    void Drag(qvWindow& control, std::initializer_list<std::pair<int, int>> path) {
        auto it = path.begin();
        Press(control, it->first, it->second);
        std::pair<int, int> last = *it;
        for (++it; it != path.end(); ++it) {
            MoveTo(control, it->first, it->second);
            last = *it;
        }
        Release(control, last.first, last.second);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
    }
    std::vector<int32_t> Values() const { return top->Values(); }

    std::unique_ptr<NotifyRecorder> top;
};

}  // namespace tolbtest
