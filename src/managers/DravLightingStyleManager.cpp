/*
 * Keeps a one-column grid of lighting styles and puts a chosen style's lights into the working
 * scene. Loading reads the file into a scratch scene and a separate list, then rebuilds the
 * accepted records against the working scene, asking about a name clash once. Applying a style
 * works in two passes, first matching names inside the style's own scene and then cloning its
 * lights across. Drops and deletes change `list` first and then have the scene manager write the
 * swatch index.
 */
#include "managers/DravLightingStyleManager.h"

#include "managers/internal/SwatchPanels.h"

#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/swatches/SwatchLibrary.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "ui/controls/DravSwatchControl.h"
#include "scene/LightX.h"
#include "scene/MemberNames.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvDragCtl.h"
#include "foundation/CommandIO.h"
#include "foundation/GrowArray.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

using managers::detail::RefreshPanel;

// Built on the first call and shared by all managers of this class.
static NameTable& LightingStyleManagerCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravLightingStyleManager::CommandTable() const { return &LightingStyleManagerCommandTable(); }

struct LightingStyleManagerCommands {
    // Reads `libraryScene` as it stands, so `LoadLibrary` must create the scene before the file is
    // read.
    static int Begin(CommandIO& stream, CommandEnabler& object) {
        auto& manager = static_cast<DravLightingStyleManager&>(object);
        return ReadLibraryBegin(stream, manager.libraryScene.get(), manager.pending, false, "DravLightingStyle",
                                [](SceneX* scene) -> DravStyle* { return new DravLightingStyle(scene, nullptr); });
    }
};

DravLightingStyleManager::DravLightingStyleManager() : list(std::make_unique<StyleList>(1)) {
    RegisterCommand("begin", LightingStyleManagerCommands::Begin);
}

DravLightingStyleManager::~DravLightingStyleManager() = default;

// No scene block is written here, unlike in the light and material managers, so the result of the
// records is the whole result.
int DravLightingStyleManager::WriteBody(CommandIO& stream) {
    return WritePlacedRecords(stream, *list);
}

int DravLightingStyleManager::SaveLibrary(AFile& file) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    if (sceneManager == nullptr || sceneManager->GetScene() == nullptr) return -1;
    // The working scene is passed straight on; `libraryScene` is used for loading and plays no
    // part in a save.
    return WriteLibraryCommands(file, *sceneManager->GetScene(), *this);
}

int DravLightingStyleManager::LoadLibrary(AFile& file, bool replace) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    SceneX* working = sceneManager != nullptr ? sceneManager->GetScene() : nullptr;
    if (working == nullptr) return -1;
    if (replace) DeleteStyles(false, true);
    libraryScene = std::make_unique<SceneX>();
    int result = 0;
    // The records read so far are taken over even when `result` reports a failure.
    std::unique_ptr<StyleList> loaded = ReadLibraryIntoFreshList(file, *libraryScene, *this, list, pending, result);

    int32_t answer = 0;
    // Fixed before the loop, so each addition uses the same offset: with 4 rows present, incoming
    // row 0 becomes row 4.
    const int32_t rowsBefore = list->RowCount();
    for (int32_t i = 0; i < loaded->Count(); ++i) {
        auto* incoming = static_cast<DravLightingStyle*>(loaded->At(i));
        int32_t row = incoming->GetRow() + rowsBefore, column = incoming->GetColumn();
        if (DravStyle* old = list->FindByName(incoming->GetName())) {
            // 0 stands for "not asked yet"; a nonzero answer is kept for the later clashes of this
            // load.
            if (answer == 0) answer = AskLibraryNameClash(256);
            if (answer == kMergeIgnore) continue;
            if (answer == kMergeReplace) {
                // The cell is read before `Remove`, after which the old style is not used. An old
                // swatch in row 2 is thus replaced in row 2 instead of below the existing rows.
                row = old->GetRow(), column = old->GetColumn();
                list->Remove(old);
            }
        }
        list->AddAt(new DravLightingStyle(working, *incoming, incoming->GetName(), 2), row, column);
    }
    // The records go before the scratch scene they were read for.
    loaded.reset();
    libraryScene.reset();
    return result;
}

// The first pass gives each light of the style the name of the scene light at the same index, so
// that the clones arrive under names the scene already uses. The renaming happens in the style's
// own scene.
bool DravLightingStyleManager::ApplyLightingStyle(DravLightingStyle* style, SceneX* scene) {
    if (style == nullptr || scene == nullptr || style->GetLightingScene() == nullptr) return false;
    SceneX& lights = *style->GetLightingScene();
    GrowArray<SceneMember*> changed;
    for (int32_t i = 0; i < scene->LightCount(); ++i) {
        SceneMember* target = scene->GetLight<SceneMember>(i);
        SceneMember* source = lights.GetLight<SceneMember>(i);
        // Leaves before the undo step and before the first clone, so the target scene is untouched
        // when the style has too few lights.
        if (target == nullptr || source == nullptr) return false;
        changed.Append(target);
        if (std::strcmp(target->GetName(), source->GetName()) == 0) continue;
        // Another light of the style may already hold the wanted name and has to give it up first.
        // With scene lights A, B and style lights B, A, the style's second light gets a unique
        // name, the first becomes A, and the next round turns the second into B.
        if (SceneMember* holder = lights.FindMember(target->GetName()); holder != nullptr && holder != source) {
            char unique[SceneMember::kNameSize];
            MakeUniqueMemberName(lights, target->GetName(), unique, nullptr);
            holder->SetName(unique);
        }
        source->SetName(target->GetName());
    }
    // Recorded before the cloning, while the lights still have their old values, and in one call
    // for the whole set.
    RecordUndoForMembers(changed, false);
    for (int32_t i = 0; i < scene->LightCount() && i < lights.LightCount(); ++i)
        scene->CloneMember(*lights.GetLight<SceneMember>(i), 0);
    return true;
}

void DravLightingStyleManager::DeleteStyles(bool selectedOnly, bool deleteFiles) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    // Counts down so that removals do not disturb the indexes still to come.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        DravStyle* style = list->At(i);
        if (style == nullptr) break;
        if (selectedOnly && style->GetSelectState() == 0) continue;
        // The file is deleted while the style exists, because the call needs the style.
        if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteLightingStyleSwatchFile(*style);
        list->Remove(style);
    }
    list->UpdateRowCount();
    // Without file deletion the grid keeps its gaps and the index is not rewritten.
    if (deleteFiles) {
        list->CompactLayout();
        if (sceneManager != nullptr) sceneManager->WriteLightingStyleSwatchIndex(nullptr, true);
    }
}

bool DravLightingStyleManager::DropStyle(DravSwatchControl* source, DravSwatchControl* target) {
    if (source == nullptr || source->GetDragKind() != 4) return false;
    if (target != nullptr && target->GetDragKind() != 4) return false;
    DravSceneManager* sceneManager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    auto* dragged = static_cast<DravLightingStyle*>(CurrentDragData);
    if (DravStyle* shown = target != nullptr ? target->HeldStyle() : nullptr; shown != nullptr && shown != dragged) {
        // Reordering makes no new record, so just the index is written. When the insertion is
        // refused, the drop goes on as a placement below.
        if (list->InsertBefore(dragged, shown)) {
            list->UpdateRowCount();
            list->CompactLayout();
            RefreshPanel(11, 0);
            if (sceneManager != nullptr) sceneManager->WriteLightingStyleSwatchIndex(nullptr, true);
            return true;
        }
    }
    if (dragged == nullptr) return false;
    DravStyle* toWrite = nullptr;
    bool made = false;
    // A double-click applies the style to the working scene. It counts as handled even if nothing
    // could be applied, and no swatch stays selected.
    if (target == nullptr) {
        ApplyLightingStyle(dragged, sceneManager != nullptr ? sceneManager->GetScene() : nullptr);
        list->DeselectAll();
    } else {
        // A swatch dropped on itself is merely selected.
        if (target != source) {
            DravLightingStyle* placed = dragged;
            // With Alt a duplicate goes into the cell and is passed on for writing; otherwise
            // `AddAt` gets the same record with its new cell, and the index alone is written.
            if (source->WasAltAtPress()) {
                placed = list->DuplicateLightingStyle(*dragged, false);
                toWrite = placed;
                made = true;
            }
            int32_t row = 0, column = 0;
            target->GetCell(row, column);
            list->AddAt(placed, row, column);
            RefreshPanel(11, 0);
        }
        list->SelectOnly(target->HeldStyle());
    }
    list->CompactLayout();
    RefreshPanel(11, 0);
    if (sceneManager != nullptr) sceneManager->WriteLightingStyleSwatchIndex(toWrite, !made);
    return true;
}
