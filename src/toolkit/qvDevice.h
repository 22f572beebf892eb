#pragma once

#include "foundation/qvRect.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/win/Win32Windows.h"

#include <cstdint>

class qvBrush;
class qvColor;
class qvPicture;
class qvRegion;
class qvWindow;

/// Where the toolkit draws: a thin object over a device context that draws lines,
/// rectangles, regions and text. It carries an anti-aliased font (set by selecting a
/// `qvFont` made from a style) and the brush its text is drawn with (opaque black after
/// `Reset`, the colour of the last `qvBrush` selected). A windowless window's device
/// draws into its top window's context with the origin moved onto the window.
class qvDevice {
public:
    /// A device for the window (the screen's when null); with `acquire` the context is
    /// taken at once.
    qvDevice(qvWindow* window, bool acquire);
    /// A memory context with the picture's bitmap selected: drawing changes its pixels.
    explicit qvDevice(qvPicture& picture);
    /// Draws into a context someone else owns; it is not released.
    explicit qvDevice(HDC context);
    qvDevice(const qvDevice&) = delete;
    qvDevice& operator=(const qvDevice&) = delete;
    virtual ~qvDevice();

    virtual HDC GetDC() const { return deviceContext; }
    virtual qvWindow* GetWindow() const { return window; }
    virtual void MoveTo(int32_t x, int32_t y);
    virtual void LineTo(int32_t x, int32_t y);
    /// Called after a run of lines.
    virtual void EndLines() {}
    /// The rectangle's edges with the current pen, right and bottom excluded.
    virtual void DrawRectOutline(const qvRect& rect);
    virtual void FrameRect(const qvRect& rect, const qvBrush& brush);
    virtual void FillRect(const qvRect& rect, const qvBrush& brush);
    virtual void DrawHatchedFrame(const qvRect& rect);
    /// A white diagonal hatch frame over pure red.
    virtual void FrameRectHatched(const qvRect& rect);
    virtual void InvertRect(const qvRect& rect);
    virtual void FillRgn(const qvRegion& region, const qvBrush& brush);
    /// A one-pixel frame along the region's inside border.
    virtual void FrameRgn(const qvRegion& region, const qvBrush& brush);
    /// The circle inside the rectangle with the current pen.
    virtual void DrawCircle(const qvRect& rect);
    /// Flags: bit 0 centres horizontally, bit 1 vertically (vertical only with GDI text).
    virtual void DrawText(const char* text, const qvRect& rect, int32_t flags);
    /// As `DrawText` over a transparent background; `wrap` breaks GDI text at blanks.
    virtual void DrawTextInRect(const char* text, const qvRect& rect, int32_t flags, bool wrap);
    /// The width of the text in the anti-aliased font, rounded up; 0 without one.
    virtual int32_t MeasureTextWidth(const char* text);
    /// The height of a line of the text in the context's current font.
    virtual int32_t MeasureTextHeight(const char* text);
    virtual void DrawFocusRect(const qvRect& rect);
    virtual void SetBackColor(const qvColor& color);
    /// The window's local bounds; `out` unchanged without a window.
    virtual void GetBounds(qvRect& out);
    virtual void AcquireDC();
    virtual void ReleaseDC();
    /// Forgets the context and window, and makes the text brush opaque black.
    virtual void Reset();

    GpFont* GetTextFont() const { return textFont; }
    /// Takes ownership of the font (null for GDI text), deleting the previous one.
    void SetTextFont(GpFont* font);
    /// Takes ownership of the brush, deleting the previous one.
    void SetTextBrush(GpSolidFill* brush);
    GpSolidFill* GetTextBrush() const { return textBrush; }

protected:
    /// The drawing context of a windowless window's top window, and whether it was
    /// borrowed from `GetDC` because the top window keeps none.
    HDC TopWindowContext(bool& outBorrowed);
    void ReturnTopWindowContext(HDC context);
    /// Whether a windowless window's place in its top window counts the host's origin.
    bool WithHostOrigin() const;
    void DrawAntialiasedText(const char* text, const qvRect& rect, int32_t flags);

    qvWindow* window = nullptr;
    int16_t savedOriginX = 0;
    int16_t savedOriginY = 0;
    HDC deviceContext = nullptr;
    bool memoryContext = false;
    HGDIOBJ displacedBitmap = nullptr;
    GpFont* textFont = nullptr;
    GpSolidFill* textBrush = nullptr;
    bool acquired = false;
    bool release = true;
    bool borrowedContext = false;
};

/// The device of a paint event: BeginPaint and EndPaint on a native window; a windowless
/// window draws into its top window's context, clipped to its rectangle, which is
/// excluded from the clip afterwards so that the parent's later drawing leaves it.
class qvPaintDevice : public qvDevice {
public:
    explicit qvPaintDevice(qvWindow* window);
    ~qvPaintDevice() override;
    void Reset() override;
    virtual void BeginPaint();
    virtual void EndPaint();

protected:
    void EnterChildOrigin();
    void LeaveChildOrigin();

    HRGN savedClip = nullptr;
    PAINTSTRUCT paint;
    bool painting = false;
    bool inChildOrigin = false;
    qvRect childBounds;
};

/// Draws into a 24-bit bitmap of the window's size, copied to another device in one go
/// (flicker-free drawing).
class qvOffscreenDevice : public qvDevice {
public:
    explicit qvOffscreenDevice(qvWindow* window);
    ~qvOffscreenDevice() override;

    /// The whole bitmap into the target at its bounds.
    void CopyTo(qvDevice& target);
    /// The source rectangle of the bitmap into the destination rectangle's place and size.
    void CopyRectTo(qvDevice& target, const qvRect& source, const qvRect& destination);

    const uint8_t* GetBits() const { return static_cast<const uint8_t*>(bits); }
    int32_t GetWidth() const { return width; }
    int32_t GetRowCount() const { return rowCount; }

protected:
    HBITMAP section = nullptr;
    HGDIOBJ displacedSectionBitmap = nullptr;
    void* bits = nullptr;
    BITMAPINFOHEADER header{};
    int32_t rowCount = 0;
    int32_t width = 0;
};
