/*
 * Shows a modal colour chooser built from a dialog template made in code. ChooseColorA computes
 * the basic palette, lays out the controls and passes its local ColorDialog to the dialog
 * procedure, which keeps it as a window property. Swatches, number fields and the preview all work
 * on that one current colour. The caller's request receives it only on OK, whereas custom colours
 * are written to the caller's array as soon as they are added.
 */
#include "platform/win/Win32CommonDialogs.h"

#include "platform/win/Win32Edit.h"
#include "platform/win/internal/ControlDrawing.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace win::detail;

namespace {
// Lives on the stack of ChooseColorA, which outlasts the dialog because the dialog is modal.
struct ColorDialog {
    CHOOSECOLORA* request = nullptr;
    COLORREF color = 0;
    COLORREF basic[48] = {};
    // The custom slot the next added colour goes into; it runs from 0 to 15 and then starts over.
    int nextCustom = 0;
    bool updating = false;  ///< the fields are being set from the colour
};
}  // namespace

static constexpr const char* kSwatchClass = "#ColorSwatch";
static constexpr const char* kDialogProperty = "ColorDialog";

// A swatch shows the colour kept in its user data; a click reports BN_CLICKED.
static LRESULT SwatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr) {
            RECT r;
            GetClientRect(window, &r);
            FillSolid(dc, r, static_cast<COLORREF>(GetWindowLongPtrA(window, GWLP_USERDATA)));
            DrawEdge3D(dc, r, true);
        }
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_LBUTTONUP) {
        HWND parent = GetParent(window);
        if (parent != nullptr)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED), reinterpret_cast<LPARAM>(window));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class is registered on first use only; later dialogs find it already there.
static void EnsureSwatchClass() {
    if (GetClassInfoA(nullptr, kSwatchClass, nullptr)) return;
    WNDCLASSA wc;
    wc.lpfnWndProc = SwatchProc;
    wc.lpszClassName = kSwatchClass;
    RegisterClassA(&wc);
}

// The colour lives in the swatch window itself, so a change needs both the new user data and a
// repaint.
static void SetSwatch(HWND dialog, int id, COLORREF color) {
    HWND swatch = GetDlgItem(dialog, id);
    SetWindowLongPtrA(swatch, GWLP_USERDATA, static_cast<LONG_PTR>(color));
    InvalidateRect(swatch, nullptr, FALSE);
}

static void ShowColor(HWND dialog, ColorDialog& d) {
    // Setting a field's text raises EN_CHANGE. Without this flag the handler would rebuild the
    // colour after the first field, mixing the new red with the old green and blue.
    d.updating = true;
    const int channels[3] = {GetRValue(d.color), GetGValue(d.color), GetBValue(d.color)};
    for (int i = 0; i < 3; ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%d", channels[i]);
        // Relies on the ids of the red, green and blue fields being consecutive and in that order.
        SetDlgItemTextA(dialog, kColorRedId + i, text);
    }
    d.updating = false;
    SetSwatch(dialog, kColorPreviewId, d.color);
}

// Out-of-range input is pulled into a channel's range: "300" gives 255, and an empty field gives
// 0.
static int ChannelOf(HWND dialog, int id) {
    char text[16];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return std::clamp(std::atoi(text), 0, 255);
}

static INT_PTR ColorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the property; messages that arrive earlier are left to
    // the default handling.
    auto* d = static_cast<ColorDialog*>(GetPropA(dialog, kDialogProperty));
    if (message == WM_INITDIALOG) {
        d = reinterpret_cast<ColorDialog*>(lParam);
        SetPropA(dialog, kDialogProperty, d);
        for (int i = 0; i < 48; ++i) SetSwatch(dialog, kFirstBasicColorId + i, d->basic[i]);
        for (int i = 0; i < 16; ++i)
            SetSwatch(dialog, kFirstCustomColorId + i, d->request->lpCustColors != nullptr ? d->request->lpCustColors[i] : 0xFFFFFF);
        ShowColor(dialog, *d);
        // The hook runs after the controls are filled, so it can change them. It gets the caller's
        // request as lParam, not the internal state.
        if ((d->request->Flags & CC_ENABLEHOOK) && d->request->lpfnHook != nullptr)
            d->request->lpfnHook(dialog, message, wParam, reinterpret_cast<LPARAM>(d->request));
        return TRUE;
    }
    if (d == nullptr) return FALSE;
    // For later messages the hook comes first, and a nonzero answer keeps the message from the
    // code below.
    if ((d->request->Flags & CC_ENABLEHOOK) && d->request->lpfnHook != nullptr &&
        d->request->lpfnHook(dialog, message, wParam, lParam) != 0)
        return TRUE;
    if (message != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id == IDOK) {
        // Written on OK only; after Cancel the caller's colour is unchanged.
        d->request->rgbResult = d->color;
        EndDialog(dialog, TRUE);
    } else if (id == IDCANCEL) {
        EndDialog(dialog, FALSE);
    } else if (id >= kFirstBasicColorId && id < kFirstBasicColorId + 48) {
        d->color = d->basic[id - kFirstBasicColorId];
        ShowColor(dialog, *d);
    } else if (id >= kFirstCustomColorId && id < kFirstCustomColorId + 16 && d->request->lpCustColors != nullptr) {
        d->color = d->request->lpCustColors[id - kFirstCustomColorId];
        ShowColor(dialog, *d);
    } else if (id >= kColorRedId && id <= kColorBlueId && HIWORD(wParam) == EN_CHANGE && !d->updating) {
        d->color = RGB(ChannelOf(dialog, kColorRedId), ChannelOf(dialog, kColorGreenId), ChannelOf(dialog, kColorBlueId));
        // Only the preview is refreshed. Going through ShowColor would rewrite the field while the
        // user is still typing in it.
        SetSwatch(dialog, kColorPreviewId, d->color);
    } else if (id == kColorAddCustomId && d->request->lpCustColors != nullptr) {
        // Changes the caller's array at once, so an added colour remains even if the dialog is
        // then cancelled.
        d->request->lpCustColors[d->nextCustom] = d->color;
        SetSwatch(dialog, kFirstCustomColorId + d->nextCustom, d->color);
        d->nextCustom = (d->nextCustom + 1) % 16;
    }
    return TRUE;
}

BOOL ChooseColorA(CHOOSECOLORA* request) {
    if (request == nullptr) return FALSE;
    EnsureSwatchClass();
    ColorDialog d;
    d.request = request;
    // Without CC_RGBINIT the dialog starts at black and rgbResult is not read.
    d.color = (request->Flags & CC_RGBINIT) ? request->rgbResult : 0;
    // Basic colours: six rows of hues from light to dark, the last row greys.
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 8; ++column) {
            COLORREF& c = d.basic[row * 8 + column];
            if (row == 5) {
                // Eight even steps from white to black: column 0 gives 255, column 1 gives 219 and
                // column 7 gives 0.
                const int v = 255 - column * 255 / 7;
                c = RGB(v, v, v);
                continue;
            }
            // Spreads the eight columns over the six sectors of the colour wheel. Column 1 gives
            // hue 0.75 in sector 0, so red is full and green is 0.75: RGB(255, 191, 0) in the top
            // row. One row down the level is 0.82, which gives RGB(209, 156, 0). Column 7 reaches
            // 5.25, so the hue stays below 6.
            const double hue = column / 8.0 * 6.0;
            const double level = 1.0 - row * 0.18;
            const double x = 1.0 - std::abs(std::fmod(hue, 2.0) - 1.0);
            double r = 0, g = 0, b = 0;
            switch (static_cast<int>(hue)) {
            case 0: r = 1, g = x; break;
            case 1: r = x, g = 1; break;
            case 2: g = 1, b = x; break;
            case 3: g = x, b = 1; break;
            case 4: r = x, b = 1; break;
            default: r = 1, b = x; break;
            }
            c = RGB(int(r * 255 * level), int(g * 255 * level), int(b * 255 * level));
        }
    // Positions are in dialog units. Swatches sit in rows of eight, 14 apart across and 11 down:
    // basic swatch 9 is column 1 of row 1, at 20, 25. Their ids run on from the first one, and the
    // dialog procedure turns an id back into an index by subtraction.
    DialogTemplate t;
    t.caption = "Color";
    t.cx = 222;
    t.cy = 178;
    t.items.push_back({"static", "Basic colors:", -1, SS_LEFT, 6, 4, 100, 9});
    for (int i = 0; i < 48; ++i)
        t.items.push_back({kSwatchClass, "", kFirstBasicColorId + i, 0, 6 + (i % 8) * 14, 14 + (i / 8) * 11, 12, 9});
    t.items.push_back({"static", "Custom colors:", -1, SS_LEFT, 6, 82, 100, 9});
    for (int i = 0; i < 16; ++i)
        t.items.push_back({kSwatchClass, "", kFirstCustomColorId + i, 0, 6 + (i % 8) * 14, 92 + (i / 8) * 11, 12, 9});
    t.items.push_back({"button", "&Add to Custom Colors", kColorAddCustomId, BS_PUSHBUTTON | WS_TABSTOP, 6, 118, 110, 14});
    t.items.push_back({"static", "Color", -1, SS_LEFT, 130, 14, 60, 9});
    t.items.push_back({kSwatchClass, "", kColorPreviewId, 0, 130, 24, 84, 40});
    const char* names[3] = {"&Red:", "&Green:", "Bl&ue:"};
    for (int i = 0; i < 3; ++i) {
        t.items.push_back({"static", names[i], -1, SS_LEFT, 130, 74 + i * 16, 30, 9});
        t.items.push_back({"edit", "", kColorRedId + i, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 164,
                           72 + i * 16, 30, 12});
    }
    t.items.push_back({"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 156, 50, 14});
    t.items.push_back({"button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 166, 156, 50, 14});
    // Only the TRUE that OK passes to EndDialog counts as a choice; any other result is reported
    // as FALSE.
    return DialogBoxIndirectParamA(nullptr, &t, request->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(&d)) == TRUE
               ? TRUE
               : FALSE;
}
