#pragma once

#include "foundation/FloatColor.h"

#include <cstdint>
#include <optional>
#include <vector>

class Camera;
class LightX;
class Object;
class SceneX;
class ViewRenderState;

/// Draws one view of the scene into the current context through the camera the state names:
/// clear, camera, lights, the object passes (depth-first, opaque nearest first, transparent
/// farthest first). Writes the camera's translation into the state's `eyePosition`.
/// 0 drawn; -1 no camera of that name (nothing drawn, no state changed).
int DrawSceneGL(SceneX& scene, ViewRenderState& state);
int DrawScenePass(SceneX& scene, ViewRenderState& state);

/// Loads the projection (jittered by the state's `jitterX`, `jitterY` pixels) and the
/// modelview matrix of the camera; hands both to the camera for its frustum planes.
bool SetUpViewCamera(SceneX& scene, ViewRenderState& state, Camera& camera);

/// Clears the frame to the state's clear colour and sets the start state of a view.
void BeginViewDraw(SceneX& scene, ViewRenderState& state);

/// Sets OpenGL light `index` from the scene light (switched off when there is none, it is
/// hidden or ambient, or the state draws outlines only).
void SetUpSceneLight(LightX* light, int index, SceneX& scene, const ViewRenderState& state);

/// The fixed-function spot exponent of a cone (inner and outer half-angles in degrees):
/// ln 0.9 / ln cos((inner + outer) / 2), within 0..128.
double SpotExponent(double innerDegrees, double outerDegrees);

/// The three pass lists over the drawn objects (indices): depth-first and opaque sorted
/// nearest first, transparent farthest first, objects at equal distance keeping their drawn
/// order (the transparent list: reverse drawn order).
void SortObjectsForPasses(const std::vector<Object*>& drawn, std::vector<int32_t>& depthFirst,
                          std::vector<int32_t>& opaque, std::vector<int32_t>& transparent, SceneX& scene,
                          const ViewRenderState& state);
