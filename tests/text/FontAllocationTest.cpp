// Allocations of glyph conversion, counted through the sanitizer allocator's hook (the
// test runs in sanitizer builds, which is how CI runs it; elsewhere it is skipped).
//
// Converting a font's raw glyphs into outlines allocates nothing per glyph: the outline,
// curve and point lists of every glyph borrow slots of the font's few blocks, no scratch
// is made per glyph, and no array is copied as it grows. Reading the raw
// glyphs allocates a number of arrays that does not grow with the glyphs read: the glyph
// store grows by a share of its size, and no glyph has storage of its own.

#include "text/Font.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool counting = false;
int64_t allocations = 0;

}  // namespace

// Called by the sanitizer runtime for every allocation, malloc and operator new alike.
extern "C" void __sanitizer_malloc_hook(const volatile void*, size_t) {
    if (counting) ++allocations;
}

namespace {

// Counts the allocations made while it lives.
class AllocationCount {
public:
    AllocationCount() {
        allocations = 0;
        counting = true;
    }
    ~AllocationCount() { counting = false; }
    int64_t Count() const { return allocations; }
};

// Whether the allocator reports to the hook in this build.
bool HookReports() {
    AllocationCount count;
    void* volatile block = std::malloc(16);
    std::free(block);
    return count.Count() > 0;
}

// The lists of the font's outlines (outline, curve and point lists) with storage, those
// of them with storage of their own (none expected), and the glyphs whose curves have
// points.
struct OutlineStorage {
    int64_t lists = 0;
    int64_t ownLists = 0;
    int64_t glyphsWithPoints = 0;
};

template <typename T>
void CountList(const GrowArray<T>& list, OutlineStorage& storage) {
    if (list.Capacity() == 0) return;
    ++storage.lists;
    if (!list.BorrowsStorage()) ++storage.ownLists;
}

OutlineStorage CountOutlineStorage(const tolbrane::Font& font) {
    OutlineStorage storage;
    for (const InputProfile2& profile : font.outlines) {
        CountList(profile.outlines, storage);
        bool hasPoints = false;
        for (const CompositeCurve2& outline : profile.outlines) {
            CountList(outline.curves, storage);
            for (const Curve2& curve : outline.curves) {
                hasPoints = hasPoints || curve.PointCount() > 0;
                CountList(curve.points, storage);
            }
        }
        storage.glyphsWithPoints += hasPoints ? 1 : 0;
    }
    return storage;
}

TEST(FontAllocation, ReadingAndConversionAllocateNothingPerGlyph) {
    if (!HookReports()) GTEST_SKIP() << "the allocator of this build reports no allocations";
    struct Case {
        const char* file;
        int32_t kind;
    };
    const Case kCases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", tolbrane::Font::kTrueType},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", tolbrane::Font::kTrueType},
        {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", tolbrane::Font::kOpenType},
        {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1", tolbrane::Font::kType1},
    };
    // The converter's scratch, kept from font to font, is made by the first conversion.
    {
        tolbrane::CodeList codes;
        codes.Append(uint16_t('O'));
        tolbrane::Font warmUp(false, kCases[0].kind, "", kCases[0].file, &codes);
    }
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        tolbrane::CodeList codes;
        for (uint16_t code = 0x21; code <= 0xFF; ++code) codes.Append(code);
        int64_t readOne = 0;
        {
            // The same font read for one code: the file, its tables and the store are
            // allocated either way.
            tolbrane::CodeList one;
            one.Append(uint16_t('O'));
            AllocationCount count;
            tolbrane::Font font(true, c.kind, "", c.file, &one);
            readOne = count.Count();
        }
        AllocationCount readCount;
        tolbrane::Font font(true, c.kind, "", c.file, &codes);
        const int64_t read = readCount.Count();
        ASSERT_EQ(font.errorCode, 0);
        // Before the flat store every glyph cost 4 to 7 allocations (its contours, its
        // name, the Type 1 charstring copies); now the extra glyphs cost only the growth
        // of the store and the readers' scratch.
        EXPECT_GT(font.glyphs.Count(), 200);
        EXPECT_LT(read - readOne, font.glyphs.Count() / 4) << read << " allocations against " << readOne;
        AllocationCount count;
        ASSERT_EQ(font.ConvertGlyphs(), 0);
        const int64_t converted = count.Count();
        const OutlineStorage storage = CountOutlineStorage(font);
        EXPECT_GT(storage.lists, 400);
        EXPECT_EQ(storage.ownLists, 0);
        // A block holds many glyphs' lists; blocks kept from the fonts before make it fewer.
        EXPECT_LT(converted, storage.glyphsWithPoints / 10) << converted << " allocations";
    }
}

}  // namespace
