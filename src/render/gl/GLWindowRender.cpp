#include "render/gl/GLWindowRender.h"

#include "render/ViewRenderState.h"
#include "render/gl/GLScenePass.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLTextureHelpers.h"
#include "render/gl/GLViewOverlays.h"

#include "scene/SceneX.h"

#include <GL/gl.h>

HGLRC SharedContextForWindows() {
    CreateSharedContexts();
    InitGLExtensions();
    return SharedGL().windowContext;
}

int RenderSceneToWindow(HDC dc, HGLRC context, SceneX& scene, ViewRenderState& state, int32_t width,
                        int32_t height) {
    if (dc == nullptr || context == nullptr || width < 1 || height < 1) return -1;
    InitGLExtensions();
    InstallGLMediaTextureService();
    GLContextSaver saver;
    if (!wglMakeCurrent(dc, context)) return -1;
    glViewport(0, 0, width, height);
    state.viewportWidth = width;
    state.viewportHeight = height;
    ComputeLetterboxMargins(state);
    if (DrawSceneGL(scene, state) != 0) {
        glFinish();
        return -1;
    }
    DrawPixelOverlays(scene, state);
    glFinish();
    SwapBuffers(dc);
    return 0;
}
