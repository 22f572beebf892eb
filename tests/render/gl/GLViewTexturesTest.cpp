// The alpha checkerboard of the views: its two colours, its squares and its reuse.

#include "render/ViewRenderState.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLViewTextures.h"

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
