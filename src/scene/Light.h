#pragma once

#include "scene/Camera.h"

#include "foundation/FloatColor.h"
#include "foundation/Point3.h"

#include <cstdint>

/// The kind of light; the words of scene text are "POINT", "DIRECTIONAL", "SPOT" and
/// "AMBIENT".
enum class LightType : int32_t { Point = 0, Directional = 1, Spot = 2, Ambient = 3 };

/// A camera that shines (member kind 3): it is placed and aimed like a camera, by default
/// through its node transform alone (TRANSFORM mode, rotation order "zyx"), and shines
/// along its local -z axis from the translation of its world matrix. The concrete class
/// holds the light's values and answers the four shading queries, which the material
/// shading asks for every shaded point and every visible light that is not AMBIENT.
/// Positions and normals are world coordinates.
class LightX;

class Light : public Camera {
public:
    /// A new light under the name: camera defaults, then the light's own defaults of the
    /// node (rotation order "zyx", TRANSFORM mode).
    Light(SceneX& scene, const char* name);
    /// A copy of `other` under the name (node part and every camera value).
    Light(SceneX& scene, const char* name, const Light& other);
    /// A copy of `other` into the scene by the copy mode.
    Light(SceneX& scene, const Light& other, int32_t copyMode);
    ~Light() override = default;

    int32_t GetKind() const override { return kKindLight; }
    /// The camera defaults, then rotation order "zyx" and TRANSFORM mode once more.
    void SetDefaults() override;

    /// The fraction of the light that reaches the surface point past the scene's geometry:
    /// 0 (in full shadow) to 1 (fully lit).
    virtual float LightFactorAt(const Point3& point, const Point3& normal) = 0;
    /// The diffuse factor at the surface point: distance falloff, spot cone and facing
    /// term; 0 or more.
    virtual float IntensityAt(const Point3& point, const Point3& normal) = 0;
    /// The specular highlight at the surface point seen from `viewer` with the exponent:
    /// `colour` (the light's colour when null) scaled per component. Returns `out`.
    virtual FloatColor& ContributionAt(FloatColor& out, const Point3& viewer, const Point3& point,
                                       const Point3& normal, double exponent,
                                       const FloatColor* colour = nullptr) = 0;
    virtual LightType GetLightType() const = 0;
    /// The light as the concrete light member, or null for another kind of light; lets
    /// the shading loop reach it without a dynamic cast per sample.
    virtual LightX* AsLightX() { return nullptr; }
};
