/*
 * Reads and writes whole swatch libraries as command streams, with the bin's manager as the object
 * that handles the commands. On reading, ReadLibraryIntoFreshList puts an empty list in the
 * manager's place for it, ReadLibraryBegin creates each record and notes it as pending, and Settle
 * finally deletes the records that the loaded list did not take. On writing, the manager's body is
 * sent to the file, and the record helpers produce one begin/end block per placed swatch. The
 * remaining functions give access to the current bins, ask about name clashes and gather image
 * files.
 */
#include "managers/swatches/SwatchLibrary.h"

#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "app/AppStrings.h"
#include "app/TolbraneApp.h"
#include "materials/MaterialX.h"
#include "materials/ShaderImage.h"
#include "scene/MemberNames.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/FilePaths.h"
#include "foundation/GrowArray.h"
#include "foundation/SceneTextValues.h"
#include "toolkit/qvAlert.h"

#include <algorithm>
#include <cstring>

// End of input counts as success, while any other result than kCommandOk stops the read and is
// returned as it came. What earlier commands have already added stays.
int ReadLibraryCommands(AFile& file, SceneX& root, CommandEnabler& manager) {
    AFileIO reader(&root, 1);
    if (reader.AttachInputFile(&file) != 0) return -1;
    reader.PushObject(&manager);
    while (reader.HasInput()) {
        const int result = reader.ProcessNextCommand();
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) return result;
    }
    return 0;
}

DravSceneManager* CurrentSceneManager() { return GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr; }

int ReadLibraryBegin(CommandIO& stream, SceneX* libraryScene, PendingStyles* pending, bool acceptScene,
                     const char* recordClass, DravStyle* (*makeRecord)(SceneX* libraryScene)) {
    char className[CommandIO::kTokenSize];
    // The class name is consumed even when the block is then refused.
    if (scenetext::ReadToken(stream, className) != kCommandOk || libraryScene == nullptr) return kCommandFailed;
    if (acceptScene && std::strcmp(className, "SceneX") == 0)
        return LoadScene(stream, libraryScene) != nullptr ? kCommandOk : kCommandFailed;
    if (std::strcmp(className, recordClass) != 0 || pending == nullptr) return kCommandFailed;
    DravStyle* record = makeRecord(libraryScene);
    // The record is noted as pending before its contents are read, so that Settle can still delete
    // it if the read breaks off.
    pending->Add(record);
    stream.PushObject(record);
    return kCommandOk;
}

std::unique_ptr<StyleList> ReadLibraryIntoFreshList(AFile& file, SceneX& libraryScene, CommandEnabler& manager,
                                                    std::unique_ptr<StyleList>& list, PendingStyles*& pending,
                                                    int& outResult) {
    // `list` must not be null, because the fresh list takes its column count. The old list is set
    // aside, not changed, and comes back after the read.
    std::unique_ptr<StyleList> kept = std::move(list);
    list = std::make_unique<StyleList>(kept->ColumnCount());
    PendingStyles made;
    pending = &made;
    outResult = ReadLibraryCommands(file, libraryScene, manager);
    // `made` is local, so the shared pointer has to be cleared before the function ends.
    pending = nullptr;
    std::unique_ptr<StyleList> loaded = std::move(list);
    list = std::move(kept);
    // Settling needs the loaded list, which tells the records it owns from the leftovers. The list
    // is returned even after a failed read, so callers must check `outResult`.
    made.Settle(loaded.get());
    return loaded;
}

int WriteLibraryCommands(AFile& file, SceneX& root, CommandEnabler& manager) {
    AFileIO writer(&root, 1);
    if (writer.AttachOutputFile(&file) != 0) return -1;
    const int result = manager.WriteBody(writer);
    // Flushing comes before the result is judged, and a failure here gives -1 even if the manager
    // wrote its body without error.
    if (writer.Flush() != 0) return -1;
    return result < 0 ? -1 : 0;
}

int WriteLibraryRecord(CommandIO& stream, DravStyle& style) {
    stream.PrintLine("begin %s\n", style.ClassName());
    stream.PushObject(&style);
    // The name is written here because WriteRecordFields leaves it out. The end line follows even
    // when the fields fail, so the block is closed.
    scenetext::PrintQuoted(stream, "Name", style.GetName());
    const int result = style.WriteRecordFields(stream);
    stream.PopObject();
    stream.PrintLine("end %s\n", style.ClassName());
    return result;
}

// Swatches off the grid or without a name are left out. A record that fails does not stop the
// others, but the result becomes -1.
int WritePlacedRecords(CommandIO& stream, const StyleList& list) {
    int result = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        DravStyle* style = list.At(i);
        if (style != nullptr && style->IsPlaced() && style->GetName()[0] != '\0' &&
            WriteLibraryRecord(stream, *style) != 0)
            result = -1;
    }
    return result;
}

int32_t AskLibraryNameClash(int32_t textNumber) {
    // When no question can be put to the user, the answer is the same as for "Ignore new".
    if (AlertsSuppressed() || IsAlertBusy()) return kMergeIgnore;
    const int answer = ShowAlert(nullptr, GetAppString(textNumber), "Replace old", "Rename new", "Ignore new", 0, "");
    if (answer == 1) return kMergeReplace;
    if (answer == 2) return kMergeRename;
    return kMergeIgnore;
}

// Only pointers are compared, so a pending record must not have been deleted elsewhere by now.
// Without a list every pending record is deleted.
void PendingStyles::Settle(const StyleList* keptBy) {
    for (DravStyle* style : styles) {
        bool kept = false;
        for (int32_t i = 0; keptBy != nullptr && i < keptBy->Count() && !kept; ++i) kept = keptBy->At(i) == style;
        if (!kept) delete style;
    }
    styles.clear();
}

StyleList* CurrentSwatchList(SwatchKind kind) {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return nullptr;
    switch (kind) {
        case SwatchKind::Material:
            return app->GetMaterialManager() != nullptr ? &app->GetMaterialManager()->Styles() : nullptr;
        case SwatchKind::ObjectStyle:
            return app->GetObjectStyleManager() != nullptr ? &app->GetObjectStyleManager()->Styles() : nullptr;
        case SwatchKind::Light:
            return app->GetLightManager() != nullptr ? &app->GetLightManager()->Styles() : nullptr;
        case SwatchKind::LightingStyle:
            return app->GetLightingStyleManager() != nullptr ? &app->GetLightingStyleManager()->Styles() : nullptr;
        default:
            return nullptr;
    }
}

// The list is added to, not emptied, so several materials can share it. Paths are compared as
// exact text. The existence check also runs for a path already listed, so a missing file is
// reported for each material that uses it.
bool CollectMaterialImageFiles(const MaterialX& material, std::vector<std::string>& files) {
    PointerArray shaders;
    material.CollectImageShaders(shaders);
    bool missing = false;
    for (void* pointer : shaders) {
        const char* path = static_cast<const ShaderImage*>(pointer)->ImagePath();
        if (path == nullptr || path[0] == '\0') continue;
        if (std::find(files.begin(), files.end(), path) == files.end()) files.emplace_back(path);
        if (!PathExists(path)) missing = true;
    }
    return missing;
}
