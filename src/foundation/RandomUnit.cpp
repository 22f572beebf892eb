#include "foundation/RandomUnit.h"

#include <cstdlib>

static constexpr std::int32_t kModulus = 1000000000;
static constexpr std::int32_t kSeedBase = 161803398;

// What survives between calls: each call gives the first output of a table built for its
// seed, so that a seed reproduces its number exactly.
static bool calledBefore = false;
static std::int32_t chainSeed = 0;

// |(|seed| + kSeedBase)| in 32-bit two's complement, where the sum wraps for large seeds.
// Worked in 64 bits so that the absolute value of the most negative seed, and of a sum that
// wraps to it, stays defined.
static std::int32_t StartValue(std::int32_t seed) {
    std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(seed));
    std::uint32_t wrapped = static_cast<std::uint32_t>(magnitude + kSeedBase);
    std::int64_t sum = static_cast<std::int32_t>(wrapped);
    return static_cast<std::int32_t>(std::llabs(sum) % kModulus);
}

// The generator's first output for a start value, from its 56-entry table.
static std::int32_t FirstOutput(std::int32_t mj) {
    std::int32_t table[56];
    table[55] = mj;
    std::int32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        int j = (21 * i) % 55;
        table[j] = mk;
        std::int32_t next = mj - mk;
        if (next < 0) next += kModulus;
        mj = mk;
        mk = next;
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 1; i <= 55; ++i) {
            table[i] -= table[1 + (i + 30) % 55];
            if (table[i] < 0) table[i] += kModulus;
        }
    }
    std::int32_t v = table[1] - table[32];
    if (v < 0) v += kModulus;
    return v;
}

// Building the table costs a few hundred steps, and a chain of seed-0 calls soon runs in a
// cycle of a few thousand chain seeds (a chain seed is below 10^6): remembering the output
// per seed makes the jitter's long runs of draws cheap. Two ways per set, so that seeds of
// one cycle seldom push each other out; a slot holds the output plus one (0: empty).
namespace {
struct RememberedOutput {
    std::int32_t seed;
    std::int32_t outputPlusOne;
};
}  // namespace
static constexpr unsigned kRememberedSetBits = 13;
static RememberedOutput remembered[1u << kRememberedSetBits][2];

static std::int32_t Output(std::int32_t seed) {
    RememberedOutput* set = remembered[(static_cast<std::uint32_t>(seed) * 2654435769u) >> (32 - kRememberedSetBits)];
    for (int way = 0; way < 2; ++way) {
        if (set[way].outputPlusOne != 0 && set[way].seed == seed) return set[way].outputPlusOne - 1;
    }
    const std::int32_t output = FirstOutput(StartValue(seed));
    set[1] = set[0];
    set[0] = RememberedOutput{seed, output + 1};
    return output;
}

float RandomUnit(std::int32_t seed) {
    if (seed == 0 && calledBefore) seed = chainSeed;
    calledBefore = true;

    const std::int32_t v = Output(seed);
    chainSeed = static_cast<std::int32_t>(v * 1e-9 * 1e6);
    return static_cast<float>(static_cast<double>(static_cast<float>(v)) * 1e-9);
}
