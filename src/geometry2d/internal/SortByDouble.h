#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace geometry2d::detail {

/// An unsigned integer that orders as the double does under `<`; -0 and +0 give the same
/// key. Not for NaN.
inline uint64_t OrderedKey(double value)
{
    if (value == 0.0)
        value = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
}

/// A key and the place of its item, sorted together so that each radix pass writes one
/// stream per digit value.
struct KeyedPlace {
    uint64_t key;
    uint32_t place;
};

/// Storage StableSortByDouble reuses between calls.
template <typename T>
struct DoubleSortScratch {
    std::vector<KeyedPlace> keyed;
    std::vector<KeyedPlace> otherKeyed;
    std::vector<T> items;
};

/// Orders items by a double key as std::stable_sort with `<` on the keys would (equal keys
/// keep their order), in linear time: the sweeps sort tens of thousands of edges at a time.
/// keyOf(item) gives the key, never NaN.
template <typename T, typename KeyOf>
void StableSortByDouble(T* items, size_t count, KeyOf keyOf, DoubleSortScratch<T>& scratch)
{
    // Below this a comparison sort costs less than clearing the digit counts.
    constexpr size_t kRadixFrom = 1024;
    if (count < kRadixFrom || count > UINT32_MAX) {
        std::stable_sort(items, items + count, [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); });
        return;
    }
    constexpr int kDigitBits = 11;
    constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    scratch.keyed.resize(count);
    scratch.otherKeyed.resize(count);
    std::vector<std::array<uint32_t, kBuckets>> counts(kDigits);
    for (auto& digitCounts : counts)
        digitCounts.fill(0);
    KeyedPlace* from = scratch.keyed.data();
    KeyedPlace* to = scratch.otherKeyed.data();
    for (size_t i = 0; i < count; ++i) {
        const uint64_t key = OrderedKey(keyOf(items[i]));
        from[i] = KeyedPlace{key, uint32_t(i)};
        for (int d = 0; d < kDigits; ++d)
            ++counts[size_t(d)][(key >> (d * kDigitBits)) & (kBuckets - 1)];
    }
    bool moved = false;
    for (int d = 0; d < kDigits; ++d) {
        std::array<uint32_t, kBuckets>& digitCounts = counts[size_t(d)];
        // A digit all keys share leaves the order as it is.
        if (digitCounts[(from[0].key >> (d * kDigitBits)) & (kBuckets - 1)] == count)
            continue;
        uint32_t offset = 0;
        for (uint32_t& c : digitCounts) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (size_t i = 0; i < count; ++i)
            to[digitCounts[(from[i].key >> (d * kDigitBits)) & (kBuckets - 1)]++] = from[i];
        std::swap(from, to);
        moved = true;
    }
    if (!moved)
        return;
    scratch.items.assign(items, items + count);
    for (size_t i = 0; i < count; ++i)
        items[i] = scratch.items[from[i].place];
}

}  // namespace geometry2d::detail
