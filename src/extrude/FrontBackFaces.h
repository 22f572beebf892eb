#pragma once

#include "foundation/Point2.h"
#include "geometry2d/PolyShape2.h"

#include <cstdint>
#include <functional>

class ObjectXStyle;
class PackedObjDB;

/// The values the front and back faces are built with: the front/back port's settings and
/// the style kind. Angles in degrees.
struct FrontBackValues {
    /// Cut the outlines into tiles of the tile resolution and number polygons by tile.
    bool meshing = false;
    double tileWidth = 0.0;
    double tileHeight = 0.0;
    /// Bit 1 front face, bit 2 back face.
    int32_t parts = 3;
    /// Build back vertices and polygons at all (off for the flat editing view).
    bool hasBack = true;
    /// The back is the front's own readied copy (one face serves both sides): the `back`
    /// shape given to the builder is not read and the front stands for it.
    bool backIsFront = false;
    double depth = 8.0;
    int32_t frontMtlIdx = 0;
    int32_t backMtlIdx = 0;
    double buildAngleStart = 0.0;
    double buildAngleEnd = 360.0;
    /// 1 X, 2 Y, 3 Z: how lathe caps are turned.
    int32_t buildAxis = 3;
    /// 0 plain, 1 noodle (no faces), 2 lathe (caps at the ends of the revolved path).
    int32_t extrusionStyle = 0;
};

/// Answers whether a material part is tiled by "UVP" mapping and its tile counts (x, y);
/// an empty function means no part is.
using PartTilingQuery = std::function<bool(int32_t part, int32_t& outX, int32_t& outY)>;

/// Tile sizes below this (zero, negative, not a number from a damaged file) count as "no
/// tiling in that direction": the grid would need unbounded counts otherwise.
inline constexpr double kMinTileSize = 1e-3;

/// Readies a copy of a face outline for `BuildFrontBackFaces`: welds points within 0.001
/// and, with the meshing flag, cuts the loops along the tile grid through the origin.
void PrepareFaceOutlineCopy(const FrontBackValues& values, PolyShape2& copy);

/// Appends the front face (at z = depth / 2, normal +z, polygons in the outline's
/// direction) and the back face (at z = -depth / 2, normal -z, polygons reversed) of the
/// outlines to the mesh as convex polygons; one packed vertex per outline point. For lathe
/// caps, capStarts and capEnds give the (x, y) of each open perimeter path's lower and
/// upper end: every pair gets caps scaled to 2x and placed at z = y. Noodles and equal
/// build angles build nothing. The outlines are taken by value: a caller done with its
/// copies moves them in. Returns 0.
int BuildFrontBackFaces(const FrontBackValues& values, PolyShape2 front, PolyShape2 back,
                        const Point2Array& capStarts, const Point2Array& capEnds,
                        const PartTilingQuery& tiling, PackedObjDB& mesh);

/// The tile number (1 upwards) of a point in the tiling of a box; back tiles are offset by
/// the caller. Without meshing, or with tile sizes below `kMinTileSize`, that direction has
/// one tile.
struct FaceTiling {
    double width = 0.0;
    double height = 0.0;
    bool meshing = false;
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
    int32_t columns = 1;
    int32_t rows = 1;

    /// The grid over the box (minimum x, maximum x, minimum y, maximum y).
    static FaceTiling ForBox(bool meshing, double width, double height, double minX, double maxX, double minY,
                             double maxY);
    int32_t TileOf(const Point2& centre) const;
    int32_t TileCount() const;
};

/// `BuildFrontBackFaces` with the style kind taken from the object's style and, for lathe
/// caps, the ends of its perimeter profile's open paths. A missing style (deleted while
/// objects still name it) or a lathe without a perimeter profile builds nothing; 0.
int BuildFrontBackFacesForStyle(const ObjectXStyle* style, FrontBackValues values, PolyShape2 front,
                                PolyShape2 back, const PartTilingQuery& tiling, PackedObjDB& mesh);
