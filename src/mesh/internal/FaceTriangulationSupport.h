#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <functional>

class PackedObjDB;
class PolyShape2;
struct PackedFace;

namespace mesh::detail {

/// The corners (packed vertex indices) of face in mesh, or null when the face has more
/// than maxCorners corners, its range runs outside the index pool or a corner names no
/// packed vertex. A face of no corners gives a non-null pointer only when its range is
/// valid.
const int32_t* CheckedFaceCorners(const PackedObjDB& mesh, const PackedFace& face, int32_t maxCorners);

/// True when every coordinate is a finite number.
bool IsFinitePoint(const Point3& p);

/// The plane frame of a polygon: unit normal n by Newell's sums, in-plane axes a and b
/// with (a, b, n) right-handed, and the first corner as origin, so that a polygon winding
/// counter-clockwise about n winds counter-clockwise in (a, b).
struct PlaneFrame {
    Point3 origin;
    Point3 a;
    Point3 b;
    Point3 n;

    Point2 Project(const Point3& p) const {
        const Point3 d = p - origin;
        return Point2{Dot(d, a), Dot(d, b)};
    }
};

/// The frame of the polygon through positions; false (no frame) for fewer than three
/// corners, a zero Newell normal or coordinates that are not finite.
bool MakePlaneFrame(const Point3Array& positions, PlaneFrame& outFrame);

/// True when every corner turns strictly left: the cross product of the incoming and the
/// outgoing edge is above 0 at every corner (cyclically). Straight corners, coincident
/// corners and right turns make the polygon non-convex.
bool IsStrictlyConvex(const Point2Array& points);

/// Cleans one piece of the polygon kernel in place: where entry j equals entry j + 2
/// (cyclically) entry j + 1 becomes entry j; then entries whose point equals the point of
/// the entry before them are dropped, and the last when its point equals the first's.
/// Every entry must index points.
void CleanPiece(IntArray& piece, const Point2Array& points);

/// Reads the pieces of the polygon set after its loops were added: convex pieces first,
/// and when the kernel gives none, the next loop it has left; each piece is cleaned and,
/// when more than two entries remain and each names one of the first pointCount points,
/// handed to emit. Stops when neither comes or when the kernel's entry count passes three
/// times its starting value. Prepares the set's point grid first.
void ReadPieces(PolyShape2& shape, int32_t pointCount, const std::function<void(const IntArray&)>& emit);

}  // namespace mesh::detail
