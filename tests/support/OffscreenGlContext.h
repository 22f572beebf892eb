#pragma once

// An off-screen OpenGL context for tests that compare with OpenGL's own results (Mesa's
// software driver through EGL, so no display is needed).

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <string>

/// An OpenGL compatibility context current on this thread for its lifetime, without any
/// window: first Mesa's surfaceless platform, else a small pbuffer on the default display.
/// `Error` tells why none could be made.
class OffscreenGlContext {
public:
    inline OffscreenGlContext() {
        // No X or Wayland display may be reached: the test must run on a headless machine.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (MakeSurfaceless()) return;
        const std::string surfacelessError = error;
        Release();
        if (MakeWithPbuffer()) return;
        error = "surfaceless platform: " + surfacelessError + "; default display with a pbuffer: " + error;
        Release();
    }
    ~OffscreenGlContext() { Release(); }
    OffscreenGlContext(const OffscreenGlContext&) = delete;
    OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

    bool IsCurrent() const { return current; }
    const std::string& Error() const { return error; }

private:
    bool MakeSurfaceless() {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) return Fail("eglGetPlatformDisplayEXT is not available");
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) return Fail("no surfaceless display");
        return MakeContext(false);
    }

    bool MakeWithPbuffer() {
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY) return Fail("no default display");
        return MakeContext(true);
    }

    bool MakeContext(bool withPbuffer) {
        EGLint major = 0, minor = 0;
        if (eglInitialize(display, &major, &minor) != EGL_TRUE) return Fail("eglInitialize failed");
        initialised = true;
        if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return Fail("desktop OpenGL is not offered");
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, withPbuffer ? EGL_PBUFFER_BIT : 0,
                                           EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
            configCount < 1)
            return Fail("no OpenGL configuration");
        // Compatibility profile: glFrustum and the matrix stack belong to it.
        const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
        if (context == EGL_NO_CONTEXT) return Fail("eglCreateContext failed");
        if (withPbuffer) {
            const EGLint surfaceAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
            if (surface == EGL_NO_SURFACE) return Fail("eglCreatePbufferSurface failed");
        }
        if (eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
            return Fail("eglMakeCurrent failed");
        current = true;
        return true;
    }

    bool Fail(const char* why) {
        error = why;
        error += " (EGL error 0x";
        char code[16];
        std::snprintf(code, sizeof code, "%x", unsigned(eglGetError()));
        error += code;
        error += ")";
        return false;
    }

    void Release() {
        if (display != EGL_NO_DISPLAY) {
            if (current) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
            if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
            // No eglTerminate: the display is one per process and the WGL layer's contexts
            // live on it too; terminating it would take them down with this one.
        }
        eglReleaseThread();
        display = EGL_NO_DISPLAY;
        context = EGL_NO_CONTEXT;
        surface = EGL_NO_SURFACE;
        initialised = false;
        current = false;
    }

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    bool initialised = false;
    bool current = false;
    std::string error;
};

