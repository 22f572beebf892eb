#include "render/ShadowMap.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "render/ScreenTileGrid.h"
#include "foundation/CpuFeatures.h"
#include "foundation/Failure.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Largest side of a shadow image; bigger settings are held here rather than allocated.
static constexpr int32_t kMaxShadowSide = 4096;
// Taps of the soft filter on each side of a lookup.
static constexpr int32_t kSoftTapsEachSide = 3;
// Largest window of texels a soft lookup tests once each (taps up to two texels apart).
static constexpr int32_t kSoftWindowTexels = (4 * kSoftTapsEachSide + 2) * (4 * kSoftTapsEachSide + 2);
// Texels a row of the summary's per-texel images holds beyond the map's width. A lookup
// reads a dozen rows of them at once: at a power-of-two width the rows would lie a multiple
// of the first-level cache's way size apart, all in one set, and push each other out.
static constexpr int32_t kSummaryRowPad = 8;

namespace {

/// A light-space rectangle across the light, and whether its object is flat.
struct LightRect {
    double lo[2] = {1e20, 1e20};
    double hi[2] = {-1e20, -1e20};
    bool flat = false;

    void Widen(const LightRect& other) {
        for (int a = 0; a < 2; ++a) {
            lo[a] = std::min(lo[a], other.lo[a]);
            hi[a] = std::max(hi[a], other.hi[a]);
        }
    }
};

/// Images of maps that ended, kept for the next frame's maps of the same size and kind:
/// each frame then clears pages already in memory instead of mapping, faulting in and
/// unmapping fresh ones for every light. Holds the images and summaries of three
/// shadow-casting lights' maps at the default side; never destroyed, so that a map that
/// ends during exit still finds it.
struct SpareImages {
    static constexpr size_t kDefaultSide = 1024;
    static constexpr size_t kMaxSpareBytes =
        3 * kDefaultSide * (kDefaultSide * 4 + (kDefaultSide + kSummaryRowPad) * 4) * sizeof(float);
    struct Spare {
        float* image;
        size_t count;
        ShadowMap::ImageKind kind;
    };
    std::mutex mutex;
    std::vector<Spare> images;
    size_t bytes = 0;

    /// What the depth renders of the frames that ended left, one record per light (its
    /// last), for the light's next map (`ShadowMap::Keep`), oldest first; at most as many
    /// bytes as the spares: two lights' maps at the default side with their summaries and
    /// pass inputs.
    struct Kept {
        const LightX* light;
        ShadowMap::Rendered rendered;
    };
    std::vector<Kept> kept;
    size_t keptBytes = 0;

    static SpareImages& Get() {
        static auto* spares = new SpareImages;
        return *spares;
    }
};

}  // namespace

// An image of `count` floats of the kind: a spare one of that size and kind (zeroed when
// `clear`), else a fresh zeroed one (null when out of memory). A summary of one map may
// hold as many floats as another map's pixels; it is never handed out as them.
static float* TakeImage(size_t count, ShadowMap::ImageKind kind, bool clear) {
    SpareImages& spares = SpareImages::Get();
    float* image = nullptr;
    {
        const std::lock_guard<std::mutex> lock(spares.mutex);
        for (auto it = spares.images.begin(); it != spares.images.end(); ++it) {
            if (it->count != count || it->kind != kind) continue;
            image = it->image;
            spares.bytes -= count * sizeof(float);
            spares.images.erase(it);
            break;
        }
    }
    if (image == nullptr) return static_cast<float*>(std::calloc(count, sizeof(float)));
    if (clear) std::memset(image, 0, count * sizeof(float));
    return image;
}

// The bounds of the part of the light's view where some surface lies behind another: the
// rectangles of solid objects and the overlaps of any two objects' rectangles.
static LightRect ShadowingRegion(const std::vector<LightRect>& rects) {
    LightRect region;
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!rects[i].flat) region.Widen(rects[i]);
        for (size_t j = i + 1; j < rects.size(); ++j) {
            LightRect overlap;
            for (int a = 0; a < 2; ++a) {
                overlap.lo[a] = std::max(rects[i].lo[a], rects[j].lo[a]);
                overlap.hi[a] = std::min(rects[i].hi[a], rects[j].hi[a]);
            }
            if (overlap.lo[0] <= overlap.hi[0] && overlap.lo[1] <= overlap.hi[1]) region.Widen(overlap);
        }
    }
    return region;
}

ShadowMap::ShadowMap(LightX& light, int32_t w, int32_t h, int32_t maxFilterSize, bool draft,
                     std::span<const Point3> focus, ImageStart start)
    : width(std::clamp(w, 1, kMaxShadowSide)), height(std::clamp(h, 1, kMaxShadowSide)) {
    auto allocate = [this, start] {
        if (start == ImageStart::Deferred) return;
        AllocatePixels(start == ImageStart::Cleared);
    };
    lightMatrix.SetIdentity();
    const LightType type = light.GetLightType();
    if (type != LightType::Directional && type != LightType::Spot) {
        allocate();
        return;
    }
    directional = type == LightType::Directional;

    const Matrix4 lightWorld = light.GetWorldMatrix();
    Matrix4 worldToLight;
    if (directional) {
        Matrix4 rotation = lightWorld;
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0;
        worldToLight.AssignInverse(rotation);
        lightMatrix = worldToLight;
    } else {
        lightMatrix = lightWorld;
        worldToLight.AssignInverse(lightWorld);
    }

    // The scene's box seen from the light, and each object's rectangle across the light.
    double lo[3] = {1e20, 1e20, 1e20};
    double hi[3] = {-1e20, -1e20, -1e20};
    std::vector<LightRect> rects;
    SceneX* scene = light.GetScene();
    for (int32_t i = 0; scene != nullptr && i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr || IsNullObject(object) || !object->IsDrawable()) continue;
        BoundingBox box;
        object->BoundsAtQuality(box, DAGNode::kModeRender);
        if (box.IsEmpty()) continue;
        LightRect rect;
        const double extent = std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
        const double thinnest = std::min({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
        rect.flat = thinnest <= 1e-9 * (1.0 + extent);
        for (int k = 0; k < 8; ++k) {
            const Point3 corner{(k & 1) ? box.maxX : box.minX, (k & 2) ? box.maxY : box.minY,
                                (k & 4) ? box.maxZ : box.minZ};
            Point3 p;
            TransformPoint3(p, worldToLight, corner);
            const double v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
                if (a < 2) {
                    rect.lo[a] = std::min(rect.lo[a], v[a]);
                    rect.hi[a] = std::max(rect.hi[a], v[a]);
                }
            }
        }
        rects.push_back(rect);
    }
    const bool haveBox = lo[0] <= hi[0];

    const int32_t softness = light.GetShadowSoftness();
    int32_t n = draft ? (softness % 2 == 0 ? softness - 1 : softness) : 2 * softness - 1;
    // A softness read from a file is unbounded; a kernel wider than the image filters nothing more.
    n = std::clamp(n, 1, 2 * std::min(width, height) + 1);
    if (maxFilterSize >= 0) n = std::max(1, std::min(n, maxFilterSize));
    if (directional && haveBox && !focus.empty()) {
        double flo[2] = {1e20, 1e20};
        double fhi[2] = {-1e20, -1e20};
        for (const Point3& point : focus) {
            Point3 p;
            TransformPoint3(p, worldToLight, point);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            flo[0] = std::min(flo[0], p.x);
            fhi[0] = std::max(fhi[0], p.x);
            flo[1] = std::min(flo[1], p.y);
            fhi[1] = std::max(fhi[1], p.y);
        }
        // Only where the light meets two surfaces can anything be shadowed: within a solid
        // object's rectangle or where two objects' rectangles overlap (a flat one such as a
        // floor cannot shadow itself). Elsewhere lookups fall outside the map and are lit.
        const LightRect casting = ShadowingRegion(rects);
        for (int a = 0; a < 2; ++a) {
            flo[a] = std::max(flo[a], casting.lo[a]);
            fhi[a] = std::min(fhi[a], casting.hi[a]);
        }
        // Taps of the filter reach beyond the seen part, and so do two texels more: a pad
        // of k texels of the padded map around a span s is k s / (side - 2 k).
        const double padTexels = n / 2 + 2.0;
        const double seen = std::max(fhi[0] - flo[0], fhi[1] - flo[1]);
        const double side = std::min(width, height);
        const double pad = seen > 0.0 && side > 4.0 * padTexels ? padTexels * seen / (side - 2.0 * padTexels) : 0.0;
        for (int a = 0; a < 2; ++a) {
            const double from = std::max(lo[a], flo[a] - pad);
            const double to = std::min(hi[a], fhi[a] + pad);
            if (from >= to) continue;
            lo[a] = from;
            hi[a] = to;
        }
    }
    allocate();

    Matrix4 cameraWorld;
    double farDistance = 1000.0;
    double boxW = 1.0, boxH = 1.0, boxD = 1.0;
    if (directional) {
        if (haveBox) {
            boxW = std::max(hi[0] - lo[0], 1e-6);
            boxH = std::max(hi[1] - lo[1], 1e-6);
            boxD = std::max(hi[2] - lo[2], 1e-6);
        }
        const double margin = 0.05 * boxD;
        const double cx = haveBox ? lo[0] + boxW / 2.0 : 0.0;
        const double cy = haveBox ? lo[1] + boxH / 2.0 : 0.0;
        const double top = haveBox ? hi[2] : 0.0;
        lightMatrix.m[3][0] = -cx;
        lightMatrix.m[3][1] = -cy;
        lightMatrix.m[3][2] = -top - margin;
        farDistance = boxD + 2.0 * margin;
        cameraWorld.AssignInverse(lightMatrix);
    } else {
        farDistance = haveBox && lo[2] < 0.0 ? -1.05 * lo[2] : 1000.0;
        cameraWorld = lightWorld;
    }

    char name[256] = "shadowmapLight.1";
    if (scene != nullptr) scene->MakeUniqueName(name);
    camera = std::make_unique<CameraX>(*scene, name);
    camera->SetMode(CameraMode::Transform);
    camera->SetClip(1.0, std::max(farDistance, 1.0 + 1e-6));
    camera->GetLocalTransform().SetMatrix(cameraWorld);
    if (directional) {
        camera->SetProjection(CameraProjection::Orthographic);
        camera->SetOrthoWidth(boxW);
        camera->SetAspect(boxW / boxH);
        camera->SetScaleVertically(true);
        extents[0] = -boxW / 2.0;
        extents[1] = -boxH / 2.0;
        extents[2] = 0.0;
        extents[3] = boxW / 2.0;
        extents[4] = boxH / 2.0;
        extents[5] = 1.05 * boxD;
        focal = 1.0;
        texelSize = std::max(boxW / width, boxH / height);
    } else {
        double inner = 0.0, outer = 0.0;
        light.GetSpotAngles(AngleUnit::Degrees, inner, outer);
        camera->SetProjection(CameraProjection::Perspective);
        camera->SetAspect(1.0);
        camera->SetScaleVertically(false);
        camera->SetAperture(1.0);
        camera->SetFieldOfView(std::clamp(2.0 * outer, 1e-3, 179.0));
        spotAngle = outer;
        focal = camera->GetLens();
    }
    // The filter reaches half its size in texels of this map on each side.
    if (n > 1) filterReach = n / 2;
    lightMatrix.AssignInverse(camera->GetWorldMatrix());

    filterSize = n;
    if (filterReach > 0.5) {
        // The soft taps: at most kSoftTapsEachSide each side of a lookup, a Gaussian over
        // the reach whose weights (one factor per axis) sum to 1 over the square.
        softStep = std::max(1.0, filterReach / kSoftTapsEachSide);
        const auto taps = static_cast<int32_t>(std::ceil(filterReach / softStep));
        softWeights.resize(static_cast<size_t>(2 * taps + 1));
        double total = 0.0;
        for (int32_t i = -taps; i <= taps; ++i) {
            const double d = i * softStep / filterReach;
            total += softWeights[static_cast<size_t>(i + taps)] = std::exp2(-2.0 * d * d);
        }
        for (double& weight : softWeights) weight /= total;
        // A window spans at most 2 reach + 3 texels with the rounding of its ends; from
        // its middle's block, 16 of them reach no further than the blocks beside it.
        windowsInNeighbourhood = taps * softStep <= 6.5;
    }
    filterHalfSize = n / 2;
    filterStep = 1.0;
    outsideValue = 0.0;
    try {
        kernel.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0f);
    } catch (const std::bad_alloc&) {
        RaiseFailure();
    }
    const double half = n / 2;
    double sum = 0.0;
    std::vector<double> weights(kernel.size());
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const double u = n == 1 ? 0.0 : i * (1.0 / half) - 1.0;
            const double v = n == 1 ? 0.0 : j * (1.0 / half) - 1.0;
            const double weight = std::pow(2.0, -2.0 * (u * u + v * v));
            weights[static_cast<size_t>(i * n + j)] = weight;
            sum += weight;
        }
    }
    for (size_t k = 0; k < kernel.size(); ++k) kernel[k] = static_cast<float>(weights[k] / sum);
    // With a kernel, lookups outside what the depth render wrote are lit.
    litBounds = pixelBounds;
}

ShadowMap::~ShadowMap() = default;

void ShadowMap::AllocatePixels(bool cleared) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
    pixels.reset(TakeImage(count, ImageKind::Pixels, cleared));
    if (pixels == nullptr) RaiseFailure();
    pixels.get_deleter() = {count, ImageKind::Pixels};
}

void ShadowMap::MakeImage() {
    if (pixels == nullptr) AllocatePixels(false);
}

void ShadowMap::ReleasePixels(bool memoryBound) {
    // Without the summary's images (none, or an aborted pass's) the lookups read the pixels.
    if (firstTexels == nullptr) return;
    auto release = [memoryBound](std::unique_ptr<float, FreeDeleter>& image) {
        if (memoryBound)
            std::free(image.release());
        else
            image.reset();
    };
    if (pixels != nullptr) {
        // Soft lookups read a texel's opacity only where it holds a depth; hard ones also
        // that of their own texel behind the first surfaces around it, which may hold none.
        if (opaqueWhereDeep && !softWeights.empty()) {
            release(opacityTexels);
        } else if (opacitiesPending) {
            CopyOpacitiesFromPixels();
        }
        opacitiesPending = false;
        streamPixels = false;
        release(pixels);
    }
    if (memoryBound) release(nearestTexels);
}

size_t ShadowMap::Rendered::Bytes() const {
    size_t floats = 0;
    for (const auto* image : {&pixels, &nearestTexels, &opacityTexels, &firstTexels}) {
        if (*image != nullptr) floats += image->get_deleter().count;
    }
    floats += nearestInBlock.size() + farthestInBlock.size();
    return floats * sizeof(float) + blockPlanes.size() * sizeof(BlockPlane) +
           neighbourhoods.size() * sizeof(Neighbourhood) + passInputs.size() * sizeof(double);
}

ShadowMap::Rendered ShadowMap::TakeRendered() {
    Rendered out;
    out.passInputs = std::move(passInputs);
    out.pixels = std::move(pixels);
    out.partialAlpha = partialAlpha;
    std::copy(std::begin(pixelBounds), std::end(pixelBounds), out.pixelBounds);
    out.nearestInBlock = std::move(nearestInBlock);
    out.farthestInBlock = std::move(farthestInBlock);
    out.blockPlanes = std::move(blockPlanes);
    out.neighbourhoods = std::move(neighbourhoods);
    out.summaryColumns = summaryColumns;
    out.summaryStride = summaryStride;
    out.firstTileColumns = firstTileColumns;
    out.nearestTexels = std::move(nearestTexels);
    out.opacityTexels = std::move(opacityTexels);
    out.firstTexels = std::move(firstTexels);
    out.opaqueWhereDeep = opaqueWhereDeep;
    out.opacitiesPending = opacitiesPending;
    passInputs.clear();
    nearestInBlock.clear();
    farthestInBlock.clear();
    blockPlanes.clear();
    neighbourhoods.clear();
    return out;
}

void ShadowMap::AdoptRendered(Rendered&& rendered) {
    assert((rendered.pixels != nullptr
                ? rendered.pixels.get_deleter().count == static_cast<size_t>(width) * static_cast<size_t>(height) * 4u
                : rendered.firstTexels != nullptr) &&
           "an image of this map's size, or the summary that replaced it");
    passInputs = std::move(rendered.passInputs);
    pixels = std::move(rendered.pixels);
    partialAlpha = rendered.partialAlpha;
    std::copy(std::begin(rendered.pixelBounds), std::end(rendered.pixelBounds), pixelBounds);
    nearestInBlock = std::move(rendered.nearestInBlock);
    farthestInBlock = std::move(rendered.farthestInBlock);
    blockPlanes = std::move(rendered.blockPlanes);
    neighbourhoods = std::move(rendered.neighbourhoods);
    summaryColumns = rendered.summaryColumns;
    summaryStride = rendered.summaryStride;
    firstTileColumns = rendered.firstTileColumns;
    nearestTexels = std::move(rendered.nearestTexels);
    opacityTexels = std::move(rendered.opacityTexels);
    firstTexels = std::move(rendered.firstTexels);
    opaqueWhereDeep = rendered.opaqueWhereDeep;
    opacitiesPending = rendered.opacitiesPending;
    // Written by the depth render only: no render follows.
    streamPixels = false;
    columnNearest.clear();
    columnFarthest.clear();
}


void ShadowMap::Keep(const LightX& light, std::unique_ptr<ShadowMap> map) {
    if (map == nullptr) return;
    Rendered rendered = map->TakeRendered();
    map.reset();
    // Dropped outside the lock: their images go back to the spares.
    std::vector<Rendered> dropped;
    const size_t bytes = rendered.Bytes();
    if (rendered.passInputs.empty() || !rendered.HasImage() || bytes > SpareImages::kMaxSpareBytes) return;
    SpareImages& spares = SpareImages::Get();
    const std::lock_guard<std::mutex> lock(spares.mutex);
    auto& kept = spares.kept;
    try {
        dropped.reserve(kept.size() + 1);
        kept.reserve(kept.size() + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    auto drop = [&](size_t k) {
        spares.keptBytes -= kept[k].rendered.Bytes();
        dropped.push_back(std::move(kept[k].rendered));
        kept.erase(kept.begin() + static_cast<ptrdiff_t>(k));
    };
    // The light's earlier record, then the oldest ones while the new one does not fit.
    for (size_t k = 0; k < kept.size(); ++k) {
        if (kept[k].light != &light) continue;
        drop(k);
        break;
    }
    while (!kept.empty() && spares.keptBytes + bytes > SpareImages::kMaxSpareBytes) drop(0);
    spares.keptBytes += bytes;
    kept.push_back({&light, std::move(rendered)});
}

ShadowMap::Rendered ShadowMap::TakeKept(const LightX& light) {
    SpareImages& spares = SpareImages::Get();
    const std::lock_guard<std::mutex> lock(spares.mutex);
    for (auto it = spares.kept.begin(); it != spares.kept.end(); ++it) {
        if (it->light != &light) continue;
        // Freed by the caller, after the lock: its images go back to the spares.
        Rendered rendered = std::move(it->rendered);
        spares.keptBytes -= rendered.Bytes();
        spares.kept.erase(it);
        return rendered;
    }
    return {};
}

void ShadowMap::FreeDeleter::operator()(float* p) const {
    SpareImages& spares = SpareImages::Get();
    const size_t bytes = count * sizeof(float);
    std::vector<float*> dropped;
    {
        const std::lock_guard<std::mutex> lock(spares.mutex);
        if (bytes <= SpareImages::kMaxSpareBytes) {
            try {
                dropped.reserve(spares.images.size());
                // The images that ended first make room: they are of sizes an earlier
                // frame used, while the frame ending now is the one the next repeats.
                size_t drop = 0;
                while (spares.bytes + bytes > SpareImages::kMaxSpareBytes) {
                    const SpareImages::Spare& oldest = spares.images[drop++];
                    dropped.push_back(oldest.image);
                    spares.bytes -= oldest.count * sizeof(float);
                }
                spares.images.erase(spares.images.begin(), spares.images.begin() + static_cast<ptrdiff_t>(drop));
                spares.images.push_back({p, count, kind});
                spares.bytes += bytes;
                p = nullptr;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    for (float* image : dropped) std::free(image);
    std::free(p);
}

size_t ShadowMap::SpareImageBytes() {
    SpareImages& spares = SpareImages::Get();
    const std::lock_guard<std::mutex> lock(spares.mutex);
    return spares.bytes;
}

void ShadowMap::GetExtents(double outExtents[6]) const { std::memcpy(outExtents, extents, sizeof extents); }

void ShadowMap::ClearRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    if (x0 > x1) return;
    for (int32_t y = y0; y <= y1; ++y)
        std::memset(PixelAt(x0, y), 0, static_cast<size_t>(x1 - x0 + 1) * 4u * sizeof(float));
}

void ShadowMap::WidenPixelBounds(int32_t x, int32_t y) {
    pixelBounds[0] = std::min(pixelBounds[0], static_cast<double>(x));
    pixelBounds[1] = std::max(pixelBounds[1], static_cast<double>(x));
    pixelBounds[2] = std::min(pixelBounds[2], static_cast<double>(y));
    pixelBounds[3] = std::max(pixelBounds[3], static_cast<double>(y));
}

double ShadowMap::ShadowFactorAt(int32_t x, int32_t y, double depth) const {
    if (x < pixelBounds[0] || x > pixelBounds[1] || y < pixelBounds[2] || y > pixelBounds[3]) return 1.0;
    if (kernel.empty()) return 1.0;
    const double r = filterHalfSize * filterStep;
    double sum = 0.0;
    int32_t row = 0;
    for (double ty = std::trunc(y - r); ty <= y + r && row < filterSize; ty += filterStep, ++row) {
        int32_t column = 0;
        for (double tx = std::trunc(x - r); tx <= x + r && column < filterSize; tx += filterStep, ++column) {
            const int32_t px = static_cast<int32_t>(tx);
            const int32_t py = static_cast<int32_t>(ty);
            if (px < 0 || py < 0 || px >= width || py >= height) {
                sum += outsideValue;
                continue;
            }
            const float middle = DepthsAt(px, py).middle;
            if (middle > 0.00001f && depth > middle + 0.001)
                sum += OpacityAt(px, py) * kernel[static_cast<size_t>(row * filterSize + column)];
        }
    }
    return 1.0 - sum;
}

void ShadowMap::SummariseDepths() {
    BeginSummary();
    SummariseRect(0, width - 1, 0, height - 1);
    FinishSummary();
}

void ShadowMap::BeginSummary() {
    summaryColumns = (width + kSummaryBlock - 1) / kSummaryBlock;
    const int32_t rows = (height + kSummaryBlock - 1) / kSummaryBlock;
    nearestInBlock.assign(static_cast<size_t>(summaryColumns) * rows, FLT_MAX);
    farthestInBlock.assign(static_cast<size_t>(summaryColumns) * rows, -std::numeric_limits<float>::infinity());
    blockPlanes.assign(static_cast<size_t>(summaryColumns) * rows,
                       BlockPlane{0.0, 0.0, 0.0, -std::numeric_limits<double>::infinity(), 0.0});
    summaryStride = width + kSummaryRowPad;
    neighbourhoods.clear();
    opaqueWhereDeep = true;
    opacitiesPending = false;
    columnNearest.assign(static_cast<size_t>(width), std::numeric_limits<float>::infinity());
    columnFarthest.assign(static_cast<size_t>(width), -std::numeric_limits<float>::infinity());
    if (nearestTexels == nullptr || opacityTexels == nullptr || firstTexels == nullptr) {
        // Every texel is written by the rectangles (the pad is never read): spare images
        // need no clearing.
        const size_t count = static_cast<size_t>(summaryStride) * static_cast<size_t>(height);
        nearestTexels.reset(TakeImage(count, ImageKind::NearestDepths, false));
        nearestTexels.get_deleter() = {count, ImageKind::NearestDepths};
        opacityTexels.reset(TakeImage(count, ImageKind::Opacities, false));
        opacityTexels.get_deleter() = {count, ImageKind::Opacities};
        firstTileColumns = (width + kFirstTile - 1) / kFirstTile;
        const size_t firstCount = static_cast<size_t>(firstTileColumns) * ((height + kFirstTile - 1) / kFirstTile) *
                                  (2 * kFirstTile * kFirstTile);
        firstTexels.reset(TakeImage(firstCount, ImageKind::FirstDepths, false));
        firstTexels.get_deleter() = {firstCount, ImageKind::FirstDepths};
        if (nearestTexels == nullptr || opacityTexels == nullptr || firstTexels == nullptr) {
            // Without its images the summary keeps only the per-block figures, which the
            // pass still writes and the lookups still read.
            nearestTexels.reset();
            opacityTexels.reset();
            firstTexels.reset();
        }
    }
    // A soft lookup reads the pixels only without the summary's images, or for a window
    // of taps wider than it tests texel by texel (its span is at most the taps' reach on
    // both sides and three texels; one more for the rounding of its ends).
    const double windowSide = 2.0 * (static_cast<double>(softWeights.size() / 2) * softStep) + 4.0;
    streamPixels =
        nearestTexels != nullptr && !softWeights.empty() && windowSide * windowSide <= kSoftWindowTexels;
}

void ShadowMap::DiscardSummary() {
    neighbourhoods.clear();
    nearestInBlock.clear();
    farthestInBlock.clear();
    blockPlanes.clear();
    columnNearest.clear();
    columnFarthest.clear();
    nearestTexels.reset();
    opacityTexels.reset();
    firstTexels.reset();
}

// The shadow pass summarises its map tile by tile: a tile that ended inside a block would
// leave that block's summary to a neighbour that never writes it.
static_assert(ScreenTileGrid::kTileWidth % ShadowMap::kSummaryBlock == 0 &&
                  ScreenTileGrid::TileHeight(1) % ShadowMap::kSummaryBlock == 0,
              "screen tiles start and end on summary block corners");

// A texel darkens a receiver beyond either depth, that is beyond the lesser one; the
// lookups take stored depths at or below this for "nothing there". Never NaN: a NaN depth
// fails the comparisons and counts as none.
static float NearerDepth(const float* pixel) {
    float texel = std::numeric_limits<float>::infinity();
    if (pixel[0] > 0.00001f) texel = pixel[0];
    if (pixel[1] > 0.00001f && pixel[1] < texel) texel = pixel[1];
    return texel;
}

namespace {

/// Where a summary writes a block's texels: its nearer depths and opacities, rows `stride`
/// texels apart, and first and midpoint depths in pairs, rows `firstStride` floats apart
/// (null when the map has no room for them).
struct SummaryRows {
    float* nearest;
    float* opacity;
    float* firsts;
    size_t stride;
    size_t firstStride;
};

/// What a summary learns of a block: its least nearer depth, its greatest (+infinity where
/// a texel is not fully opaque), and whether a texel with a depth is not fully opaque.
struct BlockSummary {
    float& nearest;
    float& farthest;
    bool& translucent;
};

}  // namespace

// Summarises `count` pixels of each of `rows` rows (`pixelStride` floats apart) within one
// block: lowers its least nearer depth and raises its greatest, or makes that +infinity
// where a texel is not fully opaque; writes the texels' summaries when `out` has room. The
// least and the greatest do not depend on the order (no value is NaN), so four pixels go at
// a time, and the four lanes meet once per block.
static void SummariseRun(const float* pixels, size_t pixelStride, int32_t count, int32_t rows,
                         BlockSummary block, const SummaryRows& out) {
#if defined(__SSE2__)
    const __m128 none = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const __m128 least = _mm_set1_ps(0.00001f);
    const __m128 opaque = _mm_set1_ps(1.0f);
    __m128 nearest = _mm_set1_ps(block.nearest);
    __m128 farthest = _mm_set1_ps(block.farthest);
    __m128 allOpaque = _mm_castsi128_ps(_mm_set1_epi32(-1));
    __m128 translucent = _mm_setzero_ps();
#endif
    for (int32_t row = 0; row < rows; ++row) {
        const float* pixel = pixels + row * pixelStride;
        const size_t at = row * out.stride;
        int32_t k = 0;
#if defined(__SSE2__)
        for (; k + 3 < count; k += 4) {
            __m128 depth = _mm_loadu_ps(pixel + 4 * k);
            __m128 first = _mm_loadu_ps(pixel + 4 * k + 4);
            __m128 blue = _mm_loadu_ps(pixel + 4 * k + 8);
            __m128 alpha = _mm_loadu_ps(pixel + 4 * k + 12);
            _MM_TRANSPOSE4_PS(depth, first, blue, alpha);
            const __m128 hasDepth = _mm_cmpgt_ps(depth, least);
            __m128 texel = _mm_or_ps(_mm_and_ps(hasDepth, depth), _mm_andnot_ps(hasDepth, none));
            const __m128 firstNearer = _mm_and_ps(_mm_cmpgt_ps(first, least), _mm_cmplt_ps(first, texel));
            texel = _mm_or_ps(_mm_and_ps(firstNearer, first), _mm_andnot_ps(firstNearer, texel));
            nearest = _mm_min_ps(texel, nearest);
            farthest = _mm_max_ps(texel, farthest);
            const __m128 isOpaque = _mm_cmpeq_ps(alpha, opaque);
            allOpaque = _mm_and_ps(allOpaque, isOpaque);
            translucent = _mm_or_ps(translucent, _mm_andnot_ps(isOpaque, _mm_cmpneq_ps(texel, none)));
            if (out.nearest == nullptr) continue;
            _mm_storeu_ps(out.nearest + at + k, texel);
            _mm_storeu_ps(out.opacity + at + k, alpha);
            float* firsts = out.firsts + row * out.firstStride + 2 * k;
            _mm_storeu_ps(firsts, _mm_unpacklo_ps(first, depth));
            _mm_storeu_ps(firsts + 4, _mm_unpackhi_ps(first, depth));
        }
#endif
        for (; k < count; ++k) {
            const float* texelPixel = pixel + 4 * k;
            const float texel = NearerDepth(texelPixel);
            block.nearest = std::min(block.nearest, texel);
            block.farthest = texelPixel[3] == 1.0f ? std::max(block.farthest, texel)
                                                   : std::numeric_limits<float>::infinity();
            if (texelPixel[3] != 1.0f && texel != std::numeric_limits<float>::infinity())
                block.translucent = true;
            if (out.nearest == nullptr) continue;
            out.nearest[at + k] = texel;
            out.opacity[at + k] = texelPixel[3];
            out.firsts[row * out.firstStride + 2 * k] = texelPixel[1];
            out.firsts[row * out.firstStride + 2 * k + 1] = texelPixel[0];
        }
    }
#if defined(__SSE2__)
    float lanes[4];
    _mm_storeu_ps(lanes, nearest);
    block.nearest = std::min({block.nearest, lanes[0], lanes[1], lanes[2], lanes[3]});
    _mm_storeu_ps(lanes, farthest);
    block.farthest = _mm_movemask_ps(allOpaque) == 0xF
                         ? std::max({block.farthest, lanes[0], lanes[1], lanes[2], lanes[3]})
                         : std::numeric_limits<float>::infinity();
    if (_mm_movemask_ps(translucent) != 0) block.translucent = true;
#endif
}

void ShadowMap::SummariseRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    assert(x0 % kSummaryBlock == 0 && y0 % kSummaryBlock == 0 && "rectangles start on block corners");
    assert(!nearestInBlock.empty() && "BeginSummary comes first");
    const int32_t bx0 = x0 / kSummaryBlock;
    const int32_t bx1 = x1 / kSummaryBlock;
    for (int32_t by = y0 / kSummaryBlock; by <= y1 / kSummaryBlock; ++by) {
        const int32_t rowFrom = by * kSummaryBlock;
        const int32_t rows = std::min(y1 + 1, rowFrom + kSummaryBlock) - rowFrom;
        float* blocks = nearestInBlock.data() + static_cast<size_t>(by) * summaryColumns;
        float* farthest = farthestInBlock.data() + static_cast<size_t>(by) * summaryColumns;
        for (int32_t bx = bx0; bx <= bx1; ++bx) {
            const int32_t start = bx * kSummaryBlock;
            const int32_t end = std::min(x1 + 1, start + kSummaryBlock);
            // The nearest starts at the largest float, which no texel's +infinity lowers; an
            // empty or part-transparent texel makes the farthest +infinity for good.
            const size_t at = SummaryIndex(start, rowFrom);
            const SummaryRows out =
                nearestTexels != nullptr
                    ? SummaryRows{nearestTexels.get() + at, opacityTexels.get() + at,
                                  firstTexels.get() + FirstIndex(start, rowFrom), static_cast<size_t>(summaryStride),
                                  2 * kFirstTile}
                    : SummaryRows{nullptr, nullptr, nullptr, 0, 0};
            bool translucent = false;
            SummariseRun(PixelAt(start, rowFrom), static_cast<size_t>(width) * 4u, end - start, rows,
                         {blocks[bx], farthest[bx], translucent}, out);
            if (translucent && opaqueWhereDeep) {
                opaqueWhereDeep = false;
                // Lookups read the opacities from now on.
                if (opacitiesPending) CopyOpacitiesFromPixels();
            }
        }
    }
    FitBlockPlanes(bx0, bx1, y0 / kSummaryBlock, y1 / kSummaryBlock);
}

void ShadowMap::CopyOpacitiesFromPixels() {
    opacitiesPending = false;
    if (opacityTexels == nullptr) return;
    // Pixels a later rectangle writes hold what an earlier map left there; their opacities
    // are written again with them.
    for (int32_t y = 0; y < height; ++y) {
        const float* pixel = PixelAt(0, y);
        float* opacity = opacityTexels.get() + SummaryIndex(0, y);
        for (int32_t x = 0; x < width; ++x) opacity[x] = pixel[4 * x + 3];
    }
}

std::pair<int32_t, int32_t> ShadowMap::WriteDepthRow(int32_t y, int32_t x0, int32_t x1, const float* nearest,
                                                     const float* separated) {
    assert(x0 % kSummaryBlock == 0 && "rows start on a block's first column");
    assert(!nearestInBlock.empty() && "BeginSummary comes first");
    constexpr float kNone = std::numeric_limits<float>::infinity();
    float* out = PixelAt(x0, y);
    float* least = columnNearest.data() + x0;
    float* greatest = columnFarthest.data() + x0;
    const int32_t count = x1 - x0 + 1;
    // A block's first row starts its columns afresh.
    if (y % kSummaryBlock == 0) {
        std::fill(least, least + count, kNone);
        std::fill(greatest, greatest + count, -kNone);
    }
    float* nearer = nearestTexels != nullptr ? nearestTexels.get() + SummaryIndex(x0, y) : nullptr;
    // Every texel is opaque: its opacity is read only once some texel is not.
    float* opacity =
        nearestTexels != nullptr && !opaqueWhereDeep ? opacityTexels.get() + SummaryIndex(x0, y) : nullptr;
    opacitiesPending = opacitiesPending || (nearer != nullptr && opacity == nullptr);
    static_assert(alignof(std::max_align_t) >= 16, "the allocator aligns the pixels for the streamed stores");
    assert(reinterpret_cast<uintptr_t>(out) % 16 == 0 && "pixels are four aligned floats");
    int32_t first = -1;
    int32_t last = -1;
    int32_t k = 0;
#if defined(__SSE2__)
    // Four pixels at a time without branches: the same sums and halves, +0 where the tests
    // below give 0, and the nearer depth as `NearerDepth` takes it (as `SummariseRun` does).
    const __m128 none = _mm_set1_ps(kNone);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 tiny = _mm_set1_ps(0.00001f);
    for (; k + 3 < count; k += 4) {
        const __m128 near4 = _mm_loadu_ps(nearest + k);
        const __m128 behind4 = _mm_loadu_ps(separated + k);
        __m128 red = _mm_and_ps(_mm_cmpneq_ps(behind4, none), _mm_div_ps(_mm_add_ps(near4, behind4), two));
        __m128 green = _mm_and_ps(_mm_cmpneq_ps(near4, none), near4);
        const __m128 hasDepth = _mm_cmpgt_ps(red, tiny);
        __m128 texel = _mm_or_ps(_mm_and_ps(hasDepth, red), _mm_andnot_ps(hasDepth, none));
        const __m128 firstNearer = _mm_and_ps(_mm_cmpgt_ps(green, tiny), _mm_cmplt_ps(green, texel));
        texel = _mm_or_ps(_mm_and_ps(firstNearer, green), _mm_andnot_ps(firstNearer, texel));
        _mm_storeu_ps(least + k, _mm_min_ps(texel, _mm_loadu_ps(least + k)));
        _mm_storeu_ps(greatest + k, _mm_max_ps(texel, _mm_loadu_ps(greatest + k)));
        if (nearer != nullptr) {
            _mm_storeu_ps(nearer + k, texel);
            float* firsts = firstTexels.get() + FirstIndex(x0 + k, y);
            _mm_storeu_ps(firsts, _mm_unpacklo_ps(green, red));
            _mm_storeu_ps(firsts + 4, _mm_unpackhi_ps(green, red));
        }
        if (opacity != nullptr) _mm_storeu_ps(opacity + k, one);
        const int midpoints = _mm_movemask_ps(_mm_cmpgt_ps(red, zero));
        __m128 blue = zero;
        __m128 alpha = one;
        _MM_TRANSPOSE4_PS(red, green, blue, alpha);
        if (streamPixels) {
            // Not read back during the frame: no need to fetch the lines first.
            _mm_stream_ps(out + 4 * k, red);
            _mm_stream_ps(out + 4 * k + 4, green);
            _mm_stream_ps(out + 4 * k + 8, blue);
            _mm_stream_ps(out + 4 * k + 12, alpha);
        } else {
            _mm_storeu_ps(out + 4 * k, red);
            _mm_storeu_ps(out + 4 * k + 4, green);
            _mm_storeu_ps(out + 4 * k + 8, blue);
            _mm_storeu_ps(out + 4 * k + 12, alpha);
        }
        if (midpoints == 0) continue;
        if (first < 0) first = k + std::countr_zero(static_cast<unsigned>(midpoints));
        last = k + 31 - std::countl_zero(static_cast<unsigned>(midpoints));
    }
#endif
    for (; k < count; ++k) {
        float* pixel = out + 4 * k;
        pixel[0] = separated[k] != kNone ? (nearest[k] + separated[k]) / 2.0f : 0.0f;
        pixel[1] = nearest[k] != kNone ? nearest[k] : 0.0f;
        pixel[2] = 0.0f;
        pixel[3] = 1.0f;
        const float texel = NearerDepth(pixel);
        least[k] = std::min(least[k], texel);
        greatest[k] = std::max(greatest[k], texel);
        if (nearer != nullptr) {
            nearer[k] = texel;
            firstTexels.get()[FirstIndex(x0 + k, y)] = pixel[1];
            firstTexels.get()[FirstIndex(x0 + k, y) + 1] = pixel[0];
        }
        if (opacity != nullptr) opacity[k] = 1.0f;
        if (!(pixel[0] > 0.0f)) continue;
        if (first < 0) first = k;
        last = k;
    }
    // A block's last row: its columns make the blocks' least and greatest (every texel is
    // opaque), and the planes follow.
    if ((y + 1) % kSummaryBlock == 0 || y == height - 1) {
        const int32_t by = y / kSummaryBlock;
        for (int32_t bx = x0 / kSummaryBlock; bx <= x1 / kSummaryBlock; ++bx) {
            const int32_t from = bx * kSummaryBlock - x0;
            const int32_t to = std::min(count, from + kSummaryBlock);
            float& blockNearest = nearestInBlock[static_cast<size_t>(by) * summaryColumns + bx];
            float& blockFarthest = farthestInBlock[static_cast<size_t>(by) * summaryColumns + bx];
            blockNearest = std::min(blockNearest, *std::min_element(least + from, least + to));
            blockFarthest = std::max(blockFarthest, *std::max_element(greatest + from, greatest + to));
        }
        FitBlockPlanes(x0 / kSummaryBlock, x1 / kSummaryBlock, by, by);
#if defined(__SSE2__)
        // The streamed pixels are in memory before anything else may read them.
        if (streamPixels) _mm_sfence();
#endif
    }
    if (first < 0) return {-1, -1};
    return {x0 + first, x0 + last};
}

#if defined(__SSE2__)
// Two floats from anywhere, widened.
static inline __m128d TwoFloats(const float* at) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at))));
}
#endif

// The least of n - (base + perColumn dx + perRow dy) over the texels (dx, dy) of `columns`
// × `rows` nearer depths n, rows `rowStride` floats apart, that hold one (+infinity where
// none does). Each difference is computed in the same operations however the texels are
// taken, and their least does not depend on the order (none is NaN: the plane's numbers are
// finite), so two texels go at a time.
static double LowestBelowPlane(const float* nearest, size_t rowStride, int32_t columns, int32_t rows,
                               double base, double perColumn, double perRow) {
    assert(columns <= ShadowMap::kSummaryBlock && "one block");
    double lead[ShadowMap::kSummaryBlock];
    for (int32_t dx = 0; dx < columns; ++dx) lead[dx] = base + perColumn * dx;
    double lowest = std::numeric_limits<double>::infinity();
#if defined(__SSE2__)
    __m128d low = _mm_set1_pd(lowest);
#endif
    for (int32_t dy = 0; dy < rows; ++dy) {
        const float* row = nearest + dy * rowStride;
        const double rowPart = perRow * dy;
        int32_t dx = 0;
#if defined(__SSE2__)
        for (; dx + 1 < columns; dx += 2) {
            // Two depths; +infinity stays +infinity.
            const __m128d nearer = TwoFloats(row + dx);
            const __m128d stored = _mm_add_pd(_mm_loadu_pd(lead + dx), _mm_set1_pd(rowPart));
            low = _mm_min_pd(_mm_sub_pd(nearer, stored), low);
        }
#endif
        for (; dx < columns; ++dx) {
            const double n = row[dx];
            if (!std::isfinite(n)) continue;
            lowest = std::min(lowest, n - (lead[dx] + rowPart));
        }
    }
#if defined(__SSE2__)
    double lanes[2];
    _mm_storeu_pd(lanes, low);
    lowest = std::min({lowest, lanes[0], lanes[1]});
#endif
    return lowest;
}

namespace {

/// Over a block's texels (dx, dy) holding nearer depths n: the sums of n, dx n and dy n.
struct DepthSums {
    double depth;
    double columnDepth;
    double rowDepth;
};

}  // namespace

// The sums of a whole block whose every texel holds a depth, from its first texel on, rows
// `rowStride` floats apart. A plane fitted from them only needs to be near the depths: how
// far below it the lowest one lies is measured afterwards with the plane as it came out, so
// the sums are taken in whatever order is quickest.
static DepthSums SumBlockDepths(const float* nearest, size_t rowStride) {
    static_assert(ShadowMap::kSummaryBlock == 8, "a row is eight depths");
#if defined(__SSE2__)
    __m128d depth = _mm_setzero_pd();
    __m128d columnDepth = _mm_setzero_pd();
    __m128d rowDepth = _mm_setzero_pd();
    for (int32_t dy = 0; dy < ShadowMap::kSummaryBlock; ++dy) {
        const float* row = nearest + dy * rowStride;
        const __m128 low = _mm_loadu_ps(row);
        const __m128 high = _mm_loadu_ps(row + 4);
        const __m128d n01 = _mm_cvtps_pd(low);
        const __m128d n23 = _mm_cvtps_pd(_mm_movehl_ps(low, low));
        const __m128d n45 = _mm_cvtps_pd(high);
        const __m128d n67 = _mm_cvtps_pd(_mm_movehl_ps(high, high));
        const __m128d rowSum = _mm_add_pd(_mm_add_pd(n01, n23), _mm_add_pd(n45, n67));
        depth = _mm_add_pd(depth, rowSum);
        rowDepth = _mm_add_pd(rowDepth, _mm_mul_pd(rowSum, _mm_set1_pd(dy)));
        const __m128d weighted = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(n01, _mm_setr_pd(0.0, 1.0)), _mm_mul_pd(n23, _mm_setr_pd(2.0, 3.0))),
            _mm_add_pd(_mm_mul_pd(n45, _mm_setr_pd(4.0, 5.0)), _mm_mul_pd(n67, _mm_setr_pd(6.0, 7.0))));
        columnDepth = _mm_add_pd(columnDepth, weighted);
    }
    const auto sum = [](__m128d two) { return _mm_cvtsd_f64(_mm_add_sd(two, _mm_unpackhi_pd(two, two))); };
    return {sum(depth), sum(columnDepth), sum(rowDepth)};
#else
    DepthSums sums{0.0, 0.0, 0.0};
    for (int32_t dy = 0; dy < ShadowMap::kSummaryBlock; ++dy) {
        const float* row = nearest + dy * rowStride;
        for (int32_t dx = 0; dx < ShadowMap::kSummaryBlock; ++dx) {
            const double n = row[dx];
            sums.depth += n;
            sums.columnDepth += dx * n;
            sums.rowDepth += dy * n;
        }
    }
    return sums;
#endif
}

void ShadowMap::FitBlockPlanes(int32_t bx0, int32_t bx1, int32_t by0, int32_t by1) {
    if (nearestTexels == nullptr) return;
    const float* nearest = nearestTexels.get();
    for (int32_t by = by0; by <= by1; ++by) {
        const int32_t y0 = by * kSummaryBlock;
        const int32_t y1 = std::min(height, y0 + kSummaryBlock);
        for (int32_t bx = bx0; bx <= bx1; ++bx) {
            const int32_t x0 = bx * kSummaryBlock;
            const int32_t x1 = std::min(width, x0 + kSummaryBlock);
            // Texels with no depth (+infinity) never darken a lookup: they take no part.
            double count = 0.0, sx = 0.0, sy = 0.0, sn = 0.0, sxx = 0.0, syy = 0.0, sxy = 0.0, sxn = 0.0, syn = 0.0;
            const bool whole = x1 - x0 == kSummaryBlock && y1 - y0 == kSummaryBlock &&
                               std::isfinite(farthestInBlock[static_cast<size_t>(by) * summaryColumns + bx]);
            if (whole) {
                // Every texel holds a depth: the sums of the positions are those of the whole
                // square (whole numbers, exact in any order), and only the depths' are added.
                constexpr double kSide = kSummaryBlock;
                constexpr double kIndexSum = kSide * (kSide - 1.0) / 2.0;
                constexpr double kSquareSum = kSide * (kSide - 1.0) * (2.0 * kSide - 1.0) / 6.0;
                count = kSide * kSide;
                sx = sy = kSide * kIndexSum;
                sxx = syy = kSide * kSquareSum;
                sxy = kIndexSum * kIndexSum;
                const DepthSums sums =
                    SumBlockDepths(nearest + SummaryIndex(x0, y0), static_cast<size_t>(summaryStride));
                sn = sums.depth;
                sxn = sums.columnDepth;
                syn = sums.rowDepth;
            }
            for (int32_t y = y0; y < y1 && !whole; ++y) {
                for (int32_t x = x0; x < x1; ++x) {
                    const double n = nearest[SummaryIndex(x, y)];
                    if (!std::isfinite(n)) continue;
                    const double dx = x - x0;
                    const double dy = y - y0;
                    count += 1.0;
                    sx += dx;
                    sy += dy;
                    sn += n;
                    sxx += dx * dx;
                    syy += dy * dy;
                    sxy += dx * dy;
                    sxn += dx * n;
                    syn += dy * n;
                }
            }
            if (count < 3.0) continue;
            // The normal equations about the mean point.
            const double mx = sx / count, my = sy / count, mn = sn / count;
            const double cxx = sxx - sx * mx, cyy = syy - sy * my, cxy = sxy - sx * my;
            const double cxn = sxn - sx * mn, cyn = syn - sy * mn;
            const double det = cxx * cyy - cxy * cxy;
            if (!(det > 1e-9)) continue;
            BlockPlane plane;
            plane.perColumn = (cxn * cyy - cyn * cxy) / det;
            plane.perRow = (cyn * cxx - cxn * cxy) / det;
            plane.base = mn - plane.perColumn * mx - plane.perRow * my;
            plane.floor = LowestBelowPlane(nearest + SummaryIndex(x0, y0), static_cast<size_t>(summaryStride),
                                           x1 - x0, y1 - y0, plane.base, plane.perColumn, plane.perRow);
            if (!std::isfinite(plane.floor)) continue;
            plane.spread = 1.0 + std::fabs(plane.base) + std::fabs(plane.floor) +
                           kSummaryBlock * (std::fabs(plane.perColumn) + std::fabs(plane.perRow));
            blockPlanes[static_cast<size_t>(by) * summaryColumns + bx] = plane;
        }
    }
}

void ShadowMap::FinishSummary() {
    neighbourhoods.clear();
    if (nearestInBlock.empty() || blockPlanes.empty()) return;
    const int32_t rows = (height + kSummaryBlock - 1) / kSummaryBlock;
    neighbourhoods.resize(static_cast<size_t>(summaryColumns) * static_cast<size_t>(rows));
    constexpr double kNoPlane = -std::numeric_limits<double>::infinity();
    for (int32_t by = 0; by < rows; ++by) {
        for (int32_t bx = 0; bx < summaryColumns; ++bx) {
            // The plane the neighbourhood is measured from: the block's own, or where two
            // surfaces meet in it (its plane lies far from either), the neighbours' plane
            // that fits its depths closest, carried to the block's first texel.
            BlockPlane own = blockPlanes[static_cast<size_t>(by) * summaryColumns + bx];
            if (!(own.floor >= -1e-3)) {
                for (int32_t ny = std::max(0, by - 1); ny <= std::min(rows - 1, by + 1); ++ny) {
                    for (int32_t nx = std::max(0, bx - 1); nx <= std::min(summaryColumns - 1, bx + 1); ++nx) {
                        const BlockPlane& plane = blockPlanes[static_cast<size_t>(ny) * summaryColumns + nx];
                        if (!(plane.floor > own.floor)) continue;
                        own = plane;
                        own.base = plane.base + plane.perColumn * ((bx - nx) * kSummaryBlock) +
                                   plane.perRow * ((by - ny) * kSummaryBlock);
                    }
                }
            }
            Neighbourhood hood{own.base, own.perColumn, own.perRow, std::numeric_limits<double>::infinity(), 0.0,
                               FLT_MAX};
            double spread = 0.0;
            for (int32_t ny = std::max(0, by - 1); ny <= std::min(rows - 1, by + 1); ++ny) {
                for (int32_t nx = std::max(0, bx - 1); nx <= std::min(summaryColumns - 1, bx + 1); ++nx) {
                    const size_t at = static_cast<size_t>(ny) * summaryColumns + nx;
                    // A block without a depth holds nothing that could darken a lookup.
                    if (nearestInBlock[at] == FLT_MAX) continue;
                    hood.nearest = std::min(hood.nearest, nearestInBlock[at]);
                    if (!(own.floor > kNoPlane)) {
                        hood.floor = kNoPlane;
                        continue;
                    }
                    const BlockPlane& plane = blockPlanes[at];
                    const int32_t x0 = nx * kSummaryBlock;
                    const int32_t y0 = ny * kSummaryBlock;
                    const int32_t x1 = std::min(width, x0 + kSummaryBlock) - 1;
                    const int32_t y1 = std::min(height, y0 + kSummaryBlock) - 1;
                    double bound = kNoPlane;
                    if (plane.floor > kNoPlane) {
                        // Each of the neighbour's depths lies at least its floor below its own
                        // plane; the difference of the two planes is least at the corner its
                        // slopes pick (the margin of the lookups covers the rounding of that
                        // choice).
                        const int32_t tx = plane.perColumn - own.perColumn < 0.0 ? x1 : x0;
                        const int32_t ty = plane.perRow - own.perRow < 0.0 ? y1 : y0;
                        const double theirs = plane.base + plane.perColumn * (tx - x0) + plane.perRow * (ty - y0);
                        const double ours = own.base + own.perColumn * (tx - bx * kSummaryBlock) +
                                             own.perRow * (ty - by * kSummaryBlock);
                        bound = plane.floor + (theirs - ours);
                        spread = std::max(spread, plane.spread + std::fabs(theirs - ours));
                    }
                    // A neighbour where two surfaces meet (a silhouette seen from the light)
                    // fits a plane of neither, far below the nearer one: its own depths then
                    // bound it, measured from the block's plane (at least the smallest bias
                    // lower than the block's own floor, or none at all, is worth the reading).
                    if (!(bound >= own.floor - 1e-3) && nearestTexels != nullptr) {
                        const double base = own.base + own.perColumn * (x0 - bx * kSummaryBlock) +
                                            own.perRow * (y0 - by * kSummaryBlock);
                        bound = LowestBelowPlane(nearestTexels.get() + SummaryIndex(x0, y0),
                                                 static_cast<size_t>(summaryStride), x1 - x0 + 1, y1 - y0 + 1, base,
                                                 own.perColumn, own.perRow);
                        spread = std::max(spread, std::fabs(base) + std::fabs(bound));
                    }
                    hood.floor = std::min(hood.floor, bound);
                }
            }
            // The numbers of the own plane carried over the neighbourhood, of the floor, and
            // the largest of the neighbours'.
            hood.spread = 1.0 + std::fabs(own.base) + std::fabs(hood.floor) +
                          3.0 * kSummaryBlock * (std::fabs(own.perColumn) + std::fabs(own.perRow)) + spread;
            neighbourhoods[static_cast<size_t>(by) * summaryColumns + bx] = hood;
        }
    }
}

[[gnu::always_inline]] inline ShadowMap::WindowProof ShadowMap::NeighbourhoodProof(
    int32_t x0, int32_t x1, int32_t y0, int32_t y1, double c, double r, double depth, double depthPerColumn,
    double depthPerRow, double bias, double carriedBias, bool& outTried) const {
    assert(x0 >= 0 && y0 >= 0 && x0 <= x1 && y0 <= y1 && "a window inside the image");
    // Unsigned: the halvings and the divisions by the block's side are shifts.
    constexpr auto side = static_cast<uint32_t>(kSummaryBlock);
    const auto ux0 = static_cast<uint32_t>(x0), ux1 = static_cast<uint32_t>(x1);
    const auto uy0 = static_cast<uint32_t>(y0), uy1 = static_cast<uint32_t>(y1);
    const uint32_t ubx = (ux0 + ux1) / 2u / side;
    const uint32_t uby = (uy0 + uy1) / 2u / side;
    if (!windowsInNeighbourhood &&
        (ux0 / side + 1u < ubx || ux1 / side > ubx + 1u || uy0 / side + 1u < uby || uy1 / side > uby + 1u))
        return WindowProof::Unknown;
    assert(ux0 / side + 1u >= ubx && ux1 / side <= ubx + 1u && uy0 / side + 1u >= uby && uy1 / side <= uby + 1u &&
           "the window within the neighbourhood");
    outTried = true;
    const auto bx = static_cast<int32_t>(ubx);
    const auto by = static_cast<int32_t>(uby);
    const size_t at = static_cast<size_t>(by) * summaryColumns + bx;
    const Neighbourhood& hood = neighbourhoods[at];
    // In front of every depth of the neighbourhood, whatever its planes.
    if (depth <= hood.nearest + bias) return WindowProof::Lit;
    // As in `NothingInFront`, with the block's plane carried over the window: the fill expects
    // the receiver at most at its depth (and, in front of the first surface of its texel, at
    // most on its own plane), whose greatest excess over that plane lies at the corner the
    // slopes pick; the margin is far above the rounding of these sums and the bound's.
    const Neighbourhood& own = hood;
    const int32_t bx0 = bx * kSummaryBlock;
    const int32_t by0 = by * kSummaryBlock;
    const double lookupSpread =
        std::fabs(depth) + (x1 - x0 + y1 - y0 + 2) * (std::fabs(depthPerColumn) + std::fabs(depthPerRow));
    const double margin = 1e-9 * (hood.spread + lookupSpread);
    const double limit = hood.floor + bias - margin;
    const int32_t lowColumn = own.perColumn < 0.0 ? x1 : x0;
    const int32_t lowRow = own.perRow < 0.0 ? y1 : y0;
    const double level = depth - (own.base + own.perColumn * (lowColumn - bx0) + own.perRow * (lowRow - by0));
    // Comparisons that fail on NaN and on a neighbourhood without a floor.
    if (level <= limit) return WindowProof::Lit;
    if (!std::isfinite(depthPerColumn) || !std::isfinite(depthPerRow)) return WindowProof::Unknown;
    const int32_t tx = depthPerColumn - own.perColumn > 0.0 ? x1 : x0;
    const int32_t ty = depthPerRow - own.perRow > 0.0 ? y1 : y0;
    const double stored = own.base + own.perColumn * (tx - bx0) + own.perRow * (ty - by0);
    const double carry = depthPerColumn * (tx - c) + depthPerRow * (ty - r);
    return depth + carry - stored <= hood.floor + carriedBias - margin ? WindowProof::LitUnlessBehindFirst
                                                                        : WindowProof::Unknown;
}

[[gnu::always_inline]] inline ShadowMap::WindowProof ShadowMap::NothingInFront(
    int32_t x0, int32_t x1, int32_t y0, int32_t y1, double c, double r, double depth, double depthPerColumn,
    double depthPerRow, double bias) const {
    if (nearestInBlock.empty() || blockPlanes.empty()) return WindowProof::Unknown;
    // The fill expects the receiver at depth + min(carry, 0) at each texel (at depth behind a
    // first surface), that is at most both depth + carry and depth, each linear across a
    // block as the block's plane is: their greatest excess over the plane lies at a corner,
    // the one each slope's sign picks. A margin far above the rounding of these sums keeps
    // the answer the fill's.
    const double lookupSpread =
        std::fabs(depth) + (x1 - x0 + y1 - y0 + 2) * (std::fabs(depthPerColumn) + std::fabs(depthPerRow));
    // Infinite carries make no plane of their own: only the level test may pass then.
    const bool carries = std::isfinite(depthPerColumn) && std::isfinite(depthPerRow);
    bool carried = false;
    for (int32_t by = y0 / kSummaryBlock; by <= y1 / kSummaryBlock; ++by) {
        const int32_t by0 = by * kSummaryBlock;
        const int32_t rowLow = std::max(y0, by0);
        const int32_t rowHigh = std::min(y1, by0 + kSummaryBlock - 1);
        for (int32_t bx = x0 / kSummaryBlock; bx <= x1 / kSummaryBlock; ++bx) {
            // The receiver lies in front of every depth of the block: whatever its plane.
            if (depth <= nearestInBlock[static_cast<size_t>(by) * summaryColumns + bx] + bias) continue;
            const BlockPlane& plane = blockPlanes[static_cast<size_t>(by) * summaryColumns + bx];
            const int32_t bx0 = bx * kSummaryBlock;
            const int32_t columnLow = std::max(x0, bx0);
            const int32_t columnHigh = std::min(x1, bx0 + kSummaryBlock - 1);
            const double limit = plane.floor + bias - 1e-9 * (plane.spread + lookupSpread);
            // The receiver's level lies highest over the plane where the plane is lowest.
            const int32_t lowColumn = plane.perColumn < 0.0 ? columnHigh : columnLow;
            const int32_t lowRow = plane.perRow < 0.0 ? rowHigh : rowLow;
            const double level =
                depth - (plane.base + plane.perColumn * (lowColumn - bx0) + plane.perRow * (lowRow - by0));
            // Comparisons that fail on NaN: such a block is left to the fill.
            if (level <= limit) continue;
            if (!carries) return WindowProof::Unknown;
            // Carried along its own plane, where that rises most above the block's.
            const int32_t tx = depthPerColumn - plane.perColumn > 0.0 ? columnHigh : columnLow;
            const int32_t ty = depthPerRow - plane.perRow > 0.0 ? rowHigh : rowLow;
            const double stored = plane.base + plane.perColumn * (tx - bx0) + plane.perRow * (ty - by0);
            const double carry = depthPerColumn * (tx - c) + depthPerRow * (ty - r);
            if (!(depth + carry - stored <= limit)) return WindowProof::Unknown;
            carried = true;
        }
    }
    return carried ? WindowProof::LitUnlessBehindFirst : WindowProof::Lit;
}

[[gnu::always_inline]] inline bool ShadowMap::InFrontOfOwnTexel(int32_t tx, int32_t ty, double nearest,
                                                                double nearestSpread, double bias) const {
    // A texel's nearer depth is at most its first one (where it has one), and lies no lower
    // under its block's plane than the block's floor; the margin, as in `NothingInFront`,
    // is far above the rounding of the plane's and the receiver's sums.
    const int32_t bx = tx / kSummaryBlock;
    const int32_t by = ty / kSummaryBlock;
    const BlockPlane& plane = blockPlanes[static_cast<size_t>(by) * summaryColumns + bx];
    const double stored =
        plane.base + plane.perColumn * (tx - bx * kSummaryBlock) + plane.perRow * (ty - by * kSummaryBlock);
    const double limit = plane.floor + bias - 1e-9 * (plane.spread + nearestSpread);
    // Fails on NaN, and on a block without a plane (floor -infinity).
    return nearest - stored <= limit;
}

bool ShadowMap::AllFullyInFront(int32_t x0, int32_t x1, int32_t y0, int32_t y1, double depth, double bias) const {
    // The fill's own summary is needed: without it the fill reads the pixels by other rules.
    if (farthestInBlock.empty() || firstTexels == nullptr) return false;
    // A texel whose nearer depth is at most the block's greatest lies at most as far plus
    // the bias (rounding keeps the order): the receiver lies beyond it too.
    for (int32_t by = y0 / kSummaryBlock; by <= y1 / kSummaryBlock; ++by) {
        for (int32_t bx = x0 / kSummaryBlock; bx <= x1 / kSummaryBlock; ++bx) {
            if (!(depth > farthestInBlock[static_cast<size_t>(by) * summaryColumns + bx] + bias)) return false;
        }
    }
    return true;
}

namespace {

/// What a row of a soft lookup's window tests its texels against: the receiver's depth and
/// the bias, the depth its plane carries to the row, the most it may carry, and whether it
/// lies behind the first surface of its own texel (its plane then never carries it nearer).
struct WindowReceiver {
    double depth;
    double bias;
    double rowCarry;
    double reach;
    bool behindFirst;
};

}  // namespace

// One texel of a window row from the summary's nearer depth and opacity (1 where `opacity`
// is null): the opacity where the receiver, carried by its plane, lies beyond the nearer
// depth, else 0.
static double TexelValue(const float* nearer, const float* opacity, double columnCarry,
                         const WindowReceiver& r) {
    const double carried = std::min(columnCarry + r.rowCarry, r.reach);
    const double expected = r.depth + (r.behindFirst ? std::max(carried, 0.0) : carried);
    if (!(expected > nearer[0] + r.bias)) return 0.0;
    return opacity != nullptr ? opacity[0] : 1.0;
}

// `count` texels of a window row from their nearer depths and opacities (all 1 where
// `opacity` is null), into `out`; whether any is not zero. Without branches on the texels,
// two at a time where the processor has the registers for it, with the same operations in
// the same order as `TexelValue`: each value is the same.
static bool FillFromSummary(const float* nearest, const float* opacity, const double* columnCarry,
                            int32_t count, const WindowReceiver& r, double* out) {
    int32_t k = 0;
    bool dark = false;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd();
    const __m128d depth = _mm_set1_pd(r.depth);
    const __m128d bias = _mm_set1_pd(r.bias);
    const __m128d rowCarry = _mm_set1_pd(r.rowCarry);
    const __m128d reach = _mm_set1_pd(r.reach);
    __m128d anyDark = zero;
    for (; k + 1 < count; k += 2) {
        // std::min(c, reach) is (reach < c ? reach : c), which minpd(reach, c) is, NaN and
        // signed zeros alike; std::max(c, 0.0) is (c < 0.0 ? 0.0 : c), maxpd(0, c).
        __m128d carried = _mm_min_pd(reach, _mm_add_pd(_mm_loadu_pd(columnCarry + k), rowCarry));
        if (r.behindFirst) carried = _mm_max_pd(zero, carried);
        const __m128d expected = _mm_add_pd(depth, carried);
        const __m128d opaque = opacity != nullptr ? TwoFloats(opacity + k) : _mm_set1_pd(1.0);
        const __m128d value = _mm_and_pd(_mm_cmpgt_pd(expected, _mm_add_pd(TwoFloats(nearest + k), bias)), opaque);
        _mm_storeu_pd(out + k, value);
        anyDark = _mm_or_pd(anyDark, _mm_cmpneq_pd(value, zero));
    }
    dark = _mm_movemask_pd(anyDark) != 0;
#endif
    for (; k < count; ++k) {
        out[k] = TexelValue(nearest + k, opacity != nullptr ? opacity + k : nullptr, columnCarry[k], r);
        dark = dark || out[k] != 0.0;
    }
    return dark;
}

namespace {

/// The part of a soft lookup's window inside the image, read from the summary: `rows` rows
/// of `count` texels, the first at `nearest` and `opacity` (null where every texel with a
/// depth is fully opaque) and each `stride` floats after the one before, image row
/// `firstRow` first; values go to `out`, rows `outStride` apart, and whether each row holds
/// one that is not zero to `rowDark`.
struct WindowTexels {
    const float* nearest;
    const float* opacity;
    size_t stride;
    const double* columnCarry;
    int32_t count;
    int32_t rows;
    int32_t firstRow;
    double* out;
    int32_t outStride;
    bool* rowDark;
    /// The receiver: as `WindowReceiver`, with its plane's depth per row and its image row.
    double depth;
    double bias;
    double reach;
    bool behindFirst;
    double depthPerRow;
    double cy;

    WindowReceiver RowReceiver(int32_t row) const {
        return {depth, bias, depthPerRow * ((firstRow + row) - cy), reach, behindFirst};
    }
};

}  // namespace

#if defined(__SSE2__)
// `FillWindowFromSummary` with the processor's four-wide double registers: four texels at a
// time with the same operations in the same order as `TexelValue`, the rest of each row by
// it; compiled apart for maps whose every texel with a depth is fully opaque.
template <bool kOpaque>
__attribute__((target("avx"), always_inline)) static inline void FillWindowFourWideWith(
    const WindowTexels& w) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d depth = _mm256_set1_pd(w.depth);
    const __m256d bias = _mm256_set1_pd(w.bias);
    const __m256d reach = _mm256_set1_pd(w.reach);
    for (int32_t row = 0; row < w.rows; ++row) {
        const WindowReceiver r = w.RowReceiver(row);
        const float* nearest = w.nearest + row * w.stride;
        const float* opacity = kOpaque ? nullptr : w.opacity + row * w.stride;
        double* out = w.out + static_cast<ptrdiff_t>(row) * w.outStride;
        const __m256d rowCarry = _mm256_set1_pd(r.rowCarry);
        __m256d anyDark = zero;
        int32_t k = 0;
        for (; k + 3 < w.count; k += 4) {
            // minpd(reach, c) and maxpd(0, c) are std::min(c, reach) and std::max(c, 0.0), as
            // in `FillFromSummary`.
            __m256d carried = _mm256_min_pd(reach, _mm256_add_pd(_mm256_loadu_pd(w.columnCarry + k), rowCarry));
            if (r.behindFirst) carried = _mm256_max_pd(zero, carried);
            const __m256d expected = _mm256_add_pd(depth, carried);
            const __m256d nearer = _mm256_cvtps_pd(_mm_loadu_ps(nearest + k));
            const __m256d opaque = kOpaque ? _mm256_set1_pd(1.0) : _mm256_cvtps_pd(_mm_loadu_ps(opacity + k));
            const __m256d value =
                _mm256_and_pd(_mm256_cmp_pd(expected, _mm256_add_pd(nearer, bias), _CMP_GT_OQ), opaque);
            _mm256_storeu_pd(out + k, value);
            anyDark = _mm256_or_pd(anyDark, _mm256_cmp_pd(value, zero, _CMP_NEQ_UQ));
        }
        if (k < w.count) {
            // The last one to three texels in the same lanes, the others neither read nor
            // written (masked loads give them zeros, which the mask keeps out of the test).
            alignas(32) static constexpr int64_t kFirstLanes[4][4] = {
                {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
            const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kFirstLanes[w.count - k]));
            const __m128i floatLanes = _mm_setr_epi32(-1, w.count - k > 1 ? -1 : 0, w.count - k > 2 ? -1 : 0, 0);
            __m256d carried =
                _mm256_min_pd(reach, _mm256_add_pd(_mm256_maskload_pd(w.columnCarry + k, lanes), rowCarry));
            if (r.behindFirst) carried = _mm256_max_pd(zero, carried);
            const __m256d expected = _mm256_add_pd(depth, carried);
            const __m256d nearer = _mm256_cvtps_pd(_mm_maskload_ps(nearest + k, floatLanes));
            const __m256d opaque =
                kOpaque ? _mm256_set1_pd(1.0) : _mm256_cvtps_pd(_mm_maskload_ps(opacity + k, floatLanes));
            const __m256d value =
                _mm256_and_pd(_mm256_cmp_pd(expected, _mm256_add_pd(nearer, bias), _CMP_GT_OQ), opaque);
            _mm256_maskstore_pd(out + k, lanes, value);
            anyDark = _mm256_or_pd(anyDark, _mm256_and_pd(_mm256_castsi256_pd(lanes),
                                                          _mm256_cmp_pd(value, zero, _CMP_NEQ_UQ)));
        }
        w.rowDark[row] = _mm256_movemask_pd(anyDark) != 0;
    }
}

__attribute__((target("avx"))) static void FillWindowFourWide(const WindowTexels& window) {
    // A copy, which the stores to `out` cannot change: its fields stay in registers.
    const WindowTexels w = window;
    if (w.opacity == nullptr)
        FillWindowFourWideWith<true>(w);
    else
        FillWindowFourWideWith<false>(w);
}

static const bool kFourWideDoubles = CpuHasAvx();
#endif

// Every row of the part of a window that lies inside the image, from the summary.
static void FillWindowFromSummary(const WindowTexels& w) {
#if defined(__SSE2__)
    if (kFourWideDoubles) {
        FillWindowFourWide(w);
        return;
    }
#endif
    for (int32_t row = 0; row < w.rows; ++row)
        w.rowDark[row] = FillFromSummary(
            w.nearest + row * w.stride, w.opacity != nullptr ? w.opacity + row * w.stride : nullptr,
            w.columnCarry, w.count, w.RowReceiver(row), w.out + static_cast<ptrdiff_t>(row) * w.outStride);
}

namespace {

/// A soft lookup's taps over its filled window (`stride` texels a row): tap i of a row lies
/// over the texels from `column[i]` on, `ax[i]` of the way to the next column, weighed by
/// `weight[i]`; the rows of taps that can add anything lie over window rows `windowRow[k]`
/// and the next, `ay[k]` of the way to it, weighed by `rowWeight[k]`. The taps' arrays are
/// padded to a multiple of four with weight 0 over the last tap's texels.
struct TapGrid {
    static constexpr int32_t kMaxTaps = 2 * kSoftTapsEachSide + 2;
    const double* window;
    int32_t stride;
    int32_t count;
    int32_t column[kMaxTaps];
    double ax[kMaxTaps];
    double weight[kMaxTaps];
    int32_t rows;
    int32_t windowRow[kMaxTaps];
    double ay[kMaxTaps];
    double rowWeight[kMaxTaps];
};

}  // namespace

// The weighed taps of the grid, row by row, each row's taps added up in their order.
static double SumTaps(const TapGrid& g) {
    double sum = 0.0;
    for (int32_t k = 0; k < g.rows; ++k) {
        const double* texels = g.window + g.windowRow[k] * g.stride;
        const double ay = g.ay[k];
        double row = 0.0;
        for (int32_t i = 0; i < g.count; ++i) {
            const double* texel = texels + g.column[i];
            const double ax = g.ax[i];
            row += g.weight[i] * ((1.0 - ax) * (1.0 - ay) * texel[0] + ax * (1.0 - ay) * texel[1] +
                                  (1.0 - ax) * ay * texel[g.stride] + ax * ay * texel[g.stride + 1]);
        }
        sum += g.rowWeight[k] * row;
    }
    return sum;
}

#if defined(__SSE2__)
// The two doubles at `low` in the low lanes, the two at `high` in the high ones.
__attribute__((target("avx"), always_inline)) static inline __m256d TwoPairs(const double* low,
                                                                             const double* high) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(low)), _mm_loadu_pd(high), 1);
}

// `SumTaps` with four taps' blends at a time in four-wide double registers: the same
// products and sums in the same order for each tap, added up one tap after the other.
__attribute__((target("avx"))) static double SumTapsFourWide(const TapGrid& g) {
    static_assert(TapGrid::kMaxTaps == 8, "two groups of four taps");
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d ax[2] = {_mm256_loadu_pd(g.ax), _mm256_loadu_pd(g.ax + 4)};
    // The weights of a tap's own column and row (the next ones weigh ax and ay).
    const __m256d ownColumn[2] = {_mm256_sub_pd(one, ax[0]), _mm256_sub_pd(one, ax[1])};
    const __m256d weight[2] = {_mm256_loadu_pd(g.weight), _mm256_loadu_pd(g.weight + 4)};
    const int32_t groups = (g.count + 3) / 4;
    double sum = 0.0;
    for (int32_t k = 0; k < g.rows; ++k) {
        const double* texels = g.window + g.windowRow[k] * g.stride;
        const __m256d ay = _mm256_set1_pd(g.ay[k]);
        const __m256d ownRow = _mm256_sub_pd(one, ay);
        double weighed[TapGrid::kMaxTaps];
        for (int32_t group = 0; group < groups; ++group) {
            // Each tap's texel and the one beside it, in this row and the next, as pairs;
            // taps 0 and 2 of the group make the low lanes, 1 and 3 the high ones, and
            // unpacking puts the four taps' texels in their order.
            const int32_t* column = g.column + 4 * group;
            const double* at[4] = {texels + column[0], texels + column[1], texels + column[2],
                                   texels + column[3]};
            const __m256d evenHere = TwoPairs(at[0], at[2]);
            const __m256d oddHere = TwoPairs(at[1], at[3]);
            const __m256d evenNext = TwoPairs(at[0] + g.stride, at[2] + g.stride);
            const __m256d oddNext = TwoPairs(at[1] + g.stride, at[3] + g.stride);
            const __m256d blend = _mm256_add_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(ownColumn[group], ownRow),
                                                          _mm256_unpacklo_pd(evenHere, oddHere)),
                                            _mm256_mul_pd(_mm256_mul_pd(ax[group], ownRow),
                                                          _mm256_unpackhi_pd(evenHere, oddHere))),
                              _mm256_mul_pd(_mm256_mul_pd(ownColumn[group], ay),
                                            _mm256_unpacklo_pd(evenNext, oddNext))),
                _mm256_mul_pd(_mm256_mul_pd(ax[group], ay), _mm256_unpackhi_pd(evenNext, oddNext)));
            _mm256_storeu_pd(weighed + 4 * group, _mm256_mul_pd(weight[group], blend));
        }
        double row = 0.0;
        for (int32_t i = 0; i < g.count; ++i) row += weighed[i];
        sum += g.rowWeight[k] * row;
    }
    return sum;
}
#endif

/// The lookup's work compiled twice: for every processor, and for processors with four-wide
/// double registers (also rounding in one instruction). Each out of line, so that a lookup
/// that ends at the guards pays for neither's set-up.
struct ShadowMap::Compiled {
    [[gnu::noinline]] static double LookupOnSurface(const ShadowMap& map, double x, double y, double depth,
                                                    double depthPerColumn, double depthPerRow) {
        return map.LookupOnSurface(x, y, depth, depthPerColumn, depthPerRow);
    }
#if defined(__SSE2__)
    [[gnu::noinline]] __attribute__((target("avx"))) static double FourWideLookupOnSurface(
        const ShadowMap& map, double x, double y, double depth, double depthPerColumn, double depthPerRow) {
        return map.LookupOnSurface(x, y, depth, depthPerColumn, depthPerRow);
    }
#endif
};

double ShadowMap::ShadowFactorOnSurface(double x, double y, double depth, double depthPerColumn,
                                        double depthPerRow) const {
    // Points beside everything the light shines on end here, before the lookup's set-up.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(depth) || IsAlwaysLitAt(x, y)) return 1.0;
    return ShadowFactorInside(x, y, depth, depthPerColumn, depthPerRow);
}

double ShadowMap::ShadowFactorInside(double x, double y, double depth, double depthPerColumn,
                                     double depthPerRow) const {
    assert(std::isfinite(x) && std::isfinite(y) && !IsAlwaysLitAt(x, y) && "a point inside what the map holds");
    if (!std::isfinite(depth)) return 1.0;
#if defined(__SSE2__)
    if (kFourWideDoubles) return Compiled::FourWideLookupOnSurface(*this, x, y, depth, depthPerColumn, depthPerRow);
#endif
    return Compiled::LookupOnSurface(*this, x, y, depth, depthPerColumn, depthPerRow);
}

// The same operations whichever code it is compiled into (no fused multiply-adds), so that
// both give the same factors.
[[gnu::always_inline]] inline double ShadowMap::LookupOnSurface(double x, double y, double depth,
                                                                double depthPerColumn, double depthPerRow) const {
    // Pixel c is sampled at c + 0.5: coordinates relative to pixel centres.
    const double cx = x - 0.5;
    const double cy = y - 0.5;
    // Depth differences the float store and the rasteriser's planes may carry.
    const double bias = 1e-3 + 1e-5 * std::fabs(depth) + 0.05 * texelSize;
    // Soft taps reach far from the receiver, where its tangent plane says little: they
    // compare with the midpoints only, and the plane may not carry the receiver away from
    // the light there.
    const bool hard = softWeights.empty();
    // The lookup's own texel: its first depth is fetched now, while the summary's blocks
    // are asked, as it lies apart from what lookups before this one read.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const bool ownTexel = fx >= 0.0 && fy >= 0.0 && fx < width && fy < height;
#if defined(__SSE2__)
    if (ownTexel && firstTexels != nullptr)
        _mm_prefetch(reinterpret_cast<const char*>(
                         firstTexels.get() + FirstIndex(static_cast<int32_t>(fx), static_cast<int32_t>(fy))),
                     _MM_HINT_T0);
#endif
    // Soft shadows: the Gaussian taps laid out with the map, each blended from its four
    // texels.
    const auto taps = static_cast<int32_t>(softWeights.size() / 2);
    // A soft tap never expects the receiver beyond its own depth, nor beyond its own plane,
    // so where every depth its texels hold lies behind either, no tap is dark: lit, as the
    // sum below would say.
    const double left = std::floor(cx - taps * softStep);
    const double bottom = std::floor(cy - taps * softStep);
    const double right = std::floor(cx + taps * softStep) + 1.0;
    const double top = std::floor(cy + taps * softStep) + 1.0;
    const bool inside = !hard && left >= 0.0 && bottom >= 0.0 && right < width && top < height;
    // Most soft lookups end here: the summary's small images are all they read (their own
    // texel was only asked for ahead, above, in case the proof fails).
    WindowProof proof = WindowProof::Unknown;
    // The receiver's depth at the centre of the texel it falls in, its plane carried there
    // towards the light only, as the taps carry it: from near a texel's corner, a plane
    // steep to the light runs a unit and more away from the light by the centre, there
    // behind the curved wall the receiver lies on (a letter's bowl the light grazes), and a
    // lit receiver was taken for one in something else's shadow (lone dark pixels).
    const double ownDepth = depth + std::min(depthPerColumn * (fx + 0.5 - x) + depthPerRow * (fy + 0.5 - y), 0.0);
    // A receiver on a curved surface meets its neighbouring facets in the texels around it,
    // and on the hollow side of the curve they lie in front of its own plane, by up to what
    // that plane climbs over half a texel each way: without that much slack a surface the
    // light grazes shadows itself in stripes, facet by facet. Not behind the first surface,
    // where its plane says nothing of what stands in front of it.
    const double slopeBias = 0.5 * (std::fabs(depthPerColumn) + std::fabs(depthPerRow));
    // Whether the receiver, at its own depth, lies behind the first surfaces of all four
    // texels around its point by more than its plane climbs over half a texel (at most a
    // texel's width): then it is in something else's shadow whatever its plane says at its
    // texel's centre. A plane nearly along the light's rays, carried to that centre, runs
    // far in front of everything there (a round letter's foot half a unit above a floor lit
    // from below, edge-on to the light), and the light came through the floor onto the foot.
    // A directional light's only: a spot light's map has no texel width to bound the slack
    // by, and without it the facets of curved walls shadowed each other.
    auto behindAround = [&] {
        if (!(texelSize > 0.0)) return false;
        const double limit = depth - bias - std::min(slopeBias, texelSize);
        const double x0 = std::floor(cx);
        const double y0 = std::floor(cy);
        if (!(x0 >= 0.0 && y0 >= 0.0 && x0 + 1.0 < width && y0 + 1.0 < height)) return false;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t tx = static_cast<int32_t>(x0) + (k & 1);
            const int32_t ty = static_cast<int32_t>(y0) + (k >> 1);
            const float first = firstTexels != nullptr ? firstTexels.get()[FirstIndex(tx, ty)] : PixelAt(tx, ty)[1];
            if (!(first > 0.00001f && limit > first)) return false;
        }
        return true;
    };
    if (inside) {
        bool tried = false;
        // The taps' bias where the receiver is not behind the first surface of its texel,
        // which is where a proof that carries it along its plane holds.
        if (!neighbourhoods.empty())
            proof = NeighbourhoodProof(static_cast<int32_t>(left), static_cast<int32_t>(right),
                                       static_cast<int32_t>(bottom), static_cast<int32_t>(top), cx, cy, depth,
                                       depthPerColumn, depthPerRow, bias,
                                       slopeBias >= 0.0 ? bias + slopeBias : bias, tried);
        if (proof == WindowProof::Unknown && !tried)
            proof = NothingInFront(static_cast<int32_t>(left), static_cast<int32_t>(right),
                                   static_cast<int32_t>(bottom), static_cast<int32_t>(top), cx, cy, depth,
                                   depthPerColumn, depthPerRow, bias);
        if (proof == WindowProof::Lit) return 1.0;
        // The window is lit unless the receiver lies behind the first surface of its own
        // texel; its block's plane often proves it does not, without reading that texel.
        if (proof == WindowProof::LitUnlessBehindFirst &&
            InFrontOfOwnTexel(static_cast<int32_t>(fx), static_cast<int32_t>(fy),
                              ownDepth, std::fabs(depth) + std::fabs(depthPerColumn) + std::fabs(depthPerRow), bias) &&
            !behindAround())
            return 1.0;
    }
    // Whether the receiver's plane lies behind the first surface of the texel it falls in:
    // then something else stands between it and the light, and its plane says nothing of
    // how far the light reaches around (a steep face just above a floor lit from below,
    // whose plane would run in front of the floor a few texels away).
    bool behindFirst = false;
    if (ownTexel) {
        const auto tx = static_cast<int32_t>(fx);
        const auto ty = static_cast<int32_t>(fy);
        // The pixels are large, and streamed past the caches where the summary serves the
        // windows: both depths come from the summary's pair when it is there.
        const float* firstAndMiddle = firstTexels != nullptr ? firstTexels.get() + FirstIndex(tx, ty) : nullptr;
        const float first = firstAndMiddle != nullptr ? firstAndMiddle[0] : PixelAt(tx, ty)[1];
        behindFirst = first > 0.00001f && ownDepth > first + bias;
        // Not behind it by more than its plane climbs over half a texel (at most a texel's
        // width), and in front of the midpoint between that first surface and the next one
        // behind it, the receiver lies on the first surface's own body: on the hollow side
        // of a curved wall the light grazes (the inside of a bowl), the neighbouring facet
        // its texel holds lies a little in front of its plane, and without its plane's
        // slack the lookup left dark specks along the wall. At a grazing light a facet's
        // crease parts it from the plane by as much as half a texel's width and more a
        // fraction of a texel away, as the plane's steepness magnifies the turn. Something
        // that stands apart from the receiver (a floor half a unit under a letter's foot)
        // lies further in front, or leaves it behind the midpoint.
        if (behindFirst) {
            const float middle = firstAndMiddle != nullptr ? firstAndMiddle[1] : PixelAt(tx, ty)[0];
            behindFirst = !(middle > first && ownDepth <= middle + bias &&
                            ownDepth <= first + bias + std::min(slopeBias, texelSize));
        }
        behindFirst = behindFirst || behindAround();
        // A hard lookup is then dark.
        if (behindFirst && hard) return 1.0 - OpacityAt(tx, ty);
    }
    const double reachDepth = hard ? slopeBias : 0.0;
    const double tapBias = behindFirst || !(slopeBias >= 0.0) ? bias : bias + slopeBias;
    auto occlusion = [&](int32_t tx, int32_t ty) -> double {
        if (tx < 0 || ty < 0 || tx >= width || ty >= height) return outsideValue;
        const StoredDepths stored = DepthsAt(tx, ty);
        const double carried = std::min(depthPerColumn * (tx - cx) + depthPerRow * (ty - cy), reachDepth);
        const double expected = depth + (behindFirst ? std::max(carried, 0.0) : carried);
        if (stored.middle > 0.00001f && expected > stored.middle + tapBias) return OpacityAt(tx, ty);
        // What lies behind the first surface is in its shadow, also where the light sees
        // nothing else: soft taps beside a silhouette, where only an opaque floor between the
        // light and the receiver was drawn, must not let the light through along the edge.
        return stored.first > 0.00001f && expected > stored.first + tapBias ? OpacityAt(tx, ty) : 0.0;
    };
    // The four texels around a point, weighed by their nearness: smooth edges, and taps
    // between texels that make no pattern of the texel grid.
    auto blended = [&](double px, double py) {
        const double fx = std::floor(px);
        const double fy = std::floor(py);
        const auto x0 = static_cast<int32_t>(fx);
        const auto y0 = static_cast<int32_t>(fy);
        const double ax = px - fx;
        const double ay = py - fy;
        return (1.0 - ax) * (1.0 - ay) * occlusion(x0, y0) + ax * (1.0 - ay) * occlusion(x0 + 1, y0) +
               (1.0 - ax) * ay * occlusion(x0, y0 + 1) + ax * ay * occlusion(x0 + 1, y0 + 1);
    };
    if (hard) return 1.0 - blended(cx, cy);
    // Whether every texel of the window is fully dark: each holds 1 without a test.
    bool fullyDark = false;
    if (inside) {
        if (proof == WindowProof::LitUnlessBehindFirst && !behindFirst) return 1.0;
        // Behind the first surface of its texel the receiver expects itself at its depth on
        // every texel, when its carries are numbers (slopes this small keep them so).
        fullyDark = behindFirst && std::fabs(depthPerColumn) < 1e300 && std::fabs(depthPerRow) < 1e300 &&
                    AllFullyInFront(static_cast<int32_t>(left), static_cast<int32_t>(right),
                                    static_cast<int32_t>(bottom), static_cast<int32_t>(top), depth, bias);
    }
    // Neighbouring taps share texels: where the window the taps reach is small, each of its
    // texels is tested once and the taps blend the stored results.
    const double columns = right - left + 1.0;
    const double rows = top - bottom + 1.0;
    // The lit fraction: the taps' occlusions, each from `blend`, weighed row by row.
    auto litByTaps = [&](const auto& blend) {
        double sum = 0.0;
        for (int32_t j = -taps; j <= taps; ++j) {
            const double wy = softWeights[static_cast<size_t>(j + taps)];
            const double py = cy + j * softStep;
            double row = 0.0;
            for (int32_t i = -taps; i <= taps; ++i)
                row += softWeights[static_cast<size_t>(i + taps)] * blend(cx + i * softStep, py);
            sum += wy * row;
        }
        return 1.0 - sum;
    };
    if (columns * rows > kSoftWindowTexels) return litByTaps(blended);
    const auto x0 = static_cast<int32_t>(left);
    const auto y0 = static_cast<int32_t>(bottom);
    const auto stride = static_cast<int32_t>(columns);
    const auto windowRows = static_cast<int32_t>(rows);
    // The window's texels, row by row, as `occlusion` gives them; rows beside the image
    // and texels beside it hold the outside value. Whether each row has a texel that is
    // not zero: taps whose texels are all zero add nothing.
    double window[kSoftWindowTexels];
    bool rowDark[kSoftWindowTexels];
    double columnCarry[kSoftWindowTexels];
    for (int32_t tx = 0; tx < stride; ++tx) columnCarry[tx] = depthPerColumn * (x0 + tx - cx);
    bool anyDark = fullyDark;
    if (fullyDark) {
        std::fill(window, window + stride * windowRows, 1.0);
        std::fill(rowDark, rowDark + windowRows, true);
    }
    // Window columns and rows inside the image.
    const int32_t first = std::clamp(-x0, 0, stride);
    const int32_t last = std::clamp(width - 1 - x0, first - 1, stride - 1);
    const int32_t firstRow = std::clamp(-y0, 0, windowRows);
    const int32_t lastRow = std::clamp(height - 1 - y0, firstRow - 1, windowRows - 1);
    // With the summary, each texel's nearer depth: a receiver beyond either of its depths
    // lies beyond the lesser one. Its rows inside the image are filled at once.
    const bool fromSummary = !fullyDark && firstTexels != nullptr && first <= last && firstRow <= lastRow;
    if (fromSummary) {
        const size_t at = SummaryIndex(x0 + first, y0 + firstRow);
        const float* nearer = nearestTexels != nullptr ? nearestTexels.get() + at : nullptr;
        const float* opacity = opaqueWhereDeep ? nullptr : opacityTexels.get() + at;
        size_t texelStride = static_cast<size_t>(summaryStride);
        // A map that let go of its nearer depths gives them from its first and midpoint
        // depths, the window's rows one after the other.
        float gatheredNearer[kSoftWindowTexels];
        float gatheredOpacity[kSoftWindowTexels];
        if (nearer == nullptr) {
            texelStride = static_cast<size_t>(last - first + 1);
            size_t k = 0;
            for (int32_t ty = y0 + firstRow; ty <= y0 + lastRow; ++ty) {
                for (int32_t tx = x0 + first; tx <= x0 + last; ++tx, ++k) {
                    const float* pair = firstTexels.get() + FirstIndex(tx, ty);
                    const float stored[2] = {pair[1], pair[0]};
                    gatheredNearer[k] = NearerDepth(stored);
                    if (opacity != nullptr) gatheredOpacity[k] = opacityTexels.get()[SummaryIndex(tx, ty)];
                }
            }
            nearer = gatheredNearer;
            if (opacity != nullptr) opacity = gatheredOpacity;
        }
        const WindowTexels texels{nearer,
                                  opacity,
                                  texelStride,
                                  columnCarry + first,
                                  last - first + 1,
                                  lastRow - firstRow + 1,
                                  y0 + firstRow,
                                  window + firstRow * stride + first,
                                  stride,
                                  rowDark + firstRow,
                                  depth,
                                  tapBias,
                                  reachDepth,
                                  behindFirst,
                                  depthPerRow,
                                  cy};
        FillWindowFromSummary(texels);
    }
    // A window wholly inside the image is then complete: only whether a row is dark remains.
    const bool whole = first == 0 && last == stride - 1 && firstRow == 0 && lastRow == windowRows - 1;
    if (fromSummary && whole)
        anyDark = std::find(rowDark, rowDark + windowRows, true) != rowDark + windowRows;
    for (int32_t ty = 0; ty < windowRows && !fullyDark && !(fromSummary && whole); ++ty) {
        double* out = window + ty * stride;
        const int32_t py = y0 + ty;
        bool dark = false;
        if (py < 0 || py >= height) {
            for (int32_t tx = 0; tx < stride; ++tx) out[tx] = outsideValue;
            dark = outsideValue != 0.0;
        } else {
            for (int32_t tx = 0; tx < first; ++tx) out[tx] = outsideValue;
            for (int32_t tx = last + 1; tx < stride; ++tx) out[tx] = outsideValue;
            dark = (fromSummary && rowDark[ty]) || (outsideValue != 0.0 && (first > 0 || last < stride - 1));
            const double rowCarry = depthPerRow * (py - cy);
            // Read only without the summary's images, when the map holds its pixels.
            const float* row = firstTexels == nullptr ? PixelAt(0, py) : nullptr;
            for (int32_t tx = first; tx <= last && row != nullptr; ++tx) {
                const double carried = std::min(columnCarry[tx] + rowCarry, reachDepth);
                const double expected = depth + (behindFirst ? std::max(carried, 0.0) : carried);
                double value = 0.0;
                const float* pixel = row + static_cast<size_t>(x0 + tx) * 4u;
                if ((pixel[0] > 0.00001f && expected > pixel[0] + tapBias) ||
                    (pixel[1] > 0.00001f && expected > pixel[1] + tapBias))
                    value = pixel[3];
                out[tx] = value;
                dark = dark || value != 0.0;
            }
        }
        rowDark[ty] = dark;
        anyDark = anyDark || dark;
    }
    // Every tap blends zeros: lit, as the sum below would say.
    if (!anyDark) return 1.0;
    // The same blend as `blended`, from the window: the columns of the taps and their
    // weights are the same on every row of taps.
    assert(2 * taps + 1 <= TapGrid::kMaxTaps && "at most kSoftTapsEachSide taps each side");
    TapGrid grid;
    grid.window = window;
    grid.stride = stride;
    grid.count = 2 * taps + 1;
    grid.rows = 0;
    for (int32_t i = -taps; i <= taps; ++i) {
        const double px = cx + i * softStep;
        const double fx = std::floor(px);
        grid.column[i + taps] = static_cast<int32_t>(fx) - x0;
        grid.ax[i + taps] = px - fx;
        grid.weight[i + taps] = softWeights[static_cast<size_t>(i + taps)];
    }
    for (int32_t i = grid.count; i < TapGrid::kMaxTaps; ++i) {
        grid.column[i] = grid.column[grid.count - 1];
        grid.ax[i] = 0.0;
        grid.weight[i] = 0.0;
    }
    for (int32_t j = -taps; j <= taps; ++j) {
        const double py = cy + j * softStep;
        const double fy = std::floor(py);
        const int32_t windowRow = static_cast<int32_t>(fy) - y0;
        // A row of taps over two rows of zeros adds zero.
        if (!rowDark[windowRow] && !rowDark[windowRow + 1]) continue;
        grid.windowRow[grid.rows] = windowRow;
        grid.ay[grid.rows] = py - fy;
        grid.rowWeight[grid.rows] = softWeights[static_cast<size_t>(j + taps)];
        grid.rows += 1;
    }
#if defined(__SSE2__)
    if (kFourWideDoubles) return 1.0 - SumTapsFourWide(grid);
#endif
    return 1.0 - SumTaps(grid);
}
