/*
 * Decides which scene members a view draws, ghosts and lets the user pick, and holds the view's
 * fitting, preview picture, named views and background image. SetShownMembers stores name
 * references, and RebuildVisibleMembers turns them or the object list's layers into the render
 * lists, then copies the drawn list back to shownMembers. Each render list has a lock list beside
 * it with the same indices, so the two must be changed together. IsMemberEditable answers from
 * these lists and is right only after a rebuild. The background image is bound to both the view's
 * and the renderer's state.
 */
#include "ui/views/DravSceneView.h"

#include "ui/views/DravSceneViewTopMenu.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/ThumbnailPicture.h"
#include "ui/dialogs/InputPrompts.h"
#include "ui/panels/DravObjectListPanel.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "render/DravSceneRenderer.h"
#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvPicture.h"
#include "toolkit/qvControl.h"

#include <algorithm>
#include <cstring>
#include <string>

static constexpr int32_t kObjectListPanel = 15;

static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

// The cast is unchecked, so the lists passed here may hold only references to SceneMembers.
static SceneMember* MemberOf(const NameRef& ref) { return static_cast<SceneMember*>(ref.Value()); }

// Null members are dropped on the way in.
void DravSceneView::SetShownMembers(const std::vector<SceneMember*>& members, bool fit) {
    shownMembers.Clear();
    for (SceneMember* member : members)
        if (member != nullptr) shownMembers.Append(member->GetNameRef());
    // Must run before the profiles are gathered: it may change shownMembers, and IsMemberEditable
    // reads the lists it fills.
    RebuildVisibleMembers();
    shapeProfiles.clear();
    for (int32_t i = 0; i < shownMembers.Count(); ++i) {
        auto* extrusion = dynamic_cast<ObjectX*>(MemberOf(shownMembers[i]));
        const bool editable = extrusion != nullptr && extrusion->ObjectType() == Object::kTypeX &&
                              IsMemberEditable(extrusion);
        // Pushes an entry for each shown member, null where there is no editable extrusion, so
        // that an index into shownMembers also fits shapeProfiles.
        shapeProfiles.push_back(editable ? extrusion->ShapeProfile() : nullptr);
    }
    if (fit) FitView(false, 0, false);
    // This pick list replaces the one RebuildFromLayers may have set, and takes only Objects from
    // the members shown.
    std::vector<SceneMember*> pickList;
    for (int32_t i = 0; i < shownMembers.Count(); ++i)
        if (auto* object = dynamic_cast<Object*>(MemberOf(shownMembers[i]))) pickList.push_back(object);
    controller->SetPickList(pickList);
}

// The layer rows of the object list, depth first, that the view may show.
static bool RowQualifies(DravLayer& row, SceneMember* member, bool skipText, bool editor2D, bool includeFragments,
                         bool selectedOnly) {
    auto* object = dynamic_cast<Object*>(member);
    if (member == nullptr) return false;
    auto* null = dynamic_cast<ObjectP*>(member);
    const bool textKind = IsTextCharObject(member) || (null != nullptr && null->NullType() == ObjectP::kNullTextBlock);
    if (skipText && textKind) return false;
    // A 2D editor takes standalone objects only, and neither type P nor type C; members that are
    // not Objects are left out as well.
    if (editor2D && (object == nullptr || !object->HasStateFlags(Object::kStateStandsAlone) ||
                     object->ObjectType() == Object::kTypeP || object->ObjectType() == Object::kTypeC))
        return false;
    if (!includeFragments && object != nullptr && !object->IsActivePiece()) return false;
    if (selectedOnly && !row.IsSelected()) return false;
    return true;
}

// With no layer rows to go by, the shown members are kept as they are, without any solo or
// visibility test. With rows, the object list decides and the earlier shownMembers are not
// consulted.
void DravSceneView::RebuildVisibleMembers() {
    renderState.useMemberList = restrictToLists;
    renderState.memberList.Clear();
    renderState.memberListNoOutline.Clear();
    renderState.ghostMemberList.Clear();
    renderState.ghostMemberListNoOutline.Clear();
    auto* listPanel = dynamic_cast<DravObjectListPanel*>(OpenPanel(kObjectListPanel));
    std::vector<DravLayer*> rows;
    if (listPanel != nullptr && listPanel->LayerList() != nullptr) listPanel->LayerList()->CollectAllLayers(rows);
    if (rows.empty()) {
        for (int32_t i = 0; i < shownMembers.Count(); ++i) {
            renderState.memberList.Append(shownMembers[i]);
            auto* node = dynamic_cast<DAGNode*>(MemberOf(shownMembers[i]));
            renderState.memberListNoOutline.Append(node != nullptr && node->IsLocked(true) ? 1 : 0);
        }
    } else {
        RebuildFromLayers(rows);
    }
    // Ghosts are not copied back, so fitting the view and the shape profiles deal only with
    // members drawn in full.
    shownMembers.Clear();
    for (int32_t i = 0; i < renderState.memberList.Count(); ++i) shownMembers.Append(renderState.memberList[i]);
}

// Works in two passes, because whether a plain row is drawn, ghosted or left out depends on
// whether any visible row is solo. With visible rows A, B and C: no solo draws all three; A solo
// draws A alone; A solo with ghosting draws A and puts B and C in the ghost list.
void DravSceneView::RebuildFromLayers(const std::vector<DravLayer*>& rows) {
    struct Row {
        DAGNode* node;
        bool visible, solo, soloGhost;
        uint8_t locked;
    };
    std::vector<Row> qualifying;
    for (DravLayer* layer : rows) {
        auto* node = dynamic_cast<DAGNode*>(layer->GetMember());
        if (node == nullptr || !RowQualifies(*layer, node, skipTextObjects, renderState.vectorMode, includeFragments,
                                             selectedOnly))
            continue;
        Row row{node, false, false, false, uint8_t(node->IsLocked(true) ? 1 : 0)};
        // The editor and the scene keep separate visibility and solo flags; a view reads one set
        // or the other, never a mix.
        if (useEditorVisibility) {
            row.visible = node->IsEditorVisible(true);
            row.solo = node->IsEditorSolo(true);
            row.soloGhost = node->IsEditorSoloGhost(true);
        } else {
            row.visible = node->IsVisible(true);
            row.solo = node->IsSolo(true);
            row.soloGhost = node->IsSoloGhost(true);
        }
        qualifying.push_back(row);
    }
    bool anySolo = false, anySoloGhost = false;
    for (const Row& row : qualifying) {
        // A hidden solo row does not count, so it cannot blank out the other rows.
        if (!row.visible || !(row.solo || row.soloGhost)) continue;
        renderState.memberList.Append(row.node->GetNameRef());
        renderState.memberListNoOutline.Append(row.locked);
        anySolo = true;
        anySoloGhost = anySoloGhost || row.soloGhost;
    }
    std::vector<SceneMember*> pickList;
    for (const Row& row : qualifying) {
        // Locked rows can be drawn but not picked. This comes before the drawing tests, so the
        // pick list does not depend on solo or visibility.
        if (row.locked == 0) pickList.push_back(row.node);
        // Solo rows were dealt with in the first pass; adding them here would list them twice.
        if (row.solo || row.soloGhost || (!row.visible && !showHiddenMembers)) continue;
        if (!anySolo) {
            renderState.memberList.Append(row.node->GetNameRef());
            renderState.memberListNoOutline.Append(row.locked);
        } else if (anySoloGhost) {
            renderState.ghostMemberList.Append(row.node->GetNameRef());
            renderState.ghostMemberListNoOutline.Append(row.locked);
        }
    }
    controller->SetPickList(pickList);
}

// A member is editable when it is in one of the render lists, is not locked there, and is visible
// along with its parents. Outside vector mode an object must also have some opacity.
bool DravSceneView::IsMemberEditable(SceneMember* member) {
    if (member == nullptr) return false;
    // Stops at the first match and reports it through found, so that "not in the list" and "in it
    // but unlocked" can be told apart. An index past the end of the lock list counts as unlocked.
    auto lockedIn = [member](const NameRefArray& list, const GrowArray<uint8_t>& locks, bool& found) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            if (MemberOf(list[i]) != member) continue;
            found = true;
            return i < locks.Count() && locks[i] != 0;
        }
        return false;
    };
    bool found = false;
    bool locked = lockedIn(renderState.memberList, renderState.memberListNoOutline, found);
    // The ghost list is searched only when the main list does not hold the member.
    if (!found) locked = lockedIn(renderState.ghostMemberList, renderState.ghostMemberListNoOutline, found);
    if (!found || locked) return false;
    auto* node = dynamic_cast<DAGNode*>(member);
    if (node == nullptr || !node->IsVisibleWithParents()) return false;
    if (renderState.vectorMode) return true;
    auto* object = dynamic_cast<Object*>(member);
    return object == nullptr || object->Opacity() > 0.0;
}

bool DravSceneView::IsMemberLocked(SceneMember* member) {
    auto* node = dynamic_cast<DAGNode*>(member);
    return node != nullptr && node->IsLocked(true);
}

// Empties the lists along with everything indexed by or built from them, so no profile or pick
// entry outlasts its member's place in the view.
void DravSceneView::ReleaseMemberLists() {
    shownMembers.Clear();
    shapeProfiles.clear();
    controller->ClearPickList();
    renderState.memberList.Clear();
    renderState.memberListNoOutline.Clear();
    renderState.ghostMemberList.Clear();
    renderState.ghostMemberListNoOutline.Clear();
}

// Goes further than ReleaseMemberLists: it also ends the preview, turns off this view's background
// and asks for a redraw.
void DravSceneView::ClearMemberLists() {
    previewShown = false;
    ReleaseMemberLists();
    renderState.useBackgroundMedia = false;
    MarkDirty();
}

// Whether an object is one of the nulls that hold no picture of their own: the scene's
// top-level nulls and the text-block nulls.
static bool IsFramelessNull(Object& object) {
    auto* null = dynamic_cast<ObjectP*>(&object);
    if (null == nullptr || (null->PrimitiveType() != PrimitiveType::Null && null->PrimitiveType() != PrimitiveType::GroupNull))
        return false;
    return Object::IsTopLevelObject(&object) || null->NullType() == ObjectP::kNullTextBlock;
}

// Null unless the member is an extrusion whose face is a text profile.
static TextBlock* TextBlockOf(SceneMember* member) {
    auto* extrusion = dynamic_cast<ObjectX*>(member);
    auto* face = extrusion != nullptr ? dynamic_cast<ProfileT*>(extrusion->FaceProfile()) : nullptr;
    return face != nullptr ? face->TextBlock() : nullptr;
}

// Gathers the shown members with their descendants, drops nulls without a picture of their own,
// and frames the rest. The second argument is ignored.
void DravSceneView::FitView(bool onlySelected, int32_t, bool textFlagRequest) {
    std::vector<DAGNode*> candidates;
    for (int32_t i = 0; i < shownMembers.Count(); ++i) {
        auto* node = dynamic_cast<DAGNode*>(MemberOf(shownMembers[i]));
        if (node == nullptr || (onlySelected && !node->IsSelected())) continue;
        candidates.push_back(node);
        // Descendants of a selected member are framed with it even when they are not selected
        // themselves.
        NameRefArray descendants{10};
        node->CollectDescendants(descendants, false);
        for (int32_t d = 0; d < descendants.Count(); ++d)
            if (auto* child = dynamic_cast<DAGNode*>(MemberOf(descendants[d]))) candidates.push_back(child);
    }
    // A lone candidate counts as single whatever its type. Several do only if their objects are
    // all characters of one text block, apart from the nulls dropped below.
    bool single = candidates.size() == 1;
    if (!single) {
        single = true;
        TextBlock* block = nullptr;
        bool blockSeen = false;
        // Runs backwards so that erasing an entry does not shift those still to be visited.
        for (size_t i = candidates.size(); i-- > 0;) {
            auto* object = dynamic_cast<Object*>(candidates[i]);
            if (object == nullptr) continue;
            if (object->ObjectType() == Object::kTypeP) {
                if (IsFramelessNull(*object))
                    candidates.erase(candidates.begin() + std::ptrdiff_t(i));
                else
                    single = false;
            } else if (object->ObjectType() == Object::kTypeX && IsTextCharObject(object)) {
                TextBlock* own = TextBlockOf(object);
                // Three characters of one block, with that block's null, leave single true; a
                // character from a second block makes it false.
                if (blockSeen && own != block) single = false;
                block = own;
                blockSeen = true;
            } else {
                single = false;
            }
        }
    }
    // Without a request or autoFit, the earlier choice stays and is used for the framing below.
    if (textFlagRequest || autoFit) fitTextBlock = single;
    Camera* camera = controller->GetCamera();
    if (camera == nullptr || candidates.empty()) return;
    camera->FrameObjects(candidates, 0.1, fitTextBlock, renderState.vectorMode);
}

void DravSceneView::SetPreviewPicture(qvPicture* picture, int32_t borderX, int32_t borderY) {
    // The one-argument form sets both borders to zero, so they are set after it. Negative borders
    // become 0.
    SetPreviewPicture(picture);
    previewBorderX = std::max(borderX, 0);
    previewBorderY = std::max(borderY, 0);
}

// The view takes ownership of the picture.
void DravSceneView::SetPreviewPicture(qvPicture* picture) {
    previewBorderX = previewBorderY = 0;
    const bool hadOne = previewPicture != nullptr;
    // Resetting to the picture already held would delete it and leave the pointer dangling.
    if (picture != previewPicture.get()) previewPicture.reset(picture);
    if (hadOne || picture != nullptr) MarkDirty();
}

void DravSceneView::NotifyHeaderChanged() {
    if (topMenu != nullptr && toolShelf != nullptr) toolShelf->NotifyParentOfChange();
}

// False when there is no camera manager, when the prompt is cancelled or left empty, or when the
// user keeps the existing view.
bool DravSceneView::SaveNamedView() {
    TolbraneApp* app = GetApp();
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    if (cameras == nullptr) return false;
    char name[256] = {};
    auto* owner = dynamic_cast<qvTabbedWindow*>(GetTopWindow());
    // The limit of 255 characters leaves room in the buffer for the closing zero.
    if (!AskForText(owner, "", "Enter View Name:", 255, "My View", name) || name[0] == '\0') return false;
    if (cameras->FindView(name) != nullptr) {
        if (ShowAlert(this, "\rThat name is in use. Do you want to replace this view?", "Yes", "No", nullptr, 0, "") != 1)
            return false;
        // The old view goes first, so that the name is free for the new one.
        cameras->DeleteView(name);
    }
    cameras->SaveCurrentView(name, FindCamera());
    return true;
}

// The background image of the view's camera lives in an image map named after the camera.
static std::string BackgroundMapName(const ByteString& cameraName) { return std::string(cameraName.CStr()) + "_BKGDIMG"; }

// Both the view's state and the renderer's refer to the map; its media's size comes from
// the media cache at the current time.
static void BindBackgroundMap(ImageMap& map, ViewRenderState& own) {
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    ViewRenderState* shared = manager != nullptr ? &manager->GetRenderer().state : nullptr;
    map.SetAlwaysSaved(true);
    own.backgroundImageMap.Assign(map.GetNameRef());
    if (shared != nullptr) shared->backgroundImageMap.Assign(map.GetNameRef());
    int32_t width = 0, height = 0;
    map.GetMediaSize(width, height, true);
    // Without a usable size the map stays bound and both states keep the width and height they
    // had.
    if (width <= 0 || height <= 0) return;
    for (ViewRenderState* state : {&own, shared}) {
        if (state == nullptr) continue;
        state->backgroundMediaWidth = width;
        state->backgroundMediaHeight = height;
    }
}

// Handles three cases: the same path again keeps the map, a new path replaces it, and an empty
// path removes it. The last two arguments are ignored.
void DravSceneView::SetBackgroundImage(const char* path, qvPicture* picture, bool shown, bool, bool) {
    const bool empty = path == nullptr || path[0] == '\0';
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    ViewRenderState* shared = manager != nullptr ? &manager->GetRenderer().state : nullptr;
    // The flag is set in both states before the scene is looked up, so it takes effect even
    // without one.
    renderState.useBackgroundMedia = shown;
    if (shared != nullptr) shared->useBackgroundMedia = shown;
    SceneX* scene = WorkingScene();
    if (scene == nullptr) return;
    // A camera called Front gives the map name Front_BKGDIMG, so each camera name has its own
    // background.
    const std::string name = BackgroundMapName(cameraName);
    ImageMap* map = scene->FindImageMap(name.c_str());
    // The same image again only needs binding; the picture passed in is not used in that case.
    if (map != nullptr && !empty && map->GetImagePath() != nullptr && std::strcmp(map->GetImagePath(), path) == 0) {
        BindBackgroundMap(*map, renderState);
        return;
    }
    // Both states let go of the map before it is deleted.
    renderState.backgroundImageMap.Release();
    if (shared != nullptr) shared->backgroundImageMap.Release();
    if (map != nullptr) {
        // The image file may serve other maps: it is only no longer kept for this one.
        if (ImageFile* file = map->GetImageFile()) file->SetAlwaysSaved(false);
        delete map;  // leaves the scene with it
    }
    if (empty) return;
    map = new ImageMap(*scene, name.c_str());  // the scene owns it
    map->SetImagePath(path);
    if (picture != nullptr) map->SetThumbnail(ThumbnailOfPicture(picture).get());
    map->holdFirstFrame = map->holdLastFrame = true;
    map->loop = false;
    // The file comes from the path set above, so it can be marked only now. Replacing the map
    // lifts this mark again.
    if (ImageFile* file = map->GetImageFile()) file->SetAlwaysSaved(true);
    BindBackgroundMap(*map, renderState);
}

// Looks the map up by the current camera name on each call, so a change of camera changes the
// answer. Null when there is no scene or no such map.
const char* DravSceneView::GetBackgroundImagePath() {
    SceneX* scene = WorkingScene();
    ImageMap* map = scene != nullptr ? scene->FindImageMap(BackgroundMapName(cameraName).c_str()) : nullptr;
    return map != nullptr ? map->GetImagePath() : nullptr;
}
