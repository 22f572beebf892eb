#include "foundation/RandomUnit.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// Expected values were computed once by an independent implementation of the subtractive
// generator (arbitrary-precision arithmetic with explicit 32-bit wrapping of the seed sum).
struct SequenceCase {
    const char* name;
    std::int32_t seed;
    float values[4];  // the seeded call, then three calls with seed 0
};

const SequenceCase kSequences[] = {
    {"seed 1", 1, {0.7696203589439392f, 0.27579307556152344f, 0.9792999625205994f, 0.8826359510421753f}},
    {"seed -1 equals seed 1",
     -1,
     {0.7696203589439392f, 0.27579307556152344f, 0.9792999625205994f, 0.8826359510421753f}},
    {"seed 12345",
     12345,
     {0.20724104344844818f, 0.5126948356628418f, 0.716320276260376f, 0.6522364616394043f}},
    {"largest seed",
     INT32_MAX,
     {0.8647920489311218f, 0.9832814335823059f, 0.42610689997673035f, 0.22760505974292755f}},
    {"most negative seed",
     INT32_MIN,
     {0.6290955543518066f, 0.02484953962266445f, 0.35630205273628235f, 0.6689794659614563f}},
    {"seed whose sum wraps to the most negative value",
     1985680250,
     {0.5494093298912048f, 0.31339117884635925f, 0.6963821649551392f, 0.33537963032722473f}},
    {"seed -1985680249 equals its opposite",
     -1985680249,
     {0.31371283531188965f, 0.35495924949645996f, 0.12857726216316223f, 0.6830614805221558f}},
};

TEST(RandomUnit, SequencesForSeeds) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RandomUnit(c.seed), c.values[0]);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(RandomUnit(0), c.values[i]) << "call " << i;
    }
}

TEST(RandomUnit, SameSeedSameValueAndChainSeed) {
    const float first = RandomUnit(424242);
    RandomUnit(7);
    EXPECT_EQ(RandomUnit(424242), first);

    // Seed 1 gives v = 769620352, so the chain seed it leaves is 769620.
    RandomUnit(1);
    const float next = RandomUnit(0);
    EXPECT_EQ(RandomUnit(769620), next);
}

// Long chains run through a cycle of chain seeds many times and revisit start values
// whose remembered outputs share slots: 60,000 draws hashed (FNV-1a over the floats' bytes),
// recorded from the generator that built its table on every call.
TEST(RandomUnit, LongChainsGiveTheRecordedDraws) {
    tolbtest::ByteHash hash;
    for (std::int32_t seed : {4242, 7, 123456789}) {
        RandomUnit(seed);
        for (int i = 0; i < 20000; ++i) {
            hash.Add(RandomUnit(0));
        }
    }
    EXPECT_EQ(hash.Value(), 0x86ea5649d5eee6c9ull);
}

TEST(RandomUnit, CanReturnExactlyOne) {
    // Seed 14910813 gives v = 999999976, which single precision rounds to 10^9.
    EXPECT_EQ(RandomUnit(14910813), 1.0f);
}

TEST(RandomUnit, ValuesStayInTheUnitRange) {
    RandomUnit(99);
    for (int i = 0; i < 2000; ++i) {
        float value = RandomUnit(0);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}

TEST(RandomUnitDeathTest, FirstCallWithSeedZeroActsAsSeedZero) {
    // Runs in a fresh process so that this is the generator's very first call:
    // mj = 161803398 gives v = 533923850.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RandomUnit(0) == 0.533923864364624f ? 0 : 1), testing::ExitedWithCode(0), "");
}

}  // namespace
