/*
 * Looks up the OpenGL extension entry points and manages the window and off-screen contexts that
 * windows and renders share. Everything is kept in the one `GLSharedState` that `SharedGL`
 * returns. `InitGLExtensions` comes first, because it stores the device context the later context
 * calls use; `CreateSharedContexts` then adds the off-screen context, and
 * `MakeSharedContextCurrent` picks between the two. `ReleaseSharedGLContexts` puts the state back
 * to its defaults, so the entry points are null until they are loaded again.
 */
#include "render/gl/GLSharedContexts.h"

#include "render/gl/GLDebugOutput.h"

#include "render/gl/GLSLProgram.h"
#include "toolkit/qvGLWindow.h"

#include <cstring>

// Built at the first call and kept for the life of the process. Callers get a reference, so a
// change made through it is seen by the others.
GLSharedState& SharedGL() {
    static GLSharedState state;
    return state;
}

// A bare substring match would take a longer name for the one asked for. Looking for
// "WGL_ARB_pbuffer" in "WGL_ARB_pbuffer_x WGL_ARB_pbuffer" passes over the first hit, which is
// followed by '_', and accepts the second, which ends at the terminator. A null list contains
// nothing.
bool HasExtensionWord(const char* list, const char* word) {
    if (list == nullptr || word == nullptr || *word == '\0') return false;
    const size_t length = std::strlen(word);
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        // The character before the hit is read only when the hit is not at the start of the list.
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

template <class Proc>
static void Fetch(Proc& out, const char* name) {
    // `wglGetProcAddress` answers for the current context, so one must be current before this is
    // called.
    out = reinterpret_cast<Proc>(wglGetProcAddress(name));
}

static void FetchEntryPoints(GLExtensionProcs& p) {
    Fetch(p.activeTexture, "glActiveTexture");
    Fetch(p.blendFuncSeparate, "glBlendFuncSeparate");
    Fetch(p.genFramebuffers, "glGenFramebuffers");
    Fetch(p.deleteFramebuffers, "glDeleteFramebuffers");
    Fetch(p.bindFramebuffer, "glBindFramebuffer");
    Fetch(p.checkFramebufferStatus, "glCheckFramebufferStatus");
    Fetch(p.framebufferTexture2D, "glFramebufferTexture2D");
    Fetch(p.genRenderbuffers, "glGenRenderbuffers");
    Fetch(p.bindRenderbuffer, "glBindRenderbuffer");
    Fetch(p.renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
    Fetch(p.renderbufferStorage, "glRenderbufferStorage");
    Fetch(p.getRenderbufferParameteriv, "glGetRenderbufferParameteriv");
    Fetch(p.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    Fetch(p.deleteRenderbuffers, "glDeleteRenderbuffers");
    Fetch(p.blitFramebuffer, "glBlitFramebuffer");
    Fetch(p.createProgram, "glCreateProgram");
    Fetch(p.deleteProgram, "glDeleteProgram");
    Fetch(p.deleteShader, "glDeleteShader");
    Fetch(p.attachShader, "glAttachShader");
    Fetch(p.createShader, "glCreateShader");
    Fetch(p.shaderSource, "glShaderSource");
    Fetch(p.compileShader, "glCompileShader");
    Fetch(p.getShaderiv, "glGetShaderiv");
    Fetch(p.getShaderInfoLog, "glGetShaderInfoLog");
    Fetch(p.getProgramiv, "glGetProgramiv");
    Fetch(p.getProgramInfoLog, "glGetProgramInfoLog");
    Fetch(p.useProgram, "glUseProgram");
    Fetch(p.linkProgram, "glLinkProgram");
    Fetch(p.getUniformLocation, "glGetUniformLocation");
    Fetch(p.uniform1i, "glUniform1i");
    Fetch(p.uniform1iv, "glUniform1iv");
    Fetch(p.uniform1f, "glUniform1f");
    Fetch(p.uniform1fv, "glUniform1fv");
    Fetch(p.uniform2f, "glUniform2f");
    Fetch(p.uniform2fv, "glUniform2fv");
    Fetch(p.uniform4fv, "glUniform4fv");
    Fetch(p.uniform3f, "glUniform3f");
    Fetch(p.uniformMatrix4fv, "glUniformMatrix4fv");
}

// The ten entry points needed to draw into a frame-buffer object. Multisampling and blitting are
// left out, as `framebufferBlitSupported` covers them separately.
static bool FramebuffersUsable(const GLExtensionProcs& p) {
    return p.genFramebuffers && p.deleteFramebuffers && p.bindFramebuffer && p.checkFramebufferStatus &&
           p.framebufferTexture2D && p.genRenderbuffers && p.bindRenderbuffer && p.renderbufferStorage &&
           p.framebufferRenderbuffer && p.deleteRenderbuffers;
}

// Frame-buffer support: the extension is listed, or, failing that, a frame-buffer name can be
// generated without an error.
static void TestFramebufferSupport(GLSharedState& gl) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The extension being listed is not enough: both entry points must have been fetched too, so
    // the fetch has to come before this test.
    gl.framebufferBlitSupported = HasExtensionWord(extensions, "GL_EXT_framebuffer_blit") &&
                                  gl.procs.blitFramebuffer != nullptr &&
                                  gl.procs.renderbufferStorageMultisample != nullptr;
    bool supported = HasExtensionWord(extensions, "GL_EXT_framebuffer_object");
    if (!supported && gl.procs.genFramebuffers != nullptr) {
        // An error left by an earlier call would otherwise be read below as a failure of the
        // probe.
        DrainGLErrors();
        GLuint name = 0;
        gl.procs.genFramebuffers(1, &name);
        supported = glGetError() == GL_NO_ERROR;
        if (name != 0) gl.procs.deleteFramebuffers(1, &name);
    }
    gl.framebufferObjectSupported = supported && FramebuffersUsable(gl.procs);
}

// The toolkit's OpenGL windows share their lists and textures with the window context.
static HGLRC WindowSharedContext() { return SharedGL().windowContext; }

void InitGLExtensions() {
    // Installed ahead of the early return, so every call sets it. The hook is a function rather
    // than a handle, so it returns the window context of the moment it is asked.
    qvGLWindow::SetSharedContextHook(WindowSharedContext);
    GLSharedState& gl = SharedGL();
    if (gl.extensionsLoaded) return;
    // Restores the caller's context on both ways out below, including the failed one.
    GLContextSaver saved;
    if (gl.queryWindow == nullptr) {
        gl.queryWindow = new HiddenGLWindow;
        gl.queryDC = gl.queryWindow->deviceContext;
    }
    if (gl.windowContext == nullptr) gl.windowContext = wglCreateContext(gl.queryDC);
    // On failure `extensionsLoaded` stays false, so the next call tries again with the window and
    // context already made.
    if (gl.windowContext == nullptr || !wglMakeCurrent(gl.queryDC, gl.windowContext)) return;
    FetchEntryPoints(gl.procs);
    TestFramebufferSupport(gl);
    using GetExtensionsStringEXT = const char* (*)();
    using GetExtensionsStringARB = const char* (*)(HDC);
    const char* wglExtensions = nullptr;
    // The EXT query takes no argument; the ARB one, asked when EXT is missing, needs the device
    // context.
    if (auto ext = reinterpret_cast<GetExtensionsStringEXT>(wglGetProcAddress("wglGetExtensionsStringEXT")))
        wglExtensions = ext();
    else if (auto arb =
                 reinterpret_cast<GetExtensionsStringARB>(wglGetProcAddress("wglGetExtensionsStringARB")))
        wglExtensions = arb(gl.queryDC);
    // Both extension names and both entry points are required; without an extension string the
    // flag is cleared.
    gl.pbufferSupported = wglExtensions != nullptr &&
                          HasExtensionWord(wglExtensions, "WGL_ARB_pixel_format") &&
                          HasExtensionWord(wglExtensions, "WGL_ARB_pbuffer") &&
                          wglGetProcAddress("wglChoosePixelFormatARB") != nullptr &&
                          wglGetProcAddress("wglCreatePbufferARB") != nullptr;
    gl.extensionsLoaded = true;
}

void CreateSharedContexts() {
    qvGLWindow::SetSharedContextHook(WindowSharedContext);
    GLSharedState& gl = SharedGL();
    if (gl.windowContext == nullptr) gl.windowContext = wglCreateContext(gl.queryDC);
    if (gl.offscreenContext == nullptr) {
        gl.offscreenContext = wglCreateContext(gl.queryDC);
        // Sharing is set up directly after creation, while the new context has no objects of its
        // own, as `wglShareLists` requires of its second argument.
        if (gl.offscreenContext != nullptr && gl.windowContext != nullptr)
            wglShareLists(gl.windowContext, gl.offscreenContext);
    }
}

void MakeSharedContextCurrent(HWND window) {
    GLSharedState& gl = SharedGL();
    // The window merely selects the context; the device context is `queryDC` in both cases.
    wglMakeCurrent(gl.queryDC, window != nullptr ? gl.windowContext : gl.offscreenContext);
}

void ReleaseSharedGLContexts() {
    GLSharedState& gl = SharedGL();
    if (gl.offscreenContext != nullptr || gl.windowContext != nullptr) {
        // The program is deleted with a shared context current. The saver ends with this block, so
        // the caller's context is back before it is compared below.
        GLContextSaver saved;
        wglMakeCurrent(gl.queryDC, gl.offscreenContext != nullptr ? gl.offscreenContext : gl.windowContext);
        DeleteGLSLProgram();
    }
    const HGLRC current = wglGetCurrentContext();
    // The caller's own context may be one of the two about to go, so it is released first; an
    // unrelated context stays current.
    if (current == gl.windowContext || current == gl.offscreenContext) wglMakeCurrent(nullptr, nullptr);
    if (gl.windowContext != nullptr) wglDeleteContext(gl.windowContext);
    if (gl.offscreenContext != nullptr) wglDeleteContext(gl.offscreenContext);
    delete gl.queryWindow;
    // Whether contexts can share is the platform's answer, not a resource: it stays.
    const bool shareLists = gl.shareListsOK;
    // Clears the handles, entry points and flags together, so no deleted context can be picked up
    // again.
    gl = GLSharedState{};
    gl.shareListsOK = shareLists;
}
