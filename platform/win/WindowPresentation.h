#pragma once

#include "platform/win/Win32Windows.h"

#include <cstdint>
#include <string>
#include <vector>

// How top-level windows reach a person. Without a presenter (the default: tests, CI, the
// host's custom UI) windows live only in memory. A presenter shows every visible top-level
// window, is told when one changes, gets its pixels after painting and turns its own input
// events into the window system's input (WindowInput.h).

enum class WindowChange { Shown, Hidden, Moved, Raised, Retitled, Destroyed };

class WindowPresenter {
public:
    virtual ~WindowPresenter() = default;
    virtual void TopWindowChanged(HWND window, WindowChange change) = 0;
    /// The top-level window's client pixels changed; `pixels` are 0x00RRGGBB rows from the
    /// top, `width` pixels each, valid for the call.
    virtual void PresentPixels(HWND window, const uint32_t* pixels, int width, int height) = 0;
    /// Turns the input that arrived since the last call into window-system input (closing a
    /// screen window asks its window to close).
    virtual void PumpInput() = 0;
};

/// The presenter in use, or null when headless.
WindowPresenter* GetWindowPresenter();
/// Installs a presenter (kept alive by the caller); null returns to headless.
void SetWindowPresenter(WindowPresenter* presenter);

/// Starts showing windows on the screen through SDL; `videoDriver` picks SDL's driver (null:
/// SDL's choice among the drivers of real displays, "offscreen" works without a display).
/// False, with the reason in `outError`, when SDL cannot start or, with no driver chosen,
/// finds no display; the window system then stays headless.
bool StartScreenPresentation(const char* videoDriver, std::string* outError);
/// Stops the screen presentation and returns to headless.
void StopScreenPresentation();
/// The SDL window id that shows a top-level window, 0 when none (for scripted SDL input).
uint32_t ScreenWindowIdOf(HWND window);

/// Paints whatever waits to be painted (every pending WM_PAINT of the calling thread) and
/// copies the window's client area, with its children, as 0x00RRGGBB pixels rows from the
/// top. False for an unknown or hidden window.
bool CaptureWindowPixels(HWND window, std::vector<uint32_t>& outPixels, int& outWidth, int& outHeight);
/// `CaptureWindowPixels` written as a PNG file; false when the window or the file fails.
bool SaveWindowScreenshot(HWND window, const std::string& path);
