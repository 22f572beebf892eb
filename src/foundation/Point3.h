#pragma once

#include "foundation/GrowArray.h"

class Matrix4;

/// A point or vector of three doubles. A plain value: copied as raw bytes by the arrays.
struct Point3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    /// The address of x for 0, of y for 1 and of z for any other index.
    double& Component(int index) { return index == 0 ? x : (index == 1 ? y : z); }
    const double& Component(int index) const { return index == 0 ? x : (index == 1 ? y : z); }

    /// The rotation matrix that turns this unit direction onto the unit direction target
    /// under the row-vector convention (this · result = target). Möller and Hughes.
    void RotationTo(const Point3& target, Matrix4& result) const;

    /// True when every coordinate differs from the other's by less than 1e-6 (taken in
    /// single precision, 9.999999974752427e-7). A coordinate that is not a number never agrees.
    bool Equals(const Point3& other) const;
    /// The negation of `Equals`: also true when a coordinate is not a number.
    bool DiffersFrom(const Point3& other) const { return !Equals(other); }

    /// The distance of two points: the square root of the summed squared differences,
    /// 0 when that sum is not above 0.
    static double Distance(const Point3& a, const Point3& b);
};

/// A point of three single-precision floats (vertex positions of the packed meshes).
struct Float3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

static_assert(sizeof(Point3) == 24 && sizeof(Float3) == 12, "points are stored as packed coordinates");

/// Lists of points, copied as raw values (Reserve, Append, Resize, Assign).
using Point3Array = GrowArray<Point3>;
/// Lists of single-precision points (Reserve, Assign).
using Float3Array = GrowArray<Float3>;

inline Point3 operator+(const Point3& a, const Point3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 operator-(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3 operator-(const Point3& a) { return {-a.x, -a.y, -a.z}; }
inline Point3 operator*(const Point3& a, double factor) { return {a.x * factor, a.y * factor, a.z * factor}; }
inline Point3 operator*(double factor, const Point3& a) { return a * factor; }

inline double Dot(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 Cross(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

/// Makes result the unit vector of source and gives the length (0 when x² + y² + z² is not
/// positive) through outLength when one is given. A zero vector is copied unchanged.
/// Result and source may be the same point.
void NormalizePoint3(Point3& result, const Point3& source, double* outLength = nullptr);
