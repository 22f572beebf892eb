/*
 * Wraps GDI pens, brushes and fonts so that drawing code can select one into a device and later
 * put back what was there. The constructors create the GDI handle; Select records the device and
 * the displaced handle, and Deselect uses both to undo the selection. Brushes and fonts also hand
 * the device a GDI+ counterpart for text, which Deselect does not take back. The device must
 * outlive the selection, because Deselect asks it for its DC again.
 */
#include "toolkit/qvDrawingItem.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"

#include <cstring>
#include <string>

// ---- qvDrawingItem --------------------------------------------------------------------------

qvDrawingItem::~qvDrawingItem() {
    // Deselecting comes first because GDI does not delete a pen or brush that is still selected
    // into a DC.
    Deselect();
    if (object != nullptr) DeleteObject(object);
    object = nullptr;
}

void qvDrawingItem::Select(qvDevice& target) {
    // If creation failed, no device is recorded, so the later Deselect does nothing.
    if (object == nullptr) return;
    device = &target;
    displaced = SelectObject(target.GetDC(), object);
}

void qvDrawingItem::Deselect() {
    if (device != nullptr && displaced != nullptr) SelectObject(device->GetDC(), displaced);
    device = nullptr;
    displaced = nullptr;
}

void qvDrawingItem::Init() {
    object = nullptr;
    displaced = nullptr;
    device = nullptr;
}

// ---- qvPen ----------------------------------------------------------------------------------

static COLORREF HighBytes(const qvColor& color) {
    // Scales 16-bit channels to the 8 bits RGB takes: 0x80FF becomes 0x80.
    return RGB(color.GetRed() >> 8, color.GetGreen() >> 8, color.GetBlue() >> 8);
}

qvPen::qvPen(int32_t width, const qvColor* color) {
    object = CreatePen(PS_SOLID, width, color != nullptr ? HighBytes(*color) : RGB(0, 0, 0));
}

// ---- qvBrush --------------------------------------------------------------------------------

qvBrush::qvBrush(const qvColor& color) { Make(color.GetRed() >> 8, color.GetGreen() >> 8, color.GetBlue() >> 8); }

qvBrush::qvBrush(uint16_t r, uint16_t g, uint16_t b) { Make(r >> 8, g >> 8, b >> 8); }

void qvBrush::Make(int32_t r, int32_t g, int32_t b) {
    red = r;
    green = g;
    blue = b;
    object = CreateSolidBrush(RGB(r, g, b));
}

void qvBrush::Select(qvDevice& target) {
    qvDrawingItem::Select(target);
    // Text drawn after the brush is in its colour.
    GpSolidFill* fill = nullptr;
    // Opaque alpha, then red, green, blue from the high byte down: 255, 128, 0 gives 0xFFFF8000.
    // COLORREF orders its channels the other way round, so the brush's own value cannot be reused
    // here.
    const ARGB color = 0xFF000000u | (ARGB(red & 0xFF) << 16) | (ARGB(green & 0xFF) << 8) | ARGB(blue & 0xFF);
    if (GdipCreateSolidFill(color, &fill) == Ok) target.SetTextBrush(fill);
}

// ---- qvFont ---------------------------------------------------------------------------------

struct FontStyle {
    int32_t height;
    int weight;
};
static constexpr FontStyle kFontStyles[4] = {{11, FW_NORMAL}, {11, FW_BOLD}, {14, FW_NORMAL}, {14, FW_BOLD}};

qvFont::qvFont(int32_t style) {
    const bool known = style >= 0 && style < 4;
    // An unknown style leaves the face empty and the height 0, so GDI chooses both.
    const FontStyle preset = known ? kFontStyles[style] : FontStyle{0, FW_NORMAL};
    if (known) std::strcpy(faceName, "Arial");
    height = preset.height;
    bold = preset.weight == FW_BOLD;
    // A negative height asks for character height rather than cell height, matching the pixel em
    // size Select gives GDI+.
    object = CreateFontA(-preset.height, 0, 0, 0, preset.weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, faceName);
}

qvFont::qvFont(const char* face, int32_t fontHeight, bool fontBold, bool italic) {
    height = fontHeight;
    bold = fontBold;
    object = CreateFontA(-fontHeight, 0, 0, 0, fontBold ? FW_BOLD : FW_NORMAL, italic ? 1 : 0, 0, 0, ANSI_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face != nullptr ? face : "");
}

qvFont::qvFont(int32_t, int32_t, int32_t fontHeight, const char* face) {
    height = fontHeight;
    object = CreateFontA(-fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face != nullptr ? face : "");
}

void qvFont::Select(qvDevice& target) {
    qvDrawingItem::Select(target);
    // Clears the text font so that one set by an earlier item does not stay in use.
    if (faceName[0] == '\0') {
        target.SetTextFont(nullptr);
        return;
    }
    std::u16string wide;
    // The unsigned cast prevents sign extension: byte 0xE9 widens to 0x00E9, not 0xFFE9.
    for (const char* p = faceName; *p != '\0'; ++p) wide.push_back(char16_t(static_cast<unsigned char>(*p)));
    GpFontFamily* family = nullptr;
    if (GdipCreateFontFamilyFromName(wide.c_str(), nullptr, &family) != Ok) return;
    GpFont* font = nullptr;
    if (GdipCreateFont(family, float(height), bold ? FontStyleBold : FontStyleRegular, UnitPixel, &font) == Ok)
        target.SetTextFont(font);
    // Released whether or not the font was made; a created font does not need the family object
    // any more.
    GdipDeleteFontFamily(family);
}
