/*
 * Provides a set of flat GDI+ calls by drawing with cairo on the pixels of a GDI device context.
 * The create calls hand out heap objects that the caller gives back through the matching delete
 * calls. Filling and text drawing build a CairoTarget, which takes its clip and offset from a
 * Painter and puts the pixels in place when it ends. Text is converted to UTF-8 and broken into
 * lines by one layout routine, shared by drawing and measuring so that both agree.
 */
#include "platform/gdi/GdiPlus.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/internal/GdiObjects.h"
#include "platform/gdi/internal/GdiText.h"
#include "platform/gdi/internal/Painter.h"

#include <cairo-ft.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace gdi::detail;

// The device context is borrowed: deleting the graphics object leaves it alone, and it must
// outlive any drawing done through this object.
struct GpGraphics {
    HDC context = nullptr;
    int textHint = TextRenderingHintSystemDefault;
    // FillShape compares this with SmoothingModeAntiAlias; any other value gives hard edges.
    int smoothing = 0;
};

struct GpFontFamily {
    std::string name;  ///< UTF-8
};

struct GpFont {
    std::unique_ptr<NativeFont> font;  ///< the installed font the family maps to
    double emPixels = 0.0;
    cairo_font_face_t* face = nullptr;
    // The body runs before the members are destroyed, so cairo's face is released while the native
    // font still exists. The face is null when creation stopped early.
    ~GpFont() {
        if (face != nullptr) cairo_font_face_destroy(face);
    }
};

struct GpBrush {
    // Alpha is in the top byte, followed by red, green and blue, so the default is opaque black.
    ARGB color = 0xFF000000u;
};

struct GpStringFormat {
    int align = StringAlignmentNear;
};

// There is nothing to set up, so a fixed non-zero token is handed out and GdiplusShutdown has
// nothing to undo.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput*, void*) {
    if (token == nullptr) return InvalidParameter;
    *token = 1;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR) {}

GpStatus GdipCreateFromHDC(HDC context, GpGraphics** outGraphics) {
    if (context == nullptr || outGraphics == nullptr) return InvalidParameter;
    *outGraphics = new GpGraphics{context};
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    if (graphics == nullptr) return InvalidParameter;
    delete graphics;
    return Ok;
}

GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, int hint) {
    if (graphics == nullptr) return InvalidParameter;
    graphics->textHint = hint;
    return Ok;
}

GpStatus GdipSetSmoothingMode(GpGraphics* graphics, int mode) {
    if (graphics == nullptr) return InvalidParameter;
    graphics->smoothing = mode;
    return Ok;
}

// Converts UTF-16 to UTF-8. A negative length means the text ends at its first zero; otherwise
// exactly length units are converted, zeros included. Null text gives an empty string.
static std::string Utf8Of(const WCHAR* text, int length) {
    std::string out;
    if (text == nullptr) return out;
    size_t n = 0;
    if (length < 0)
        while (text[n] != 0) ++n;
    else
        n = size_t(length);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = text[i];
        // A pair is joined only when its second half lies within the text. D83D followed by DE00
        // gives 0x10000 + 0xF400 + 0x200, which is 0x1F600, and the extra increment skips the
        // second half.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            // Two bytes hold 5 and 6 bits: 0xE9 becomes C3 A9. The longer forms below follow the
            // same scheme with 6 bits in each further byte.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Records the name without looking for the font, so a family that is not installed can still
// succeed here. The lookup happens in GdipCreateFont.
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, void*, GpFontFamily** outFamily) {
    if (name == nullptr || outFamily == nullptr) return InvalidParameter;
    std::string utf8 = Utf8Of(name, -1);
    if (utf8.empty()) return FontFamilyNotFound;
    *outFamily = new GpFontFamily{std::move(utf8)};
    return Ok;
}

GpStatus GdipDeleteFontFamily(GpFontFamily* family) {
    if (family == nullptr) return InvalidParameter;
    delete family;
    return Ok;
}

GpStatus GdipCreateFont(const GpFontFamily* family, float emSize, int style, int unit, GpFont** outFont) {
    // The comparison is negated so that NaN is refused too; the upper limit also keeps out
    // infinity.
    if (family == nullptr || outFont == nullptr || !(emSize > 0.0f) || emSize > 1.0e5f) return InvalidParameter;
    // Points are 1/72 inch on a 96-dpi screen.
    const double pixels = unit == UnitPoint ? double(emSize) * 96.0 / 72.0 : double(emSize);
    auto font = std::make_unique<GpFont>();
    font->emPixels = pixels;
    // A negative height asks GDI for that em height rather than a cell height. 12 points are 16
    // pixels exactly, but 10 points are 13.33 and have to be rounded to 13 for this call.
    font->font.reset(CreateFontA(-int(std::lround(pixels)), 0, 0, 0, (style & FontStyleBold) ? FW_BOLD : FW_NORMAL,
                                 (style & FontStyleItalic) ? 1 : 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                 family->name.c_str()));
    if (font->font == nullptr) return FontFamilyNotFound;
    // Puts back the exact size lost to rounding. It must be set before the calls below, which take
    // their face and scale from this object.
    font->font->emHeight = pixels;
    const FontFace* face = LoadFace(*font->font);
    const TextScale scale = ScaleOf(*font->font);
    if (face == nullptr || scale.face == nullptr) return FontFamilyNotFound;
    // Cairo keeps the size it last set on its face and does not set it again, so its face
    // must be one that GDI text does not resize.
    FT_Face own = AntialiasedFace(*font->font);
    if (own == nullptr) return FontFamilyNotFound;
    // Cairo does not take ownership of the FreeType face, which must stay alive as long as cairo's
    // face is in use.
    font->face = cairo_ft_font_face_create_for_ft_face(own, 0);
    // Cairo reports failure through an error object rather than a null pointer, so the status has
    // to be asked for. On this and the earlier failures the unique_ptr frees the half-built font.
    if (cairo_font_face_status(font->face) != CAIRO_STATUS_SUCCESS) return OutOfMemory;
    *outFont = font.release();
    return Ok;
}

GpStatus GdipDeleteFont(GpFont* font) {
    if (font == nullptr) return InvalidParameter;
    delete font;
    return Ok;
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** outBrush) {
    // The object behind the handle is a GpBrush, which lets GdipDeleteBrush and the fill calls
    // treat it as one. GdipGetSolidFillColor casts it back in the same way.
    if (outBrush == nullptr) return InvalidParameter;
    *outBrush = reinterpret_cast<GpSolidFill*>(new GpBrush{color});
    return Ok;
}

GpStatus GdipGetSolidFillColor(GpSolidFill* brush, ARGB* outColor) {
    if (brush == nullptr || outColor == nullptr) return InvalidParameter;
    *outColor = reinterpret_cast<GpBrush*>(brush)->color;
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush) {
    if (brush == nullptr) return InvalidParameter;
    delete brush;
    return Ok;
}

// The flags and the language are ignored; a new format starts aligned to the near side.
GpStatus GdipCreateStringFormat(int, uint16_t, GpStringFormat** outFormat) {
    if (outFormat == nullptr) return InvalidParameter;
    *outFormat = new GpStringFormat;
    return Ok;
}

GpStatus GdipSetStringFormatAlign(GpStringFormat* format, int align) {
    if (format == nullptr || align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    format->align = align;
    return Ok;
}

GpStatus GdipDeleteStringFormat(GpStringFormat* format) {
    if (format == nullptr) return InvalidParameter;
    delete format;
    return Ok;
}

namespace {

// A cairo context over a device context's pixels: the context's origin becomes cairo's
// 0, 0 and its clip cairo's clip. Memory whose rows step backwards (bottom-up bitmaps)
// is drawn through a copy.
class CairoTarget {
public:
    /// `extent`, when given, bounds what the drawing may touch (logical units).
    explicit CairoTarget(HDC context, const RECT* extent = nullptr) : painter(*context, extent) {
        // When nothing can be drawn, cr stays null and callers must test Cairo() before using it.
        if (!painter.CanDraw()) return;
        PixelSurface& s = *painter.surface;
        unsigned char* data = nullptr;
        int strideBytes = 0;
        // Cairo can work directly on rows that step forwards and are at least as long as the
        // width. The upper limit keeps the stride in bytes, four times the stride in pixels,
        // within an int.
        if (s.stride >= s.width && s.stride <= 0x1FFFFFFF) {
            data = reinterpret_cast<unsigned char*>(s.pixels);
            strideBytes = int(s.stride * 4);
        } else {
            // The copy is tightly packed with the top row first. The whole surface is copied,
            // because the destructor writes all of it back, including pixels outside the clip.
            copy.resize(size_t(s.width) * size_t(s.height));
            for (int32_t y = 0; y < s.height; ++y) std::copy_n(s.Row(y), s.width, copy.data() + size_t(y) * s.width);
            data = reinterpret_cast<unsigned char*>(copy.data());
            strideBytes = s.width * 4;
        }
        surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_RGB24, s.width, s.height, strideBytes);
        cr = cairo_create(surface);
        // The clip rectangles are in surface pixels, so they must be set before the translation
        // below switches cairo to logical coordinates.
        for (const RECT& r : painter.clip)
            cairo_rectangle(cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
        cairo_clip(cr);
        cairo_translate(cr, painter.SurfaceX(0), painter.SurfaceY(0));
    }
    // Cairo has to finish with the memory before the rows are copied back, hence the destroy and
    // flush first. An empty copy means that cairo drew in place.
    ~CairoTarget() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) {
            cairo_surface_flush(surface);
            cairo_surface_destroy(surface);
        }
        if (!copy.empty()) {
            PixelSurface& s = *painter.surface;
            for (int32_t y = 0; y < s.height; ++y) std::copy_n(copy.data() + size_t(y) * s.width, s.width, s.Row(y));
        }
    }
    CairoTarget(const CairoTarget&) = delete;
    CairoTarget& operator=(const CairoTarget&) = delete;

    cairo_t* Cairo() const { return cr; }

private:
    // Declared first so that it is destroyed last: the destructor above copies rows back to the
    // surface before the Painter pushes them on to a mirrored bitmap.
    Painter painter;
    std::vector<uint32_t> copy;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

// The whole pixels a shape of the box can touch, with a pixel to spare for smoothing.
RECT OuterRect(double x, double y, double width, double height) {
    // Converting a double outside the integer's range is undefined, so values are held within a
    // billion either way first.
    const auto bound = [](double v) { return LONG(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0); };
    // If any value is NaN or infinite, the box covers everything instead of wrongly cutting the
    // drawing off.
    if (!std::isfinite(x + width + y + height)) return RECT{-1000000000, -1000000000, 1000000000, 1000000000};
    // A negative width or height is allowed for. With x 1.5 and width 3, the sides become 0 and 7:
    // floor(1.5) - 1 and ceil(4.5) + 2.
    const double left = std::min(x, x + width), right = std::max(x, x + width);
    const double top = std::min(y, y + height), bottom = std::max(y, y + height);
    return RECT{bound(std::floor(left) - 1.0), bound(std::floor(top) - 1.0), bound(std::ceil(right) + 2.0),
                bound(std::ceil(bottom) + 2.0)};
}

// A cairo context for measuring only.
struct MeasureContext {
    MeasureContext() {
        // One pixel is enough, since text extents come from the font and nothing is painted.
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cr = cairo_create(surface);
    }
    ~MeasureContext() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
};

struct StringLayout {
    std::vector<std::string> lines;
    // Parallel to lines: widths[i] is the advance of lines[i] in pixels.
    std::vector<double> widths;
    double lineHeight = 0.0;
    double ascent = 0.0;
};

// Cairo takes colours that are not multiplied by alpha, so the channels are passed as they are:
// 0x80FF0000 becomes full red at about half opacity.
void SetSource(cairo_t* cr, ARGB color) {
    cairo_set_source_rgba(cr, double((color >> 16) & 0xFF) / 255.0, double((color >> 8) & 0xFF) / 255.0,
                          double(color & 0xFF) / 255.0, double(color >> 24) / 255.0);
}

void SetFont(cairo_t* cr, const GpFont& font) {
    cairo_set_font_face(cr, font.face);
    cairo_set_font_size(cr, font.emPixels);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    // Unrounded advances keep widths proportional to the text. Drawing and measuring both come
    // through here, so lines break at the same places in both.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

double WidthOf(cairo_t* cr, const std::string& text) {
    if (text.empty()) return 0.0;
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // The advance includes blanks at the ends, which the ink width would leave out. The font must
    // have been set on cr beforehand.
    return extents.x_advance;
}

// Lines at line feeds and, with a width, at blanks before the next word passes it.
StringLayout LayOut(cairo_t* cr, const GpFont& font, const std::string& text, double width) {
    StringLayout layout;
    // Line spacing comes from the GDI font's ascent and descent, not from cairo's own metrics.
    const TextScale scale = ScaleOf(*font.font);
    layout.ascent = scale.ascent;
    layout.lineHeight = scale.ascent + scale.descent;
    size_t start = 0;
    // Runs at least once, so empty text gives one empty line, and a line feed at the very end adds
    // an empty last line.
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(start, end - start);
        // A width of zero or less turns wrapping off. If "one two" fits and "one two three" does
        // not, the cut is at 7, "one two" becomes a line and "three" is tried again.
        while (width > 0.0 && WidthOf(cr, paragraph) > width) {
            // The last blank where the line still fits; a word alone stays whole.
            size_t cut = std::string::npos;
            for (size_t blank = paragraph.find(' '); blank != std::string::npos; blank = paragraph.find(' ', blank + 1)) {
                if (WidthOf(cr, paragraph.substr(0, blank)) > width) break;
                cut = blank;
            }
            // Without a blank to break at, or with only a leading one, the rest of the paragraph
            // goes out as it is. Cutting at 0 would add an empty line.
            if (cut == std::string::npos || cut == 0) break;
            layout.lines.push_back(paragraph.substr(0, cut));
            // The blanks at the break belong to neither line, so the next one starts with its
            // word. At least one character goes each time, which ends the loop.
            size_t next = cut;
            while (next < paragraph.size() && paragraph[next] == ' ') ++next;
            paragraph.erase(0, next);
        }
        layout.lines.push_back(paragraph);
        if (end >= text.size()) break;
        start = end + 1;
    }
    for (const std::string& line : layout.lines) layout.widths.push_back(WidthOf(cr, line));
    return layout;
}

}  // namespace

GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, int length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush) {
    if (graphics == nullptr || font == nullptr || layout == nullptr || brush == nullptr) return InvalidParameter;
    // The layout limits the drawing only when both its width and height are positive. Otherwise it
    // is just a position, and the text may reach anywhere inside the context's clip.
    const bool boxed = layout->Width > 0 && layout->Height > 0;
    const RECT box = boxed ? OuterRect(layout->X, layout->Y, layout->Width, layout->Height) : RECT{};
    CairoTarget target(graphics->context, boxed ? &box : nullptr);
    cairo_t* cr = target.Cairo();
    // A context with nothing visible is no error; the call succeeds without drawing.
    if (cr == nullptr) return Ok;
    SetFont(cr, *font);
    const StringLayout lines = LayOut(cr, *font, Utf8Of(text, length), layout->Width);
    if (layout->Width > 0 && layout->Height > 0) {
        // This clip is in logical units and narrows the context's own clip already set on cr; it
        // does not replace it.
        cairo_rectangle(cr, layout->X, layout->Y, layout->Width, layout->Height);
        cairo_clip(cr);
    }
    SetSource(cr, brush->color);
    const int align = format != nullptr ? format->align : StringAlignmentNear;
    // Cairo places text by its baseline, so the first line sits one ascent below the top of the
    // layout.
    double baseline = layout->Y + lines.ascent;
    for (size_t i = 0; i < lines.lines.size(); ++i) {
        double x = layout->X;
        // For a layout 100 wide and a line of 40, centring adds 30 and far alignment adds 60. With
        // a width of 0 the offsets turn negative, so X becomes the middle or the right end of the
        // line.
        if (align == StringAlignmentCenter) x += (layout->Width - lines.widths[i]) * 0.5;
        if (align == StringAlignmentFar) x += layout->Width - lines.widths[i];
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, lines.lines[i].c_str());
        baseline += lines.lineHeight;
    }
    return Ok;
}

GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, int length, const GpFont* font,
                           const RectF* layout, const GpStringFormat*, RectF* outBounds, int* outCodepointsFitted,
                           int* outLinesFilled) {
    if (graphics == nullptr || font == nullptr || layout == nullptr || outBounds == nullptr) return InvalidParameter;
    // Measuring needs no device context, so the graphics object is checked for null and not used
    // further.
    MeasureContext measure;
    SetFont(measure.cr, *font);
    const std::string utf8 = Utf8Of(text, length);
    const StringLayout lines = LayOut(measure.cr, *font, utf8, layout->Width);
    double widest = 0.0;
    // The bounds are as wide as the longest line and as high as all lines together, even when that
    // exceeds the layout's height.
    for (double w : lines.widths) widest = std::max(widest, w);
    *outBounds = RectF{layout->X, layout->Y, float(widest), float(lines.lineHeight * double(lines.lines.size()))};
    if (outCodepointsFitted != nullptr) {
        // Counts UTF-16 units up to a zero or the given length. This is the whole text, whether or
        // not it fits the layout.
        size_t n = 0;
        if (text != nullptr)
            while ((length < 0 || n < size_t(length)) && text[n] != 0) ++n;
        *outCodepointsFitted = int(n);
    }
    if (outLinesFilled != nullptr) *outLinesFilled = int(lines.lines.size());
    return Ok;
}

// Shared frame for the fills: shape only adds its path to cr, in logical units, and the colour,
// smoothing and painting are handled here.
template <class Shape>
static GpStatus FillShape(GpGraphics* graphics, GpBrush* brush, const RECT* extent, Shape shape) {
    if (graphics == nullptr || brush == nullptr) return InvalidParameter;
    CairoTarget target(graphics->context, extent);
    cairo_t* cr = target.Cairo();
    if (cr == nullptr) return Ok;
    cairo_set_antialias(cr, graphics->smoothing == SmoothingModeAntiAlias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    SetSource(cr, brush->color);
    shape(cr);
    cairo_fill(cr);
    return Ok;
}

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height) {
    // A negative width or height is not refused here, and OuterRect puts the sides in order for
    // the extent.
    const RECT box = OuterRect(x, y, width, height);
    return FillShape(graphics, brush, &box, [&](cairo_t* cr) { cairo_rectangle(cr, x, y, width, height); });
}

GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, float x, float y, float width, float height) {
    // Written as negations so that NaN is refused as well. A size of zero would give a scale that
    // cannot be inverted.
    if (!(width > 0.0f) || !(height > 0.0f)) return InvalidParameter;
    const RECT box = OuterRect(x, y, width, height);
    return FillShape(graphics, brush, &box, [&](cairo_t* cr) {
        // A unit circle is stretched to the box: x 10 and width 20 give centre 20 and scale 10, so
        // it runs from 10 to 30. Restoring drops the scaling but keeps the path, which FillShape
        // then fills.
        cairo_save(cr);
        cairo_translate(cr, x + width * 0.5, y + height * 0.5);
        cairo_scale(cr, width * 0.5, height * 0.5);
        cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
        cairo_restore(cr);
    });
}
