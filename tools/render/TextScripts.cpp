#include "TextScripts.h"

#include <algorithm>
#include <iterator>

namespace {

struct UnlaidRange {
    uint32_t first;
    uint32_t last;
    uint16_t script;  ///< index into kUnlaidScripts
};

struct CanonicalComposition {
    uint16_t first;
    uint16_t second;
    uint16_t composed;
};

#include "UnlaidScriptTable.inc"

}  // namespace

std::optional<UnlaidScript> UnlaidScriptOf(uint32_t codePoint) {
    const auto* end = std::end(kUnlaidRanges);
    const auto* range = std::upper_bound(std::begin(kUnlaidRanges), end, codePoint,
                                         [](uint32_t code, const UnlaidRange& r) { return code < r.first; });
    if (range == std::begin(kUnlaidRanges)) return std::nullopt;
    --range;
    if (codePoint > range->last) return std::nullopt;
    return kUnlaidScripts[range->script];
}

const char* DescribeUnlaidNeeds(unsigned needs) {
    const bool rightToLeft = (needs & kNeedsRightToLeft) != 0, joining = (needs & kNeedsJoining) != 0;
    if (rightToLeft && joining) return "is written right to left with joined letters";
    if (rightToLeft) return "is written right to left";
    if (joining) return "joins its letters";
    return "needs its syllables shaped (signs reordered, stacked or attached)";
}

uint32_t CanonicalCompositionOf(uint32_t first, uint32_t second) {
    if (first > 0xFFFF || second > 0xFFFF) return 0;
    const auto* end = std::end(kCanonicalCompositions);
    const auto* at = std::lower_bound(std::begin(kCanonicalCompositions), end, std::pair{first, second},
                                      [](const CanonicalComposition& c, const std::pair<uint32_t, uint32_t>& key) {
                                          return std::pair<uint32_t, uint32_t>{c.first, c.second} < key;
                                      });
    return at != end && at->first == first && at->second == second ? at->composed : 0;
}
