#include "render/gl/GLWindowRender.h"

#include "render/ViewRenderState.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSLProgram.h"
#include "render/gl/GLScenePass.h"
#include "render/gl/GLSharedContexts.h"
#include "render/gl/GLTextureHelpers.h"
#include "render/gl/GLViewOverlays.h"

#include "scene/SceneX.h"

#include <GL/gl.h>

#include <optional>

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
    // With shadows the maps are drawn first, into frame buffers of this context (the render
    // context is started before the window's is made current: starting it may switch
    // contexts). Without frame buffers the view is drawn without shadows.
    std::optional<GLRenderContext> passes;
    if (state.renderShadows && ProgramReadsShadowMap(state.isFinal) && SharedGL().framebufferObjectSupported)
        passes.emplace();
    if (!wglMakeCurrent(dc, context)) return -1;
    glViewport(0, 0, width, height);
    state.viewportWidth = width;
    state.viewportHeight = height;
    ComputeLetterboxMargins(state);
    int drawn = 0;
    if (passes) {
        drawn = passes->DrawPass(scene, state, nullptr);
        passes->ReleaseShadowMaps();
    } else {
        drawn = DrawSceneGL(scene, state);
    }
    if (drawn != 0) {
        glFinish();
        return -1;
    }
    DrawPixelOverlays(scene, state);
    glFinish();
    SwapBuffers(dc);
    return 0;
}
