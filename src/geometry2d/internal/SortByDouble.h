#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace geometry2d::detail {

/// An unsigned integer that orders as the value rounded to single precision does under
/// `<`: rounding is monotonic, so a < b gives key(a) <= key(b). -0 and +0 give the same key.
/// Not for NaN.
inline uint32_t CoarseKey(double value)
{
    float rounded = static_cast<float>(value);
    if (rounded == 0.0f)
        rounded = 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &rounded, sizeof bits);
    return (bits >> 31) != 0 ? ~bits : bits | (uint32_t(1) << 31);
}

/// A coarse key and the place of its item, sorted together so that each radix pass writes
/// one stream per digit value.
struct KeyedPlace {
    uint32_t key;
    uint32_t place;
};

/// Storage StablePlacesByDouble reuses between calls.
struct DoublePlaceScratch {
    std::vector<KeyedPlace> keyed;
    std::vector<KeyedPlace> otherKeyed;
    KeyedPlace* sorted = nullptr;  // which of the two holds the radix passes' answer
};

/// Storage StableSortByDouble reuses between calls.
template <typename T>
struct DoubleSortScratch {
    DoublePlaceScratch places;
    std::vector<T> items;
};

/// Fills keyed with the places 0 .. count - 1 and their coarse keys, stably sorted by key
/// in passes of digitBits; scratch.sorted points at the answer (keyed or otherKeyed).
template <int digitBits, int digits, typename CoarseOf>
void RadixPasses(KeyedPlace* keyed, DoublePlaceScratch& scratch, size_t count, CoarseOf coarseOf)
{
    constexpr size_t kBuckets = size_t(1) << digitBits;
    scratch.otherKeyed.resize(count);
    std::array<std::array<uint32_t, kBuckets>, digits> counts{};
    KeyedPlace* from = keyed;
    KeyedPlace* to = scratch.otherKeyed.data();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t key = coarseOf(i);
        from[i] = KeyedPlace{key, uint32_t(i)};
        for (int d = 0; d < digits; ++d)
            ++counts[size_t(d)][(key >> (d * digitBits)) & (kBuckets - 1)];
    }
    for (int d = 0; d < digits; ++d) {
        std::array<uint32_t, kBuckets>& digitCounts = counts[size_t(d)];
        // A digit all keys share leaves the order as it is.
        if (digitCounts[(from[0].key >> (d * digitBits)) & (kBuckets - 1)] == count)
            continue;
        uint32_t offset = 0;
        for (uint32_t& c : digitCounts) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (size_t i = 0; i < count; ++i)
            to[digitCounts[(from[i].key >> (d * digitBits)) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
    }
    scratch.sorted = from;
}

/// The places 0 .. count - 1 in the order std::stable_sort with `<` on their keys would put
/// them (equal keys by place), in linear time: the sweeps sort tens of thousands of edges at
/// a time. keyOf(place) gives the key, never NaN. The answer is count entries of scratch,
/// good until its next use; only their place is meaningful.
template <typename KeyOf>
const KeyedPlace* StablePlacesByDouble(size_t count, KeyOf keyOf, DoublePlaceScratch& scratch)
{
    scratch.keyed.resize(count);
    KeyedPlace* from = scratch.keyed.data();
    const auto less = [&](const KeyedPlace& a, const KeyedPlace& b) { return keyOf(a.place) < keyOf(b.place); };
    // Below this a comparison sort costs less than clearing the digit counts.
    constexpr size_t kRadixFrom = 1024;
    if (count < kRadixFrom || count > UINT32_MAX) {
        for (size_t i = 0; i < count; ++i)
            from[i] = KeyedPlace{0, uint32_t(i)};
        std::stable_sort(from, from + count, less);
        return from;
    }
    // A stable radix sort by coarse keys that only grow with the value, then a stable sort
    // of each run of equal coarse keys (short: few distinct doubles share one).
    double low = keyOf(0), high = low;
    for (size_t i = 1; i < count; ++i) {
        const double key = keyOf(i);
        low = std::min(low, key);
        high = std::max(high, key);
    }
    constexpr uint32_t kTop = (uint32_t(1) << 24) - 1;
    const double span = high - low;
    if (span > 0.0 && std::isfinite(span) && std::isfinite(double(kTop) / span)) {
        // Finite keys: their offset from the lowest, scaled to 24 bits, in two passes.
        // Subtracting, scaling and truncating each keep the order (never reverse it).
        const double scale = double(kTop) / span;
        RadixPasses<12, 2>(from, scratch, count, [&](size_t i) {
            return std::min(kTop, uint32_t((keyOf(i) - low) * scale));
        });
    } else {
        RadixPasses<11, 3>(from, scratch, count, [&](size_t i) { return CoarseKey(keyOf(i)); });
    }
    from = scratch.sorted;
    for (size_t begin = 0; begin < count;) {
        size_t end = begin + 1;
        while (end < count && from[end].key == from[begin].key)
            ++end;
        if (end - begin > 16) {
            std::stable_sort(from + begin, from + end, less);
        } else {
            for (size_t i = begin + 1; i < end; ++i) {
                size_t j = i;
                for (; j > begin && less(from[i], from[j - 1]); --j) {
                }
                if (j != i)
                    std::rotate(from + j, from + i, from + i + 1);
            }
        }
        begin = end;
    }
    return from;
}

/// Orders items by a double key as std::stable_sort with `<` on the keys would (equal keys
/// keep their order). keyOf(item) gives the key, never NaN.
template <typename T, typename KeyOf>
void StableSortByDouble(T* items, size_t count, KeyOf keyOf, DoubleSortScratch<T>& scratch)
{
    const KeyedPlace* order =
        StablePlacesByDouble(count, [&](size_t place) { return keyOf(items[place]); }, scratch.places);
    scratch.items.assign(items, items + count);
    for (size_t i = 0; i < count; ++i)
        items[i] = scratch.items[order[i].place];
}

}  // namespace geometry2d::detail
