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

/// Storage StableSortByDouble reuses between calls.
template <typename T>
struct DoubleSortScratch {
    std::vector<uint64_t> keys;
    std::vector<uint64_t> otherKeys;
    std::vector<T> otherItems;
};

/// Orders items by a double key as std::stable_sort with `<` on the keys would (equal keys
/// keep their order), in linear time: the sweeps sort tens of thousands of edges at a time.
/// keyOf(item) gives the key, never NaN.
template <typename T, typename KeyOf>
void StableSortByDouble(T* items, size_t count, KeyOf keyOf, DoubleSortScratch<T>& scratch)
{
    // Below this a comparison sort costs less than clearing the digit counts.
    constexpr size_t kRadixFrom = 1024;
    if (count < kRadixFrom) {
        std::stable_sort(items, items + count, [&](const T& a, const T& b) { return keyOf(a) < keyOf(b); });
        return;
    }
    constexpr int kDigitBits = 11;
    constexpr int kDigits = (64 + kDigitBits - 1) / kDigitBits;
    constexpr size_t kBuckets = size_t(1) << kDigitBits;
    std::vector<uint64_t>& keys = scratch.keys;
    keys.resize(count);
    std::vector<std::array<uint32_t, kBuckets>> counts(kDigits);
    for (auto& digitCounts : counts)
        digitCounts.fill(0);
    for (size_t i = 0; i < count; ++i) {
        const uint64_t key = OrderedKey(keyOf(items[i]));
        keys[i] = key;
        for (int d = 0; d < kDigits; ++d)
            ++counts[size_t(d)][(key >> (d * kDigitBits)) & (kBuckets - 1)];
    }
    scratch.otherKeys.resize(count);
    scratch.otherItems.resize(count);
    uint64_t* fromKeys = keys.data();
    uint64_t* toKeys = scratch.otherKeys.data();
    T* from = items;
    T* to = scratch.otherItems.data();
    for (int d = 0; d < kDigits; ++d) {
        std::array<uint32_t, kBuckets>& digitCounts = counts[size_t(d)];
        // A digit all keys share leaves the order as it is.
        const uint64_t shared = (fromKeys[0] >> (d * kDigitBits)) & (kBuckets - 1);
        if (digitCounts[shared] == count)
            continue;
        uint32_t offset = 0;
        for (uint32_t& c : digitCounts) {
            const uint32_t here = c;
            c = offset;
            offset += here;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t at = digitCounts[(fromKeys[i] >> (d * kDigitBits)) & (kBuckets - 1)]++;
            toKeys[at] = fromKeys[i];
            to[at] = from[i];
        }
        std::swap(fromKeys, toKeys);
        std::swap(from, to);
    }
    if (from != items)
        std::copy(from, from + count, items);
}

}  // namespace geometry2d::detail
