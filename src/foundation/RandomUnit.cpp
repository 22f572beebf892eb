#include "foundation/RandomUnit.h"

#include <cstdlib>

static constexpr std::int32_t kModulus = 1000000000;
static constexpr std::int32_t kSeedBase = 161803398;

// What survives between calls: the table is rebuilt on every call, so that each call gives
// the first output for its seed and a seed reproduces its number exactly.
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

float RandomUnit(std::int32_t seed) {
    if (seed == 0 && calledBefore) seed = chainSeed;
    calledBefore = true;

    std::int32_t table[56];
    std::int32_t mj = StartValue(seed);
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

    chainSeed = static_cast<std::int32_t>(v * 1e-9 * 1e6);
    return static_cast<float>(static_cast<double>(static_cast<float>(v)) * 1e-9);
}
