#include "WindowTestSupport.h"

#include "toolkit/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvPicture.h"

#include "platform/gdi/Gdi.h"

#include <memory>

namespace {

class WindowDrawing : public tolbtest::WindowTest {};

// A hosted windowless root drawn into a back buffer, as the host bridge shows it.
struct HostedRoot {
    explicit HostedRoot(int w, int h) : root(qvRect(0, 0, w, h), nullptr, "root", true, false, false, true) {
        root.Create();
        host = CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h, nullptr, nullptr, nullptr,
                               nullptr);
        root.SetHostWindow(host, 0, 0);
        root.SetUsesBackBuffer(true);
        HDC screen = GetDC(nullptr);
        root.SetDrawingContext(CreateCompatibleDC(screen), true);
        ReleaseDC(nullptr, screen);
    }
    ~HostedRoot() { DestroyWindow(host); }
    qvWindow root;
    HWND host = nullptr;
};

TEST_F(WindowDrawing, BackBufferPixelsComeFromTheDrawnTree) {
    HostedRoot hosted(30, 20);
    hosted.root.SetBackgroundColor(qvColor(0xFFFF, 0, 0, 0), false);
    qvWindow child(qvRect(10, 5, 20, 15), &hosted.root, "child");
    child.Create();
    child.SetBackgroundColor(qvColor(0, 0, 0xFFFF, 0), false);
    hosted.root.RedrawDirty(true);
    const uint8_t* pixels = hosted.root.GetBackBufferPixels();
    ASSERT_NE(pixels, nullptr);
    auto at = [&](int x, int y) { return pixels + (y * 30 + x) * 4; };
    EXPECT_EQ(at(0, 0)[2], 255);  // red root, blue, green, red, 255
    EXPECT_EQ(at(0, 0)[0], 0);
    EXPECT_EQ(at(12, 7)[0], 255);  // the blue child at its place
    EXPECT_EQ(at(12, 7)[2], 0);
    EXPECT_EQ(at(29, 19)[3], 255);
}

TEST_F(WindowDrawing, BackBufferPixelsStayInsideTheBitmapAfterGrowth) {
    HostedRoot hosted(8, 6);
    hosted.root.SetBackgroundColor(qvColor(0, 0xFFFF, 0, 0), false);
    hosted.root.RedrawDirty(true);
    // The hosted root grows; its bitmap keeps its size until the host gives a new one.
    hosted.root.SetFrame(qvRect(0, 0, 64, 48));
    const uint8_t* pixels = hosted.root.GetBackBufferPixels();
    ASSERT_NE(pixels, nullptr);
    auto at = [&](int x, int y) { return pixels + (y * 64 + x) * 4; };
    EXPECT_EQ(at(7, 5)[1], 255);  // drawn
    EXPECT_EQ(at(8, 5)[1], 0);    // beyond the bitmap: black
    EXPECT_EQ(at(63, 47)[1], 0);
    EXPECT_EQ(at(63, 47)[3], 255);
}

TEST_F(WindowDrawing, LabelWidthsUseTheFontPresets) {
    qvWindow window(qvRect(0, 0, 100, 40), nullptr, "w", true, true);
    window.Create();
    const int32_t small = MeasureLabelWidth(&window, "Materials", true);
    const int32_t large = MeasureLabelWidth(&window, "Materials", false);
    EXPECT_GT(small, 30);
    EXPECT_GT(large, small);
    EXPECT_EQ(MeasureLabelWidth(&window, "", true), 0);
    // The same width a device with the small preset measures.
    qvDevice device(&window, true);
    qvFont font(0);
    font.Select(device);
    EXPECT_EQ(device.MeasureTextWidth("Materials"), small);
}

TEST_F(WindowDrawing, ResourcePicturesTileAcrossARun) {
    qvPicture mark(1080);  // the module's missing-image question mark
    ASSERT_TRUE(mark.HasPixels());
    const int32_t w = mark.GetWidth();
    PixelSurface surface(200, 40);
    surface.Fill(0x123456u);
    HDC dc = CreateSurfaceDC(&surface);
    {
        qvDevice device(dc);
        mark.Draw(device, 10, 0, 2 * w + 5);
    }
    DeleteDC(dc);
    // Copies at 10 and 10 + w, the last one moved left to end at the run's end.
    const int32_t end = 10 + 2 * w + 5;
    EXPECT_EQ(surface.At(9, 5), 0x123456u);
    EXPECT_NE(surface.At(10, 5), 0x123456u);
    EXPECT_NE(surface.At(end - 1, 5), 0x123456u);
    EXPECT_EQ(surface.At(end, 5), 0x123456u);
    for (int y = 0; y < mark.GetHeight(); ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(surface.At(end - w + x, y), surface.At(10 + x, y));
}

}  // namespace
