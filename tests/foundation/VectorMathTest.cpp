/*
 * Checks the Matrix4, Point3 and Quaternion arithmetic against hand-worked numbers, a separate
 * rotation formula and identities such as a matrix times its inverse. Points are mostly treated as
 * row vectors multiplied from the left, with the translation in row 3, so the left factor of a
 * product acts first. Small helpers build matrices and compare results within a tolerance. That
 * tolerance ranges from zero for exact cases to 1e-4 near gimbal lock, according to how much the
 * tested routine rounds.
 */
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"
#include "foundation/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

// --- Independent helpers: written from the textbook, not from the code under test ------

static double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// Right-handed rotation of v about a unit axis k (Rodrigues' formula).
static Point3 Rotate(const Point3& v, const Point3& k, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // The cross product k × v. For v = (1,0,0) and k = (0,0,1) it is (0,1,0), so a quarter turn
    // takes x onto y.
    const Point3 kxv = {k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const double kv = k.x * v.x + k.y * v.y + k.z * v.z;
    // The part of v along k is unchanged by the turn and the rest swings towards k × v. This holds
    // only when k has length 1; the function does not normalise it.
    return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
            v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

// The row vector v turned about the axes of an order string, the last letter first.
static Point3 RotateByOrder(Point3 v, const std::string& order, const double degrees[3]) {
    // For "xyz" the turns are made about z, then y, then x, each about a fixed axis.
    for (auto letter = order.rbegin(); letter != order.rend(); ++letter) {
        // The order must hold only lower-case x, y and z, giving 0, 1 or 2. The same index picks
        // the angle, because the angles are stored as x, y, z whatever the order of the letters.
        const int axis = *letter - 'x';
        Point3 k = {0, 0, 0};
        k.Component(axis) = 1.0;
        v = Rotate(v, k, Radians(degrees[axis]));
    }
    return v;
}

// Uses the 3x3 part alone: the translation row and the last column are ignored, which suits
// rotations.
static Point3 RowTimes(const Point3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0], p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2]};
}

// A tolerance of 0.0 demands equal values. A NaN in either point fails, since no comparison with
// it holds.
static void ExpectPointNear(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

static void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, double tolerance) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE("element " + std::to_string(i) + std::to_string(j));
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance);
        }
    }
}

static Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// Fills the matrix row by row: value number 7, counted from zero, lands in row 1, column 3.
// Callers must pass sixteen values; fewer leave elements unset and more would write past the last
// row.
static Matrix4 FromRows(std::initializer_list<double> values) {
    Matrix4 m;
    int k = 0;
    for (double v : values) {
        m.m[k / 4][k % 4] = v;
        ++k;
    }
    return m;
}

// The rotation uses pi as 3.1415927; against the exact value that moves an element by
// less than 1e-7 for angles up to 180 degrees, so 1e-6 is a safe bound.
constexpr double kAngleTolerance = 1e-6;

// --- Points -----------------------------------------------------------------------------

TEST(NormalizePoint3, Table) {
    struct Case {
        const char* name;
        Point3 in;
        Point3 unit;
        double length;
    };
    const Case kCases[] = {
        {"zero stays zero", {0, 0, 0}, {0, 0, 0}, 0.0},
        {"3-4-5", {3, 4, 0}, {0.6, 0.8, 0}, 5.0},
        {"negative axis", {0, 0, -2}, {0, 0, -1}, 2.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Point3 out;
        // Starts at a value no length can have, so a call that fails to store the length shows up,
        // above all in the zero row.
        double length = -1;
        NormalizePoint3(out, c.in, &length);
        ExpectPointNear(out, c.unit, 1e-15);
        EXPECT_DOUBLE_EQ(length, c.length);
        Point3 inPlace = c.in;
        // The output is also the input here, and the length argument is left out. The components
        // must all be divided by the length of the original vector, not of a half-updated one.
        NormalizePoint3(inPlace, inPlace);
        ExpectPointNear(inPlace, c.unit, 1e-15);
    }
}

TEST(Point3Compare, EqualsToleranceAndDistance) {
    const Point3 a = {1, 2, 3};
    // A gap of 9e-7 in one coordinate still counts as equal; the gap of 1e-6 on the next line does
    // not.
    EXPECT_TRUE(a.Equals({1 + 9e-7, 2, 3}));
    EXPECT_FALSE(a.Equals({1, 2, 3 + 1e-6}));
    // NaN compares false with everything, so the test for a difference has to come out true for
    // it.
    EXPECT_TRUE(a.DiffersFrom({1, 2, std::numeric_limits<double>::quiet_NaN()}));
    // 4 + 9 + 36 = 49, whose root is 7.
    EXPECT_DOUBLE_EQ(Point3::Distance({0, 0, 0}, {2, 3, 6}), 7.0);
    EXPECT_EQ(Point3::Distance(a, a), 0.0);
}

// --- Euler angles ---------------------------------------------------------------------

struct EulerCase {
    const char* order;
    double angles[3];
};

// Angles inside the range the closed forms return (middle angle within ±90, others ±180).
const EulerCase kEulerCases[] = {
    {"xyz", {10, 20, 30}},  {"xzy", {10, 20, 30}},   {"yxz", {10, 20, 30}},   {"zxy", {10, 20, 30}},
    {"zyx", {10, 20, 30}},  {"xyz", {-120, 45, 170}}, {"xzy", {150, -60, -35}}, {"yxz", {-80, 75, 100}},
    {"zxy", {25, -85, -160}}, {"zyx", {178, -30, -90}},
};

TEST(EulerRotation, BuildAgreesWithAxisRotationsAppliedLastLetterFirst) {
    // A linear map is fixed by what it does to the three unit vectors, each of which picks out one
    // row of the 3x3 part.
    const Point3 basis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const EulerCase& c : kEulerCases) {
        SCOPED_TRACE(c.order);
        Matrix4 m;
        m.SetEulerRotation(c.angles[0], c.angles[1], c.angles[2], c.order);
        for (const Point3& p : basis)
            ExpectPointNear(RowTimes(p, m), RotateByOrder(p, c.order, c.angles), kAngleTolerance);
        EXPECT_EQ(m.m[3][3], 1.0);
        EXPECT_EQ(m.m[3][0], 0.0);
        EXPECT_EQ(m.m[0][3], 0.0);
    }
}

// The same rotation can be written with different angles, so equal angles can be expected only
// while the middle one stays within 90 degrees. The middle one belongs to the middle letter: for
// "xzy" with {150, -60, -35} it is z, -35.
TEST(EulerRotation, ExtractRoundTripsForTheFiveOrders) {
    for (const EulerCase& c : kEulerCases) {
        SCOPED_TRACE(c.order);
        Matrix4 m;
        m.SetEulerRotation(c.angles[0], c.angles[1], c.angles[2], c.order);
        double x = 0, y = 0, z = 0;
        m.ToEulerAngles(x, y, z, c.order);
        EXPECT_NEAR(x, c.angles[0], kAngleTolerance);
        EXPECT_NEAR(y, c.angles[1], kAngleTolerance);
        EXPECT_NEAR(z, c.angles[2], kAngleTolerance);
        Matrix4 rebuilt;
        rebuilt.SetEulerRotation(x, y, z, c.order);
        ExpectMatrixNear(rebuilt, m, kAngleTolerance);
    }
}

// With order "xyz" and y at 90 degrees, the x and z turns work about one common axis, so many
// pairs of x and z give the same matrix. The test therefore compares the rebuilt matrices and
// never the angles with those put in.
TEST(EulerRotation, GimbalLockRebuildsTheMatrix) {
    const EulerCase kLocked[] = {
        {"xyz", {40, 90, 10}}, {"xzy", {15, -90, 25}}, {"yxz", {20, 90, 70}},
        {"zxy", {30, -90, 50}}, {"zyx", {-35, 90, 60}},
    };
    for (const EulerCase& c : kLocked) {
        SCOPED_TRACE(c.order);
        Matrix4 m;
        m.SetEulerRotation(c.angles[0], c.angles[1], c.angles[2], c.order);
        double x = 0, y = 0, z = 0;
        m.ToEulerAngles(x, y, z, c.order);
        Matrix4 rebuilt;
        rebuilt.SetEulerRotation(x, y, z, c.order);
        // Near the lock the middle angle comes from an arcsine of a value near ±1, which
        // loses about half the digits: 1e-4 on the elements.
        ExpectMatrixNear(rebuilt, m, 1e-4);
    }
    Matrix4 m;
    m.SetEulerRotation(40, 90, 10, "xyz");
    // Starting from 1 proves that the exact zero expected for x was written by the call. The null
    // order gives a usable answer for a matrix built with "xyz".
    double x = 1, y = 1, z = 1;
    m.ToEulerAngles(x, y, z, nullptr);
    EXPECT_EQ(x, 0.0);
    EXPECT_NEAR(y, 90.0, 1e-3);
}

// Upper and lower case mean the same, and a null order means "xyz". An empty string applies no
// turn at all.
TEST(EulerRotation, OrderStringRules) {
    Matrix4 lower, upper, null, z, broken, empty;
    lower.SetEulerRotation(10, 20, 30, "xyz");
    upper.SetEulerRotation(10, 20, 30, "XYZ");
    null.SetEulerRotation(10, 20, 30, nullptr);
    EXPECT_TRUE(lower.Equals(upper));
    EXPECT_TRUE(lower.Equals(null));

    z.SetEulerRotation(0, 0, 30, "z");
    // Letters count from the end: the z turn is applied, then the '1' ends the reading, so the x
    // turn is dropped and the result equals a plain z rotation.
    broken.SetEulerRotation(10, 20, 30, "x1z");
    EXPECT_TRUE(broken.Equals(z));

    empty.SetEulerRotation(10, 20, 30, "");
    EXPECT_TRUE(empty.Equals(Identity()));

    // Fixes the sense of rotation: 90 degrees about x takes the row vector y onto z, not onto
    // minus z.
    Matrix4 rx;
    rx.SetEulerRotation(90, 0, 0, "xyz");
    ExpectPointNear(RowTimes({0, 1, 0}, rx), {0, 0, 1}, kAngleTolerance);
}

// For this order only the rebuilt matrix is compared, because the angles found need not be the
// ones put in. The bound is 1e-5, wider than for the five orders above.
TEST(EulerRotation, OrdersWithoutClosedFormStillRebuild) {
    Matrix4 m;
    m.SetEulerRotation(25, -40, 65, "yzx");
    double x = 0, y = 0, z = 0;
    m.ToEulerAngles(x, y, z, "yzx");
    Matrix4 rebuilt;
    rebuilt.SetEulerRotation(x, y, z, "yzx");
    ExpectMatrixNear(rebuilt, m, 1e-5);
}

TEST(EulerRotation, FitRefinesAnglesToTheMatrix) {
    Matrix4 m;
    m.SetEulerRotation(10, 20, 30, "zxy");

    // The incoming values are the starting guess. Angles that already match the matrix must come
    // back bit for bit, hence the exact comparisons.
    double x = 10, y = 20, z = 30;
    m.FitEulerAngles(x, y, z, "zxy", 1e-6);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 20.0);
    EXPECT_EQ(z, 30.0);

    // From a start at zero the search has to find its way. Success is judged by the squared
    // distance between the matrices, since other angles could describe the same rotation.
    x = 0, y = 0, z = 0;
    m.FitEulerAngles(x, y, z, "zxy", 1e-10);
    Matrix4 rebuilt;
    rebuilt.SetEulerRotation(x, y, z, "zxy");
    EXPECT_LT(m.RotationDistanceSquared(rebuilt), 1e-9);
}

// --- Matrices --------------------------------------------------------------------------

TEST(Matrix4Inverse, Table) {
    Matrix4 general;
    {
        Matrix4 r, s, t;
        r.SetEulerRotation(30, -50, 75, "xyz");
        s.SetScale(2, 0.5, 3);
        t.SetTranslation(4, -5, 6);
        MultiplyMatrix4(general, s, r);
        // The product is written over its own left factor, which gives scale, then rotation, then
        // translation for row vectors.
        MultiplyMatrix4(general, general, t);
    }
    struct Case {
        const char* name;
        Matrix4 m;
    };
    // The pivoting row has zero in its top left corner though the matrix is invertible, so an
    // elimination that never swaps rows would divide by zero.
    const Case kCases[] = {
        {"identity", Identity()},
        {"scale rotate translate", general},
        {"needs pivoting", FromRows({0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 3, 0, 0, 1, 0})},
        {"diagonally dominant", FromRows({2, 1, 0, 0, 1, 3, 1, 0, 0, 1, 4, 1, 1, 0, 1, 5})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix4 inverse = c.m;
        // Invert works in place and returns 0 on success. The ASSERT ends the test on failure,
        // because the products below would mean nothing.
        ASSERT_EQ(inverse.Invert(), 0);
        Matrix4 product;
        // The product is checked in both orders, each against the identity.
        MultiplyMatrix4(product, c.m, inverse);
        ExpectMatrixNear(product, Identity(), 1e-12);
        MultiplyMatrix4(product, inverse, c.m);
        ExpectMatrixNear(product, Identity(), 1e-12);
    }

    // Undoing a move only flips its signs, so the result is expected without any rounding. This
    // form leaves its source alone and writes into another matrix.
    Matrix4 translation, expected;
    translation.SetTranslation(1, 2, 3);
    expected.SetTranslation(-1, -2, -3);
    Matrix4 inverse;
    inverse.AssignInverse(translation);
    ExpectMatrixNear(inverse, expected, 0.0);

    // Column 1 is all zeros, so no row offers a pivot for it and the matrix has no inverse; the
    // call reports this with -1.
    Matrix4 zeroColumn = FromRows({1, 0, 2, 3, 4, 0, 5, 6, 7, 0, 8, 9, 1, 0, 1, 1});
    EXPECT_EQ(zeroColumn.Invert(), -1);
}

TEST(Matrix4Product, AppliesLeftFactorFirstAndAllowsAliasing) {
    Matrix4 scale, move, both;
    scale.SetScale(2, 3, 4);
    move.SetTranslation(1, 1, 1);
    // The point (1,1,1) becomes (2,3,4) and then (3,4,5). With the factors swapped it would be
    // (4,6,8), so the expected point settles the order.
    MultiplyMatrix4(both, scale, move);
    Point3 p;
    TransformPoint3(p, both, {1, 1, 1});
    ExpectPointNear(p, {3, 4, 5}, 0.0);  // scaled first, then moved

    Matrix4 a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4 b = FromRows({2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 2, 0, 0, 4, 0, 1});
    Matrix4 separate;
    MultiplyMatrix4(separate, a, b);
    // First row by hand: (1,2,3,4) times b's columns.
    EXPECT_EQ(separate.m[0][0], 5.0);
    // Column 1 of b is (0,1,0,4), giving 2·1 + 4·4 = 18.
    EXPECT_EQ(separate.m[0][1], 18.0);
    EXPECT_EQ(separate.m[0][2], 7.0);
    EXPECT_EQ(separate.m[0][3], 10.0);
    // The output may be either factor. A product that stored elements straight into it would read
    // some of them back already changed, so both cases are compared with the separate result.
    Matrix4 intoA = a, intoB = b;
    MultiplyMatrix4(intoA, intoA, b);
    MultiplyMatrix4(intoB, a, intoB);
    EXPECT_TRUE(intoA.Equals(separate));
    EXPECT_TRUE(intoB.Equals(separate));

    Matrix4 t;
    TransposeMatrix4(t, a);
    EXPECT_EQ(t.m[0][3], 13.0);
    EXPECT_EQ(t.m[3][0], 4.0);
    // In place, each pair of mirrored elements has to be exchanged, or one half would overwrite
    // the other.
    TransposeMatrix4(a, a);
    EXPECT_TRUE(a.Equals(t));
}

TEST(Matrix4Queries, RowIdentityEquality) {
    Matrix4 m = FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1});
    ExpectPointNear(m.Row(1), {4, 5, 6}, 0.0);
    // Row covers the three rotation rows only: index 3 gives zeros although the matrix holds 10,
    // 11, 12 there, and so does a negative index. Translation is the way to read that last row.
    ExpectPointNear(m.Row(3), {0, 0, 0}, 0.0);
    ExpectPointNear(m.Row(-1), {0, 0, 0}, 0.0);
    ExpectPointNear(m.Translation(), {10, 11, 12}, 0.0);

    Matrix4 nearly = Identity();
    // An element may be off by 1e-5 and still pass as identity; 2e-5 is too much.
    nearly.m[0][1] = 1e-5;
    EXPECT_TRUE(nearly.IsIdentity());
    nearly.m[0][1] = 2e-5;
    EXPECT_FALSE(nearly.IsIdentity());
    nearly.m[0][1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nearly.IsIdentity());
    // A matrix holding NaN is not even equal to itself, so a shortcut that compares addresses
    // would break this.
    EXPECT_FALSE(nearly.Equals(nearly));

    // The distance sums squared differences over the 3x3 part: 2² = 4, and the 100 in the
    // translation row does not count.
    Matrix4 other = m;
    other.m[2][2] += 2;
    other.m[3][0] += 100;  // outside the 3x3 part
    EXPECT_DOUBLE_EQ(m.RotationDistanceSquared(other), 4.0);
}

TEST(Matrix4Transforms, RowVectorColumnVectorAndFloats) {
    // For (1,1,1), x is 1 + 4 + 7 + 1 = 13, the last 1 coming from the translation row. The
    // two-dimensional form leaves out the z row: 1 + 4 + 1 = 6.
    Matrix4 m = FromRows({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 1, -1, 2, 1});
    Point3 p;
    TransformPoint3(p, m, {1, 1, 1});
    ExpectPointNear(p, {13, 14, 21}, 0.0);
    double x = 0, y = 0;
    TransformPoint2(x, y, m, 1, 1);
    EXPECT_EQ(x, 6.0);
    EXPECT_EQ(y, 6.0);
    Float3 f;
    TransformFloat3(f, m, {1, 1, 1});
    EXPECT_EQ(f.z, 21.0f);

    // TransformPointAffine takes the point as a column vector, which amounts to using the
    // transposed matrix. For a pure rotation the transpose is the inverse, so the second call
    // undoes the first. Note that its point comes before the matrix.
    Matrix4 rotation;
    rotation.SetEulerRotation(20, 35, -70, "xyz");
    Point3 turned, back;
    TransformPoint3(turned, rotation, {1, 2, 3});
    TransformPointAffine(back, turned, rotation);
    ExpectPointNear(back, {1, 2, 3}, 1e-12);
}

TEST(Matrix4Rotations, VectorAndAxisRotationsAreTransposes) {
    Matrix4 aboutZ;
    // The direction of the vector is the axis and its length the angle in radians, here a quarter
    // turn about z.
    aboutZ.SetRotationVector({0, 0, std::numbers::pi / 2});
    ExpectPointNear(RowTimes({1, 0, 0}, aboutZ), {0, 1, 0}, 1e-12);

    Matrix4 tiny;
    // A turn as small as 5e-6 radians comes out equal to the identity.
    tiny.SetRotationVector({0, 5e-6, 0});
    EXPECT_TRUE(tiny.Equals(Identity()));

    const Point3 axis = {1, -2, 0.5};
    Point3 unit;
    double length = 0;
    NormalizePoint3(unit, axis, &length);
    Matrix4 byVector, byAxis, transposed;
    // The factor is 3.1415927 / 180, not the exact one. Over 40 degrees the two differ by about
    // 1e-8 radians, far more than the 1e-12 allowed in the comparison with SetAxisRotation below.
    byVector.SetRotationVectorScaled(unit, 40 * 0.01745329278);
    byAxis.SetAxisRotation(40, unit);
    TransposeMatrix4(transposed, byVector);
    ExpectMatrixNear(byAxis, transposed, 1e-12);
    // The vector rotation turns the row vector right-handedly.
    ExpectPointNear(RowTimes({0, 0, 1}, byVector), Rotate({0, 0, 1}, unit, Radians(40)), 1e-6);
}

TEST(Matrix4Rotations, RotationToTurnsOneDirectionOntoAnother) {
    struct Case {
        const char* name;
        Point3 from;
        Point3 to;
    };
    // The directions must have length 1, so the diagonal uses the root of one half: 0.5 + 0.5 = 1.
    const double s = std::sqrt(0.5);
    // Opposite directions have a zero cross product, which leaves the axis undetermined; the rows
    // cover this along an axis and on a diagonal.
    const Case kCases[] = {
        {"same", {0, 0, 1}, {0, 0, 1}},
        {"opposite x", {1, 0, 0}, {-1, 0, 0}},
        {"opposite diagonal", {s, s, 0}, {-s, -s, 0}},
        {"quarter turn", {1, 0, 0}, {0, 1, 0}},
        {"general", {0.48, 0.6, 0.64}, {0, -0.6, 0.8}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        c.from.RotationTo(c.to, m);
        // Some products are rounded to single precision: 1e-6.
        ExpectPointNear(RowTimes(c.from, m), c.to, 1e-6);
        // Landing on the target is not enough, as a mirror could do that too. A product with the
        // transpose equal to the identity shows that lengths and angles are kept, and a
        // determinant of +1 rules out a mirror.
        Matrix4 t, product;
        TransposeMatrix4(t, m);
        MultiplyMatrix4(product, m, t);
        ExpectMatrixNear(product, Identity(), 1e-6);
        const double det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
        EXPECT_NEAR(det, 1.0, 1e-6);
    }
    // Any turn about z would keep this direction, but the result has to be no turn at all.
    Matrix4 same;
    Point3{0, 0, 1}.RotationTo({0, 0, 1}, same);
    EXPECT_TRUE(same.IsIdentity());
}

// Turns from the y axis (how the hemisphere samples are turned onto a normal) keep the
// products they have always rounded to single precision: with y as the source the x-z
// entries are such a product alone. An optimiser that drops the double-float-double round
// trip leaves them in full double precision.
TEST(Matrix4Rotations, RotationFromTheYAxisKeepsItsSinglePrecisionProducts) {
    const double s = std::sqrt(0.5);
    const Point3 kTargets[] = {
        {0x1.01d1924a0705p-53, -s, s},  // a letter's bevel normal, 45 degrees down
        {0.48, 0.6, 0.64},
        {-0.6, -0.64, 0.48},
    };
    for (const Point3& to : kTargets) {
        SCOPED_TRACE(::testing::Message() << to.x << " " << to.y << " " << to.z);
        Matrix4 m;
        Point3{0, 1, 0}.RotationTo(to, m);
        // Zero would survive the round trip below whatever the precision, so it is ruled out
        // first.
        EXPECT_NE(m.m[0][2], 0.0);
        // Going to float and back leaves a double unchanged only if it already fits in single
        // precision, which is how the rounding is detected.
        EXPECT_EQ(m.m[0][2], static_cast<double>(static_cast<float>(m.m[0][2])));
        EXPECT_EQ(m.m[2][0], static_cast<double>(static_cast<float>(m.m[2][0])));
        ExpectPointNear(RowTimes({0, 1, 0}, m), to, 1e-6);
    }
}

TEST(Matrix4Rotations, ReflectionAndOrthonormalize) {
    Matrix4 mirror;
    // The mirror plane passes through (0,0,2) with its normal along z, so z = 5 goes to 2·2 − 5 =
    // −1 while x and y stay.
    mirror.SetReflection({0, 0, 2}, {0, 0, 1});
    Point3 p;
    TransformPoint3(p, mirror, {1, 2, 5});
    ExpectPointNear(p, {1, 2, -1}, 1e-15);

    Matrix4 m = Identity();
    m.m[0][0] = 3;  // row 0 along x, length 3
    m.m[1][0] = 7;  // row 1 is rebuilt, whatever it held
    m.m[2][2] = 0.5;
    m.m[3][0] = 9;
    // Rows 0 and 2 keep their directions and get length 1. Row 1 held (7,1,0) and becomes (0,1,0),
    // which is row 2 crossed with row 0. The 9 in the translation row is left as it was.
    m.Orthonormalize();
    ExpectMatrixNear(m, FromRows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 0, 0, 1}), 1e-15);
}

TEST(Matrix4Elementwise, ArithmeticAndFloatHandOver) {
    Matrix4 a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    Matrix4 sum, difference, negated, scaled;
    AddMatrix4(sum, a, a);
    SubtractMatrix4(difference, sum, a);
    NegateMatrix4(negated, a);
    ScaleMatrix4(scaled, -2, a);
    EXPECT_TRUE(difference.Equals(a));
    EXPECT_EQ(sum.m[3][3], 32.0);
    EXPECT_EQ(negated.m[2][1], -10.0);
    EXPECT_EQ(scaled.m[0][3], -8.0);

    // With false the sixteen elements come row by row. They are read before the second call, so
    // these checks do not depend on whether both calls hand out the same buffer.
    const float* all = a.ToFloatArray(false);
    EXPECT_EQ(all[0], 1.0f);
    EXPECT_EQ(all[7], 8.0f);
    EXPECT_EQ(all[15], 16.0f);
    const float* upper = a.ToFloatArray(true);
    // With true the 3x3 part is packed into nine floats without gaps: the fourth is 5, the start
    // of row 1, not the 4 that ends row 0.
    const float expected[9] = {1, 2, 3, 5, 6, 7, 9, 10, 11};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(upper[i], expected[i]) << i;
}

// --- Quaternions -------------------------------------------------------------------------

TEST(QuaternionMatrix, AgreesWithAxisAngleRotations) {
    EXPECT_TRUE([] {
        Matrix4 m;
        // The scalar part comes last, so (0,0,0,1) is the quaternion of no rotation.
        QuaternionToMatrix4(m, {0, 0, 0, 1});
        return m.Equals(Identity());
    }());

    struct Case {
        const char* name;
        Point3 axis;  // unit
        double degrees;
    };
    const double s = 1 / std::sqrt(3.0);
    const Case kCases[] = {
        {"z 90", {0, 0, 1}, 90}, {"x 30", {1, 0, 0}, 30}, {"diagonal 120", {s, s, s}, 120}, {"y -75", {0, 1, 0}, -75}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A quaternion holds the sine and cosine of half the angle: 90 degrees about z gives (0,
        // 0, 0.7071, 0.7071).
        const double half = Radians(c.degrees) / 2;
        const Quaternion q = {c.axis.x * std::sin(half), c.axis.y * std::sin(half), c.axis.z * std::sin(half),
                              std::cos(half)};
        Matrix4 fromQuaternion, byAxis, byVector, transposed;
        QuaternionToMatrix4(fromQuaternion, q);
        byAxis.SetAxisRotation(c.degrees, c.axis);
        ExpectMatrixNear(fromQuaternion, byAxis, 1e-6);
        // This comparison can be held to 1e-12 because both sides start from the same radians.
        // SetAxisRotation takes degrees and converts them itself, hence the wider 1e-6 above.
        byVector.SetRotationVector(c.axis * Radians(c.degrees));
        TransposeMatrix4(transposed, byVector);
        ExpectMatrixNear(fromQuaternion, transposed, 1e-12);
        // Back to the angle through the trace, and the axis through the skew part.
        const double angle = std::acos((fromQuaternion.m[0][0] + fromQuaternion.m[1][1] + fromQuaternion.m[2][2] - 1) / 2);
        // The trace is 1 + 2·cos(angle), and acos returns only 0 to pi. The sign of a turn such as
        // -75 degrees is lost, so the absolute value is compared.
        EXPECT_NEAR(angle, std::fabs(Radians(c.degrees)), 1e-9);
    }

    // The -1 sits in row 0, column 1: multiplied by a column vector the matrix takes x to y. Used
    // with row vectors it would turn the other way, which is why the vector rotation is transposed
    // above.
    Matrix4 quarter;
    QuaternionToMatrix4(quarter, {0, 0, std::sin(Radians(45)), std::cos(Radians(45))});
    EXPECT_NEAR(quarter.m[0][0], 0, 1e-15);
    EXPECT_NEAR(quarter.m[0][1], -1, 1e-15);
    EXPECT_NEAR(quarter.m[1][0], 1, 1e-15);
    EXPECT_NEAR(quarter.m[1][1], 0, 1e-15);
}
