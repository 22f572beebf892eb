/*
 * Turns the text layout's requests into GDI calls, one filled box or one character at a time.
 * DrawGlyph chooses between two paths by the attribute's scales: at exactly 100 percent both ways
 * DrawCode writes straight to the device, otherwise it writes into one ScratchBitmap, a second
 * takes the stretched copy, and the pixels are blended by hand. A request without a context or
 * font, or with an empty box, draws nothing.
 */
#include "ui/controls/DravTextCanvas.h"

#include "text/TextAttr.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvDevice.h"

#include "platform/gdi/Gdi.h"

// The platform's text takes single bytes: codes beyond them are drawn as "?".
// One character at the top left of the box, clipped to it: codes up to 255 as the 8-bit
// code page's, the others as UTF-16 units.
static void DrawCode(HDC dc, uint16_t code, RECT r) {
    if (code <= 255) {
        const char byte = char(code);
        DrawTextA(dc, &byte, 1, &r, DT_NOPREFIX | DT_SINGLELINE);
        return;
    }
    // TextOutW takes no rectangle to clip to, so the clip is set on the context; RestoreDC then
    // brings back the caller's clip region and alignment.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    const WCHAR unit = code;
    TextOutW(dc, r.left, r.top, &unit, 1);
    RestoreDC(dc, saved);
}

static COLORREF ColourRef(TextColour colour) { return RGB(colour.red, colour.green, colour.blue); }

namespace {
// A memory context holding a black 32-bit bitmap of the size, freed with it.
class ScratchBitmap {
public:
    ScratchBitmap(HDC like, int width, int height)
        : dc(CreateCompatibleDC(like)), bitmap(CreateCompatibleBitmap(like, width, height)) {
        // The bitmap is made to match the given context, as a fresh memory context holds a
        // monochrome bitmap and would yield another.
        if (dc != nullptr && bitmap != nullptr) displaced = SelectObject(dc, bitmap);
    }
    ScratchBitmap(const ScratchBitmap&) = delete;
    ScratchBitmap& operator=(const ScratchBitmap&) = delete;
    ~ScratchBitmap() {
        // GDI does not delete a bitmap that is still selected into a context, so the old one goes
        // back first.
        if (dc != nullptr && displaced != nullptr) SelectObject(dc, displaced);
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (dc != nullptr) DeleteDC(dc);
    }
    bool IsValid() const { return displaced != nullptr; }

    HDC dc = nullptr;

private:
    HBITMAP bitmap = nullptr;
    HGDIOBJ displaced = nullptr;
};
}  // namespace

void DravTextCanvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TextColour colour) {
    HDC dc = device.GetDC();
    if (dc == nullptr || right <= left || bottom <= top) return;
    FillBox(dc, left, top, right, bottom, ColourRef(colour));
}

void DravTextCanvas::DrawGlyph(uint16_t code, const TextAttr& attr, const TextGlyphBox& box, TextColour colour) {
    HDC dc = device.GetDC();
    HFONT font = attr.GdiFont();
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    if (dc == nullptr || font == nullptr || width <= 0 || height <= 0) return;

    if (attr.WidthScale == 100.0 && attr.HeightScale == 100.0) {
        const HGDIOBJ previousFont = SelectObject(dc, font);
        const COLORREF previousColour = SetTextColor(dc, ColourRef(colour));
        const int previousMode = SetBkMode(dc, TRANSPARENT);
        DrawCode(dc, code, RECT{box.left, box.top, box.right, box.bottom});
        SetBkMode(dc, previousMode);
        SetTextColor(dc, previousColour);
        SelectObject(dc, previousFont);
        return;
    }

    // Stretched: the glyph white on black at its natural size, scaled to its place, then
    // its brightness taken as the coverage of the colour.
    const int scaledWidth = int(width * attr.WidthScale / 100.0);
    // Sizes are cut to whole pixels: 15 rows at 50 percent give 7.
    const int scaledHeight = int(height * attr.HeightScale / 100.0);
    if (scaledWidth <= 0 || scaledHeight <= 0) return;
    ScratchBitmap natural(dc, width, height);
    ScratchBitmap scaled(dc, scaledWidth, scaledHeight);
    if (!natural.IsValid() || !scaled.IsValid()) return;
    SelectObject(natural.dc, font);
    SetTextColor(natural.dc, RGB(255, 255, 255));
    SetBkMode(natural.dc, TRANSPARENT);
    DrawCode(natural.dc, code, RECT{0, 0, width, height});
    StretchBlt(scaled.dc, 0, 0, scaledWidth, scaledHeight, natural.dc, 0, 0, width, height, SRCCOPY);

    const int ascent = box.baseline - box.top;
    const int left = box.left;
    // With an ascent of 20 at 50 percent the top moves down by 10, so the shrunken ascent of 10
    // ends on the same baseline.
    const int top = box.top + ascent - int(ascent * attr.HeightScale / 100.0);
    // Adding 127 rounds to the nearest value: 100 under 0 at coverage 1 stays 100 instead of
    // dropping to 99.
    const auto blend = [](int under, int over, int coverage) { return (under * (255 - coverage) + over * coverage + 127) / 255; };
    for (int y = 0; y < scaledHeight; ++y) {
        for (int x = 0; x < scaledWidth; ++x) {
            const int coverage = GetRValue(GetPixel(scaled.dc, x, y));
            if (coverage == 0) continue;
            const COLORREF under = GetPixel(dc, left + x, top + y);
            // GetPixel answers CLR_INVALID outside the clip region, where there is nothing to
            // blend with.
            if (under == CLR_INVALID) continue;
            SetPixel(dc, left + x, top + y,
                     RGB(blend(GetRValue(under), colour.red, coverage), blend(GetGValue(under), colour.green, coverage),
                         blend(GetBValue(under), colour.blue, coverage)));
        }
    }
}
