#include "mesh/MeshRayCaster.h"

#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

/// Largest coordinate magnitude of a corner, ray origin or direction component the leaf
/// pre-test takes; beyond it every triangle goes to the exact test alone. Keeps the
/// pre-test's products far from the single-precision range's ends (see `CandidateLanes`).
static constexpr double kFloatTestRange = 1e6;

KdBuildResult MeshRayCaster::Prepare(const PackedObjDB& source) {
    Clear();
    mesh = &source;
    const int32_t faceCount = source.FaceCount();
    const int32_t vertexCount = source.VertexCount();
    faceStart.reserve(static_cast<std::size_t>(faceCount) + 1);
    faceBoxes.reserve(static_cast<std::size_t>(faceCount));
    triangles.reserve(static_cast<std::size_t>(faceCount));
    corners.reserve(static_cast<std::size_t>(faceCount));
    for (int32_t f = 0; f < faceCount; ++f) {
        faceStart.push_back(static_cast<int32_t>(triangles.size()));
        KdBox box = EmptyBox();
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
                corners.push_back({{faceCorners[0], faceCorners[i + 1], faceCorners[i + 2]}});
            }
            for (int32_t i = 0; i < n; ++i) TakeIn(box, ToPoint3(PositionOf(source.vertices[faceCorners[i]])));
        }
        // A face without triangles keeps its inverted box, which the tree leaves out.
        faceBoxes.push_back(box);
    }
    faceStart.push_back(static_cast<int32_t>(triangles.size()));
    oneTrianglePerFace = true;
    for (int32_t f = 0; f < faceCount && oneTrianglePerFace; ++f) oneTrianglePerFace = faceStart[f] == f;
    oneTrianglePerFace = oneTrianglePerFace && faceStart[faceCount] == faceCount;
    floatTestUsable = true;
    for (const Triangle& tri : triangles) {
        for (const Float3& p : {tri.p0, tri.p1, tri.p2}) {
            // Written so that a NaN fails it.
            if (!(std::fabs(p.x) <= kFloatTestRange && std::fabs(p.y) <= kFloatTestRange &&
                  std::fabs(p.z) <= kFloatTestRange))
                floatTestUsable = false;
        }
    }

    tree.SetUser(this, nullptr, 0);
    tree.SetItemCost(8.0);
    const KdBuildResult result = tree.Build(faceCount, &MeshRayCaster::FaceBox, &MeshRayCaster::ClipFaceBox);
    ++RayCounters().objectTreesBuilt;
    return result;
}

void MeshRayCaster::Clear() {
    mesh = nullptr;
    triangles.clear();
    corners.clear();
    oneTrianglePerFace = false;
    floatTestUsable = false;
    faceStart.clear();
    faceBoxes.clear();
    tree.Clear();
}

void MeshRayCaster::FaceBox(const void* user, int32_t face, KdBox& outBox) {
    outBox = static_cast<const MeshRayCaster*>(user)->faceBoxes[face];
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
    if (!any) return false;
    // Interpolated corners may fall an ulp short; a little slack keeps the face in every
    // cell it touches. A face flat along an axis stays exactly flat there.
    for (int k = 0; k < 3; ++k) {
        if (!(part.hi[k] > part.lo[k])) continue;
        const double slack =
            1e-9 * (std::fabs(part.lo[k]) + std::fabs(part.hi[k]) + (part.hi[k] - part.lo[k]));
        part.lo[k] -= slack;
        part.hi[k] += slack;
    }
    part.Intersect(inOutBox);
    if (part.IsEmpty()) return false;
    inOutBox = part;
    return true;
}

// Inlined into the traversal loops: it runs for every item of every leaf a ray reaches.
inline __attribute__((always_inline)) bool MeshRayCaster::IntersectTriangles(
    int32_t first, int32_t end, const Point3& origin, const Point3& direction, double& inOutBest,
    int32_t& outTriangle, double& outU, double& outV) const {
    bool found = false;
    const Triangle* tris = triangles.data();
    for (int32_t i = first; i < end; ++i) {
        const Triangle& tri = tris[i];
        const Point3 p0 = ToPoint3(tri.p0);
        const Point3 e1 = ToPoint3(tri.p1) - p0;
        const Point3 e2 = ToPoint3(tri.p2) - p0;
        // Möller and Trumbore. Every test is written so that a NaN fails it.
        const Point3 p = Cross(direction, e2);
        const double det = Dot(e1, p);
        if (!(det != 0.0)) continue;
        const double inverse = 1.0 / det;
        const Point3 s = origin - p0;
        const double u = Dot(s, p) * inverse;
        if (!(u >= 0.0 && u <= 1.0)) continue;
        const Point3 q = Cross(s, e1);
        const double v = Dot(direction, q) * inverse;
        if (!(v >= 0.0 && u + v <= 1.0)) continue;
        const double t = Dot(e2, q) * inverse;
        if (!(t >= kMinHitDistance && t <= inOutBest)) continue;
        inOutBest = t;
        outTriangle = i;
        outU = u;
        outV = v;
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

MeshRayCaster::FloatRay MeshRayCaster::MakeFloatRay(const Point3& origin, const Point3& direction) const {
    FloatRay ray{};
    ray.usable = floatTestUsable;
    for (int k = 0; k < 3; ++k) {
        const double o = origin.Component(k);
        const double d = direction.Component(k);
        // Written so that a NaN fails it.
        if (!(std::fabs(o) <= kFloatTestRange && std::fabs(d) <= kFloatTestRange)) ray.usable = false;
        ray.origin[k] = static_cast<float>(o);
        ray.direction[k] = static_cast<float>(d);
    }
    if (!ray.usable) return ray;
    ray.originNorm = std::fabs(ray.origin[0]) + std::fabs(ray.origin[1]) + std::fabs(ray.origin[2]);
    ray.directionNorm = std::fabs(ray.direction[0]) + std::fabs(ray.direction[1]) + std::fabs(ray.direction[2]);
    return ray;
}

#if defined(__SSE2__)
static __m128 Abs(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }
static __m128 Norm(__m128 x, __m128 y, __m128 z) { return _mm_add_ps(_mm_add_ps(Abs(x), Abs(y)), Abs(z)); }
static __m128 Dot(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}
static __m128 CrossTerm(__m128 a1, __m128 b2, __m128 a2, __m128 b1) {
    return _mm_sub_ps(_mm_mul_ps(a1, b2), _mm_mul_ps(a2, b1));
}
#endif

// The same quantities as the exact test, scaled by the determinant so that nothing is
// divided: det = e1.(d x e2), U = s.(d x e2), V = d.(s x e1), T = e2.(s x e1), and the
// exact test accepts when det != 0, 0 <= U/det, 0 <= V/det, (U + V)/det <= 1 and
// kMinHitDistance <= T/det <= best. Each is a triple product a.(b x c), which single
// precision computes within about 10 units of rounding (2^-24) of |a| |b| |c| (sums of
// the components' magnitudes), counting that d and the origin were rounded to floats and
// that s = origin - p0 is formed from the rounded origin (hence |s| + |origin|). Each
// margin is 2^-14 of that product, a hundred times the error of the float value and of
// the exact test's own double value together, plus 2^-90 for values that fall below the
// float range's normal numbers (the range limit keeps those errors under 2^-100). A lane
// is turned down only when |det| exceeds its margin (so det's sign is certain) and some
// condition fails by more than the margins of the quantities in it; the bounds kMin and
// best are moved outwards by 2^-16 so that rounding their products cannot tip a
// comparison either. Any NaN compares false and keeps the lane.
unsigned MeshRayCaster::CandidateLanes(const Triangle* const lane[kLanes], const FloatRay& ray, double best) {
    constexpr unsigned kAllLanes = (1u << kLanes) - 1;
#if defined(__SSE2__)
    static_assert(kLanes == 4, "one SSE register per coordinate");
    static_assert(sizeof(Triangle) == 9 * sizeof(float), "a triangle's corners are read as one run of floats");
    if (!ray.usable) return kAllLanes;
    // Four floats at a time per corner: p0 and p1 from their first coordinate (the fourth
    // lane is the next corner's x), p2 from p1.z so that the read stays inside the triangle.
    __m128 p0[4], p1[4], p2[4];
    for (int i = 0; i < 4; ++i) {
        const float* corners = &lane[i]->p0.x;
        p0[i] = _mm_loadu_ps(corners);
        p1[i] = _mm_loadu_ps(corners + 3);
        const __m128 last = _mm_loadu_ps(corners + 5);
        p2[i] = _mm_shuffle_ps(last, last, _MM_SHUFFLE(0, 3, 2, 1));
    }
    // Rows of x, y, z (and a spare) across the four triangles.
    _MM_TRANSPOSE4_PS(p0[0], p0[1], p0[2], p0[3]);
    _MM_TRANSPOSE4_PS(p1[0], p1[1], p1[2], p1[3]);
    _MM_TRANSPOSE4_PS(p2[0], p2[1], p2[2], p2[3]);

    const __m128 dx = _mm_set1_ps(ray.direction[0]), dy = _mm_set1_ps(ray.direction[1]),
                 dz = _mm_set1_ps(ray.direction[2]);
    const __m128 e1x = _mm_sub_ps(p1[0], p0[0]), e1y = _mm_sub_ps(p1[1], p0[1]), e1z = _mm_sub_ps(p1[2], p0[2]);
    const __m128 e2x = _mm_sub_ps(p2[0], p0[0]), e2y = _mm_sub_ps(p2[1], p0[1]), e2z = _mm_sub_ps(p2[2], p0[2]);
    const __m128 sx = _mm_sub_ps(_mm_set1_ps(ray.origin[0]), p0[0]);
    const __m128 sy = _mm_sub_ps(_mm_set1_ps(ray.origin[1]), p0[1]);
    const __m128 sz = _mm_sub_ps(_mm_set1_ps(ray.origin[2]), p0[2]);

    // p = d x e2, q = s x e1.
    const __m128 px = CrossTerm(dy, e2z, dz, e2y), py = CrossTerm(dz, e2x, dx, e2z), pz = CrossTerm(dx, e2y, dy, e2x);
    const __m128 qx = CrossTerm(sy, e1z, sz, e1y), qy = CrossTerm(sz, e1x, sx, e1z), qz = CrossTerm(sx, e1y, sy, e1x);
    const __m128 det = Dot(e1x, e1y, e1z, px, py, pz);
    // U, V and T with the determinant's sign taken out, so that the bounds read as for det > 0.
    const __m128 sign = _mm_and_ps(det, _mm_set1_ps(-0.0f));
    const __m128 absDet = _mm_xor_ps(det, sign);
    const __m128 u = _mm_xor_ps(Dot(sx, sy, sz, px, py, pz), sign);
    const __m128 v = _mm_xor_ps(Dot(dx, dy, dz, qx, qy, qz), sign);
    const __m128 t = _mm_xor_ps(Dot(e2x, e2y, e2z, qx, qy, qz), sign);

    const __m128 relative = _mm_set1_ps(0x1p-14f);
    const __m128 absolute = _mm_set1_ps(0x1p-90f);
    const __m128 normD = _mm_set1_ps(ray.directionNorm);
    const __m128 normE1 = Norm(e1x, e1y, e1z);
    const __m128 normE2 = Norm(e2x, e2y, e2z);
    const __m128 normS = _mm_add_ps(Norm(sx, sy, sz), _mm_set1_ps(ray.originNorm));
    const __m128 scaledS = _mm_mul_ps(relative, normS);
    const __m128 marginDet = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(relative, normE1), _mm_mul_ps(normD, normE2)), absolute);
    const __m128 marginU = _mm_add_ps(_mm_mul_ps(scaledS, _mm_mul_ps(normD, normE2)), absolute);
    const __m128 marginV = _mm_add_ps(_mm_mul_ps(scaledS, _mm_mul_ps(normD, normE1)), absolute);
    const __m128 marginT = _mm_add_ps(_mm_mul_ps(scaledS, _mm_mul_ps(normE1, normE2)), absolute);

    // Beyond every float the test cannot reject by distance.
    const float bestUp = best < 1e30 ? static_cast<float>(best * (1.0 + 0x1p-16)) : INFINITY;
    const __m128 minDown = _mm_set1_ps(static_cast<float>(kMinHitDistance * (1.0 - 0x1p-16)));
    const __m128 detLow = _mm_sub_ps(absDet, marginDet);
    const __m128 detHigh = _mm_add_ps(absDet, marginDet);
    const __m128 uBelow = _mm_cmplt_ps(_mm_add_ps(u, marginU), _mm_setzero_ps());
    const __m128 uAbove = _mm_cmpgt_ps(_mm_sub_ps(u, marginU), detHigh);
    const __m128 vBelow = _mm_cmplt_ps(_mm_add_ps(v, marginV), _mm_setzero_ps());
    const __m128 sumAbove = _mm_cmpgt_ps(_mm_sub_ps(_mm_add_ps(u, v), _mm_add_ps(marginU, marginV)), detHigh);
    const __m128 tNear = _mm_cmplt_ps(_mm_add_ps(t, marginT), _mm_mul_ps(minDown, detLow));
    const __m128 tFar = _mm_cmpgt_ps(_mm_sub_ps(t, marginT), _mm_mul_ps(_mm_set1_ps(bestUp), detHigh));
    const __m128 outside = _mm_or_ps(_mm_or_ps(_mm_or_ps(uBelow, uAbove), _mm_or_ps(vBelow, sumAbove)), _mm_or_ps(tNear, tFar));
    const __m128 reject = _mm_and_ps(_mm_cmpgt_ps(absDet, marginDet), outside);
    return ~static_cast<unsigned>(_mm_movemask_ps(reject)) & kAllLanes;
#else
    (void)lane;
    (void)ray;
    (void)best;
    return kAllLanes;
#endif
}

bool MeshRayCaster::IntersectLeaf(const int32_t* faces, uint32_t count, const Point3& origin,
                                  const Point3& direction, const FloatRay& floatRay, bool anyHit,
                                  double& inOutBest, int32_t& outTriangle, int32_t& outFace, double& outU,
                                  double& outV) const {
    bool found = false;
    // Tests triangles laneTriangle[0..n) (of faces laneFace[0..n)) in order; true when an
    // any-hit walk may stop.
    auto testLanes = [&](const int32_t* laneTriangle, const int32_t* laneFace, int n) {
        // A lone triangle goes straight to the exact test, which turns most down as fast.
        unsigned candidates = 1u;
        if (n > 1) {
            // Spare lanes repeat the first; their bits are masked off.
            const Triangle* lane[kLanes];
            for (int i = 0; i < kLanes; ++i) lane[i] = &triangles[laneTriangle[i < n ? i : 0]];
            candidates = CandidateLanes(lane, floatRay, inOutBest) & ((1u << n) - 1);
        }
        for (; candidates != 0; candidates &= candidates - 1) {
            const int i = __builtin_ctz(candidates);
            int32_t triangle = -1;
            double u = 0.0, v = 0.0;
            if (!IntersectTriangles(laneTriangle[i], laneTriangle[i] + 1, origin, direction, inOutBest, triangle, u,
                                    v))
                continue;
            found = true;
            outTriangle = triangle;
            outFace = laneFace[i];
            outU = u;
            outV = v;
            if (anyHit) return true;
        }
        return false;
    };
    if (oneTrianglePerFace) {
        for (uint32_t first = 0; first < count; first += kLanes) {
            const int n = static_cast<int>(std::min<uint32_t>(kLanes, count - first));
            if (testLanes(faces + first, faces + first, n)) return true;
        }
        return found;
    }
    int32_t laneTriangle[kLanes];
    int32_t laneFace[kLanes];
    int filled = 0;
    for (uint32_t f = 0; f < count; ++f) {
        int32_t first, end;
        TrianglesOf(faces[f], first, end);
        for (int32_t t = first; t < end; ++t) {
            laneTriangle[filled] = t;
            laneFace[filled] = faces[f];
            if (++filled < kLanes) continue;
            filled = 0;
            if (testLanes(laneTriangle, laneFace, kLanes)) return true;
        }
    }
    if (filled > 0) testLanes(laneTriangle, laneFace, filled);
    return found;
}

bool MeshRayCaster::CastNearest(Ray& ray, double maxDistance) const {
    int32_t bestTriangle = -1;
    int32_t bestFace = -1;
    double bestDistance = 0.0, bestU = 0.0, bestV = 0.0;
    int32_t tested = 0;
    const FloatRay floatRay = MakeFloatRay(ray.origin, ray.direction);
    auto hitLeaf = [&](const int32_t* faces, uint32_t count, double& inOutDistance) {
        tested += static_cast<int32_t>(count);
        if (!IntersectLeaf(faces, count, ray.origin, ray.direction, floatRay, false, inOutDistance, bestTriangle,
                           bestFace, bestU, bestV))
            return false;
        bestDistance = inOutDistance;
        return true;
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit = tree.TraverseLeaves(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit,
                                         hitLeaf, KdQuery::Nearest);
    RayCounters().facesTested += tested;
    if (!hit) return false;
    ray.hitDistance = bestDistance;
    ray.hitFace = bestFace;
    if (!ray.distanceOnly) FillDetails(ray, bestTriangle, bestU, bestV);
    return true;
}

bool MeshRayCaster::HitsAny(const Ray& ray, double maxDistance) const {
    int32_t tested = 0;
    const FloatRay floatRay = MakeFloatRay(ray.origin, ray.direction);
    auto hitLeaf = [&](const int32_t* faces, uint32_t count, double& inOutDistance) {
        tested += static_cast<int32_t>(count);
        int32_t triangle = -1, face = -1;
        double u = 0.0, v = 0.0;
        return IntersectLeaf(faces, count, ray.origin, ray.direction, floatRay, true, inOutDistance, triangle, face,
                             u, v);
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit = tree.TraverseLeaves(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit,
                                         hitLeaf, KdQuery::AnyHit);
    RayCounters().facesTested += tested;
    return hit;
}

void MeshRayCaster::FillDetails(Ray& ray, int32_t triangle, double u, double v) const {
    const Corners& tri = corners[triangle];
    const double w[3] = {1.0 - u - v, u, v};
    ray.hitPoint = ray.origin + ray.hitDistance * ray.direction;
    Point3 normal, texCoord;
    for (int c = 0; c < 3; ++c) {
        const PackedVertex& vertex = mesh->vertices[tri.corner[c]];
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
            const void* entry = values[tri.corner[c]];
            static_assert(sizeof(entry) == sizeof(value), "per-vertex values are 64-bit entries");
            std::memcpy(&value, &entry, sizeof(value));
            scalar += w[c] * value;
        }
        ray.hitScalar = scalar;
    }
}
