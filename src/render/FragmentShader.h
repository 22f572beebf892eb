#pragma once

#include "foundation/FloatColor.h"
#include "foundation/Point3.h"

#include <cstdint>

class MaterialStack;
class Object;

/// How the software renderer treats the faces of one material stack: whether they hide
/// what lies behind them, cast shadows, or draw their edges as lines.
struct SurfaceTraits {
    /// No transparency in the stack (with object opacity 1 the faces hide what is behind).
    bool opaque = true;
    /// Matte style: casts no shadow in a shadow pass.
    bool matte = false;
    bool wireframe = false;
    bool hiddenLine = false;
    /// Hidden-line style whose material fills the interior with its own shading.
    bool hiddenFill = false;
    /// Line width of wireframe and hidden-line edges, in output pixels.
    double lineWidth = 1.0;
    /// The geometry the shading needs (bits of `ElementHit::renderNeeds`).
    uint32_t renderNeeds = 0;
};

/// Bits of `FragmentShader::SurfaceReads`: the values of a `FragmentSample` that the
/// rasteriser fills only for faces whose shading reads them.
inline constexpr uint32_t kReadsTangents = 0x1;
/// The positions and normals at the pixel's corners.
inline constexpr uint32_t kReadsCorners = 0x2;
/// The object-space position and normal.
inline constexpr uint32_t kReadsObjectGeometry = 0x4;

/// One surface point of a pixel as the rasteriser hands it to the shading: world-space
/// position and unit normal facing the eye, the pixel's footprint in texture coordinates
/// (at its four corners), and what the face is.
struct FragmentSample {
    Object* object = nullptr;
    int32_t objectIndex = -1;
    int32_t element = -1;
    /// The fan triangle of the element.
    int32_t triangle = 0;
    bool front = true;
    /// The fragment code (negative for hidden-line fills).
    int32_t fragmentCode = 0;
    const MaterialStack* materialStack = nullptr;
    Point3 eye;
    Point3 position;
    Point3 normal;
    /// The unit vector from the position toward the eye (`NormalizePoint3Inline` of their
    /// difference), which the highlights read.
    Point3 toViewer;
    /// Unset unless the face's shading reads them.
    Point3 objectPosition;
    Point3 objectNormal;
    /// Unit tangents along u and v (zero when the mesh has none, or the face's shading
    /// does not read them).
    Point3 tangentU;
    Point3 tangentV;
    /// Unset unless the face's shading reads them.
    Point3 cornerPositions[4];
    Point3 cornerNormals[4];
    /// (u, v, 0) at the pixel's corners.
    Point3 cornerTexCoords[4];
    /// Which of the optional values above are filled (`kReads...` bits).
    uint32_t reads = kReadsTangents | kReadsCorners | kReadsObjectGeometry;
    bool shadeFlag = false;
    bool shadowPass = false;
};

/// The material shading of the software renderer, behind one call per surface: the
/// renderer projects, rasterises and composites; the shader answers the colour of one
/// surface point. The product's shader shades through the materials.
class FragmentShader {
public:
    virtual ~FragmentShader() = default;
    /// The traits of a stack (null: the object has none) of an object.
    virtual SurfaceTraits TraitsOf(Object& object, const MaterialStack* stack) = 0;
    /// Whether any material of the object casts rays (reflection, refraction), so that
    /// the scene's kd-tree must exist.
    virtual bool NeedsRayTracing(Object& object) {
        (void)object;
        return false;
    }
    /// Called once per pass with the objects about to be rendered, to build caches.
    virtual void PrepareObjects(Object* const* objects, int32_t count) {
        (void)objects;
        (void)count;
    }
    /// Which of the values the rasteriser may leave out (`kReads...` bits) shading the
    /// element's front or back side of the object reads: all of them unless the shader
    /// knows better.
    virtual uint32_t SurfaceReads(Object& object, int32_t element, bool front) {
        (void)object;
        (void)element;
        (void)front;
        return kReadsTangents | kReadsCorners | kReadsObjectGeometry;
    }
    /// Whether shading some face of the object, either side, may read the tangents
    /// (`kReadsTangents`, in camera samples or ray hits): the renderer then has the object's
    /// texture gradients computed before it freezes the ports. True unless the shader knows
    /// better.
    virtual bool ReadsTangents(Object& object) {
        (void)object;
        return true;
    }
    /// The premultiplied colour of the surface point; an alpha of exactly -1 asks for a
    /// holdout (transparent black that cuts out what is behind). The renderer keeps the
    /// sample's face fields from one call to the next while the face stays the same.
    virtual FloatColor Shade(const FragmentSample& sample) = 0;
    /// `Shade` of `count` samples of one face, one after another, that differ from `sample`
    /// only in their position, normal and direction toward the eye (`positions[k]`,
    /// `normals[k]`, `toViewers[k]`) and their corner texture coordinates (`bottom[k]`,
    /// `top[k]`, `top[k + 1]`, `bottom[k + 1]`), for a face whose shading reads none of the
    /// optional values (`reads` 0): the colours into `out`. Answers how many samples from
    /// the first on it shaded; the renderer shades the others through `Shade`. None unless
    /// the shader knows better.
    virtual int32_t ShadeRun(const FragmentSample& sample, int32_t count, const Point3* positions,
                             const Point3* normals, const Point3* toViewers, const Point3* bottom, const Point3* top,
                             FloatColor* out) {
        (void)sample;
        (void)count;
        (void)positions;
        (void)normals;
        (void)toViewers;
        (void)bottom;
        (void)top;
        (void)out;
        return 0;
    }
};
