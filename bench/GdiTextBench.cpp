// A control's text label: measured, drawn through the device context's FreeType text, and
// drawn anti-aliased through the cairo layer; cairo drawing the same string straight into
// an image is the outside reference.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

constexpr const char* kLabel = "Bevel Depth: 12.5%";
// The same text in UTF-16, because GdipDrawString takes wide characters. Keep it equal to kLabel,
// or the timings stop being comparable.
constexpr const char16_t* kWideLabel = u"Bevel Depth: 12.5%";

// Shared setup for the GDI cases: a 200 x 24 surface, a device context on it and the selected
// font. Each benchmark builds one outside its loop, so this cost is not timed.
struct LabelCanvas {
    LabelCanvas() : surface(200, 24) {
        dc = CreateSurfaceDC(&surface);
        // A negative height asks for a character height of 11 pixels rather than a cell height, in
        // line with the 11-pixel size used by the other two drawing paths.
        font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, "Arial");
        SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~LabelCanvas() {
        // The stock font is selected first because a font should not be deleted while a context
        // still has it selected. The surface member is destroyed after this body, so it outlives
        // the context.
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
        DeleteDC(dc);
    }
    PixelSurface surface;
    HDC dc = nullptr;
    HFONT font = nullptr;
};

void BM_LabelMeasure(benchmark::State& state) {
    LabelCanvas canvas;
    SIZE size;
    for (auto _ : state) {
        GetTextExtentPoint32A(canvas.dc, kLabel, -1, &size);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_LabelMeasure)->Unit(benchmark::kMicrosecond);

void BM_LabelDrawText(benchmark::State& state) {
    LabelCanvas canvas;
    RECT box{0, 0, 200, 24};
    for (auto _ : state) {
        // Refilling with white each pass stops anti-aliased edges from blending over the previous
        // label and growing darker. The fill is part of the measured time.
        canvas.surface.Fill(0xFFFFFF);
        // DT_VCENTER takes effect only together with DT_SINGLELINE.
        DrawTextA(canvas.dc, kLabel, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LabelDrawText)->Unit(benchmark::kMicrosecond);

void BM_LabelDrawStringAntiAliased(benchmark::State& state) {
    LabelCanvas canvas;
    GpGraphics* graphics = nullptr;
    GpFontFamily* family = nullptr;
    GpFont* font = nullptr;
    GpSolidFill* brush = nullptr;
    GdipCreateFromHDC(canvas.dc, &graphics);
    // The family has to exist before the font made from it. The objects are released in reverse
    // order after the loop.
    GdipCreateFontFamilyFromName(u"Arial", nullptr, &family);
    GdipCreateFont(family, 11.0f, FontStyleRegular, UnitPixel, &font);
    GdipCreateSolidFill(0xFF000000u, &brush);
    const RectF layout{0, 0, 200, 24};
    for (auto _ : state) {
        canvas.surface.Fill(0xFFFFFF);
        GdipDrawString(graphics, kWideLabel, -1, font, &layout, nullptr, AsBrush(brush));
        benchmark::ClobberMemory();
    }
    GdipDeleteBrush(AsBrush(brush));
    GdipDeleteFont(font);
    GdipDeleteFontFamily(family);
    GdipDeleteGraphics(graphics);
}
BENCHMARK(BM_LabelDrawStringAntiAliased)->Unit(benchmark::kMicrosecond);

// The outside reference: cairo's toy text interface into an image of the same size.
void BM_LabelCairoReference(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 24);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11.0);
    for (auto _ : state) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // cairo places text by its baseline, not its top, so y = 10 leaves room above for the
        // letters.
        cairo_move_to(cr, 0, 10);
        cairo_show_text(cr, kLabel);
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_LabelCairoReference)->Unit(benchmark::kMicrosecond);

}  // namespace
