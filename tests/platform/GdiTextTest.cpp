#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

std::string FileName(HFONT font) {
    const char* path = GetFontFilePath(font);
    return path != nullptr ? std::filesystem::path(path).filename().string() : std::string();
}

struct FaceCase {
    const char* face;
    int weight;
    bool italic;
    const char* file;
};

// The platform's core faces come out as their metric-compatible Liberation fonts.
const FaceCase kFaces[] = {
    {"Arial", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
    {"arial", FW_BOLD, false, "LiberationSans-Bold.ttf"},
    {"Arial", FW_NORMAL, true, "LiberationSans-Italic.ttf"},
    {"Times New Roman", FW_NORMAL, true, "LiberationSerif-Italic.ttf"},
    {"Courier New", FW_NORMAL, false, "LiberationMono-Regular.ttf"},
    {"Liberation Sans", FW_NORMAL, false, "LiberationSans-Regular.ttf"},
};

// The second round is answered from what the first matched: the weight and slant of a
// request still choose the face.
TEST(GdiText, FaceNamesMapToInstalledFonts) {
    for (int round = 0; round < 2; ++round) {
        for (const FaceCase& c : kFaces) {
            SCOPED_TRACE(testing::Message() << c.face << " round " << round);
            HFONT font = CreateFontA(-12, 0, 0, 0, c.weight, c.italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, c.face);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(FileName(font), c.file);
            DeleteObject(font);
        }
    }
    // A face nobody has still gives a font, as on the platform.
    HFONT unknown = CreateFontA(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "No Such Face 123");
    EXPECT_NE(unknown, nullptr);
    DeleteObject(unknown);
}

struct TextCanvas {
    TextCanvas(int w, int h, int height, const char* face) : surface(w, h) {
        surface.Fill(kWhite);
        dc = CreateSurfaceDC(&surface);
        font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, face);
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas() {
        DeleteDC(dc);
        DeleteObject(font);
    }
    // The box around every pixel that is not white; right and bottom excluded.
    RECT Ink() const {
        RECT box{surface.width, surface.height, 0, 0};
        for (int y = 0; y < surface.height; ++y)
            for (int x = 0; x < surface.width; ++x) {
                if (surface.At(x, y) == kWhite) continue;
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        return box;
    }
    PixelSurface surface;
    HDC dc = nullptr;
    HFONT font = nullptr;
};

TEST(GdiText, MeasuresWithTheSameWidthsItDraws) {
    TextCanvas canvas(200, 40, -20, "Arial");
    const char* text = "Hamburgefonstiv";
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, text, -1, &size));
    int32_t sum = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        int32_t width = 0;
        ASSERT_TRUE(GetCharWidth32A(canvas.dc, uint8_t(*p), uint8_t(*p), &width));
        sum += width;
    }
    EXPECT_EQ(size.cx, sum);
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &metrics));
    EXPECT_EQ(size.cy, metrics.tmHeight);
    // Liberation Sans at a 20-pixel em: ascent 0.905 em, descent 0.212 em (its bounding box).
    EXPECT_NEAR(metrics.tmAscent, 18, 1);
    EXPECT_NEAR(metrics.tmDescent, 4, 1);

    EXPECT_TRUE(TextOutA(canvas.dc, 10, 5, text, -1));
    const RECT ink = canvas.Ink();
    // The ink starts at the pen and ends within a pixel or two of the measured width
    // (side bearings); it stays within the cell.
    EXPECT_NEAR(ink.left, 10, 2);
    EXPECT_NEAR(ink.right, 10 + size.cx, 2);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.bottom, 5 + metrics.tmHeight);
    const DWORD tabbed = GetTabbedTextExtentA(canvas.dc, text, -1, 0, nullptr);
    EXPECT_EQ(int32_t(tabbed & 0xFFFF), size.cx);
    EXPECT_EQ(int32_t(tabbed >> 16), size.cy);
}

// A positive height is the cell (ascent plus descent); edit fields ask for "MS Sans Serif" at
// 10, which came out a few pixels high, measured against the face's whole bounding box.
TEST(GdiText, PositiveHeightsAskForTheCell) {
    struct Case {
        const char* face;
        int height;
        int cell;
    } cases[] = {
        {"Arial", 20, 20},         {"Arial", 10, 10},         {"MS Sans Serif", 10, 13},
        {"MS Sans Serif", 14, 13}, {"MS Sans Serif", 16, 16}, {"MS Sans Serif", 23, 20},
        {"MS Sans Serif", 60, 37},
    };
    for (const Case& c : cases) {
        HFONT font = CreateFontA(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                                 ANTIALIASED_QUALITY, 0, c.face);
        ASSERT_NE(font, nullptr) << c.face;
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA metrics;
        ASSERT_TRUE(GetTextMetricsA(dc, &metrics));
        SIZE size{};
        GetTextExtentPoint32A(dc, "00:00", 5, &size);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
        EXPECT_NEAR(metrics.tmHeight, c.cell, 1) << c.face << " at " << c.height;
        EXPECT_EQ(size.cy, metrics.tmHeight) << c.face << " at " << c.height;
    }
}

TEST(GdiText, DrawTextAlignsBreaksAndClips) {
    TextCanvas canvas(120, 80, -14, "Arial");
    TEXTMETRICA metrics;
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &metrics));
    SIZE word;
    GetTextExtentPoint32A(canvas.dc, "alpha", 5, &word);

    // Word breaks: three words in a box two words wide make two lines.
    RECT calc{0, 0, 2 * word.cx + 20, 0};
    EXPECT_EQ(DrawTextA(canvas.dc, "alpha alpha alpha", -1, &calc, DT_WORDBREAK | DT_CALCRECT), 2 * metrics.tmHeight);
    EXPECT_EQ(calc.bottom, 2 * metrics.tmHeight);
    RECT lines{0, 0, 120, 0};
    EXPECT_EQ(DrawTextA(canvas.dc, "one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * metrics.tmHeight);
    // "&&" shows one ampersand; "&x" underlines x.
    SIZE amp;
    GetTextExtentPoint32A(canvas.dc, "a&b", 3, &amp);
    RECT prefix{0, 0, 120, 0};
    DrawTextA(canvas.dc, "a&&b", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(prefix.right, amp.cx);

    // Centred in both directions on a single line.
    RECT box{0, 0, 120, 40};
    DrawTextA(canvas.dc, "alpha", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    RECT ink = canvas.Ink();
    EXPECT_NEAR((ink.left + ink.right) / 2, 60, 2);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 20, 4);

    // Nothing outside the rectangle.
    TextCanvas clipped(120, 40, -14, "Arial");
    RECT narrow{0, 0, 12, 40};
    DrawTextA(clipped.dc, "wide text here", -1, &narrow, DT_SINGLELINE);
    ink = clipped.Ink();
    EXPECT_LE(ink.right, 12);
    EXPECT_GT(ink.right, 0);
}

TEST(GdiText, TextColourAndOpaqueBackground) {
    TextCanvas canvas(60, 30, -20, "Arial");
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    TextOutA(canvas.dc, 0, 0, "I", 1);
    SIZE size;
    GetTextExtentPoint32A(canvas.dc, "I", 1, &size);
    bool sawRed = false;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            const uint32_t p = canvas.surface.At(x, y);
            sawRed = sawRed || p == 0xFF0000u;
            // Every pixel of the cell is the ink, the background or a blend of the two.
            EXPECT_EQ(p & 0x00FF00u, 0u);
        }
    EXPECT_TRUE(sawRed);
    EXPECT_EQ(canvas.surface.At(size.cx, 0), kWhite);
    EXPECT_EQ(canvas.surface.At(0, size.cy), kWhite);
}

}  // namespace
