#include "platform/win/WindowPresentation.h"

#include "platform/Win32Screen.h"
#include "platform/win/WindowInput.h"
#include "platform/win/internal/WindowRecord.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

using win::detail::Live;

namespace {

// Shows each visible top-level window as an SDL window of its client area's size and turns
// SDL's mouse and keyboard events into the window system's input.
class SdlPresenter : public WindowPresenter {
public:
    ~SdlPresenter() override {
        for (auto& [window, screen] : screens) SDL_DestroyWindow(screen);
        screens.clear();
    }

    void TopWindowChanged(HWND window, WindowChange change) override {
        SDL_Window* screen = ScreenOf(window);
        switch (change) {
        case WindowChange::Shown:
            if (screen == nullptr) screen = Make(window);
            if (screen != nullptr) SDL_ShowWindow(screen);
            break;
        case WindowChange::Hidden:
            if (screen != nullptr) SDL_HideWindow(screen);
            break;
        case WindowChange::Moved:
            if (screen != nullptr) Place(window, screen);
            break;
        case WindowChange::Raised:
            // The active window takes the display's keyboard too: without a window manager
            // the keyboard of a closed dialog goes nowhere, and no key would reach the
            // window that is active again.
            if (screen != nullptr) {
                SDL_RaiseWindow(screen);
                if (window->style & WS_VISIBLE) SDL_SetWindowInputFocus(screen);
            }
            break;
        case WindowChange::Retitled:
            if (screen != nullptr) SDL_SetWindowTitle(screen, window->text.c_str());
            break;
        case WindowChange::Destroyed:
            if (screen != nullptr) SDL_DestroyWindow(screen);
            screens.erase(window);
            break;
        }
    }

    void PresentPixels(HWND window, const uint32_t* pixels, int width, int height) override {
        SDL_Window* screen = ScreenOf(window);
        if (screen == nullptr) return;
        SDL_Surface* surface = SDL_GetWindowSurface(screen);
        if (surface == nullptr || SDL_LockSurface(surface) != 0) return;
        // The window's pixels are 0x00RRGGBB like SDL's RGB888; other formats convert.
        const int rows = std::min(height, surface->h);
        const int columns = std::min(width, surface->w);
        for (int y = 0; y < rows; ++y) {
            auto* out = reinterpret_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
            const uint32_t* in = pixels + static_cast<ptrdiff_t>(y) * width;
            if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
                std::memcpy(out, in, static_cast<size_t>(columns) * 4u);
                continue;
            }
            for (int x = 0; x < columns; ++x) {
                const uint32_t p = in[x];
                const uint32_t mapped = SDL_MapRGB(surface->format, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
                std::memcpy(out + x * surface->format->BytesPerPixel, &mapped, surface->format->BytesPerPixel);
            }
        }
        SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(screen);
    }

    // A key is fed in only once the keys before it were handled: the window reads the
    // modifiers as they are held when it handles a key, and scripted input sends a whole
    // chord (modifier down, key, modifier up) in one batch. Other events keep flowing, so
    // that a loop that waits for the mouse is never starved.
    void PumpInput() override {
        SDL_PumpEvents();
        SDL_Event event;
        for (;;) {
            const bool keyWaiting = win::detail::KeyMessageWaiting();
            if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, keyWaiting ? SDL_KEYDOWN - 1 : SDL_LASTEVENT) <= 0 &&
                (!keyWaiting || SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYMAPCHANGED + 1, SDL_LASTEVENT) <= 0))
                break;
            Handle(event);
        }
    }

    uint32_t IdOf(HWND window) {
        SDL_Window* screen = ScreenOf(window);
        return screen != nullptr ? SDL_GetWindowID(screen) : 0;
    }

private:
    SDL_Window* ScreenOf(HWND window) {
        auto it = screens.find(window);
        return it != screens.end() ? it->second : nullptr;
    }

    HWND WindowOf(uint32_t id) {
        for (auto& [window, screen] : screens)
            if (SDL_GetWindowID(screen) == id) return Live(window);
        return nullptr;
    }

    SDL_Window* Make(HWND window) {
        RECT client;
        GetClientRect(window, &client);
        const POINT origin = win::detail::ClientOriginOnScreen(*window);
        const Uint32 flags = (window->style & WS_THICKFRAME) ? Uint32(SDL_WINDOW_RESIZABLE) : 0u;
        SDL_Window* screen = SDL_CreateWindow(window->text.c_str(), origin.x, origin.y, std::max<int>(1, client.right),
                                              std::max<int>(1, client.bottom), flags | SDL_WINDOW_HIDDEN);
        if (screen == nullptr) return nullptr;
        screens[window] = screen;
        window->presentPending = true;
        return screen;
    }

    static void Place(HWND window, SDL_Window* screen) {
        RECT client;
        GetClientRect(window, &client);
        const POINT origin = win::detail::ClientOriginOnScreen(*window);
        SDL_SetWindowPosition(screen, origin.x, origin.y);
        SDL_SetWindowSize(screen, std::max<int>(1, client.right), std::max<int>(1, client.bottom));
        window->presentPending = true;
    }

    // The screen point of a point in an SDL window (the window's client area).
    POINT ScreenPoint(HWND window, int x, int y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_MOUSEMOTION:
            if (HWND w = WindowOf(event.motion.windowID)) {
                const POINT p = ScreenPoint(w, event.motion.x, event.motion.y);
                SimulateMouse(MouseAction::Move, p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (HWND w = WindowOf(event.button.windowID)) {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                const POINT p = ScreenPoint(w, event.button.x, event.button.y);
                if (event.button.button == SDL_BUTTON_LEFT)
                    SimulateMouse(down ? MouseAction::LeftDown : MouseAction::LeftUp, p.x, p.y);
                else if (event.button.button == SDL_BUTTON_RIGHT)
                    SimulateMouse(down ? MouseAction::RightDown : MouseAction::RightUp, p.x, p.y);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.y != 0) SimulateWheel(event.wheel.y * WHEEL_DELTA);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (const int key = VirtualKeyOf(event.key.keysym.sym); key != 0)
                SimulateKey(key, event.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            HandleTextInput(event.text.text);
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        default:
            break;
        }
    }

    // Plain ASCII comes through the keys (their WM_CHAR); other text (accented letters of
    // the keyboard's layout, an input method's composition) comes as the input method's
    // result, in UTF-16 units (characters beyond U+FFFF as their surrogate pairs).
    static void HandleTextInput(const char* utf8) {
        std::u16string units;
        bool beyondAscii = false;
        for (size_t i = 0; utf8[i] != '\0';) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            size_t k = 1;
            for (; k < length && (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80; ++k)
                code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            i += k;
            if (k != length) continue;  // a cut sequence is dropped
            beyondAscii = beyondAscii || code >= 0x80;
            if (code >= 0x10000) {
                units += char16_t(0xD800 + ((code - 0x10000) >> 10));
                units += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                units += char16_t(code);
            }
        }
        if (beyondAscii) SimulateTextInput(units);
    }

    void HandleWindowEvent(const SDL_WindowEvent& event) {
        HWND w = WindowOf(event.windowID);
        if (w == nullptr) return;
        switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            PostMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The person resized the screen window: the window's client area follows.
            RECT client;
            GetClientRect(w, &client);
            const int dx = event.data1 - client.right;
            const int dy = event.data2 - client.bottom;
            if (dx != 0 || dy != 0)
                SetWindowPos(w, nullptr, 0, 0, (w->rect.right - w->rect.left) + dx, (w->rect.bottom - w->rect.top) + dy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            w->presentPending = true;
            break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            w->presentPending = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // A window disabled under a modal dialog never becomes active, as on Windows. Its
            // focus events are echoes of the activations that handed the display's keyboard
            // to it and then to the dialog, arriving late: taking them would hand the keyboard
            // back and forth between the two for good, with neither painted nor answering.
            if (GetActiveWindow() != w && IsWindowEnabled(w)) SetActiveWindow(w);
            break;
        default:
            break;
        }
    }

    static int VirtualKeyOf(SDL_Keycode key) {
        if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
        if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
        if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
        if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
        switch (key) {
        case SDLK_KP_0:
            return VK_NUMPAD0;
        case SDLK_TAB:
            return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return VK_RETURN;
        case SDLK_ESCAPE:
            return VK_ESCAPE;
        case SDLK_BACKSPACE:
            return VK_BACK;
        case SDLK_SPACE:
            return VK_SPACE;
        case SDLK_DELETE:
            return VK_DELETE;
        case SDLK_LEFT:
            return VK_LEFT;
        case SDLK_RIGHT:
            return VK_RIGHT;
        case SDLK_UP:
            return VK_UP;
        case SDLK_DOWN:
            return VK_DOWN;
        case SDLK_HOME:
            return VK_HOME;
        case SDLK_END:
            return VK_END;
        case SDLK_PAGEUP:
            return VK_PRIOR;
        case SDLK_PAGEDOWN:
            return VK_NEXT;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return VK_MENU;
        case SDLK_CAPSLOCK:
            return VK_CAPITAL;
        case SDLK_KP_MULTIPLY:
            return VK_MULTIPLY;
        case SDLK_KP_PLUS:
            return VK_ADD;
        case SDLK_KP_MINUS:
            return VK_SUBTRACT;
        case SDLK_KP_PERIOD:
            return VK_DECIMAL;
        case SDLK_KP_DIVIDE:
            return VK_DIVIDE;
        case SDLK_MINUS:
            return VK_OEM_MINUS;
        case SDLK_PERIOD:
            return VK_OEM_PERIOD;
        case SDLK_COMMA:
            return VK_OEM_COMMA;
        case SDLK_SEMICOLON:
            return VK_OEM_1;
        case SDLK_EQUALS:
            return VK_OEM_PLUS;
        case SDLK_SLASH:
            return VK_OEM_2;
        case SDLK_BACKQUOTE:
            return VK_OEM_3;
        case SDLK_LEFTBRACKET:
            return VK_OEM_4;
        case SDLK_BACKSLASH:
            return VK_OEM_5;
        case SDLK_RIGHTBRACKET:
            return VK_OEM_6;
        case SDLK_QUOTE:
            return VK_OEM_7;
        default:
            return 0;
        }
    }

    std::map<HWND, SDL_Window*> screens;
};

std::unique_ptr<SdlPresenter> sdlPresenter;
// The screen size in force before the presentation took the display's.
std::pair<int, int> savedScreenSize;

}  // namespace

static bool HasEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool StartScreenPresentation(const char* videoDriver, std::string* outError) {
    if (sdlPresenter != nullptr) return true;
    const bool driverChosen = videoDriver != nullptr || HasEnvironment("SDL_VIDEODRIVER");
    // Left to itself SDL falls back to a driver that shows nothing, and the window would run
    // where nobody sees it; its probes of absent displays print their own complaints.
    if (!driverChosen && !HasEnvironment("DISPLAY") && !HasEnvironment("WAYLAND_DISPLAY")) {
        if (outError != nullptr) *outError = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    if (videoDriver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver);
    // SDL's own SIGINT and SIGTERM handlers only queue a quit event, which no window here
    // asks for: with them a signal would never end the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Left to itself SDL presents a window's surface through an OpenGL renderer of its own
    // (GLX on X11), whose context stays current on this thread: the scene views' EGL
    // contexts then cannot be made current, and every view stays blank. The display's own
    // framebuffer (XShm on X11) needs no context, whatever the environment asks for.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (outError != nullptr) *outError = SDL_GetError();
        return false;
    }
    const char* chosen = SDL_GetCurrentVideoDriver();
    const bool showsNothing =
        chosen != nullptr && (std::strcmp(chosen, "offscreen") == 0 || std::strcmp(chosen, "dummy") == 0);
    if (!driverChosen && showsNothing) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (outError != nullptr) *outError = "no display could be opened";
        return false;
    }
    // Windows are placed, sized and centred on the display there is; a driver without one
    // keeps the usual screen.
    savedScreenSize = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SDL_DisplayMode mode;
    if (!showsNothing && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        SetHeadlessScreenSize(mode.w, mode.h);
    sdlPresenter = std::make_unique<SdlPresenter>();
    SetWindowPresenter(sdlPresenter.get());
    for (HWND top : win::detail::ThreadTopLevelWindows())
        if (top->style & WS_VISIBLE) sdlPresenter->TopWindowChanged(top, WindowChange::Shown);
    return true;
}

void StopScreenPresentation() {
    if (sdlPresenter == nullptr) return;
    if (GetWindowPresenter() == sdlPresenter.get()) SetWindowPresenter(nullptr);
    sdlPresenter.reset();
    SetHeadlessScreenSize(savedScreenSize.first, savedScreenSize.second);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

uint32_t ScreenWindowIdOf(HWND window) {
    return sdlPresenter != nullptr && Live(window) != nullptr ? sdlPresenter->IdOf(window) : 0;
}
