#include "scene/LightX.h"

#include "scene/DirectionalLightLanesFourWide.h"
#include "scene/SceneX.h"

#include "mesh/Ray.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"

#include "support/SceneRays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

double CosDegrees(double degrees) { return std::cos(degrees * kPi / 180.0); }
double TanDegrees(double degrees) { return std::tan(degrees * kPi / 180.0); }

Point3 Unit(const Point3& v) {
    double length = std::sqrt(Dot(v, v));
    return v * (1.0 / length);
}

// ---- Fixture ------------------------------------------------------------------------------

// The shading of a blocker's surface, as the material shading would give it: the alpha
// of the row, and a note of whether the ray carried the hit's details (a shadow ray asks
// for them only when shadows have transparency).
float gBlockerAlpha = 1.0f;
int gShades = 0;
bool gShadedWithDetails = false;

void ShadeBlocker(Ray& ray, FloatColor& out) {
    ++gShades;
    gShadedWithDetails = ray.hitObject != nullptr && Dot(ray.hitNormal, ray.hitNormal) > 0.0;
    out = {0.5f, 0.5f, 0.5f, gBlockerAlpha};
}

/// A light of the type at the position, turned by the Euler angles (degrees, "zyx"),
/// with its direction brought up to date as the renderer does before shading.
std::unique_ptr<LightX> MakeLightIn(SceneX& scene, LightType type, const Point3& position,
                                    const Point3& rotate) {
    auto light = std::make_unique<LightX>(scene, "light");
    light->SetType(type);
    light->GetLocalTransform().SetTranslate(position);
    light->GetLocalTransform().SetRotate(rotate);
    light->UpdateLightDirection();
    return light;
}

/// A box of the size (x, y, z) around the centre; boxes are owned by the scene.
void AddBox(SceneX& scene, const Point3& centre, const Point3& size) {
    std::string name = "box" + std::to_string(scene.ObjectCount());
    ObjectP* box = CreateCubePrimitive(scene, name.c_str(), size.x, size.y, size.z);
    box->GetLocalTransform().SetTranslate(centre);
    // A box is flat-sided: the coarsest render mesh is enough and keeps the rows fast.
    box->SetRenderSmoothness(0.0);
}

/// Brings the objects up to date for ray casting and builds the scene's tree. A small box
/// far away keeps a tree in the scene when a row has no blocker, so that the shadow rays
/// are counted.
void PrepareForRays(SceneX& scene) {
    AddBox(scene, {5000, 5000, -5000}, {1, 1, 1});
    tolbtest::PrepareSceneForRays(scene);
}

class LightContribution : public ::testing::Test {
protected:
    void SetUp() override {
        saved = ShadowSettings();
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().shadeHit = &ShadeBlocker;
        gBlockerAlpha = 1.0f;
        gShades = 0;
        gShadedWithDetails = false;
        RayCounters().Reset();
    }
    void TearDown() override {
        light.reset();
        ShadowSettings() = saved;
    }

    LightX& MakeLight(LightType type, const Point3& position, const Point3& rotate = {}) {
        light.reset();
        light = MakeLightIn(scene, type, position, rotate);
        return *light;
    }

    SceneX scene;
    std::unique_ptr<LightX> light;
    LightShadowSettings saved;
};

// ---- Diffuse factor ----------------------------------------------------------------------

TEST_F(LightContribution, IntensityAtHandComputedPoints) {
    // Points of the spot cone (inner 15, outer 30 degrees) seen from a light 10 above the
    // origin: ca is the cosine of the angle off the axis.
    const double caHalf = (CosDegrees(15.0) + CosDegrees(30.0)) / 2.0;                         // t = 0.5
    const double caQuarter = CosDegrees(15.0) + 0.25 * (CosDegrees(30.0) - CosDegrees(15.0));  // t = 0.75
    auto offAxis = [](double ca) { return Point3{10.0 * std::tan(std::acos(ca)), 0.0, 0.0}; };
    const double r2 = std::sqrt(0.5);

    struct Case {
        const char* name;
        LightType type;
        Point3 position;
        Point3 rotate;
        std::function<void(LightX&)> setUp;
        Point3 point;
        Point3 normal;
        double expected;
    };
    const Case kCases[] = {
        {"point overhead", LightType::Point, {0, 0, 10}, {}, nullptr, {0, 0, 0}, {0, 0, 1}, 1.0},
        {"point at 45 degrees", LightType::Point, {10, 0, 10}, {}, nullptr, {0, 0, 0}, {0, 0, 1}, r2},
        {"point behind the surface", LightType::Point, {0, 0, 10}, {}, nullptr, {0, 0, 0}, {0, 0, -1}, 0.0},
        {"intensity scales",
         LightType::Point,
         {0, 0, 10},
         {},
         [](LightX& l) { l.SetIntensity(2.5); },
         {0, 0, 0},
         {0, 0, 1},
         2.5},
        {"abrupt just inside",
         LightType::Point,
         {0, 0, 99.5},
         {},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::Abrupt);
             l.SetDistance(100.0);
         },
         {0, 0, 0},
         {0, 0, 1},
         1.0},
        {"abrupt beyond the distance",
         LightType::Point,
         {0, 0, 100.5},
         {},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::Abrupt);
             l.SetDistance(100.0);
         },
         {0, 0, 0},
         {0, 0, 1},
         0.0},
        {"linear at half the distance",
         LightType::Point,
         {0, 0, 50},
         {},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::Linear);
             l.SetDistance(100.0);
             l.SetIntensity(2.0);
         },
         {0, 0, 0},
         {0, 0, 1},
         1.0},
        {"linear at half the distance, slanted",
         LightType::Point,
         {30, 0, 40},
         {},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::Linear);
             l.SetDistance(100.0);
         },
         {0, 0, 0},
         {0, 0, 1},
         0.5 * 0.8},
        {"inverse square",
         LightType::Point,
         {0, 0, 10},
         {},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::InverseSquare);
             l.SetIntensity(100.0);
         },
         {0, 0, 0},
         {0, 0, 1},
         1.0},
        {"inverse square on the light itself stays finite",
         LightType::Point,
         {0, 0, 0},
         {},
         [](LightX& l) { l.SetFalloff(LightFalloff::InverseSquare); },
         {0, 0, 0},
         {0, 0, 1},
         0.0},
        {"directional straight down",
         LightType::Directional,
         {0, 0, 10},
         {},
         nullptr,
         {123, -45, 0},
         {0, 0, 1},
         1.0},
        {"directional turned about y shines along -x",
         LightType::Directional,
         {0, 0, 0},
         {0, 90, 0},
         nullptr,
         {5, 5, 5},
         {r2, 0, r2},
         r2},
        {"directional turned about y, surface along its rays",
         LightType::Directional,
         {0, 0, 0},
         {0, 90, 0},
         nullptr,
         {5, 5, 5},
         {0, 0, 1},
         0.0},
        {"directional abrupt uses the distance to its position",
         LightType::Directional,
         {0, 0, 200},
         {},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::Abrupt);
             l.SetDistance(100.0);
         },
         {0, 0, 0},
         {0, 0, 1},
         0.0},
        {"spot on its axis", LightType::Spot, {0, 0, 10}, {}, nullptr, {0, 0, 0}, {0, 0, 1}, 1.0},
        {"spot at the inner edge",
         LightType::Spot,
         {0, 0, 10},
         {},
         nullptr,
         {10 * TanDegrees(14.999), 0, 0},
         {0, 0, 1},
         CosDegrees(14.999)},
        {"spot halfway between the edges",
         LightType::Spot,
         {0, 0, 10},
         {},
         nullptr,
         offAxis(caHalf),
         {0, 0, 1},
         0.5 * caHalf},
        {"spot a quarter into the edge",
         LightType::Spot,
         {0, 0, 10},
         {},
         nullptr,
         offAxis(caQuarter),
         {0, 0, 1},
         0.84375 * caQuarter},
        {"spot just outside the outer edge",
         LightType::Spot,
         {0, 0, 10},
         {},
         nullptr,
         {10 * TanDegrees(30.01), 0, 0},
         {0, 0, 1},
         0.0},
        {"spot pointed along +x",
         LightType::Spot,
         {0, 0, 0},
         {0, -90, 0},
         nullptr,
         {10, 0, 0},
         {-1, 0, 0},
         1.0},
        {"ambient has no direction", LightType::Ambient, {0, 0, 10}, {}, nullptr, {0, 0, 0}, {0, 0, 1}, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LightX& l = MakeLight(c.type, c.position, c.rotate);
        if (c.setUp) {
            c.setUp(l);
            l.UpdateLightDirection();
        }
        float value = l.IntensityAt(c.point, c.normal);
        EXPECT_TRUE(std::isfinite(value));
        // Single-precision result; the stored cone cosines differ from the exact ones by
        // a few 1e-10.
        EXPECT_NEAR(value, c.expected, 1e-5);
    }
}

// ---- Specular highlight ------------------------------------------------------------------

TEST_F(LightContribution, ContributionAtHandComputedPoints) {
    // Viewer at 45 degrees, light overhead: the halfway vector lies 22.5 degrees off the
    // normal, so e = cos 22.5; Schlick's approximation with n = 10 is e / (n - n e + e).
    const double e = CosDegrees(22.5);
    const double schlick = e / (10.0 - 10.0 * e + e);
    const FloatColor lightColour{1.0f, 0.5f, 0.25f, 1.0f};
    const FloatColor given{0.2f, 0.4f, 0.6f, 0.8f};

    struct Case {
        const char* name;
        LightType type;
        Point3 position;
        std::function<void(LightX&)> setUp;
        Point3 viewer;
        Point3 point;
        Point3 normal;
        const FloatColor* colour;
        FloatColor expected;
    };
    const Case kCases[] = {
        {"mirror direction",
         LightType::Point,
         {0, 0, 10},
         nullptr,
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, 1},
         nullptr,
         lightColour},
        {"unnormalised normal",
         LightType::Point,
         {0, 0, 10},
         nullptr,
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, 7},
         nullptr,
         lightColour},
        {"viewer at 45 degrees",
         LightType::Point,
         {0, 0, 10},
         nullptr,
         {10, 0, 10},
         {0, 0, 0},
         {0, 0, 1},
         nullptr,
         {float(1.0 * schlick), float(0.5 * schlick), float(0.25 * schlick), float(schlick)}},
        {"given colour, alpha included",
         LightType::Point,
         {0, 0, 10},
         nullptr,
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, 1},
         &given,
         given},
        {"surface facing away",
         LightType::Point,
         {0, 0, 10},
         nullptr,
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, -1},
         nullptr,
         {0, 0, 0, 0}},
        {"beyond an abrupt falloff",
         LightType::Point,
         {0, 0, 10},
         [](LightX& l) {
             l.SetFalloff(LightFalloff::Abrupt);
             l.SetDistance(5.0);
         },
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, 1},
         nullptr,
         {0, 0, 0, 0}},
        {"intensity and linear falloff scale it",
         LightType::Point,
         {0, 0, 10},
         [](LightX& l) {
             l.SetIntensity(4.0);
             l.SetFalloff(LightFalloff::Linear);
             l.SetDistance(40.0);
         },
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, 1},
         &given,
         {0.6f, 1.2f, 1.8f, 2.4f}},
        {"directional",
         LightType::Directional,
         {0, 0, 10},
         nullptr,
         {50, 50, 10},
         {50, 50, 0},
         {0, 0, 1},
         nullptr,
         lightColour},
        // The highlight of a spot follows the spot's axis, not the ray to the point: with
        // the viewer straight above a point 10 degrees off the axis, H is the normal.
        {"spot follows its axis",
         LightType::Spot,
         {0, 0, 10},
         nullptr,
         {10 * TanDegrees(10.0), 0, 10},
         {10 * TanDegrees(10.0), 0, 0},
         {0, 0, 1},
         nullptr,
         lightColour},
        {"spot outside its cone",
         LightType::Spot,
         {0, 0, 10},
         nullptr,
         {10 * TanDegrees(40.0), 0, 10},
         {10 * TanDegrees(40.0), 0, 0},
         {0, 0, 1},
         nullptr,
         {0, 0, 0, 0}},
        {"ambient",
         LightType::Ambient,
         {0, 0, 10},
         nullptr,
         {0, 0, 10},
         {0, 0, 0},
         {0, 0, 1},
         nullptr,
         {0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LightX& l = MakeLight(c.type, c.position);
        l.SetColor(lightColour);
        if (c.setUp) c.setUp(l);
        FloatColor out{9.0f, 9.0f, 9.0f, 9.0f};
        FloatColor& result = l.ContributionAt(out, c.viewer, c.point, c.normal, 10.0, c.colour);
        EXPECT_EQ(&result, &out);
        // Single-precision results.
        EXPECT_NEAR(out.red, c.expected.red, 1e-5);
        EXPECT_NEAR(out.green, c.expected.green, 1e-5);
        EXPECT_NEAR(out.blue, c.expected.blue, 1e-5);
        EXPECT_NEAR(out.alpha, c.expected.alpha, 1e-5);
    }
}

// ---- Light direction ---------------------------------------------------------------------

// Both widths of the lanes against the lights' own answers, bit for bit: four lights of
// several directions and intensities at surface points that take every turn of the scalar
// code (facing away, grazing, a normal of zero or not a number, a viewer on the point, a
// halfway vector of zero, exponents 0 and huge).
TEST_F(LightContribution, DirectionalLanesGiveTheLightsOwnAnswers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct LaneLight {
        Point3 rotate;
        double intensity;
    };
    const LaneLight kLights[] = {{{-38.1, -42.2, 0}, 1.0}, {{48.38, 94.154, 0}, 0.8}, {{10.588, -170, 0}, 0.3},
                                 {{0, 0, 0}, 1e-300}};
    struct Case {
        const char* name;
        Point3 viewer;
        Point3 point;
        Point3 normal;
    };
    const Case kCases[] = {
        {"facing", {0, 0, 10}, {0, 0, 0}, {0, 0, 1}},
        // The last light shines along +z: its halfway vector with this viewer is zero.
        {"viewer opposite a light", {0, 0, -10}, {0, 0, 0}, {0, 0, 1}},
        {"unnormalised normal", {3, 4, 10}, {1, 2, 0}, {0.2, 0.3, 7}},
        {"facing away", {0, 0, 10}, {0, 0, 0}, {0, 0, -1}},
        {"grazing", {10, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"zero normal", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}},
        {"viewer on the point", {1, 1, 1}, {1, 1, 1}, {0, 0, 1}},
        {"normal not a number", {0, 0, 10}, {0, 0, 0}, {nan, 0, 1}},
        {"viewer at infinity", {inf, 0, 10}, {0, 0, 0}, {0, 0, 1}},
        {"far viewer", {1e200, -1e200, 1e200}, {0, 0, 0}, {0.5, -0.5, 0.7}},
    };
    std::vector<std::unique_ptr<LightX>> lights;
    for (const LaneLight& l : kLights) {
        lights.push_back(MakeLightIn(scene, LightType::Directional, {}, l.rotate));
        lights.back()->SetFalloff(LightFalloff::None);
        lights.back()->SetIntensity(l.intensity);
        lights.back()->SetColor({1.0f, 0.87f, 0.698f, 1.0f});
        ASSERT_TRUE(DirectionalLightLanes::Fits(*lights.back()));
    }
    const Point3 last = lights.back()->GetLightDirection();
    ASSERT_TRUE(last.x == 0.0 && last.y == 0.0 && last.z == 1.0);

    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto width : {DirectionalLightLanes::Width::One, DirectionalLightLanes::Width::Four}) {
        // Without AVX the four-wide pass would run the one-lane code again: say so.
        if (width == DirectionalLightLanes::Width::Four && DirectionalLightLanes::Widest() != width) {
            std::printf("[ NOTE     ] no AVX here: the four-wide lanes are not tested\n");
            continue;
        }
        DirectionalLightLanes lanes;
        lanes.UseWidth(width);
        std::vector<LightX*> inLanes;
        for (size_t i = 0; i < lights.size(); ++i) {
            inLanes.push_back(lights[i].get());
            EXPECT_EQ(lanes.Add(*lights[i]), static_cast<int32_t>(i));
        }
        for (const Case& c : kCases) {
            for (const double exponent : {80.0, 1.0, 0.0, 1e300}) {
                SCOPED_TRACE(std::string(c.name) + (width == DirectionalLightLanes::Width::Four ? " four" : " one") +
                             " exponent " + std::to_string(exponent));
                const HighlightView view = HighlightView::At(c.viewer, c.point, c.normal);
                const DirectionalLightLanes::Terms plain = lanes.At(c.normal, nullptr, exponent);
                const DirectionalLightLanes::Terms terms = lanes.At(c.normal, &view, exponent);
                EXPECT_EQ(plain.lit, 0u);
                for (size_t i = 0; i < inLanes.size(); ++i) {
                    SCOPED_TRACE(i);
                    const float diffuse = inLanes[i]->IntensityAt(c.point, c.normal);
                    EXPECT_TRUE(same(terms.diffuse[i], diffuse)) << terms.diffuse[i] << " " << diffuse;
                    EXPECT_TRUE(same(plain.diffuse[i], diffuse));
                    FloatColor expected;
                    inLanes[i]->ContributionAt(expected, c.viewer, c.point, c.normal, exponent);
                    FloatColor got{0.0f, 0.0f, 0.0f, 0.0f};
                    if ((terms.lit & (1u << i)) != 0) {
                        const FloatColor& base = inLanes[i]->GetColor();
                        const double f = terms.highlight[i];
                        got = {float(base.red * f), float(base.green * f), float(base.blue * f),
                               float(base.alpha * f)};
                    }
                    EXPECT_TRUE(same(got, expected)) << got.red << " " << expected.red;
                }
            }
        }
    }
}

// `AtKeepingNormalFourWide` as the renderer takes it: inline in a caller compiled for AVX.
__attribute__((target("avx"))) DirectionalLightLanes::Terms KeptTermsFourWide(const DirectionalLightLanes& lanes,
                                                                              const Point3& normal,
                                                                              const Point3* toViewer) {
    return lanes.AtKeepingNormalFourWide(normal, toViewer, 40.0);
}

// The lanes keep the unit normal and the diffuse factors of the last normal they were asked
// about, for the samples of a flat face that follow. Every answer must still be the one the
// sample alone gets, whatever changed since: one component of the normal, only its length,
// the sign of a zero, a NaN (kept as bits), the viewer, or a light added to the lanes.
TEST_F(LightContribution, LanesKeepingTheNormalAnswerAsEachSampleAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second and third lights shine on every normal below with z above zero.
    const Point3 kRotations[] = {{-38.1, -42.2, 0}, {0, 0, 0}, {10.588, 17, 0}};
    std::vector<std::unique_ptr<LightX>> lights;
    for (const Point3& rotate : kRotations) {
        lights.push_back(MakeLightIn(scene, LightType::Directional, {}, rotate));
        lights.back()->SetFalloff(LightFalloff::None);
        lights.back()->SetIntensity(0.75);
    }
    struct Step {
        const char* name;
        Point3 normal;
        Point3 viewer;
        bool addLight;  // the next light takes a lane before this step
    };
    const Step kSteps[] = {
        {"first", {0.1, 0.7, 0.7}, {0, 0, 10}, false},
        {"same normal", {0.1, 0.7, 0.7}, {3, 4, 10}, false},
        {"light added", {0.1, 0.7, 0.7}, {3, 4, 10}, true},
        {"other z", {0.1, 0.7, 0.75}, {3, 4, 10}, false},
        {"other length", {0.2, 1.4, 1.5}, {3, 4, 10}, false},
        {"tiny change in y", {0.2, 1.4 + 2e-16, 1.5}, {-5, 4, 10}, false},
        {"zero", {0, 0, 0}, {-5, 4, 10}, false},
        {"negative zero", {-0.0, 0, 0}, {-5, 4, 10}, false},
        {"not a number", {nan, 0, 1}, {0, 0, 10}, false},
        {"not a number again", {nan, 0, 1}, {0, 0, -10}, false},
        {"back to the first", {0.1, 0.7, 0.7}, {0, 0, 10}, false},
        {"light added again", {0.1, 0.7, 0.7}, {0, 0, 10}, true},
    };
    const Point3 point{1, 2, 0};
    for (const auto width : {DirectionalLightLanes::Width::One, DirectionalLightLanes::Width::Four}) {
        if (width == DirectionalLightLanes::Width::Four && DirectionalLightLanes::Widest() != width) continue;
        DirectionalLightLanes lanes;
        lanes.UseWidth(width);
        lanes.Add(*lights[0]);
        for (const Step& step : kSteps) {
            SCOPED_TRACE(std::string(step.name) + (width == DirectionalLightLanes::Width::Four ? " four" : " one"));
            if (step.addLight) lanes.Add(*lights[size_t(lanes.Count())]);
            const HighlightView view = HighlightView::At(step.viewer, point, step.normal);
            for (const bool withViewer : {true, false}) {
                const DirectionalLightLanes::Terms alone = lanes.At(step.normal, withViewer ? &view : nullptr, 40.0);
                const DirectionalLightLanes::Terms kept =
                    lanes.AtKeepingNormal(step.normal, withViewer ? &view.toViewer : nullptr, 40.0);
                EXPECT_EQ(std::memcmp(kept.diffuse, alone.diffuse, sizeof alone.diffuse), 0) << withViewer;
                EXPECT_EQ(std::memcmp(kept.highlight, alone.highlight, sizeof alone.highlight), 0) << withViewer;
                EXPECT_EQ(kept.lit, alone.lit) << withViewer;
                if (width != DirectionalLightLanes::Width::Four) continue;
                // The same, inline in a caller compiled for AVX.
                const DirectionalLightLanes::Terms wide =
                    KeptTermsFourWide(lanes, step.normal, withViewer ? &view.toViewer : nullptr);
                EXPECT_EQ(std::memcmp(wide.diffuse, alone.diffuse, sizeof alone.diffuse), 0) << withViewer;
                EXPECT_EQ(std::memcmp(wide.highlight, alone.highlight, sizeof alone.highlight), 0)
                    << withViewer;
                EXPECT_EQ(wide.lit, alone.lit) << withViewer;
            }
        }
        EXPECT_EQ(lanes.Count(), 3);
        const DirectionalLightLanes::Terms last = lanes.AtKeepingNormal(kSteps[0].normal, nullptr, 40.0);
        for (int32_t i = 0; i < 3; ++i) EXPECT_GT(last.diffuse[i], 0.0f) << "lane " << i << " lights the normal";
    }
}

// A light of a class derived from LightX keeps its own answers: it never takes a lane.
// A frame decides once, as it begins, which lights take lanes.
TEST_F(LightContribution, OnlyPlainDirectionalLightsTakeLanes) {
    class Derived : public LightX {
    public:
        using LightX::LightX;
        float IntensityAt(const Point3&, const Point3&) override { return 0.5f; }
    };
    Derived derived(scene, "derived");
    derived.SetType(LightType::Directional);
    derived.SetFalloff(LightFalloff::None);
    EXPECT_FALSE(DirectionalLightLanes::Fits(derived));

    struct Case {
        const char* name;
        LightType type;
        LightFalloff falloff;
        double intensity;
        bool fits;
    };
    const Case kCases[] = {
        {"directional", LightType::Directional, LightFalloff::None, 1.0, true},
        {"with fall-off", LightType::Directional, LightFalloff::Linear, 1.0, false},
        {"dark", LightType::Directional, LightFalloff::None, 0.0, false},
        {"negative", LightType::Directional, LightFalloff::None, -1.0, false},
        {"point", LightType::Point, LightFalloff::None, 1.0, false},
        {"spot", LightType::Spot, LightFalloff::None, 1.0, false},
        {"ambient", LightType::Ambient, LightFalloff::None, 1.0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LightX& l = MakeLight(c.type, {});
        l.SetFalloff(c.falloff);
        l.SetIntensity(c.intensity);
        EXPECT_EQ(DirectionalLightLanes::Fits(l), c.fits);
        // A frame keeps the answer its start gave; after the frame the light's present
        // values count again.
        l.BeginFrame();
        EXPECT_EQ(l.FitsLaneInFrame(), c.fits);
        l.SetType(LightType::Point);
        EXPECT_EQ(l.FitsLaneInFrame(), c.fits) << "within the frame";
        l.EndFrame();
        EXPECT_FALSE(l.FitsLaneInFrame()) << "after the frame";
    }
    derived.BeginFrame();
    EXPECT_FALSE(derived.FitsLaneInFrame());
}

TEST_F(LightContribution, UpdateLightDirection) {
    struct Case {
        const char* name;
        LightType type;
        Point3 rotate;
        Point3 scale;
        Point3 expected;
    };
    const double r2 = std::sqrt(0.5);
    const Case kCases[] = {
        {"unturned directional", LightType::Directional, {}, {1, 1, 1}, {0, 0, 1}},
        {"turned 90 about y", LightType::Directional, {0, 90, 0}, {1, 1, 1}, {1, 0, 0}},
        {"turned 90 about x", LightType::Spot, {90, 0, 0}, {1, 1, 1}, {0, -1, 0}},
        {"turned 45 about x, scaled", LightType::Spot, {45, 0, 0}, {3, 3, 3}, {0, -r2, r2}},
        {"point lights keep theirs", LightType::Point, {0, 90, 0}, {1, 1, 1}, {0, 0, 1}},
        {"scaled to nothing keeps the last direction",
         LightType::Directional,
         {0, 90, 0},
         {0, 0, 0},
         {0, 0, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LightX& l = MakeLight(c.type, {1, 2, 3});
        l.GetLocalTransform().SetRotate(c.rotate);
        l.GetLocalTransform().SetScale(c.scale);
        EXPECT_EQ(l.UpdateLightDirection(), 0);
        const Point3& d = l.GetLightDirection();
        EXPECT_NEAR(d.x, c.expected.x, 1e-7);
        EXPECT_NEAR(d.y, c.expected.y, 1e-7);
        EXPECT_NEAR(d.z, c.expected.z, 1e-7);
    }
}

// ---- Ray-traced shadows ------------------------------------------------------------------

// Shadow rays through real boxes and the scene's kd-tree. The light stands 10 above the
// shaded point at the origin (normal +z) unless a row says otherwise; the default slab
// blocker fills z 4.5..5.5 over a wide square.
TEST_F(LightContribution, RayTracedShadowFactors) {
    struct Box {
        Point3 centre;
        Point3 size;
    };
    const Box kSlab{{0, 0, 5}, {400, 400, 1}};
    const double caHalf = (CosDegrees(15.0) + CosDegrees(30.0)) / 2.0;
    const Point3 halfway{10.0 * std::tan(std::acos(caHalf)), 0.0, 0.0};

    struct Case {
        const char* name;
        LightType type;
        Point3 position;
        std::vector<Box> boxes;
        std::function<void(LightX&, LightShadowSettings&)> setUp;
        Point3 point;
        Point3 normal;
        double expected;
        int32_t rays;
    };
    auto hard = [](LightX& l, LightShadowSettings&) { l.SetShadowSoftness(1); };
    auto transparent = [](float alpha) {
        return [alpha](LightX& l, LightShadowSettings& s) {
            l.SetShadowSoftness(1);
            s.shadowsHaveTransparency = true;
            gBlockerAlpha = alpha;
        };
    };
    const Case kCases[] = {
        {"shadows not rendered",
         LightType::Point,
         {0, 0, 10},
         {kSlab},
         [](LightX& l, LightShadowSettings& s) {
             l.SetShadowSoftness(1);
             s.renderShadows = false;
         },
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         0},
        {"light casts no shadow",
         LightType::Point,
         {0, 0, 10},
         {kSlab},
         [](LightX& l, LightShadowSettings&) { l.SetCastsShadow(false); },
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         0},
        {"nothing in the way", LightType::Point, {0, 0, 10}, {}, hard, {0, 0, 0}, {0, 0, 1}, 1.0, 1},
        {"point behind a blocker", LightType::Point, {0, 0, 10}, {kSlab}, hard, {0, 0, 0}, {0, 0, 1}, 0.2, 1},
        {"darkness 0.5",
         LightType::Point,
         {0, 0, 10},
         {kSlab},
         [](LightX& l, LightShadowSettings&) {
             l.SetShadowSoftness(1);
             l.SetShadowDarkness(0.5);
         },
         {0, 0, 0},
         {0, 0, 1},
         0.5,
         1},
        {"blocker beyond the light",
         LightType::Point,
         {0, 0, 10},
         {{{0, 0, 15}, {400, 400, 1}}},
         hard,
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         1},
        {"blocker beside the ray",
         LightType::Point,
         {0, 0, 10},
         {{{30, 0, 5}, {10, 10, 1}}},
         hard,
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         1},
        // The ray starts 0.1 along itself, past a blocker that close to the surface.
        {"blocker within 0.1 of the surface",
         LightType::Point,
         {0, 0, 10},
         {{{0, 0, 0.05}, {4, 4, 0.04}}},
         hard,
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         1},
        {"surface facing away, nothing in the way",
         LightType::Point,
         {0, 0, 10},
         {},
         hard,
         {0, 0, 0},
         {0, 0, -1},
         0.2,
         0},
        {"half-transparent blocker",
         LightType::Point,
         {0, 0, 10},
         {kSlab},
         transparent(0.5f),
         {0, 0, 0},
         {0, 0, 1},
         0.6,
         1},
        {"fully transparent blocker",
         LightType::Point,
         {0, 0, 10},
         {kSlab},
         transparent(0.0f),
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         1},
        {"opaque blocker, transparent shadows",
         LightType::Point,
         {0, 0, 10},
         {kSlab},
         transparent(1.0f),
         {0, 0, 0},
         {0, 0, 1},
         0.2,
         1},
        {"directional, blocker far away",
         LightType::Directional,
         {0, 0, 10},
         {{{0, 0, 1000}, {400, 400, 1}}},
         hard,
         {0, 0, 0},
         {0, 0, 1},
         0.2,
         1},
        {"spot, blocked inside the inner cone",
         LightType::Spot,
         {0, 0, 10},
         {kSlab},
         hard,
         {0, 0, 0},
         {0, 0, 1},
         0.2,
         1},
        {"spot, blocked halfway into the edge",
         LightType::Spot,
         {0, 0, 10},
         {kSlab},
         hard,
         halfway,
         {0, 0, 1},
         0.1,
         1},
        {"spot, outside the cone",
         LightType::Spot,
         {0, 0, 10},
         {kSlab},
         hard,
         {10 * TanDegrees(40.0), 0, 0},
         {0, 0, 1},
         0.2,
         0},
        {"soft: a shadow-ray count of 10 gives 36 rays",
         LightType::Point,
         {0, 0, 10},
         {},
         [](LightX&, LightShadowSettings& s) { s.shadowRayCount = 10; },
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         36},
        {"soft: 16 rays",
         LightType::Point,
         {0, 0, 10},
         {},
         [](LightX&, LightShadowSettings& s) { s.shadowRayCount = 16; },
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         16},
        {"softness 1 casts one ray whatever the count",
         LightType::Point,
         {0, 0, 10},
         {},
         [](LightX& l, LightShadowSettings& s) {
             l.SetShadowSoftness(1);
             s.shadowRayCount = 256;
         },
         {0, 0, 0},
         {0, 0, 1},
         1.0,
         1},
        // The 36 samples lie on a disc of radius 15 symmetric about x = 0 with none on it;
        // a slab at half the height over x > 0 stops the rays of the 18 with x > 0.
        {"soft: half the light hidden",
         LightType::Point,
         {0, 0, 10},
         {{{200, 0, 5}, {400, 400, 0.01}}},
         nullptr,
         {0, 0, 0},
         {0, 0, 1},
         0.6,
         36},
        // 64 samples on a disc of radius 10 (softness 4): 24 lie more than 2 to the right
        // of its centre (the nearest at 3.03, the next inside at 1.12), and their rays
        // cross z = 50 beyond x = 1: (24 × 0.2 + 40) / 64.
        {"soft: 24 of 64 hidden",
         LightType::Point,
         {0, 0, 100},
         {{{201, 0, 50}, {400, 400, 0.01}}},
         [](LightX& l, LightShadowSettings& s) {
             l.SetShadowSoftness(4);
             s.shadowRayCount = 64;
         },
         {0, 0, 0},
         {0, 0, 1},
         0.7,
         64},
        {"huge softness stays finite",
         LightType::Point,
         {0, 0, 10},
         {},
         [](LightX& l, LightShadowSettings&) { l.SetShadowSoftness(2147483647); },
         {0, 0, 0},
         {0, 0, 1},
         -1.0,
         36},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX rowScene;
        for (const Box& box : c.boxes) AddBox(rowScene, box.centre, box.size);
        PrepareForRays(rowScene);
        gBlockerAlpha = 1.0f;
        LightShadowSettings& settings = ShadowSettings();
        settings.renderShadows = true;
        settings.rayTraceShadows = true;
        settings.shadowsHaveTransparency = false;
        settings.shadowRayCount = 36;
        std::unique_ptr<LightX> rowLight = MakeLightIn(rowScene, c.type, c.position, {});
        LightX& l = *rowLight;
        l.SetCastsShadow(true);
        if (c.setUp) c.setUp(l, settings);
        RayCounters().Reset();
        float factor = l.LightFactorAt(c.point, c.normal);
        if (c.expected >= 0.0) {
            // Single-precision mean of the samples.
            EXPECT_NEAR(factor, c.expected, 1e-6);
        } else {
            EXPECT_TRUE(factor >= 0.0f && factor <= 1.0f) << factor;
        }
        EXPECT_EQ(RayCounters().sceneRays, c.rays);
    }
}

// A soft light's disc turns with the light: turned 90 degrees about y, its samples lie in
// the world y-z plane and no longer reach over the blocker right of the centre.
TEST_F(LightContribution, SoftShadowDiscTurnsWithTheLight) {
    AddBox(scene, {201, 0, 50}, {400, 400, 0.01});
    PrepareForRays(scene);
    ShadowSettings().renderShadows = true;
    ShadowSettings().rayTraceShadows = true;
    ShadowSettings().shadowRayCount = 64;
    LightX& l = MakeLight(LightType::Point, {0, 0, 100}, {0, 90, 0});
    l.SetCastsShadow(true);
    l.SetShadowSoftness(4);
    EXPECT_FLOAT_EQ(l.LightFactorAt({0, 0, 0}, {0, 0, 1}), 1.0f);
    // The next frame: the light keeps its world matrix for a frame's shading only.
    l.EndFrame();
    l.GetLocalTransform().SetRotate({0, 0, 0});
    EXPECT_NEAR(l.LightFactorAt({0, 0, 0}, {0, 0, 1}), 0.7, 1e-6);
}

// With transparent shadows the ray brings the hit's details for the blocker's shading;
// without, the blocker is not shaded at all.
TEST_F(LightContribution, TransparentShadowsShadeTheBlocker) {
    AddBox(scene, {0, 0, 5}, {40, 40, 1});
    PrepareForRays(scene);
    ShadowSettings().renderShadows = true;
    ShadowSettings().rayTraceShadows = true;
    LightX& l = MakeLight(LightType::Point, {0, 0, 10});
    l.SetCastsShadow(true);
    l.SetShadowSoftness(1);
    EXPECT_NEAR(l.LightFactorAt({0, 0, 0}, {0, 0, 1}), 0.2, 1e-6);
    EXPECT_EQ(gShades, 0);
    ShadowSettings().shadowsHaveTransparency = true;
    gBlockerAlpha = 0.25f;
    // 0.2 + (1 - 0.25) × 0.8.
    EXPECT_NEAR(l.LightFactorAt({0, 0, 0}, {0, 0, 1}), 0.8, 1e-6);
    EXPECT_EQ(gShades, 1);
    EXPECT_TRUE(gShadedWithDetails);
}

// ---- Shadow images -----------------------------------------------------------------------

class FakeShadowImage : public ShadowImage {
public:
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    const Matrix4& GetLightMatrix() const override { return matrix; }
    void GetExtents(double out[6]) const override { std::memcpy(out, extents, sizeof extents); }
    double GetPerspectiveScale() const override { return scale; }
    double ShadowFactorAt(int32_t column, int32_t row, double depth) const override {
        lookups.push_back({double(column), double(row), depth});
        return lit;
    }

    int32_t width = 20;
    int32_t height = 20;
    Matrix4 matrix;
    double extents[6] = {-10, -10, -100, 10, 10, 100};
    double scale = 2.0;
    double lit = 0.5;
    mutable std::vector<Point3> lookups;
};

TEST_F(LightContribution, ShadowImageFactors) {
    struct Case {
        const char* name;
        LightType type;
        std::function<void(FakeShadowImage&)> setUp;
        Point3 point;
        double expected;
        bool lookedUp;
        Point3 lookup;  // column, row, depth
    };
    const Case kCases[] = {
        // (0 + 10) / 20 × 20 + 0.5 = 10.5 → pixel 10; lit 0.5 → 1 - 0.5 × 0.8.
        {"directional centre", LightType::Directional, nullptr, {0, 0, -5}, 0.6, true, {10, 10, 5}},
        {"directional lit pixel",
         LightType::Directional,
         [](FakeShadowImage& i) { i.lit = 1.0; },
         {3, -4, -5},
         1.0,
         true,
         {13, 6, 5}},
        {"directional full shadow",
         LightType::Directional,
         [](FakeShadowImage& i) { i.lit = 0.0; },
         {-9.9, 9.4, -1},
         0.2,
         true,
         {0, 19, 1}},
        {"directional outside the image", LightType::Directional, nullptr, {50, 0, -5}, 1.0, false, {}},
        {"directional at the far edge", LightType::Directional, nullptr, {9.5, 0, -5}, 1.0, false, {}},
        {"degenerate extents",
         LightType::Directional,
         [](FakeShadowImage& i) {
             i.extents[0] = 0.0;
             i.extents[3] = 0.0;
         },
         {0, 0, -5},
         1.0,
         false,
         {}},
        {"image without pixels",
         LightType::Directional,
         [](FakeShadowImage& i) {
             i.width = -1;
             i.height = -1;
         },
         {0, 0, -5},
         1.0,
         false,
         {}},
        // k = 2 / 4; column = 20 × 0.5 × 0.5 + 10.5 = 15.5 → 15, row = -5 + 10.5 → 5.
        {"spot through the perspective scale",
         LightType::Spot,
         [](FakeShadowImage& i) { i.lit = 0.0; },
         {0.5, -0.5, -4},
         0.2,
         true,
         {15, 5, 4}},
        // Depth 0.0005 is too small to divide by: k stays 2.
        {"spot, point at the light's depth",
         LightType::Spot,
         nullptr,
         {0.1, 0.1, -0.0005},
         0.6,
         true,
         {14, 14, 0.0005}},
        {"spot outside the image", LightType::Spot, nullptr, {1, 0, -4}, 1.0, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShadowSettings().renderShadows = true;
        ShadowSettings().rayTraceShadows = false;
        RayCounters().Reset();
        FakeShadowImage image;
        image.matrix.SetIdentity();
        if (c.setUp) c.setUp(image);
        LightX& l = MakeLight(c.type, {0, 0, 10});
        l.SetCastsShadow(true);
        EXPECT_FLOAT_EQ(l.LightFactorAt(c.point, {0, 0, 1}), 1.0f);  // no image yet
        l.SetShadowImage(&image);
        EXPECT_NEAR(l.LightFactorAt(c.point, {0, 0, 1}), c.expected, 1e-6);
        ASSERT_EQ(image.lookups.size(), c.lookedUp ? 1u : 0u);
        if (c.lookedUp) {
            EXPECT_EQ(image.lookups[0].x, c.lookup.x);
            EXPECT_EQ(image.lookups[0].y, c.lookup.y);
            EXPECT_NEAR(image.lookups[0].z, c.lookup.z, 1e-12);
        }
        EXPECT_EQ(RayCounters().sceneRays, 0);
    }
}

// A directional light hands the image the receiving surface's slopes of each lookup's own
// normal, for the image it holds at the time: a face's samples one after another, another
// face, and the first face again under an image of coarser texels.
TEST_F(LightContribution, ShadowImageSlopesFollowTheNormalAndTheImage) {
    class SlopeImage : public FakeShadowImage {
    public:
        double ShadowFactorInside(double x, double y, double depth, double perColumn,
                                  double perRow) const override {
            slopes.push_back({perColumn, perRow, 0.0});
            return FakeShadowImage::ShadowFactorInside(x, y, depth, perColumn, perRow);
        }
        mutable std::vector<Point3> slopes;
    };
    ShadowSettings().renderShadows = true;
    ShadowSettings().rayTraceShadows = false;
    SlopeImage fine;  // texels 1 unit a side
    SlopeImage coarse;
    coarse.extents[0] = coarse.extents[1] = -20.0;  // texels 2 units a side
    coarse.extents[3] = coarse.extents[4] = 20.0;
    for (SlopeImage* image : {&fine, &coarse}) image->matrix.SetIdentity();
    LightX& l = MakeLight(LightType::Directional, {0, 0, 10});
    l.SetCastsShadow(true);
    struct Step {
        SlopeImage* image;
        Point3 normal;
        double perColumn;
        double perRow;
    };
    const Step kSteps[] = {
        {&fine, {1, 0, 2}, 0.5, 0.0},    {&fine, {1, 0, 2}, 0.5, 0.0},
        {&fine, {0, -1, 1}, 0.0, -1.0},  {&fine, {1e-12, 1, 1e-10}, 0.0, 0.0},  // too steep: none
        {&fine, {1, 0, 2}, 0.5, 0.0},    {&coarse, {1, 0, 2}, 1.0, 0.0},
        {&coarse, {0, -1, 1}, 0.0, -2.0}, {&coarse, {1, 0, 2}, 1.0, 0.0},
    };
    SlopeImage* attached = nullptr;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "normal " << step.normal.x << " " << step.normal.y << " " << step.normal.z
                                        << (step.image == &fine ? " fine" : " coarse"));
        if (step.image != attached) l.SetShadowImage(step.image);
        attached = step.image;
        const size_t before = step.image->slopes.size();
        l.LightFactorAt({0, 0, -5}, step.normal);
        ASSERT_EQ(step.image->slopes.size(), before + 1);
        EXPECT_DOUBLE_EQ(step.image->slopes.back().x, step.perColumn);
        EXPECT_DOUBLE_EQ(step.image->slopes.back().y, step.perRow);
    }
    l.SetShadowImage(nullptr);
}

// An image that keeps the bounds of what it holds is asked only about points inside them,
// beside them in columns or in rows alike.
TEST_F(LightContribution, ShadowImageBoundsEndLookupsBesideThem) {
    class BoundedImage : public FakeShadowImage {
    public:
        BoundedImage() { litBounds = bounds; }
        double bounds[4] = {5.0, 14.0, 6.0, 12.0};  // lit outside [5, 15) × [6, 13)
    };
    struct Case {
        const char* name;
        Point3 point;  // image column = x + 10, row = y + 10 (texels 1 unit a side)
        bool lookedUp;
    };
    const Case kCases[] = {
        {"inside", {0, 0, -5}, true},
        {"first column and row", {-5, -4, -5}, true},
        {"last column and row", {4.9, 2.9, -5}, true},
        {"left of the columns", {-5.1, 0, -5}, false},
        {"right of the columns", {5, 0, -5}, false},
        {"below the rows", {0, -4.1, -5}, false},
        {"above the rows", {0, 3, -5}, false},
        {"beside both", {-8, 8, -5}, false},
    };
    ShadowSettings().renderShadows = true;
    ShadowSettings().rayTraceShadows = false;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BoundedImage image;
        image.matrix.SetIdentity();
        LightX& l = MakeLight(LightType::Directional, {0, 0, 10});
        l.SetCastsShadow(true);
        l.SetShadowImage(&image);
        const float factor = l.LightFactorAt(c.point, {0, 0, 1});
        EXPECT_EQ(image.lookups.size(), c.lookedUp ? 1u : 0u);
        if (!c.lookedUp) EXPECT_EQ(factor, 1.0f);
        l.SetShadowImage(nullptr);
    }
}

// The shading takes the factor of a surface turned away from a light without asking it
// only where the light would answer that factor without a lookup: a directional light that
// looks its shadows up in an image.
TEST_F(LightContribution, TurnedAwayFactorOnlyWhereTheLightAnswersIt) {
    struct Case {
        const char* name;
        LightType type;
        bool castsShadow;
        bool image;
        bool rayTraced;
        bool answered;
    };
    const Case kCases[] = {
        {"directional with an image", LightType::Directional, true, true, false, true},
        {"no image", LightType::Directional, true, false, false, false},
        {"casts no shadow", LightType::Directional, false, true, false, false},
        {"ray-traced shadows", LightType::Directional, true, true, true, false},
        {"spot", LightType::Spot, true, true, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShadowSettings().renderShadows = true;
        ShadowSettings().rayTraceShadows = c.rayTraced;
        FakeShadowImage image;
        image.matrix.SetIdentity();
        LightX& l = MakeLight(c.type, {0, 0, 10});
        l.SetCastsShadow(c.castsShadow);
        l.SetShadowDarkness(0.7);
        if (c.image) l.SetShadowImage(&image);
        float factor = -1.0f;
        EXPECT_EQ(l.TurnedAwayFactor(factor), c.answered);
        if (!c.answered) continue;
        // A normal turned away from the light, and one along the surface.
        for (const Point3& normal : {Point3{0, 0, -1}, Point3{1, 0, 0}}) {
            ASSERT_LE(Dot(l.GetLightDirection(), normal), 0.0);
            EXPECT_EQ(l.LightFactorAt({0, 0, -5}, normal), factor);
        }
        EXPECT_TRUE(image.lookups.empty());
    }
    ShadowSettings().rayTraceShadows = false;
}

// ---- Sample layouts ----------------------------------------------------------------------

TEST(SampleRayDirections, HemisphereRings) {
    Point3Array list;
    BuildSampleRayDirections(list, 16, SampleLayout::Hemisphere, 0.0);
    ASSERT_EQ(list.Count(), 16);
    for (int i = 0; i < 4; ++i) {
        const double theta = 22.5 * (i + 1);
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE(testing::Message() << "ring " << i << " sample " << j);
            const Point3& p = list[i * 4 + j];
            const double phi = 90.0 * j + (i % 2 == 1 ? 45.0 : 0.0);
            // sin θ around the axis, 0.9 cos θ + 0.1 up: not a unit vector.
            EXPECT_NEAR(std::hypot(p.x, p.z), std::sin(theta * kPi / 180.0), 1e-12);
            EXPECT_NEAR(p.y, 0.9 * CosDegrees(theta) + 0.1, 1e-12);
            double azimuth = std::atan2(p.x, p.z) * 180.0 / kPi;
            if (azimuth < -1e-9) azimuth += 360.0;
            EXPECT_NEAR(azimuth, phi, 1e-9);
        }
    }
}

TEST(SampleRayDirections, FixedFourDirections) {
    Point3Array list;
    BuildSampleRayDirections(list, 4, SampleLayout::Hemisphere, 0.0);
    const Point3 expected[] = {{0, 1, 0}, Unit({0, 1, 1}), Unit({1, 1, -1}), Unit({-1, 1, -1})};
    ASSERT_EQ(list.Count(), 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(list[k].x, expected[k].x, 1e-12);
        EXPECT_NEAR(list[k].y, expected[k].y, 1e-12);
        EXPECT_NEAR(list[k].z, expected[k].z, 1e-12);
    }
}

// With a spread the directions are unit vectors in a cone about +y whose outermost ring
// has the half-angle atan(spread / 1000).
TEST(SampleRayDirections, SpreadConesAreUnitVectors) {
    struct Case {
        int32_t count;
        double spread;
    };
    const Case kCases[] = {{4, 100.0}, {16, 100.0}, {36, 250.0}, {64, 1000.0}, {256, 50.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.spread);
        Point3Array list;
        BuildSampleRayDirections(list, c.count, SampleLayout::Hemisphere, c.spread);
        ASSERT_EQ(list.Count(), c.count);
        const double halfAngle = std::atan(c.spread * 0.001);
        double widest = 0.0;
        for (const Point3& p : list) {
            EXPECT_NEAR(Dot(p, p), 1.0, 1e-12);
            widest = std::max(widest, std::acos(std::min(1.0, p.y)));
        }
        if (c.count == 4) {
            // The widest fixed directions, (±1, 1, -1) / √3, lie √(2/3) from the axis.
            EXPECT_NEAR(widest, std::atan(c.spread * 0.001 * std::sqrt(2.0 / 3.0)), 1e-9);
        } else {
            EXPECT_NEAR(widest, halfAngle, 1e-9);
        }
    }
}

TEST(SampleRayDirections, DiscOfFour) {
    Point3Array list;
    BuildSampleRayDirections(list, 4, SampleLayout::Disc, 0.0);
    const double a = 0.5 / std::sqrt(2.0);
    const Point3 expected[] = {{-a, -a, 0}, {a, -a, 0}, {-a, a, 0}, {a, a, 0}};
    ASSERT_EQ(list.Count(), 4);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(list[k].x, expected[k].x, 1e-12);
        EXPECT_NEAR(list[k].y, expected[k].y, 1e-12);
        EXPECT_EQ(list[k].z, 0.0);
    }
}

TEST(SampleRayDirections, CountsAndDiscBounds) {
    struct Case {
        int32_t count;
        SampleLayout layout;
        int32_t entries;
    };
    const Case kCases[] = {
        {10, SampleLayout::Hemisphere, 9}, {10, SampleLayout::Disc, 9},      {36, SampleLayout::Disc, 36},
        {144, SampleLayout::Disc, 144},    {256, SampleLayout::Disc, 256},   {9, SampleLayout::Disc, 9},
        {1, SampleLayout::Disc, 1},        {1, SampleLayout::Hemisphere, 1}, {0, SampleLayout::Disc, 0},
        {-5, SampleLayout::Hemisphere, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << c.count << (c.layout == SampleLayout::Disc ? " disc" : " hemisphere"));
        Point3Array list;
        BuildSampleRayDirections(list, 256, c.layout, 0.0);
        const int32_t capacity = list.Capacity();
        BuildSampleRayDirections(list, c.count, c.layout, 0.0);
        ASSERT_EQ(list.Count(), c.entries);
        EXPECT_EQ(list.Capacity(), capacity);  // emptied, storage kept
        for (const Point3& p : list) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            if (c.layout != SampleLayout::Disc) continue;
            EXPECT_LE(std::hypot(p.x, p.y), 0.5 + 1e-12);
            EXPECT_EQ(p.z, 0.0);
        }
        // Every disc sample is a different point.
        if (c.layout == SampleLayout::Disc) {
            for (int32_t i = 0; i < list.Count(); ++i)
                for (int32_t j = i + 1; j < list.Count(); ++j)
                    EXPECT_GT(std::hypot(list[i].x - list[j].x, list[i].y - list[j].y), 1e-6);
        }
    }
}

// The layouts hold no randomness: every build, and the lights' shared tables, give the
// same points bit for bit.
TEST(SampleRayDirections, SharedTablesAreTheDiscLayouts) {
    for (int32_t count : {4, 16, 36, 64, 144, 256}) {
        SCOPED_TRACE(count);
        Point3Array first;
        Point3Array second;
        BuildSampleRayDirections(first, count, SampleLayout::Disc, 0.0);
        BuildSampleRayDirections(second, count, SampleLayout::Disc, 0.0);
        const Point3Array& table = LightX::ShadowSampleTable(count);
        ASSERT_EQ(table.Count(), count);
        ASSERT_EQ(first.Count(), count);
        EXPECT_EQ(std::memcmp(first.Data(), second.Data(), sizeof(Point3) * count), 0);
        EXPECT_EQ(std::memcmp(first.Data(), table.Data(), sizeof(Point3) * count), 0);
    }
    const Point3Array& one = LightX::ShadowSampleTable(1);
    ASSERT_EQ(one.Count(), 1);
    EXPECT_EQ(one[0].y, 1.0);
    EXPECT_EQ(&LightX::ShadowSampleTable(10), &LightX::ShadowSampleTable(36));
}

}  // namespace
