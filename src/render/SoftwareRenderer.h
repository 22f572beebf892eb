#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class Camera;
class FragmentShader;
class RenderFrameSource;
class SceneX;
class ViewRenderState;
struct RenderTarget;

/// The software renderer's final-quality frame: makes the visible objects ready (and the
/// scene's kd-tree when rays will be cast), renders a shadow image for every visible
/// shadow-casting light, projects, rasterises and shades the camera's view into the
/// target (cleared by the caller), then softens it when asked. 0 when the frame was
/// rendered; -1 when aborted through the progress service, or when there was nothing to
/// render (no camera, no size). frames may be null.
int SoftwareRenderScene(RenderTarget& target, SceneX& scene, const ViewRenderState& state, FragmentShader& shader,
                        RenderFrameSource* frames);

/// The camera a render looks through: the one the state names, else the scene's first
/// camera; null when the scene has none.
Camera* FindRenderCamera(SceneX& scene, const ViewRenderState& state);

/// One camera pass through the camera: projection, per-vertex occlusion, tiles. 0 or -1.
int SoftwareRenderTiles(RenderTarget& target, SceneX& scene, const ViewRenderState& state, FragmentShader& shader,
                        Camera& camera);

/// Drops the scene's kd-tree and the trees of moved objects, and builds the scene's tree
/// again when anything will cast rays (forceTree, ray-traced shadows, occlusion, a
/// material that needs rays). 0 or -1 when aborted.
int PrepareVisibleObjects(SceneX& scene, const ViewRenderState& state, bool forceTree, FragmentShader& shader);
