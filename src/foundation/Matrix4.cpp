/*
 * Does the 4x4 matrix arithmetic: setters that overwrite the whole matrix, inversion, conversion
 * between rotations and Euler angles, products, and transforms of points. SetEulerRotation and
 * ToEulerAngles are a pair and have to agree on axis order and signs. Orders without a closed
 * formula go through FitEulerAngles, which rebuilds candidates with SetEulerRotation and compares
 * them by RotationDistanceSquared. The product and the transpose are formed apart from their
 * inputs, which lets a matrix be replaced in place.
 */
#include "foundation/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// Angles at the interfaces have always been converted with this value of pi; stored
// scenes hold angles recovered with it, so it must not be replaced by the exact value.
static constexpr double kPi = 3.1415927;
static constexpr double kDegreesToRadians = kPi / 180.0;
static constexpr double kRadiansToDegrees = 180.0 / kPi;

void Matrix4::SetZero() {
    for (auto& row : m)
        for (double& element : row)
            element = 0.0;
}

void Matrix4::SetIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void Matrix4::SetScale(double sx, double sy, double sz) {
    SetIdentity();
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = sz;
}

void Matrix4::SetTranslation(double tx, double ty, double tz) {
    SetIdentity();
    m[3][0] = tx;
    m[3][1] = ty;
    m[3][2] = tz;
}

void Matrix4::SetFromAxes(const Point3& origin, const Point3& xAxis, const Point3& yAxis, const Point3& zAxis) {
    SetIdentity();
    // The pointer order is the row order: the origin comes last and lands in row 3.
    const Point3* rows[4] = {&xAxis, &yAxis, &zAxis, &origin};
    for (int i = 0; i < 4; ++i) {
        m[i][0] = rows[i]->x;
        m[i][1] = rows[i]->y;
        m[i][2] = rows[i]->z;
    }
}

void Matrix4::CopyFrom(const Matrix4& other) {
    std::memmove(m, other.m, sizeof(m));
}

Matrix4& Matrix4::Assign(const Matrix4& other) {
    CopyFrom(other);
    return *this;
}

Matrix4 Matrix4::AssignByValue(const Matrix4& other) {
    CopyFrom(other);
    return *this;
}

Matrix4& Matrix4::AssignInverse(const Matrix4& other) {
    CopyFrom(other);
    (void)Invert();
    return *this;
}

// Element [3][3] is scaled too: the identity times 2 has 2 in that corner, while SetScale(2, 2, 2)
// leaves 1 there.
void Matrix4::SetScaled(const Matrix4& other, double factor) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = other.m[i][j] * factor;
}

int Matrix4::Invert() {
    // The elimination runs on a copy. Its row steps are repeated on this matrix, which starts as
    // the identity and is the inverse once the copy has been reduced to the identity.
    Matrix4 work = *this;
    SetIdentity();
    for (int k = 0; k < 4; ++k) {
        // The largest element of the column at or below the diagonal becomes the pivot, which
        // keeps rounding errors small. With column 0 holding 0, 2, 1, 0, row 1 is moved up.
        int pivotRow = k;
        double pivotMagnitude = std::fabs(work.m[k][k]);
        for (int r = k + 1; r < 4; ++r) {
            // Strictly greater: on equal magnitudes the upper row stays the pivot.
            if (std::fabs(work.m[r][k]) > pivotMagnitude) {
                pivotMagnitude = std::fabs(work.m[r][k]);
                pivotRow = r;
            }
        }
        // A tiny pivot still passes. On -1 the old content is already gone, replaced by
        // half-finished rows.
        if (pivotMagnitude == 0.0)
            return -1;
        if (pivotRow != k) {
            for (int j = 0; j < 4; ++j) {
                std::swap(work.m[k][j], work.m[pivotRow][j]);
                std::swap(m[k][j], m[pivotRow][j]);
            }
        }
        const double reciprocal = 1.0 / work.m[k][k];
        for (int j = 0; j < 4; ++j) {
            work.m[k][j] *= reciprocal;
            m[k][j] *= reciprocal;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == k)
                continue;
            // Kept apart because the loop clears work.m[r][k] on its way. Rows above the pivot are
            // cleared as well, so no back substitution follows.
            const double factor = work.m[r][k];
            for (int j = 0; j < 4; ++j) {
                work.m[r][j] -= factor * work.m[k][j];
                m[r][j] -= factor * m[k][j];
            }
        }
    }
    return 0;
}

Point3 Matrix4::Row(int index) const {
    if (index < 0 || index > 2)
        return {0.0, 0.0, 0.0};
    return {m[index][0], m[index][1], m[index][2]};
}

bool Matrix4::IsIdentity() const {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const double expected = i == j ? 1.0 : 0.0;
            // Written as a negated comparison so that NaN fails the test.
            if (!(std::fabs(m[i][j] - expected) <= 1e-5))
                return false;
        }
    }
    return true;
}

bool Matrix4::Equals(const Matrix4& other) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(m[i][j] == other.m[i][j]))
                return false;
    return true;
}

double Matrix4::RotationDistanceSquared(const Matrix4& other) const {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double d = m[i][j] - other.m[i][j];
            sum += d * d;
        }
    }
    return sum;
}

void Matrix4::SetRotationVector(const Point3& v) {
    SetIdentity();
    Point3 axis;
    double angle = 0.0;
    NormalizePoint3(axis, v, &angle);
    // Near zero length the direction says nothing, so the identity set above is kept.
    if (angle < 1e-5)
        return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    // Rodrigues' formula laid out for row vectors. With v = (0, 0, pi/2), c is 0 and s is 1, so
    // m[0][1] is 1 and m[1][0] is -1: the point (1, 0, 0) goes to (0, 1, 0).
    m[0][0] = t * x * x + c;
    m[0][1] = t * x * y + s * z;
    m[0][2] = t * x * z - s * y;
    m[1][0] = t * x * y - s * z;
    m[1][1] = t * y * y + c;
    m[1][2] = t * y * z + s * x;
    m[2][0] = t * x * z + s * y;
    m[2][1] = t * y * z - s * x;
    m[2][2] = t * z * z + c;
}

void Matrix4::SetRotationVectorScaled(const Point3& v, double factor) {
    SetRotationVector(v * factor);
}

void Matrix4::SetAxisRotation(double degrees, const Point3& axis) {
    SetIdentity();
    const double theta = degrees * 0.01745329278;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double t = 1.0 - c;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    // The axis enters at the length given: a unit axis gives a rotation, a zero axis leaves c
    // times the identity in the upper part.
    m[0][0] = x * x * t + c;
    m[0][1] = x * y * t - z * s;
    m[0][2] = x * z * t + y * s;
    m[1][0] = x * y * t + z * s;
    m[1][1] = y * y * t + c;
    m[1][2] = y * z * t - x * s;
    m[2][0] = x * z * t - y * s;
    m[2][1] = y * z * t + x * s;
    m[2][2] = z * z * t + c;
}

// Multiplies the upper 3x3 part on the right by a rotation about one axis (0 x, 1 y, 2 z).
static void MultiplyByAxisRotation(Matrix4& matrix, int axis, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    Matrix4 rotation;
    rotation.SetIdentity();
    // For axis 1, a is 2 and b is 0, so s lands in [2][0] and -s in [0][2].
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    // About x: rows (1,0,0), (0,c,s), (0,-s,c); y and z follow by cycling the axes.
    rotation.m[a][a] = c;
    rotation.m[a][b] = s;
    rotation.m[b][a] = -s;
    rotation.m[b][b] = c;
    MultiplyMatrix4(matrix, matrix, rotation);
}

void Matrix4::SetEulerRotation(double xDegrees, double yDegrees, double zDegrees, const char* order) {
    SetIdentity();
    if (!order)
        order = "xyz";
    const double radians[3] = {xDegrees * kDegreesToRadians, yDegrees * kDegreesToRadians,
                               zDegrees * kDegreesToRadians};
    // New factors go on the right: "xyz" multiplies by z, then y, then x, so a point is turned
    // about z first. Reading i - 1 keeps the unsigned index from wrapping; an empty string leaves
    // the identity.
    for (size_t i = std::strlen(order); i > 0; --i) {
        int axis = -1;
        switch (order[i - 1]) {
        case 'x':
        case 'X':
            axis = 0;
            break;
        case 'y':
        case 'Y':
            axis = 1;
            break;
        case 'z':
        case 'Z':
            axis = 2;
            break;
        default:
            break;
        }
        // An unknown letter ends the walk: turns to its right have been applied, those to its left
        // are dropped. "x?z" gives the turn about z alone.
        if (axis < 0)
            return;
        MultiplyByAxisRotation(*this, axis, radians[axis]);
    }
}

void Matrix4::SetReflection(const Point3& point, const Point3& normal) {
    SetIdentity();
    // The upper part is I - 2nn^T, and the offset below brings the plane back to its place. For
    // the plane z = 5 with normal (0, 0, 1), [2][2] is -1 and [3][2] is 10, so z = 7 goes to 3.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * normal.Component(i) * normal.Component(j);
    const double offset = 2.0 * Dot(normal, point);
    m[3][0] = offset * normal.x;
    m[3][1] = offset * normal.y;
    m[3][2] = offset * normal.z;
}

void Matrix4::Orthonormalize() {
    // Row 0 keeps its direction. The old row 1 is not read, so a mirrored matrix comes out
    // unmirrored. The translation stays as it was.
    Point3 row0 = Row(0);
    Point3 row2 = Row(2);
    NormalizePoint3(row0, row0);
    NormalizePoint3(row2, row2);
    const Point3 row1 = Cross(row2, row0);
    row2 = Cross(row0, row1);
    const Point3* rows[3] = {&row0, &row1, &row2};
    for (int i = 0; i < 3; ++i) {
        m[i][0] = rows[i]->x;
        m[i][1] = rows[i]->y;
        m[i][2] = rows[i]->z;
    }
    m[3][3] = 1.0;
}

// Rounding can push a sine to 1.0000000002, for which asin gives NaN; clamped, it gives a quarter
// turn.
static double ClampedAsin(double value) {
    return std::asin(std::clamp(value, -1.0, 1.0));
}

// Compares three characters, case included: "XYZ" does not match "xyz" here, though
// SetEulerRotation takes both, and so goes to the search.
static bool OrderIs(const char* order, const char* name) {
    return std::strncmp(order, name, 3) == 0;
}

void Matrix4::ToEulerAngles(double& outX, double& outY, double& outZ, const char* order) const {
    // Below this cosine of the middle angle the other two axes coincide (gimbal lock):
    // one of them is set to 0 and the other takes the whole turn.
    constexpr double kGimbal = 0.001;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (!order || OrderIs(order, "xyz")) {
        // For this order SetEulerRotation builds a matrix whose row 2 is (sin y, -cos y sin x, cos
        // y cos x). A 0.5 at [2][0] gives y = 30 degrees. After asin the cosine of y is not
        // negative, so it cancels in the atan2 ratios. The branches below read their own products
        // the same way.
        y = ClampedAsin(m[2][0]);
        if (std::fabs(std::cos(y)) < kGimbal) {
            x = 0.0;
            z = std::atan2(m[0][1], m[1][1]);
        } else {
            x = std::atan2(-m[2][1], m[2][2]);
            z = std::atan2(-m[1][0], m[0][0]);
        }
    } else if (OrderIs(order, "xzy")) {
        z = ClampedAsin(-m[1][0]);
        if (std::fabs(std::cos(z)) < kGimbal) {
            y = 0.0;
            // Here [0][2] and [0][1] are sin x and cos x times sin z, which is near 1 or -1;
            // dividing restores the signs atan2 needs.
            x = std::atan2(m[0][2] / std::sin(z), m[0][1] / std::sin(z));
        } else {
            x = std::atan2(m[1][2], m[1][1]);
            y = std::atan2(m[2][0], m[0][0]);
        }
    } else if (OrderIs(order, "yxz")) {
        x = ClampedAsin(-m[2][1]);
        if (std::fabs(std::cos(x)) < kGimbal) {
            z = 0.0;
            y = std::atan2(-m[0][2], m[0][0]);
        } else {
            y = std::atan2(m[2][0], m[2][2]);
            z = std::atan2(m[0][1], m[1][1]);
        }
    } else if (OrderIs(order, "zxy")) {
        x = ClampedAsin(m[1][2]);
        if (std::fabs(std::cos(x)) < kGimbal) {
            z = 0.0;
            y = std::atan2(m[2][0], m[0][0]);
        } else {
            y = std::atan2(-m[0][2], m[2][2]);
            z = std::atan2(-m[1][0], m[1][1]);
        }
    } else if (OrderIs(order, "zyx")) {
        y = ClampedAsin(-m[0][2]);
        if (std::fabs(std::cos(y)) < kGimbal) {
            z = 0.0;
            x = std::atan2(m[1][0] / std::sin(y), m[2][0] / std::sin(y));
        } else {
            x = std::atan2(m[1][2], m[2][2]);
            z = std::atan2(m[0][1], m[0][0]);
        }
    } else {
        // No closed form for this order: search from zero so that the angles still
        // rebuild the matrix through SetEulerRotation in the same order.
        outX = outY = outZ = 0.0;
        FitEulerAngles(outX, outY, outZ, order, 1e-12);
        // The search already works in degrees, so the conversion below must be skipped.
        return;
    }
    outX = x * kRadiansToDegrees;
    outY = y * kRadiansToDegrees;
    outZ = z * kRadiansToDegrees;
}

void Matrix4::FitEulerAngles(double& x, double& y, double& z, const char* order, double tolerance) const {
    // Squared element distance between this rotation and the one rebuilt from three angles;
    // tolerance is in the same squared unit.
    auto error = [&](double ax, double ay, double az) {
        Matrix4 candidate;
        candidate.SetEulerRotation(ax, ay, az, order);
        return RotationDistanceSquared(candidate);
    };
    double current = error(x, y, z);
    // A length in degrees like the angles; nineteen halvings take it below the limit of 1e-5.
    double step = kPi;
    for (int iteration = 0; iteration < 1000; ++iteration) {
        const double candidates[6][3] = {{x + step, y, z}, {x - step, y, z}, {x, y + step, z},
                                         {x, y - step, z}, {x, y, z + step}, {x, y, z - step}};
        int best = -1;
        double bestError = current;
        for (int i = 0; i < 6; ++i) {
            const double e = error(candidates[i][0], candidates[i][1], candidates[i][2]);
            if (e < bestError) {
                bestError = e;
                best = i;
            }
        }
        // No neighbour is better, so look closer around the same point; after a gain the step
        // keeps its length. A move needs a strictly smaller error, so a NaN in the matrix leaves
        // the angles as they came.
        if (best < 0) {
            step *= 0.5;
        } else {
            x = candidates[best][0];
            y = candidates[best][1];
            z = candidates[best][2];
        }
        current = bestError;
        // The search may also end by step length or round count, so the tolerance is not
        // guaranteed on return.
        if (current < tolerance || step < 1e-5)
            break;
    }
}

const float* Matrix4::ToFloatArray(bool upper3x3Only) const {
    // Shared with the one thread that draws; the caller uploads it before the next call.
    static float buffer[16];
    if (upper3x3Only) {
        int k = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                buffer[k++] = static_cast<float>(m[i][j]);
        // The last seven places still hold what an earlier call left there.
        return buffer;
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            buffer[4 * i + j] = static_cast<float>(m[i][j]);
    return buffer;
}

Matrix4& ScaleMatrix4(Matrix4& result, double factor, const Matrix4& matrix) {
    result.SetScaled(matrix, factor);
    return result;
}

void AddMatrix4(Matrix4& result, const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result.m[i][j] = a.m[i][j] + b.m[i][j];
}

void SubtractMatrix4(Matrix4& result, const Matrix4& a, const Matrix4& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result.m[i][j] = a.m[i][j] - b.m[i][j];
}

void NegateMatrix4(Matrix4& result, const Matrix4& a) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result.m[i][j] = -a.m[i][j];
}

void MultiplyMatrix4(Matrix4& result, const Matrix4& a, const Matrix4& b) {
    // Formed in a local so that result may share storage with either factor.
    Matrix4 product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            product.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
        }
    }
    result = product;
}

void TransposeMatrix4(Matrix4& result, const Matrix4& a) {
    Matrix4 transposed;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            transposed.m[i][j] = a.m[j][i];
    // Built apart because writing [0][1] in place would destroy the value that [1][0] still needs.
    result = transposed;
}

void TransformPoint3(Point3& result, const Matrix4& matrix, const Point3& point) {
    const auto& m = matrix.m;
    const double x = point.x;
    const double y = point.y;
    const double z = point.z;
    // Column 3 is not read. With translation (5, 0, 0) over an identity, (1, 2, 3) goes to (6, 2,
    // 3).
    result = {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
              x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
}

void TransformPoint2(double& outX, double& outY, const Matrix4& matrix, double x, double y) {
    const auto& m = matrix.m;
    const double rx = x * m[0][0] + y * m[1][0] + m[3][0];
    const double ry = x * m[0][1] + y * m[1][1] + m[3][1];
    outX = rx;
    outY = ry;
}

void TransformFloat3(Float3& result, const Matrix4& matrix, const Float3& point) {
    Point3 transformed;
    TransformPoint3(transformed, matrix, {point.x, point.y, point.z});
    result = {static_cast<float>(transformed.x), static_cast<float>(transformed.y),
              static_cast<float>(transformed.z)};
}

void TransformPointAffine(Point3& result, const Point3& point, const Matrix4& matrix) {
    const auto& m = matrix.m;
    const double x = point.x;
    const double y = point.y;
    const double z = point.z;
    // The added terms come from column 3, which SetTranslation leaves at 0; a translation in row 3
    // takes no part.
    result = {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3], m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
              m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]};
}
