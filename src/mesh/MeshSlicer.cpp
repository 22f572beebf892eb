#include "mesh/MeshSlicer.h"

#include "geometry2d/GeometryHelpers.h"
#include "mesh/PackedObjDB.h"
#include "mesh/internal/FaceTriangulationSupport.h"

#include <cassert>
#include <cmath>

using PackedVertexList = GrowArray<PackedVertex>;

// Positions closer than this (squared) are one point; edges shorter are degenerate.
constexpr double kSamePointSquared = 0.001;

static double SquaredDistance(const PackedVertex& a, const PackedVertex& b) {
    const double dx = double(a.px) - double(b.px);
    const double dy = double(a.py) - double(b.py);
    const double dz = double(a.pz) - double(b.pz);
    return dx * dx + dy * dy + dz * dz;
}

static bool SamePoint(const PackedVertex& a, const PackedVertex& b) {
    return SquaredDistance(a, b) < kSamePointSquared;
}

static bool HasFinitePosition(const PackedVertex& v) {
    return std::isfinite(v.px) && std::isfinite(v.py) && std::isfinite(v.pz);
}

/// The vertex where the edge r -> s meets the plane at parameter t (point p).
static PackedVertex CrossingVertex(const PackedVertex& r, const PackedVertex& s, float t, const Float3& p) {
    PackedVertex h;
    h.u = r.u + (s.u - r.u) * t;
    h.v = r.v + (s.v - r.v) * t;
    Point3 normal{r.nx + (s.nx - r.nx) * t, r.ny + (s.ny - r.ny) * t, r.nz + (s.nz - r.nz) * t};
    NormalizePoint3(normal, normal);
    h.nx = float(normal.x);
    h.ny = float(normal.y);
    h.nz = float(normal.z);
    h.px = p.x;
    h.py = p.y;
    h.pz = p.z;
    return h;
}

/// Appends the vertices of one side of a source element to half as an element of their
/// own, with the source element's part, extra and flag bytes.
static void EmitSide(PackedObjDB& half, PackedVertexList& side, const PackedFace& source, IntArray& scratch) {
    // A lone vertex is its own first and last, so it goes too.
    if (!side.IsEmpty() && PackedVertexEquals(side.Last(), side[0])) side.RemoveLast();
    if (side.Count() > 1 && PackedVertexEquals(side.Last(), side[side.Count() - 2])) side.RemoveLast();
    if (side.IsEmpty()) return;
    scratch.Resize(0);
    for (const PackedVertex& v : side) scratch.Append(half.vertices.Append(v));
    const int32_t index =
        half.AddFaceDirect(kMeshPolygon, source.part, scratch.Count(), scratch.Data(), source.extra);
    if (index < 0) return;
    half.faces[index].sliceFlag = source.sliceFlag;
    half.faces[index].sliceFlag2 = source.sliceFlag2;
}

namespace {
struct CutSegment {
    PackedVertex a;
    PackedVertex b;
};

/// The cut face of one half while its loops are written.
class CapBuilder {
public:
    CapBuilder(PackedObjDB& half, int16_t capPart) : half(half), capPart(capPart) {}

    int32_t CornerCount() const { return corners.Count(); }

    void AppendLoop(const PackedVertexList& loop, bool reversed) {
        const int32_t n = loop.Count();
        if (loopCount > 0) multiLoop = true;
        ++loopCount;
        for (int32_t k = 0; k < n; ++k) corners.Append(half.vertices.Append(loop[reversed ? n - 1 - k : k]));
        // Each loop repeats its first point at its end.
        corners.Append(half.vertices.Append(reversed ? loop[n - 1] : loop[0]));
    }

    void Flush() {
        if (loopCount > 0) {
            const int32_t index =
                half.AddFaceDirect(kMeshPolygon, capPart, corners.Count(), corners.Data(), -1);
            if (index >= 0) {
                half.faces[index].sliceFlag = 1;
                half.faces[index].sliceFlag2 = multiLoop ? 1 : 0;
            }
        }
        corners.Resize(0);
        loopCount = 0;
        multiLoop = false;
    }

private:
    PackedObjDB& half;
    int16_t capPart;
    IntArray corners;
    int32_t loopCount = 0;
    bool multiLoop = false;
};
}  // namespace

static void BuildCaps(PackedVertexList& cutPoints, int16_t capPart, PackedObjDB& front, PackedObjDB& back) {
    if (cutPoints.Count() % 2 != 0) cutPoints.RemoveLast();
    GrowArray<CutSegment> segments;
    for (int32_t k = 0; k + 1 < cutPoints.Count(); k += 2)
        segments.Append(CutSegment{cutPoints[k], cutPoints[k + 1]});

    // Neighbouring elements that share an edge in the plane both report it.
    for (int32_t k = segments.Count() - 1; k >= 1; --k) {
        const CutSegment& s = segments[k];
        for (int32_t j = 0; j < k; ++j) {
            const CutSegment& t = segments[j];
            if ((SamePoint(s.a, t.a) && SamePoint(s.b, t.b)) ||
                (SamePoint(s.a, t.b) && SamePoint(s.b, t.a))) {
                segments.RemoveAt(k);
                break;
            }
        }
    }

    CapBuilder frontCap(front, capPart);
    CapBuilder backCap(back, capPart);
    PackedVertexList loop;
    while (!segments.IsEmpty()) {
        loop.Resize(0);
        loop.Append(segments[0].a);
        loop.Append(segments[0].b);
        segments.RemoveAt(0);
        for (int32_t k = 0; k < segments.Count();) {
            const CutSegment s = segments[k];
            if (SamePoint(s.a, loop.Last())) {
                loop.Append(s.a);
                loop.Append(s.b);
            } else if (SamePoint(s.b, loop.Last())) {
                loop.Append(s.b);
                loop.Append(s.a);
            } else {
                ++k;
                continue;
            }
            segments.RemoveAt(k);
            k = 0;
        }

        if (loop.Count() > 2 && SamePoint(loop.Last(), loop[0])) loop.RemoveLast();
        for (int32_t k = loop.Count() - 1; k >= 1; --k) {
            if (SamePoint(loop[k], loop[k - 1])) loop.RemoveAt(k);
        }
        if (loop.Count() <= 2) continue;

        // The corner count is 16 bits: a cap that would outgrow it is closed and the next
        // loops go into a further cap; a single loop too long for any cap is left out.
        const int32_t needed = loop.Count() + 1;
        if (needed > PackedObjDB::kMaxStoredCorners) continue;
        if (frontCap.CornerCount() + needed > PackedObjDB::kMaxStoredCorners) {
            frontCap.Flush();
            backCap.Flush();
        }
        frontCap.AppendLoop(loop, true);
        backCap.AppendLoop(loop, false);
    }
    frontCap.Flush();
    backCap.Flush();
}

static void FinishSliceHalf(PackedObjDB& half, int32_t firstCap, const Point3& outward);

int SliceByPlane(const PackedObjDB& source, bool makeCaps, int16_t capPart, const PlaneEquation& plane,
                 PackedObjDB& front, PackedObjDB& back) {
    assert(&front != &source && &back != &source && &front != &back && "three distinct meshes");
    if (&front == &source || &back == &source || &front == &back) return 0;
    front.Clear();
    back.Clear();
    int result = 0;
    PackedVertexList cutPoints;
    PackedVertexList frontSide;
    PackedVertexList backSide;
    IntArray scratch;

    for (const PackedFace& face : source.faces) {
        const int32_t* corners = mesh::detail::CheckedFaceCorners(source, face, kMaxFaceCorners);
        if (corners == nullptr) continue;
        const int32_t n = face.count;
        bool finite = true;
        for (int32_t i = 0; i < n && finite; ++i) finite = HasFinitePosition(source.vertices[corners[i]]);
        if (!finite) continue;

        frontSide.Resize(0);
        backSide.Resize(0);
        const int32_t firstCutPoint = cutPoints.Count();
        bool inPlaneEdge = false;
        bool frontSeen = false;
        for (int32_t i = 0; i < n; ++i) {
            const PackedVertex& r = source.vertices[corners[i]];
            const PackedVertex& s = source.vertices[corners[i + 1 < n ? i + 1 : 0]];
            if (SquaredDistance(r, s) < kSamePointSquared) continue;
            Float3 point;
            float t = 0.0f;
            bool side = false;
            bool rOn = false;
            bool sOn = false;
            const bool hit = IntersectSegmentWithPlane(plane, Float3{r.px, r.py, r.pz},
                                                       Float3{s.px, s.py, s.pz}, point, t, side, rOn, sOn);
            if (hit && rOn && sOn) {
                result = 1;
                inPlaneEdge = true;
                cutPoints.Append(r);
                continue;
            }
            if (!hit) {
                (side ? frontSide : backSide).Append(r);
                continue;
            }
            result = 1;
            const PackedVertex h = CrossingVertex(r, s, t, point);
            if (side) {
                if (!rOn) {
                    frontSeen = true;
                    frontSide.Append(r);
                }
                frontSide.Append(h);
                backSide.Append(h);
            } else {
                if (!sOn) frontSeen = true;
                if (!rOn) backSide.Append(r);
                backSide.Append(h);
                frontSide.Append(h);
            }
            if (!sOn) cutPoints.Append(h);
        }

        // The cut points pair up into segments element by element. An element that only
        // touches the plane at a corner gives a single point; left in, it would shift the
        // pairing of every later segment and scramble the caps.
        if ((cutPoints.Count() - firstCutPoint) % 2 != 0) cutPoints.RemoveLast();

        // An element with an edge in the plane is not split; it goes whole to the side
        // its other corners lie on.
        if (inPlaneEdge) {
            frontSide.Resize(0);
            backSide.Resize(0);
            PackedVertexList& whole = frontSeen ? frontSide : backSide;
            for (int32_t i = 0; i < n; ++i) whole.Append(source.vertices[corners[i]]);
        }
        EmitSide(front, frontSide, face, scratch);
        EmitSide(back, backSide, face, scratch);
    }

    const int32_t firstFrontCap = front.faces.Count();
    const int32_t firstBackCap = back.faces.Count();
    if (makeCaps && cutPoints.Count() > 1) BuildCaps(cutPoints, capPart, front, back);

    // The middle of a half's box may lie in the cut plane (a cube cut through its centre
    // along a diagonal) or beyond one of its faces, so it cannot tell which way a cap
    // faces; the plane can: the front half lies on the plane's positive side, so its cap
    // faces against the plane's normal, and the back half's cap along it.
    const Point3 planeNormal{plane.a, plane.b, plane.c};
    FinishSliceHalf(front, firstFrontCap, -planeNormal);
    FinishSliceHalf(back, firstBackCap, planeNormal);
    return result;
}

/// 1 / extent, or 1 for a flat box side.
static double InverseExtent(double extent) { return extent == 0.0 ? 1.0 : 1.0 / extent; }

namespace {
/// How a cut face is turned before it gets its normal and texture coordinates.
enum class CutFaceTurn {
    AwayFromCentre,  // reversed when the direction from the mesh's middle to its first corner
                     // lies behind its normal
    Outward,         // reversed when its normal points against a known outward direction
    Keep,            // left as wound
};
}  // namespace

static void FinishCutFace(PackedObjDB& mesh, const PackedFace& face, CutFaceTurn turn, const Float3& centre,
                          const Point3& outward, Point3Array& positions) {
    if (face.count <= 2) return;
    const int32_t* corners = mesh::detail::CheckedFaceCorners(mesh, face, kMaxFaceCorners);
    if (corners == nullptr) return;
    const int32_t n = face.count;
    positions.Resize(0);
    double faceBox[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    for (int32_t k = 0; k < n; ++k) {
        const PackedVertex& v = mesh.vertices[corners[k]];
        const Point3 p{v.px, v.py, v.pz};
        positions.Append(p);
        for (int axis = 0; axis < 3; ++axis) {
            faceBox[2 * axis] = std::fmin(faceBox[2 * axis], p.Component(axis));
            faceBox[2 * axis + 1] = std::fmax(faceBox[2 * axis + 1], p.Component(axis));
        }
    }
    PlaneEquation plane;
    PlaneFromPolygon(plane, positions);
    Point3 normal{plane.a, plane.b, plane.c};

    bool reverse = false;
    if (turn == CutFaceTurn::AwayFromCentre) {
        const PackedVertex& first = mesh.vertices[corners[0]];
        const Point3 direction = PackedObjDB::NormalizeFloat3(
            Float3{first.px - centre.x, first.py - centre.y, first.pz - centre.z});
        reverse = Dot(normal, direction) < 0.0;
    } else if (turn == CutFaceTurn::Outward) {
        reverse = Dot(normal, outward) < 0.0;
    }
    if (reverse) {
        for (int32_t k = 0; k < n / 2; ++k) {
            const PackedVertex swapped = mesh.vertices[corners[k]];
            mesh.vertices[corners[k]] = mesh.vertices[corners[n - 1 - k]];
            mesh.vertices[corners[n - 1 - k]] = swapped;
        }
        normal = -normal;
    }

    const double ex = faceBox[1] - faceBox[0];
    const double ey = faceBox[3] - faceBox[2];
    const double ez = faceBox[5] - faceBox[4];
    for (int32_t k = 0; k < n; ++k) {
        PackedVertex& v = mesh.vertices[corners[k]];
        v.nx = float(normal.x);
        v.ny = float(normal.y);
        v.nz = float(normal.z);
        double u = 0.0;
        double w = 0.0;
        if (ez <= ex && ez <= ey) {
            u = (v.px - faceBox[0]) * InverseExtent(ex);
            w = (v.py - faceBox[2]) * InverseExtent(ey);
        } else if (ex <= ey && ex <= ez) {
            u = (v.pz - faceBox[4]) * InverseExtent(ez);
            w = (v.py - faceBox[2]) * InverseExtent(ey);
        } else {
            u = (v.px - faceBox[0]) * InverseExtent(ex);
            w = 1.0 - (v.pz - faceBox[4]) * InverseExtent(ez);
        }
        v.u = float(u);
        v.v = float(w);
    }
}

/// Finishes the cut faces of one half of a slice. Its new caps (from firstCap on) face
/// along outward, the side the plane gives them; cut faces the half inherited from
/// earlier slices keep their winding, which slicing preserved.
static void FinishSliceHalf(PackedObjDB& half, int32_t firstCap, const Point3& outward) {
    Point3Array positions;
    for (int32_t i = 0; i < half.faces.Count(); ++i) {
        const PackedFace& face = half.faces[i];
        if (face.sliceFlag == 0) continue;
        FinishCutFace(half, face, i >= firstCap ? CutFaceTurn::Outward : CutFaceTurn::Keep, Float3{}, outward,
                      positions);
    }
}

void FinishCutFaces(PackedObjDB& mesh) {
    if (mesh.vertices.IsEmpty()) return;
    double box[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    for (const PackedVertex& v : mesh.vertices) {
        const double p[3] = {v.px, v.py, v.pz};
        for (int axis = 0; axis < 3; ++axis) {
            if (p[axis] < box[2 * axis]) box[2 * axis] = p[axis];
            if (p[axis] > box[2 * axis + 1]) box[2 * axis + 1] = p[axis];
        }
    }
    const Float3 centre{float((box[0] + box[1]) / 2.0), float((box[2] + box[3]) / 2.0),
                        float((box[4] + box[5]) / 2.0)};
    Point3Array positions;
    for (const PackedFace& face : mesh.faces) {
        if (face.sliceFlag != 0)
            FinishCutFace(mesh, face, CutFaceTurn::AwayFromCentre, centre, Point3{}, positions);
    }
}
