#include "geometry2d/internal/SortByDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// The order std::stable_sort gives the places by their keys: the answer is unique.
std::vector<uint32_t> ReferenceOrder(const std::vector<double>& keys)
{
    std::vector<uint32_t> places(keys.size());
    std::iota(places.begin(), places.end(), 0u);
    std::stable_sort(places.begin(), places.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    return places;
}

}  // namespace

// Both the comparison sort of short lists and the radix sort of long ones give std::stable_sort's
// order, where keys tie exactly, where distinct doubles round to one float (the radix sort's
// digits see only the float), and with -0 and +0 (equal) and very large and small values, also
// infinite ones, ones whose spread overflows and ones too close to scale. The same scratch
// serves lists of other lengths one after the other.
TEST(SortByDouble, PlacesInStableSortOrder)
{
    uint32_t state = 99;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % 1000;
    };
    struct Case {
        const char* name;
        size_t count;
        double (*key)(uint32_t random, size_t i);
    };
    const Case cases[] = {
        {"short, many ties", 200, [](uint32_t r, size_t) { return double(r % 7); }},
        {"long, many ties", 5000, [](uint32_t r, size_t) { return double(r % 13) - 6.0; }},
        {"long, doubles one float apart or closer",
         4000, [](uint32_t r, size_t) { return 100.0 + (r % 50) * 1e-12 + (r % 3) * 1e-5; }},
        {"long, signed zeros and far magnitudes", 3000,
         [](uint32_t r, size_t i) {
             const double values[] = {0.0, -0.0, 1e300, -1e300, 1e-300, -1e-300, 3.5, -3.5};
             return values[(r + i) % 8];
         }},
        {"long, already sorted", 2000, [](uint32_t, size_t i) { return double(i) * 0.25; }},
        {"long, infinite keys", 3000,
         [](uint32_t r, size_t) { return r % 5 == 0 ? (r % 2 ? HUGE_VAL : -HUGE_VAL) : double(r % 11); }},
        {"long, spread wider than a double", 3000,
         [](uint32_t r, size_t) { return r % 4 == 0 ? (r % 2 ? 1.7e308 : -1.7e308) : double(r % 11); }},
        {"long, denormal keys", 3000, [](uint32_t r, size_t) { return double(r % 9) * 5e-324; }},
    };
    geometry2d::detail::DoublePlaceScratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> keys(c.count);
        for (size_t i = 0; i < c.count; ++i)
            keys[i] = c.key(next(), i);
        const geometry2d::detail::KeyedPlace* order =
            geometry2d::detail::StablePlacesByDouble(keys.size(), [&](size_t place) { return keys[place]; }, scratch);
        std::vector<uint32_t> places(c.count);
        for (size_t i = 0; i < c.count; ++i)
            places[i] = order[i].place;
        EXPECT_EQ(places, ReferenceOrder(keys));
    }
}
