/*
 * Implements a tab strip and a scrolling text list. The strip holds one picture per tab and paints
 * the selected tab's picture as the whole strip; a click is turned into a tab index and sent to
 * the parent, and the picture changes only when SetSelected is called. The list measures its lines
 * once at construction. Its layout then derives the ranges of two child scroll bars, their events
 * move the positions, and each redraw reads those positions back to choose the rows and the
 * sideways shift.
 */
#include "toolkit/controls/qvTabs.h"

#include "toolkit/controls/ControlPaint.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvScrollbar.h"

#include <algorithm>
#include <cmath>

qvTabs::qvTabs(const qvRect& frame, qvWindow* parent, int32_t id) : qvControl(frame, parent, nullptr, id) { Create(); }

qvTabs::~qvTabs() {
    while (!tabs.empty()) tabs.pop_back();
}

void qvTabs::Init() {
    qvControl::Init();
    tabs.clear();
    selected = -1;
}

void qvTabs::AddTab(int32_t pictureId, int32_t width) {
    if (pictureId == 0) return;
    tabs.push_back(Tab{std::make_unique<qvPicture>(pictureId), width});
    Redraw();
}

void qvTabs::SetSelected(int32_t index) {
    selected = index;
    Redraw();
}

// Subtracts the tab widths from x until nothing is left, so a tab's right edge still belongs to
// it. With widths 50 and 60, x = 50 gives tab 0, x = 51 leaves 1 and then -59 and gives tab 1, and
// x = 111 gives -1.
int32_t qvTabs::TabAt(int32_t x) const {
    int32_t rest = x;
    for (size_t i = 0; i < tabs.size(); ++i) {
        rest -= tabs[i].width;
        if (rest <= 0) return static_cast<int32_t>(i);
    }
    return -1;
}

bool qvTabs::OnMouseUp(qvEvent& event) {
    ReleaseMouse();
    const int32_t hit = TabAt(event.position.x);
    if (hit >= 0) NotifyParent(hit, qvEvent::kOther);
    return false;
}

bool qvTabs::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    // With no valid selection only the background is painted, because the strip has no picture of
    // its own without a tab in front.
    if (selected < 0 || selected >= GetTabCount()) return true;
    const qvPicture* picture = tabs[static_cast<size_t>(selected)].picture.get();
    if (picture != nullptr && picture->HasPixels()) DrawPictureAt(dc, *picture, 0, 0);
    return true;
}

// ---- Text list --------------------------------------------------------------------------

qvTextList::qvTextList(const qvRect& frame, qvWindow* parent, int32_t id, const std::vector<std::string>& newLines)
    : qvControl(frame, parent, "qvTextList", id), lines(newLines) {
    Create();
    visibleLines = (frame.GetHeight() - 2) / kLineHeight;
    HDC dc = GetDC(GetNativeHandle());
    HFONT font = CreateKindFont(2);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::string& line : lines) {
        SIZE size{0, 0};
        if (GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &size))
            widestLine = std::max(widestLine, static_cast<int32_t>(size.cx));
    }
    // GDI requires the font to be selected out of the context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(GetNativeHandle(), dc);
    vertical = new qvScrollbar(qvRect(0, 0, 16, 16), this, 1, true, 0, 0, 0);
    horizontal = new qvScrollbar(qvRect(0, 0, 16, 16), this, 2, false, 0, 0, 0);
    SetBackgroundColor(qvColor(0xDCDC, 0xDCDC, 0xDCDC, qvColor::kModelRGB), false);
    // Lays out the bars, which needs both of them and widestLine to be ready; until then SetFrame
    // stops after the base call.
    SetFrame(frame);
}

qvTextList::~qvTextList() {
    delete horizontal;
    delete vertical;
}

void qvTextList::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    if (vertical == nullptr || horizontal == nullptr) return;
    const int32_t w = rect.GetWidth();
    const int32_t h = rect.GetHeight();
    vertical->SetFrame(qvRect(w - 16, 1, w, 1 + h - 18));
    visibleLines = (h - 2) / kLineHeight;
    vertical->SetPageSize(visibleLines);
    // The extra 5 lets the list scroll past its last line: 30 lines with 10 visible give a range
    // of 0 to 25, and at 25 the lower five rows stay empty.
    vertical->SetRange(0, std::max(0, static_cast<int32_t>(lines.size()) - visibleLines + 5));
    horizontal->SetFrame(qvRect(1, h - 17, 1 + w - 17, h - 1));
    // Counting only nine tenths of the text width leaves some room after the widest line: for w =
    // 217 and a 300 pixel line the range ends at 300 - 180 = 120.
    horizontal->SetRange(0, std::max(0, static_cast<int32_t>(widestLine - 0.9 * (w - 17))));
    horizontal->SetPageSize(w - 22);
    RequestRedraw();
}

bool qvTextList::HandleEvent(qvEvent& event) {
    // The ids 1 and 2 are those given to the bars in the constructor; events with other ids are
    // left alone.
    qvScrollbar* bar = event.id == 1 ? vertical : event.id == 2 ? horizontal : nullptr;
    if (bar == nullptr) return true;
    switch (event.kind) {
    case qvEvent::kScrollLineDown:
        bar->ScrollBy(1);
        break;
    case qvEvent::kScrollLineUp:
        bar->ScrollBy(-1);
        break;
    case qvEvent::kScrollPageDown:
        bar->ScrollByPages(1);
        break;
    case qvEvent::kScrollPageUp:
        bar->ScrollByPages(-1);
        break;
    case qvEvent::kScrollThumb:
        bar->SetPosition(event.value);
        break;
    default:
        break;
    }
    RequestRedraw();
    bar->RequestRedraw();
    return false;
}

bool qvTextList::OnWheel(float, float dy) {
    // The cast drops fractions, so a wheel step smaller than one line does not scroll.
    vertical->ScrollBy(static_cast<int32_t>(dy));
    RequestRedraw();
    return false;
}

bool qvTextList::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    FrameBox(dc, 0, 0, w, h, PresetRef(7));
    const int32_t first = vertical->GetPosition();
    const int32_t shift = horizontal->GetPosition();
    for (int32_t i = 0; i < visibleLines; ++i) {
        const int32_t index = i + first;
        if (index < 0 || index >= static_cast<int32_t>(lines.size())) continue;
        // The left edge moves by the shift while the right edge stays at w + 5, so the box widens
        // as the list scrolls sideways and more of a long line fits before the word break.
        DrawLabel(dc, lines[static_cast<size_t>(index)].c_str(),
                  RECT{5 - shift, i * kLineHeight, 5 - shift + w + shift, i * kLineHeight + kLineHeight}, 2,
                  RGB(0, 0, 0), DT_WORDBREAK);
    }
    // Painted after the text to cover what runs into the corner between the two bars.
    FillBox(dc, w - 16, h - 17, w, h - 1, PresetRef(7));
    return true;
}
