#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class GeometryInterface;

/// One directed edge (first -> second) of welded vertex numbers in a bucket chain.
struct DisplayEdgeNode {
    int32_t first;
    int32_t second;
    DisplayEdgeNode* next;
};

/// The outline edges of a mesh for one view: the edges that border the region of
/// front-facing triangles (silhouettes and the open borders of front faces). Each
/// front-facing triangle toggles its three directed edges in; the reverse edge of a
/// neighbour cancels it. Vertices at one position are welded first, so texture and normal
/// seams are not borders. The set owns its node blocks; nodes are never freed one by one.
class DisplayEdgeSet {
public:
    static constexpr int32_t kBlockSize = 1024;
    static constexpr int32_t kDefaultBucketCount = 4096;

    /// bucketCount 0 defers the buckets to the first `Toggle` (then 4096).
    explicit DisplayEdgeSet(int32_t bucketCount = 0);
    DisplayEdgeSet(const DisplayEdgeSet&) = delete;
    DisplayEdgeSet& operator=(const DisplayEdgeSet&) = delete;
    ~DisplayEdgeSet() = default;

    /// Empties the set (node blocks freed, buckets emptied); the weld map is kept.
    void Clear();
    /// Frees every node block.
    void FreeBlocks();
    /// A fresh node from the current block (a new block of `kBlockSize` when it is used up).
    DisplayEdgeNode* NewNode();
    /// Adds the directed edge between the representatives of mesh vertices a and b, or
    /// removes one reverse edge when the set holds it. Vertices outside the weld map are
    /// ignored. Returns 0.
    int Toggle(int32_t a, int32_t b);

    /// Whether the edge between mesh vertices a and b (either direction) is an outline
    /// edge. False for a vertex outside the weld map and for a set that never held an edge.
    bool ContainsEdge(int32_t a, int32_t b) const;

    int32_t BucketCount() const { return bucketCount; }
    /// Per mesh vertex, the vertex that represents its position.
    IntArray& WeldMap() { return weldMap; }
    const IntArray& WeldMap() const { return weldMap; }

private:
    std::size_t BucketOf(int32_t ra, int32_t rb) const {
        return static_cast<std::size_t>((static_cast<int64_t>(ra) + rb) % bucketCount);
    }

    std::vector<std::unique_ptr<DisplayEdgeNode[]>> blocks;
    DisplayEdgeNode* cursor = nullptr;
    int32_t left = 0;
    std::vector<DisplayEdgeNode*> buckets;
    DisplayEdgeNode* freeList = nullptr;
    int32_t bucketCount = 0;
    IntArray weldMap{10};
};

/// Rebuilds `edges` from the mesh and one projected point per mesh vertex (x, y and a
/// depth; only the winding in x and y decides which triangles face the viewer: counter-
/// clockwise ones do). Every element of three or more corners adds its fan triangles;
/// triangles with a corner outside the point list or the mesh are skipped. Returns 0.
int ExtractDisplayEdges(DisplayEdgeSet& edges, const GeometryInterface& mesh, std::span<const Float3> points);
