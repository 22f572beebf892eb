#pragma once

#include "platform/Win32Types.h"
#include "platform/gdi/GdiHandles.h"
#include "platform/gdi/PixelSurface.h"

#include <cstdint>

// The platform's drawing interface (GDI) as the toolkit and the text code call it: device
// contexts over pixel surfaces, pens, brushes, fonts, regions and bitmaps, lines and
// shapes with GDI's pixel rules, clipping, blits and text. Coordinates are logical units
// equal to pixels (the MM_TEXT mapping); the window origin and the viewport origin shift
// them. Rectangles include their left and top and exclude their right and bottom.
//
// Text is drawn and measured through FreeType with the fonts fontconfig finds; a face
// name that is not installed (the platform's "Arial", "Times New Roman", ...) gets the
// metric-compatible font fontconfig substitutes for it.

// ---- Device contexts over surfaces ------------------------------------------------------

/// A device context that draws into `surface` (not owned; it must outlive the context).
/// Logical 0, 0 falls on the surface's pixel `origin`; nothing is drawn outside `bounds`
/// (surface coordinates; the whole surface when null). Window records make their
/// contexts this way: a child window's origin is its client area's place in the top
/// window's surface, its bounds that area. Freed by `DeleteDC`.
HDC CreateSurfaceDC(PixelSurface* surface, POINT origin = {}, const RECT* bounds = nullptr);
/// The surface a context draws into (the selected bitmap's for a memory context); null
/// for a memory context without a bitmap.
PixelSurface* GetDCSurface(HDC context);

/// What the window layer tells the drawing layer about a window, for `GetDC`.
struct WindowDrawTarget {
    PixelSurface* surface = nullptr;  ///< the top window's pixels
    POINT origin;                     ///< the window's client 0, 0 in the surface
    RECT bounds;                      ///< the part of the surface the window may draw into
};
/// Answers the draw target of a window; false for an unknown window.
using WindowDrawTargetHook = bool (*)(HWND window, WindowDrawTarget* outTarget);
/// The window layer installs its hook once; without one, `GetDC` of a window fails.
void SetWindowDrawTargetHook(WindowDrawTargetHook hook);

/// A context for the window's client area, or for the screen (window null), whose pixels
/// are a surface of the headless screen's size (Win32Screen.h). Released by `ReleaseDC`.
HDC GetDC(HWND window);
/// Releases a context from `GetDC`; 1, or 0 for a null context.
int ReleaseDC(HWND window, HDC context);
/// A memory context with a 1 × 1 monochrome bitmap selected, until a bitmap is selected.
HDC CreateCompatibleDC(HDC context);
/// Frees a context from `CreateSurfaceDC` or `CreateCompatibleDC`; its selected objects
/// are not deleted.
BOOL DeleteDC(HDC context);
inline constexpr int SaveDCAll = 0;
/// Saves the context's state (objects, colours, modes, origins, clip region, position);
/// the new depth, 0 on failure.
int SaveDC(HDC context);
/// Restores a saved state: a positive level, or a negative count back from the latest.
BOOL RestoreDC(HDC context, int savedDC);

// ---- Objects ---------------------------------------------------------------------------

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;
inline constexpr int HS_HORIZONTAL = 0;
inline constexpr int HS_VERTICAL = 1;
inline constexpr int HS_FDIAGONAL = 2;
inline constexpr int HS_BDIAGONAL = 3;
inline constexpr int HS_CROSS = 4;
inline constexpr int HS_DIAGCROSS = 5;

inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

/// A pen; a width of 0 draws one pixel wide. Owned by the caller (`DeleteObject`).
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
/// An 8 × 8 hatch of lines in the colour over the context's background colour (opaque
/// background mode) or over what is there (transparent).
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
/// One of the objects the system keeps (never freed).
HGDIOBJ GetStockObject(int which);
/// Makes the object (pen, brush, font or bitmap) the context's current one of its kind;
/// answers the previous one, null on failure. A region sets the clip region instead and
/// answers the region kind (`SIMPLEREGION`, ...).
HGDIOBJ SelectObject(HDC context, HGDIOBJ object);
/// The context's current object of a kind (`OBJ_PEN`, `OBJ_BRUSH`, `OBJ_FONT`, `OBJ_BITMAP`).
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
HGDIOBJ GetCurrentObject(HDC context, UINT kind);
/// The kind of an object (`OBJ_PEN`, ...); 0 for null.
DWORD GetObjectType(HGDIOBJ object);
/// Frees an object made by a Create call; stock objects stay. False for null.
BOOL DeleteObject(HGDIOBJ object);

// ---- Colours and modes -----------------------------------------------------------------

constexpr COLORREF RGB(int red, int green, int blue) {
    return COLORREF(uint8_t(red)) | (COLORREF(uint8_t(green)) << 8) | (COLORREF(uint8_t(blue)) << 16);
}
constexpr int GetRValue(COLORREF color) { return int(color & 0xFFu); }
constexpr int GetGValue(COLORREF color) { return int((color >> 8) & 0xFFu); }
constexpr int GetBValue(COLORREF color) { return int((color >> 16) & 0xFFu); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_WHITE = 16;
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

/// Each answers the previous value.
COLORREF SetTextColor(HDC context, COLORREF color);
COLORREF SetBkColor(HDC context, COLORREF color);
COLORREF GetTextColor(HDC context);
COLORREF GetBkColor(HDC context);
int SetBkMode(HDC context, int mode);
int SetROP2(HDC context, int mode);
int SetPolyFillMode(HDC context, int mode);
BOOL SetBrushOrgEx(HDC context, int x, int y, POINT* outPrevious);
BOOL SetWindowOrgEx(HDC context, int x, int y, POINT* outPrevious);
BOOL GetWindowOrgEx(HDC context, POINT* outOrigin);
BOOL SetViewportOrgEx(HDC context, int x, int y, POINT* outPrevious);
BOOL GetViewportOrgEx(HDC context, POINT* outOrigin);
BOOL OffsetViewportOrgEx(HDC context, int dx, int dy, POINT* outPrevious);

// ---- Pixels, lines and shapes ----------------------------------------------------------

/// Sets one pixel; answers the colour set, `CLR_INVALID` when it is clipped away.
COLORREF SetPixel(HDC context, int x, int y, COLORREF color);
/// The pixel's colour; `CLR_INVALID` outside the clip or the surface.
COLORREF GetPixel(HDC context, int x, int y);
BOOL MoveToEx(HDC context, int x, int y, POINT* outPrevious);
BOOL GetCurrentPositionEx(HDC context, POINT* outPosition);
/// A line with the current pen from the current position up to, not including, the end
/// point, which becomes the current position.
BOOL LineTo(HDC context, int x, int y);
/// Lines through the points (the last point not drawn).
BOOL Polyline(HDC context, const POINT* points, int count);
/// Outline with the current pen, inside filled with the current brush; right and bottom
/// excluded, so 0, 0, 10, 10 touches pixels 0 to 9. With the null pen the filled area is
/// one pixel smaller at the right and bottom.
BOOL Rectangle(HDC context, int left, int top, int right, int bottom);
/// The ellipse inside the rectangle (right and bottom excluded), outlined and filled.
BOOL Ellipse(HDC context, int left, int top, int right, int bottom);
/// The part of the rectangle's ellipse counter-clockwise from the ray through (xStart,
/// yStart) to the ray through (xEnd, yEnd); a full ellipse when both rays agree.
BOOL Arc(HDC context, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
/// A line from the current position to the start of the arc of a circle, then the arc
/// (angles in degrees, counter-clockwise, 0 towards +x); the current position ends at
/// the arc's end.
BOOL AngleArc(HDC context, int x, int y, DWORD radius, float startAngle, float sweepAngle);
/// The polygon filled with the current brush (by the fill mode) and outlined, closed.
BOOL Polygon(HDC context, const POINT* points, int count);
/// Fills the rectangle with the brush (right and bottom excluded); the pen is not used.
int FillRect(HDC context, const RECT* rect, HBRUSH brush);
/// A one-pixel frame just inside the rectangle, in the brush.
int FrameRect(HDC context, const RECT* rect, HBRUSH brush);
/// Inverts every colour bit inside the rectangle.
BOOL InvertRect(HDC context, const RECT* rect);
/// The dotted focus frame just inside the rectangle, drawn by inverting every other
/// pixel: drawing it twice leaves the pixels as they were.
BOOL DrawFocusRect(HDC context, const RECT* rect);

// ---- Regions and clipping --------------------------------------------------------------

inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
/// The pixels inside the polygon by the fill mode, as `Polygon` fills them.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
/// destination = a op b; the kind of the result.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN region, RECT* outBox);
BOOL FillRgn(HDC context, HRGN region, HBRUSH brush);
/// A frame of width × height pixels along the region's inside border.
BOOL FrameRgn(HDC context, HRGN region, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC context, HRGN region);
BOOL InvertRgn(HDC context, HRGN region);
/// Sets the clip region to a copy of the region (device units, relative to the context's
/// origin); null removes it. The region's kind.
int SelectClipRgn(HDC context, HRGN region);
/// Copies the clip region into `region`: 1 when there is one, 0 without (the region then
/// unchanged), -1 on error.
int GetClipRgn(HDC context, HRGN region);
int ExtSelectClipRgn(HDC context, HRGN region, int mode);
int IntersectClipRect(HDC context, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC context, int left, int top, int right, int bottom);
/// The smallest rectangle around what may be drawn, in logical units.
int GetClipBox(HDC context, RECT* outBox);

// ---- Bitmaps and blits -----------------------------------------------------------------

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the format's bitmap header");

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    void* dshSection;
    DWORD dsOffset;
};
static_assert(sizeof(DIBSECTION) == 104, "the 64-bit DIB-section record");

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

/// A device-independent bitmap of the header's size and depth (its colour table copied
/// when the depth has one); bits receives the pixel memory. Null on bad sizes. Only
/// 32-bit bitmaps can be selected into a memory context and drawn into.
HBITMAP CreateDIBSection(HDC context, const BITMAPINFO* info, UINT usage, void** bits, void* section,
                         DWORD offset);
/// A 32-bit top-down bitmap of that size, all black.
HBITMAP CreateCompatibleBitmap(HDC context, int width, int height);
/// Copies the bitmap's `DIBSECTION` (size 104) or `BITMAP` record; the bytes copied, 0 for
/// a null bitmap or a size that fits neither.
int GetObject(HBITMAP bitmap, int size, void* out);
/// The bitmap's colour table (up to 256 entries); the number of entries.
UINT GetDIBColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* out);
/// The source rectangle's pixels combined into the destination (raster operation).
BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);
/// `BitBlt` that scales the source rectangle to the destination's (nearest pixel; a
/// negative width or height mirrors).
BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
/// Fills the rectangle by the raster operation with the current brush.
BOOL PatBlt(HDC context, int x, int y, int width, int height, DWORD rop);
/// Copies 24- or 32-bit DIB pixels into the context: the bitmap rows startScan ..
/// startScan + lineCount (counted from the bottom for bottom-up bitmaps); the part
/// width × height from (sourceX, sourceY), y counted from the image's bottom for a
/// bottom-up bitmap as the platform does. The number of rows copied, 0 on bad input.
int SetDIBitsToDevice(HDC context, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lineCount, const void* bits, const BITMAPINFO* info, UINT usage);
/// Scales 24- or 32-bit DIB pixels into the destination rectangle (nearest pixel).
int StretchDIBits(HDC context, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Text ------------------------------------------------------------------------------

inline constexpr uint32_t ANSI_CHARSET = 0;
inline constexpr uint32_t DEFAULT_CHARSET = 1;
inline constexpr uint32_t OUT_DEFAULT_PRECIS = 0;
inline constexpr uint32_t OUT_TT_ONLY_PRECIS = 7;
inline constexpr uint32_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr uint32_t DEFAULT_QUALITY = 0;
inline constexpr uint32_t ANTIALIASED_QUALITY = 4;
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

/// Text metrics of a font in device units (pixels at the font's height).
struct TEXTMETRICA {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;
    int32_t tmExternalLeading = 0;  ///< extra space between rows that the font asks for
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
    int32_t tmWeight = 0;
    uint8_t tmItalic = 0;
};

/// A font of that face with the nearest weight and slant among the installed fonts; a
/// face that is not installed gets the font fontconfig substitutes for it (the platform's
/// core faces map to their metric-compatible fonts), an empty one the sans-serif default.
/// A negative height asks for that character (em) height, a positive one for that cell
/// height; 0 gives a 12-unit em. Null only when no font can be found at all. Owned by
/// the caller, freed by `DeleteObject`.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName);
/// The file and face index the font was found in (for the anti-aliased text layer).
const char* GetFontFilePath(HFONT font);
/// The metrics of the context's current font; false when the font file cannot be read.
BOOL GetTextMetricsA(HDC context, TEXTMETRICA* outMetrics);
/// The advance widths of the codes first..last (single-byte text) of the current font,
/// rounded to device units, into widths[0 .. last - first]; false for an empty range or
/// codes above 255.
BOOL GetCharWidth32A(HDC context, uint32_t first, uint32_t last, int32_t* widths);
/// The same for UTF-16 units first..last; false for an empty range or units above 0xFFFF.
BOOL GetCharWidth32W(HDC context, uint32_t first, uint32_t last, int32_t* widths);
/// Width (the sum of the character widths) and height (the font's cell) of the text.
BOOL GetTextExtentPoint32A(HDC context, const char* text, int length, SIZE* outSize);
/// The size of a line of text with tabs at every 8 average character widths; width in
/// the low word, height in the high word.
DWORD GetTabbedTextExtentA(HDC context, const char* text, int length, int tabCount, const int* tabStops);

inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC context, UINT align);
/// One line of text at (x, y) by the text alignment, in the text colour over the
/// background colour (opaque background mode).
BOOL TextOutA(HDC context, int x, int y, const char* text, int length);
using WCHAR = char16_t;
/// The same for UTF-16 text (`length` units).
BOOL TextOutW(HDC context, int x, int y, const WCHAR* text, int length);

inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
/// Text laid out in the rectangle: lines broken at line ends and, with DT_WORDBREAK, at
/// blanks before the right edge; aligned by the flags (vertical alignment only for a
/// single line, as the platform does); clipped to the rectangle unless DT_NOCLIP. An "&"
/// marks the next character's underline unless DT_NOPREFIX ("&&" is one "&"). With
/// DT_CALCRECT nothing is drawn and the rectangle's right and bottom are set to what the
/// text needs. The height of the text; 0 on failure.
int DrawTextA(HDC context, const char* text, int length, RECT* rect, UINT format);
