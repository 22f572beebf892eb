#pragma once

#include "platform/win/Win32CommonDialogs.h"

#include <cstdint>
#include <memory>
#include <string_view>

class qvPicture;
struct PathString;

/// One file named by its full path and its file-name part (each at most 259 characters).
class qvFileSpec {
public:
    static constexpr int kPathSize = 260;

    qvFileSpec();
    /// Keeps at most 259 characters of the path; the file name is the part after its last "/".
    explicit qvFileSpec(const char* path);
    qvFileSpec(const qvFileSpec& other) = default;
    qvFileSpec& operator=(const qvFileSpec& other) = default;
    virtual ~qvFileSpec() = default;

    // The file dialogs. Each answers true with the chosen path and file name kept here;
    // false when cancelled, with both cleared. Codes are file-type codes (FileTypes.h).

    /// The Illustrator open dialog with its import options and a preview of the selected
    /// file's thumbnail. The in/out flags start the options; on OK, unless the options are
    /// disabled, all five are written back (use colours and dismantle start off, move to
    /// centre on). `owner` null: the active window.
    virtual bool ChooseIllustratorFile(const char* ignored, bool optionsDisabled, bool showLayerCycleOption,
                                       bool& openAsLayers, bool& openAsLayerCycle, bool& outUseIllustratorColors,
                                       bool& outDismantleGroups, bool& outMoveToCenter, int32_t ignoredValue,
                                       HWND* owner);
    /// An open dialog filtered by the codes, with the prompt above the options; true at once
    /// (nothing changed) when there are no codes.
    virtual bool ChooseFileToOpen(int32_t count, const int32_t* codes, const char* prompt, const char* title);
    virtual bool ChooseFileToOpenDefault(int32_t count, const int32_t* codes, const char* prompt);
    /// An open dialog whose Cancel button reads "Skip", with a "Skip All" box kept in
    /// `skipAll` however the dialog ends; `title`, when given, tells what is looked for.
    virtual bool ChooseFileToOpenWithSkip(int32_t count, const int32_t* codes, const char* initialFolder,
                                          bool& skipAll, const char* title = nullptr);
    /// A save dialog over the codes in order. `outCode` gets the chosen entry's code (the
    /// first code when cancelled), `filterIndex` starts the chosen entry and gets its
    /// zero-based index (0 when cancelled).
    virtual bool ChooseFileToSave(int32_t count, const int32_t* codes, const char* prompt, const char* defaultName,
                                  int32_t* outCode, int32_t* filterIndex);
    /// The folder browser asking for `title`; the file name becomes the folder's name. The
    /// window's own title and its OK button's text, when given, replace the system's.
    virtual bool ChooseFolder(const char* title, int32_t ignored, int32_t ignoredToo, bool startAtCurrentPath,
                              const char* windowTitle = nullptr, const char* buttonText = nullptr);

    /// Whether the path names something that exists.
    virtual bool Exists() const;
    virtual const char* GetPath() const { return path; }
    virtual const char* GetFileName() const { return fileName; }
    virtual void Clear();
    /// Code 1 gives ".bmp", 14 ".ai", 34 ".*"; other codes leave the output as it was.
    virtual void GetExtensionForType(int32_t code, char* outText) const;
    /// The path in the internal form (backslashes turned into slashes).
    void CopyPathTo(PathString& out) const;

    /// Keeps the path (at most 259 characters) and the file name.
    void Set(const char* newPath, const char* newFileName);

private:
    char path[kPathSize];
    char fileName[kPathSize];
};

/// The 3D object export dialog: the formats that can be written, with the scope, quality,
/// bake and scale options (scale as a factor; shown in percent). On OK the path ends with
/// the chosen format's extension and the options are written back; the format code stays.
/// A path that would grow past 259 characters is refused and the dialog stays open.
bool ChooseExportFile(qvFileSpec& file, const char* prompt, int32_t& formatCode, int32_t& scope, int32_t& quality,
                      bool& bakeTransforms, double& scale, bool bestAndDraftWording);
/// The 3D object import dialog (every readable format and "All formats") with the scale and
/// move-to-centre options.
bool ChooseImportFile(qvFileSpec& file, const char* ignored, int32_t& formatCode, double& scale, bool& moveToCenter);

/// One entry of the object formats of the import and export dialogs: its filter name,
/// pattern and model type code (the codes the object readers and writers use).
struct ObjectFormatEntry {
    const char* name;
    const char* pattern;
    int32_t code;
    bool writable;
    bool readable;
};
/// The nine entries; entry 0 ("All formats") only in the import dialog.
const ObjectFormatEntry* ObjectFormatTable();
inline constexpr int32_t kObjectFormatCount = 9;

/// Hook procedures of the file dialogs and the Illustrator preview's window procedure
/// (window class "qvAiThumb").
UINT_PTR PromptHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR SkipHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR IllustratorOpenHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR ExportOptionsHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
UINT_PTR ImportOptionsHook(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ThumbnailPreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// How reading an Illustrator thumbnail went.
enum class [[nodiscard]] ThumbnailResult {
    Ok,
    NoThumbnail,  ///< the file has no thumbnail block (or cannot be read)
    Malformed,    ///< the header or the data contradict themselves or the file
};

/// Decodes the thumbnail block of an Illustrator file's text into a 24-bit picture. Every
/// size, count and run is checked against the data that is there; 8-bit thumbnails (a
/// palette, then indices, plain or run-length coded) are decoded, other depths give a
/// black picture of the thumbnail's size.
ThumbnailResult DecodeIllustratorThumbnail(std::string_view file, std::unique_ptr<qvPicture>& outPicture);
/// The thumbnail of an Illustrator file; null for a missing file, a file without a
/// thumbnail or a corrupt one.
std::unique_ptr<qvPicture> ReadIllustratorThumbnail(const char* path);
