// The OpenGL shader settings read by the scene manager ("DraftGLShaders",
// "DraftGLShaderShadows", "GLSLShadowOffset", "ShaderTextureWidth") reach the OpenGL
// drawing: a draft render of the manager's scene changes with each of them.

#include "AppTestSupport.h"

#include "app/ProgramSettings.h"
#include "materials/MaterialX.h"
#include "objects/ObjectP.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLSLProgram.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

class GLShaderSettings : public apptest::NewSceneFixture {
protected:
    void SetUp() override {
        NewSceneFixture::SetUp();
        SceneX& scene = *Manager().GetScene();
        CreateCubePrimitive(scene, "Cube", 100, 100, 100);
        ObjectP* floor = CreateFloorPrimitive(scene, "Floor", 1000, 1000, 0);
        floor->GetLocalTransform().SetTranslate({0, -50.5, 0});
        for (int32_t i = 0; i < scene.LightCount(); ++i)
            if (auto* light = dynamic_cast<LightX*>(scene.GetLight(i)))
                light->SetCastsShadow(light->GetLightType() == LightType::Directional &&
                                      light->IsVisibleWithParents());
        CameraX* camera = scene.FindCamera("dflt_cam");
        ASSERT_NE(camera, nullptr);
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget({0, -20, 0});
        camera->SetEye({-150, 260, 420});
        project = apptest::WriteManagerToMemory(Manager());
    }
    void TearDown() override {
        GetProgramSettings() = ProgramSettings{};
        ApplyProgramSettings();
        AppFixture::TearDown();
    }
    /// Reads the project with the settings lines added, then renders a draft of its scene
    /// through the manager's renderer.
    std::unique_ptr<ImageBuffer> DraftWith(const std::string& lines) {
        std::string text = project;
        text.insert(text.find(" begin SceneX"), lines);
        EXPECT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
        ViewRenderState state;
        DravSceneRenderer::PrepareDraftRenderState(state, kWidth, kHeight, 1.0);
        state.cameraName.AssignCString("dflt_cam");
        state.outputWidth = kWidth;
        state.outputHeight = kHeight;
        state.renderMode = 2;
        state.fitFrameAspect = true;
        state.renderShadows = true;
        state.shadowMapSize = 512;
        state.unpremultiplyResult = false;
        return Manager().GetRenderer().RenderSceneToImage(*Manager().GetScene(), state);
    }
    std::string project;
};

/// Mean difference of the colour channels of two renders.
double Difference(const ImageBuffer& a, const ImageBuffer& b) {
    double sum = 0.0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            sum += std::fabs(p.red - q.red) + std::fabs(p.green - q.green) + std::fabs(p.blue - q.blue);
        }
    return sum / (3.0 * kWidth * kHeight);
}

/// How many pixels are darker in the first render than in the second (by a visible step).
int32_t DarkerPixels(const ImageBuffer& a, const ImageBuffer& b) {
    int32_t count = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            count += (q.red + q.green + q.blue) - (p.red + p.green + p.blue) > 0.12f;
        }
    return count;
}

}  // namespace

TEST_F(GLShaderSettings, EachSettingChangesTheDraft) {
    const std::string shaded = " DraftGLShaders 1\n DraftGLShaderShadows 1\n GLSLShadowOffset 1\n";
    std::unique_ptr<ImageBuffer> withShadows = DraftWith(shaded);
    ASSERT_NE(withShadows, nullptr);
    EXPECT_TRUE(GLSLEnabled(false));
    EXPECT_TRUE(UsesGLShaders(false)) << "texture baking follows the setting";

    std::unique_ptr<ImageBuffer> noShadows = DraftWith(" DraftGLShaders 1\n DraftGLShaderShadows 0\n");
    ASSERT_NE(noShadows, nullptr);
    EXPECT_GT(DarkerPixels(*withShadows, *noShadows), 100) << "the cube's shadow on the floor";
    EXPECT_EQ(DarkerPixels(*noShadows, *withShadows), 0);

    // A larger offset keeps more of the floor next to the cube lit.
    std::unique_ptr<ImageBuffer> offset =
        DraftWith(" DraftGLShaders 1\n DraftGLShaderShadows 1\n GLSLShadowOffset 99\n");
    ASSERT_NE(offset, nullptr);
    EXPECT_FLOAT_EQ(GLSL().glslShadowOffset, 99.0f);
    EXPECT_GT(Difference(*offset, *withShadows), 0.0);
    EXPECT_LT(DarkerPixels(*offset, *noShadows), DarkerPixels(*withShadows, *noShadows));

    std::unique_ptr<ImageBuffer> fixedFunction = DraftWith(" DraftGLShaders 0\n DraftGLShaderShadows 1\n");
    ASSERT_NE(fixedFunction, nullptr);
    EXPECT_FALSE(GLSLEnabled(false));
    EXPECT_FALSE(UsesGLShaders(false));
    EXPECT_EQ(DarkerPixels(*fixedFunction, *noShadows), 0) << "only the program draws shadows";
    EXPECT_GT(Difference(*fixedFunction, *noShadows), 0.001)
        << "per-vertex lighting instead of the program's";
}

// The offset is a distance along the light's rays, so it works for a spot light's map
// (whose texels have no one size) as for a directional one's. It forgives a receiver only
// the surface its own texel holds (its own, shadowing itself): the floor behind the cube,
// which the cube's texels hold, stays in the cube's shadow at any offset, as a floor under
// letters stops a light below it.
TEST_F(GLShaderSettings, SpotLightShadowsStayUnderTheirCastersAtAnyOffset) {
    SceneX& scene = *Manager().GetScene();
    for (int32_t i = 0; i < scene.LightCount(); ++i)
        if (auto* light = dynamic_cast<LightX*>(scene.GetLight(i))) light->SetCastsShadow(false);
    auto* spot = new LightX(scene, "Spot");  // the scene owns it
    spot->SetType(LightType::Spot);
    spot->SetMode(CameraMode::LookAt);
    spot->SetEye({-300, 250, 150});
    spot->SetTarget({0, -50, 0});
    spot->SetSpotAngles(30.0, 45.0);
    spot->SetCastsShadow(true);
    project = apptest::WriteManagerToMemory(Manager());

    const std::string shaded = " DraftGLShaders 1\n DraftGLShaderShadows 1\n";
    std::unique_ptr<ImageBuffer> near = DraftWith(shaded + " GLSLShadowOffset 1\n");
    std::unique_ptr<ImageBuffer> far = DraftWith(shaded + " GLSLShadowOffset 99\n");
    std::unique_ptr<ImageBuffer> none = DraftWith(" DraftGLShaders 1\n DraftGLShaderShadows 0\n");
    ASSERT_TRUE(near && far && none);
    EXPECT_GT(DarkerPixels(*near, *none), 100) << "the cube's shadow on the floor";
    EXPECT_EQ(DarkerPixels(*far, *none), DarkerPixels(*near, *none));
}

// The preview texture size of the settings limits the channel textures baked for OpenGL.
TEST_F(GLShaderSettings, ShaderTextureSizeReachesTheBaking) {
    std::string text = project;
    text.insert(text.find(" begin SceneX"), " ShaderTextureWidth 64\n ShaderTextureHeight 32\n");
    ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
    EXPECT_EQ(RenderSettingsForMaterials().shaderTextureWidth, 64);
    EXPECT_EQ(RenderSettingsForMaterials().shaderTextureHeight, 32);
}
