#pragma once

#include "managers/GradientRender.h"

#include "foundation/CommandEnabler.h"

#include "platform/HostInData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DravPresetStyle;
class Gradient;
class GradientUnit;
class ImageBuffer;
struct PathString;

/// The file and rendering companion of the gradient editor. It holds the `GradientUnit`
/// the editor works on (not owned) and renders it, reads and writes the gradient files of
/// a gradient list (one ".qgr" file per named record, listed in "Gradient List.idx") and
/// the preset files (".qgp") of "Tintavore Presets", moves a record's text through host
/// memory, and lets a long render be stopped through a progress callback.
///
/// Names of records are file names: a name with a path separator, a name that is "." or
/// "..", or one longer than `kMaxRecordNameChars` is refused (loads and saves fail with -1,
/// listings leave it out), so no name read from an index or typed by a person leads out of
/// its folder.
class DravGradientManager : public CommandEnabler {
public:
    static constexpr const char* kVersionText = "Tintavore Version 1.0";
    static constexpr const char* kGradientIndexName = "Gradient List.idx";
    static constexpr const char* kGradientExtension = ".qgr";
    static constexpr const char* kPresetFolderName = "Tintavore Presets";
    static constexpr const char* kPresetIndexName = "Tintavore Gradient Presets.idx";
    static constexpr const char* kPresetExtension = ".qgp";
    /// The longest record name: with its extension it stays one file name of a file system
    /// (255 bytes).
    static constexpr size_t kMaxRecordNameChars = 250;

    /// (user data, current, total, code out): true stops the work with that code.
    using ProgressCallback = bool (*)(int64_t userData, int32_t current, int32_t total, int32_t* outCode);

    /// The area progress is asked once per row of a render's area pass.
    explicit DravGradientManager(GradientProgress areaProgress);
    ~DravGradientManager() override;
    DravGradientManager(const DravGradientManager&) = delete;
    DravGradientManager& operator=(const DravGradientManager&) = delete;

    /// The version line and the unit's block.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravGradientManager"; }

    GradientUnit* Unit() const { return unit; }
    void SetUnit(GradientUnit* newUnit) { unit = newUnit; }

    // ---- Gradient and preset files ---------------------------------------------------------

    /// Reads the file "<name>.qgr" of the library folder into the record: 0, -1 when the
    /// file is missing, the name refused or the file sets no name, else the first failing
    /// command's code.
    [[nodiscard]] int LoadGradientFile(const char* folder, const char* name, DravPresetStyle& record);
    /// Writes the record (when given, with a name) as "<name>.qgr" in the library folder,
    /// then with `writeIndex` and a list the folder's "Gradient List.idx" from the list's
    /// names. Failures are reported with an attention message; 0 or the first error code.
    [[nodiscard]] int SaveGradientFile(const char* folder, const char* name, DravPresetStyle* record,
                                       bool writeIndex, const std::vector<DravPresetStyle*>* list);
    [[nodiscard]] int LoadPreset(const char* name, DravPresetStyle& record);
    /// As `SaveGradientFile` for "Tintavore Presets"; its index lists the names.
    [[nodiscard]] int SavePreset(const char* name, DravPresetStyle* record, bool writeIndex,
                                 const std::vector<std::string>* names);
    bool PresetExists(const char* name);
    /// The names of the folder's index, then its ".qgr" files the index lacks.
    void ListGradientFiles(const char* folder, std::vector<std::string>& outNames);
    void ListPresetFiles(std::vector<std::string>& outNames);
    /// The path of a file in "Tintavore Presets"; false when it cannot be built.
    bool PresetPath(const char* fileName, PathString& out);
    /// The path of a file in a folder under the user's documents folder.
    static PathString& DocumentsPath(const char* subFolder, const char* fileName, PathString& out);
    [[nodiscard]] int LoadDocumentsGradientFile(const char* subFolder, const char* name,
                                                DravPresetStyle& record);
    /// Appends to the list a record (holding a new `Gradient`) for every file of the
    /// documents folder that loads: those the index names first, then the folder's other
    /// ".qgr" files. Returns 1.
    int LoadGradientRecords(const char* subFolder, std::vector<std::unique_ptr<DravPresetStyle>>& list);
    /// Copies the first loadable gradient of the documents folder into the gradient: 0
    /// (also when there is none, the gradient then unchanged), -1 or a command's code.
    int LoadFirstLoadableGradient(const char* subFolder, Gradient& gradient);
    void SetNames(const std::vector<std::string>& list) { names = list; }
    const std::vector<std::string>& Names() const { return names; }

    // ---- Memory ---------------------------------------------------------------------------

    /// The record's body (thumbnails raw) into the handle from byte `start` on, closed with
    /// the end marker; 0 or the error.
    [[nodiscard]] int WriteToMemory(DravPresetStyle& record, HostHandle handle, int start);
    /// Reads the record from the handle; each reading message is shown as an attention
    /// message. 0 at the end, else the first failing code.
    [[nodiscard]] int ReadFromMemory(DravPresetStyle& record, HostHandle handle, int start);

    // ---- Progress and rendering ------------------------------------------------------------

    /// Stores both and clears the stopped state.
    void SetProgressCallback(ProgressCallback callback, int64_t userData);
    bool IsStopped(int32_t* outCode = nullptr) const;
    void SetStopped(bool stopped, int32_t code);
    /// False without a callback; true once stopped; else asks the callback.
    bool CheckProgress(int32_t current, int32_t total);

    /// The render settings of a unit: where the ramp lies, its rings, sampling, strength,
    /// blend and target.
    static GradientRenderSettings SettingsOfUnit(const GradientUnit& unit);
    /// Renders the unit over the source pixels (rows from the top, each followed by the
    /// extra pixels) into the destination; 0, or the stop code.
    int32_t RenderGradient(const FloatColor* source, int32_t sourceExtra, FloatColor* destination,
                           int32_t destinationExtra, int32_t width, int32_t height, double xScale, bool draft,
                           bool keepRaw);
    /// The editor's preview: the unit over the source image into the target image, both
    /// float images of width × height with row 0 at the top. 0, -1 without a unit or with
    /// images that are too small, or the stop code.
    int32_t RenderUnitPreview(const ImageBuffer& source, ImageBuffer& target, int32_t width, int32_t height);

private:
    friend struct GradientManagerCommands;

    [[nodiscard]] int LoadFile(const PathString& path, DravPresetStyle& record);
    [[nodiscard]] int SaveFiles(const char* folder, const char* indexName, const char* extension,
                                const char* name, DravPresetStyle* record, bool writeIndex,
                                const std::vector<std::string>* indexNames);

    GradientProgress areaProgress;
    ProgressCallback progressCallback = nullptr;
    int64_t progressUserData = 0;
    bool stopped = false;
    int32_t stopCode = 0;
    GradientUnit* unit = nullptr;
    std::vector<std::string> names;
};

/// True when a string of the list equals the name.
bool NameListContains(const std::vector<std::string>& list, const char* name);
/// True when the name can name one file of a folder: not empty, at most
/// `DravGradientManager::kMaxRecordNameChars` bytes, no "/" or "\", not "." or "..".
bool IsUsableRecordName(const char* name);
