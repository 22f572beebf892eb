/*
 * Runs the Windows common dialogs for opening and saving files, picking a folder and choosing 3D
 * object or Illustrator files, and leaves the chosen path and name in a qvFileSpec. Each file
 * dialog builds a filter text, wraps it in a DialogRequest, points lCustData at the data its hook
 * needs and makes a modal call. During that call the hook fills the template's controls from this
 * data and, where there are options, writes the user's changes back. Afterwards the results go to
 * the caller's references, while a cancelled dialog clears the spec. Hook and dialog function must
 * agree on the type behind lCustData, so change them together.
 */
#include "toolkit/qvFilePath.h"

#include "toolkit/qvPicture.h"
#include "foundation/FileTypes.h"
#include "foundation/FloatColor.h"
#include "foundation/SystemUtilities.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/Win32Edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The model type codes follow the object readers and writers: 0 objects file, 1 FACT,
// 2 Cinema 4D, 3 OBJ, 4 DXF, 5 LightWave, 6 3D Studio, 7 FBX (which nothing reads or
// writes), 9 "All formats".
static const ObjectFormatEntry kObjectFormats[kObjectFormatCount] = {
    {"All formats", "*.qvo;*.obj;*.3ds;*.lwo;*.fac;*.c4d;*.dxf", 9, false, true},
    {"Tolbrane Objects (*.qvo)", "*.qvo", 0, true, true},
    {"FBX Scenes (*.fbx)", "*.fbx", 7, false, false},
    {"Maya/Wavefront Models (*.obj)", "*.obj", 3, true, true},
    {"3D Studio Models (*.3ds)", "*.3ds", 6, true, true},
    {"Lightwave Models (*.lwo)", "*.lwo", 5, true, true},
    {"ElectricImage Models (*.fac)", "*.fac", 1, true, true},
    {"Cinema 4D Models (*.c4d)", "*.c4d", 2, true, true},
    {"Autocad Models (*.dxf)", "*.dxf", 4, true, true},
};

// The table has no end marker; callers must stop at kObjectFormatCount.
const ObjectFormatEntry* ObjectFormatTable() { return kObjectFormats; }

static HINSTANCE Module() { return static_cast<HINSTANCE>(GetModuleInstance()); }

/// Filter text: name and pattern pairs, each ending in a zero, the whole ending in another.
static void AddFilter(std::string& filter, const char* name, const char* pattern) {
    // A null name or pattern still adds its zero, so the name and pattern pairs stay in step.
    filter.append(name != nullptr ? name : "");
    filter.push_back('\0');
    filter.append(pattern != nullptr ? pattern : "");
    filter.push_back('\0');
}

// Filter entry i stands for codes[i], which lets ChooseFileToSave turn the dialog's filter
// position back into a code. The final extra zero is not appended here: it is the string's own
// terminator, supplied by c_str().
static std::string FilterOfCodes(int32_t count, const int32_t* codes) {
    std::string filter;
    for (int32_t i = 0; i < count; ++i) {
        // The description must be copied before FileTypeFilter runs, or the name would be
        // overwritten by the pattern.
        const std::string name = FileTypeDescription(codes[i]);  // both share one buffer
        AddFilter(filter, name.c_str(), FileTypeFilter(codes[i]));
    }
    return filter;
}

namespace {
/// A request with the common settings: the owner, the module, the two 260-character
/// buffers and the Explorer-style flags with the hook.
struct DialogRequest {
    // The request points into this object's own filter and buffers, so a DialogRequest must stay
    // where it was built: a copy would still point at the old object. It also has to outlive the
    // dialog call, because the results are read from file and title afterwards.
    DialogRequest(const std::string& filterText, HWND owner) : filter(filterText) {
        request.hwndOwner = owner != nullptr ? owner : GetActiveWindow();
        request.hInstance = Module();
        request.lpstrFilter = filter.c_str();
        request.lpstrFile = file;
        request.nMaxFile = sizeof file;
        request.lpstrFileTitle = title;
        request.nMaxFileTitle = sizeof title;
        request.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    }
    // The template is looked up in hInstance and becomes a child panel of the Explorer-style
    // dialog. The hook receives that panel, not the dialog itself, so the standard buttons are
    // reached through GetParent(panel).
    void UseTemplate(int id) {
        request.Flags |= OFN_ENABLETEMPLATE;
        request.lpTemplateName = MAKEINTRESOURCEA(id);
    }
    std::string filter;
    char file[qvFileSpec::kPathSize] = {};
    char title[qvFileSpec::kPathSize] = {};
    OPENFILENAMEA request;
};
}  // namespace

/// The record a hook finds in its panel: what WM_INITDIALOG handed over.
template <typename Record>
static Record* RecordOf(HWND panel) {
    // Null until WM_INITDIALOG has been handled. Windows sends a panel some messages before that,
    // WM_SETFONT for one, so hooks test the result before they use it.
    return reinterpret_cast<Record*>(GetWindowLongPtrA(panel, GWLP_USERDATA));
}

// Call this only for WM_INITDIALOG, where lParam is the dialog's OPENFILENAMEA. Record must be the
// type whose address the dialog function stored in lCustData, since the casts check nothing.
template <typename Record>
static Record* KeepRecord(HWND panel, LPARAM lParam) {
    const auto* request = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    SetWindowLongPtrA(panel, GWLP_USERDATA, request->lCustData);
    return reinterpret_cast<Record*>(request->lCustData);
}

// ---- Open and save ----------------------------------------------------------------------

UINT_PTR PromptHook(HWND panel, UINT message, WPARAM, LPARAM lParam) {
    // The prompt is shown once and cannot be changed by the user, so later messages need no
    // handling. Returning 0 leaves them to the dialog's default processing.
    if (message != WM_INITDIALOG) return 0;
    const char* prompt = KeepRecord<const char>(panel, lParam);
    SetDlgItemTextA(panel, 1004, prompt != nullptr ? prompt : "");
    return 0;
}

// With no codes there is nothing to offer: the result is true without a dialog, and the spec keeps
// its old path. True therefore does not prove that a new file was picked.
bool qvFileSpec::ChooseFileToOpen(int32_t count, const int32_t* codes, const char* prompt, const char* title) {
    if (count <= 0 || codes == nullptr) return true;
    DialogRequest dialog(FilterOfCodes(count, codes), nullptr);
    dialog.UseTemplate(300);
    dialog.request.lpfnHook = PromptHook;
    dialog.request.lCustData = reinterpret_cast<LPARAM>(prompt);
    dialog.request.lpstrTitle = title;
    // One less than the buffer, so its last character keeps the zero it was initialised with.
    dialog.request.nMaxFile = kPathSize - 1;
    // Zero means cancelled or failed, and both are treated alike: the spec's earlier path is lost,
    // so a caller that still needs it must keep a copy.
    if (!GetOpenFileNameA(&dialog.request)) {
        Clear();
        return false;
    }
    Set(dialog.file, dialog.title);
    return true;
}

bool qvFileSpec::ChooseFileToOpenDefault(int32_t count, const int32_t* codes, const char* prompt) {
    return ChooseFileToOpen(count, codes, prompt, nullptr);
}

// Copies the check box into the caller's flag at each click rather than at closing time, so the
// flag is current whichever button ends the dialog.
UINT_PTR SkipHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        bool* skipAll = KeepRecord<bool>(panel, lParam);
        // The Cancel button belongs to the dialog, which is the parent of this panel. Only its
        // text changes; it still ends the dialog as a cancel.
        SetDlgItemTextA(GetParent(panel), IDCANCEL, "Skip");
        CheckDlgButton(panel, 1082, *skipAll ? BST_CHECKED : BST_UNCHECKED);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == 1082)
        if (bool* skipAll = RecordOf<bool>(panel)) *skipAll = IsDlgButtonChecked(panel, 1082) == BST_CHECKED;
    return 0;
}

bool qvFileSpec::ChooseFileToOpenWithSkip(int32_t count, const int32_t* codes, const char* initialFolder,
                                          bool& skipAll, const char* title) {
    DialogRequest dialog(FilterOfCodes(count, codes), nullptr);
    dialog.request.lpstrTitle = title;
    dialog.UseTemplate(1081);
    dialog.request.lpfnHook = SkipHook;
    // Since Cancel reads "Skip" here, a false return is an ordinary answer and the check box must
    // count then too. That is why the flag is copied back before the result is tested.
    bool flag = skipAll;
    dialog.request.lCustData = reinterpret_cast<LPARAM>(&flag);
    dialog.request.lpstrInitialDir = initialFolder;
    const bool chosen = GetOpenFileNameA(&dialog.request);
    skipAll = flag;  // however the dialog ended
    if (!chosen) {
        Clear();
        return false;
    }
    Set(dialog.file, dialog.title);
    return true;
}

// outCode and filterIndex may each be null. The caller's index counts from 0 and the dialog's from
// 1, so it is shifted on the way in and back on the way out.
bool qvFileSpec::ChooseFileToSave(int32_t count, const int32_t* codes, const char* prompt, const char* defaultName,
                                  int32_t* outCode, int32_t* filterIndex) {
    DialogRequest dialog(FilterOfCodes(count, codes), nullptr);
    std::string extension;
    if (count > 0 && codes != nullptr) {
        // The default extension comes from the last code's first pattern. For example
        // "*.abc;*.def" is cut at the semicolon to "*.abc" and then to "abc"; "*.*" becomes "*",
        // which the last test clears.
        extension = FileTypeFilter(codes[count - 1]);
        extension = extension.substr(0, extension.find(';'));
        if (extension.rfind("*.", 0) == 0) extension.erase(0, 2);
        // "All Files" names no extension: a name typed without one stays as it is.
        if (extension.find('*') != std::string::npos) extension.clear();
    }
    // The request keeps a pointer into extension, so that string is declared outside the block
    // above and must not change until the dialog has returned.
    dialog.request.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // An index of 2 is passed as 3. Zero, used when the caller gives no index, names no particular
    // entry.
    dialog.request.nFilterIndex = filterIndex != nullptr ? static_cast<DWORD>(*filterIndex + 1) : 0;
    std::snprintf(dialog.file, sizeof dialog.file, "%s", defaultName != nullptr ? defaultName : "");
    dialog.request.Flags |= OFN_OVERWRITEPROMPT;
    dialog.request.lpfnHook = PromptHook;
    dialog.request.lCustData = reinterpret_cast<LPARAM>(prompt != nullptr ? prompt : "");
    // The prompt template is one of this module's resources (not of the host program).
    if (FindResourceA(Module(), MAKEINTRESOURCEA(300), RT_DIALOG) != nullptr) dialog.UseTemplate(300);
    // The answer for a cancelled dialog and for a filter position beyond the codes; 0 when there
    // are no codes.
    const int32_t firstCode = count > 0 && codes != nullptr ? codes[0] : 0;
    if (!GetSaveFileNameA(&dialog.request)) {
        if (outCode != nullptr) *outCode = firstCode;
        if (filterIndex != nullptr) *filterIndex = 0;
        Clear();
        return false;
    }
    // Position 3 gives entry 2 and so codes[2]. A position of 0 is read as the first entry, which
    // keeps the index from going negative.
    const int32_t entry = dialog.request.nFilterIndex > 0 ? static_cast<int32_t>(dialog.request.nFilterIndex) - 1 : 0;
    if (outCode != nullptr) *outCode = entry < count ? codes[entry] : firstCode;
    if (filterIndex != nullptr) *filterIndex = entry;
    Set(dialog.file, dialog.title);
    return true;
}

namespace {
// Borrowed pointers, needed only while ChooseFolder waits for the dialog. A null member leaves
// that part of the dialog as Windows made it.
struct FolderStart {
    const char* path = nullptr;  // the folder to show first, or null
    const char* windowTitle = nullptr;
    const char* buttonText = nullptr;
};
}  // namespace

// The start folder and the window title can only be set on an existing dialog, so they wait for
// BFFM_INITIALIZED, which the dialog sends once it is built.
static int FolderCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    const auto* start = reinterpret_cast<const FolderStart*>(data);
    if (message != BFFM_INITIALIZED || start == nullptr) return 0;
    // TRUE tells the dialog that the selection is a path text and not an item list.
    if (start->path != nullptr) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(start->path));
    if (start->windowTitle != nullptr) SetWindowTextA(dialog, start->windowTitle);
    if (start->buttonText != nullptr) SendMessageA(dialog, BFFM_SETOKTEXT, 0, reinterpret_cast<LPARAM>(start->buttonText));
    return 0;
}

// The two unnamed numbers are ignored. The title is the text shown above the folder tree, while
// windowTitle replaces the caption.
bool qvFileSpec::ChooseFolder(const char* title, int32_t, int32_t, bool startAtCurrentPath, const char* windowTitle,
                              const char* buttonText) {
    char name[MAX_PATH] = {};
    BROWSEINFOA browse;
    browse.hwndOwner = GetActiveWindow();
    browse.pszDisplayName = name;
    browse.lpszTitle = title;
    browse.ulFlags = BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    FolderStart start;
    // Points at the spec's own buffer, which stays unchanged while the dialog is up: Clear and Set
    // run only after it has returned.
    if (startAtCurrentPath && path[0] != '\0') start.path = path;
    start.windowTitle = windowTitle;
    start.buttonText = buttonText;
    if (start.path != nullptr || windowTitle != nullptr || buttonText != nullptr) {
        browse.lpfn = FolderCallback;
        browse.lParam = reinterpret_cast<LPARAM>(&start);
    }
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr) {
        Clear();
        return false;
    }
    char folder[MAX_PATH] = {};
    SHGetPathFromIDListA(chosen, folder);
    // The item list belongs to the caller and comes from the COM allocator, so it is released
    // here, after the path has been taken from it.
    CoTaskMemFree(chosen);
    Set(folder, name);
    return true;
}

// ---- Illustrator files ------------------------------------------------------------------

namespace {
// Shared by the dialog function, its hook and the preview window. It lives on the stack of
// ChooseIllustratorFile, which outlasts the modal dialog and so both windows. The initial values
// of the last three check box options match the defaults which that function gives its callers.
struct IllustratorOptions {
    bool openAsLayers = false;
    bool openAsLayerCycle = false;
    bool useIllustratorColors = false;
    bool dismantleGroups = false;
    bool moveToCenter = true;
    bool optionsDisabled = false;
    bool showLayerCycle = false;
    // Owned here and replaced on each change of selection; null when the selected file yields no
    // thumbnail.
    std::unique_ptr<qvPicture> preview;
    HWND previewWindow = nullptr;
};
}  // namespace

static constexpr const char* kPreviewClass = "qvAiThumb";
static constexpr int kPreviewSide = 128;

// Draws a black frame and, inside it, the preview held by the options record. The record is
// attached only after the window has been created, so a null one is expected and gives the frame
// alone.
LRESULT ThumbnailPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        const auto* options = reinterpret_cast<const IllustratorOptions*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc != nullptr) {
            const RECT square{0, 0, kPreviewSide, kPreviewSide};
            FrameRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            const qvPicture* picture = options != nullptr ? options->preview.get() : nullptr;
            if (picture != nullptr && picture->HasPixels()) {
                const RECT inside{1, 1, kPreviewSide - 1, kPreviewSide - 1};
                // The window class has no background brush, so the inside is whitened here;
                // otherwise the surroundings of a small picture would show what was there before.
                FillRect(dc, &inside, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                const int w = picture->GetWidth(), h = picture->GetHeight();
                // Centres a small picture and pins a large one to the top left corner. A width of
                // 100 gives (128 - 100) / 2 = 14; a width of 200 would give -36, which becomes 0,
                // and the loops then crop the right side.
                const int left = std::max(0, (kPreviewSide - w) / 2), top = std::max(0, (kPreviewSide - h) / 2);
                for (int y = 0; y < h && top + y < inside.bottom; ++y)
                    for (int x = 0; x < w && left + x < inside.right; ++x) {
                        // Column 0 and row 0 belong to the frame, so a picture that starts there
                        // loses its first column or row.
                        if (left + x < inside.left || top + y < inside.top) continue;
                        const FloatColor c = picture->GetPixel(x, y);
                        // Adding 0.5 before the cut to an integer rounds to the nearest step: 0.5
                        // becomes 127.5 + 0.5 = 128.
                        SetPixel(dc, left + x, top + y,
                                 RGB(int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5)));
                    }
            }
        }
        EndPaint(window, &paint);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

static void EnableOption(HWND panel, int id, bool enable) { EnableWindow(GetDlgItem(panel, id), enable ? TRUE : FALSE); }

// Keeps the options record in step with the panel and reloads the thumbnail when the selection
// changes. WM_INITDIALOG must come first, since it stores the record that the other branches use.
UINT_PTR IllustratorOpenHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        IllustratorOptions* o = KeepRecord<IllustratorOptions>(panel, lParam);
        CheckDlgButton(panel, 1018, o->moveToCenter ? BST_CHECKED : BST_UNCHECKED);
        // With the options disabled, the two layer boxes stay unticked whatever the record holds;
        // ChooseIllustratorFile then leaves the caller's layer flags alone.
        if (o->optionsDisabled) {
            for (int id : {1005, 1006, 1007, 1008, 1018}) EnableOption(panel, id, false);
        } else {
            CheckDlgButton(panel, 1005, o->openAsLayers ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(panel, 1008, o->openAsLayerCycle ? BST_CHECKED : BST_UNCHECKED);
        }
        if (!o->showLayerCycle) ShowWindow(GetDlgItem(panel, 1008), SW_HIDE);
        WNDCLASSA preview;
        // A window class stays registered after the dialog closes, so it is registered only if an
        // earlier dialog has not done so.
        if (!GetClassInfoA(Module(), kPreviewClass, &preview)) {
            preview = WNDCLASSA();
            preview.lpfnWndProc = ThumbnailPreviewProc;
            preview.hInstance = Module();
            preview.lpszClassName = kPreviewClass;
            RegisterClassA(&preview);
        }
        HWND placeholder = GetDlgItem(panel, 1010);
        RECT place{0, 0, kPreviewSide, kPreviewSide};
        if (placeholder != nullptr) {
            // The placeholder only supplies a position. Its rectangle comes in screen coordinates,
            // but a child window is placed in its parent's client coordinates, hence the
            // conversion; the size is always kPreviewSide.
            GetWindowRect(placeholder, &place);
            POINT corner{place.left, place.top};
            ScreenToClient(panel, &corner);
            place = RECT{corner.x, corner.y, corner.x + kPreviewSide, corner.y + kPreviewSide};
            ShowWindow(placeholder, SW_HIDE);
        }
        o->previewWindow = CreateWindowExA(0, kPreviewClass, "", WS_CHILD | WS_VISIBLE, place.left, place.top,
                                           kPreviewSide, kPreviewSide, panel, nullptr, Module(), nullptr);
        SetWindowLongPtrA(o->previewWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(o));
        return 0;
    }
    IllustratorOptions* o = RecordOf<IllustratorOptions>(panel);
    if (o == nullptr) return 0;
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_SELCHANGE) {
        // The old picture goes first, so a failed path query or an unreadable file leaves no
        // preview of the previous selection in the record.
        o->preview.reset();
        char selected[qvFileSpec::kPathSize] = {};
        // The message goes to the dialog, the panel's parent, and gives the length of the full
        // path or a negative number on failure.
        if (SendMessageA(GetParent(panel), CDM_GETFILEPATH, sizeof selected, reinterpret_cast<LPARAM>(selected)) > 0)
            o->preview = ReadIllustratorThumbnail(selected);
        InvalidateRect(o->previewWindow, nullptr, TRUE);
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const bool checked = IsDlgButtonChecked(panel, LOWORD(wParam)) == BST_CHECKED;
        switch (LOWORD(wParam)) {
        case 1005:
            o->openAsLayers = checked;
            // A layer cycle requires layers: clearing 1005 clears 1008, and ticking 1008 below
            // ticks 1005. CheckDlgButton sends no click notice, so record and box are both set by
            // hand.
            if (!checked) {
                o->openAsLayerCycle = false;
                CheckDlgButton(panel, 1008, BST_UNCHECKED);
            }
            break;
        case 1008:
            o->openAsLayerCycle = checked;
            if (checked) {
                o->openAsLayers = true;
                CheckDlgButton(panel, 1005, BST_CHECKED);
            }
            break;
        case 1006:
            o->useIllustratorColors = checked;
            break;
        case 1007:
            o->dismantleGroups = checked;
            break;
        case 1018:
            o->moveToCenter = checked;
            break;
        default:
            break;
        }
        return 0;
    }
    // The panel gets WM_DESTROY before its children are destroyed, so the preview window still
    // exists and can be closed while the record it points to is alive.
    if (message == WM_DESTROY) {
        o->preview.reset();
        if (IsWindow(o->previewWindow)) DestroyWindow(o->previewWindow);
        o->previewWindow = nullptr;
    }
    return 0;
}

// The first text and the unnamed number are ignored. The two layer flags carry the caller's values
// in and the user's out; the three out parameters are only written.
bool qvFileSpec::ChooseIllustratorFile(const char*, bool optionsDisabled, bool showLayerCycleOption,
                                       bool& openAsLayers, bool& openAsLayerCycle, bool& outUseIllustratorColors,
                                       bool& outDismantleGroups, bool& outMoveToCenter, int32_t, HWND* owner) {
    // Set before the dialog opens, so they hold these defaults after a cancel too, while the layer
    // flags then keep what the caller passed.
    outUseIllustratorColors = false;
    outDismantleGroups = false;
    outMoveToCenter = true;
    IllustratorOptions options;
    options.openAsLayers = openAsLayers;
    options.openAsLayerCycle = openAsLayerCycle;
    options.optionsDisabled = optionsDisabled;
    options.showLayerCycle = showLayerCycleOption;
    std::string filter;
    AddFilter(filter, "Adobe Illustrator Files", "*.ai");
    AddFilter(filter, "All files", "*.*");
    DialogRequest dialog(filter, owner != nullptr ? *owner : nullptr);
    dialog.request.lpstrDefExt = "ai";
    dialog.UseTemplate(173);
    dialog.request.lpfnHook = IllustratorOpenHook;
    dialog.request.lCustData = reinterpret_cast<LPARAM>(&options);
    if (!GetOpenFileNameA(&dialog.request)) {
        Clear();
        return false;
    }
    if (!optionsDisabled) {
        openAsLayers = options.openAsLayers;
        openAsLayerCycle = options.openAsLayerCycle;
        outUseIllustratorColors = options.useIllustratorColors;
        outDismantleGroups = options.dismantleGroups;
        outMoveToCenter = options.moveToCenter;
    }
    Set(dialog.file, dialog.title);
    return true;
}

// ---- 3D object export and import --------------------------------------------------------

namespace {
// Works in percent, while callers use a factor. Scope is the offset of a radio button from 1011
// and quality the offset from 1014.
struct ExportOptions {
    const char* prompt = nullptr;
    int32_t scope = 0;
    int32_t quality = 0;
    bool bake = false;
    float scalePercent = 100;
    // Needed because skipped formats make filter positions differ from table indexes: the list is
    // 1, 3, 4, 5, 6, 7, 8, so the second filter entry is table entry 3, OBJ.
    std::vector<int> entries;  ///< table entries in filter order
};
struct ImportOptions {
    bool moveToCenter = false;
    float scalePercent = 100;
};
}  // namespace

static std::string ScaleText(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", percent);
    return text;
}

// Parses as far as the text is a number: "50%" gives 50, and an empty field gives 0. No range is
// enforced, so callers may receive 0 or a negative scale.
static float ReadScale(HWND panel) {
    char text[32];
    GetDlgItemTextA(panel, 1017, text, sizeof text);
    return static_cast<float>(std::atof(text));
}

/// The path made from the chosen file's folder and base name and the entry's extension.
static std::string WithExtension(const char* chosen, const char* pattern, std::string* outName) {
    // Replaces the last extension or adds one: "C:\a\model.obj" with "*.dxf" becomes
    // "C:\a\model.dxf". The pattern must be a single "*.ext", as everything after its star is
    // appended.
    const std::string path = chosen;
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // The dot counts only inside the file name. In "C:\v1.2\model" it lies in the folder, so
    // nothing is cut; a leading dot as in ".abc" is also kept as part of the name.
    const size_t baseEnd = dot != std::string::npos && dot > nameStart ? dot : path.size();
    const std::string extension = std::string(pattern).substr(1);  // "*.dxf" → ".dxf"
    if (outName != nullptr) *outName = path.substr(nameStart, baseEnd - nameStart) + extension;
    return path.substr(0, baseEnd) + extension;
}

// Serves both export templates, which therefore have to use the same control numbers. Changes
// reach the record at once, so nothing is collected when the dialog closes.
UINT_PTR ExportOptionsHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ExportOptions* o = KeepRecord<ExportOptions>(panel, lParam);
        SetDlgItemTextA(panel, 1004, o->prompt != nullptr ? o->prompt : "");
        CheckRadioButton(panel, 1011, 1013, 1011 + std::clamp(o->scope, 0, 2));
        CheckRadioButton(panel, 1014, 1015, o->quality == 1 ? 1015 : 1014);
        CheckDlgButton(panel, 1016, o->bake ? BST_CHECKED : BST_UNCHECKED);
        // A single-line edit field reports EN_CHANGE when its text is set, which re-enters this
        // hook; the record is already stored by then. The scale is then read back from three
        // decimals, so 33.33333 becomes 33.333.
        SetDlgItemTextA(panel, 1017, ScaleText(o->scalePercent).c_str());
        return 0;
    }
    ExportOptions* o = RecordOf<ExportOptions>(panel);
    if (o == nullptr) return 0;
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id >= 1011 && id <= 1013) o->scope = id - 1011;
        if (id == 1014 || id == 1015) o->quality = id - 1014;
        if (id == 1016) o->bake = IsDlgButtonChecked(panel, 1016) == BST_CHECKED;
        if (id == 1017 && HIWORD(wParam) == EN_CHANGE) o->scalePercent = ReadScale(panel);
        return 0;
    }
    if (message != WM_NOTIFY) return 0;
    const auto* notice = reinterpret_cast<const OFNOTIFYA*>(lParam);
    const int chosen = notice->lpOFN->nFilterIndex > 0 ? static_cast<int>(notice->lpOFN->nFilterIndex) - 1 : 0;
    // Out of range positions fall back to table entry 1, the program's own objects file.
    // ChooseExportFile repeats this mapping, and both must agree for the length check below to
    // test the path that is finally used.
    const int entry = chosen < static_cast<int>(o->entries.size()) ? o->entries[size_t(chosen)] : 1;
    // CDN_INITDONE covers the format selected at the start, CDN_TYPECHANGE each later choice.
    if (notice->hdr.code == CDN_INITDONE || notice->hdr.code == CDN_TYPECHANGE) {
        // Quality, scale and bake mean nothing for the program's own objects file.
        const bool options = kObjectFormats[entry].code != 0;
        for (int id : {1014, 1015, 1016, 1017}) EnableOption(panel, id, options);
    }
    if (notice->hdr.code == CDN_FILEOK) {
        // The extension of the chosen format may lengthen the path; refuse one that would
        // no longer fit.
        const std::string final = WithExtension(notice->lpOFN->lpstrFile, kObjectFormats[entry].pattern, nullptr);
        // A length equal to kPathSize is refused too, because the terminating zero needs the last
        // place.
        if (final.size() >= static_cast<size_t>(qvFileSpec::kPathSize)) {
            MessageBeep(0);
            // Both parts are needed to keep the dialog open: a nonzero DWLP_MSGRESULT and a
            // nonzero return value.
            SetWindowLongPtrA(panel, DWLP_MSGRESULT, 1);
            return 1;
        }
    }
    return 0;
}

// Scope, quality, bake and scale are written only after a confirmed dialog; a cancel leaves them
// as passed and clears the file.
bool ChooseExportFile(qvFileSpec& file, const char* prompt, int32_t& formatCode, int32_t& scope, int32_t& quality,
                      bool& bakeTransforms, double& scale, bool bestAndDraftWording) {
    ExportOptions options;
    options.prompt = prompt;
    options.scope = scope;
    options.quality = quality;
    options.bake = bakeTransforms;
    // A factor of 0.5 is shown as 50 and turned back into 0.5 at the end.
    options.scalePercent = static_cast<float>(scale * 100.0);
    std::string filter;
    DWORD preselected = 0;
    // Only formats that are written are offered.
    for (int entry = 1; entry < kObjectFormatCount; ++entry) {
        if (!kObjectFormats[entry].writable) continue;
        options.entries.push_back(entry);
        AddFilter(filter, kObjectFormats[entry].name, kObjectFormats[entry].pattern);
        // The size just after push_back is the entry's position counted from 1, as nFilterIndex
        // expects: code 3 is second in the list and gives 2. With no match it stays 0.
        if (kObjectFormats[entry].code == formatCode) preselected = static_cast<DWORD>(options.entries.size());
    }
    DialogRequest dialog(filter, nullptr);
    std::snprintf(dialog.file, sizeof dialog.file, "Untitled");
    dialog.request.nFilterIndex = preselected;
    dialog.request.Flags |= OFN_OVERWRITEPROMPT;
    dialog.UseTemplate(bestAndDraftWording ? 10810 : 10820);
    dialog.request.lpfnHook = ExportOptionsHook;
    dialog.request.lCustData = reinterpret_cast<LPARAM>(&options);
    if (!GetSaveFileNameA(&dialog.request)) {
        file.Clear();
        return false;
    }
    const int chosen = dialog.request.nFilterIndex > 0 ? static_cast<int>(dialog.request.nFilterIndex) - 1 : 0;
    const int entry = chosen < static_cast<int>(options.entries.size()) ? options.entries[size_t(chosen)] : 1;
    std::string name;
    const std::string path = WithExtension(dialog.file, kObjectFormats[entry].pattern, &name);
    // The path was rebuilt by the same function that the hook used for its length check, so Set
    // does not cut it.
    file.Set(path.c_str(), name.c_str());
    scope = options.scope;
    quality = options.quality;
    bakeTransforms = options.bake;
    scale = options.scalePercent * 0.01;
    return true;
}

// Same scheme as ExportOptionsHook, but no option depends on the format, so filter changes need no
// handling.
UINT_PTR ImportOptionsHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ImportOptions* o = KeepRecord<ImportOptions>(panel, lParam);
        CheckDlgButton(panel, 1018, o->moveToCenter ? BST_CHECKED : BST_UNCHECKED);
        SetDlgItemTextA(panel, 1017, ScaleText(o->scalePercent).c_str());
        return 0;
    }
    ImportOptions* o = RecordOf<ImportOptions>(panel);
    if (o == nullptr || message != WM_COMMAND) return 0;
    if (LOWORD(wParam) == 1018) o->moveToCenter = IsDlgButtonChecked(panel, 1018) == BST_CHECKED;
    if (LOWORD(wParam) == 1017 && HIWORD(wParam) == EN_CHANGE) o->scalePercent = ReadScale(panel);
    return 0;
}

bool ChooseImportFile(qvFileSpec& file, const char*, int32_t& formatCode, double& scale, bool& moveToCenter) {
    ImportOptions options;
    options.moveToCenter = moveToCenter;
    options.scalePercent = static_cast<float>(scale * 100.0);
    std::string filter;
    DWORD preselected = 0;
    // Counts the entries kept so far, from 1 like nFilterIndex. The table index cannot serve,
    // since the skipped FBX entry shifts those after it.
    DWORD offered = 0;
    // Only formats that are read are offered.
    for (int entry = 0; entry < kObjectFormatCount; ++entry) {
        if (!kObjectFormats[entry].readable) continue;
        AddFilter(filter, kObjectFormats[entry].name, kObjectFormats[entry].pattern);
        ++offered;
        if (kObjectFormats[entry].code == formatCode) preselected = offered;
    }
    DialogRequest dialog(filter, nullptr);
    dialog.request.nFilterIndex = preselected;
    dialog.UseTemplate(302);
    dialog.request.lpfnHook = ImportOptionsHook;
    dialog.request.lCustData = reinterpret_cast<LPARAM>(&options);
    // On cancel, scale and moveToCenter keep the caller's values, as the hook has changed only the
    // local record.
    if (!GetOpenFileNameA(&dialog.request)) {
        file.Clear();
        return false;
    }
    file.Set(dialog.file, dialog.title);
    scale = options.scalePercent * 0.01;
    moveToCenter = options.moveToCenter;
    return true;
}
