#pragma once

#include "materials/MaterialStack.h"

#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>

class LightX;
class MaterialX;
class Object;
class RayDirections;
struct LightGroup;
struct Ray;

/// Bits of `ShadingSample::needs`: what the geometry must supply for the sample.
inline constexpr uint32_t kNeedTexCoords = 1;
inline constexpr uint32_t kNeedTangents = 2;
inline constexpr uint32_t kNeedCornerNormals = 4;
inline constexpr uint32_t kNeedObjectPoint = 8;

/// What a transparency channel lets through at one sample: its share, and its rays'
/// settings (`rays` borrowed).
struct Transmission {
    double amount = 0.0;
    double refraction = 1.0;
    int32_t numRays = 1;
    double spread = 0.0;
    const RayDirections* rays = nullptr;
};

/// What a material's channels give one sample before its lights: the colour, specular and
/// reflection colours (red, green, blue, alpha), the opacity and what the transparency
/// channel lets through.
struct SurfaceChannels {
    bool hasColour = false;
    bool hasSpecular = false;
    double colour[4] = {};
    double specular[4] = {};
    double reflection[4] = {};
    double opacity = 1.0;
    Transmission through;
};

/// A sample's channel values as its lights take them: the colour, specular and reflection
/// colours with the object's fade (`fade`) and the opacity applied (`scaled`), the colour's
/// alpha after the transparency (`alpha`) and before it (`coverAlpha`), and the specular
/// channel's highlight brightness and sharpness (0 without specular).
struct LitChannelTerms {
    SurfaceChannels scaled;
    double alpha = 0.0;
    double coverAlpha = 0.0;
    double fade = 1.0;
    double brightness = 0.0;
    double sharpness = 0.0;
};

/// A light of a renderer's light group that is not ambient, as every sample lit from a
/// face's kept terms takes it: how its shadow factor is found, its lane, its colour and
/// the colour's product with the face's colour and alpha (the first product of its
/// diffuse part).
struct PlannedLight {
    enum class Shadow : uint8_t { None, TurnedAway, Lookup };
    alignas(32) double colour[4];
    alignas(32) double colourOnFace[4];
    LightX* light;
    double turnedAwayFactor;
    int32_t lane;
    Shadow shadow;
};

/// What the shading of samples lit from a face's kept terms under a renderer's light groups
/// (every light that is not ambient in a lane) works out alike for each of them: the terms
/// as the lights take them (colours red, green, blue, alpha), whether the samples ask for
/// shadows, the ambient lights' part and, under a single group, its lights that are not
/// ambient in their order. `MaterialX` fills and reads it.
struct LanesPlan {
    double colour[4];
    double specular[4];
    double alpha;
    double opacity;
    double brightness;
    double sharpness;
    bool highlights;
    bool laneHighlights;
    bool shadowed;
    double ambient[4];
    PlannedLight lights[4];
    int32_t lightCount = 0;
};

/// What a material's channels give every sample when none of them depends on the sample
/// (no active block, no bending, no reflected ray), for a camera sample shaded in the
/// material's own style: kept by the builder of the samples for the faces it shades one
/// after another, filled by `MaterialX::ShadeSample` at the first sample of the material
/// and read at the others.
struct FaceChannelValues {
    /// Whose values these are (borrowed); null until filled.
    const MaterialX* material = nullptr;
    /// Whether the samples they were worked out for are lit (the highlight needs light).
    bool lit = false;
    SurfaceChannels values;
    /// The values as the lights take them, for later samples of the fade they were worked
    /// out for that cast no ray (once `termsReady`); `clear` where such a sample
    /// shows nothing.
    bool termsReady = false;
    bool clear = false;
    LitChannelTerms terms;
    /// Whether `plan` holds what `terms` give samples under the light groups `planGroups`
    /// (`planGroupCount` of them) with the shadow settings named, and `inLanes` whether
    /// such samples are lit in lanes at all; worked out at the first such sample, cleared
    /// when the terms change.
    bool planReady = false;
    bool inLanes = false;
    bool planNoShadows = false;
    int32_t planDepth = 0;
    int32_t planShadowBounces = 0;
    const LightGroup* planGroups = nullptr;
    int32_t planGroupCount = 0;
    LanesPlan plan;
};

/// One surface point on its way through the material code: built by the software
/// renderer per fragment, by `SurfaceHit::Shade` per secondary or shadow ray hit and by
/// the texture baker per texel; read by the stack items (mapping), the material
/// (`MaterialX::ShadeSample`) and its channels (the bump channel bends its normals).
/// Lives on its builder's stack for one shading call. The mapping part (footprints,
/// placement copies, object-space point and normal) is the `MappingSample` base.
struct ShadingSample : MappingSample {
    /// Evaluate every block instead of stopping at an opaque one.
    bool evaluateAllBlocks = false;
    /// The footprint is the surface's own texture coordinates (bake mode).
    bool surfaceCoordinates = false;
    /// Ray generation: 0 for camera samples.
    int32_t depth = 0;
    bool secondary = false;
    bool noShadows = false;
    int32_t element = 0;
    int32_t face = 0;
    uint32_t stackSelector = 0;
    /// `kNeed...` bits.
    uint32_t needs = 0;
    /// Negative for the hidden-surface fill fragments of the hidden-line drawing.
    int32_t fragment = 0;
    /// Origin of the ray that produced the sample (the camera for primary samples).
    Point3 eye;
    /// The surface point and its shading normal (facing the eye) in world space.
    Point3 point;
    Point3 normal;
    Point3 tangentU;
    Point3 tangentV;
    Point3 cornerPoints[4];
    Point3 cornerNormals[4];
    /// The object's visibility fade, 0 to 1.
    double opacity = 1.0;
    /// The record of channel values its builder keeps for the samples it shades one after
    /// another (borrowed; null: evaluated per sample).
    FaceChannelValues* faceChannels = nullptr;
    /// The lights of the renderer's light frame in the groups the shading adds (borrowed,
    /// `lightGroupCount` of them), where the renderer built them once for the frame; null:
    /// grouped per sample.
    const LightGroup* lightGroups = nullptr;
    int32_t lightGroupCount = 0;
    /// Objects (`Object*`, borrowed) a ray continuing from this sample must not hit.
    PointerArray skipObjects{10};
};

/// A ray and what it hit, as the material code reads it: the ray's depth and flags,
/// origin and direction, and the hit object, element, point, normal, texture coordinates
/// and tangents.
struct SurfaceHit {
    int32_t depth = 0;
    bool secondary = false;
    bool noShadows = false;
    Point3 origin;
    Point3 direction;
    double distance = 0.0;
    Object* object = nullptr;
    int32_t element = -1;
    Point3 point;
    Point3 normal;
    Point3 uvw;
    Point3 tangentU;
    Point3 tangentV;
    PointerArray skipObjects{10};

    /// The record of a cast ray (its hit fields, flags and exclusions).
    static SurfaceHit FromRay(const Ray& ray);

    /// The colour of the hit through the first item of the hit object's material stack;
    /// (0, 0, 0, 0) without one. Appends the object to `skipObjects` when it is faded.
    static FloatColor Shade(SurfaceHit& hit);
};

/// Installs `SurfaceHit::Shade` as the shadow rays' shading of transparent blockers.
void InstallShadowHitShading();
