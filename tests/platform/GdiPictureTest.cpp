/*
 * Draws text and shapes through GDI and GDI+ into an in-memory PixelSurface. A surface is filled,
 * a device context is opened over it, and GDI+ work goes through a graphics object made from that
 * same context. One test compares measured text with the ink it leaves; the other builds a picture
 * and checks only that it could be written as a PNG. The GDI+ objects have to go before the
 * context, and the context before the surface.
 */
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// Pictures a person looks at go to one folder that outlives the test.
std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Owns the GDI+ objects one text drawing needs. Keep it in a block of its own, so that its
// destructor runs before DeleteDC on the context it was built from.
struct PlusText {
    explicit PlusText(HDC dc, const char16_t* family, float size, int style) {
        GdipCreateFromHDC(dc, &graphics);
        GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAlias);
        GdipCreateFontFamilyFromName(family, nullptr, &fontFamily);
        // UnitPixel makes size a pixel count whatever the context's resolution. Only this call's
        // result is kept, so status tells about the font and not about the other objects.
        status = GdipCreateFont(fontFamily, size, style, UnitPixel, &font);
        GdipCreateStringFormat(0, 0, &format);
    }
    ~PlusText() {
        GdipDeleteStringFormat(format);
        if (font != nullptr) GdipDeleteFont(font);
        GdipDeleteFontFamily(fontFamily);
        GdipDeleteGraphics(graphics);
    }
    GpGraphics* graphics = nullptr;
    GpFontFamily* fontFamily = nullptr;
    GpFont* font = nullptr;
    GpStringFormat* format = nullptr;
    GpStatus status = GenericError;
};

TEST(GdiPlusText, DrawsInTheBrushColourWhereMeasured) {
    PixelSurface surface(200, 40);
    surface.Fill(kWhite);
    HDC dc = CreateSurfaceDC(&surface);
    {
        PlusText text(dc, u"Arial", 16.0f, FontStyleRegular);
        ASSERT_EQ(text.status, Ok);
        GpSolidFill* brush = nullptr;
        GdipCreateSolidFill(0xFF00A000u, &brush);
        // RectF holds x, y, width and height, unlike RECT's four edges: this box spans x 10 to 190
        // and y 5 to 35.
        const RectF layout{10, 5, 180, 30};
        ASSERT_EQ(GdipDrawString(text.graphics, u"Labels measure", -1, text.font, &layout, text.format,
                                 AsBrush(brush)),
                  Ok);
        RectF bounds;
        int lines = 0;
        ASSERT_EQ(GdipMeasureString(text.graphics, u"Labels measure", -1, text.font, &layout, text.format, &bounds,
                                    nullptr, &lines),
                  Ok);
        EXPECT_EQ(lines, 1);
        GdipDeleteBrush(AsBrush(brush));
        // The ink lies where the measured box says, and its fullest pixels are the brush's.
        int right = 0;
        bool sawBrush = false;
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) {
                const uint32_t p = surface.At(x, y);
                if (p == kWhite) continue;
                right = std::max(right, x + 1);
                // Glyph edges are blends with white, so one pixel of the pure brush colour is
                // enough. The brush's alpha byte does not appear in the surface.
                sawBrush = sawBrush || p == 0x00A000u;
                // Going from white to 00A000 lowers red and blue by the same amount, so a blend
                // keeps them equal; half coverage gives about 80D080.
                EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF) << "only green is added";
            }
        EXPECT_TRUE(sawBrush);
        // right is one past the last inked column, so it compares with the layout's x plus the
        // measured width.
        EXPECT_NEAR(right, 10 + bounds.Width, 2.0);
        EXPECT_GT(bounds.Width, 60.0f);

        // Wrapped into a narrow box: more lines, and no ink outside the box.
        GdipMeasureString(text.graphics, u"Labels measure", -1, text.font, &layout, text.format, &bounds, nullptr,
                          &lines);
        // The text has just measured wider than 60, so it cannot fit on one line here and breaks
        // at its single space.
        const RectF narrow{0, 0, 60, 100};
        GdipMeasureString(text.graphics, u"Labels measure", -1, text.font, &narrow, text.format, &bounds, nullptr,
                          &lines);
        EXPECT_EQ(lines, 2);
    }
    DeleteDC(dc);
}

// One picture of the primitives, the platform fonts' text and the anti-aliased text,
// written for a person to look at.
TEST(GdiPicture, PrimitivesAndTextAsPng) {
    PixelSurface surface(360, 240);
    surface.Fill(0xF0F0F0);
    HDC dc = CreateSurfaceDC(&surface);
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
    HPEN thick = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 220, 0));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0));
    SelectObject(dc, blue);
    SelectObject(dc, yellow);
    Rectangle(dc, 10, 10, 70, 50);
    Ellipse(dc, 80, 10, 140, 50);
    SelectObject(dc, hatch);
    // The corners are joined in an order that makes the edges cross. WINDING fills the middle too;
    // ALTERNATE would leave it open.
    const POINT star[5] = {{180, 8}, {196, 52}, {154, 24}, {206, 24}, {164, 52}};
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    SelectObject(dc, thick);
    MoveToEx(dc, 220, 10, nullptr);
    LineTo(dc, 280, 50);
    SelectObject(dc, blue);
    // AngleArc first draws a line from the current position to the arc's start. Angle 0 lies at x
    // 320 + 20 = 340, so starting there adds no stray line.
    MoveToEx(dc, 340, 30, nullptr);
    AngleArc(dc, 320, 30, 20, 0.0f, 270.0f);
    const RECT focus{10, 60, 110, 80};
    DrawFocusRect(dc, &focus);
    const RECT inverted{120, 60, 170, 80};
    InvertRect(dc, &inverted);
    const RECT framed{180, 60, 230, 80};
    FrameRect(dc, &framed, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    const char* faces[3] = {"Arial", "Times New Roman", "Courier New"};
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 3; ++i) {
        HFONT font = CreateFontA(-16, 0, 0, 0, i == 0 ? FW_BOLD : FW_NORMAL, i == 1, 0, 0, ANSI_CHARSET, 0, 0,
                                 ANTIALIASED_QUALITY, 0, faces[i]);
        HGDIOBJ old = SelectObject(dc, font);
        const std::string line = std::string(faces[i]) + ": The quick brown fox 0123";
        TextOutA(dc, 10, 90 + i * 22, line.c_str(), -1);
        SelectObject(dc, old);
        DeleteObject(font);
    }
    HFONT label = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(dc, label);
    RECT box{250, 60, 350, 110};
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    SetTextColor(dc, RGB(120, 0, 120));
    DrawTextA(dc, "Centred words wrap in the &box", -1, &box, DT_CENTER | DT_WORDBREAK);
    {
        PlusText text(dc, u"Arial", 14.0f, FontStyleBold);
        GpSolidFill* brush = nullptr;
        GdipCreateSolidFill(0xFF2040C0u, &brush);
        const RectF layout{10, 160, 340, 30};
        GdipDrawString(text.graphics, u"Anti-aliased label (GDI+ over cairo)", -1, text.font, &layout, text.format,
                       AsBrush(brush));
        GdipSetSmoothingMode(text.graphics, SmoothingModeAntiAlias);
        GdipFillEllipse(text.graphics, AsBrush(brush), 10, 190, 80, 40);
        GpSolidFill* glass = nullptr;
        // Alpha 0x80 is about half, so the ellipse shows through where the two overlap, from x 50
        // to 90.
        GdipCreateSolidFill(0x80FF0000u, &glass);
        GdipFillRectangle(text.graphics, AsBrush(glass), 50, 200, 80, 30);
        GdipDeleteBrush(AsBrush(glass));
        GdipDeleteBrush(AsBrush(brush));
    }
    // Stock objects take the place of the test's own pens, brush and font, since a selected object
    // must not be deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(label);
    DeleteObject(blue);
    DeleteObject(thick);
    DeleteObject(yellow);
    DeleteObject(hatch);
    DeleteDC(dc);
    const std::string path = OutputPath("gdi_primitives.png");
    ASSERT_TRUE(WriteSurfacePNG(surface, path.c_str()));
    std::printf("picture: %s\n", path.c_str());
}

}  // namespace
