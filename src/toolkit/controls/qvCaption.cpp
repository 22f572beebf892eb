/*
 * Shows a line or block of text, with or without a solid fill, and lets hit tests fall through to
 * whatever lies below. The constructor settles the font, alignment and text offset; later setters
 * change the stored state and redraw. Draw turns that state into DrawText flags and uses either a
 * toolkit label font or a font made from the caption's own face name.
 */
#include "toolkit/controls/qvCaption.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"

static int32_t FontKindOfCaption(int32_t captionKind) {
    switch (captionKind) {
    case 1:
        return 2;
    case 2:
        return 3;
    default:
        return 0;
    }
}

qvCaption::qvCaption(const qvRect& frame, qvWindow* parent, const char* text, int32_t captionKind,
                     int32_t newAlignment, const qvColor* color, bool isFilled, int32_t x, int32_t y,
                     const char* face, int32_t height)
    : qvControl(frame, parent, text, -1),
      fontKind(FontKindOfCaption(captionKind)),
      bold(captionKind == 2),
      filled(isFilled),
      alignment(newAlignment),
      offsetX(x),
      offsetY(y) {
    if (color != nullptr) fillColor = *color;
    // The height counts only together with a face name; otherwise the label font sets the size.
    if (face != nullptr && face[0] != '\0') {
        fontFace = face;
        fontHeight = height;
    }
    Create();
}

bool qvCaption::OnOtherMessage(qvEvent& event) { return PassHitTestThrough(event); }

void qvCaption::Init() {
    qvControl::Init();
    fillColor = qvColor(1);
    alignment = kAlignNone;
}

void qvCaption::SetFontKind(int32_t captionKind) {
    // Kinds outside 0 to 2 are ignored and cause no redraw. The kind chosen here shows only in
    // captions without their own face name.
    if (captionKind < 0 || captionKind > 2) return;
    fontKind = FontKindOfCaption(captionKind);
    Redraw();
}

void qvCaption::SetText(const char* text) {
    SetTitle(text);
    Redraw();
}

void qvCaption::SetFillColor(const qvColor* color) {
    // Passing a colour also makes the caption filled, and nothing in the class turns that off
    // again. Null keeps both colour and mode and just redraws.
    if (color != nullptr) {
        fillColor = *color;
        filled = true;
    }
    Redraw();
}

void qvCaption::SetBackgroundColor(const qvColor& color, bool forChildren) {
    qvControl::SetBackgroundColor(color, forChildren);
    SetFillColor(&color);
}

bool qvCaption::Draw(qvEvent&) {
    // This test comes before the canvas exists, so a hidden caption copies nothing to the window.
    if (IsHidden()) return true;
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    // The offset moves the rectangle without resizing it: offsets 4 and 2 turn a 100 by 16 area
    // into 4, 2, 104, 18.
    RECT text{local.left + offsetX, local.top + offsetY, local.right + offsetX, local.bottom + offsetY};
    UINT format = 0;
    if (alignment & kAlignCentre) format |= DT_CENTER;
    // DT_VCENTER takes effect only with DT_SINGLELINE, so the two are set together.
    if (alignment & kAlignMiddle) format |= DT_VCENTER | DT_SINGLELINE;
    HFONT faceFont = nullptr;
    if (!fontFace.empty())
        faceFont = CreateFontA(-fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                               OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, fontFace.c_str());
    const auto drawText = [&](COLORREF color, UINT extra) {
        if (faceFont == nullptr) {
            DrawLabel(dc, GetTitle(), text, fontKind, color, format | extra);
            return;
        }
        HGDIOBJ old = SelectObject(dc, faceFont);
        SetTextColor(dc, color);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, GetTitle(), -1, &text, format | extra);
        SelectObject(dc, old);
    };
    if (filled) {
        // Only filled captions show the disabled grey.
        if (!IsWindowless()) FillBox(dc, local.left, local.top, local.right, local.bottom, ColorRef(fillColor));
        SetBkColor(dc, ColorRef(fillColor));
        drawText(IsDisabled() ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0), 0);
    } else {
        if (IsWindowless()) FillBox(dc, local.left, local.top, local.right, local.bottom, ColorRef(fillColor));
        PaintInheritedBackground(dc);
        drawText(RGB(0, 0, 0), DT_WORDBREAK);
    }
    // The font is deleted after the last use of drawText, which has already put the old font back.
    if (faceFont != nullptr) DeleteObject(faceFont);
    return true;
}
