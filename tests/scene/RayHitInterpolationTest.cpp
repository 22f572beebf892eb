#include "scene/RayHitInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ShadingSetup = TriangleShadingSetup;

constexpr double kUntouched = 99.0;

ShadingRows Rows(ShadingRow u, ShadingRow v, ShadingRow c) { return {u, v, c}; }

/// A triangle of a box side at z = 3, as the renderer would set it up: position
/// (2u - 1, 4v - 2, 3); normal (3u, 0, 4) (unit (0, 0, 1) at u = 0, (0.6, 0, 0.8) at u = 1);
/// texture s = u, t = 1 - v; depth 10u + 20v + 5. All test parameters are binary
/// fractions, so their conversion to floats is exact.
ShadingSetup BoxSideSetup(uint32_t flags) {
    ShadingSetup setup;
    setup.position = Rows({2, 0, 0}, {0, 4, 0}, {-1, -2, 3});
    setup.normal = Rows({3, 0, 0}, {0, 0, 0}, {0, 0, 4});
    setup.vectorA = Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 0});
    setup.vectorB = Rows({0, 0, 0}, {0, 0, 0}, {0, 3, 4});
    setup.sampleByte = 7;
    setup.texture = Rows({1, 0, 9}, {0, -1, 9}, {0, 1, 9});
    setup.tangent1 = Rows({0, 0, 0}, {0, 0, 0}, {2, 0, 0});
    setup.tangent2 = Rows({0, 0, 0}, {0, 6, 0}, {0, 0, 0});
    setup.depthPlane[0] = 10;
    setup.depthPlane[1] = 20;
    setup.depthPlane[2] = 5;
    setup.attributeFlags = flags;
    return setup;
}

HitShadingSample Prefilled() {
    HitShadingSample sample;
    sample.status = 5;
    sample.statusByte = 5;
    const Point3 mark{kUntouched, kUntouched, kUntouched};
    sample.vectorA = sample.vectorB = sample.tangent1 = sample.tangent2 = mark;
    for (int i = 0; i < 4; ++i) sample.cornerPositions[i] = sample.cornerNormals[i] = mark;
    for (double& value : sample.textureBox) value = kUntouched;
    sample.textureExtra = kUntouched;
    return sample;
}

void ExpectPoint(const Point3& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-6);  // single-precision arithmetic on values near 1
    EXPECT_NEAR(p.y, y, 1e-6);
    EXPECT_NEAR(p.z, z, 1e-6);
}

const double kCornerU[4] = {0.0, 1.0, 0.0, 0.5};
const double kCornerV[4] = {0.0, 0.0, 1.0, 0.25};

TEST(RayHitInterpolation, FieldsWrittenByFlags) {
    struct Case {
        const char* name;
        uint32_t flags;
        bool vectors, tangents, corners;
        double textureBox[5];
        double depth;  // taken at the last parameter pair evaluated
    };
    // Hit (u, v) = (0.25, 0.5): depth 2.5 + 10 + 5 = 17.5. First footprint point (0, 0):
    // s = 0, t = 1, depth 5. Over all four points s spans 0..1 and t 0..1 (1 - v with v in
    // 0..1); the last point (0.5, 0.25) has depth 5 + 5 + 5 = 15.
    const Case cases[] = {
        {"no flags", 0, false, false, false, {0, 0, 0, 0, 0}, 17.5},
        {"texture", ShadingSetup::kTexCoords, false, false, false, {0, 1, 0, 0, 1}, 5.0},
        {"tangents", ShadingSetup::kTangents, false, true, false, {0, 0, 0, 0, 0}, 17.5},
        {"vectors", ShadingSetup::kVectors, true, false, false, {0, 0, 0, 0, 0}, 17.5},
        {"footprint without texture", ShadingSetup::kFootprint, true, false, true, {0, 0, 0, 0, 0}, 15.0},
        {"texture over the footprint", ShadingSetup::kTexCoords | ShadingSetup::kFootprint, true, false, true, {0, 0, 0, 1, 1}, 15.0},
        {"everything", 0xF, true, true, true, {0, 0, 0, 1, 1}, 15.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HitShadingSample sample = Prefilled();
        InterpolateHitSample(BoxSideSetup(c.flags), sample, 0.25, 0.5, kCornerU, kCornerV);

        EXPECT_EQ(sample.status, 0);
        EXPECT_EQ(sample.statusByte, 0);
        EXPECT_EQ(sample.setupByte, 7);
        ExpectPoint(sample.position, -0.5, 0.0, 3.0);
        // (0.75, 0, 4) / 4.0697...
        const double length = std::sqrt(0.75 * 0.75 + 16.0);
        ExpectPoint(sample.normal, 0.75 / length, 0.0, 4.0 / length);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(sample.textureBox[i], c.textureBox[i]) << "entry " << i;
        EXPECT_EQ(sample.textureExtra, 0.0);
        EXPECT_EQ(sample.depth, c.depth);

        if (c.vectors) {
            ExpectPoint(sample.vectorA, 0.25, 0.5, 0.0);  // not made unit
            ExpectPoint(sample.vectorB, 0.0, 0.6, 0.8);
        } else {
            ExpectPoint(sample.vectorA, kUntouched, kUntouched, kUntouched);
            ExpectPoint(sample.vectorB, kUntouched, kUntouched, kUntouched);
        }
        if (c.tangents) {
            ExpectPoint(sample.tangent1, 2.0, 0.0, 0.0);  // not made unit
            ExpectPoint(sample.tangent2, 0.0, 3.0, 0.0);
        } else {
            ExpectPoint(sample.tangent1, kUntouched, kUntouched, kUntouched);
        }
        if (c.corners) {
            // Corner (1, 0): position (1, -2, 3), normal (3, 0, 4) / 5.
            ExpectPoint(sample.cornerPositions[0], -1.0, -2.0, 3.0);
            ExpectPoint(sample.cornerPositions[1], 1.0, -2.0, 3.0);
            ExpectPoint(sample.cornerPositions[2], -1.0, 2.0, 3.0);
            ExpectPoint(sample.cornerPositions[3], 0.0, -1.0, 3.0);
            ExpectPoint(sample.cornerNormals[0], 0.0, 0.0, 1.0);
            ExpectPoint(sample.cornerNormals[1], 0.6, 0.0, 0.8);
            ExpectPoint(sample.cornerNormals[2], 0.0, 0.0, 1.0);
        } else {
            for (int i = 0; i < 4; ++i) {
                ExpectPoint(sample.cornerPositions[i], kUntouched, kUntouched, kUntouched);
                ExpectPoint(sample.cornerNormals[i], kUntouched, kUntouched, kUntouched);
            }
        }
    }
}

TEST(RayHitInterpolation, DegenerateValues) {
    // A normal of (0, 0, 0) stays zero rather than becoming NaN.
    ShadingSetup setup = BoxSideSetup(ShadingSetup::kFootprint);
    setup.normal = Rows({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    setup.vectorB = Rows({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    HitShadingSample sample = Prefilled();
    InterpolateHitSample(setup, sample, 0.25, 0.5, kCornerU, kCornerV);
    EXPECT_EQ(sample.normal.x, 0.0);
    EXPECT_EQ(sample.normal.y, 0.0);
    EXPECT_EQ(sample.normal.z, 0.0);
    EXPECT_EQ(sample.vectorB.z, 0.0);
    EXPECT_EQ(sample.cornerNormals[3].z, 0.0);

    // No depth: -1 whatever the other coefficients and flags.
    for (uint32_t flags : {0u, 0xFu}) {
        SCOPED_TRACE(flags);
        setup = BoxSideSetup(flags);
        setup.depthPlane[0] = ShadingSetup::kNoDepth;
        InterpolateHitSample(setup, sample, 0.25, 0.5, kCornerU, kCornerV);
        EXPECT_EQ(sample.depth, -1.0);
    }

    // Texture coordinates beyond 0..1 (a texture edge inside the footprint) widen the box
    // over all four points, not just the first.
    setup = BoxSideSetup(ShadingSetup::kTexCoords | ShadingSetup::kFootprint);
    setup.texture = Rows({4, 0, 0}, {0, -2, 0}, {-1, 1, 0});
    const double u[4] = {0.5, 0.0, 1.0, 0.25};
    const double v[4] = {0.5, 1.0, 0.0, 0.75};
    InterpolateHitSample(setup, sample, 0.25, 0.5, u, v);
    // s = 4u - 1: 1, -1, 3, 0; t = 1 - 2v: 0, -1, 1, -0.5.
    EXPECT_EQ(sample.textureBox[0], -1.0);
    EXPECT_EQ(sample.textureBox[1], -1.0);
    EXPECT_EQ(sample.textureBox[3], 3.0);
    EXPECT_EQ(sample.textureBox[4], 1.0);
}

}  // namespace
