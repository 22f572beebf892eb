// Per-sample shading against lights whose answers are fixed by the test, so that every
// expected value follows from the shading rules by hand.

#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"

#include "foundation/Point3Unit.h"
#include "scene/Camera.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

/// A directional light whose shadow factor, diffuse factor and highlight are set by the
/// test.
class FixedLight : public LightX {
public:
    FixedLight(SceneX& scene, const char* name, float factor, float intensity, float highlight)
        : LightX(scene, name), factor(factor), intensity(intensity), highlight(highlight) {
        SetType(LightType::Directional);
    }
    float LightFactorAt(const Point3&, const Point3&) override { return factor; }
    float IntensityAt(const Point3&, const Point3&) override { return intensity; }
    FloatColor& ContributionAt(FloatColor& out, const Point3&, const Point3&, const Point3&, double,
                               const FloatColor*) override {
        out = FloatColor{highlight, highlight, highlight, highlight};
        return out;
    }

    float factor;
    float intensity;
    float highlight;
};

ShadingSample FacingSample(const Point3& eye = {0, 0, 10}) {
    ShadingSample sample;
    sample.point = {0, 0, 0};
    sample.normal = {0, 0, 1};
    sample.eye = eye;
    sample.footprint[0] = sample.footprint[1] = {0.5, 0.5, 0};
    for (Point3& corner : sample.cornerNormals) corner = sample.normal;
    return sample;
}

// A sample seen from off its normal at the object's fade.
ShadingSample ObliqueSample(double fade) {
    ShadingSample sample = FacingSample({3, 4, 10});
    sample.opacity = fade;
    return sample;
}

void ExpectColor(const FloatColor& c, double r, double g, double b, double a, double tolerance = 1e-5) {
    EXPECT_NEAR(c.red, r, tolerance);
    EXPECT_NEAR(c.green, g, tolerance);
    EXPECT_NEAR(c.blue, b, tolerance);
    EXPECT_NEAR(c.alpha, a, tolerance);
}

FloatColor Shade(MaterialX& material, ShadingSample sample, int32_t styleOverride = -1) {
    return material.ShadeSample(sample, false, styleOverride, 0, 0, nullptr, false);
}

TEST(ShadeSample, MatteAndStandard) {
    SceneX scene;
    auto* light = new FixedLight(scene, "sun", 1.0f, 1.0f, 0.0f);  // the scene owns it
    MaterialX material(scene, "m");

    material.SetStyle(kStyleMatte);
    ExpectColor(Shade(material, FacingSample()), 0, 0, 0, -1);

    // A plain Standard surface facing the light shows its colour; a stronger light does
    // not push the diffuse part beyond it.
    material.SetStyle(kStyleStandard);
    ExpectColor(Shade(material, FacingSample()), 0.8, 0.8, 0.8, 1);
    light->intensity = 2.0f;
    ExpectColor(Shade(material, FacingSample()), 0.8, 0.8, 0.8, 1);
    light->intensity = 0.5f;
    ExpectColor(Shade(material, FacingSample()), 0.4, 0.4, 0.4, 1);

    // The highlight adds brightness 0.2 × the light's highlight 0.5 on top.
    light->intensity = 1.0f;
    light->highlight = 0.5f;
    ExpectColor(Shade(material, FacingSample()), 0.9, 0.9, 0.9, 1);

    // Half faded: colour and alpha halve.
    light->highlight = 0.0f;
    ShadingSample faded = FacingSample();
    faded.opacity = 0.5;
    ExpectColor(Shade(material, faded), 0.4, 0.4, 0.4, 0.5);

    // Transparency amount 1 leaves nothing but what shows through (nothing here).
    material.SetTransparencyAmount(1.0);
    ExpectColor(Shade(material, FacingSample()), 0, 0, 0, 0);
}

TEST(ShadeSample, ShadowCatcherShowsOnlyTheShadow) {
    SceneX scene;
    new FixedLight(scene, "one", 0.25f, 1.0f, 0.0f);  // the scene owns it
    MaterialX material(scene, "m");
    material.SetStyle(kStyleShadowCatcher);
    ExpectColor(Shade(material, FacingSample()), 0, 0, 0, 0.75);
    new FixedLight(scene, "two", 0.25f, 1.0f, 0.0f);  // the scene owns it
    ExpectColor(Shade(material, FacingSample()), 0, 0, 0, 1);
}

// Within a renderer's light frame the shading skips the shadow lookup of a plain light that
// casts no shadow, but a light of a derived class still gives its own factor.
TEST(ShadeSample, FrameLightsGiveTheirOwnShadowFactors) {
    SceneX scene;
    auto* fixed = new FixedLight(scene, "fixed", 0.5f, 1.0f, 0.0f);  // the scene owns it
    MaterialX material(scene, "m");
    struct Case {
        const char* name;
        bool inFrame;
        double grey;
    };
    const Case kCases[] = {{"outside a frame", false, 0.4}, {"within a frame", true, 0.4}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.inFrame) {
            fixed->BeginFrame();
            scene.BeginFrameLights({fixed});
        }
        ExpectColor(Shade(material, FacingSample()), c.grey, c.grey, c.grey, 1);
        scene.EndFrameLights();
        fixed->EndFrame();
    }

    // A plain directional light along the normal that casts no shadow lights fully: the
    // colour 0.8 and its whole highlight times brightness 0.2 on top.
    auto* plain = new LightX(scene, "plain");  // the scene owns it
    plain->SetType(LightType::Directional);
    plain->UpdateLightDirection();
    fixed->factor = 0.0f;
    fixed->BeginFrame();
    plain->BeginFrame();
    scene.BeginFrameLights({plain, fixed});
    ExpectColor(Shade(material, FacingSample()), 1.0, 1.0, 1.0, 1);
    scene.EndFrameLights();
    plain->EndFrame();
    fixed->EndFrame();
}

// A renderer hands the frame's lights to the shading in groups of four, worked out once;
// shading without them groups the lights itself at every sample. Both give the same colour,
// bit for bit: one group, and more lights than a group holds (ambient lights among them,
// whose sums run on from group to group), lit from in front and from behind, with and
// without a highlight.
TEST(ShadeSample, FrameGroupsShadeAsLightsGroupedPerSample) {
    struct Case {
        const char* name;
        int32_t lights;
        double brightness;
    };
    const Case kCases[] = {{"one group", 4, 0.6}, {"three groups", 9, 0.6}, {"three groups, no highlight", 9, 0.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        std::vector<LightX*> lights;
        for (int32_t i = 0; i < c.lights; ++i) {
            auto* light = new LightX(scene, ("light" + std::to_string(i)).c_str());  // the scene owns it
            light->SetType(i % 4 == 1 ? LightType::Ambient : LightType::Directional);
            // Dim, so that their sum stays below the colour, which caps it.
            light->SetIntensity(0.02 + 0.01 * i);
            light->SetColor(FloatColor{1.0f - 0.05f * i, 0.6f, 0.2f + 0.07f * i, 1.0f});
            light->SetMode(CameraMode::LookAt);
            light->SetTarget({0, 0, 0});
            // Every third light shines on the back of the surface.
            light->SetEye({1.0 + i, 2.0 - i, i % 3 == 2 ? -5.0 : 5.0});
            light->UpdateLightDirection();
            light->BeginFrame();
            lights.push_back(light);
        }
        MaterialX material(scene, "m");
        material.SetSpecular(0.5, c.brightness);
        scene.BeginFrameLights(lights);
        std::vector<LightGroup> groups;
        LightGroup::ForEachGroup(scene.FrameLights(), [&](const LightGroup& group) { groups.push_back(group); });
        ASSERT_EQ(groups.size(), static_cast<size_t>((c.lights + 3) / 4));
        for (const Point3& eye : {Point3{0, 0, 10}, Point3{3, -2, 6}}) {
            ShadingSample alone = FacingSample(eye);
            ShadingSample grouped = FacingSample(eye);
            grouped.lightGroups = groups.data();
            grouped.lightGroupCount = static_cast<int32_t>(groups.size());
            const FloatColor expected = Shade(material, alone);
            const FloatColor colour = Shade(material, grouped);
            EXPECT_GT(expected.red, 0.0f);
            EXPECT_EQ(std::memcmp(&colour, &expected, sizeof colour), 0)
                << colour.red << " " << colour.green << " " << colour.blue << " " << colour.alpha << " against "
                << expected.red << " " << expected.green << " " << expected.blue << " " << expected.alpha;
        }
        scene.EndFrameLights();
        for (LightX* light : lights) light->EndFrame();
    }
}

TEST(ShadeSample, CartoonThresholds) {
    SceneX scene;
    auto* light = new FixedLight(scene, "sun", 1.0f, 0.5f, 0.0f);  // the scene owns it
    MaterialX material(scene, "m");
    material.SetStyle(kStyleCartoon);
    // Shadow tone of grey 0.8 by hand: v 0.8, s 0, q 0, t 0.2: f = 0.8 × 0.8 + 0.85 × 0.2.
    const double tone = 0.8 * (0.8 * 0.8 + 0.85 * 0.2);
    struct Case {
        const char* name;
        float dsum;
        double grey;
        double alpha;
    };
    const Case kCases[] = {
        {"middle band keeps the colour", 0.5f, 0.8, 1.0},
        {"at 0.40 the shadow tone", 0.40f, tone, 1.0},
        {"well below, still the tone", 0.1f, tone, 1.0},
        {"half way into the shadow ramp", 0.41f, 0.8 * 0.5 + tone * 0.5, 1.0},
        {"above 0.76 the highlight tone", 0.8f, 0.9, 1.0},
        {"between 0.75 and 0.76, half way", 0.755f, 0.85, 1.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        light->intensity = c.dsum;
        // 1e-4: the blend weights come from float light sums.
        ExpectColor(Shade(material, FacingSample()), c.grey, c.grey, c.grey, c.alpha, 1e-4);
    }
    EXPECT_NEAR(CartoonShadowTone(FloatColor{0.8f, 0.8f, 0.8f, 1.0f}).red, tone, 1e-6);
    EXPECT_NEAR(CartoonShadowTone(FloatColor{0.2f, 0.1f, 0.0f, 0.5f}).red, 0.1, 1e-6);

    float ramp[64 * 3];
    CartoonToneRamp(FloatColor{0.8f, 0.8f, 0.8f, 1.0f}, 64, ramp);
    EXPECT_NEAR(ramp[0], tone, 1e-6);
    EXPECT_NEAR(ramp[40 * 3], 0.8, 1e-6);
    EXPECT_NEAR(ramp[63 * 3], 0.9, 1e-6);
}

TEST(ShadeSample, FresnelBlendsBySetAndAngle) {
    SceneX scene;
    new FixedLight(scene, "sun", 1.0f, 1.0f, 0.0f);  // the scene owns it
    MaterialX material(scene, "m");
    material.SetStyle(kStyleFresnel);
    material.ColorChannel(true)->color = FloatColor{1.0f, 0.0f, 0.0f, 1.0f};
    material.ColorChannel(false)->color = FloatColor{0.0f, 0.0f, 1.0f, 1.0f};
    // Seen from 45 degrees: f = 45 / 90 = 0.5 with a blend of 0.1 (exponent 1) and of 0.
    for (double blend : {0.1, 0.0}) {
        SCOPED_TRACE(blend);
        material.SetFresnelBlend(blend);
        ExpectColor(Shade(material, FacingSample({0, 10, 10})), 0.5, 0, 0.5, 1, 1e-4);
    }
    // Facing the viewer: set 0 alone; along the surface: set 1 alone.
    ExpectColor(Shade(material, FacingSample({0, 0, 10})), 1, 0, 0, 1, 1e-4);
    ExpectColor(Shade(material, FacingSample({0, 10, 1e-9})), 0, 0, 1, 1, 1e-4);
    // Shaded as Standard, only set 0 counts.
    ExpectColor(Shade(material, FacingSample({0, 10, 10}), kStyleStandard), 1, 0, 0, 1, 1e-4);
}

TEST(ShadeSample, UnlitStyles) {
    SceneX scene;
    new FixedLight(scene, "sun", 0.0f, 0.0f, 1.0f);  // the scene owns it: full shadow
    MaterialX material(scene, "m");
    material.SetBaseColor(FloatColor{0.2f, 0.4f, 0.6f, 1.0f});

    material.SetStyle(kStyleAbsolute);
    ExpectColor(Shade(material, FacingSample()), 0.2, 0.4, 0.6, 1);

    material.SetStyle(kStyleWireframe);
    material.SetIgnoreLighting(true);
    ExpectColor(Shade(material, FacingSample()), 0.2, 0.4, 0.6, 1);

    material.SetStyle(kStyleHiddenLine);
    material.SetHiddenFillColor(FloatColor{0.0f, 1.0f, 0.0f, 1.0f});
    ShadingSample fill = FacingSample();
    fill.fragment = -1;
    ExpectColor(Shade(material, fill), 0, 1, 0, 1);

    MaterialX lit(scene, "lit");
    lit.SetStyle(kStyleStandard);
    ExpectColor(Shade(lit, FacingSample()), 0, 0, 0, 1);  // in full shadow, opaque black
}

TEST(ShadeSample, RenderNeedsFollowTheChannels) {
    SceneX scene;
    MaterialX material(scene, "m");
    ShadingSample sample;
    sample.depth = 3;
    sample.secondary = true;
    material.AddRenderNeeds(sample);
    EXPECT_EQ(sample.depth, 0);
    EXPECT_FALSE(sample.secondary);
    EXPECT_EQ(sample.needs, kNeedTexCoords);
    material.SetBumpAmount(0.5);
    material.BumpChannel(true)->NoiseBlock();
    material.AddRenderNeeds(sample);
    EXPECT_EQ(sample.needs, kNeedTexCoords | kNeedTangents | kNeedCornerNormals);
    material.SetStyle(kStyleMatte);
    sample.needs = 0;
    material.AddRenderNeeds(sample);
    EXPECT_EQ(sample.needs, 0u);
}

}  // namespace

// A face's kept channel values serve only the material and lighting they were worked out
// for, and only channels that give the same at every sample are kept; what the lights take
// of them serves only samples of the same fade. A sample shaded through a kept record
// gives the bits of a sample shaded afresh.
TEST(ShadeSample, KeptFaceChannelsServeOnlyTheirMaterial) {
    SceneX scene;
    new FixedLight(scene, "sun", 0.75f, 0.5f, 0.25f);  // the scene owns it
    MaterialX grey(scene, "grey");
    MaterialX red(scene, "red");
    red.SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 0.5f});
    red.SetTransparencyAmount(0.5);
    MaterialX gridded(scene, "gridded");
    gridded.ColorChannel(true)->GridBlock();
    MaterialX cartoon(scene, "cartoon");
    cartoon.SetStyle(kStyleCartoon);
    MaterialX glass(scene, "glass");
    glass.SetBaseColor(FloatColor{0.2f, 0.4f, 0.9f, 1.0f});
    glass.SetTransparencyAmount(0.5);

    struct Step {
        const char* name;
        MaterialX* material;
        int32_t fragment;
        bool keeps;
        double fade = 1.0;
        /// The record holds what the lights take of an earlier sample of this kind, so the
        /// recorded sample goes the short way.
        bool fromTerms = false;
    };
    const Step kSteps[] = {
        {"grey, kept", &grey, 0, true},
        {"grey again, from the record", &grey, 0, true, 1.0, true},
        {"red unlit (a hidden fill fragment) after grey", &red, -1, true},
        {"red lit: its highlight needs the lit values", &red, 0, true},
        {"a grid colour is not kept", &gridded, 0, false},
        {"grey after the grid", &grey, 0, true},
        {"grey faded to half after grey unfaded", &grey, 0, true, 0.5},
        {"grey faded again", &grey, 0, true, 0.5, true},
        {"grey unfaded after grey faded", &grey, 0, true},
        {"cartoon, kept", &cartoon, 0, true},
        {"cartoon again, from the record", &cartoon, 0, true, 1.0, true},
        {"transparent glass, kept", &glass, 0, true},
        {"glass again, from the record", &glass, 0, true, 1.0, true},
    };
    FaceChannelValues kept;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        ShadingSample sample = ObliqueSample(step.fade);
        sample.fragment = step.fragment;
        const FloatColor fresh = Shade(*step.material, sample);
        const MaterialX* before = kept.material;
        if (step.fromTerms) {
            EXPECT_TRUE(kept.termsReady && kept.terms.fade == step.fade);
        }
        sample.faceChannels = &kept;
        const FloatColor got = Shade(*step.material, sample);
        EXPECT_EQ(std::memcmp(&got, &fresh, sizeof got), 0)
            << got.red << " " << got.green << " " << got.blue << " " << got.alpha << " against " << fresh.red << " "
            << fresh.green << " " << fresh.blue << " " << fresh.alpha;
        EXPECT_EQ(kept.material, step.keeps ? step.material : before);
    }
}

// What a face's kept terms give samples under a renderer's light groups is worked out once
// and serves only those groups, those terms and that shadow setting: shaded one at a time
// or as a run through one record while the groups, the material and the fade change, every
// sample gives the bits of a sample shaded afresh.
TEST(ShadeSample, KeptTermsInGroupsFollowTheirGroupsAndMaterial) {
    SceneX scene;
    auto addLight = [&](const char* name, LightType type, double intensity, const FloatColor& colour,
                        const Point3& eye) {
        auto* light = new LightX(scene, name);  // the scene owns it
        light->SetType(type);
        light->SetIntensity(intensity);
        light->SetColor(colour);
        light->SetMode(CameraMode::LookAt);
        light->SetTarget({0, 0, 0});
        light->SetEye(eye);
        light->UpdateLightDirection();
        light->BeginFrame();
        return light;
    };
    LightX* sun = addLight("sun", LightType::Directional, 0.3, {1.0f, 0.9f, 0.7f, 1.0f}, {2, 3, 5});
    LightX* sky = addLight("sky", LightType::Directional, 0.2, {0.4f, 0.5f, 1.0f, 1.0f}, {-4, 1, 3});
    LightX* dim = addLight("dim", LightType::Ambient, 0.1, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 1});
    LightX* warm = addLight("warm", LightType::Ambient, 0.25, {1.0f, 0.5f, 0.2f, 1.0f}, {0, 0, 1});
    scene.BeginFrameLights({sun, sky, dim, warm});
    LightX* const firstSet[] = {sun, dim};
    LightX* const secondSet[] = {sun, sky, warm};
    LightGroup first[] = {LightGroup(firstSet)};
    LightGroup second[] = {LightGroup(secondSet)};
    LightGroup both[] = {LightGroup(secondSet), LightGroup(firstSet)};

    MaterialX grey(scene, "grey");
    grey.SetSpecular(0.5, 0.6);
    MaterialX red(scene, "red");
    red.SetBaseColor(FloatColor{0.9f, 0.2f, 0.1f, 1.0f});

    struct Step {
        const char* name;
        MaterialX* material;
        std::span<LightGroup> groups;
        double fade = 1.0;
        bool noShadows = false;
    };
    const Step kSteps[] = {
        {"grey, first groups", &grey, first},
        {"grey again", &grey, first},
        {"grey, other groups", &grey, second},
        {"red after grey", &red, second},
        {"red, two groups", &red, both},
        {"red without shadows", &red, both, 1.0, true},
        {"red faded", &red, both, 0.5},
        {"grey, first groups again", &grey, first},
    };
    const Point3 normals[] = {{0, 0, 1}, {0.2, 0.1, 1}, {-0.3, 0.4, 0.9}};
    FaceChannelValues kept;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        ShadingSample sample = ObliqueSample(step.fade);
        sample.noShadows = step.noShadows;
        sample.lightGroups = step.groups.data();
        sample.lightGroupCount = static_cast<int32_t>(step.groups.size());
        Point3 points[3], toViewers[3], corners[4];
        FloatColor fresh[3];
        for (int32_t k = 0; k < 3; ++k) {
            points[k] = {0.1 * k, -0.2 * k, 0.0};
            NormalizePoint3Inline(toViewers[k], sample.eye - points[k]);
            ShadingSample alone = sample;
            alone.point = points[k];
            alone.normal = normals[k];
            fresh[k] = Shade(*step.material, alone);
        }
        for (Point3& corner : corners) corner = {0.5, 0.5, 0.0};

        // The record filled or answered one sample at a time, as a renderer's lone samples.
        sample.faceChannels = &kept;
        FloatColor got[3];
        for (int32_t k = 0; k < 3; ++k) {
            sample.point = points[k];
            sample.normal = normals[k];
            if (!step.material->ShadeFromKeptTerms(sample, toViewers[k], got[k])) got[k] = Shade(*step.material, sample);
            EXPECT_EQ(std::memcmp(&got[k], &fresh[k], sizeof got[k]), 0) << "sample " << k;
        }
        // Then as a run.
        ASSERT_TRUE(step.material->KeptTermsLitInGroups(sample));
        ASSERT_EQ(step.material->ShadeKeptTermsInGroups(sample, 3, points, normals, toViewers, corners, corners, got),
                  3);
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(&got[k], &fresh[k], sizeof got[k]), 0) << "run " << k;
    }
    scene.EndFrameLights();
    for (LightX* light : {sun, sky, dim, warm}) light->EndFrame();
}
