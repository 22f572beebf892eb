// Shadow images of the software renderer against geometry: bevelled letters standing on a
// floor under one shadow-casting directional light. The shadow on the floor is compared
// with the letters' silhouette projected along the light, lit faces must be evenly lit,
// and a light below the opaque floor must not reach the letters.

#include "RenderTestSupport.h"

#include "render/ShadowImages.h"
#include "render/ShadowMap.h"
#include "render/SoftwareRenderer.h"

#include "managers/DravObjectManager.h"
#include "app/DefaultScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace rendertest;

namespace {

struct Point2d {
    double u;
    double v;
};

/// Triangles binned on a grid of a projection, so that a ray along the projection's axis
/// meets only the triangles of its cell.
class TriangleBins {
public:
    TriangleBins(const std::vector<Point3>& triangles, std::function<Point2d(const Point3&)> project)
        : project(std::move(project)) {
        std::vector<Point2d> flat(triangles.size());
        for (size_t i = 0; i < triangles.size(); ++i) {
            flat[i] = this->project(triangles[i]);
            lo.u = std::min(lo.u, flat[i].u);
            lo.v = std::min(lo.v, flat[i].v);
            hi.u = std::max(hi.u, flat[i].u);
            hi.v = std::max(hi.v, flat[i].v);
        }
        cells.resize(kCells * kCells);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const int u0 = Cell(std::min({flat[t].u, flat[t + 1].u, flat[t + 2].u}), lo.u, hi.u);
            const int u1 = Cell(std::max({flat[t].u, flat[t + 1].u, flat[t + 2].u}), lo.u, hi.u);
            const int v0 = Cell(std::min({flat[t].v, flat[t + 1].v, flat[t + 2].v}), lo.v, hi.v);
            const int v1 = Cell(std::max({flat[t].v, flat[t + 1].v, flat[t + 2].v}), lo.v, hi.v);
            for (int v = v0; v <= v1; ++v)
                for (int u = u0; u <= u1; ++u) {
                    std::vector<Point3>& cell = cells[static_cast<size_t>(v * kCells + u)];
                    cell.insert(cell.end(), triangles.begin() + static_cast<long>(t), triangles.begin() + static_cast<long>(t) + 3);
                }
        }
    }
    /// The nearest hit of a ray whose projection is the point at.
    double Nearest(const Point3& origin, const Point3& direction, const Point3& at, double minT = 1e-6) const {
        const Point2d p = project(at);
        if (p.u < lo.u || p.u > hi.u || p.v < lo.v || p.v > hi.v) return -1.0;
        const std::vector<Point3>& cell = cells[static_cast<size_t>(Cell(p.v, lo.v, hi.v) * kCells + Cell(p.u, lo.u, hi.u))];
        return NearestTriangle(cell, origin, direction, minT);
    }

private:
    static constexpr int kCells = 256;
    static int Cell(double value, double from, double to) {
        return std::clamp(static_cast<int>((value - from) / (to - from + 1e-12) * kCells), 0, kCells - 1);
    }
    std::function<Point2d(const Point3&)> project;
    Point2d lo{1e300, 1e300};
    Point2d hi{-1e300, -1e300};
    std::vector<std::vector<Point3>> cells;
};

/// Two bevelled letters of the default style on a floor, seen from the front and above,
/// lit only by the directional light "Sun" (the default lights are off).
class LetterShadows : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 256;
    static constexpr int32_t kHeight = 160;

    void SetUp() override {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("Shadows", false);
        manager.SetScene(scene.get());
        ASSERT_NE(manager.MakeTextObjects("Tb", "DejaVu Sans", 72.0), nullptr);
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) letters.push_back(scene->GetObject(i));
        BoundingBox box;
        for (Object* letter : letters) box.Union(letter->DrawnTreeBounds(DAGNode::kModeRender, false));
        ASSERT_FALSE(box.IsEmpty());
        floor = CreateFloorPrimitive(*scene, "Floor", 2000, 2000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        // The default lights are hidden and never move: they keep their world matrices for
        // the whole test instead of rebuilding them for every shaded sample.
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            scene->GetLight(i)->SetVisible(false);
            if (LightX* light = scene->GetLight(i)->AsLightX()) light->BeginFrame();
        }
        centre = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
        span = box.maxX - box.minX;

        sun = std::make_unique<LightX>(*scene, "Sun");
        sun->SetType(LightType::Directional);
        sun->SetMode(CameraMode::LookAt);
        sun->SetTarget(centre);
        SetSun({-0.5, 1.0, 0.9});
        sun->SetCastsShadow(true);
        sun->SetShadowSoftness(1);
        sun->SetShadowDarkness(1.0);

        camera = std::make_unique<CameraX>(*scene, "View");
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{0.2 * span, 0.8 * span, 1.6 * span});
        camera->SetLens(35.0);
        camera->SetAspect(double(kWidth) / kHeight);
        camera->SetClip(1.0, 20000.0);

        shader.scene = scene.get();
        shader.colours[floor] = {0.8f, 0.8f, 0.8f, 1.0f};
        for (Object* letter : letters) shader.colours[letter] = {0.9f, 0.7f, 0.2f, 1.0f};
        letterTriangles = WorldTriangles(letters);
        floorY = floor->GetWorldMatrix().Translation().y;
    }
    void TearDown() override {
        sun.reset();
        camera.reset();
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }

    void SetSun(const Point3& towardLight) {
        toLight = towardLight * (1.0 / std::sqrt(Dot(towardLight, towardLight)));
        sun->SetEye(centre + toLight * (4.0 * span));
    }

    ViewRenderState State(int32_t level) const {
        ViewRenderState state;
        state.cameraName.AssignCString("View");
        state.isFinal = true;
        state.viewportWidth = state.outputWidth = kWidth;
        state.viewportHeight = state.outputHeight = kHeight;
        state.antiAliasLevel = level;
        state.renderShadows = true;
        state.shadowMapSize = 512;
        return state;
    }

    TestImage Render(const ViewRenderState& state, const char* png) {
        TestImage image(kWidth, kHeight);
        RenderTarget target = image.Target();
        EXPECT_EQ(SoftwareRenderScene(target, *scene, state, shader, nullptr), 0);
        if (png != nullptr) {
            EXPECT_TRUE(WritePng(OutputFolder() + "/" + png, image.pixels.data(), kWidth, kHeight));
        }
        return image;
    }

    /// True when the pixel and its neighbours up to `radius` pixels away are marked (those
    /// outside the image count as unmarked).
    static bool AllAround(const std::vector<int8_t>& marks, int32_t x, int32_t y, int32_t radius = 1) {
        for (int32_t dy = -radius; dy <= radius; ++dy)
            for (int32_t dx = -radius; dx <= radius; ++dx) {
                if (x + dx < 0 || y + dy < 0 || x + dx >= kWidth || y + dy >= kHeight) return false;
                if (marks[static_cast<size_t>(y + dy) * kWidth + x + dx] == 0) return false;
            }
        return true;
    }

    /// The reach of the sun's shadow filter across the light in world units: the
    /// half-width of the soft edge its shadows get in this view.
    double FilterReach(const ViewRenderState& state) {
        const std::vector<Point3> focus = ViewedSceneRegion(*scene, state, *camera);
        const ShadowMap map(*sun, state.shadowMapSize, state.shadowMapSize, -1, false, focus);
        return map.FilterReach() * map.TexelSize();
    }

    /// The distance along the ray to the floor's plane (the floor reaches beyond the view),
    /// or -1.
    double FloorDistance(const Point3& origin, const Point3& direction) const {
        const double t = std::fabs(direction.y) > 1e-12 ? (floorY - origin.y) / direction.y : -1.0;
        return t > 0.0 ? t : -1.0;
    }

    /// Bins of the view rays: triangles on the camera's image plane.
    std::unique_ptr<TriangleBins> ViewBins(const std::vector<Point3>& triangles) {
        Matrix4 toCamera;
        toCamera.AssignInverse(camera->GetWorldMatrix());
        return std::make_unique<TriangleBins>(triangles, [toCamera](const Point3& p) {
            Point3 q;
            TransformPoint3(q, toCamera, p);
            return Point2d{q.x / -q.z, q.y / -q.z};
        });
    }
    /// Bins of rays toward the sun: triangles on a plane across the light.
    std::unique_ptr<TriangleBins> SunBins(const std::vector<Point3>& triangles) {
        Point3 a = Cross(toLight, {0, 0, 1});
        a = a * (1.0 / std::sqrt(Dot(a, a)));
        const Point3 b = Cross(toLight, a);
        return std::make_unique<TriangleBins>(triangles, [a, b](const Point3& p) { return Point2d{Dot(p, a), Dot(p, b)}; });
    }

    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    std::vector<Object*> letters;
    ObjectP* floor = nullptr;
    Point3 centre;
    double span = 0.0;
    Point3 toLight;
    std::unique_ptr<LightX> sun;
    std::unique_ptr<CameraX> camera;
    FlatShader shader;
    std::vector<Point3> letterTriangles;
    double floorY = 0.0;
};

}  // namespace

// The floor pixels in shadow (darker than halfway between shadowed and lit, against the
// same render without shadows) against the floor points whose ray to the sun meets a
// letter; only pixels whose 3 × 3 neighbourhood sees the floor are compared. A soft light
// (the default softness) blurs the edge about the same line.
struct FloorShadowCase {
    const char* name;
    int32_t softness;
};

class FloorShadow : public LetterShadows, public ::testing::WithParamInterface<FloorShadowCase> {};

TEST_P(FloorShadow, MatchesTheLettersProjectedAlongTheLight) {
    sun->SetShadowSoftness(GetParam().softness);
    ViewRenderState state = State(1);
    const TestImage lit = Render(state, (std::string("letters-shadow-") + GetParam().name + ".png").c_str());
    state.renderShadows = false;
    const TestImage plain = Render(state, nullptr);

    const Point3 eye = camera->GetWorldMatrix().Translation();
    auto view = ViewBins(letterTriangles);
    auto towardSun = SunBins(letterTriangles);
    std::vector<int8_t> floorFirst(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Point3 d = ViewRayDirection(*camera, kWidth, kHeight, x, y);
            const double tf = FloorDistance(eye, d);
            const double tl = view->Nearest(eye, d, eye + d);
            floorFirst[static_cast<size_t>(y) * kWidth + x] = tf > 0.0 && (tl < 0.0 || tf < tl);
        }
    }
    int32_t both = 0, either = 0, expectedCount = 0, renderedCount = 0;
    std::vector<float> masks(static_cast<size_t>(kWidth) * kHeight * 4u, 0.0f);
    for (int32_t y = 1; y < kHeight - 1; ++y) {
        for (int32_t x = 1; x < kWidth - 1; ++x) {
            if (!AllAround(floorFirst, x, y)) continue;
            const Point3 d = ViewRayDirection(*camera, kWidth, kHeight, x, y);
            const Point3 point = eye + d * FloorDistance(eye, d);
            const bool expected = towardSun->Nearest(point, toLight, point, 1e-3) > 0.0;
            // Lit floor is 0.15 + Lambert, shadowed floor 0.15: the midway ratio.
            const double lambert = Dot(toLight, {0, 1, 0});
            const bool rendered = lit.At(x, y)[0] < plain.At(x, y)[0] * (0.15 + 0.5 * lambert) / (0.15 + lambert);
            float* m = masks.data() + (static_cast<size_t>(y) * kWidth + x) * 4u;
            m[0] = expected ? 1.0f : 0.0f;
            m[1] = rendered ? 1.0f : 0.0f;
            m[2] = 0.3f;
            m[3] = 1.0f;
            both += expected && rendered;
            either += expected || rendered;
            expectedCount += expected;
            renderedCount += rendered;
        }
    }
    WritePng(OutputFolder() + "/letters-shadow-masks-" + GetParam().name + ".png", masks.data(), kWidth, kHeight);
    ASSERT_GT(expectedCount, 600) << "the letters should cast a visible shadow";
    EXPECT_GE(double(both) / either, 0.9) << both << " of " << either << ", expected " << expectedCount << ", rendered " << renderedCount;
}

INSTANTIATE_TEST_SUITE_P(Cases, FloorShadow, ::testing::Values(FloorShadowCase{"hard", 1}, FloorShadowCase{"soft", 6}),
                         [](const ::testing::TestParamInfo<FloorShadowCase>& info) { return std::string(info.param.name); });

// Every pixel of a letter face turned to the sun and seen from it is within 2 % of the
// face's median brightness against the render without shadows; with a soft light, pixels
// within the soft edge of a shadow (twice the filter's reach) are left out. One case a
// test, so that the shards of the program share them out.
struct LitFaceCase {
    const char* name;
    int32_t softness;
    Point3 towardLight;
};

class LitLetterFaces : public LetterShadows, public ::testing::WithParamInterface<LitFaceCase> {};

TEST_P(LitLetterFaces, AreEvenlyLit) {
    const LitFaceCase& c = GetParam();
    sun->SetShadowSoftness(c.softness);
    SetSun(c.towardLight);
    ViewRenderState state = State(1);
    const TestImage lit = Render(state, (std::string("letters-lit-") + c.name + ".png").c_str());
    state.renderShadows = false;
    const TestImage plain = Render(state, nullptr);

    const Point3 eye = camera->GetWorldMatrix().Translation();
    auto view = ViewBins(letterTriangles);
    auto towardSun = SunBins(letterTriangles);
    // Per pixel: 1 when the first surface is a letter face toward the sun that sees it.
    std::vector<int8_t> litFace(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Point3 d = ViewRayDirection(*camera, kWidth, kHeight, x, y);
            const double t = view->Nearest(eye, d, eye + d);
            if (t <= 0.0) continue;
            const Point3 point = eye + d * t;
            litFace[static_cast<size_t>(y) * kWidth + x] = towardSun->Nearest(point, toLight, point, 1e-3) < 0.0;
        }
    }
    const double softEdge = c.softness > 1 ? 2.0 * FilterReach(state) : 0.0;
    std::vector<double> ratios;
    for (int32_t y = 1; y < kHeight - 1; ++y) {
        for (int32_t x = 1; x < kWidth - 1; ++x) {
            if (plain.At(x, y)[0] <= 0.0f) continue;
            int32_t radius = 1;
            if (softEdge > 0.0 && litFace[static_cast<size_t>(y) * kWidth + x] != 0) {
                // World units a pixel spans at the face.
                const Point3 d = ViewRayDirection(*camera, kWidth, kHeight, x, y);
                const Point3 step = ViewRayDirection(*camera, kWidth, kHeight, x + 1, y) - d;
                const double perPixel = view->Nearest(eye, d, eye + d) * std::sqrt(Dot(step, step));
                radius += static_cast<int32_t>(std::ceil(softEdge / perPixel));
            }
            if (!AllAround(litFace, x, y, radius)) continue;
            ratios.push_back(lit.At(x, y)[0] / plain.At(x, y)[0]);
        }
    }
    ASSERT_GT(ratios.size(), 400u);
    std::vector<double> sorted = ratios;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const auto darker = std::count_if(ratios.begin(), ratios.end(), [&](double r) { return r < 0.98 * median; });
    EXPECT_EQ(darker, 0) << "of " << ratios.size() << ", median " << median;
    EXPECT_GT(median, 0.99);
}

INSTANTIATE_TEST_SUITE_P(Cases, LitLetterFaces,
                         ::testing::Values(LitFaceCase{"hard", 1, {-0.5, 1.0, 0.9}},
                                           LitFaceCase{"soft", 6, {-0.5, 1.0, 0.9}},
                                           LitFaceCase{"grazing", 1, {-0.6, 1.0, 0.25}},
                                           LitFaceCase{"soft_grazing", 6, {-0.6, 1.0, 0.25}}),
                         [](const ::testing::TestParamInfo<LitFaceCase>& info) { return std::string(info.param.name); });

// With the sun below the floor, no letter pixel gets any of its light: from aslant, and
// from nearly straight below, where the floor lies just under the letters along the light;
// a soft light's filter reaches past the letters' silhouettes, where the light sees the
// floor alone, and must not bring light along their edges either.
struct LightBelowCase {
    const char* name;
    int32_t softness;
    Point3 towardLight;
};

class LightBelowTheFloor : public LetterShadows, public ::testing::WithParamInterface<LightBelowCase> {};

TEST_P(LightBelowTheFloor, DoesNotReachTheLetters) {
    const LightBelowCase& c = GetParam();
    SetSun(c.towardLight);
    sun->SetShadowSoftness(c.softness);
    sun->SetIntensity(1.0);
    ViewRenderState state = State(1);
    const TestImage below = Render(state, (std::string("letters-light-below-") + c.name + ".png").c_str());
    sun->SetIntensity(0.0);
    const TestImage dark = Render(state, nullptr);
    int32_t letterPixels = 0, lighter = 0;
    float worst = 0.0f;
    const Point3 eye = camera->GetWorldMatrix().Translation();
    auto view = ViewBins(letterTriangles);
    std::vector<int8_t> letterAt(static_cast<size_t>(kWidth) * kHeight, 0);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Point3 d = ViewRayDirection(*camera, kWidth, kHeight, x, y);
            letterAt[static_cast<size_t>(y) * kWidth + x] = view->Nearest(eye, d, eye + d) > 0.0;
        }
    }
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (!letterAt[static_cast<size_t>(y) * kWidth + x]) continue;
            ++letterPixels;
            lighter += below.At(x, y)[0] > dark.At(x, y)[0] + 1e-5f;
            worst = std::max(worst, below.At(x, y)[0] - dark.At(x, y)[0]);
        }
    }
    ASSERT_GT(letterPixels, 600);
    EXPECT_EQ(lighter, 0) << "of " << letterPixels << ", most " << worst;
}

INSTANTIATE_TEST_SUITE_P(Cases, LightBelowTheFloor,
                         ::testing::Values(LightBelowCase{"aslant", 1, {0.5, -1.0, 0.6}},
                                           LightBelowCase{"steep", 1, {0.1, -1.0, 0.15}},
                                           LightBelowCase{"soft_aslant", 6, {0.5, -1.0, 0.6}},
                                           LightBelowCase{"soft_steep", 6, {0.1, -1.0, 0.15}}),
                         [](const ::testing::TestParamInfo<LightBelowCase>& info) { return std::string(info.param.name); });
