// The WGL calls over EGL: contexts, sharing, drawables with read-back and present hooks, and
// what is reported as missing (pbuffers, bitmap contexts).

#include "platform/gl/WGL.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Device contexts are only keys to the layer; these stand for two windows' device contexts.
HDC FakeDC(uintptr_t n) { return reinterpret_cast<HDC>(n * 16); }

// Describes the double-buffered RGBA window format used by the drawable tests. The 8 alpha bits
// let an alpha of 1 read back as 255.
PIXELFORMATDESCRIPTOR WindowFormat() {
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    return pfd;
}

// Top half red, bottom half blue (in OpenGL's coordinates: rows 0..h/2-1 are the bottom).
void DrawRedOverBlue(int width, int height) {
    // glClear obeys the scissor box, so a box left on by earlier drawing would keep blue from
    // filling the whole drawable.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The red box starts at row height / 2 and takes the remaining rows, so an odd height is still
    // covered: height 4 gives rows 2 and 3, height 5 gives rows 2 to 4.
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

TEST(WGLLayer, OffscreenContextIsCompatibilityProfileAndDrawsIntoFramebufferObjects) {
    // Contexts made by other tests may still be alive, so the count is compared with this starting
    // value and not with 0.
    const int liveBefore = GLLiveContextCount();
    // Without a device context there is no drawable behind the context, which is why the test
    // renders into a framebuffer object.
    HGLRC context = wglCreateContext(nullptr);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(nullptr, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    EXPECT_NE(version.find("Compatibility"), std::string::npos) << version;

    // Framebuffer functions are newer than OpenGL 1.1, so they are fetched by name through the
    // layer, here with the context already current.
    auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(wglGetProcAddress("glGenFramebuffers"));
    auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(wglGetProcAddress("glBindFramebuffer"));
    auto framebufferTexture2D =
        reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(wglGetProcAddress("glFramebufferTexture2D"));
    auto deleteFramebuffers =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(wglGetProcAddress("glDeleteFramebuffers"));
    ASSERT_TRUE(genFramebuffers && bindFramebuffer && framebufferTexture2D && deleteFramebuffers);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // One pixel inside the 4 x 4 texture is enough after a full clear. The green clear colour must
    // arrive as red 0 and green 255.
    uint8_t pixel[4] = {};
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    bindFramebuffer(GL_FRAMEBUFFER, 0);
    deleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);

    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "deleting the current context leaves none current";
    EXPECT_EQ(GLLiveContextCount(), liveBefore);
    // The handle is used after its deletion on purpose: the layer must refuse it instead of
    // treating it as live.
    EXPECT_FALSE(wglMakeCurrent(nullptr, context)) << "a deleted context cannot be made current";
}

TEST(WGLLayer, ContextsShareTheirObjects) {
    HGLRC first = wglCreateContext(nullptr);
    HGLRC second = wglCreateContext(nullptr);
    ASSERT_TRUE(first && second);
    // Sharing is requested before either context holds an object. The texture and list made in the
    // first context must then be visible in the second.
    EXPECT_TRUE(wglShareLists(first, second));
    ASSERT_TRUE(wglMakeCurrent(nullptr, first));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A generated name becomes a texture object only when it is first bound, and glIsTexture in
    // the second context depends on that.
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    // Completes the first context's commands before the switch, so that the second context sees
    // finished objects.
    glFinish();
    ASSERT_TRUE(wglMakeCurrent(nullptr, second));
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_TRUE(glIsList(list));
    // The shared objects are deleted while the second context is still current, because OpenGL
    // calls need a current context.
    glDeleteTextures(1, &texture);
    glDeleteLists(list, 1);
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_TRUE(wglDeleteContext(first));
    EXPECT_FALSE(wglShareLists(first, second)) << "a deleted context shares nothing";
    EXPECT_TRUE(wglDeleteContext(second));
}

// Another user of EGL on this thread (a test's own context, a library) may release the
// thread, which binds OpenGL ES again: contexts made afterwards are still desktop OpenGL.
TEST(WGLLayer, ContextsAreMadeAfterAnotherEglUserReleasedTheThread) {
    HGLRC first = wglCreateContext(nullptr);
    ASSERT_NE(first, nullptr);
    wglMakeCurrent(nullptr, nullptr);
    eglReleaseThread();
    // EGL keeps the bound API per thread, and the release has put it back to OpenGL ES. Creating
    // this context must therefore bind desktop OpenGL again and cannot rely on what was bound for
    // the first one.
    HGLRC second = wglCreateContext(nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(wglMakeCurrent(nullptr, second));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_TRUE(wglDeleteContext(first));
    EXPECT_TRUE(wglDeleteContext(second));
}

// Follows one drawable through its life: choose and set a format, give it a size, make a context
// current on it, draw, read, swap, resize and release. The later blocks reuse the same format,
// context and drawn picture, so their order matters.
TEST(WGLLayer, DrawableReadsBackInEitherLayoutAndPresentsOnSwap) {
    const HDC dc = FakeDC(1);
    const PIXELFORMATDESCRIPTOR pfd = WindowFormat();
    // Pixel format numbers start at 1, and 0 means that no format was found.
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_EQ(GetPixelFormat(dc), format);
    constexpr int kWidth = 6, kHeight = 4;
    ASSERT_TRUE(GLSetDrawableSize(dc, kWidth, kHeight));
    EXPECT_EQ(GLDrawableSize(dc).cx, kWidth);
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentDC(), dc);
    glViewport(0, 0, kWidth, kHeight);
    DrawRedOverBlue(kWidth, kHeight);

    int presented = 0;
    std::vector<uint8_t> window(kWidth * kHeight * 4);
    // The hook captures the counter and the buffer by reference, so both must outlive each swap.
    // The count is checked right after SwapBuffers, so the hook has to run before that call
    // returns.
    GLSetPresentHook(dc, [&](HDC presentedDC) {
        ++presented;
        EXPECT_TRUE(GLReadDrawable(presentedDC, window.data(), kWidth * 4, GLPixelLayout::BgraTopDown));
    });
    EXPECT_TRUE(SwapBuffers(dc));
    EXPECT_EQ(presented, 1);

    struct Case {
        const char* name;
        GLPixelLayout layout;
        uint8_t topFirstByte;     // first byte of the first pixel of the top row
        uint8_t bottomFirstByte;  // first byte of the first pixel of the bottom row
    };
    // Red is (255, 0, 0): its first byte is 255 in RGBA and 0 in BGRA; blue the other way round.
    const Case cases[] = {{"top-down BGRA", GLPixelLayout::BgraTopDown, 0, 255},
                          {"bottom-up RGBA", GLPixelLayout::RgbaBottomUp, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A padded stride: rows must land at their stride, not packed.
        const int stride = (kWidth + 2) * 4;
        // The fill value 7 shows which bytes were written. With 6 pixels a row uses 24 bytes of
        // its 32-byte stride, so bytes 24 to 31 must still be 7 afterwards.
        std::vector<uint8_t> pixels(size_t(stride) * kHeight, 7);
        ASSERT_TRUE(GLReadDrawable(dc, pixels.data(), stride, c.layout));
        // The layout decides which end of the buffer holds the top row: offset 0 for top-down, and
        // 32 * 3 = 96 for bottom-up.
        const bool topDown = c.layout == GLPixelLayout::BgraTopDown;
        const uint8_t* topRow = pixels.data() + (topDown ? 0 : size_t(stride) * (kHeight - 1));
        const uint8_t* bottomRow = pixels.data() + (topDown ? size_t(stride) * (kHeight - 1) : 0);
        EXPECT_EQ(topRow[0], c.topFirstByte);
        EXPECT_EQ(bottomRow[0], c.bottomFirstByte);
        // Alpha is byte 3 in both layouts, so this check needs no column in the table.
        EXPECT_EQ(topRow[3], 255);
        EXPECT_EQ(pixels[size_t(kWidth) * 4], 7) << "padding between rows is left alone";
    }
    EXPECT_EQ(window[2], 255) << "the present hook read the top row's red";

    // Another device context's drawable reads back without disturbing the current one.
    const HDC other = FakeDC(2);
    ASSERT_TRUE(SetPixelFormat(other, format, &pfd));
    ASSERT_TRUE(GLSetDrawableSize(other, 2, 2));
    std::vector<uint8_t> otherPixels(2 * 2 * 4);
    // This drawable has a format and a size, but no context was made for it. The stride of 8 is
    // two pixels of four bytes.
    EXPECT_TRUE(GLReadDrawable(other, otherPixels.data(), 8, GLPixelLayout::RgbaBottomUp));
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);

    // Resizing the current drawable keeps the context drawing into it.
    ASSERT_TRUE(GLSetDrawableSize(dc, 3, 2));
    // There is no second wglMakeCurrent after the resize, so the drawing below reaches the new 3 x
    // 2 drawable through the context that was already current. The viewport is set by hand because
    // OpenGL does not change it on a resize.
    glViewport(0, 0, 3, 2);
    DrawRedOverBlue(3, 2);
    std::vector<uint8_t> small(3 * 2 * 4);
    ASSERT_TRUE(GLReadDrawable(dc, small.data(), 12, GLPixelLayout::RgbaBottomUp));
    // Bottom-up RGBA starts with the blue bottom row, (0, 0, 255, 255). Byte 12 = 3 * 4 is the
    // first byte of the red row above it.
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(small[2], 255) << "bottom row blue";
    EXPECT_EQ(small[12], 255) << "top row red";

    // A row of 3 pixels needs 12 bytes, so a stride of 8 must be refused.
    EXPECT_FALSE(GLReadDrawable(dc, small.data(), 8, GLPixelLayout::RgbaBottomUp)) << "stride too small";
    EXPECT_FALSE(GLSetDrawableSize(dc, 0, 5));
    // The context is unbound and deleted before the drawables are released, so it never refers to
    // a released one.
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    GLReleaseDrawable(dc);
    GLReleaseDrawable(other);
    EXPECT_FALSE(SwapBuffers(dc)) << "no drawable after release";
    // Releasing the drawable also forgets its pixel format, so the query is back to 0.
    EXPECT_EQ(GetPixelFormat(dc), 0);
}

TEST(WGLLayer, PbuffersAndBitmapContextsAreReportedMissing) {
    PIXELFORMATDESCRIPTOR bitmap;
    // Asks for drawing to a bitmap without the window flag, a request the layer must answer with
    // 0, meaning no format.
    bitmap.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_SUPPORT_GDI;
    EXPECT_EQ(ChoosePixelFormat(FakeDC(3), &bitmap), 0);
    const PIXELFORMATDESCRIPTOR window = WindowFormat();
    EXPECT_EQ(ChoosePixelFormat(nullptr, &window), 0) << "no device context, no format";

    using GetExtensionsString = const char* (*)();
    auto getExtensions =
        reinterpret_cast<GetExtensionsString>(wglGetProcAddress("wglGetExtensionsStringEXT"));
    // No context is made current in this test, so the extension string has to be available without
    // one.
    ASSERT_NE(getExtensions, nullptr);
    const std::string extensions = getExtensions();
    EXPECT_EQ(extensions.find("WGL_ARB_pbuffer"), std::string::npos);
    EXPECT_EQ(extensions.find("WGL_ARB_pixel_format"), std::string::npos);
    // The entry points must be missing as well as the extension names, so a caller that tests only
    // the function pointer reaches the same conclusion.
    for (const char* name : {"wglCreatePbufferARB", "wglChoosePixelFormatARB", "wglBindTexImageARB"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(wglGetProcAddress(name), nullptr);
    }
}
