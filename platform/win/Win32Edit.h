#pragma once

#include "platform/win/Win32Windows.h"

// The system's "EDIT" window class: a text field with a caret and a selection, single or
// multi-line, scrolled to keep the caret in view, edited with the keyboard and the mouse
// (Ctrl+C, Ctrl+X, Ctrl+V through the clipboard's CF_UNICODETEXT, Ctrl+Z undoes the last
// edit). The text is the window text; lines of a multi-line field end with "\r\n".

// Edit styles.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_NUMBER = 0x2000;
/// A sunken edge around the client area.
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// Messages every window class may answer.
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;

// Answers of WM_GETDLGCODE.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// Edit messages.
inline constexpr UINT EM_GETSEL = 0x00B0;          ///< wParam, lParam: DWORD* start and end (or null)
inline constexpr UINT EM_SETSEL = 0x00B1;          ///< start, end; start -1 deselects, end -1 is the end
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
inline constexpr UINT EM_LINEINDEX = 0x00BB;       ///< line (-1: the caret's) → its first character
inline constexpr UINT EM_LINELENGTH = 0x00C1;      ///< a character → the length of its line
inline constexpr UINT EM_REPLACESEL = 0x00C2;      ///< wParam: can undo; lParam: the text
inline constexpr UINT EM_GETLINE = 0x00C4;         ///< line; lParam: buffer whose first WORD is its size
inline constexpr UINT EM_LIMITTEXT = 0x00C5;       ///< the most characters (0: the largest limit)
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;    ///< a character (-1: the caret's) → its line
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

// Notification codes sent to the parent in WM_COMMAND (high word; the low word is the id,
// lParam the edit window).
inline constexpr WORD EN_SETFOCUS = 0x0100;
inline constexpr WORD EN_KILLFOCUS = 0x0200;
inline constexpr WORD EN_CHANGE = 0x0300;
inline constexpr WORD EN_UPDATE = 0x0400;
inline constexpr WORD EN_MAXTEXT = 0x0501;

/// The limit of an edit field that was given none.
inline constexpr int kDefaultEditLimit = 30000;
