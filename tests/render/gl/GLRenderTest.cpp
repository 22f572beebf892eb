// The OpenGL draft renderer end to end (Mesa's software driver, off-screen): the fixture
// scene against the software renderer, repeatable depth of field, the spot cone of the
// program, the fixed-function fallback when the program does not link, the multipass
// sub-frames and jitters, and the draft render of the default text scene.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/RenderFrameSource.h"
#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLSLSources.h"
#include "render/gl/GLScenePass.h"
#include "render/gl/GLSharedContexts.h"

#include "managers/DravObjectManager.h"
#include "materials/MaterialX.h"
#include "app/DefaultScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

/// The fixture scene with materials of its own: a red cube on a light grey ground, no
/// specular highlight, so both renderers shade the same diffuse colours.
struct MaterialCubeScene {
    MaterialCubeScene() { fixture.ApplyRedOnGrey(); }
    /// A draft OpenGL render of the fixture's camera view.
    ViewRenderState DraftState(int32_t level, int32_t depthOfField, int32_t motionBlur) const {
        ViewRenderState state = fixture.State(kWidth, kHeight, 1);
        DravSceneRenderer::PrepareDraftRenderState(state, kWidth, kHeight, 1.0);
        state.renderMode = 2;
        state.antiAliasLevel = level;
        state.depthOfFieldPasses = depthOfField;
        state.motionBlurPasses = motionBlur;
        state.unpremultiplyResult = false;
        return state;
    }
    CubeScene fixture;
};

std::unique_ptr<ImageBuffer> Render(DravSceneRenderer& renderer, SceneX& scene, ViewRenderState state) {
    return renderer.RenderSceneToImage(scene, state);
}

const float* Pixels(const ImageBuffer& image) { return reinterpret_cast<const float*>(image.PixelData()); }

bool Covered(const FloatColor& c) { return c.alpha > 0.5f; }

struct Agreement {
    /// Intersection over union of the pixels each picture has inside.
    double iou = 0.0;
    /// Peak signal-to-noise ratio of the colour over the pixels opaque in both, in dB.
    double psnr = 0.0;
};

template <class Inside>
Agreement Compare(const ImageBuffer& reference, const ImageBuffer& image, Inside inside) {
    int32_t both = 0, either = 0, compared = 0;
    double squared = 0.0;
    for (int32_t y = 0; y < reference.GetHeight(); ++y) {
        for (int32_t x = 0; x < reference.GetWidth(); ++x) {
            const FloatColor a = reference.GetPixel(x, y);
            const FloatColor b = image.GetPixel(x, y);
            both += inside(a) && inside(b);
            either += inside(a) || inside(b);
            if (a.alpha < 0.999f || b.alpha < 0.999f) continue;
            squared += (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
                       (a.blue - b.blue) * (a.blue - b.blue);
            compared += 3;
        }
    }
    Agreement result;
    result.iou = either > 0 ? double(both) / either : 0.0;
    result.psnr = compared > 0 && squared > 0.0 ? 10.0 * std::log10(compared / squared) : 99.0;
    return result;
}

/// The fixture's software render with the sun's shadow, at level 2.
std::unique_ptr<ImageBuffer> SoftwareShadowReference(DravSceneRenderer& renderer, MaterialCubeScene& scene) {
    ViewRenderState soft = scene.fixture.State(kWidth, kHeight, 2);
    soft.unpremultiplyResult = false;
    return Render(renderer, scene.fixture.scene, soft);
}

/// Shadowed ground and faces turned from the light: black (the sun is fully dark in shadow
/// and there is no ambient light).
bool Black(const FloatColor& c) { return c.alpha > 0.5f && c.red < 0.05f && c.green < 0.05f && c.blue < 0.05f; }

}  // namespace

TEST(GLRender, DraftMatchesSoftwareRender) {
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    ViewRenderState soft = scene.fixture.State(kWidth, kHeight, 3);
    soft.unpremultiplyResult = false;
    soft.renderShadows = false;
    std::unique_ptr<ImageBuffer> reference = Render(renderer, scene.fixture.scene, soft);
    ViewRenderState draft = scene.DraftState(3, 2, 4);
    draft.renderShadows = false;
    std::unique_ptr<ImageBuffer> gl = Render(renderer, scene.fixture.scene, draft);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(gl, nullptr);
    WritePng(OutputFolder() + "/gl-cube-software.png", Pixels(*reference), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-cube-draft.png", Pixels(*gl), kWidth, kHeight);

    const Agreement agreement = Compare(*reference, *gl, Covered);
    const double iou = agreement.iou;
    const double psnr = agreement.psnr;
    RecordProperty("iou", std::to_string(iou));
    RecordProperty("psnr", std::to_string(psnr));
    EXPECT_GE(iou, 0.98);
    EXPECT_GE(psnr, 25.0);
}

namespace {

/// OpenGL started with the off-screen context current, for the tests that drive the pass
/// objects and the program directly.
struct OffscreenGL {
    OffscreenGL() : context(std::make_unique<GLRenderContext>()) { MakeSharedContextCurrent(nullptr); }
    ~OffscreenGL() { wglMakeCurrent(nullptr, nullptr); }
    std::unique_ptr<GLRenderContext> context;
};

/// Records the frames the passes ask for.
class RecordingFrames : public RenderFrameSource {
public:
    double GetCurrentFrame() override { return frame; }
    void GoToFrame(double t) override {
        frame = t;
        visited.push_back(t);
    }
    double GetFramesPerSecond() override { return 30.0; }
    bool TakeMotionSnapshot() override { return false; }
    double frame = 0.0;
    std::vector<double> visited;
};

}  // namespace

// A draft's anti-aliasing gives a pixel (level - 1) samples: the cube's silhouette against
// the empty background covers its edge pixels in steps of 1 / samples, every step shows
// along the slanted edges, and nothing else does. Level 2 asks for one sample (no smoothing).
// Counts the driver does not give as asked (Mesa's software rasteriser rounds every count up
// to four) are drawn into that many of the driver's samples.
TEST(GLRender, DraftAntiAliasLevelGivesItsSamplesAPixel) {
    MaterialCubeScene scene;
    scene.fixture.ground->SetVisible(false);
    OffscreenGL gl;
    for (const int32_t level : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const int32_t samples = std::max(level - 1, 1);
        ViewRenderState draft = scene.DraftState(level, 1, 1);
        draft.renderShadows = false;
        ImageBuffer image(kWidth, kHeight, kPixelFloat);
        ASSERT_EQ(gl.context->RenderToImage(image, scene.fixture.scene, draft), 0);
        ASSERT_NE(gl.context->mainTarget, nullptr);
        EXPECT_EQ(gl.context->mainTarget->requestedSamples, level - 1);
        WritePng(OutputFolder() + "/gl-draft-level-" + std::to_string(level) + ".png", Pixels(image), kWidth,
                 kHeight);
        std::vector<int32_t> steps(size_t(samples) + 1, 0);
        int32_t offStep = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const double covered = image.GetPixel(x, y).alpha * samples;
                const double step = std::round(covered);
                if (std::fabs(covered - step) > 0.01 || step < 0.0 || step > samples) {
                    ++offStep;
                    continue;
                }
                steps[size_t(step)] += 1;
            }
        EXPECT_EQ(offStep, 0) << "alphas between the steps of " << samples << " samples";
        EXPECT_GT(steps[0], 0);
        EXPECT_GT(steps[size_t(samples)], 0);
        for (int32_t k = 1; k < samples; ++k) EXPECT_GE(steps[size_t(k)], 10) << k << " of " << samples;
    }
}

TEST(GLRender, GLSLProgramIsUsedAndLightZeroLights) {
    // The fixture's only light is a directional light at index 0: the program must light with
    // it (the draft render above matches the software render only then).
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    ViewRenderState draft = scene.DraftState(1, 1, 1);
    draft.renderShadows = false;
    std::unique_ptr<ImageBuffer> image = Render(renderer, scene.fixture.scene, draft);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(GLSL().glslProgram, 0u) << GLDebugOutputText();
    // The cube's top faces the light: lit red, well above what no light would leave (black).
    const FloatColor top = image->GetPixel(kWidth / 2, 42);
    EXPECT_GT(top.red, 0.4f);
    EXPECT_LT(top.green, 0.2f);
}

TEST(GLRender, DepthOfFieldRendersAreBitIdentical) {
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    const ViewRenderState draft = scene.DraftState(1, 3, 1);
    std::unique_ptr<ImageBuffer> first = Render(renderer, scene.fixture.scene, draft);
    std::unique_ptr<ImageBuffer> second = Render(renderer, scene.fixture.scene, draft);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(
        std::memcmp(first->PixelData(), second->PixelData(), size_t(kWidth) * kHeight * 4 * sizeof(float)),
        0);
    // The camera is back where it was.
    EXPECT_EQ(scene.fixture.camera->GetTumbleLeftRight(), 0.0);
}

TEST(GLRender, DepthOfFieldPassesTurnAboutTheSavedView) {
    CubeScene fixture;
    OffscreenGL gl;
    const ViewRenderState state = fixture.State(8, 8, 1);
    fixture.camera->SetTumbleLeftRight(10.0);
    fixture.camera->SetTumbleUpDown(-5.0);
    DepthOfFieldMultiPassGL pass(8, 8, 4, 4, state);
    ViewRenderState working = state;
    pass.Begin(fixture.scene, working);
    double spread = 0.0;
    for (int k = 0; k < 16; ++k) {
        pass.SetUpPass(fixture.scene, working, k % 4, k / 4);
        // A walk that added to the current values would leave this band within a few passes.
        EXPECT_LE(std::fabs(fixture.camera->GetTumbleLeftRight() - 10.0), 0.25);
        EXPECT_LE(std::fabs(fixture.camera->GetTumbleUpDown() + 5.0), 0.25);
        spread = std::max(spread, std::fabs(fixture.camera->GetTumbleLeftRight() - 10.0));
    }
    EXPECT_GT(spread, 0.0);
    pass.End(fixture.scene, working);
    EXPECT_EQ(fixture.camera->GetTumbleLeftRight(), 10.0);
    EXPECT_EQ(fixture.camera->GetTumbleUpDown(), -5.0);
}

TEST(GLRender, PassJittersAndSubFrames) {
    CubeScene fixture;
    OffscreenGL gl;
    ViewRenderState state = fixture.State(8, 8, 3);
    AntiAliasMultiPassGL antiAlias(8, 8, 3, 3, state);
    const double expected[3] = {-0.5, -0.5 + 1.0 / 3.0, -0.5 + 2.0 / 3.0};
    for (int i = 0; i < 3; ++i) {
        antiAlias.SetUpPass(fixture.scene, state, i, 2 - i);
        EXPECT_NEAR(state.jitterX, expected[i], 1e-12);
        EXPECT_NEAR(state.jitterY, expected[2 - i], 1e-12);
    }
    antiAlias.End(fixture.scene, state);
    EXPECT_EQ(state.jitterX, 0.0);

    RecordingFrames frames;
    frames.frame = 10.0;
    state.motionBlurShutter = 0.5;
    state.motionBlurOffset = 0.0;
    MotionBlurMultiPassGL blur(8, 8, 4, 1, state, &frames);
    blur.Begin(fixture.scene, state);
    for (int column = 0; column < 4; ++column) blur.SetUpPass(fixture.scene, state, column, 0);
    blur.End(fixture.scene, state);
    const std::vector<double> expectedFrames = {10.0, 10.125, 10.25, 10.375, 10.0};
    EXPECT_EQ(frames.visited, expectedFrames);
}

TEST(GLRender, SpotConeFallsOffBetweenInnerAndOuterAngle) {
    struct Case {
        double degrees;
        double expected;
    };
    // Inner 20°, outer 30°: full light to 20°, the smooth step's half at 25°, none at 30°.
    const Case cases[] = {{20.0, 1.0}, {25.0, 0.5}, {30.0, 0.0}};
    OffscreenGL gl;
    // Sixty rounds of the three: each read-back must show its own frame, never the one
    // before (Mesa's threaded rasteriser left it there now and then).
    for (int k = 0; k < 60 * 3; ++k) {
        const Case& c = cases[k % 3];
        SCOPED_TRACE(std::to_string(c.degrees) + " round " + std::to_string(k / 3));
        SceneX scene;
        // A small piece of wall across the spot's axis where the view's centre ray meets it (a
        // floor turned upright; either face may look at the light: both sides are lit).
        const double radians = c.degrees * M_PI / 180.0;
        const Point3 point{100.0 * std::tan(radians), 0.0, -100.0};
        ObjectP* floor = CreateFloorPrimitive(scene, "Wall", 2, 2, 0);
        floor->GetLocalTransform().SetRotate({90, 0, 0});
        floor->GetLocalTransform().SetTranslate(point);
        auto* white = new MaterialX(scene, "white");  // the scene owns it
        white->SetBaseColor(FloatColor{1, 1, 1, 1});
        white->SetSpecular(10.0, 0.0);
        const MaterialStack stack = Object::MakeSingleMaterialStack(*white);
        floor->SetMaterialStackAt(0, &stack, true);
        floor->SyncMaterialStacks();
        LightX spot(scene, "Spot");
        spot.SetType(LightType::Spot);
        spot.SetMode(CameraMode::LookAt);
        spot.SetEye({0, 0, 0});
        spot.SetTarget({0, 0, -100});
        spot.SetSpotAngles(20.0, 30.0);
        // Seen from the light, the view's centre ray meets the wall at the angle off axis.
        CameraX camera(scene, "Camera");
        camera.SetMode(CameraMode::LookAt);
        camera.SetEye({0, 0, 0});
        camera.SetTarget(point);
        // A long lens: the rasteriser's snapping of vertices to sub-pixels then moves the
        // centre sample by far less than the tolerance.
        camera.SetLens(3500.0);
        camera.SetAspect(1.0);
        camera.SetClip(1.0, 1000.0);
        ViewRenderState state;
        DravSceneRenderer::PrepareDraftRenderState(state, 3, 3, 1.0);
        state.cameraName.AssignCString("Camera");
        state.renderMode = 2;
        state.renderShadows = false;
        ASSERT_EQ(gl.context->RenderPasses(scene, state), 0);
        // The drawn (half-float) buffer: at level 1 the target draws straight into its texture.
        ASSERT_NE(gl.context->mainTarget, nullptr);
        ASSERT_EQ(gl.context->mainTarget->multisampleFramebuffer, 0u);
        ASSERT_EQ(gl.context->mainTarget->SampleCount(), 0);
        GLfloat pixel[4] = {};
        GLProcs().bindFramebuffer(GL_READ_FRAMEBUFFER, gl.context->mainTarget->framebuffer);
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_FLOAT, pixel);
        GLProcs().bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        // Lambert's cosine of the wall's normal with the light direction divides out.
        EXPECT_NEAR(pixel[0] / std::cos(radians), c.expected, 1e-3);
        EXPECT_NE(GLSL().glslProgram, 0u);
    }
}

TEST(GLRender, ProgramThatDoesNotLinkFallsBackToFixedFunction) {
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    {
        OffscreenGL gl;
        ClearGLDebugOutput();
        // Both compile; the fragment shader calls a function nothing defines.
        UseGLSLProgramFromSources(
            "#version 120\nvoid main() { gl_Position = ftransform(); }\n",
            "#version 120\nvec4 Missing();\nvoid main() { gl_FragColor = Missing(); }\n");
        EXPECT_FALSE(GLSL().glslSupported);
        EXPECT_EQ(GLSL().glslProgram, 0u);
        GLint current = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, 0) << "a program that did not link is not left in use";
        EXPECT_NE(GLDebugOutputText().find("did not link"), std::string::npos) << GLDebugOutputText();
    }
    ViewRenderState draft = scene.DraftState(1, 1, 1);
    draft.renderShadows = false;
    std::unique_ptr<ImageBuffer> image = Render(renderer, scene.fixture.scene, draft);
    GLSL().glslSupported = true;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(GLSL().glslProgram, 0u);
    const FloatColor top = image->GetPixel(kWidth / 2, 42);
    EXPECT_GT(top.red, 0.4f) << "the fixed-function path lights the cube";
    EXPECT_LT(top.green, 0.2f);
}

TEST(GLRender, ShadersPassTheReferenceValidator) {
    const std::filesystem::path folder = std::filesystem::path(OutputFolder()) / "glsl";
    std::filesystem::create_directories(folder);
    struct Case {
        const char* file;
        const char* source;
    };
    const Case cases[] = {{"material.vert", glsl::kVertexShaderSource},
                          {"material.frag", glsl::kFragmentShaderSource}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path path = folder / c.file;
        FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(c.source, out);
        std::fclose(out);
        const std::string command = std::string(TOLB_GLSLANG_VALIDATOR) + " " + path.string() + " > " +
                                    (folder / (std::string(c.file) + ".log")).string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "see " << folder.string();
    }
}

TEST(GLRender, TargetsThatCannotBeMadeFailTheRender) {
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    // Wider than any frame buffer the driver makes.
    ViewRenderState draft = scene.DraftState(1, 1, 1);
    draft.viewportWidth = draft.outputWidth = 32000;
    draft.viewportHeight = draft.outputHeight = 1;
    EXPECT_EQ(Render(renderer, scene.fixture.scene, draft), nullptr);
    // The next render of a sensible size works again.
    EXPECT_NE(Render(renderer, scene.fixture.scene, scene.DraftState(1, 1, 1)), nullptr);
}

TEST(GLRender, PassOrderOfObjects) {
    // Three cubes seen from the origin: A and C at the same distance, B nearer.
    SceneX scene;
    CameraX camera(scene, "Camera");
    std::vector<Object*> drawn;
    const Point3 places[] = {{0, 0, -100}, {0, 0, -50}, {100, 0, 0}};
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        ObjectP* cube = CreateCubePrimitive(scene, names[i], 2, 2, 2);
        cube->GetLocalTransform().SetTranslate(places[i]);
        cube->SetOpacity(0.5);
        drawn.push_back(cube);
    }
    ViewRenderState state;
    state.isFinal = true;
    state.eyePosition = Point3{0, 0, 0};
    std::vector<int32_t> depthFirst, opaque, transparent;
    SortObjectsForPasses(drawn, depthFirst, opaque, transparent, scene, state);
    EXPECT_TRUE(depthFirst.empty());
    EXPECT_EQ(opaque, (std::vector<int32_t>{1, 0, 2})) << "nearest first, equal distances in drawn order";
    EXPECT_EQ(transparent, (std::vector<int32_t>{2, 0, 1})) << "farthest first, equal distances reversed";
    state.shadowDepthPass = true;
    SortObjectsForPasses(drawn, depthFirst, opaque, transparent, scene, state);
    EXPECT_EQ(depthFirst.size(), 3u);
    EXPECT_TRUE(opaque.empty());
    EXPECT_TRUE(transparent.empty());
}

namespace {

/// The default scene with the text "Tolbrane" standing on a floor, seen from the front.
struct TextScene {
    TextScene() {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("Tolbrane", false);
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane", "DejaVu Sans", 72.0);
        if (text == nullptr) return;
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        floor = CreateFloorPrimitive(*scene, "Floor", 2000, 2000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        auto* floorMaterial = new MaterialX(*scene, "floor");  // the scene owns it
        floorMaterial->SetBaseColor(FloatColor{0.35f, 0.45f, 0.6f, 1.0f});
        const MaterialStack floorStack = Object::MakeSingleMaterialStack(*floorMaterial);
        floor->SetMaterialStackAt(0, &floorStack, true);
        floor->SyncMaterialStacks();
        camera = scene->FindCamera("dflt_cam");
        if (camera == nullptr) return;
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
        const double span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
        camera->SetAspect(double(kTextWidth) / kTextHeight);
    }
    ~TextScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }
    static constexpr int32_t kTextWidth = 320;
    static constexpr int32_t kTextHeight = 180;
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    ObjectP* floor = nullptr;
    CameraX* camera = nullptr;
};

}  // namespace

TEST(GLRender, DraftOfTheTextScene) {
    TextScene text;
    ASSERT_NE(text.camera, nullptr);
    constexpr int32_t w = TextScene::kTextWidth, h = TextScene::kTextHeight;
    DravSceneRenderer renderer;
    ViewRenderState soft;
    DravSceneRenderer::PrepareFinalRenderState(soft, w, h, 1.0);
    soft.cameraName.AssignCString("dflt_cam");
    soft.fitFrameAspect = true;
    soft.antiAliasLevel = 2;
    soft.renderShadows = false;
    soft.unpremultiplyResult = false;
    std::unique_ptr<ImageBuffer> reference = renderer.RenderSceneToImage(*text.scene, soft);
    ViewRenderState draft;
    DravSceneRenderer::PrepareDraftRenderState(draft, w, h, 1.0);
    draft.cameraName.AssignCString("dflt_cam");
    draft.outputWidth = w;
    draft.outputHeight = h;
    draft.renderMode = 2;
    draft.fitFrameAspect = true;
    draft.antiAliasLevel = 3;
    draft.renderShadows = true;
    draft.shadowMapSize = 512;
    draft.unpremultiplyResult = false;
    std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*text.scene, draft);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(WritePng(OutputFolder() + "/gl-tolbrane-draft.png", Pixels(*image), w, h));
    WritePng(OutputFolder() + "/gl-tolbrane-software.png", Pixels(*reference), w, h);
    // Where the letters are (light grey over the dark blue floor) differs from the software
    // render by their anti-aliased edges only; at this size edges are a good share of the
    // letters' pixels, so the bound is below the cube's.
    EXPECT_GE(
        Compare(*reference, *image, [](const FloatColor& c) { return c.alpha > 0.5f && c.red > 0.45f; }).iou,
        0.95);
}

// An opaque surface comes out wholly opaque (alpha exactly 1) at every anti-alias level of
// the draft and of the final render: a host compositing the picture lets the layer under it
// through wherever alpha falls a step short. Pixels whose every neighbour within two has some
// alpha lie wholly on the letters or the floor.
TEST(GLRender, OpaqueSurfacesAreWhollyOpaqueAtEveryLevel) {
    TextScene text;
    ASSERT_NE(text.camera, nullptr);
    constexpr int32_t w = TextScene::kTextWidth, h = TextScene::kTextHeight;
    struct Case {
        const char* name;
        bool final;
        int32_t level;
    };
    const Case cases[] = {{"draft-1", false, 1}, {"draft-2", false, 2}, {"draft-3", false, 3},
                          {"draft-5", false, 5}, {"final-1", true, 1},  {"final-2", true, 2},
                          {"final-3", true, 3},  {"final-4", true, 4},  {"final-5", true, 5}};
    DravSceneRenderer renderer;
    GLRenderContext context;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRenderState state;
        if (c.final)
            DravSceneRenderer::PrepareFinalRenderState(state, w, h, 1.0);
        else
            DravSceneRenderer::PrepareDraftRenderState(state, w, h, 1.0);
        state.cameraName.AssignCString("dflt_cam");
        state.outputWidth = w;
        state.outputHeight = h;
        state.renderMode = 2;
        state.fitFrameAspect = true;
        state.antiAliasLevel = c.level;
        state.renderShadows = true;
        state.shadowMapSize = 512;
        state.unpremultiplyResult = false;
        state.clearColor = StateColor{0, 0, 0, 0};
        std::unique_ptr<ImageBuffer> image;
        if (c.final) {
            // As a view's final-quality preview draws it.
            image = std::make_unique<ImageBuffer>(w, h, kPixelFloat);
            ASSERT_EQ(context.RenderToImage(*image, *text.scene, state), 0);
        } else {
            image = renderer.RenderSceneToImage(*text.scene, state);
            ASSERT_NE(image, nullptr);
        }
        WritePng(OutputFolder() + "/gl-opaque-" + c.name + ".png", Pixels(*image), w, h);
        int32_t inner = 0, notOpaque = 0;
        float least = 1.0f, most = 1.0f;
        for (int32_t y = 2; y + 2 < h; ++y)
            for (int32_t x = 2; x + 2 < w; ++x) {
                bool covered = true;
                for (int32_t dy = -2; dy <= 2 && covered; ++dy)
                    for (int32_t dx = -2; dx <= 2 && covered; ++dx) covered = image->GetPixel(x + dx, y + dy).alpha > 0.0f;
                if (!covered) continue;
                ++inner;
                const float a = image->GetPixel(x, y).alpha;
                notOpaque += a != 1.0f;
                least = std::min(least, a);
                most = std::max(most, a);
            }
        ASSERT_GT(inner, w * h / 3);
        EXPECT_EQ(notOpaque, 0) << "of " << inner << "; alphas from " << least << " to " << most;
    }
}

TEST(GLRender, FinalRenderShadowsFollowTheSoftwareRender) {
    // A final-quality OpenGL render (as the views' final preview draws) looks the shadow up in
    // the program; the fixture's light is fully dark in shadow and there is no ambient light,
    // so shadowed ground and faces turned from the light are black in both renderers.
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    std::unique_ptr<ImageBuffer> reference = SoftwareShadowReference(renderer, scene);
    ASSERT_NE(reference, nullptr);
    ImageBuffer image(kWidth, kHeight, kPixelFloat);
    ViewRenderState final = scene.fixture.State(kWidth, kHeight, 2);
    final.renderMode = 2;
    final.clearColor = StateColor{0, 0, 0, 0};
    GLRenderContext context;
    ASSERT_EQ(context.RenderToImage(image, scene.fixture.scene, final), 0);
    WritePng(OutputFolder() + "/gl-cube-final-shadows.png", Pixels(image), kWidth, kHeight);
    WritePng(OutputFolder() + "/gl-cube-software-shadows.png", Pixels(*reference), kWidth, kHeight);
    const Agreement agreement = Compare(*reference, image, Black);
    RecordProperty("shadow-iou", std::to_string(agreement.iou));
    // The program's depth bias (10 scene units) trims the shadow's edge next to the cube.
    EXPECT_GE(agreement.iou, 0.8);
}

// The final picture is read back as floats: the shaded ground's smooth shades are not cut
// to steps of 1/255.
TEST(GLRender, FinalPictureIsReadBackInFloats) {
    MaterialCubeScene scene;
    ImageBuffer image(kWidth, kHeight, kPixelFloat);
    ViewRenderState final = scene.fixture.State(kWidth, kHeight, 1);
    final.renderMode = 2;
    final.renderShadows = false;
    GLRenderContext context;
    ASSERT_EQ(context.RenderToImage(image, scene.fixture.scene, final), 0);
    int32_t covered = 0, between = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor c = image.GetPixel(x, y);
            if (c.alpha < 0.999f) continue;
            ++covered;
            const double steps = c.red * 255.0;
            between += std::fabs(steps - std::round(steps)) > 0.05;
        }
    }
    ASSERT_GT(covered, kWidth * kHeight / 4);
    EXPECT_GT(between, covered / 2) << "of " << covered;
}

// Where frame-buffer objects may not be used, an image render draws once into a device of
// its own instead of failing: the same picture as the single-pass frame-buffer render, the
// right way up, shadows and all.
TEST(GLRender, RenderWithoutFrameBuffersDrawsOnce) {
    MaterialCubeScene scene;
    ViewRenderState state = scene.fixture.State(kWidth, kHeight, 1);
    state.renderMode = 2;
    state.clearColor = StateColor{0, 0, 0, 0};
    GLRenderContext context;
    ImageBuffer framebuffers(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(context.RenderToImage(framebuffers, scene.fixture.scene, state), 0);
    state.useFramebufferObject = false;
    ImageBuffer single(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(context.RenderToImage(single, scene.fixture.scene, state), 0);
    WritePng(OutputFolder() + "/gl-single-pass.png", Pixels(single), kWidth, kHeight);
    const Agreement agreement = Compare(framebuffers, single, Covered);
    EXPECT_GE(agreement.iou, 0.99);
    EXPECT_GE(agreement.psnr, 35.0);
    // And the frame-buffer road still works after it.
    state.useFramebufferObject = true;
    ImageBuffer again(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(context.RenderToImage(again, scene.fixture.scene, state), 0);
    EXPECT_GE(Compare(framebuffers, again, Covered).psnr, 60.0);
}

namespace {

/// Moves the fixture's cube along x by 30 units a frame and the camera up by 10.
class MovingCubeFrames : public RenderFrameSource {
public:
    explicit MovingCubeFrames(CubeScene& fixture) : fixture(fixture) {}
    double GetCurrentFrame() override { return frame; }
    void GoToFrame(double t) override {
        frame = t;
        fixture.cube->GetLocalTransform().SetTranslate({30.0 * t, CubeScene::kCubeSize / 2 + 0.5, 0});
        fixture.camera->SetEye({60, 110 + 10.0 * t, 220});
    }
    double GetFramesPerSecond() override { return 30.0; }
    bool TakeMotionSnapshot() override { return false; }
    bool Animates(const SceneX&) override { return true; }
    CubeScene& fixture;
    double frame = 0.0;
};

/// The leftmost covered column of a row, or -1.
int32_t LeftEdge(const ImageBuffer& image, int32_t row) {
    for (int32_t x = 0; x < image.GetWidth(); ++x)
        if (image.GetPixel(x, row).red > 0.5f && image.GetPixel(x, row).green < 0.3f) return x;
    return -1;
}

}  // namespace

// Motion blur and fields draw each sub-frame with the objects and the camera where the
// animation has them then: the moving cube smears across the motion-blurred picture, and
// the second field (every other row) shows it half a frame on.
TEST(GLRender, SubFramesDrawTheAnimationWhereItIsThen) {
    MaterialCubeScene scene;
    scene.fixture.ground->SetOpacity(0.0);
    MovingCubeFrames frames(scene.fixture);
    frames.GoToFrame(0.0);
    GLRenderContext context;
    context.SetFrameSource(&frames);
    ViewRenderState state = scene.fixture.State(kWidth, kHeight, 1);
    state.renderMode = 2;
    state.renderShadows = false;
    state.clearColor = StateColor{0, 0, 0, 0};
    ImageBuffer still(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(context.RenderToImage(still, scene.fixture.scene, state), 0);

    state.motionBlurPasses = 8;
    state.motionBlurShutter = 1.0;
    state.motionBlurOffset = 0.0;
    ImageBuffer blurred(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(context.RenderToImage(blurred, scene.fixture.scene, state), 0);
    WritePng(OutputFolder() + "/gl-motion-blur.png", Pixels(blurred), kWidth, kHeight);
    EXPECT_EQ(frames.frame, 0.0) << "the render goes back to its frame";
    auto partial = [](const ImageBuffer& image) {
        int32_t count = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) count += image.GetPixel(x, y).alpha > 0.1f && image.GetPixel(x, y).alpha < 0.9f;
        return count;
    };
    EXPECT_GT(partial(blurred), partial(still) + 300) << "the cube smears along its path";

    state.motionBlurPasses = 1;
    state.renderFields = 5;
    ImageBuffer fields(kWidth, kHeight, kPixelFloat);
    ASSERT_EQ(context.RenderToImage(fields, scene.fixture.scene, state), 0);
    WritePng(OutputFolder() + "/gl-fields.png", Pixels(fields), kWidth, kHeight);
    int32_t rows = 0, shifted = 0;
    for (int32_t row = 0; row + 1 < kHeight; row += 2) {
        const int32_t first = LeftEdge(fields, row), second = LeftEdge(fields, row + 1);
        if (first < 0 || second < 0) continue;
        ++rows;
        shifted += second - first >= 2;
    }
    ASSERT_GT(rows, 10);
    EXPECT_GT(shifted, rows * 8 / 10) << "of " << rows;
}

// With the program's shadow lookups switched on for drafts, the draft's shadow is the
// software render's: no stripes of a lit face shadowing itself, the same black area.
TEST(GLRender, DraftShadowsFollowTheSoftwareRender) {
    MaterialCubeScene scene;
    DravSceneRenderer renderer;
    std::unique_ptr<ImageBuffer> reference = SoftwareShadowReference(renderer, scene);
    struct DraftShadowsOn {
        DraftShadowsOn() { GLSL().draftGLShaderShadows = true; }
        ~DraftShadowsOn() { GLSL().draftGLShaderShadows = false; }
    } on;
    ViewRenderState draft = scene.DraftState(3, 1, 1);
    draft.renderShadows = true;
    draft.shadowMapSize = 512;
    std::unique_ptr<ImageBuffer> gl = Render(renderer, scene.fixture.scene, draft);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(gl, nullptr);
    WritePng(OutputFolder() + "/gl-cube-draft-shadows.png", Pixels(*gl), kWidth, kHeight);
    const Agreement agreement = Compare(*reference, *gl, Black);
    RecordProperty("shadow-iou", std::to_string(agreement.iou));
    EXPECT_GE(agreement.iou, 0.9);
}

namespace {

/// Solo as the tracks would answer it: the cube ghosted or left out, the rest shown.
class SoloFrames : public RenderFrameSource {
public:
    SoloFrames(Object& cube, bool ghosted, bool shown) : cube(cube), ghosted(ghosted), shown(shown) {}
    double GetCurrentFrame() override { return 0.0; }
    void GoToFrame(double) override {}
    double GetFramesPerSecond() override { return 30.0; }
    bool TakeMotionSnapshot() override { return false; }
    bool IsObjectShown(Object& object) override { return &object != &cube || shown; }
    bool IsObjectGhosted(Object& object) override { return &object == &cube && ghosted; }
    Object& cube;
    bool ghosted;
    bool shown;
};

}  // namespace

// Solo in the drafts: a cube whose track is not soloed is drawn through the ghost stipple
// (a quarter of its pixels) while another track ghosts, not at all when none does, and
// whole in a final render.
TEST(GLRender, SoloGhostsAndHidesInDrafts) {
    struct Case {
        const char* name;
        bool ghosted;
        bool shown;
        bool final;
        double lowShare, highShare;  // of the cube's pixels without solo
    };
    const Case kCases[] = {
        {"ghosted draft", true, true, false, 0.15, 0.4},
        {"ghosted final", true, true, true, 0.98, 1.02},
        {"left out", false, false, false, 0.0, 0.0},
    };
    MaterialCubeScene scene;
    scene.fixture.ground->SetVisible(false);
    DravSceneRenderer renderer;
    auto covered = [](const ImageBuffer& image) {
        int32_t count = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) count += image.GetPixel(x, y).alpha > 0.5f;
        return count;
    };
    auto render = [&](bool final) {
        ViewRenderState state = final ? scene.fixture.State(kWidth, kHeight, 1) : scene.DraftState(1, 1, 1);
        state.renderMode = 2;
        state.renderShadows = false;
        state.clearColor = StateColor{0, 0, 0, 0};
        auto image = std::make_unique<ImageBuffer>(kWidth, kHeight, kPixelFloat);
        EXPECT_EQ(renderer.RenderWithOpenGL(*image, scene.fixture.scene, state), 0);
        return image;
    };
    const int32_t whole = covered(*render(false));
    ASSERT_GT(whole, 800);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SoloFrames frames(*scene.fixture.cube, c.ghosted, c.shown);
        renderer.SetFrameSource(&frames);
        const std::unique_ptr<ImageBuffer> image = render(c.final);
        renderer.SetFrameSource(nullptr);
        WritePng(OutputFolder() + "/gl-solo-" + std::to_string(&c - kCases) + ".png", Pixels(*image), kWidth, kHeight);
        const double share = double(covered(*image)) / whole;
        EXPECT_GE(share, c.lowShare);
        EXPECT_LE(share, c.highShare);
    }
}

// A context that renders frame after frame keeps its targets and programs: every steady frame
// gives the bits of a first frame made by a fresh context, at every anti-alias level and
// quality.
TEST(GLRender, SteadyFramesGiveTheFirstFramesBits) {
    MaterialCubeScene scene;
    struct Case {
        const char* name;
        int32_t level;
        bool final;
    };
    const Case kCases[] = {{"draft, level 1", 1, false},
                           {"draft, multisampled", 3, false},
                           {"final, accumulated passes", 2, true}};
    const size_t bytes = size_t(kWidth) * kHeight * 4u * sizeof(float);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ViewRenderState state = scene.DraftState(c.level, 1, 1);
        if (c.final) {
            state = scene.fixture.State(kWidth, kHeight, c.level);
            state.renderMode = 2;
        }
        state.renderShadows = false;
        DravSceneRenderer fresh;
        std::unique_ptr<ImageBuffer> reference = Render(fresh, scene.fixture.scene, state);
        ASSERT_NE(reference, nullptr);
        DravSceneRenderer steady;
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            std::unique_ptr<ImageBuffer> image = Render(steady, scene.fixture.scene, state);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(std::memcmp(image->PixelData(), reference->PixelData(), bytes), 0);
        }
    }
}
