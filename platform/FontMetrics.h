#pragma once

#include "platform/Win32Types.h"

#include <cstdint>

// The few calls of the platform's font interface that the text editors use to measure
// text: a screen device context, a font made from a face name and a size, its text
// metrics and its character widths. Fonts are found among the installed fonts
// (fontconfig) and measured with our own font readers.

struct FontMetricsFont;

using HFONT = FontMetricsFont*;

inline constexpr uint32_t DEFAULT_CHARSET = 1;
inline constexpr uint32_t OUT_TT_ONLY_PRECIS = 7;
inline constexpr uint32_t CLIP_DEFAULT_PRECIS = 0;
inline constexpr uint32_t DEFAULT_QUALITY = 0;

/// Text metrics of a font in device units (pixels at the font's height).
struct TEXTMETRICA {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmExternalLeading = 0;  ///< extra space between rows that the font asks for
    int32_t tmMaxCharWidth = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmWeight = 0;
    uint8_t tmItalic = 0;
};

/// The screen's device context (window null), or a window's. Released by `ReleaseDC`.
HDC GetDC(HWND window);
/// Releases a context from `GetDC`; 1, or 0 for a null context.
int ReleaseDC(HWND window, HDC context);

/// A font of that face with the nearest weight and slant among the installed fonts. A
/// negative height asks for that character (em) height, a positive one for that cell
/// height; 0 gives a 12-unit em. Null when no installed font has the face name (compared
/// without regard to case). Owned by the caller, freed by `DeleteObject`.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, uint32_t italic,
                  uint32_t underline, uint32_t strikeOut, uint32_t charSet, uint32_t outPrecision,
                  uint32_t clipPrecision, uint32_t quality, uint32_t pitchAndFamily, const char* faceName);
/// Makes the font the context's current font; answers the previous one (null at first).
HGDIOBJ SelectObject(HDC context, HGDIOBJ font);
/// The metrics of the context's current font; false without a font or when the font
/// file cannot be read.
bool GetTextMetricsA(HDC context, TEXTMETRICA* outMetrics);
/// The advance widths of the codes first..last (single-byte text) of the current font,
/// rounded to device units, into widths[0 .. last - first]; false without a font, for
/// an empty range or codes above 255.
bool GetCharWidth32A(HDC context, uint32_t first, uint32_t last, int32_t* widths);
/// Frees a font from `CreateFontA`; false for null.
bool DeleteObject(HGDIOBJ font);
