/*
 * Runs a scrolling list of strings with at most one selected row, driven by window messages.
 * ListBoxWindowProc keeps the items, selection and first visible row in a ListBoxState attached to
 * the window. Clicks, keys and LB_SETCURSEL all change the selection through Select, which bounds
 * the index, scrolls the row into view and asks for a repaint. The parent hears of changes made by
 * mouse or keyboard, but not of those made by message.
 */
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Edit.h"

#include "platform/win/internal/ControlDrawing.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

using namespace win::detail;

namespace {
struct ListBoxState : ClassState {
    std::vector<std::string> items;
    // -1 means no selection. It equals LB_ERR, so LB_GETCURSEL can return it as it is.
    int selected = -1;
    int top = 0;  ///< the first row shown
    HFONT font = nullptr;
    bool focused = false;
};
}  // namespace

// In pixels. Painting, hit testing and paging all rely on this one height, whatever the font.
static constexpr int kRowHeight = 16;

// Creates the state on first use. The cast is unchecked, so classState must hold a ListBoxState.
static ListBoxState& ListOf(NativeWindow& w) {
    if (w.classState == nullptr) w.classState = std::make_unique<ListBoxState>();
    return static_cast<ListBoxState&>(*w.classState);
}

static int VisibleRows(const NativeWindow& w) {
    // The 4 covers the two-pixel edge at top and bottom: a height of 100 leaves 96, or 6 rows. The
    // minimum of 1 keeps paging and scrolling working in a very low window.
    return std::max(1, (w.rect.bottom - w.rect.top - 4) / kRowHeight);
}

static void Notify(NativeWindow& w, WORD code) {
    if (w.parent != nullptr)
        SendMessageA(w.parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(w.id), code), reinterpret_cast<LPARAM>(&w));
}

static void Select(NativeWindow& w, ListBoxState& state, int index, bool notify) {
    const int count = static_cast<int>(state.items.size());
    index = count == 0 ? -1 : std::clamp(index, -1, count - 1);
    // Compared before the assignment, so choosing the row that is already selected sends no
    // LBN_SELCHANGE.
    const bool changed = index != state.selected;
    state.selected = index;
    if (index >= 0) {
        if (index < state.top) state.top = index;
        // Scrolls only as far as needed: with 6 visible rows and top 0, index 8 makes row 3 the
        // first.
        if (index >= state.top + VisibleRows(w)) state.top = index - VisibleRows(w) + 1;
    }
    InvalidateRect(&w, nullptr, FALSE);
    if (notify && changed) Notify(w, LBN_SELCHANGE);
}

static void Paint(HWND window) {
    NativeWindow& w = *window;
    ListBoxState& state = ListOf(w);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (dc != nullptr) {
        const RECT r{0, 0, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top};
        FillSolid(dc, r, kWindowColor);
        DrawEdge3D(dc, r, true);
        const int saved = SaveDC(dc);
        // Keeps rows from drawing over the edge.
        IntersectClipRect(dc, 2, 2, r.right - 2, r.bottom - 2);
        HFONT font = state.font != nullptr ? state.font : DefaultControlFont();
        // One row more than fits completely, so a partly visible row at the bottom is drawn too;
        // the clip trims it.
        for (int row = 0; row < VisibleRows(w) + 1; ++row) {
            const int index = state.top + row;
            if (index >= static_cast<int>(state.items.size())) break;
            const RECT line{2, 2 + row * kRowHeight, r.right - 2, 2 + (row + 1) * kRowHeight};
            const bool selected = index == state.selected;
            // Without the focus the selected row stays marked, but in the face colour and with
            // normal text.
            if (selected) FillSolid(dc, line, state.focused ? kHighlightColor : kFaceColor);
            DrawLabel(dc, font, state.items[static_cast<size_t>(index)], line.left + 3, line.top, line.bottom,
                      selected && state.focused ? kHighlightTextColor : kTextColor);
        }
        RestoreDC(dc, saved);
    }
    EndPaint(window, &paint);
}

LRESULT win::detail::ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return 0;
    ListBoxState& state = ListOf(*w);
    // Taken before the message is handled, so LB_ADDSTRING can return it as the index of the item
    // it has just appended.
    const int count = static_cast<int>(state.items.size());
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        state.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state.focused = message == WM_SETFOCUS;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case LB_ADDSTRING:
        state.items.emplace_back(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        InvalidateRect(window, nullptr, FALSE);
        return count;
    case LB_RESETCONTENT:
        state.items.clear();
        state.selected = -1;
        state.top = 0;
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case LB_SETCURSEL: {
        const int index = static_cast<int>(static_cast<int32_t>(wParam));
        // An index of -1 clears the selection, and the answer for it is LB_ERR.
        Select(*w, state, index, false);
        return index >= 0 && index < count ? index : LB_ERR;
    }
    case LB_GETCURSEL:
        return state.selected;
    case LB_GETCOUNT:
        return count;
    case LB_GETTOPINDEX:
        return state.top;
    case LB_GETTEXTLEN:
        // wParam is unsigned, so a negative index becomes a huge one and fails the same test. The
        // length leaves out the terminator that LB_GETTEXT also writes, so a buffer needs one byte
        // more.
        return wParam < state.items.size() ? static_cast<LRESULT>(state.items[wParam].size()) : LB_ERR;
    case LB_GETTEXT: {
        if (wParam >= state.items.size() || lParam == 0) return LB_ERR;
        const std::string& text = state.items[wParam];
        std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);  // the caller sized it
        return static_cast<LRESULT>(text.size());
    }
    case LB_FINDSTRINGEXACT: {
        const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        // The whole string must match, ignoring case, and the first match from the top wins.
        for (int i = 0; i < count; ++i)
            if (strcasecmp(state.items[static_cast<size_t>(i)].c_str(), text) == 0) return i;
        return LB_ERR;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(window);
        // Undoes the row layout of Paint: with top 3 and y 40, 38 / 16 is 2, so item 5 is hit.
        const int index = state.top + (GET_Y_LPARAM(lParam) - 2) / kRowHeight;
        if (index < 0 || index >= count) return 0;
        Select(*w, state, index, true);
        // Sent after the selection is updated, so a parent that asks for the current row gets the
        // one clicked.
        if (message == WM_LBUTTONDBLCLK) Notify(*w, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Turning the wheel away from the user gives a positive delta and must lower top, hence
        // the sign: one notch of 120 gives -3 rows.
        const int rows = -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3;
        // The last page stays full: 20 items with 6 visible rows stop at top 14. The selection
        // does not move.
        state.top = std::clamp(state.top + rows, 0, std::max(0, count - VisibleRows(*w)));
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_KEYDOWN: {
        const int page = VisibleRows(*w);
        // With nothing selected this starts at -1, so Down and Up both lead to row 0.
        int to = state.selected;
        switch (static_cast<int>(wParam)) {
        case VK_UP: to = std::max(0, to - 1); break;
        case VK_DOWN: to = to + 1; break;
        case VK_PRIOR: to = std::max(0, to - page); break;
        case VK_NEXT: to = to + page; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        default: return DefWindowProcA(window, message, wParam, lParam);
        }
        // Down, Page Down and Home can point past the last item. In an empty list the bound is -1,
        // which leaves nothing selected.
        Select(*w, state, std::min(to, count - 1), true);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}
