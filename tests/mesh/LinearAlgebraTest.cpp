/*
 * Checks the linear algebra, clipping and polynomial routines against answers worked out by hand.
 * Most tests feed in small exact inputs, so a wrong sign, a swapped operand or a transposed result
 * shows up as a plainly different number. Where no single answer is listed, the tests check a
 * property instead, such as a round trip through an inverse or the dot products of a matrix's
 * columns. Exact comparison is kept for results that must be bit-identical, such as printed text,
 * counts and preserved inputs. The tests share no state; they have in common only the tolerance
 * and the two comparison helpers.
 */
#include "mesh/LinearAlgebra.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

// Values computed by hand; 1e-12 allows for rounding in a few operations on numbers of
// order 1.
constexpr double kTol = 1e-12;

// Expected values are given row by row, so a failure at element i means row i / 3, column i % 3;
// element 5 is m12. A braced list with fewer than nine numbers still compiles and fills the rest
// with zeros, so count the entries when adding a case.
void ExpectMatrix3Near(const Matrix3& m, const double (&e)[9], double tol = kTol) {
    const double got[9] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], e[i], tol) << "element " << i;
}

void ExpectPointNear(const Point3& p, double x, double y, double z, double tol = kTol) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

TEST(LinearAlgebra, TwoByTwo) {
    Matrix2 m;
    // The inverse is {6 -7; -2 4} / 10, which gives the four values expected below.
    m.m[0][0] = 4, m.m[0][1] = 7, m.m[1][0] = 2, m.m[1][1] = 6;  // det 10
    const Matrix2 inv = m.Inverse();
    EXPECT_NEAR(inv.m[0][0], 0.6, kTol);
    EXPECT_NEAR(inv.m[0][1], -0.7, kTol);
    EXPECT_NEAR(inv.m[1][0], -0.2, kTol);
    EXPECT_NEAR(inv.m[1][1], 0.4, kTol);
    Matrix2 inPlace = m;
    inPlace.Invert();
    // Exact equality: Invert and Inverse must round identically, so changing the order of
    // arithmetic in just one of them can fail here.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(inPlace.m[i][j], inv.m[i][j]);
    // 4x + 7y = 18, 2x + 6y = 14: x = 1, y = 2.
    const Vector2 x = m.Solve({18, 14});
    EXPECT_NEAR(x.x, 1.0, kTol);
    EXPECT_NEAR(x.y, 2.0, kTol);
    std::ostringstream text;
    text << Vector2{1.5, -2};
    EXPECT_EQ(text.str(), "<1.5,-2>");
}

TEST(LinearAlgebra, ThreeByThreeProductsDeterminantAndInverses) {
    // Entries are listed row by row. Expanding along the first row: 1(0-24) - 2(0-20) + 3(0-5) =
    // -24 + 40 - 15 = 1.
    const Matrix3 a{1, 2, 3, 0, 1, 4, 5, 6, 0};  // det 1, inverse {-24 18 5; 20 -15 -4; -5 4 1}
    const Matrix3 b{1, 0, 0, 1, 1, 0, 0, 0, 2};
    EXPECT_NEAR(Determinant(a), 1.0, kTol);
    ExpectMatrix3Near(InverseMatrix3(a), {-24, 18, 5, 20, -15, -4, -5, 4, 1}, 1e-10);
    // The factors do not commute, so the order is really tested: the first row of a·b is {3 2 6},
    // while that of b·a would be {1 2 3}.
    ExpectMatrix3Near(MultiplyMatrix3(a, b), {3, 2, 6, 1, 1, 8, 11, 6, 0});
    // a·bᵀ with bᵀ = {1 1 0; 0 1 0; 0 0 2}.
    ExpectMatrix3Near(MultiplyTransposedMatrix3(a, b), {1, 3, 6, 0, 1, 8, 5, 11, 0});
    // aᵀ·b with aᵀ = {1 0 5; 2 1 6; 3 4 0}.
    ExpectMatrix3Near(TransposedMultiplyMatrix3(a, b), {1, 0, 10, 3, 1, 12, 7, 4, 0});
    EXPECT_NEAR(SumOfSquares(a), 1 + 4 + 9 + 1 + 16 + 25 + 36, kTol);
    ExpectPointNear(SolveMatrix3(a, {14, 14, 17}), 1, 2, 3, 1e-9);  // a·(1,2,3)

    // Symmetric positive-definite s = {4 2 0; 2 3 1; 0 1 2}: det 4(6-1) - 2(4) = 12.
    // Its inverse (cofactors / 12): {5 -4 2; -4 8 -4; 2 -4 8} / 12.
    const double e[9] = {5 / 12.0,  -4 / 12.0, 2 / 12.0,  -4 / 12.0, 8 / 12.0,
                         -4 / 12.0, 2 / 12.0,  -4 / 12.0, 8 / 12.0};
    // Only the triangle each reads is given; the other holds junk.
    ExpectMatrix3Near(InverseSymmetric({4, 99, 99, 2, 3, 99, 0, 1, 2}), e, 1e-12);
    // Here the junk lies below the diagonal, so this function reads the upper triangle, while
    // InverseSymmetric above reads the lower one. A caller that fills only one triangle has to
    // match the function it calls.
    ExpectMatrix3Near(InversePositiveDefinite({4, 2, 0, -99, 3, 1, -99, -99, 2}), e, 1e-12);
    // Regularization must not disturb a well-conditioned matrix. Eliminating s in order gives
    // pivots 4, 2 and 1.5, far above the floor of 1e-5 x 9 = 9e-5, so the plain inverse is
    // expected.
    ExpectMatrix3Near(InversePositiveDefiniteRegularized({4, 2, 0, 2, 3, 1, 0, 1, 2}), e, 1e-12);
    // A singular matrix: the pivots are held at 1e-5 x trace, so the result stays finite.
    const Matrix3 singular = InversePositiveDefiniteRegularized({1, 1, 0, 1, 1, 0, 0, 0, 1});
    // Eliminating the first row leaves a second pivot of 1 - 1 = 0, and dividing by it would give
    // infinity. The trace is 3, so the floor is 3e-5. Only finiteness is checked, as a singular
    // matrix has no true inverse to compare with.
    EXPECT_TRUE(std::isfinite(singular.m11));
}

TEST(LinearAlgebra, RotationsAboutAxes) {
    // A quarter turn about z takes x to y (counter-clockwise, column vectors).
    const Matrix3 rz = RotationAboutAxis({0, 0, 1}, M_PI / 2);
    ExpectPointNear(ApplyMatrix3(rz, {1, 0, 0}), 0, 1, 0);
    ExpectPointNear(RotateAboutAxis({1, 0, 0}, {0, 0, 1}, M_PI / 2), 0, 1, 0);
    // About (1,1,1)/√3 by 120°: x -> y -> z.
    const double s = 1 / std::sqrt(3.0);
    ExpectPointNear(RotateAboutAxis({1, 0, 0}, {s, s, s}, 2 * M_PI / 3), 0, 1, 0);
    ExpectPointNear(ApplyMatrix3(RotationAboutAxis({s, s, s}, 2 * M_PI / 3), {0, 1, 0}), 0, 0, 1);

    EXPECT_NEAR(RotationAngle(rz), M_PI / 2, kTol);
    ExpectPointNear(RotationAxis(rz), 0, 0, 1);
    // The identity has no axis of its own; the fixed answer is the y axis, so callers still get a
    // unit vector.
    ExpectPointNear(RotationAxis(IdentityMatrix3()), 0, 1, 0);
    EXPECT_NEAR(RotationAngle(IdentityMatrix3()), 0.0, kTol);
    const Matrix3 halfTurn = RotationAboutAxis({0, 1, 0}, M_PI);
    EXPECT_NEAR(RotationAngle(halfTurn), M_PI, 1e-12);
    // Half turns about y and about -y are the same rotation, so either sign of the axis is
    // accepted.
    EXPECT_NEAR(std::fabs(RotationAxis(halfTurn).y), 1.0, 1e-12);

    ExpectMatrix3Near(RotationBetween({0, 0, 1}, {0, 0, 1}), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    ExpectPointNear(ApplyMatrix3(RotationBetween({1, 0, 0}, {0, 0, 1}), {1, 0, 0}), 0, 0, 1);
    // Opposite vectors do not determine a plane to turn in. RotationBetween answers with the
    // identity, so its result does not carry the first vector onto the second here.
    // RotationBetweenAny, checked next, does carry it there.
    ExpectMatrix3Near(RotationBetween({1, 0, 0}, {-1, 0, 0}), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    ExpectPointNear(ApplyMatrix3(RotationBetweenAny({1, 0, 0}, {-1, 0, 0}), {1, 0, 0}), -1, 0, 0);
}

TEST(LinearAlgebra, VectorHelpers) {
    EXPECT_EQ(MaxAbsComponent(Point3{1, -5, 3}), 5.0);
    EXPECT_EQ(MaxAbsComponent(Vector4{{1, -2, 7, -8}}), 8.0);
    // A quarter of a great circle from x towards y.
    ExpectPointNear(MoveAlongGreatCircle(Point3{1, 0, 0}, Point3{0, M_PI / 2, 0}), 0, 1, 0);
    // A zero step has no direction to normalise; the start point must come back, not a NaN.
    ExpectPointNear(MoveAlongGreatCircle(Point3{1, 0, 0}, Point3{0, 0, 0}), 1, 0, 0);
    // The length of the step is the angle travelled, so a step of π ends at the opposite point of
    // the sphere, in four dimensions too.
    const Vector4 moved = MoveAlongGreatCircle(Vector4{{0, 0, 0, 1}}, Vector4{{M_PI, 0, 0, 0}});
    EXPECT_NEAR(moved.v[3], -1.0, kTol);

    struct Case {
        Point3 n;
        Point3 p;
    };
    // (y, -x, 0) normalised when |x| or |y| > 0.5, else (0, z, -y).
    const Case kCases[] = {{{1, 0, 0}, {0, -1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{0.6, 0.8, 0}, {0.8, -0.6, 0}}};
    for (const Case& c : kCases) {
        Point3 second;
        // The optional second output is n × p, which makes n, p and second a right-handed frame.
        // For n = (0.6, 0.8, 0), p is (0.8, -0.6, 0) and second is (0, 0, -1).
        const Point3 p = Perpendicular(c.n, &second);
        ExpectPointNear(p, c.p.x, c.p.y, c.p.z);
        const Point3 expected = Cross(c.n, c.p);
        ExpectPointNear(second, expected.x, expected.y, expected.z);
    }
    ExpectPointNear(Lerp({1, 2, 3}, {3, 6, 11}, 0.25), 1.5, 3, 5);
    // The form a + t(b - a) would fail at t = 1: doubles near 1e17 are 16 apart, so 0.1 - 1e17
    // rounds to -1e17 and x would end as 0. In z, 1e-17 is lost against 5 in the same way.
    const Point3 b{0.1, 0.7, 1e-17};
    const Point3 end = Lerp({1e17, -3, 5}, b, 1.0);
    EXPECT_EQ(end.x, b.x);  // from the nearer end: exactly b
    EXPECT_EQ(end.z, b.z);
}

TEST(LinearAlgebra, AffineMapsAndScrews) {
    const AffineMatrix3 a{RotationAboutAxis({0, 0, 1}, M_PI / 2), {1, 0, 0}};
    const AffineMatrix3 b{IdentityMatrix3(), {0, 2, 0}};
    // a∘b (p) = a(b(p)): (0,0,0) -> (0,2,0) -> R(0,2,0) + (1,0,0) = (-2,0,0) + (1,0,0).
    ExpectPointNear(a.Compose(b).Apply({0, 0, 0}), -1, 0, 0);
    ExpectPointNear(a.Inverse().Apply(a.Apply({3, 4, 5})), 3, 4, 5);
    AffineMatrix3 inPlace = a;
    inPlace.Invert();
    ExpectPointNear(inPlace.t, 0, 1, 0);  // −R⁻¹ (1,0,0) = −(0,−1,0)
    // Multiplying on the left turns the translation as well: (1,0,0) goes to (0,-1,0).
    ExpectPointNear(a.LeftMultiplied(RotationAboutAxis({0, 0, 1}, -M_PI / 2)).t, 0, -1, 0);
    // Multiplying on the right changes only the linear part. The two quarter turns cancel, the
    // translation stays (1,0,0), and (1,0,0) maps to (2,0,0).
    ExpectPointNear(a.RightMultiplied(RotationAboutAxis({0, 0, 1}, -M_PI / 2)).Apply({1, 0, 0}), 2, 0, 0);

    // A quarter turn about the z axis through (1, 0, 0) and 3 along z:
    // t = q − R q + 3 z = (1,0,0) − (0,1,0) + (0,0,3).
    const AffineMatrix3 screw{RotationAboutAxis({0, 0, 1}, M_PI / 2), {1, -1, 3}};
    Point3 axis, point;
    double angle, along;
    // The part of t along the axis is the slide, 3; the rest, (1,-1,0), fixes where the axis lies.
    // Every (1,0,z) is on that axis, and the point expected is the one nearest the origin.
    screw.ScrewDecomposition(axis, angle, along, point);
    ExpectPointNear(axis, 0, 0, 1);
    EXPECT_NEAR(angle, M_PI / 2, kTol);
    EXPECT_NEAR(along, 3.0, kTol);
    ExpectPointNear(point, 1, 0, 0, 1e-12);
    const AffineMatrix3 slide{IdentityMatrix3(), {0, 0, -2}};
    // Without rotation the axis is taken from the translation, so the slide comes out positive: 2
    // along (0,0,-1), not -2 along z.
    slide.ScrewDecomposition(axis, angle, along, point);
    ExpectPointNear(axis, 0, 0, -1);
    EXPECT_EQ(angle, 0.0);
    EXPECT_NEAR(along, 2.0, kTol);

    std::ostringstream text;
    PrintAffineMatrix3(text, {IdentityMatrix3(), {7, 8, 9}});
    EXPECT_EQ(text.str(), " <1, 0, 0; 7>\n <0, 1, 0; 8>\n <0, 0, 1; 9>\n");
    std::ostringstream m3;
    PrintMatrix3(m3, IdentityMatrix3());
    EXPECT_EQ(m3.str(), " <1, 0, 0>\n <0, 1, 0>\n <0, 0, 1>\n");
    std::ostringstream p3;
    PrintPoint3(p3, {1, 2, 3});
    EXPECT_EQ(p3.str(), "<1,2,3>");
}

TEST(LinearAlgebra, FourByFour) {
    Matrix4x4 m = Matrix4x4::Identity();
    m.m[0][3] = 2;  // x += 2w
    m.m[2][2] = 3;
    EXPECT_NEAR(m.Determinant(), 3.0, kTol);
    const Vector4 v = m.Apply(Vector4{{1, 1, 1, 1}});
    EXPECT_EQ(v.v[0], 3.0);
    EXPECT_EQ(v.v[2], 3.0);
    const Matrix4x4 inv = m.Inverse();
    EXPECT_NEAR(inv.m[0][3], -2.0, kTol);
    EXPECT_NEAR(inv.m[2][2], 1.0 / 3.0, kTol);
    const Matrix4x4 one = m.Multiply(inv);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(one.m[i][j], i == j ? 1.0 : 0.0, kTol);
    const Vector4 x = m.Solve(Vector4{{3, 1, 3, 1}});
    EXPECT_NEAR(x.v[0], 1.0, kTol);
    EXPECT_NEAR(x.v[2], 1.0, kTol);
    // Entry [i][j] is the product of the first vector's i and the second's j: [1][3] is 2 · 4 = 8,
    // and swapped arguments would give 0 there.
    const Matrix4x4 outer = Matrix4x4::Outer(Vector4{{1, 2, 0, 0}}, Vector4{{0, 0, 3, 4}});
    EXPECT_EQ(outer.m[1][3], 8.0);
    EXPECT_EQ(outer.m[0][0], 0.0);

    // The rotation in the x-w plane turning x onto w.
    const Matrix4x4 r = Matrix4x4::RotationInPlane(Vector4{{1, 0, 0, 0}}, Vector4{{0, 0, 0, 1}});
    const Vector4 turned = r.Apply(Vector4{{1, 0, 0, 0}});
    EXPECT_NEAR(turned.v[3], 1.0, kTol);
    EXPECT_NEAR(turned.v[0], 0.0, kTol);
    EXPECT_NEAR(r.Apply(Vector4{{0, 1, 0, 0}}).v[1], 1.0, kTol);  // y is left alone
    EXPECT_EQ(Matrix4x4::RotationInPlane(Vector4{{0, 1, 0, 0}}, Vector4{{0, 1, 0, 0}}).m[2][2], 1.0);
    // For opposite vectors z is negated too, although it is perpendicular to both; in the ordinary
    // case above, a direction outside the plane keeps its value.
    EXPECT_EQ(Matrix4x4::RotationInPlane(Vector4{{0, 1, 0, 0}}, Vector4{{0, -1, 0, 0}}).m[2][2], -1.0);

    Matrix4x4 frame;
    // The rest of this column, and the sums in g below, count on a default-constructed Matrix4x4
    // being zero. The column then has length √(0.36 + 0.64) = 1.
    frame.m[0][0] = 0.6, frame.m[1][0] = 0.8;  // one unit column
    // The argument is the number of leading columns already filled in; the remaining three are to
    // be made orthonormal to them.
    frame.CompleteFrame(1);
    const Matrix4x4 gram = [&] {
        Matrix4x4 g;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) g.m[i][j] += frame.m[k][i] * frame.m[k][j];
        return g;
    }();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(gram.m[i][j], i == j ? 1.0 : 0.0, 1e-12);
    // Exact comparison: completing the frame must not rescale or rewrite the column it was given.
    EXPECT_EQ(frame.m[0][0], 0.6);
}

TEST(LinearAlgebra, RenormalizationDrivesTowardsOrthonormal) {
    // A rotation with 1% noise: each step should shrink the error from orthonormality.
    Matrix3 m = RotationAboutAxis({0, 0.6, 0.8}, 0.7);
    m.m00 *= 1.01;
    m.m12 += 0.01;
    // Sum of squared entries of rᵀr - I, which is zero just when the columns are orthonormal. As
    // it is a square, the final limit of 1e-20 means deviations of at most 1e-10.
    auto error = [](const Matrix3& r) {
        const Matrix3 g = TransposedMultiplyMatrix3(r, r);
        const Matrix3 d{g.m00 - 1, g.m01, g.m02, g.m10, g.m11 - 1, g.m12, g.m20, g.m21, g.m22 - 1};
        return SumOfSquares(d);
    };
    double before = error(m);
    for (int step = 0; step < 4; ++step) {
        RenormalizeMatrix3(m);
        const double after = error(m);
        // The tenfold drop is required at each step, so adding steps can make this fail: once the
        // error is down to rounding level it has nowhere left to fall.
        EXPECT_LT(after, before * 0.1);
        before = after;
    }
    EXPECT_LT(before, 1e-20);

    Matrix4x4 four = Matrix4x4::Identity();
    four.m[0][1] = 0.02;
    four.m[3][3] = 0.98;
    for (int step = 0; step < 6; ++step) four.Renormalize();
    // Orthonormal columns (the skew is shared between columns 0 and 1, not removed).
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 4; ++k) dot += four.m[k][i] * four.m[k][j];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
        }
    }
    // A small rotation in the plane of the first two axes has off-diagonal entries of opposite
    // sign; a reflection would make them equal.
    EXPECT_NEAR(four.m[0][1], -four.m[1][0], 1e-12);
}

TEST(LinearAlgebra, ParallelepipedFaces) {
    const Parallelepiped box{{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    Point3 quads[6][4];
    box.Faces(quads);
    // Corner 2 lies diagonally across from corner 0, so on the first face it is the origin plus
    // the first two edges.
    ExpectPointNear(quads[0][2], 2, 3, 0);
    // Opposite faces are wound oppositely: their Newell normals point opposite ways.
    for (int f = 0; f < 6; f += 2) {
        const Point3 n0 = Cross(quads[f][1] - quads[f][0], quads[f][2] - quads[f][0]);
        const Point3 n1 = Cross(quads[f + 1][1] - quads[f + 1][0], quads[f + 1][2] - quads[f + 1][0]);
        EXPECT_LT(Dot(n0, n1), 0.0) << "faces " << f << " and " << f + 1;
    }
    Point3 normals[3];
    box.FaceNormals(normals);
    // The normals are unit length and follow the edges cyclically: first × second gives z, second
    // × third gives x, third × first gives y.
    ExpectPointNear(normals[0], 0, 0, 1);
    ExpectPointNear(normals[1], 1, 0, 0);
    ExpectPointNear(normals[2], 0, 1, 0);
}

TEST(LinearAlgebra, ClippingPolygons) {
    struct Case {
        const char* name;
        std::vector<Point3> polygon;
        Point3 n;
        double d;
        int count;
    };
    // The half-space kept is n·p > d. In the third case n = (-1,0,0) and d = -1 keep x < 1, which
    // replaces the corner (2,0) by two crossings, hence four points.
    const Case kCases[] = {
        {"wholly kept", {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {1, 0, 0}, 0.5, 3},
        {"wholly cut", {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {1, 0, 0}, 5, 0},
        {"one corner cut: a quad", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {-1, 0, 0}, -1, 4},
        {"two corners cut: a triangle", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {1, 0, 0}, 1, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Point3> points = c.polygon;
        // Clipping overwrites the input array and can return more points than it was given, so the
        // array needs spare room beyond the polygon.
        points.resize(points.size() + 2);
        EXPECT_EQ(ClipToHalfSpace(points.data(), static_cast<int>(c.polygon.size()), c.n, c.d), c.count);
    }
    // Triangle (0,0), (2,0), (0,2) cut to x > 1: the corner (2,0) and the crossings (1,0), (1,1).
    std::vector<Point3> tri = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {}, {}};
    ASSERT_EQ(ClipToHalfSpace(tri.data(), 3, {1, 0, 0}, 1), 3);
    // The output keeps the input's winding. The first corner is cut, so the list opens with the
    // crossing on the edge from (0,0) to (2,0).
    ExpectPointNear(tri[0], 1, 0, 0);
    ExpectPointNear(tri[1], 2, 0, 0);
    ExpectPointNear(tri[2], 1, 1, 0);

    // The unit square clipped to the slab 0.25 < x < 0.5 and to a box.
    std::vector<Point3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {}, {}, {}, {}, {}, {}};
    // Each clip destroys its input, so the square is copied afresh before each call.
    std::vector<Point3> copy = square;
    ASSERT_EQ(ClipToSlab(copy.data(), 4, {1, 0, 0}, 0.25, 0.5), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(copy[i].x >= 0.25 && copy[i].x <= 0.5);
    copy = square;
    const Point3 direction{0, 0, 1};
    ASSERT_EQ(ClipToBox(copy.data(), 4, {0.5, 0.5, -1}, {2, 2, 1}, &direction), 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(copy[i].x >= 0.5 && copy[i].y >= 0.5);
    copy = square;
    EXPECT_EQ(ClipToBox(copy.data(), 4, {0.5, 0.5, 0.5}, {2, 2, 1}), 0);  // z = 0 lies outside
}

TEST(LinearAlgebra, Polynomials) {
    // Coefficients run from the constant term upwards, and the functions take the degree, one less
    // than the number of coefficients.
    const double c[4] = {-6, 11, -6, 1};  // (x-1)(x-2)(x-3)
    double bound = 0;
    EXPECT_EQ(EvaluatePolynomial(c, 3, 4.0, &bound), 6.0);
    EXPECT_GE(bound, 0.0);
    // ±DBL_MAX stands for infinity. The result is the limit given by the sign of the leading term,
    // where plain evaluation would overflow to infinity or NaN.
    EXPECT_EQ(EvaluatePolynomial(c, 3, DBL_MAX), DBL_MAX);
    EXPECT_EQ(EvaluatePolynomial(c, 3, -DBL_MAX), -DBL_MAX);
    const double even[3] = {1, 0, -1};  // 1 - x²
    EXPECT_EQ(EvaluatePolynomial(even, 2, -DBL_MAX), -DBL_MAX);

    double roots[4];
    // Roots come back in ascending order, which the indexed checks here and below depend on.
    ASSERT_EQ(CubicRoots(c, roots), 3);
    EXPECT_NEAR(roots[0], 1.0, 1e-12);
    EXPECT_NEAR(roots[1], 2.0, 1e-12);
    EXPECT_NEAR(roots[2], 3.0, 1e-12);
    // Leading zeros are dropped: 0 x³ + x² - 4 -> ±2.
    const double padded[4] = {-4, 0, 1, 0};
    ASSERT_EQ(PolynomialRoots(padded, 3, roots), 2);
    EXPECT_NEAR(roots[0], -2.0, kTol);
    EXPECT_NEAR(roots[1], 2.0, kTol);
    // x⁴ - 5x² + 4 = (x²-1)(x²-4).
    const double quartic[5] = {4, 0, -5, 0, 1};
    ASSERT_EQ(PolynomialRoots(quartic, 4, roots), 4);
    const double expected[4] = {-2, -1, 1, 2};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(roots[i], expected[i], 1e-12);
    const double none[3] = {1, 0, 1};  // x² + 1
    EXPECT_EQ(PolynomialRoots(none, 2, roots), 0);

    // x² - 1e8 x + 1: the small root 1e-8 survives without cancellation.
    ASSERT_EQ(QuadraticRoots(1, -1e8, 1, roots), 2);
    // The textbook formula subtracts √(1e16 - 4) from 1e8, and doubles there are about 1.5e-8
    // apart, so hardly a digit of 1e-8 would be left. The roots multiply to 1, so the small one
    // can be had accurately as 1 / 1e8.
    EXPECT_NEAR(roots[0], 1e-8, 1e-22);
    EXPECT_NEAR(roots[1], 1e8, 1e-6);
    double num[2], den[2];
    ASSERT_EQ(QuadraticRootsRational(1, -3, 2, num, den), 2);
    // Each root is left as a fraction for the caller to divide. The order differs from
    // QuadraticRoots: here 2 comes before 1.
    EXPECT_NEAR(num[0] / den[0], 2.0, kTol);
    EXPECT_NEAR(num[1] / den[1], 1.0, kTol);
}

}  // namespace
