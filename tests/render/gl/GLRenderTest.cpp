// The OpenGL draft renderer end to end (Mesa's software driver, off-screen): the fixture
// scene against the software renderer, repeatable depth of field, the spot cone of the
// program, the fixed-function fallback when the program does not link, the multipass
// sub-frames and jitters, and the draft render of the default text scene.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLDebugOutput.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLSLSources.h"
#include "render/gl/GLScenePass.h"

#include "managers/DravObjectManager.h"
#include "materials/MaterialX.h"
#include "scene/DefaultScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

/// The fixture scene with materials of its own: a red cube on a light grey ground, no
/// specular highlight, so both renderers shade the same diffuse colours.
struct MaterialCubeScene {
    MaterialCubeScene() {
        auto* red = new MaterialX(fixture.scene, "red");  // the scene owns it
        red->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
        red->SetSpecular(10.0, 0.0);
        auto* grey = new MaterialX(fixture.scene, "grey");
        grey->SetBaseColor(FloatColor{0.8f, 0.8f, 0.8f, 1.0f});
        grey->SetSpecular(10.0, 0.0);
        const MaterialStack redStack = Object::MakeSingleMaterialStack(*red);
        const MaterialStack greyStack = Object::MakeSingleMaterialStack(*grey);
        for (int32_t part = 0; part < Object::kMaxMaterialParts; ++part) {
            fixture.cube->SetMaterialStackAt(part, &redStack, true);
            fixture.ground->SetMaterialStackAt(part, &greyStack, true);
        }
        fixture.cube->SyncMaterialStacks();
        fixture.ground->SyncMaterialStacks();
    }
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

    int32_t both = 0, either = 0;
    double squared = 0.0;
    int32_t compared = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor a = reference->GetPixel(x, y);
            const FloatColor b = gl->GetPixel(x, y);
            both += a.alpha > 0.5f && b.alpha > 0.5f;
            either += a.alpha > 0.5f || b.alpha > 0.5f;
            if (a.alpha < 0.999f || b.alpha < 0.999f) continue;
            squared += (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
                       (a.blue - b.blue) * (a.blue - b.blue);
            compared += 3;
        }
    }
    ASSERT_GT(either, 0);
    const double iou = double(both) / either;
    const double psnr = 10.0 * std::log10(1.0 / (squared / compared));
    RecordProperty("iou", std::to_string(iou));
    RecordProperty("psnr", std::to_string(psnr));
    EXPECT_GE(iou, 0.98);
    EXPECT_GE(psnr, 25.0);
}
