#include "WindowTestSupport.h"

#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <SDL2/SDL.h>

#include <string>
#include <utility>
#include <vector>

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


// What a window heard of the keyboard: each character, and the modifiers held at each key.
struct KeysHeard {
    std::string characters;
    std::vector<std::string> keys;  // "Ctrl+A", "Shift+A", "A"
};
KeysHeard keysHeard;

LRESULT KeyListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR) keysHeard.characters += static_cast<char>(wParam);
    if (message == WM_KEYDOWN && wParam != VK_SHIFT && wParam != VK_CONTROL) {
        std::string key;
        if (GetAsyncKeyState(VK_CONTROL) < 0) key += "Ctrl+";
        if (GetAsyncKeyState(VK_SHIFT) < 0) key += "Shift+";
        keysHeard.keys.push_back(key + static_cast<char>(wParam));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Scripted input (xdotool) reaches SDL as one batch: a chord's modifier goes down and up
// around its key before the window handles any of it. The key and its character still come
// with the modifiers that were held when it was pressed.
TEST_F(ScreenPresentation, AChordSentInOneBatchKeepsItsModifiers) {
    std::string error;
    ASSERT_TRUE(StartScreenPresentation("dummy", &error)) << error;
    WNDCLASSA wc;
    wc.lpfnWndProc = KeyListenerProc;
    wc.lpszClassName = "key listener";
    RegisterClassA(&wc);
    HWND top = CreateWindowExA(0, "key listener", "Keys", WS_OVERLAPPED | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    SetActiveWindow(top);
    SetFocus(top);
    PumpAll();
    const uint32_t id = ScreenWindowIdOf(top);
    ASSERT_NE(id, 0u);
    keysHeard = {};
    const std::pair<SDL_Keycode, bool> strokes[] = {
        {SDLK_LSHIFT, true}, {SDLK_a, true}, {SDLK_a, false}, {SDLK_LSHIFT, false},  // "A"
        {SDLK_b, true},      {SDLK_b, false},                                        // "b"
        {SDLK_LCTRL, true},  {SDLK_a, true}, {SDLK_a, false}, {SDLK_LCTRL, false},   // select all
        {SDLK_c, true},      {SDLK_c, false}};
    for (const auto& [key, down] : strokes) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = id;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    PumpAll();
    EXPECT_EQ(keysHeard.characters, "Ab\x01" "c");
    EXPECT_EQ(keysHeard.keys, (std::vector<std::string>{"Shift+A", "B", "Ctrl+A", "C"}));
}

}  // namespace
