/*
 * Loads, saves and lists gradient records and presets as command text, in library folders,
 * documents folders and memory handles, and renders the gradient of the attached unit. Names pass
 * one check before they become paths, and loading pushes the record on a command reader that runs
 * until the input or the object stack ends. Saving writes the record first and then, if asked, the
 * folder's index file. Rendering copies the unit's fields into a settings struct and polls for a
 * stop through state that lasts until a callback is set again or the flag is changed.
 */
#include "managers/DravGradientManager.h"

#include "managers/swatches/DravPresetStyle.h"
#include "app/swatches/SwatchFolders.h"
#include "effects/GradientUnit.h"
#include "render/ImageBuffer.h"
#include "materials/Gradient.h"
#include "materials/ImageFile.h"
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"
#include "foundation/MemCmdIO.h"
#include "foundation/NameTable.h"
#include "foundation/PathString.h"
#include "foundation/SceneTextValues.h"

#include <cstring>
#include <string>

static constexpr const char kVersionMessage[] =
    "\rFile version error. This file may have been created with a newer version of the software.";
static constexpr const char kSaveMessage[] = "\rError while saving preset. Try a different name.";
static constexpr const char kIndexMessage[] = "\rError while saving index file.";
// What a record's name is set to before a load: a file that names no record leaves it.
static constexpr const char kNotLoadedName[] = "__notloaded";

// The match is exact and case-sensitive, and a null name is never found.
bool NameListContains(const std::vector<std::string>& list, const char* name) {
    if (name == nullptr) return false;
    for (const std::string& entry : list)
        if (entry == name) return true;
    return false;
}

// Accepts a name only if it can serve as a single file name: not empty, not a dot entry, and
// without either slash, so that a joined path stays inside its folder. The length limit counts the
// name alone, before an extension is added.
bool IsUsableRecordName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    const size_t length = std::strlen(name);
    if (length > DravGradientManager::kMaxRecordNameChars) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return std::strpbrk(name, "/\\") == nullptr;
}

// Clears the text-thumbnails switch for its lifetime: records go to files and memory with
// raw thumbnails.
namespace {
// The earlier value is kept and put back by the destructor, so early returns and nested uses
// restore the switch correctly. Copying is deleted because a second destructor would restore it
// again at the wrong time.
class RawThumbnails {
public:
    RawThumbnails() : saved(ImageFile::WriteTextThumbnails()) { ImageFile::SetWriteTextThumbnails(false); }
    ~RawThumbnails() { ImageFile::SetWriteTextThumbnails(saved); }
    RawThumbnails(const RawThumbnails&) = delete;
    RawThumbnails& operator=(const RawThumbnails&) = delete;

private:
    bool saved;
};
}  // namespace

// ---- Scene-command text ---------------------------------------------------------------------

struct GradientManagerCommands {
    static int Version(CommandIO& stream, CommandEnabler&) {
        char text[CommandIO::kTokenSize];
        if (scenetext::ReadToken(stream, text) != kCommandOk) return kCommandFailed;
        // The version text must match exactly; a different one shows the message and returns -2,
        // where an unreadable token returns kCommandFailed.
        if (std::strcmp(text, DravGradientManager::kVersionText) == 0) return kCommandOk;
        ShowAttentionMessage(kVersionMessage);
        return -2;
    }
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        char className[64];
        if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
        auto& manager = static_cast<DravGradientManager&>(object);
        // The only block accepted here is the unit's own, and only while a unit is attached.
        // Pushing the unit makes it the object on top of the stream's stack for the commands that
        // follow.
        if (std::strcmp(className, "GradientUnit") != 0 || manager.unit == nullptr) return kCommandFailed;
        stream.PushObject(manager.unit);
        return kCommandOk;
    }
};

DravGradientManager::DravGradientManager(GradientProgress progress) : areaProgress(std::move(progress)) {
    RegisterCommand("Version", GradientManagerCommands::Version);
    RegisterCommand("begin", GradientManagerCommands::Begin);
}

DravGradientManager::~DravGradientManager() = default;

NameTable* DravGradientManager::CommandTable() const {
    // The table is a function-local static, created on the first call and shared by every manager.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

int DravGradientManager::WriteBody(CommandIO& stream) {
    int result = stream.PrintLine("Version \"%s\"\n", kVersionText);
    // The version line comes first so that a reader can refuse the text before it reaches the
    // unit's block. An error in printing it skips the block, and without a unit the version is the
    // whole body.
    if (unit != nullptr && result == 0) result = unit->WriteBlock(stream);
    return result;
}

// ---- Files ------------------------------------------------------------------------------------

// The path of a file in the library folder, which is created when missing (and filled
// from the install's factory copy, as every road that makes a library does).
static bool LibraryFilePath(const char* folder, const char* fileName, PathString& out) {
    PathString folderPath;
    if (!BuildLibraryPath(folder, nullptr, nullptr, folderPath)) return false;
    // The factory copy has to be tried before the folder is created, because it runs only while
    // the path does not exist. Creating an empty folder first would make this test fail and leave
    // the library unfilled.
    if (!PathExists(folderPath.CStr())) CopySupportFolder(kProductFolderName, folder, nullptr, nullptr, Reinstall::IfMissing);
    CreateFolder(folderPath.CStr(), nullptr);
    // A null file name is how the listing methods ask for the folder itself.
    return BuildLibraryPath(folder, nullptr, fileName, out);
}

// The path of "<name><extension>" in the library folder; false for a refused name.
static bool RecordPath(const char* folder, const char* name, const char* extension, PathString& out) {
    if (!IsUsableRecordName(name)) return false;
    const std::string fileName = std::string(name) + extension;
    return LibraryFilePath(folder, fileName.c_str(), out);
}

// Shared by the library, preset and documents loaders. It returns 0 only if the commands ran
// without error and one of them gave the record a name; the placeholder set here is what reveals a
// file that opened but held no record. The record is changed even when the load fails, so callers
// should not go on using its old contents.
int DravGradientManager::LoadFile(const PathString& path, DravPresetStyle& record) {
    record.SetName(kNotLoadedName);
    AFileIO reader(&record, 1);
    if (reader.OpenInput(path.CStr()) != 0) return -1;
    reader.PushObject(&record);
    CommandEnabler::ClearReadingMessage();
    // The loop also ends when the stack drops to one object, which means the pushed record has
    // been closed; text after that point is not read.
    while (reader.HasInput() && reader.StackDepth() > 1) {
        const int result = reader.ProcessNextCommand();
        // Running out of input is not an error by itself; the name test after the loop decides.
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) return result;
    }
    return std::strcmp(record.GetName(), kNotLoadedName) == 0 ? -1 : 0;
}

int DravGradientManager::LoadGradientFile(const char* folder, const char* name, DravPresetStyle& record) {
    PathString path;
    if (!RecordPath(folder, name, kGradientExtension, path)) return -1;
    return LoadFile(path, record);
}

// Does two separate jobs: it writes the record if there is one with a name, then the index if one
// is wanted. A null record or an empty name skips to the index, which allows an index-only save. A
// failed record save returns at once, so the index is not rewritten to list a record that was not
// stored.
int DravGradientManager::SaveFiles(const char* folder, const char* indexName, const char* extension, const char* name,
                                   DravPresetStyle* record, bool writeIndex,
                                   const std::vector<std::string>* indexNames) {
    if (record != nullptr && name != nullptr && name[0] != '\0') {
        PathString path;
        AFileIO writer(record, 1);
        if (!RecordPath(folder, name, extension, path) || writer.OpenOutput(path.CStr()) != 0) {
            ShowAttentionMessage(kSaveMessage);
            return -1;
        }
        int result = 0;
        {
            // The inner scope restores the thumbnail switch right after the body is written,
            // before the output is closed.
            RawThumbnails raw;
            result = record->WriteBody(writer);
        }
        // Abandoning must come before the close, which ends the output. The first error is kept: a
        // failed close sets -1 only when the body itself succeeded.
        if (result != 0) writer.AbandonOutput();
        if (writer.CloseOutput() != 0 && result == 0) result = -1;
        if (result != 0) {
            ShowAttentionMessage(kSaveMessage);
            return result;
        }
    }
    // Reaching this point means the record was saved or there was none to save, so leaving without
    // an index counts as success.
    if (!writeIndex || indexNames == nullptr) return 0;
    PathString indexPath;
    if (!LibraryFilePath(folder, indexName, indexPath)) {
        ShowAttentionMessage(kIndexMessage);
        return -1;
    }
    AFile index(indexPath.CStr());
    if (index.OpenWrite() != 0) {
        ShowAttentionMessage(kIndexMessage);
        return -1;
    }
    int result = 0;
    for (const std::string& entry : *indexNames) {
        const std::string line = entry + "\n";
        // One name goes on each line, and a write that stores fewer bytes than the line holds
        // counts as a failure and ends the loop.
        if (index.Write(line.data(), int(line.size())) != int(line.size())) {
            result = -1;
            break;
        }
    }
    if (result != 0) index.Abandon();
    if (index.Close() != 0 && result == 0) result = -1;
    if (result != 0) ShowAttentionMessage(kIndexMessage);
    return result;
}

int DravGradientManager::SaveGradientFile(const char* folder, const char* name, DravPresetStyle* record,
                                          bool writeIndex, const std::vector<DravPresetStyle*>* list) {
    // Null and empty lists differ: a null list is passed on as null and leaves the index alone,
    // while an empty one with writeIndex set produces an index without names. Null entries are
    // left out.
    std::vector<std::string> listNames;
    if (list != nullptr)
        for (const DravPresetStyle* entry : *list)
            if (entry != nullptr) listNames.emplace_back(entry->GetName());
    return SaveFiles(folder, kGradientIndexName, kGradientExtension, name, record, writeIndex,
                     list != nullptr ? &listNames : nullptr);
}

int DravGradientManager::LoadPreset(const char* name, DravPresetStyle& record) {
    PathString path;
    if (!RecordPath(kPresetFolderName, name, kPresetExtension, path)) return -1;
    return LoadFile(path, record);
}

int DravGradientManager::SavePreset(const char* name, DravPresetStyle* record, bool writeIndex,
                                    const std::vector<std::string>* list) {
    return SaveFiles(kPresetFolderName, kPresetIndexName, kPresetExtension, name, record, writeIndex, list);
}

bool DravGradientManager::PresetExists(const char* name) {
    PathString path;
    if (!RecordPath(kPresetFolderName, name, kPresetExtension, path)) return false;
    AFile file(path.CStr());
    // Existence is tested by opening the file for reading, so a preset that cannot be opened is
    // reported as absent.
    return file.OpenRead() == 0;
}

// The index's names and then the folder's files the index lacks, without refused names.
static void ListRecords(const PathString& folder, const char* indexName, const char* extension,
                        std::vector<std::string>& outNames) {
    outNames.clear();
    if (folder.IsEmpty()) return;
    std::vector<std::string> all;
    LoadLibraryFileList(folder.CStr(), indexName, extension, all);
    // Filtering keeps the order of the list, and the names are moved because the temporary list is
    // dropped afterwards.
    for (std::string& name : all)
        if (IsUsableRecordName(name.c_str())) outNames.push_back(std::move(name));
}

void DravGradientManager::ListGradientFiles(const char* folder, std::vector<std::string>& outNames) {
    PathString path;
    // On failure the path is made empty, which ListRecords turns into an empty list, so old names
    // in outNames are cleared either way.
    if (!LibraryFilePath(folder, nullptr, path)) path.ConstructEmpty();
    ListRecords(path, kGradientIndexName, kGradientExtension, outNames);
}

void DravGradientManager::ListPresetFiles(std::vector<std::string>& outNames) {
    PathString path;
    if (!LibraryFilePath(kPresetFolderName, nullptr, path)) path.ConstructEmpty();
    ListRecords(path, kPresetIndexName, kPresetExtension, outNames);
}

bool DravGradientManager::PresetPath(const char* fileName, PathString& out) {
    return LibraryFilePath(kPresetFolderName, fileName, out);
}

PathString& DravGradientManager::DocumentsPath(const char* subFolder, const char* fileName, PathString& out) {
    return GetDocumentsFolder(out, subFolder, fileName, FolderCreation::Create);
}

int DravGradientManager::LoadDocumentsGradientFile(const char* subFolder, const char* name, DravPresetStyle& record) {
    // The name is checked here because documents paths do not pass through RecordPath.
    if (!IsUsableRecordName(name)) return -1;
    PathString path;
    const std::string fileName = std::string(name) + kGradientExtension;
    DocumentsPath(subFolder, fileName.c_str(), path);
    if (path.IsEmpty()) return -1;
    return LoadFile(path, record);
}

// The names of a documents folder's gradient files: the index first, then the folder.
static void ListDocumentsRecords(const char* subFolder, std::vector<std::string>& outNames) {
    PathString folder;
    DravGradientManager::DocumentsPath(subFolder, nullptr, folder);
    ListRecords(folder, DravGradientManager::kGradientIndexName, DravGradientManager::kGradientExtension, outNames);
}

static std::unique_ptr<DravPresetStyle> NewGradientRecord(const char* name) {
    // The record is given a Gradient as its data from the start, which LoadFirstLoadableGradient
    // relies on when it casts Data().
    return std::make_unique<DravPresetStyle>(name, std::make_unique<Gradient>());
}

// Appends to the list without clearing it, in the order index first and then folder. A file that
// fails to load is dropped and the rest still load, and the result is 1 however many were added.
int DravGradientManager::LoadGradientRecords(const char* subFolder,
                                             std::vector<std::unique_ptr<DravPresetStyle>>& list) {
    std::vector<std::string> found;
    ListDocumentsRecords(subFolder, found);
    for (const std::string& name : found) {
        auto record = NewGradientRecord(name.c_str());
        if (LoadDocumentsGradientFile(subFolder, name.c_str(), *record) == 0) list.push_back(std::move(record));
    }
    return 1;
}

// Walks the names until one loads, then reads that file again into a fresh record and copies its
// gradient out. If none loads, the result is still 0 and the gradient keeps the value it came
// with, so the return value alone does not tell whether it was set.
int DravGradientManager::LoadFirstLoadableGradient(const char* subFolder, Gradient& gradient) {
    std::vector<std::string> found;
    ListDocumentsRecords(subFolder, found);
    for (const std::string& name : found) {
        auto probe = NewGradientRecord(name.c_str());
        if (LoadDocumentsGradientFile(subFolder, name.c_str(), *probe) != 0) continue;
        auto record = NewGradientRecord("temp");
        const int result = LoadDocumentsGradientFile(subFolder, name.c_str(), *record);
        if (result != 0) return result;
        // The gradient is copied by Assign because the record that owns the source is destroyed on
        // return.
        gradient.Assign(*static_cast<const Gradient*>(record->Data()));
        return 0;
    }
    return 0;
}

// ---- Memory -----------------------------------------------------------------------------------

int DravGradientManager::WriteToMemory(DravPresetStyle& record, HostHandle handle, int start) {
    MemCmdIO writer(&record);
    int result = writer.AttachForWriting(handle, start);
    if (result != 0) return result;
    {
        RawThumbnails raw;
        result = record.WriteBody(writer);
    }
    // The writer is finished even after a failed body, but the body's error takes precedence over
    // the one from finishing.
    const int finished = writer.FinishWriting();
    return result != 0 ? result : finished;
}

int DravGradientManager::ReadFromMemory(DravPresetStyle& record, HostHandle handle, int start) {
    MemCmdIO reader(&record);
    if (reader.AttachForReading(handle, start) != 0) return kCommandFailed;
    reader.PushObject(&record);
    CommandEnabler::ClearReadingMessage();
    // Unlike LoadFile, this loop does not watch the stack depth or test the record's name, so it
    // reads on until the input ends or a command fails, and a text that names no record still
    // returns 0.
    while (reader.HasInput()) {
        const int result = reader.ProcessNextCommand();
        // A message left by a command is shown at once and cleared, so it is not shown again after
        // the next command. This happens before the result is examined, so the message of a
        // failing command is seen too.
        if (CommandEnabler::ReadingMessage()[0] != '\0') {
            ShowAttentionMessage(CommandEnabler::ReadingMessage());
            CommandEnabler::ClearReadingMessage();
        }
        if (result == kCommandEndOfInput) return 0;
        if (result != kCommandOk) return result;
    }
    return 0;
}

// ---- Progress ---------------------------------------------------------------------------------

void DravGradientManager::SetProgressCallback(ProgressCallback callback, int64_t userData) {
    progressCallback = callback;
    progressUserData = userData;
    // Setting a callback also starts a new run: a stop left from an earlier one would otherwise
    // end the next render at its first check.
    stopped = false;
    stopCode = 0;
}

bool DravGradientManager::IsStopped(int32_t* outCode) const {
    if (outCode != nullptr) *outCode = stopCode;
    return stopped;
}

void DravGradientManager::SetStopped(bool flag, int32_t code) {
    stopped = flag;
    stopCode = code;
}

bool DravGradientManager::CheckProgress(int32_t current, int32_t total) {
    // Without a callback the answer is false, even if SetStopped has raised the flag.
    if (progressCallback == nullptr) return false;
    // A stop is sticky: once set, the callback is not asked again, and its code stays available
    // through IsStopped.
    if (stopped) return true;
    int32_t code = 0;
    if (progressCallback(progressUserData, current, total, &code)) {
        stopped = true;
        stopCode = code;
    }
    return stopped;
}

// ---- Rendering --------------------------------------------------------------------------------

GradientRenderSettings DravGradientManager::SettingsOfUnit(const GradientUnit& unit) {
    // The values are carried over one to one, without scaling or clamping, but many names change
    // on the way: shift becomes lookupPercent, boost becomes gain and outerEdges becomes
    // lookupMode. A new unit field has no effect on rendering until it is added here.
    GradientRenderSettings s;
    s.centreX = unit.startPosition[0];
    s.centreY = unit.startPosition[1];
    s.size = unit.size;
    s.angle = unit.rotation;
    s.angularSize = unit.angle;
    s.aspectPercent = unit.stretch;
    s.reverse = unit.flip;
    s.lookupMode = unit.outerEdges;
    s.lookupPercent = unit.shift;
    s.ringGrowthPercent = unit.scaleRepeats;
    s.driftAngle = unit.asymDirection;
    s.driftPercent = unit.asymAmount;
    s.smoothness = unit.oversampling;
    s.gain = unit.boost;
    s.blendMode = unit.transferMode;
    s.composite = unit.compositeOnOriginal;
    // A reference, so that the assignments below land in the struct being returned.
    GradientTargetSettings& t = s.target;
    t.targetType = unit.targetType;
    t.targetProcessing = unit.targetProcessing;
    t.sizeH = unit.targetSizeH;
    t.sizeV = unit.targetSizeV;
    t.shear = unit.targetShear;
    t.positionX = unit.targetPosition[0];
    t.positionY = unit.targetPosition[1];
    t.thickness = unit.targetThickness;
    t.feather = unit.targetFeather;
    t.brightCutoff = unit.targetBrightCutoff;
    t.darkCutoff = unit.targetDarkCutoff;
    t.showTarget = unit.targetShowTarget;
    return s;
}

int32_t DravGradientManager::RenderGradient(const FloatColor* source, int32_t sourceExtra, FloatColor* destination,
                                            int32_t destinationExtra, int32_t width, int32_t height, double xScale,
                                            bool draft, bool keepRaw) {
    if (unit == nullptr) return -1;
    // The area pass asks the area progress; the gradient rows ask the callback.
    auto progress = [this](int32_t row, int32_t rows, int32_t& outCode) {
        // If areaProgress asks to stop, its own code is passed on and the manager's stopped flag
        // stays unchanged; otherwise CheckProgress decides and stopCode is handed out.
        if (areaProgress && areaProgress(row, rows, outCode)) return true;
        if (!CheckProgress(row, rows)) return false;
        outCode = stopCode;
        return true;
    };
    // The leading :: selects the free function; without it the name would resolve to this method.
    return ::RenderGradient(unit->GetGradient(), SettingsOfUnit(*unit), source, sourceExtra, destination,
                            destinationExtra, width, height, xScale, draft, keepRaw, progress);
}

int32_t DravGradientManager::RenderUnitPreview(const ImageBuffer& source, ImageBuffer& target, int32_t width,
                                               int32_t height) {
    // Both images must cover the whole width by height area, since the loops below read and write
    // each pixel from (0, 0) without further checks.
    if (unit == nullptr || width <= 0 || height <= 0 || source.GetWidth() < width || source.GetHeight() < height ||
        target.GetWidth() < width || target.GetHeight() < height)
        return -1;
    // The sizes are widened before multiplying, as 50000 by 50000 gives 2500000000, more than an
    // int32_t can hold. Rows are stored one after another: with width 4, pixel x = 1, y = 2 is
    // element 2 * 4 + 1 = 9.
    std::vector<FloatColor> in(size_t(width) * size_t(height)), out(in.size());
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) in[size_t(y) * size_t(width) + size_t(x)] = source.GetPixel(x, y);
    // Both extras are 0 because the temporary rows have no gap between them.
    const int32_t result = RenderGradient(in.data(), 0, out.data(), 0, width, height, 1.0, false, false);
    // The copy runs whatever the result was, so a render that was stopped also changes the target;
    // callers must check the returned code.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) target.SetPixel(x, y, out[size_t(y) * size_t(width) + size_t(x)]);
    return result;
}
