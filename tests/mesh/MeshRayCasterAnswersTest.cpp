#include "mesh/MeshRayCaster.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include "tests/mesh/BumpySphere.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

/// The answers of one cast, for comparing the widths of the triangle test bit for bit.
struct CastAnswers {
    bool nearest = false;
    bool any = false;
    int32_t face = -1;
    double distance = 0.0;
    Point3 point, normal, texCoord;
};

CastAnswers Cast(const MeshRayCaster& caster, const Point3& origin, const Point3& direction, double limit) {
    Ray ray;
    ray.origin = origin;
    ray.direction = direction;
    CastAnswers a;
    a.nearest = caster.CastNearest(ray, limit);
    a.any = caster.HitsAny(ray, limit);
    if (a.nearest) {
        a.face = ray.hitFace;
        a.distance = ray.hitDistance;
        a.point = ray.hitPoint;
        a.normal = ray.hitNormal;
        a.texCoord = ray.hitTexCoord;
    }
    return a;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Point3& a, const Point3& b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// The wide tests leave out what the rest of the test implies (a zero det, u above 1) and
// the lanes after a leaf's last triangle; rays on the edges of those questions must get the
// one-by-one test's answers from every width: rays in a triangle's plane (det zero), through
// its corners and along its edges (u or v zero, u + v one), just outside them, through a
// triangle of zero area and one with a NaN corner, at two triangles at one distance, and
// with directions so short that det is subnormal or zero.
TEST(MeshRayCasterAnswers, EveryWidthAgreesAtTheEdgesOfTheTriangleTest) {
    using Lanes = MeshRayCaster::TriangleLanes;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<Point3>> triangles = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},        // the unit triangle
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},        // the same again: a tie
        {{0, 0, 0.5}, {1, 1, 0.5}, {2, 2, 0.5}},  // zero area
        {{nan, 0, 0.25}, {1, 0, 0.25}, {0, 1, 0.25}},
        {{1, 0, -1}, {1, 1, -1}, {0, 1, -1}},  // the other half of the unit square, lower
        {{0, 0, -2}, {1, 0, -2}, {1, 1, -2}},
        {{0, 0, -3}, {0.5, 0, -3}, {0, 0.5, -3}},  // seven in all: a second quad, partly empty
    };
    PackedObjDB mesh;
    for (const std::vector<Point3>& corners : triangles) {
        int32_t v[3];
        for (int c = 0; c < 3; ++c) v[c] = mesh.AddVertex(corners[c]);
        ASSERT_GE(mesh.AddFace(kMeshPolygon, 0, 3, v, 0, nullptr, 0, nullptr, -1), 0);
    }
    mesh.ClearSources();
    MeshRayCaster caster;
    (void)caster.Prepare(mesh);

    // Origins on a grid of eighths over and around the unit square, which puts rays exactly
    // on corners and edges; each goes down, slanted, along the plane and with a tiny length.
    std::vector<std::pair<Point3, Point3>> rays;
    for (int i = -2; i <= 10; ++i) {
        for (int j = -2; j <= 10; ++j) {
            const double x = i / 8.0, y = j / 8.0;
            const double nudge = std::nextafter(x, 2.0);
            for (const Point3& direction :
                 {Point3{0, 0, -1}, Point3{0.125, -0.25, -1}, Point3{0, 0, -1e-300}, Point3{0, 0, -1e-320}}) {
                rays.push_back({{x, y, 1}, direction});
                rays.push_back({{nudge, y, 1}, direction});
            }
            rays.push_back({{x, y, 0}, {1, 0.5, 0}});
            rays.push_back({{x, y, -1}, {-1, 0, 0}});
        }
    }
    int hits = 0;
    for (const double limit : {0.0, 1.0}) {
        for (const auto& [origin, direction] : rays) {
            caster.UseTriangleLanes(Lanes::One);
            const CastAnswers expected = Cast(caster, origin, direction, limit);
            hits += expected.nearest;
            for (const Lanes lanes : {Lanes::Two, Lanes::Four}) {
                if (lanes > MeshRayCaster::WidestTriangleLanes()) continue;
                caster.UseTriangleLanes(lanes);
                const CastAnswers got = Cast(caster, origin, direction, limit);
                SCOPED_TRACE(testing::Message()
                             << "lanes " << static_cast<int>(lanes) << ", origin " << origin.x << " "
                             << origin.y << " " << origin.z << ", limit " << limit);
                EXPECT_EQ(got.nearest, expected.nearest);
                EXPECT_EQ(got.any, expected.any);
                EXPECT_EQ(got.face, expected.face);
                EXPECT_TRUE(SameBits(got.distance, expected.distance));
                EXPECT_TRUE(SameBits(got.point, expected.point) && SameBits(got.normal, expected.normal) &&
                            SameBits(got.texCoord, expected.texCoord));
            }
        }
    }
    // A good share of the rays come down on the square's triangles.
    EXPECT_GT(hits, static_cast<int>(rays.size()) / 4);
}

}  // namespace
