#pragma once

// A paragraph of real glyph loops for the union's tests and benchmarks.

#include "foundation/Point2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "text/Font.h"

#include "support/TestFontPaths.h"

#include <cstring>

namespace testloops {

/// 500 letters of DejaVu Sans at 72 points, flattened as a text object's Render faces are
/// (tolerance 0.05), each letter placed at its advance along lines of 50. Empty when the
/// font cannot be read. Built once.
inline const Point2ArrayList& GlyphParagraphLoops()
{
    static const Point2ArrayList loops = [] {
        Point2ArrayList all;
        const char* text = "Sphinx of black quartz, judge my vow; The five boxing wizards jump quickly. ";
        tolbrane::CodeList codes;
        for (int code = 32; code < 127; ++code)
            codes.Append(uint16_t(code));
        tolbrane::Font font(false, tolbrane::Font::kTrueType, "DejaVu Sans", tolbtest::fonts::kDejaVuSans, &codes);
        if (font.errorCode != 0)
            return all;
        constexpr double kSize = 72.0;
        double x = 0.0, y = 0.0;
        int letters = 0;
        for (size_t i = 0; letters < 500; i = (i + 1) % std::strlen(text)) {
            const auto code = uint16_t(uint8_t(text[i]));
            InputProfile2 outline = font.GlyphOutline(code);
            outline.Scale(kSize, kSize);
            Shape2DB flat;
            outline.FlattenAdaptive(false, false, 0.05, 0.0, flat);
            IntArray vertices, texCoords, normals;
            for (int32_t p = 0; p < flat.PolygonCount(); ++p) {
                int32_t kind = 0, part = 0;
                flat.GetPolygon(p, kind, part, vertices, texCoords, normals);
                Point2Array loop;
                for (int32_t v : vertices)
                    loop.Append(Point2{flat.Vertex(v).x + x, flat.Vertex(v).y + y});
                all.Append(loop);
            }
            if (code != ' ')
                ++letters;
            x += font.Advance(code) * kSize;
            if (letters % 50 == 0 && code != ' ') {
                x = 0.0;
                y -= kSize * 1.2;
            }
        }
        return all;
    }();
    return loops;
}

}  // namespace testloops
