#include "managers/DravObjectStyleManager.h"

#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/swatches/SwatchLibrary.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectXStyle.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

static NameTable& ObjectStyleManagerCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravObjectStyleManager::CommandTable() const { return &ObjectStyleManagerCommandTable(); }

struct ObjectStyleManagerCommands {
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        auto& manager = static_cast<DravObjectStyleManager&>(object);
        return ReadLibraryBegin(stream, manager.librarySceneTemp.get(), manager.pending, true, "DravObjectStyle",
                                [](SceneX* scene) -> DravStyle* { return new DravObjectStyle(scene); });
    }
};

DravObjectStyleManager::DravObjectStyleManager() : list(std::make_unique<StyleList>(1)) {
    RegisterCommand("begin", ObjectStyleManagerCommands::Begin);
}

DravObjectStyleManager::~DravObjectStyleManager() = default;

int DravObjectStyleManager::WriteBody(CommandIO& stream) {
    if (librarySceneTemp != nullptr) librarySceneTemp->WriteBlock(stream);
    WritePlacedRecords(stream, *list);
    return 0;
}

int DravObjectStyleManager::WriteLibrary(AFile& file) {
    librarySceneTemp = std::make_unique<SceneX>("ObjectStyleLib");
    for (int32_t i = 0; i < list->Count(); ++i) {
        auto* style = static_cast<DravObjectStyle*>(list->At(i));
        if (style != nullptr && style->GetStyledObject() != nullptr)
            librarySceneTemp->CloneMember(*style->GetStyledObject(), 1);
    }
    librarySceneTemp->SetWriteAll(true);
    const int result = WriteLibraryCommands(file, *librarySceneTemp, *this);
    librarySceneTemp.reset();
    return result;
}

int32_t DravObjectStyleManager::ResolveStyleNameClash(SceneMember*, SceneMember* incoming) {
    if (incoming == nullptr) return kMergeRename;
    int32_t* remembered = nullptr;
    int32_t text = 0;
    if (incoming->GetKind() == kKindObjectStyle)
        remembered = &styleAnswer, text = 252;
    else if (incoming->GetKind() == kKindMaterial)
        remembered = &materialAnswer, text = 253;
    else
        return incoming->GetKind() == kKindProfile ? kMergeReplace : kMergeRename;
    if (*remembered == 0) *remembered = AskLibraryNameClash(text);
    return *remembered;
}

int DravObjectStyleManager::ReadLibrary(AFile& file, bool replaceAll) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    SceneX* working = sceneManager != nullptr ? sceneManager->GetScene() : nullptr;
    if (working == nullptr) return -1;
    // The whole file is read into a list and scene of its own first: an unreadable file
    // must not cost the user the library that is there.
    librarySceneTemp = std::make_unique<SceneX>();
    int result = 0;
    std::unique_ptr<StyleList> loaded =
        ReadLibraryIntoFreshList(file, *librarySceneTemp, *this, list, pending, result);
    if (loaded->Count() == 0 || librarySceneTemp->ObjectStyleCount() == 0) {
        loaded.reset();
        librarySceneTemp.reset();
        return -1;
    }
    if (replaceAll) DeleteStyles(false, true);

    styleAnswer = materialAnswer = 0;
    working->MergeScene(*librarySceneTemp,
                        [this](SceneMember* existing, SceneMember* incoming) {
                            return ResolveStyleNameClash(existing, incoming);
                        },
                        nullptr, false);
    const int32_t rowsBefore = list->RowCount();
    for (int32_t i = 0; i < librarySceneTemp->ObjectStyleCount(); ++i) {
        const char* name = librarySceneTemp->MemberAt(kKindObjectStyle, i)->GetName();
        SceneMember* member = working->FindMember(name);
        DravStyle* incoming = loaded->FindByName(name);
        if (member == nullptr || incoming == nullptr) continue;
        int32_t row = static_cast<int16_t>(incoming->GetRow() + rowsBefore), column = incoming->GetColumn();
        if (DravStyle* old = list->FindByName(name)) {
            if (styleAnswer == kMergeIgnore) continue;
            row = old->GetRow(), column = old->GetColumn();
            list->Remove(old);
        }
        list->AddAt(new DravObjectStyle(working, *incoming, name, 1), row, column);
    }
    loaded.reset();
    librarySceneTemp.reset();
    return 0;
}

DravObjectStyle* DravObjectStyleManager::FindStyle(const char* name) const {
    return static_cast<DravObjectStyle*>(list->FindByName(name));
}

void DravObjectStyleManager::DeleteStyles(bool selectedOnly, bool deleteFiles) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        DravStyle* style = list->At(i);
        if (style == nullptr) break;
        if (selectedOnly && style->GetSelectState() == 0) continue;
        if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteObjectStyleSwatchFile(*style);
        list->Remove(style);
    }
    if (SceneX* working = sceneManager != nullptr ? sceneManager->GetScene() : nullptr) {
        working->ClearUndoHistory();
        working->MarkListsChanged(1, true);
    }
    list->UpdateRowCount();
    if (deleteFiles) {
        list->CompactLayout();
        if (sceneManager != nullptr) sceneManager->WriteObjectStyleSwatchIndex(nullptr, true);
    }
}

void DravObjectStyleManager::MarkNeedsUpdate(const char* name) {
    if (auto* style = static_cast<DravObjectStyle*>(list->FindByName(name))) style->SetNeedsUpdate(true);
}
