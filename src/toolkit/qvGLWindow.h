#pragma once

#include "toolkit/qvControl.h"

#include "platform/gl/WGL.h"

#include <cstdint>

/// The control every OpenGL view draws on. It owns one OpenGL context for its native window;
/// what the context draws is read back into the window's pixels at each buffer swap.
class qvGLWindow : public qvControl {
public:
    /// The context and the device context it was made on; both null when there is none.
    struct GLContextRecord {
        HGLRC context = nullptr;
        HDC dc = nullptr;
    };

    /// Creates the native window at once and, when asked, the context.
    qvGLWindow(const qvRect& frame, qvWindow* parent, const char* title, int32_t controlId, bool makeContext);
    /// Hides the window and deletes the context.
    ~qvGLWindow() override;

    void Hide() override { qvControl::Hide(); }

    /// Creates the context first when there is none; the drawable takes the size of the
    /// window's client area, so a frame drawn next fills the window.
    GLContextRecord GetGLContext();
    void DeleteGLContext();
    bool HasGLContext() const { return record.context != nullptr; }

    /// Answers the renderer's shared context (or null), with which every new context
    /// shares its display lists and textures. The renderer installs it; the toolkit does
    /// not reach into the renderer.
    using SharedContextHook = HGLRC (*)();
    static void SetSharedContextHook(SharedContextHook hook);
    static SharedContextHook GetSharedContextHook();

private:
    bool CreateGLContext();

    GLContextRecord record;
};
