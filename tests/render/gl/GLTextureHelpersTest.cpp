// The texture helpers: mipmapped uploads through GLU, empty images, deleting and the texture
// target switch.

#include "render/ImageBuffer.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLTextureHelpers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps a render context for the length of one test. The member is built before the constructor
// body makes a shared context current, and the destructor body runs before the member is
// destroyed, so no context is current on this thread when the render context goes away.
struct CurrentGL {
    CurrentGL() : context(std::make_unique<GLRenderContext>()) { MakeSharedContextCurrent(nullptr); }
    ~CurrentGL() { wglMakeCurrent(nullptr, nullptr); }
    std::unique_ptr<GLRenderContext> context;
};

// Asks about the texture bound to GL_TEXTURE_2D, not about one passed in, so the caller must have
// the right one bound. The width starts at 0, so a level without an image and a query that fails
// both read as 0.
GLint LevelWidth(int level) {
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

}  // namespace

TEST(GLTextureHelpers, UploadBuildsEveryMipmapLevel) {
    CurrentGL gl;
    struct Case {
        const char* name;
        int32_t format;
        int32_t width;
        int32_t height;
    };
    // Sides that are not powers of two are scaled by GLU; the chain ends at 1 × 1.
    const Case cases[] = {{"float 3 x 5", kPixelFloat, 3, 5}, {"bytes 8 x 2", kPixelBytes, 8, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageBuffer image(c.width, c.height, c.format);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) image.SetPixel(x, y, FloatColor{1.0f, 0.5f, 0.25f, 1.0f});
        GLuint texture = 0;
        GenTextures(1, &texture);
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(UploadImageTexture(texture, &image), 0);
        // Reading level 0 here relies on the upload leaving its texture bound. The size that GLU
        // picks is not fixed by the test, only its form: 4 & 3 is 0, while an unscaled 3 & 2 would
        // be 2.
        const GLint base = LevelWidth(0);
        EXPECT_GT(base, 0);
        EXPECT_EQ(base & (base - 1), 0) << "a power of two";
        // Counts levels until one has no width. Widths 8, 4, 2, 1 give a count of 4, so the last
        // level is number 3.
        int levels = 0;
        while (LevelWidth(levels) > 0) ++levels;
        GLint lastHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels - 1, GL_TEXTURE_HEIGHT, &lastHeight);
        EXPECT_EQ(LevelWidth(levels - 1), 1);
        EXPECT_EQ(lastHeight, 1);
        DeleteTextures(1, &texture);
        // The helper sets the deleted name to 0 in the caller's variable, which glDeleteTextures
        // itself does not do.
        EXPECT_EQ(texture, 0u);
    }
}

TEST(GLTextureHelpers, EmptyImagesDeletingAndTargets) {
    CurrentGL gl;
    ImageBuffer empty;
    GLuint texture = 0;
    GenTextures(1, &texture);
    EXPECT_EQ(UploadImageTexture(texture, &empty), 0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), texture) << "bound, without storage";
    EXPECT_EQ(LevelWidth(0), 0);
    EXPECT_EQ(UploadImageTexture(texture, nullptr), -1);
    DeleteTextures(1, &texture);
    GLuint zero = 0;
    DeleteTextures(1, &zero);
    EXPECT_EQ(zero, 0u);

    struct Case {
        int selector;
        bool rectangle, oneD, twoD;
    };
    // Each selector leaves exactly its target on; an unknown one changes nothing.
    const Case cases[] = {{kTexture2D, false, false, true},
                          {kTextureRectangle, true, false, false},
                          {kTexture1D, false, true, false},
                          {3, false, true, false}};
    // The rows share OpenGL state and depend on their order: selector 3 expects the 1D target
    // still on from the row before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        EnableTextureTarget(c.selector);
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_RECTANGLE)), c.rectangle);
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_1D)), c.oneD);
        EXPECT_EQ(bool(glIsEnabled(GL_TEXTURE_2D)), c.twoD);
    }
    DisableTexturing();
    // The 1D target is the one the last row left on, so this check sees a real change.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
}
