#include "objects/Object.h"

#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/SceneX.h"
#include "mesh/KdTree.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include "ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using objecttest::MeshObject;

namespace {

constexpr int kPreview = DAGNode::kModePreview;
constexpr int kRender = DAGNode::kModeRender;

struct Face {
    std::vector<Point3> corners;
};

/// Writes the faces into both levels' built meshes; every corner gets u = x and v = y of
/// its position, so an interpolated texture coordinate is the hit's local x and y.
void SetMesh(MeshObject& object, const std::vector<Face>& faces) {
    for (int mode : {kPreview, kRender}) {
        PackedObjDB& mesh = object.Built(mode).mesh;
        mesh.Clear();
        for (const Face& face : faces) {
            std::vector<int32_t> corners;
            for (const Point3& p : face.corners)
                corners.push_back(objecttest::AddVertex(mesh, float(p.x), float(p.y), float(p.z), float(p.x), float(p.y)));
            mesh.AddFaceDirect(0, 0, int32_t(corners.size()), corners.data(), -1);
        }
        object.Built(mode).Changed();
    }
}

/// The six quads of the box from lo to hi.
std::vector<Face> BoxFaces(Point3 lo, Point3 hi) {
    auto p = [&](int i) { return Point3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}; };
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Face> faces;
    for (const auto& q : quads) faces.push_back({{p(q[0]), p(q[1]), p(q[2]), p(q[3])}});
    return faces;
}

void ExpectBox(const BoundingBox& box, const BoundingBox& expected, double tolerance) {
    EXPECT_NEAR(box.minX, expected.minX, tolerance);
    EXPECT_NEAR(box.maxX, expected.maxX, tolerance);
    EXPECT_NEAR(box.minY, expected.minY, tolerance);
    EXPECT_NEAR(box.maxY, expected.maxY, tolerance);
    EXPECT_NEAR(box.minZ, expected.minZ, tolerance);
    EXPECT_NEAR(box.maxZ, expected.maxZ, tolerance);
}

// ---- Bounds ------------------------------------------------------------------------------

TEST(ObjectBounds, BoxesOfATransformedObject) {
    // The child's mesh spans x 0..1, y 0..2, z 0..3. Scaled by 2: x 0..2, y 0..4, z 0..6;
    // turned 90 degrees about z (x becomes y, y becomes -x): x -4..0, y 0..2; the parent
    // moves it by (10, 0, 0).
    SceneX scene;
    MeshObject parent(scene, "Parent");
    MeshObject child(scene, "Child");
    ASSERT_TRUE(child.SetParentByName("Parent"));
    SetMesh(child, BoxFaces({0, 0, 0}, {1, 2, 3}));
    SetMesh(parent, BoxFaces({-1, -1, -1}, {1, 1, 1}));
    parent.GetLocalTransform().SetTranslate({10, 0, 0});
    child.GetLocalTransform().SetRotate({0, 0, 90});
    child.GetLocalTransform().SetScale({2, 2, 2});

    // Angles go through the system's π of 3.1415927: sin 90° is 1 within 1e-7.
    const double turn = 1e-6;
    const BoundingBox world{6, 10, 0, 2, 0, 6};
    ExpectBox(child.WorldBoundingBox(kPreview), world, turn);
    BoundingBox atQuality;
    ExpectBox(child.BoundsAtQuality(atQuality, kRender), world, turn);
    ExpectBox(child.ParentFrameBounds(kPreview), {-4, 0, 0, 2, 0, 6}, turn);
    ExpectBox(child.GetDisplayBounds(atQuality, kPreview), {0, 1, 0, 2, 0, 3}, 0.0);

    // The parent's tree as if the parent stood at the origin: its own box and the child's.
    ExpectBox(parent.LocalTreeBounds(kPreview, false), {-4, 1, -1, 2, -1, 6}, turn);
    // What is drawn, where it is.
    ExpectBox(parent.DrawnTreeBounds(kPreview, false), {6, 11, -1, 2, -1, 6}, turn);
    // Computing the tree box leaves the parent where it was.
    ExpectBox(parent.WorldBoundingBox(kPreview), {9, 11, -1, 1, -1, 1}, 1e-9);

    BoundingBox grounded;
    Point3 middle;
    // The child's own box stands on the ground unturned and unscaled (its transform is
    // set aside while the tree box is taken): extents 1, 2, 3.
    child.GroundedBounds(grounded, middle);
    ExpectBox(grounded, {-0.5, 0.5, 0, 2, -1.5, 1.5}, turn);
    EXPECT_NEAR(middle.y, 1.0, 1e-12);

    parent.SetVisible(false);
    EXPECT_TRUE(parent.LocalTreeBounds(kPreview, false).IsEmpty());
    EXPECT_TRUE(parent.DrawnTreeBounds(kPreview, false).IsEmpty());
}

TEST(ObjectBounds, DrawnTreeFollowsTheFragmentFlags) {
    struct Case {
        const char* name;
        bool wholeAnimatesFragments;
        bool wholeCounts;
        bool fragmentCounts;
    };
    const Case kCases[] = {
        // A fragment carries no fragments of its own, so it always counts; the whole
        // counts only while it does not animate its fragments.
        {"fragments drawn", true, false, true},
        {"whole drawn", false, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        MeshObject top(scene, "Top");
        MeshObject whole(scene, "Whole");
        MeshObject fragment(scene, "Fragment");
        ASSERT_TRUE(whole.SetParentByName("Top"));
        ASSERT_TRUE(fragment.SetParentByName("Whole"));
        SetMesh(whole, BoxFaces({0, 0, 0}, {1, 1, 1}));
        SetMesh(fragment, BoxFaces({5, 5, 5}, {6, 6, 6}));
        whole.SetStateFlags(Object::kStateHasFragments, true);
        whole.SetStateFlags(Object::kStateAnimateFragments, c.wholeAnimatesFragments);
        fragment.SetStateFlags(Object::kStateIsFragment, true);

        BoundingBox expected;
        if (c.wholeCounts) expected.Union({0, 1, 0, 1, 0, 1});
        if (c.fragmentCounts) expected.Union({5, 6, 5, 6, 5, 6});
        ExpectBox(whole.DrawnTreeBounds(kPreview, false), expected, 1e-9);
        // Top itself has an empty mesh: its zero box adds the origin.
        expected.AddPoint({0, 0, 0});
        ExpectBox(top.DrawnTreeBounds(kPreview, false), expected, 1e-9);
    }
}

TEST(ObjectBounds, CentrePivotAndGroundedNull) {
    SceneX scene;
    MeshObject a(scene, "A");
    SetMesh(a, BoxFaces({0, 0, 0}, {2, 2, 2}));
    a.GetLocalTransform().SetTranslate({10, 0, 0});
    a.CentrePivot(nullptr);
    const Point3 origin = a.GetLocalTransform().GetOrigin();
    EXPECT_NEAR(origin.x, 1.0, 1e-9);
    EXPECT_NEAR(origin.y, 1.0, 1e-9);
    EXPECT_NEAR(origin.z, 1.0, 1e-9);

    MeshObject b(scene, "B");
    SetMesh(b, BoxFaces({20, 0, 0}, {22, 4, 2}));
    NameRefArray list{10};
    list.Append(b.GetNameRef());
    const BoundingBox before = b.WorldBoundingBox(kPreview);
    a.CentrePivot(&list);
    EXPECT_EQ(b.GetParent(), &a);
    ExpectBox(b.WorldBoundingBox(kPreview), before, 1e-9);

    ObjectP* null = CreateNullPrimitive(scene, "Null", 0);
    ASSERT_NE(null, nullptr);
    null->GetLocalTransform().SetTranslate({1, 2, 3});
    BoundingBox grounded;
    Point3 middle{7, 7, 7};
    null->GroundedBounds(grounded, middle);
    ExpectBox(grounded, {1, 1, 2, 2, 3, 3}, 0.0);
    EXPECT_EQ(middle.x, 7.0);
}

// ---- Ray casting and picking against a brute force ---------------------------------------

/// The nearest crossing of the ray with the fan triangles of the faces, in world space,
/// by the textbook ray-triangle test; a negative distance when nothing is crossed.
struct BruteHit {
    double t = -1.0;
    int32_t face = -1;
};

BruteHit BruteForce(const std::vector<Face>& faces, const Matrix4& world, const Point3& origin, const Point3& direction) {
    BruteHit best;
    for (size_t f = 0; f < faces.size(); ++f) {
        std::vector<Point3> w;
        for (const Point3& p : faces[f].corners) {
            Point3 q;
            TransformPoint3(q, world, p);
            w.push_back(q);
        }
        for (size_t i = 0; i + 2 < w.size(); ++i) {
            const Point3 e1 = w[i + 1] - w[0];
            const Point3 e2 = w[i + 2] - w[0];
            const Point3 n = Cross(e1, e2);
            const double denominator = Dot(n, direction);
            if (std::fabs(denominator) < 1e-12) continue;
            const double t = Dot(n, w[0] - origin) / denominator;
            if (t < 0.001) continue;
            const Point3 h = origin + direction * t;
            // Inside when h lies on the inner side of all three edges.
            const Point3 c0 = Cross(w[i + 1] - w[0], h - w[0]);
            const Point3 c1 = Cross(w[i + 2] - w[i + 1], h - w[i + 1]);
            const Point3 c2 = Cross(w[0] - w[i + 2], h - w[i + 2]);
            if (Dot(c0, n) < 0 || Dot(c1, n) < 0 || Dot(c2, n) < 0) continue;
            if (best.t < 0 || t < best.t) best = {t, int32_t(f)};
        }
    }
    return best;
}

/// A small deterministic generator for the rays.
struct Lcg {
    uint64_t state = 12345;
    double Next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 11) / double(1ULL << 53);
    }
};

TEST(ObjectBounds, RayCastingAndPickingAgreeWithBruteForce) {
    SceneX scene;
    MeshObject parent(scene, "Parent");
    MeshObject object(scene, "Shape");
    ASSERT_TRUE(object.SetParentByName("Parent"));
    // A box, a sloping quad and a lone triangle, rotated, scaled unevenly and moved.
    std::vector<Face> faces = BoxFaces({-1, -1, -1}, {1, 2, 1});
    faces.push_back({{{-3, -1, 2}, {3, -1, 2}, {3, 2, 4}, {-3, 2, 4}}});
    faces.push_back({{{2, 2, -2}, {4, 2, -2}, {3, 4, -1}}});
    SetMesh(object, faces);
    parent.GetLocalTransform().SetTranslate({5, -2, 3});
    object.GetLocalTransform().SetRotate({30, 45, 10});
    object.GetLocalTransform().SetScale({2, 1, 0.5});

    // Bounds computed later would drop the ray tree (the geometry may have changed), so
    // picking's boxes are brought up to date before the render preparation.
    object.WorldBoundingBox(kPreview);
    object.WorldBoundingBox(kRender);
    object.PrepareForRayCasting();
    ASSERT_NE(object.RayTree(), nullptr);
    ASSERT_EQ(object.FaceBoxes().Count(), int32_t(faces.size()));
    const Matrix4 world = object.GetWorldMatrix();
    Matrix4 inverse;
    inverse.AssignInverse(world);

    Lcg random;
    int hits = 0;
    for (int r = 0; r < 300; ++r) {
        SCOPED_TRACE(r);
        const Point3 target{5 + 8 * (random.Next() - 0.5), -2 + 8 * (random.Next() - 0.5), 3 + 8 * (random.Next() - 0.5)};
        const double theta = 6.283185307 * random.Next();
        const double z = 2 * random.Next() - 1;
        const double ring = std::sqrt(1 - z * z);
        const Point3 origin = target + Point3{ring * std::cos(theta), ring * std::sin(theta), z} * 25.0;
        const Point3 direction = (target - origin) * 0.1;
        const BruteHit expected = BruteForce(faces, world, origin, direction);

        // Through the object's own tree, as the scene ray caster walks it.
        Ray best;
        bool found = false;
        object.RayTree()->Traverse(origin, direction, 0.0, false, [&](int32_t face, double& distance) {
            Ray ray;
            ray.origin = origin;
            ray.direction = direction;
            if (!object.IntersectFace(face, ray, distance) || ray.hitDistance > distance) return false;
            distance = ray.hitDistance;
            best = ray;
            found = true;
            return true;
        });
        ASSERT_EQ(found, expected.t >= 0);
        if (!found) continue;
        ++hits;
        EXPECT_NEAR(best.hitDistance, expected.t, 1e-4);
        EXPECT_EQ(best.hitFace, expected.face);
        EXPECT_EQ(best.hitObject, &object);
        // u = x and v = y of the local position at the hit.
        Point3 local;
        TransformPoint3(local, inverse, best.hitPoint);
        EXPECT_NEAR(best.hitTexCoord.x, local.x, 1e-4);
        EXPECT_NEAR(best.hitTexCoord.y, local.y, 1e-4);
        EXPECT_EQ(best.hitScalar, -1.0);

        // Picking by the segment over the same ray, with and without the details.
        const double length = 40.0;  // the segment ends 40 direction lengths out, past the object
        for (bool details : {false, true}) {
            SCOPED_TRACE(details ? "with details" : "without details");
            int32_t face = -1;
            double t = 2.0;
            Point3 point, texCoord, normal;
            const bool picked = object.IntersectSegment(origin, origin + direction * length, face, t,
                                                        details ? &point : nullptr, details ? &texCoord : nullptr,
                                                        details ? &normal : nullptr, false, false);
            ASSERT_TRUE(picked) << "brute face " << expected.face << " t " << expected.t;
            EXPECT_EQ(face, expected.face);
            EXPECT_NEAR(t * length, expected.t, 1e-4);
            if (details) {
                EXPECT_NEAR(texCoord.x, local.x, 1e-4);
                EXPECT_NEAR(texCoord.y, local.y, 1e-4);
            }
        }
        EXPECT_TRUE(object.SegmentHitsObject(origin, origin + direction * 40.0, false));
    }
    EXPECT_GT(hits, 100) << "the rays must mostly hit for the comparison to mean much";
}

TEST(ObjectBounds, IntersectFaceEdgeCases) {
    struct Case {
        const char* name;
        Point3 origin;
        Point3 direction;
        double maxDistance;
        bool hit;
        double t;
    };
    // One triangle (0,0,0) (1,0,0) (0,1,0) in the plane z = 0, object at the origin.
    const Case kCases[] = {
        {"straight down", {0.25, 0.25, 1}, {0, 0, -1}, Object::kNoMaxDistance, true, 1.0},
        {"from below", {0.25, 0.25, -2}, {0, 0, 1}, Object::kNoMaxDistance, true, 2.0},
        {"outside the triangle", {0.75, 0.75, 1}, {0, 0, -1}, Object::kNoMaxDistance, false, 0},
        {"closer than 0.001", {0.25, 0.25, 0.0005}, {0, 0, -1}, Object::kNoMaxDistance, false, 0},
        {"nearly parallel", {-0.5, 0.25, 0.75e-5}, {1, 0, -1e-5}, Object::kNoMaxDistance, false, 0},
        {"beyond the maximum", {0.25, 0.25, 1}, {0, 0, -1}, 0.5, false, 0},
        {"within the maximum", {0.25, 0.25, 1}, {0, 0, -1}, 1.5, true, 1.0},
        {"a maximum of 1e6 is no limit", {0.25, 0.25, 1}, {0, 0, -1}, 1e6, true, 1.0},
        {"behind the origin", {0.25, 0.25, 1}, {0, 0, 1}, Object::kNoMaxDistance, false, 0},
    };
    SceneX scene;
    MeshObject object(scene, "Triangle");
    SetMesh(object, {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}});
    object.PrepareForRayCasting();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Ray ray;
        ray.origin = c.origin;
        ray.direction = c.direction;
        EXPECT_EQ(object.IntersectFace(0, ray, c.maxDistance), c.hit);
        if (c.hit) {
            EXPECT_NEAR(ray.hitDistance, c.t, 1e-9 * c.t);
        }
    }
    Ray ray;
    ray.origin = {0.25, 0.25, 1};
    ray.direction = {0, 0, -1};
    EXPECT_FALSE(object.IntersectFace(1, ray)) << "a face the mesh does not have";
    EXPECT_FALSE(object.IntersectFace(-1, ray));

    // New geometry: the bounds recompute and drop the tree and the face boxes, so the
    // old triangle is no longer hit until the next preparation.
    ASSERT_NE(object.RayTree(), nullptr);
    SetMesh(object, {{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}}});
    object.WorldBoundingBox(kRender);
    EXPECT_EQ(object.RayTree(), nullptr);
    EXPECT_EQ(object.FaceBoxes().Count(), 0);
    EXPECT_FALSE(object.IntersectFace(0, ray));
    object.PrepareForRayCasting();
    EXPECT_FALSE(object.IntersectFace(0, ray)) << "the old plane z = 0 is gone";
    ray.origin = {0.25, 0.25, 6};
    ASSERT_TRUE(object.IntersectFace(0, ray));
    EXPECT_NEAR(ray.hitDistance, 1.0, 1e-12);
}

TEST(ObjectBounds, PickingNullsAndVolumes) {
    SceneX scene;
    ObjectP* null = CreateNullPrimitive(scene, "Null", 0);
    ASSERT_NE(null, nullptr);
    int32_t face = 7;
    double t = 2.0;
    EXPECT_TRUE(null->IntersectSegment({-1, 0, 0}, {1, 0, 0}, face, t, nullptr, nullptr, nullptr, false, false));
    EXPECT_EQ(face, -1);
    EXPECT_FALSE(null->SegmentHitsObject({-1, 5, 0}, {1, 5, 0}, false));

    MeshObject object(scene, "Box");
    SetMesh(object, BoxFaces({-1, -1, -1}, {1, 1, 1}));
    object.GetLocalTransform().SetTranslate({10, 0, 0});
    // A volume seen along -z: near corners at z = 10, far at z = -10; upper-left,
    // upper-right, lower-left, lower-right around the centre.
    auto volumeAround = [](double cx, double cy, double half) {
        const double xs[4] = {cx - half, cx + half, cx - half, cx + half};
        const double ys[4] = {cy + half, cy + half, cy - half, cy - half};
        std::array<Point3, 8> corners;
        for (int k = 0; k < 4; ++k) {
            corners[k] = {xs[k], ys[k], 10};
            corners[k + 4] = {xs[k], ys[k], -10};
        }
        return corners;
    };
    struct Case {
        const char* name;
        double cx;
        double cy;
        double half;
        bool meets;
    };
    const Case kCases[] = {
        {"around the moved box", 10, 0, 0.5, true},
        {"around where the box was", 0, 0, 0.5, false},
        {"touching a corner region", 11.2, 1.2, 0.5, true},
        {"beside it", 12.5, 0, 0.5, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto corners = volumeAround(c.cx, c.cy, c.half);
        Point3 raw[8];
        for (int k = 0; k < 8; ++k) raw[k] = corners[k];
        EXPECT_EQ(object.IntersectsVolume(raw, false), c.meets);
    }
}

}  // namespace
