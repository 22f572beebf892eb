#include "WindowTestSupport.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvPicture.h"

#include "platform/gdi/Gdi.h"

#include <cstring>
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

TEST_F(WindowDrawing, ANewDrawingContextReplacesTheOldAndItsBackBuffer) {
    HostedRoot hosted(8, 6);
    hosted.root.SetBackgroundColor(qvColor(0, 0xFFFF, 0, 0), false);
    hosted.root.SetFrame(qvRect(0, 0, 64, 48));
    // The host gives a context for the new size; the owned one it replaces is freed (the
    // leak checker sees it otherwise), and giving the same context again keeps it.
    HDC screen = GetDC(nullptr);
    HDC context = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    hosted.root.SetDrawingContext(context, true);
    hosted.root.SetDrawingContext(context, true);
    EXPECT_EQ(hosted.root.GetDrawingContext(), context);
    hosted.root.RedrawDirty(true);
    const uint8_t* pixels = hosted.root.GetBackBufferPixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[(47 * 64 + 63) * 4 + 1], 255);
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

namespace {

TEST(PictureDrawing, ResourceRunsTileAndDibPicturesDrawOnce) {
    // A 16-pixel-wide resource across 40 pixels: copies at 0, 16 and 24.
    qvPicture bar(22020);
    ASSERT_EQ(bar.GetWidth(), 16);
    struct Case {
        const char* name;
        int32_t width;
        int32_t paintedTo;  // the first column left unpainted
    };
    for (const Case& c : {Case{"run of 40", 40, 40}, Case{"width 0", 0, 16}, Case{"width 16", 16, 16}}) {
        SCOPED_TRACE(c.name);
        PixelSurface surface(60, 30);
        surface.Fill(0x010203u);
        HDC dc = CreateSurfaceDC(&surface);
        {
            qvDevice device(dc);
            bar.Draw(device, 0, 0, c.width);
        }
        DeleteDC(dc);
        EXPECT_NE(surface.At(c.paintedTo - 1, 5), 0x010203u);
        EXPECT_EQ(surface.At(c.paintedTo, 5), 0x010203u);
        if (c.width == 40) {
            for (int x = 0; x < 16; ++x) EXPECT_EQ(surface.At(24 + x, 5), surface.At(x, 5));
        }
    }
    qvPicture own(8, 4, 24);
    own.FillRGB(1.0, 0.0, 0.0);
    PixelSurface surface(30, 10);
    HDC dc = CreateSurfaceDC(&surface);
    {
        qvDevice device(dc);
        own.Draw(device, 2, 1, 40);
        // The part inside the source rectangle lands on the destination's corner.
        own.DrawInRect(device, qvRect(6, 2, 20, 20), qvRect(20, 0, 30, 10));
    }
    DeleteDC(dc);
    EXPECT_EQ(surface.At(2, 1), 0xFF0000u);
    EXPECT_EQ(surface.At(9, 4), 0xFF0000u);
    EXPECT_EQ(surface.At(10, 4), 0u);
    EXPECT_EQ(surface.At(21, 1), 0xFF0000u);
    EXPECT_EQ(surface.At(22, 1), 0u);
    EXPECT_EQ(surface.At(21, 2), 0u);
}

TEST(PictureDrawing, MasksFieldsAndResourceCopies) {
    qvPicture color(4, 2, 24);
    color.FillRGB(1.0, 0.5, 0.0);
    qvPicture mask(4, 2, 24);
    mask.SetPixel(1, 0, FloatColor{1.0f, 0, 0, 1});
    mask.SetPixel(2, 0, FloatColor{0.5f, 0, 0, 1});
    qvPicture combined(4, 2, 24);
    combined.CombineWithMask(color, mask, nullptr);
    EXPECT_FLOAT_EQ(combined.GetPixel(1, 0).red, 1.0f);
    EXPECT_NEAR(combined.GetPixel(2, 0).red, 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(combined.GetPixel(0, 0).red, 0.0f);

    // Even fields count from the bottom row.
    qvPicture field(2, 3, 24);
    field.FillRGB(1.0, 0.0, 0.0);
    qvPicture lines(2, 3, 24);
    lines.CopyFieldLines(field, true);
    EXPECT_FLOAT_EQ(lines.GetPixel(0, 2).red, 1.0f);
    EXPECT_FLOAT_EQ(lines.GetPixel(0, 1).red, 0.0f);
    EXPECT_FLOAT_EQ(lines.GetPixel(0, 0).red, 1.0f);
    qvPicture other(2, 2, 24);
    other.CopyFieldLines(field, true);  // another size: nothing copied
    EXPECT_FLOAT_EQ(other.GetPixel(0, 1).red, 0.0f);
    qvPicture sameSize(4, 2, 24);
    sameSize.CopyFieldLines(color, false);
    EXPECT_FLOAT_EQ(sameSize.GetPixel(0, 0).red, 1.0f);
    EXPECT_FLOAT_EQ(sameSize.GetPixel(0, 1).red, 0.0f);

    qvPicture copied;
    ASSERT_TRUE(copied.LoadBitmapResource(22020, true));
    EXPECT_EQ(copied.ResourceNumber(), 0);
    ASSERT_NE(copied.GetBitmap(), nullptr);
    const qvPicture resource(22020);
    EXPECT_EQ(resource.ColorCount(), 0);
    ASSERT_NE(resource.PixelBits(), nullptr);
    for (int y = 0; y < resource.GetHeight(); ++y)
        EXPECT_EQ(std::memcmp(copied.PixelAddress(0, y), resource.PixelAddress(0, y), 16 * 3), 0) << y;
    copied.DeleteDIB();
    EXPECT_EQ(copied.PixelAddress(0, 0), nullptr);
    EXPECT_FALSE(copied.LoadBitmapResource(987654, false));
}

}  // namespace
