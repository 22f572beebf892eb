#pragma once

#include "scene/LightX.h"
#include "foundation/Matrix4.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class CameraX;

/// One shadow-casting light's depth image for one frame: a light camera looking at the
/// scene from the light, the matrix from world to that camera's space, the light-space
/// extents of the scene (directional lights), a float RGBA image whose red channel holds
/// the depth from the light (0 = nothing there), whose green holds the depth of the first
/// surface the light meets (0 = none) and whose alpha holds the covering
/// opacity, and a normalised filter kernel for soft edges. Made per frame by the renderer,
/// attached to its light while the frame is drawn, then detached and deleted.
class ShadowMap final : public ShadowImage {
public:
    /// Builds the map of a "DIRECTIONAL" or "SPOT" light (any other type keeps only an
    /// empty image): width × height pixels, a filter of at most maxFilterSize taps a side
    /// (below 0: no limit); draft maps get a smaller filter. The image starts empty.
    /// A directional light's map spans the scene's box seen from the light, narrowed to the
    /// light-space rectangle of the world points in `focus` (the part of the scene a view
    /// sees) and to where something can be shadowed, when there are focus points: the texels
    /// then go where shadows can be seen. `start` says how the image begins.
    enum class ImageStart {
        /// Zeroed.
        Cleared,
        /// Holding whatever a map before it left there, for a caller that writes every pixel.
        Uncleared,
        /// Not there until `MakeImage` (or `AdoptRendered`) gives it, for a caller that may
        /// take over what an earlier frame's map rendered.
        Deferred
    };
    ShadowMap(LightX& light, int32_t width, int32_t height, int32_t maxFilterSize, bool draft,
              std::span<const Point3> focus = {}, ImageStart start = ImageStart::Cleared);
    ~ShadowMap() override;
    ShadowMap(const ShadowMap&) = delete;
    ShadowMap& operator=(const ShadowMap&) = delete;

    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    const Matrix4& GetLightMatrix() const override { return lightMatrix; }
    void GetExtents(double outExtents[6]) const override;
    double GetPerspectiveScale() const override { return focal; }
    /// The lit fraction at pixel (x, y) for a point at the depth from the light: 1 outside
    /// the written pixel bounds; else 1 minus the kernel-weighted opacity of the taps whose
    /// stored depth lies more than 0.001 in front of the point.
    double ShadowFactorAt(int32_t x, int32_t y, double depth) const override;
    /// The lit fraction filtered over the texels around image point (x, y): each tap
    /// compares its stored depth with the receiving surface's depth at that tap (its tangent
    /// plane), so a lit face does not shadow itself however wide the filter. Hard shadows
    /// blend the four nearest texels, and are dark where the receiver lies behind the first
    /// surface of its own texel; soft ones weigh a Gaussian over the kernel's reach in texels
    /// of this map. Any tap is dark where the receiver lies behind the first surface the
    /// light meets there. 1 outside the written bounds.
    double ShadowFactorOnSurface(double x, double y, double depth, double depthPerColumn,
                                 double depthPerRow) const override;
    double ShadowFactorInside(double x, double y, double depth, double depthPerColumn,
                              double depthPerRow) const override;
    /// World units per pixel along the image's x axis (directional lights), else 0.
    double TexelSize() const { return texelSize; }
    /// The filter's reach in pixels on each side of a lookup.
    double FilterReach() const { return filterReach; }
    /// Soft lookups' taps: their weights along one axis (an odd count, empty for hard
    /// shadows; a tap's weight is the product of its column's and its row's) and their
    /// distance apart in pixels.
    const std::vector<double>& SoftWeights() const { return softWeights; }
    double SoftStep() const { return softStep; }

    /// The light camera (null for a light of another type); owned by the map.
    CameraX* LightCamera() const { return camera.get(); }
    bool IsDirectional() const { return directional; }
    double SpotAngle() const { return spotAngle; }
    int32_t FilterSize() const { return filterSize; }
    int32_t FilterHalfSize() const { return filterHalfSize; }
    double FilterStep() const { return filterStep; }
    const std::vector<float>& Kernel() const { return kernel; }

    /// The image of a map made with `ImageStart::Deferred`, holding whatever a map before it
    /// left there.
    void MakeImage();

    /// What a depth render leaves in a map: its pixels, their written bounds, their summary,
    /// and the inputs of the pass that wrote them (empty when the pass took more than its
    /// triangles' depths, so that the same inputs need not give the same pixels). Moved out
    /// of a map whose frame ended and into a later frame's map whose pass has the same
    /// inputs, which then renders nothing.
    struct Rendered;
    /// The inputs of the pass that is rendering the map, once it has written every pixel
    /// from them alone.
    void SetPassInputs(std::vector<double> inputs) { passInputs = std::move(inputs); }
    /// Moves what the depth render left out of the map, which then holds no image.
    Rendered TakeRendered();
    /// Moves in what an earlier map of the same size and filter rendered (its inputs with it).
    void AdoptRendered(Rendered&& rendered);
    /// Keeps what the map's depth render left, when its pass recorded its inputs, for the
    /// light's next map (`TakeKept`), within the memory the spare images may hold; the rest
    /// of the map is freed. A later keep for the light replaces it.
    static void Keep(const LightX& light, std::unique_ptr<ShadowMap> map);
    /// What was kept for the light, taken out (empty inputs and no image when nothing was).
    static Rendered TakeKept(const LightX& light);

    /// Zeroes pixels x0..x1 of rows y0..y1 (inclusive, inside the image).
    void ClearRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    /// Pixel (x, y): red = midpoint depth, green = the depth of the first surface the light
    /// meets there (0 = none), alpha = opacity (four floats). Only while the map has its
    /// pixels (`ReleasePixels`).
    float* PixelAt(int32_t x, int32_t y) {
        assert(pixels != nullptr && "the map holds its pixels");
        return pixels.get() + (static_cast<size_t>(y) * width + x) * 4u;
    }
    const float* PixelAt(int32_t x, int32_t y) const {
        assert(pixels != nullptr && "the map holds its pixels");
        return pixels.get() + (static_cast<size_t>(y) * width + x) * 4u;
    }
    /// Whether the map holds its pixels (a map whose depth render is summarised may let go
    /// of them: `ReleasePixels`).
    bool HasPixels() const { return pixels != nullptr; }
    /// Once the depth render is summarised (`FinishSummary`): the lookups read the summary's
    /// images alone from here on, which hold every figure of the pixels they read, and the
    /// pixels (four floats a texel, as many bytes as those images) go, with the opacities
    /// where no lookup reads them (a soft map whose every texel with a depth is opaque). With
    /// `memoryBound` (a frame whose memory is held to what it needs) the texels' nearer depths
    /// go too, which soft lookups then take from the first and midpoint depths, a little
    /// slower, and all of it goes back to the system; otherwise to the spares for a later
    /// map. Nothing goes where the summary has no images.
    void ReleasePixels(bool memoryBound);
    /// Whether the depth render went band by band of tile rows: a scene of so many faces
    /// that its frame holds its memory to what it needs.
    bool RenderedInBands() const { return renderedInBands; }
    void SetRenderedInBands(bool inBands) { renderedInBands = inBands; }
    /// After the depth render: the nearest depth stored in each block of kSummaryBlock ×
    /// kSummaryBlock texels, which lets a soft lookup whose receiver lies in front of every
    /// texel its taps reach skip the taps (it is lit whatever their weights).
    void SummariseDepths();
    static constexpr int32_t kSummaryBlock = 8;
    /// `SummariseDepths` a part at a time, for a depth render that writes the image in
    /// rectangles: `BeginSummary` first, then `SummariseRect` once for each rectangle when
    /// its pixels are written (rectangles that start on block corners and together cover
    /// the image once), while they are still in the cache. `DiscardSummary` drops a summary
    /// left unfinished (lookups then read the pixels).
    void BeginSummary();
    void SummariseRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1);
    void DiscardSummary();
    /// After the last rectangle: what each block's neighbourhood of 3 × 3 blocks holds, with
    /// which most soft lookups' windows are proven lit in one test rather than block by block.
    void FinishSummary();
    /// Writes pixels x0..x1 of row y of an opaque depth render from each pixel's nearest
    /// depth and the nearest at least the surface separation beyond it (x1 - x0 + 1 of
    /// each, +infinity for none): red the midpoint of the two (0 without the second), green
    /// the nearest (0 without it), blue 0, opacity 1. Summarises them as it goes, as
    /// `SummariseRect` would, without reading them back: after `BeginSummary`, the rows of
    /// a rectangle that starts and ends on block corners (or the image's edge) come one
    /// after the other, top to bottom. Returns the first and last column with a midpoint
    /// (-1 for none).
    std::pair<int32_t, int32_t> WriteDepthRow(int32_t y, int32_t x0, int32_t x1, const float* nearest,
                                              const float* separated);

    /// The kinds of image a map keeps: its RGBA pixels and the summary's planes.
    enum class ImageKind { Pixels, NearestDepths, Opacities, FirstDepths };
    /// Bytes of the images of ended maps kept for later maps (shared by every map).
    static size_t SpareImageBytes();

    bool HasPartialAlpha() const { return partialAlpha; }
    void SetPartialAlpha() { partialAlpha = true; }

    /// Pixel bounds of what the depth render wrote: minimum x, maximum x, minimum y,
    /// maximum y; ±1e20 when empty.
    double pixelBounds[4] = {1e20, -1e20, 1e20, -1e20};
    void WidenPixelBounds(int32_t x, int32_t y);

protected:
    /// A map without a kernel (`IsAlwaysLitAt` everywhere); one with a kernel keeps its
    /// written pixel bounds as `litBounds`, outside which it is always lit.
    bool IsAlwaysLitWithoutBounds(double x, double y) const override {
        return kernel.empty() || x < pixelBounds[0] || x >= pixelBounds[1] + 1.0 || y < pixelBounds[2] ||
               y >= pixelBounds[3] + 1.0;
    }

private:
    int32_t width = 0;
    int32_t height = 0;
    /// Hands the image back for a later map of the same size and kind.
    struct FreeDeleter {
        size_t count;
        ImageKind kind;
        void operator()(float* p) const;
    };
    /// Zeroed when the map is made; reused from a map that ended when one of the same size
    /// did (clearing it costs less than faulting in a fresh image).
    std::unique_ptr<float, FreeDeleter> pixels;
    bool partialAlpha = false;
    bool renderedInBands = false;
    bool directional = false;
    double spotAngle = 0.0;
    double focal = 1.0;
    std::unique_ptr<CameraX> camera;
    Matrix4 lightMatrix;
    double extents[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double filterStep = 1.0;
    double outsideValue = 0.0;
    int32_t filterHalfSize = 0;
    int32_t filterSize = 1;
    std::vector<float> kernel;
    double texelSize = 0.0;
    double filterReach = 0.5;
    /// Soft lookups: the distance between taps in pixels and the per-axis tap weights
    /// (empty for hard shadows).
    double softStep = 1.0;
    std::vector<double> softWeights;
    /// `SummariseDepths`: per block, row after row, the least stored depth (either kind;
    /// the largest float where none is stored); empty before it runs.
    std::vector<float> nearestInBlock;
    int32_t summaryColumns = 0;
    /// `SummariseDepths`: per block, the greatest nearer depth where every texel holds one
    /// at full opacity, else +infinity: a receiver behind it is fully shadowed there.
    std::vector<float> farthestInBlock;
    /// `SummariseDepths`: per texel, row after row (`summaryStride` apart), the lesser of its
    /// stored depths that count (+infinity where none does), which soft lookups test once
    /// instead of each depth, a quarter of the bytes of the pixel; null before it runs (or
    /// when there was no memory for it).
    std::unique_ptr<float, FreeDeleter> nearestTexels;
    /// `SummariseDepths`: per texel, in rows as `nearestTexels`, its opacity, which lookups
    /// read only where some texel with a depth is not fully opaque (`opaqueWhereDeep` false):
    /// an opaque map's lookups then touch half the memory. Null with `nearestTexels`.
    std::unique_ptr<float, FreeDeleter> opacityTexels;
    /// Whether every texel with a nearer depth is fully opaque, as far as the summary got.
    bool opaqueWhereDeep = true;
    /// Whether `WriteDepthRow` left texels' opacities unwritten (all 1) while
    /// `opaqueWhereDeep` held: `SummariseRect` writes them when it finds the map is not.
    bool opacitiesPending = false;
    /// Whether no lookup reads the pixels while the summary's images serve them (soft maps
    /// whose windows always fit): `WriteDepthRow` then writes them past the caches.
    bool streamPixels = false;
    /// Takes the image for `pixels` (zeroed when `cleared`); raises the failure exception
    /// when there is no memory for it.
    void AllocatePixels(bool cleared);
    /// The opacity of every texel from its pixel.
    void CopyOpacitiesFromPixels();
    /// Texel (x, y)'s midpoint depth and first depth (its pixel's red and green), from the
    /// pixels while the map holds them, else from the summary's images.
    struct StoredDepths {
        float middle;
        float first;
    };
    StoredDepths DepthsAt(int32_t x, int32_t y) const {
        if (pixels != nullptr) {
            const float* pixel = PixelAt(x, y);
            return {pixel[0], pixel[1]};
        }
        const float* pair = firstTexels.get() + FirstIndex(x, y);
        return {pair[1], pair[0]};
    }
    /// Texel (x, y)'s opacity (its pixel's alpha), as `DepthsAt` reads; 1 where the map let go
    /// of the opacities, which is read there only of texels that hold a depth.
    float OpacityAt(int32_t x, int32_t y) const {
        if (pixels != nullptr) return PixelAt(x, y)[3];
        return opacityTexels != nullptr ? opacityTexels.get()[SummaryIndex(x, y)] : 1.0f;
    }
    /// `SummariseDepths`: per texel, the depth of the first surface the light meets there
    /// (green) and the midpoint depth (red), side by side, which every lookup tests at its
    /// own texel (the midpoint where the receiver lies behind that first surface): half the
    /// bytes of the pixels they are read from otherwise, and one line for both. In squares
    /// of kFirstTile texels a side, each its rows one after the other (`FirstIndex`):
    /// lookups that lie apart along a span still meet few pages of it. Null with
    /// `nearestTexels`.
    std::unique_ptr<float, FreeDeleter> firstTexels;
    static constexpr int32_t kFirstTile = 32;
    static_assert(kFirstTile % kSummaryBlock == 0, "a block's rows lie in one square");
    /// Squares of `firstTexels` across the map.
    int32_t firstTileColumns = 0;
    /// Where texel (x, y)'s first depth lies in `firstTexels` (its midpoint follows it).
    size_t FirstIndex(int32_t x, int32_t y) const {
        assert(x >= 0 && y >= 0 && "a texel of the map");
        // Unsigned: the divisions and remainders by the square's side are shifts and masks.
        const auto ux = static_cast<uint32_t>(x);
        const auto uy = static_cast<uint32_t>(y);
        constexpr auto side = static_cast<uint32_t>(kFirstTile);
        const size_t tile = static_cast<size_t>(uy / side) * static_cast<uint32_t>(firstTileColumns) + ux / side;
        return 2u * (tile * (side * side) + static_cast<size_t>(uy % side) * side + ux % side);
    }
    /// Texels from one row of `nearestTexels` and `opacityTexels` to the next (a little more
    /// than the width).
    int32_t summaryStride = 0;
    size_t SummaryIndex(int32_t x, int32_t y) const { return static_cast<size_t>(y) * summaryStride + x; }

    /// `SummariseDepths`: per block, the plane that fits the nearer depths of its texels
    /// best (least squares, from the block's first texel) and how far below it the lowest
    /// of them lies; `floor` is -infinity where the block has too few depths for a plane.
    /// `spread` is the size of the plane's numbers over the block, which scales the margin
    /// a lookup leaves for their rounding.
    struct BlockPlane {
        double base;
        double perColumn;
        double perRow;
        double floor;
        double spread;
    };
    std::vector<BlockPlane> blockPlanes;
    /// `FinishSummary`: per block, row after row, its neighbourhood of 3 × 3 blocks (those
    /// inside the map) seen from the block's own plane carried over it: how far below that
    /// plane the lowest nearer depth of the neighbourhood lies at least (-infinity where the
    /// block or a neighbour holding depths has no plane), the size of the numbers that bound
    /// was made of, and the least nearer depth. Empty before it runs.
    struct Neighbourhood {
        /// The plane it is seen from, from the block's first texel.
        double base;
        double perColumn;
        double perRow;
        double floor;
        double spread;
        float nearest;
    };
    std::vector<Neighbourhood> neighbourhoods;
    /// Whether every soft lookup's window lies within the neighbourhood of the block of its
    /// middle (taps that reach at most 6.5 texels: windows of at most 16 texels a side),
    /// which `NeighbourhoodProof` then need not test.
    bool windowsInNeighbourhood = false;
    /// `WriteDepthRow`: per column, the least and greatest nearer depth of the rows of its
    /// block written so far.
    std::vector<float> columnNearest;
    std::vector<float> columnFarthest;
    /// The planes of the blocks in columns bx0..bx1 and rows by0..by1 of blocks.
    void FitBlockPlanes(int32_t bx0, int32_t bx1, int32_t by0, int32_t by1);

    /// What the summary proves of a soft lookup's window: that no texel darkens the receiver
    /// whatever lies at its own texel, that none does unless the receiver lies behind the
    /// first surface there (its plane then carries it no nearer), or nothing.
    enum class WindowProof { Lit, LitUnlessBehindFirst, Unknown };
    /// Whether no texel in columns x0..x1 and rows y0..y1 (inside the image) lies in front of
    /// a soft lookup's receiver as its window fill tests them: each block lies at or beyond
    /// `depth` less the bias, or its plane does beyond the receiver carried along its own
    /// plane (image point (c, r) at `depth`), which lets a receiver on a face sloping away
    /// from the light pass where its own face's nearest depth lies in front of it (the second
    /// answer). Unknown without a summary.
    inline WindowProof NothingInFront(int32_t x0, int32_t x1, int32_t y0, int32_t y1, double c, double r,
                                      double depth, double depthPerColumn, double depthPerRow,
                                      double bias) const;
    /// `NothingInFront` over a window that lies within the neighbourhood of the block of its
    /// middle, in one test against that block's plane and the neighbourhood's floor, with
    /// `carriedBias` (the taps' bias where the receiver is not behind the first surface of its
    /// texel) for the receiver carried along its plane; Unknown where that does not prove it.
    /// `outTried` is set when the window lies within the neighbourhood.
    inline WindowProof NeighbourhoodProof(int32_t x0, int32_t x1, int32_t y0, int32_t y1, double c, double r,
                                          double depth, double depthPerColumn, double depthPerRow,
                                          double bias, double carriedBias, bool& outTried) const;
    /// Whether a receiver at depth `nearest` at the centre of texel (tx, ty) lies no further
    /// than the bias behind that texel's first surface, as its block's plane and floor prove
    /// (false where they cannot): a lookup there is not behind the first surface of its own
    /// texel. `nearestSpread` is the size of the numbers `nearest` was summed from. Only with
    /// the summary's planes.
    inline bool InFrontOfOwnTexel(int32_t tx, int32_t ty, double nearest, double nearestSpread,
                                  double bias) const;
    /// Whether every texel in columns x0..x1 and rows y0..y1 (inside the image) darkens a
    /// receiver at `depth` fully, as a window fill tests it for one behind the first surface
    /// of its own texel (which expects itself at its depth on every texel). False without a
    /// summary.
    bool AllFullyInFront(int32_t x0, int32_t x1, int32_t y0, int32_t y1, double depth, double bias) const;

    /// `ShadowFactorOnSurface`'s work for a point inside the written bounds (with a kernel),
    /// compiled into each of `Compiled`'s functions (defined where those are).
    inline double LookupOnSurface(double x, double y, double depth, double depthPerColumn, double depthPerRow) const;
    struct Compiled;
    /// The inputs of the pass that rendered the image (`SetPassInputs`), empty when they do
    /// not make it.
    std::vector<double> passInputs;

public:
    struct Rendered {
        std::vector<double> passInputs;
        std::unique_ptr<float, FreeDeleter> pixels;
        bool partialAlpha = false;
        double pixelBounds[4] = {1e20, -1e20, 1e20, -1e20};
        std::vector<float> nearestInBlock;
        std::vector<float> farthestInBlock;
        std::vector<BlockPlane> blockPlanes;
        std::vector<Neighbourhood> neighbourhoods;
        int32_t summaryColumns = 0;
        int32_t summaryStride = 0;
        int32_t firstTileColumns = 0;
        std::unique_ptr<float, FreeDeleter> nearestTexels;
        std::unique_ptr<float, FreeDeleter> opacityTexels;
        std::unique_ptr<float, FreeDeleter> firstTexels;
        bool opaqueWhereDeep = true;
        bool opacitiesPending = false;
        /// The bytes it holds.
        size_t Bytes() const;
        /// Whether it holds the depths lookups read: the pixels, or the summary's images that
        /// replaced them (`ReleasePixels`).
        bool HasImage() const { return pixels != nullptr || firstTexels != nullptr; }
    };
};

/// Hands a shadow image to its light for as long as this lives: the light lets go of the
/// image when this ends, also when a failure unwinds the frame, so that a light never
/// keeps an image that was freed.
class AttachedShadowImage {
public:
    AttachedShadowImage(LightX& light, ShadowImage* image) : light(&light), image(image) { light.SetShadowImage(image); }
    ~AttachedShadowImage() { Release(); }
    AttachedShadowImage(AttachedShadowImage&& other) noexcept : light(other.light), image(other.image) {
        other.light = nullptr;
    }
    AttachedShadowImage& operator=(AttachedShadowImage&&) = delete;
    AttachedShadowImage(const AttachedShadowImage&) = delete;
    AttachedShadowImage& operator=(const AttachedShadowImage&) = delete;

    /// Detaches now (when the light still holds this image).
    void Release() {
        if (light != nullptr && light->GetShadowImage() == image) light->SetShadowImage(nullptr);
        light = nullptr;
    }

private:
    LightX* light;
    ShadowImage* image;
};
