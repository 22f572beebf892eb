#pragma once

#include "platform/Win32Types.h"

#include <functional>

// The WGL calls of the OpenGL binding (contexts, pixel formats, buffer swaps, entry points),
// over EGL with Mesa's software driver, so that OpenGL runs without any display.
//
// How it stands in:
// - One EGL display (Mesa's surfaceless platform, else the device platform, else the default
//   display) and one configuration: RGBA 8 bits, depth 24, stencil 8, compatibility profile.
// - Every context shares display lists, textures and programs with every other context of the
//   process (they all share with one hidden root context), so `wglShareLists` only answers.
// - A device context draws into a drawable only once the windowing layer gave it a size with
//   `GLSetDrawableSize`: an off-screen surface of that size, single-buffered, which is the
//   default frame buffer while a context is current on that device context. `SwapBuffers`
//   finishes the drawing and hands it to the device context's present hook, which reads the
//   pixels back with `GLReadDrawable` (into a window's pixels, for example).
// - A context may be made current with a null device context or one without a drawable: it then
//   has no default frame buffer and draws only into frame-buffer objects (off-screen renders).
// - There are no pbuffers and no bitmap contexts: the WGL extension string names neither
//   "WGL_ARB_pbuffer" nor "WGL_ARB_pixel_format", their entry points are null, and
//   `ChoosePixelFormat` finds no format that draws to a bitmap.
// Device contexts are only keys here: the layer never reads through an `HDC`.

struct NativeGLContext;
using HGLRC = NativeGLContext*;
using PROC = void (*)();

struct PIXELFORMATDESCRIPTOR {
    WORD nSize = sizeof(PIXELFORMATDESCRIPTOR);
    WORD nVersion = 1;
    DWORD dwFlags = 0;
    BYTE iPixelType = 0;
    BYTE cColorBits = 0;
    BYTE cRedBits = 0;
    BYTE cRedShift = 0;
    BYTE cGreenBits = 0;
    BYTE cGreenShift = 0;
    BYTE cBlueBits = 0;
    BYTE cBlueShift = 0;
    BYTE cAlphaBits = 0;
    BYTE cAlphaShift = 0;
    BYTE cAccumBits = 0;
    BYTE cAccumRedBits = 0;
    BYTE cAccumGreenBits = 0;
    BYTE cAccumBlueBits = 0;
    BYTE cAccumAlphaBits = 0;
    BYTE cDepthBits = 0;
    BYTE cStencilBits = 0;
    BYTE cAuxBuffers = 0;
    BYTE iLayerType = 0;
    BYTE bReserved = 0;
    DWORD dwLayerMask = 0;
    DWORD dwVisibleMask = 0;
    DWORD dwDamageMask = 0;
};

constexpr DWORD PFD_DOUBLEBUFFER = 0x00000001;
constexpr DWORD PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr DWORD PFD_DRAW_TO_BITMAP = 0x00000008;
constexpr DWORD PFD_SUPPORT_GDI = 0x00000010;
constexpr DWORD PFD_SUPPORT_OPENGL = 0x00000020;
constexpr BYTE PFD_TYPE_RGBA = 0;
constexpr BYTE PFD_MAIN_PLANE = 0;

/// The one pixel format (1) when the descriptor asks for OpenGL in RGBA without drawing to a
/// bitmap; 0 otherwise.
int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
/// Records the format for the device context; only format 1 exists.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
/// The format set on the device context, 0 when none.
int GetPixelFormat(HDC dc);
/// Fills the descriptor of format 1 (RGBA 32 bits, alpha 8, depth 24, stencil 8); returns the
/// number of formats (1), 0 for any other format.
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* outDescriptor);
/// Finishes the drawing of the context current on `dc` and calls the device context's present
/// hook. FALSE when the device context has no drawable.
BOOL SwapBuffers(HDC dc);

/// A new context; `dc` may be null. Null when OpenGL cannot be started (no EGL display).
HGLRC wglCreateContext(HDC dc);
/// Deletes the context; when it is current on this thread, no context is current afterwards.
BOOL wglDeleteContext(HGLRC context);
/// Makes the context current on this thread, drawing into `dc`'s drawable when it has one.
/// `wglMakeCurrent(nullptr, nullptr)` (or any null context) makes none current.
BOOL wglMakeCurrent(HDC dc, HGLRC context);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
/// All contexts already share their objects: TRUE for two live contexts.
BOOL wglShareLists(HGLRC source, HGLRC destination);
/// Any OpenGL entry point by name, plus "wglGetExtensionsStringARB" and
/// "wglGetExtensionsStringEXT"; null for the WGL pbuffer and pixel-format extensions.
PROC wglGetProcAddress(const char* name);

// The layer's own calls, for the windowing layer and the tests.

/// Gives `dc` a drawable of width × height pixels, or resizes the one it has (the pixels are
/// then undefined). A context current on `dc` stays current on the new drawable.
/// FALSE when the size is not positive or the surface cannot be made.
BOOL GLSetDrawableSize(HDC dc, int width, int height);
/// Drops `dc`'s drawable, pixel format and present hook (call when the device context goes away).
void GLReleaseDrawable(HDC dc);
/// Size of `dc`'s drawable; {0, 0} when it has none.
SIZE GLDrawableSize(HDC dc);

/// Pixel layouts `GLReadDrawable` writes.
enum class GLPixelLayout {
    BgraTopDown,   ///< 32-bit B, G, R, A bytes, first row at the top (a top-down DIB section)
    RgbaBottomUp,  ///< 32-bit R, G, B, A bytes, first row at the bottom (OpenGL's own order)
};

/// Reads `dc`'s drawable into `pixels` (rows of `stride` bytes, at least width × 4). Any context
/// current on this thread is kept current. FALSE when `dc` has no drawable or no context can read.
BOOL GLReadDrawable(HDC dc, void* pixels, int stride, GLPixelLayout layout);

/// Called by `SwapBuffers(dc)` after the drawing finished, with the drawing context still current.
using GLPresentHook = std::function<void(HDC dc)>;
/// Sets (or clears, with an empty hook) what `SwapBuffers(dc)` calls.
void GLSetPresentHook(HDC dc, GLPresentHook hook);

/// Live contexts of the layer (the hidden root context not counted); for tests of cleanup.
int GLLiveContextCount();
