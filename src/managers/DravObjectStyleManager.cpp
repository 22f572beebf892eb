/*
 * Keeps the list of object style swatches, saves and loads it as a library file, and carries
 * swatches from a drag onto other cells or onto objects in a view. A library is a scene of members
 * plus placed records that tie styles to cells, and librarySceneTemp holds that scene only while a
 * write or a read is running. Reading fills a separate list and scene, merges the scene into the
 * working one, then rebuilds each swatch against the working scene by name. Drops on objects go
 * through a pick at the drop point and end in a style assigned by member name.
 */
#include "managers/DravObjectStyleManager.h"

#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/swatches/SwatchLibrary.h"
#include "managers/internal/SwatchPanels.h"
#include "managers/DravObjectManager.h"
#include "app/DravSceneManager.h"
#include "ui/controls/DravSwatchControl.h"
#include "render/ViewRenderState.h"
#include "extrude/ObjectX.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectXStyle.h"
#include "scene/SceneMerge.h"
#include "scene/Camera.h"
#include "scene/MemberNames.h"
#include "objects/ScenePicking.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvDragCtl.h"
#include "foundation/AttentionMessage.h"
#include "foundation/qvPoint.h"
#include "foundation/qvRect.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

using managers::detail::RefreshPanel;

// The table is built on the first call and then shared by every instance, so the "begin" entry
// belongs to the class rather than to one manager.
static NameTable& ObjectStyleManagerCommandTable() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* DravObjectStyleManager::CommandTable() const { return &ObjectStyleManagerCommandTable(); }

struct ObjectStyleManagerCommands {
    // The cast is unchecked, so this handler may only be registered for a DravObjectStyleManager.
    // It reads into the manager's librarySceneTemp and pending, which makes it useful only while
    // ReadLibrary has that scene in place. The lambda decides which concrete style type the
    // generic reader creates.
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

// Writes the scene block before the placed records. The records are written even if the scene
// block failed, and either failure gives -1. With no temporary scene only the records go out.
int DravObjectStyleManager::WriteBody(CommandIO& stream) {
    const int scene = librarySceneTemp != nullptr ? librarySceneTemp->WriteBlock(stream) : 0;
    const int records = WritePlacedRecords(stream, *list);
    return scene != 0 || records != 0 ? -1 : 0;
}

// Clones each swatch's styled object into a temporary scene, which must stay in librarySceneTemp
// until the commands are written because WriteBody takes it from there.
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

// Chooses how the merge treats a name already in use. Styles and materials each ask the user once
// per load: zero means not asked yet, and the stored answer serves later clashes of that kind, so
// three clashing materials bring up one question. Profiles are replaced without asking, and other
// kinds or a null incoming member are renamed.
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
    // A usable library needs both swatches and object style members. The loaded list is released
    // before the scene it was read with, here and at the end of the function.
    if (loaded->Count() == 0 || librarySceneTemp->ObjectStyleCount() == 0) {
        loaded.reset();
        librarySceneTemp.reset();
        return -1;
    }
    // The old swatches and their files go only now, once the file has proved to contain styles.
    if (replaceAll) DeleteStyles(false, true);

    // Clears the answers of an earlier load so that this one asks again.
    styleAnswer = materialAnswer = 0;
    working->MergeScene(*librarySceneTemp,
                        [this](SceneMember* existing, SceneMember* incoming) {
                            return ResolveStyleNameClash(existing, incoming);
                        },
                        nullptr, false);
    // Taken after any deletion and before the first insertion, so that all incoming rows shift by
    // the same amount. With 4 rows present, a swatch stored at row 1, column 2 lands at row 5,
    // column 2.
    const int32_t rowsBefore = list->RowCount();
    for (int32_t i = 0; i < librarySceneTemp->ObjectStyleCount(); ++i) {
        const char* name = librarySceneTemp->MemberAt(kKindObjectStyle, i)->GetName();
        SceneMember* member = working->FindMember(name);
        DravStyle* incoming = loaded->FindByName(name);
        if (member == nullptr || incoming == nullptr) continue;
        int32_t row = static_cast<int16_t>(incoming->GetRow() + rowsBefore), column = incoming->GetColumn();
        // A swatch of the same name keeps its place if the user chose to ignore clashes. Otherwise
        // the new one takes over its cell, which is read before the old swatch leaves the list.
        if (DravStyle* old = list->FindByName(name)) {
            if (styleAnswer == kMergeIgnore) continue;
            row = old->GetRow(), column = old->GetColumn();
            list->Remove(old);
        }
        // Built anew on the working scene, because the loaded swatch and its temporary scene are
        // dropped below.
        list->AddAt(new DravObjectStyle(working, *incoming, name, 1), row, column);
    }
    loaded.reset();
    librarySceneTemp.reset();
    return 0;
}

DravObjectStyle* DravObjectStyleManager::FindStyle(const char* name) const {
    return static_cast<DravObjectStyle*>(list->FindByName(name));
}

// Removes all swatches or just the selected ones. With deleteFiles it also deletes their files,
// closes the gaps in the layout and rewrites the index; without it those steps are left out.
void DravObjectStyleManager::DeleteStyles(bool selectedOnly, bool deleteFiles) {
    DravSceneManager* sceneManager = CurrentSceneManager();
    // Walks backwards so that a removal does not shift the entries still to be visited.
    for (int32_t i = list->Count() - 1; i >= 0; --i) {
        DravStyle* style = list->At(i);
        if (style == nullptr) break;
        if (selectedOnly && style->GetSelectState() == 0) continue;
        if (deleteFiles && sceneManager != nullptr) sceneManager->DeleteObjectStyleSwatchFile(*style);
        list->Remove(style);
    }
    if (SceneX* working = sceneManager != nullptr ? sceneManager->GetScene() : nullptr) {
        // Runs whenever there is a working scene, even if no swatch matched, so a call always
        // costs the user the undo history.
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

// Handles three kinds of drop: onto a filled cell reorders the list, onto an empty cell moves or
// copies the swatch, and outside the swatches applies its style to objects. False means that the
// drop was not handled, as when either control has a drag kind other than 3.
bool DravObjectStyleManager::HandleSwatchDrop(DravSwatchControl* source, DravSwatchControl* target, bool alt) {
    if (source == nullptr || source->GetDragKind() != 3) return false;
    if (target != nullptr && target->GetDragKind() != 3) return false;
    DravSceneManager* sceneManager = GetApp() != nullptr ? GetApp()->GetSceneManager() : nullptr;
    auto* dragged = static_cast<DravObjectStyle*>(CurrentDragData);
    // Shared ending for drops that got this far. Only a fresh copy is passed as created; a move, a
    // reorder or an apply passes null, which turns on the second argument of the index write.
    auto finish = [&](DravStyle* created) {
        list->CompactLayout();
        RefreshPanel(5, 0);
        RefreshPanel(1, 1);
        if (sceneManager != nullptr) sceneManager->WriteObjectStyleSwatchIndex(created, created == nullptr);
        return true;
    };

    if (DravStyle* shown = target != nullptr ? target->HeldStyle() : nullptr; shown != nullptr) {
        if (dragged == nullptr || dragged->GetRow() == shown->GetRow()) return true;
        // If the list refuses the insertion, control falls through to the placing code below.
        if (list->InsertBefore(dragged, shown)) return finish(nullptr);
    }
    if (dragged == nullptr) return false;
    DravStyle* created = nullptr;
    if (target != nullptr) {
        if (!(target == source && target->HeldStyle() == dragged)) {
            DravObjectStyle* placed = dragged;
            // Copy or move depends on Alt when the drag began, while the alt parameter matters
            // only when applying to objects.
            if (source->WasAltAtPress()) {
                placed = list->DuplicateObjectStyle(*dragged, false);
                created = placed;
            }
            int32_t row = 0, column = 0;
            target->GetCell(row, column);
            list->AddAt(placed, row, column);
            RefreshPanel(5, 0);
        }
        list->SelectOnly(target->HeldStyle());
    } else {
        DravObjectManager* objects = GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr;
        if (ObjectXStyle* styled = dragged->GetStyledObject(); styled != nullptr && objects != nullptr)
            objects->ApplyObjectStyle(styled, alt);
        list->DeselectAll();
    }
    return finish(created);
}

// The object under a drop point of a view (y down), or null.
static Object* ObjectAtDropPoint(ViewRenderState* state, const qvRect& rect, const qvPoint& point, Camera* camera,
                                 const NameRefArray* candidates) {
    if (camera == nullptr) return nullptr;
    PickViewState pick;
    // Without a view state the rectangle itself gives the output size, and the other pick settings
    // keep their defaults.
    pick.outputWidth = state != nullptr ? state->outputWidth : rect.GetWidth();
    pick.outputHeight = state != nullptr ? state->outputHeight : rect.GetHeight();
    if (state != nullptr) {
        pick.pixelAspect = state->pixelAspect;
        pick.useOwnList = state->useMemberList;
        pick.objectList = &state->memberList;
    }
    // The pick counts y upwards from the bottom row, so the point is flipped: at height 100, y 0
    // becomes 99 and y 99 becomes 0.
    const int32_t height = rect.GetHeight();
    return PickObjectAt(pick, *camera, rect.GetWidth(), height, point.x, height - point.y - 1, FitAspect::No,
                        candidates);
}

// The caller's camera wins, then the working scene's "dflt_cam". The result can still be null,
// which ObjectAtDropPoint treats as no hit.
static Camera* DropCamera(Camera* camera) {
    if (camera != nullptr) return camera;
    SceneX* working = GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr
                          ? GetApp()->GetSceneManager()->GetScene()
                          : nullptr;
    return working != nullptr ? working->FindCamera<Camera>("dflt_cam") : nullptr;
}

bool DravObjectStyleManager::ApplyToSelectionAtPoint(ViewRenderState* state, DravObjectStyle* style,
                                                     const qvRect& rect, const qvPoint& point, bool alt,
                                                     Camera* camera, const NameRefArray* candidates) {
    if (style == nullptr) return false;
    if (state != nullptr) {
        Object* hit = ObjectAtDropPoint(state, rect, point, DropCamera(camera), candidates);
        // Only a hit on an unselected object refuses the drop. Empty space still applies the style
        // to the selection, and without a view state no test is made.
        if (hit != nullptr && !hit->IsSelected()) return false;
    }
    DravObjectManager* objects = GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr;
    ObjectXStyle* styled = style->GetStyledObject();
    if (styled == nullptr || objects == nullptr) return false;
    objects->SelectionChanged(false);
    return objects->ApplyObjectStyle(styled, alt);
}

// Styles the single object under the point, whether or not it is selected. Only extruded objects
// qualify: lathe objects are refused with a message, noodles and everything else silently.
bool DravObjectStyleManager::ApplyToObjectAtPoint(ViewRenderState* state, DravObjectStyle* style, const qvRect& rect,
                                                  const qvPoint& point, bool alt, Camera* camera,
                                                  const NameRefArray* candidates) {
    SceneX* working = GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr
                          ? GetApp()->GetSceneManager()->GetScene()
                          : nullptr;
    if (style == nullptr || working == nullptr || style->GetStyledObject() == nullptr) return false;
    Object* hit = ObjectAtDropPoint(state, rect, point, DropCamera(camera), candidates);
    auto* extruded = dynamic_cast<ObjectX*>(hit);
    if (extruded == nullptr) return false;
    if (extruded->IsLathe()) {
        ShowAttentionMessage(
            "\rObject Styles cannot be applied to Lathe Objects. Only materials can be applied to Lathe Objects.");
        return false;
    }
    if (extruded->IsNoodle()) return false;
    ObjectXStyle* styled = style->GetStyledObject();
    // The object refers to its style by name, so the style must first exist in the working scene.
    auto* member = dynamic_cast<ObjectXStyle*>(working->FindOrCopyMember(*styled, styled->GetName()));
    if (member == nullptr) return false;
    // Recorded before SetStyle, so that undo restores the previous style.
    RecordUndoForMember(*extruded, false);
    // Without Alt the object gets its own copy under a unique name, separate from the swatch's
    // style. With Alt it uses the found member itself and shares it with other users of that name.
    if (!alt) {
        char name[SceneMember::kNameSize];
        MakeUniqueMemberName(*working, member->GetName(), name, nullptr);
        member = new ObjectXStyle(*working, name, *member);  // the scene owns the copy
    }
    extruded->SetStyle(member->GetName());
    return true;
}
