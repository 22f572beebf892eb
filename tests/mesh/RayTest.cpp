#include "mesh/MeshRayCaster.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

/// A mesh of polygons given by their corner positions; every corner gets its own
/// position, normal (0, 0, 1) and texture coordinate (x, y).
struct Polygon {
    std::vector<Point3> corners;
    int32_t kind = kMeshPolygon;
};

void BuildMesh(PackedObjDB& mesh, const std::vector<Polygon>& polygons) {
    const int32_t normal = mesh.AddNormal({0, 0, 1});
    for (const Polygon& p : polygons) {
        std::vector<int32_t> v, t, n;
        for (const Point3& c : p.corners) {
            v.push_back(mesh.AddVertex(c));
            t.push_back(mesh.AddTexCoord({c.x, c.y, 0}));
            n.push_back(normal);
        }
        const auto count = static_cast<int32_t>(v.size());
        ASSERT_GE(mesh.AddFace(p.kind, 0, count, v.data(), count, t.data(), count, n.data(), -1), 0);
    }
    mesh.ClearSources();
}

Ray MakeRay(const Point3& o, const Point3& d) {
    Ray r;
    r.origin = o;
    r.direction = d;
    return r;
}

TEST(MeshRayCaster, HitsAndDetailsOnSimplePolygons) {
    // Face 0: unit square at z = 0. Face 1: regular-ish pentagon at z = -1 (three fan
    // triangles). Face 2: a line, face 3: a point, both at z = 0.5 - never hit.
    PackedObjDB mesh;
    BuildMesh(mesh, {{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
                     {{{0, 0, -1}, {2, 0, -1}, {3, 1, -1}, {1, 2, -1}, {-1, 1, -1}}},
                     {{{0, 0, 0.5}, {1, 1, 0.5}}, kMeshLine},
                     {{{0.5, 0.5, 0.5}}, kMeshPoint}});
    MeshRayCaster caster;
    ASSERT_EQ(caster.Prepare(mesh), KdBuildResult::Built);

    struct Case {
        const char* name;
        Point3 o, d;
        double limit;
        int32_t face;
        double t;
        Point3 point;
    };
    const Case kCases[] = {
        {"square from above", {0.25, 0.5, 1}, {0, 0, -1}, 0, 0, 1.0, {0.25, 0.5, 0}},
        {"square from below, long direction", {0.25, 0.5, -0.5}, {0, 0, 2}, 0, 0, 0.25, {0.25, 0.5, 0}},
        {"past the square: pentagon, last fan triangle", {-0.5, 1, 1}, {0, 0, -1}, 0, 1, 2.0, {-0.5, 1, -1}},
        {"pentagon, middle fan triangle", {2, 1, 1}, {0, 0, -1}, 0, 1, 2.0, {2, 1, -1}},
        {"limit short of the hit", {0.25, 0.5, 1}, {0, 0, -1}, 0.5, -1, 0, {}},
        {"negative limit means none", {0.25, 0.5, 1}, {0, 0, -1}, -3, 0, 1.0, {0.25, 0.5, 0}},
        {"parallel to the square, in its plane", {-1, 0.5, 0}, {1, 0, 0}, 0, -1, 0, {}},
        {"oblique", {0, 0, 1}, {0.5, 0.5, -1}, 0, 0, 1.0, {0.5, 0.5, 0}},
        {"starting on the square: too close, goes on", {0.5, 0.5, 0}, {0, 0, -1}, 0, 1, 1.0, {0.5, 0.5, -1}},
        {"missing everything", {5, 5, 1}, {0, 0, -1}, 0, -1, 0, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ray r = MakeRay(c.o, c.d);
        const bool hit = caster.CastNearest(r, c.limit);
        EXPECT_EQ(caster.HitsAny(r, c.limit), hit);
        ASSERT_EQ(hit, c.face >= 0);
        if (!hit) continue;
        EXPECT_EQ(r.hitFace, c.face);
        EXPECT_NEAR(r.hitDistance, c.t, 1e-12);
        EXPECT_NEAR(r.hitPoint.x, c.point.x, 1e-12);
        EXPECT_NEAR(r.hitPoint.y, c.point.y, 1e-12);
        EXPECT_NEAR(r.hitPoint.z, c.point.z, 1e-12);
        // Texture coordinates were given as (x, y) at every corner, normals as +z.
        EXPECT_NEAR(r.hitTexCoord.x, c.point.x, 1e-6);
        EXPECT_NEAR(r.hitTexCoord.y, c.point.y, 1e-6);
        EXPECT_NEAR(r.hitNormal.z, 1.0, 1e-6);
        EXPECT_EQ(r.hitScalar, -1.0);
    }

    SCOPED_TRACE("distance only leaves the details alone");
    Ray r = MakeRay({0.25, 0.5, 1}, {0, 0, -1});
    r.distanceOnly = 1;
    r.hitPoint = {7, 7, 7};
    ASSERT_TRUE(caster.CastNearest(r, 0));
    EXPECT_EQ(r.hitPoint.x, 7.0);
    EXPECT_DOUBLE_EQ(r.hitDistance, 1.0);
}

/// Random meshes of 3000 faces, large enough for the binned build. Triangles only take the
/// caster's one-triangle-per-face path; mixed faces its fans. Long sloping triangles cross
/// many cells, each cut from the part the parent cell held.
struct RandomMeshCase {
    const char* name;
    int extraCorners;
    double size;
};
constexpr RandomMeshCase kRandomMeshes[] = {
    {"triangles", 1, 0.05}, {"triangles and quads", 2, 0.05}, {"long sloping triangles", 1, 0.4}};

/// Builds the case's mesh from `rng`, which goes on to give the rays.
void BuildRandomMesh(PackedObjDB& mesh, const RandomMeshCase& c, std::mt19937& rng) {
    std::uniform_real_distribution<double> unit(0, 1), off(-c.size, c.size);
    std::vector<Polygon> polys;
    for (int i = 0; i < 3000; ++i) {
        const Point3 center{unit(rng), unit(rng), unit(rng)};
        Polygon p;
        const int corners = 3 + static_cast<int>(rng() % c.extraCorners);
        for (int k = 0; k < corners; ++k) p.corners.push_back(center + Point3{off(rng), off(rng), off(rng)});
        polys.push_back(p);
    }
    BuildMesh(mesh, polys);
}

TEST(MeshRayCaster, RandomMeshAgreesWithTestingEveryFace) {
    using Lanes = MeshRayCaster::TriangleLanes;
    for (const RandomMeshCase& c : kRandomMeshes) {
        std::mt19937 meshRng(11);
        PackedObjDB mesh;
        BuildRandomMesh(mesh, c, meshRng);
        MeshRayCaster caster;
        ASSERT_EQ(caster.Prepare(mesh), KdBuildResult::Built);
        // Every width of the triangle test the processor runs, on the same rays.
        for (const Lanes lanes : {Lanes::One, Lanes::Two, Lanes::Four}) {
            if (lanes > MeshRayCaster::WidestTriangleLanes()) continue;
            SCOPED_TRACE(std::string(c.name) + ", lanes " + std::to_string(static_cast<int>(lanes)));
            caster.UseTriangleLanes(lanes);
            std::mt19937 rng = meshRng;
            std::uniform_real_distribution<double> unit(0, 1), place(-0.5, 1.5);
            std::normal_distribution<double> dir(0, 1);
            int hits = 0, mismatches = 0;
            for (int i = 0; i < 4000; ++i) {
                Ray r = MakeRay({place(rng), place(rng), place(rng)}, {dir(rng), dir(rng), dir(rng)});
                const double limit = i % 3 == 0 ? unit(rng) : 0.0;
                double best = limit > 0 ? limit : DBL_MAX;
                int32_t face = -1;
                for (int32_t f = 0; f < caster.FaceCount(); ++f) {
                    int32_t tri;
                    double u, v;
                    if (caster.IntersectFace(f, r.origin, r.direction, best, tri, u, v)) face = f;
                }
                const bool hit = caster.CastNearest(r, limit);
                const bool any = caster.HitsAny(r, limit);
                if (face >= 0) ++hits;
                if (hit != (face >= 0) || any != hit || (hit && (r.hitFace != face || r.hitDistance != best)))
                    ++mismatches;
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_GT(hits, 400);
        }
    }
}

/// The tree's shape as the build made it, walked from the root (below first): each node's
/// kind and plane, each leaf's items in order. Where the nodes lie in the array is left out.
uint64_t TreeShapeHash(const KdTree& tree) {
    tolbtest::ByteHash hash;
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const KdNode& node = tree.Nodes()[pending.back()];
        pending.pop_back();
        hash.Add(node.Kind());
        if (node.IsLeaf()) {
            hash.Add(node.ItemCount());
            hash.AddBytes(tree.LeafItems(node), sizeof(int32_t) * node.ItemCount());
            continue;
        }
        hash.Add(node.split);
        hash.Add(node.Below() >= 0);
        hash.Add(node.Above() >= 0);
        if (node.Above() >= 0) pending.push_back(node.Above());
        if (node.Below() >= 0) pending.push_back(node.Below());
    }
    return hash.Value();
}

TEST(MeshRayCaster, LargeTreesKeepTheirRecordedShape) {
    // The build of large trees was made faster without changing a plane or a leaf: these
    // shapes were recorded from the build that costs a leaf by the step that reaches it and
    // its groups of four (splitting no node of 16 items or fewer), with every answer to the
    // benchmark's rays unchanged. A change that means to alter the trees (and has been
    // measured to walk no slower) records them anew.
    const uint64_t kShapes[] = {0x813a37ba5c6c0055u, 0xbf46e83212420357u, 0x9990fb5d4471862cu};
    for (std::size_t i = 0; i < std::size(kRandomMeshes); ++i) {
        SCOPED_TRACE(kRandomMeshes[i].name);
        std::mt19937 rng(11);
        PackedObjDB mesh;
        BuildRandomMesh(mesh, kRandomMeshes[i], rng);
        MeshRayCaster caster;
        ASSERT_EQ(caster.Prepare(mesh), KdBuildResult::Built);
        EXPECT_EQ(TreeShapeHash(caster.Tree()), kShapes[i]);
    }
}

TEST(MeshRayCaster, EmptyAndBrokenMeshesAnswerNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PackedObjDB empty;
    MeshRayCaster caster;
    EXPECT_EQ(caster.Prepare(empty), KdBuildResult::Built);
    Ray r = MakeRay({0, 0, 1}, {0, 0, -1});
    EXPECT_FALSE(caster.CastNearest(r, 0));
    EXPECT_FALSE(caster.HitsAny(r, 0));

    // A NaN corner and a zero-area triangle beside a good one: only the good one is hit.
    PackedObjDB mesh;
    BuildMesh(mesh, {{{{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                     {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
                     {{{0, 0, -1}, {1, 0, -1}, {0, 1, -1}}}});
    (void)caster.Prepare(mesh);
    Ray down = MakeRay({0.2, 0.2, 1}, {0, 0, -1});
    ASSERT_TRUE(caster.CastNearest(down, 0));
    EXPECT_EQ(down.hitFace, 2);
    EXPECT_DOUBLE_EQ(down.hitDistance, 2.0);
    Ray along = MakeRay({-1, -1, 0}, {1, 1, 0});
    EXPECT_FALSE(caster.CastNearest(along, 0));
}

}  // namespace
