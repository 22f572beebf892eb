/*
 * Keeps the material swatches, whose materials live in the working scene, and routes drops between
 * the bin, the six docks, the editor and scene objects. `list` also holds styles without a grid
 * cell, marked by row and column -1, which a dock or the editor can still show; code that means
 * the bin therefore tests `IsPlaced`. Saving clones the placed materials into a scratch scene, and
 * loading merges a scratch scene into the working one before the swatches are rebuilt. Materials
 * are passed to objects and matched with docks by name, so copies get their names settled before
 * they are assigned.
 */
#include "managers/DravMaterialManager.h"

#include "managers/internal/SwatchPanels.h"
#include "managers/internal/UserQuestions.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/swatches/SwatchLibrary.h"
#include "managers/DravObjectManager.h"
#include "app/DravSceneManager.h"
#include "ui/controls/DravSwatchControl.h"
#include "render/ViewRenderState.h"
#include "extrude/ObjectX.h"
#include "materials/MaterialChannel.h"
#include "materials/ShaderBlock.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderGrid.h"
#include "materials/ShaderImage.h"
#include "materials/ShaderLayerMap.h"
#include "scene/Camera.h"
#include "objects/ScenePicking.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvDragCtl.h"
#include "toolkit/qvPicture.h"
#include "foundation/qvPoint.h"
#include "foundation/qvRect.h"
#include "app/TolbraneApp.h"
#include "materials/MaterialX.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/SceneTextValues.h"

#include <cstdio>
#include <cstring>

using namespace managers::detail;

// Built on the first call and shared by all managers of this class.
static NameTable& MaterialManagerCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravMaterialManager::CommandTable() const { return &MaterialManagerCommandTable(); }

// Null when the application, its scene manager or the scene is absent; callers have to check.
static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

struct MaterialManagerCommands {
    // Hands out the raw pointer of `libraryScene`, so the scene has to exist for as long as the
    // file is being read.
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

// The materials' scene block precedes the records. Both are attempted even if the first fails, and
// the two results are folded into 0 or -1.
int DravMaterialManager::WriteBody(CommandIO& stream) {
    const int scene = libraryScene != nullptr ? libraryScene->WriteBlock(stream) : 0;
    const int records = WritePlacedRecords(stream, *list);
    return scene != 0 || records != 0 ? -1 : 0;
}

int DravMaterialManager::SaveLibrary(AFile& file) {
    // A scratch scene limits the file to materials that have a swatch in the bin. Styles shown
    // just by a dock or the editor are left out, and the working scene is not altered.
    libraryScene = std::make_unique<SceneX>("MaterialLib");
    for (int32_t i = 0; i < list->Count(); ++i) {
        DravStyle* style = list->At(i);
        if (style != nullptr && style->IsPlaced() && style->GetMember() != nullptr)
            libraryScene->CloneMember(*style->GetMember(), 1);
    }
    // Needs no switching back, because this scene is discarded after the write.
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
    // The question comes up at the first clash and its answer serves the rest of the merge.
    // `answer` itself stays without the for-all bit, so the comparison with `kMergeIgnore` below
    // still works.
    working->MergeScene(*libraryScene, [&answer](SceneMember*, SceneMember* incoming) {
        if (incoming == nullptr) return kMergeRename;
        if (answer == 0) answer = AskLibraryNameClash(249);
        return answer | kMergeForAll;
    }, nullptr, false);

    // Without a clash `answer` is still 0, and the swatches are added then too.
    if (answer != kMergeIgnore) {
        const int32_t rowsBefore = list->RowCount();
        for (int32_t i = 0; i < libraryScene->MaterialCount(); ++i) {
            const char* name = libraryScene->MemberAt(kKindMaterial, i)->GetName();
            auto* material = working->FindMaterial<MaterialX>(name);
            DravStyle* incoming = loaded->FindByName(name);
            if (material == nullptr || incoming == nullptr) continue;
            int32_t row = incoming->GetRow() + rowsBefore, column = incoming->GetColumn();
            // A record of the same name gives way to the new one, which inherits its cell if it
            // had one. An old swatch at row 2, column 1 is replaced there; otherwise an incoming
            // row 0 goes below the rows counted in `rowsBefore`.
            if (DravStyle* old = list->FindByName(name)) {
                if (old->IsPlaced()) row = old->GetRow(), column = old->GetColumn();
                list->Remove(old);
            }
            list->AddAt(new DravMaterialStyle(working, *incoming, material->GetName(), 1), row, column);
        }
    }
    // Cleared before the scene on the next line for that reason.
    loaded.reset();  // its records name members of the library scene
    libraryScene.reset();
    return result;
}

// The editor is compared by record, the docks by name, and the docks count just while they are
// open.
bool DravMaterialManager::StyleInUse(const DravStyle& style) const {
    if (&style == EditedMaterialStyle()) return true;
    return MaterialDocksOpen() && IsDockMaterial(style.GetName());
}

void DravMaterialManager::DeleteStyles(bool selectedOnly, bool deleteFiles) {
    DravSceneManager* sceneManager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    DravMaterialStyle* edited = EditedMaterialStyle();
    // Runs backwards because `Remove` shortens the list during the walk.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        DravStyle* style = list->At(i);
        if (style == nullptr) break;
        if (selectedOnly && style->GetSelectState() == 0) continue;
        // Styles nobody shows are removed outright. The rest must survive, since the editor or a
        // dock would otherwise be left with a record that is gone.
        if (!StyleInUse(*style)) {
            if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteMaterialSwatchFile(*style);
            list->Remove(style);
            continue;
        }
        // A dock or the editor shows it: it leaves the grid but stays listed.
        style->SetGridPosition(-1, -1);
        if (edited == nullptr || style == edited) {
            if (SceneMember* member = style->GetMember()) member->SetAlwaysSaved(true);
            if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteMaterialSwatchFile(*style);
        }
        // The style stays in the list, so the list's count of selected styles is lowered by hand:
        // deselecting one of 3 leaves 2.
        if (style->GetSelectState() != 0) {
            style->Deselect();
            list->SetSelectedCount(list->SelectedCount() - 1);
        }
    }
    // Done after the removals and whatever their number, so earlier undo steps are not available
    // after this call.
    if (SceneX* working = WorkingScene()) {
        working->ClearUndoHistory();
        working->MarkListsChanged(1, true);
    }
    list->UpdateRowCount();
    if (deleteFiles) {
        list->CompactLayout();
        if (sceneManager != nullptr) sceneManager->WriteMaterialSwatchIndex(nullptr, true);
    }
    for (int32_t panel : {6, 8, 7}) RefreshPanel(panel, 0);
}

// A record with the material's name is removed first, so the list does not hold two for it. The
// new one gets row and column -1: it is listed, but has no cell in the bin.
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
        // Compares the material's address, so a material of the same name in another scene does
        // not match.
        if (list->At(i) != nullptr && list->At(i)->GetMember() == &material)
            return static_cast<DravMaterialStyle*>(list->At(i));
    }
    return nullptr;
}

// Returns the style itself, or a new copy if the user accepts one. The copy is not in the list
// yet, so the caller has to add it.
DravMaterialStyle* DravMaterialManager::OfferCopyIfInBin(DravMaterialStyle* style) {
    if (style == nullptr) return nullptr;
    DravStyle* same = list->FindByName(style->GetName());
    // A record of that name without a cell is not in the bin, so there is nothing to ask.
    if (same == nullptr || !same->IsPlaced()) return style;
    char message[512];
    std::snprintf(message, sizeof message,
                  "\rA swatch of this material (%s) is already in the bin.  Would you like to make a copy?",
                  style->GetName());
    // 1 is the first button, "Yes"; another answer keeps the original style.
    if (AskUser(message, "Yes", "No", nullptr) != 1) return style;
    return new DravMaterialStyle(style->GetScene(), *style, style->GetName(), 2);
}

// Concerns a style at row -1, which has no swatch in the bin. True means that it was given one.
bool DravMaterialManager::OfferToKeepEditedMaterial(DravMaterialStyle* style) {
    MaterialX* material = style != nullptr ? style->GetMaterial() : nullptr;
    if (material == nullptr || style->GetRow() != -1) return false;
    // Cleared before the dependents are looked up. It stays off when the material turns out to be
    // in use, and also when the user declines.
    material->SetAlwaysSaved(false);
    SceneX* scene = style->GetScene();
    if (scene != nullptr && scene->MarkDependentsChanged(material)) return false;
    char message[512];
    std::snprintf(message, sizeof message,
                  "\rDo you want to save the material (%s) in the editor? If not it will be permanently removed.",
                  style->GetName());
    if (AskUser(message, "Yes", "No", nullptr) != 1) return false;
    // -2 is passed instead of -1, which is the mark for a style kept off the grid.
    list->AddAt(style, -2, -2);
    RefreshPanel(8, 0);
    if (GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr)
        GetApp()->GetSceneManager()->WriteMaterialSwatchIndex(style, false);
    return true;
}

// Replaces the current selection with the styles whose materials nothing depends on. What the
// editor or an open dock shows is passed over, so a following `DeleteStyles(true, ...)` works on
// the unused rest.
void DravMaterialManager::SelectUnusedStyles() {
    list->DeselectAll();
    DravMaterialStyle* edited = EditedMaterialStyle();
    const bool docksOpen = MaterialDocksOpen();
    for (int32_t i = 0; i < list->Count(); ++i) {
        auto* style = static_cast<DravMaterialStyle*>(list->At(i));
        if (style == nullptr || style == edited || (docksOpen && IsDockMaterial(style->GetName()))) continue;
        MaterialX* material = style->GetMaterial();
        SceneX* scene = style->GetScene();
        if (material == nullptr || scene == nullptr) continue;
        const bool kept = material->IsAlwaysSaved();
        // The flag is off just for the lookup and is put back right after, so the check leaves the
        // material's setting as it was.
        material->SetAlwaysSaved(false);
        const bool used = scene->MarkDependentsChanged(material);
        material->SetAlwaysSaved(kept);
        if (!used) list->ClickSelect(style, true);
    }
}

void DravMaterialManager::ApplyDocksToObject(Object* object) {
    if (object == nullptr || !MaterialDocksOpen()) return;
    DravObjectManager* objects = GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr;
    if (objects == nullptr) return;
    // The dock number doubles as the object's part number, so the style in dock 2 goes to part 2.
    // Docks that are empty or not selected leave their part alone.
    for (int32_t dock = 0; dock < 6; ++dock) {
        auto* style = static_cast<DravMaterialStyle*>(DockStyle(dock));
        if (style == nullptr || style->GetSelectState() == 0) continue;
        // The object gets a duplicate, so a later change to the dock's material does not reach it.
        DravMaterialStyle* copy = list->DuplicateMaterialStyle(*style, false);
        objects->AssignMaterialToObject(object, dock, copy->GetName());
    }
}

void DravMaterialManager::RefreshMaterialDocks() { RefreshPanel(7, 0); }

std::unique_ptr<ShaderColor> DravMaterialManager::MakeColorShader(const FloatColor& color) {
    return std::make_unique<ShaderColor>(color);
}

std::unique_ptr<ShaderGrid> DravMaterialManager::MakeGridShader(const GridPreset& grid) {
    auto shader = std::make_unique<ShaderGrid>();
    shader->SetFromRecord(grid);
    return shader;
}

std::unique_ptr<ShaderImage> DravMaterialManager::MakeImageShader(const char* path) {
    auto shader = std::make_unique<ShaderImage>();
    // A null path is replaced here because the record is built from text.
    shader->SetFromRecord(path != nullptr ? path : "");
    return shader;
}

std::unique_ptr<ShaderLayerMap> DravMaterialManager::MakeLayerMapShader(int32_t layerIndex, uint8_t flag) {
    // A nonzero flag counts as true, so 1 and 2 give the same shader.
    auto shader = std::make_unique<ShaderLayerMap>(flag != 0);
    shader->SetFromRecord(layerIndex);
    return shader;
}

// The block takes over both shaders. A null argument is passed on as well, so a caller that wants
// to keep one of the shaders cannot leave it out here.
ShaderBlock& DravMaterialManager::SetBlockShaders(ShaderBlock& block, std::unique_ptr<Shader> rgb,
                                                  std::unique_ptr<Shader> alpha) {
    block.SetRgbShader(std::move(rgb));
    block.SetAlphaShader(std::move(alpha));
    return block;
}

MaterialX* DravMaterialManager::MakeMaterial(SceneX* scene, const char* name,
                                             const std::vector<const ShaderBlock*>* color,
                                             const std::vector<const ShaderBlock*>* specular,
                                             const std::vector<const ShaderBlock*>* transparency,
                                             const std::vector<const ShaderBlock*>* reflectivity) {
    if (scene == nullptr) return nullptr;
    auto* material = new MaterialX(*scene, name != nullptr ? name : "");
    // The four channels are requested whether or not a list was given; a null list just means that
    // nothing is added to its channel.
    const std::pair<MaterialChannel*, const std::vector<const ShaderBlock*>*> channels[] = {
        {material->ColorChannel(true), color},
        {material->SpecularChannel(true), specular},
        {material->TransparencyChannel(true), transparency},
        {material->ReflectivityChannel(true), reflectivity}};
    for (const auto& [channel, blocks] : channels) {
        if (channel == nullptr || blocks == nullptr) continue;
        for (const ShaderBlock* block : *blocks)
            if (block != nullptr) channel->AddBlock(block);
    }
    return material;
}

// Finds the part of the object under the point and gives it the style's material, returning
// whether the assignment worked. Nothing is changed when there is no camera or no hit.
bool DravMaterialManager::ApplyStyleAtPoint(ViewRenderState* state, DravMaterialStyle* style, const qvRect& rect,
                                            const qvPoint& point, bool alt, Camera* camera,
                                            const NameRefArray* candidates) {
    SceneX* working = WorkingScene();
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (working == nullptr || style == nullptr || style->GetMaterial() == nullptr || objects == nullptr) return false;
    if (camera == nullptr) camera = working->FindCamera<Camera>("dflt_cam");
    if (camera == nullptr) return false;

    const int32_t width = rect.GetWidth(), height = rect.GetHeight();
    PickViewState pick;
    // An existing view brings its own output size, pixel aspect and object list. Without one the
    // rectangle's size is used. The list is borrowed from `state`, which must outlive the pick.
    if (state != nullptr) {
        pick.outputWidth = state->outputWidth;
        pick.outputHeight = state->outputHeight;
        pick.pixelAspect = state->pixelAspect;
        pick.useOwnList = state->useMemberList;
        pick.objectList = &state->memberList;
    } else {
        pick.outputWidth = width;
        pick.outputHeight = height;
    }
    Object* hit = nullptr;
    // The point counts rows from the top and the pick from the bottom. In a view 100 high, y 0
    // becomes 99 and y 99 becomes 0.
    const int32_t part = PickPartAt(pick, *camera, width, height, point.x, height - point.y - 1, candidates, &hit);
    if (part < 0 || hit == nullptr) return false;

    // Without Alt every drop gives the object a material of its own.
    DravMaterialStyle* applied = style;
    std::unique_ptr<DravMaterialStyle> copy;
    if (!alt) {
        char unique[SceneMember::kNameSize];
        std::snprintf(unique, sizeof unique, "%s", style->GetName());
        working->MakeUniqueName(unique);
        // The name is unique in the scene, yet the list may still hold a record under it; that one
        // goes first, so the name leads to the new material.
        if (DravStyle* stale = list->FindByName(unique)) list->Remove(stale);
        copy = std::make_unique<DravMaterialStyle>(working, *style, unique, 2);
        applied = copy.get();
    }
    const char* name = applied->GetName();
    bool assigned = false;
    int32_t cursor = 0;
    // A hit on a selected object dresses the whole selection; a hit on an unselected one dresses
    // that object alone, even while others are selected.
    if (hit->IsSelected() && objects->NextSelectedObject(cursor) != nullptr)
        assigned = objects->AssignMaterialToSelection(part, name, true, true) != 0;
    else
        assigned = objects->AssignMaterialToObject(hit, part, name) != 0;
    if (assigned) RefreshPanel(7, 0);
    objects->SelectionChanged(false);
    if (copy != nullptr) {
        // The material is fetched before the record is released. `name` points into that record,
        // so it must not be used after the reset either.
        MaterialX* material = copy->GetMaterial();
        copy.reset();  // the record goes, its material stays in the scene
        // A copy that was assigned is kept with the scene; one that could not be assigned loses
        // the mark.
        if (material != nullptr) material->SetAlwaysSaved(assigned);
    }
    return assigned;
}

// Six consecutive ids belong to the docks: the base id is dock 0, base + 5 is dock 5, and base + 6
// is outside.
static bool IsDockId(int32_t id) {
    return id >= DravMaterialManager::kDockSwatchId && id < DravMaterialManager::kDockSwatchId + 6;
}

// Handles a swatch dragged between bin, docks and editor, or double-clicked when `target` is null.
// The branches note the follow-up work in `toWrite`, `nextEdited` and `made`, and the common end
// carries it out, so a new branch has to set these rather than write or switch the editor itself.
bool DravMaterialManager::DropStyle(DravSwatchControl* source, DravSwatchControl* target) {
    if (source == nullptr || source->GetDragKind() != 1) return false;
    if (target != nullptr && target->GetDragKind() != 1) return false;
    auto* dragged = static_cast<DravMaterialStyle*>(CurrentDragData);
    if (target != nullptr && dragged != nullptr && target->HeldStyle() == dragged) return false;
    DravSceneManager* sceneManager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    auto writeIndex = [&](DravStyle* style, bool indexOnly) {
        if (sceneManager != nullptr) sceneManager->WriteMaterialSwatchIndex(style, indexOnly);
    };
    auto finishLayout = [&]() {
        list->UpdateRowCount();
        list->CompactLayout();
        for (int32_t panel : {7, 6, 8}) RefreshPanel(panel, 0);
    };

    // A swatch dropped on a bin swatch goes in before it.
    DravStyle* targetStyle = target != nullptr ? target->HeldStyle() : nullptr;
    if (targetStyle != nullptr && targetStyle->IsPlaced()) {
        // Noted before the insertion, because a swatch that already had a cell is just reordered
        // and needs no file of its own, while one without a cell is new to the bin.
        const bool hadCell = dragged != nullptr && dragged->IsPlaced();
        if (list->InsertBefore(dragged, targetStyle)) {
            if (hadCell || dragged == nullptr) {
                finishLayout();
                writeIndex(nullptr, true);
                return true;
            }
            list->AddAt(dragged, -2, -2);
            finishLayout();
            // Looked up by name after the layout is finished, so the record written is the one the
            // list now holds.
            writeIndex(list->FindByName(dragged->GetName()), false);
            return true;
        }
    }

    SceneX* working = WorkingScene();
    DravMaterialStyle* edited = EditedMaterialStyle();
    const int32_t sourceId = source->GetId();
    const int32_t targetId = target != nullptr ? target->GetId() : 0;
    // The same style can also be shown by a dock or a bin swatch, so holding the edited style is
    // not enough: the control's id must lie outside both ranges.
    const bool targetIsEditor = target != nullptr && edited != nullptr && target->HeldStyle() == edited &&
                                !IsDockId(targetId) && targetId < kBinSwatchId;
    // A swatch given to the Material Editor (dropped on it, or double clicked) dresses no
    // object: the editor's own step is the drop's only one.
    DravObjectManager* objects = GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr;
    // Taken before a dock changes, while the selected objects still have their old materials. With
    // nothing selected no step is recorded.
    if (objects != nullptr && target != nullptr && !targetIsEditor) {
        GrowArray<SceneMember*> members(10);
        int32_t cursor = 0;
        while (Object* object = objects->NextSelectedObject(cursor)) members.Append(object);
        if (members.Count() > 0) RecordUndoForMembers(members, false);
    }
    DravStyle* toWrite = nullptr;
    DravMaterialStyle* replaced = nullptr;
    DravMaterialStyle* nextEdited = nullptr;
    bool made = false;
    if (target != nullptr && !targetIsEditor) {
        toWrite = edited;
        if (targetStyle != nullptr && !targetStyle->IsPlaced()) replaced = static_cast<DravMaterialStyle*>(targetStyle);
    }

    const bool alt = source->WasAltAtPress();
    // The same id test as for the target, since a dock or a bin swatch may hold the edited style
    // too.
    const bool sourceIsEditor = edited != nullptr && source->HeldStyle() == edited && !IsDockId(sourceId) &&
                                sourceId < kBinSwatchId;
    if (target != nullptr && IsDockId(sourceId) && IsDockId(targetId) && MaterialDocksOpen()) {
        auto* docked = static_cast<DravMaterialStyle*>(source->HeldStyle());
        if (docked != nullptr) {
            // A plain drag from dock 1 to dock 4 fills 4 and empties 1. With Alt dock 1 keeps its
            // style and dock 4 gets a duplicate.
            if (!alt) {
                SetDockMaterial(targetId - kDockSwatchId, docked);
                SetDockMaterial(sourceId - kDockSwatchId, nullptr);
            } else {
                SetDockMaterial(targetId - kDockSwatchId, list->DuplicateMaterialStyle(*docked, false));
                made = true;
            }
        }
    } else if (dragged != nullptr) {
        // Bin swatches take one id per list entry from `kBinSwatchId` on: with 10 entries the last
        // is the base id + 9.
        const bool targetIsBin = targetId >= kBinSwatchId && targetId < kBinSwatchId + list->Count();
        if (target == nullptr || targetIsEditor) {
            if (alt) {
                // Alt copies the material's values into the edited material, which keeps its
                // record and name. Undo is recorded before the values are overwritten, and the
                // thumbnail is dropped because it shows the old ones.
                if (edited != nullptr && edited != dragged) {
                    if (MaterialX* into = edited->GetMaterial(); into != nullptr && dragged->GetMaterial() != nullptr) {
                        RecordUndoForMember(*into, false);
                        into->Assign(*dragged->GetMaterial());
                        edited->SetThumbnail(nullptr);
                    }
                    RedrawEditorSwatch();
                }
            } else if (!sourceIsEditor) {
                ShowPanel(6);
                // The switch is postponed to the end of the drop, after the layout steps that
                // still work with the current editor style.
                nextEdited = dragged;
            }
        } else if (sourceIsEditor) {
            // From the editor, a target without a placed style accepts the drop just when it is a
            // dock, and the dock then shares the edited record.
            if (!target->HeldStyle() || !target->HeldStyle()->IsPlaced()) {
                if (IsDockId(targetId)) SetDockMaterial(targetId - kDockSwatchId, dragged);
            } else {
                int32_t row = 0, column = 0;
                target->GetCell(row, column);
                DravMaterialStyle* placed = OfferCopyIfInBin(dragged);
                list->AddAt(placed, row, column);
                made = true;
                RedrawEditorSwatch();
                // If the user chose a copy, the editor moves on to the copy that is now in the
                // bin.
                if (placed != dragged) nextEdited = placed;
            }
        } else if (targetIsBin) {
            // A docked style may already have a swatch in the bin, hence the question; a drag from
            // within the bin simply moves the record.
            DravMaterialStyle* placed = IsDockId(sourceId) ? OfferCopyIfInBin(dragged) : dragged;
            int32_t row = 0, column = 0;
            target->GetCell(row, column);
            list->AddAt(placed, row, column);
            made = true;
            RedrawEditorSwatch();
            // The dock follows the copy, so it shows the record that was placed in the bin.
            if (placed != dragged && IsDockId(sourceId)) SetDockMaterial(sourceId - kDockSwatchId, placed);
        } else if (IsDockId(targetId)) {
            DravMaterialStyle* given = dragged;
            // Without Alt the dock gets a copy of its own, listed off the grid, so changing it
            // leaves the bin's material alone. With Alt the dock shares the dragged style.
            if (!alt && working != nullptr) {
                given = new DravMaterialStyle(working, *dragged, dragged->GetName(), 2);
                list->AddAt(given, -1, -1);
            }
            SetDockMaterial(targetId - kDockSwatchId, given);
        }
    }

    // The question is put before the editor switches over, while the replaced style is still at
    // hand.
    if (replaced != nullptr && nextEdited != nullptr) OfferToKeepEditedMaterial(replaced);
    list->SelectOnly(target == nullptr ? source->HeldStyle() : (targetIsEditor ? nullptr : target->HeldStyle()));
    if (nextEdited != nullptr) SetEditedMaterialStyle(nextEdited);
    list->CompactLayout();
    for (int32_t panel : {7, 6, 8}) RefreshPanel(panel, 0);
    // When no branch made or placed a record, the index alone is written.
    writeIndex(toWrite, !made);
    return true;
}
