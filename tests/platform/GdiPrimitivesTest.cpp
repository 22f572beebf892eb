/*
 * Checks GDI drawing, regions and blits pixel by pixel on small in-memory surfaces. Most tests
 * draw through a Canvas's context and then read its surface, either as rows of characters, which
 * show shape but not colour, or as single pixel values. The shape and region tests run over
 * tables, where each entry gets fresh objects, so state left by one cannot reach the next. Pens,
 * brushes, bitmaps and regions made by a test are deleted by it, after being deselected where they
 * were selected; stock objects are not deleted.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Surface pixels are 0xRRGGBB, while a COLORREF from RGB() holds red in its lowest byte. White is
// the same in both.
constexpr uint32_t kWhite = 0xFFFFFF;

// A white surface with a context over it: black pen, black brush unless a case says.
struct Canvas {
    explicit Canvas(int w, int h) : surface(w, h) {
        surface.Fill(kWhite);
        dc = CreateSurfaceDC(&surface);
    }
    // Runs before the members are destroyed, so the context goes while the surface it draws on
    // still exists.
    ~Canvas() { DeleteDC(dc); }
    // The picture as rows of '#' (not white) and '.'.
    std::vector<std::string> Art() const {
        std::vector<std::string> rows;
        for (int y = 0; y < surface.height; ++y) {
            std::string row;
            for (int x = 0; x < surface.width; ++x) row.push_back(surface.At(x, y) == kWhite ? '.' : '#');
            rows.push_back(row);
        }
        return rows;
    }
    PixelSurface surface;
    HDC dc = nullptr;
};

// Makes one string of the rows, so that a failed comparison prints the whole picture line by line.
std::string Joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r + "\n";
    return out;
}

// One drawing and the picture it should leave. expected needs five rows of seven characters, the
// size of the canvas the test makes.
struct ShapeCase {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<std::string> expected;
};

// A stock brush belongs to the system, so callers use it without deleting it.
HBRUSH Black() { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }

// Rectangles leave out their right and bottom edges, and lines leave out their end point. A case
// may leave stock objects, a clip or an origin set, because its context is not used again.
const ShapeCase kShapes[] = {
    {"rectangle outline 0,0,6,4 touches 0..5 and 0..3",
     [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 0, 0, 6, 4);
     },
     {"######.", "#....#.", "#....#.", "######.", "......."}},
    {"filled rectangle keeps right and bottom out",
     [](HDC dc) {
         SelectObject(dc, Black());
         Rectangle(dc, 1, 1, 5, 4);
     },
     {".......", ".####..", ".####..", ".####..", "......."}},
    {"null pen fills one pixel less",
     [](HDC dc) {
         // With a pen the same corners cover columns 1 to 4 and rows 1 to 3. Without one the last
         // column and row drop out, leaving 1 to 3 and 1 to 2.
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, Black());
         Rectangle(dc, 1, 1, 5, 4);
     },
     {".......", ".###...", ".###...", ".......", "......."}},
    {"corners given in any order",
     [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Rectangle(dc, 4, 3, 1, 0);
     },
     {".###...", ".#.#...", ".###...", ".......", "......."}},
    {"FillRect",
     [](HDC dc) {
         const RECT r{1, 1, 4, 3};
         FillRect(dc, &r, Black());
     },
     {".......", ".###...", ".###...", ".......", "......."}},
    {"FrameRect",
     [](HDC dc) {
         const RECT r{0, 0, 5, 4};
         FrameRect(dc, &r, Black());
     },
     {"#####..", "#...#..", "#...#..", "#####..", "......."}},
    {"horizontal line leaves its end out",
     [](HDC dc) {
         MoveToEx(dc, 1, 2, nullptr);
         LineTo(dc, 5, 2);
     },
     {".......", ".......", ".####..", ".......", "......."}},
    {"upward vertical line",
     [](HDC dc) {
         MoveToEx(dc, 3, 4, nullptr);
         // The start is drawn and the end is not, so going up from row 4 leaves row 0 empty.
         LineTo(dc, 3, 0);
     },
     {".......", "...#...", "...#...", "...#...", "...#..."}},
    {"diagonal line",
     [](HDC dc) {
         MoveToEx(dc, 0, 0, nullptr);
         LineTo(dc, 4, 4);
     },
     {"#......", ".#.....", "..#....", "...#...", "......."}},
    {"outline by four lines back to the start",
     [](HDC dc) {
         MoveToEx(dc, 0, 0, nullptr);
         // Each line leaves out its end, but the next one starts there, so the corners have no
         // gaps. The last line's end, 0,0, was drawn by the first.
         LineTo(dc, 0, 3);
         LineTo(dc, 4, 3);
         LineTo(dc, 4, 0);
         LineTo(dc, 0, 0);
     },
     {"#####..", "#...#..", "#...#..", "#####..", "......."}},
    {"three-pixel pen is centred on the line",
     [](HDC dc) {
         HPEN pen = CreatePen(PS_SOLID, 3, 0);
         HGDIOBJ old = SelectObject(dc, pen);
         MoveToEx(dc, 1, 2, nullptr);
         // A thin pen would touch columns 1 to 3 of row 2. One more pixel on each side gives
         // columns 0 to 4 and rows 1 to 3.
         LineTo(dc, 4, 2);
         SelectObject(dc, old);
         DeleteObject(pen);
     },
     {".......", "#####..", "#####..", "#####..", "......."}},
    {"polygon without pen fills pixels whose centre is inside",
     [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, Black());
         // A pixel's centre is at x + 0.5, y + 0.5, so it is inside when x + y + 1 is below 4.
         // Pixel 2,0 gives 3 and is filled; pixel 3,0 gives 4, lies on the edge and is not.
         const POINT points[3] = {{0, 0}, {4, 0}, {0, 4}};
         Polygon(dc, points, 3);
     },
     {"###....", "##.....", "#......", ".......", "......."}},
    {"polygon with pen draws its vertices",
     [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         // The vertices are pixels to be drawn, not an excluded edge: corners 0 and 3 give an
         // outline four pixels wide, where Rectangle would give three.
         const POINT points[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
         Polygon(dc, points, 4);
     },
     {"####...", "#..#...", "#..#...", "####...", "......."}},
    {"ellipse outline 0,0,5,5",
     [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_BRUSH));
         Ellipse(dc, 0, 0, 5, 5);
     },
     {".###...", "#...#..", "#...#..", "#...#..", ".###..."}},
    {"filled ellipse 0,0,7,5",
     [](HDC dc) {
         SelectObject(dc, Black());
         Ellipse(dc, 0, 0, 7, 5);
     },
     {".#####.", "#######", "#######", "#######", ".#####."}},
    {"full circle by angle arc around 2,2 with radius 2",
     [](HDC dc) {
         // The arc begins at angle 0, which is x 2 + 2 = 4. Starting there keeps AngleArc's
         // joining line from crossing the circle.
         MoveToEx(dc, 4, 2, nullptr);
         AngleArc(dc, 2, 2, 2, 0.0f, 360.0f);
     },
     {".###...", "#...#..", "#...#..", "#...#..", ".###..."}},
    {"upper half arc, counter-clockwise from the right",
     [](HDC dc) { Arc(dc, 0, 0, 5, 5, 5, 2, 0, 2); },
     {".###...", "#...#..", ".......", ".......", "......."}},
    {"focus rectangle inverts every other pixel",
     [](HDC dc) {
         // The border pixels whose x + y is even are inverted: 0 and 2 in the top row, then 3 in
         // the middle one, where 3 + 1 = 4.
         const RECT r{0, 0, 4, 3};
         DrawFocusRect(dc, &r);
     },
     {"#.#....", "...#...", "#.#....", ".......", "......."}},
    {"clip rectangle",
     [](HDC dc) {
         IntersectClipRect(dc, 2, 1, 4, 3);
         const RECT all{0, 0, 7, 5};
         FillRect(dc, &all, Black());
     },
     {".......", "..##...", "..##...", ".......", "......."}},
    {"excluded rectangle is a hole",
     [](HDC dc) {
         ExcludeClipRect(dc, 1, 1, 6, 4);
         const RECT all{0, 0, 7, 5};
         FillRect(dc, &all, Black());
     },
     {"#######", "#.....#", "#.....#", "#.....#", "#######"}},
    {"window origin moves the drawing",
     [](HDC dc) {
         // The origin is subtracted from logical coordinates, so 0,0 lands at 0 + 2, 0 + 1, which
         // is 2,1.
         SetWindowOrgEx(dc, -2, -1, nullptr);
         SetPixel(dc, 0, 0, 0);
         SetPixel(dc, 1, 1, 0);
     },
     {".......", "..#....", "...#...", ".......", "......."}},
    {"polygon clip region",
     [](HDC dc) {
         const POINT points[3] = {{0, 0}, {4, 0}, {0, 4}};
         HRGN region = CreatePolygonRgn(points, 3, ALTERNATE);
         SelectClipRgn(dc, region);
         // The context keeps its own copy of the clip region, so the handle can go before the
         // fill.
         DeleteObject(region);
         const RECT all{0, 0, 7, 5};
         FillRect(dc, &all, Black());
     },
     {"###....", "##.....", "#......", ".......", "......."}},
    {"frame of a region",
     [](HDC dc) {
         HRGN a = CreateRectRgn(0, 0, 4, 5);
         HRGN b = CreateRectRgn(0, 0, 7, 2);
         // The union is a four-wide column with a seven-wide bar across its top two rows. In row
         // 1, pixels 4 to 6 belong to the frame because nothing lies below them. Pixel 3 does not:
         // its four direct neighbours are inside, and only the diagonal one at 4,2 is out.
         CombineRgn(a, a, b, RGN_OR);
         FrameRgn(dc, a, Black(), 1, 1);
         DeleteObject(a);
         DeleteObject(b);
     },
     {"#######", "#...###", "#..#...", "#..#...", "####..."}},
    {"hatch brush over the background colour",
     [](HDC dc) {
         HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, 0);
         SetBkMode(dc, TRANSPARENT);
         const RECT r{0, 0, 7, 5};
         FillRect(dc, &r, hatch);
         DeleteObject(hatch);
     },
     {"#......", ".#.....", "..#....", "...#...", "....#.."}},
};

TEST(GdiPrimitives, TouchTheExpectedPixels) {
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.name);
        Canvas canvas(7, 5);
        c.draw(canvas.dc);
        EXPECT_EQ(Joined(canvas.Art()), Joined(c.expected));
    }
}

TEST(GdiPrimitives, TenByTenRectangleOutlineTouchesZeroToNine) {
    // Two spare columns and rows let an outline that reached 10 show up.
    Canvas canvas(12, 12);
    SelectObject(canvas.dc, GetStockObject(NULL_BRUSH));
    Rectangle(canvas.dc, 0, 0, 10, 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(canvas.surface.At(i, 0), kWhite);
        EXPECT_NE(canvas.surface.At(i, 9), kWhite);
        EXPECT_NE(canvas.surface.At(0, i), kWhite);
        EXPECT_NE(canvas.surface.At(9, i), kWhite);
        EXPECT_EQ(canvas.surface.At(10, i), kWhite);
        EXPECT_EQ(canvas.surface.At(i, 10), kWhite);
    }
}

TEST(GdiPrimitives, InversionsCancel) {
    Canvas canvas(9, 7);
    const RECT filled{1, 1, 6, 5};
    HBRUSH red = CreateSolidBrush(RGB(200, 30, 10));
    FillRect(canvas.dc, &filled, red);
    DeleteObject(red);
    const std::vector<std::string> before = canvas.Art();
    const uint32_t redPixel = canvas.surface.At(2, 2);
    // Covers the red area and white around it, so both colours are inverted and brought back.
    const RECT r{0, 0, 8, 6};
    InvertRect(canvas.dc, &r);
    // The mask clears the top byte that ~ sets: C81E0A becomes 37E1F5.
    EXPECT_EQ(canvas.surface.At(2, 2), ~redPixel & 0xFFFFFFu);
    InvertRect(canvas.dc, &r);
    DrawFocusRect(canvas.dc, &r);
    DrawFocusRect(canvas.dc, &r);
    EXPECT_EQ(canvas.Art(), before);
    // Art() sees only white or not white, so the colour needs this check of its own.
    EXPECT_EQ(canvas.surface.At(2, 2), redPixel);
}

TEST(GdiPrimitives, ColoursAreStoredAsDibPixels) {
    Canvas canvas(2, 1);
    EXPECT_EQ(SetPixel(canvas.dc, 0, 0, RGB(0x12, 0x34, 0x56)), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(canvas.surface.At(0, 0), 0x123456u);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0x12, 0x34, 0x56));
    // The canvas is 2 × 1, so x 5 here and x -1 below lie outside it, and both calls report
    // CLR_INVALID.
    EXPECT_EQ(SetPixel(canvas.dc, 5, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(canvas.dc, -1, 0), CLR_INVALID);
}

TEST(GdiPrimitives, XorPenDrawnTwiceRestores) {
    Canvas canvas(6, 3);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(canvas.dc, pen);
    SetROP2(canvas.dc, R2_XORPEN);
    for (int pass = 0; pass < 2; ++pass) {
        MoveToEx(canvas.dc, 0, 1, nullptr);
        LineTo(canvas.dc, 6, 1);
        if (pass == 0) {
            // White FFFFFF xor the pen's FF0000 gives 00FFFF; the second pass applies the same xor
            // and gives white again.
            EXPECT_EQ(canvas.surface.At(3, 1), 0x00FFFFu);
        }
    }
    EXPECT_EQ(canvas.surface.At(3, 1), kWhite);
    SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

// A child window's context: its 0, 0 at the surface's (3, 2), drawing only inside its area.
TEST(GdiPrimitives, ContextWithOriginAndBoundsStaysInside) {
    PixelSurface surface(10, 8);
    surface.Fill(kWhite);
    const RECT bounds{3, 2, 7, 5};
    // The bounds are in surface coordinates, but GetClipBox answers in the context's own: right is
    // 7 - 3 = 4 and bottom is 5 - 2 = 3.
    HDC dc = CreateSurfaceDC(&surface, POINT{3, 2}, &bounds);
    const RECT all{-100, -100, 100, 100};
    FillRect(dc, &all, Black());
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    RECT clip;
    EXPECT_EQ(GetClipBox(dc, &clip), SIMPLEREGION);
    EXPECT_EQ(clip.left, 0);
    EXPECT_EQ(clip.right, 4);
    EXPECT_EQ(clip.bottom, 3);
    DeleteDC(dc);
    int black = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 2 && y < 5;
            if (surface.At(x, y) != kWhite) ++black;
            EXPECT_EQ(surface.At(x, y) != kWhite, inside) << x << "," << y;
        }
    }
    // 4 columns by 3 rows. The red pixel is counted too, since the loop counts whatever is not
    // white.
    EXPECT_EQ(black, 12);
    EXPECT_EQ(surface.At(3, 2), 0xFF0000u);
}

TEST(GdiPrimitives, SavedStateComesBack) {
    Canvas canvas(4, 4);
    const int level = SaveDC(canvas.dc);
    SetTextColor(canvas.dc, RGB(1, 2, 3));
    IntersectClipRect(canvas.dc, 0, 0, 1, 1);
    HGDIOBJ pen = SelectObject(canvas.dc, GetStockObject(WHITE_PEN));
    EXPECT_EQ(pen, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(RestoreDC(canvas.dc, level));
    EXPECT_EQ(GetTextColor(canvas.dc), 0u);
    EXPECT_EQ(GetCurrentObject(canvas.dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    // GetClipRgn writes into a region that must already exist. Its 0 means that no clip is set, so
    // the one added after SaveDC is gone.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(canvas.dc, clip), 0);
    DeleteObject(clip);
    // Restoring level 1 took it off the stack, so it cannot be restored again.
    EXPECT_FALSE(RestoreDC(canvas.dc, 1));
}

// mode is how a and b are combined, kind is the complexity CombineRgn should return, and box is
// the bounding rectangle. The sample points tell apart results that share a box.
struct RegionCase {
    const char* name;
    RECT a;
    RECT b;
    int mode;
    int kind;
    RECT box;
    std::vector<POINT> inside;
    std::vector<POINT> outside;
};

// "or" and "xor" have the same box, 0,0 to 20,20, and differ at 7,7, which lies in both inputs. In
// "diff" the second rectangle covers the first from column 5 on over its full height, so one
// rectangle is left. An empty result has a box of zeros, and rectangles that share an edge come
// out as a single one.
const RegionCase kRegions[] = {
    {"and", {0, 0, 10, 10}, {5, 5, 20, 20}, RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {{5, 5}, {9, 9}}, {{10, 10}, {4, 5}}},
    {"or", {0, 0, 10, 10}, {5, 5, 20, 20}, RGN_OR, COMPLEXREGION, {0, 0, 20, 20}, {{0, 0}, {19, 19}}, {{15, 2}, {2, 15}}},
    {"xor", {0, 0, 10, 10}, {5, 5, 20, 20}, RGN_XOR, COMPLEXREGION, {0, 0, 20, 20}, {{0, 0}, {12, 12}}, {{7, 7}}},
    {"diff", {0, 0, 10, 10}, {5, 0, 20, 20}, RGN_DIFF, SIMPLEREGION, {0, 0, 5, 10}, {{4, 9}}, {{5, 0}}},
    {"and of apart rectangles", {0, 0, 5, 5}, {6, 6, 9, 9}, RGN_AND, NULLREGION, {0, 0, 0, 0}, {}, {{0, 0}}},
    {"side by side merge", {0, 0, 5, 5}, {5, 0, 9, 5}, RGN_OR, SIMPLEREGION, {0, 0, 9, 5}, {{4, 0}, {5, 4}}, {{9, 0}}},
};

TEST(GdiRegions, CombineTable) {
    for (const RegionCase& c : kRegions) {
        SCOPED_TRACE(c.name);
        HRGN a = CreateRectRgnIndirect(&c.a);
        HRGN b = CreateRectRgnIndirect(&c.b);
        // CombineRgn needs an existing region for its result; what it held before is replaced.
        HRGN out = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.kind);
        RECT box;
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        for (const POINT& p : c.inside) EXPECT_TRUE(PtInRegion(out, p.x, p.y)) << p.x << "," << p.y;
        for (const POINT& p : c.outside) EXPECT_FALSE(PtInRegion(out, p.x, p.y)) << p.x << "," << p.y;
        DeleteObject(a);
        DeleteObject(b);
        DeleteObject(out);
    }
}

TEST(GdiRegions, PolygonRegionFillsWhatThePolygonFills) {
    const POINT star[5] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
    for (int mode : {ALTERNATE, WINDING}) {
        SCOPED_TRACE(mode);
        Canvas byPolygon(21, 21);
        // A region has no outline, so a pen would give the polygon border pixels that the region
        // lacks.
        SelectObject(byPolygon.dc, GetStockObject(NULL_PEN));
        SelectObject(byPolygon.dc, Black());
        SetPolyFillMode(byPolygon.dc, mode);
        Polygon(byPolygon.dc, star, 5);
        Canvas byRegion(21, 21);
        HRGN region = CreatePolygonRgn(star, 5, mode);
        FillRgn(byRegion.dc, region, Black());
        DeleteObject(region);
        EXPECT_EQ(byPolygon.Art(), byRegion.Art());
        // The star's middle is inside only by the winding rule.
        EXPECT_EQ(byPolygon.surface.At(10, 10) != kWhite, mode == WINDING);
    }
}

TEST(GdiBlits, CopiesBetweenMemoryAndWindowContexts) {
    Canvas window(6, 4);
    HDC memory = CreateCompatibleDC(window.dc);
    HBITMAP bitmap = CreateCompatibleBitmap(window.dc, 3, 2);
    // A new memory context already holds a small default bitmap. It is returned here and kept, to
    // be put back before this one is deleted.
    HGDIOBJ old = SelectObject(memory, bitmap);
    ASSERT_NE(old, nullptr);
    SetPixel(memory, 0, 0, RGB(255, 0, 0));
    SetPixel(memory, 2, 1, RGB(0, 0, 255));
    // The bitmap's 0,0 goes to 2,1 and its 2,1 to 2 + 2, 1 + 1, which is 4,2.
    EXPECT_TRUE(BitBlt(window.dc, 2, 1, 3, 2, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(window.surface.At(2, 1), 0xFF0000u);
    EXPECT_EQ(window.surface.At(4, 2), 0x0000FFu);
    EXPECT_EQ(window.surface.At(3, 1), 0u);  // the bitmap starts black
    EXPECT_EQ(window.surface.At(1, 1), kWhite);
    // A selected bitmap cannot be deleted; once deselected it can.
    EXPECT_FALSE(DeleteObject(bitmap));
    SelectObject(memory, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(memory);

    // Overlapping copy within one surface reads the pixels as they were.
    Canvas strip(5, 1);
    // Reds 0, 10, 20, 30, 40 should become 0, 0, 10, 20, 30. Copying pixel by pixel from the left
    // would spread the first 0 over the whole strip.
    for (int x = 0; x < 5; ++x) SetPixel(strip.dc, x, 0, RGB(x * 10, 0, 0));
    BitBlt(strip.dc, 1, 0, 4, 1, strip.dc, 0, 0, SRCCOPY);
    for (int x = 1; x < 5; ++x) EXPECT_EQ(GetPixel(strip.dc, x, 0), RGB((x - 1) * 10, 0, 0));
}

TEST(GdiBlits, DibRowsComeOutTopFirst) {
    // A bottom-up 24-bit DIB of 2 × 2: memory holds the bottom row first, each row padded
    // to 8 bytes.
    const uint8_t bits[16] = {0, 0, 255, 0, 255, 0, 0, 0,     // bottom: red, green
                              255, 0, 0, 255, 255, 255, 0, 0};  // top: blue, white
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    // A positive height marks the rows as bottom-up. Each holds 2 × 3 = 6 bytes in blue, green,
    // red order, padded to a multiple of four.
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    Canvas canvas(3, 3);
    // The result is the number of rows copied, so 2 is success and 0 below means nothing was
    // drawn.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 1, 1, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(canvas.surface.At(1, 1), 0x0000FFu);
    EXPECT_EQ(canvas.surface.At(2, 1), 0xFFFFFFu);
    EXPECT_EQ(canvas.surface.At(1, 2), 0xFF0000u);
    EXPECT_EQ(canvas.surface.At(2, 2), 0x00FF00u);
    // Bad headers draw nothing.
    info.bmiHeader.biBitCount = 7;
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 2, 2, 0, 0, 0, 2, bits, &info, DIB_RGB_COLORS), 0);
    // Doubling copies each pixel twice each way.
    info.bmiHeader.biBitCount = 24;
    Canvas big(4, 4);
    // Each source pixel fills a 2 × 2 block: 1,1 still belongs to the top left blue one, and 3,3
    // to the bottom right green one.
    StretchDIBits(big.dc, 0, 0, 4, 4, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(big.surface.At(1, 1), 0x0000FFu);
    EXPECT_EQ(big.surface.At(3, 3), 0x00FF00u);
}

}  // namespace
