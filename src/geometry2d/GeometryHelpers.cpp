/*
 * Collects stateless geometry routines: building planes and cutting segments with them, angles in
 * degrees, quaternion conversions, the distance from a point to a 2D segment, and comparators for
 * untyped sort routines. The plane builders return 0 on success and -1 with a reset plane on
 * degenerate input. The sector test relies on the angle normalisation and distance helpers, and
 * the comparators share one record reader and one three-way comparison.
 */
#include "geometry2d/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static int ZeroPlane(PlaneEquation& outPlane)
{
    outPlane = PlaneEquation{};
    return -1;
}

// The normal is the cross product of the edges leaving p0, so the order of the points decides
// which way it faces. For (0,0,2), (1,0,2), (0,1,2) it is (0,0,1) and d is -2.
int PlaneFromThreePoints(PlaneEquation& outPlane, const Point3& p0, const Point3& p1, const Point3& p2)
{
    const Point3 normal = Cross(p1 - p0, p2 - p0);
    const double lengthSquared = Dot(normal, normal);
    // Written as a negated test so that a NaN length fails too, along with repeated or collinear
    // points.
    if (!(lengthSquared > 0.0))
        return ZeroPlane(outPlane);
    const double length = std::sqrt(lengthSquared);
    if (length == 0.0)
        return ZeroPlane(outPlane);
    const Point3 unit = normal * (1.0 / length);
    outPlane = PlaneEquation{unit.x, unit.y, unit.z, -Dot(unit, p0)};
    return 0;
}

int PlaneFromPolygon(PlaneEquation& outPlane, const GrowArray<Point3>& points)
{
    return NewellPlane(outPlane, points.Count(), [&](int i) { return points[i]; });
}

// The offset is divided by the same length as the normal, so the plane itself does not move:
// normal (0,0,2) with offset -6 becomes (0,0,1) with -3.
int PlaneFromNormal(PlaneEquation& outPlane, const Point3& normal, double offset)
{
    const double length = std::sqrt(Dot(normal, normal));
    if (length == 0.0 || !std::isfinite(length))
        return ZeroPlane(outPlane);
    outPlane = PlaneEquation{normal.x / length, normal.y / length, normal.z / length, offset / length};
    return 0;
}

int PlaneFromCoefficients(PlaneEquation& outPlane, double a, double b, double c, double offset)
{
    return PlaneFromNormal(outPlane, Point3{a, b, c}, offset);
}

// Compares the plane's values at both ends. These are true distances only for a unit normal, which
// the on-plane tolerance assumes. On a miss only outT and the flags are written; outPoint keeps
// its old value.
bool IntersectSegmentWithPlane(const PlaneEquation& plane, const Float3& p0, const Float3& p1, Float3& outPoint,
                               float& outT, bool& outStartSide, bool& outStartOnPlane, bool& outEndOnPlane)
{
    constexpr double kOnPlane = 1e-4;
    const double d0 = plane.a * p0.x + plane.b * p0.y + plane.c * p0.z + plane.d;
    const double d1 = plane.a * p1.x + plane.b * p1.y + plane.c * p1.z + plane.d;
    outStartSide = d0 >= 0.0;
    outStartOnPlane = false;
    outEndOnPlane = false;
    const bool startOn = std::fabs(d0) < kOnPlane;
    const bool endOn = std::fabs(d1) < kOnPlane;
    if (startOn) {
        outStartOnPlane = true;
        // The start has no side of its own here, so it is given the one opposite the end.
        outStartSide = d1 <= 0.0;
        outT = 0.0f;
        outPoint = p0;
        outEndOnPlane = endOn;
        return true;
    }
    // Touching the plane only with the end sets the point and the flag but returns false, unlike
    // touching it with the start. Segments joined end to start thus report a shared point on the
    // plane once, as the start of the later one.
    if (endOn) {
        outEndOnPlane = true;
        outT = 1.0f;
        outPoint = p1;
        return false;
    }
    // Values of opposite sign put t inside the segment: d0 = 3 and d1 = -1 give 0.75. Equal signs
    // give a t outside 0 to 1, or an infinite one when both are equal.
    const double t = d0 / (d0 - d1);
    if (!(t >= 0.0 && t <= 1.0)) {
        // Keep the conversion defined: a nearly parallel segment gives a huge parameter.
        outT = std::isnan(t) ? 0.0f : static_cast<float>(std::clamp(t, -3.0e38, 3.0e38));
        return false;
    }
    outT = static_cast<float>(t);
    outPoint = Float3{static_cast<float>(p0.x + (p1.x - p0.x) * t), static_cast<float>(p0.y + (p1.y - p0.y) * t),
                      static_cast<float>(p0.z + (p1.z - p0.z) * t)};
    return true;
}

double NormalizeAngleDegrees(double angle)
{
    // Stepping by 360 never ends for huge or infinite angles (angle + 360 == angle), and
    // angles come from scene text; fmod is exact, so ordinary angles give the same result.
    if (!std::isfinite(angle))
        return 0.0;
    if (angle >= 0.0 && angle < 360.0)
        return angle;
    double result = std::fmod(angle, 360.0);
    // fmod keeps the sign of its first argument, so -30 stays -30 here and becomes 330.
    if (result < 0.0)
        result += 360.0;
    if (result >= 360.0)  // a tiny negative remainder rounds up to 360
        result = 0.0;
    return result;
}

double AngleDistanceDegrees(double first, double second)
{
    const double d = NormalizeAngleDegrees(first - second);
    // The shorter way round: 359 and 1 differ by 358 or 2, and 2 is returned.
    return std::min(d, 360.0 - d);
}

bool AngleInSweep(double angle, double from, double to, double sweep)
{
    // Measured around the circle: a bearing of 359.9999 lies on a sector edge at 0.
    if (AngleDistanceDegrees(angle, from) < 0.001 || AngleDistanceDegrees(angle, to) < 0.001)
        return true;
    // Both offsets are measured upwards from the start edge, and only the sign of sweep matters.
    // From 350 to 20, an angle of 10 gives e = 20 and r = 30: inside for a positive sweep, outside
    // for a negative one.
    const double e = NormalizeAngleDegrees(angle - from);
    const double r = NormalizeAngleDegrees(to - from);
    return sweep >= 0.0 ? r >= e : r <= e;
}

// Measured from the +y direction and growing towards +x: a point straight along +x gives 90, one
// along -x gives 270. Coincident points leave both components 0 and give 90.
double BearingDegrees(const Point2& point, const Point2& centre)
{
    double ux = point.x - centre.x;
    double uy = point.y - centre.y;
    const double length = std::sqrt(ux * ux + uy * uy);
    if (length > 0.0) {
        ux /= length;
        uy /= length;
    }
    // Rounding can push a unit component just past 1, where acos would return NaN; hence the
    // clamp. acos covers only half the circle, so the sign of ux picks the other half.
    const double b = std::acos(std::clamp(uy, -1.0, 1.0)) * 57.2957786667;
    return ux < 0.0 ? 360.0 - b : b;
}

// Expects a unit quaternion; any other length scales the matrix by its square.
Matrix3 QuaternionToMatrix3(const Quaternion& q)
{
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix3 m;
    m.m00 = x * x + w * w - y * y - z * z;
    m.m11 = w * w - x * x + y * y - z * z;
    m.m22 = w * w - x * x - y * y + z * z;
    m.m01 = 2.0 * (x * y - w * z);
    m.m10 = 2.0 * (x * y + w * z);
    m.m02 = 2.0 * (x * z + w * y);
    m.m20 = 2.0 * (x * z - w * y);
    m.m12 = 2.0 * (y * z - w * x);
    m.m21 = 2.0 * (y * z + w * x);
    return m;
}

Point3 RotateByQuaternion(const Point3& v, const Quaternion& q)
{
    const Matrix3 m = QuaternionToMatrix3(q);
    return Point3{m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
                  m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

// In each branch s is twice the component it is named for by position, and the quotients are twice
// the other three, which is why everything is halved at the end. The identity has trace 3, so s =
// 2 and w = 1.
Quaternion QuaternionFromMatrix3(const Matrix3& m)
{
    const double tr = m.m00 + m.m11 + m.m22;
    Quaternion q;
    if (tr >= 0.5) {
        const double s = std::sqrt(tr + 1.0);
        q = Quaternion{(m.m21 - m.m12) / s, (m.m02 - m.m20) / s, (m.m10 - m.m01) / s, s};
    } else if (2.0 * m.m00 - tr >= 0.5) {
        const double s = std::sqrt(2.0 * m.m00 - tr + 1.0);
        q = Quaternion{s, (m.m10 + m.m01) / s, (m.m20 + m.m02) / s, (m.m21 - m.m12) / s};
    } else if (2.0 * m.m11 - tr >= 0.5) {
        const double s = std::sqrt(2.0 * m.m11 - tr + 1.0);
        q = Quaternion{(m.m10 + m.m01) / s, s, (m.m21 + m.m12) / s, (m.m02 - m.m20) / s};
    } else {
        const double s = std::sqrt(2.0 * m.m22 - tr + 1.0);
        q = Quaternion{(m.m20 + m.m02) / s, (m.m21 + m.m12) / s, s, (m.m10 - m.m01) / s};
    }
    q.x *= 0.5;
    q.y *= 0.5;
    q.z *= 0.5;
    q.w *= 0.5;
    return q;
}

Quaternion QuaternionFromRotationVector(const Point3& v)
{
    const double h = std::sqrt(Dot(v, v)) * 0.5;
    // This is sin(h) / h for the half angle h; near 0 the series replaces the quotient, which
    // would be 0/0 for a zero vector.
    const double k = std::fabs(h) < 1e-5 ? 1.0 - h * h / 6.0 : std::sin(h) / h;
    return Quaternion{v.x * k * 0.5, v.y * k * 0.5, v.z * k * 0.5, std::cos(h)};
}

Point3 QuaternionToRotationVector(const Quaternion& q)
{
    const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(n > 0.0))
        return Point3{0.0, 0.0, 0.0};
    // atan2 needs only the ratio of n to w, so a uniform positive scale of q cancels out. A
    // negative w gives an angle above pi, not the shorter turn the other way.
    const double factor = 2.0 * std::atan2(n, q.w) / n;
    return Point3{q.x * factor, q.y * factor, q.z * factor};
}

// Takes the parts of a and b perpendicular to the axis, which must be unit length for the
// projection to hold. The result is in radians and counted one way round: about z, from +x to -y
// is 3 pi / 2, not -pi / 2.
double SignedAngleAboutAxis(const Point3& a, const Point3& axis, const Point3& b)
{
    const Point3 aPerp = a - axis * Dot(axis, a);
    const Point3 bPerp = b - axis * Dot(axis, b);
    const double r = std::sqrt(Dot(aPerp, aPerp)) * std::sqrt(Dot(bPerp, bPerp));
    double angle = std::atan2(Dot(Cross(axis, a), bPerp) / r, Dot(aPerp, bPerp) / r);
    if (angle < 0.0)
        angle += 2.0 * 3.14159265358979323846;
    return angle;
}

double DistanceToSegment2(const Point2& p, const Point2& a, const Point2& b, double* outT)
{
    const double ex = b.x - a.x;
    const double ey = b.y - a.y;
    const double lengthSquared = ex * ex + ey * ey;
    double t = 0.0;
    double dx = p.x - a.x;
    double dy = p.y - a.y;
    // A shorter segment counts as the single point a, with t = 0, which avoids dividing by a tiny
    // length. The offset from a set above then serves as the distance vector, as it does when t is
    // clamped to 0.
    if (lengthSquared >= 0.001) {
        t = (dx * ex + dy * ey) / lengthSquared;
        if (t <= 0.0) {
            t = 0.0;
        } else if (t >= 1.0) {
            t = 1.0;
            dx = p.x - b.x;
            dy = p.y - b.y;
        } else {
            dx = a.x + t * ex - p.x;
            dy = a.y + t * ey - p.y;
        }
    }
    if (outT)
        *outT = t;
    return std::sqrt(dx * dx + dy * dy);
}

// Comparing instead of subtracting avoids integer overflow and keeps small fractional differences
// from being lost in the int result.
template <typename T>
static int CompareValues(T left, T right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// The comparators read their records through memcpy: the sort routine hands untyped
// pointers that need not be aligned for the record's type.
template <typename T>
static T ReadAt(const void* base, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof(T));
    return value;
}

int CompareSortKeys(const void* left, const void* right)
{
    const auto a = ReadAt<SortKey>(left, 0);
    const auto b = ReadAt<SortKey>(right, 0);
    if (const int byKey = CompareValues(a.key, b.key))
        return byKey;
    // Equal keys are ordered by tag2, so the outcome does not hang on the sort being stable.
    return CompareValues(a.tag2, b.tag2);
}

int CompareFirstInts(const void* left, const void* right)
{
    return CompareValues(ReadAt<int32_t>(left, 0), ReadAt<int32_t>(right, 0));
}

// Reads a record of four doubles as two low/high pairs, at bytes 0 and 8 and at 16 and 24. The
// values 0, 2, 1, 4 give (4 - 1) * (2 - 0) = 6.
int CompareBoxAreas(const void* left, const void* right)
{
    const auto area = [](const void* box) {
        return (ReadAt<double>(box, 24) - ReadAt<double>(box, 16)) * (ReadAt<double>(box, 8) - ReadAt<double>(box, 0));
    };
    return CompareValues(area(left), area(right));
}

int CompareSecondDoubles(const void* left, const void* right)
{
    return CompareValues(ReadAt<double>(left, 8), ReadAt<double>(right, 8));
}

// The int at byte 4 takes no part, so records differing only there compare equal.
int CompareFirstAndThirdInts(const void* left, const void* right)
{
    if (const int byFirst = CompareValues(ReadAt<int32_t>(left, 0), ReadAt<int32_t>(right, 0)))
        return byFirst;
    return CompareValues(ReadAt<int32_t>(left, 8), ReadAt<int32_t>(right, 8));
}
