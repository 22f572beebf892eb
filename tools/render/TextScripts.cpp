/*
 * Finds a code point's script by binary search in a table of ranges and words that script's need
 * bits for a message.
 */
#include "TextScripts.h"

#include <algorithm>
#include <iterator>

namespace {

struct UnlaidRange {
    uint32_t first;
    uint32_t last;
    uint16_t script;  ///< index into kUnlaidScripts
};

#include "UnlaidScriptTable.inc"

}  // namespace

std::optional<UnlaidScript> UnlaidScriptOf(uint32_t codePoint) {
    const auto* end = std::end(kUnlaidRanges);
    // The ranges must be sorted by `first` and not overlap: only the one before the first that
    // starts past the code point can hold it.
    const auto* range = std::upper_bound(std::begin(kUnlaidRanges), end, codePoint,
                                         [](uint32_t code, const UnlaidRange& r) { return code < r.first; });
    if (range == std::begin(kUnlaidRanges)) return std::nullopt;
    --range;
    // `last` is inclusive; a code point in a gap between ranges has no entry.
    if (codePoint > range->last) return std::nullopt;
    return kUnlaidScripts[range->script];
}

const char* DescribeUnlaidNeeds(unsigned needs) {
    const bool rightToLeft = (needs & kNeedsRightToLeft) != 0, joining = (needs & kNeedsJoining) != 0;
    if (rightToLeft && joining) return "is written right to left with joined letters";
    if (rightToLeft) return "is written right to left";
    if (joining) return "joins its letters";
    // The fallback for any value without the other two bits, 0 included.
    return "needs its syllables shaped (signs reordered, stacked or attached)";
}
