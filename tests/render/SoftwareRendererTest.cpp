// The software renderer end to end on the fixture scene: the picture, shadows against
// their analytic projection, motion blur against separate renders, occlusion, determinism
// and bad settings.

#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/SoftwareRenderer.h"

#include "scene/Progress.h"
#include "foundation/Failure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace rendertest;

namespace {

// Renders the fixture in one direct call, with no sub-frames. The target made from the image
// writes into the image's own pixels, so callers read them there afterwards. Returns the
// renderer's code unchanged: 0 for a finished picture, -1 for a stopped one.
int Render(CubeScene& fixture, const ViewRenderState& state, TestImage& image) {
    RenderTarget target = image.Target();
    return SoftwareRenderScene(target, fixture.scene, state, fixture.shader, nullptr);
}

}  // namespace

TEST(SoftwareRender, FixturePicture) {
    CubeScene fixture;
    TestImage image(320, 240);
    ASSERT_EQ(Render(fixture, fixture.State(), image), 0);
    ASSERT_TRUE(WritePng(OutputFolder() + "/cube-fixture.png", image.pixels.data(), 320, 240));
    // The cube's top faces the light and is lit red; the pixel above it is the ground.
    const float* top = image.At(160, 80);
    // Red well above green tells the lit cube top from a neutral grey or white surface, where the
    // two channels would be equal.
    EXPECT_GT(top[0], 0.5f);
    EXPECT_LT(top[1], 0.2f);
}

// Every ground pixel whose neighbourhood sees only the ground is in shadow exactly when
// the segment from its ground point toward the light meets the cube.
TEST(SoftwareRender, ShadowMatchesAnalyticProjection) {
    CubeScene fixture;
    TestImage image(320, 240);
    ASSERT_EQ(Render(fixture, fixture.State(), image), 0);
    const std::vector<Point3> ground = WorldTriangles({fixture.ground});
    const std::vector<Point3> cube = WorldTriangles({fixture.cube});
    // The joined list lets one nearest-hit query decide whether the cube covers the ground at a
    // pixel.
    std::vector<Point3> all = ground;
    all.insert(all.end(), cube.begin(), cube.end());
    const Point3 eye = fixture.camera->GetWorldMatrix().Translation();
    // Unit vector toward the light, so its dot product with a normal is the cosine directly. The
    // length is √60800, about 246.6, which makes the y component about 0.811. It has to agree with
    // the direction of the fixture's light, or the projected shadow falls elsewhere.
    const Point3 toLight = Point3{-120, 200, 80} * (1.0 / std::sqrt(120.0 * 120 + 200 * 200 + 80 * 80));

    // Which pixels see the ground first.
    std::vector<double> groundAt(320 * 240, -1.0);
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const Point3 d = ViewRayDirection(*fixture.camera, 320, 240, x, y);
            const double tg = NearestTriangle(ground, eye, d);
            // Exact equality works because the ground triangles are in both lists: with no cube
            // triangle nearer, both queries find the same triangle at the same distance. Pixels
            // that see the cube first, or nothing, keep -1.
            if (tg > 0.0 && NearestTriangle(all, eye, d) == tg) groundAt[static_cast<size_t>(y) * 320 + x] = tg;
        }
    }
    int compared = 0, agreed = 0, shadowed = 0;
    // Both loops leave out the outermost pixels so that the 3×3 neighbourhood stays inside the
    // array; at y = 0 the row y - 1 would turn into a huge size_t index.
    for (int32_t y = 1; y < 239; ++y) {
        for (int32_t x = 1; x < 319; ++x) {
            bool groundOnly = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) groundOnly = groundOnly && groundAt[static_cast<size_t>(y + dy) * 320 + x + dx] > 0.0;
            // Pixels beside the cube's outline or the ground's edge can blend two surfaces, so
            // their brightness says nothing certain about shadow.
            if (!groundOnly) continue;
            const Point3 d = ViewRayDirection(*fixture.camera, 320, 240, x, y);
            const Point3 point = eye + d * NearestTriangle(ground, eye, d);
            // Only the cube's triangles are tested, so the ground the point lies on cannot count
            // as its own blocker.
            const bool expected = NearestTriangle(cube, point, toLight, 1e-3) > 0.0;
            // Lit ground is 0.8 × (0.15 + Lambert); shadowed ground 0.8 × 0.15.
            const bool rendered = image.At(x, y)[0] < 0.8f * (0.15f + 0.5f * Dot(toLight, {0, 1, 0}));
            ++compared;
            // The bools add as 0 or 1, so a pixel counts as agreeing both when lit as expected and
            // when shadowed as expected.
            agreed += expected == rendered;
            shadowed += expected;
        }
    }
    // These minimums come first because a share alone proves nothing: with no pixels compared, 0
    // >= 0 would pass. The picture has 318 × 238 = 75684 inner pixels to draw from.
    ASSERT_GT(compared, 20000);
    ASSERT_GT(shadowed, 500) << "the fixture should cast a visible shadow";
    // Up to 5% may disagree, which leaves room for the soft or stepped border of a shadow map,
    // where the exact projection is sharp.
    EXPECT_GE(agreed, 0.95 * compared) << agreed << " of " << compared;
}

TEST(SoftwareRender, MotionBlurIsTheAverageOfItsSubFrames) {
    CubeScene fixture;
    MovingFrames frames;
    // The mover holds the cube's starting translation, so positions at later times are worked out
    // from the start and not from wherever the cube was last put.
    frames.movers.push_back({fixture.cube, fixture.cube->GetLocalTransform().GetTranslate(), {40, 0, 0}});
    DravSceneRenderer renderer;
    renderer.SetFrameSource(&frames);
    renderer.SetFragmentShader(&fixture.shader);

    ViewRenderState state = fixture.State(160, 120, 2);
    // Four passes over a shutter of half a frame are 0.5 / 4 = 0.125 apart, which gives the times
    // 0, 0.125, 0.25 and 0.375 used below. The closing time 0.5 is not sampled.
    state.motionBlurPasses = 4;
    state.motionBlurShutter = 0.5;
    TestImage blurred(160, 120);
    RenderTarget target = blurred.Target();
    ASSERT_EQ(renderer.SoftwareRenderWithMotionBlur(target, fixture.scene, state), 0);
    EXPECT_EQ(frames.GetCurrentFrame(), 0.0) << "the render puts the frame back";

    // Summed in double so that rounding in the reference stays far below the 1e-6 tolerance.
    std::vector<double> sum(blurred.pixels.size(), 0.0);
    for (const double t : {0.0, 0.125, 0.25, 0.375}) {
        // The frame source moves the cube before the single render, which takes the scene as it
        // stands.
        frames.GoToFrame(t);
        ViewRenderState single = fixture.State(160, 120, 2);
        TestImage image(160, 120);
        ASSERT_EQ(Render(fixture, single, image), 0);
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += image.pixels[i];
    }
    double worst = 0.0;
    // The average is clamped after dividing: a channel sum of 4.8 gives 1.2 and is compared as
    // 1.0. The largest single difference counts, so one wrong pixel cannot hide among many right
    // ones.
    for (size_t i = 0; i < sum.size(); ++i)
        worst = std::max(worst, std::fabs(std::min(sum[i] / 4.0, 1.0) - blurred.pixels[i]));
    EXPECT_LE(worst, 1e-6);
    WritePng(OutputFolder() + "/motion-blur.png", blurred.pixels.data(), 160, 120);
}

TEST(SoftwareRender, ObjectsOwnSubFrameTransformsBlurWithoutAnAnimation) {
    // No frame source: only the cube's own sub-frame transforms move it.
    CubeScene fixture;
    // A copy, so the cube's rotation and scale carry over into each sub-frame and only the
    // translation changes.
    const NodeTransform base = fixture.cube->GetLocalTransform();
    const Point3 start = fixture.cube->GetLocalTransform().GetTranslate();
    std::vector<NodeTransform> subFrames;
    // One transform for each of the four passes set below, so each pass has its own position and
    // the plain average of four renders is the right reference.
    for (const double dx : {0.0, 12.0, 24.0, 36.0}) {
        NodeTransform moved = base;
        moved.SetTranslate(start + Point3{dx, 0, 0});
        subFrames.push_back(moved);
    }
    fixture.cube->SetSubFrameTransforms(subFrames);
    DravSceneRenderer renderer;
    renderer.SetFragmentShader(&fixture.shader);

    ViewRenderState state = fixture.State(160, 120, 2);
    state.motionBlurPasses = 4;
    state.motionBlurShutter = 0.5;
    TestImage blurred(160, 120);
    RenderTarget target = blurred.Target();
    ASSERT_EQ(renderer.SoftwareRenderWithMotionBlur(target, fixture.scene, state), 0);
    // Exact comparison is meant: the original transform has to be put back, not recomputed to
    // something near it.
    EXPECT_EQ(fixture.cube->GetLocalTransform().GetTranslate().x, start.x)
        << "the render leaves the cube at the frame itself";

    std::vector<double> sum(blurred.pixels.size(), 0.0);
    for (const NodeTransform& transform : subFrames) {
        // Assigns through the returned reference, which places the cube for this one render.
        fixture.cube->GetLocalTransform() = transform;
        ViewRenderState single = fixture.State(160, 120, 2);
        TestImage image(160, 120);
        ASSERT_EQ(Render(fixture, single, image), 0);
        for (size_t i = 0; i < sum.size(); ++i) sum[i] += image.pixels[i];
    }
    double worst = 0.0, spread = 0.0;
    for (size_t i = 0; i < sum.size(); ++i) {
        worst = std::max(worst, std::fabs(std::min(sum[i] / 4.0, 1.0) - blurred.pixels[i]));
        spread = std::max(spread, std::fabs(sum[i] / 4.0 - std::floor(sum[i] / 4.0)));
    }
    EXPECT_LE(worst, 1e-6);
    EXPECT_GT(spread, 0.1) << "the sub-frames differ, so the blur shows partial coverage";
    WritePng(OutputFolder() + "/motion-blur-own-subframes.png", blurred.pixels.data(), 160, 120);
}

TEST(SoftwareRender, HemisphereOcclusionDarkensCorners) {
    CubeScene fixture;
    // With lighting and shadows off and the ground pure white, a ground pixel's value is its
    // occlusion factor alone, so any darkening comes from the occlusion rays.
    fixture.shader.unlit = true;
    fixture.shader.colours[fixture.ground] = {1, 1, 1, 1};
    ViewRenderState state = fixture.State(160, 120, 1);
    state.occlusionMode = 3;
    state.occlusionRayCount = 64;
    state.occlusionDistance = 60.0;
    state.renderShadows = false;
    TestImage image(160, 120);
    ASSERT_EQ(Render(fixture, state, image), 0);
    WritePng(OutputFolder() + "/occlusion.png", image.pixels.data(), 160, 120);

    // The ground just in front of the cube's base against the open ground far from it.
    const Point3 eye = fixture.camera->GetWorldMatrix().Translation();
    const std::vector<Point3> cube = WorldTriangles({fixture.cube});
    // Each value starts at the wrong end of its range. If no pixel fell into one of the two zones,
    // nearCorner would stay 1 or open would stay 0, and the checks at the end would fail rather
    // than pass unnoticed.
    double nearCorner = 1.0, open = 0.0;
    for (int32_t y = 0; y < 120; ++y) {
        for (int32_t x = 0; x < 160; ++x) {
            const Point3 d = ViewRayDirection(*fixture.camera, 160, 120, x, y);
            // Near-horizontal rays are skipped because the next step divides by d.y, and rays that
            // hit the cube because they show no ground.
            if (std::fabs(d.y) < 1e-9 || NearestTriangle(cube, eye, d) > 0.0) continue;
            // Solves eye.y + t × d.y = 0 for the ground plane y = 0. An eye at height 120 with d.y
            // = -0.5 gives t = 240; a zero or negative t means the plane is not ahead of the eye.
            const double t = -eye.y / d.y;
            if (t <= 0.0) continue;
            const Point3 p = eye + d * t;
            if (std::fabs(p.x) > 150 || std::fabs(p.z) > 150) continue;
            const double r = std::sqrt(p.x * p.x + p.z * p.z);
            const float value = image.At(x, y)[0];
            // Distance is measured from the vertical axis through the origin. The darkest pixel
            // within 32 stands for the corner, the brightest beyond 120 for open ground; the band
            // between is ignored.
            if (r < 32.0) nearCorner = std::min<double>(nearCorner, value);
            if (r > 120.0) open = std::max<double>(open, value);
        }
    }
    EXPECT_LT(nearCorner, open - 0.1);
    EXPECT_GT(open, 0.95);
}

TEST(SoftwareRender, RendersAreBitIdentical) {
    CubeScene fixture;
    ViewRenderState state = fixture.State(160, 120, 3);
    TestImage first(160, 120), second(160, 120);
    ASSERT_EQ(Render(fixture, state, first), 0);
    ASSERT_EQ(Render(fixture, state, second), 0);
    // Comparing bytes is stricter than comparing values: even 0.0 against -0.0 would count as a
    // difference.
    EXPECT_EQ(std::memcmp(first.pixels.data(), second.pixels.data(), first.pixels.size() * sizeof(float)), 0);
}

TEST(SoftwareRender, BadSettingsGiveAnErrorOrAClampedRender) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The change is a plain function pointer, so the lambdas in the table cannot capture anything
    // and reach the scene and settings only through their parameters.
    struct Case {
        const char* name;
        void (*change)(CubeScene&, ViewRenderState&);
        bool renders;
    };
    const Case cases[] = {
        {"anti-alias 0", [](CubeScene&, ViewRenderState& s) { s.antiAliasLevel = 0; }, true},
        {"anti-alias 100", [](CubeScene&, ViewRenderState& s) { s.antiAliasLevel = 100; }, true},
        {"empty view", [](CubeScene&, ViewRenderState& s) { s.viewportWidth = s.viewportHeight = 0; }, false},
        {"NaN view size", [](CubeScene&, ViewRenderState& s) { s.viewportWidth = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"unknown camera, no camera", [](CubeScene& f, ViewRenderState&) { f.camera.reset(); }, false},
        {"camera inside the cube",
         [](CubeScene& f, ViewRenderState&) {
             f.camera->SetEye({0, 20, 0});
             f.camera->SetTarget({0, 20, -100});
         },
         true},
        {"NaN transform", [](CubeScene& f, ViewRenderState&) {
             f.cube->GetLocalTransform().SetTranslate({std::numeric_limits<double>::quiet_NaN(), 0, 0});
         }, true},
        {"negative shadow map", [](CubeScene&, ViewRenderState& s) { s.shadowMapSize = -5; }, true},
    };
    (void)nan;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, since the changes are destructive: one removes the camera,
        // another puts a NaN into the cube's transform.
        CubeScene fixture;
        ViewRenderState state = fixture.State(64, 48, 2);
        c.change(fixture, state);
        TestImage image(64, 48);
        // Only success or failure is compared. Any nonzero code satisfies a case that should not
        // render, and the pixels of those that do are not examined.
        EXPECT_EQ(Render(fixture, state, image) == 0, c.renders);
    }
}

TEST(SoftwareRender, AbortStopsTheRender) {
    CubeScene fixture;
    SetProgressCallback([](void*, int32_t, int32_t) { return 0; }, nullptr);
    ViewRenderState state = fixture.State(64, 48, 1);
    TestImage image(64, 48);
    RenderTarget target = image.Target();
    // The render clears the abort flag as it starts; a callback that asks to stop makes the
    // next report answer the abort.
    struct Stopper {
        static int Stop(void*, int32_t, int32_t) {
            SetProgressStatus(1, 0);
            return 1;
        }
    };
    SetProgressCallback(&Stopper::Stop, nullptr);
    // EXPECT and not ASSERT, so that a failure still reaches the lines below that take the
    // callback out and clear the status; both are global and would otherwise carry over into later
    // tests.
    EXPECT_EQ(SoftwareRenderScene(target, fixture.scene, state, fixture.shader, nullptr), -1);
    SetProgressCallback(nullptr, nullptr);
    SetProgressStatus(0, 0);
    EXPECT_EQ(fixture.light->GetShadowImage(), nullptr) << "shadow images are detached after an abort";
}

// A failure while the second light's shadow image is made unwinds the frame: the first
// light, whose image is freed on the way out, must not keep it.
TEST(SoftwareRender, FailureDetachesEveryShadowImage) {
    // Counts the calls to PrepareObjects and fails on the chosen one before the base class does
    // its work. With failAt at 2 the first shadow pass completes, so there is already an image to
    // detach when the second pass throws.
    struct FailingShader : FlatShader {
        void PrepareObjects(Object* const* objects, int32_t count) override {
            if (++calls == failAt) RaiseFailure();
            FlatShader::PrepareObjects(objects, count);
        }
        int calls = 0;
        int failAt = 2;
    };
    CubeScene fixture;
    LightX second(fixture.scene, "Second sun");
    second.SetType(LightType::Directional);
    second.SetMode(CameraMode::LookAt);
    second.SetEye({100, 200, -60});
    second.SetTarget({0, 0, 0});
    second.SetCastsShadow(true);
    FailingShader shader;
    // The colours are keyed by object pointer, so the copy works only with the same fixture's
    // objects.
    shader.colours = fixture.shader.colours;
    shader.scene = &fixture.scene;
    TestImage image(64, 48);
    RenderTarget target = image.Target();
    EXPECT_THROW(SoftwareRenderScene(target, fixture.scene, fixture.State(64, 48, 1), shader, nullptr), SystemFailure);
    // The count goes up before the failure is raised, so 2 also shows that nothing prepared
    // objects again while the frame unwound.
    EXPECT_EQ(shader.calls, 2) << "the first shadow pass ran, the second failed";
    EXPECT_EQ(fixture.light->GetShadowImage(), nullptr);
    EXPECT_EQ(second.GetShadowImage(), nullptr);
}

// Lights keep their world matrices only for the frame: a light moved after a render lights
// from where it now stands.
TEST(SoftwareRender, LightsReadTheirPlaceAfreshAfterTheFrame) {
    CubeScene fixture;
    LightX lamp(fixture.scene, "Lamp");
    lamp.SetType(LightType::Point);
    // Straight above the origin, so the direction to the lamp matches the normal (0, 1, 0) and the
    // cosine is 1. After the move to (100, 0, 0) it is at right angles to that normal and the
    // cosine is 0; a matrix left over from the render would still give 1.
    lamp.GetLocalTransform().SetTranslate({0, 100, 0});
    TestImage image(32, 24);
    RenderTarget target = image.Target();
    ASSERT_EQ(SoftwareRenderScene(target, fixture.scene, fixture.State(32, 24, 1), fixture.shader, nullptr), 0);
    EXPECT_NEAR(lamp.IntensityAt({0, 0, 0}, {0, 1, 0}), 1.0f, 1e-6);
    lamp.GetLocalTransform().SetTranslate({100, 0, 0});
    EXPECT_NEAR(lamp.IntensityAt({0, 0, 0}, {0, 1, 0}), 0.0f, 1e-6) << "the lamp now stands beside the point";
}

// A frame after another of the same scene takes over the shadow passes the first one left
// when its lights see the same; whatever changed between the two frames, the second must be
// the frame a render of the changed scene alone gives, bit for bit, and differ from the
// first where the change shows.
TEST(SoftwareRender, FrameAfterAChangeIsTheChangedSceneRenderedAlone) {
    struct Case {
        const char* name;
        void (*change)(CubeScene&, ViewRenderState&);
    };
    const Case cases[] = {
        {"nothing changed", [](CubeScene&, ViewRenderState&) {}},
        {"cube moved", [](CubeScene& f, ViewRenderState&) { f.cube->GetLocalTransform().SetTranslate({30, 20.5, 10}); }},
        {"cube turned", [](CubeScene& f, ViewRenderState&) { f.cube->GetLocalTransform().SetRotate({0, 50, 0}); }},
        {"cube hidden", [](CubeScene& f, ViewRenderState&) { f.cube->SetVisible(false); }},
        {"light moved", [](CubeScene& f, ViewRenderState&) { f.light->SetEye({-60, 200, 140}); }},
        {"light softer", [](CubeScene& f, ViewRenderState&) { f.light->SetShadowSoftness(4); }},
        {"camera moved", [](CubeScene& f, ViewRenderState&) { f.camera->SetEye({-40, 120, 230}); }},
        {"smaller shadow map", [](CubeScene&, ViewRenderState& s) { s.shadowMapSize = 200; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CubeScene fixture;
        ViewRenderState state = fixture.State(96, 72, 1);
        state.shadowMapSize = 256;
        TestImage first(96, 72), second(96, 72), alone(96, 72);
        ASSERT_EQ(Render(fixture, state, first), 0);
        // Applied to the scene already rendered once, so the second render meets whatever the
        // first left behind. The fresh scene below gets the same change before its only render and
        // has nothing to reuse.
        c.change(fixture, state);
        ASSERT_EQ(Render(fixture, state, second), 0);

        CubeScene fresh;
        ViewRenderState freshState = fresh.State(96, 72, 1);
        freshState.shadowMapSize = 256;
        c.change(fresh, freshState);
        ASSERT_EQ(Render(fresh, freshState, alone), 0);
        EXPECT_EQ(std::memcmp(second.pixels.data(), alone.pixels.data(), alone.pixels.size() * sizeof(float)), 0);
        const bool same = std::memcmp(first.pixels.data(), second.pixels.data(), first.pixels.size() * sizeof(float)) == 0;
        // Checks both directions: the unchanged case must repeat the first picture, and each other
        // case must alter it, so a change with no visible effect fails too. The name is the key
        // here, so renaming that entry breaks the check.
        EXPECT_EQ(same, std::strcmp(c.name, "nothing changed") == 0);
    }
}

// A frame stopped in the middle of a light's shadow pass leaves nothing half rendered for the
// frame after it, which is the frame rendered alone.
TEST(SoftwareRender, FrameAfterAStoppedOneIsRenderedWhole) {
    struct Stopper {
        static int StopAtThird(void* data, int32_t, int32_t) {
            // The data pointer carries the test's counter. The stop is asked for through the
            // status alone, as the callback returns 0, and it is set once, on exactly the third
            // report.
            if (++*static_cast<int*>(data) == 3) SetProgressStatus(1, 0);
            return 0;
        }
    };
    CubeScene fixture;
    ViewRenderState state = fixture.State(96, 72, 1);
    state.shadowMapSize = 256;
    TestImage stopped(96, 72), after(96, 72), alone(96, 72);
    // The first report starts the frame, the next ones come from the shadow pass's rows.
    int calls = 0;
    SetProgressCallback(&Stopper::StopAtThird, &calls);
    // EXPECT lets the test go on to remove the callback even on failure; it holds the address of
    // the local counter, which is gone once the test returns.
    EXPECT_EQ(Render(fixture, state, stopped), -1);
    SetProgressCallback(nullptr, nullptr);
    SetProgressStatus(0, 0);
    // Exactly three reports means the render made no further one after the stop was requested.
    EXPECT_EQ(calls, 3);
    // Same scene and settings as the stopped render, so a partly filled shadow image taken over
    // from it would show up as a difference from the fresh scene's picture.
    ASSERT_EQ(Render(fixture, state, after), 0);

    CubeScene fresh;
    ViewRenderState freshState = fresh.State(96, 72, 1);
    freshState.shadowMapSize = 256;
    ASSERT_EQ(Render(fresh, freshState, alone), 0);
    EXPECT_EQ(std::memcmp(after.pixels.data(), alone.pixels.data(), alone.pixels.size() * sizeof(float)), 0);
}
