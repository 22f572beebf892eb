// The vector editor's trace image: the picture behind the outlines, fitted to the drawing,
// selected and placed with the transform box like an outline, deleted, and mapped onto the
// selected vector objects as a planar material (Transfer Background).

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "foundation/SceneTime.h"
#include "managers/DravObjectManager.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "objects/Profile.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ImageSampler.h"
#include "render/MediaCache.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvBackgroundChooser.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

SceneX* CurrentScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

// The name, or the scene's next free number of it when a member holds it already.
std::string UniqueMemberName(const SceneX& scene, const char* name) {
    char unique[SceneMember::kNameSize];
    std::snprintf(unique, sizeof(unique), "%s", name);
    if (scene.FindMember(unique) != nullptr) scene.MakeUniqueName(unique);
    return unique;
}

}  // namespace

void DravSceneViewVector::SetBackgroundImage(const char* path, qvPicture* picture, bool shown, bool locked,
                                             bool fit) {
    ViewRenderState& state = GetRenderState();
    // The size comes from the image just set: none when it cannot be read.
    state.backgroundMediaWidth = state.backgroundMediaHeight = 0;
    // The trace picture is the drawing window's own: the render's background (the scene's
    // image switch and map) stays as the scene has it.
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = app != nullptr ? app->GetSceneManager() : nullptr;
    ViewRenderState* render = manager != nullptr ? &manager->GetRenderer().state : nullptr;
    if (render == nullptr) {
        DravSceneView::SetBackgroundImage(path, picture, shown, locked, fit);
    } else {
        const bool keptShown = render->useBackgroundMedia;
        const NameRef keptMap = render->backgroundImageMap;
        const auto keptWidth = render->backgroundMediaWidth, keptHeight = render->backgroundMediaHeight;
        DravSceneView::SetBackgroundImage(path, picture, shown, locked, fit);
        render->useBackgroundMedia = keptShown;
        render->backgroundImageMap = keptMap;
        render->backgroundMediaWidth = keptWidth;
        render->backgroundMediaHeight = keptHeight;
    }
    traceImageShown = shown && path != nullptr && path[0] != '\0';
    traceImageLocked = locked;
    const int32_t w = state.backgroundMediaWidth, h = state.backgroundMediaHeight;
    if (fit && w > 0 && h > 0) {
        const double aspect = double(w) / h;
        const double width = aspect >= 1.0 ? 200.0 : std::trunc(aspect * 200.0);
        const double height = aspect >= 1.0 ? std::trunc(200.0 / aspect) : 200.0;
        NodeTransform fitted("trs", "xyz");
        fitted.SetScale(Point3{width / w, height / h, 1.0});
        state.backgroundTransform = fitted;
    }
    // A locked or hidden image cannot stay the selection.
    if (!traceImageShown || traceImageLocked) traceImageSelected = false;
    RebuildSelectionBox(true);
    MarkDirty();
}

void DravSceneViewVector::EditorHitTest(const qvPoint& position) {
    HitTestOutlinesAndBox(position);
    HitTestTraceImage();
}

bool DravSceneViewVector::TraceImageUnder(const Point3& at) {
    const ViewRenderState& state = GetRenderStateConst();
    const char* path = GetBackgroundImagePath();
    if (!traceImageShown || traceImageLocked || path == nullptr || path[0] == '\0') return false;
    const double w = state.backgroundMediaWidth, h = state.backgroundMediaHeight;
    if (!(w > 0.0 && h > 0.0)) return false;
    NodeTransform placement = state.backgroundTransform;
    Matrix4 inverse;
    inverse.AssignInverse(placement.GetMatrix());
    Point3 local;
    TransformPoint3(local, inverse, Point3{at.x, at.y, placement.GetTranslate().z});
    return local.x >= -w / 2 && local.x <= w / 2 && local.y >= -h / 2 && local.y <= h / 2;
}

// After the outline and box tests: a press on a box part of the selected image keeps the
// image as the target; a Selection tool press that hits nothing else (or lies in the
// selected image) hits the image when it is shown and not locked, and selects it. A press
// that hits nothing at all deselects it.
void DravSceneViewVector::HitTestTraceImage() {
    traceImageHit = false;
    if (hitKind != 0 && hitKind != kHitInside && traceImageSelected)
        traceImageHit = true;
    else if (editorTool == kToolArrow && (traceImageSelected || (hitKind == 0 && hitOutline == nullptr)))
        traceImageHit = TraceImageUnder(pressScenePoint);
    if (traceImageHit && hitPoint == nullptr) {
        const int32_t kind = hitKind == 0 ? kHitInside : hitKind;
        ClearHit();
        hitKind = kind;
        if (!traceImageSelected) {
            ClearOutlineSelection();
            traceImageSelected = true;
            RebuildSelectionBox(true);
            boxTransformAtPress = boxTransform;
            pivotAtPress = pivot;
        }
    } else if (hitKind == 0 && !temporaryTool && traceImageSelected) {
        DeselectTraceImage();
    }
}

void DravSceneViewVector::DeselectTraceImage() {
    if (!traceImageSelected) return;
    traceImageSelected = false;
    RebuildSelectionBox(true);
}

// The box around the selected image: the image's own rectangle placed by its transform,
// the pivot at the transform's translate plus origin.
void DravSceneViewVector::FrameTraceImage() {
    ViewRenderState& state = GetRenderState();
    const double w = state.backgroundMediaWidth, h = state.backgroundMediaHeight;
    if (!(w > 0.0 && h > 0.0)) {
        traceImageSelected = false;
        return;
    }
    NodeTransform& placement = state.backgroundTransform;
    boxTransform = boxTransformAtPress = placement.GetMatrix();
    const Point3 t = placement.GetTranslate(), o = placement.GetOrigin();
    pivot = pivotAtPress = Point3{t.x + o.x, t.y + o.y, t.z + o.z};
    for (int k = 0; k < 4; ++k)
        boxCorners[k] = Point3{(k & 1) ? w / 2 : -w / 2, (k & 2) ? h / 2 : -h / 2, 0.0};
    for (int k = 0; k < 8; ++k) state.vectorFrameCorners[k] = boxCorners[k & 3];
    state.vectorFrameAnchor = pivot;
    state.vectorFrameMatrix = boxTransform;
    state.showVectorFrame = true;
}

void DravSceneViewVector::DeleteTraceImage() {
    // The chooser forgets the picture, and the view its image and placement.
    if (auto* chooser =
            toolShelf != nullptr ? dynamic_cast<qvBackgroundChooser*>(toolShelf->FindItem(25)) : nullptr)
        chooser->SetImage(nullptr, nullptr);
    SetBackgroundImage(nullptr, nullptr, traceImageShown, traceImageLocked, false);
    traceImageSelected = false;
    GetRenderState().backgroundTransform = NodeTransform("trs", "xyz");
    RebuildSelectionBox(true);
    TolbraneApp* app = GetApp();
    if (DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr)
        objects->SelectionChanged(false);
    MarkDirty();
}

bool DravSceneViewVector::GetBackgroundImageSize(int32_t& width, int32_t& height) {
    width = height = 0;
    SceneX* scene = CurrentScene();
    const char* name = GetRenderStateConst().backgroundImageMap.Name();
    ImageMap* map =
        scene != nullptr && name != nullptr && name[0] != '\0' ? scene->FindImageMap(name) : nullptr;
    MediaCache* cache = GetMediaCache();
    MediaEntry* entry = map != nullptr && cache != nullptr
                            ? cache->GetTexture(map, CurrentSceneTime(), false, false)
                            : nullptr;
    if (entry == nullptr) return false;
    if (const ImageBuffer* image = entry->GetImage(false); image != nullptr && image->GetWidth() > 0) {
        width = image->GetWidth();
        height = image->GetHeight();
    } else if (const ImageSampler* sampler = entry->GetSampler()) {
        width = sampler->GetWidth();
        height = sampler->GetHeight();
    }
    if (width > 0 && height > 0) return true;
    width = height = 0;
    return false;
}

bool DravSceneViewVector::TransferBackground() {
    SceneX* scene = CurrentScene();
    if (scene == nullptr || scene->SelectionCount() == 0 || !GetRenderStateConst().useBackgroundMedia)
        return false;
    const char* mapName = GetRenderStateConst().backgroundImageMap.Name();
    ImageMap* background = mapName != nullptr && mapName[0] != '\0' ? scene->FindImageMap(mapName) : nullptr;
    int32_t w = 0, h = 0;
    if (background == nullptr || !GetBackgroundImageSize(w, h)) return false;

    GrowArray<SceneMember*> selection;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) selection.Append(scene->GetSelected(i));
    RecordUndoForMembers(selection, true);

    // The map's placement: the image's transform with its translate in percent of the image.
    NodeTransform placement = GetRenderStateConst().backgroundTransform;
    const Point3 t = placement.GetTranslate();
    NodeTransform mapTransform = placement;
    mapTransform.SetTranslate(Point3{t.x * 100.0 / w, t.y * 100.0 / h, 0.0});
    for (SceneMember* member : selection) {
        auto* object = dynamic_cast<ObjectX*>(member);
        if (object == nullptr || object->ObjectType() != Object::kTypeX || object->ShapeProfile() == nullptr)
            continue;
        MaterialStack* stack = object->MaterialStackAt(0, true);
        MaterialStackItem* item = stack != nullptr ? stack->FirstItem() : nullptr;
        if (item == nullptr) continue;
        const MaterialX* pattern = item->GetMaterialX();
        const std::string materialName = UniqueMemberName(*scene, "Trace Material.1");
        // The scene owns the new members. The pattern's channels keep referring to the maps
        // they use (channel 0 takes the new map below), so no map is copied with them.
        auto* material = new MaterialX(*scene, materialName.c_str());
        if (pattern != nullptr) material->Assign(*pattern);
        ImageFile* file = nullptr;
        if (const ImageFile* source = background->GetImageFile())
            file = new ImageFile(*scene, UniqueMemberName(*scene, "Trace ImageFile.1").c_str(), *source);
        auto* map = new ImageMap(*scene, UniqueMemberName(*scene, "Trace ImageMap.1").c_str(), *background);
        if (file != nullptr) map->SetImageFileName(file->GetName());
        material->SetChannelMap(0, map->GetName(), 0.0, true, true);

        item->mappingStyle = kMappingPlanarZ;
        item->SetMapTransform(mapTransform);
        item->applySpread = true;
        item->tilingStyle = kTilingNone;
        item->SetApplyObjectMatrix(object->GetWorldMatrix());
        item->applyWidth = w;
        item->applyHeight = h;
        item->applyCenter = Point3{};
        object->AssignMaterial(0, material->GetName(), true);
        if (MaterialStack* first = object->MaterialStackAt(0, true))
            object->SetAppliedMaterialStackAt(0, first, true);
    }
    RefreshPanels({7, 1, 15}, 0);
    RefreshPanels({14}, 4);
    return true;
}
