/*
 * Compares drawing through the toolkit's device with plain GDI calls, pixel by pixel. Devices are
 * opened over memory surfaces, pictures, windows, offscreen bitmaps and a parent's context lent to
 * a windowless child. The usual pattern is to draw the same thing by two routes and require equal
 * pixels, with extra checks that something was drawn at all. Devices are often kept in inner
 * blocks so that they end before the result is read or the context is used again.
 */
#include "WindowTestSupport.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvRegion.h"

#include "foundation/qvPoint.h"

#include "platform/gdi/Gdi.h"

#include <functional>
#include <vector>

namespace {

// Surface pixels are compared as whole 32-bit values, so the top byte has to be set as well for a
// pixel to count as white.
constexpr uint32_t kWhite = 0xFFFFFFu;

/// A white surface with a context over it.
struct Canvas {
    // The context draws straight into the surface's pixels, so the tests can read results from the
    // surface without copying.
    explicit Canvas(int w, int h) : surface(w, h) {
        surface.Fill(kWhite);
        dc = CreateSurfaceDC(&surface);
    }
    // The destructor body runs before the members are destroyed, so the context goes while its
    // surface still exists. A canvas must not be copied, or the same context would be deleted
    // twice.
    ~Canvas() { DeleteDC(dc); }
    // Loops over this canvas's own size, so the other must be at least as large; the tests pair
    // canvases of equal size.
    bool SameAs(const Canvas& other) const {
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x)
                if (surface.At(x, y) != other.surface.At(x, y)) return false;
        return true;
    }
    int CountNotWhite() const {
        int n = 0;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) n += surface.At(x, y) != kWhite;
        return n;
    }
    PixelSurface surface;
    HDC dc = nullptr;
};

// The fourth argument is the colour model, not an alpha value; 0 makes the three channels red,
// green and blue.
const qvColor kRed(0xFFFF, 0, 0, 0);
const qvColor kBlue(0, 0, 0xFFFF, 0);

// Each primitive of the device against the GDI calls it stands for, on twin canvases.
TEST(Devices, PrimitivesTouchThePixelsOfTheirGdiCalls) {
    struct Case {
        const char* name;
        std::function<void(qvDevice&)> device;
        std::function<void(HDC)> gdi;
    };
    const qvRect box(3, 4, 17, 13);
    RECT r;
    box.ToWin32Rect(r);
    const qvPoint triangle[3] = {qvPoint(2, 2), qvPoint(18, 4), qvPoint(6, 15)};
    const POINT corners[3] = {{2, 2}, {18, 4}, {6, 15}};
    auto redBrush = [] { return CreateSolidBrush(RGB(255, 0, 0)); };
    const std::vector<Case> cases = {
        {"outline", [&](qvDevice& d) { d.DrawRectOutline(box); },
         [&](HDC dc) {
             // The null brush keeps Rectangle from filling the inside, so only the pen's outline
             // is left to compare.
             SelectObject(dc, GetStockObject(NULL_BRUSH));
             Rectangle(dc, r.left, r.top, r.right, r.bottom);
         }},
        {"fill", [&](qvDevice& d) { d.FillRect(box, qvBrush(kRed)); },
         [&](HDC dc) {
             HBRUSH b = redBrush();
             FillRect(dc, &r, b);
             DeleteObject(b);
         }},
        {"frame", [&](qvDevice& d) { d.FrameRect(box, qvBrush(kRed)); },
         [&](HDC dc) {
             HBRUSH b = redBrush();
             FrameRect(dc, &r, b);
             DeleteObject(b);
         }},
        {"invert", [&](qvDevice& d) { d.InvertRect(box); }, [&](HDC dc) { InvertRect(dc, &r); }},
        {"focus", [&](qvDevice& d) { d.DrawFocusRect(box); }, [&](HDC dc) { DrawFocusRect(dc, &r); }},
        {"hatched", [&](qvDevice& d) { d.DrawHatchedFrame(box); },
         [&](HDC dc) {
             // The gaps between the hatch lines take the context's background colour, so this must
             // be set before FrameRect: white lines on red.
             SetBkColor(dc, RGB(255, 0, 0));
             HBRUSH b = CreateHatchBrush(HS_FDIAGONAL, RGB(255, 255, 255));
             FrameRect(dc, &r, b);
             DeleteObject(b);
         }},
        {"region fill",
         [&](qvDevice& d) {
             qvRegion region(triangle, 3);
             d.FillRgn(region, qvBrush(kRed));
         },
         [&](HDC dc) {
             HRGN rgn = CreatePolygonRgn(corners, 3, ALTERNATE);
             HBRUSH b = redBrush();
             FillRgn(dc, rgn, b);
             DeleteObject(b);
             DeleteObject(rgn);
         }},
        {"region frame",
         [&](qvDevice& d) {
             qvRegion region(triangle, 3);
             d.FrameRgn(region, qvBrush(kRed));
         },
         [&](HDC dc) {
             HRGN rgn = CreatePolygonRgn(corners, 3, ALTERNATE);
             HBRUSH b = redBrush();
             FrameRgn(dc, rgn, b, 1, 1);
             DeleteObject(b);
             DeleteObject(rgn);
         }},
        {"circle", [&](qvDevice& d) { d.DrawCircle(qvRect(2, 2, 16, 16)); },
         [&](HDC dc) {
             // The box 2..16 gives centre 9 and radius 7. AngleArc first draws a line from the
             // current position to the start of the arc at 16, 9, so the starting point 15, 9
             // affects the pixels and has to match what the device does.
             MoveToEx(dc, 15, 9, nullptr);
             AngleArc(dc, 9, 9, 7, 0.0f, 360.0f);
         }},
        {"lines",
         [&](qvDevice& d) {
             qvPen pen(1, &kBlue);
             pen.Select(d);
             d.MoveTo(1, 1);
             d.LineTo(18, 14);
             d.EndLines();
         },
         [&](HDC dc) {
             HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, 1, 1, nullptr);
             LineTo(dc, 18, 14);
             // A pen must not be deleted while it is selected in a context, so the old one goes
             // back first.
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
        {"gdi text", [&](qvDevice& d) { d.DrawText("Ab\rc", qvRect(0, 0, 20, 16), 1); },
         [&](HDC dc) {
             RECT t{0, 0, 20, 16};
             // The device's 1 corresponds to centred text with word breaks. The length -1 makes
             // GDI read up to the terminating zero.
             DrawTextA(dc, "Ab\rc", -1, &t, DT_WORDBREAK | DT_CENTER);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh canvases for each case keep pens, colours and pixels of one primitive from
        // reaching the next.
        Canvas viaDevice(20, 16);
        Canvas viaGdi(20, 16);
        {
            qvDevice device(viaDevice.dc);
            c.device(device);
        }
        c.gdi(viaGdi.dc);
        // Two untouched canvases would also be equal, so the GDI side must have drawn something
        // for the comparison to mean anything.
        EXPECT_GT(viaGdi.CountNotWhite(), 0);
        EXPECT_TRUE(viaDevice.SameAs(viaGdi));
    }
}

// Right and bottom are exclusive: a rectangle 0..10 marks columns and rows 0 and 9, and leaves 10
// and the inside white.
TEST(Devices, RectOutlineTouchesLeftToRightMinusOne) {
    Canvas canvas(12, 12);
    qvDevice device(canvas.dc);
    device.DrawRectOutline(qvRect(0, 0, 10, 10));
    for (int i = 0; i < 10; ++i) {
        EXPECT_NE(canvas.surface.At(i, 0), kWhite);
        EXPECT_NE(canvas.surface.At(i, 9), kWhite);
        EXPECT_NE(canvas.surface.At(0, i), kWhite);
        EXPECT_NE(canvas.surface.At(9, i), kWhite);
    }
    EXPECT_EQ(canvas.surface.At(10, 5), kWhite);
    EXPECT_EQ(canvas.surface.At(5, 10), kWhite);
    EXPECT_EQ(canvas.surface.At(5, 5), kWhite);
}

// The darkest pixel's colour: where text was drawn, its ink.
static uint32_t Ink(const Canvas& canvas) {
    uint32_t best = kWhite;
    // Starts at the sum for white, 765, and takes only strictly darker pixels, so a blank canvas
    // gives white and the first of several equally dark pixels wins.
    int bestSum = 3 * 255;
    for (int y = 0; y < canvas.surface.height; ++y)
        for (int x = 0; x < canvas.surface.width; ++x) {
            const uint32_t p = canvas.surface.At(x, y);
            // The lowest byte of a surface pixel is blue and the third is red, the reverse of a
            // GDI colour value; the checks on the ink below rely on this order.
            const int sum = int(p & 0xFF) + int((p >> 8) & 0xFF) + int((p >> 16) & 0xFF);
            if (sum < bestSum) {
                bestSum = sum;
                best = p;
            }
        }
    return best;
}

TEST(Devices, TextTakesTheBrushColourAndResetMakesItBlack) {
    Canvas coloured(60, 20);
    {
        qvDevice device(coloured.dc);
        qvFont font(3);
        font.Select(device);
        ASSERT_NE(device.GetTextFont(), nullptr);
        qvBrush brush(kBlue);
        brush.Select(device);
        device.DrawText("WWW", qvRect(0, 0, 60, 20), 0);
    }
    const uint32_t ink = Ink(coloured);
    // The limits are loose because smoothed letter edges blend the ink with the white ground.
    EXPECT_GT(ink & 0xFF, 0xC0u) << std::hex << ink;  // blue
    EXPECT_LT((ink >> 16) & 0xFF, 0x40u) << std::hex << ink;

    Canvas black(60, 20);
    qvDevice device(black.dc);
    qvBrush brush(kBlue);
    brush.Select(device);
    device.Reset();
    // Both devices share one context, so blue left in it by the first would show in the second's
    // text.
    qvDevice reused(black.dc);
    qvFont font(3);
    font.Select(reused);
    reused.DrawText("WWW", qvRect(0, 0, 60, 20), 0);
    const uint32_t dark = Ink(black);
    // The limit applies to the sum of the three channels: pure blue alone would add 255, far above
    // 0x60, which is 96.
    EXPECT_LT((dark & 0xFF) + ((dark >> 8) & 0xFF) + ((dark >> 16) & 0xFF), 0x60u) << std::hex << dark;
}

// Width is measured only for fonts made from styles such as 0 and 3; for style 9 and for fonts
// given by face or height it comes back as 0. Height is measured for them all.
TEST(Devices, OnlyStyleFontsMeasureWithTheAntialiasedFont) {
    Canvas canvas(10, 10);
    struct Case {
        const char* name;
        std::function<qvFont*()> make;
        bool measures;
    };
    const std::vector<Case> cases = {
        {"style 0", [] { return new qvFont(0); }, true},
        {"style 3", [] { return new qvFont(3); }, true},
        {"other style", [] { return new qvFont(9); }, false},
        {"face and height", [] { return new qvFont("Arial", 14, true, false); }, false},
        {"height and face", [] { return new qvFont(0, 0, 14, "Arial"); }, false},
    };
    int32_t small = 0;
    int32_t large = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvDevice device(canvas.dc);
        // The factories return bare pointers, and ownership is taken here. Declared after the
        // device, the font is destroyed before it.
        std::unique_ptr<qvFont> font(c.make());
        font->Select(device);
        const int32_t width = device.MeasureTextWidth("Tolbrane");
        EXPECT_EQ(width > 0, c.measures);
        EXPECT_GT(device.MeasureTextHeight("Tolbrane"), 0);
        // Compared as strings, since comparing the character pointers would not compare the text.
        if (std::string(c.name) == "style 0") small = width;
        if (std::string(c.name) == "style 3") large = width;
    }
    EXPECT_GT(large, small);
}

TEST(Devices, PictureDeviceDrawsIntoThePicturesPixels) {
    qvPicture picture(8, 6, 24);
    {
        qvDevice device(picture);
        device.FillRect(qvRect(2, 1, 5, 3), qvBrush(kRed));
    }
    const FloatColor inside = picture.GetPixel(3, 2);
    const FloatColor outside = picture.GetPixel(6, 4);
    // The fill covers columns 2 to 4 and rows 1 to 2, so 3, 2 is inside. The pixel at 6, 4 lies
    // outside and still has the black of a new picture.
    EXPECT_FLOAT_EQ(inside.red, 1.0f);
    EXPECT_FLOAT_EQ(inside.blue, 0.0f);
    EXPECT_FLOAT_EQ(outside.red, 0.0f);
    // Pixels written straight into the picture are seen by the next drawing.
    picture.SetPixel(0, 0, FloatColor{0.0f, 1.0f, 0.0f, 1.0f});
    qvDevice device(picture);
    // One pixel only, the last of the 8 by 6 picture. It is drawn by GDI on the device's context
    // and read back through the picture while the device is still open.
    RECT r{7, 5, 8, 6};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    ::FillRect(device.GetDC(), &r, blue);
    DeleteObject(blue);
    EXPECT_EQ(GetPixel(device.GetDC(), 0, 0), RGB(0, 255, 0));
    EXPECT_FLOAT_EQ(picture.GetPixel(7, 5).blue, 1.0f);
}

class WindowDevices : public tolbtest::WindowTest {};

// The same scene drawn straight into a window and through an offscreen device.
static void DrawScene(qvDevice& device) {
    // Painting the whole 40 by 30 area first keeps the comparison independent of what the window
    // or the bitmap held before.
    device.FillRect(qvRect(0, 0, 40, 30), qvBrush(0xFFFF, 0xFFFF, 0xFFFF));
    device.FillRect(qvRect(4, 3, 20, 12), qvBrush(kRed));
    device.DrawRectOutline(qvRect(10, 8, 36, 27));
    device.DrawCircle(qvRect(20, 2, 38, 20));
    qvFont font(2);
    font.Select(device);
    device.DrawText("Hi", qvRect(2, 14, 30, 30), 0);
}

TEST_F(WindowDevices, OffscreenCopiesEqualDirectDrawing) {
    qvWindow direct(qvRect(0, 0, 40, 30), nullptr, "direct", true, true);
    qvWindow buffered(qvRect(50, 0, 90, 30), nullptr, "buffered", true, true);
    direct.Create();
    buffered.Create();
    PumpAll();
    {
        qvDevice device(&direct, true);
        ASSERT_NE(device.GetDC(), nullptr);
        DrawScene(device);
    }
    {
        qvOffscreenDevice offscreen(&buffered);
        EXPECT_EQ(offscreen.GetWidth(), 40);
        EXPECT_EQ(offscreen.GetRowCount(), 30);
        DrawScene(offscreen);
        // The scene is finished in the bitmap before the window's device is opened, so the window
        // receives it in a single copy.
        qvDevice target(&buffered, true);
        offscreen.CopyTo(target);
    }
    qvDevice a(&direct, true);
    qvDevice b(&buffered, true);
    int differ = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) differ += GetPixel(a.GetDC(), x, y) != GetPixel(b.GetDC(), x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(GetPixel(b.GetDC(), 5, 4), RGB(255, 0, 0));

    // A part copied to another place: its top left row is the bitmap's top row.
    qvWindow part(qvRect(0, 40, 40, 70), nullptr, "part", true, true);
    part.Create();
    PumpAll();
    {
        qvOffscreenDevice offscreen(&part);
        DrawScene(offscreen);
        qvDevice target(&part, true);
        // The window is blackened first, so red found afterwards must come from the copy.
        target.FillRect(qvRect(0, 0, 40, 30), qvBrush(0, 0, 0));
        // Source and target are both 16 by 9, so nothing is scaled: target pixel 15, 8 is source
        // pixel 19, 11, the last of the red box. Pixel 16, 9 lies just outside and stays black.
        offscreen.CopyRectTo(target, qvRect(4, 3, 20, 12), qvRect(0, 0, 16, 9));
        EXPECT_EQ(GetPixel(target.GetDC(), 0, 0), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(target.GetDC(), 15, 8), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(target.GetDC(), 16, 9), RGB(0, 0, 0));
    }
}

TEST_F(WindowDevices, WindowlessPaintLeavesTheChildOutOfTheParentsClip) {
    qvWindow root(qvRect(0, 0, 100, 80), nullptr, "root");
    root.Create();
    qvWindow child(qvRect(20, 10, 60, 40), &root, "child", true, false, false, true);
    child.Create();
    ASSERT_TRUE(child.IsWindowless());
    HDC context = GetDC(root.GetNativeHandle());
    // A windowless child has no context of its own and paints through the one set on its parent,
    // as the check on paint.GetDC() confirms.
    root.SetDrawingContext(context, false);
    HRGN whole = CreateRectRgn(0, 0, 100, 80);
    SelectClipRgn(context, whole);
    // SelectClipRgn works on a copy of the region, so the original can be deleted at once.
    DeleteObject(whole);
    {
        qvPaintDevice paint(&child);
        ASSERT_EQ(paint.GetDC(), context);
        RECT clip;
        // The clip box is reported in the coordinates in force, and the origin has been moved to
        // the child: 60 - 20 = 40 wide and 40 - 10 = 30 high.
        GetClipBox(context, &clip);
        EXPECT_EQ(clip.left, 0);  // the child's own 0, 0
        EXPECT_EQ(clip.right, 40);
        EXPECT_EQ(clip.bottom, 30);
        // Deliberately far larger than the child; only the clip keeps the red within its 40 by 30
        // area.
        paint.FillRect(qvRect(-50, -50, 200, 200), qvBrush(kRed));
    }
    // The parent's later drawing passes around the child.
    EXPECT_EQ(GetPixel(context, 30, 20), CLR_INVALID);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 100, 80};
    FillRect(context, &all, blue);
    DeleteObject(blue);
    // The clip has to be lifted before the child's pixels can be read back.
    SelectClipRgn(context, nullptr);
    EXPECT_EQ(GetPixel(context, 20, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(context, 59, 39), RGB(255, 0, 0));
    // The child covers 20..59 by 10..39, so 59, 39 is its last pixel and 60, 40 is already the
    // parent's.
    EXPECT_EQ(GetPixel(context, 60, 40), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(context, 5, 5), RGB(0, 0, 255));
    // The root lets go of the context before it is released, so that it does not keep a handle
    // that is no longer valid.
    root.SetDrawingContext(nullptr, false);
    ReleaseDC(root.GetNativeHandle(), context);
}

}  // namespace
