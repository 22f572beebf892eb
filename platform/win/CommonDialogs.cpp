/*
 * Implements the open, save and browse-for-folder dialogs on one shared dialog procedure. Each
 * public function fills a FileDialog on its stack, builds a template and runs it modally; the
 * window finds that state again through a property. ListFolder reads the current folder into the
 * entries and the list box, EnterFolder moves to another folder, and Accept decides what OK means
 * before Finish writes the answer into the caller's request. A caller's hook lives in an extra
 * child panel and hears about each step through Notify. The folder browser instead returns an
 * allocated item that CoTaskMemFree releases.
 */
#include "platform/win/Win32CommonDialogs.h"

#include "platform/win/Win32Edit.h"
#include "platform/win/internal/WindowRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fnmatch.h>
#include <string>
#include <strings.h>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
// Exactly one of request and browse is set, and the code tells the two kinds of dialog apart by
// testing them for null.
struct FileDialog {
    OPENFILENAMEA* request = nullptr;  ///< null for the folder browser
    BROWSEINFOA* browse = nullptr;
    bool save = false;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> filters;  ///< name, pattern
    // Index into filters, counted from 0; the request's nFilterIndex counts from 1, hence the +1
    // and -1 where they meet.
    int filter = 0;
    std::vector<std::string> entries;  ///< what the list shows, folders ending in "/"
    HWND dialog = nullptr;
    // The child window with the caller's hook or template; it stays null when neither was asked
    // for, and Notify then does nothing.
    HWND panel = nullptr;
    std::string chosen;  ///< the folder browser's answer
};
}  // namespace

// Cleared when an open or save dialog starts and set when the chosen path does not fit the
// caller's buffer.
static DWORD lastError = 0;
static constexpr int kUpButtonId = 1141;
static constexpr const char* kDialogProperty = "FileDialog";

DWORD CommDlgExtendedError() { return lastError; }

// Works for the dialog and for the panel, as both store the same pointer under this property. The
// result is null until their WM_INITDIALOG has run.
static FileDialog* DialogOf(HWND window) { return static_cast<FileDialog*>(GetPropA(window, kDialogProperty)); }

// Tries each pattern of a list separated by semicolons, ignoring case. For "*.png;*.bmp" the
// pieces are 0 to 5 and 6 to 11; start then becomes 12, past the size of 11, and the loop ends.
// Empty pieces are skipped, so an empty list matches nothing.
static bool Matches(const std::string& name, const std::string& patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        start = end + 1;
    }
    return false;
}

static bool LessNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; }

/// Fills the list with the folder's sub-folders and (unless browsing folders) the files the
/// chosen type lets through. Unreadable folders list nothing.
static void ListFolder(FileDialog& d) {
    std::vector<std::string> folders, files;
    std::error_code error;
    // The error_code forms report a failure instead of throwing. An error part-way ends the walk,
    // and the names read so far are still shown.
    for (fs::directory_iterator it(d.folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Names that start with a dot are treated as hidden.
        if (name.empty() || name[0] == '.') continue;
        // A separate error code, so that one entry whose kind cannot be read does not end the
        // whole walk.
        std::error_code kindError;
        // The trailing slash is how the rest of the code recognises a folder in the entries.
        if (it->is_directory(kindError)) folders.push_back(name + "/");
        else if (d.browse == nullptr && (d.filters.empty() || Matches(name, d.filters[size_t(d.filter)].second)))
            files.push_back(name);
    }
    std::sort(folders.begin(), folders.end(), LessNoCase);
    std::sort(files.begin(), files.end(), LessNoCase);
    d.entries.clear();
    // The root folder has nowhere to go up to, so it gets no "../" entry.
    if (fs::path(d.folder).has_parent_path() && fs::path(d.folder) != fs::path(d.folder).root_path())
        d.entries.push_back("../");
    d.entries.insert(d.entries.end(), folders.begin(), folders.end());
    d.entries.insert(d.entries.end(), files.begin(), files.end());
    // The list box is refilled in the order of entries and has no sorting style, because a
    // selected row is used directly as an index into entries.
    SendDlgItemMessageA(d.dialog, kFileListId, LB_RESETCONTENT, 0, 0);
    for (const std::string& entry : d.entries)
        SendDlgItemMessageA(d.dialog, kFileListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SetDlgItemTextA(d.dialog, kFolderFieldId, d.folder.c_str());
}

static UINT_PTR Notify(FileDialog& d, UINT code) {
    if (d.panel == nullptr || d.request == nullptr) return 0;
    OFNOTIFYA notice;
    notice.hdr = NMHDR{d.dialog, 0, code};
    notice.lpOFN = d.request;
    // Cleared before sending, so a hook that sets no answer counts as answering 0. The hook's
    // reply comes back through this slot, not as the result of SendMessageA.
    SetWindowLongPtrA(d.panel, DWLP_MSGRESULT, 0);
    SendMessageA(d.panel, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notice));
    return static_cast<UINT_PTR>(GetWindowLongPtrA(d.panel, DWLP_MSGRESULT));
}

static void EnterFolder(FileDialog& d, const std::string& folder) {
    std::error_code error;
    // Resolves "..", links and doubled slashes, so the stored folder does not grow with each step:
    // "../" opened from "/pics/icons" becomes "/pics".
    const fs::path canonical = fs::weakly_canonical(fs::path(folder), error);
    if (error || !fs::is_directory(canonical, error)) {
        // On failure the current folder and its list stay as they were.
        MessageBeep(0);
        return;
    }
    d.folder = canonical.string();
    ListFolder(d);
    // Sent after the list is filled, so a hook that asks for the folder path gets the new one.
    Notify(d, CDN_FOLDERCHANGE);
}

static std::string FieldText(HWND dialog, int id) {
    char text[1024];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

static std::string Joined(const FileDialog& d, const std::string& name) {
    // An absolute name is used as typed; other names are taken relative to the folder shown.
    if (!name.empty() && name[0] == '/') return name;
    return (fs::path(d.folder) / name).string();
}

/// The file the dialog points at now: the list's selected file, else the name field.
static std::string CurrentFile(FileDialog& d) {
    const LRESULT selected = SendDlgItemMessageA(d.dialog, kFileListId, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL is negative when nothing is selected. A selected folder is not a file, so the
    // name field decides then too.
    if (selected >= 0 && static_cast<size_t>(selected) < d.entries.size() && d.entries[size_t(selected)].back() != '/')
        return Joined(d, d.entries[size_t(selected)]);
    const std::string name = FieldText(d.dialog, kFileNameFieldId);
    return name.empty() ? std::string() : Joined(d, name);
}

// Writes the path and its offsets into the request and closes the dialog. Returns false only when
// the hook refuses the file; a path that does not fit closes the dialog as failed and still
// returns true.
static bool Finish(FileDialog& d, const std::string& path) {
    OPENFILENAMEA& r = *d.request;
    // The extra 1 is for the terminating zero, which nMaxFile has to cover as well.
    if (r.lpstrFile == nullptr || path.size() + 1 > r.nMaxFile) {
        lastError = FNERR_BUFFERTOOSMALL;
        EndDialog(d.dialog, FALSE);
        return true;
    }
    std::memcpy(r.lpstrFile, path.c_str(), path.size() + 1);
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // For "/art/sky.png" the name starts at 5 and the extension at 9. A dot in a folder name or at
    // the very start of the file name does not count; the extension offset then points at the
    // terminating zero.
    const size_t dot = path.rfind('.');
    r.nFileOffset = static_cast<WORD>(nameStart);
    r.nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > nameStart ? dot + 1 : path.size());
    r.nFilterIndex = static_cast<DWORD>(d.filter + 1);
    // The request is filled in before this notice, so the hook can examine the path it is asked to
    // approve.
    if (Notify(d, CDN_FILEOK) != 0) return false;  // the hook keeps the dialog open
    if (r.lpstrFileTitle != nullptr && r.nMaxFileTitle > 0) {
        const std::string name = path.substr(nameStart);
        // A title that is too long is cut to leave room for the zero: "sky.png" in a buffer of 5
        // becomes "sky.".
        const size_t n = std::min<size_t>(name.size(), r.nMaxFileTitle - 1);
        std::memcpy(r.lpstrFileTitle, name.data(), n);
        r.lpstrFileTitle[n] = '\0';
    }
    EndDialog(d.dialog, TRUE);
    return true;
}

// Decides what OK means. The folder browser finishes with a folder, an empty name opens the
// selected folder, a typed folder name is entered, and anything else is checked as a file and
// passed to Finish. Returning without Finish leaves the dialog open.
static void Accept(FileDialog& d) {
    std::string name = FieldText(d.dialog, kFileNameFieldId);
    const LRESULT selected = SendDlgItemMessageA(d.dialog, kFileListId, LB_GETCURSEL, 0, 0);
    const bool folderSelected =
        selected >= 0 && static_cast<size_t>(selected) < d.entries.size() && d.entries[size_t(selected)].back() == '/';
    if (d.browse != nullptr) {
        // Without a selected folder the answer is the folder being shown. The selection may be
        // "../", which is why the path is resolved below.
        d.chosen = folderSelected ? Joined(d, d.entries[size_t(selected)]) : d.folder;
        std::error_code error;
        d.chosen = fs::weakly_canonical(fs::path(d.chosen), error).string();
        EndDialog(d.dialog, TRUE);
        return;
    }
    if (name.empty()) {
        if (folderSelected) EnterFolder(d, Joined(d, d.entries[size_t(selected)]));
        return;
    }
    std::string path = Joined(d, name);
    std::error_code error;
    if (fs::is_directory(path, error)) {
        EnterFolder(d, path);
        // The name has been used up by entering the folder; left in place, the next OK would look
        // for it again inside that folder.
        SetDlgItemTextA(d.dialog, kFileNameFieldId, "");
        return;
    }
    const OPENFILENAMEA& r = *d.request;
    const std::string fileName = fs::path(path).filename().string();
    // The default extension is added only when saving and only to a name without a dot: with
    // "png", "sky" becomes "sky.png" while "sky.v2" stays.
    if (d.save && fileName.find('.') == std::string::npos && r.lpstrDefExt != nullptr && r.lpstrDefExt[0] != '\0')
        path += std::string(".") + r.lpstrDefExt;
    // Checked after the extension is added, so the overwrite question is about the file that will
    // really be named in the answer.
    const bool exists = fs::exists(path, error);
    if (!d.save && (r.Flags & OFN_FILEMUSTEXIST) && !exists) {
        MessageBoxA(d.dialog, (fileName + "\nFile not found.\nCheck the file name and try again.").c_str(),
                    r.lpstrTitle != nullptr ? r.lpstrTitle : "Open", MB_OK);
        return;
    }
    if (d.save && (r.Flags & OFN_OVERWRITEPROMPT) && exists &&
        MessageBoxA(d.dialog, (fs::path(path).filename().string() + " already exists.\nDo you want to replace it?").c_str(),
                    "Confirm Save As", MB_YESNO) != IDYES)
        return;
    // The result is not needed: if the hook refuses, the dialog simply stays open for another try.
    Finish(d, path);
}

// Passes the panel's messages to the caller's hook. On WM_INITDIALOG the hook gets the request as
// lParam in place of the internal FileDialog; later messages go through unchanged.
static INT_PTR PanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* d = reinterpret_cast<FileDialog*>(lParam);
        SetPropA(panel, kDialogProperty, d);
        d->panel = panel;
        LPOFNHOOKPROC hook = (d->request->Flags & OFN_ENABLEHOOK) ? d->request->lpfnHook : nullptr;
        return hook != nullptr ? static_cast<INT_PTR>(hook(panel, message, wParam, reinterpret_cast<LPARAM>(d->request)))
                               : TRUE;
    }
    FileDialog* d = DialogOf(panel);
    if (d == nullptr || !(d->request->Flags & OFN_ENABLEHOOK) || d->request->lpfnHook == nullptr) return FALSE;
    return static_cast<INT_PTR>(d->request->lpfnHook(panel, message, wParam, lParam));
}

/// The caller's panel below the dialog's own controls; the dialog grows to hold it.
static void AddPanel(FileDialog& d) {
    OPENFILENAMEA& r = *d.request;
    if (!(r.Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE))) return;
    // A hook without a template still needs a window to receive its messages, so it gets an empty
    // panel. The same panel is used when the named template is not found.
    DialogTemplate empty;
    empty.style = WS_CHILD | DS_CONTROL;
    const DialogTemplate* panel = &empty;
    if (r.Flags & OFN_ENABLETEMPLATE) {
        const auto* found = static_cast<const DialogTemplate*>(FindResourceA(r.hInstance, r.lpTemplateName, RT_DIALOG));
        if (found != nullptr) panel = found;
    }
    // A copy, because the found template belongs to the resources and its style and position are
    // changed here.
    DialogTemplate shown = *panel;
    // The panel has to be a visible child inside the dialog, even if its template describes a
    // popup with a caption.
    shown.style = (shown.style | WS_CHILD | WS_VISIBLE) & ~(WS_POPUP | WS_CAPTION);
    RECT client;
    GetClientRect(d.dialog, &client);
    shown.x = 0;
    shown.y = 0;
    HWND made = CreateDialogIndirectParamA(r.hInstance, &shown, d.dialog, PanelProc, reinterpret_cast<LPARAM>(&d));
    if (made == nullptr) return;
    RECT size;
    GetClientRect(made, &size);
    // Placed at the bottom of the client area as measured before the dialog grows.
    SetWindowPos(made, nullptr, 0, client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT frame;
    GetWindowRect(d.dialog, &frame);
    // A dialog of 460 by 320 with a panel of 500 by 60 becomes 500 by 380: the larger width, and
    // the two heights added.
    SetWindowPos(d.dialog, nullptr, 0, 0, std::max<int>(frame.right - frame.left, size.right),
                 frame.bottom - frame.top + size.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

static INT_PTR FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* d = reinterpret_cast<FileDialog*>(lParam);
        SetPropA(dialog, kDialogProperty, d);
        // Set before the first ListFolder, which sends its messages to this window.
        d->dialog = dialog;
        for (const auto& filter : d->filters)
            SendDlgItemMessageA(dialog, kFileTypeListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter.first.c_str()));
        SendDlgItemMessageA(dialog, kFileTypeListId, LB_SETCURSEL, static_cast<WPARAM>(d->filter), 0);
        ListFolder(*d);
        if (d->request != nullptr) {
            const char* initial = d->request->lpstrFile != nullptr ? d->request->lpstrFile : "";
            SetDlgItemTextA(dialog, kFileNameFieldId, fs::path(initial).filename().string().c_str());
            // The panel must exist before CDN_INITDONE is sent, or the notice would reach nobody.
            AddPanel(*d);
            Notify(*d, CDN_INITDONE);
        } else if (d->browse->lpfn != nullptr) {
            d->browse->lpfn(dialog, BFFM_INITIALIZED, 0, d->browse->lParam);
        }
        return TRUE;
    }
    FileDialog* d = DialogOf(dialog);
    if (d == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        if (id == IDOK) Accept(*d);
        else if (id == IDCANCEL) EndDialog(dialog, FALSE);
        else if (id == kUpButtonId) EnterFolder(*d, fs::path(d->folder).parent_path().string());
        else if (id == kFileTypeListId && code == LBN_SELCHANGE) {
            const LRESULT chosen = SendDlgItemMessageA(dialog, kFileTypeListId, LB_GETCURSEL, 0, 0);
            if (chosen >= 0) d->filter = static_cast<int>(chosen);
            // The request and the list are both up to date before the hook hears of the new type.
            if (d->request != nullptr) d->request->nFilterIndex = static_cast<DWORD>(d->filter + 1);
            ListFolder(*d);
            Notify(*d, CDN_TYPECHANGE);
        } else if (id == kFileListId && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
            const LRESULT selected = SendDlgItemMessageA(dialog, kFileListId, LB_GETCURSEL, 0, 0);
            if (selected < 0 || static_cast<size_t>(selected) >= d->entries.size()) return TRUE;
            const std::string& entry = d->entries[size_t(selected)];
            if (entry.back() == '/') {
                // Joined makes its own string first; ListFolder then clears the entries, so the
                // reference must not be used after this call.
                if (code == LBN_DBLCLK) EnterFolder(*d, Joined(*d, entry));
            } else {
                SetDlgItemTextA(dialog, kFileNameFieldId, entry.c_str());
                Notify(*d, CDN_SELCHANGE);
                // Accept reads the name field, which is why the entry was copied there first.
                if (code == LBN_DBLCLK) Accept(*d);
            }
        }
        return TRUE;
    }
    case BFFM_SETOKTEXT:
        if (d->browse != nullptr && lParam != 0) SetDlgItemTextA(dialog, IDOK, reinterpret_cast<const char*>(lParam));
        return TRUE;
    case CDM_GETFILEPATH:
    case CDM_GETFOLDERPATH: {  // the same number as BFFM_SETSELECTIONA of the folder browser
        if (message == BFFM_SETSELECTIONA && d->browse != nullptr) {
            // The browser's callback uses this message to choose the starting folder; a path that
            // is not a folder only beeps.
            if (lParam != 0) EnterFolder(*d, reinterpret_cast<const char*>(lParam));
            return TRUE;
        }
        const std::string path = message == CDM_GETFILEPATH ? CurrentFile(*d) : d->folder;
        const auto size = static_cast<size_t>(wParam);
        // The answer is the length with its zero, made negative when there is no buffer or it is
        // too small. "/art/sky.png" gives 13; with room for 10 it gives -13 and nothing is copied.
        LRESULT answer = static_cast<LRESULT>(path.size() + 1);
        if (lParam != 0 && path.size() + 1 <= size) std::memcpy(reinterpret_cast<char*>(lParam), path.c_str(), path.size() + 1);
        else answer = -answer;
        // A dialog procedure hands back a message's result through this slot; its own TRUE only
        // says that the message was handled.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

/// The dialog's own controls; the folder browser shows no name field and no type filter.
static DialogTemplate FileDialogTemplate(const char* title, bool folders, bool save) {
    DialogTemplate t;
    t.cx = 300;
    t.cy = 176;
    t.caption = title != nullptr ? title : folders ? "Browse for Folder" : save ? "Save As" : "Open";
    t.items = {
        {"static", "Look in:", -1, SS_LEFT, 7, 8, 36, 10},
        {"edit", "", kFolderFieldId, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER, 45, 6, 200, 12},
        {"button", "Up", kUpButtonId, BS_PUSHBUTTON | WS_TABSTOP, 250, 5, 43, 14},
        {"listbox", "", kFileListId, LBS_NOTIFY | WS_TABSTOP, 7, 22, 286, 100},
    };
    // The folder browser shows what it asks for under the list, as the system's does above its tree.
    if (folders && title != nullptr) t.items.push_back({"static", title, -1, SS_LEFT, 7, 130, 230, 10});
    if (!folders) {
        t.items.push_back({"static", "File name:", -1, SS_LEFT, 7, 130, 46, 10});
        t.items.push_back({"edit", "", kFileNameFieldId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 55, 128, 180, 12});
        t.items.push_back({"static", "Files of type:", -1, SS_LEFT, 7, 146, 46, 10});
        t.items.push_back({"listbox", "", kFileTypeListId, LBS_NOTIFY | WS_TABSTOP, 55, 144, 180, 26});
    }
    // All three captions share IDOK, so a single branch of the dialog procedure handles them.
    t.items.push_back({"button", folders ? "OK" : save ? "Save" : "Open", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 243,
                       folders ? 128 : 127, 50, 14});
    t.items.push_back({"button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 243, folders ? 146 : 144, 50, 14});
    if (folders) t.cy = 166;
    return t;
}

static BOOL RunFileDialog(OPENFILENAMEA* request, bool save) {
    lastError = 0;
    if (request == nullptr) return FALSE;
    FileDialog d;
    d.request = request;
    d.save = save;
    // The filter is a run of zero-terminated pairs, name then pattern, ended by an empty string:
    // "Images", "*.png;*.bmp", "All", "*". A name without a pattern ends the reading and is
    // dropped.
    for (const char* p = request->lpstrFilter; p != nullptr && *p != '\0';) {
        const char* pattern = p + std::strlen(p) + 1;
        if (*pattern == '\0') break;
        d.filters.emplace_back(p, pattern);
        p = pattern + std::strlen(pattern) + 1;
    }
    if (!d.filters.empty())
        d.filter = std::clamp(static_cast<int>(request->nFilterIndex) - 1, 0, static_cast<int>(d.filters.size()) - 1);
    std::error_code error;
    const std::string initial = request->lpstrFile != nullptr ? request->lpstrFile : "";
    // The start folder is the caller's directory if it exists, then the folder of an absolute
    // initial file name, then the process's current folder.
    if (request->lpstrInitialDir != nullptr && fs::is_directory(request->lpstrInitialDir, error))
        d.folder = request->lpstrInitialDir;
    else if (!initial.empty() && initial[0] == '/' && fs::is_directory(fs::path(initial).parent_path(), error))
        d.folder = fs::path(initial).parent_path().string();
    else
        d.folder = fs::current_path(error).string();
    const DialogTemplate t = FileDialogTemplate(request->lpstrTitle, false, save);
    const INT_PTR result =
        DialogBoxIndirectParamA(request->hInstance, &t, request->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
    return result == TRUE ? TRUE : FALSE;
}

BOOL GetOpenFileNameA(OPENFILENAMEA* request) { return RunFileDialog(request, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* request) { return RunFileDialog(request, true); }

// An item list here is nothing more than a zero-terminated path in a fixed buffer.
struct ShellItemList {
    char path[MAX_PATH];
};

// Returns null on cancel, on failure or when the path is too long. Otherwise the caller owns the
// item and releases it with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* request) {
    if (request == nullptr) return nullptr;
    FileDialog d;
    d.browse = request;
    std::error_code error;
    d.folder = fs::current_path(error).string();
    const DialogTemplate t = FileDialogTemplate(request->lpszTitle, true, false);
    if (DialogBoxIndirectParamA(nullptr, &t, request->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d)) != TRUE)
        return nullptr;
    // The longest path that fits has MAX_PATH - 1 characters, leaving one for the zero.
    if (d.chosen.size() >= MAX_PATH) return nullptr;
    // Taken from calloc because CoTaskMemFree releases blocks with free.
    auto* item = static_cast<ShellItemList*>(std::calloc(1, sizeof(ShellItemList)));
    if (item == nullptr) return nullptr;
    std::memcpy(item->path, d.chosen.c_str(), d.chosen.size() + 1);
    if (request->pszDisplayName != nullptr) {
        const std::string name = fs::path(d.chosen).filename().string();
        const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
        std::memcpy(request->pszDisplayName, name.data(), n);
        request->pszDisplayName[n] = '\0';
    }
    return item;
}

// Copies the path without a size check, so outPath needs room for MAX_PATH characters, the most an
// item can hold.
BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE item, char* outPath) {
    if (item == nullptr || outPath == nullptr) return FALSE;
    std::memcpy(outPath, item->path, std::strlen(item->path) + 1);
    return TRUE;
}

void CoTaskMemFree(void* block) { std::free(block); }
