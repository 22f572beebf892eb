#include "WindowTestSupport.h"

#include "platform/win/WindowPresentation.h"

#include <SDL2/SDL.h>

#include <string>

using tolbtest::HeardEvent;
using tolbtest::HeardEvents;

namespace {

class ScreenPresentation : public tolbtest::WindowTest {
protected:
    void TearDown() override {
        StopScreenPresentation();
        WindowTest::TearDown();
    }
};

// SDL's display-less "dummy" driver stands in for a display: the window and its framebuffer
// are real to SDL, and a click pushed into SDL's event queue reaches the toolkit as its own
// event. (SDL's "offscreen" driver serves as well, but it loads EGL, whose driver leaves
// allocations behind that the leak checker reports.)
TEST_F(ScreenPresentation, ClickThroughSdlArrivesAsTheToolkitsEvent) {
    std::string error;
    ASSERT_TRUE(StartScreenPresentation("dummy", &error)) << error;
    qvTabbedWindow top(qvRect(100, 100, 400, 300), nullptr, "On screen", true, true);
    top.Create();
    tolbtest::LoggingControl button(qvRect(20, 30, 120, 60), &top, "button", 77);
    button.Create();
    PumpAll();
    const uint32_t id = ScreenWindowIdOf(top.GetNativeHandle());
    ASSERT_NE(id, 0u);
    SDL_Window* screen = SDL_GetWindowFromID(id);
    ASSERT_NE(screen, nullptr);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(screen, &width, &height);
    EXPECT_EQ(width, 300);  // the client area
    EXPECT_EQ(height, 200);
    EXPECT_STREQ(SDL_GetWindowTitle(screen), "On screen");

    HeardEvents().clear();
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = 25;
        event.button.y = 35;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        PumpAll();
    }
    std::vector<std::string> heard;
    for (const HeardEvent& h : HeardEvents()) {
        if (h.what != "MouseDown" && h.what != "MouseUp") continue;
        heard.push_back(h.what);
        EXPECT_EQ(h.x, 5);  // in the control's own coordinates
        EXPECT_EQ(h.y, 5);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"MouseDown", "MouseUp"}));

    // Closing the screen window asks the window to close.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    MSG m;
    bool sawClose = false;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_SYSCOMMAND && m.wParam == SC_CLOSE) sawClose = true;
        if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
    }
    EXPECT_TRUE(sawClose);
}

}  // namespace
