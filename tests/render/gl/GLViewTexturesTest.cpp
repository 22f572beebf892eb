// The alpha checkerboard of the views: its two colours, its squares and its reuse; the
// camera-lock bands with their badge.

#include "../RenderTestSupport.h"

#include "render/ViewRenderState.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLViewOverlays.h"
#include "render/gl/GLViewTextures.h"

#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(GLViewTextures, CheckerboardSquaresColoursAndReuse) {
    auto context = std::make_unique<GLRenderContext>();
    MakeSharedContextCurrent(nullptr);
    struct Case {
        const char* name;
        StateColor color;
        float light;  // red of the light squares
        float dark;   // red of the dark squares
    };
    // A dark colour (brightness below 0.15) gives black and 40/255 grey instead.
    const Case cases[] = {{"grey 0.6", {0.6f, 0.6f, 0.6f, 1.0f}, 0.6f, 0.6f - 40.0f / 255.0f},
                          {"dark 0.1", {0.1f, 0.1f, 0.1f, 1.0f}, 40.0f / 255.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint texture = CheckerTexture(16, 16, c.color);
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(CheckerTexture(16, 16, c.color), texture) << "unchanged size and colour: the same texture";
        std::vector<float> pixels(16 * 16 * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
        auto red = [&](int x, int y) { return pixels[size_t(y * 16 + x) * 4]; };
        EXPECT_NEAR(red(0, 0), c.light, 1e-6);
        EXPECT_NEAR(red(8, 0), c.dark, 1e-6) << "(8, 0) is dark";
        EXPECT_NEAR(red(8, 8), c.light, 1e-6) << "(8, 8) is light";
        EXPECT_EQ(pixels[3], 1.0f);
    }
    DeleteSharedViewTextures();
    wglMakeCurrent(nullptr, nullptr);
}

// The pixel overlays of a view whose camera is locked: red bands along the four edges,
// tinting what is behind them, with the badge in the top and bottom bands; nothing in the
// middle, and nothing at all while the camera is free.
TEST(GLViewTextures, CameraLockBandsFrameTheLockedView) {
    auto context = std::make_unique<GLRenderContext>();
    MakeSharedContextCurrent(nullptr);
    ASSERT_NE(GLProcs().genFramebuffers, nullptr);
    constexpr int kWidth = 320, kHeight = 120;
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLProcs().genFramebuffers(1, &framebuffer);
    GLProcs().bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLProcs().framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glViewport(0, 0, kWidth, kHeight);

    SceneX scene;
    std::vector<float> pixels(size_t(kWidth) * kHeight * 4);
    auto draw = [&](bool locked) {
        ViewRenderState state;
        state.viewportWidth = kWidth;
        state.viewportHeight = kHeight;
        state.viewRender = true;
        state.cameraLocked = locked;
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawPixelOverlays(scene, state);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, pixels.data());
    };
    // Rows from the bottom, as OpenGL reads them.
    auto at = [&](int x, int y) { return pixels.data() + (size_t(y) * kWidth + x) * 4; };

    draw(false);
    EXPECT_EQ(at(5, 60)[1], 1.0f) << "a free camera has no bands";
    draw(true);
    std::vector<float> topDown(pixels.size());
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(at(0, kHeight - 1 - y), kWidth * 4, topDown.data() + size_t(y) * kWidth * 4);
    rendertest::WritePng(rendertest::OutputFolder() + "/camera-lock-bands.png", topDown.data(), kWidth, kHeight);

    struct Probe {
        const char* where;
        int x, y;
        bool tinted;
    };
    const Probe probes[] = {{"left band", 5, 60, true},       {"right band", kWidth - 5, 60, true},
                            {"bottom band", 20, 10, true},    {"top band", 20, kHeight - 8, true},
                            {"middle", kWidth / 2, 60, false}, {"just inside the bands", 30, 60, false}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.where);
        const float* c = at(p.x, p.y);
        EXPECT_EQ(c[0], 1.0f);
        if (p.tinted) {
            EXPECT_NEAR(c[1], 0.9f, 0.01f) << "white under red at 0.1";
        } else {
            EXPECT_EQ(c[1], 1.0f);
        }
    }
    // The badge is centred in both bands: its deep red plate, darker than any tint.
    for (const int y : {1 + 13, kHeight - 14}) {
        SCOPED_TRACE(y);
        const float* c = at(kWidth / 2 - 62, y);
        EXPECT_LT(c[1], 0.3f);
        EXPECT_GT(c[0], c[1] + 0.2f);
    }

    GLProcs().bindFramebuffer(GL_FRAMEBUFFER, 0);
    GLProcs().deleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
    DeleteSharedViewTextures();
    wglMakeCurrent(nullptr, nullptr);
}
