#pragma once

#include "scene/Light.h"

#include "foundation/FloatColor.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"
#include "foundation/Point3Unit.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <typeinfo>

class NameTable;
class SceneX;
struct Ray;

/// How the light weakens with the distance d from the light; the words of scene text are
/// "ABRUPT" (nothing beyond the light's distance), "LINEAR" (to 0 at the light's distance),
/// "INVERSE_SQUARE" (1 / d²) and "NONE".
enum class LightFalloff : int32_t { Abrupt = 0, Linear = 1, InverseSquare = 2, None = 3 };

/// The unit of the spot angles handed out by `LightX::GetSpotAngles`.
enum class AngleUnit : int32_t { Degrees = 0, Radians = 1 };

/// The layouts of `BuildSampleRayDirections`.
enum class SampleLayout { Disc, Hemisphere };

/// A light's shadow map as the renderer builds it: a depth image seen from the light. The
/// renderer owns it and hands it to the light for the frame; the light only reads it.
class ShadowImage {
public:
    virtual ~ShadowImage() = default;
    /// Size in pixels; -1 when the image holds no pixels.
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    /// A world point times this matrix gives the light-space point (depth along -z).
    virtual const Matrix4& GetLightMatrix() const = 0;
    /// The light-space extents of a directional light's orthographic view, in the order
    /// x minimum, y minimum, z minimum, x maximum, y maximum, z maximum.
    virtual void GetExtents(double outExtents[6]) const = 0;
    /// The perspective scale of a point or spot light's image.
    virtual double GetPerspectiveScale() const = 0;
    /// The lit fraction (0 in shadow, 1 lit) at the pixel for a point at the depth,
    /// filtered over the neighbouring texels. Called only for pixels inside the image.
    virtual double ShadowFactorAt(int32_t column, int32_t row, double depth) const = 0;
    /// The lit fraction for a point at image coordinates (x, y) (pixel c spans x from c to
    /// c + 1) at the depth from the light, on a receiving surface whose depth changes by
    /// depthPerColumn and depthPerRow per pixel step. An image that knows the receiving
    /// surface filters against it; this one answers `ShadowFactorAt` of pixel
    /// (x + 0.5, y + 0.5) truncated, and 1 for a pixel outside the image.
    virtual double ShadowFactorOnSurface(double x, double y, double depth, double depthPerColumn,
                                         double depthPerRow) const;
    /// `ShadowFactorOnSurface` at an image point whose coordinates the caller has found to be
    /// numbers and not `IsAlwaysLitAt`: an image may skip those tests.
    virtual double ShadowFactorInside(double x, double y, double depth, double depthPerColumn,
                                      double depthPerRow) const {
        return ShadowFactorOnSurface(x, y, depth, depthPerColumn, depthPerRow);
    }
    /// Whether `ShadowFactorOnSurface` answers 1 at image point (x, y) whatever the depth and
    /// the receiving surface (beside everything the image holds): a caller then needs no
    /// slopes of the surface there. False where the image cannot tell. Asked for most
    /// shaded points: from `litBounds` without a call where the image keeps them.
    bool IsAlwaysLitAt(double x, double y) const {
        if (litBounds == nullptr) return IsAlwaysLitWithoutBounds(x, y);
        return x < litBounds[0] || x >= litBounds[1] + 1.0 || y < litBounds[2] || y >= litBounds[3] + 1.0;
    }

    /// Whether `IsAlwaysLitAt` is true at every image point whose x is the one given, as far
    /// as `litBounds` tell (false where the image keeps none): a caller may ask it before it
    /// works out y.
    bool IsAlwaysLitInColumn(double x) const {
        return litBounds != nullptr && (x < litBounds[0] || x >= litBounds[1] + 1.0);
    }

protected:
    /// Where an image keeps them, the bounds outside which `IsAlwaysLitAt` is true: minimum
    /// x, maximum x, minimum y and maximum y, lit outside [minimum, maximum + 1) either way;
    /// read at every call, so the image may change them while a light holds it. Null where
    /// it keeps none.
    const double* litBounds = nullptr;
    /// `IsAlwaysLitAt` of an image without `litBounds`.
    virtual bool IsAlwaysLitWithoutBounds(double x, double y) const {
        (void)x;
        (void)y;
        return false;
    }
};

/// The program-wide render settings that light shadows read, kept current by the scene
/// manager ("RenderShadows", "RayTraceShadows", "ShadowsHaveTransparency",
/// "NumShadowRays"), and the material shading's service that transparent shadows call.
struct LightShadowSettings {
    bool renderShadows = false;
    /// Shadows come from rays cast through the scene instead of shadow images.
    bool rayTraceShadows = false;
    /// A blocker lets light through by the alpha of its shaded surface.
    bool shadowsHaveTransparency = false;
    int32_t shadowRayCount = 36;
    /// Shades the hit surface of the ray through the first material of the hit object into
    /// `out` (cleared to zeros first; left so when the object has no material), installed
    /// by the material shading. Without it a blocker counts as fully transparent, as an
    /// object without material does.
    void (*shadeHit)(Ray& ray, FloatColor& out) = nullptr;
};

/// The process-wide shadow settings (one thread renders).
LightShadowSettings& ShadowSettings();

/// The light member (kind 3, class "LightX"): type, colour and intensity, distance
/// falloff, spot cone and shadow settings, written and read as scene text, and the
/// shading queries of `Light`. `lightDirection` and the shadow image are working values
/// for one frame, set by the renderer through `UpdateLightDirection` and
/// `SetShadowImage`; neither is saved nor copied.
class LightX : public Light {
public:
    /// The default spot half-angles, in degrees.
    static constexpr double kDefaultInnerAngle = 15.0;
    static constexpr double kDefaultOuterAngle = 30.0;

    /// A new light with the camera and light defaults under the name (a POINT light
    /// without falloff, white, intensity 1, no shadows).
    LightX(SceneX& scene, const char* name);
    /// A copy of `other` under the name: camera part and light values.
    LightX(SceneX& scene, const char* name, const LightX& other);
    /// A copy of `other` into the scene by the copy mode.
    LightX(SceneX& scene, const LightX& other, int32_t copyMode);
    /// The shadow image belongs to the renderer and is not released.
    ~LightX() override = default;

    /// The camera lines, then the light lines.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "LightX"; }
    /// Flags, type, falloff and shadow softness equal; colour, intensity, distance, cone
    /// cosines and shadow darkness within 0.001. Camera values and shadow-map size are
    /// not compared; a member of another class is never equal.
    bool EqualValues(const SceneMember& other) const override;
    void MarkChanged() override { SetChanged(true); }
    /// The node and camera keywords, then the light keywords and "end".
    void RegisterCommands() override;

    /// The reach of the light for the ABRUPT and LINEAR falloffs (not the camera's orbit
    /// distance), scene units.
    void SetDistance(double value) override { lightDistance = value; }
    double GetDistance() const override { return lightDistance; }

    float LightFactorAt(const Point3& point, const Point3& normal) override;
    float IntensityAt(const Point3& point, const Point3& normal) override;
    FloatColor& ContributionAt(FloatColor& out, const Point3& viewer, const Point3& point,
                               const Point3& normal, double exponent,
                               const FloatColor* colour = nullptr) override;
    LightType GetLightType() const override { return lightType; }
    LightX* AsLightX() override { return this; }

    /// Values 0 to 3 are stored, any other is ignored.
    void SetType(LightType value);
    void SetFalloff(LightFalloff value);
    LightFalloff GetFalloff() const { return falloff; }
    void SetColor(const FloatColor& value) { color = value; }
    const FloatColor& GetColor() const { return color; }
    void SetIntensity(double value) { intensity = value; }
    double GetIntensity() const { return intensity; }
    /// Half-angles of the spot cone in degrees, each at most 90; stored as cosines, the
    /// outer one never narrower than the inner one. Angles that are not finite numbers
    /// change nothing.
    void SetSpotAngles(double innerDegrees, double outerDegrees);
    void GetSpotAngles(AngleUnit unit, double& outInner, double& outOuter) const;
    double GetCosInner() const { return cosInner; }
    double GetCosOuter() const { return cosOuter; }
    void SetCastsShadow(bool on) { lightFlags = on ? (lightFlags | 1) : (lightFlags & ~1); }
    bool CastsShadow() const { return (lightFlags & 1) != 0; }
    /// The size of the light for soft ray-traced shadows; below 2 means hard shadows.
    void SetShadowSoftness(int32_t value) { shadowSoftness = value; }
    int32_t GetShadowSoftness() const { return shadowSoftness; }
    /// How dark a full shadow is: the lit fraction inside it is 1 - darkness.
    void SetShadowDarkness(double value) { shadowDarkness = value; }
    double GetShadowDarkness() const { return shadowDarkness; }
    void SetShadowMapWidth(int32_t value) { shadowMapWidth = value; }
    int32_t GetShadowMapWidth() const { return shadowMapWidth; }
    void SetShadowMapHeight(int32_t value) { shadowMapHeight = value; }
    int32_t GetShadowMapHeight() const { return shadowMapHeight; }
    /// The renderer's shadow map for this light (borrowed; null for none), finished when it
    /// is attached: its size, matrix and extents are read once here for the frame's lookups.
    void SetShadowImage(ShadowImage* image);
    ShadowImage* GetShadowImage() const { return shadowImage; }
    /// For DIRECTIONAL and SPOT lights: the unit vector along the light's world z axis
    /// (from the scene toward the light), from the inverse of the world matrix; other
    /// types keep theirs. A singular world matrix keeps the previous direction. 0.
    int UpdateLightDirection();
    /// A renderer's frame starts: shading keeps the light's present world matrix, and
    /// whether it takes a lane of `DirectionalLightLanes`, until `EndFrame` instead of
    /// working them out per sample.
    void BeginFrame();
    /// The frame is done: shading reads the world matrix afresh again.
    void EndFrame() { frameWorldValid = false; }
    /// `IsVisibleWithParents` as the frame began (without walking the hierarchy per
    /// sample); outside a frame, as it is now.
    bool IsVisibleInFrame() const { return frameWorldValid ? frameVisible : IsVisibleWithParents(); }
    /// `DirectionalLightLanes::Fits` of the light as the frame began; outside a frame, as
    /// it is now.
    bool FitsLaneInFrame() const;
    /// `GetLightType` as the frame began (without a virtual call per sample); outside a
    /// frame, as it is now.
    LightType TypeInFrame() const { return frameWorldValid ? frameType : GetLightType(); }
    /// Whether `LightFactorAt` answers 1 everywhere during the frame: a light of class
    /// `LightX` itself that casts no shadow. Shading then need not ask it per sample.
    /// False outside a frame.
    bool UnshadowedInFrame() const { return frameWorldValid && frameUnshadowed; }
    const Point3& GetLightDirection() const { return lightDirection; }
    /// Whether `LightFactorAt` answers `outFactor` for every surface turned away from the
    /// light as it stands (a directional light of class `LightX` itself that looks its
    /// shadows up in an image: the dot product of its direction and the normal at most 0),
    /// without a lookup.
    bool TurnedAwayFactor(float& outFactor) const;
    /// `CopyFrom` the other light, then its light values as the copy constructors take
    /// them.
    LightX& AssignLight(const LightX& other);

    /// Builds the soft-shadow offset tables shared by all lights, once per process.
    static void BuildShadowSampleTables();
    /// The shared table of `count` offsets (1, 4, 16, 36, 64, 144 or 256); the table for
    /// 36 for any other count. Built on first use.
    static const Point3Array& ShadowSampleTable(int32_t count);

private:
    void SetLightDefaults();
    void CopyLightValues(const LightX& other);
    /// The distance falloff factor at the point (0 when the light does not reach it).
    double FalloffAt(const Point3& lightPosition, const Point3& point) const;
    /// The spot cone factor at the point seen from the position: 0 outside the cone, the
    /// smooth step between the cone's edges, 1 inside the inner cone. Negative when the
    /// point lies outside.
    double ConeFactorAt(const Point3& lightPosition, const Point3& point) const;
    /// `LightFactorAt` with ray-traced shadows on, out of line: the shadow-image lookups
    /// then keep their early answers free of its set-up.
    float RayTracedFactorAt(const Point3& point, const Point3& normal, const LightShadowSettings& settings);
    /// `LightFactorAt` from the shadow image for a lookup inside what it holds: p is the
    /// point in the image's light space, (x, y) its image coordinates.
    float ImageFactorOnSurface(const Point3& p, const Point3& normal, double x, double y);

    int32_t lightFlags = 0;
    LightType lightType = LightType::Point;
    FloatColor color{1.0f, 1.0f, 1.0f, 1.0f};
    double intensity = 1.0;
    LightFalloff falloff = LightFalloff::None;
    double lightDistance = 5000.0;
    double cosInner = 1.0;
    double cosOuter = 1.0;
    Point3 lightDirection{0.0, 0.0, 1.0};
    /// The world matrix taken by `BeginFrame` for the frame, so that shading
    /// does not rebuild it per sample; valid until `EndFrame`.
    Matrix4 frameWorld;
    bool frameWorldValid = false;
    bool frameVisible = true;
    bool frameFitsLane = false;
    bool frameUnshadowed = false;
    LightType frameType = LightType::Point;
    const Matrix4& FrameWorldMatrix() { return frameWorldValid ? frameWorld : GetWorldMatrix(); }
    ShadowImage* shadowImage = nullptr;
    /// What every lookup in `shadowImage` reads of it, taken by `SetShadowImage` so that
    /// the shading does not ask the image per sample.
    struct ShadowLookup {
        int32_t width = 0;
        int32_t height = 0;
        Matrix4 toImage;
        double extents[6] = {};
        double perspectiveScale = 0.0;
        /// The extents' width and height, and those over the image's columns and rows.
        double spanX = 0.0;
        double spanY = 0.0;
        double texelX = 0.0;
        double texelY = 0.0;
        /// A directional light's receiving-surface slopes of `ImageFactorOnSurface` for the
        /// normal last asked about: the samples of a flat face share their normal, and their
        /// slopes need no rotation and divisions each. Valid while `slopesKept`.
        Point3 slopesNormal;
        double keptPerColumn = 0.0;
        double keptPerRow = 0.0;
        bool slopesKept = false;
        /// Whether the normal is `slopesNormal`, bit for bit (the compilers compare the 24
        /// bytes in place).
        bool IsSlopesNormal(const Point3& normal) const {
            return slopesKept && std::memcmp(&slopesNormal, &normal, sizeof normal) == 0;
        }
    } shadowLookup;
    int32_t shadowSoftness = 6;
    double shadowDarkness = 0.8;
    int32_t shadowMapWidth = 512;
    int32_t shadowMapHeight = 512;
};

// Inline: the shading asks it for every light at every sample, most often of a light
// without falloff.
inline double LightX::FalloffAt(const Point3& lightPosition, const Point3& point) const {
    if (falloff == LightFalloff::None) return intensity;
    const double d = Point3::Distance(lightPosition, point);
    switch (falloff) {
        case LightFalloff::Abrupt:
            return d > lightDistance ? 0.0 : intensity;
        case LightFalloff::Linear:
            return d > lightDistance ? 0.0 : (1.0 - d / lightDistance) * intensity;
        case LightFalloff::InverseSquare:
            // A point on the light itself would divide by zero; it gets the full
            // intensity.
            return d > 0.0 ? intensity / (d * d) : intensity;
        case LightFalloff::None:
            break;
    }
    return intensity;
}

/// The terms of a highlight that depend on the surface point alone, the same for every
/// light that lights it: the unit vector from the point toward the viewer and the unit
/// normal (a zero vector stays zero).
struct HighlightView {
    Point3 toViewer;
    Point3 unitNormal;

    // Inline: built per sample, straight into its place.
    static HighlightView At(const Point3& viewer, const Point3& point, const Point3& normal) {
        HighlightView view;
        NormalizePoint3Inline(view.toViewer, viewer - point);
        NormalizePoint3Inline(view.unitNormal, normal);
        return view;
    }
};

/// Up to four directional lights without fall-off, one per lane, whose diffuse factors and
/// highlights at one surface point are worked out together (in AVX lanes where the
/// processor has them): each lane answers what `LightX::IntensityAt` and
/// `LightX::ContributionAt` answer for its light, bit for bit. Lives in a `LightGroup`,
/// for one sample or for the frame's samples one after another; it copies what it reads of
/// the lights.
class DirectionalLightLanes {
public:
    static constexpr int32_t kLanes = 4;
    /// One lane at a time, or four at once (AVX); both give the same bits.
    enum class Width { One, Four };

    /// What the lanes give one surface point.
    struct Terms {
        /// `LightX::IntensityAt` of each lane's light.
        float diffuse[kLanes];
        /// The factor `LightX::ContributionAt` scales the highlight's colour by (each
        /// component times it, stored as a float); valid for the lanes in `lit`.
        double highlight[kLanes];
        /// Bit i set: lane i has a highlight; otherwise its highlight is zero.
        uint32_t lit;
    };

    /// Whether the light can take a lane: a directional light without fall-off whose
    /// intensity is positive (the others need their position or give nothing), of class
    /// `LightX` itself (a derived class may answer otherwise than the lanes).
    static bool Fits(const LightX& light) {
        return light.GetLightType() == LightType::Directional && light.GetFalloff() == LightFalloff::None &&
               light.GetIntensity() > 0.0 && typeid(light) == typeid(LightX);
    }
    /// The widest width this processor and system run.
    static Width Widest();

    /// Puts a light that `Fits` into the next free lane (there must be one); returns the
    /// lane.
    int32_t Add(const LightX& light) {
        assert(count < kLanes && Fits(light) && "a directional light without fall-off, into a free lane");
        const int32_t lane = count++;
        const Point3& direction = light.GetLightDirection();
        lights[kX][lane] = direction.x;
        lights[kY][lane] = direction.y;
        lights[kZ][lane] = direction.z;
        lights[kIntensity][lane] = light.GetIntensity();
        normalKept = false;
        return lane;
    }
    int32_t Count() const { return count; }
    /// Later calls of `At` use `choice`, or the widest there is when that is narrower (the
    /// widest is the default); for comparing the widths.
    void UseWidth(Width choice) { width = choice; }

    /// The diffuse factors at the (not necessarily unit) normal and, for a view, the
    /// highlights with the sharpness as exponent; without a view every highlight is zero.
    /// Each call on its own: the shading asks `AtKeepingNormal`, and tests compare it with this.
    Terms At(const Point3& normal, const HighlightView* view, double exponent) const;
    /// `At` with the view of the unit vector toward the viewer (null for none) and the unit
    /// normal, for samples shaded one after another: the unit normal and the diffuse
    /// factors of the last normal asked about are kept, since the samples of a flat face
    /// share their normal. The same bits as `At`.
    Terms AtKeepingNormal(const Point3& normal, const Point3* toViewer, double exponent) const;
    /// `AtKeepingNormal` inline in a caller compiled for AVX, which runs only where `Widest`
    /// is four ("scene/DirectionalLightLanesFourWide.h" defines it).
    __attribute__((target("avx"))) Terms AtKeepingNormalFourWide(const Point3& normal, const Point3* toViewer,
                                                                 double exponent) const;

private:
    /// The diffuse factors of `At` into out.
    void Diffuse(const Point3& normal, float* out) const;
    /// The highlights and lit lanes of `At` into out; all zero without a viewer.
    void Highlights(const Point3* toViewer, const Point3& unitNormal, double exponent, Terms& out) const;
    /// Keeps the normal, its unit normal and its diffuse factors for `AtKeepingNormal`.
    void KeepNormal(const Point3& normal) const;
    /// Whether the normal is the kept one, bit for bit. Inline as plain loads: a call of
    /// `memcmp` per sample would cost more than the comparison.
    bool IsKeptNormal(const Point3& normal) const {
        uint64_t kept[3];
        uint64_t asked[3];
        std::memcpy(kept, &keptNormal, sizeof kept);
        std::memcpy(asked, &normal, sizeof asked);
        return normalKept && ((kept[0] ^ asked[0]) | (kept[1] ^ asked[1]) | (kept[2] ^ asked[2])) == 0;
    }

public:
    /// The rows of the lanes' lights: the unit vector toward each light and its intensity.
    enum Row { kX, kY, kZ, kIntensity, kRows };

private:
    // Only the first `count` lanes are set (a fill of all four per sample would cost more
    // than the lanes save); `At` reads no other.
    alignas(32) double lights[kRows][kLanes];
    int32_t count = 0;
    Width width = Width::Four;
    // What `AtKeepingNormal` keeps of the last normal it was asked about (compared bit for
    // bit); `Add` forgets it.
    mutable bool normalKept = false;
    mutable Point3 keptNormal;
    mutable Point3 keptUnitNormal;
    mutable float keptDiffuse[kLanes];
};

// Inline: asked for every sample, most often about the normal of the sample before.
inline DirectionalLightLanes::Terms DirectionalLightLanes::AtKeepingNormal(const Point3& normal,
                                                                           const Point3* toViewer,
                                                                           double exponent) const {
    if (!IsKeptNormal(normal)) KeepNormal(normal);
    Terms terms;
    std::memcpy(terms.diffuse, keptDiffuse, sizeof terms.diffuse);
    Highlights(toViewer, keptUnitNormal, exponent, terms);
    return terms;
}

inline void LightX::BeginFrame() {
    frameWorldValid = false;
    frameWorld = GetWorldMatrix();
    frameVisible = IsVisibleWithParents();
    frameFitsLane = DirectionalLightLanes::Fits(*this);
    frameType = GetLightType();
    frameUnshadowed = !CastsShadow() && typeid(*this) == typeid(LightX);
    frameWorldValid = true;
}

inline bool LightX::FitsLaneInFrame() const {
    return frameWorldValid ? frameFitsLane : DirectionalLightLanes::Fits(*this);
}

/// Up to four lights that the shading adds together, in their order: each one's type, lane,
/// whether it casts no shadow (as the frame began: `LightX::TypeInFrame`, `FitsLaneInFrame`,
/// `UnshadowedInFrame`) and colour, and the lanes of the directional ones filled.
/// A renderer builds a frame's groups once; shading outside such a frame builds them per
/// sample. Borrows the lights.
struct LightGroup {
    static constexpr int32_t kSize = DirectionalLightLanes::kLanes;

    /// The group of the lights (at most `kSize`). Out of line: the shading's fallback
    /// paths build groups, and the hot path should not pay in registers for them.
    explicit LightGroup(std::span<LightX* const> members);

    /// Calls use(group) for the lights taken `kSize` at a time, in their order.
    template <typename Use>
    static void ForEachGroup(std::span<LightX* const> all, Use&& use) {
        for (size_t i = 0; i < all.size(); i += size_t(kSize))
            use(LightGroup(all.subspan(i, std::min(all.size() - i, size_t(kSize)))));
    }

    LightX* lights[kSize];
    LightType type[kSize];
    /// The light's lane in `lanes`; -1 for none.
    int32_t lane[kSize];
    bool unshadowed[kSize];
    /// `LightX::TurnedAwayFactor` of each light: where `turnedAway` is set, a surface whose
    /// normal meets the light's direction at a dot product of at most 0 has the factor
    /// `turnedAwayFactor` without asking the light.
    bool turnedAway[kSize];
    float turnedAwayFactor[kSize];
    /// The light's colour (`LightX::GetColor`) in double precision: red, green, blue,
    /// alpha.
    alignas(16) double colour[kSize][4];
    int32_t count = 0;
    /// Whether every light of the group that is not ambient has a lane.
    bool lanesOnly = true;
    DirectionalLightLanes lanes;
};

/// Lays out count sample points (rounded down to a square n × n, n = floor(sqrt(count)))
/// in rows i, then columns j. Hemisphere: n rings of directions about +y, from close to
/// +y down to just above the horizon, not normalised (count 4 gives four fixed unit
/// directions); with spread > 0 (thousandths) every direction becomes the unit vector
/// (c x, 1, c z), c = spread × 0.001, in a cone of half-angle atan(c) about +y. Disc:
/// points in the x-y plane within radius 0.5 by the concentric square-to-disc mapping;
/// spread is not used. The list is emptied first (its storage stays); a count below 1
/// leaves it empty.
void BuildSampleRayDirections(Point3Array& list, int32_t count, SampleLayout layout, double spread);
