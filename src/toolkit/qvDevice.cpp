/*
 * Draws through GDI device contexts onto windows, pictures, paint events and an off-screen bitmap.
 * A native window gets its context from the system; a windowless one uses its top window's, with
 * the origin shifted on the way in and put back on the way out, so taking and giving back must be
 * paired. Flags record how a context was obtained, and the destructors read them to decide what to
 * give back. Text goes through GDI+ when an anti-aliased font is set and through plain GDI
 * otherwise.
 */
#include "toolkit/qvDevice.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvRegion.h"
#include "toolkit/qvWindow.h"

#include <cmath>
#include <cstring>
#include <string>

// ---- qvDevice -------------------------------------------------------------------------------

qvDevice::qvDevice(qvWindow* owner, bool acquire) {
    // Must come before the window is stored, since it clears that pointer. Called from this
    // constructor it is the base version even for a derived device.
    Reset();
    window = owner;
    if (acquire) AcquireDC();
}

qvDevice::qvDevice(qvPicture& picture) {
    Reset();
    HDC screen = ::GetDC(nullptr);
    deviceContext = CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    memoryContext = true;
    // The bitmap that was selected before is kept, so that the destructor can put it back.
    if (deviceContext != nullptr && picture.GetBitmap() != nullptr)
        displacedBitmap = SelectObject(deviceContext, picture.GetBitmap());
}

qvDevice::qvDevice(HDC context) {
    Reset();
    deviceContext = context;
    release = false;
}

qvDevice::~qvDevice() {
    if (memoryContext) {
        if (deviceContext != nullptr) {
            // Frees the picture's bitmap from this context, since GDI lets a bitmap be selected
            // into only one memory context at a time.
            if (displacedBitmap != nullptr) SelectObject(deviceContext, displacedBitmap);
            DeleteDC(deviceContext);
        }
        deviceContext = nullptr;
    } else if (release) {
        // Does nothing if no context was acquired or it has already been released.
        ReleaseDC();
    }
    // The device owns its font and brush; setting null deletes them.
    SetTextFont(nullptr);
    SetTextBrush(nullptr);
}

// Gives no context back, so one still held must be released before this is called. The old font
// and brush are deleted, not just forgotten.
void qvDevice::Reset() {
    acquired = false;
    release = true;
    deviceContext = nullptr;
    window = nullptr;
    memoryContext = false;
    displacedBitmap = nullptr;
    borrowedContext = false;
    SetTextFont(nullptr);
    GpSolidFill* black = nullptr;
    GdipCreateSolidFill(0xFF000000u, &black);
    SetTextBrush(black);
}

void qvDevice::SetTextFont(GpFont* font) {
    // Passing the font already set is allowed: the comparison keeps it from being deleted and then
    // stored.
    if (textFont != nullptr && textFont != font) GdipDeleteFont(textFont);
    textFont = font;
}

void qvDevice::SetTextBrush(GpSolidFill* brush) {
    if (textBrush != nullptr && textBrush != brush) GdipDeleteBrush(AsBrush(textBrush));
    textBrush = brush;
}

HDC qvDevice::TopWindowContext(bool& outBorrowed) {
    outBorrowed = false;
    qvWindow* top = window->GetTopWindow();
    HDC context = top != nullptr ? top->GetDrawingContext() : nullptr;
    if (context != nullptr) return context;
    // A top window that keeps no drawing context of its own lends its client area's.
    outBorrowed = true;
    return ::GetDC(top != nullptr ? top->GetNativeHandle() : window->GetNativeHandle());
}

bool qvDevice::WithHostOrigin() const {
    // A back buffer holds the tree's top window alone, at its own 0, 0.
    qvWindow* top = window->GetTopWindow();
    return top == nullptr || !top->UsesBackBuffer();
}

void qvDevice::ReturnTopWindowContext(HDC context) {
    // Only a borrowed context is returned, and clearing the flag afterwards makes a second call do
    // nothing. GDI needs the window the context came from, so the top window must still be the one
    // it was borrowed from.
    if (!borrowedContext || context == nullptr) return;
    qvWindow* top = window->GetTopWindow();
    ::ReleaseDC(top != nullptr ? top->GetNativeHandle() : window->GetNativeHandle(), context);
    borrowedContext = false;
}

void qvDevice::AcquireDC() {
    acquired = true;
    release = true;
    if (window != nullptr && window->IsWindowless()) {
        deviceContext = TopWindowContext(borrowedContext);
        if (deviceContext == nullptr) return;
        // The origin found here is saved because the context may be the top window's own, which
        // others go on drawing with.
        POINT origin{};
        GetWindowOrgEx(deviceContext, &origin);
        savedOriginX = int16_t(origin.x);
        savedOriginY = int16_t(origin.y);
        qvRect bounds;
        window->GetBoundsInTopWindow(bounds, WithHostOrigin());
        // GDI subtracts the window origin from each coordinate. For a window at 40, 10 and a saved
        // origin of 0, 0 the new origin is -40, -10, so drawing at 0, 0 lands at 40, 10.
        SetWindowOrgEx(deviceContext, savedOriginX - bounds.left, savedOriginY - bounds.top, nullptr);
        return;
    }
    deviceContext = ::GetDC(window != nullptr ? window->GetNativeHandle() : nullptr);
}

void qvDevice::ReleaseDC() {
    // Guards against a second release, as when the owner releases early and the destructor
    // follows.
    if (!acquired) return;
    acquired = false;
    if (window != nullptr && window->IsWindowless()) {
        if (deviceContext == nullptr) return;
        // Put back even in a context that stays with the top window; otherwise its next drawing
        // would be shifted by this window's place.
        SetWindowOrgEx(deviceContext, savedOriginX, savedOriginY, nullptr);
        // The top window's own context stays; a borrowed one goes back.
        if (!borrowedContext) return;
        ReturnTopWindowContext(deviceContext);
        deviceContext = nullptr;
        return;
    }
    ::ReleaseDC(window != nullptr ? window->GetNativeHandle() : nullptr, deviceContext);
    deviceContext = nullptr;
}

void qvDevice::MoveTo(int32_t x, int32_t y) { MoveToEx(deviceContext, x, y, nullptr); }

void qvDevice::LineTo(int32_t x, int32_t y) { ::LineTo(deviceContext, x, y); }

void qvDevice::DrawRectOutline(const qvRect& rect) {
    // LineTo leaves out its end point, and each following line starts by drawing it. For 0, 0 to
    // 10, 10 the corners are at 0 and 9, and the last line ends on the pixel the first one drew.
    MoveTo(rect.left, rect.top);
    LineTo(rect.left, rect.bottom - 1);
    LineTo(rect.right - 1, rect.bottom - 1);
    LineTo(rect.right - 1, rect.top);
    LineTo(rect.left, rect.top);
}

void qvDevice::FrameRect(const qvRect& rect, const qvBrush& brush) {
    RECT r;
    rect.ToWin32Rect(r);
    ::FrameRect(deviceContext, &r, brush.GetBrush());
}

void qvDevice::FillRect(const qvRect& rect, const qvBrush& brush) {
    RECT r;
    rect.ToWin32Rect(r);
    ::FillRect(deviceContext, &r, brush.GetBrush());
}

void qvDevice::DrawHatchedFrame(const qvRect& rect) { FrameRectHatched(rect); }

void qvDevice::FrameRectHatched(const qvRect& rect) {
    // The gaps of a hatch brush are filled with the background colour in opaque mode, which gives
    // the red. The colour stays set in the context afterwards.
    SetBkColor(deviceContext, RGB(255, 0, 0));
    // Set before the brush is selected, because a new brush origin applies to the next brush
    // selected.
    SetBrushOrgEx(deviceContext, 0, 0, nullptr);
    HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(255, 255, 255));
    HGDIOBJ previous = SelectObject(deviceContext, hatch);
    RECT r;
    rect.ToWin32Rect(r);
    ::FrameRect(deviceContext, &r, hatch);
    // The hatch has to be out of the context before it can be deleted.
    SelectObject(deviceContext, previous);
    DeleteObject(hatch);
}

void qvDevice::InvertRect(const qvRect& rect) {
    RECT r;
    rect.ToWin32Rect(r);
    ::InvertRect(deviceContext, &r);
}

void qvDevice::FillRgn(const qvRegion& region, const qvBrush& brush) {
    ::FillRgn(deviceContext, region.GetRegion(), brush.GetBrush());
}

void qvDevice::FrameRgn(const qvRegion& region, const qvBrush& brush) {
    ::FrameRgn(deviceContext, region.GetRegion(), brush.GetBrush(), 1, 1);
}

void qvDevice::DrawCircle(const qvRect& rect) {
    // AngleArc first draws a line from the current position to the start of the arc. Starting at
    // the right edge, where angle 0 lies, keeps that line within about a pixel instead of crossing
    // the circle.
    MoveToEx(deviceContext, rect.right - 1, (rect.top + rect.bottom) / 2, nullptr);
    const int cx = int((double(rect.left) + double(rect.right)) / 2.0);
    const int cy = int((double(rect.top) + double(rect.bottom)) / 2.0);
    const double radius = double(rect.GetWidth()) / 2.0;
    // The radius comes from the width alone; the height only places the centre. A negative width
    // is held at 0, because a negative double cannot be converted to DWORD.
    AngleArc(deviceContext, cx, cy, DWORD(radius > 0 ? radius : 0), 0.0f, 360.0f);
}

// Text widened for the anti-aliased layer: carriage returns become line feeds, at most
// 1024 characters.
static std::u16string WideText(const char* text) {
    std::u16string wide;
    if (text == nullptr) return wide;
    // Bytes are widened unsigned, so 0xE9 becomes U+00E9 and not a sign-extended 0xFFE9. A
    // carriage return followed by a line feed gives two line feeds.
    for (const char* p = text; *p != '\0' && wide.size() < 1024; ++p)
        wide.push_back(*p == '\r' ? u'\n' : char16_t(static_cast<unsigned char>(*p)));
    return wide;
}

void qvDevice::DrawAntialiasedText(const char* text, const qvRect& rect, int32_t flags) {
    GpGraphics* graphics = nullptr;
    // Without a graphics object nothing is drawn and the caller is not told.
    if (GdipCreateFromHDC(deviceContext, &graphics) != Ok) return;
    GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAlias);
    GpStringFormat* format = nullptr;
    GdipCreateStringFormat(0, 0, &format);
    GdipSetStringFormatAlign(format, (flags & 1) ? StringAlignmentCenter : StringAlignmentNear);
    const std::u16string wide = WideText(text);
    const RectF layout{float(rect.left), float(rect.top), float(rect.GetWidth()), float(rect.GetHeight())};
    GdipDrawString(graphics, wide.c_str(), int(wide.size()), textFont, &layout, format, AsBrush(textBrush));
    GdipDeleteStringFormat(format);
    // Deleted before returning, so that GDI+ has finished with the context when GDI draws into it
    // again.
    GdipDeleteGraphics(graphics);
}

void qvDevice::DrawText(const char* text, const qvRect& rect, int32_t flags) {
    if (text == nullptr || deviceContext == nullptr) return;
    // The GDI path below uses the font and text colour of the context; textFont and textBrush
    // matter only to the anti-aliased path.
    if (textFont != nullptr) {
        DrawAntialiasedText(text, rect, flags);
        return;
    }
    UINT format = DT_WORDBREAK;
    if (flags & 1) format |= DT_CENTER;
    if (flags & 2) format |= DT_VCENTER;
    RECT r;
    rect.ToWin32Rect(r);
    DrawTextA(deviceContext, text, -1, &r, format);
}

void qvDevice::DrawTextInRect(const char* text, const qvRect& rect, int32_t flags, bool wrap) {
    if (text == nullptr || deviceContext == nullptr) return;
    // `wrap` plays no part here: the GDI+ string format is made with no flags, which breaks lines
    // at the rectangle's width.
    if (textFont != nullptr) {
        DrawAntialiasedText(text, rect, flags);
        return;
    }
    // The background mode belongs to the context, so it is restored below for whoever draws next.
    const int previousMode = SetBkMode(deviceContext, TRANSPARENT);
    UINT format = wrap ? DT_WORDBREAK : 0;
    if (flags & 1) format |= DT_CENTER;
    if (flags & 2) format |= DT_VCENTER;
    RECT r;
    rect.ToWin32Rect(r);
    DrawTextA(deviceContext, text, -1, &r, format);
    SetBkMode(deviceContext, previousMode);
}

int32_t qvDevice::MeasureTextWidth(const char* text) {
    if (textFont == nullptr || text == nullptr) return 0;
    GpGraphics* graphics = nullptr;
    HDC context = deviceContext;
    HDC screen = nullptr;
    // Measuring works without a context of its own by borrowing the screen's. `screen` is set only
    // in that case, and each way out gives it back.
    if (context == nullptr) context = screen = ::GetDC(nullptr);
    if (GdipCreateFromHDC(context, &graphics) != Ok) {
        if (screen != nullptr) ::ReleaseDC(nullptr, screen);
        return 0;
    }
    const std::u16string wide = WideText(text);
    // The box is wide enough that ordinary text does not wrap, so the width is that of the longest
    // line.
    const RectF layout{0.0f, 0.0f, 32767.0f, 32767.0f};
    RectF bounds;
    GdipMeasureString(graphics, wide.c_str(), int(wide.size()), textFont, &layout, nullptr, &bounds, nullptr,
                      nullptr);
    GdipDeleteGraphics(graphics);
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    // Rounded up so that the text fits in the answer: 41.2 becomes 42.
    return int32_t(std::ceil(bounds.Width));
}

int32_t qvDevice::MeasureTextHeight(const char* text) {
    if (text == nullptr || deviceContext == nullptr) return 0;
    const DWORD extent = GetTabbedTextExtentA(deviceContext, text, int(std::strlen(text)), 0, nullptr);
    // The extent packs the height in the high word and the width in the low one: 0x0010002A is 16
    // high and 42 wide.
    return int32_t((extent >> 16) & 0xFFFFu);
}

void qvDevice::DrawFocusRect(const qvRect& rect) {
    RECT r;
    rect.ToWin32Rect(r);
    ::DrawFocusRect(deviceContext, &r);
}

void qvDevice::SetBackColor(const qvColor& color) {
    SetBkColor(deviceContext, RGB(color.GetRed() >> 8, color.GetGreen() >> 8, color.GetBlue() >> 8));
}

void qvDevice::GetBounds(qvRect& out) {
    if (window != nullptr) window->GetLocalBounds(out);
}

// ---- qvPaintDevice --------------------------------------------------------------------------

qvPaintDevice::qvPaintDevice(qvWindow* owner) : qvDevice(owner, false) {
    // The base was told not to acquire, because a paint event's context has to come from
    // BeginPaint or the top window.
    BeginPaint();
}

// Ends the paint while the window pointer and paint data still exist. `release` is false by then,
// so the base destructor gives nothing back a second time.
qvPaintDevice::~qvPaintDevice() { EndPaint(); }

void qvPaintDevice::Reset() {
    qvDevice::Reset();
    savedClip = nullptr;
}

void qvPaintDevice::BeginPaint() {
    // A second call during a paint does nothing, so one EndPaint is enough.
    if (window == nullptr || painting) return;
    painting = true;
    if (window->IsWindowless()) {
        EnterChildOrigin();
        return;
    }
    deviceContext = ::BeginPaint(window->GetNativeHandle(), &paint);
    // This context is ended by EndPaint and must not go through ReleaseDC.
    release = false;
}

void qvPaintDevice::EndPaint() {
    if (!painting) return;
    painting = false;
    if (inChildOrigin) {
        LeaveChildOrigin();
        return;
    }
    ::EndPaint(window->GetNativeHandle(), &paint);
    deviceContext = nullptr;
}

void qvPaintDevice::EnterChildOrigin() {
    deviceContext = TopWindowContext(borrowedContext);
    release = false;
    if (deviceContext == nullptr) return;
    inChildOrigin = true;
    POINT origin{};
    GetWindowOrgEx(deviceContext, &origin);
    savedOriginX = int16_t(origin.x);
    savedOriginY = int16_t(origin.y);
    window->GetBoundsInTopWindow(childBounds, WithHostOrigin());
    // GetClipRgn copies into a region that must already exist; the size given here does not
    // matter.
    HRGN clip = CreateRectRgn(0, 0, 1, 1);
    // 1 means the context has a clip region, now copied. With any other answer savedClip stays
    // null, and LeaveChildOrigin leaves the clip alone.
    if (GetClipRgn(deviceContext, clip) == 1) {
        savedClip = clip;
        // Clip rectangles are in logical coordinates, and childBounds is relative to the top
        // window, so this has to come before the origin is moved.
        IntersectClipRect(deviceContext, childBounds.left, childBounds.top, childBounds.right, childBounds.bottom);
    } else {
        DeleteObject(clip);
    }
    SetWindowOrgEx(deviceContext, savedOriginX - childBounds.left, savedOriginY - childBounds.top, nullptr);
}

void qvPaintDevice::LeaveChildOrigin() {
    inChildOrigin = false;
    // The origin goes back first, so that childBounds again means top-window coordinates in the
    // exclusion below.
    SetWindowOrgEx(deviceContext, savedOriginX, savedOriginY, nullptr);
    if (savedClip != nullptr) {
        // Undoes the narrowing before the child is cut out. GDI selects a copy of the region, so
        // the saved one can be deleted.
        SelectClipRgn(deviceContext, savedClip);
        ExcludeClipRect(deviceContext, childBounds.left, childBounds.top, childBounds.right, childBounds.bottom);
        DeleteObject(savedClip);
        savedClip = nullptr;
    }
    // Does nothing for the top window's own context; the pointer is dropped in either case.
    ReturnTopWindowContext(deviceContext);
    deviceContext = nullptr;
}

// ---- qvOffscreenDevice ----------------------------------------------------------------------

qvOffscreenDevice::qvOffscreenDevice(qvWindow* owner) : qvDevice(owner, false) {
    qvRect local;
    if (owner != nullptr) owner->GetLocalBounds(local);
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = local.GetWidth();
    // A positive height makes a bottom-up bitmap, whose first row in memory is the lowest;
    // CopyRectTo counts on that.
    header.biHeight = local.GetHeight();
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = header;
    section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    deviceContext = CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    if (section != nullptr && deviceContext != nullptr) displacedSectionBitmap = SelectObject(deviceContext, section);
    // If the bitmap could not be made, the sizes stay 0 and both copy methods return at once.
    if (section != nullptr) {
        rowCount = header.biHeight;
        width = header.biWidth;
    }
}

qvOffscreenDevice::~qvOffscreenDevice() {
    if (deviceContext != nullptr) {
        // The bitmap must leave the context before it can be deleted below.
        if (displacedSectionBitmap != nullptr) SelectObject(deviceContext, displacedSectionBitmap);
        DeleteDC(deviceContext);
        // `memoryContext` is not set for this device, so the context is deleted here and not by
        // the base destructor.
        deviceContext = nullptr;
    }
    if (section != nullptr) DeleteObject(section);
    section = nullptr;
    release = false;
}

void qvOffscreenDevice::CopyTo(qvDevice& target) {
    if (section == nullptr) return;
    qvRect bounds;
    target.GetBounds(bounds);
    BITMAPINFO info{};
    info.bmiHeader = header;
    // Pixels are copied one to one, without scaling, starting at the bitmap's lowest row and
    // taking the size from the target's bounds.
    SetDIBitsToDevice(target.GetDC(), bounds.left, bounds.top, DWORD(bounds.GetWidth()), DWORD(bounds.GetHeight()), 0,
                      0, 0, UINT(rowCount), bits, &info, DIB_RGB_COLORS);
}

void qvOffscreenDevice::CopyRectTo(qvDevice& target, const qvRect& source, const qvRect& destination) {
    if (section == nullptr) return;
    BITMAPINFO info{};
    info.bmiHeader = header;
    // The bitmap's rows run from the bottom, where the copy counts its source row from:
    // the source rectangle's top is turned into that count.
    const int sourceY = rowCount - source.top - destination.GetHeight();
    // With 100 rows, a source top of 10 and a destination height of 20, sourceY is 70: rows 70 to
    // 89 from the bottom are rows 10 to 29 from the top. The size is the destination's; the source
    // gives only its left and top.
    SetDIBitsToDevice(target.GetDC(), destination.left, destination.top, DWORD(destination.GetWidth()),
                      DWORD(destination.GetHeight()), source.left, sourceY, 0, UINT(rowCount), bits, &info,
                      DIB_RGB_COLORS);
}
