/*
 * Draws and runs push buttons, check boxes, radio buttons, group boxes and static texts. Each
 * window procedure looks up the window record, creates the class state there on first use and
 * answers one message at a time; painting combines that state with the record's style bits and
 * text. Input handlers change the state and invalidate the window, so the new look appears with a
 * later WM_PAINT. Mouse, space bar and BM_CLICK all end in Click, which updates automatic check
 * marks before it tells the parent through WM_COMMAND.
 */
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Edit.h"
#include "platform/win/Win32HitTest.h"

#include "platform/win/internal/ControlDrawing.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <string>

using namespace win::detail;

namespace {
// Kept in the window record and reached through ButtonOf. Being pressed is separate from being
// checked, so holding a button down leaves its check mark alone until the release.
struct ButtonState : ClassState {
    // The handle given by WM_SETFONT; while it is null the default control font is used. Nothing
    // here deletes it, so it stays the caller's.
    HFONT font = nullptr;
    bool checked = false;
    bool pressed = false;  ///< held down by the mouse or the space bar
    bool focused = false;
};
}  // namespace

// Creates the state on demand, so callers need no set-up step. The cast is unchecked: classState
// must be null or hold a ButtonState.
static ButtonState& ButtonOf(NativeWindow& w) {
    if (w.classState == nullptr) w.classState = std::make_unique<ButtonState>();
    return static_cast<ButtonState&>(*w.classState);
}

// The type is a number held in the low style bits, not a set of flags, so it is masked out and
// compared whole.
static DWORD TypeOf(const NativeWindow& w) { return w.style & BS_TYPEMASK; }

static bool IsRadio(const NativeWindow& w) {
    return TypeOf(w) == BS_RADIOBUTTON || TypeOf(w) == BS_AUTORADIOBUTTON;
}

/// A button's text as shown: "&" marks a mnemonic and is not drawn ("&&" is one "&").
static std::string Shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Stepping over the mark copies whatever follows it: "&Open" gives "Open". An "&" at the
        // very end has nothing after it and is kept.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out.push_back(text[i]);
    }
    return out;
}

/// The messages every control here answers alike: its text and font change its look.
static LRESULT TextAndFontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font) {
    switch (message) {
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProcA(window, message, wParam, lParam);
        // Asked for after the default handler has taken the new text, so the repaint shows that
        // text.
        InvalidateRect(window, nullptr, FALSE);
        return result;
    }
    case WM_SETFONT:
        font = reinterpret_cast<HFONT>(wParam);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font);
    default:
        return 1;  // WM_ERASEBKGND: the paint fills the whole control
    }
}

// The window's size moved to the origin, which is the coordinate system of both the painting and
// the mouse positions.
static RECT ClientOf(const NativeWindow& w) { return RECT{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top}; }

static void PaintButton(HWND window) {
    NativeWindow& w = *window;
    ButtonState& state = ButtonOf(w);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) {
        EndPaint(window, &paint);
        return;
    }
    const RECT r = ClientOf(w);
    const bool enabled = !(w.style & WS_DISABLED);
    const COLORREF ink = enabled ? kTextColor : kGrayTextColor;
    HFONT font = state.font != nullptr ? state.font : DefaultControlFont();
    const DWORD type = TypeOf(w);
    const std::string text = Shown(w.text);
    FillSolid(dc, r, kFaceColor);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        RECT face = r;
        if (type == BS_DEFPUSHBUTTON) {
            FrameSolid(dc, r, kTextColor);
            // The default button spends one pixel on its dark frame, so the 3D edge moves inward
            // by the same pixel.
            face = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        }
        DrawEdge3D(dc, face, state.pressed);
        const int width = LabelWidth(dc, font, text);
        const int shift = state.pressed ? 1 : 0;
        // Centred, then moved one pixel right and down while pressed: a label 41 wide in a control
        // 75 wide starts at 17, or at 18 when held down.
        DrawLabel(dc, font, text, (r.right - width) / 2 + shift, r.top + shift, r.bottom + shift, ink);
        if (state.focused) {
            const RECT focus{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3};
            DrawFocusRect(dc, &focus);
        }
    } else if (type == BS_GROUPBOX) {
        // The frame starts 6 pixels down, at about the middle of the 13-pixel label strip, so its
        // top line runs level with the text.
        FrameSolid(dc, RECT{r.left, r.top + 6, r.right, r.bottom}, kShadowColor);
        const int width = LabelWidth(dc, font, text);
        // Clears a gap in the top line with 2 pixels to spare on each side of the label, which
        // starts at 8. An empty label leaves the line whole.
        if (width > 0) FillSolid(dc, RECT{r.left + 6, r.top, r.left + 10 + width, r.top + 13}, kFaceColor);
        DrawLabel(dc, font, text, r.left + 8, r.top, r.top + 13, ink);
    } else {
        // Check boxes and radio buttons: the mark at the left, the text after it.
        const int box = 13;
        // Centres the mark vertically: in a control 20 high it runs from 3 to 16.
        const int top = (r.bottom - box) / 2;
        const RECT mark{r.left, top, r.left + box, top + box};
        if (IsRadio(w)) {
            HBRUSH ground = CreateSolidBrush(state.pressed ? kFaceColor : kWindowColor);
            HPEN edge = CreatePen(PS_SOLID, 1, kShadowColor);
            HGDIOBJ oldBrush = SelectObject(dc, ground);
            HGDIOBJ oldPen = SelectObject(dc, edge);
            Ellipse(dc, mark.left, mark.top, mark.right, mark.bottom);
            if (state.checked) {
                HBRUSH dot = CreateSolidBrush(ink);
                SelectObject(dc, dot);
                // An inset of 4 on each side leaves a dot 5 pixels across inside the 13-pixel
                // ring.
                Ellipse(dc, mark.left + 4, mark.top + 4, mark.right - 4, mark.bottom - 4);
                // The dot's brush must be out of the device context before it is deleted.
                SelectObject(dc, ground);
                DeleteObject(dot);
            }
            // The old brush and pen go back first, because GDI objects must not be deleted while
            // they are selected.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(ground);
            DeleteObject(edge);
        } else {
            FillSolid(dc, mark, state.pressed ? kFaceColor : kWindowColor);
            FrameSolid(dc, mark, kShadowColor);
            if (state.checked) DrawCheckMark(dc, mark, ink);
        }
        DrawLabel(dc, font, text, r.left + box + 4, r.top, r.bottom, ink);
        if (state.focused) {
            const int width = LabelWidth(dc, font, text);
            // Leaves 2 pixels on either side of the label, which starts at box + 4, and stops at
            // the control's edge when the text is too long.
            RECT focus{r.left + box + 2, r.top + 1, std::min<int>(r.right, r.left + box + 6 + width), r.bottom - 1};
            DrawFocusRect(dc, &focus);
        }
    }
    EndPaint(window, &paint);
}

/// Unchecks the automatic radio buttons of the same group (between WS_GROUP marks).
static void UncheckGroup(NativeWindow& w) {
    if (w.parent == nullptr) return;
    const std::vector<HWND>& order = w.parent->children;  // creation order
    const auto at = std::find(order.begin(), order.end(), &w);
    if (at == order.end()) return;
    // Walks back to the nearest WS_GROUP button, or to the first child if there is none. With
    // children A (group), B, C, D (group) and a click on B, it stops at A; the loop below then
    // clears A and C and ends at D.
    auto first = at;  // the group's first button
    while (first != order.begin() && !((*first)->style & WS_GROUP)) --first;
    for (auto it = first; it != order.end(); ++it) {
        if (it != first && ((*it)->style & WS_GROUP)) break;
        if (*it != &w && IsRadio(**it) && (*it)->classState != nullptr) {
            ButtonOf(**it).checked = false;
            InvalidateRect(*it, nullptr, FALSE);
        }
    }
}

// Only the automatic types change their own check mark; for the others the parent decides and
// sends BM_SETCHECK. The notification comes last, so the parent's handler already reads the new
// state, and nothing here touches the window after the handler has run.
static void Click(HWND window) {
    NativeWindow& w = *window;
    ButtonState& state = ButtonOf(w);
    if (TypeOf(w) == BS_AUTOCHECKBOX) state.checked = !state.checked;
    if (TypeOf(w) == BS_AUTORADIOBUTTON) {
        state.checked = true;
        UncheckGroup(w);
    }
    InvalidateRect(window, nullptr, FALSE);
    if (w.parent != nullptr)
        SendMessageA(w.parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w.id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(window));
}

LRESULT win::detail::ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    ButtonState& state = ButtonOf(*w);
    switch (message) {
    case WM_PAINT:
        PaintButton(window);
        return 0;
    case WM_ERASEBKGND:
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_GETFONT:
        return TextAndFontMessage(window, message, wParam, lParam, state.font);
    case WM_NCHITTEST:
        // A group box frames other controls: the mouse goes through it to them.
        return TypeOf(*w) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    // Tells the dialog code what kind of control this is, including whether it is the default push
    // button.
    case WM_GETDLGCODE:
        if (TypeOf(*w) == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (TypeOf(*w) == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (TypeOf(*w) == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON | (IsRadio(*w) ? DLGC_RADIOBUTTON : 0);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state.focused = message == WM_SETFOCUS;
        // Losing the focus cancels a press that is under way, so the later button or key release
        // does not click.
        if (!state.focused) state.pressed = false;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    // A double click counts as another press, so two fast clicks give two notifications.
    case WM_LBUTTONDBLCLK:
        if (TypeOf(*w) == BS_GROUPBOX) return 0;
        SetFocus(window);
        state.pressed = true;
        // With the capture held, the release arrives here even when the mouse has left the
        // control.
        SetCapture(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        // A release without a press that began here, or after the press was cancelled, is ignored.
        if (!state.pressed) return 0;
        state.pressed = false;
        if (GetCapture() == window) ReleaseCapture();
        const RECT r = ClientOf(*w);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        InvalidateRect(window, nullptr, FALSE);
        // Releasing outside the control abandons the click; the right and bottom edges count as
        // outside.
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) Click(window);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            state.pressed = true;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYUP:
        // The click happens on release, so the repeated WM_KEYDOWN messages of a held space bar
        // still give one click.
        if (wParam == VK_SPACE && state.pressed) {
            state.pressed = false;
            Click(window);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case BM_GETCHECK:
        return state.checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Sets this button alone: the rest of a radio group keeps its marks and the parent is not
        // notified. Values other than BST_CHECKED uncheck.
        state.checked = wParam == BST_CHECKED;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case BM_CLICK:
        if (!(w->style & WS_DISABLED)) Click(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

namespace {
// Static controls remember only their font; text and style are read from the window record at each
// paint.
struct StaticState : ClassState {
    HFONT font = nullptr;
};
}  // namespace

LRESULT win::detail::StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    if (w->classState == nullptr) w->classState = std::make_unique<StaticState>();
    auto& state = static_cast<StaticState&>(*w->classState);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr) {
            RECT r = ClientOf(*w);
            FillSolid(dc, r, kFaceColor);
            // An etched line is a dark row with a light row directly below it; the window text is
            // not drawn.
            if ((w->style & 0x1F) == SS_ETCHEDHORZ) {
                FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, kShadowColor);
                FillSolid(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, kLightColor);
            } else {
                HGDIOBJ old = SelectObject(dc, state.font != nullptr ? state.font : DefaultControlFont());
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, (w->style & WS_DISABLED) ? kGrayTextColor : kTextColor);
                // The low two style bits select the alignment; values other than centre and right
                // fall back to left.
                const UINT align = (w->style & 3) == SS_CENTER ? DT_CENTER : (w->style & 3) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
                DrawTextA(dc, w->text.c_str(), static_cast<int>(w->text.size()), &r, align | DT_WORDBREAK);
                SelectObject(dc, old);
            }
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_GETFONT:
        return TextAndFontMessage(window, message, wParam, lParam, state.font);
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

