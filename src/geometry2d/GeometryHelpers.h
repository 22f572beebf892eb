#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "foundation/Point3.h"
#include "foundation/Quaternion.h"

#include <cmath>
#include <cstdint>

/// A plane a·x + b·y + c·z + d = 0 with (a, b, c) of unit length. The zero plane (all four
/// 0) stands for "no plane".
struct PlaneEquation {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};

/// A 3x3 matrix row by row; rotation matrices act on column vectors (v' = M·v).
struct Matrix3 {
    double m00, m01, m02;
    double m10, m11, m12;
    double m20, m21, m22;
};

/// A sort record: a double key and two tags.
struct SortKey {
    double key;
    int32_t tag1;
    int32_t tag2;

    void Set(int32_t firstTag, int32_t secondTag, double value)
    {
        tag1 = firstTag;
        tag2 = secondTag;
        key = value;
    }
};

struct IntPair {
    int32_t first;
    int32_t second;

    void Assign(const IntPair& other) { *this = other; }
};

/// Planes: each answers 0, or -1 after writing the zero plane.
int PlaneFromThreePoints(PlaneEquation& outPlane, const Point3& p0, const Point3& p1, const Point3& p2);
/// Newell's normal of a polygon; d is the mean of -(normal · p) over its points.
int PlaneFromPolygon(PlaneEquation& outPlane, const GrowArray<Point3>& points);
/// Newell's method over `count` corners read through `at`: the normal sums over the edges
/// from each corner's predecessor, d the mean of -(normal . p) over the corners.
template <typename CornerAt>
int NewellPlane(PlaneEquation& outPlane, int count, CornerAt at)
{
    if (count < 3) {
        outPlane = PlaneEquation{};
        return -1;
    }
    Point3 normal{0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) {
        const Point3 p = at(i);
        const Point3 prev = at(i == 0 ? count - 1 : i - 1);
        normal.x += (prev.y - p.y) * (p.z + prev.z);
        normal.y += (prev.z - p.z) * (p.x + prev.x);
        normal.z += (prev.x - p.x) * (p.y + prev.y);
    }
    const double length = std::sqrt(Dot(normal, normal));
    if (!(length > 0.0) || !std::isfinite(length)) {
        outPlane = PlaneEquation{};
        return -1;
    }
    const Point3 unit = normal * (1.0 / length);
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum -= Dot(unit, at(i));
    outPlane = PlaneEquation{unit.x, unit.y, unit.z, sum / count};
    return 0;
}

int PlaneFromNormal(PlaneEquation& outPlane, const Point3& normal, double offset);
int PlaneFromCoefficients(PlaneEquation& outPlane, double a, double b, double c, double offset);

/// Where a segment of single-precision points meets a plane. A point within 1e-4 of the
/// plane counts as on it. True for a crossing inside the segment and whenever the start is
/// on the plane; an end on the plane with the start off it gives false with outT = 1.
/// outStartSide is set when the start lies on the non-negative side (when the start is on
/// the plane: when the end lies on the non-positive side).
bool IntersectSegmentWithPlane(const PlaneEquation& plane, const Float3& p0, const Float3& p1, Float3& outPoint,
                               float& outT, bool& outStartSide, bool& outStartOnPlane, bool& outEndOnPlane);

/// The angle moved into [0, 360). Angles that are not finite give 0.
double NormalizeAngleDegrees(double angle);
/// The distance of two angles around the circle, 0 .. 180.
double AngleDistanceDegrees(double first, double second);
/// True when the angle lies in the sweep from `from` to `to` (within 0.001 of either end
/// counts), going up for a non-negative sweep and down for a negative one.
bool AngleInSweep(double angle, double from, double to, double sweep);
/// The bearing of point about centre in degrees [0, 360), clockwise from +y.
double BearingDegrees(const Point2& point, const Point2& centre);

Matrix3 QuaternionToMatrix3(const Quaternion& q);
Point3 RotateByQuaternion(const Point3& vector, const Quaternion& q);
Quaternion QuaternionFromMatrix3(const Matrix3& m);
/// v is the rotation axis scaled by the angle in radians.
Quaternion QuaternionFromRotationVector(const Point3& v);
Point3 QuaternionToRotationVector(const Quaternion& q);
/// The angle in radians, in [0, 2π), that turns a towards b about the unit axis.
double SignedAngleAboutAxis(const Point3& a, const Point3& axis, const Point3& b);

/// The distance of p from the segment a..b; outT (when given) receives the clamped parameter
/// of the nearest point. Segments shorter than sqrt(0.001) count as their start point.
double DistanceToSegment2(const Point2& p, const Point2& a, const Point2& b, double* outT);

/// Inserts node into a singly linked list kept in ascending order of a double key; among
/// equal keys the new node goes last. Node needs a `Node* next` member.
template <typename Node>
void InsertSortedByKey(Node*& head, Node* node, double Node::*key)
{
    Node** link = &head;
    while (*link && !(node->*key < (*link)->*key))
        link = &(*link)->next;
    node->next = *link;
    *link = node;
}

/// Comparators for std::qsort (negative, zero or positive; ascending).
int CompareSortKeys(const void* left, const void* right);
int CompareFirstInts(const void* left, const void* right);
/// Records of four doubles: minimum x, maximum x, minimum y, maximum y; compares box areas.
int CompareBoxAreas(const void* left, const void* right);
int CompareSecondDoubles(const void* left, const void* right);
int CompareFirstAndThirdInts(const void* left, const void* right);
