#pragma once

#include "platform/win/Win32Windows.h"

#include <functional>

// Pop-up menus: a menu is a list of items (text entries with a command id, separators and
// pop-up entries that open a sub-menu). TrackPopupMenu shows the menu as a window of its
// own on the screen and waits for a choice: a person picks with the mouse or the keyboard,
// or, without a person, a script queued by the caller (tests) answers.

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
/// The entry is drawn by the menu's owner window (WM_MEASUREITEM, WM_DRAWITEM); the text
/// argument of AppendMenuA is then the entry's data, handed back in both messages.
inline constexpr UINT MF_OWNERDRAW = 0x0100;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// Owner-drawn entries: the owner window of TrackPopupMenu is asked for each entry's size
// when the menu opens and draws the entry whenever the menu window paints it.
inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_CHECKED = 0x0008;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;  ///< for a menu, the menu's handle
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};

/// The class of the window that shows a tracked menu.
inline constexpr const char* kMenuWindowClass = "#32768";

HMENU CreatePopupMenu();
HMENU CreateMenu();
/// Destroys the menu and the sub-menus of its pop-up entries.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
/// Appends an entry: a text with command id `idOrSubMenu`, a separator, or with MF_POPUP
/// a pop-up entry whose sub-menu (`idOrSubMenu`) the menu then owns.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, const char* text);
/// Checks or unchecks an entry (by command or, with MF_BYPOSITION, by position); the
/// previous state (MF_CHECKED or MF_UNCHECKED), or (DWORD)-1 when there is no such entry.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
/// Enables or greys an entry; the previous state (MF_ENABLED or MF_GRAYED), or -1.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);
/// The command id of the entry at a position; (UINT)-1 for a pop-up entry or none.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
/// The state flags of an entry (MF_CHECKED, MF_GRAYED, MF_SEPARATOR, MF_POPUP), or -1.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
/// Copies an entry's text; its length.
int GetMenuStringA(HMENU menu, UINT item, char* buffer, int bufferSize, UINT flags);
/// Shows the menu at the screen point and waits for a choice. With TPM_RETURNCMD answers
/// the chosen command id (0 when dismissed); otherwise posts WM_COMMAND with the choice to
/// `owner` and answers whether something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);

/// Answers the next tracked menu without a person: called with the menu window while it is
/// on the screen (painted), it gives the command chosen (0 dismisses the menu). Scripts are
/// used in the order queued; a menu tracked without a script and without a screen presenter
/// is dismissed at once.
using MenuScript = std::function<UINT(HWND menuWindow)>;
void QueueMenuScript(MenuScript script);
/// Queues a script that chooses the command.
void QueueMenuChoice(UINT command);
/// Forgets queued scripts.
void ClearMenuScripts();
