#pragma once

#include "foundation/qvColor.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/Win32Windows.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class qvDevice;
class qvOffscreenDevice;
class qvEvent;
class qvPaintDevice;
class qvWindow;

/// One redraw of a control: it draws into an off-screen device of the control's size (local
/// coordinates, flicker-free), which is copied to the control's paint device at the end.
class ControlCanvas {
public:
    explicit ControlCanvas(qvWindow& window);
    ControlCanvas(const ControlCanvas&) = delete;
    ControlCanvas& operator=(const ControlCanvas&) = delete;
    ~ControlCanvas();

    HDC Context() const { return dc; }
    /// The off-screen device drawn into.
    qvDevice& Device() const;
    bool IsValid() const { return dc != nullptr; }
    /// Leaves the window as it is: nothing is copied at the end.
    void Discard() { discard = true; }

private:
    std::unique_ptr<qvPaintDevice> paint;
    std::unique_ptr<qvOffscreenDevice> offscreen;
    HDC dc = nullptr;
    bool discard = false;
};

/// The toolkit's label fonts: kind 0 Arial 11 pixels, 2 Arial 14, 3 Arial 14 bold.
HFONT CreateKindFont(int32_t kind);

COLORREF ColorRef(const qvColor& color);
inline COLORREF PresetRef(int32_t preset) { return ColorRef(qvColor(preset)); }
/// A grey from a 16-bit level (each 8-bit channel is the level's high byte).
inline COLORREF GreyRef(uint32_t level16) {
    const int v = static_cast<int>((level16 >> 8) & 0xFFu);
    return RGB(v, v, v);
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF color);
void FrameBox(HDC dc, int left, int top, int right, int bottom, COLORREF color);
/// A 1-pixel (or `width`) pen path through the points.
void PenPath(HDC dc, COLORREF color, std::initializer_list<POINT> points, int width = 1);
/// A polygon filled with `fill` and outlined with `outline`.
void FilledPolygon(HDC dc, COLORREF fill, COLORREF outline, std::initializer_list<POINT> points);
void FilledEllipse(HDC dc, COLORREF fill, COLORREF outline, int left, int top, int right, int bottom);
/// Draws a text in a rectangle in a label font (DT_* format flags), transparent background.
void DrawLabel(HDC dc, const char* text, RECT rect, int32_t fontKind, COLORREF color, UINT format);
/// The width and height of a text in a label font.
SIZE MeasureLabel(HDC dc, const char* text, int32_t fontKind);

/// Answers the window system's hit test for a control that only shows something (a fill, a
/// divider, a label): the point goes through to a control under it. False when the event
/// was that hit test (it is answered), true for any other message.
bool PassHitTestThrough(qvEvent& event);
