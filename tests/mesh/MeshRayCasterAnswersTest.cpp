#include "mesh/MeshRayCaster.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include "tests/mesh/BumpySphere.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

/// Hashes of every answer to the benchmark's 65,536 rays on its folded spheres, recorded
/// once from the plain traversal. The tree's layout, the order it visits leaves in and the
/// way the face test is reached may change for speed; the answers may not: the same hit or
/// miss, face, distance, point, normal and texture coordinate, bit for bit.
struct Case {
    int triangles;
    uint64_t nearest;
    uint64_t nearestLimited;
    uint64_t anyHit;
    uint64_t anyHitLimited;
};

/// About half of the hits lie beyond this many direction lengths.
constexpr double kLimit = 0.6;

struct Hashes {
    uint64_t nearest, nearestLimited, anyHit, anyHitLimited;
};

Hashes HashAnswers(const MeshRayCaster& caster, const std::vector<bumpysphere::BenchRay>& rays) {
    tolbtest::ByteHash nearest, nearestLimited, anyHit, anyHitLimited;
    for (const bumpysphere::BenchRay& r : rays) {
        for (const double limit : {0.0, kLimit}) {
            Ray ray;
            ray.origin = r.origin;
            ray.direction = r.direction;
            tolbtest::ByteHash& hash = limit > 0.0 ? nearestLimited : nearest;
            const bool hit = caster.CastNearest(ray, limit);
            hash.Add(hit);
            if (hit) {
                hash.Add(ray.hitFace);
                hash.Add(ray.hitDistance);
                hash.Add(ray.hitPoint);
                hash.Add(ray.hitNormal);
                hash.Add(ray.hitTexCoord);
            }
            (limit > 0.0 ? anyHitLimited : anyHit).Add(caster.HitsAny(ray, limit));
        }
    }
    return {nearest.Value(), nearestLimited.Value(), anyHit.Value(), anyHitLimited.Value()};
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(value));
    return text;
}

const Case kCases[] = {
    {10000, 0xaf7dadc516b1003b, 0xee31e1d12bb5632c, 0x8bf7014144d80ae6, 0x619f4fff7f36c3a2},
    {100000, 0xf3d1d7b96f6bbbf6, 0x7c103795abe289f0, 0x4a5cea6e4802f717, 0x40ab7c47fdce45b1},
    {1000000, 0xf611e0f0be73392e, 0x5b51b4dfc0392e0d, 0xc42e5eedb3c64a31, 0x0bd7424282a4539c},
};

void ExpectRecordedAnswers(const Case& c, const std::vector<bumpysphere::BenchRay>& rays,
                           MeshRayCaster::TriangleLanes lanes) {
    PackedObjDB mesh;
    bumpysphere::BuildBumpySphere(mesh, c.triangles);
    MeshRayCaster caster;
    ASSERT_EQ(caster.Prepare(mesh), KdBuildResult::Built);
    caster.UseTriangleLanes(lanes);
    const Hashes got = HashAnswers(caster, rays);
    EXPECT_EQ(Hex(got.nearest), Hex(c.nearest));
    EXPECT_EQ(Hex(got.nearestLimited), Hex(c.nearestLimited));
    EXPECT_EQ(Hex(got.anyHit), Hex(c.anyHit));
    EXPECT_EQ(Hex(got.anyHitLimited), Hex(c.anyHitLimited));
}

TEST(MeshRayCasterAnswers, BenchmarkRaysKeepTheirRecordedAnswers) {
    const std::vector<bumpysphere::BenchRay> rays = bumpysphere::MakeRays(1 << 16);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.triangles);
        ExpectRecordedAnswers(c, rays, MeshRayCaster::WidestTriangleLanes());
    }
}

// The narrower triangle tests are the fallbacks of processors without the wider ones.
TEST(MeshRayCasterAnswers, EveryWidthOfTheTriangleTestKeepsTheRecordedAnswers) {
    using Lanes = MeshRayCaster::TriangleLanes;
    const std::vector<bumpysphere::BenchRay> rays = bumpysphere::MakeRays(1 << 16);
    for (const Lanes lanes : {Lanes::One, Lanes::Two, Lanes::Four}) {
        if (lanes > MeshRayCaster::WidestTriangleLanes()) continue;
        SCOPED_TRACE(static_cast<int>(lanes));
        ExpectRecordedAnswers(kCases[0], rays, lanes);
    }
}

}  // namespace
