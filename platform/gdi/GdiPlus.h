#pragma once

#include "platform/Win32Types.h"

#include <cstdint>

// The few calls of the platform's anti-aliased drawing interface (the GDI+ flat API) that
// the toolkit makes: graphics over a device context, font families and fonts, solid
// brushes, string formats, drawing and measuring strings, and filled shapes. Drawn
// through cairo into the context's pixels, with the same fonts as the device context's
// text (fontconfig, FreeType).

enum GpStatus : int32_t {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    NotImplemented = 6,
    FontFamilyNotFound = 14,
};

using ARGB = uint32_t;  ///< alpha in the high byte, then red, green, blue
using WCHAR = char16_t;
using ULONG_PTR = uintptr_t;

struct GpGraphics;
struct GpFontFamily;
struct GpFont;
struct GpBrush;
struct GpSolidFill;
struct GpStringFormat;

struct RectF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;
};

inline constexpr int TextRenderingHintSystemDefault = 0;
inline constexpr int TextRenderingHintAntiAlias = 4;
inline constexpr int SmoothingModeAntiAlias = 4;
inline constexpr int FontStyleRegular = 0;
inline constexpr int FontStyleBold = 1;
inline constexpr int FontStyleItalic = 2;
inline constexpr int UnitPixel = 2;
inline constexpr int UnitPoint = 3;
inline constexpr int StringAlignmentNear = 0;
inline constexpr int StringAlignmentCenter = 1;
inline constexpr int StringAlignmentFar = 2;

struct GdiplusStartupInput {
    uint32_t GdiplusVersion = 1;
};

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);

/// Graphics drawing into the context (its origin, clip and pixels at the time of each call).
GpStatus GdipCreateFromHDC(HDC context, GpGraphics** outGraphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, int hint);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, int mode);

/// A family by name; the platform's core names map to installed metric-compatible fonts.
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, void* collection, GpFontFamily** outFamily);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
GpStatus GdipCreateFont(const GpFontFamily* family, float emSize, int style, int unit, GpFont** outFont);
GpStatus GdipDeleteFont(GpFont* font);

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** outBrush);
GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* outColor);
GpStatus GdipDeleteBrush(GpBrush* brush);
/// A solid fill is a brush.
inline GpBrush* AsBrush(GpSolidFill* fill) { return reinterpret_cast<GpBrush*>(fill); }

GpStatus GdipCreateStringFormat(int formatFlags, uint16_t language, GpStringFormat** outFormat);
GpStatus GdipSetStringFormatAlign(GpStringFormat* format, int align);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);

/// Text in the layout rectangle: lines at line feeds and, when the rectangle has a width,
/// at blanks where the next word would pass it; each line aligned by the format; clipped
/// to the rectangle when it has a width and height. `length` -1 means up to the 0.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, int length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
/// The box the text takes when drawn as `GdipDrawString` would, at the layout's corner.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, int length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* outBounds,
                           int* outCodepointsFitted, int* outLinesFilled);
GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height);
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height);
