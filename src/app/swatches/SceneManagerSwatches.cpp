// The scene manager's swatch libraries: writing the index and swatch files of each kind,
// loading a kind's library into its manager's list with name and content matching, and
// merging the swatches a project brought along into the libraries.

#include "app/DravSceneManager.h"

#include "app/swatches/SwatchFolders.h"
#include "app/TolbraneApp.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Has the scene mark its changed members without counting those that are always saved merely
// because a swatch holds them. The flag is taken off the placed swatches' members, the scene is
// marked, and the flag is put back; the last step must follow on every path, or the libraries lose
// those members.
void DravSceneManager::MarkProjectMembers() {
    if (scene == nullptr) return;
    std::vector<SceneMember*> held;
    for (SwatchKind kind : {SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::Light}) {
        StyleList* list = CurrentSwatchList(kind);
        for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
            DravStyle* style = list->At(i);
            SceneMember* member = style != nullptr && style->IsPlaced() ? style->GetMember() : nullptr;
            // A member shared by two swatches is collected once, since its flag is already off at
            // the second. Members that were not always saved are left out, so they do not gain the
            // flag at the end.
            if (member == nullptr || !member->IsAlwaysSaved()) continue;
            member->SetAlwaysSaved(false);
            held.push_back(member);
        }
    }
    scene->MarkSceneChanged(1, true);
    // The marks are made: the bins keep their members always saved for the libraries.
    for (SceneMember* member : held) member->SetAlwaysSaved(true);
}

// Virtual-key codes of the modifier keys.
static constexpr int kKeyShift = 0x10, kKeyControl = 0x11, kKeyAlt = 0x12;

// DetectNewSwatches reads its message lines by the same index, so the order here and the order of
// its kLines must match.
static constexpr SwatchKind kAllKinds[] = {SwatchKind::Material, SwatchKind::ObjectStyle, SwatchKind::Light,
                                           SwatchKind::LightingStyle};

int DravSceneManager::WriteMaterialSwatchIndex(DravStyle* style, bool indexOnly) {
    return WriteSwatchIndex(SwatchKind::Material, style, indexOnly);
}
int DravSceneManager::WriteObjectStyleSwatchIndex(DravStyle* style, bool indexOnly) {
    return WriteSwatchIndex(SwatchKind::ObjectStyle, style, indexOnly);
}
int DravSceneManager::WriteLightSwatchIndex(DravStyle* style, bool indexOnly) {
    return WriteSwatchIndex(SwatchKind::Light, style, indexOnly);
}
int DravSceneManager::WriteLightingStyleSwatchIndex(DravStyle* style, bool indexOnly) {
    return WriteSwatchIndex(SwatchKind::LightingStyle, style, indexOnly);
}

// Two names can make one file name (a long name is cut to fit, characters a file name
// cannot hold are replaced): the later swatch is renamed until its file is its own, so
// that no swatch file silently replaces another's.
static void KeepSwatchFilesApart(SwatchKind kind, StyleList& list) {
    // Holds the paths already given out in this pass. Swatches nearer the front of the list keep
    // their names; the later one gives way.
    std::set<std::string> taken;
    for (int32_t i = 0; i < list.Count(); ++i) {
        DravStyle* entry = list.At(i);
        if (entry == nullptr || !entry->IsPlaced() || entry->SwatchName()[0] == '\0') continue;
        PathString path;
        if (!BuildSwatchFilePath(kind, entry->SwatchName(), path)) continue;
        // If the path of a second "Oak" is taken, "Oak 2" is tried first. A refused rename leaves
        // the path as it was and the next number is tried, up to 999.
        for (int32_t n = 2; taken.count(path.CStr()) != 0 && n < 1000; ++n) {
            const std::string base = entry->SwatchName();
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, " %d", int(n));
            // The number goes where the file name keeps it: before the cut.
            const size_t keep = std::min(base.size(), size_t(200));
            char name[DravStyle::kNameSize];
            std::snprintf(name, sizeof name, "%s%s", base.substr(0, keep).c_str(), suffix);
            if (entry->Rename(name)) BuildSwatchFilePath(kind, entry->SwatchName(), path);
        }
        taken.insert(path.CStr());
    }
}

// A swatch file or index that could not be written is shown (the writers still answer 0:
// their callers go on with the other kinds).
static void ShowSwatchWriteFailed(const char* path) {
    char message[600];
    std::snprintf(message, sizeof message, "\rUnable to write '%.400s'.\r\rSwatches may not be saved properly.", path);
    ShowAttentionMessage(message);
}

// Writes the swatch files of a kind and then lists them in its index. With a style given only that
// swatch's file is written, and with indexOnly none is, but the index is rewritten in full each
// time. Failures are shown to the user and the result is 0 all the same.
int DravSceneManager::WriteSwatchIndex(SwatchKind kind, DravStyle* style, bool indexOnly) {
    StyleList* list = CurrentSwatchList(kind);
    // Must come before the loop: the renames it makes decide both the file paths and the names in
    // the index. An index-only write skips it because it writes no swatch file that could replace
    // another.
    if (list != nullptr && !indexOnly) KeepSwatchFilesApart(kind, *list);
    const SwatchKindInfo& info = GetSwatchKindInfo(kind);
    PathString indexPath;
    if (list == nullptr) return 0;
    // A library whose path the system cannot hold is told, not skipped in silence.
    if (!BuildSwatchPath(info.folder, info.indexFile, indexPath)) {
        if (list->Count() > 0) ShowSwatchWriteFailed((std::string(info.folder) + '/' + info.indexFile).c_str());
        return 0;
    }
    AFile index(indexPath.CStr());
    if (index.OpenWrite() != 0) {
        ShowSwatchWriteFailed(indexPath.CStr());
        return 0;
    }
    for (int32_t i = 0; i < list->Count(); ++i) {
        DravStyle* entry = list->At(i);
        if (entry == nullptr) continue;
        if (!indexOnly && (style == nullptr || style == entry) && entry->IsPlaced()) {
            // The thumbnail is made before the body is written, while the record can still take it
            // along into the file.
            if (entry->Thumbnail() == nullptr) entry->GetThumbnail(info.thumbnailWidth, info.thumbnailHeight);
            PathString swatchPath;
            if (!BuildSwatchFilePath(kind, entry->SwatchName(), swatchPath)) {
                ShowSwatchWriteFailed((std::string(info.folder) + '/' + entry->SwatchName() + info.extension).c_str());
            } else {
                AFileIO writer(entry, 0);
                if (writer.OpenOutput(swatchPath.CStr()) != 0) {
                    ShowSwatchWriteFailed(swatchPath.CStr());
                } else {
                    entry->WriteBody(writer);
                    // Closing is checked as well as opening, since a full disk may show only when
                    // the last data is written out.
                    if (writer.CloseOutput() != 0) ShowSwatchWriteFailed(swatchPath.CStr());
                }
            }
        }
        // One name per line, in list order, and only for placed swatches. LoadSwatches goes by
        // this list, so the order in the bin survives a restart.
        if (entry->SwatchName()[0] != '\0' && entry->IsPlaced()) {
            index.Write(entry->SwatchName(), static_cast<int>(std::strlen(entry->SwatchName())));
            index.Write("\n", 1);
        }
    }
    if (index.Close() != 0) ShowSwatchWriteFailed(indexPath.CStr());
    return 0;
}

int DravSceneManager::WriteAllSwatchIndexes() {
    BusyCursor cursor;
    for (SwatchKind kind : kAllKinds) {
        if (int result = WriteSwatchIndex(kind, nullptr, false); result != 0) return result;
        cursor.Step();
    }
    return 0;
}

int DravSceneManager::DeleteSwatchFile(SwatchKind kind, const DravStyle& style) {
    PathString path;
    // A name that gives no valid path cannot have a file, so there is nothing to delete and the
    // answer is still 0.
    if (BuildSwatchFilePath(kind, style.SwatchName(), path)) DeletePlainFile(path.CStr());
    return 0;
}
int DravSceneManager::DeleteMaterialSwatchFile(const DravStyle& style) { return DeleteSwatchFile(SwatchKind::Material, style); }
int DravSceneManager::DeleteObjectStyleSwatchFile(const DravStyle& style) {
    return DeleteSwatchFile(SwatchKind::ObjectStyle, style);
}
int DravSceneManager::DeleteLightSwatchFile(const DravStyle& style) { return DeleteSwatchFile(SwatchKind::Light, style); }
int DravSceneManager::DeleteLightingStyleSwatchFile(const DravStyle& style) {
    return DeleteSwatchFile(SwatchKind::LightingStyle, style);
}

int DravSceneManager::RenameSwatchFile(SwatchKind kind, const char* oldName, const char* newName) {
    PathString from, to;
    // Both paths are built before anything moves, so a new name that cannot be used leaves the old
    // file in place and gives -1.
    if (!BuildSwatchFilePath(kind, oldName, from) || !BuildSwatchFilePath(kind, newName, to)) return -1;
    return MovePath(from.CStr(), to);
}

bool DravSceneManager::SwatchFileExists(SwatchKind kind, const char* name) const {
    PathString path;
    if (!BuildSwatchFilePath(kind, name, path)) return false;
    AFile file(path.CStr());
    // The test is whether the file opens for reading; one that exists but cannot be read counts as
    // not there. The file object goes out of scope on return.
    return file.OpenRead() == 0;
}

// The name up to its last "." (a leading "." does not count).
static std::string NameBeforeLastDot(const char* name) {
    // "Brick.2" gives "Brick", while ".brick" and "Brick" come back whole.
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && dot != name ? std::string(name, dot) : std::string(name);
}

// Finds the first member of the kind whose name agrees up to the last dot and whose values are
// equal. "Brick.2" therefore matches "Brick" when both hold the same values, but an equal material
// under an unrelated name is not found.
static SceneMember* FindEqualOfKind(SceneX* scene, int32_t kind, const SceneMember& member) {
    if (scene == nullptr) return nullptr;
    const std::string name = NameBeforeLastDot(member.GetName());
    for (int32_t i = 0; i < scene->MemberCount(kind); ++i) {
        SceneMember* candidate = scene->MemberAt(kind, i);
        if (NameBeforeLastDot(candidate->GetName()) == name && candidate->EqualValues(member)) return candidate;
    }
    return nullptr;
}

SceneMember* DravSceneManager::FindEqualMaterial(const SceneMember& member) const {
    return FindEqualOfKind(scene.get(), kKindMaterial, member);
}
SceneMember* DravSceneManager::FindEqualObjectStyle(const SceneMember& member) const {
    return FindEqualOfKind(scene.get(), kKindObjectStyle, member);
}

// ---- Loading one kind -------------------------------------------------------------------

namespace {
/// One swatch file read into a temporary record on a temporary scene.
struct LoadedSwatch {
    // Declared before the record so that it is destroyed after it, because the record is built on
    // this scene. The member pointer belongs to the scene and is valid only as long as this struct
    // lives.
    std::unique_ptr<SceneX> scene = std::make_unique<SceneX>();
    std::unique_ptr<DravStyle> record;
    SceneMember* member = nullptr;  // the member read (none for lighting styles)
};
}  // namespace

static std::unique_ptr<DravStyle> NewTemporaryRecord(SwatchKind kind, SceneX* scene) {
    switch (kind) {
        case SwatchKind::ObjectStyle:
            return std::make_unique<DravObjectStyle>(scene);
        case SwatchKind::Light:
            return std::make_unique<DravLightStyle>(scene);
        case SwatchKind::LightingStyle:
            return std::make_unique<DravLightingStyle>(scene, nullptr);
        default:
            return std::make_unique<DravMaterialStyle>(scene);
    }
}

// Lighting styles have no member kind and would fall into the material case, so callers must deal
// with them before asking.
static int32_t MemberKindOf(SwatchKind kind) {
    switch (kind) {
        case SwatchKind::ObjectStyle:
            return kKindObjectStyle;
        case SwatchKind::Light:
            return kKindLight;
        default:
            return kKindMaterial;
    }
}

// The text is a printf format with one %s, which receives the file's path.
static const char* UnableMessage(SwatchKind kind) {
    switch (kind) {
        case SwatchKind::ObjectStyle:
            return "\rUnable to load Object Style swatch: %s";
        case SwatchKind::Light:
            return "\rUnable to load Light swatch: %s";
        case SwatchKind::LightingStyle:
            return "\rUnable to load Lighting Style swatch: %s";
        default:
            return "\rUnable to load Material swatch: %s";
    }
}

// Reads the swatch file; false when it cannot be opened. A file that yields nothing of its
// kind is reported and leaves `out.member` null (and a lighting style without its scene).
static bool ReadSwatchFile(SwatchKind kind, const std::string& name, LoadedSwatch& out, bool& outUsable) {
    // The return value and outUsable say different things: false means the file could not be
    // opened and nothing was shown, while true with outUsable false means it was opened but must
    // not be used.
    outUsable = false;
    PathString path;
    if (!BuildSwatchFilePath(kind, name.c_str(), path)) return false;
    AFileIO reader(nullptr, 0);
    if (reader.OpenInput(path.CStr()) != 0) return false;
    out.record = NewTemporaryRecord(kind, out.scene.get());
    // The reader starts out with the null object passed to it. The temporary record takes that
    // place, so the file's commands are read into the record.
    reader.PopObject();
    reader.PushObject(out.record.get());
    bool failed = false;
    // Reading ends when the outermost object is finished, when the input runs out, or at the first
    // command that fails.
    while (reader.StackDepth() > 0 && reader.HasInput()) {
        // Cleared before every command, so that a message shown afterwards belongs to that command
        // and is not shown twice.
        CommandEnabler::ClearReadingMessage();
        const int result = reader.ProcessNextCommand();
        if (CommandEnabler::ReadingMessage()[0] != '\0') ShowAttentionMessage(CommandEnabler::ReadingMessage());
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) {
            failed = true;
            break;
        }
    }
    if (kind == SwatchKind::LightingStyle) {
        outUsable = static_cast<DravLightingStyle*>(out.record.get())->GetLightingScene() != nullptr;
    } else if (out.scene->MemberCount(MemberKindOf(kind)) > 0) {
        out.member = out.scene->MemberAt(MemberKindOf(kind), 0);
        outUsable = true;
    }
    if (!outUsable) {
        char message[512];
        std::snprintf(message, sizeof message, UnableMessage(kind), path.CStr());
        ShowAttentionMessage(message);
    }
    // A file that failed partway is refused even if its member had already been read, so half-read
    // values do not reach the library.
    if (failed) outUsable = false;
    return true;
}

// A new record of the kind copied from the temporary one into the target scene.
static DravStyle* CopyRecord(SwatchKind kind, SceneX* target, DravStyle& source, const char* name, int32_t mode) {
    // The caller takes over the new record, and LoadSwatches hands it to the kind's list at once.
    // The static_cast relies on the source having been made by NewTemporaryRecord for the same
    // kind.
    switch (kind) {
        case SwatchKind::ObjectStyle:
            return new DravObjectStyle(target, source, name, mode);
        case SwatchKind::Light:
            return new DravLightStyle(target, source, name, mode);
        case SwatchKind::LightingStyle:
            return new DravLightingStyle(target, static_cast<DravLightingStyle&>(source), name, mode);
        default:
            return new DravMaterialStyle(target, source, name, mode);
    }
}

// Three kinds are emptied through their managers; object styles also have their list cleared
// afterwards. Lighting styles are emptied through the list alone. Without an application object
// nothing happens.
static void DeleteKindStyles(SwatchKind kind) {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return;
    switch (kind) {
        case SwatchKind::Material:
            if (app->GetMaterialManager() != nullptr) app->GetMaterialManager()->DeleteStyles(false, false);
            break;
        case SwatchKind::ObjectStyle:
            if (app->GetObjectStyleManager() != nullptr) {
                app->GetObjectStyleManager()->DeleteStyles(false, false);
                app->GetObjectStyleManager()->Styles().DeleteAll();
            }
            break;
        case SwatchKind::Light:
            if (app->GetLightManager() != nullptr) app->GetLightManager()->DeleteStyles(false, false);
            break;
        case SwatchKind::LightingStyle:
            if (StyleList* list = CurrentSwatchList(kind)) list->DeleteAll();
            break;
        default:
            break;
    }
}

// The swatches of the member, whose name is about to change in the scene, keep their
// current names as their files' names.
static void KeepSwatchNamesOf(const SceneMember& member) {
    // Must run before the member is renamed, since GetName still gives the old name then. All
    // kinds are searched because the member in the way may belong to another kind than the one
    // being loaded. A swatch that already keeps a name is left alone, so an earlier file name is
    // not overwritten.
    for (SwatchKind kind : kAllKinds) {
        StyleList* list = CurrentSwatchList(kind);
        for (int32_t i = 0; list != nullptr && i < list->Count(); ++i) {
            DravStyle* style = list->At(i);
            if (style != nullptr && style->GetMember() == &member && !style->KeepsSwatchName())
                style->KeepSwatchName(style->GetName());
        }
    }
}

// Reads each file in the kind's index into a temporary scene, then either moves a swatch that
// already matches to the front of the list or copies the new one in. With reset the old styles go
// first; with compare the swatches already in the list, brought by a project, are matched against
// the library. outCount is meaningful only with compare. The result is 0 even when files could not
// be read.
int DravSceneManager::LoadSwatches(SwatchKind kind, int32_t& outCount, bool reset, bool compare) {
    outCount = 0;
    if (reset) DeleteKindStyles(kind);
    StyleList* list = CurrentSwatchList(kind);
    if (list == nullptr || scene == nullptr) return 0;
    // Light swatches live in a scene of their own, so loading them does not add lights to the
    // project.
    SceneX* target = kind == SwatchKind::Light ? lightBinScene.get() : scene.get();
    int32_t placedBefore = 0, matched = 0;
    for (int32_t i = 0; i < list->Count(); ++i) placedBefore += list->At(i) != nullptr && list->At(i)->IsPlaced();

    const SwatchKindInfo& info = GetSwatchKindInfo(kind);
    PathString folder;
    std::vector<std::string> names;
    if (BuildSwatchPath(info.folder, nullptr, folder)) LoadLibraryFileList(folder.CStr(), info.indexFile, info.extension, names);
    BusyCursor cursor;
    // Every swatch goes to the front of the list, so the names are taken from last to first: with
    // A, B, C in the index, C goes in first and A last, which leaves A, B, C.
    for (int32_t n = static_cast<int32_t>(names.size()) - 1; n >= 0; --n) {
        if (n % 5 == 0) cursor.Step();
        const std::string& name = names[static_cast<size_t>(n)];
        // Made anew for each file and gone at the end of the round, so whatever is to stay must be
        // copied into the target scene before then.
        LoadedSwatch loaded;
        bool usable = false;
        if (!ReadSwatchFile(kind, name, loaded, usable) || !usable) continue;

        // A lighting style's name is its own: it is matched against the lighting styles
        // alone, and no member of the scene is renamed for it.
        if (kind == SwatchKind::LightingStyle) {
            if (compare) {
                if (DravStyle* same = list->FindByName(name.c_str())) {
                    list->MoveToFront(same);
                    ++matched;
                    continue;
                }
            }
            list->MoveToFront(CopyRecord(kind, target, *loaded.record, name.c_str(), 1));
            continue;
        }

        // Materials are looked up by name in every load, object styles and lights only when
        // comparing. Without the lookup no member is found, and the swatch goes straight to the
        // copy at the end.
        const bool lookUpName = kind == SwatchKind::Material || compare;
        SceneMember* member = lookUpName ? target->FindMember(name.c_str()) : nullptr;
        // The class is compared as well as the kind, so that values are only set against a member
        // of the same class.
        const bool sameKind = member != nullptr && member->GetKind() == MemberKindOf(kind) &&
                              std::strcmp(member->ClassName(), loaded.member->ClassName()) == 0;
        // May be null although the member exists, since a material in the scene need not have a
        // swatch.
        DravStyle* byName = sameKind ? list->FindByName(member->GetName()) : nullptr;
        DravStyle* byContent = nullptr;
        if (compare && kind != SwatchKind::Light) {
            SceneMember* equal =
                kind == SwatchKind::Material ? FindEqualMaterial(*loaded.member) : FindEqualObjectStyle(*loaded.member);
            if (equal != nullptr) byContent = list->FindByName(equal->GetName());
        }
        // The project already has this library swatch with the same content. Its record is kept,
        // takes the library's place in the order and is counted as matched, so it is not reported
        // as new.
        if (byContent != nullptr && byContent->IsPlaced()) {
            list->MoveToFront(byContent);
            ++matched;
            continue;
        }
        loaded.record->SetNameHandle(loaded.member->GetNameRef(), nullptr);
        // The scene already holds the same member under this name. If it has a swatch that is
        // moved to the front, otherwise one is made; nothing needs renaming in either case.
        if (sameKind && member->EqualValues(*loaded.member)) {
            if (kind == SwatchKind::Light) ++matched;
            if (byName != nullptr) {
                list->MoveToFront(byName);
            } else {
                loaded.member->SetName(name.c_str());
                list->MoveToFront(CopyRecord(kind, target, *loaded.record, name.c_str(), 1));
            }
            continue;
        }
        // Here the material of this name has other values, and the swatch found by content is not
        // placed, or the test above would have taken it. That swatch is used again instead of
        // making a copy, and the material keeps its name.
        if (sameKind && byContent != nullptr && kind == SwatchKind::Material) {
            list->MoveToFront(byContent);
            continue;
        }
        // The name is taken by a member with other values or of another kind. The library's swatch
        // gets the name and the member in the way gets a unique one. If a project's "Brick"
        // differs from the library's, the project's material is renamed while its swatch still
        // keeps "Brick" as its file name; at the next full write KeepSwatchFilesApart finds a new
        // name for whichever stands further back.
        if (member != nullptr) {
            char unique[SceneMember::kNameSize];
            std::snprintf(unique, sizeof unique, "%s", name.c_str());
            target->MakeUniqueName(unique);
            // Comes before SetName, because afterwards the old name can no longer be read from the
            // styles.
            KeepSwatchNamesOf(*member);
            member->SetName(unique);
        }
        loaded.member->SetName(name.c_str());
        const int32_t mode = kind == SwatchKind::Light ? 2 : (compare ? 2 : 1);
        DravStyle* record = CopyRecord(kind, target, *loaded.record, name.c_str(), mode);
        // A member of another kind holding the name gives the copy another one in the
        // scene; the swatch keeps its file's.
        if (std::strcmp(record->GetName(), name.c_str()) != 0) record->KeepSwatchName(name.c_str());
        list->MoveToFront(record);
    }

    list->CompactLayout();
    // The bin's swatches get their thumbnails now, and their files with them; a swatch off
    // the grid renders its thumbnail when it is first drawn or written.
    bool anyRendered = false;
    for (int32_t i = 0; i < list->Count(); ++i) {
        bool rendered = false;
        if (list->At(i) != nullptr && list->At(i)->IsPlaced())
            list->At(i)->GetThumbnail(info.thumbnailWidth, info.thumbnailHeight, &rendered);
        anyRendered |= rendered;
    }
    if (anyRendered) WriteSwatchIndex(kind, nullptr, false);
    // What is left are the swatches that were in the bin before and that no library file matched,
    // so these are the new ones. With 5 placed before and 3 matched, 2 are reported.
    outCount = placedBefore - matched;
    // Lights went into their own scene, so the project's lists have not changed for them.
    if (kind != SwatchKind::Light) scene->MarkListsChanged(1, true);
    return 0;
}

// Holding Control and Shift without Alt skips the libraries altogether. Otherwise each kind is
// loaded without comparing, and the count is not used.
void DravSceneManager::LoadSwatchLibraries(bool reset) {
    UIServices& ui = GetUIServices();
    if (ui.IsKeyDown(kKeyControl) && ui.IsKeyDown(kKeyShift) && !ui.IsKeyDown(kKeyAlt)) return;
    int32_t count = 0;
    for (SwatchKind kind : {SwatchKind::ObjectStyle, SwatchKind::Material, SwatchKind::Light, SwatchKind::LightingStyle})
        LoadSwatches(kind, count, reset, false);
    // The swatches' pictures are looked for where they went; the files then say where.
    bool located = false;
    LoadSceneMedia(nullptr, true, false, &located);
    if (located) WriteAllSwatchIndexes();
}

// Merges the swatches a project brought along into the libraries, unless Shift is held. Each kind
// with placed swatches is loaded with comparing and without reset, so that the project's swatches
// stay in the list, and is then written out with both sets together.
void DravSceneManager::DetectNewSwatches() {
    if (GetUIServices().IsKeyDown(kKeyShift)) return;
    static constexpr const char* kLines[] = {"%s- Materials (%d)\r", "%s- Object Styles (%d)\r", "%s- Lighting (%d)\r",
                                             "%s- Lighting Styles (%d)\r"};
    std::string message = "\rNew swatches have been found and added:\r";
    bool anyLine = false, anyLoaded = false;
    BusyCursor cursor;
    for (size_t k = 0; k < std::size(kAllKinds); ++k) {
        const SwatchKind kind = kAllKinds[k];
        StyleList* list = CurrentSwatchList(kind);
        if (list == nullptr) continue;
        int32_t placed = 0;
        for (int32_t i = 0; i < list->Count(); ++i) {
            if (list->At(i) == nullptr || !list->At(i)->IsPlaced()) continue;
            ++placed;
            // Set before the load, whose last pass asks every placed swatch for its thumbnail.
            list->At(i)->SetThumbnailStale(true);
        }
        // The project brought no swatch of this kind, so there is nothing to merge or to report.
        if (placed == 0) continue;
        int32_t count = 0;
        cursor.Step();
        LoadSwatches(kind, count, false, true);
        WriteSwatchIndex(kind, nullptr, false);
        anyLoaded = true;
        if (count > 0) {
            char line[512];
            // The text so far goes in through %s and comes out one line longer, which is why a
            // second buffer is used. Two new materials and one new light give "- Materials (2)"
            // and "- Lighting (1)" below the heading.
            std::snprintf(line, sizeof line, kLines[k], message.c_str(), count);
            message = line;
            anyLine = true;
        }
    }
    if (anyLine) ShowAttentionMessage(message.c_str());
    // Writes all kinds once more, because loading a later kind can rename a member behind a swatch
    // of a kind already written: an object style, for example, can take its name from a material.
    if (anyLoaded) WriteAllSwatchIndexes();
}

// Empties the lists in memory only; the swatch files and indexes stay as last written, so unsaved
// changes must be written before this.
void DravSceneManager::UnloadSwatchLibraries() {
    for (SwatchKind kind : kAllKinds) DeleteKindStyles(kind);
}
