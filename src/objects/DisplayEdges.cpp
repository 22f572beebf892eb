/*
 * Computes the outline edges of a mesh for one view by cancelling shared edges in a hash set.
 * Extraction empties the set, welds coinciding vertices with a sweep along x, then passes the
 * edges of front-facing fan triangles to `Toggle`; what has not cancelled is what `ContainsEdge`
 * finds. The weld map must be final before the first `Toggle`, because nodes store representatives
 * rather than mesh vertex numbers.
 */
#include "objects/DisplayEdges.h"

#include "mesh/GeometryInterface.h"
#include "geometry2d/GeometryHelpers.h"
#include "geometry2d/SegmentSweep.h"

#include <algorithm>

DisplayEdgeSet::DisplayEdgeSet(int32_t count) {
    if (count > 0) {
        buckets.assign(static_cast<std::size_t>(count), nullptr);
        bucketCount = count;
    }
}

// Buckets and `freeList` still point into the freed blocks afterwards, so the caller must reset
// both before the set is used again.
void DisplayEdgeSet::FreeBlocks() {
    blocks.clear();
    cursor = nullptr;
    left = 0;
}

void DisplayEdgeSet::Clear() {
    freeList = nullptr;
    FreeBlocks();
    std::fill(buckets.begin(), buckets.end(), nullptr);
}

DisplayEdgeNode* DisplayEdgeSet::NewNode() {
    if (left > 0) {
        --left;
        return cursor++;
    }
    // Growing `blocks` moves only the owning pointers, so nodes already linked into chains keep
    // their addresses.
    blocks.push_back(std::make_unique<DisplayEdgeNode[]>(kBlockSize));
    DisplayEdgeNode* block = blocks.back().get();
    cursor = block + 1;
    left = kBlockSize - 1;
    return block;
}

int DisplayEdgeSet::Toggle(int32_t a, int32_t b) {
    // `BucketOf` divides by `bucketCount`, so it must be nonzero and the buckets must exist before
    // any lookup.
    if (static_cast<int32_t>(buckets.size()) < bucketCount || bucketCount == 0) {
        if (bucketCount == 0) bucketCount = kDefaultBucketCount;
        buckets.assign(static_cast<std::size_t>(bucketCount), nullptr);
        freeList = nullptr;
        FreeBlocks();
    }
    if (a < 0 || b < 0 || a >= weldMap.Count() || b >= weldMap.Count()) return 0;
    const int32_t ra = weldMap[a];
    const int32_t rb = weldMap[b];
    // The bucket depends on the sum of the ends, so 5->7 and 7->5 (both 12) share a chain. `link`
    // addresses the pointer that leads to `node`, so the head unlinks like any other node.
    DisplayEdgeNode** link = &buckets[BucketOf(ra, rb)];
    for (DisplayEdgeNode* node = *link; node != nullptr; link = &node->next, node = node->next) {
        if (node->first == rb && node->second == ra) {
            *link = node->next;
            node->next = freeList;
            freeList = node;
            return 0;
        }
    }
    DisplayEdgeNode* node = freeList;
    if (node != nullptr) {
        freeList = node->next;
    } else {
        node = NewNode();
    }
    const std::size_t k = BucketOf(ra, rb);
    *node = {ra, rb, buckets[k]};
    // An edge toggled twice in the same direction is held twice, and each reverse edge removes
    // just one copy.
    buckets[k] = node;
    return 0;
}

bool DisplayEdgeSet::ContainsEdge(int32_t a, int32_t b) const {
    if (bucketCount == 0 || static_cast<int32_t>(buckets.size()) < bucketCount) return false;
    if (a < 0 || b < 0 || a >= weldMap.Count() || b >= weldMap.Count()) return false;
    const int32_t ra = weldMap[a];
    const int32_t rb = weldMap[b];
    for (const DisplayEdgeNode* node = buckets[BucketOf(ra, rb)]; node != nullptr; node = node->next) {
        if ((node->first == ra && node->second == rb) || (node->first == rb && node->second == ra))
            return true;
    }
    return false;
}

/// The representative of vertex i: follow the weld map to a vertex that stands for itself.
static int32_t Representative(const IntArray& map, int32_t i) {
    while (map[i] != i) i = map[i];
    return i;
}

/// Vertices closer than this (squared) share a position.
static constexpr double kWeldDistanceSquared = 1e-8;
/// Half the x window of the sweep; only vertices this close in x are compared.
static constexpr double kWeldWindow = 1e-4;

int ExtractDisplayEdges(DisplayEdgeSet& edges, const GeometryInterface& mesh,
                        std::span<const Float3> points) {
    edges.Clear();
    const int32_t n = mesh.VertexCount() > 0 ? mesh.VertexCount() : 0;
    IntArray& weld = edges.WeldMap();
    weld.Resize(n);
    IntervalArray intervals(10);
    intervals.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        const double x = mesh.Vertex(i).x;
        // Intervals overlap up to an x difference of 2e-4, twice the weld distance of 1e-4, so the
        // sweep only preselects pairs and the distance test decides.
        intervals[i] = Interval{x - kWeldWindow, x + kWeldWindow};
        weld[i] = i;
    }

    // Representatives are linked smaller-first, so a cluster of copies (a corner split by
    // three normals) ends with one representative whatever order the sweep reports.
    SegmentSweep sweep(intervals);
    int32_t first = 0, second = 0;
    while (sweep.NextOverlap(first, second) != 0) {
        const int32_t ri = Representative(weld, first);
        const int32_t rj = Representative(weld, second);
        if (ri == rj) continue;
        const Point3 d = mesh.Vertex(ri) - mesh.Vertex(rj);
        // The negated test also rejects a NaN distance.
        if (!(Dot(d, d) <= kWeldDistanceSquared)) continue;
        // Links lead to smaller numbers, so chains cannot loop and `Representative` terminates.
        weld[std::max(ri, rj)] = std::min(ri, rj);
    }
    // `Toggle` looks up the map only once, so chains are flattened here: {0, 0, 1} becomes {0, 0,
    // 0}.
    for (int32_t i = 0; i < n; ++i) weld[i] = Representative(weld, i);

    std::vector<int32_t> corners(kMaxFaceCorners), texCorners(kMaxFaceCorners),
        normalCorners(kMaxFaceCorners);
    const auto pointCount = static_cast<int64_t>(points.size());
    auto usable = [&](int32_t v) { return v >= 0 && v < n && v < pointCount; };
    auto widen = [](const Float3& p) { return Point3{p.x, p.y, p.z}; };
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        int32_t kind = 0, part = 0, c = 0, nt = 0, nn = 0;
        mesh.GetFace(f, kind, part, c, corners.data(), nt, texCorners.data(), nn, normalCorners.data());
        // A quad 0,1,2,3 gives 0,1,2 and 0,2,3; if both face the viewer, diagonal 2->0 is
        // cancelled by 0->2 and four edges remain.
        for (int32_t j = 2; j < c; ++j) {
            const int32_t v0 = corners[0], v1 = corners[j - 1], v2 = corners[j];
            if (!usable(v0) || !usable(v1) || !usable(v2)) continue;
            PlaneEquation plane;
            (void)PlaneFromThreePoints(plane, widen(points[v0]), widen(points[v1]), widen(points[v2]));
            // Counter-clockwise in x and y faces the viewer; a degenerate triangle does not.
            if (!(plane.c > 0.0)) continue;
            edges.Toggle(v0, v1);
            edges.Toggle(v1, v2);
            edges.Toggle(v2, v0);
        }
    }
    return 0;
}
