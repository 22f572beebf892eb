#pragma once

#include "mesh/KdTree.h"

#include "foundation/Point3.h"

#include "platform/LargePages.h"

#include <cstdint>
#include <vector>

class PackedObjDB;
struct Ray;

/// Answers rays against the faces of one packed mesh, in the mesh's own frame: each
/// polygon of three or more corners is cut into the fan (0, i+1, i+2) and a kd-tree over
/// the faces (item cost 8) finds the nearest hit. Lines and points are never hit. The tree
/// clips each face's triangles, not only its box, to the cells, so a sloping face is not
/// filed under cells its box crosses but it does not.
///
/// `Prepare` copies the positions it needs; the hit details read normals, texture
/// coordinates and per-vertex values from the mesh, which is borrowed: it must outlive
/// the caster and stay unchanged until the next `Prepare` or `Clear`.
class MeshRayCaster {
public:
    /// Hits closer than this (in direction lengths) are a surface seeing itself.
    static constexpr double kMinHitDistance = 0.001;

    /// Takes the mesh's fan triangles and builds the face tree over their boxes. A tree the
    /// cost model could not build in its storage still answers every ray (see
    /// `KdBuildResult`); the result says how the build went.
    KdBuildResult Prepare(const PackedObjDB& mesh);
    void Clear();

    /// Nearest hit of the ray on the mesh at a distance of at least `kMinHitDistance` and,
    /// when maxDistance > 0, at most maxDistance. On a hit writes hitDistance, hitFace and,
    /// unless `distanceOnly` is set, hitPoint, hitNormal, hitTexCoord and hitScalar.
    /// hitObject is left to the caller.
    bool CastNearest(Ray& ray, double maxDistance) const;
    /// Whether anything lies on the ray within those distances (shadow and occlusion
    /// rays); stops at the first hit found.
    bool HitsAny(const Ray& ray, double maxDistance) const;

    /// The face test: the nearest fan triangle of face f whose distance t satisfies
    /// kMinHitDistance <= t <= inOutBest; writes t to inOutBest and the triangle's
    /// barycentric weights of corners 1 and 2 to outU, outV. False when none is.
    bool IntersectFace(int32_t face, const Point3& origin, const Point3& direction, double& inOutBest,
                       int32_t& outTriangle, double& outU, double& outV) const;

    /// How many of a leaf's triangles one step of a cast tests: one, two (SSE2) or four
    /// (AVX). Every choice gives the same answers, bit for bit.
    enum class TriangleLanes { One, Two, Four };
    /// The widest choice this processor and system run.
    static TriangleLanes WidestTriangleLanes();
    /// Casts use `choice`, or the widest there is when that is narrower (a caster starts
    /// with the widest); for comparing the choices.
    void UseTriangleLanes(TriangleLanes choice);

    int32_t FaceCount() const { return faceStart.empty() ? 0 : static_cast<int32_t>(faceStart.size()) - 1; }
    const KdTree& Tree() const { return tree; }

private:
    /// The corners' single-precision positions, as the mesh holds them: a test reads 36
    /// bytes (mostly one cache line) and forms the edges in double precision, exactly as
    /// from double copies of the corners.
    struct Triangle {
        Float3 p0;
        Float3 p1;
        Float3 p2;
    };
    /// Four consecutive triangles of the leaves' list, component by component (x, y, z of
    /// corners 0, 1, 2), so that one instruction works on two or four of them. The leaves'
    /// triangles lie leaf after leaf, so a ray reads each leaf it reaches as one run of
    /// memory with no item list between; each leaf starts a quad, and the lanes after a
    /// leaf's last triangle are empty (zero corners, face -1). The face a hit lies on is
    /// kept beside the corners, in the memory a hit was just read from.
    struct LeafTriangleQuad {
        float corner[9][4];
        int32_t face[4];
    };

    static void FaceBox(const void* user, int32_t face, KdBox& outBox);
    static bool ClipFaceBox(const void* user, int32_t face, const KdBox& clip, KdBox& inOutBox);
    static KdSplitParts SplitFaceBox(const void* user, int32_t face, const KdBox& within, int axis,
                                     double plane);
    /// Hit details from fan triangle `fan` of the face ray.hitFace.
    void FillDetails(Ray& ray, int32_t fan, double u, double v) const;
    /// The position in the tree's leaf item list of the face whose triangles hold entry
    /// `entry` of the leaf.
    uint32_t ItemOfEntry(const KdNode& leaf, uint32_t entry) const;
    /// Lays out the triangles of the tree's leaves in the leaves' order.
    void LayOutLeafTriangles();
    /// The entries (lanes of `leafQuads`, numbered across them) that hold the triangles
    /// of a leaf's faces.
    void EntriesOf(const KdNode& leaf, uint32_t& outFirst, uint32_t& outEnd) const {
        const uint32_t start = KdTree::LeafStart(leaf);
        const uint32_t count = leaf.ItemCount();
        if (oneTrianglePerFace) {
            outFirst = start;
            outEnd = start + count;
            return;
        }
        outFirst = leafEntryStart[start];
        outEnd = leafEntryStart[start + count];
    }

    /// The nearest fan triangle in [first, end) as `IntersectFace` describes.
    bool IntersectTriangles(int32_t first, int32_t end, const Point3& origin, const Point3& direction,
                            double& inOutBest, int32_t& outTriangle, double& outU, double& outV) const;
    /// Triangles of face f, from faceStart or, when every face is one triangle, f itself
    /// (saves a memory read per face test).
    void TrianglesOf(int32_t face, int32_t& outFirst, int32_t& outEnd) const {
        if (oneTrianglePerFace) {
            outFirst = face;
            outEnd = face + 1;
            return;
        }
        outFirst = faceStart[face];
        outEnd = faceStart[face + 1];
    }

    const PackedObjDB* mesh = nullptr;
    std::vector<Triangle, LargePageAllocator<Triangle>> triangles;
    bool oneTrianglePerFace = false;
    /// Triangles of face f: [faceStart[f], faceStart[f + 1]).
    std::vector<int32_t, LargePageAllocator<int32_t>> faceStart;
    /// The triangles of every leaf's faces, in the order of the tree's leaf item list.
    std::vector<LeafTriangleQuad, LargePageAllocator<LeafTriangleQuad>> leafQuads;
    /// Entries of the item at position p of that list: [leafEntryStart[p],
    /// leafEntryStart[p + 1]); empty when every face is one triangle (entry p is item p).
    std::vector<uint32_t, LargePageAllocator<uint32_t>> leafEntryStart;
    KdTree tree;
    TriangleLanes lanes = WidestTriangleLanes();
};
