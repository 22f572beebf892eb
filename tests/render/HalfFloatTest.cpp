// Half floats widened to floats: known values from the binary16 layout, and the fast
// conversion against the one-at-a-time one over every half.

#include "render/HalfFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

TEST(HalfFloat, KnownValues) {
    struct Case {
        const char* name;
        uint16_t half;
        float value;
    };
    const Case kCases[] = {{"zero", 0x0000, 0.0f},
                           {"one", 0x3C00, 1.0f},
                           {"minus two", 0xC000, -2.0f},
                           {"one third, rounded", 0x3555, 0.333251953125f},
                           {"largest", 0x7BFF, 65504.0f},
                           {"smallest normal", 0x0400, 0x1p-14f},
                           {"smallest subnormal", 0x0001, 0x1p-24f},
                           {"largest subnormal", 0x03FF, 1023.0f * 0x1p-24f},
                           {"infinity", 0x7C00, std::numeric_limits<float>::infinity()},
                           {"minus infinity", 0xFC00, -std::numeric_limits<float>::infinity()}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HalfToFloat(c.half), c.value);
    }
    EXPECT_TRUE(std::signbit(HalfToFloat(0x8000))) << "minus zero keeps its sign";
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7C01))) << "a signalling NaN stays a NaN";
}

// Every half, in a run whose length is not a multiple of the vector width, so the tail is
// converted too.
TEST(HalfFloat, FastConversionGivesTheSameBits) {
    std::vector<uint16_t> halves;
    for (uint32_t h = 0; h <= 0xFFFF; ++h) halves.push_back(uint16_t(h));
    halves.push_back(0x3C00);
    halves.push_back(0x8001);
    halves.push_back(0xFE01);
    std::vector<float> floats(halves.size(), -1.0f);
    HalfsToFloats(halves, floats.data());
    int32_t differing = 0;
    for (size_t i = 0; i < halves.size(); ++i)
        differing += std::bit_cast<uint32_t>(floats[i]) != std::bit_cast<uint32_t>(HalfToFloat(halves[i]));
    EXPECT_EQ(differing, 0);
}
