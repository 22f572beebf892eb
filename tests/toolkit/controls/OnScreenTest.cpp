/*
 * Feeds mouse events into SDL's queue and checks that they reach the controls of a window shown
 * through the screen presentation. The presentation starts before the window is created, and the
 * window's SDL id then addresses each event to it. Event positions are relative to that window, so
 * a control's own offset has to be added.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvSlider.h"

#include "platform/win/WindowPresentation.h"

#include <SDL2/SDL.h>

#include <string>

namespace tolbtest {
namespace {

class ControlsOnScreen : public WindowTest {
protected:
    void TearDown() override {
        // Stops the presentation before the base class takes down what it set up.
        StopScreenPresentation();
        WindowTest::TearDown();
    }
    static void PushButton(uint32_t window, Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = window;
        event.button.button = SDL_BUTTON_LEFT;
        // The state has to agree with the event type, as it would in a real SDL event.
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = x;
        event.button.y = y;
        // SDL copies the event into its queue, so a local one is enough.
        SDL_PushEvent(&event);
        PumpAll();
    }
    static void PushMotion(uint32_t window, int x, int y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = window;
        // Marks the left button as held, so the motion counts as part of a drag.
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
        PumpAll();
    }
};

// Controls on a screen window (SDL's display-less driver): a person's clicks and drags
// arrive through SDL and reach the parent as the controls' notices.
TEST_F(ControlsOnScreen, ClicksAndDragsThroughTheScreen) {
    std::string error;
    ASSERT_TRUE(StartScreenPresentation("dummy", &error)) << error;
    NotifyRecorder top(qvRect(100, 100, 400, 200), nullptr, "Controls on screen", true, true);
    top.Create();
    qvCheckbox box(qvRect(10, 10, 150, 30), &top, "Show grid", 7);
    qvSlider slider("", qvRect(10, 50, 210, 80), &top, 8, {.minimum = 0, .maximum = 100, .value = 0});
    PumpAll();
    const uint32_t id = ScreenWindowIdOf(top.GetNativeHandle());
    ASSERT_NE(id, 0u);
    PushButton(id, SDL_MOUSEBUTTONDOWN, 16, 20);
    PushButton(id, SDL_MOUSEBUTTONUP, 16, 20);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(top.Values(), (std::vector<int32_t>{-12345, 0}));
    top.notices.clear();
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    PushButton(id, SDL_MOUSEBUTTONDOWN, 16, 70);  // on the thumb at the track's start
    PushMotion(id, 108, 70);
    PushButton(id, SDL_MOUSEBUTTONUP, 108, 70);
    // 92 pixels, from 16 to 108, cover half the range, so one pixel is about 0.54 and the
    // tolerance allows for one.
    EXPECT_NEAR(slider.GetValue(), 50.0, 0.6);
    ASSERT_FALSE(top.notices.empty());
    EXPECT_EQ(top.notices.front(), (NotifyRecorder::Notice{8, -12345}));
    EXPECT_EQ(top.notices.back(), (NotifyRecorder::Notice{8, 0}));
}

}  // namespace
}  // namespace tolbtest
