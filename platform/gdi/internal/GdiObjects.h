#pragma once

#include "platform/gdi/Gdi.h"

#include <memory>
#include <string>
#include <vector>

// The records behind the drawing layer's handles; only platform/gdi/*.cpp see them.

struct NativeGdiObject {
    explicit NativeGdiObject(DWORD objectKind) : kind(objectKind) {}
    virtual ~NativeGdiObject() = default;
    DWORD kind;
    bool stock = false;  ///< kept by the system; `DeleteObject` leaves it
};

/// Every handle the layer gives out points at one of the records below, whose
/// `NativeGdiObject` part comes first.
inline NativeGdiObject* ObjectOf(HGDIOBJ handle) { return static_cast<NativeGdiObject*>(handle); }

struct NativePen : NativeGdiObject {
    NativePen() : NativeGdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct NativeBrush : NativeGdiObject {
    NativeBrush() : NativeGdiObject(OBJ_BRUSH) {}
    bool hollow = false;
    int hatch = -1;  ///< -1 solid
    COLORREF color = 0;
};

struct NativeFont : NativeGdiObject {
    NativeFont() : NativeGdiObject(OBJ_FONT) {}
    std::string filePath;
    int faceIndex = 0;
    std::string familyName;
    double emHeight = 12.0;   ///< requested em height in device units
    double cellHeight = 0.0;  ///< requested cell height; used instead when positive
    int32_t weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
};

/// A set of pixels as rectangles sorted by top then left, not overlapping, in bands: the
/// rectangles of one band share top and bottom.
struct NativeRegion : NativeGdiObject {
    NativeRegion() : NativeGdiObject(OBJ_REGION) {}
    std::vector<RECT> rects;
};

struct BitmapObject : NativeGdiObject {
    BitmapObject() : NativeGdiObject(OBJ_BITMAP) {}
    DIBSECTION section{};
    std::vector<RGBQUAD> colors;
    std::vector<uint8_t> bits;
    PixelSurface surface;  ///< the pixels as a drawing surface (32- and 24-bit bitmaps)
    HDC selectedInto = nullptr;
    /// A 24-bit bitmap draws through a 32-bit copy of its pixels: each drawing call reads
    /// the bits into it first and writes them back after, so the bits are always current.
    bool mirrored = false;
    /// Bits into the copy, and back, inside an area of surface pixels.
    void PullMirror(const RECT& area);
    void PushMirror(const RECT& area);
};

namespace gdi::detail {

/// The pieces of a context's state that `SaveDC` keeps.
struct DCState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    int backMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    UINT textAlign = TA_LEFT;
    POINT position;
    POINT brushOrigin;
    POINT windowOrigin;
    POINT viewportOrigin;
    bool hasClip = false;
    std::vector<RECT> clip;  ///< device units, relative to the context's origin
};

/// Region arithmetic on rectangle lists in the band form above.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode);
/// The region of one rectangle (empty for an empty rectangle).
std::vector<RECT> RectsOf(const RECT& rect);
/// The region a polygon covers by the fill mode, sampled at pixel corners (a pixel's
/// left-top point inside counts): what `Polygon` fills.
std::vector<RECT> PolygonRects(const POINT* points, int count, int fillMode);

/// The font's FreeType face, loaded once per file and face index; null when unreadable.
struct FontFace;
const FontFace* LoadFace(const NativeFont& font);

}  // namespace gdi::detail

struct NativeDC {
    PixelSurface* surface = nullptr;  ///< a window's or the selected bitmap's pixels
    bool memory = false;              ///< a memory context (from CreateCompatibleDC)
    bool fromGetDC = false;
    POINT origin;  ///< surface pixel of device 0, 0
    RECT bounds;   ///< surface area the context may touch
    HBITMAP bitmap = nullptr;
    gdi::detail::DCState state;
    std::vector<gdi::detail::DCState> saved;
    std::unique_ptr<PixelSurface> ownSurface;  ///< the screen's pixels, for GetDC(null)
};
