#pragma once

#include "render/FragmentShader.h"
#include "render/ScreenTile.h"

#include "objects/CustomGeometry.h"
#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include <cstdint>
#include <deque>
#include <vector>

class SceneX;
class ScreenTileGrid;
class ViewRenderState;

/// The float RGBA pixels a pass writes into (premultiplied colour, row 0 the top row),
/// with an optional holdout value per pixel. Borrowed.
struct RenderTarget {
    float* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    /// One double per pixel, or null.
    double* holdout = nullptr;
    /// Set when a written pixel has an alpha below 1.
    bool partialAlpha = false;

    float* PixelAt(int32_t x, int32_t y) { return pixels + (static_cast<size_t>(y) * width + x) * 4u; }
};

/// A value at a triangle's corners in doubles: c + s · aMinusC + t · bMinusC at
/// barycentric (s, t).
struct CornerTripleD {
    Point3 aMinusC;
    Point3 bMinusC;
    Point3 c;
};

/// What the shading of one tile knows per triangle: the object's geometry at the
/// triangle's corners and the face's material side.
struct TriangleShading {
    Object* object = nullptr;
    bool valid = false;
    bool front = true;
    /// The optional fragment values the face's shading reads (`kReads...` bits).
    uint32_t reads = 0;
    ElementShadingSample sample;
    /// The sample's corner values widened once, for the fragments that interpolate them.
    CornerTripleD worldPosition;
    CornerTripleD worldNormal;
    CornerTripleD objectPosition;
    CornerTripleD objectNormal;
    CornerTripleD texture;
    CornerTripleD uGradient;
    CornerTripleD vGradient;
};

/// The surface values of a run of uniform pixels of one face (`ScreenTile::IsUniformPixel`),
/// worked out for the whole run before its pixels are shaded, so that one pixel's
/// divisions and square roots need not wait for the shading of the pixel before. The same
/// bits as a single pixel's node gives. Kept as whole points: the sample takes them over
/// in the widths the shader reads them back in.
struct PixelRunSurface {
    static constexpr int32_t kMaxPixels = PixelRunWeights::kMaxPixels;
    PixelRunWeights weights;
    /// World position, unit normal and unit vector toward the eye at each pixel's centre.
    Point3 position[kMaxPixels];
    Point3 normal[kMaxPixels];
    Point3 toViewer[kMaxPixels];
    /// Texture coordinates at the run's corner points on its bottom and top line (room
    /// for whole blocks of four, as the weights have).
    Point3 bottomTexture[PixelRunWeights::kMaxPoints];
    Point3 topTexture[PixelRunWeights::kMaxPoints];
};

/// The shading set-ups of a tile's triangles, indexed by the triangle's index in the tile.
/// Only the triangles that a pixel shades get one, when it first does: most triangles of a
/// long text are too small or too hidden to reach a pixel, and each set-up is large. The
/// others read as an entry without an object, which nothing shades.
class TriangleShadingTable {
public:
    size_t size() const { return slots.size(); }
    const TriangleShading& operator[](size_t t) const {
        const int32_t slot = slots[t];
        return slot >= 0 ? entries[static_cast<size_t>(slot)] : unused;
    }
    /// Empties the table for `count` triangles, none with an entry.
    void Reset(size_t count);
    /// A new entry for triangle t, which has none, to be filled before the table is read;
    /// the entries made before it stay where they are.
    TriangleShading& Add(size_t t);
    bool HasEntry(size_t t) const { return slots[t] >= 0; }

private:
    std::vector<int32_t> slots;
    /// The entries in use are the first `used`; the ones after them are kept from earlier
    /// tiles for reuse (each is made anew when taken), so a tile makes no allocations once
    /// a tile before it had as many.
    std::deque<TriangleShading> entries;
    size_t used = 0;
    TriangleShading unused;
};

/// The shading state of one tile: its triangles' set-ups and the pixel's nodes.
struct TileShadingContext {
    SceneX* scene = nullptr;
    const ViewRenderState* state = nullptr;
    FragmentShader* shader = nullptr;
    ScreenTile* tile = nullptr;
    Point3 eye;
    bool shadeFlag = false;
    bool shadowPass = false;
    TriangleShadingTable triangles;
    std::vector<FragmentNode> nodes;
    /// The sample handed to the shader: the face's own fields are written when the node's
    /// face differs from the last filled one (`sampleFace`), the surface values for every
    /// node.
    FragmentSample sample;
    /// The face whose fields `sample` holds; -1 after `PrepareTriangles`.
    int32_t sampleFace = -1;
    /// The surface values of the last filled node at its pixel's right corners: the pixel
    /// to its right has them at its left corners when the same triangle covers it there.
    /// Forgotten by `PrepareTriangles`, since face indices belong to one tile. The positions
    /// and normals are kept only for faces whose shading reads them.
    struct RightCorners {
        int32_t face = -1;
        /// Barycentric weights of the corners (the pixel's third and fourth).
        double u[2] = {0.0, 0.0};
        double v[2] = {0.0, 0.0};
        Point3 positions[2];
        Point3 normals[2];
        Point3 texCoords[2];
    } rightCorners;
    /// The run of uniform pixels being shaded.
    PixelRunSurface run;

    /// Readies the table of the prepared tile's triangles' set-ups: each is made when a
    /// pixel first shades the triangle (`Shading`).
    void PrepareTriangles();
    /// The set-up of triangle t of the tile (objects' geometry at the corners), made on
    /// first use; references to set-ups stay valid while the tile is shaded.
    const TriangleShading& Shading(int32_t t) {
        if (!triangles.HasEntry(static_cast<size_t>(t))) SetUpTriangle(t);
        return triangles[static_cast<size_t>(t)];
    }

private:
    void SetUpTriangle(int32_t t);
};

/// Shades a pixel's tree front to back: every node of the other-chain adds its colour ×
/// weight, with what lies behind a partly transparent surface composited under it.
/// Returns premultiplied RGBA; adds holdout coverage into holdout; firstCode (shadow
/// passes) receives the code of the first node that shaded with alpha above 0.
FloatColor ShadeFragmentTree(TileShadingContext& context, int32_t node, double& holdout, bool& shaded,
                             int32_t* firstCode, int32_t depth, PointerArray& exclusion);

/// Renders non-empty tile i of a camera pass into the target: rasterise, shade every
/// pixel that has fragments, write it (bottom-up rows flipped), release the tile.
/// 0, or -1 when aborted through the progress service.
/// context is the caller's, reused tile after tile.
int RenderTile(ScreenTileGrid& grid, int32_t i, RenderTarget& target, SceneX& scene, const ViewRenderState& state,
               FragmentShader& shader, const Point3& eye, TileShadingContext& context);
