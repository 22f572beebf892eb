/*
 * Reports how many heap allocations it takes to load a font and then convert its glyphs, next to
 * the number of arrays the result holds. It prints the figures for three font formats and three
 * character counts and asserts nothing.
 */
#include "text/Font.h"
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
static std::atomic<long> gAllocs{0};
static bool gCounting = false;
// The sanitizer runtime calls this on each allocation; in a build without it the counts stay zero.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t) { if (gCounting) ++gAllocs; }

static long CountArrays(const tolbrane::Font& font) {
    // An array counts once it has capacity, even if it is empty.
    long n = 0;
    for (const InputProfile2& p : font.outlines) {
        if (p.outlines.Capacity() > 0) ++n;
        for (const CompositeCurve2& c : p.outlines) {
            if (c.curves.Capacity() > 0) ++n;
            for (const Curve2& k : c.curves) if (k.points.Capacity() > 0) ++n;
        }
    }
    return n;
}

TEST(ScratchAlloc, Count) {
    const char* files[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"};
    const int32_t kinds[] = {tolbrane::Font::kTrueType, tolbrane::Font::kOpenType, tolbrane::Font::kType1};
    for (int f = 0; f < 3; ++f) {
        for (int count : {20, 60, 180}) {
            tolbrane::CodeList codes;
            for (int c = 0; c < count; ++c) codes.Append(uint16_t(0x21 + c));
            // Counting starts after codes is filled, so the list's own growth is left out.
            gAllocs = 0; gCounting = true;
            tolbrane::Font font(true, kinds[f], "", files[f], &codes);
            // Read and reset between the two steps, so that each gets its own figure.
            long parse = gAllocs; gAllocs = 0;
            font.ConvertGlyphs();
            long convert = gAllocs; gCounting = false;
            printf("%s %d: parse %ld convert %ld output arrays %ld\n", files[f], count, parse, convert, CountArrays(font));
        }
    }
}
