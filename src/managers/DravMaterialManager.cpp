#include "managers/DravMaterialManager.h"

#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/swatches/SwatchLibrary.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "materials/MaterialX.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

static NameTable& MaterialManagerCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravMaterialManager::CommandTable() const { return &MaterialManagerCommandTable(); }

static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

struct MaterialManagerCommands {
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        auto& manager = static_cast<DravMaterialManager&>(object);
        return ReadLibraryBegin(stream, manager.libraryScene.get(), manager.pending, true, "DravMaterialStyle",
                                [](SceneX* scene) -> DravStyle* { return new DravMaterialStyle(scene); });
    }
};

DravMaterialManager::DravMaterialManager() : list(std::make_unique<StyleList>(kColumns)) {
    RegisterCommand("begin", MaterialManagerCommands::Begin);
}

DravMaterialManager::~DravMaterialManager() = default;

int DravMaterialManager::WriteBody(CommandIO& stream) {
    if (libraryScene != nullptr) libraryScene->WriteBlock(stream);
    WritePlacedRecords(stream, *list);
    return 0;
}

int DravMaterialManager::SaveLibrary(AFile& file) {
    libraryScene = std::make_unique<SceneX>("MaterialLib");
    for (int32_t i = 0; i < list->Count(); ++i) {
        DravStyle* style = list->At(i);
        if (style != nullptr && style->IsPlaced() && style->GetMember() != nullptr)
            libraryScene->CloneMember(*style->GetMember(), 1);
    }
    libraryScene->SetWriteAll(true);
    const int result = WriteLibraryCommands(file, *libraryScene, *this);
    libraryScene.reset();
    return result;
}

int DravMaterialManager::LoadLibrary(AFile& file, bool replace) {
    SceneX* working = WorkingScene();
    if (working == nullptr) return -1;
    if (replace) DeleteStyles(false, true);
    libraryScene = std::make_unique<SceneX>();
    int result = 0;
    std::unique_ptr<StyleList> loaded = ReadLibraryIntoFreshList(file, *libraryScene, *this, list, pending, result);

    int32_t answer = 0;
    working->MergeScene(*libraryScene, [&answer](SceneMember*, SceneMember* incoming) {
        if (incoming == nullptr) return kMergeRename;
        if (answer == 0) answer = AskLibraryNameClash(249);
        return answer | kMergeForAll;
    }, nullptr, false);

    if (answer != kMergeIgnore) {
        const int32_t rowsBefore = list->RowCount();
        for (int32_t i = 0; i < libraryScene->MaterialCount(); ++i) {
            const char* name = libraryScene->MemberAt(kKindMaterial, i)->GetName();
            auto* material = working->FindMaterial<MaterialX>(name);
            DravStyle* incoming = loaded->FindByName(name);
            if (material == nullptr || incoming == nullptr) continue;
            int32_t row = incoming->GetRow() + rowsBefore, column = incoming->GetColumn();
            if (DravStyle* old = list->FindByName(name)) {
                if (old->IsPlaced()) row = old->GetRow(), column = old->GetColumn();
                list->Remove(old);
            }
            list->AddAt(new DravMaterialStyle(working, *incoming, material->GetName(), 1), row, column);
        }
    }
    loaded.reset();  // its records name members of the library scene
    libraryScene.reset();
    return result;
}

void DravMaterialManager::DeleteStyles(bool selectedOnly, bool deleteFiles) {
    DravSceneManager* sceneManager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        DravStyle* style = list->At(i);
        if (style == nullptr) break;
        if (selectedOnly && style->GetSelectState() == 0) continue;
        if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteMaterialSwatchFile(*style);
        list->Remove(style);
    }
    if (SceneX* working = WorkingScene()) {
        working->ClearUndoHistory();
        working->MarkListsChanged(1, true);
    }
    list->UpdateRowCount();
    if (deleteFiles) {
        list->CompactLayout();
        if (sceneManager != nullptr) sceneManager->WriteMaterialSwatchIndex(nullptr, true);
    }
}

DravMaterialStyle* DravMaterialManager::AddStyleForMaterial(MaterialX& material) {
    SceneX* working = WorkingScene();
    if (working == nullptr) return nullptr;
    if (DravStyle* old = list->FindByName(material.GetName())) list->Remove(old);
    auto* record = new DravMaterialStyle(working, material, 1);
    list->AddAt(record, -1, -1);
    return record;
}

DravMaterialStyle* DravMaterialManager::FindStyleForMaterial(const MaterialX& material) const {
    for (int32_t i = 0; i < list->Count(); ++i) {
        if (list->At(i) != nullptr && list->At(i)->GetMember() == &material)
            return static_cast<DravMaterialStyle*>(list->At(i));
    }
    return nullptr;
}
