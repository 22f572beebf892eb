/*
 * Exercises a transform that keeps two forms of itself, a matrix and a set of values (origin,
 * translation, angles, scale and two order texts), and brings one up to date from the other on
 * demand. A value setter makes the matrix stale and GetMatrix composes it; SetMatrix makes the
 * values stale and the value getters decompose them. The tests follow that cycle in both
 * directions, then cover what is built on it: blending, aiming, comparing, stored text and
 * copying. Points are row vectors, so in a product the left matrix acts first and the translation
 * sits in row 3.
 */
#include "scene/NodeTransform.h"

#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

/// Written lines are not indented.
constexpr tolbtest::TextStreamOptions kFlatText{tolbtest::Indent::None};

// Takes the transform by plain reference, since asking for the matrix may first compose it and
// clear its stale mark.
Point3 Apply(NodeTransform& t, const Point3& p) {
    Point3 out;
    TransformPoint3(out, t.GetMatrix(), p);
    return out;
}

// The tolerance is absolute and applies to each coordinate; 0.0 demands exactly equal values.
void ExpectPointNear(const Point3& got, const Point3& want, double tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// Compares all sixteen elements, so the translation row has to meet the same absolute tolerance as
// the rotation part.
void ExpectMatrixNear(const Matrix4& got, const Matrix4& want, double tolerance) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            SCOPED_TRACE("element " + std::to_string(i) + "," + std::to_string(j));
            EXPECT_NEAR(got.m[i][j], want.m[i][j], tolerance);
        }
    }
}

// π is taken as 3.1415927 by the math layer, so a 90-degree turn leaves about 1e-7.
constexpr double kAngleSlack = 1e-6;

}  // namespace

// Both order texts act from their last letter to the first: "trs" scales, rotates, then
// translates. In "rotate about origin" the point (2,0,0) less the pivot (1,0,0) is (1,0,0), the
// 90-degree turn about z makes it (0,1,0), adding the pivot gives (1,1,0) and the translation
// (1,1,5). With "tsr" the scale comes after the turn, so the doubled x no longer touches a point
// that now lies on y.
TEST(NodeTransformCompose, PointsGoWhereHandComputationSays) {
    struct Case {
        const char* name;
        const char* transformOrder;
        const char* rotateOrder;
        Point3 origin, translate, rotate, scale;
        Point3 in, out;
    };
    const Case cases[] = {
        {"identity trs", "trs", "xyz", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {3, -2, 7}, {3, -2, 7}},
        {"identity tsr zyx",
         "tsr",
         "zyx",
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {1, 1, 1},
         {3, -2, 7},
         {3, -2, 7}},
        {"rotate about origin",
         "trs",
         "xyz",
         {1, 0, 0},
         {0, 0, 5},
         {0, 0, 90},
         {1, 1, 1},
         {2, 0, 0},
         {1, 1, 5}},
        {"scale then rotate",
         "trs",
         "xyz",
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 90},
         {2, 1, 1},
         {1, 0, 0},
         {0, 2, 0}},
        {"rotate then scale",
         "tsr",
         "xyz",
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 90},
         {2, 1, 1},
         {1, 0, 0},
         {0, 1, 0}},
        {"xyz turns z first",
         "trs",
         "xyz",
         {0, 0, 0},
         {0, 0, 0},
         {90, 90, 0},
         {1, 1, 1},
         {1, 0, 0},
         {0, 1, 0}},
        {"zyx turns x first",
         "trs",
         "zyx",
         {0, 0, 0},
         {0, 0, 0},
         {90, 90, 0},
         {1, 1, 1},
         {1, 0, 0},
         {0, 0, -1}},
        {"scale about pivot", "trs", "xyz", {1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {3, 3, 3}, {2, 1, 0}, {4, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTransform t(c.transformOrder, c.rotateOrder);
        t.SetOrigin(c.origin);
        t.SetTranslate(c.translate);
        t.SetRotate(c.rotate);
        t.SetScale(c.scale);
        ExpectPointNear(Apply(t, c.in), c.out, kAngleSlack * 10);
    }
}

// A new transform starts out stale although its values describe the identity; the first GetMatrix
// composes it and clears the mark.
TEST(NodeTransformCompose, MatrixIsRecomposedOnlyAfterAChange) {
    NodeTransform t;
    EXPECT_TRUE(t.MatrixStale());
    EXPECT_TRUE(t.GetMatrix().IsIdentity());
    EXPECT_FALSE(t.MatrixStale());
    t.SetTranslate({1, 2, 3});
    EXPECT_TRUE(t.MatrixStale());
    // Reading 2 shows that the identity composed earlier is not handed out again after the setter.
    EXPECT_EQ(t.GetMatrix().Translation().y, 2.0);
}

// A matrix built outside the transform (scale, then Euler rotation, then translation)
// must come back from FromMatrix and composing, for every rotation order in use.
TEST(NodeTransformRoundTrip, FromMatrixThenMatrix) {
    struct Case {
        const char* transformOrder;
        const char* rotateOrder;
        Point3 angles;
        Point3 scale;
    };
    // The six rotation orders all appear, and one case spells both orders in capitals, which must
    // mean the same as small letters.
    const Case cases[] = {
        {"trs", "xyz", {10, 20, 30}, {2, 3, 0.5}},
        {"trs", "xzy", {-40, 25, 70}, {1, 2, 3}},
        {"trs", "yxz", {15, -35, 120}, {0.5, 1, 4}},
        {"trs", "zxy", {80, 10, -60}, {3, 3, 1}},
        {"trs", "zyx", {-100, 45, 5}, {1, 1, 1}},
        {"trs", "yzx", {30, 40, 50}, {2, 1, 1.5}},
        {"TRS", "ZYX", {5, 60, -20}, {1.5, 1, 2}},
        // With the rotation first, only a uniform scale keeps the axis rows separable.
        {"tsr", "xyz", {10, -50, 170}, {2, 2, 2}},
        {"tsr", "zyx", {-30, 20, 90}, {0.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transformOrder) + " " + c.rotateOrder);
        Matrix4 s;
        s.SetScale(c.scale.x, c.scale.y, c.scale.z);
        Matrix4 r;
        r.SetEulerRotation(c.angles.x, c.angles.y, c.angles.z, c.rotateOrder);
        Matrix4 tr;
        tr.SetTranslation(4, -5, 6);
        Matrix4 sr;
        // The left factor acts first, so this scales and then rotates; swapping the two would
        // shear the axes whenever the scale is not uniform.
        MultiplyMatrix4(sr, s, r);
        Matrix4 m;
        MultiplyMatrix4(m, sr, tr);

        NodeTransform t = NodeTransform::FromMatrix(m, {0, 0, 0}, c.transformOrder, c.rotateOrder);
        // FromMatrix returns with its values already worked out, whereas SetMatrix leaves them
        // stale until they are read.
        EXPECT_FALSE(t.ValuesStale());
        // Row i of scale times rotation is a unit row times scale i, so its length is the scale.
        // The angles are not compared, because different triples can mean the same turn: in order
        // zyx, -100 45 5 equals 80 135 185.
        ExpectPointNear(t.GetScale(), c.scale, 1e-9);
        ExpectPointNear(t.GetTranslate(), {4, -5, 6}, 1e-12);
        ExpectMatrixNear(t.GetMatrix(), m, 1e-6);
    }
}

// With a pivot the rotation and scale turn about it: the transform taken from a matrix
// about a pivot keeps that pivot and still composes to the same matrix (a text object keeps
// its block's origin as its pivot without moving its letters).
TEST(NodeTransformRoundTrip, FromMatrixAboutAPivotKeepsTheMatrix) {
    struct Case {
        const char* transformOrder;
        Point3 angles, scale, translate, pivot;
    };
    const Case cases[] = {
        {"trs", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {40, 25, 0}},
        {"trs", {0, 0, 30}, {2, 2, 1}, {10, -5, 0}, {40, 25, 0}},
        {"trs", {15, -20, 70}, {1, 3, 0.5}, {-3, 8, 12}, {-7, 2, 9}},
        {"tsr", {10, 20, 30}, {2, 2, 2}, {1, 2, 3}, {5, 5, 5}},
        {"str", {0, 0, 45}, {2, 2, 2}, {4, 0, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transformOrder);
        Matrix4 s;
        s.SetScale(c.scale.x, c.scale.y, c.scale.z);
        Matrix4 r;
        r.SetEulerRotation(c.angles.x, c.angles.y, c.angles.z, "xyz");
        Matrix4 sr;
        MultiplyMatrix4(sr, s, r);
        Matrix4 m = sr;
        // The scaled rotation has no translation yet, so writing row 3 directly equals multiplying
        // by a translation matrix on the right.
        m.m[3][0] = c.translate.x, m.m[3][1] = c.translate.y, m.m[3][2] = c.translate.z;
        NodeTransform t = NodeTransform::FromMatrix(m, c.pivot, c.transformOrder, "xyz");
        // The pivot is handed in and not computed, hence the zero tolerance.
        ExpectPointNear(t.GetOrigin(), c.pivot, 0.0);
        // The translation value is not compared with the table, because it has to make up for the
        // pivot. For "trs" it is row 3 minus the pivot plus the pivot scaled and rotated: in the
        // second case (10,-5) becomes about (14.28, 53.30).
        ExpectMatrixNear(t.GetMatrix(), m, 1e-6);
    }
}

// Setting a matrix and reading the values back decomposes them; composing those values
// gives the matrix again. The angle search stops once the summed squared error of the
// rotation elements is below 1e-6, so elements agree to about 1e-3.
TEST(NodeTransformRoundTrip, SetMatrixDecomposeCompose) {
    struct Case {
        const char* transformOrder;
        const char* rotateOrder;
        Point3 angles;
        Point3 scale;
        Point3 origin;
    };
    const Case cases[] = {
        {"trs", "xyz", {10, 20, 30}, {2, 3, 0.5}, {0, 0, 0}},
        {"trs", "zyx", {-60, 35, 100}, {1, 2, 1}, {1, 2, 3}},
        {"trs", "yxz", {5, 5, 5}, {1, 1, 1}, {-2, 0, 1}},
        {"tsr", "xyz", {45, 0, 30}, {2, 2, 2}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.transformOrder) + " " + c.rotateOrder);
        NodeTransform source(c.transformOrder, c.rotateOrder);
        source.SetOrigin(c.origin);
        source.SetRotate(c.angles);
        source.SetScale(c.scale);
        source.SetTranslate({7, 8, -9});
        Matrix4 m = source.GetMatrix();

        NodeTransform t(c.transformOrder, c.rotateOrder);
        // A matrix does not reveal its pivot, so the target gets the same one as the source. With
        // another pivot the same matrix would need a translation other than 7, 8, -9.
        t.SetOrigin(c.origin);
        t.SetMatrix(m);
        EXPECT_TRUE(t.ValuesStale());
        // Scale comes out far more exactly than the rest because it does not depend on the angle
        // search. Translation does once there is a pivot, since the pivot's turned position enters
        // it, so it gets a wider tolerance.
        ExpectPointNear(t.GetScale(), c.scale, 1e-9);
        ExpectPointNear(t.GetTranslate(), {7, 8, -9}, 5e-3);
        ExpectMatrixNear(t.GetMatrix(), m, 2e-3);
    }
}

// -10 and 350 degrees are the same turn, so the matrix cannot tell them apart. The angles set
// before SetMatrix decide which one is returned, which keeps values from jumping by 360.
TEST(NodeTransformDecompose, KeepsAnglesNearThePreviousOnes) {
    NodeTransform t;
    t.SetRotate({0, 0, 350});
    Matrix4 r;
    r.SetEulerRotation(0, 0, -10, "xyz");
    t.SetMatrix(r);
    ExpectPointNear(t.GetRotate(), {0, 0, 350}, 0.1);
}

TEST(NodeTransformDecompose, ZeroAndMirroredAxes) {
    // A flat matrix: the z row is zero, so scale z is 0 and the z axis is x × y.
    Matrix4 flat;
    flat.SetIdentity();
    flat.m[0][0] = 2;
    flat.m[2][2] = 0;
    NodeTransform t;
    t.SetMatrix(flat);
    ExpectPointNear(t.GetScale(), {2, 1, 0}, 1e-12);
    ExpectPointNear(t.GetRotate(), {0, 0, 0}, 0.1);
    // Scale z is 0, so the z row composes to zero again whatever z axis was filled in.
    Matrix4 again = t.GetMatrix();
    EXPECT_NEAR(again.m[2][2], 0.0, 1e-12);

    // A mirror in x comes out as positive scales and a proper rotation that still maps
    // the matrix's y and z axes.
    Matrix4 mirror;
    mirror.SetScale(-1, 1, 1);
    NodeTransform u;
    u.SetMatrix(mirror);
    // Row (-1,0,0) has length 1, so the sign is lost. The matrix is not compared: positive scales
    // and a proper rotation have determinant 1 and cannot give back the mirror's -1.
    ExpectPointNear(u.GetScale(), {1, 1, 1}, 1e-12);
}

// Wrapping moves the smaller angle up a turn: from 350 to 10 it blends 350 with 370 and gets 360,
// where the plain blend gives 180. The result is not folded back into 0 to 360, so callers must
// expect 360 itself.
TEST(NodeTransformInterpolate, WrapsAnglesTheShortWay) {
    struct Case {
        const char* name;
        double from, to;
        bool wrap;
        double want;
    };
    const Case cases[] = {
        {"wrap crosses zero", 350, 10, true, 360},
        {"no wrap goes the long way", 350, 10, false, 180},
        {"negative angle wrapped", -10, 10, true, 360},
        {"plain blend", 20, 40, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTransform a;
        NodeTransform b;
        a.SetRotate({0, 0, c.from});
        b.SetRotate({0, 0, c.to});
        a.SetTranslate({0, 0, 0});
        // Translations are blended plainly whether or not the angles wrap, so the halfway point is
        // the same in all cases.
        b.SetTranslate({2, 4, 6});
        NodeTransform result;
        a.Interpolate(result, b, 0.5, c.wrap);
        EXPECT_NEAR(result.GetRotate().z, c.want, 1e-9);
        ExpectPointNear(result.GetTranslate(), {1, 2, 3}, 1e-12);
    }
}

// Near 1e300 neighbouring doubles lie far more than 360 apart, so adding or subtracting 360
// changes nothing and a loop doing so would never end. No particular angle is expected, only a
// finite one.
TEST(NodeTransformInterpolate, HugeAnglesFromSceneTextEndPromptly) {
    NodeTransform a;
    NodeTransform b;
    a.SetRotate({1e300, 0, 0});
    b.SetRotate({0, 0, 0});
    NodeTransform result;
    a.Interpolate(result, b, 0.5, true);  // must return, not loop adding 360
    EXPECT_TRUE(std::isfinite(result.GetRotate().x));
}

// Straight up or down the direction has no horizontal part to take a heading from, so y must come
// out as 0 with x at plus or minus 90.
TEST(NodeTransformAim, StraightAboveAndBelow) {
    struct Case {
        const char* name;
        Point3 target;
        Point3 want;
    };
    const Case cases[] = {
        {"below", {0, -5, 0}, {-90, 0, 0}},
        {"above", {0, 5, 0}, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTransform self;
        NodeTransform target;
        target.SetTranslate(c.target);
        NodeTransform result;
        // With the last argument true the distance to the target, here 5, becomes the scale on all
        // three axes.
        self.AimAt(result, target, false, true);
        ExpectPointNear(result.GetRotate(), c.want, 1e-12);
        ExpectPointNear(result.GetScale(), {5, 5, 5}, 1e-12);
    }
}

// From (1,0,0) to (4,0,4) is (3,0,4), of length 5, so the direction is (0.6, 0, 0.8). Transforming
// a point gives a direction here only because the result carries no translation; with the one of
// self, x would be 1.6.
TEST(NodeTransformAim, TurnsLocalMinusZTowardTheTarget) {
    NodeTransform self;
    self.SetTranslate({1, 0, 0});
    NodeTransform target;
    target.SetTranslate({4, 0, 4});
    NodeTransform result;
    self.AimAt(result, target, false, false);
    Point3 forward;
    TransformPoint3(forward, result.GetMatrix(), {0, 0, -1});
    ExpectPointNear(forward, {0.6, 0, 0.8}, 1e-5);
}

// NearlyEqual allows a difference up to the tolerance, so 0.005 passes at 0.01, while Equals does
// not accept it.
TEST(NodeTransformCompare, NearlyEqualAndEquals) {
    NodeTransform a;
    NodeTransform b;
    a.SetTranslate({1.0, 0, 0});
    b.SetTranslate({1.005, 0, 0});
    EXPECT_TRUE(a.NearlyEqual(b, true, 0.01));
    EXPECT_FALSE(a.Equals(b));
    b.SetTranslate({1.0, 0, 0});
    // The translations now agree and only the origins differ, by 0.5. The flag decides whether
    // origins are compared, so the same pair passes with false and fails with true.
    b.SetOrigin({0.5, 0, 0});
    EXPECT_TRUE(a.NearlyEqual(b, false, 0.01));
    EXPECT_FALSE(a.NearlyEqual(b, true, 0.01));
}

// An order text keeps its first three letters and drops the rest.
TEST(NodeTransformOrders, LongOrderTextsStayInsideTheirFields) {
    NodeTransform t("trs", "xyz");
    t.SetRotateOrder("zyxzyxzyxzyxzyx");
    t.SetTransformOrder("tsrtsrtsr");
    EXPECT_STREQ(t.GetRotateOrder(), "zyx");
    EXPECT_STREQ(t.GetTransformOrder(), "tsr");
    // Null clears the rotation order to an empty text and must leave the transform order alone.
    t.SetRotateOrder(nullptr);
    EXPECT_STREQ(t.GetRotateOrder(), "");
    EXPECT_STREQ(t.GetTransformOrder(), "tsr");
}

// A value is stored only once its whole line has been read: "1.5 abc 3" returns -1 and leaves 9 9
// 9, not 1.5 9 9. The text holds only what follows the key word; the key itself is passed as an
// argument.
TEST(NodeTransformStoredText, ReadsValuesAndRejectsBadLines) {
    using Key = NodeTransform::StoredKey;
    struct Case {
        const char* name;
        Key key;
        const char* text;
        int result;
        Point3 translate;
        const char* rotateOrder;
    };
    const Case cases[] = {
        {"good translate", Key::Translate, "1.5 -2 3", 0, {1.5, -2, 3}, "xyz"},
        {"bad second number", Key::Translate, "1.5 abc 3", -1, {9, 9, 9}, "xyz"},
        {"missing numbers", Key::Translate, "1.5", -1, {9, 9, 9}, "xyz"},
        {"rotate order", Key::RotateOrder, "zyx", 0, {9, 9, 9}, "zyx"},
        {"long rotate order cut", Key::RotateOrder, "yzxyzxyzxyzx", 0, {9, 9, 9}, "yzx"},
        {"no rotate order token", Key::RotateOrder, "", -1, {9, 9, 9}, "xyz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeTransform t;
        // Nines differ from both the defaults and the texts, so an untouched translation can be
        // told from one reset to zero.
        t.SetTranslate({9, 9, 9});
        tolbtest::TextStream stream(c.text, kFlatText);
        EXPECT_EQ(t.ReadStoredValue(stream, c.key), c.result);
        ExpectPointNear(t.GetTranslate(), c.translate, 0.0);
        EXPECT_STREQ(t.GetRotateOrder(), c.rotateOrder);
    }
}

TEST(NodeTransformStoredText, WritesDecomposedValues) {
    NodeTransform t("trs", "zyx");
    Matrix4 m;
    m.SetTranslation(1, 2, 3);
    // Leaves the values stale, so writing has to decompose the matrix first; otherwise the
    // translate line would not show 1 2 3.
    t.SetMatrix(m);
    tolbtest::TextStream stream("", kFlatText);
    ASSERT_EQ(t.WriteStoredLines(stream), 0);
    EXPECT_EQ(stream.output,
              "translate 1.000000 2.000000 3.000000\n"
              "rotate 0.000000 0.000000 0.000000\n"
              "rotateOrder zyx\n"
              "scale 1.000000 1.000000 1.000000\n"
              "origin 0.000000 0.000000 0.000000\n");

    // Written text read back through the key handlers gives the same transform.
    NodeTransform back("trs", "xyz");
    tolbtest::TextStream in("1 2 3", kFlatText);
    ASSERT_EQ(back.ReadStoredValue(in, NodeTransform::StoredKey::Translate), 0);
    tolbtest::TextStream order("zyx", kFlatText);
    ASSERT_EQ(back.ReadStoredValue(order, NodeTransform::StoredKey::RotateOrder), 0);
    EXPECT_TRUE(back.NearlyEqual(t, true, 1e-9));
}

// The same angles composed in order "zyx" would take (1,0,0) to (0,0,-1), so the two orders cannot
// be confused here.
TEST(NodeTransformMisc, RotationMatrixUsesXyzWhateverTheOrder) {
    NodeTransform t("trs", "zyx");
    t.SetRotate({90, 90, 0});
    Point3 p;
    TransformPoint3(p, t.GetRotationMatrix(), {1, 0, 0});
    ExpectPointNear(p, {0, 1, 0}, kAngleSlack);  // the "xyz" answer, not the "zyx" one
}

TEST(NodeTransformMisc, AimFromMatricesAndReset) {
    NodeTransform first;
    first.SetTranslate({0, 0, 5});
    NodeTransform second;
    NodeTransform result;
    // Only the two positions matter to the expected angles. As with AimAt, local -z ends up
    // looking from the first toward the second.
    NodeTransform::AimFromMatrices(result, first, second);
    EXPECT_FALSE(result.ValuesStale());
    // z points from the second position to the first: +z, so no rotation is needed.
    ExpectPointNear(result.GetRotate(), {0, 0, 0}, 0.1);

    first.SetScale({2, 2, 2});
    // Reset has to undo both the translation of 5 and the scale of 2, since either would keep the
    // matrix from being the identity.
    first.Reset();
    EXPECT_TRUE(first.GetMatrix().IsIdentity());
}

// The source is copied while its values are still stale, so the copy must take the matrix and the
// stale mark along to be able to decompose by itself.
TEST(NodeTransformMisc, CopiesCarryTheirState) {
    NodeTransform source("tsr", "yxz");
    Matrix4 m;
    m.SetTranslation(3, 0, 0);
    source.SetMatrix(m);
    NodeTransform copy(source);
    EXPECT_TRUE(copy.ValuesStale());
    EXPECT_STREQ(copy.GetRotateOrder(), "yxz");
    NodeTransform assigned;
    // Assign both fills its target and hands the transform back, so each of the two is checked:
    // one for the translation taken from the matrix, the other for the order text.
    NodeTransform returned = assigned.Assign(source);
    ExpectPointNear(assigned.GetTranslate(), {3, 0, 0}, 1e-9);
    EXPECT_STREQ(returned.GetTransformOrder(), "tsr");
}
