/*
 * Computes small fixed-size matrix, rotation and affine-map results, clips polygons and finds real
 * polynomial roots, in double precision. The 3 x 3 code copies the named members into an array
 * when it needs loops, and the affine maps are built on its product, inverse and apply functions.
 * The 4 x 4 determinant, inverse and solve share one elimination that works on a copy. Clipping
 * goes from box to slab to half-space, and root finding recurses on the derivative down to a
 * quadratic. No state is kept between calls; several functions require unit vectors, nearly
 * orthonormal columns or a non-zero determinant.
 */
#include "mesh/LinearAlgebra.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <ostream>
#include <vector>

// ---- 2 x 2 ----------------------------------------------------------------------------

Matrix2 Matrix2::Inverse() const {
    // Swaps the diagonal, negates the off-diagonal and divides by the determinant. The determinant
    // must be non-zero, since there is no test and the division would give infinities or NaN.
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const double inv = 1.0 / det;
    Matrix2 r;
    r.m[0][0] = m[1][1] * inv;
    r.m[0][1] = -m[0][1] * inv;
    r.m[1][0] = -m[1][0] * inv;
    r.m[1][1] = m[0][0] * inv;
    return r;
}

void Matrix2::Invert() { *this = Inverse(); }

// Cramer's rule, without forming the inverse. For rows (2, 1) and (1, 3) with b = (3, 5), det is 5
// and the result is (0.8, 1.4). Needs a non-zero determinant.
Vector2 Matrix2::Solve(const Vector2& b) const {
    const double det = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    return {(m[1][1] * b.x - m[0][1] * b.y) / det, (m[0][0] * b.y - m[1][0] * b.x) / det};
}

// ---- 3 x 3 ----------------------------------------------------------------------------

using Array3 = double[3][3];

static void ToArray(const Matrix3& m, Array3& a) {
    a[0][0] = m.m00, a[0][1] = m.m01, a[0][2] = m.m02;
    a[1][0] = m.m10, a[1][1] = m.m11, a[1][2] = m.m12;
    a[2][0] = m.m20, a[2][1] = m.m21, a[2][2] = m.m22;
}

static Matrix3 FromArray(const Array3& a) {
    return Matrix3{a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]};
}

Matrix3 IdentityMatrix3() { return Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Transposition is done by swapping the indices while reading, so no transposed copy is made. The
// public product functions differ only in the two flags they pass.
static Matrix3 Product(const Matrix3& a, bool transposeA, const Matrix3& b, bool transposeB) {
    Array3 x, y, r;
    ToArray(a, x);
    ToArray(b, y);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k)
                sum += (transposeA ? x[k][i] : x[i][k]) * (transposeB ? y[j][k] : y[k][j]);
            r[i][j] = sum;
        }
    }
    return FromArray(r);
}

Matrix3 MultiplyMatrix3(const Matrix3& a, const Matrix3& b) { return Product(a, false, b, false); }
Matrix3 MultiplyTransposedMatrix3(const Matrix3& a, const Matrix3& b) { return Product(a, false, b, true); }
Matrix3 TransposedMultiplyMatrix3(const Matrix3& a, const Matrix3& b) { return Product(a, true, b, false); }

Point3 ApplyMatrix3(const Matrix3& m, const Point3& v) {
    return {m.m00 * v.x + m.m01 * v.y + m.m02 * v.z, m.m10 * v.x + m.m11 * v.y + m.m12 * v.z,
            m.m20 * v.x + m.m21 * v.y + m.m22 * v.z};
}

double SumOfSquares(const Matrix3& m) {
    Array3 a;
    ToArray(m, a);
    double sum = 0.0;
    for (auto& row : a)
        for (double v : row) sum += v * v;
    return sum;
}

double Determinant(const Matrix3& m) {
    return m.m00 * (m.m11 * m.m22 - m.m12 * m.m21) - m.m01 * (m.m10 * m.m22 - m.m12 * m.m20) +
           m.m02 * (m.m10 * m.m21 - m.m11 * m.m20);
}

// Cofactors in transposed order times the reciprocal determinant. A singular matrix is not
// detected and gives non-finite elements.
Matrix3 InverseMatrix3(const Matrix3& m) {
    const double inv = 1.0 / Determinant(m);
    return Matrix3{(m.m11 * m.m22 - m.m12 * m.m21) * inv, (m.m02 * m.m21 - m.m01 * m.m22) * inv,
                   (m.m01 * m.m12 - m.m02 * m.m11) * inv, (m.m12 * m.m20 - m.m10 * m.m22) * inv,
                   (m.m00 * m.m22 - m.m02 * m.m20) * inv, (m.m02 * m.m10 - m.m00 * m.m12) * inv,
                   (m.m10 * m.m21 - m.m11 * m.m20) * inv, (m.m01 * m.m20 - m.m00 * m.m21) * inv,
                   (m.m00 * m.m11 - m.m01 * m.m10) * inv};
}

// Takes the diagonal and lower triangle as the truth and mirrors them upward, so the upper
// off-diagonal elements of m are ignored. LdltInverse does the opposite and reads the upper
// triangle.
Matrix3 InverseSymmetric(const Matrix3& m) {
    Matrix3 s = m;
    s.m01 = m.m10;
    s.m02 = m.m20;
    s.m12 = m.m21;
    return InverseMatrix3(s);
}

/// LDLᵀ of the upper triangle (u[i][j], j >= i), then the inverse L⁻ᵀ D⁻¹ L⁻¹. Pivots
/// below minPivot are raised to it.
static Matrix3 LdltInverse(const Matrix3& m, double minPivot) {
    Array3 a;
    ToArray(m, a);
    // Symmetric from the upper triangle.
    double s[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s[i][j] = i <= j ? a[i][j] : a[j][i];
    double l[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double d[3];
    // Column j uses the pivots and multipliers of the columns before it, so the columns must be
    // worked from left to right.
    for (int j = 0; j < 3; ++j) {
        double dj = s[j][j];
        for (int k = 0; k < j; ++k) dj -= l[j][k] * l[j][k] * d[k];
        // The multipliers below are divided by the raised pivot, not by dj, so the factors stay
        // consistent with each other and the result is the exact inverse of a slightly changed
        // matrix.
        d[j] = std::max(dj, minPivot);
        for (int i = j + 1; i < 3; ++i) {
            double v = s[i][j];
            for (int k = 0; k < j; ++k) v -= l[i][k] * l[j][k] * d[k];
            l[i][j] = v / d[j];
        }
    }
    // Inverse of the unit lower triangle.
    double li[3][3] = {{1, 0, 0}, {-l[1][0], 1, 0}, {l[1][0] * l[2][1] - l[2][0], -l[2][1], 1}};
    Array3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) sum += li[k][i] * li[k][j] / d[k];
            r[i][j] = sum;
        }
    }
    return FromArray(r);
}

// With -DBL_MAX as the floor no finite pivot is raised, so this is the plain inverse. Pivots must
// be non-zero, as positive definite input ensures.
Matrix3 InversePositiveDefinite(const Matrix3& m) { return LdltInverse(m, -DBL_MAX); }

// The floor scales with the trace, so it follows the magnitude of the matrix. For diag(1, 2, 0) it
// is 3e-5, and the last diagonal element of the inverse becomes about 33333 instead of infinite.
Matrix3 InversePositiveDefiniteRegularized(const Matrix3& m) {
    return LdltInverse(m, 1e-5 * (m.m00 + m.m11 + m.m22));
}

Point3 SolveMatrix3(const Matrix3& m, const Point3& b) { return ApplyMatrix3(InverseMatrix3(m), b); }

template <int N>
static void RenormalizeColumns(double (&a)[N][N]) {
    double c[N][N];  // c[j] is column j
    for (int j = 0; j < N; ++j) {
        double length2 = 0.0;
        for (int i = 0; i < N; ++i) length2 += a[i][j] * a[i][j];
        // First-order expansion of 1 / sqrt(length2) around 1, which avoids the square root but
        // only suits columns already close to unit length. A squared length of 1.02 gives the
        // scale 0.99 and a new squared length of about 0.9997, while one of 3 would give a scale
        // of zero.
        const double scale = 1.0 - (length2 - 1.0) / 2.0;
        for (int i = 0; i < N; ++i) c[j][i] = a[i][j] * scale;
    }
    for (int j = 0; j < N; ++j) {
        for (int i = 0; i < N; ++i) a[i][j] = c[j][i];
        for (int k = 0; k < N; ++k) {
            if (k == j) continue;
            double dot = 0.0;
            for (int i = 0; i < N; ++i) dot += c[j][i] * c[k][i];
            // Each column of a pair gives up half of their overlap. The dots and corrections read
            // the copy c, not the partly updated a, so the result does not depend on the order of
            // the columns.
            for (int i = 0; i < N; ++i) a[i][j] -= 0.5 * dot * c[k][i];
        }
    }
}

// Removes small drift from a matrix that should be a rotation. It is a single correction step, not
// a full orthogonalization, so the input must already be nearly orthonormal.
void RenormalizeMatrix3(Matrix3& m) {
    Array3 a;
    ToArray(m, a);
    RenormalizeColumns<3>(a);
    m = FromArray(a);
}

// ---- rotations ------------------------------------------------------------------------

Matrix3 RotationAboutAxis(const Point3& u, double sine, double cosine) {
    // Rodrigues' formula in matrix form. The axis must have unit length, and sine and cosine must
    // belong to the same angle, or the result is not a rotation.
    const double t = 1.0 - cosine;
    return Matrix3{t * u.x * u.x + cosine,     t * u.x * u.y - sine * u.z, t * u.x * u.z + sine * u.y,
                   t * u.x * u.y + sine * u.z, t * u.y * u.y + cosine,     t * u.y * u.z - sine * u.x,
                   t * u.x * u.z - sine * u.y, t * u.y * u.z + sine * u.x, t * u.z * u.z + cosine};
}

Matrix3 RotationAboutAxis(const Point3& unitAxis, double angle) {
    return RotationAboutAxis(unitAxis, std::sin(angle), std::cos(angle));
}

// Both vectors must have unit length, because the length of the cross product is used as the sine
// and the dot product as the cosine.
Matrix3 RotationBetween(const Point3& from, const Point3& to) {
    const Point3 axis = Cross(from, to);
    const double sine = std::sqrt(Dot(axis, axis));
    // Parallel vectors leave no axis to normalize. Opposite vectors also end here and get the
    // identity; RotationBetweenAny is the variant that turns them by a half-turn.
    if (sine < 1e-40) return IdentityMatrix3();
    return RotationAboutAxis(axis * (1.0 / sine), sine, Dot(from, to));
}

Matrix3 RotationBetweenAny(const Point3& from, const Point3& to) {
    const Point3 axis = Cross(from, to);
    const double sine = std::sqrt(Dot(axis, axis));
    if (sine >= 1e-40) return RotationAboutAxis(axis * (1.0 / sine), sine, Dot(from, to));
    if (Dot(from, to) > 0.0) return IdentityMatrix3();
    // Opposite vectors: any axis perpendicular to from will do, and a sine of 0 with a cosine of
    // -1 makes the half-turn.
    return RotationAboutAxis(Perpendicular(from), 0.0, -1.0);
}

// The differences of mirrored elements form a vector of length 2 sin, and the trace minus 1 is 2
// cos, so atan2 gives an angle from 0 to pi and the factor 2 cancels. A quarter-turn about z gives
// atan2(2, 0), which is pi / 2. Unlike an arccosine, this stays accurate near both ends of the
// range.
double RotationAngle(const Matrix3& r) {
    const Point3 v{r.m21 - r.m12, r.m02 - r.m20, r.m10 - r.m01};
    return std::atan2(std::sqrt(Dot(v, v)), r.m00 + r.m11 + r.m22 - 1.0);
}

Point3 RotationAxis(const Matrix3& r) {
    const Point3 v{r.m21 - r.m12, r.m02 - r.m20, r.m10 - r.m01};
    const double length = std::sqrt(Dot(v, v));
    // The vector is the axis times 2 sin, so its direction is usable except near no turn and near
    // a half-turn. The trace then tells these apart: it is close to 3 for the first and to -1 for
    // the second.
    if (length > 1e-12) return v * (1.0 / length);
    const double trace = r.m00 + r.m11 + r.m22;
    // Without a turn every axis is equally valid, so a fixed one is returned.
    if (trace > 1.0) return {0.0, 1.0, 0.0};
    // A half-turn: R = 2 a aᵀ − I, so the largest diagonal element gives a stable column.
    const double d[3] = {r.m00, r.m11, r.m22};
    const int k = static_cast<int>(std::max_element(d, d + 3) - d);
    Point3 a;
    Array3 m;
    ToArray(r, m);
    // Adding the identity leaves 2 a[k] a, a multiple of the axis. For the half-turn diag(-1, -1,
    // 1), k is 2 and the column (0, 0, 2) normalizes to (0, 0, 1). The sign of the axis is
    // arbitrary here, as both directions describe the same half-turn.
    for (int i = 0; i < 3; ++i) a.Component(i) = (m[i][k] + (i == k ? 1.0 : 0.0));
    NormalizePoint3(a, a);
    return a;
}

// ---- affine maps ----------------------------------------------------------------------

AffineMatrix3 AffineMatrix3::Identity() { return {IdentityMatrix3(), {}}; }

// The result applies b first and then this map: r (b.r p + b.t) + t.
AffineMatrix3 AffineMatrix3::Compose(const AffineMatrix3& b) const {
    return {MultiplyMatrix3(r, b.r), ApplyMatrix3(r, b.t) + t};
}

// Applies m after this map, so the translation is transformed too. In RightMultiplied, m acts
// before the map and the translation stays as it is.
AffineMatrix3 AffineMatrix3::LeftMultiplied(const Matrix3& m) const {
    return {MultiplyMatrix3(m, r), ApplyMatrix3(m, t)};
}

AffineMatrix3 AffineMatrix3::RightMultiplied(const Matrix3& m) const { return {MultiplyMatrix3(r, m), t}; }

Point3 AffineMatrix3::Apply(const Point3& p) const { return ApplyMatrix3(r, p) + t; }

// Solves q = r p + t for p, which gives the translation -inv t. The general inverse is used, so r
// may contain scale or shear but must not be singular.
AffineMatrix3 AffineMatrix3::Inverse() const {
    const Matrix3 inv = InverseMatrix3(r);
    return {inv, -ApplyMatrix3(inv, t)};
}

void AffineMatrix3::Invert() { *this = Inverse(); }

// Describes the map as a turn about a line plus a shift along it. The linear part must be a
// rotation, since RotationAngle and RotationAxis rely on that.
void AffineMatrix3::ScrewDecomposition(Point3& outAxis, double& outAngle, double& outAlong,
                                       Point3& outPoint) const {
    outAngle = RotationAngle(r);
    // Without a turn the formula for the point would divide by the tangent of zero. The motion is
    // then a pure shift along t, the point is the origin, and a zero shift gets a fixed axis.
    if (std::fabs(outAngle) < 1e-12) {
        double length = 0.0;
        NormalizePoint3(outAxis, t, &length);
        if (length == 0.0) outAxis = {0.0, 1.0, 0.0};
        outAlong = length;
        outPoint = {};
        return;
    }
    outAxis = RotationAxis(r);
    outAlong = Dot(t, outAxis);
    const Point3 p = t - outAlong * outAxis;
    // The point q on the axis satisfies q = R q + p, where p is the part of t across the axis. For
    // a quarter-turn about z with t = (2, 0, 3), the shift along the axis is 3, p is (2, 0, 0) and
    // the point is (1, 1, 0).
    outPoint = 0.5 * p + Cross(outAxis, p) * (1.0 / (2.0 * std::tan(outAngle / 2.0)));
}

// ---- vectors --------------------------------------------------------------------------

double MaxAbsComponent(const Point3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

double MaxAbsComponent(const Vector4& v) {
    return std::max({std::fabs(v.v[0]), std::fabs(v.v[1]), std::fabs(v.v[2]), std::fabs(v.v[3])});
}

// Rodrigues' formula applied to one vector without building a matrix; k must have unit length.
Point3 RotateAboutAxis(const Point3& v, const Point3& k, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return c * v + s * Cross(k, v) + (Dot(k, v) * (1.0 - c)) * k;
}

Point3 MoveAlongGreatCircle(const Point3& v, const Point3& w) {
    const double length = std::sqrt(Dot(w, w));
    // Zero length would make sin(length) / length a division of 0 by 0. The step expects a unit v
    // and a w perpendicular to it, whose length is the angle in radians; only then does the result
    // stay on the unit sphere.
    if (length == 0.0) return v;
    return std::cos(length) * v + (std::sin(length) / length) * w;
}

Vector4 MoveAlongGreatCircle(const Vector4& v, const Vector4& w) {
    double length2 = 0.0;
    for (double x : w.v) length2 += x * x;
    if (length2 == 0.0) return v;
    const double length = std::sqrt(length2);
    Vector4 r;
    for (int i = 0; i < 4; ++i) r.v[i] = std::cos(length) * v.v[i] + std::sin(length) / length * w.v[i];
    return r;
}

Point3 Perpendicular(const Point3& n, Point3* outSecond) {
    // For a unit n, if neither x nor y exceeds 0.5 in magnitude then z is at least about 0.707.
    // Either choice therefore has a length of at least 0.5 and can be normalized without loss of
    // accuracy.
    Point3 p =
        (std::fabs(n.x) > 0.5 || std::fabs(n.y) > 0.5) ? Point3{n.y, -n.x, 0.0} : Point3{0.0, n.z, -n.y};
    NormalizePoint3(p, p);
    // The order n, p, second is right-handed.
    if (outSecond != nullptr) NormalizePoint3(*outSecond, Cross(n, p));
    return p;
}

Point3 Lerp(const Point3& a, const Point3& b, double t) {
    // Measuring from the nearer end makes t = 0 give exactly a and t = 1 exactly b, which a + t *
    // (b - a) alone cannot promise after rounding.
    if (t <= 0.5) return a + t * (b - a);
    return b - (1.0 - t) * (b - a);
}

// ---- 4 x 4 ----------------------------------------------------------------------------

Matrix4x4 Matrix4x4::Identity() {
    // Sets only the diagonal and so relies on a default-constructed Matrix4x4 being zero. Apply
    // and Multiply need the same of their results, which they accumulate with +=.
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0;
    return r;
}

Vector4 Matrix4x4::Apply(const Vector4& v) const {
    Vector4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.v[i] += m[i][j] * v.v[j];
    return r;
}

Matrix4x4 Matrix4x4::Outer(const Vector4& a, const Vector4& b) {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a.v[i] * b.v[j];
    return r;
}

Matrix4x4 Matrix4x4::Multiply(const Matrix4x4& b) const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
}

/// Gauss-Jordan with partial pivoting on [A | B]; B (n columns) becomes A⁻¹ B.
/// Returns the determinant of A.
template <int Cols>
static double GaussJordan(double (&a)[4][4], double (&b)[4][Cols]) {
    double det = 1.0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // The largest element in the column becomes the pivot, which keeps the row factors at most
        // 1 below the diagonal and limits the growth of rounding errors.
        for (int i = col + 1; i < 4; ++i)
            if (std::fabs(a[i][col]) > std::fabs(a[pivot][col])) pivot = i;
        if (pivot != col) {
            std::swap(a[pivot], a[col]);
            std::swap(b[pivot], b[col]);
            // Each row swap reverses the sign of the determinant.
            det = -det;
        }
        const double p = a[col][col];
        det *= p;
        // A zero pivot after the search means that A is singular. Elimination stops here and
        // leaves b only partly reduced, so b is meaningful only when the returned determinant is
        // non-zero.
        if (p == 0.0) return 0.0;
        for (int j = 0; j < 4; ++j) a[col][j] /= p;
        for (int j = 0; j < Cols; ++j) b[col][j] /= p;
        for (int i = 0; i < 4; ++i) {
            if (i == col) continue;
            // Copied before the row update, because that update clears a[i][col] while the factor
            // is still needed for the remaining elements and for b.
            const double f = a[i][col];
            if (f == 0.0) continue;
            for (int j = 0; j < 4; ++j) a[i][j] -= f * a[col][j];
            for (int j = 0; j < Cols; ++j) b[i][j] -= f * b[col][j];
        }
    }
    return det;
}

double Matrix4x4::Determinant() const {
    double a[4][4];
    std::copy(&m[0][0], &m[0][0] + 16, &a[0][0]);
    // The elimination needs a right-hand side, so a single zero column is passed and ignored.
    double none[4][1] = {};
    return GaussJordan<1>(a, none);
}

Matrix4x4 Matrix4x4::Inverse() const {
    double a[4][4];
    std::copy(&m[0][0], &m[0][0] + 16, &a[0][0]);
    // Starting from the identity, the elimination turns r into the inverse. The determinant is
    // discarded, so the matrix must be known to be non-singular.
    Matrix4x4 r = Identity();
    (void)GaussJordan<4>(a, r.m);
    return r;
}

void Matrix4x4::Invert() { *this = Inverse(); }

Vector4 Matrix4x4::Solve(const Vector4& b) const {
    double a[4][4];
    std::copy(&m[0][0], &m[0][0] + 16, &a[0][0]);
    double x[4][1] = {{b.v[0]}, {b.v[1]}, {b.v[2]}, {b.v[3]}};
    (void)GaussJordan<1>(a, x);
    return {{x[0][0], x[1][0], x[2][0], x[3][0]}};
}

void Matrix4x4::Renormalize() { RenormalizeColumns<4>(m); }

void Matrix4x4::CompleteFrame(int given) {
    // The first given columns must already be orthonormal. A value of 4 leaves nothing to fill.
    // The signs of the new columns are not controlled, so the completed matrix can have
    // determinant 1 or -1.
    given = std::clamp(given, 1, 4);
    for (int col = given; col < 4; ++col) {
        // The standard basis vector least covered by the columns so far.
        double bestResidual[4] = {};
        double bestLength = -1.0;
        for (int e = 0; e < 4; ++e) {
            double r[4] = {};
            r[e] = 1.0;
            for (int c = 0; c < col; ++c) {
                // The dot product of basis vector e with column c is just the e-th element of that
                // column.
                const double dot = m[e][c];
                for (int i = 0; i < 4; ++i) r[i] -= dot * m[i][c];
            }
            double length = 0.0;
            for (double x : r) length += x * x;
            if (length > bestLength) {
                bestLength = length;
                std::copy(r, r + 4, bestResidual);
            }
        }
        // bestLength is a squared length. The four squared residuals add up to 4 - col, so the
        // best is at least 1/4 and the division is well conditioned.
        const double inv = 1.0 / std::sqrt(bestLength);
        for (int i = 0; i < 4; ++i) m[i][col] = bestResidual[i] * inv;
    }
}

Matrix4x4 Matrix4x4::RotationInPlane(const Vector4& a, const Vector4& b) {
    double c = 0.0;
    for (int i = 0; i < 4; ++i) c += a.v[i] * b.v[i];
    Vector4 w;
    double s2 = 0.0;
    for (int i = 0; i < 4; ++i) {
        // Removes the part of b along a. For unit a and b, c is the cosine of the angle between
        // them and the length of w is its sine.
        w.v[i] = b.v[i] - c * a.v[i];
        s2 += w.v[i] * w.v[i];
    }
    // The vectors are parallel and span no plane. Equal ones give the identity; opposite ones give
    // minus the identity, which in four dimensions is still a proper rotation and takes a to -a.
    if (s2 < 1e-30) {
        Matrix4x4 r = Identity();
        if (c < 0.0)
            for (int i = 0; i < 4; ++i) r.m[i][i] = -1.0;
        return r;
    }
    const double s = std::sqrt(s2);
    for (double& x : w.v) x /= s;
    // Identity outside the plane; in it, the rotation by the angle between a and b.
    Matrix4x4 r = Identity();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Applied to a, this gives c a + s w, which is b. Vectors perpendicular to both a and
            // w are left unchanged.
            r.m[i][j] +=
                s * (w.v[i] * a.v[j] - a.v[i] * w.v[j]) + (c - 1.0) * (a.v[i] * a.v[j] + w.v[i] * w.v[j]);
        }
    }
    return r;
}

// ---- shapes ---------------------------------------------------------------------------

void Parallelepiped::Faces(Point3 q[6][4]) const {
    // Faces come in opposite pairs with opposite winding. When e1, e2, e3 are right-handed, the
    // right-hand normal of every quad points into the body.
    const Point3 o = origin;
    const Point3 f = origin + e3;
    const Point3 faces[6][4] = {
        {o, o + e1, o + e1 + e2, o + e2},  // bottom (e1, e2)
        {f, f + e2, f + e1 + e2, f + e1},  // top, wound the other way
        {o, o + e2, o + e2 + e3, o + e3},  // (e2, e3)
        {o + e1, o + e1 + e3, o + e1 + e2 + e3, o + e1 + e2},
        {o, o + e3, o + e3 + e1, o + e1},  // (e3, e1)
        {o + e2, o + e2 + e1, o + e2 + e1 + e3, o + e2 + e3},
    };
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) q[i][j] = faces[i][j];
}

// Opposite faces are parallel, so three normals are enough: n[0] serves faces 0 and 1 of Faces,
// n[1] faces 2 and 3, and n[2] faces 4 and 5.
void Parallelepiped::FaceNormals(Point3 n[3]) const {
    NormalizePoint3(n[0], Cross(e1, e2));
    NormalizePoint3(n[1], Cross(e2, e3));
    NormalizePoint3(n[2], Cross(e3, e1));
}

// ---- clipping -------------------------------------------------------------------------

int ClipToHalfSpace(Point3* points, int count, const Point3& n, double d) {
    // Keeps the part of a convex polygon where n · p > d. A cut can add one vertex, so points must
    // have room for count + 1. Fewer than three remaining vertices count as empty and return 0
    // with the array untouched.
    if (count < 3) return 0;
    std::vector<Point3> out;
    out.reserve(static_cast<std::size_t>(count) + 1);
    for (int j = 0; j < count; ++j) {
        const Point3& prev = points[j == 0 ? count - 1 : j - 1];
        const Point3& cur = points[j];
        const double sp = Dot(n, prev) - d;
        const double sc = Dot(n, cur) - d;
        if ((sp > 0.0) != (sc > 0.0) && sp != sc) {
            // The signed distances give the crossing by proportion: sp = -1 and sc = 3 put it at t
            // = 0.25. A vertex exactly on the plane counts as outside but is emitted as a
            // crossing, twice if both its neighbours are inside.
            const double t = sp / (sp - sc);
            out.push_back(prev + t * (cur - prev));
        }
        if (sc > 0.0) out.push_back(cur);
    }
    if (out.size() < 3) return 0;
    std::copy(out.begin(), out.end(), points);
    return static_cast<int>(out.size());
}

int ClipToSlab(Point3* points, int count, const Point3& n, double d1, double d2) {
    count = ClipToHalfSpace(points, count, n, d1);
    // The upper limit n · p < d2 is the half-space of the negated normal and distance. With two
    // cuts, the array needs room for two more points.
    return ClipToHalfSpace(points, count, -n, -d2);
}

int ClipToBox(Point3* points, int count, const Point3& boxMin, const Point3& boxMax,
              const Point3* direction) {
    int first = 0;
    if (direction != nullptr) {
        const double a[3] = {std::fabs(direction->x), std::fabs(direction->y), std::fabs(direction->z)};
        // Starts with the axis after the dominant one, so the dominant axis is cut last. For (0,
        // 5, 1) the order is z, x, y. Up to six cuts follow, so points needs room for count + 6.
        first = (static_cast<int>(std::max_element(a, a + 3) - a) + 1) % 3;
    }
    for (int i = 0; i < 3 && count > 0; ++i) {
        const int axis = (first + i) % 3;
        Point3 n;
        n.Component(axis) = 1.0;
        count = ClipToSlab(points, count, n, boxMin.Component(axis), boxMax.Component(axis));
    }
    return count;
}

// ---- polynomials ----------------------------------------------------------------------

double EvaluatePolynomial(const double* c, int degree, double x, double* outErrorBound) {
    if (degree < 0) {
        if (outErrorBound) *outErrorBound = 0.0;
        return 0.0;
    }
    // DBL_MAX stands for infinity here, and only the sign of the leading term decides the result.
    // With leading coefficient -2, degree 3 and x = -DBL_MAX the two signs cancel and DBL_MAX is
    // returned.
    if (std::fabs(x) == DBL_MAX) {
        const double lead = c[degree];
        const bool negative = (lead < 0.0) != (x < 0.0 && degree % 2 == 1);
        if (outErrorBound) *outErrorBound = 0.0;
        return lead == 0.0 ? 0.0 : (negative ? -DBL_MAX : DBL_MAX);
    }
    double sum = c[degree];
    double bound = std::fabs(sum) * 0.5;
    // Horner's scheme, with c[i] the coefficient of x to the power i. For {1, 2, 3} at x = 2 the
    // sum goes 3, 8, 17.
    for (int i = degree - 1; i >= 0; --i) {
        sum = sum * x + c[i];
        bound = bound * std::fabs(x) + std::fabs(sum);
    }
    // Higham's running bound: the rounding of each step accumulates with the partial sums.
    if (outErrorBound) *outErrorBound = DBL_EPSILON * (2.0 * bound - std::fabs(sum));
    return sum;
}

int QuadraticRoots(double a, double b, double c, double outRoots[2]) {
    if (a == 0.0) {
        if (b == 0.0) return 0;
        outRoots[0] = -c / b;
        return 1;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    // The root of larger magnitude first, the other from the product of the roots: no
    // cancellation when b² dwarfs 4ac.
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    // Here b and c are both zero, and c / q would be 0 / 0.
    if (q == 0.0) {
        outRoots[0] = 0.0;
        outRoots[1] = 0.0;
        return 2;
    }
    outRoots[0] = q / a;
    outRoots[1] = c / q;
    // Roots are returned in ascending order, which PolynomialRoots relies on. For 1, -3, 2, q is 2
    // and the roots 2 and 1 are swapped. A double root is reported twice.
    if (outRoots[0] > outRoots[1]) std::swap(outRoots[0], outRoots[1]);
    return 2;
}

int QuadraticRootsRational(double a, double b, double c, double outNumerators[2], double outDenominators[2]) {
    if (a == 0.0) {
        if (b == 0.0) return 0;
        outNumerators[0] = -c;
        outDenominators[0] = b;
        return 1;
    }
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0) return 0;
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    // Same method as QuadraticRoots but without the divisions, so the caller can compare or reject
    // roots first. The pairs are not sorted: 1, -3, 2 gives 2/1 and then 2/2.
    outNumerators[0] = q;
    outDenominators[0] = a;
    outNumerators[1] = c;
    outDenominators[1] = q;
    return 2;
}

/// The root of the polynomial in [lo, hi], where its values at the ends differ in sign:
/// Newton steps, kept inside the shrinking bracket by bisection.
static double RefineRoot(const double* c, int degree, const double* dc, double lo, double hi, double flo) {
    double x = 0.5 * (lo + hi);
    for (int iteration = 0; iteration < 200; ++iteration) {
        const double f = EvaluatePolynomial(c, degree, x);
        if (f == 0.0) return x;
        // x replaces the end whose sign it shares, so the sign change stays between lo and hi.
        if ((f < 0.0) == (flo < 0.0)) {
            lo = x;
            flo = f;
        } else {
            hi = x;
        }
        const double df = EvaluatePolynomial(dc, degree - 1, x);
        double next = df != 0.0 ? x - f / df : 0.5 * (lo + hi);
        // Written as a negation so that a NaN step also falls back to bisection.
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - x) <= 1e-13 * std::max(std::fabs(next), 1e-300)) return next;
        x = next;
    }
    return x;
}

int PolynomialRoots(const double* c, int degree, double* outRoots) {
    while (degree > 0 && c[degree] == 0.0) --degree;
    // Constants, including the zero polynomial, report no roots.
    if (degree <= 0) return 0;
    if (degree == 1) {
        outRoots[0] = -c[0] / c[1];
        return 1;
    }
    if (degree == 2) return QuadraticRoots(c[2], c[1], c[0], outRoots);

    // The roots of the derivative split the line into monotonic pieces; each piece whose
    // ends differ in sign holds exactly one root.
    std::vector<double> derivative(static_cast<std::size_t>(degree));
    for (int i = 1; i <= degree; ++i) derivative[i - 1] = i * c[i];
    std::vector<double> critical(static_cast<std::size_t>(degree));
    // The recursion ends at a quadratic. Its roots come back in ascending order, so the pieces
    // built from them are in order too.
    const int criticalCount = PolynomialRoots(derivative.data(), degree - 1, critical.data());

    // Cauchy's bound: every root lies within 1 + max |c_i / c_n|.
    double bound = 0.0;
    for (int i = 0; i < degree; ++i) bound = std::max(bound, std::fabs(c[i] / c[degree]));
    bound += 1.0;

    std::vector<double> ends;
    ends.push_back(-bound);
    for (int i = 0; i < criticalCount; ++i) ends.push_back(std::clamp(critical[i], -bound, bound));
    ends.push_back(bound);

    int count = 0;
    for (std::size_t i = 0; i + 1 < ends.size(); ++i) {
        const double lo = ends[i], hi = ends[i + 1];
        const double flo = EvaluatePolynomial(c, degree, lo);
        const double fhi = EvaluatePolynomial(c, degree, hi);
        // A root at a critical point, such as a double root, has no sign change and is caught
        // here. For x³ - 3x + 2, the ends are -4, -1, 1, 4: the first piece yields -2 and the last
        // records 1 once. Comparing with the previous root prevents repeats.
        if (flo == 0.0) {
            if (count == 0 || outRoots[count - 1] != lo) outRoots[count++] = lo;
            continue;
        }
        // A zero at the right end is left for the next piece, where it is the left end, or for the
        // check after the loop. Empty pieces from repeated critical points are skipped as well.
        if (fhi == 0.0 || (flo < 0.0) == (fhi < 0.0) || !(hi > lo)) continue;
        outRoots[count++] = RefineRoot(c, degree, derivative.data(), lo, hi, flo);
    }
    const double flast = EvaluatePolynomial(c, degree, ends.back());
    if (flast == 0.0 && (count == 0 || outRoots[count - 1] != ends.back())) outRoots[count++] = ends.back();
    return count;
}

// Coefficients run from the constant term upward. A zero leading coefficient is accepted and
// lowers the degree.
int CubicRoots(const double c[4], double outRoots[3]) { return PolynomialRoots(c, 3, outRoots); }

// ---- printing -------------------------------------------------------------------------

std::ostream& operator<<(std::ostream& out, const Vector2& v) {
    return out << '<' << v.x << ',' << v.y << '>';
}

void PrintPoint3(std::ostream& out, const Point3& v) { out << '<' << v.x << ',' << v.y << ',' << v.z << '>'; }

std::ostream& operator<<(std::ostream& out, const Vector4& v) {
    return out << '<' << v.v[0] << ',' << v.v[1] << ',' << v.v[2] << ',' << v.v[3] << '>';
}

void PrintMatrix3(std::ostream& out, const Matrix3& m) {
    Array3 a;
    ToArray(m, a);
    for (auto& row : a) out << " <" << row[0] << ", " << row[1] << ", " << row[2] << ">\n";
}

// Prints one row per line, with the translation component after the semicolon.
void PrintAffineMatrix3(std::ostream& out, const AffineMatrix3& am) {
    Array3 a;
    ToArray(am.r, a);
    const double t[3] = {am.t.x, am.t.y, am.t.z};
    for (int i = 0; i < 3; ++i)
        out << " <" << a[i][0] << ", " << a[i][1] << ", " << a[i][2] << "; " << t[i] << ">\n";
}
