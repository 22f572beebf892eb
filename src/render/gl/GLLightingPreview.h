#pragma once

class Camera;
class LightX;
class SceneX;
class ViewRenderState;

/// The lights panel's preview: a grey ball lit by the scene's lights, seen through the camera,
/// with an icon per light (the edited one highlighted). Draws into the current context; 0.
int DrawLightingPreview(SceneX& scene, ViewRenderState& state, Camera& camera, LightX* editedLight);

/// The display lists of the light icon, its box and the preview sphere (from the built-in
/// scene's "lightIcon" and "sphere"); empty lists where the object is missing.
void BuildLightIconLists();
/// Deletes the three lists; the next preview builds them again.
void DeleteLightIconLists();

/// Sets OpenGL light `index` from a light of the preview (none for an ambient light).
void SetUpPreviewLight(LightX& light, int index);
/// A light of the preview: its lighting (asIcon false) or its icon (asIcon true).
void DrawPreviewLight(const ViewRenderState& state, LightX& light, int index, bool asIcon, bool selected);
