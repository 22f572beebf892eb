#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class ScreenTileGrid;

/// A triangle's corners on the supersampled screen (subpixels; centres at integer + 0.5,
/// y upward).
struct ScreenTriangle {
    double x[3];
    double y[3];
};

/// Two planes over the screen giving the barycentric weights of a triangle's first and
/// second corner (value = p[0] x + p[1] y + p[2]; in perspective views divided by the
/// depth plane's value at the point).
struct AttributePlanes {
    double a[3];
    double b[3];
};

/// What the rasteriser and the shading know of one bucketed triangle.
struct FaceRecord {
    static constexpr uint8_t kOpaque = 0x1;
    static constexpr uint8_t kBackSide = 0x2;

    uint32_t element = 0;
    /// The triangle's position in its face's fan (corners 0, fan + 1, fan + 2).
    uint32_t fan = 0;
    /// Index in the scene's object list (32 bits: fractured scenes exceed 65,535 objects).
    int32_t objectIndex = -1;
    uint8_t flags = 0;
    /// Depth (orthographic) or reciprocal depth (perspective) over the screen.
    double depthPlane[3] = {0.0, 0.0, 0.0};
};
// Forty bytes: a long text buckets hundreds of thousands of them.
static_assert(sizeof(FaceRecord) == 40);

/// A bucketed triangle: its corners and its face's record.
struct BucketedTriangle {
    ScreenTriangle triangle;
    FaceRecord face;
};

/// The triangles bucketed in one pass, each held once however many tiles it lies in (the
/// tiles keep their indices), in blocks that never move: a long text buckets hundreds of
/// thousands of triangles at once, and a list grown by doubling would hold up to twice
/// their memory, and both copies while it grows.
class BucketedTriangleStore {
public:
    static constexpr int32_t kBlockBits = 12;
    static constexpr int32_t kBlockSize = 1 << kBlockBits;

    BucketedTriangleStore() = default;
    BucketedTriangleStore(const BucketedTriangleStore&) = delete;
    BucketedTriangleStore& operator=(const BucketedTriangleStore&) = delete;

    /// Appends the triangle; its index.
    int32_t Add(const ScreenTriangle& triangle, const FaceRecord& face);
    const BucketedTriangle& At(int32_t index) const {
        return blocks[static_cast<size_t>(index >> kBlockBits)][static_cast<size_t>(index & (kBlockSize - 1))];
    }
    int32_t Count() const { return count; }
    /// Frees every block.
    void Clear();

private:
    /// Each reserved whole when made, so that appending never moves a triangle.
    std::vector<std::vector<BucketedTriangle>> blocks;
    int32_t count = 0;
};

/// One surface of a subpixel's fragment list.
struct FragmentRecord {
    /// >= 0 the triangle's index in the tile; -1 an unshaded hidden-line fill;
    /// -(index) - 2 a hidden-line fill shaded with the face's material.
    int32_t code = 0;
    float depth = 0.0f;
    /// Index of the next (deeper) record in the tile's pool; -1 at the end.
    int32_t next = -1;
    uint8_t opaque = 0;
};
// Sixteen bytes: a tile's pool holds one record per subpixel and more.
static_assert(sizeof(FragmentRecord) == 16);

/// One coverage-weighted surface of a pixel; links are indices into the pixel's node
/// list (-1 for none), so the list may grow while the tree is built.
struct FragmentNode {
    int32_t code = 0;
    /// The covered share of the pixel's N² subpixels.
    double weight = 0.0;
    /// Barycentric weights of the triangle's first and second corner at the mean covered
    /// position, and at the pixel's four corners.
    double u = 0.0;
    double v = 0.0;
    double cornerU[4] = {0.0, 0.0, 0.0, 0.0};
    double cornerV[4] = {0.0, 0.0, 0.0, 0.0};
    /// The rest of the pixel.
    int32_t other = -1;
    /// What lies behind this surface in its covered subpixels.
    int32_t behind = -1;
};

/// Barycentric weights of one face over a run of pixels of a row, each of which the face
/// covers whole: at every pixel's mean subpixel centre, and at the corner points of the
/// pixels' edges (point k is pixel k's left edge and pixel k - 1's right one) on the
/// run's bottom and top lines. The values are those `FragmentNode` holds, bit for bit.
struct PixelRunWeights {
    static constexpr int32_t kMaxPixels = 64;
    /// Room for the run's corner points (one more than its pixels) in whole blocks of four:
    /// four-wide arithmetic fills the last block past the run's end. The pixels' arrays
    /// hold whole blocks as they are.
    static constexpr int32_t kMaxPoints = (kMaxPixels + 1 + 3) / 4 * 4;
    static_assert(kMaxPixels % 4 == 0, "whole blocks of four pixels");
    /// How many values four-wide arithmetic writes for count of them.
    static constexpr int32_t WholeBlocks(int32_t count) { return (count + 3) / 4 * 4; }
    double centreU[kMaxPixels];
    double centreV[kMaxPixels];
    double bottomU[kMaxPoints];
    double bottomV[kMaxPoints];
    double topU[kMaxPoints];
    double topV[kMaxPoints];
};

/// A screen-space segment with a half-width: the face edges of wireframe and hidden-line
/// materials.
struct EdgeCapsule {
    double dx = 1.0;
    double dy = 0.0;
    double sx = 0.0;
    double sy = 0.0;
    double length = 0.0;
    double r = 0.0;
    /// The depth planes' values (the depth, or its reciprocal in perspective) at the start
    /// and the end, when `hasDepths`: a line lies at its own depth, not at its face's.
    double startDepth = 0.0;
    double endDepth = 0.0;
    bool hasDepths = false;

    /// Whether the point lies within r of the segment.
    bool Contains(double x, double y) const;
};

/// True when every point lies beyond one side of the capsule's bounding rectangle.
bool CapsuleMissesPolygon(const EdgeCapsule& capsule, const double* xs, const double* ys, int32_t count);

/// The fragment lists of the tile being rasterised and the pixel's tree scratch; one
/// per grid, reused tile after tile so that their memory is allocated once per pass.
struct FragmentScratch {
    /// One mark per subpixel of the tile, rows outer: at least headBase when the subpixel
    /// has a list this tile; values below headBase were set for tiles prepared before (no
    /// list), so the marks need no clearing from tile to tile.
    std::vector<int32_t> heads;
    int32_t headBase = 0;
    /// The lists' records: the first record of subpixel i's list is records[i], so that
    /// the lists are read in the order the subpixels lie; the records behind them follow.
    std::vector<FragmentRecord> records;
    /// Left and right of each subpixel row's span of the triangle being rasterised.
    std::vector<double> spanLeft;
    std::vector<double> spanRight;
    /// Head lists of the tree being built, N² entries per level.
    std::vector<int32_t> scratchHeads;
    /// The weights of the last node at its pixel's right corners: the pixel to its right
    /// shares them as its left corners when the same triangle covers it.
    struct SharedCorners {
        int32_t code = -1;
        /// Subpixel origin of the pixel they are the left corners of.
        int32_t originX = 0;
        int32_t originY = 0;
        double u[2] = {0.0, 0.0};
        double v[2] = {0.0, 0.0};
    } rightCorners;
};

/// The line style of a face whose material draws edges (wireframe, hidden line).
struct EdgeStyle {
    bool wireframe = false;
    bool hiddenLine = false;
    bool hiddenFill = false;
    double halfWidth = 0.0;
};

/// One band of the supersampled screen (`ScreenTileGrid`'s tile): the triangles bucketed
/// into it and, once prepared, a depth-ordered fragment list per subpixel.
class ScreenTile {
public:
    /// Longest fragment list a pixel gathers (the record at this position loses its
    /// successor).
    static constexpr int32_t kMaxListLength = 257;

    /// A tile of the grid, whose triangles the grid's store holds.
    ScreenTile(ScreenTileGrid& grid, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

    /// Subpixel rectangle (inclusive).
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;

    int32_t TriangleCount() const { return static_cast<int32_t>(entries.size()); }
    bool IsEmpty() const { return entries.empty(); }

    /// Adds the triangle to the grid's store and to the tile.
    void AddTriangle(const ScreenTriangle& triangle, const FaceRecord& face, const AttributePlanes* planes,
                     int32_t styleIndex, int32_t edgeFirst, int32_t edgeCount);
    /// Adds triangle `stored` of the grid's store to the tile.
    void AddStoredTriangle(int32_t stored, const AttributePlanes* planes, int32_t styleIndex, int32_t edgeFirst,
                           int32_t edgeCount);

    /// Resets the cells and rasterises every triangle into the fragment lists, kept in
    /// `shared` (valid until another tile is prepared with it) or the tile's own.
    void Prepare(FragmentScratch* shared = nullptr);
    void RasteriseTriangle(int32_t t);

    /// Tile rows first..last (first > last for none).
    struct RowRange {
        int32_t first = 0;
        int32_t last = -1;
    };
    /// The tile rows whose subpixel centres the triangle covers, with each such row's left
    /// and right end at its centre line written to `spanLeft[row - y0]` and
    /// `spanRight[row - y0]` (one entry per tile row).
    RowRange FindSpans(const ScreenTriangle& triangle, double* spanLeft, double* spanRight) const;
    /// Whether the triangle covers the centre of a subpixel of the tile, as
    /// `RasteriseTriangle` finds its spans.
    bool CoversSubpixelCentre(const ScreenTriangle& triangle) const;
    /// `RasteriseTriangle` for a face of a line style: its spans (`rows`, as `FindSpans`
    /// left them) where it draws its interior, and its edges' capsules whole, also where
    /// they reach past the face, at the depth of the face's plane.
    void RasteriseWithEdges(int32_t t, RowRange rows, const EdgeStyle& style, int32_t edgeFirst, int32_t edgeCount);
    /// The first and last tile column whose subpixel centre lies inside a row's span
    /// (first > last for none).
    std::pair<int32_t, int32_t> SpanColumns(double left, double right) const;
    /// Links the fragment into the subpixel's list by depth (opaque fragments cut off
    /// what lies behind them).
    void InsertFragment(int32_t x, int32_t y, const FragmentRecord& fragment);
    /// The root of output pixel (px, py)'s tree in `nodes` (emptied first), or -1 when no
    /// subpixel has a fragment.
    int32_t GatherPixel(int32_t px, int32_t py, std::vector<FragmentNode>& nodes);
    /// `GatherPixel` for a pixel known not to be uniform (`IsUniformPixel`).
    int32_t GatherMixedPixel(int32_t px, int32_t py, std::vector<FragmentNode>& nodes);
    /// Whether every subpixel of output pixel (px, py) lies in the tile and holds one
    /// fragment with nothing behind it, all of the same code (`outCode`): the pixel's tree
    /// is a single node of weight 1 at the pixel's middle subpixel.
    bool IsUniformPixel(int32_t px, int32_t py, int32_t& outCode) const;
    /// How many uniform pixels of row py from px on, at most maxCount, share the code of
    /// the first (`outCode`); 0 when pixel (px, py) is not uniform.
    int32_t UniformRun(int32_t px, int32_t py, int32_t maxCount, int32_t& outCode) const;
    /// The weights of triangle `code` (an index in the tile) over `count` uniform pixels of
    /// row py from px on (count at most `PixelRunWeights::kMaxPixels`).
    void FillRunWeights(int32_t code, int32_t px, int32_t py, int32_t count, PixelRunWeights& out) const;
    /// The head record index of a subpixel's list, or -1.
    int32_t HeadAt(int32_t x, int32_t y) const { return HeadOf(CellIndex(x, y)); }
    const FragmentRecord& Record(int32_t index) const { return work->records[index]; }

    const ScreenTriangle& Triangle(int32_t t) const { return Bucketed(t).triangle; }
    const FaceRecord& Face(int32_t t) const { return Bucketed(t).face; }
    /// The attribute planes of a camera-pass triangle (zeros in shadow passes); valid once
    /// the tile is prepared.
    const AttributePlanes& Planes(int32_t t) const { return planes[static_cast<size_t>(t)].attributes; }
    /// Triangle t's corners and face record as the grid's store holds them.
    const BucketedTriangle& Bucketed(int32_t t) const { return store->At(entries[static_cast<size_t>(t)]); }

private:
    struct TriangleEdges {
        int32_t style = -1;
        int32_t first = 0;
        int32_t count = 0;
    };
    /// A record kept only for the few triangles that need it, by triangle index.
    template <class T>
    struct Sparse {
        int32_t triangle = 0;
        T value;
    };

    /// The edge style of triangle t (none for most).
    TriangleEdges EdgesOf(int32_t t) const;
    /// The attribute planes of triangle t worked out from its corners and depth plane.
    bool DerivePlanes(int32_t t, AttributePlanes& out) const;
    /// Fills `planes` for the tile's triangles.
    void PreparePlanes();

    int32_t CellIndex(int32_t x, int32_t y) const { return (y - y0) * (x1 - x0 + 1) + (x - x0); }
    /// Whether the cell holds exactly one fragment this pass, one of the given code.
    bool CellHoldsOnly(int32_t cell, int32_t code) const {
        const FragmentRecord& head = work->records[static_cast<size_t>(cell)];
        return work->heads[static_cast<size_t>(cell)] >= work->headBase && head.next < 0 && head.code == code;
    }
    /// How many cells from `cell` on, at most `limit`, hold only `code` (`CellHoldsOnly`),
    /// up to the first that does not.
    int32_t HoldingOnly(int32_t cell, int32_t limit, int32_t code) const;
    int32_t HeadOf(int32_t cell) const {
        return work->heads[static_cast<size_t>(cell)] >= work->headBase ? cell : -1;
    }
    /// Links a fragment of `kind` (all but its depth and link) at `depth` into the list of
    /// subpixel `cell`: the rasteriser hands over its triangle's record and the depth
    /// apart, so that no record is read back from a store it was just patched by (which
    /// stalls on every fragment).
    void InsertAt(int32_t cell, const FragmentRecord& kind, float depth);
    /// The part of `InsertAt` for a subpixel whose list has begun.
    void LinkBehindHead(int32_t cell, const FragmentRecord& kind, float depth);
    int32_t NewRecord(const FragmentRecord& kind, float depth, int32_t next);
    void SetRecord(int32_t index, const FragmentRecord& kind, float depth, int32_t next);
    /// Fills every field of node: the code covering weight of the pixel at origin, its
    /// attribute values at the mean covered subpixel (meanJ, meanI within the pixel) and at
    /// the corners, no links.
    void FillNode(FragmentNode& node, int32_t code, int32_t originX, int32_t originY, double meanJ, double meanI,
                  double weight);
    int32_t BuildFragmentTree(int32_t originX, int32_t originY, size_t headsAt, std::vector<FragmentNode>& nodes);
    /// `GatherPixel`'s tree, as `BuildFragmentTree` builds it, for a pixel of the tile whose
    /// subpixels hold at most one fragment each, of at most two codes (most pixels along an
    /// edge); `kNotShallow` for any other pixel.
    static constexpr int32_t kNotShallow = -2;
    int32_t GatherShallowPixel(int32_t originX, int32_t originY, std::vector<FragmentNode>& nodes);

    const ScreenTileGrid* grid;
    BucketedTriangleStore* store;
    // A long text puts hundreds of thousands of triangles in the tiles at once, so only
    // what cannot be worked out again is kept per triangle until the tile is prepared: the
    // index of its corners and face in the grid's store.
    std::vector<int32_t> entries;
    /// The planes a triangle was bucketed with when they are not the ones its corners give
    /// (a triangle cut at the near plane keeps the uncut one's), in triangle order.
    std::vector<Sparse<AttributePlanes>> keptPlanes;
    /// The edges of the faces of line styles, in triangle order.
    std::vector<Sparse<TriangleEdges>> lineEdges;
    /// A prepared triangle's planes: its attribute planes (zeros in shadow passes) and a
    /// copy of its depth plane, which the pixels' weights read beside them.
    struct PreparedPlanes {
        AttributePlanes attributes;
        double depth[3];
    };
    /// Every triangle's planes, from `Prepare` until the tile is freed.
    std::vector<PreparedPlanes> planes;

    FragmentScratch ownScratch;
    /// The lists of the prepared tile: the grid's shared scratch, or the tile's own.
    FragmentScratch* work = &ownScratch;
};
