#pragma once

#include "render/ShadowMap.h"

#include <memory>
#include <vector>

class Camera;
class FragmentShader;
class LightX;
class SceneX;
class ViewRenderState;

/// Renders the shadow image of a "DIRECTIONAL" or "SPOT" light: a square depth image of
/// the state's `shadowMapSize` seen from the light, one sample per pixel, each pixel
/// holding the depth halfway between the first and second surface the light sees there
/// (0 where nothing can be shadowed) and, with transparent shadows, the first visible
/// surface's alpha. Null for other light types. `aborted` is set when the progress service
/// asked to stop (the map is then returned as far as it got). With a view camera, a
/// directional light's image covers only what the light shadows of the part the view sees.
/// Where the light's last map was kept (`ShadowMap::Keep`) and the pass would render it
/// again from the same triangles, the map takes its depths over instead.
std::unique_ptr<ShadowMap> RenderLightShadowImage(SceneX& scene, LightX& light, const ViewRenderState& state,
                                                  FragmentShader& shader, bool& aborted, Camera* view = nullptr);

/// World points whose hull holds every drawable object's box where the camera's view
/// (from its near to its far clip, at the state's size) meets it: the corners of each
/// meeting. Empty when the camera cannot project or sees no box.
std::vector<Point3> ViewedSceneRegion(SceneX& scene, const ViewRenderState& state, Camera& camera);
