// A small test render of a lit cube on a ground plane, done the way the software renderer
// does it: a view ray through each pixel centre from the camera, the nearest hit through
// the scene's kd-tree, the surface values at the hit from the per-triangle interpolation,
// and the light's diffuse factor and shadow factor. Every pixel is compared with a
// brute-force reference computed here from the objects' triangles alone: a pinhole
// camera built from the eye and target, a ray-triangle test over every triangle, the
// triangle's own plane normal and a brute-force shadow segment.

#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/RayHitInterpolation.h"
#include "scene/SceneX.h"

#include "foundation/Matrix4.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kRender = DAGNode::kModeRender;
constexpr int kImageSize = 64;

Point3 Unit(const Point3& v) { return v * (1.0 / std::sqrt(Dot(v, v))); }

/// A point (w = 1) or a direction (w = 0) through a row-vector matrix.
Point3 Apply(const Matrix4& m, const Point3& p, double w) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + w * m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + w * m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + w * m.m[3][2]};
}

/// One fan triangle of an object's Render mesh in world space, with the mesh's own
/// normals at its corners taken to world space.
struct WorldTriangle {
    Point3 p[3];
    Point3 n[3];
    int32_t object;
    int32_t face;
    /// The unit normal of the triangle's plane (by its winding).
    Point3 planeNormal;
};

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
            auto position = [&](int32_t k) {
                const PackedVertex& v = mesh->vertices[corners[k]];
                return Apply(world, {v.px, v.py, v.pz}, 1.0);
            };
            auto normal = [&](int32_t k) {
                const PackedVertex& v = mesh->vertices[corners[k]];
                return Apply(world, {v.nx, v.ny, v.nz}, 0.0);  // rigid placements only
            };
            for (int32_t k = 0; k + 2 < corners.Count(); ++k) {
                WorldTriangle t{{position(0), position(k + 1), position(k + 2)},
                                {normal(0), normal(k + 1), normal(k + 2)},
                                i,
                                f,
                                {}};
                t.planeNormal = Unit(Cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
                triangles.push_back(t);
            }
        }
    }
    return triangles;
}

struct ReferenceHit {
    double t;
    const WorldTriangle* triangle;
};

/// The nearest triangle the ray (unit direction) meets at a distance of at least minT
/// and below maxT: the crossing of the triangle's plane, kept when it lies on the inner
/// side of all three edges.
std::optional<ReferenceHit> NearestHit(const std::vector<WorldTriangle>& triangles, const Point3& origin,
                                       const Point3& direction, double minT, double maxT) {
    std::optional<ReferenceHit> best;
    for (const WorldTriangle& tri : triangles) {
        const Point3& n = tri.planeNormal;
        const double facing = Dot(n, direction);
        if (std::fabs(facing) < 1e-12) continue;
        const double t = Dot(n, tri.p[0] - origin) / facing;
        if (t < minT || t >= maxT || (best && t >= best->t)) continue;
        const Point3 x = origin + direction * t;
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e)
            inside = Dot(Cross(tri.p[(e + 1) % 3] - tri.p[e], x - tri.p[e]), n) >= 0.0;
        if (inside) best = ReferenceHit{t, &tri};
    }
    return best;
}

struct RenderCase {
    const char* name;
    LightType type;
    Point3 lightEye;  // the light stands here and points at the origin
    bool shadows;
};

/// What the reference sees at one pixel.
struct ReferencePixel {
    bool hit = false;
    int32_t object = -1;
    Point3 point;
    Point3 normal;  // unit, facing the eye
    double depth = 0.0;
    bool shadowed = false;
    double value = 0.0;  // diffuse factor times shadow factor
};

class TestRender : public ::testing::Test {
protected:
    static constexpr double kCubeSize = 20.0;
    static constexpr double kCubeLift = 0.5;  // keeps the cube's bottom off the ground's plane

    void SetUp() override {
        savedSettings = ShadowSettings();
        ShadowSettings() = LightShadowSettings{};

        ground = CreateFloorPrimitive(scene, "Ground", 300, 300, 0);
        ground->SetPlaneGrid(4, 4);  // a few faces keep the brute force quick
        cube = CreateCubePrimitive(scene, "Cube", kCubeSize, kCubeSize, kCubeSize);
        cube->GetLocalTransform().SetTranslate(CubeCentre());
        cube->GetLocalTransform().SetRotate({0, 25, 0});
        cube->SetRenderSmoothness(0.0);

        camera.SetMode(CameraMode::LookAt);
        camera.SetEye(kEye);
        camera.SetTarget(kTarget);
        camera.SetAspect(1.0);
        camera.SetClip(1.0, 1000.0);

        // As the renderer prepares a pass: bounds first (a later bounds computation would
        // drop the ray trees again), then the world caches and ray trees of every object,
        // then the scene's tree.
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
            Object* object = scene.GetObject(i);
            object->WorldBoundingBox(DAGNode::kModePreview);
            object->WorldBoundingBox(kRender);
            BoundingBox box;
            object->BoundsAtQuality(box, kRender);
            object->PrepareForRayCasting();
        }
        ASSERT_NE(scene.RebuildKdTree(), nullptr);
        triangles = WorldTriangles(scene);
        ASSERT_GE(triangles.size(), 14u);
    }

    void TearDown() override {
        light.reset();
        ShadowSettings() = savedSettings;
    }

    static Point3 CubeCentre() { return {0, kCubeSize / 2 + kCubeLift, 0}; }

    void MakeLight(const RenderCase& c) {
        light.reset();
        light = std::make_unique<LightX>(scene, "Light");
        light->SetType(c.type);
        light->SetMode(CameraMode::LookAt);
        light->SetEye(c.lightEye);
        light->SetTarget({0, 0, 0});
        light->SetCastsShadow(c.shadows);
        light->SetShadowSoftness(1);  // one hard shadow ray
        light->UpdateLightDirection();
        ShadowSettings().renderShadows = true;
        ShadowSettings().rayTraceShadows = true;
        lightCase = c;
    }

    /// Unit direction toward the light from the point, and the distance to it (0 for a
    /// directional light: no limit).
    void TowardLight(const Point3& point, Point3& outDirection, double& outDistance) const {
        if (lightCase.type == LightType::Directional) {
            outDirection = Unit(lightCase.lightEye);
            outDistance = 0.0;
            return;
        }
        const Point3 d = lightCase.lightEye - point;
        outDistance = std::sqrt(Dot(d, d));
        outDirection = d * (1.0 / outDistance);
    }

    /// Whether anything lies between the point and the light. Shadow rays start 0.1 along
    /// the way to the light, so a surface does not shadow itself.
    bool ReferenceShadowed(const Point3& point) const {
        if (!lightCase.shadows) return false;
        Point3 l;
        double distance = 0.0;
        TowardLight(point, l, distance);
        const double limit = distance > 0.0 ? distance : 1e30;
        return NearestHit(triangles, point + l * 0.1, l, 0.001, limit).has_value();
    }

    /// The pinhole camera: eye, forward, right and up from the eye and target with +y up;
    /// the film's half-width at distance 1 is aperture / (2 lens) = 0.35.
    Point3 ReferenceViewDirection(double u, double v) const {
        const Point3 forward = Unit(kTarget - kEye);
        const Point3 right = Unit(Cross(forward, {0, 1, 0}));
        const Point3 up = Cross(right, forward);
        const double halfWidth = 35.0 / (2 * 50.0);
        return Unit(forward + right * ((2 * u - 1) * halfWidth) + up * ((2 * v - 1) * halfWidth));
    }

    ReferencePixel Reference(double u, double v) const {
        ReferencePixel px;
        const Point3 direction = ReferenceViewDirection(u, v);
        const auto hit = NearestHit(triangles, kEye, direction, 0.0, 1e30);
        if (!hit) return px;
        px.hit = true;
        px.object = hit->triangle->object;
        px.point = kEye + direction * hit->t;
        px.normal = Dot(hit->triangle->planeNormal, direction) < 0 ? hit->triangle->planeNormal
                                                                   : -hit->triangle->planeNormal;
        px.depth = Dot(px.point - kEye, Unit(kTarget - kEye));
        Point3 l;
        double distance = 0.0;
        TowardLight(px.point, l, distance);
        const double facing = Dot(px.normal, l);
        if (facing <= 0.0) return px;  // unlit whatever the shadow says
        px.shadowed = ReferenceShadowed(px.point);
        px.value = facing * (px.shadowed ? 1.0 - light->GetShadowDarkness() : 1.0);
        return px;
    }

    /// A pixel whose reference changes (object, plane, shadow) when the ray moves by a
    /// fiftieth of a pixel straddles an edge: the renderer's single-precision world cache
    /// may fall on either side there.
    bool OnAnEdge(double u, double v) const {
        const ReferencePixel centre = Reference(u, v);
        const double step = 0.02 / kImageSize;
        const double offsets[4][2] = {{step, 0}, {-step, 0}, {0, step}, {0, -step}};
        for (const auto& o : offsets) {
            const ReferencePixel near = Reference(u + o[0], v + o[1]);
            if (near.hit != centre.hit || near.object != centre.object || near.shadowed != centre.shadowed)
                return true;
            if (centre.hit && Dot(near.normal, centre.normal) < 1.0 - 1e-9) return true;
        }
        return false;
    }

    /// The renderer's surface values at a scene hit: the fan triangle of the hit face
    /// that holds the hit point, its set-up (positions, the mesh's world normals and the
    /// camera-space depth at its corners, as affine functions of the barycentric (u, v)),
    /// and the interpolation at the hit's (u, v).
    HitShadingSample ShadeHit(const Ray& ray) {
        const WorldTriangle* found = nullptr;
        double hu = 0, hv = 0;
        for (const WorldTriangle& tri : triangles) {
            if (tri.object != ray.hitObjectIndex || tri.face != ray.hitFace) continue;
            const Point3 e1 = tri.p[1] - tri.p[0], e2 = tri.p[2] - tri.p[0], h = ray.hitPoint - tri.p[0];
            const double a = Dot(e1, e1), b = Dot(e1, e2), c = Dot(e2, e2);
            const double h1 = Dot(h, e1), h2 = Dot(h, e2), det = a * c - b * b;
            const double u = (c * h1 - b * h2) / det, v = (a * h2 - b * h1) / det;
            if (u >= -1e-6 && v >= -1e-6 && u + v <= 1 + 1e-6) {
                found = &tri;
                hu = u;
                hv = v;
                break;
            }
        }
        EXPECT_NE(found, nullptr) << "the hit point lies on none of the hit face's triangles";
        HitShadingSample sample;
        if (found == nullptr) return sample;

        auto rows = [](const Point3(&c)[3]) {
            auto row = [](const Point3& p) { return ShadingRow{float(p.x), float(p.y), float(p.z)}; };
            return ShadingRows{row(c[1] - c[0]), row(c[2] - c[0]), row(c[0])};
        };
        TriangleShadingSetup setup;
        setup.position = rows(found->p);
        setup.normal = rows(found->n);
        Matrix4 view = camera.GetWorldMatrix();
        EXPECT_EQ(view.Invert(), 0);
        double depth[3];
        for (int k = 0; k < 3; ++k) depth[k] = -Apply(view, found->p[k], 1.0).z;
        setup.depthPlane[0] = depth[1] - depth[0];
        setup.depthPlane[1] = depth[2] - depth[0];
        setup.depthPlane[2] = depth[0];
        const double cornerU[4] = {hu, hu, hu, hu};
        const double cornerV[4] = {hv, hv, hv, hv};
        InterpolateHitSample(setup, sample, hu, hv, cornerU, cornerV);
        return sample;
    }

    const Point3 kEye{-30, 70, 100};
    const Point3 kTarget{-5, 0, 0};

    SceneX scene;
    CameraX camera{scene, "Camera"};
    std::unique_ptr<LightX> light;
    ObjectP* ground = nullptr;
    ObjectP* cube = nullptr;
    std::vector<WorldTriangle> triangles;
    RenderCase lightCase{};
    LightShadowSettings savedSettings;
};

// Tolerances: the renderer's world-space vertex cache and the interpolation are single
// precision, at coordinates of about 100 (float spacing there is about 1e-5); the light
// factors come back as floats of values of order one.
constexpr double kPositionTolerance = 2e-4;
constexpr double kNormalTolerance = 1e-5;
constexpr double kValueTolerance = 2e-5;

TEST_F(TestRender, PixelsMatchBruteForce) {
    const RenderCase kCases[] = {
        {"point light, shadows", LightType::Point, {100, 60, 30}, true},
        {"point light, no shadows", LightType::Point, {100, 60, 30}, false},
        {"directional light, shadows", LightType::Directional, {50, 70, 40}, true},
    };
    for (const RenderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeLight(c);
        int cubePixels = 0, groundPixels = 0, shadowedPixels = 0, litCubePixels = 0, edgePixels = 0;
        for (int row = 0; row < kImageSize; ++row) {
            for (int column = 0; column < kImageSize; ++column) {
                const double u = (column + 0.5) / kImageSize;
                const double v = (row + 0.5) / kImageSize;  // rows counted from the bottom
                if (OnAnEdge(u, v)) {
                    ++edgePixels;
                    continue;
                }
                SCOPED_TRACE(::testing::Message() << "pixel column " << column << ", row " << row);
                const ReferencePixel expected = Reference(u, v);

                ViewSegment segment;
                camera.GetViewRay(segment, u, v);
                Ray ray;
                ray.origin = segment.start;
                ray.direction = segment.end - segment.start;
                const bool hit = ray.CastThroughScene(scene, 0.0);
                ASSERT_EQ(hit, expected.hit);
                if (!hit) continue;
                ASSERT_EQ(ray.hitObjectIndex, expected.object);
                (expected.object == 0 ? groundPixels : cubePixels)++;
                EXPECT_NEAR(ray.hitPoint.x, expected.point.x, kPositionTolerance);
                EXPECT_NEAR(ray.hitPoint.y, expected.point.y, kPositionTolerance);
                EXPECT_NEAR(ray.hitPoint.z, expected.point.z, kPositionTolerance);

                const HitShadingSample sample = ShadeHit(ray);
                EXPECT_NEAR(sample.depth, expected.depth, kPositionTolerance);
                EXPECT_NEAR(sample.position.x, expected.point.x, kPositionTolerance);
                EXPECT_NEAR(sample.position.y, expected.point.y, kPositionTolerance);
                EXPECT_NEAR(sample.position.z, expected.point.z, kPositionTolerance);
                EXPECT_NEAR(sample.normal.x, expected.normal.x, kNormalTolerance);
                EXPECT_NEAR(sample.normal.y, expected.normal.y, kNormalTolerance);
                EXPECT_NEAR(sample.normal.z, expected.normal.z, kNormalTolerance);

                const float diffuse = light->IntensityAt(sample.position, sample.normal);
                const float shadow = light->LightFactorAt(sample.position, sample.normal);
                EXPECT_NEAR(double(diffuse) * double(shadow), expected.value, kValueTolerance);
                if (expected.shadowed) ++shadowedPixels;
                if (expected.object == 1 && expected.value > 0.1) ++litCubePixels;
            }
        }
        // The picture must hold what the comparison is about: the cube with lit sides, the
        // ground around it, a visible shadow when shadows are on, and few edge pixels.
        EXPECT_GT(cubePixels, 300);
        EXPECT_GT(litCubePixels, 100);
        EXPECT_GT(groundPixels, 1500);
        if (c.shadows) {
            EXPECT_GT(shadowedPixels, 50);
        }
        EXPECT_LT(edgePixels, kImageSize * kImageSize / 20);
    }
}

// Points of the ground and the cube, asked directly: a ground point on the line from the
// light through the cube's centre lies in the cube's shadow; a ground point on the light's
// side and the cube's top are lit; the cube's sides turned away from the light count as
// shadowed. Without shadows every point is lit.
TEST_F(TestRender, ShadowedAndLitPoints) {
    const Point3 lightEye{100, 60, 30};
    // The line from the light through the cube's centre meets the ground at s = y / (y - cy).
    const Point3 centre = CubeCentre();
    const double s = lightEye.y / (lightEye.y - centre.y);
    const Point3 behind = lightEye + (centre - lightEye) * s;
    ASSERT_LT(behind.x, -kCubeSize);  // outside the cube's footprint, in the open
    const Point3 inFront{40, 0, 40};
    const Point3 top{centre.x + 3, kCubeSize + kCubeLift, centre.z - 2};
    const Point3 up{0, 1, 0};
    // The cube's side facing most away from the light, at its middle.
    const WorldTriangle* away = nullptr;
    for (const WorldTriangle& tri : triangles) {
        if (tri.object != 1) continue;
        if (away == nullptr || Dot(tri.planeNormal, lightEye) < Dot(away->planeNormal, lightEye)) away = &tri;
    }
    ASSERT_NE(away, nullptr);
    const Point3 awayPoint = (away->p[0] + away->p[1] + away->p[2]) * (1.0 / 3.0);

    struct Case {
        const char* name;
        Point3 point, normal;
        bool castsShadow, renderShadows;
        double factor;
    };
    const double shadowed = 1.0 - 0.8;  // the default shadow darkness
    const Case kCases[] = {
        {"ground behind the cube", behind, up, true, true, shadowed},
        {"ground in front of the cube", inFront, up, true, true, 1.0},
        {"cube top", top, up, true, true, 1.0},
        {"cube side turned away", awayPoint, away->planeNormal, true, true, shadowed},
        {"ground behind the cube, light casts no shadow", behind, up, false, true, 1.0},
        {"ground behind the cube, shadows not rendered", behind, up, true, false, 1.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MakeLight({"point", LightType::Point, lightEye, c.castsShadow});
        ShadowSettings().renderShadows = c.renderShadows;
        if (c.castsShadow && c.renderShadows) {
            EXPECT_EQ(ReferenceShadowed(c.point) || Dot(c.normal, lightEye - c.point) <= 0, c.factor < 1.0)
                << "the reference disagrees with the case";
        }
        EXPECT_NEAR(light->LightFactorAt(c.point, c.normal), c.factor, 1e-6);
    }
}

}  // namespace
