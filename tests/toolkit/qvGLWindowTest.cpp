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
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    EXPECT_EQ(pixels[0] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(pixels.back() & 0xFFFFFFu, 0xFF0000u);

    view.DeleteGLContext();
    EXPECT_FALSE(view.HasGLContext());
    EXPECT_EQ(GLLiveContextCount(), before);
    EXPECT_NE(view.GetGLContext().context, nullptr);  // made anew
    EXPECT_EQ(GLLiveContextCount(), before + 1);
}

}  // namespace
