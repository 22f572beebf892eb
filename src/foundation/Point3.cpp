#include "foundation/Point3.h"

#include "foundation/Matrix4.h"
#include "foundation/Point3Unit.h"

#include <cmath>

void NormalizePoint3(Point3& result, const Point3& source, double* outLength) {
    NormalizePoint3Inline(result, source, outLength);
}

bool Point3::Equals(const Point3& other) const {
    // The tolerance has always been the float nearest 1e-6; stored comparisons rely on it.
    constexpr double kTolerance = static_cast<double>(1e-6f);
    return std::fabs(x - other.x) < kTolerance && std::fabs(y - other.y) < kTolerance &&
           std::fabs(z - other.z) < kTolerance;
}

double Point3::Distance(const Point3& a, const Point3& b) {
    const Point3 d = a - b;
    const double sum = Dot(d, d);
    return sum > 0.0 ? std::sqrt(sum) : 0.0;
}

void Point3::RotationTo(const Point3& target, Matrix4& result) const {
    const Point3& a = *this;
    const Point3& b = target;
    const double e = Dot(a, b);
    result.SetIdentity();

    if (std::fabs(e) > 0.999999) {
        // Nearly parallel or opposite: v is useless, so reflect twice through a helper axis
        // along which the target has its smallest component.
        Point3 axis = {0.0, 0.0, 0.0};
        const double bx = std::fabs(b.x);
        const double by = std::fabs(b.y);
        const double bz = std::fabs(b.z);
        if (bx < by) {
            if (bx < bz)
                axis.x = 1.0;
            else
                axis.z = 1.0;
        } else if (by < bz) {
            axis.y = 1.0;
        } else {
            axis.z = 1.0;
        }
        const Point3 u = axis - b;
        const Point3 w = axis - a;
        const double c1 = 2.0 / Dot(u, u);
        const double c2 = 2.0 / Dot(w, w);
        const double c3 = c1 * c2 * Dot(u, w);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                result.m[i][j] = -c1 * u.Component(i) * u.Component(j) - c2 * w.Component(i) * w.Component(j) +
                                 c3 * w.Component(i) * u.Component(j);
            }
            result.m[i][i] += 1.0;
        }
        return;
    }

    const Point3 v = Cross(b, a);
    const double h = 1.0 / (1.0 + e);
    // These products have always been rounded to single precision; matrices stored in
    // scenes were made with them, so keep the rounding. They are held as floats: held as
    // doubles, GCC 12 at -O2 and above pairs them into vector conversions and then folds
    // the double-float-double round trip away, and optimised builds lose the rounding.
    const float hvx = static_cast<float>(h * v.x);
    const float hvz = static_cast<float>(h * v.z);
    const float hvxy = static_cast<float>(hvx * v.y);
    const float hvxz = static_cast<float>(hvx * v.z);
    const float hvyz = static_cast<float>(hvz * v.y);

    result.m[0][0] = e + hvx * v.x;
    result.m[0][1] = hvxy - v.z;
    result.m[0][2] = hvxz + v.y;
    result.m[1][0] = hvxy + v.z;
    result.m[1][1] = e + h * v.y * v.y;
    result.m[1][2] = hvyz - v.x;
    result.m[2][0] = hvxz - v.y;
    result.m[2][1] = hvyz + v.x;
    result.m[2][2] = e + hvz * v.z;
}
