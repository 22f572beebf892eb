// The lights panel's ball: which lights light it, drawn into a window-like drawable and read
// back as the window would show it.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLLightingPreview.h"
#include "render/gl/GLRenderContext.h"

#include "scene/BuiltinBevelScene.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rendertest;

namespace {

constexpr int kSide = 64;

/// The lighting camera looking at the ball from the front.
void AimAtTheBall(CameraX& camera) {
    camera.SetMode(CameraMode::LookAt);
    camera.SetEye({0, 0, 5});
    camera.SetTarget({0, 0, 0});
    camera.SetAspect(1.0);
    camera.SetClip(0.1, 100.0);
    camera.SetFieldOfView(40.0);
}

/// The ball of the built-in scene lit by one point light placed at a given index of the scene's
/// lights, drawn and read back (RGBA, first row at the bottom).
std::vector<uint8_t> DrawBall(int pointLightIndex, const char* pngName) {
    GLRenderContext context;  // starts OpenGL
    SceneX scene;
    std::vector<std::unique_ptr<LightX>> lights;
    for (int i = 0; i <= pointLightIndex; ++i) {
        auto light = std::make_unique<LightX>(scene, i == pointLightIndex ? "Point" : "Fill");
        light->SetType(i == pointLightIndex ? LightType::Point : LightType::Ambient);
        light->SetColor(FloatColor{1, 1, 1, 1});
        light->SetIntensity(i == pointLightIndex ? 1.0 : 0.0);
        light->SetMode(CameraMode::LookAt);
        light->SetEye({2, 2, 4});
        light->SetTarget({0, 0, 0});
        lights.push_back(std::move(light));
    }
    CameraX camera(scene, "lighting_cam");
    AimAtTheBall(camera);
    ViewRenderState state;
    state.viewportWidth = state.outputWidth = kSide;
    state.viewportHeight = state.outputHeight = kSide;
    state.clearColor = StateColor{0.05f, 0.05f, 0.1f, 1.0f};

    // A device context of a window, which the layer gives a drawable.
    const HDC dc = reinterpret_cast<HDC>(uintptr_t(0x5150));
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd);
    GLSetDrawableSize(dc, kSide, kSide);
    HGLRC rc = wglCreateContext(dc);
    wglMakeCurrent(dc, rc);
    glViewport(0, 0, kSide, kSide);
    EXPECT_EQ(DrawLightingPreview(scene, state, camera, lights.back().get()), 0);
    glFinish();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    EXPECT_TRUE(GLReadDrawable(dc, pixels.data(), kSide * 4, GLPixelLayout::RgbaBottomUp));
    DeleteLightIconLists();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(rc);
    GLReleaseDrawable(dc);
    std::vector<float> image(pixels.size());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide * 4; ++x)
            image[size_t(kSide - 1 - y) * kSide * 4 + x] = pixels[size_t(y) * kSide * 4 + x] / 255.0f;
    WritePng(OutputFolder() + "/" + pngName, image.data(), kSide, kSide);
    return pixels;
}

int Brightness(const std::vector<uint8_t>& pixels, int x, int y) {
    const uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
    return p[0] + p[1] + p[2];
}

}  // namespace

TEST(GLLightingPreview, PointLightLightsTheBallOnlyAfterIndexZero) {
    const std::vector<uint8_t> first = DrawBall(0, "gl-lighting-preview-0.png");
    ASSERT_NE(FindBuiltinObject("sphere"), nullptr);
    const std::vector<uint8_t> second = DrawBall(1, "gl-lighting-preview-1.png");
    // The ball's centre: with the point light as light 0 only the white global ambient lights
    // OpenGL's default ambient material (0.2 grey; the scene has no material); as light 1 it
    // is lit.
    EXPECT_NEAR(Brightness(first, kSide / 2, kSide / 2), 3 * 51, 6);
    EXPECT_GT(Brightness(second, kSide / 2, kSide / 2), 400);
    // The corner shows the clear colour in both.
    EXPECT_EQ(Brightness(first, 1, 1), Brightness(second, 1, 1));
}

// The renderer's preview as the lights panel shows it: a point light above and to the left
// lights the upper left of the ball (row 0 of the picture is its top), and the corners
// show the panel's dark grey.
TEST(GLLightingPreview, RendererDrawsTheBallTheRightWayUp) {
    SceneX scene;
    LightX fill(scene, "Fill");
    fill.SetType(LightType::Ambient);
    fill.SetIntensity(0.0);
    LightX lamp(scene, "Lamp");
    lamp.SetType(LightType::Point);
    lamp.SetColor(FloatColor{1, 1, 1, 1});
    lamp.SetIntensity(1.0);
    lamp.SetMode(CameraMode::LookAt);
    lamp.SetEye({-3, 3, 3});
    lamp.SetTarget({0, 0, 0});
    CameraX camera(scene, "lighting_cam");
    AimAtTheBall(camera);

    DravSceneRenderer renderer;
    ViewRenderState state;
    DravSceneRenderer::PrepareLightingViewState(state, kSide, kSide);
    state.flattenOnBackground = true;
    ImageBuffer image(kSide, kSide, kPixelFloat);
    ASSERT_EQ(renderer.RenderLightingPreview(image, scene, camera, &lamp, state), 0);
    WritePng(OutputFolder() + "/gl-lighting-preview-renderer.png", reinterpret_cast<const float*>(image.PixelData()),
             kSide, kSide);
    const auto brightness = [&](int x, int y) {
        const FloatColor c = image.GetPixel(x, y);
        return c.red + c.green + c.blue;
    };
    const int quarter = kSide / 4, three = 3 * kSide / 4;
    EXPECT_GT(brightness(quarter + 4, quarter + 4), brightness(three - 4, three - 4) + 0.3f);
    EXPECT_GT(brightness(quarter + 4, quarter + 4), brightness(three - 4, quarter + 4));
    EXPECT_GT(brightness(quarter + 4, quarter + 4), brightness(quarter + 4, three - 4));
    const FloatColor corner = image.GetPixel(0, kSide - 1);
    EXPECT_NEAR(corner.red, 0.2f, 0.01f);
    EXPECT_NEAR(corner.alpha, 1.0f, 1e-4f);
    DeleteLightIconLists();
}
