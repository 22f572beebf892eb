#include "materials/noise/NoiseRandom.h"
#include "materials/noise/PerlinNoise.h"
#include "materials/noise/WorleyNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Reference values below were computed once by an independent script that follows the
// generators' published arithmetic with every float operation rounded to single precision
// (Perlin) or by brute force over all 125 surrounding cells (Worley).

namespace {

// The generators are large value records (the Perlin tables are about 57 KB).
std::unique_ptr<PerlinNoise> MakePerlin() { return std::make_unique<PerlinNoise>(); }

std::unique_ptr<WorleyNoise> MakeWorley() { return std::make_unique<WorleyNoise>(); }

// A deterministic spread of sample points in [-span, span).
std::vector<float> SamplePoints(int count, float span) {
    std::vector<float> values;
    uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        values.push_back((static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * span);
    }
    return values;
}

}  // namespace

TEST(NoiseRandom, StepsAndDraws) {
    // 1 × 1103515245 + 12345, and the next step computed by hand modulo 2^32.
    EXPECT_EQ(noise::StepRandom(1u), 1103527590u);
    EXPECT_EQ(noise::StepRandom(0u), 12345u);
    EXPECT_EQ(noise::StepRandom(0xFFFFFFFFu), static_cast<uint32_t>(12345u - 1103515245u));

    struct Case {
        const char* name;
        uint32_t state;
        float perlin;
        float worley;
    };
    const Case kCases[] = {
        // bits 16..26 = 0 → -1; Worley quotient 0.
        {"zero", 0x00000000u, -1.0f, 0.0f},
        // bits 16..26 = 1024 → 0; quotient 1024 → 1024/32767.
        {"mid", 0x04000000u, 0.0f, static_cast<float>(1024.0 / 32767.0)},
        // bits all set → 1023/1024; quotient 0x7FFF → 1.
        {"top", 0x7FFF0000u, 1023.0f / 1024.0f, 1.0f},
        // Negative state: -2147483647 / 65536 truncates to -32767, whose low 15 bits are 1,
        // one more than the unsigned shift (0x8000 & 0x7FFF = 0) would give.
        {"negative", 0x80000001u, -1.0f, static_cast<float>(1.0 / 32767.0)},
        // A negative multiple of 65536 divides exactly: -65536 / 65536 = -1 → 0x7FFF.
        {"negative exact", 0xFFFF0000u, 1023.0f / 1024.0f, 1.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(noise::PerlinDraw(c.state), c.perlin);
        EXPECT_EQ(noise::WorleyDraw(c.state), c.worley);
    }
    // Every possible Worley draw is the float nearest to (15 bits) / 32767.
    for (uint32_t q = 0; q < 32768; ++q)
        ASSERT_EQ(noise::WorleyDraw(q << 16), static_cast<float>(q / 32767.0)) << q;
}

TEST(PerlinNoise, MatchesReferenceValues) {
    auto perlin = MakePerlin();
    // The reference evaluates the fade as the plain polynomial; the generator may order its
    // float operations differently, a few ulps apart.
    constexpr float kUlps = 2e-7f;
    struct Case {
        const char* name;
        float x, y;
        float expected;
    };
    const Case kNoise2[] = {
        {"centre of cell", 0.5f, 0.5f, 0.08014899492263794f},
        {"quarter", 0.25f, 0.75f, -0.10710108280181885f},
        {"negative x", -3.3f, 7.1f, 0.3381202816963196f},
        {"far", 100.125f, -50.5f, 0.08224785327911377f},
    };
    for (const Case& c : kNoise2) {
        SCOPED_TRACE(c.name);
        const float p[2] = {c.x, c.y};
        EXPECT_NEAR(perlin->Noise2(p), c.expected, kUlps);
    }
    EXPECT_NEAR(perlin->Noise1(0.5f), -0.07861328125f, kUlps);
    EXPECT_NEAR(perlin->Noise1(-2.7f), 0.0983029156923294f, kUlps);
    const float p3a[3] = {0.5f, 0.5f, 0.5f};
    const float p3b[3] = {1.25f, -0.75f, 3.5f};
    EXPECT_NEAR(perlin->Noise3(p3a), -0.1653018593788147f, kUlps);
    EXPECT_NEAR(perlin->Noise3(p3b), -0.1285948008298874f, kUlps);
    // Default octave sum: kind 1, three octaves, frequency 1, persistence 0.5.
    float s1[2] = {0.3f, 0.7f};
    float s2[2] = {1.1f, 2.2f};
    EXPECT_NEAR(perlin->Sum2(s1), -0.06772557646036148f, 3 * kUlps);
    EXPECT_NEAR(perlin->Sum2(s2), 0.04610969126224518f, 3 * kUlps);
}

TEST(PerlinNoise, ZeroOnLatticeAndPeriodic) {
    auto perlin = MakePerlin();
    for (int i = -5; i <= 5; ++i) {
        for (int j = -5; j <= 5; ++j) {
            const float lattice2[2] = {static_cast<float>(i), static_cast<float>(j)};
            const float lattice3[3] = {static_cast<float>(i), static_cast<float>(j),
                                       static_cast<float>(i + j)};
            EXPECT_EQ(perlin->Noise2(lattice2), 0.0f);
            EXPECT_EQ(perlin->Noise3(lattice3), 0.0f);
        }
        EXPECT_EQ(perlin->Noise1(static_cast<float>(i)), 0.0f);
    }
    // One period is 1024 cells along each axis. The points are multiples of 1/256, which
    // survive the lattice offset and the added period without rounding.
    const std::vector<float> v = SamplePoints(40, 8.0f);
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        const float x = std::round(v[i] * 256.0f) / 256.0f;
        const float y = std::round(v[i + 1] * 256.0f) / 256.0f;
        const float a[2] = {x, y};
        const float bx[2] = {x + 1024.0f, y};
        const float by[2] = {x, y - 1024.0f};
        EXPECT_EQ(perlin->Noise2(a), perlin->Noise2(bx));
        EXPECT_EQ(perlin->Noise2(a), perlin->Noise2(by));
    }
}

TEST(PerlinNoise, OneOctaveStaysInItsRange) {
    auto perlin = MakePerlin();
    const std::vector<float> v = SamplePoints(60000, 300.0f);
    float max1 = 0.0f, max2 = 0.0f, max3 = 0.0f;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const float p[3] = {v[i], v[i + 1], v[i + 2]};
        max1 = std::max(max1, std::fabs(perlin->Noise1(p[0])));
        max2 = std::max(max2, std::fabs(perlin->Noise2(p)));
        max3 = std::max(max3, std::fabs(perlin->Noise3(p)));
    }
    EXPECT_LE(max1, 0.5f);
    EXPECT_LE(max2, std::sqrt(2.0f) / 2.0f);
    EXPECT_LE(max3, std::sqrt(3.0f) / 2.0f);
    // And the noise is not degenerate.
    EXPECT_GT(max2, 0.3f);
    EXPECT_GT(max3, 0.3f);
}

TEST(PerlinNoise, OctaveSumByKind) {
    auto perlin = MakePerlin();
    const std::vector<float> v = SamplePoints(2000, 20.0f);
    struct Case {
        const char* name;
        int kind;
        int octaves;
        enum { Signed, NonNegative, Zero } expect;
    };
    const Case kCases[] = {
        {"signed", 1, 4, Case::Signed},          {"absolute 2", 2, 4, Case::NonNegative},
        {"absolute 3", 3, 4, Case::NonNegative}, {"unknown kind 4", 4, 4, Case::Zero},
        {"unknown kind 0", 0, 4, Case::Zero},    {"no octaves", 1, 0, Case::Zero},
        {"negative octaves", 1, -3, Case::Zero},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        perlin->Configure(c.kind, c.octaves, 1.5f, 1.0f, 0.5f, 7);
        bool sawNegative = false;
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            float p[2] = {v[i], v[i + 1]};
            const float sum = perlin->Sum2(p);
            if (c.expect == Case::Zero) {
                ASSERT_EQ(sum, 0.0f);
            }
            if (c.expect == Case::NonNegative) {
                ASSERT_GE(sum, 0.0f);
            }
            sawNegative = sawNegative || sum < 0.0f;
        }
        if (c.expect == Case::Signed) {
            EXPECT_TRUE(sawNegative);
        }
    }
}

TEST(PerlinNoise, SumLeavesThePointScaled) {
    auto perlin = MakePerlin();
    // frequency 3, persistence 0.25 → lacunarity 4, two octaves: 3 × 4 × 4 = 48.
    perlin->Configure(1, 2, 3.0f, 1.0f, 0.25f, 1);
    EXPECT_EQ(perlin->lacunarity, 4.0f);
    float p[2] = {0.5f, -0.25f};
    perlin->Sum2(p);
    EXPECT_EQ(p[0], 24.0f);
    EXPECT_EQ(p[1], -12.0f);
    float q[3] = {1.0f, 2.0f, 0.125f};
    perlin->Sum3(q);
    EXPECT_EQ(q[0], 48.0f);
    EXPECT_EQ(q[2], 6.0f);
}

TEST(PerlinNoise, SeedsReproduceAndCopiesNeedNoRebuild) {
    auto a = MakePerlin();
    auto b = MakePerlin();
    a->Configure(1, 3, 2.0f, 1.0f, 0.5f, 42);
    b->Configure(1, 3, 2.0f, 1.0f, 0.5f, 42);
    const float probe[2] = {0.37f, 0.61f};
    EXPECT_EQ(a->Noise2(probe), b->Noise2(probe));
    EXPECT_EQ(std::memcmp(a->perm, b->perm, sizeof a->perm), 0);
    EXPECT_EQ(std::memcmp(a->g2, b->g2, sizeof a->g2), 0);

    // Reconfiguring with the same seed rebuilds the same tables.
    const float before = a->Noise2(probe);
    a->Configure(1, 3, 2.0f, 1.0f, 0.5f, 42);
    EXPECT_TRUE(a->tablesStale);
    EXPECT_EQ(a->Noise2(probe), before);

    // Another seed gives other tables.
    b->Configure(1, 3, 2.0f, 1.0f, 0.5f, 43);
    b->Noise2(probe);
    EXPECT_NE(std::memcmp(a->perm, b->perm, sizeof a->perm), 0);

    // A byte copy of a built generator is built and gives the same bits.
    auto copy = std::make_unique<PerlinNoise>(*a);
    EXPECT_FALSE(copy->tablesStale);
    const std::vector<float> v = SamplePoints(200, 50.0f);
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
        float p[2] = {v[i], v[i + 1]};
        float q[2] = {v[i], v[i + 1]};
        EXPECT_EQ(copy->Sum2(p), a->Sum2(q));
    }
}

TEST(PerlinNoise, PermutationIsComplete) {
    auto perlin = MakePerlin();
    const float probe[2] = {0.5f, 0.5f};
    perlin->Noise2(probe);
    std::vector<int> seen(PerlinNoise::kTableSize, 0);
    for (int i = 0; i < PerlinNoise::kTableSize; ++i) {
        ASSERT_GE(perlin->perm[i], 0);
        ASSERT_LT(perlin->perm[i], PerlinNoise::kTableSize);
        ++seen[perlin->perm[i]];
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), PerlinNoise::kTableSize);
    // Reference: the first entries of the shuffled permutation for seed 1.
    EXPECT_EQ(perlin->perm[0], 694);
    EXPECT_EQ(perlin->perm[1], 448);
    EXPECT_EQ(perlin->perm[4], 318);
    EXPECT_EQ(perlin->g1[0], -0.556640625f);
    // The duplicated tail repeats the head.
    for (int i = 0; i < PerlinNoise::kTableSize + 2; ++i)
        ASSERT_EQ(perlin->perm[PerlinNoise::kTableSize + i], perlin->perm[i]);
}

TEST(PerlinNoise, HostileSettingsStayBoundedAndDefined) {
    auto perlin = MakePerlin();
    // A stored octave count of a billion would take minutes per sample.
    perlin->Configure(1, 1000000000, 1.0f, 1.0f, 0.5f, 1);
    EXPECT_EQ(perlin->octaves, PerlinNoise::kMaxOctaves);
    float p[2] = {0.3f, 0.3f};
    EXPECT_TRUE(std::isfinite(perlin->Sum2(p)));

    // Coordinates beyond the int range, infinities and NaN (persistence 0 gives an
    // infinite lacunarity) give a finite value, never an undefined conversion.
    const float hostile[] = {3.0e9f, -3.0e9f, 1.0e30f, INFINITY, -INFINITY, NAN};
    for (float x : hostile) {
        SCOPED_TRACE(x);
        const float q2[2] = {x, 0.25f};
        const float q3[3] = {0.25f, x, 0.5f};
        EXPECT_TRUE(std::isfinite(perlin->Noise1(x)));
        EXPECT_TRUE(std::isfinite(perlin->Noise2(q2)));
        EXPECT_TRUE(std::isfinite(perlin->Noise3(q3)));
    }
    perlin->Configure(1, 5, 1.0f, 1.0f, 0.0f, 1);
    float r[2] = {0.3f, 0.4f};
    EXPECT_TRUE(std::isfinite(perlin->Sum2(r)));
}

// ---------------------------------------------------------------------------------------

namespace {

// An independent brute force: every feature point of the 5 × 5 × 5 cells around the
// query, from the published cell seeding, squared Euclidean distances sorted.
std::vector<double> BruteForceSquared(const double query[3], int32_t seed) {
    double moved[3];
    int cell[3];
    for (int a = 0; a < 3; ++a) {
        moved[a] = query[a] + 1e-7;
        cell[a] = static_cast<int>(std::floor(moved[a]));
    }
    std::vector<double> all;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dz = -2; dz <= 2; ++dz) {
                const int cx = cell[0] + dx, cy = cell[1] + dy, cz = cell[2] + dz;
                uint32_t s = static_cast<uint32_t>(65536 * cx + 256 * cy + cz + seed);
                s = s * 1103515245u + 12345u;
                const double r0 = noise::WorleyDraw(s);
                const int n = std::max(1, static_cast<int>((1.0 - r0) * 1.5 + 6.0 * r0 + 0.5));
                for (int p = 0; p < n; ++p) {
                    float offsets[3];
                    for (float& o : offsets) {
                        s = s * 1103515245u + 12345u;
                        o = noise::WorleyDraw(s);
                    }
                    const float fx = static_cast<float>(cx) + offsets[2];
                    const float fy = static_cast<float>(cy) + offsets[1];
                    const float fz = static_cast<float>(cz) + offsets[0];
                    const double ddx = moved[0] - fx, ddy = moved[1] - fy, ddz = moved[2] - fz;
                    all.push_back(ddx * ddx + ddy * ddy + ddz * ddz);
                }
            }
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

TEST(WorleyNoise, MatchesReferenceValues) {
    auto worley = MakeWorley();
    struct Case {
        const char* name;
        double x, y, z;
        float soft;
        float hard;
    };
    const Case kCases[] = {
        {"positive", 0.3, 0.4, 0.0, 0.5085758566856384f, 0.017364494502544403f},
        {"negative x", -0.3, 0.5, 0.5, 0.21148474514484406f, 0.008694843389093876f},
        {"mixed", 2.6, -1.2, 0.0, 0.3377184271812439f, 0.08001723140478134f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        worley->Configure(WorleyNoise::kSoft, WorleyNoise::kEuclidean, 0.5f, 1, 5.0f, 5.0f, 1);
        double p[3] = {c.x, c.y, c.z};
        EXPECT_FLOAT_EQ(worley->Evaluate(p), c.soft);
        // The point was divided by the cell size in place.
        EXPECT_DOUBLE_EQ(p[0], c.x / 0.5);
        worley->Configure(WorleyNoise::kHard, WorleyNoise::kEuclidean, 0.5f, 1, 5.0f, 5.0f, 1);
        double q[3] = {c.x, c.y, c.z};
        EXPECT_NEAR(worley->Evaluate(q), c.hard, 1e-6f);
    }
}

TEST(WorleyNoise, SearchAgreesWithBruteForce) {
    auto worley = MakeWorley();
    worley->Configure(WorleyNoise::kSoft, WorleyNoise::kEuclidean, 1.0f, 9, 5.0f, 5.0f, 1);
    const std::vector<float> v = SamplePoints(600, 6.0f);
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        const double p[3] = {v[i], v[i + 1], v[i + 2]};
        const std::vector<double> reference = BruteForceSquared(p, 9);
        for (int k : {1, 2, 3}) {
            double value = 0.0;
            worley->Search(p, WorleyNoise::kDensity, k, &value, nullptr);
            ASSERT_EQ(value, reference[k - 1]) << "k " << k << " at " << p[0] << ", " << p[1] << ", " << p[2];
        }
    }
}

TEST(WorleyNoise, NegativeCoordinatesUseTheFloorCell) {
    auto worley = MakeWorley();
    worley->Configure(WorleyNoise::kSoft, WorleyNoise::kEuclidean, 1.0f, 3, 5.0f, 5.0f, 1);
    const double points[][3] = {{-0.3, 0.5, 0.5}, {-0.3, -0.7, -2.2}, {-1.0, -1.0, -1.0}};
    for (const auto& p : points) {
        const std::vector<double> reference = BruteForceSquared(p, 3);
        EXPECT_EQ(worley->Distance(p, 1, WorleyNoise::kDensity), std::sqrt(reference[0]));
    }
}

TEST(WorleyNoise, FeaturePointsAndKinds) {
    auto worley = MakeWorley();
    worley->Configure(WorleyNoise::kSoft, WorleyNoise::kEuclidean, 1.0f, 1, 5.0f, 5.0f, 1);
    // At a feature point's own position the nearest distance is about the 1e-7 shift.
    const double start[3] = {0.4, 0.6, 0.2};
    double offsets[3 * 2];
    worley->NearestOffsets(start, 2, WorleyNoise::kDensity, offsets);
    double at[3] = {start[0] + 1e-7 + offsets[0], start[1] + 1e-7 + offsets[1], start[2] + 1e-7 + offsets[2]};
    double copy[3] = {at[0], at[1], at[2]};
    EXPECT_LT(worley->Evaluate(copy), 1e-6f);

    // Hard is second minus first: never negative, 0 where both are equally near.
    worley->Configure(WorleyNoise::kHard, WorleyNoise::kEuclidean, 1.0f, 1, 5.0f, 5.0f, 1);
    const std::vector<float> v = SamplePoints(900, 4.0f);
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        double p[3] = {v[i], v[i + 1], v[i + 2]};
        ASSERT_GE(worley->Evaluate(p), 0.0f);
    }
    // Midway between the two nearest feature points both are equally near.
    const double a[3] = {start[0] + 1e-7 + offsets[0], start[1] + 1e-7 + offsets[1],
                         start[2] + 1e-7 + offsets[2]};
    const double b[3] = {start[0] + 1e-7 + offsets[3], start[1] + 1e-7 + offsets[4],
                         start[2] + 1e-7 + offsets[5]};
    double mid[3] = {(a[0] + b[0]) / 2 - 1e-7, (a[1] + b[1]) / 2 - 1e-7, (a[2] + b[2]) / 2 - 1e-7};
    EXPECT_NEAR(worley->Evaluate(mid), 0.0f, 1e-5f);
}

TEST(WorleyNoise, FlatKindIsOneValuePerRegionAndAverages) {
    auto worley = MakeWorley();
    worley->Configure(WorleyNoise::kFlat, WorleyNoise::kEuclidean, 1.0f, 5, 5.0f, 5.0f, 1);
    const std::vector<float> v = SamplePoints(900, 5.0f);
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        double p[3] = {v[i], v[i + 1], v[i + 2]};
        const float value = worley->Evaluate(p);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
    // Constant within the region of one feature point: points a little towards it keep
    // the value.
    const double start[3] = {1.3, 2.7, 0.4};
    double offsets[3];
    worley->NearestOffsets(start, 1, WorleyNoise::kDensity, offsets);
    double p0[3] = {start[0], start[1], start[2]};
    const float there = worley->Evaluate(p0);
    for (double t : {0.25, 0.5, 0.9}) {
        double p[3] = {start[0] + t * offsets[0], start[1] + t * offsets[1], start[2] + t * offsets[2]};
        EXPECT_EQ(worley->Evaluate(p), there);
    }

    // Three samples per axis: the mean of nine single samples 0.005 cell units apart.
    double sum = 0.0;
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) {
            double p[3] = {start[0] + 0.005f * j, start[1] + 0.005f * i, start[2]};
            sum += worley->Evaluate(p);
        }
    worley->Configure(WorleyNoise::kFlat, WorleyNoise::kEuclidean, 1.0f, 5, 5.0f, 5.0f, 3);
    double p[3] = {start[0], start[1], start[2]};
    EXPECT_NEAR(worley->Evaluate(p), sum / 9.0, 1e-6);
}

TEST(WorleyNoise, UnknownKindsAndMetricsGiveZero) {
    auto worley = MakeWorley();
    struct Case {
        const char* name;
        int kind;
        int metric;
    };
    const Case kCases[] = {
        {"kind 0", 0, 1}, {"kind 5", 5, 1}, {"metric 0 soft", 1, 0}, {"metric 9 hard", 2, 9}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        worley->Configure(c.kind, c.metric, 0.5f, 1, 5.0f, 5.0f, 1);
        double p[3] = {0.37, 0.81, 0.0};
        EXPECT_EQ(worley->Evaluate(p), 0.0f);
    }
}

TEST(WorleyNoise, ConfigureMapsItsSettings) {
    auto worley = MakeWorley();
    struct Case {
        float exponentSetting;
        float expected;
    };
    // exponent / 20 + 0.3: the editor's 0..10 spans 0.3..0.8.
    const Case kCases[] = {{0.0f, 0.3f}, {10.0f, 0.8f}, {5.0f, 0.55f}};
    for (const Case& c : kCases) {
        worley->Configure(1, 4, 0.2f, 50, 7.9f, c.exponentSetting, 1);
        EXPECT_FLOAT_EQ(worley->minkowskiExponent, c.expected);
    }
    // Rings truncated to 7 give 7 octaves starting at frequency 7.
    EXPECT_EQ(worley->perlin.octaves, 7);
    EXPECT_EQ(worley->perlin.frequency, 7.0f);
    EXPECT_EQ(worley->perlin.lacunarity, 2.0f);
    EXPECT_EQ(worley->perlin.seed, 50);
    EXPECT_EQ(worley->state, 1u);
}

TEST(WorleyNoise, EveryKindAndMetricIsDeterministicAndFinite) {
    auto a = MakeWorley();
    auto b = MakeWorley();
    const std::vector<float> v = SamplePoints(300, 3.0f);
    for (int kind = 1; kind <= 4; ++kind) {
        for (int metric = 1; metric <= 4; ++metric) {
            SCOPED_TRACE(kind * 10 + metric);
            a->Configure(kind, metric, 0.3f, 17, 4.0f, 3.0f, 2);
            b->Configure(kind, metric, 0.3f, 17, 4.0f, 3.0f, 2);
            for (size_t i = 0; i + 1 < v.size(); i += 2) {
                double p[3] = {v[i], v[i + 1], 0.0};
                double q[3] = {v[i], v[i + 1], 0.0};
                const float x = a->Evaluate(p);
                ASSERT_EQ(x, b->Evaluate(q));
                ASSERT_TRUE(std::isfinite(x));
                ASSERT_GE(x, 0.0f);
            }
        }
    }
}

TEST(WorleyNoise, HostileSettingsStayBounded) {
    auto worley = MakeWorley();
    // A stored flat quality of a million would run 10^12 searches per sample.
    worley->Configure(WorleyNoise::kFlat, 1, 0.2f, 1, 5.0f, 5.0f, 1000000);
    EXPECT_EQ(worley->flatSamples, WorleyNoise::kMaxFlatSamples);
    const auto started = std::chrono::steady_clock::now();
    double p[3] = {0.4, 0.4, 0.0};
    const float flat = worley->Evaluate(p);
    EXPECT_GE(flat, 0.0f);
    EXPECT_LE(flat, 1.0f);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

    // Ring counts beyond the int range and octave caps.
    worley->Configure(WorleyNoise::kRings, 1, 0.2f, 1, 1.0e20f, 5.0f, 1);
    EXPECT_EQ(worley->perlin.octaves, PerlinNoise::kMaxOctaves);
    worley->Configure(WorleyNoise::kRings, 1, 0.2f, 1, NAN, 5.0f, 1);
    EXPECT_EQ(worley->perlin.octaves, 0);

    // Cell sizes of 0, infinite or tiny push coordinates beyond any cell index; the value
    // stays finite and the same everywhere.
    for (float cellSize : {0.0f, INFINITY, 1.0e-30f, -0.5f}) {
        SCOPED_TRACE(cellSize);
        worley->Configure(WorleyNoise::kSoft, 1, cellSize, 1, 5.0f, 5.0f, 1);
        double q[3] = {0.25, 0.75, 0.0};
        EXPECT_TRUE(std::isfinite(worley->Evaluate(q)));
    }
    worley->Configure(WorleyNoise::kSoft, 1, 0.0f, 1, 5.0f, 5.0f, 1);
    double q1[3] = {0.25, 0.75, 0.0};
    double q2[3] = {0.5, 0.1, 0.0};
    EXPECT_EQ(worley->Evaluate(q1), worley->Evaluate(q2));
    double nan[3] = {NAN, 0.5, 0.0};
    EXPECT_TRUE(std::isfinite(worley->Evaluate(nan)));
}
