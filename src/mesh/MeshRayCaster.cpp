#include "mesh/MeshRayCaster.h"

#include "foundation/CpuFeatures.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

static Float3 PositionOf(const PackedVertex& v) { return {v.px, v.py, v.pz}; }
static Point3 ToPoint3(const Float3& p) { return {p.x, p.y, p.z}; }

/// A box that takes in nothing yet (inverted).
static KdBox EmptyBox() {
    KdBox box;
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = DBL_MAX;
        box.hi[k] = -DBL_MAX;
    }
    return box;
}

/// Widens the box to the point (a NaN coordinate leaves it as it is).
static void TakeIn(KdBox& box, const Point3& p) {
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = std::min(box.lo[k], p.Component(k));
        box.hi[k] = std::max(box.hi[k], p.Component(k));
    }
}

KdBuildResult MeshRayCaster::Prepare(const PackedObjDB& source) {
    Clear();
    mesh = &source;
    const int32_t faceCount = source.FaceCount();
    const int32_t vertexCount = source.VertexCount();
    faceStart.reserve(static_cast<std::size_t>(faceCount) + 1);
    triangles.reserve(static_cast<std::size_t>(faceCount));
    for (int32_t f = 0; f < faceCount; ++f) {
        faceStart.push_back(static_cast<int32_t>(triangles.size()));
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        const int32_t* faceCorners = nullptr;
        const int32_t* texCorners = nullptr;
        const int32_t* normalCorners = nullptr;
        source.GetFaceRefs(f, kind, part, n, faceCorners, nt, texCorners, nn, normalCorners);
        bool valid = n >= 3 && faceCorners != nullptr;
        for (int32_t i = 0; valid && i < n; ++i) valid = faceCorners[i] >= 0 && faceCorners[i] < vertexCount;
        if (valid) {
            const Float3 p0 = PositionOf(source.vertices[faceCorners[0]]);
            for (int32_t i = 0; i + 2 < n; ++i) {
                triangles.push_back(
                    {p0, PositionOf(source.vertices[faceCorners[i + 1]]), PositionOf(source.vertices[faceCorners[i + 2]])});
            }
        }
    }
    faceStart.push_back(static_cast<int32_t>(triangles.size()));
    oneTrianglePerFace = true;
    for (int32_t f = 0; f < faceCount && oneTrianglePerFace; ++f) oneTrianglePerFace = faceStart[f] == f;
    oneTrianglePerFace = oneTrianglePerFace && faceStart[faceCount] == faceCount;

    tree.SetUser(this, nullptr, 0);
    tree.SetItemCost(8.0);
    tree.SetLeafItems(KdLeafItems::AllInList);
    tree.SetLeafListAlignment(4);
    const KdBuildResult result = tree.Build(faceCount, &MeshRayCaster::FaceBox, &MeshRayCaster::ClipFaceBox,
                                            &MeshRayCaster::SplitFaceBox);
    LayOutLeafTriangles();
    ++RayCounters().objectTreesBuilt;
    return result;
}

void MeshRayCaster::LayOutLeafTriangles() {
    const std::vector<int32_t>& list = tree.LeafItemList();
    // The triangles in the leaves' order: the list itself when every face is one triangle.
    // Every leaf starts a quad, so a ray reaching it tests no lane of another leaf; the
    // gaps between leaves (-1 in the list) are lanes left empty.
    const int32_t* order = list.data();
    const int32_t* faces = list.data();
    std::size_t entries = list.size();
    std::vector<int32_t> fanned, fannedFaces;
    if (!oneTrianglePerFace) {
        std::vector<bool> leafStarts(list.size(), false);
        for (const KdNode& node : tree.Nodes()) {
            if (node.IsLeaf() && node.ItemCount() > 0) leafStarts[KdTree::LeafStart(node)] = true;
        }
        leafEntryStart.resize(list.size() + 1);
        for (std::size_t p = 0; p < list.size(); ++p) {
            while (leafStarts[p] && fanned.size() % 4 != 0) {
                fanned.push_back(-1);
                fannedFaces.push_back(-1);
            }
            leafEntryStart[p] = static_cast<uint32_t>(fanned.size());
            if (list[p] < 0) continue;
            int32_t first, end;
            TrianglesOf(list[p], first, end);
            for (int32_t t = first; t < end; ++t) {
                fanned.push_back(t);
                fannedFaces.push_back(list[p]);
            }
        }
        leafEntryStart[list.size()] = static_cast<uint32_t>(fanned.size());
        order = fanned.data();
        faces = fannedFaces.data();
        entries = fanned.size();
    }
    auto fill = [&](LeafTriangleQuad& quad, int lane, std::size_t entry) {
        quad.face[lane] = faces[entry];
        if (order[entry] < 0) return;
        const Triangle& tri = triangles[order[entry]];
        const Float3* corners[3] = {&tri.p0, &tri.p1, &tri.p2};
        for (int c = 0; c < 3; ++c) {
            quad.corner[3 * c][lane] = corners[c]->x;
            quad.corner[3 * c + 1][lane] = corners[c]->y;
            quad.corner[3 * c + 2][lane] = corners[c]->z;
        }
    };
    leafQuads.reserve((entries + 3) / 4);
    for (std::size_t i = 0; i < entries; i += 4) {
        // Empty lanes keep zero corners, which no ray hits.
        LeafTriangleQuad quad{};
        for (std::size_t j = i; j < std::min(entries, i + 4); ++j) fill(quad, static_cast<int>(j - i), j);
        leafQuads.push_back(quad);
    }
}

void MeshRayCaster::Clear() {
    mesh = nullptr;
    triangles.clear();
    oneTrianglePerFace = false;
    faceStart.clear();
    leafQuads.clear();
    leafEntryStart.clear();
    tree.Clear();
}

void MeshRayCaster::FaceBox(const void* user, int32_t face, KdBox& outBox) {
    // The box of the face's fan triangles, whose corners are the face's: worked out here
    // rather than kept, since the tree copies every box once. A face without triangles
    // keeps the inverted box, which the tree leaves out.
    const auto* self = static_cast<const MeshRayCaster*>(user);
    int32_t first, end;
    self->TrianglesOf(face, first, end);
    outBox = EmptyBox();
    for (int32_t t = first; t < end; ++t) {
        const Triangle& tri = self->triangles[t];
        for (const Float3& corner : {tri.p0, tri.p1, tri.p2}) TakeIn(outBox, ToPoint3(corner));
    }
}

/// Faces with more fan triangles are clipped by their box alone.
static constexpr int32_t kMaxClippedTriangles = 16;

/// Coordinate `Axis` of a point; a constant axis lets the clipping loops below compile
/// without a branch per coordinate read.
template <int Axis>
static double& Coordinate(Point3& p) {
    if constexpr (Axis == 0) return p.x;
    if constexpr (Axis == 1) return p.y;
    return p.z;
}
template <int Axis>
static double Coordinate(const Point3& p) {
    if constexpr (Axis == 0) return p.x;
    if constexpr (Axis == 1) return p.y;
    return p.z;
}

/// Sutherland-Hodgman against one side of an axis plane; KeepAbove keeps coord >= plane.
/// Crossing points get the plane's coordinate exactly on that axis.
template <int Axis, bool KeepAbove>
static int ClipPolygonAxis(const Point3* in, int n, double plane, Point3* out) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const Point3& a = in[i == 0 ? n - 1 : i - 1];
        const Point3& b = in[i];
        const double da = Coordinate<Axis>(a) - plane;
        const double db = Coordinate<Axis>(b) - plane;
        const bool aIn = KeepAbove ? da >= 0.0 : da <= 0.0;
        const bool bIn = KeepAbove ? db >= 0.0 : db <= 0.0;
        if (aIn != bIn) {
            const double t = da / (da - db);
            Point3 p = a + t * (b - a);
            Coordinate<Axis>(p) = plane;
            out[count++] = p;
        }
        if (bIn) out[count++] = b;
    }
    return count;
}

/// Cuts the polygon by the cell's two planes across `Axis` where they cross `within` (a
/// box around the polygon), swapping the buffers for each plane that cuts; gives the new
/// corner count. Planes that `within` lies inside of are skipped: the builder hands in the
/// box of the face's part in the parent cell, so usually only the new plane cuts.
template <int Axis>
static int ClipPolygonToSlab(Point3*& polygon, Point3*& scratch, int count, const KdBox& within, const KdBox& clip) {
    if (count > 0 && within.lo[Axis] < clip.lo[Axis]) {
        count = ClipPolygonAxis<Axis, true>(polygon, count, clip.lo[Axis], scratch);
        std::swap(polygon, scratch);
    }
    if (count > 0 && within.hi[Axis] > clip.hi[Axis]) {
        count = ClipPolygonAxis<Axis, false>(polygon, count, clip.hi[Axis], scratch);
        std::swap(polygon, scratch);
    }
    return count;
}

/// The box of the part of the triangle on one side of the plane where coordinate `axis`
/// equals `plane` (keepAbove: the side of larger coordinates), with the corners
/// `ClipPolygonAxis` makes; false when nothing is left. The one-plane case of the clip
/// below, written out: it is nearly every clip of a large tree's build.
static bool ClipTriangleByPlane(const Float3& p0, const Float3& p1, const Float3& p2, int axis, double plane,
                                bool keepAbove, KdBox& outBox) {
    const double corner[3][3] = {{p0.x, p0.y, p0.z}, {p1.x, p1.y, p1.z}, {p2.x, p2.y, p2.z}};
    double offset[3];
    bool inside[3];
    for (int i = 0; i < 3; ++i) {
        offset[i] = corner[i][axis] - plane;
        inside[i] = keepAbove ? offset[i] >= 0.0 : offset[i] <= 0.0;
    }
    outBox = EmptyBox();
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const int previous = i == 0 ? 2 : i - 1;
        if (inside[previous] != inside[i]) {
            const double* a = corner[previous];
            const double* b = corner[i];
            const double t = offset[previous] / (offset[previous] - offset[i]);
            for (int k = 0; k < 3; ++k) {
                const double value = k == axis ? plane : a[k] + t * (b[k] - a[k]);
                outBox.lo[k] = std::min(outBox.lo[k], value);
                outBox.hi[k] = std::max(outBox.hi[k], value);
            }
            any = true;
        }
        if (inside[i]) {
            for (int k = 0; k < 3; ++k) {
                outBox.lo[k] = std::min(outBox.lo[k], corner[i][k]);
                outBox.hi[k] = std::max(outBox.hi[k], corner[i][k]);
            }
            any = true;
        }
    }
    return any;
}

/// Gives a clipped part a little slack and cuts it to `inOutBox`, which receives it; false
/// when nothing is left (inOutBox is then no box).
static bool SettlePart(const KdBox& part, KdBox& inOutBox) {
    // Interpolated corners may fall an ulp short; a little slack keeps the face in every
    // cell it touches. A face flat along an axis stays exactly flat there. Written without
    // branches (whether the slack reaches past the box is a coin toss), with the same
    // results as KdBox::Intersect, straight into the box: a copy assembled on the stack was
    // read back in pieces that straddled its stores.
    bool empty = false;
    for (int k = 0; k < 3; ++k) {
        const double lo = part.lo[k];
        const double hi = part.hi[k];
        const double slack = 1e-9 * (std::fabs(lo) + std::fabs(hi) + (hi - lo));
        const bool solid = hi > lo;
        const double widenedLo = solid ? lo - slack : lo;
        const double widenedHi = solid ? hi + slack : hi;
        const double settledLo = inOutBox.lo[k] > widenedLo ? inOutBox.lo[k] : widenedLo;
        const double settledHi = inOutBox.hi[k] < widenedHi ? inOutBox.hi[k] : widenedHi;
        inOutBox.lo[k] = settledLo;
        inOutBox.hi[k] = settledHi;
        empty |= settledLo > settledHi;
    }
    return !empty;
}

/// Room for a triangle clipped by six planes, left uninitialised: every point is written
/// before it is read, and zeroing two such buffers per clipped triangle was a quarter of
/// the clipping's time.
namespace {
union PolygonBuffer {
    Point3 points[9];
    PolygonBuffer() {}
};
}  // namespace

bool MeshRayCaster::ClipFaceBox(const void* user, int32_t face, const KdBox& clip, KdBox& inOutBox) {
    const auto* self = static_cast<const MeshRayCaster*>(user);
    int32_t firstTriangle, endTriangle;
    self->TrianglesOf(face, firstTriangle, endTriangle);
    // The entry box holds the face's part in the parent cell (at first the face's own box):
    // the part inside the cell lies in both.
    const KdBox within = inOutBox;
    inOutBox.Intersect(clip);
    if (inOutBox.IsEmpty()) return false;
    if (endTriangle - firstTriangle > kMaxClippedTriangles) return true;

    // The planes of the cell that cut the part: usually the new plane alone.
    int cuttingPlanes = 0, cutAxis = 0;
    bool cutKeepsAbove = false;
    for (int k = 0; k < 3; ++k) {
        if (within.lo[k] < clip.lo[k]) {
            ++cuttingPlanes;
            cutAxis = k;
            cutKeepsAbove = true;
        }
        if (within.hi[k] > clip.hi[k]) {
            ++cuttingPlanes;
            cutAxis = k;
            cutKeepsAbove = false;
        }
    }
    KdBox part = EmptyBox();
    bool any = false;
    const bool onePlaneOneTriangle = cuttingPlanes == 1 && endTriangle - firstTriangle == 1;
    if (onePlaneOneTriangle) {
        const Triangle& tri = self->triangles[firstTriangle];
        const double plane = cutKeepsAbove ? clip.lo[cutAxis] : clip.hi[cutAxis];
        any = ClipTriangleByPlane(tri.p0, tri.p1, tri.p2, cutAxis, plane, cutKeepsAbove, part);
    }
    // Each fan triangle on its own: a polygon need not be planar, a triangle is, so
    // clipping it by the six planes gives exactly its part inside the cell.
    for (int32_t t = firstTriangle; t < endTriangle && !onePlaneOneTriangle; ++t) {
        const Triangle& tri = self->triangles[t];
        // A triangle gains at most one corner per plane.
        PolygonBuffer bufferA, bufferB;
        Point3* polygon = bufferA.points;
        Point3* scratch = bufferB.points;
        polygon[0] = ToPoint3(tri.p0);
        polygon[1] = ToPoint3(tri.p1);
        polygon[2] = ToPoint3(tri.p2);
        int count = ClipPolygonToSlab<0>(polygon, scratch, 3, within, clip);
        count = ClipPolygonToSlab<1>(polygon, scratch, count, within, clip);
        count = ClipPolygonToSlab<2>(polygon, scratch, count, within, clip);
        for (int i = 0; i < count; ++i) {
            any = true;
            TakeIn(part, polygon[i]);
        }
    }
    return any && SettlePart(part, inOutBox);
}

KdSplitParts MeshRayCaster::SplitFaceBox(const void* user, int32_t face, const KdBox& within, int axis,
                                         double plane) {
    const auto* self = static_cast<const MeshRayCaster*>(user);
    KdSplitParts parts;
    parts.below = within;
    parts.below.hi[axis] = std::min(within.hi[axis], plane);
    parts.above = within;
    parts.above.lo[axis] = std::max(within.lo[axis], plane);
    int32_t firstTriangle, endTriangle;
    self->TrianglesOf(face, firstTriangle, endTriangle);
    if (endTriangle - firstTriangle != 1 || parts.below.IsEmpty() || parts.above.IsEmpty()) {
        KdBox below = within;
        parts.hasBelow = ClipFaceBox(user, face, parts.below, below);
        parts.below = below;
        KdBox above = within;
        parts.hasAbove = ClipFaceBox(user, face, parts.above, above);
        parts.above = above;
        return parts;
    }
    // The one-plane clip of a single triangle for both sides at once: the corners and the
    // crossing points are worked out once, each exactly as ClipTriangleByPlane would.
    const Triangle& tri = self->triangles[firstTriangle];
    const double corner[3][3] = {
        {tri.p0.x, tri.p0.y, tri.p0.z}, {tri.p1.x, tri.p1.y, tri.p1.z}, {tri.p2.x, tri.p2.y, tri.p2.z}};
    double offset[3];
    bool inBelow[3], inAbove[3];
    for (int i = 0; i < 3; ++i) {
        offset[i] = corner[i][axis] - plane;
        inBelow[i] = offset[i] <= 0.0;
        inAbove[i] = offset[i] >= 0.0;
    }
    KdBox below = EmptyBox();
    KdBox above = EmptyBox();
    auto takeIn = [](KdBox& box, int k, double value) {
        box.lo[k] = std::min(box.lo[k], value);
        box.hi[k] = std::max(box.hi[k], value);
    };
    for (int i = 0; i < 3; ++i) {
        const int previous = i == 0 ? 2 : i - 1;
        const bool crossesBelow = inBelow[previous] != inBelow[i];
        const bool crossesAbove = inAbove[previous] != inAbove[i];
        if (crossesBelow || crossesAbove) {
            const double* a = corner[previous];
            const double* b = corner[i];
            const double t = offset[previous] / (offset[previous] - offset[i]);
            for (int k = 0; k < 3; ++k) {
                const double value = k == axis ? plane : a[k] + t * (b[k] - a[k]);
                if (crossesBelow) takeIn(below, k, value);
                if (crossesAbove) takeIn(above, k, value);
            }
        }
        for (int k = 0; k < 3; ++k) {
            if (inBelow[i]) takeIn(below, k, corner[i][k]);
            if (inAbove[i]) takeIn(above, k, corner[i][k]);
        }
    }
    const bool anyBelow = inBelow[0] || inBelow[1] || inBelow[2];
    const bool anyAbove = inAbove[0] || inAbove[1] || inAbove[2];
    parts.hasBelow = anyBelow && SettlePart(below, parts.below);
    parts.hasAbove = anyAbove && SettlePart(above, parts.above);
    return parts;
}

/// Möller and Trumbore: true when the triangle's distance t along the ray satisfies
/// kMinHitDistance <= t <= inOutBest, which then becomes t; outU and outV are the
/// barycentric weights of corners 1 and 2. Every test is written so that a NaN fails it.
template <typename Tri>
static inline __attribute__((always_inline)) bool HitTriangle(const Tri& tri, const Point3& origin,
                                                              const Point3& direction, double& inOutBest,
                                                              double& outU, double& outV) {
    const Point3 p0 = ToPoint3(tri.p0);
    const Point3 e1 = ToPoint3(tri.p1) - p0;
    const Point3 e2 = ToPoint3(tri.p2) - p0;
    const Point3 p = Cross(direction, e2);
    const double det = Dot(e1, p);
    const double inverse = 1.0 / det;
    const Point3 s = origin - p0;
    const double u = Dot(s, p) * inverse;
    const Point3 q = Cross(s, e1);
    const double v = Dot(direction, q) * inverse;
    const double t = Dot(e2, q) * inverse;
    // All of it computed and the tests joined without short cuts: which of them fails is
    // as good as random from one triangle to the next, so one branch is cheaper than five
    // mispredicted ones. A zero det makes u, v and t infinite or NaN, which the tests
    // also refuse.
    const bool inside = (det != 0.0) & (u >= 0.0) & (u <= 1.0) & (v >= 0.0) & (u + v <= 1.0) &
                        (t >= MeshRayCaster::kMinHitDistance) & (t <= inOutBest);
    if (!inside) return false;
    inOutBest = t;
    outU = u;
    outV = v;
    return true;
}

bool MeshRayCaster::IntersectTriangles(int32_t first, int32_t end, const Point3& origin, const Point3& direction,
                                       double& inOutBest, int32_t& outTriangle, double& outU,
                                       double& outV) const {
    bool found = false;
    for (int32_t i = first; i < end; ++i) {
        if (!HitTriangle(triangles[i], origin, direction, inOutBest, outU, outV)) continue;
        outTriangle = i;
        found = true;
    }
    return found;
}

bool MeshRayCaster::IntersectFace(int32_t face, const Point3& origin, const Point3& direction,
                                  double& inOutBest, int32_t& outTriangle, double& outU, double& outV) const {
    int32_t first, end;
    TrianglesOf(face, first, end);
    return IntersectTriangles(first, end, origin, direction, inOutBest, outTriangle, outU, outV);
}

namespace {
/// The hit a leaf test found: the entry (lane of the leaf quads, numbered across them) and
/// the test's values.
struct EntryHit {
    uint32_t entry = 0;
    double t = 0.0, u = 0.0, v = 0.0;
};
}  // namespace

/// The lanes 0 .. Width-1 of group `group` (Width entries a group) that hold entries of
/// [first, end); the group holds at least one.
template <int Width>
static inline int LanesWithin(uint32_t group, uint32_t first, uint32_t end) {
    const uint32_t start = Width * group;
    int lanes = (1 << Width) - 1;
    if (first > start) lanes &= ~((1 << (first - start)) - 1);
    if (end - start < Width) lanes &= (1 << (end - start)) - 1;
    return lanes;
}

/// Takes in the lanes of `mask` in order, each tested against the distance before its
/// group: for the nearest hit a lane is kept when it is no farther than the best so far
/// (so of two hits at one distance the later one wins, as entry by entry), for any hit
/// the first lane ends the leaf.
template <int Width, KdQuery Query>
static inline __attribute__((always_inline)) bool TakeLanes(int mask, uint32_t group, const double* t,
                                                            const double* u, const double* v,
                                                            double& inOutDistance, EntryHit& outHit) {
    bool found = false;
    for (int lane = 0; lane < Width; ++lane) {
        if (!((mask >> lane) & 1) || !(t[lane] <= inOutDistance)) continue;
        inOutDistance = t[lane];
        outHit = {Width * group + static_cast<uint32_t>(lane), t[lane], u[lane], v[lane]};
        found = true;
        if (Query == KdQuery::AnyHit) break;
    }
    return found;
}

/// A leaf's entries [first, end) tested one at a time by `HitTriangle`.
template <KdQuery Query, typename Quad>
static bool HitEntriesOneByOne(const Quad* quads, uint32_t first, uint32_t end, const Point3& origin,
                               const Point3& direction, double& inOutDistance, EntryHit& outHit) {
    bool found = false;
    for (uint32_t e = first; e < end; ++e) {
        const float(&c)[9][4] = quads[e / 4].corner;
        const int l = static_cast<int>(e % 4);
        const struct {
            Float3 p0, p1, p2;
        } tri{{c[0][l], c[1][l], c[2][l]}, {c[3][l], c[4][l], c[5][l]}, {c[6][l], c[7][l], c[8][l]}};
        double t = inOutDistance, u, v;
        if (!HitTriangle(tri, origin, direction, t, u, v)) continue;
        inOutDistance = t;
        outHit = {e, t, u, v};
        found = true;
        if (Query == KdQuery::AnyHit) break;
    }
    return found;
}

#if defined(__SSE2__)
/// A leaf's entries [first, end) tested two at a time: `HitTriangle` in both lanes of SSE2
/// registers, through the same operations in the same order, so every value comes out the
/// same to the bit.
template <KdQuery Query, typename Quad>
static bool HitEntriesInPairs(const Quad* quads, uint32_t first, uint32_t end, const Point3& origin,
                              const Point3& direction, double& inOutDistance, EntryHit& outHit) {
    const __m128d ox = _mm_set1_pd(origin.x), oy = _mm_set1_pd(origin.y), oz = _mm_set1_pd(origin.z);
    const __m128d dx = _mm_set1_pd(direction.x), dy = _mm_set1_pd(direction.y), dz = _mm_set1_pd(direction.z);
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    const __m128d minDistance = _mm_set1_pd(MeshRayCaster::kMinHitDistance);
    bool found = false;
    for (uint32_t k = first / 2; 2 * k < end; ++k) {
        const float(&c)[9][4] = quads[k / 2].corner;
        const int half = 2 * static_cast<int>(k % 2);
        auto lanes = [&](int component) {
            return _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&c[component][half]))));
        };
        const __m128d p0x = lanes(0), p0y = lanes(1), p0z = lanes(2);
        const __m128d e1x = _mm_sub_pd(lanes(3), p0x), e1y = _mm_sub_pd(lanes(4), p0y),
                      e1z = _mm_sub_pd(lanes(5), p0z);
        const __m128d e2x = _mm_sub_pd(lanes(6), p0x), e2y = _mm_sub_pd(lanes(7), p0y),
                      e2z = _mm_sub_pd(lanes(8), p0z);
        auto mul = [](__m128d a, __m128d b) { return _mm_mul_pd(a, b); };
        auto dot = [&](__m128d ax, __m128d ay, __m128d az, __m128d bx, __m128d by, __m128d bz) {
            return _mm_add_pd(_mm_add_pd(mul(ax, bx), mul(ay, by)), mul(az, bz));
        };
        // p = direction x e2
        const __m128d px = _mm_sub_pd(mul(dy, e2z), mul(dz, e2y));
        const __m128d py = _mm_sub_pd(mul(dz, e2x), mul(dx, e2z));
        const __m128d pz = _mm_sub_pd(mul(dx, e2y), mul(dy, e2x));
        const __m128d det = dot(e1x, e1y, e1z, px, py, pz);
        const __m128d inverse = _mm_div_pd(one, det);
        const __m128d sx = _mm_sub_pd(ox, p0x), sy = _mm_sub_pd(oy, p0y), sz = _mm_sub_pd(oz, p0z);
        const __m128d u = mul(dot(sx, sy, sz, px, py, pz), inverse);
        // q = s x e1
        const __m128d qx = _mm_sub_pd(mul(sy, e1z), mul(sz, e1y));
        const __m128d qy = _mm_sub_pd(mul(sz, e1x), mul(sx, e1z));
        const __m128d qz = _mm_sub_pd(mul(sx, e1y), mul(sy, e1x));
        const __m128d v = mul(dot(dx, dy, dz, qx, qy, qz), inverse);
        const __m128d t = mul(dot(e2x, e2y, e2z, qx, qy, qz), inverse);
        __m128d inside = _mm_cmpneq_pd(det, zero);
        inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(u, zero), _mm_cmple_pd(u, one)));
        inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(v, zero), _mm_cmple_pd(_mm_add_pd(u, v), one)));
        inside = _mm_and_pd(inside, _mm_cmpge_pd(t, minDistance));
        inside = _mm_and_pd(inside, _mm_cmple_pd(t, _mm_set1_pd(inOutDistance)));
        const int mask = _mm_movemask_pd(inside) & LanesWithin<2>(k, first, end);
        if (mask == 0) continue;
        double tl[2], ul[2], vl[2];
        _mm_storeu_pd(tl, t);
        _mm_storeu_pd(ul, u);
        _mm_storeu_pd(vl, v);
        if (!TakeLanes<2, Query>(mask, k, tl, ul, vl, inOutDistance, outHit)) continue;
        found = true;
        if (Query == KdQuery::AnyHit) break;
    }
    return found;
}

/// A leaf's entries [first, end) tested four at a time, in AVX registers, by the same
/// operations in the same order as the pairs above (no fused multiply-adds, which would
/// round differently), so every value comes out the same to the bit.
// The pieces of the quads' test below. Lambdas would not take its target, so these are
// functions of their own, compiled for AVX and always inlined into it.
__attribute__((target("avx"), always_inline)) static inline __m256d Widen4(const float (&lanes)[4]) {
    return _mm256_cvtps_pd(_mm_loadu_ps(lanes));
}
__attribute__((target("avx"), always_inline)) static inline __m256d Mul4(__m256d a, __m256d b) {
    return _mm256_mul_pd(a, b);
}
__attribute__((target("avx"), always_inline)) static inline __m256d Dot4(__m256d ax, __m256d ay, __m256d az,
                                                                        __m256d bx, __m256d by, __m256d bz) {
    return _mm256_add_pd(_mm256_add_pd(Mul4(ax, bx), Mul4(ay, by)), Mul4(az, bz));
}

/// How many quads ahead of the one tested the four-lane test asks for memory.
static constexpr uintptr_t kQuadsAhead = 3;

template <KdQuery Query, typename Quad>
__attribute__((target("avx"))) static bool HitEntriesInQuads(const Quad* quads, uint32_t first, uint32_t end,
                                                             const Point3& origin, const Point3& direction,
                                                             double& inOutDistance, EntryHit& outHit) {
    assert(first % 4 == 0 && "every leaf starts a quad");
    const __m256d ox = _mm256_set1_pd(origin.x), oy = _mm256_set1_pd(origin.y), oz = _mm256_set1_pd(origin.z);
    const __m256d dx = _mm256_set1_pd(direction.x), dy = _mm256_set1_pd(direction.y),
                  dz = _mm256_set1_pd(direction.z);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d minDistance = _mm256_set1_pd(MeshRayCaster::kMinHitDistance);
    // The best distance so far in every lane, spread again only when a hit shortens it.
    __m256d maxDistance = _mm256_set1_pd(inOutDistance);
    bool found = false;
    for (uint32_t k = first / 4; 4 * k < end; ++k) {
        // A leaf's quads lie in one run, which large meshes read from memory: the quad
        // kQuadsAhead on is asked for now (past the leaf's end, or the array's, it is a
        // harmless read of nothing).
        const auto ahead = reinterpret_cast<uintptr_t>(quads + k) + kQuadsAhead * sizeof(Quad);
        for (uintptr_t line = 0; line < sizeof(Quad); line += 64)
            _mm_prefetch(reinterpret_cast<const char*>(ahead + line), _MM_HINT_T0);
        const float(&c)[9][4] = quads[k].corner;
        const __m256d p0x = Widen4(c[0]), p0y = Widen4(c[1]), p0z = Widen4(c[2]);
        const __m256d e1x = _mm256_sub_pd(Widen4(c[3]), p0x), e1y = _mm256_sub_pd(Widen4(c[4]), p0y),
                      e1z = _mm256_sub_pd(Widen4(c[5]), p0z);
        const __m256d e2x = _mm256_sub_pd(Widen4(c[6]), p0x), e2y = _mm256_sub_pd(Widen4(c[7]), p0y),
                      e2z = _mm256_sub_pd(Widen4(c[8]), p0z);
        // p = direction x e2
        const __m256d px = _mm256_sub_pd(Mul4(dy, e2z), Mul4(dz, e2y));
        const __m256d py = _mm256_sub_pd(Mul4(dz, e2x), Mul4(dx, e2z));
        const __m256d pz = _mm256_sub_pd(Mul4(dx, e2y), Mul4(dy, e2x));
        const __m256d det = Dot4(e1x, e1y, e1z, px, py, pz);
        const __m256d inverse = _mm256_div_pd(one, det);
        const __m256d sx = _mm256_sub_pd(ox, p0x), sy = _mm256_sub_pd(oy, p0y), sz = _mm256_sub_pd(oz, p0z);
        const __m256d u = Mul4(Dot4(sx, sy, sz, px, py, pz), inverse);
        // q = s x e1
        const __m256d qx = _mm256_sub_pd(Mul4(sy, e1z), Mul4(sz, e1y));
        const __m256d qy = _mm256_sub_pd(Mul4(sz, e1x), Mul4(sx, e1z));
        const __m256d qz = _mm256_sub_pd(Mul4(sx, e1y), Mul4(sy, e1x));
        const __m256d v = Mul4(Dot4(dx, dy, dz, qx, qy, qz), inverse);
        const __m256d t = Mul4(Dot4(e2x, e2y, e2z, qx, qy, qz), inverse);
        // The pairs' test also asks det != 0 and u <= 1, which the rest implies: a zero det
        // makes u infinite or NaN, which fails u >= 0 or u + v <= 1 (with v >= 0, an
        // infinite u makes u + v infinite or NaN), and a u above 1 makes u + v, rounded
        // or not, larger than 1 when v >= 0. The comparisons are ordered, so that a NaN
        // fails every one.
        __m256d inside = _mm256_and_pd(
            _mm256_and_pd(_mm256_cmp_pd(u, zero, _CMP_GE_OS), _mm256_cmp_pd(v, zero, _CMP_GE_OS)),
            _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(u, v), one, _CMP_LE_OS),
                          _mm256_cmp_pd(t, minDistance, _CMP_GE_OS)));
        inside = _mm256_and_pd(inside, _mm256_cmp_pd(t, maxDistance, _CMP_LE_OS));
        // Every leaf starts a quad, and the lanes after its last triangle have zero corners:
        // their det is zero, so they are never inside.
        const int mask = _mm256_movemask_pd(inside);
        if (mask == 0) continue;
        double tl[4], ul[4], vl[4];
        _mm256_storeu_pd(tl, t);
        _mm256_storeu_pd(ul, u);
        _mm256_storeu_pd(vl, v);
        if (!TakeLanes<4, Query>(mask, k, tl, ul, vl, inOutDistance, outHit)) continue;
        found = true;
        if (Query == KdQuery::AnyHit) break;
        maxDistance = _mm256_set1_pd(inOutDistance);
    }
    return found;
}

#endif

MeshRayCaster::TriangleLanes MeshRayCaster::WidestTriangleLanes() {
#if defined(__SSE2__)
    static const TriangleLanes widest = CpuHasAvx() ? TriangleLanes::Four : TriangleLanes::Two;
    return widest;
#else
    return TriangleLanes::One;
#endif
}

void MeshRayCaster::UseTriangleLanes(TriangleLanes choice) { lanes = std::min(choice, WidestTriangleLanes()); }

/// The test of a leaf's entries for a query with the given lanes.
template <typename Quad>
using EntryTest = bool (*)(const Quad* quads, uint32_t first, uint32_t end, const Point3& origin,
                           const Point3& direction, double& inOutDistance, EntryHit& outHit);
template <KdQuery Query, typename Quad>
static EntryTest<Quad> EntryTestFor(MeshRayCaster::TriangleLanes lanes) {
    switch (lanes) {
#if defined(__SSE2__)
    case MeshRayCaster::TriangleLanes::Four:
        return &HitEntriesInQuads<Query, Quad>;
    case MeshRayCaster::TriangleLanes::Two:
        return &HitEntriesInPairs<Query, Quad>;
#endif
    default:
        return &HitEntriesOneByOne<Query, Quad>;
    }
}

bool MeshRayCaster::CastNearest(Ray& ray, double maxDistance) const {
    const KdNode* bestLeaf = nullptr;
    EntryHit best;
    int32_t tested = 0;
    const auto test = EntryTestFor<KdQuery::Nearest, LeafTriangleQuad>(lanes);
    auto hitLeaf = [&](const KdNode& leaf, double& inOutDistance) {
        tested += static_cast<int32_t>(leaf.ItemCount());
        uint32_t first, end;
        EntriesOf(leaf, first, end);
        if (!test(leafQuads.data(), first, end, ray.origin, ray.direction, inOutDistance, best)) return false;
        bestLeaf = &leaf;
        return true;
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit = tree.TraverseLeaves(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit,
                                         hitLeaf, KdQuery::Nearest);
    RayCounters().facesTested += tested;
    if (!hit) return false;
    ray.hitDistance = best.t;
    ray.hitFace = leafQuads[best.entry / 4].face[best.entry % 4];
    if (ray.distanceOnly) return true;
    const int32_t fan = oneTrianglePerFace
                            ? 0
                            : static_cast<int32_t>(best.entry - leafEntryStart[ItemOfEntry(*bestLeaf, best.entry)]);
    FillDetails(ray, fan, best.u, best.v);
    return true;
}

bool MeshRayCaster::HitsAny(const Ray& ray, double maxDistance) const {
    int32_t tested = 0;
    const auto test = EntryTestFor<KdQuery::AnyHit, LeafTriangleQuad>(lanes);
    auto hitLeaf = [&](const KdNode& leaf, double& inOutDistance) {
        uint32_t first, end;
        EntriesOf(leaf, first, end);
        double distance = inOutDistance;
        EntryHit hit;
        if (!test(leafQuads.data(), first, end, ray.origin, ray.direction, distance, hit)) {
            tested += static_cast<int32_t>(leaf.ItemCount());
            return false;
        }
        tested += static_cast<int32_t>(ItemOfEntry(leaf, hit.entry) - KdTree::LeafStart(leaf)) + 1;
        return true;
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit = tree.TraverseLeaves(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit,
                                         hitLeaf, KdQuery::AnyHit);
    RayCounters().facesTested += tested;
    return hit;
}

uint32_t MeshRayCaster::ItemOfEntry(const KdNode& leaf, uint32_t entry) const {
    if (oneTrianglePerFace) return entry;
    // A leaf holds a few faces; the scan runs once per ray at most.
    uint32_t item = KdTree::LeafStart(leaf);
    while (leafEntryStart[item + 1] <= entry) ++item;
    return item;
}

void MeshRayCaster::FillDetails(Ray& ray, int32_t fan, double u, double v) const {
    // The triangle's corners are read from the mesh (borrowed, unchanged since Prepare):
    // fan triangle i of a face has its corners 0, i + 1 and i + 2.
    int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
    const int32_t* faceCorners = nullptr;
    const int32_t* texCorners = nullptr;
    const int32_t* normalCorners = nullptr;
    mesh->GetFaceRefs(ray.hitFace, kind, part, n, faceCorners, nt, texCorners, nn, normalCorners);
    const int32_t corner[3] = {faceCorners[0], faceCorners[fan + 1], faceCorners[fan + 2]};
    const double w[3] = {1.0 - u - v, u, v};
    ray.hitPoint = ray.origin + ray.hitDistance * ray.direction;
    Point3 normal, texCoord;
    for (int c = 0; c < 3; ++c) {
        const PackedVertex& vertex = mesh->vertices[corner[c]];
        normal = normal + w[c] * Point3{vertex.nx, vertex.ny, vertex.nz};
        texCoord = texCoord + w[c] * Point3{vertex.u, vertex.v, 0.0};
    }
    ray.hitNormal = normal;
    ray.hitTexCoord = {texCoord.x, texCoord.y, 0.0};
    ray.hitScalar = -1.0;
    const PointerArray& values = mesh->auxPointers;
    if (values.Count() > 0 && values.Count() == mesh->VertexCount()) {
        double scalar = 0.0;
        for (int c = 0; c < 3; ++c) {
            // The list holds the 64-bit pattern of a double per vertex.
            double value = 0.0;
            const void* entry = values[corner[c]];
            static_assert(sizeof(entry) == sizeof(value), "per-vertex values are 64-bit entries");
            std::memcpy(&value, &entry, sizeof(value));
            scalar += w[c] * value;
        }
        ray.hitScalar = scalar;
    }
}
