#pragma once

#include "platform/win/Win32Dialogs.h"

// The system's file dialogs over the file system: open and save (a list of the folder's
// folders and files, the file name field and the type filter; Explorer-style, with a hook
// procedure and a child panel of the caller's below the system's controls) and the folder
// browser. Both run as modal dialogs of the dialog manager, so scripts answer them in tests.

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA {
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    /// Pairs of texts, name then pattern ("*.png;*.jpg"), ended by an empty text.
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;  ///< 1-based; 0 takes the first pair
    char* lpstrFile = nullptr;  ///< in: the initial name; out: the chosen path
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;  ///< out: the chosen file's name
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};

struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

/// WM_NOTIFY to the hook: what happened in the dialog (`hdr.code` a CDN_ code).
struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN = nullptr;
    char* pszFile = nullptr;
};

inline constexpr UINT CDN_INITDONE = static_cast<UINT>(-601);
inline constexpr UINT CDN_SELCHANGE = static_cast<UINT>(-602);
inline constexpr UINT CDN_FOLDERCHANGE = static_cast<UINT>(-603);
inline constexpr UINT CDN_FILEOK = static_cast<UINT>(-606);
inline constexpr UINT CDN_TYPECHANGE = static_cast<UINT>(-607);
/// To the dialog (the hook panel's parent): the selected file's path into lParam (wParam
/// characters); answers the length with the terminator, or a negative count when it does
/// not fit.
inline constexpr UINT CDM_GETFILEPATH = WM_USER + 101;
inline constexpr UINT CDM_GETFOLDERPATH = WM_USER + 102;

/// Ids of the dialog's own controls.
inline constexpr int kFileListId = 1120;
inline constexpr int kFileTypeListId = 1136;
inline constexpr int kFolderFieldId = 1137;
inline constexpr int kFileNameFieldId = 1152;

/// True with the chosen path in `lpstrFile`; false when cancelled (or when the path does not
/// fit `lpstrFile`, see CommDlgExtendedError).
BOOL GetOpenFileNameA(OPENFILENAMEA* request);
BOOL GetSaveFileNameA(OPENFILENAMEA* request);
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
/// Why the last file dialog answered false: 0 when cancelled.
DWORD CommDlgExtendedError();

// The folder browser.
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
inline constexpr UINT BIF_NONEWFOLDERBUTTON = 0x0200;
inline constexpr UINT BFFM_INITIALIZED = 1;
inline constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;
/// lParam: the text of the browser's OK button.
inline constexpr UINT BFFM_SETOKTEXT = WM_USER + 105;
inline constexpr int MAX_PATH = 260;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);
/// A chosen folder as the shell hands it out; free it with CoTaskMemFree.
struct ShellItemList;
using PIDLIST_ABSOLUTE = ShellItemList*;

struct BROWSEINFOA {
    HWND hwndOwner = nullptr;
    PIDLIST_ABSOLUTE pidlRoot = nullptr;
    char* pszDisplayName = nullptr;  ///< out: the folder's name (MAX_PATH characters)
    const char* lpszTitle = nullptr;
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

/// The chosen folder, or null when cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* request);
BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE item, char* outPath);
void CoTaskMemFree(void* block);

// The colour chooser: a palette of basic colours, the sixteen custom colours, the red,
// green and blue values and a preview of the colour.
inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;
inline constexpr DWORD CC_ENABLEHOOK = 0x0010;
using LPCCHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORA {
    DWORD lStructSize = sizeof(CHOOSECOLORA);
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;  ///< in with CC_RGBINIT: the starting colour; out: the chosen one
    COLORREF* lpCustColors = nullptr;  ///< sixteen colours, kept by the caller between openings
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    LPCCHOOKPROC lpfnHook = nullptr;  ///< with CC_ENABLEHOOK: sees every message first
    const char* lpTemplateName = nullptr;
};

/// Ids of the chooser's controls.
inline constexpr int kColorRedId = 706;
inline constexpr int kColorGreenId = 707;
inline constexpr int kColorBlueId = 708;
inline constexpr int kColorPreviewId = 709;
inline constexpr int kColorAddCustomId = 712;
inline constexpr int kFirstBasicColorId = 720;  ///< 48 basic colours
inline constexpr int kFirstCustomColorId = 800;  ///< 16 custom colours

/// True with the chosen colour in `rgbResult`; false when cancelled.
BOOL ChooseColorA(CHOOSECOLORA* request);
