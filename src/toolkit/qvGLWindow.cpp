/*
 * Gives a control an OpenGL context whose frames reach the screen by being copied into the window.
 * CreateGLContext sets up the pixel format, drawable and context on the window's device context,
 * and installs PresentIntoWindow as the hook that copies a finished frame. GetGLContext creates
 * the context on demand and otherwise fits the drawable to the client area before drawing.
 * DeleteGLContext undoes the set-up while the native window still exists, so the destructor calls
 * it.
 */
#include "toolkit/qvGLWindow.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <vector>

qvGLWindow::qvGLWindow(const qvRect& frame, qvWindow* parent, const char* title, int32_t controlId,
                       bool makeContext)
    : qvControl(frame, parent, title, controlId) {
    Create();
    // Needs the native window from Create. With makeContext false, the first GetGLContext call
    // makes the context.
    if (makeContext) CreateGLContext();
}

qvGLWindow::~qvGLWindow() {
    Hide();
    DeleteGLContext();
}

// Copies what the context drew into the window's pixels, and keeps the drawable the size of
// the window's client area for the next frame.
static void PresentIntoWindow(HWND window, HDC glDc) {
    const SIZE size = GLDrawableSize(glDc);
    if (size.cx > 0 && size.cy > 0) {
        std::vector<uint32_t> pixels(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
        if (GLReadDrawable(glDc, pixels.data(), size.cx * 4, GLPixelLayout::BgraTopDown)) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = size.cx;
            // A negative height marks the rows as top-down, the order they were read in; a
            // positive one would show the frame upside down.
            info.bmiHeader.biHeight = -size.cy;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            HDC windowDc = GetDC(window);
            SetDIBitsToDevice(windowDc, 0, 0, static_cast<DWORD>(size.cx), static_cast<DWORD>(size.cy), 0, 0, 0,
                              static_cast<UINT>(size.cy), pixels.data(), &info, DIB_RGB_COLORS);
            ReleaseDC(window, windowDc);
        }
    }
    RECT client;
    // A minimised window has an empty client area; the drawable then keeps its last size.
    if (GetClientRect(window, &client) && client.right > 0 && client.bottom > 0 &&
        (client.right != size.cx || client.bottom != size.cy))
        GLSetDrawableSize(glDc, client.right, client.bottom);
}

static qvGLWindow::SharedContextHook sharedContextHook = nullptr;

void qvGLWindow::SetSharedContextHook(SharedContextHook hook) { sharedContextHook = hook; }
qvGLWindow::SharedContextHook qvGLWindow::GetSharedContextHook() { return sharedContextHook; }

bool qvGLWindow::CreateGLContext() {
    HWND window = GetNativeHandle();
    if (window == nullptr) return false;
    HDC dc = GetDC(window);
    if (dc == nullptr) return false;
    PIXELFORMATDESCRIPTOR format;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cDepthBits = 24;
    format.cStencilBits = 8;
    const int chosen = ChoosePixelFormat(dc, &format);
    RECT client;
    GetClientRect(window, &client);
    HGLRC context = nullptr;
    // The client area may be empty here, so each side is raised to at least 1: 0 x 40 becomes 1 x
    // 40.
    if (chosen != 0 && SetPixelFormat(dc, chosen, &format) &&
        GLSetDrawableSize(dc, std::max<int>(1, client.right), std::max<int>(1, client.bottom)))
        context = wglCreateContext(dc);
    if (context == nullptr) {
        GLReleaseDrawable(dc);
        ReleaseDC(window, dc);
        return false;
    }
    // Sharing comes before the new context has any lists of its own, as wglShareLists requires of
    // its second argument.
    if (sharedContextHook != nullptr) {
        if (HGLRC shared = sharedContextHook(); shared != nullptr && shared != context) wglShareLists(shared, context);
    }
    GLSetPresentHook(dc, [window](HDC glDc) { PresentIntoWindow(window, glDc); });
    record.context = context;
    record.dc = dc;
    return true;
}

qvGLWindow::GLContextRecord qvGLWindow::GetGLContext() {
    // After a failed creation the record stays null, so the next call tries again.
    if (record.context == nullptr) {
        CreateGLContext();
        return record;
    }
    // A frame drawn into a drawable of the window's old size would land, cut or small, in the
    // old place: the drawable follows the window before the frame is drawn, not after.
    RECT client;
    if (GetClientRect(GetNativeHandle(), &client) && client.right > 0 && client.bottom > 0)
        GLSetDrawableSize(record.dc, client.right, client.bottom);
    return record;
}

void qvGLWindow::DeleteGLContext() {
    if (record.context == nullptr) return;
    // The context is released from the thread first; the drawable and device context it was made
    // on go last.
    if (wglGetCurrentContext() == record.context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(record.context);
    GLReleaseDrawable(record.dc);
    ReleaseDC(GetNativeHandle(), record.dc);
    record = GLContextRecord{};
}
