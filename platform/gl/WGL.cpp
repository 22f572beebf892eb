/*
 * Runs WGL-style calls on EGL, with device contexts as keys to off-screen pbuffers and context
 * handles wrapping EGL contexts. Process-wide state sits in one Layer, started by the first
 * wglCreateContext or GLSetDrawableSize call, while the current context and device context are
 * kept per thread. GLSetDrawableSize supplies the surface, wglMakeCurrent binds a context to it,
 * and SwapBuffers finishes the drawing and runs the hook. Code that changes EGL's binding must
 * keep currentContext and currentDC in step with it, because later calls decide from those two
 * what to rebind.
 */
#include "platform/gl/WGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

// What an HGLRC points to. wglCreateContext allocates it and wglDeleteContext frees it, so the
// pointer may be followed only while it is in Layer::contexts.
struct NativeGLContext {
    EGLContext egl = EGL_NO_CONTEXT;
};

namespace {

// SetPixelFormat, GLSetDrawableSize and GLSetPresentHook each create this entry on first use, in
// whatever order they come. An existing entry may therefore still have no surface, and code that
// needs pixels must test for both.
struct Drawable {
    int pixelFormat = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    // Size of the surface in pixels; 0 × 0 until a surface has been made, and changed only
    // together with it.
    int width = 0;
    int height = 0;
    GLPresentHook presentHook;
};

/// The process's EGL display, configuration and root context, started with the first context or
/// drawable and kept for the life of the process: starting the driver costs far more than any
/// context, and contexts come and go with every window and render.
struct Layer {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // False when only the fallback configuration was found: GLSetDrawableSize then returns 0,
    // though contexts can still be requested.
    bool configHasPbuffers = false;
    // Never handed out as an HGLRC. It is the share partner of each new context and the one
    // GLReadDrawable borrows for reading; its presence also marks the layer as started.
    EGLContext root = EGL_NO_CONTEXT;
    std::unordered_map<HDC, Drawable> drawables;
    // Handles given out and not yet deleted; IsLive looks here before a handle is followed.
    std::unordered_set<HGLRC> contexts;
};

// Built on the first call, so it does not depend on the order in which globals of other source
// files are initialised. Building it does not start EGL; StartLayer does that.
Layer& TheLayer() {
    static Layer layer;
    return layer;
}

// EGL's current context is per thread, and so is WGL's.
thread_local HGLRC currentContext = nullptr;
// The device context given along with the current context. It may have no drawable yet:
// GLSetDrawableSize compares with it to attach a surface made after wglMakeCurrent.
thread_local HDC currentDC = nullptr;

// Not 0, because the format functions return 0 for a failure or for no format set.
constexpr int kOnlyPixelFormat = 1;
constexpr const char* kWglExtensions = "WGL_ARB_extensions_string WGL_EXT_extensions_string";

// Used for the root and for each context made later, so that all of them ask for the same profile.
const EGLint kContextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};

}  // namespace

// Returns the first display that also initialises. Getting a display handle is not enough, so a
// failed eglInitialize falls through to the next choice.
static EGLDisplay OpenDisplay() {
    // Extension functions are looked up at run time. When this one is null, both platform attempts
    // are skipped and only the default display is tried.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        // Mesa's surfaceless platform needs no display server and no device node.
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE) return display;
        auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        EGLDeviceEXT device = nullptr;
        EGLint deviceCount = 0;
        // At most one device is asked for. The count is tested too, because a query can succeed
        // and still report no device.
        if (queryDevices != nullptr && queryDevices(1, &device, &deviceCount) == EGL_TRUE &&
            deviceCount > 0) {
            display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE)
                return display;
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor) == EGL_TRUE) return display;
    return EGL_NO_DISPLAY;
}

// Starts the display, the configuration and the root context in that order, since each needs the
// one before, and does nothing once the root exists. After a failure a later call tries again,
// reusing a display that was already opened.
static bool StartLayer() {
    Layer& layer = TheLayer();
    if (layer.root != EGL_NO_CONTEXT) return true;
    if (layer.display == EGL_NO_DISPLAY) layer.display = OpenDisplay();
    if (layer.display == EGL_NO_DISPLAY) return false;
    // Must come before eglCreateContext, which makes a context for whichever API is bound on the
    // calling thread.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return false;
    const EGLint withPbuffers[] = {EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_DEPTH_SIZE,
                                   24,
                                   EGL_STENCIL_SIZE,
                                   8,
                                   EGL_NONE};
    const EGLint contextsOnly[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    layer.configHasPbuffers =
        eglChooseConfig(layer.display, withPbuffers, &layer.config, 1, &count) == EGL_TRUE && count > 0;
    // Without a pbuffer configuration, accept one that merely supports OpenGL: contexts can then
    // still draw into frame-buffer objects.
    if (!layer.configHasPbuffers &&
        (eglChooseConfig(layer.display, contextsOnly, &layer.config, 1, &count) != EGL_TRUE || count < 1))
        return false;
    layer.root = eglCreateContext(layer.display, layer.config, EGL_NO_CONTEXT, kContextAttributes);
    return layer.root != EGL_NO_CONTEXT;
}

// A null device context, an unknown one and one without a drawable all give EGL_NO_SURFACE, so the
// result can go straight to eglMakeCurrent.
static EGLSurface SurfaceOf(HDC dc) {
    if (dc == nullptr) return EGL_NO_SURFACE;
    auto found = TheLayer().drawables.find(dc);
    return found == TheLayer().drawables.end() ? EGL_NO_SURFACE : found->second.surface;
}

// Looks the pointer up by value without following it, so a handle that was already deleted is
// rejected without touching freed memory.
static bool IsLive(HGLRC context) { return context != nullptr && TheLayer().contexts.count(context) != 0; }

// Requested colour, depth and stencil sizes are not compared: a descriptor asking for 16 depth
// bits still gets the one format, which has 24.
static bool WantsOpenGL(const PIXELFORMATDESCRIPTOR* descriptor) {
    return descriptor != nullptr && (descriptor->dwFlags & PFD_SUPPORT_OPENGL) != 0 &&
           (descriptor->dwFlags & PFD_DRAW_TO_BITMAP) == 0 && descriptor->iPixelType == PFD_TYPE_RGBA;
}

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    if (dc == nullptr || !WantsOpenGL(descriptor)) return 0;
    return kOnlyPixelFormat;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*) {
    if (dc == nullptr || format != kOnlyPixelFormat) return 0;
    // Creates the entry when there is none; no surface is made until GLSetDrawableSize.
    Drawable& drawable = TheLayer().drawables[dc];
    // As in WGL, a window's pixel format is set once.
    if (drawable.pixelFormat != 0 && drawable.pixelFormat != format) return 0;
    drawable.pixelFormat = format;
    return 1;
}

int GetPixelFormat(HDC dc) {
    auto found = TheLayer().drawables.find(dc);
    return found == TheLayer().drawables.end() ? 0 : found->second.pixelFormat;
}

// A null or too small descriptor is left unwritten, yet the result is still 1, so a caller can ask
// for the count alone.
int DescribePixelFormat(HDC, int format, UINT size, PIXELFORMATDESCRIPTOR* outDescriptor) {
    if (format != kOnlyPixelFormat) return 0;
    if (outDescriptor != nullptr && size >= sizeof(PIXELFORMATDESCRIPTOR)) {
        PIXELFORMATDESCRIPTOR descriptor;
        descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        descriptor.iPixelType = PFD_TYPE_RGBA;
        descriptor.cColorBits = 32;
        descriptor.cRedBits = descriptor.cGreenBits = descriptor.cBlueBits = descriptor.cAlphaBits = 8;
        // Blue's shift stays at its default 0, so the four shifts describe a pixel of the form
        // 0xAARRGGBB.
        descriptor.cRedShift = 16;
        descriptor.cGreenShift = 8;
        descriptor.cAlphaShift = 24;
        descriptor.cDepthBits = 24;
        descriptor.cStencilBits = 8;
        *outDescriptor = descriptor;
    }
    return 1;
}

// Needs a surface but not a hook: without one the call still returns 1.
BOOL SwapBuffers(HDC dc) {
    auto found = TheLayer().drawables.find(dc);
    if (dc == nullptr || found == TheLayer().drawables.end() || found->second.surface == EGL_NO_SURFACE)
        return 0;
    // glFinish acts on the calling thread's context, so it runs only when that context draws into
    // dc. It waits for the commands to complete, so the hook reads a finished picture.
    if (currentDC == dc && currentContext != nullptr) glFinish();
    // Copied: the hook may change or drop the hooks of device contexts.
    GLPresentHook hook = found->second.presentHook;
    if (hook) hook(dc);
    return 1;
}

HGLRC wglCreateContext(HDC) {
    if (!StartLayer()) return nullptr;
    Layer& layer = TheLayer();
    // The bound API is per thread and eglReleaseThread resets it to OpenGL ES: bind it
    // again for every context, not only for the first.
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) return nullptr;
    // Sharing with the root, rather than with some earlier context, means the order in which
    // contexts are deleted does not matter to the sharing.
    EGLContext egl = eglCreateContext(layer.display, layer.config, layer.root, kContextAttributes);
    if (egl == EGL_NO_CONTEXT) return nullptr;
    HGLRC context = new NativeGLContext{egl};
    layer.contexts.insert(context);
    return context;
}

BOOL wglDeleteContext(HGLRC context) {
    if (!IsLive(context)) return 0;
    Layer& layer = TheLayer();
    // EGL puts off destroying a context that is still current, so it is released first. The
    // thread's two variables are cleared with it, or they would keep a deleted handle.
    if (currentContext == context) {
        eglMakeCurrent(layer.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        currentContext = nullptr;
        currentDC = nullptr;
    }
    eglDestroyContext(layer.display, context->egl);
    layer.contexts.erase(context);
    delete context;
    return 1;
}

// A null context is handled before the liveness test, because it is a valid request to release.
// When a dead handle or a failing eglMakeCurrent makes the call return 0, the thread's two
// variables keep their earlier values.
BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    Layer& layer = TheLayer();
    if (context == nullptr) {
        if (layer.display != EGL_NO_DISPLAY)
            eglMakeCurrent(layer.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        currentContext = nullptr;
        currentDC = nullptr;
        return 1;
    }
    if (!IsLive(context)) return 0;
    const EGLSurface surface = SurfaceOf(dc);
    if (eglMakeCurrent(layer.display, surface, surface, context->egl) != EGL_TRUE) return 0;
    currentContext = context;
    // Recorded even when dc has no surface, so that a later GLSetDrawableSize can attach one to
    // the running context.
    currentDC = dc;
    return 1;
}

HGLRC wglGetCurrentContext() { return currentContext; }

HDC wglGetCurrentDC() { return currentDC; }

BOOL wglShareLists(HGLRC source, HGLRC destination) { return IsLive(source) && IsLive(destination) ? 1 : 0; }

static const char* GetExtensionsStringARB(HDC) { return kWglExtensions; }

static const char* GetExtensionsStringEXT() { return kWglExtensions; }

// The two exact names must be tested before the "wgl" prefix, which would otherwise answer null
// for them too.
PROC wglGetProcAddress(const char* name) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0)
        return reinterpret_cast<PROC>(&GetExtensionsStringARB);
    if (std::strcmp(name, "wglGetExtensionsStringEXT") == 0)
        return reinterpret_cast<PROC>(&GetExtensionsStringEXT);
    // Pbuffers, pixel-format queries and render-to-texture have no counterpart here.
    if (std::strncmp(name, "wgl", 3) == 0) return nullptr;
    return reinterpret_cast<PROC>(eglGetProcAddress(name));
}

BOOL GLSetDrawableSize(HDC dc, int width, int height) {
    if (dc == nullptr || width <= 0 || height <= 0) return 0;
    if (!StartLayer()) return 0;
    Layer& layer = TheLayer();
    if (!layer.configHasPbuffers) return 0;
    Drawable& drawable = layer.drawables[dc];
    // Asking for the present size again keeps the surface and its pixels.
    if (drawable.surface != EGL_NO_SURFACE && drawable.width == width && drawable.height == height) return 1;
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    // The new surface is made before the old one is given up, so on failure the drawable keeps its
    // old surface and size.
    EGLSurface surface = eglCreatePbufferSurface(layer.display, layer.config, attributes);
    if (surface == EGL_NO_SURFACE) return 0;
    const EGLSurface old = drawable.surface;
    drawable.surface = surface;
    drawable.width = width;
    drawable.height = height;
    // Move the running context to the new surface before the old one is destroyed below.
    if (currentDC == dc && currentContext != nullptr)
        eglMakeCurrent(layer.display, surface, surface, currentContext->egl);
    if (old != EGL_NO_SURFACE) eglDestroySurface(layer.display, old);
    return 1;
}

void GLReleaseDrawable(HDC dc) {
    Layer& layer = TheLayer();
    auto found = layer.drawables.find(dc);
    if (found == layer.drawables.end()) return;
    if (found->second.surface != EGL_NO_SURFACE) {
        // A context drawing into it keeps running without a default frame buffer.
        if (currentDC == dc && currentContext != nullptr) {
            eglMakeCurrent(layer.display, EGL_NO_SURFACE, EGL_NO_SURFACE, currentContext->egl);
            // Otherwise wglGetCurrentDC would go on returning a device context whose entry is
            // gone.
            currentDC = nullptr;
        }
        eglDestroySurface(layer.display, found->second.surface);
    }
    layer.drawables.erase(found);
}

SIZE GLDrawableSize(HDC dc) {
    auto found = TheLayer().drawables.find(dc);
    if (found == TheLayer().drawables.end() || found->second.surface == EGL_NO_SURFACE) return {};
    return {found->second.width, found->second.height};
}

// Reads the default frame buffer of whichever context is current, so the caller must have bound
// the wanted surface. The context may belong to the application, so the pack settings and read
// binding changed here are saved first and restored at the end.
static void ReadCurrentFrameBuffer(int width, int height, void* pixels, int stride, GLPixelLayout layout) {
    GLint readFramebuffer = 0, packAlignment = 4, packRowLength = 0, packSkipRows = 0, packSkipPixels = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &packRowLength);
    glGetIntegerv(GL_PACK_SKIP_ROWS, &packSkipRows);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &packSkipPixels);
    auto bindReadFramebuffer =
        reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(eglGetProcAddress("glBindFramebuffer"));
    // The application may be reading from a frame-buffer object of its own; binding 0 selects the
    // drawable's surface instead.
    if (readFramebuffer != 0 && bindReadFramebuffer != nullptr) bindReadFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The row length is counted in pixels, not bytes. For a width of 100 and a stride of 448 it is
    // 112, so OpenGL skips 12 pixels (48 bytes) after each row.
    glPixelStorei(GL_PACK_ROW_LENGTH, stride / 4);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    const GLenum format = layout == GLPixelLayout::BgraTopDown ? GL_BGRA : GL_RGBA;
    glReadPixels(0, 0, width, height, format, GL_UNSIGNED_BYTE, pixels);
    if (layout == GLPixelLayout::BgraTopDown) {
        // OpenGL's first row is the bottom one.
        auto* rows = static_cast<uint8_t*>(pixels);
        const size_t rowBytes = size_t(width) * 4;
        // Swaps rows in place from both ends towards the middle. With a height of 5, rows 0 and 4
        // and then 1 and 3 change places, and row 2 stays. Only width × 4 bytes of each row move,
        // so padding up to the stride is untouched.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            uint8_t* a = rows + size_t(top) * size_t(stride);
            uint8_t* b = rows + size_t(bottom) * size_t(stride);
            for (size_t i = 0; i < rowBytes; ++i) {
                const uint8_t t = a[i];
                a[i] = b[i];
                b[i] = t;
            }
        }
    }
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, packRowLength);
    glPixelStorei(GL_PACK_SKIP_ROWS, packSkipRows);
    glPixelStorei(GL_PACK_SKIP_PIXELS, packSkipPixels);
    if (readFramebuffer != 0 && bindReadFramebuffer != nullptr)
        bindReadFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
}

BOOL GLReadDrawable(HDC dc, void* pixels, int stride, GLPixelLayout layout) {
    Layer& layer = TheLayer();
    auto found = layer.drawables.find(dc);
    if (dc == nullptr || pixels == nullptr || found == layer.drawables.end() ||
        found->second.surface == EGL_NO_SURFACE)
        return 0;
    const Drawable& drawable = found->second;
    // Rows must hold the full width and be whole pixels, because the stride is later divided by 4.
    // For a width of 100, 400 and 404 pass, while 396 is too short and 402 is not a multiple of 4.
    if (stride < drawable.width * 4 || stride % 4 != 0) return 0;
    // The context already has this surface bound, so no switch is needed.
    if (currentDC == dc && currentContext != nullptr) {
        ReadCurrentFrameBuffer(drawable.width, drawable.height, pixels, stride, layout);
        return 1;
    }
    // Read through the root context, then give the thread back the context it had.
    if (eglMakeCurrent(layer.display, drawable.surface, drawable.surface, layer.root) != EGL_TRUE) return 0;
    ReadCurrentFrameBuffer(drawable.width, drawable.height, pixels, stride, layout);
    // The thread's variables were not changed by the detour through the root, so they still tell
    // what to bind again. That context's device context may have no surface, which SurfaceOf
    // covers.
    if (currentContext != nullptr) {
        const EGLSurface surface = SurfaceOf(currentDC);
        eglMakeCurrent(layer.display, surface, surface, currentContext->egl);
    } else {
        eglMakeCurrent(layer.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    return 1;
}

// Creates the entry when needed, so a hook can be set before the pixel format or the size.
void GLSetPresentHook(HDC dc, GLPresentHook hook) {
    if (dc == nullptr) return;
    TheLayer().drawables[dc].presentHook = std::move(hook);
}

int GLLiveContextCount() { return int(TheLayer().contexts.size()); }
