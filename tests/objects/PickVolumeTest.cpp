#include "objects/PickVolume.h"

#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A view along -z with +y up: near points at z = 1, far points at z = -1, the rectangle
/// x in [-nearHalf, nearHalf] near and [-farHalf, farHalf] far (a frustum when they differ).
/// Rays in the required order: upper-left, upper-right, lower-left, lower-right.
PickVolume ViewVolume(double nearHalf, double farHalf, bool lowerFirst = false) {
    PickVolume::CornerRay rays[4] = {
        {{-nearHalf, nearHalf, 1}, {-farHalf, farHalf, -1}},
        {{nearHalf, nearHalf, 1}, {farHalf, farHalf, -1}},
        {{-nearHalf, -nearHalf, 1}, {-farHalf, -farHalf, -1}},
        {{nearHalf, -nearHalf, 1}, {farHalf, -farHalf, -1}},
    };
    if (lowerFirst) {
        std::swap(rays[0], rays[2]);
        std::swap(rays[1], rays[3]);
    }
    PickVolume volume;
    volume.FromCornerRays(rays);
    return volume;
}

/// A mesh of loose vertices and triangles over them.
PackedObjDB Mesh(const std::vector<Point3>& points, const std::vector<std::vector<int32_t>>& faces) {
    PackedObjDB mesh;
    for (const Point3& p : points) {
        (void)mesh.AddPackedVertex(
            Float3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)}, Float2{},
            Float3{});
    }
    for (const auto& f : faces)
        (void)mesh.AddFaceDirect(kMeshPolygon, 0, static_cast<int32_t>(f.size()), f.data(), -1);
    return mesh;
}

TEST(PickVolume, PlanesFaceInwardsForTheRequiredArrangement) {
    const PickVolume box = ViewVolume(1, 1);
    // Near face z = 1 with inside z < 1: normal +z, d = -1.
    EXPECT_DOUBLE_EQ(box.planes[0].c, 1.0);
    EXPECT_DOUBLE_EQ(box.planes[0].d, -1.0);
    // Far face z = -1 with inside z > -1: normal -z, d = -1.
    EXPECT_DOUBLE_EQ(box.planes[1].c, -1.0);
    EXPECT_DOUBLE_EQ(box.planes[1].d, -1.0);
    // Left face x = -1: normal -x; right face x = 1: normal +x.
    EXPECT_DOUBLE_EQ(box.planes[2].a, -1.0);
    EXPECT_DOUBLE_EQ(box.planes[3].a, 1.0);
    // Upper face y = 1: normal +y; lower face y = -1: normal -y.
    EXPECT_DOUBLE_EQ(box.planes[4].b, 1.0);
    EXPECT_DOUBLE_EQ(box.planes[5].b, -1.0);
}

TEST(PickVolume, IntersectsMeshTable) {
    struct Case {
        const char* name;
        std::vector<Point3> points;
        std::vector<std::vector<int32_t>> faces;
        bool picked;
    };
    const Case kCases[] = {
        {"one vertex inside, no faces", {{0.2, -0.3, 0.5}}, {}, true},
        {"one corner inside", {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}}, {{0, 1, 2}}, true},
        {"large triangle around the volume", {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}, {{0, 1, 2}}, true},
        {"triangle crossing only a corner", {{-0.5, 2, 0}, {2, -0.5, 0}, {2, 2, 0}}, {{0, 1, 2}}, true},
        {"beyond the right face", {{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}, {{0, 1, 2}}, false},
        {"behind the far face", {{-5, -5, -2}, {5, -5, -2}, {0, 5, -2}}, {{0, 1, 2}}, false},
        {"corners outside on all sides, triangle misses",
         {{2.5, 0, 0}, {0, 2.5, 0}, {5, 5, 0}},
         {{0, 1, 2}},
         false},
        {"big triangle lying in the right face's plane",
         {{1, -10, -10}, {1, 10, -10}, {1, 0, 10}},
         {{0, 1, 2}},
         false},
        {"vertices only, all outside", {{2, 0, 0}, {-2, 0, 0}, {0, 0, 5}}, {}, false},
    };
    const PickVolume box = ViewVolume(1, 1);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PackedObjDB mesh = Mesh(c.points, c.faces);
        EXPECT_EQ(box.IntersectsMesh(&mesh), c.picked);
    }
}

TEST(PickVolume, FrustumWidensTowardsTheFarPoints) {
    // Half-width at depth z: 0.5 + (1.5 - 0.5) (1 - z) / 2; at z = -0.5 that is 1.25.
    const PickVolume frustum = ViewVolume(0.5, 1.5);
    struct Case {
        const char* name;
        Point3 p;
        bool picked;
    };
    const Case kCases[] = {
        {"inside, beyond the near rectangle's width", {1.0, 0, -0.5}, true},
        {"just outside the sloping side", {1.3, 0, -0.5}, false},
        {"inside near the near face", {0.4, 0.4, 0.9}, true},
        {"in front of the near face", {0, 0, 1.5}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PackedObjDB mesh = Mesh({c.p}, {});
        EXPECT_EQ(frustum.IntersectsMesh(&mesh), c.picked);
    }
}

TEST(PickVolume, NothingIsPickedWithoutAMeshOrWithTheWrongArrangement) {
    const PickVolume box = ViewVolume(1, 1);
    EXPECT_FALSE(box.IntersectsMesh(nullptr));
    const PackedObjDB empty;
    EXPECT_FALSE(box.IntersectsMesh(&empty));

    const PickVolume flipped = ViewVolume(1, 1, true);
    const PackedObjDB centre = Mesh({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}}, {{0, 1, 2}});
    EXPECT_TRUE(box.IntersectsMesh(&centre));
    EXPECT_FALSE(flipped.IntersectsMesh(&centre));
}

TEST(PickVolume, ClipPolygonIsStrict) {
    const PickVolume box = ViewVolume(1, 1);
    struct Case {
        const char* name;
        std::vector<Point3> polygon;
        bool inside;
    };
    const Case kCases[] = {
        {"small square inside", {{-0.1, -0.1, 0}, {0.1, -0.1, 0}, {0.1, 0.1, 0}, {-0.1, 0.1, 0}}, true},
        {"touching the right face only", {{1, -0.5, -0.5}, {1, 0.5, -0.5}, {1, 0, 0.5}}, false},
        {"edge on the right face, body outside", {{1, -0.5, 0}, {1, 0.5, 0}, {2, 0, 0}}, false},
        // Strict: the two corners on the plane are dropped, one point is left.
        {"edge on the right face, body inside", {{1, -0.5, 0}, {1, 0.5, 0}, {0.5, 0, 0}}, false},
        {"edge just inside the right face", {{0.999, -0.5, 0}, {0.999, 0.5, 0}, {0.5, 0, 0}}, true},
        {"crossing the near face", {{0, 0, 2}, {0.5, 0, 0}, {0, 0.5, 0}}, true},
        {"fewer than three points", {{0, 0, 0}, {0.5, 0, 0}}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(box.ClipPolygon(c.polygon), c.inside);
    }
}

TEST(PickVolume, ClearPlanesKeepsCornersAndCopyTakesBoth) {
    PickVolume box = ViewVolume(1, 1);
    const Point3 corner = box.corners[5];
    box.ClearPlanes();
    EXPECT_EQ(box.corners[5].x, corner.x);
    EXPECT_EQ(box.corners[5].z, corner.z);
    for (const PlaneEquation& p : box.planes) EXPECT_EQ(p.a * p.a + p.b * p.b + p.c * p.c + p.d * p.d, 0.0);
    // Zero planes count every point as inside.
    const PackedObjDB far = Mesh({{50, 50, 50}}, {});
    EXPECT_TRUE(box.IntersectsMesh(&far));

    PickVolume copy;
    copy.Copy(ViewVolume(1, 1));
    EXPECT_DOUBLE_EQ(copy.planes[3].a, 1.0);
    EXPECT_EQ(copy.corners[7].z, -1.0);
}

}  // namespace
