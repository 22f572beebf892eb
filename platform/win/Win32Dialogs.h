#pragma once

#include "platform/win/Win32Windows.h"

#include <functional>
#include <string>
#include <vector>

// Dialogs: a dialog window (class "#32770") with its controls made from a template, run
// modally with the dialog manager's keyboard handling (Tab moves the focus, Enter presses
// the default button, Esc cancels), and the system's button and static controls. Templates
// are resources of the module (platform/resources/DialogTemplates.h) or records made by the
// caller. Without a person a dialog is answered by a script queued by the caller (tests).

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

/// A resource named by number, as the system passes it in a name pointer.
inline const char* MAKEINTRESOURCEA(int id) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(id & 0xFFFF)); }
inline bool IS_INTRESOURCE(const char* name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

// Dialog styles.
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

// Button styles, messages and notices.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr UINT BM_CLICK = 0x00F5;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr WORD BN_CLICKED = 0;

// Static styles.
inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;

// List boxes ("listbox"): a list of texts, one of them selected.
inline constexpr DWORD LBS_NOTIFY = 0x0001;
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETCURSEL = 0x0186;
inline constexpr UINT LB_GETCURSEL = 0x0188;
inline constexpr UINT LB_GETTEXT = 0x0189;
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

// Messages of dialogs.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;

// Message-box buttons and answers beyond MB_OK.
inline constexpr UINT MB_OKCANCEL = 0x0001;
inline constexpr UINT MB_YESNO = 0x0004;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

/// One control of a dialog template, in dialog units.
struct DialogItemTemplate {
    std::string className;  ///< "button", "edit", "static" or a registered class
    std::string text;
    int id = 0;
    DWORD style = 0;  ///< WS_CHILD and WS_VISIBLE are added
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD exStyle = 0;
};

/// A dialog template: the dialog's style, size (dialog units), caption, font and controls.
/// Dialog units follow the font: a horizontal unit is a quarter of its average character
/// width, a vertical one an eighth of its height.
struct DialogTemplate {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontName = "MS Sans Serif";
    int fontSize = 8;
    std::vector<DialogItemTemplate> items;
};

inline const char* const RT_DIALOG = MAKEINTRESOURCEA(5);
using HRSRC = const void*;
/// The resource of the module (`module` null: the host program, which holds none of ours).
HRSRC FindResourceA(HINSTANCE module, const char* name, const char* type);

/// Runs a modal dialog of the module's template; answers what EndDialog was given, or -1
/// when it could not be shown (no template, or nobody to answer it).
INT_PTR DialogBoxParamA(HINSTANCE module, const char* templateName, HWND owner, DLGPROC procedure, LPARAM param);
INT_PTR DialogBoxIndirectParamA(HINSTANCE module, const DialogTemplate* dialog, HWND owner, DLGPROC procedure,
                                LPARAM param);
/// A modeless dialog (or, with WS_CHILD in the template, a child panel of `parent`).
HWND CreateDialogIndirectParamA(HINSTANCE module, const DialogTemplate* dialog, HWND parent, DLGPROC procedure,
                                LPARAM param);
HWND CreateDialogParamA(HINSTANCE module, const char* templateName, HWND parent, DLGPROC procedure, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
/// The dialog manager's keyboard handling for a message meant for the dialog or one of its
/// controls; true when it took the message.
BOOL IsDialogMessageA(HWND dialog, MSG* message);
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

UINT GetDlgItemTextA(HWND dialog, int id, char* buffer, int bufferSize);
BOOL SetDlgItemTextA(HWND dialog, int id, const char* text);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
/// Checks `check` and unchecks the other buttons from `first` to `last`.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
int GetDlgCtrlID(HWND control);
/// Dialog units to pixels for the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* rect);

/// A modal message box over the dialog manager (OK; OK and Cancel; Yes and No); answers
/// the button pressed (IDOK, IDCANCEL, IDYES, IDNO) or 0 when it could not be shown.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

/// Answers the next modal dialog without a person: called with the dialog once it is on the
/// screen (initialised and painted); it may type, click, read the controls and end the
/// dialog. A dialog the script leaves open is cancelled (IDCANCEL sent to it, then ended
/// with IDCANCEL), and a modal dialog without a script while no screen presenter runs is
/// not shown (-1), so that nothing waits for a person who is not there. Scripts are used
/// in the order queued.
using DialogScript = std::function<void(HWND dialog)>;
void QueueDialogScript(DialogScript script);
void ClearDialogScripts();
/// Whether scripts are waiting.
bool HasDialogScripts();
/// Presses a button (or clicks another control) of a dialog as a click would: BN_CLICKED to
/// the dialog.
void ClickDialogButton(HWND dialog, int id);
/// Handles every waiting message as a modal dialog's loop would (the dialog manager's keys
/// first) and paints what waits to be painted; for scripts.
void PumpDialogMessages(HWND dialog);
