#include "scene/CameraX.h"

#include "SceneTestSupport.h"
#include "scene/Group.h"
#include "scene/SceneX.h"

#include "objects/ObjectP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using scenetest::TestNode;
using scenetest::TestObject;

namespace {

// The values below are sums and quotients of a handful of doubles; 1e-9 relative to
// values of order one leaves room for rounding only.
constexpr double kTight = 1e-9;

// glFrustum's matrix as the OpenGL reference pages publish it, in OpenGL's column-major
// storage: element (row i, column j) of the column-vector matrix at index 4j + i.
std::vector<double> GlFrustum(double l, double r, double b, double t, double n, double f) {
    std::vector<double> gl(16, 0.0);
    gl[0] = 2 * n / (r - l);
    gl[5] = 2 * n / (t - b);
    gl[8] = (r + l) / (r - l);
    gl[9] = (t + b) / (t - b);
    gl[10] = -(f + n) / (f - n);
    gl[11] = -1;
    gl[14] = -2 * f * n / (f - n);
    return gl;
}

// glOrtho's matrix, same storage.
std::vector<double> GlOrtho(double l, double r, double b, double t, double n, double f) {
    std::vector<double> gl(16, 0.0);
    gl[0] = 2 / (r - l);
    gl[5] = 2 / (t - b);
    gl[10] = -2 / (f - n);
    gl[12] = -(r + l) / (r - l);
    gl[13] = -(t + b) / (t - b);
    gl[14] = -(f + n) / (f - n);
    gl[15] = 1;
    return gl;
}

// A row-vector matrix stored row by row holds the same sixteen numbers, in the same
// order, as OpenGL's column-major array of the column-vector matrix.
void ExpectSameAsGl(const Matrix4& m, const std::vector<double>& gl) {
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(m.Data()[k], gl[k], kTight * std::max(1.0, std::fabs(gl[k])));
    }
}

// The point through the matrix, divided by w: normalised device coordinates.
Point3 ToDevice(const Matrix4& m, const Point3& p) {
    double out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
    return {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
}

void ExpectPoint(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(CameraProjection, FieldOfView) {
    SceneX scene;
    CameraX camera(scene, "cam");
    // 2 atan(17.5 / 50) = 38.5794 degrees.
    EXPECT_NEAR(camera.GetFieldOfView(), 38.58, 0.005);
    EXPECT_EQ(camera.SetFieldOfView(45.0), 0);
    // 17.5 / tan(22.5 degrees) = 42.2487.
    EXPECT_NEAR(camera.GetLens(), 42.25, 0.005);
    EXPECT_NEAR(camera.GetFieldOfView(), 45.0, 1e-5);
    EXPECT_EQ(camera.SetFieldOfView(0.0), -1);
    EXPECT_EQ(camera.SetFieldOfView(-10.0), -1);
    EXPECT_NEAR(camera.GetLens(), 42.25, 0.005);
}

TEST(CameraProjection, OrthoExtents) {
    SceneX scene;
    CameraX camera(scene, "cam");
    camera.SetOrthoWidth(400);
    camera.SetAspect(2);
    double l = 0, r = 0, b = 0, t = 0;
    camera.GetOrthoExtents(l, r, b, t);
    EXPECT_EQ(l, -200.0);
    EXPECT_EQ(r, 200.0);
    EXPECT_EQ(b, -100.0);
    EXPECT_EQ(t, 100.0);
}

// `ProjectionMatrixFitWidth` against the published glFrustum and glOrtho matrices of the
// window worked out by hand. Default film: 35 wide, focal length 50, near 0.1, so the
// film's half-width at the near plane is 0.035.
TEST(CameraProjection, FitWidthMatchesOpenGl) {
    struct Case {
        const char* name;
        CameraProjection projection;
        double aspect, pixelAspect, displayAspect, jitterX, jitterY, underScan;
        bool keepOrthoWidth;
        double left, right, top, bottom;
    };
    const double h = 0.035;
    const Case kCases[] = {
        {"plain", CameraProjection::Perspective, 1.5, 1, 1.5, 0, 0, 0, false, -h, h, h / 1.5, -h / 1.5},
        {"square", CameraProjection::Perspective, 1, 1, 1, 0, 0, 0, false, -h, h, h, -h},
        {"jitter half right", CameraProjection::Perspective, 1.5, 1, 1.5, 0.5, 0, 0, false, 0, 2 * h, h / 1.5,
         -h / 1.5},
        {"jitter quarter up", CameraProjection::Perspective, 1, 1, 1, 0, 0.25, 0, false, -h, h, 1.5 * h,
         -0.5 * h},
        {"narrow display", CameraProjection::Perspective, 1.5, 1, 0.75, 0, 0, 0, false, -2 * h, 2 * h,
         2 * h / 1.5, -2 * h / 1.5},
        {"wide display", CameraProjection::Perspective, 1.5, 1, 3, 0, 0, 0, false, -h, h, h / 1.5, -h / 1.5},
        {"under-scan", CameraProjection::Perspective, 1.5, 1, 1.5, 0, 0, 0.2, false, -1.2 * h, 1.2 * h,
         1.2 * h / 1.5, -1.2 * h / 1.5},
        {"pixel aspect", CameraProjection::Perspective, 1.5, 2, 1.5, 0, 0, 0, false, -h, h, h / 3, -h / 3},
        {"ortho", CameraProjection::Orthographic, 2, 1, 2, 0, 0, 0, false, -200, 200, 100, -100},
        {"ortho narrow display", CameraProjection::Orthographic, 2, 1, 1, 0, 0, 0, false, -400, 400, 200,
         -200},
        {"ortho keeps width", CameraProjection::Orthographic, 2, 1, 1, 0, 0, 0, true, -200, 200, 100, -100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetProjection(c.projection);
        camera.SetAspect(c.aspect);
        camera.SetUnderScan(c.underScan);
        Matrix4 m;
        double l = 0, r = 0, t = 0, b = 0;
        camera.ProjectionMatrixFitWidth(m, c.pixelAspect, c.jitterX, c.jitterY, c.displayAspect, &l, &r, &t,
                                        &b, c.keepOrthoWidth);
        EXPECT_NEAR(l, c.left, kTight);
        EXPECT_NEAR(r, c.right, kTight);
        EXPECT_NEAR(t, c.top, kTight);
        EXPECT_NEAR(b, c.bottom, kTight);
        const double n = 0.1;
        const double f = 30000;
        if (c.projection == CameraProjection::Perspective) {
            ExpectSameAsGl(m, GlFrustum(c.left, c.right, c.bottom, c.top, n, f));
            // The window's corners on the near and far planes land on the unit cube's.
            ExpectPoint(ToDevice(m, {c.right, c.top, -n}), {1, 1, -1}, 1e-6);
            ExpectPoint(ToDevice(m, {c.left * f / n, c.bottom * f / n, -f}), {-1, -1, 1}, 1e-6);
        } else {
            ExpectSameAsGl(m, GlOrtho(c.left, c.right, c.bottom, c.top, n, f));
        }
    }
}

// The other variants, by their windows (read back from the matrix where the variant has
// no out-values: m00 = 2n / width and m11 = 2n / height).
TEST(CameraProjection, OtherVariantsWindows) {
    SceneX scene;
    CameraX camera(scene, "cam");
    camera.SetAspect(2);
    const double h = 0.035;
    Matrix4 m;
    double l = 0, r = 0, t = 0, b = 0;

    camera.ProjectionMatrixFitHeight(m, 1, 0, 0, 2, &l, &r, &t, &b);
    EXPECT_NEAR(t, h, kTight);
    EXPECT_NEAR(r, 2 * h, kTight);

    camera.ProjectionMatrixForImage(m, 1, 4, 0, 0, &l, &r, &t, &b);
    EXPECT_NEAR(r, h, kTight);
    EXPECT_NEAR(t, h / 4, kTight);

    camera.ProjectionMatrixForViewport(m, 1, 0.5, 0, 0);
    EXPECT_NEAR(m.m[1][1], 0.2 / (2 * 2 * h), kTight);  // half-height 2h
    EXPECT_NEAR(m.m[0][0], 0.2 / (2 * 4 * h), kTight);  // half-width 4h

    camera.SetUnderScan(0.5);
    camera.ProjectionMatrixForAspect(m, 4);
    ExpectSameAsGl(m, GlFrustum(-h, h, -h / 4, h / 4, 0.1, 30000));
}

TEST(CameraProjection, ViewPlanePointAtTheCentre) {
    SceneX scene;
    CameraX camera(scene, "cam");
    ViewSegment s;
    camera.GetViewPlanePoint(s, 0.5, 0.5);
    ExpectPoint(s.start, {0, 0, -0.1}, kTight);
    ExpectPoint(s.end, {0, 0, -30000}, kTight);
}

// Rays through the centres of a 4 x 3 pixel image hit the plane through the target at
// the points a pinhole of field of view 2 atan(35 / 100) gives: at distance 100 the view
// is 70 wide and 70 / (4/3) = 52.5 high.
TEST(CameraProjection, ViewRaysThroughPixelCentres) {
    struct Case {
        const char* name;
        CameraProjection projection;
        double tumbleLeftRight;
        // Where the pixel (i, j) meets the plane, for a = (2u - 1), b = (2v - 1).
        Point3 (*expected)(double a, double b);
    };
    const Case kCases[] = {
        {"front", CameraProjection::Perspective, 0,
         [](double a, double b) {
             return Point3{35 * a, 26.25 * b, 0};
         }},
        // From +x looking toward -x with +y up, the right-hand side is world -z.
        {"from +x", CameraProjection::Perspective, 90,
         [](double a, double b) {
             return Point3{0, 26.25 * b, -35 * a};
         }},
        // Orthographic 400 wide at aspect 4/3: 300 high.
        {"ortho", CameraProjection::Orthographic, 0,
         [](double a, double b) {
             return Point3{200 * a, 150 * b, 0};
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetAspect(4.0 / 3.0);
        camera.SetProjection(c.projection);
        camera.SetTumbleLeftRight(c.tumbleLeftRight);
        const Point3 normal = c.tumbleLeftRight == 0 ? Point3{0, 0, 1} : Point3{1, 0, 0};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(testing::Message() << "pixel " << i << "," << j);
                const double u = (i + 0.5) / 4;
                const double v = (j + 0.5) / 3;
                ViewSegment ray;
                camera.GetViewRay(ray, u, v);
                // Meet the plane through the origin with the normal.
                const Point3 d = ray.end - ray.start;
                const double t = -Dot(ray.start, normal) / Dot(d, normal);
                const Point3 hit = ray.start + d * t;
                // Coordinates of order 100 from sines of degrees with pi as 3.1415927.
                ExpectPoint(hit, c.expected(2 * u - 1, 2 * v - 1), 1e-5);
            }
        }
    }
}

// The planes come from the matrices the OpenGL path would hand over: the inverse of the
// world matrix as modelview, the fitted projection. The camera stands at (0, 0, 100)
// looking down -z with a view 70 wide at the origin.
TEST(CameraProjection, BoxesAgainstTheFrustum) {
    SceneX scene;
    CameraX camera(scene, "cam");
    Matrix4 view = camera.GetWorldMatrix();
    ASSERT_EQ(view.Invert(), 0);
    Matrix4 projection;
    camera.ProjectionMatrixFitWidth(projection, 1, 0, 0, 1);
    float modelviewGl[16];
    float projectionGl[16];
    for (int k = 0; k < 16; ++k) {
        modelviewGl[k] = float(view.Data()[k]);
        projectionGl[k] = float(projection.Data()[k]);
    }
    EXPECT_TRUE(camera.UpdateFrustumPlanes(modelviewGl, projectionGl));

    struct Case {
        const char* name;
        BoundingBox box;
        bool inside;
    };
    const Case kCases[] = {
        {"around the target", {-10, 10, -10, 10, -10, 10}, true},
        {"behind the camera", {-10, 10, -10, 10, 150, 200}, false},
        {"right of the view", {100, 120, -10, 10, -10, 10}, false},
        {"left of the view", {-120, -100, -10, 10, -10, 10}, false},
        {"above the view", {-10, 10, 100, 120, -10, 10}, false},
        {"below the view", {-10, 10, -120, -100, -10, 10}, false},
        {"beyond the far plane", {-10, 10, -10, 10, -40000, -39000}, false},
        {"across the right edge", {30, 40, -10, 10, -10, 10}, true},
        {"far but inside", {-10, 10, -10, 10, -20000, -19000}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(camera.IsBoxInFrustum(c.box), c.inside);
    }
}

TEST(CameraProjection, FitAspectRect) {
    struct Case {
        const char* name;
        CameraRect rect;
        double aspect;
        double underScan;
        CameraRect expected;
    };
    const Case kCases[] = {
        {"wider than the frame", {0, 640, 0, 480}, 1, 0, {80, 559, 0, 480}},
        {"wider, under-scan", {0, 640, 0, 480}, 1, 0.1, {112, 527, 24, 456}},
        {"taller than the frame", {0, 480, 0, 640}, 1, 0, {0, 480, 80, 559}},
        {"exactly the frame", {0, 640, 0, 480}, 4.0 / 3.0, 0, {0, 640, 0, 480}},
        {"exactly the frame, under-scan", {0, 640, 0, 480}, 4.0 / 3.0, 0.1, {32, 608, 24, 456}},
        {"square exactly", {0, 100, 0, 100}, 1, 0, {0, 100, 0, 100}},
        {"no area", {0, 0, 0, 0}, 1, 0, {0, 0, 0, 0}},
        {"no height", {0, 640, 0, 0}, 1, 0, {320, 319, 0, 0}},
        {"huge aspect", {0, 640, 0, 480}, 1e300, 0, {0, 640, 240, 239}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetUnderScan(c.underScan);
        CameraRect out{-7, -7, -7, -7};
        camera.FitAspectRect(c.rect, c.aspect, out);
        EXPECT_EQ(out.x0, c.expected.x0);
        EXPECT_EQ(out.x1, c.expected.x1);
        EXPECT_EQ(out.y0, c.expected.y0);
        EXPECT_EQ(out.y1, c.expected.y1);
    }
}

// The eight corners of a box.
Point3Array Corners(const BoundingBox& box) {
    Point3Array points;
    for (int k = 0; k < 8; ++k) points.Append(box.Corner(k));
    return points;
}

// How much of the half field the widest point takes: max over the points of
// max(|x|, |y| x aspect) / depth in camera space, over the film's tan(half angle).
double FillOfView(CameraX& camera, const Point3Array& points) {
    Matrix4 view = camera.GetWorldMatrix();
    EXPECT_EQ(view.Invert(), 0);
    double fill = 0;
    for (const Point3& p : points) {
        Point3 q;
        TransformPoint3(q, view, p);
        EXPECT_LT(q.z, 0) << "a framed point lies behind the camera";
        fill = std::max(fill, std::max(std::fabs(q.x), std::fabs(q.y) * camera.GetAspect()) / -q.z);
    }
    return fill / (camera.GetAperture() / (2 * camera.GetLens()));
}

TEST(CameraProjection, FrameBoxFillsTheView) {
    struct Case {
        const char* name;
        CameraMode mode;
        BoundingBox box;
        double margin;
    };
    const Case kCases[] = {
        {"orbit", CameraMode::Orbit, {40, 60, -10, 10, -10, 10}, 0},
        {"orbit margin", CameraMode::Orbit, {40, 60, -10, 10, -10, 10}, 0.1},
        {"orbit far away small", CameraMode::Orbit, {-0.5, 0.5, -0.5, 0.5, -0.5, 0.5}, 0},
        {"handheld", CameraMode::Handheld, {20, 40, 10, 30, -5, 5}, 0},
        {"lookat", CameraMode::LookAt, {20, 40, 10, 30, -5, 5}, 0.25},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetAspect(1.5);
        camera.SetMode(c.mode);
        camera.SetEye({0, 0, 100});
        const Point3Array points = Corners(c.box);
        camera.FrameBox(c.box, points, c.margin, false);
        EXPECT_NEAR(FillOfView(camera, points), 1 / (1 + c.margin), 1e-9);
        // The view axis passes through the box centre.
        const Matrix4& world = camera.GetWorldMatrix();
        const Point3 toCentre = c.box.Center() - world.Translation();
        const Point3 axis = world.Row(2);
        const Point3 across = Cross(toCentre, axis);
        EXPECT_NEAR(Dot(across, across), 0, 1e-12);
    }
}

TEST(CameraProjection, FramingAFarObjectMovesTheOrbitCameraIn) {
    SceneX scene;
    CameraX camera(scene, "cam");
    BoundingBox box{-0.5, 0.5, -0.5, 0.5, -0.5, 0.5};
    camera.FrameBox(box, Corners(box), 0, false);
    EXPECT_LT(camera.GetDistance(), 100);
    // The nearest face (z = 0.5) must fill the view: 0.5 / (d - 0.5) = 0.35.
    EXPECT_NEAR(camera.GetDistance(), 0.5 / 0.35 + 0.5, 1e-9);
}

TEST(CameraProjection, FrameBoxSetsTheOrthoWidth) {
    struct Case {
        const char* name;
        bool byHeight;
        double width;
    };
    // A box 100 wide and 50 high seen from the front at aspect 2: 2 x max(50, 25 x 2).
    const Case kCases[] = {{"by width", false, 100}, {"by height", true, 50}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        camera.SetAspect(2);
        BoundingBox box{-50, 50, -25, 25, -1, 1};
        camera.FrameBox(box, Corners(box), 0, c.byHeight);
        EXPECT_NEAR(camera.GetOrthoWidth(), c.width, 1e-9);
    }
}

TEST(CameraProjection, FramingWithNothingToFrameChangesNothing) {
    SceneX scene;
    CameraX camera(scene, "cam");
    BoundingBox point{5, 5, 5, 5, 5, 5};
    camera.FrameBox(point, Corners(point), 0.1, false);
    camera.FrameBox(BoundingBox(), Point3Array(), 0.1, false);
    camera.FrameObjects({}, 0.1, false, false);
    camera.FrameFirstSelected(0.1, false, false);
    camera.FrameSelection(0.1, false, false);
    ExpectPoint(camera.GetTarget(), {0, 0, 0}, 0);
    EXPECT_EQ(camera.GetDistance(), 100.0);
    EXPECT_EQ(camera.GetOrthoWidth(), 400.0);
}

// A group's own box is the zero box at its origin; framing it would change nothing, so a
// moved target shows the children were framed.
TEST(CameraProjection, FrameSelectionFramesAGroupsChildren) {
    SceneX scene;
    CameraX camera(scene, "cam");
    Group group(scene, "g");
    TestObject a(scene, "a");
    TestObject b(scene, "b");
    a.box = {-1, 1, -1, 1, -1, 1};
    b.box = {-1, 1, -1, 1, -1, 1};
    a.GetLocalTransform().SetTranslate({10, 0, 0});
    b.GetLocalTransform().SetTranslate({30, 4, 0});
    ASSERT_TRUE(a.SetParent(group.GetNameRef()));
    ASSERT_TRUE(b.SetParent(group.GetNameRef()));
    scene.SelectOnly(&group, false);
    camera.FrameSelection(0, false, false);
    ExpectPoint(camera.GetTarget(), {20, 2, 0}, 1e-9);

    scene.SelectOnly(&b, false);
    camera.FrameFirstSelected(0, false, false);
    ExpectPoint(camera.GetTarget(), {30, 4, 0}, 1e-9);
    Point3Array corners = Corners(BoundingBox{29, 31, 3, 5, -1, 1});
    EXPECT_NEAR(FillOfView(camera, corners), 1, 1e-9);
}

// Which objects count: nulls under the root never; a scene of such nulls alone is not
// framed; hidden objects stay out.
TEST(CameraProjection, FrameAllObjects) {
    struct Case {
        const char* name;
        bool withSphere;
        bool hideSphere;
        bool force;
        Point3 target;
    };
    const Case kCases[] = {
        {"nulls only", false, false, false, {0, 0, 0}},
        {"nulls only, forced", false, false, true, {0, 0, 0}},
        {"a sphere", true, false, false, {50, 0, 0}},
        {"a hidden sphere", true, true, false, {-50, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        CameraX camera(scene, "cam");
        ObjectP* null = CreateNullPrimitive(scene, "null", 0);
        null->GetLocalTransform().SetTranslate({0, 0, -500});
        ObjectP* text = CreateNullPrimitive(scene, "text", 1);
        text->GetLocalTransform().SetTranslate({0, 500, 0});
        if (c.withSphere) {
            ObjectP* sphere = CreateSpherePrimitive(scene, "sphere", 10);
            sphere->GetLocalTransform().SetTranslate({50, 0, 0});
            sphere->SetVisible(!c.hideSphere);
            ObjectP* other = CreateSpherePrimitive(scene, "other", 10);
            other->GetLocalTransform().SetTranslate({-50, 0, 0});
            if (!c.hideSphere) other->SetVisible(false);
        }
        camera.FrameAllObjects(0.1, false, false, c.force);
        ExpectPoint(camera.GetTarget(), c.target, 1e-9);
    }
}

}  // namespace
