#pragma once

#include "foundation/Point3.h"

/// A 4x4 matrix of doubles stored row by row: m[i][j] is row i, column j (element 4i + j).
/// Points are row vectors (p · M), so row 3 holds the translation; in A · B, A acts first.
/// Angles are in degrees unless a rotation is given as a vector, whose length is radians.
/// Constructed without a value the elements are undefined: set it before reading.
class Matrix4 {
public:
    double m[4][4];

    Matrix4() = default;

    /// First element of the row-major storage of sixteen doubles.
    double* Data() { return &m[0][0]; }
    const double* Data() const { return &m[0][0]; }

    void SetZero();
    void SetIdentity();
    void SetScale(double sx, double sy, double sz);
    void SetTranslation(double tx, double ty, double tz);
    /// Identity with rows 0..2 set to the axes (not normalised) and row 3 to the origin.
    void SetFromAxes(const Point3& origin, const Point3& xAxis, const Point3& yAxis, const Point3& zAxis);

    void CopyFrom(const Matrix4& other);
    Matrix4& Assign(const Matrix4& other);
    Matrix4 AssignByValue(const Matrix4& other);
    /// Copies other and inverts it; a singular matrix is not reported (its content is then undefined).
    Matrix4& AssignInverse(const Matrix4& other);

    /// this = other × factor, element-wise over all sixteen elements.
    void SetScaled(const Matrix4& other, double factor);

    /// Inverts in place by Gauss-Jordan elimination with partial pivoting. Returns 0, or -1
    /// when a pivot is exactly 0 (the matrix is then left undefined).
    int Invert();

    /// Row 0, 1 or 2 as a point (first three elements); any other index gives (0, 0, 0).
    Point3 Row(int index) const;
    Point3 Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
    /// True when every element is within 1e-5 of the identity's (1e-5 itself included).
    bool IsIdentity() const;
    /// True only when all sixteen elements are exactly equal (NaN never equals).
    bool Equals(const Matrix4& other) const;
    /// Sum of squared differences of the upper-left 3x3 elements.
    double RotationDistanceSquared(const Matrix4& other) const;

    /// Rotation about the direction of v by |v| radians; identity when |v| < 1e-5.
    void SetRotationVector(const Point3& v);
    void SetRotationVectorScaled(const Point3& v, double factor);
    /// Rotation by degrees about an axis that is not normalised; the transpose of
    /// `SetRotationVector` for the same axis and angle.
    void SetAxisRotation(double degrees, const Point3& axis);
    /// Rotation from three angles in degrees applied in the order of an axis string,
    /// walked from its last letter to its first (null means "xyz": Rz · Ry · Rx).
    void SetEulerRotation(double xDegrees, double yDegrees, double zDegrees, const char* order);
    /// Reflection through the plane through point with unit normal.
    void SetReflection(const Point3& point, const Point3& normal);
    /// Rebuilds the rotation rows from rows 0 and 2 (row 1 = row 2 × row 0, row 2 = row 0 × row 1).
    void Orthonormalize();

    /// The angles in degrees for the orders "xyz" (also null), "xzy", "yxz", "zxy" and "zyx".
    /// Any other order is answered as "xyz"; use `FitEulerAngles` for those.
    void ToEulerAngles(double& outX, double& outY, double& outZ, const char* order) const;
    /// Refines angles in degrees by a pattern search until `SetEulerRotation` of them in the
    /// order reproduces this matrix's rotation within the tolerance; the inputs are the start.
    void FitEulerAngles(double& x, double& y, double& z, const char* order, double tolerance) const;

    /// Copies the matrix into one shared static buffer of sixteen floats and returns it:
    /// with upper3x3Only, m00 m01 m02 m10 .. m22 in the first nine places, otherwise all
    /// sixteen in storage order. The next call overwrites the buffer.
    const float* ToFloatArray(bool upper3x3Only) const;
};

/// result = matrix × factor, element-wise; returns result.
Matrix4& ScaleMatrix4(Matrix4& result, double factor, const Matrix4& matrix);
void AddMatrix4(Matrix4& result, const Matrix4& a, const Matrix4& b);
void SubtractMatrix4(Matrix4& result, const Matrix4& a, const Matrix4& b);
void NegateMatrix4(Matrix4& result, const Matrix4& a);
/// result = a · b (apply a, then b). Result may share storage with a or b.
void MultiplyMatrix4(Matrix4& result, const Matrix4& a, const Matrix4& b);
/// result = transpose of a. Result may share storage with a.
void TransposeMatrix4(Matrix4& result, const Matrix4& a);

/// The point as (x, y, z, 1) times the matrix, without division by a fourth coordinate.
void TransformPoint3(Point3& result, const Matrix4& matrix, const Point3& point);
/// The same with z = 0, giving x and y only.
void TransformPoint2(double& outX, double& outY, const Matrix4& matrix, double x, double y);
/// `TransformPoint3` for single-precision points; the sums are formed in doubles.
void TransformFloat3(Float3& result, const Matrix4& matrix, const Float3& point);
/// Applies the matrix to the point as a column vector, reading rows 0..2: for a pure
/// rotation this is the inverse of `TransformPoint3`.
void TransformPointAffine(Point3& result, const Point3& point, const Matrix4& matrix);
