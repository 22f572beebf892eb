#include "mesh/Ray.h"

#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "mesh/KdTree.h"
#include "mesh/PackedObjDB.h"
#include "foundation/Matrix4.h"

#include "support/SceneRays.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kRender = DAGNode::kModeRender;

/// A deterministic generator of doubles in [0, 1), so failures repeat.
class Lcg {
public:
    double Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }

private:
    uint64_t state = 12345;
};

/// One world-space triangle of the brute-force reference.
struct WorldTriangle {
    Point3 p0, p1, p2;
    int32_t object;
    int32_t face;
};

struct BruteHit {
    double t = -1.0;
    int32_t object = -1;
    int32_t face = -1;
    /// The distance of the nearest hit on any other face; ties make the face ambiguous.
    double runnerUp = -1.0;
};


/// Every fan triangle of every object's Render mesh, taken to world space here, in double
/// precision, from the local positions and the world matrix.
std::vector<WorldTriangle> WorldTriangles(SceneX& scene) {
    std::vector<WorldTriangle> triangles;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        const PackedObjDB* mesh = object->MeshForMode(kRender);
        if (mesh == nullptr) continue;
        const Matrix4 world = object->GetWorldMatrix();
        for (int32_t f = 0; f < mesh->faces.Count(); ++f) {
            int32_t kind = 0, part = 0;
            IntArray corners;
            mesh->GetFaceIndices(f, kind, part, corners);
            auto at = [&](int32_t k) {
                const PackedVertex& v = mesh->vertices[corners[k]];
                Point3 out;
                TransformPoint3(out, world, Point3{v.px, v.py, v.pz});
                return out;
            };
            for (int32_t k = 0; k + 2 < corners.Count(); ++k) triangles.push_back({at(0), at(k + 1), at(k + 2), i, f});
        }
    }
    return triangles;
}

/// The nearest triangle along the ray at a distance of at least 0.001 (a surface does not
/// see itself) and, with a limit, at most the limit. Triangles the ray grazes (|det| below
/// 1e-4) count as missed, as in the renderer's face test.
BruteHit BruteForce(const std::vector<WorldTriangle>& triangles, const Point3& origin, const Point3& direction,
                    double limit = 0.0) {
    BruteHit best;
    for (const WorldTriangle& tri : triangles) {
        const Point3 e1 = tri.p1 - tri.p0;
        const Point3 e2 = tri.p2 - tri.p0;
        const Point3 p = Cross(direction, e2);
        const double det = Dot(e1, p);
        if (std::fabs(det) < 1e-4) continue;
        const Point3 s = origin - tri.p0;
        const double u = Dot(s, p) / det;
        const Point3 q = Cross(s, e1);
        const double v = Dot(direction, q) / det;
        if (u < 0 || v < 0 || u + v > 1) continue;
        const double t = Dot(e2, q) / det;
        if (t < 0.001 || (limit > 0 && t > limit)) continue;
        const bool sameFace = tri.object == best.object && tri.face == best.face;
        if (best.t < 0 || t < best.t) {
            if (best.t >= 0 && !sameFace) best.runnerUp = best.t;
            best.t = t;
            best.object = tri.object;
            best.face = tri.face;
        } else if (!sameFace && (best.runnerUp < 0 || t < best.runnerUp)) {
            best.runnerUp = t;
        }
    }
    return best;
}

/// A few primitives: cubes and spheres, moved, turned and scaled, two of them
/// overlapping, one a child of another.
class SceneRayCast : public ::testing::Test {
protected:
    void SetUp() override {
        ObjectP* a = CreateCubePrimitive(scene, "CubeA", 10, 20, 30);
        a->GetLocalTransform().SetTranslate({-15, 0, 0});
        ObjectP* b = CreateCubePrimitive(scene, "CubeB", 8, 8, 8);
        b->GetLocalTransform().SetTranslate({10, 5, -4});
        b->GetLocalTransform().SetRotate({30, 45, 10});
        ObjectP* c = CreateSpherePrimitive(scene, "SphereC", 6);
        c->GetLocalTransform().SetTranslate({0, -8, 6});
        ObjectP* d = CreateSpherePrimitive(scene, "SphereD", 4);
        d->GetLocalTransform().SetTranslate({3, -6, 8});  // overlaps SphereC
        d->GetLocalTransform().SetScale({1.5, 0.5, 1});
        ObjectP* e = CreateCubePrimitive(scene, "CubeE", 4, 4, 4);
        ASSERT_TRUE(e->SetParentByName("CubeB"));
        e->GetLocalTransform().SetTranslate({0, 12, 0});
        for (ObjectP* o : {a, b, c, d, e}) o->SetRenderSmoothness(10);
        tolbtest::PrepareSceneForRays(scene);
        triangles = WorldTriangles(scene);
        ASSERT_GT(triangles.size(), 100u);
    }

    /// A ray from a random point on a sphere of radius 60 around the scene towards a
    /// random point inside it; the direction has length 0.5 so distances are not lengths.
    void RandomRay(Point3& origin, Point3& direction) {
        const Point3 target{40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5)};
        const double theta = 6.283185307 * random.Next();
        const double z = 2 * random.Next() - 1;
        const double ring = std::sqrt(1 - z * z);
        origin = Point3{ring * std::cos(theta), ring * std::sin(theta), z} * 60.0;
        const Point3 d = target - origin;
        direction = d * (0.5 / std::sqrt(Dot(d, d)));
    }

    static Ray MakeRay(const Point3& origin, const Point3& direction) {
        Ray ray;
        ray.origin = origin;
        ray.direction = direction;
        return ray;
    }

    SceneX scene;
    std::vector<WorldTriangle> triangles;
    Lcg random;
};

TEST_F(SceneRayCast, NearestHitMatchesBruteForce) {
    int hits = 0;
    for (int r = 0; r < 1500; ++r) {
        SCOPED_TRACE(r);
        Point3 origin, direction;
        RandomRay(origin, direction);
        const BruteHit expected = BruteForce(triangles, origin, direction);
        Ray ray = MakeRay(origin, direction);
        // Without a limit: 0 and negative limits mean the same.
        const bool hit = ray.CastThroughScene(scene, r % 2 == 0 ? 0.0 : -1.0);
        ASSERT_EQ(hit, expected.t >= 0);
        if (!hit) {
            EXPECT_EQ(ray.hitObject, nullptr);
            continue;
        }
        ++hits;
        EXPECT_NEAR(ray.hitDistance, expected.t, 1e-4);
        const bool unambiguous = expected.runnerUp < 0 || expected.runnerUp - expected.t > 1e-3;
        if (!unambiguous) continue;
        EXPECT_EQ(ray.hitObject, scene.GetObject(expected.object));
        EXPECT_EQ(ray.hitObjectIndex, expected.object);
        EXPECT_EQ(ray.hitFace, expected.face);
        const Point3 point = origin + direction * expected.t;
        EXPECT_NEAR(ray.hitPoint.x, point.x, 1e-3);
        EXPECT_NEAR(ray.hitPoint.y, point.y, 1e-3);
        EXPECT_NEAR(ray.hitPoint.z, point.z, 1e-3);
    }
    EXPECT_GT(hits, 500) << "most rays must hit for the comparison to mean much";
}

TEST_F(SceneRayCast, ShadowRaysAgreeWithBruteForce) {
    // A shadow ray runs from a point to a light: direction = light - point, limit 1.
    int blocked = 0, open = 0;
    for (int r = 0; r < 1500; ++r) {
        SCOPED_TRACE(r);
        const Point3 from{40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5)};
        const Point3 to{40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5)};
        const BruteHit expected = BruteForce(triangles, from, to - from, 1.0);
        // Skip segments ending within float noise of a surface.
        const BruteHit unlimited = BruteForce(triangles, from, to - from);
        if (unlimited.t >= 0 && std::fabs(unlimited.t - 1.0) < 1e-5) continue;
        Ray ray = MakeRay(from, to - from);
        ray.flagA = 1;
        ray.flagC = 1;
        ray.distanceOnly = 1;
        ray.depth = 1;
        const bool hit = ray.CastThroughScene(scene, 1.0);
        ASSERT_EQ(hit, expected.t >= 0);
        (hit ? blocked : open)++;
        if (hit) {
            EXPECT_NEAR(ray.hitDistance, expected.t, 1e-6);
            EXPECT_LE(ray.hitDistance, 1.0);
        }
    }
    EXPECT_GT(blocked, 100);
    EXPECT_GT(open, 100);
}

TEST_F(SceneRayCast, DepthTreeAndCounters) {
    // A ray down the x axis at y = 0 hits CubeA's +x side (x = -10) first.
    const Point3 origin{30, 0, 0};
    const Point3 direction{-1, 0, 0};

    RayCounters().Reset();
    Ray ray = MakeRay(origin, direction);
    ASSERT_TRUE(ray.CastThroughScene(scene, 0));
    EXPECT_NEAR(ray.hitDistance, 40.0, 1e-6);
    EXPECT_EQ(ray.hitObject, scene.GetObject(0));
    EXPECT_EQ(RayCounters().sceneRays, 1);
    EXPECT_EQ(RayCounters().sceneHits, 1);
    EXPECT_GE(RayCounters().objectHitsAccepted, 1);

    // A limit short of the cube reports nothing.
    ray = MakeRay(origin, direction);
    EXPECT_FALSE(ray.CastThroughScene(scene, 39.0));
    EXPECT_EQ(RayCounters().sceneRays, 2);
    EXPECT_EQ(RayCounters().sceneHits, 1);

    // Too deep a ray is not cast at all.
    ray = MakeRay(origin, direction);
    ray.depth = MaxRayDepth() + 1;
    EXPECT_FALSE(ray.CastThroughScene(scene, 0));
    ray.depth = MaxRayDepth();
    EXPECT_TRUE(ray.CastThroughScene(scene, 0));

    // Without the scene's tree nothing is hit.
    scene.DropKdTree();
    EXPECT_EQ(scene.GetKdTree(), nullptr);
    ray = MakeRay(origin, direction);
    EXPECT_FALSE(ray.CastThroughScene(scene, 0));
    EXPECT_EQ(ray.hitObject, nullptr);
}

TEST_F(SceneRayCast, RebuildOverListedObjectsOnly) {
    // Only SphereC (index 2) takes part: the ray through CubeA then reaches nothing.
    const int32_t only[] = {2};
    ASSERT_NE(scene.RebuildKdTree(only), nullptr);
    Ray ray = MakeRay({30, 0, 0}, {-1, 0, 0});
    EXPECT_FALSE(ray.CastThroughScene(scene, 0));
    ray = MakeRay({0, -8, 50}, {0, 0, -1});
    ASSERT_TRUE(ray.CastThroughScene(scene, 0));
    EXPECT_EQ(ray.hitObjectIndex, 2);
    // An empty list keeps no tree; indices naming no object are left out.
    EXPECT_EQ(scene.RebuildKdTree(std::span<const int32_t>{}), nullptr);
    const int32_t bogus[] = {-1, 99};
    EXPECT_EQ(scene.RebuildKdTree(bogus), nullptr);
}

// Cubes of a 3D checkerboard touch at edges and corners, which lie on the tree's split
// planes. A ray aimed exactly at a corner, with no limit or a limit at the hit distance or
// one ulp either side of it, must find what asking every object finds.
TEST(SceneRayCastCorners, RaysAtSharedCornersAgreeWithEveryObject) {
    SceneX scene;
    std::vector<Point3> corners;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            for (int k = -1; k <= 1; ++k) {
                if ((i + j + k + 3) % 2 != 0) continue;
                const std::string name = "Cube" + std::to_string(corners.size());
                ObjectP* cube = CreateCubePrimitive(scene, name.c_str(), 2, 2, 2);
                const Point3 centre{2.0 * i, 2.0 * j, 2.0 * k};
                cube->GetLocalTransform().SetTranslate(centre);
                for (int c = 0; c < 8; ++c)
                    corners.push_back(centre + Point3{c & 1 ? 1.0 : -1.0, c & 2 ? 1.0 : -1.0, c & 4 ? 1.0 : -1.0});
            }
        }
    }
    tolbtest::PrepareSceneForRays(scene);
    Lcg random;
    auto makeRay = [](const Point3& origin, const Point3& direction) {
        Ray ray;
        ray.origin = origin;
        ray.direction = direction;
        return ray;
    };
    int hits = 0, mismatches = 0;
    for (int r = 0; r < 600; ++r) {
        const Point3 origin{40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5), 40 * (random.Next() - 0.5)};
        const Point3 target = corners[static_cast<size_t>(random.Next() * static_cast<double>(corners.size()))];
        const Point3 direction = (target - origin) * (r % 2 ? 1.0 : 0.37);
        // The objects' own face tests, without the scene's tree.
        auto everyObject = [&](double limit) {
            double best = limit > 0 ? limit : DBL_MAX;
            bool any = false;
            for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
                Ray ray = makeRay(origin, direction);
                any = scene.GetObject(i)->IntersectSceneRay(ray, best) || any;
            }
            return any ? best : -1.0;
        };
        const double free = everyObject(0.0);
        if (free < 0) continue;
        ++hits;
        for (const double limit : {0.0, free, std::nextafter(free, 0.0), std::nextafter(free, DBL_MAX)}) {
            const double expected = limit == 0.0 ? free : everyObject(limit);
            Ray ray = makeRay(origin, direction);
            const bool hit = ray.CastThroughScene(scene, limit);
            if (hit != (expected >= 0) || (hit && ray.hitDistance != expected)) {
                if (++mismatches <= 5)
                    ADD_FAILURE() << "ray " << r << " limit " << limit << ": hit " << hit << " at " << ray.hitDistance
                                  << ", every object " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(hits, 200);
}

// Two unit-thickness walls on the z axis, the front one translucent or opaque, and a
// fragment under a whole object: which of them the exclude list lets a ray through.
TEST(SceneRayCastExclude, TranslucentExcludedObjectsAreSkipped) {
    struct Case {
        const char* name;
        double frontOpacity;
        bool excludeFront;   // the front wall itself is listed
        bool excludeParent;  // the front wall is a fragment and its whole object is listed
        bool expectFront;
    };
    const Case cases[] = {
        {"nothing excluded", 0.5, false, false, true},
        {"translucent and excluded", 0.5, true, false, false},
        {"opaque and excluded", 1.0, true, false, true},
        {"translucent fragment of an excluded object", 0.5, false, true, false},
        {"opaque fragment of an excluded object", 1.0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* whole = CreateCubePrimitive(scene, "Whole", 1, 1, 1);
        whole->GetLocalTransform().SetTranslate({50, 50, 50});
        ObjectP* front = CreateCubePrimitive(scene, "Front", 10, 10, 1);
        front->GetLocalTransform().SetTranslate({0, 0, 5});
        ObjectP* back = CreateCubePrimitive(scene, "Back", 10, 10, 1);
        back->GetLocalTransform().SetTranslate({0, 0, -5});
        if (c.excludeParent) {
            ASSERT_TRUE(front->SetParentByName("Whole"));
            front->SetStateFlags(Object::kStateIsFragment, true);
            front->GetLocalTransform().SetTranslate({-50, -50, -45});
        }
        front->SetOpacity(c.frontOpacity);
        tolbtest::PrepareSceneForRays(scene);

        Ray ray;
        ray.origin = {0, 0, 20};
        ray.direction = {0, 0, -1};
        if (c.excludeFront) ray.exclude.Append(static_cast<Object*>(front));
        if (c.excludeParent) ray.exclude.Append(static_cast<Object*>(whole));
        ASSERT_TRUE(ray.CastThroughScene(scene, 0));
        EXPECT_EQ(ray.hitObject, c.expectFront ? static_cast<Object*>(front) : static_cast<Object*>(back));
        EXPECT_NEAR(ray.hitDistance, c.expectFront ? 14.5 : 24.5, 1e-6);
    }
}

// Surface values at known points of a cube 4 x 4 x 4 (centred on its origin), scaled by
// (2, 1, 0.5) and moved to (10, 0, 0): each side has texture (s, t) running over the side
// as the cube's layout gives it and the side's constant normal. (Square sides keep their
// texture coordinates under the default "UVP" fit.)
TEST(SceneRayCastDetails, CubeHitNormalsAndTextureCoordinates) {
    struct Case {
        const char* name;
        Point3 origin;
        Point3 direction;
        double distance;
        Point3 normal;
        double u, v;
    };
    // World = (2x + 10, y, z / 2) of local (x, y, z).
    // +z side at world z 1: local (0.5, 1, 2), s = (x + 2) / 4, t = (y + 2) / 4.
    // -x side at world x 6: local (-2, -1, 1), s = (z + 2) / 4, t = (y + 2) / 4.
    // +y side at world y 2: local (0.5, 2, 1), s = (x + 2) / 4, t = (2 - z) / 4.
    // -z side at world z -1: local (-0.5, 1.5, -2), s = (2 - x) / 4, t = (y + 2) / 4.
    const Case cases[] = {
        {"+z side", {11, 1, 100}, {0, 0, -1}, 99.0, {0, 0, 1}, 0.625, 0.75},
        {"-x side", {-12, -1, 0.5}, {2, 0, 0}, 9.0, {-1, 0, 0}, 0.75, 0.25},
        {"+y side", {11, 50, 0.5}, {0, -0.5, 0}, 96.0, {0, 1, 0}, 0.625, 0.25},
        {"-z side", {9, 1.5, -20}, {0, 0, 1}, 19.0, {0, 0, -1}, 0.625, 0.875},
    };
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Cube", 4, 4, 4);
    cube->GetLocalTransform().SetTranslate({10, 0, 0});
    cube->GetLocalTransform().SetScale({2, 1, 0.5});
    tolbtest::PrepareSceneForRays(scene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ray ray;
        ray.origin = c.origin;
        ray.direction = c.direction;
        ASSERT_TRUE(ray.CastThroughScene(scene, 0));
        EXPECT_NEAR(ray.hitDistance, c.distance, 1e-5);
        EXPECT_NEAR(ray.hitNormal.x, c.normal.x, 1e-6);
        EXPECT_NEAR(ray.hitNormal.y, c.normal.y, 1e-6);
        EXPECT_NEAR(ray.hitNormal.z, c.normal.z, 1e-6);
        EXPECT_NEAR(ray.hitTexCoord.x, c.u, 1e-5);
        EXPECT_NEAR(ray.hitTexCoord.y, c.v, 1e-5);
        EXPECT_EQ(ray.hitTexCoord.z, 0.0);
        EXPECT_EQ(ray.hitScalar, -1.0);

        // A ray that wants the distance only finds the same hit.
        Ray bare;
        bare.origin = c.origin;
        bare.direction = c.direction;
        bare.distanceOnly = 1;
        ASSERT_TRUE(bare.CastThroughScene(scene, 0));
        EXPECT_NEAR(bare.hitDistance, c.distance, 1e-5);
        EXPECT_EQ(bare.hitFace, ray.hitFace);
    }
}

}  // namespace
