// The toolkit's OpenGL windows share their textures with the renderer's window context
// once the renderer has made its shared contexts.

#include "render/gl/GLSharedContexts.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvGLWindow.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(GLWindowSharing, WindowsShareTheRenderersTextures) {
    ResetWindowSystem();
    CreateSharedContexts();
    ASSERT_NE(qvGLWindow::GetSharedContextHook(), nullptr);
    // The hook is a function, so it is called here to get the context that new windows share with.
    EXPECT_EQ(qvGLWindow::GetSharedContextHook()(), SharedGL().windowContext);
    GLuint texture = 0;
    {
        GLContextSaver saved;
        MakeSharedContextCurrent(reinterpret_cast<HWND>(1));
        glGenTextures(1, &texture);
        // The bind is needed as well as the name: glIsTexture reports false for a generated name
        // that has never been bound.
        glBindTexture(GL_TEXTURE_2D, texture);
        const uint32_t pixel = 0xFF00FF00u;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    }
    {
        // The parent is declared before its view, so the view is destroyed first. This block also
        // ends before the shared contexts are released.
        qvTabbedWindow top(qvRect(0, 0, 100, 80), nullptr, "top", true, true);
        top.Create();
        qvGLWindow view(qvRect(0, 0, 40, 40), &top, "view", 1, true);
        ASSERT_TRUE(view.HasGLContext());
        ASSERT_TRUE(wglMakeCurrent(view.GetGLContext().dc, view.GetGLContext().context));
        EXPECT_TRUE(glIsTexture(texture));
        // Leaves no context current before the view that owns it is destroyed.
        wglMakeCurrent(nullptr, nullptr);
    }
    ReleaseSharedGLContexts();
    ResetWindowSystem();
}
