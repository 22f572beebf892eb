#include "render/SoftwareRenderer.h"

#include "render/FragmentShader.h"
#include "render/HemisphereOcclusion.h"
#include "render/ImageBuffer.h"
#include "render/RenderFrameSource.h"
#include "render/ScreenTileGrid.h"
#include "render/ShadowImages.h"
#include "render/TileRenderer.h"
#include "render/ViewRenderState.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "objects/OutputPort.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "mesh/KdTree.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// The objects a pass works on: the state's member list when it has one, else every
// object; kept when they count under the fragment state, are not nulls and are drawable.
static std::vector<int32_t> CandidateObjects(SceneX& scene, const ViewRenderState& state) {
    std::vector<int32_t> indices;
    auto consider = [&](int32_t index) {
        Object* object = scene.GetObject(index);
        if (object == nullptr || !object->IsActivePiece() || IsNullObject(object) || !object->IsDrawable()) return;
        indices.push_back(index);
    };
    if (!state.memberList.IsEmpty()) {
        for (int32_t i = 0; i < state.memberList.Count(); ++i) {
            const int32_t index = scene.IndexOfObject(state.memberList[i].Name());
            if (index >= 0) consider(index);
        }
    } else {
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) consider(i);
    }
    return indices;
}

int PrepareVisibleObjects(SceneX& scene, const ViewRenderState& state, bool forceTree, FragmentShader& shader) {
    scene.DropKdTree();
    const std::vector<int32_t> indices = CandidateObjects(scene, state);
    for (const int32_t index : indices) {
        Object* object = scene.GetObject(index);
        if (object->RayTree() != nullptr && !object->RayTreeWorldMatrix().Equals(object->GetWorldMatrix()))
            object->DropKdTree();
    }
    bool needTree = forceTree || ShadowSettings().rayTraceShadows || state.occlusionMode != 1 || state.renderMode == 3;
    for (size_t k = 0; k < indices.size() && !needTree; ++k) needTree = shader.NeedsRayTracing(*scene.GetObject(indices[k]));
    if (!needTree) return 0;

    std::vector<int32_t> traced;
    for (const int32_t index : indices) {
        Object* object = scene.GetObject(index);
        if (!(object->Opacity() > 0.0)) continue;
        // Bounds first: computing them later would drop the tree again.
        BoundingBox box;
        object->BoundsAtQuality(box, DAGNode::kModeRender);
        if (object->RayTree() == nullptr) object->PrepareForRayCasting();
        traced.push_back(index);
        if (ReportProgress(0, 0) != 0) return -1;
    }
    scene.RebuildKdTree(traced);
    return 0;
}

Camera* FindRenderCamera(SceneX& scene, const ViewRenderState& state) {
    Camera* camera = scene.FindCamera(state.cameraName.CStr());
    return camera != nullptr ? camera : scene.GetCamera(0);
}

int SoftwareRenderTiles(RenderTarget& target, SceneX& scene, const ViewRenderState& state, FragmentShader& shader,
                        Camera& camera) {
    RayCounters().Reset();

    ScreenTileGrid grid;
    grid.bandCount = PassBandCount(scene, state);
    PointerArray projected{10};
    if (!BuildScreenTiles(grid, scene, state, camera, false, shader, &projected)) return -1;
    shader.PrepareObjects(reinterpret_cast<Object* const*>(projected.Data()), projected.Count());
    // Ports report themselves up to date while the tiles read the objects' values.
    struct FreezeGuard {
        bool saved = PortFreezeFlag;
        FreezeGuard() { PortFreezeFlag = true; }
        ~FreezeGuard() { PortFreezeFlag = saved; }
    } freeze;
    SampleHemisphereOcclusion(0, 0.0, nullptr, Point3{}, Point3{}, -1);

    const std::vector<int32_t> indices = CandidateObjects(scene, state);
    for (const int32_t index : indices) {
        Object* object = scene.GetObject(index);
        if (!(object->Opacity() > 0.0)) continue;
        ComputeVertexOcclusion(state.occlusionMode == 2, *object, state.occlusionRayCount, state.occlusionDistance);
        if (ReportProgress(0, 0) != 0) return -1;
    }

    const Point3 eye = camera.GetWorldMatrix().Translation();
    TileShadingContext context;
    do {
        for (int32_t i = 0; i < grid.TileCount(); ++i) {
            if (RenderTile(grid, i, target, scene, state, shader, eye, context) != 0) return -1;
        }
    } while (BucketNextBand(grid, scene, state, shader));
    return 0;
}

int SoftwareRenderScene(RenderTarget& target, SceneX& scene, const ViewRenderState& state, FragmentShader& shader,
                        RenderFrameSource* frames) {
    SetProgressStatus(0, 0);
    // Resolved before the shadow maps add their light cameras to the scene.
    Camera* camera = FindRenderCamera(scene, state);
    if (camera == nullptr || target.pixels == nullptr || target.width <= 0 || target.height <= 0) return -1;
    int result = PrepareVisibleObjects(scene, state, false, shader);
    if (result == 0 && ReportProgress(0, 0) != 0) result = -1;

    // The lights keep their world matrices for the frame's shading, however it ends.
    struct FrameLights {
        SceneX& scene;
        std::vector<LightX*> lights;
        ~FrameLights() {
            scene.EndFrameLights();
            for (LightX* light : lights) light->EndFrame();
        }
    } frameLights{scene, {}};
    std::vector<std::unique_ptr<ShadowMap>> maps;
    std::vector<LightX*> mapLights;
    // Declared after the maps, so the lights let go of them before they are freed.
    std::vector<AttachedShadowImage> attached;
    for (int32_t i = 0; result == 0 && i < scene.LightCount(); ++i) {
        Light* member = scene.GetLight(i);
        LightX* light = member != nullptr ? member->AsLightX() : nullptr;
        if (light == nullptr || !light->IsVisibleWithParents()) continue;
        frameLights.lights.push_back(light);
        light->UpdateLightDirection();
        light->BeginFrame();
        light->SetShadowImage(nullptr);
        if (!ShadowSettings().rayTraceShadows && state.renderShadows && light->CastsShadow()) {
            bool aborted = false;
            std::unique_ptr<ShadowMap> map = RenderLightShadowImage(scene, *light, state, shader, aborted, camera);
            if (aborted) result = -1;
            // The tiles' lookups read the map's summary alone; a scene of many faces gives
            // the pixels back at once for the tiles' own memory.
            if (map != nullptr && !aborted) map->ReleasePixels(map->RenderedInBands());
            if (map != nullptr) {
                maps.push_back(std::move(map));
                mapLights.push_back(light);
                attached.emplace_back(*light, maps.back().get());
            }
        }
        if (result == 0 && ReportProgress(0, 0) != 0) result = -1;
    }

    if (result == 0) {
        // The tiles' shading walks the lights resolved above instead of the scene's list.
        scene.BeginFrameLights(frameLights.lights);
        if (frames != nullptr) frames->GoToFrame(frames->GetCurrentFrame());
        result = SoftwareRenderTiles(target, scene, state, shader, *camera) == 0 ? 0 : -1;
    }
    attached.clear();
    // The next frame's pass of each light takes its map's depths over when it would render
    // the same (an animation's steady frames).
    for (size_t k = 0; k < maps.size(); ++k) ShadowMap::Keep(*mapLights[k], std::move(maps[k]));

    if (result == 0 && state.antiAliasSoftness > 0.0) {
        // The softening blur works on straight colour.
        ImageBuffer soft(target.width, target.height, kPixelFloat, target.pixels);
        soft.Unpremultiply();
        soft.Blur(static_cast<float>(state.antiAliasSoftness), nullptr);
        soft.Premultiply();
        std::memcpy(target.pixels, soft.PixelData(), static_cast<size_t>(target.width) * target.height * 16u);
    }
    return result;
}
