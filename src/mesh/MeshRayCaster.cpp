#include "mesh/MeshRayCaster.h"

#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include <algorithm>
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

    tree.SetUser(this, nullptr, 0);
    tree.SetItemCost(8.0);
    const KdBuildResult result = tree.Build(faceCount, &MeshRayCaster::FaceBox, &MeshRayCaster::ClipFaceBox,
                                            &MeshRayCaster::SplitFaceBox);
    ++RayCounters().objectTreesBuilt;
    return result;
}

void MeshRayCaster::Clear() {
    mesh = nullptr;
    triangles.clear();
    corners.clear();
    oneTrianglePerFace = false;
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

bool MeshRayCaster::CastNearest(Ray& ray, double maxDistance) const {
    int32_t bestTriangle = -1;
    int32_t bestFace = -1;
    double bestDistance = 0.0, bestU = 0.0, bestV = 0.0;
    int32_t tested = 0;
    auto hitFace = [&](int32_t face, double& inOutDistance) {
        ++tested;
        int32_t triangle = -1;
        double u = 0.0, v = 0.0;
        int32_t first, end;
        TrianglesOf(face, first, end);
        if (!IntersectTriangles(first, end, ray.origin, ray.direction, inOutDistance, triangle, u, v))
            return false;
        bestTriangle = triangle;
        bestFace = face;
        bestDistance = inOutDistance;
        bestU = u;
        bestV = v;
        return true;
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit = tree.Traverse(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit,
                                   hitFace, KdQuery::Nearest);
    RayCounters().facesTested += tested;
    if (!hit) return false;
    ray.hitDistance = bestDistance;
    ray.hitFace = bestFace;
    if (!ray.distanceOnly) FillDetails(ray, bestTriangle, bestU, bestV);
    return true;
}

bool MeshRayCaster::HitsAny(const Ray& ray, double maxDistance) const {
    int32_t tested = 0;
    auto hitFace = [&](int32_t face, double& inOutDistance) {
        ++tested;
        int32_t triangle = -1;
        double u = 0.0, v = 0.0;
        int32_t first, end;
        TrianglesOf(face, first, end);
        return IntersectTriangles(first, end, ray.origin, ray.direction, inOutDistance, triangle, u, v);
    };
    const bool hasLimit = maxDistance > 0.0;
    const bool hit = tree.Traverse(ray.origin, ray.direction, hasLimit ? maxDistance : DBL_MAX, hasLimit,
                                   hitFace, KdQuery::AnyHit);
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
