/*
 * Keeps a grid of light swatches in step with the light-bin scene that holds their lights. A
 * library file passes through `libraryScene`: saving points it at the bin for the length of the
 * write, while loading points it at a scratch scene whose lights are merged into the bin and whose
 * records are rebuilt in `list`. `WriteBody` and the "begin" command read that pointer, so it has
 * to be set before the file is touched. Drops that change the grid, and deletes that include
 * files, end with a compacted layout and a rewritten swatch index.
 */
#include "managers/DravLightManager.h"

#include "managers/internal/SwatchPanels.h"

#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/swatches/SwatchLibrary.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "ui/controls/DravSwatchControl.h"
#include "scene/LightX.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvDragCtl.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

using managers::detail::EditedLightStyle;
using managers::detail::RefreshPanel;
using managers::detail::ShowEditedLightAgain;

// A function-local static, built on the first call and shared by all managers of this class.
static NameTable& LightManagerCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravLightManager::CommandTable() const { return &LightManagerCommandTable(); }

struct LightManagerCommands {
    // The cast relies on the command being registered by this class's constructor. New records are
    // made for the scene that `LoadLibrary` has put into `libraryScene`.
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        auto& manager = static_cast<DravLightManager&>(object);
        return ReadLibraryBegin(stream, manager.libraryScene, manager.pending, true, "DravLightStyle",
                                [](SceneX* scene) -> DravStyle* { return new DravLightStyle(scene); });
    }
};

DravLightManager::DravLightManager() : list(std::make_unique<StyleList>(kColumns)) {
    RegisterCommand("begin", LightManagerCommands::Begin);
}

DravLightManager::~DravLightManager() = default;

// The scene block goes first and the records after it. The records are written even when the scene
// block failed, and either failure gives -1.
int DravLightManager::WriteBody(CommandIO& stream) {
    const int scene = libraryScene != nullptr ? libraryScene->WriteBlock(stream) : 0;
    const int records = WritePlacedRecords(stream, *list);
    return scene != 0 || records != 0 ? -1 : 0;
}

int DravLightManager::SaveLibrary(AFile& file) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    if (sceneManager == nullptr || sceneManager->GetLightBinScene() == nullptr) return -1;
    libraryScene = sceneManager->GetLightBinScene();
    // Write-all is switched on just around the write, because the bin scene lives on afterwards.
    libraryScene->SetWriteAll(true);
    const int result = WriteLibraryCommands(file, *libraryScene, *this);
    libraryScene->SetWriteAll(false);
    // The bin belongs to the scene manager, so the borrowed pointer is cleared without freeing
    // anything.
    libraryScene = nullptr;
    return result;
}

int DravLightManager::LoadLibrary(AFile& file, bool replace) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    if (sceneManager == nullptr || sceneManager->GetLightBinScene() == nullptr) return -1;
    // A library loaded in place of the bin's is all the bin holds afterwards: what an
    // earlier library brought beside its lights (a material, or more in a damaged one)
    // goes with them, so a library saved and loaded again saves the same.
    if (replace) {
        // The swatches go before the bin is emptied, because `DeleteStyles` still reads each
        // swatch's light and that light's name.
        DeleteStyles(false, true);
        sceneManager->EmptyLightBin();
    }
    SceneX* bin = sceneManager->GetLightBinScene();
    ownedLibraryScene = std::make_unique<SceneX>();
    libraryScene = ownedLibraryScene.get();
    int result = 0;
    // After this call `list` is the existing grid and `loaded` holds the file's records. A failing
    // `result` does not stop the steps below: what was read up to then is still merged.
    std::unique_ptr<StyleList> loaded = ReadLibraryIntoFreshList(file, *libraryScene, *this, list, pending, result);

    bin->MergeScene(*libraryScene, [](SceneMember*, SceneMember*) { return kMergeRename | kMergeForAll; }, nullptr,
                    false);
    // Taken once, before the first record is added, so the offset stays the same while the list
    // grows. With 3 rows present, an incoming swatch in row 1 lands in row 4.
    const int32_t rowsBefore = list->RowCount();
    for (int32_t i = 0; i < libraryScene->LightCount(); ++i) {
        const char* name = libraryScene->MemberAt(kKindLight, i)->GetName();
        LightX* light = bin->FindLight<LightX>(name);
        DravStyle* incoming = loaded->FindByName(name);
        // A light without a record in the file stays in the bin scene but gets no swatch.
        if (light == nullptr || incoming == nullptr) continue;
        list->AddAt(new DravLightStyle(bin, *incoming, name, 1), incoming->GetRow() + rowsBefore,
                    incoming->GetColumn());
    }
    // The loaded records refer to lights of the library scene, so they go before the scene does.
    loaded.reset();
    libraryScene = nullptr;
    ownedLibraryScene.reset();
    return result;
}

void DravLightManager::DeleteStyles(bool selectedOnly, bool deleteFiles) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    SceneX* bin = sceneManager != nullptr ? sceneManager->GetLightBinScene() : nullptr;
    // Runs from the end so that a removal does not shift the entries still to be visited.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        auto* style = static_cast<DravLightStyle*>(list->At(i));
        if (style == nullptr) break;
        if (selectedOnly && style->GetSelectState() == 0) continue;
        if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteLightSwatchFile(*style);
        // The light is fetched while the style exists; after `Remove` the style is not touched
        // again.
        LightX* light = style->GetLight();
        list->Remove(style);
        // The bin's member of that name must be this very light. A light of the same name that
        // lives in another scene is left alone.
        if (light != nullptr && bin != nullptr && bin->FindMember(light->GetName()) == light) bin->DeleteMember(light);
    }
    list->UpdateRowCount();
    if (deleteFiles) {
        list->CompactLayout();
        if (sceneManager != nullptr) sceneManager->WriteLightSwatchIndex(nullptr, true);
    }
}

// Clears the list and nothing else: unlike `DeleteStyles`, it makes no call for the lights, the
// swatch files or the index.
void DravLightManager::DeleteAllStyles() { list->DeleteAll(); }

DravLightStyle* DravLightManager::AddStyleForLight(LightX& light, int32_t row, int32_t column) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    if (sceneManager == nullptr || sceneManager->GetLightBinScene() == nullptr) return nullptr;
    auto* record = new DravLightStyle(sceneManager->GetLightBinScene(), light, 2);
    list->AddAt(record, row, column);
    return record;
}

void DravLightManager::CopyLightsToScene(SceneX* scene) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    SceneX* working = sceneManager != nullptr ? sceneManager->GetScene() : nullptr;
    if (scene == nullptr || working == nullptr) return;
    for (int32_t i = 0; i < kSceneLights; ++i) {
        LightX* light = working->GetLight<LightX>(i);
        if (light == nullptr) continue;
        auto* target = static_cast<LightX*>(scene->FindOrCopyMemberByName(*light));
        // When `scene` is the working scene itself, the light found is the source, and assigning
        // it to itself is skipped.
        if (target != nullptr && target != light) target->AssignLight(*light);
    }
}

void DravLightManager::CopyLightsFromScene(SceneX* scene) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    SceneX* working = sceneManager != nullptr ? sceneManager->GetScene() : nullptr;
    if (scene == nullptr || working == nullptr) return;
    for (int32_t i = 0; i < kSceneLights; ++i) {
        LightX* light = working->GetLight<LightX>(i);
        // Lights are paired by index, not by name. A scene with 4 lights fills indexes 0 to 3, and
        // the working lights 4 to 6 keep their values.
        if (light != nullptr && scene->LightCount() >= i + 1) light->AssignLight(*scene->GetLight<LightX>(i));
    }
    while (working->LightCount() > kSceneLights) working->DeleteMember(working->GetLight<SceneMember>(working->LightCount() - 1));
}

bool DravLightManager::DropStyle(DravSwatchControl* source, DravSwatchControl* target) {
    if (source == nullptr || source->GetDragKind() != 5) return false;
    // The drag data is untyped; the drag kind checked above is what makes this cast valid.
    auto* dragged = static_cast<DravLightStyle*>(CurrentDragData);
    if (target != nullptr && (target->GetDragKind() != 5 || target->HeldStyle() == dragged)) return false;
    DravSceneManager* sceneManager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    DravLightStyle* edited = EditedLightStyle();
    DravStyle* toWrite = nullptr;
    bool made = false;

    DravStyle* shown = target != nullptr ? target->HeldStyle() : nullptr;
    if (shown != nullptr && shown->IsPlaced()) {
        // The editor's light has no cell in the bin, so it first gets a bin record of its own, and
        // that record is what moves in front of `shown`.
        if (dragged != nullptr && dragged == edited && !edited->IsPlaced() && edited->GetLight() != nullptr) {
            dragged = AddStyleForLight(*edited->GetLight(), -2, -2);
            made = true;
        }
        if (list->InsertBefore(dragged, shown)) {
            list->UpdateRowCount();
            list->CompactLayout();
            RefreshPanel(10, 0);
            RefreshPanel(9, 0);
            if (sceneManager != nullptr) sceneManager->WriteLightSwatchIndex(made ? dragged : nullptr, !made);
            return true;
        }
    }
    if (dragged == nullptr) return false;
    const bool ontoEditor = target != nullptr && edited != nullptr && shown == edited;
    if (target != nullptr && !ontoEditor) {
        int32_t row = 0, column = 0;
        target->GetCell(row, column);
        // The editor keeps its own record, and the cell receives a new one made from its light.
        // Other swatches are moved, or duplicated first when Alt was down.
        if (dragged == edited) {
            if (edited->GetLight() == nullptr) return false;
            toWrite = AddStyleForLight(*edited->GetLight(), row, column);
        } else {
            DravLightStyle* placed = dragged;
            if (source->WasAltAtPress()) {
                placed = list->DuplicateLightStyle(*dragged, false);
                toWrite = placed;
            }
            list->AddAt(placed, row, column);
        }
        made = true;
        RefreshPanel(10, 1);
    } else if (edited != nullptr && dragged->GetLight() != nullptr) {
        // Dropping on the editor or double-clicking copies the light's values into the edited
        // style; the dragged swatch keeps its place.
        dragged->CopyLightTo(*edited);
        ShowEditedLightAgain();
        RefreshPanel(1, 1);
    }
    // The target is asked for its style again, since the placing above may have changed what it
    // holds.
    list->SelectOnly(target != nullptr && !ontoEditor ? target->HeldStyle() : nullptr);
    list->CompactLayout();
    RefreshPanel(10, 0);
    RefreshPanel(9, 0);
    if (sceneManager != nullptr) sceneManager->WriteLightSwatchIndex(toWrite, !made);
    return true;
}
