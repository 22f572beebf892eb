/*
 * Builds small trees of windows that fill themselves with one colour, captures them and compares
 * single pixels with the colour expected there. Make stores the colour as a window's user data,
 * and FillingProc reads it back when the window paints. The fixture registers the shared class
 * before a test runs and resets the window system on both sides of it.
 */
#include "platform/gdi/Gdi.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each window paints its client area in the colour kept as its user data.
LRESULT FillingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only painting is handled here. Creation messages go to the default procedure too, which
    // matters because they arrive before Make has stored a colour.
    if (message != WM_PAINT) return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrA(window, GWLP_USERDATA)));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
}

HWND Make(HWND parent, int x, int y, int w, int h, COLORREF color, DWORD extra = WS_VISIBLE) {
    // WS_CLIPCHILDREN keeps a parent's fill out of the areas its visible children cover. Passing 0
    // as extra drops the default WS_VISIBLE and makes a hidden window.
    const DWORD style = (parent != nullptr ? WS_CHILD : WS_POPUP) | WS_CLIPCHILDREN | extra;
    HWND window = CreateWindowExA(0, "Filler", "", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window, GWLP_USERDATA, static_cast<LONG_PTR>(color));
    // The colour is stored only after creation, so the whole client area is marked again; anything
    // painted earlier would show the wrong colour.
    InvalidateRect(window, nullptr, TRUE);
    return window;
}

// COLORREF keeps red in the low byte, while captured pixels keep it in the third: kRed, 0x0000FF,
// is expected as 0xFF0000 in the cases below.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGrey = 0x808080;

class WindowPixels : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        WNDCLASSA c;
        c.lpfnWndProc = FillingProc;
        c.lpszClassName = "Filler";
        ASSERT_NE(RegisterClassA(&c), 0);
    }
    void TearDown() override { ResetWindowSystem(); }
};

TEST_F(WindowPixels, ChildrenShowOverTheirParentsAndStayInside) {
    HWND top = Make(nullptr, 50, 50, 100, 80, kGrey);
    HWND panel = Make(top, 10, 10, 60, 40, kBlue);
    // In the top window's coordinates this spans x 50 to 90, but the panel ends at x 70. So (55,
    // 35) shows red, while (72, 40) shows the grey of the top window.
    Make(panel, 40, 20, 40, 40, kRed);             // runs past the panel's edge
    Make(top, 80, 10, 15, 15, kGreen, 0);           // hidden
    HWND late = Make(top, 75, 55, 20, 20, kGreen);
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CaptureWindowPixels(top, pixels, width, height));
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 80);
    // The lambda holds references, so after a later capture it reads the new pixels with the new
    // width, even when another window was captured.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; };
    struct Case {
        const char* name;
        int x, y;
        uint32_t pixel;  // 0x00RRGGBB
    };
    const Case cases[] = {
        {"parent", 2, 2, 0x808080},
        {"panel", 12, 12, 0x0000FF},
        {"grandchild", 55, 35, 0xFF0000},
        {"grandchild cut at the panel's edge", 72, 40, 0x808080},
        {"hidden child not drawn", 85, 15, 0x808080},
        {"last child", 80, 60, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(at(c.x, c.y), c.pixel);
    }
    // The parent painting again leaves its children's pixels alone.
    InvalidateRect(top, nullptr, TRUE);
    // Forces the repaint now, so that the next capture shows the result of the parent's second
    // fill.
    UpdateWindow(top);
    ASSERT_TRUE(CaptureWindowPixels(top, pixels, width, height));
    EXPECT_EQ(at(12, 12), 0x0000FFu);
    // Moving a child uncovers the parent there.
    SetWindowPos(late, nullptr, 0, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(CaptureWindowPixels(top, pixels, width, height));
    // The child leaves x 75 to 95, y 55 to 75 for x 0 to 20, y 60 to 80: its old place must turn
    // grey and its new one green.
    EXPECT_EQ(at(80, 60), 0x808080u);
    EXPECT_EQ(at(5, 65), 0x00FF00u);
    // A child's own capture is its part of the picture.
    ASSERT_TRUE(CaptureWindowPixels(panel, pixels, width, height));
    EXPECT_EQ(width, 60);
    EXPECT_EQ(at(0, 0), 0x0000FFu);
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-window-pixels.png").string();
    EXPECT_TRUE(SaveWindowScreenshot(top, path));
    EXPECT_GT(std::filesystem::file_size(path), 0u);
    std::filesystem::remove(path);
}

}  // namespace
