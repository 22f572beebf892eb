#pragma once

#include "render/ScreenTile.h"

#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"
#include "foundation/qvRect.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Camera;
class FragmentShader;
class Object;
class SceneX;
class ViewRenderState;

/// A point on the supersampled screen and its distance along the view.
struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
};

/// The supersampled screen of one pass (a camera or a light's shadow pass), cut into
/// tiles of 512 output pixels by 16 (8 from anti-alias level 3 on), with every visible
/// object's render mesh projected and bucketed into the tiles its triangles overlap.
/// Lives for one pass.
class ScreenTileGrid {
public:
    ScreenTileGrid() = default;
    ScreenTileGrid(const ScreenTileGrid&) = delete;
    ScreenTileGrid& operator=(const ScreenTileGrid&) = delete;

    /// Output pixels per tile: kTileWidth across, `TileHeight(level)` down.
    static constexpr int32_t kTileWidth = 512;
    /// Fewer rows at the higher levels: a tile's fragment lists (sixteen bytes a subpixel)
    /// then stay in a core's second-level cache between the rasteriser writing them and
    /// the shading reading them (at level 3, 16 rows made 1.2 MB of them).
    static constexpr int32_t TileHeight(int32_t level) { return level >= 3 ? 8 : 16; }

    /// The number of non-empty tiles.
    int32_t TileCount() const { return static_cast<int32_t>(nonEmpty.size()); }
    /// Non-empty tile i, rasterised (`ScreenTile::Prepare`).
    ScreenTile& TakeTile(int32_t i);
    /// Frees non-empty tile i.
    void ReleaseTile(int32_t i);
    /// Tile i of the grid (column-major), for tests; null when freed.
    ScreenTile* TileAt(int32_t index) const { return tiles[static_cast<size_t>(index)].get(); }
    int32_t ColumnCount() const { return columns; }
    int32_t RowCount() const { return rows; }
    int32_t AllTileCount() const { return static_cast<int32_t>(tiles.size()); }

    /// Takes a camera-space point to the screen.
    ScreenPoint ProjectPoint(const Point3& cameraPoint) const;
    /// The plane whose value on the screen is the depth (orthographic) or its reciprocal
    /// (perspective), from the camera-space plane a x + b y + c z + d = 0; false when
    /// degenerate.
    bool DepthPlaneFromFacePlane(double a, double b, double c, double d, double (&out)[3]) const;
    /// What the depth planes hold at a point of the depth (its reciprocal in perspective).
    double DepthPlaneValue(double depth) const { return perspective ? 1.0 / depth : depth; }
    /// Recomputes the factors the depth planes use (after sx, sy, Wn, Hn, f are set).
    void ComputeDerivedFactors();
    /// Buckets a screen triangle (already projected) into every tile in which it covers a
    /// subpixel centre (a face of a line style: whose centres its box overlaps); with a crop
    /// rectangle (subpixels) triangles wholly outside go.
    void BucketTriangle(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2, const FaceRecord& face,
                        const AttributePlanes* attributes, int32_t style, int32_t edgeFirst, int32_t edgeCount);

    /// Whether a triangle (its screen corners) lies in no tile row of the band; its rows
    /// then count in the reach. False when it may reach the band, or when BucketTriangle
    /// would pass it over for lying off the screen or between subpixel rows.
    bool MissesBand(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2);

    // Settings of the pass.
    bool transparencyFlags = true;
    double pixelAspect = 1.0;
    bool shadowPass = false;
    bool finalQuality = true;
    int32_t antiAliasLevel = 1;
    double sx = 1.0;
    double sy = 1.0;
    int32_t widthN = 0;
    int32_t heightN = 0;
    bool perspective = true;
    double focal = 50.0;
    double nearClip = 0.1;
    double farClip = 30000.0;
    /// The crop rectangle in subpixels (x0, x1, y0, y1), when enabled.
    bool cropEnabled = false;
    double crop[4] = {0.0, 0.0, 0.0, 0.0};

    Camera* camera = nullptr;
    SceneX* scene = nullptr;
    /// World to camera space.
    Matrix4 viewMatrix;

    /// Edge styles and capsules of wireframe and hidden-line faces, shared by the tiles.
    std::vector<EdgeStyle> edgeStyles;
    std::vector<EdgeCapsule> edgeCapsules;

    /// How many bands of tile rows the pass buckets and renders one after the other
    /// (`BuildScreenTiles`, `BucketNextBand`): a scene of very many triangles holds those of
    /// one band at a time.
    int32_t bandCount = 1;
    /// The tile rows that take triangles, first..last.
    int32_t bandFirstRow = 0;
    int32_t bandLastRow = INT32_MAX;
    /// The progress through the whole pass once the band's non-empty tile `tile` is done, as
    /// (done, total): a band's tiles carry the progress on from the bands above it, in
    /// proportion to its tile rows, so that it never goes back. (tile, TileCount()) in one band.
    std::pair<int32_t, int32_t> PassProgress(int32_t tile) const {
        const int32_t count = TileCount();
        const int32_t last = std::min(bandLastRow, rows - 1);
        if (bandFirstRow <= 0 && last >= rows - 1) return {tile, count};
        const int64_t bandRows = std::max(1, last - bandFirstRow + 1);
        const int64_t total = int64_t(std::max(rows, 1)) * std::max(count, 1);
        const int64_t done = int64_t(bandFirstRow) * std::max(count, 1) + int64_t(tile) * bandRows;
        // Kept within the callback's integers for any grid.
        const int64_t scale = total / INT32_MAX + 1;
        return {static_cast<int32_t>(done / scale), static_cast<int32_t>(total / scale)};
    }
    /// The tile rows the triangles bucketed since they were reset reach, in the band or not
    /// (first > last for none).
    int32_t reachFirstRow = INT32_MAX;
    int32_t reachLastRow = -1;
    /// The tile rows from the subpixel row ylo to yhi fall in, clamped to the grid.
    std::pair<int32_t, int32_t> RowsBetween(double ylo, double yhi) const {
        const int32_t tileH = TileHeight(antiAliasLevel) * antiAliasLevel;
        return {std::max(0, static_cast<int32_t>(std::max(ylo, 0.0)) / tileH),
                std::min(rows - 1, static_cast<int32_t>(std::min(yhi, double(heightN))) / tileH)};
    }
    /// Each object's reach (by index in the scene's list) when `BuildScreenTiles` projected
    /// it: the later bands project only the objects that reach them.
    std::vector<std::pair<int32_t, int32_t>> objectRows;

    /// The fragment lists of the tile being rendered, reused tile after tile.
    FragmentScratch scratch;
    /// The corners and faces of the tiles' triangles. Declared before the tiles, which
    /// index it.
    BucketedTriangleStore triangleStore;
    std::vector<std::unique_ptr<ScreenTile>> tiles;
    /// Indices of the tiles that received a triangle, in tile order.
    std::vector<int32_t> nonEmpty;
    int32_t columns = 0;
    int32_t rows = 0;

    // Derived factors of the depth planes.
    double invSx = 1.0;
    double invSy = 1.0;
    double halfWOverSx = 0.0;
    double halfHOverSy = 0.0;
    double invFSx = 1.0;
    double invFSy = 1.0;
    double halfWOverFSx = 0.0;
    double halfHOverFSy = 0.0;
};

/// Sets the grid's screen size (output size × n a side), projection factors and view
/// matrix from the state and camera, without tiles; false when the image has no size or
/// the camera cannot project.
bool SetUpGridProjection(ScreenTileGrid& grid, const ViewRenderState& state, Camera& camera, int32_t n);

/// Builds the grid of a pass and projects every eligible object of the scene: the state
/// gives size, anti-alias level (1 in shadow passes), pixel aspect and crop; the camera
/// looks. Projected objects are appended to `projectedObjects` when given. False (and no
/// tiles) when the image has no size or the camera cannot project.
bool BuildScreenTiles(ScreenTileGrid& grid, SceneX& scene, const ViewRenderState& state, Camera& camera,
                      bool shadowPass, FragmentShader& shader, PointerArray* projectedObjects);

/// How many bands of tile rows a pass over the scene buckets and renders one after the other
/// (`ScreenTileGrid::bandCount`): a long text's hundreds of thousands of triangles would
/// otherwise all be held at once, and make the peak of the whole render. 1 to 64.
int32_t PassBandCount(SceneX& scene, const ViewRenderState& state);

/// Empties the grid and projects into it the objects that reach its next band of tile rows,
/// after `BuildScreenTiles` filled its first; false (grid untouched) after the last band.
bool BucketNextBand(ScreenTileGrid& grid, SceneX& scene, const ViewRenderState& state, FragmentShader& shader);

/// Projects one object's render (or preview) mesh into the grid; true when a triangle
/// was bucketed.
bool ProjectObject(ScreenTileGrid& grid, Object& object, int32_t objectIndex, FragmentShader& shader);

/// Cuts a camera-space triangle at the near plane (a vertex survives when -z >= near):
/// 0, 3 or 4 points in `out`; returns the count.
int32_t ClipTriangleToNear(double nearClip, const Point3& p0, const Point3& p1, const Point3& p2, Point3 (&out)[4]);

/// The barycentric planes of the triangle's first and second corner over the screen;
/// with a depth plane (perspective) each is multiplied by the plane's value at its corner.
/// False when the screen triangle is degenerate.
bool ComputeAttributePlanes(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2,
                            const double* depthPlane, AttributePlanes& out);
