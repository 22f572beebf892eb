/*
 * Implements the dialog manager on top of the native window records: dialogs are built from
 * templates, given keyboard handling, and run modally or left to the caller's message loop.
 * BuildDialog creates the window and its controls and attaches a DialogState, which the other
 * functions find again through DialogOf. Messages reach DefDlgProcA, which asks the dialog
 * procedure first and then applies the defaults. A modal dialog is driven by RunModal, either by
 * the next queued script or by a message loop, until EndDialog marks it ended. Window handles are
 * checked again after calls that may run a dialog procedure, because that code can destroy the
 * dialog.
 */
#include "platform/win/Win32Dialogs.h"

#include "platform/win/Win32Edit.h"
#include "platform/win/WindowPresentation.h"
#include "platform/win/internal/ControlDrawing.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/resources/DialogTemplates.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

using namespace win::detail;

namespace {
// The window owns this record through its classState, so a pointer to it is valid only while the
// window lives. The font belongs to the record and is deleted with it.
struct DialogState : ClassState {
    ~DialogState() override {
        if (font != nullptr) DeleteObject(font);
    }
    DLGPROC procedure = nullptr;
    HFONT font = nullptr;
    int baseX = 6;  ///< pixels per four horizontal dialog units
    int baseY = 13;  ///< pixels per eight vertical dialog units
    std::vector<HWND> controls;  ///< in template order, the order Tab walks
    HWND focus = nullptr;  ///< the control that had the focus when the dialog was last active
    bool modal = false;
    // Set by EndDialog. For a modal dialog it is the signal on which RunModal stops and destroys
    // the window.
    bool ended = false;
    INT_PTR result = 0;
};
}  // namespace

// First in, first out: RunModal takes one script from the front for a modal dialog it runs.
static std::deque<DialogScript> dialogScripts;

void QueueDialogScript(DialogScript script) { dialogScripts.push_back(std::move(script)); }
void ClearDialogScripts() { dialogScripts.clear(); }
bool HasDialogScripts() { return !dialogScripts.empty(); }

/// The dialog record of a dialog made here; null for any other window.
static DialogState* DialogOf(HWND window) {
    NativeWindow* w = Live(window);
    // The class name has to match before the cast below, since windows of other classes may keep a
    // different ClassState. The state is also null while CreateWindowExA is still running, because
    // BuildDialog attaches it afterwards.
    if (w == nullptr || w->className != "#32770" || w->classState == nullptr) return nullptr;
    return static_cast<DialogState*>(w->classState.get());
}

HRSRC FindResourceA(HINSTANCE module, const char* name, const char* type) {
    // The type is compared as a pointer value and the name must be an integer resource id; string
    // names find nothing. The handle returned is the template itself, which is why callers cast it
    // straight to DialogTemplate.
    if (module == nullptr || type != RT_DIALOG || !IS_INTRESOURCE(name)) return nullptr;
    return FindDialogTemplate(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
}

// ---- Building a dialog ------------------------------------------------------------------

static int ToPixelsX(const DialogState& state, int units) { return units * state.baseX / 4; }
// Both conversions truncate. With the default bases, 50 horizontal units give 50 * 6 / 4 = 75
// pixels and 14 vertical units give 14 * 13 / 8 = 22.
static int ToPixelsY(const DialogState& state, int units) { return units * state.baseY / 8; }

// Derives the dialog units from the state's font, using the screen's device context because the
// dialog window does not exist yet. When a measurement fails, the default base stays.
static void MeasureFont(DialogState& state) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, state.font);
    SIZE size;
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    TEXTMETRICA metrics{};
    // The average letter width, rounded to the nearest pixel: 52 letters spanning 312 pixels give
    // 312 / 26 = 12, then (12 + 1) / 2 = 6.
    if (GetTextExtentPoint32A(dc, alphabet, 52, &size) && size.cx > 0) state.baseX = (size.cx / 26 + 1) / 2;
    if (GetTextMetricsA(dc, &metrics) && metrics.tmHeight > 0) state.baseY = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}

// Creates the window hidden, attaches the state, adds the controls, sends WM_INITDIALOG, sets the
// focus, and only then shows the dialog if the template asks for it. Returns null if the window
// cannot be created or the procedure destroys it during WM_INITDIALOG.
static HWND BuildDialog(HINSTANCE module, const DialogTemplate& dialog, HWND parent, DLGPROC procedure, LPARAM param,
                        bool modal) {
    const bool child = (dialog.style & WS_CHILD) != 0;
    if (child && Live(parent) == nullptr) return nullptr;
    auto state = std::make_unique<DialogState>();
    state->procedure = procedure;
    state->modal = modal;
    // Points to pixels at 96 per inch; a negative height asks for the character height.
    state->font = CreateFontA(-(dialog.fontSize * 96 + 36) / 72, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0,
                              dialog.fontName.c_str());
    // Has to come before the first ToPixels call, since the frame and the controls are scaled by
    // the bases measured here.
    MeasureFont(*state);
    RECT frame{0, 0, ToPixelsX(*state, dialog.cx), ToPixelsY(*state, dialog.cy)};
    // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and the
    // procedure has initialised them.
    const DWORD style = (dialog.style & ~WS_VISIBLE) | (child ? WS_CHILD : WS_POPUP);
    const DWORD exStyle = (dialog.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    // The template gives the size of the client area, so a top-level dialog is enlarged by its
    // border and caption. A child keeps the template's size and position.
    if (!child) AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    int x = ToPixelsX(*state, dialog.x), y = ToPixelsY(*state, dialog.y);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (!child) {
        // Centred over the owner, or on the screen.
        RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (Live(parent) != nullptr) GetWindowRect(parent, &over);
        // With an owner spanning 100 to 740 and a dialog 240 wide, x is (100 + 740 - 240) / 2 =
        // 300, which leaves 200 pixels on either side.
        x = (over.left + over.right - width) / 2;
        y = (over.top + over.bottom - height) / 2;
    }
    HWND window = CreateWindowExA(exStyle, "#32770", dialog.caption.c_str(), style, x, y, width, height, parent,
                                  nullptr, module, nullptr);
    if (window == nullptr) return nullptr;
    // The window takes over ownership on the next line and leaves the unique_ptr empty, so the
    // rest of the function works through this plain pointer.
    DialogState* kept = state.get();
    window->classState = std::move(state);
    for (const DialogItemTemplate& item : dialog.items) {
        HWND control = CreateWindowExA(item.exStyle, item.className.c_str(), item.text.c_str(),
                                       item.style | WS_CHILD | WS_VISIBLE, ToPixelsX(*kept, item.x),
                                       ToPixelsY(*kept, item.y), ToPixelsX(*kept, item.cx), ToPixelsY(*kept, item.cy),
                                       window, reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), module, nullptr);
        // A control that cannot be created is left out and the dialog is built without it.
        if (control == nullptr) continue;
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(kept->font), FALSE);
        kept->controls.push_back(control);
    }
    // The first control that takes the keyboard focus gets it unless the procedure says no.
    HWND first = nullptr;
    for (HWND control : kept->controls)
        if (first == nullptr && ((control->style & WS_TABSTOP) || control->className == "edit")) first = control;
    // The procedure is called directly, with the proposed focus control in wParam. A nonzero
    // answer accepts that control, zero means the procedure has dealt with the focus itself, and a
    // missing procedure counts as accepting.
    const INT_PTR focusDefault =
        procedure != nullptr ? procedure(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) : TRUE;
    // The procedure may have destroyed the dialog, and its state with it, so this test must
    // precede any further use of kept.
    if (Live(window) == nullptr) return nullptr;
    // A child dialog does not take the focus away from the window it is placed in.
    if (focusDefault && first != nullptr && !child) {
        // Remembered as well as focused, so that DefDlgProcA can give the focus back to this
        // control when the dialog is activated.
        kept->focus = first;
        SetFocus(first);
        if (first->className == "edit") SendMessageA(first, EM_SETSEL, 0, -1);
    }
    if (dialog.style & WS_VISIBLE) ShowWindow(window, child ? SW_SHOWNA : SW_SHOW);
    return window;
}

HWND CreateDialogIndirectParamA(HINSTANCE module, const DialogTemplate* dialog, HWND parent, DLGPROC procedure,
                                LPARAM param) {
    if (dialog == nullptr) return nullptr;
    return BuildDialog(module, *dialog, parent, procedure, param, false);
}

HWND CreateDialogParamA(HINSTANCE module, const char* templateName, HWND parent, DLGPROC procedure, LPARAM param) {
    const auto* dialog = static_cast<const DialogTemplate*>(FindResourceA(module, templateName, RT_DIALOG));
    return CreateDialogIndirectParamA(module, dialog, parent, procedure, param);
}

// ---- Running it -------------------------------------------------------------------------

static bool IsInside(HWND dialog, HWND window) {
    // Walks up the parent chain, so the dialog itself counts as inside, as do controls nested at
    // any depth.
    for (NativeWindow* w = Live(window); w != nullptr; w = w->parent)
        if (w == dialog) return true;
    return false;
}

/// The live controls of the dialog in template order (the dialog manager's order).
static std::vector<HWND> ControlsOf(HWND dialog) {
    // The stored list may still name controls that were destroyed or moved to another parent;
    // these are filtered out here.
    std::vector<HWND> out;
    if (DialogState* state = DialogOf(dialog))
        for (HWND control : state->controls)
            if (Live(control) != nullptr && control->parent == dialog) out.push_back(control);
    return out;
}

static bool TakesFocus(HWND control) {
    return control != nullptr && (control->style & WS_VISIBLE) && !(control->style & WS_DISABLED) &&
           (SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_STATIC) == 0 &&
           (control->className != "static");
}

// Moves among the controls with WS_TABSTOP or, if there are none, among all that can take the
// focus. When the focus is on none of them, the first is chosen in either direction.
static void MoveFocus(HWND dialog, bool backwards) {
    std::vector<HWND> controls = ControlsOf(dialog);
    std::vector<HWND> stops;
    for (HWND c : controls)
        if (TakesFocus(c) && (c->style & WS_TABSTOP)) stops.push_back(c);
    if (stops.empty())
        for (HWND c : controls)
            if (TakesFocus(c)) stops.push_back(c);
    if (stops.empty()) return;
    HWND focus = GetFocus();
    auto at = std::find(stops.begin(), stops.end(), focus);
    size_t next = 0;
    if (at != stops.end()) {
        const size_t index = static_cast<size_t>(at - stops.begin());
        // Wraps at both ends. Adding the size before subtracting keeps the unsigned index from
        // going below zero: with four stops, going back from 0 gives (0 + 4 - 1) % 4 = 3.
        next = backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size();
    }
    SetFocus(stops[next]);
    if (stops[next]->className == "edit") SendMessageA(stops[next], EM_SETSEL, 0, -1);
}

// Reads the current button styles, so a default button changed at run time is picked up. If
// several carry the style, the first in template order wins.
static HWND DefaultButton(HWND dialog) {
    for (HWND c : ControlsOf(dialog))
        if (c->className == "button" && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
    return nullptr;
}

// Reports a click to the dialog without going through the button. A disabled control suppresses
// it, but a missing one does not: the message is then sent with a null lParam, which lets Esc
// cancel a dialog that has no such button.
static void Command(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    if (control != nullptr && (control->style & WS_DISABLED)) return;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// TRUE means the message has been consumed and the caller must neither translate nor dispatch it.
// Only key-down and character messages meant for the dialog or something inside it are considered.
BOOL IsDialogMessageA(HWND dialog, MSG* message) {
    if (message == nullptr || Live(dialog) == nullptr || !IsInside(dialog, message->hwnd)) return FALSE;
    if (message->message != WM_KEYDOWN && message->message != WM_CHAR) return FALSE;
    HWND focus = GetFocus();
    // The focused control says which keys it wants for itself; a focus outside the dialog makes no
    // claims.
    const LRESULT code = focus != nullptr && IsInside(dialog, focus) ? SendMessageA(focus, WM_GETDLGCODE, 0, 0) : 0;
    const int key = static_cast<int>(message->wParam);
    if (message->message == WM_CHAR) {
        // The characters of the keys handled below never reach the controls.
        return (key == '\t' || key == 27 || key == '\r') && !(code & DLGC_WANTALLKEYS) ? TRUE : FALSE;
    }
    if (code & DLGC_WANTALLKEYS) return FALSE;
    switch (key) {
    case VK_TAB:
        if (code & DLGC_WANTTAB) return FALSE;
        MoveFocus(dialog, GetKeyState(VK_SHIFT) < 0);
        return TRUE;
    case VK_ESCAPE:
        Command(dialog, IDCANCEL);
        return TRUE;
    case VK_RETURN: {
        // The comparison admits plain and default push buttons only. Enter on a focused check box
        // therefore goes to the default button, or to IDOK if there is none.
        if (focus != nullptr && focus->className == "button" && (focus->style & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
            Command(dialog, static_cast<int>(focus->id));
            return TRUE;
        }
        HWND button = DefaultButton(dialog);
        Command(dialog, button != nullptr ? static_cast<int>(button->id) : IDOK);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

// Stores the result, and destroys a modeless dialog at once. A modal one stays alive, because
// RunModal still has to read the result before it destroys the window.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogState* state = DialogOf(dialog);
    if (state == nullptr) return FALSE;
    state->ended = true;
    state->result = result;
    if (!state->modal) DestroyWindow(dialog);
    return TRUE;
}

// Offers the message to the dialog procedure first. A nonzero return means handled, and the value
// passed back is then the window's messageResult, except for WM_GETDLGCODE, where the return value
// is itself the answer.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    NativeWindow* w = Live(dialog);
    if (w == nullptr) return 0;
    DialogState* state = DialogOf(dialog);
    if (state != nullptr && state->procedure != nullptr) {
        // Cleared beforehand so that a result left by an earlier message is not returned for this
        // one.
        w->messageResult = 0;
        const INT_PTR handled = state->procedure(dialog, message, wParam, lParam);
        // The procedure may have destroyed the dialog, after which neither w nor state may be
        // touched.
        if (Live(dialog) == nullptr) return 0;
        if (handled) return message == WM_GETDLGCODE ? handled : w->messageResult;
    }
    switch (message) {
    case WM_ACTIVATE:
    case WM_SETFOCUS: {
        // The dialog keeps the focus on the control that had it.
        if (state == nullptr) return DefWindowProcA(dialog, message, wParam, lParam);
        const bool leaving = message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE;
        if (leaving) {
            // If the dialog window itself has the focus, the control remembered earlier is kept.
            if (IsInside(dialog, GetFocus()) && GetFocus() != dialog) state->focus = GetFocus();
            return 0;
        }
        if (Live(state->focus) != nullptr && IsInside(dialog, state->focus)) {
            if (GetFocus() != state->focus) SetFocus(state->focus);
            return 0;
        }
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, because WM_PAINT fills the whole client area itself.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(dialog, &paint);
        if (dc != nullptr) {
            RECT client;
            GetClientRect(dialog, &client);
            FillSolid(dc, client, kFaceColor);
        }
        EndPaint(dialog, &paint);
        return 0;
    }
    case WM_CLOSE:
        // The close box cancels, as Esc does.
        Command(dialog, IDCANCEL);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state != nullptr ? state->font : nullptr);
    case WM_NEXTDLGCTL:
        // With a nonzero lParam, wParam is the handle of the control to focus; otherwise wParam is
        // the direction, nonzero meaning backwards.
        if (lParam != 0) SetFocus(reinterpret_cast<HWND>(wParam));
        else MoveFocus(dialog, wParam != 0);
        return 0;
    case DM_GETDEFID: {
        HWND button = DefaultButton(dialog);
        return button != nullptr ? MAKELPARAM(static_cast<int>(button->id), 0x534B) : 0;
    }
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

// Empties the message queue without waiting, then paints what is pending. It handles one round
// only, so a modeless dialog needs it called repeatedly.
void PumpDialogMessages(HWND dialog) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // Posted again so that the caller's own loop also sees the quit request.
            PostQuitMessage(static_cast<int>(m.wParam));
            return;
        }
        if (IsDialogMessageA(dialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    PaintPending(nullptr);
}

// Runs a dialog built hidden until it has ended, then destroys it and returns its result. If the
// window vanishes without EndDialog, the result is IDCANCEL.
static INT_PTR RunModal(HWND dialog, HWND owner) {
    // An owner that was already disabled, for example by an outer modal dialog, must not be
    // enabled when this one closes.
    const bool ownerWasEnabled = Live(owner) != nullptr && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    ShowWindow(dialog, SW_SHOW);
    PaintPending(nullptr);
    DialogState* state = DialogOf(dialog);
    if (!dialogScripts.empty()) {
        DialogScript script = std::move(dialogScripts.front());
        // Removed before the script runs, so that a dialog opened by the script takes the next
        // entry and not this one again.
        dialogScripts.pop_front();
        if (script) script(dialog);
        state = DialogOf(dialog);
        if (state != nullptr && !state->ended) {
            // A script that leaves the dialog open is followed by a cancel. The procedure gets the
            // chance to handle it first, and EndDialog forces the end if it does not.
            Command(dialog, IDCANCEL);
            state = DialogOf(dialog);
            if (state != nullptr && !state->ended) EndDialog(dialog, IDCANCEL);
        }
    } else {
        bool quit = false;
        // Skipped altogether when the procedure ended the dialog during WM_INITDIALOG. The loop
        // also stops when the presenter goes away, since nobody could answer any more.
        while (state != nullptr && !state->ended && !quit && GetWindowPresenter() != nullptr) {
            MSG m;
            bool any = false;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                any = true;
                if (m.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(m.wParam));
                    quit = true;
                    break;
                }
                if (!IsDialogMessageA(dialog, &m)) {
                    TranslateMessage(&m);
                    DispatchMessageA(&m);
                }
                // Dispatching may have destroyed the dialog, so the state is looked up afresh.
                // Once the dialog has ended, the remaining messages stay queued for the outer
                // loop.
                state = DialogOf(dialog);
                if (state == nullptr || state->ended) break;
            }
            state = DialogOf(dialog);
            // PeekMessageA does not wait, so a short sleep keeps an idle dialog from occupying the
            // processor.
            if (!any) Sleep(10);
        }
        if (state != nullptr && !state->ended) EndDialog(dialog, IDCANCEL);
    }
    state = DialogOf(dialog);
    const INT_PTR result = state != nullptr ? state->result : IDCANCEL;
    // The owner is enabled before the dialog is destroyed; a disabled owner could not take over
    // the activation, and another window might come to the front.
    if (ownerWasEnabled && Live(owner) != nullptr) EnableWindow(owner, TRUE);
    DestroyWindow(dialog);
    if (Live(owner) != nullptr) SetActiveWindow(owner);
    return result;
}

// Returns -1 if the dialog cannot be run: no template, a child template, nobody to answer, or a
// window that could not be built.
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, const DialogTemplate* dialog, HWND owner, DLGPROC procedure,
                                LPARAM param) {
    if (dialog == nullptr || (dialog->style & WS_CHILD)) return -1;
    // Nobody to answer: no script and no screen.
    if (dialogScripts.empty() && GetWindowPresenter() == nullptr) return -1;
    DialogTemplate shown = *dialog;
    // Cleared in a copy of the template, so that BuildDialog leaves the dialog hidden and RunModal
    // shows it after disabling the owner.
    shown.style &= ~WS_VISIBLE;
    HWND window = BuildDialog(module, shown, Live(owner), procedure, param, true);
    if (window == nullptr) return -1;
    return RunModal(window, Live(owner));
}

INT_PTR DialogBoxParamA(HINSTANCE module, const char* templateName, HWND owner, DLGPROC procedure, LPARAM param) {
    const auto* dialog = static_cast<const DialogTemplate*>(FindResourceA(module, templateName, RT_DIALOG));
    return DialogBoxIndirectParamA(module, dialog, owner, procedure, param);
}

// ---- Items ------------------------------------------------------------------------------

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int bufferSize) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) {
        // A missing item yields an empty string, so the caller does not read old buffer contents.
        if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, bufferSize));
}

BOOL SetDlgItemTextA(HWND dialog, int id, const char* text) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SetWindowTextA(item, text) : FALSE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item != nullptr ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr) return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing control gives 0, the same value as BST_UNCHECKED.
UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

// Covers the ids from first to last inclusive and skips gaps in the numbering. If check lies
// outside the range, the whole group ends up unchecked.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id) SendDlgItemMessageA(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

int GetDlgCtrlID(HWND control) {
    NativeWindow* w = Live(control);
    return w != nullptr ? static_cast<int>(w->id) : 0;
}

// Converts the four edges in place. With the default bases, a corner at (4, 8) units becomes (6,
// 13) pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    DialogState* state = DialogOf(dialog);
    if (state == nullptr || rect == nullptr) return FALSE;
    *rect = RECT{ToPixelsX(*state, rect->left), ToPixelsY(*state, rect->top), ToPixelsX(*state, rect->right),
                 ToPixelsY(*state, rect->bottom)};
    return TRUE;
}

// A real button receives BM_CLICK and so goes through its own click handling; for other ids the
// command is sent straight to the dialog.
void ClickDialogButton(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && button->className == "button") SendMessageA(button, BM_CLICK, 0, 0);
    else Command(dialog, id);
}

// ---- Message boxes ----------------------------------------------------------------------

static INT_PTR MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const int id = LOWORD(wParam);
        // Esc and the close box answer the box's cancelling button.
        if (id == IDCANCEL && GetDlgItem(dialog, IDCANCEL) == nullptr) {
            // The cancel arrives from Command although the box has no such button. A Yes/No box
            // then answers IDNO, and a box with only OK answers IDOK.
            EndDialog(dialog, GetDlgItem(dialog, IDNO) != nullptr ? IDNO : IDOK);
            return TRUE;
        }
        EndDialog(dialog, id);
        return TRUE;
    }
    return FALSE;
}

// Builds a template in memory and runs it through DialogBoxIndirectParamA, so queued scripts can
// answer message boxes too. The low four bits of type choose the buttons, and values not listed
// below give a single OK.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    const std::string message = text != nullptr ? text : "";
    DialogTemplate box;
    box.caption = caption != nullptr ? caption : "Error";
    // Roughly four dialog units per character; lines wrap inside the text area.
    int longest = 0, lines = 1, run = 0;
    for (char c : message) {
        if (c == '\n' || c == '\r') {
            lines += c == '\r' ? 1 : 0;
            run = 0;
            continue;
        }
        longest = std::max(longest, ++run);
    }
    // A longest line of 100 characters needs 400 units and is limited to 260. The next line then
    // adds 400 / 260 = 1 line for the wrapping.
    const int textWidth = std::clamp(longest * 4, 120, 260);
    lines += longest * 4 / textWidth;
    const int textHeight = std::max(16, lines * 9);
    box.cx = textWidth + 20;
    box.cy = textHeight + 42;
    box.items.push_back({"static", message, -1, SS_LEFT, 10, 10, textWidth, textHeight});
    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    if ((type & 0xF) == MB_OKCANCEL) buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    else if ((type & 0xF) == MB_YESNO) buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}};
    else buttons = {{IDOK, "OK"}};
    const int buttonWidth = 50, gap = 6;
    // Centres the row of buttons; the added gap makes up for the one counted after the last
    // button. In a box 280 wide, two buttons start at (280 - 2 * 56 + 6) / 2 = 87.
    int x = (box.cx - static_cast<int>(buttons.size()) * (buttonWidth + gap) + gap) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        box.items.push_back({"button", buttons[i].label, buttons[i].id,
                             (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP, x, textHeight + 20, buttonWidth,
                             14});
        x += buttonWidth + gap;
    }
    const INT_PTR answer = DialogBoxIndirectParamA(nullptr, &box, owner, MessageBoxProc, 0);
    // A dialog that could not be run gives -1, which becomes 0, the value by which MessageBoxA
    // reports failure.
    return answer < 0 ? 0 : static_cast<int>(answer);
}

void win::detail::ResetDialogs() { dialogScripts.clear(); }
