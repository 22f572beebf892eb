#pragma once

#include "foundation/Point3.h"
#include "geometry2d/GeometryHelpers.h"

#include <iosfwd>

// A small kit of 2-, 3- and 4-dimensional linear algebra, rotations, polygon clipping and
// polynomial roots. Unlike `Matrix4` (row vectors), everything here uses column vectors:
// M maps v to M·v, and a rotation turns vectors counter-clockwise about its axis. Matrices
// are stored row by row. `Matrix3` is the 3x3 record of geometry2d, which follows the same
// convention. The inverses do not test for singular matrices: callers pass invertible ones.

struct Vector2 {
    double x = 0.0;
    double y = 0.0;
};

struct Matrix2 {
    double m[2][2] = {{0.0, 0.0}, {0.0, 0.0}};

    Matrix2 Inverse() const;
    void Invert();
    /// x with M·x = b.
    Vector2 Solve(const Vector2& b) const;
};

struct Vector4 {
    double v[4] = {0.0, 0.0, 0.0, 0.0};
};

struct Matrix4x4 {
    double m[4][4] = {};

    static Matrix4x4 Identity();
    Vector4 Apply(const Vector4& v) const;
    /// The outer product a·bᵀ.
    static Matrix4x4 Outer(const Vector4& a, const Vector4& b);
    /// this·b.
    Matrix4x4 Multiply(const Matrix4x4& b) const;
    double Determinant() const;
    Matrix4x4 Inverse() const;
    void Invert();
    Vector4 Solve(const Vector4& b) const;
    /// One step towards orthonormal columns (see `RenormalizeMatrix3`).
    void Renormalize();
    /// Fills columns given..3 so that the four columns are orthonormal; columns 0..given-1
    /// must already be orthonormal (given from 1 to 3).
    void CompleteFrame(int given);
    /// The rotation in the plane of unit vectors a and b that turns a onto b (identity
    /// when they coincide, minus the identity when they are opposite).
    static Matrix4x4 RotationInPlane(const Vector4& a, const Vector4& b);
};

/// p -> R·p + t.
struct AffineMatrix3 {
    Matrix3 r;
    Point3 t;

    static AffineMatrix3 Identity();
    /// this ∘ b: first b, then this.
    AffineMatrix3 Compose(const AffineMatrix3& b) const;
    /// M·this (R = M·R, t = M·t).
    AffineMatrix3 LeftMultiplied(const Matrix3& m) const;
    /// this·M (R = R·M, t unchanged).
    AffineMatrix3 RightMultiplied(const Matrix3& m) const;
    Point3 Apply(const Point3& p) const;
    /// (R⁻¹, −R⁻¹·t).
    AffineMatrix3 Inverse() const;
    void Invert();

    /// A rigid map as a screw: rotation by outAngle about the unit outAxis through
    /// outPoint, then outAlong along the axis. A pure translation gives the axis along it.
    void ScrewDecomposition(Point3& outAxis, double& outAngle, double& outAlong, Point3& outPoint) const;
};

struct Parallelepiped {
    Point3 origin;
    Point3 e1, e2, e3;

    /// The six faces as quads (four corners each), opposite faces wound oppositely.
    void Faces(Point3 outQuads[6][4]) const;
    /// Unit normals of e1 × e2, e2 × e3, e3 × e1.
    void FaceNormals(Point3 outNormals[3]) const;
};

// 3x3 matrices.
Matrix3 IdentityMatrix3();
Matrix3 MultiplyMatrix3(const Matrix3& a, const Matrix3& b);
/// a·bᵀ.
Matrix3 MultiplyTransposedMatrix3(const Matrix3& a, const Matrix3& b);
/// aᵀ·b.
Matrix3 TransposedMultiplyMatrix3(const Matrix3& a, const Matrix3& b);
Point3 ApplyMatrix3(const Matrix3& m, const Point3& v);
double SumOfSquares(const Matrix3& m);
double Determinant(const Matrix3& m);
Matrix3 InverseMatrix3(const Matrix3& m);
/// Inverse of a symmetric matrix read from its lower triangle.
Matrix3 InverseSymmetric(const Matrix3& m);
/// Inverse of a symmetric positive-definite matrix by an LDLᵀ factorisation of its upper
/// triangle.
Matrix3 InversePositiveDefinite(const Matrix3& m);
/// As `InversePositiveDefinite`, with every pivot at least 1e-5 x the trace, so a nearly
/// singular matrix still gives a finite inverse.
Matrix3 InversePositiveDefiniteRegularized(const Matrix3& m);
Point3 SolveMatrix3(const Matrix3& m, const Point3& b);
/// One step towards orthonormal columns: each column scaled by 1 − (|c|² − 1)/2, then
/// each corrected by half its dot product with every other (scaled) column.
void RenormalizeMatrix3(Matrix3& m);

// Rotations.
/// Rotation by angle radians about a unit axis (counter-clockwise seen from the tip).
Matrix3 RotationAboutAxis(const Point3& unitAxis, double angle);
Matrix3 RotationAboutAxis(const Point3& unitAxis, double sine, double cosine);
/// The rotation turning unit direction `from` onto unit direction `to` about their common
/// normal; identity when they are parallel (also when opposite).
Matrix3 RotationBetween(const Point3& from, const Point3& to);
/// As `RotationBetween`, but opposite directions give a half-turn about a perpendicular.
Matrix3 RotationBetweenAny(const Point3& from, const Point3& to);
/// atan2(|(m21 − m12, m02 − m20, m10 − m01)|, trace − 1), in radians.
double RotationAngle(const Matrix3& r);
/// The unit axis of a rotation; (0, 1, 0) for the identity.
Point3 RotationAxis(const Matrix3& r);

// Vectors.
double MaxAbsComponent(const Point3& v);
double MaxAbsComponent(const Vector4& v);
/// v turned by angle radians about the unit axis (Rodrigues' formula).
Point3 RotateAboutAxis(const Point3& v, const Point3& unitAxis, double angle);
/// The unit vector v moved along a great circle by the tangent w:
/// cos(|w|)·v + sin(|w|)·w/|w|; v itself when w is zero.
Point3 MoveAlongGreatCircle(const Point3& v, const Point3& w);
Vector4 MoveAlongGreatCircle(const Vector4& v, const Vector4& w);
/// A unit vector perpendicular to the unit vector n; outSecond (when given) gets n × p,
/// normalised.
Point3 Perpendicular(const Point3& n, Point3* outSecond = nullptr);
/// a + t (b − a), computed from the nearer end so that t = 1 gives b exactly.
Point3 Lerp(const Point3& a, const Point3& b, double t);

// Clipping polygons in place; points needs room for the vertices a clip adds (one per
// plane for a convex polygon). Each returns the remaining count, 0 below 3 vertices.
/// Keeps the part with n·p > d.
int ClipToHalfSpace(Point3* points, int count, const Point3& n, double d);
/// Keeps the part with d1 < n·p < d2.
int ClipToSlab(Point3* points, int count, const Point3& n, double d1, double d2);
/// Keeps the part inside the box, axis by axis: x, y, z, or, when a direction is given,
/// starting from the axis after its largest component.
int ClipToBox(Point3* points, int count, const Point3& boxMin, const Point3& boxMax,
              const Point3* direction = nullptr);

// Polynomials: coefficients c[0] + c[1] x + ... + c[degree] x^degree.
/// Horner's rule; outErrorBound (when given) gets a running bound of the partial sums'
/// rounding. x = ±DBL_MAX gives ±DBL_MAX by the leading sign and the degree's parity.
double EvaluatePolynomial(const double* c, int degree, double x, double* outErrorBound = nullptr);
/// Real roots of a x² + b x + c, sorted; the count (0, 1 or 2).
int QuadraticRoots(double a, double b, double c, double outRoots[2]);
/// The roots as numerator / denominator pairs (no division); the count.
int QuadraticRootsRational(double a, double b, double c, double outNumerators[2], double outDenominators[2]);
/// Real roots of a polynomial of any degree (leading zero coefficients dropped), sorted
/// and refined to a relative 1e-13; outRoots needs room for degree roots.
int PolynomialRoots(const double* c, int degree, double* outRoots);
int CubicRoots(const double c[4], double outRoots[3]);

// Printing to a text stream.
std::ostream& operator<<(std::ostream& out, const Vector2& v);
/// "<x,y,z>" (a function, not an operator, to leave `Point3`'s printing to its owner).
void PrintPoint3(std::ostream& out, const Point3& v);
std::ostream& operator<<(std::ostream& out, const Vector4& v);
void PrintMatrix3(std::ostream& out, const Matrix3& m);
void PrintAffineMatrix3(std::ostream& out, const AffineMatrix3& a);
