/*
 * Exercises the OpenGL context of a toolkit window through its whole life: made on request, handed
 * out again unchanged, deleted, and made anew. The context count is compared with a baseline taken
 * in the test, and a captured pixel buffer shows that a swap reaches the window. The second test
 * routes context creation through a global hook and uses a texture to show that two contexts share
 * objects.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvGLWindow.h"

#include "platform/win/WindowPresentation.h"

#include <GL/gl.h>

#include <vector>

namespace {

class GLWindows : public tolbtest::WindowTest {};

TEST_F(GLWindows, ContextsAreKeptMadeAgainAndDrawIntoTheWindow) {
    qvTabbedWindow top(qvRect(0, 0, 200, 150), nullptr, "top", true, true);
    top.Create();
    const int before = GLLiveContextCount();
    {
        // Without a context nothing of OpenGL is touched, also not when destroyed.
        qvGLWindow idle(qvRect(0, 0, 10, 10), &top, "idle", 2, false);
        EXPECT_FALSE(idle.HasGLContext());
    }
    EXPECT_EQ(GLLiveContextCount(), before);

    qvGLWindow view(qvRect(20, 10, 84, 58), &top, "view", 1, true);
    // Painting still queued here could otherwise overwrite the red that is captured later.
    PumpAll();  // the window's own first painting comes before the OpenGL drawing
    const qvGLWindow::GLContextRecord first = view.GetGLContext();
    ASSERT_NE(first.context, nullptr);
    const qvGLWindow::GLContextRecord again = view.GetGLContext();
    EXPECT_EQ(again.context, first.context);
    EXPECT_EQ(again.dc, first.dc);
    EXPECT_EQ(GLLiveContextCount(), before + 1);

    // What the context draws lands in the window's pixels at the swap.
    ASSERT_TRUE(wglMakeCurrent(first.dc, first.context));
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(first.dc));
    wglMakeCurrent(nullptr, nullptr);
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CaptureWindowPixels(view.GetNativeHandle(), pixels, width, height));
    // The rectangle holds edges, not sizes: 84 - 20 = 64 wide and 58 - 10 = 48 high.
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    // The mask drops the top byte, leaving red as 0xFF0000. The first and last pixels are opposite
    // corners, so the clear must have covered the whole area.
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(pixels.back() & 0xFFFFFFu, 0xFF0000u);

    view.DeleteGLContext();
    EXPECT_FALSE(view.HasGLContext());
    EXPECT_EQ(GLLiveContextCount(), before);
    EXPECT_NE(view.GetGLContext().context, nullptr);  // made anew
    EXPECT_EQ(GLLiveContextCount(), before + 1);
}

int sharedAsked = 0;
HGLRC sharedContext = nullptr;
HGLRC AskShared() {
    ++sharedAsked;
    return sharedContext;
}

TEST_F(GLWindows, NewContextsAskForTheRenderersSharedContext) {
    qvTabbedWindow top(qvRect(0, 0, 200, 150), nullptr, "top", true, true);
    top.Create();
    qvGLWindow first(qvRect(0, 0, 40, 40), &top, "first", 1, true);
    ASSERT_TRUE(first.HasGLContext());
    sharedContext = first.GetGLContext().context;
    // Counting starts after the first window has its context, so only requests made by later
    // windows are seen.
    sharedAsked = 0;
    qvGLWindow::SetSharedContextHook(AskShared);
    {
        qvGLWindow second(qvRect(50, 0, 90, 40), &top, "second", 2, true);
        EXPECT_TRUE(second.HasGLContext());
        EXPECT_EQ(sharedAsked, 1);
        // A texture made in the shared context is known in the new one.
        ASSERT_TRUE(wglMakeCurrent(first.GetGLContext().dc, sharedContext));
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // glIsTexture is true only for a name that has been bound once; generating the name is not
        // enough.
        glBindTexture(GL_TEXTURE_2D, texture);
        const uint32_t pixel = 0xFF0000FFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        ASSERT_TRUE(wglMakeCurrent(second.GetGLContext().dc, second.GetGLContext().context));
        EXPECT_TRUE(glIsTexture(texture));
        wglMakeCurrent(nullptr, nullptr);
    }
    // With the hook removed the third window must not ask, so the count stays at 1.
    qvGLWindow::SetSharedContextHook(nullptr);
    qvGLWindow third(qvRect(100, 0, 140, 40), &top, "third", 3, true);
    EXPECT_EQ(sharedAsked, 1);
}

}  // namespace
