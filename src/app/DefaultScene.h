#pragma once

#include <cstdint>
#include <memory>

class Camera;
class ObjectP;
class SceneX;

/// The content the system makes by itself: camera view and lens presets, the standard
/// light rig, the template of a new scene, the small preview scenes and access to the
/// built-in bevel scene (`BuiltinBevelScene`). Angles are degrees, lengths scene units.

/// The highest view preset (0 front ... 10 the close view used for lighting).
inline constexpr int32_t kLastCameraPreset = 10;
/// The highest lens preset (0 orthographic, 1 to 6 perspective lenses of 12 to 1000).
inline constexpr int32_t kLastLensPreset = 6;
/// Light rig variants: the full rig of seven lights, or the short one of three.
inline constexpr int32_t kLightRigFull = 0;
inline constexpr int32_t kLightRigShort = 1;

/// Aims the camera by a view preset: "target" at the origin, the preset's "eye",
/// "distance" and tumbles, "roll" 0. With `frame` (not for preset 10) the camera then
/// frames all objects (`frameAll`) or the selection, with margin 0.1 and the two framing
/// flags. Nothing for a null camera or a preset outside 0 .. 10.
void SetCameraPreset(Camera* camera, int32_t preset, bool frameAll, bool boxesInWorld, bool useDisplayBounds,
                     bool frame);
/// Sets the lens preset's projection, film width and focal length, and the preset number
/// as the lens type. Nothing for a null camera or a preset outside 0 .. 6.
void SetCameraLensPreset(Camera* camera, int32_t preset);
/// The focal length of a lens preset in millimetres; 0 for the orthographic one and for a
/// number outside 0 .. 6.
double LensPresetFocalLength(int32_t preset);
/// A lens text: "#" and a focal length gives a perspective camera of film width 35 with
/// that lens and the whole text as lens type; any other text applies the lens preset of
/// its leading number (0 without one). Nothing for a null camera or text.
void SetCameraLensFromString(Camera* camera, const char* text);
/// Whether the camera's focal length was set apart from its lens type: a perspective lens
/// preset whose projection and film width the camera has, with another focal length (a new
/// scene's main camera is set by its field of view). Applying the lens type again would move
/// what the camera frames.
bool CameraFocalLengthSetApart(const Camera& camera);

/// Creates "Ambient", "Light 1", "Light 2" and, unless the variant is `kLightRigShort`,
/// "Light 3" to "Light 6", then gives the scene's lights the rig's values.
void AddDefaultLights(SceneX& scene, int32_t variant);
/// Gives the scene's first lights, by position, the values of the rig's rows (three for
/// `kLightRigShort`, seven otherwise); lights beyond the scene's count are not touched.
void SetDefaultLightValues(SceneX& scene, int32_t variant);
/// Creates the preview pair: a grey "Ambient" and a white "Light 1" shining down.
void AddPreviewLights(SceneX& scene);

/// A new scene of that name with the default cameras, the default material and
/// extrusion style (with the built-in "Bevel, Medium" profile when `withBevel`) and the
/// full light rig. The caller owns it. Failures to allocate propagate; nothing is
/// returned then.
std::unique_ptr<SceneX> NewDefaultScene(const char* name, bool withBevel);
/// The material thumbnail scene: camera, lights (copies of the light source scene's
/// visible lights, else the short rig), the built-in sphere as "ball" framed by the
/// camera, and with `withBackground` the "bkgd" plane and "env" sphere.
std::unique_ptr<SceneX> NewMaterialPreviewScene(const char* name, SceneX* lightSource, bool withBackground);
/// The direction thumbnail scene: camera, lights (copies or the preview pair), a group
/// "parent" holding "arrow", the built-in direction arrow turned to point down the view.
std::unique_ptr<SceneX> NewDirectionPreviewScene(const char* name, SceneX* lightSource);
/// The object-style thumbnail scene: a fixed three-quarter camera, lights (copies or the
/// full rig), a group "parent" and "oStyleObject", a copy of the built-in style preview
/// object "defaultObjXStyleObject" centred on its origin (absent while that object cannot
/// be read).
std::unique_ptr<SceneX> NewObjectStylePreviewScene(const char* name, SceneX* lightSource);

/// The number of library profiles and their names: 0 and null while the built-in scene
/// is not built.
int32_t BuiltinBevelCount();
const char* BuiltinBevelName(int32_t index);
/// The library index of the profile with exactly that name, else that of
/// "Bevel, Medium", else -1.
int32_t FindBuiltinBevelIndex(const char* name);
/// A primitive object of the scene copied from the built-in object of that name (under
/// the same name); null for a null scene or when the built-in scene has no such
/// primitive object.
ObjectP* CopyBuiltinObject(SceneX* scene, const char* name);
