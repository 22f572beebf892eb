/*
 * Checks how outlines react to matrix transforms and to edits of their curve list: splitting,
 * reordering at a break, dropping stubs, closing gaps and appending. Each test builds small
 * outlines by hand, applies one operation and compares the resulting curves, shape fields or
 * return value with worked coordinates. The transform tests use circles, whose curves are
 * generated from shape fields, while the restructuring tests use explicit curve lists in which the
 * order of the curves matters.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"

#include "foundation/Matrix4.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

using namespace outlinefix;

namespace {

// The centre is (x, y) and size is the diameter. The curves come from the shape fields, so
// RebuildShape has to run after they are all set.
CompositeCurve2 Circle(double x, double y, double size) {
    CompositeCurve2 circle;
    circle.shapeType = CompositeCurve2::CIRCLE;
    circle.shapeX = x;
    circle.shapeY = y;
    circle.shapeWidth = size;
    circle.shapeHeight = size;
    circle.RebuildShape();
    return circle;
}

// π is 3.1415927 in the math layer; a quarter turn carries about 1e-7 of it.
constexpr double kTurnSlack = 1e-5;

}  // namespace

TEST(OutlineTransform, TranslationMovesOnlyTheCentre) {
    CompositeCurve2 circle = Circle(1, 2, 4);
    // Setting the angle alone leaves the curves as they were built; the check of the top point
    // below relies on ApplyTransform regenerating them.
    circle.rotAngle = 30;
    Matrix4 move;
    move.SetTranslation(5, -1, 0);
    circle.ApplyTransform(move, true, false);
    EXPECT_NEAR(circle.shapeX, 6, 1e-12);
    EXPECT_NEAR(circle.shapeY, 1, 1e-12);
    EXPECT_NEAR(circle.shapeWidth, 4, 1e-12);
    EXPECT_NEAR(circle.rotAngle, 30, 1e-9);
    // Rebuilt at the new centre: the top of the circle turned by 30 degrees.
    const CurvePoint& top = circle.curves[0].PointAt(0);
    // The radius is 2 and sin 30° is 0.5, so a counterclockwise turn carries the top from x = 6 to
    // x = 5.
    EXPECT_NEAR(top.x, 6 - 2 * 0.5, 1e-6);
}

// The mirror flips the sign of the angle, 30 to -30, while the width stays positive although the x
// scale is -1.
TEST(OutlineTransform, MirrorWithNegatedRotation) {
    CompositeCurve2 circle = Circle(0, 0, 4);
    circle.rotAngle = 30;
    Matrix4 mirror;
    mirror.SetScale(-1, 1, 1);
    circle.ApplyTransform(mirror, false, true);
    EXPECT_NEAR(circle.rotAngle, -30, 1e-12);
    EXPECT_NEAR(circle.shapeWidth, 4, 1e-12);
}

TEST(OutlineTransform, ProfileQuarterTurn) {
    struct Case {
        const char* name;
        bool negate;
        double circleAngle;
    };
    // The circle starts at angle 0, so -90 in the second row shows that the quarter turn is added
    // before the sign is flipped; the other order would give 90.
    const Case cases[] = {{"add", false, 90}, {"add and negate", true, -90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputProfile2 profile;
        profile.outlines.Append(Circle(3, 0, 2));
        profile.outlines.Append(Outline({Linear({{1, 0}, {2, 0}})}));
        Matrix4 turn;
        turn.SetEulerRotation(0, 0, 90, "xyz");
        profile.ApplyMatrix(turn, true, c.negate);
        const CompositeCurve2& circle = profile.outlines[0];
        EXPECT_NEAR(circle.shapeX, 0, kTurnSlack);
        EXPECT_NEAR(circle.shapeY, 3, kTurnSlack);
        EXPECT_NEAR(circle.shapeWidth, 2, kTurnSlack);
        EXPECT_NEAR(circle.rotAngle, c.circleAngle, kTurnSlack);
        const CompositeCurve2& custom = profile.outlines[1];
        ExpectAt(custom.curves[0].PointAt(1), 0, 2, kTurnSlack);
        // The outline made from a curve list expects 90 in both rows, so the negation must not
        // reach its angle.
        EXPECT_NEAR(custom.rotAngle, 90, kTurnSlack);
    }
}

TEST(OutlineRestructure, SplitCurveAtPoint) {
    CompositeCurve2 outline = Outline({Linear({{0, 0}, {10, 0}}), Linear({{10, 0}, {10, 10}})});
    CurvePoint* anchor = nullptr;
    // The point lies 0.1 to the right of the vertical curve, and the box from (9.5, 3.5) to (10.5,
    // 4.5) crosses that curve only. The split lands on the curve itself, at (10, 4).
    ASSERT_TRUE(outline.SplitCurveAtPoint({10.1, 4}, {9.5, 3.5}, {10.5, 4.5}, false, true, anchor, false));
    ASSERT_EQ(outline.curves.Count(), 3);
    ASSERT_NE(anchor, nullptr);
    // The anchor points into the outline's own curve storage, at the start of the new second half,
    // so it is only good until the curves are changed again.
    EXPECT_EQ(anchor, &outline.curves[2].PointAt(0));
    ExpectAt(*anchor, 10, 4);
    EXPECT_TRUE(outline.curves[1].IsAttachedTail());
    EXPECT_FALSE(outline.SplitCurveAtPoint({50, 50}, {49, 49}, {51, 51}, false, true, anchor, false));
    // A miss must also clear the pointer, which still holds the anchor of the successful split.
    EXPECT_EQ(anchor, nullptr);
}

TEST(OutlineRestructure, StartAtBreak) {
    struct Case {
        const char* name;
        CompositeCurve2 outline;
        bool result;
        double firstX;  // x of the first point afterwards
    };
    // In the first row curve 0 ends at x = 3 and curve 1 starts at x = 0, which is the break,
    // while the last curve ends where curve 0 starts, so the list can be rotated to begin at x =
    // 0. With two breaks the first one is taken, giving x = 5. When the last end does not meet the
    // first start, the order stays and the result is false.
    const Case cases[] = {
        {"chain stored from its middle",
         Outline({Linear({{2, 0}, {3, 0}}), Linear({{0, 0}, {1, 0}}), Linear({{1, 0}, {2, 0}})}), true, 0},
        {"two breaks, ends meet",
         Outline({Linear({{0, 0}, {1, 0}}), Linear({{5, 5}, {6, 6}}), Linear({{1, 0}, {0, 0}})}), true, 5},
        {"two breaks, ends apart",
         Outline({Linear({{0, 0}, {1, 0}}), Linear({{5, 5}, {6, 6}}), Linear({{1, 0}, {0, 1}})}), false, 0},
        {"a tiny difference is a break",
         Outline({Linear({{2, 0}, {3, 0}}), Linear({{0, 0}, {1, 0}}), Linear({{1 + 1e-12, 0}, {2.5, 0}})}),
         false, 2},
        {"no break", Outline({Linear({{0, 0}, {1, 0}}), Linear({{1, 0}, {2, 0}})}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const and StartAtBreak reorders the curves in place, so each row works on
        // a copy.
        CompositeCurve2 outline = c.outline;
        EXPECT_EQ(outline.StartAtBreak(), c.result);
        EXPECT_EQ(outline.curves[0].PointAt(0).x, c.firstX);
    }
}

TEST(OutlineRestructure, SplitAtBreak) {
    CompositeCurve2 whole = Outline({Linear({{0, 0}, {1, 0}}), Linear({{1, 0}, {2, 0}})});
    CompositeCurve2 other;
    EXPECT_FALSE(whole.SplitAtBreak(other));
    EXPECT_EQ(whole.curves.Count(), 2);
    EXPECT_EQ(other.curves.Count(), 0);

    // The first two curves coincide at (1, 0), but the second begins with a handle instead of an
    // anchor, and the split is expected there. The first curve stays and the other two move to the
    // second outline in order.
    CompositeCurve2 broken =
        Outline({Bezier({{0, 0}, Hb(0, 1), Hb(1, 1), {1, 0}}), Bezier({Hb(1, 0), Hb(2, 1), {3, 1}, {3, 0}}),
                 Linear({{3, 0}, {4, 0}})});
    EXPECT_TRUE(broken.SplitAtBreak(other));
    EXPECT_EQ(broken.curves.Count(), 1);
    ASSERT_EQ(other.curves.Count(), 2);
    EXPECT_EQ(other.curves[1].type, Curve2::Linear);
}

TEST(OutlineRestructure, RemoveStubCurves) {
    // An anchor and one handle about 0.014 apart form a stub; removing the only curve leaves an
    // empty outline.
    CompositeCurve2 single = Outline({Bezier({{0, 0}, Hb(0.01, 0.01)})});
    EXPECT_TRUE(single.RemoveStubCurves());
    EXPECT_EQ(single.curves.Count(), 0);

    // Stubs are dropped at both ends, whether the handle comes before the anchor or after it, and
    // the four-point curve between them survives.
    CompositeCurve2 both = Outline({Bezier({Hb(0, 0), {0, 0}}), Bezier({{0, 0}, Hb(1, 1), Hb(2, 1), {3, 0}}),
                                    Bezier({{3, 0}, Hb(3, 0.01)})});
    EXPECT_TRUE(both.RemoveStubCurves());
    ASSERT_EQ(both.curves.Count(), 1);
    EXPECT_EQ(both.curves[0].PointCount(), 4);

    // A handle 0.1 from its anchor is too long for a stub, so nothing is removed.
    CompositeCurve2 longHandle =
        Outline({Bezier({{0, 0}, Hb(0.1, 0)}), Bezier({{0, 0}, Hb(1, 1), Hb(2, 1), {3, 0}})});
    EXPECT_FALSE(longHandle.RemoveStubCurves());
}

TEST(OutlineRestructure, CleanUpImportedClosesSmallGaps) {
    CompositeCurve2 outline = Outline({Linear({{0, 0}, {5, 0}}), Linear({{5.05, 0}, {5.05, 5}}),
                                       Linear({{7, 7}, {7.05, 7}}), Linear({{5.05, 5.125}, {0.09, 0}})});
    outline.CleanUpImported();
    ASSERT_EQ(outline.curves.Count(), 3);  // the 0.05-long curve is gone
    // The gap of 0.05 closes by moving the earlier curve's end from 5 to the next curve's start at
    // 5.05. The zero tolerance demands an exact copy of that coordinate.
    ExpectAt(*outline.curves[0].LastPoint(), 5.05, 0, 0.0);
    // 0.125 apart: not closed.
    ExpectAt(*outline.curves[1].LastPoint(), 5.05, 5, 0.0);
    // Last to first wraps around.
    ExpectAt(*outline.curves[2].LastPoint(), 0, 0, 0.0);
}

TEST(OutlineRestructure, AppendTranslatedStartsFreshSlots) {
    InputProfile2 source;
    source.outlines.Append(Outline({Linear({{0, 0}, {1, 0}})}));
    InputProfile2 target;
    target.outlines.Append(Outline({Linear({{5, 5}, {6, 6}}), Linear({{6, 6}, {7, 7}})}));
    target.outlines.Append(Outline({Linear({{8, 8}, {9, 9}})}));
    // The second slot keeps its outline in storage after the removal.
    RemoveOutlinesAt(target.outlines, 1, 1, false);
    target.AppendTranslated(source, 10, 20);
    ASSERT_EQ(target.outlines.Count(), 2);
    const CompositeCurve2& added = target.outlines[1];
    // A count of 1 shows that the curve from (8, 8) left in the reused slot did not survive into
    // the appended outline.
    ASSERT_EQ(added.curves.Count(), 1);
    ExpectCurve(added.curves[0], {{10, 20}, {11, 20}});

    CompositeCurve2 self = Outline({Linear({{0, 0}, {1, 0}})});
    // Source and destination are the same outline, so the copying must stop at the curves present
    // at the start; following the growing count would never end.
    self.AppendCurvesOf(self, 1, 0);
    ASSERT_EQ(self.curves.Count(), 2);
    ExpectCurve(self.curves[1], {{1, 0}, {2, 0}});
}
