#pragma once

#include "platform/gl/WGL.h"

#include <GL/gl.h>
#include <GL/glext.h>

/// A hidden window that carries the shared contexts' device context. Without a window system
/// of our own, it borrows no window and its device context stays null: the shared contexts then
/// draw only into frame-buffer objects.
struct HiddenGLWindow {
    bool ownsWindow = false;
    HWND window = nullptr;
    HDC deviceContext = nullptr;
};

/// The extension entry points of the OpenGL drawing, fetched once; a missing one is null and
/// the features that need it are off.
struct GLExtensionProcs {
    PFNGLACTIVETEXTUREPROC activeTexture = nullptr;
    PFNGLBLENDFUNCSEPARATEPROC blendFuncSeparate = nullptr;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLCREATEPROGRAMPROC createProgram = nullptr;
    PFNGLDELETEPROGRAMPROC deleteProgram = nullptr;
    PFNGLDELETESHADERPROC deleteShader = nullptr;
    PFNGLATTACHSHADERPROC attachShader = nullptr;
    PFNGLCREATESHADERPROC createShader = nullptr;
    PFNGLSHADERSOURCEPROC shaderSource = nullptr;
    PFNGLCOMPILESHADERPROC compileShader = nullptr;
    PFNGLGETSHADERIVPROC getShaderiv = nullptr;
    PFNGLGETSHADERINFOLOGPROC getShaderInfoLog = nullptr;
    PFNGLGETPROGRAMIVPROC getProgramiv = nullptr;
    PFNGLGETPROGRAMINFOLOGPROC getProgramInfoLog = nullptr;
    PFNGLUSEPROGRAMPROC useProgram = nullptr;
    PFNGLLINKPROGRAMPROC linkProgram = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC getUniformLocation = nullptr;
    PFNGLUNIFORM1IPROC uniform1i = nullptr;
    PFNGLUNIFORM1IVPROC uniform1iv = nullptr;
    PFNGLUNIFORM1FPROC uniform1f = nullptr;
    PFNGLUNIFORM1FVPROC uniform1fv = nullptr;
    PFNGLUNIFORM2FPROC uniform2f = nullptr;
    PFNGLUNIFORM2FVPROC uniform2fv = nullptr;
    PFNGLUNIFORM4FVPROC uniform4fv = nullptr;
    PFNGLUNIFORM3FPROC uniform3f = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;
};

/// The process-wide OpenGL state every window, render and preview shares.
struct GLSharedState {
    HiddenGLWindow* queryWindow = nullptr;
    HGLRC windowContext = nullptr;
    HGLRC offscreenContext = nullptr;
    HDC queryDC = nullptr;
    bool extensionsLoaded = false;
    /// No pbuffers here: cleared by `InitGLExtensions`, as the WGL extension string lists none.
    bool pbufferSupported = true;
    bool shareListsOK = true;
    bool framebufferObjectSupported = false;
    bool framebufferBlitSupported = false;
    int rgbaPbufferFormat = -1;
    int floatPbufferFormat = -1;
    GLExtensionProcs procs;
};

GLSharedState& SharedGL();
inline const GLExtensionProcs& GLProcs() { return SharedGL().procs; }

/// Loads the entry points and capability flags once, with the window context current (made
/// when missing); restores the context that was current.
void InitGLExtensions();
/// Makes the window and off-screen contexts when missing (they share their objects).
void CreateSharedContexts();
/// The window context when a window is given, else the off-screen context.
void MakeSharedContextCurrent(HWND window);
/// Deletes the GLSL program, both shared contexts and the query window; the next use starts
/// again from `InitGLExtensions`.
void ReleaseSharedGLContexts();

/// True when `word` occurs in the space-separated `list` as a whole name.
bool HasExtensionWord(const char* list, const char* word);

/// Saves the current context and device context and makes them current again when it goes.
class GLContextSaver {
public:
    GLContextSaver() : context(wglGetCurrentContext()), dc(wglGetCurrentDC()) {}
    ~GLContextSaver() { wglMakeCurrent(dc, context); }
    GLContextSaver(const GLContextSaver&) = delete;
    GLContextSaver& operator=(const GLContextSaver&) = delete;

private:
    HGLRC context;
    HDC dc;
};
