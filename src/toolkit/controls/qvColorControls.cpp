/*
 * Draws and runs a swatch that opens the Windows colour dialog, a dropper that reads screen pixels
 * under mouse capture, and a picker for colour and opacity. The picker keeps a swatch outside its
 * visible area; the dropper writes samples there, and its notification makes HandleEvent copy the
 * colour into the picker. Hue, saturation, darkness and transparency are held as fractions, from
 * which the markers and pictures are derived. Drags and typed numbers end in SetColor or
 * SetOpacity, which refresh the fields, switch the active part and drop the cached pictures, so
 * that the next Draw rebuilds them.
 */
#include "toolkit/controls/qvColorControls.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"

#include "foundation/SystemUtilities.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include <algorithm>
#include <cmath>

// ---- Colour swatch ----------------------------------------------------------------------

static uint16_t SwatchChannel(double unit) {
    if (!(unit > 0.0)) return 0;  // NaN too
    // The cap comes before the scaling, so the result fits 16 bits. An input of 0.5 gives 32767.5,
    // which lround takes up to 32768.
    return static_cast<uint16_t>(std::lround(std::min(unit, 1.0) * 65535.0));
}

qvColor SwatchColorFromUnitRGB(double red, double green, double blue) {
    return qvColor(SwatchChannel(red), SwatchChannel(green), SwatchChannel(blue), qvColor::kModelRGB);
}

qvColorControl::qvColorControl(const qvRect& frame, qvWindow* parent, const char* title, int32_t id, qvColor newColor)
    : qvControl(frame, parent, title, id) {
    // Set before Create, so that a paint following the window's creation finds the right colour.
    SetColor(newColor);
    Create();
}

void qvColorControl::AssignColor(const qvColor& newColor) {
    color.Assign(newColor);
    Redraw();
}

void qvColorControl::SetColor(qvColor newColor) {
    color.SetRGB(newColor.GetRed(), newColor.GetGreen(), newColor.GetBlue());
}

bool qvColorControl::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return false;
    qvRect local;
    GetLocalBounds(local);
    const int l = local.left, t = local.top, r = local.right, b = local.bottom;
    // The fill stops one pixel short of the edges and leaves that ring to the frame path below. A
    // disabled swatch shows grey while the stored colour stays as it was.
    FillBox(dc, l + 1, t + 1, r - 1, b - 1, IsDisabled() ? GreyRef(0x8C8C) : ColorRef(color));
    const COLORREF frameColor = IsDisabled() ? GreyRef(0x8000) : RGB(0, 0, 0);
    PenPath(dc, frameColor, {{l, t}, {l, b - 1}, {r - 1, b - 1}, {r - 1, t}, {l, t}});
    return false;
}

// One array for all swatches: OnMouseUp hands it to the dialog, and ChooseColorA writes the user's
// custom colours back into it.
COLORREF CustomColors[16] = {};

// Centres the colour dialog on the screen when it opens; every message goes on to the dialog.
static UINT_PTR ColorDialogHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        RECT r;
        GetWindowRect(dialog, &r);
        const int w = r.right - r.left;
        const int h = r.bottom - r.top;
        // The two zeros for width and height are ignored because of SWP_NOSIZE. A dialog 600
        // pixels wide on a 1920-pixel screen gets x = 660.
        SetWindowPos(dialog, nullptr, (GetScreenWidth() - w) / 2, (GetScreenHeight() - h) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
    }
    return 0;
}

bool qvColorControl::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    CHOOSECOLORA request;
    qvWindow* top = GetTopWindow();
    request.hwndOwner = top != nullptr ? top->GetNativeHandle() : nullptr;
    // The dialog works with 8 bits a channel, so it gets the high byte of the 16-bit value;
    // CC_RGBINIT makes that its starting selection.
    request.rgbResult = RGB(color.GetRed() >> 8, color.GetGreen() >> 8, color.GetBlue() >> 8);
    request.lpCustColors = CustomColors;
    request.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    request.lpfnHook = ColorDialogHook;
    // ChooseColorA runs its own message loop until the dialog closes. A capture still held from
    // the press would keep drawing mouse input to this control meanwhile.
    if (IsMouseCaptured()) ReleaseMouse();
    if (ChooseColorA(&request)) {
        const COLORREF chosen = request.rgbResult;
        // Multiplying by 256 puts the byte back in the high half: 200 becomes 51200, and the shift
        // above yields 200 again at the next opening. The colour is stored before the parent is
        // told, so a handler that calls GetColor sees the new one. After Cancel the old colour
        // stays.
        color.SetRGB(static_cast<uint16_t>(GetRValue(chosen) * 256), static_cast<uint16_t>(GetGValue(chosen) * 256),
                     static_cast<uint16_t>(GetBValue(chosen) * 256));
        NotifyParent(kClick, qvEvent::kOther);
    }
    Redraw();
    return qvControl::OnMouseUp(event);
}

// ---- Dropper ----------------------------------------------------------------------------

static constexpr int kDropperCursor = 208;

qvDropper::qvDropper(const qvRect& frame, qvWindow* parent, int32_t id, qvColorControl* linkedControl)
    : qvPictureButton(frame, parent, id), linked(linkedControl) {
    if (nativeWindow != nullptr) SetWindowTextA(nativeWindow, "Dropper");
    SetNormalPicture(323);
    SetPressedPicture(324);
    SetPressedHoverPicture(323);
    SetHoverPicture(323);
    SetHoverDownPicture(323);
    SetDisabledPicture(1507);
}

qvDropper::~qvDropper() {
    // Gives back the capture taken by Pick. FinishPick is not used here, so no notification goes
    // out from a dropper being destroyed.
    if (picking) ReleaseMouse();
}

void qvDropper::Init() {
    qvPictureButton::Init();
    // Without a linked swatch, Sample returns at once; a pick can still run and still notifies the
    // parent when it ends.
    linked = nullptr;
}

// One handler serves two releases. The first, over the button, starts the pick; the next, wherever
// the pointer is by then, ends it.
bool qvDropper::OnMouseUp(qvEvent& event) {
    if (picking) {
        FinishPick();
        return false;
    }
    if (IsDisabled()) return false;
    // Read before the base handler runs, so that it tells where the pointer was at the release
    // itself.
    const bool over = IsHighlighted();
    qvPictureButton::OnMouseUp(event);
    if (over) Pick();
    return false;
}

void qvDropper::Pick() {
    // The pick is a capture mode of the dropper: every mouse message comes to it while the
    // message loop keeps running (it never waits with the queue unserved).
    picking = true;
    // Until OnMouseDown sets this, moving the pointer samples nothing, so the way from the button
    // to the wanted pixel leaves the swatch alone.
    sampling = false;
    Press();
    SetCursorResource(kDropperCursor);
    CaptureMouse();
}

bool qvDropper::OnMouseDown(qvEvent& event) {
    if (!picking) return qvPictureButton::OnMouseDown(event);
    // The press samples at once, so a click without any movement still takes a colour.
    sampling = true;
    Sample(event.position);
    return false;
}

bool qvDropper::OnMouseMove(qvEvent& event) {
    if (!picking) return qvPictureButton::OnMouseMove(event);
    if (sampling && IsMouseButtonDown()) Sample(event.position);
    return false;
}

bool qvDropper::OnKeyDown(qvEvent& event) {
    // Esc abandons a pick that has not started sampling.
    if (picking && event.keyCode == VK_ESCAPE) {
        // This is the same ending as a release: the capture goes and the parent gets kClick. A
        // colour that Sample has already put in the swatch is not taken back.
        FinishPick();
        return false;
    }
    return qvPictureButton::OnKeyDown(event);
}

void qvDropper::Sample(const qvPoint& local) {
    if (linked == nullptr || nativeWindow == nullptr) return;
    // The position is relative to the dropper even when the pointer is far outside it, so it can
    // be negative or larger than the button. It must become a screen position, since the pixel is
    // read from the context of the whole screen.
    POINT p{local.x, local.y};
    ClientToScreen(nativeWindow, &p);
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr) return;
    const COLORREF pixel = ::GetPixel(screen, p.x, p.y);
    ::ReleaseDC(nullptr, screen);
    // GetPixel gives CLR_INVALID when it cannot read the point; the swatch then keeps its last
    // colour.
    if (pixel == CLR_INVALID) return;
    linked->AssignColor(qvColor(static_cast<uint16_t>(GetRValue(pixel) * 256), static_cast<uint16_t>(GetGValue(pixel) * 256),
                                static_cast<uint16_t>(GetBValue(pixel) * 256), qvColor::kModelRGB));
}

void qvDropper::FinishPick() {
    // The flags drop first, so that an event handled from here on takes the ordinary button path
    // instead of the pick's.
    picking = false;
    sampling = false;
    ReleaseMouse();
    SetCursorResource(kArrowCursor);
    // Leftover mouse messages of the pick must not reach the windows under the pointer.
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSEHWHEEL, PM_REMOVE)) {
    }
    Release();
    // Sent last, so that the parent's handler finds the pick over and the capture released.
    NotifyParent(kClick, qvEvent::kOther);
}

// ---- Colour and opacity picker ----------------------------------------------------------

namespace {
// Each field's id is followed by those of its two step buttons, up and then down: field 5 has
// buttons 6 and 7. HandleEvent relies on this spacing, and id 1 is left for the swatch and
// dropper.
constexpr int32_t kFieldIds[4] = {2, 5, 8, 11};
// A fraction of the way along a strip of n pixels; a strip of one pixel is all at 0.
double Along(int32_t offset, int32_t n) { return n > 1 ? static_cast<double>(offset) / (n - 1) : 0.0; }
// The level runs from 0 to 255, not from 0 to 1, and is held to that range before scaling.
void SetGrey(qvPicture& picture, int32_t x, int32_t y, double level) {
    const float v = static_cast<float>(std::clamp(level, 0.0, 255.0) / 255.0);
    picture.SetPixel(x, y, FloatColor{v, v, v, 1.0f});
}
}  // namespace

qvColorOpacityPicker::qvColorOpacityPicker(const qvRect& frame, qvWindow* parent, int32_t id, int32_t change)
    : qvControl(frame, parent, "", id), changeId(change) {
    Create();
    const int32_t w = frame.GetWidth();
    // The bottom 23 pixels are left out of the strip layout to make room for the field row. In a
    // frame of 400 by 223, h is 200: the hue strip spans x 8..392 and y 8..40, the square x 8..311
    // and y 46..192, the opacity strip starts at x 317, and the fields take y 198..215.
    const int32_t h = frame.GetHeight() - 23;
    hueRect = qvRect(8, 8, w - 8, h / 5);
    // The hue and opacity hit areas reach beyond the drawn strips, so that the triangular markers
    // outside them can be grabbed too. OnMouseMove clamps what falls past the ends.
    hueHit = qvRect(0, 0, w, h / 5);
    squareRect = qvRect(8, h / 5 + 6, w * 13 / 16 - 14, h - 8);
    squareHit = squareRect;
    opacityRect = qvRect(squareRect.right + 6, h / 5 + 6, w - 8, h - 8);
    opacityHit = qvRect(squareRect.right + 6, h / 5 - 2, w, h);
    // Negative coordinates keep this swatch out of view; it serves as the place where the dropper
    // leaves its colour. It must exist before the dropper, which takes its pointer, and shares id
    // 1 with it.
    swatch = new qvColorControl(qvRect(-100, -100, -74, -80), this, "", 1,
                                qvColor(0xFFFF, 0xFFFF, 0xFFFF, qvColor::kModelRGB));
    dropper = new qvDropper(qvRect(8, squareRect.bottom + 4, 28, squareRect.bottom + 24), this, 1, swatch);
    // This is the middle of the square; the columns for the three colour channels are laid out
    // around it, 60 pixels apart.
    const int32_t l = squareRect.left + static_cast<int32_t>(squareRect.GetWidth() * 0.5);
    const int32_t y = squareRect.bottom;
    const int32_t captionX[4] = {l - 74, l - 14, l + 46, opacityRect.left - 1};
    const int32_t fieldX[4] = {l - 64, l - 4, l + 56, opacityRect.left + 9};
    const int32_t stepX[4] = {l - 32, l + 28, l + 88, opacityRect.left + 41};
    const char* names[4] = {"R", "G", "B", "A"};
    for (int32_t i = 0; i < 4; ++i) {
        captions[i] = new qvCaption(qvRect(captionX[i], y + 8, captionX[i] + (i == 3 ? 9 : 10), y + 23), this, names[i],
                                    0, qvCaption::kAlignNone, nullptr, true);
        fields[i] = new qvEditField(qvRect(fieldX[i], y + 6, fieldX[i] + 32, y + 23), this, kFieldIds[i], true);
        fields[i]->SetRange(0, 255);
        for (int32_t k = 0; k < 2; ++k) {
            // The buttons are 9 pixels high but start 8 apart, so they share one row and together
            // match the field's height of 17.
            const int32_t top = y + (k == 0 ? 6 : 14);
            auto* button = new qvPictureButton(qvRect(stepX[i], top, stepX[i] + 14, top + 9), this, kFieldIds[i] + 1 + k);
            button->SetNormalPicture(k == 0 ? 1170 : 1172);
            button->SetHoverDownPicture(k == 0 ? 1171 : 1173);
            steps[i][k] = button;
        }
    }
    // Needs the captions made above. No part is active yet, so this sets the letters and writes no
    // numbers.
    SetColorModel(0);
}

qvColorOpacityPicker::~qvColorOpacityPicker() {
    for (int32_t i = 3; i >= 0; --i) {
        delete steps[i][1];
        delete steps[i][0];
        delete fields[i];
        delete captions[i];
    }
    // The dropper holds a pointer to the swatch, so it goes first.
    delete dropper;
    delete swatch;
}

void qvColorOpacityPicker::DropPictures() {
    huePicture.reset();
    squarePicture.reset();
    opacityPicture.reset();
}

// Blanks the fields of an inactive part, and drops all three pictures because their colours depend
// on these flags. SetColor and SetOpacity both end here, so setting either value also makes its
// part the active one.
void qvColorOpacityPicker::SetActiveParts(bool colour, bool opacity) {
    colorActive = colour;
    opacityActive = opacity;
    if (colour) {
        dropper->Enable();
    } else {
        dropper->Disable();
        for (int32_t i = 0; i < 3; ++i) fields[i]->SetText("");
    }
    if (!opacity) fields[3]->SetText("");
    DropPictures();
}

qvColor qvColorOpacityPicker::GetColor() const {
    qvColor color(0, 0, 0, qvColor::kModelRGB);
    // Built from the stored fractions and not from the fields, so it works while the fields are
    // blank. Value is the complement of darkness, and the casts cut off: a saturation of 0.5
    // becomes 32767.
    color.SetHSV(static_cast<uint16_t>(hue * 65535), static_cast<uint16_t>(saturation * 65535),
                 static_cast<uint16_t>((1.0 - darkness) * 65535));
    return color;
}

// The two flags say which stored fractions the colour may replace. A drag along the hue strip
// passes false for the other pair, so saturation and darkness keep their precision instead of
// going through 16-bit channels at every move. The fields are rewritten in either case.
void qvColorOpacityPicker::SetColor(qvColor color, bool setHue, bool setSaturationValue) {
    const double h = color.GetHue() / 65535.0;
    const double s = color.GetSaturation() / 65535.0;
    const double v = color.GetValue() / 65535.0;
    if (setHue) hue = h;
    if (setSaturationValue) {
        saturation = s;
        darkness = 1.0 - v;
    }
    if (colorModel == 0) {
        // Dividing by 257 maps 0..65535 onto 0..255 exactly at both ends, and undoes the
        // multiplication in ReadFields: 128 * 257 = 32896, and 32896 / 257 = 128.
        fields[0]->SetInt(color.GetRed() / 257);
        fields[1]->SetInt(color.GetGreen() / 257);
        fields[2]->SetInt(color.GetBlue() / 257);
    } else {
        fields[0]->SetInt(color.GetHue() / 257);
        fields[1]->SetInt(color.GetSaturation() / 257);
        fields[2]->SetInt(color.GetValue() / 257);
    }
    SetActiveParts(true, false);
    Redraw();
}

void qvColorOpacityPicker::SetOpacity(double opacity) {
    // Stored as the complement because the strip is read from the top down: offset 0 is fully
    // opaque.
    transparency = std::clamp(1.0 - opacity, 0.0, 1.0);
    fields[3]->SetInt(static_cast<int32_t>(opacity * 255));
    SetActiveParts(false, true);
    Redraw();
}

void qvColorOpacityPicker::SetColorModel(int32_t model) {
    colorModel = model;
    const char* names = model == 0 ? "RGB" : "HSV";
    for (int32_t i = 0; i < 3; ++i) {
        const char text[2] = {names[i], '\0'};
        captions[i]->SetText(text);
    }
    // Setting the current colour again rewrites the three numbers in the new model. While colour
    // is inactive the fields stay blank and just the letters change.
    if (colorActive) SetColor(GetColor(), true, true);
}

void qvColorOpacityPicker::BuildPictures() {
    if (huePicture == nullptr) {
        // A frame too small for the layout can give a zero or negative size; the picture then
        // still gets one pixel.
        const int32_t w = std::max(1, hueRect.GetWidth());
        const int32_t h = std::max(1, hueRect.GetHeight());
        huePicture = std::make_unique<qvPicture>(w, h, 24);
        for (int32_t x = 0; x < w; ++x) {
            qvColor c(0, 0, 0, qvColor::kModelRGB);
            // An inactive strip keeps its hues at about a quarter of full saturation, so it looks
            // faded. The colour depends on x alone and is computed once for the whole column.
            c.SetHSV(static_cast<uint16_t>(Along(x, w) * 65535), colorActive ? 0xFFFF : 0x3FFF, 0xFFFF);
            const FloatColor f{c.GetRed() / 65535.0f, c.GetGreen() / 65535.0f, c.GetBlue() / 65535.0f, 1.0f};
            for (int32_t y = 0; y < h; ++y) huePicture->SetPixel(x, y, f);
        }
    }
    if (squarePicture == nullptr) {
        const int32_t w = std::max(1, squareRect.GetWidth());
        const int32_t h = std::max(1, squareRect.GetHeight());
        squarePicture = std::make_unique<qvPicture>(w, h, 24);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                qvColor c(0, 0, 0, qvColor::kModelRGB);
                const double sx = Along(x, w);
                const double vy = 1.0 - Along(y, h);
                // Saturation grows to the right and value towards the top. The inactive square
                // ignores the hue: it stays in pale tints of hue 0, with saturation up to a
                // quarter and value between 0.75 and 1.
                if (colorActive)
                    c.SetHSV(static_cast<uint16_t>(hue * 65535), static_cast<uint16_t>(sx * 65535),
                             static_cast<uint16_t>(vy * 65535));
                else
                    c.SetHSV(0, static_cast<uint16_t>(sx * 16383.75), static_cast<uint16_t>((0.75 + 0.25 * vy) * 65535));
                squarePicture->SetPixel(x, y, FloatColor{c.GetRed() / 65535.0f, c.GetGreen() / 65535.0f,
                                                         c.GetBlue() / 65535.0f, 1.0f});
            }
        }
    }
    if (opacityPicture == nullptr) {
        const int32_t w = std::max(1, opacityRect.GetWidth());
        const int32_t h = std::max(1, opacityRect.GetHeight());
        opacityPicture = std::make_unique<qvPicture>(w, h, 24);
        for (int32_t y = 0; y < h; ++y) {
            const double b = Along(y, h);
            const double c = 1.0 - b;
            for (int32_t x = 0; x < w; ++x) {
                if (!opacityActive) {
                    SetGrey(*opacityPicture, x, y, (1.0 - 0.25 * b) * 255);
                    continue;
                }
                // Bit 2 of x and y flips every 4 pixels, which gives a checkerboard of 4-pixel
                // squares in greys 64 and 32. White is blended over it by opacity: halfway down,
                // the greys are 159.5 and 143.5, and the bottom row is the bare board.
                const double k = ((y & 4) != 0) == ((x & 4) != 0) ? 64 : 32;
                SetGrey(*opacityPicture, x, y, c == 1.0 ? 255 : (1.0 - c) * k + c * 255);
            }
        }
    }
}

bool qvColorOpacityPicker::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    FillBox(dc, local.left, local.top, local.right, local.bottom, PresetRef(1));
    // Must come before the drawing below, which dereferences all three pictures; any of them may
    // have been dropped since the last paint.
    BuildPictures();
    DrawPictureAt(dc, *huePicture, hueRect.left, hueRect.top);
    DrawPictureAt(dc, *squarePicture, squareRect.left, squareRect.top);
    DrawPictureAt(dc, *opacityPicture, opacityRect.left, opacityRect.top);
    const auto frameOf = [dc](const qvRect& r, bool active) {
        if (active) {
            FrameBox(dc, r.left, r.top, r.right, r.bottom, RGB(0, 0, 0));
            FrameBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, RGB(0, 0, 0));
        } else {
            FrameBox(dc, r.left, r.top, r.right, r.bottom, GreyRef(0x8888));
        }
    };
    frameOf(hueRect, colorActive);
    frameOf(squareRect, colorActive);
    frameOf(opacityRect, opacityActive);
    if (colorActive) {
        // Scaling by the width less 3 keeps the marker's tip inside the frame: a strip from 8 to
        // 392 puts it at 9 for hue 0 and at 390 for hue 1.
        const int x = hueRect.left + 1 + static_cast<int>((hueRect.GetWidth() - 3) * hue);
        const int y = hueRect.top - 1;
        FilledPolygon(dc, GreyRef(dragPart == kHuePart ? 0xC8C8 : 0xE1E1), RGB(0, 0, 0),
                      {{x - 6, y - 6}, {x + 7, y - 6}, {x, y + 1}});
        PenPath(dc, GreyRef(0x8888), {{x + 6, y - 5}, {x, y + 1}});
        const int u = squareRect.left + static_cast<int>(squareRect.GetWidth() * saturation);
        const int v = squareRect.top + static_cast<int>(squareRect.GetHeight() * darkness);
        // The null brush leaves the ring hollow, so the chosen colour shows through it.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Ellipse(dc, u - 5, v - 5, u + 6, v + 6);
        // The old pen goes back first, because GDI cannot properly delete an object that is still
        // selected into a context.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
    }
    if (opacityActive) {
        const int x = opacityRect.right;
        const int y = opacityRect.top + 1 + static_cast<int>((opacityRect.GetHeight() - 3) * transparency);
        FilledPolygon(dc, GreyRef(dragPart == kOpacityPart ? 0xC8C8 : 0xE1E1), RGB(0, 0, 0),
                      {{x + 6, y - 6}, {x + 6, y + 6}, {x, y}});
        PenPath(dc, GreyRef(0x8888), {{x + 6, y - 4}, {x + 6, y + 7}});
    }
    // The background fill above covered the whole control, so these children have to paint
    // themselves again.
    dropper->MarkDirty();
    for (auto& pair : steps)
        for (qvPictureButton* button : pair) button->MarkDirty();
    return true;
}

bool qvColorOpacityPicker::OnMouseDown(qvEvent& event) {
    qvControl::OnMouseDown(event);
    // Goes out before any value changes, so the parent can still read the old colour and opacity.
    NotifyParent(1, qvEvent::kOther);
    dragPart = kNoPart;
    if (colorActive && hueHit.ContainsPoint(event.position))
        dragPart = kHuePart;
    else if (colorActive && squareHit.ContainsPoint(event.position))
        dragPart = kSquarePart;
    if (opacityActive && opacityHit.ContainsPoint(event.position)) dragPart = kOpacityPart;
    // Running the move handler with the press position makes a plain click set the value, without
    // waiting for a movement.
    OnMouseMove(event);
    return true;
}

bool qvColorOpacityPicker::OnMouseMove(qvEvent& event) {
    qvControl::OnMouseMove(event);
    const bool overSquare = squareHit.ContainsPoint(event.position);
    // During a drag in the square its cursor stays even when the pointer leaves it; during a drag
    // of a strip, crossing the square does not bring it up.
    SetCursorResource(colorActive && (dragPart == kSquarePart || (dragPart == kNoPart && overSquare)) ? 218
                                                                                                     : kArrowCursor);
    if (!IsMouseDown()) return true;
    const int32_t x = event.position.x;
    const int32_t y = event.position.y;
    switch (dragPart) {
    case kHuePart:
        hue = std::clamp(Along(x - hueRect.left, hueRect.GetWidth()), 0.0, 1.0);
        // The square shows shades of a single hue, so its picture is out of date as soon as the
        // hue moves.
        squarePicture.reset();
        NotifyParent(2, qvEvent::kOther);
        {
            qvColor c(0, 0, 0, qvColor::kModelRGB);
            c.SetHSV(static_cast<uint16_t>(hue * 65535), static_cast<uint16_t>(saturation * 65535),
                     static_cast<uint16_t>((1.0 - darkness) * 65535));
            SetColor(c, true, false);
        }
        break;
    case kSquarePart:
        saturation = std::clamp(Along(x - squareRect.left, squareRect.GetWidth()), 0.0, 1.0);
        darkness = std::clamp(Along(y - squareRect.top, squareRect.GetHeight()), 0.0, 1.0);
        // At this notification the stored fractions are already new while the fields still show
        // the old numbers; the kClick at the end follows once both agree.
        NotifyParent(2, qvEvent::kOther);
        SetColor(GetColor(), false, true);
        break;
    case kOpacityPart:
        transparency = std::clamp(Along(y - opacityRect.top, opacityRect.GetHeight()), 0.0, 1.0);
        NotifyParent(2, qvEvent::kOther);
        SetOpacity(1.0 - transparency);
        break;
    default:
        return true;
    }
    NotifyParent(kClick, qvEvent::kOther);
    return true;
}

bool qvColorOpacityPicker::OnMouseUp(qvEvent& event) {
    // The previous setting is put back instead of false, so a suppression set by a caller
    // survives. The kClick below is sent after that, outside the suppressed stretch.
    const bool wasSuppressed = suppressClick;
    SetSuppressClick(true);
    qvControl::OnMouseUp(event);
    SetSuppressClick(wasSuppressed);
    NotifyParent(kClick, qvEvent::kOther);
    SetCursorResource(kArrowCursor);
    dragPart = kNoPart;
    SetKeyboardFocusTo(parent);
    return true;
}

void qvColorOpacityPicker::ReadFields() {
    if (colorActive) {
        const auto channel = [this](int32_t i) {
            // Typed numbers are held to 0..255 before scaling, so 300 counts as 255 and becomes
            // 65535.
            return static_cast<uint16_t>(std::clamp(fields[i]->GetInt(), 0, 255) * 257);
        };
        qvColor c(0, 0, 0, qvColor::kModelRGB);
        if (colorModel == 0)
            c.SetRGB(channel(0), channel(1), channel(2));
        else
            c.SetHSV(channel(0), channel(1), channel(2));
        SetColor(c, true, true);
    } else {
        for (int32_t i = 0; i < 3; ++i) fields[i]->SetText("");
    }
    if (opacityActive)
        SetOpacity(fields[3]->GetInt() / 255.0);
    else
        fields[3]->SetText("");
}

bool qvColorOpacityPicker::HandleEvent(qvEvent& event) {
    if (event.id == 0) return true;
    // Passed on before ReadFields runs, so the parent hears of a coming change while the old
    // values are still in place.
    if (event.value == kBeforeChangeValue) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        return false;
    }
    ReadFields();
    const int32_t id = event.id;
    if (id == 1) {
        if (colorActive) {
            // Replaces what ReadFields has just set from the old numbers with the colour the
            // dropper left in the swatch.
            SetColor(swatch->GetColor(), true, true);
            if (parent != nullptr) parent->PostNotify(changeId, kClick, qvEvent::kOther);
            NotifyParent(kClick, qvEvent::kOther);
            Redraw();
        }
        return false;
    }
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t k = 0; k < 2; ++k) {
            if (id != kFieldIds[i] + 1 + k) continue;
            // Channels 1 to 3 are red, green and blue, 4 to 6 hue, saturation and value, and 7 is
            // opacity. In the HSV model, id 7 is the down button of field 5, so i = 1 and k = 1
            // give channel 5 with amount -1, or -10 with Shift.
            stepChannel = i == 3 ? 7 : i + 1 + (colorModel == 1 ? 3 : 0);
            stepAmount = (k == 0 ? 1.0 : -1.0) * (IsShiftKeyDown() ? 10.0 : 1.0);
            // A step changes no value here. It is recorded, and the posted message lets the
            // receiver fetch it through GetStepChannel and GetStepAmount.
            if (parent != nullptr) parent->PostNotify(changeId, kClick, qvEvent::kOther);
            Redraw();
            return false;
        }
    }
    // Zero marks a change that came from a field, so an earlier step is not taken for a new one.
    stepChannel = 0;
    NotifyParent(kClick, qvEvent::kOther);
    Redraw();
    if (event.value == kTabValue) {
        const bool back = IsShiftKeyDown();
        int32_t next = -1;
        // Tab goes round the three colour fields, and backwards with Shift: from field 8 it moves
        // to index 0, or to index 1 going back. The opacity field keeps the focus, as the colour
        // fields may be inactive beside it.
        switch (id) {
        case 2:
            next = back ? 2 : 1;
            break;
        case 5:
            next = back ? 0 : 2;
            break;
        case 8:
            next = back ? 1 : 0;
            break;
        case 11:
            next = 3;
            break;
        default:
            break;
        }
        if (next >= 0) SetKeyboardFocusTo(fields[next]);
    }
    return false;
}
