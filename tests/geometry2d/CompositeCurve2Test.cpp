/*
 * Builds outlines from short hand-made curves and checks what CompositeCurve2 does with them:
 * writing and reading its text form, joining neighbouring curves, measuring, translating,
 * comparing, searching for points and looking up a height. MakeCurve supplies the curves with
 * points in place and length updated, and each test then alters the fields it cares about. Joins
 * and the closed state are not set by appending, so tests that depend on them call
 * UpdateAttachments after the last curve is in. The coordinates are small enough for the expected
 * flags, fractions and positions to be worked out by hand.
 */
#include "geometry2d/CompositeCurve2.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tolbtest::ReadText;
using tolbtest::WriteText;
using tolbtest::kDepthIndented;

namespace {

// Points are appended in path order, so the first and last entries of the list become the curve's
// head and tail, which the attachment tests compare.
Curve2 MakeCurve(int16_t type, std::vector<Point2> at) {
    Curve2 curve;
    curve.type = type;
    for (const Point2& p : at) {
        curve.AppendPoint(p.x, p.y);
        curve.points.Last().pPointTightness = 0.25; // exact in six digits
    }
    // The length is refreshed once all points are in; the round-trip test compares it between the
    // original and the copy.
    curve.UpdateLength();
    return curve;
}

} // namespace

// Compares the whole text, so the order of the lines, the quoting of the shape name and the
// indentation are fixed along with the values. Fields sit one space deeper than their begin and
// end lines.
TEST(CompositeCurve2Text, WritesShapeLinesByKind) {
    CompositeCurve2 custom;
    custom.shapeX = 5; // never written for a CUSTOM outline
    // CUSTOM has no named parameters, so p1 is absent from the expected text just like the
    // placement.
    custom.p1 = 3;
    EXPECT_EQ(WriteText(kDepthIndented, custom), " begin CompositeCurve2\n"
                                 "  closed 0\n"
                                 "  shapeType \"CUSTOM\"\n"
                                 "  pointModification 0\n"
                                 "  mirror 0\n"
                                 "  rotAngle 0\n"
                                 " end CompositeCurve2\n");

    CompositeCurve2 star;
    star.shapeType = CompositeCurve2::STAR;
    star.closed = 1;
    star.shapeX = 1;
    star.shapeY = -2;
    star.shapeWidth = 30;
    star.shapeHeight = 40;
    // The meaning of p1 to p4 depends on the shape, and so do their keys: for STAR these four come
    // out as starNumSides 5, starValleyPercent 0.5, starTipRoundness 0.1 and starValleyRoundness
    // 0.2.
    star.p1 = 5;
    star.p2 = 0.5;
    star.p3 = 0.1;
    star.p4 = 0.2;
    star.mirror = 1;
    star.rotAngle = 12.5;
    EXPECT_EQ(WriteText(kDepthIndented, star), " begin CompositeCurve2\n"
                               "  closed 1\n"
                               "  shapeType \"STAR\"\n"
                               "  shapeX 1\n"
                               "  shapeY -2\n"
                               "  shapeWidth 30\n"
                               "  shapeHeight 40\n"
                               "  starNumSides 5\n"
                               "  starValleyPercent 0.5\n"
                               "  starTipRoundness 0.1\n"
                               "  starValleyRoundness 0.2\n"
                               "  pointModification 0\n"
                               "  mirror 1\n"
                               "  rotAngle 12.5\n"
                               " end CompositeCurve2\n");

    // A failing curve stops the outline's body with its result.
    CompositeCurve2 broken;
    broken.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {1, 1}}));
    // The type is spoiled only after MakeCurve has built the curve, so the points are ordinary and
    // the type alone makes the writer return -1.
    broken.curves[0].type = 3;
    broken.curves.Append(MakeCurve(Curve2::Linear, {{5, 5}, {6, 6}}));
    // Starts at the success value, so the -1 checked below has to come from the writer.
    int result = 0;
    const std::string text = WriteText(kDepthIndented, broken, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(text.find("p 5 5"), std::string::npos);
}

// Writes an outline of each kind, reads it into a fresh object and writes that again. The loop
// counts from CUSTOM to GEAR, so it relies on these enumerators being consecutive, with GEAR last;
// a kind added after GEAR would not be covered.
TEST(CompositeCurve2Text, EveryKindReadsBackIdentical) {
    for (int32_t kind = CompositeCurve2::CUSTOM; kind <= CompositeCurve2::GEAR; ++kind) {
        SCOPED_TRACE(CompositeCurve2::ShapeTypeName(kind));
        CompositeCurve2 outline;
        outline.shapeType = kind;
        // A CUSTOM outline writes no placement, so values set here would be lost in the text and
        // could not come back.
        if (kind != CompositeCurve2::CUSTOM) {
            outline.shapeX = 2;
            outline.shapeY = 3;
            outline.shapeWidth = 10;
            outline.shapeHeight = 12;
        }
        // Set for CUSTOM too, although its text carries no parameters.
        outline.p1 = 6;
        outline.p2 = 0.25;
        outline.p3 = 0.5;
        outline.p4 = 0.4;
        outline.pointModification = 1;
        outline.rotAngle = -30;
        // The first curve runs from (0, 0) to (4, 0) and the second from (4, 0) back to (0, 0), so
        // both joins match and the outline counts as closed.
        outline.curves.Append(MakeCurve(Curve2::Bezier, {{0, 0}, {1, 2}, {3, 2}, {4, 0}}));
        outline.curves.Append(MakeCurve(Curve2::Linear, {{4, 0}, {4, -4}, {0, 0}}));
        outline.curves[0].PointAt(1).pType = CurvePoint::HANDLE_FIXED;
        outline.curves[0].PointAt(2).pType = CurvePoint::HANDLE_BROKEN;
        outline.curves[1].PointAt(1).pCornerType = CurvePoint::ROUND;
        outline.curves[1].PointAt(1).pCornerRadius = 0.75;
        // Must run before writing, because it sets the closed state that the text then carries;
        // the assertion below confirms it.
        outline.UpdateAttachments();
        ASSERT_EQ(outline.closed, 1);

        const std::string text = WriteText(kDepthIndented, outline);
        CompositeCurve2 copy;
        const auto outcome = ReadText(kDepthIndented, copy, text);
        ASSERT_EQ(outcome.result, 0);
        EXPECT_TRUE(outcome.closed);
        EXPECT_TRUE(copy.Equals(outline));
        // The second writing catches differences in written fields that Equals does not look at,
        // such as shape parameters.
        EXPECT_EQ(WriteText(kDepthIndented, copy), text);
        EXPECT_DOUBLE_EQ(copy.curves[1].length, outline.curves[1].length);
        // Equals can hold while parameters differ, so the last one is checked directly.
        if (kind == CompositeCurve2::GEAR) {
            EXPECT_EQ(copy.p4, 0.4);
        }
    }
}

// Separates input that is tolerated from input that fails. An unknown or lower-case shape name
// reads with result 0 and leaves CUSTOM, while a NaN size, a missing value or a begin or end of
// another class gives -1.
TEST(CompositeCurve2Text, ReadingKeysAndBadInput) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        // Curves left in the outline after reading. A block that yields no points is not kept, so
        // an empty block followed by one with two points counts 1; a block cut off by the end of
        // the text keeps the point it had.
        int32_t curves;
        int32_t shapeType;
        // A zero does not clear the state: "closed 1 closed 0" still ends as 1.
        int32_t closed;
    };
    const Case kCases[] = {
        {"shape name", "shapeType \"STAR\" end CompositeCurve2", 0, 0, CompositeCurve2::STAR, 0},
        {"lower-case shape name", "shapeType star end CompositeCurve2", 0, 0, CompositeCurve2::CUSTOM, 0},
        {"unknown shape name", "shapeType TRIANGLE end CompositeCurve2", 0, 0, CompositeCurve2::CUSTOM, 0},
        {"zero closed keeps the bit", "closed 1 closed 0 end CompositeCurve2", 0, 0, 0, 1},
        {"begin of another class leaves no curve", "closed 0 begin Curve3 type Linear", -1, 0, 0, 0},
        {"curve block without points is dropped",
         "closed 0 begin Curve2 type Linear end Curve2 begin Curve2 p 0 0 p 1 1 end Curve2 end CompositeCurve2", 0, 1, 0, 0},
        {"Empty curve is dropped", "closed 0 begin Curve2 type Empty end Curve2 end CompositeCurve2", 0, 0, 0, 0},
        {"NaN shape size", "shapeWidth nan", -1, 0, 0, 0},
        {"missing parameter value", "polyNumSides", -1, 0, 0, 0},
        {"huge parameter is only stored", "polyNumSides 1e300 end CompositeCurve2", 0, 0, 0, 0},
        {"end of another class", "end Curve2", -1, 0, 0, 0},
        {"text ends inside a curve", "closed 0 begin Curve2 p 0 0", 0, 1, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 outline;
        const auto outcome = ReadText(kDepthIndented, outline, c.text);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outline.curves.Count(), c.curves);
        EXPECT_EQ(outline.shapeType, c.shapeType);
        EXPECT_EQ(outline.closed, c.closed);
        // Whatever was read, the attachment update must only read points that exist.
        outline.UpdateAttachments();
    }
}

// Joins are cyclic: each tail is compared with the next curve's head, and the last tail with the
// first head. The outline is closed only if every join holds, or if its single curve of at least
// three points ends where it starts.
TEST(CompositeCurve2, AttachmentsAndClosing) {
    struct Case {
        const char* name;
        std::vector<std::vector<Point2>> curves;
        int32_t closed;
        // Expected flags per curve, in order. In the 2e-4 case the middle join fails, but the
        // second curve still ends at the first one's start (0, 0), which gives H for the first and
        // T for the second.
        std::vector<uint16_t> flags;
    };
    const uint16_t H = Curve2::kAttachedHead, T = Curve2::kAttachedTail, C = Curve2::kClosed;
    const Case kCases[] = {
        {"joins within 1e-4", {{{0, 0}, {1, 0}}, {{1.00005, 0}, {0, 1}}, {{0, 1.00005}, {0, 0}}}, 1, {H | T, H | T, H | T}},
        {"a join 2e-4 apart is open", {{{0, 0}, {1, 0}}, {{1.0002, 0}, {0, 0}}}, 0, {H, T}},
        {"one curve of three points closes", {{{0, 0}, {1, 0}, {0, 0}}}, 1, {C}},
        {"one curve of two points does not", {{{0, 0}, {0, 0}}}, 0, {0}},
        {"separate self-closed loops keep their flags",
         {{{0, 0}, {2, 0}, {2, 2}, {0, 0}}, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}}, 0, {C, C}},
        {"a chain open in the middle still joins around its ends",
         {{{0, 0}, {1, 0}}, {{2, 0}, {2, 1}}, {{2, 1}, {0, 0}}}, 0, {H, T, H | T}},
        {"a loop of its own beside a joined pair", {{{0, 0}, {1, 0}, {0, 0}}, {{5, 5}, {6, 5}}, {{6, 5}, {7, 7}}}, 0,
         {C, T, H}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 outline;
        for (const auto& points : c.curves)
            outline.curves.Append(MakeCurve(Curve2::Linear, points));
        // Stale flags go, on the first curve and on the last.
        outline.curves[0].flags = Curve2::kClosed | Curve2::kAttachedTail;
        // With a single curve, Last() is the element assigned just above, so the flags are added
        // with |= to keep that stale tail flag as well.
        outline.curves.Last().flags |= Curve2::kClosed | Curve2::kAttachedHead;
        // Starts as closed, so the cases expecting 0 show that the update clears the state and
        // does not merely set it.
        outline.closed = 1;
        outline.UpdateAttachments();
        EXPECT_EQ(outline.closed, c.closed);
        for (size_t i = 0; i < c.flags.size(); ++i)
            EXPECT_EQ(outline.curves[int32_t(i)].flags, c.flags[i]) << "curve " << i;
    }

    // A curve without points in the middle of a chain breaks it without being read.
    CompositeCurve2 gap;
    gap.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}}));
    gap.curves.Append(Curve2());
    // Starts at the first curve's tail and ends at its head, so the outline would come out closed
    // if the empty curve were skipped over.
    gap.curves.Append(MakeCurve(Curve2::Linear, {{1, 0}, {0, 0}}));
    gap.UpdateAttachments();
    EXPECT_EQ(gap.closed, 0);
    EXPECT_EQ(gap.curves[1].flags, 0);
}

TEST(CompositeCurve2, MeasuringAndEditing) {
    CompositeCurve2 outline;
    outline.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {3, 0}}));
    outline.curves.Append(MakeCurve(Curve2::Linear, {{3, 0}, {3, 1}}));
    struct Case {
        const char* name;
        Point2 p;
        bool snapped;
        // Share of the total length of 3 + 1 = 4, so the join lies at 3 / 4 = 0.75. On a miss it
        // stays at the -1 it was given.
        double fraction;
    };
    for (const Case& c : {Case{"end anchor of the second curve", {3, 1.01}, true, 1.0},
                          Case{"start anchor of the first curve", {0, 0}, true, 0.0},
                          Case{"the join", {2.99, 0}, true, 0.75}, Case{"nothing near", {9, 9}, false, -1}}) {
        SCOPED_TRACE(c.name);
        Point2 p = c.p;
        double fraction = -1;
        EXPECT_EQ(outline.VertexFraction(p, 0.05, fraction), c.snapped);
        EXPECT_DOUBLE_EQ(fraction, c.fraction);
    }

    CompositeCurve2 circle;
    circle.shapeType = CompositeCurve2::CIRCLE;
    circle.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}}));
    // Copied before either is moved, so both start from the same position and differ only in kind.
    // Translate shifts shapeX and shapeY for the circle but leaves them at 0 for CUSTOM, whose
    // points move instead: (1, 0) becomes (3, 3).
    CompositeCurve2 custom = circle;
    custom.shapeType = CompositeCurve2::CUSTOM;
    circle.Translate(2, 3);
    custom.Translate(2, 3);
    EXPECT_EQ(circle.shapeX, 2);
    EXPECT_EQ(circle.shapeY, 3);
    EXPECT_EQ(custom.shapeX, 0);
    EXPECT_EQ(custom.curves[0].PointAt(1).XY(), (Point2{3, 3}));

    CompositeCurve2 other = circle;
    // For a circle p1 has no part in the comparison, whereas the selected state does.
    other.p1 = 99;
    EXPECT_TRUE(other.Equals(circle));
    other.selected = 1;
    EXPECT_FALSE(other.Equals(circle));

    EXPECT_EQ(CompositeCurve2::ShapeTypeFromName("GEAR"), CompositeCurve2::GEAR);
    // A number that matches no kind falls back to the name CUSTOM.
    EXPECT_STREQ(CompositeCurve2::ShapeTypeName(42), "CUSTOM");
}

// Two four-point curves meet at (3, 0), where each has an anchor of its own. Handle searches go by
// the identity of the point passed in, NeighbourAnchor finds the coincident anchor of the
// adjoining curve, and PreviousAnchor and NextAnchor start from a position.
TEST(CompositeCurve2, PointSearches) {
    CompositeCurve2 outline;
    outline.curves.Append(MakeCurve(Curve2::Bezier, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}));
    outline.curves.Append(MakeCurve(Curve2::Bezier, {{3, 0}, {4, -1}, {5, -1}, {6, 0}}));
    for (Curve2& curve : outline.curves) {
        curve.PointAt(1).pType = CurvePoint::HANDLE_FIXED;
        curve.PointAt(2).pType = CurvePoint::HANDLE_FIXED;
    }
    CurvePoint* join = &outline.curves[0].PointAt(3);
    CurvePoint* joinNext = &outline.curves[1].PointAt(0);
    EXPECT_EQ(outline.IncomingHandle(join, nullptr), &outline.curves[0].PointAt(2));
    EXPECT_EQ(outline.OutgoingHandle(joinNext, nullptr), &outline.curves[1].PointAt(1));
    EXPECT_EQ(outline.OutgoingHandle(join, nullptr), nullptr); // a position match is not enough
    EXPECT_EQ(outline.NeighbourAnchor(join), joinNext);
    EXPECT_EQ(outline.NeighbourAnchor(joinNext), join);
    EXPECT_EQ(outline.NeighbourAnchor(&outline.curves[0].PointAt(0)), nullptr); // (6, 0) is far
    // Both anchors at (3, 0) match this position, yet the result is the far end of the curve on
    // either side, not the coincident twin.
    EXPECT_EQ(outline.PreviousAnchor({3, 0}), &outline.curves[0].PointAt(0));
    EXPECT_EQ(outline.NextAnchor({3, 0}), &outline.curves[1].PointAt(3));
    EXPECT_EQ(outline.NextAnchor({6, 0}), &outline.curves[0].PointAt(0)); // wraps to the first curve
    EXPECT_EQ(outline.PreviousAnchor({9, 9}), nullptr);
}

TEST(CompositeCurve2, HeightAtXOfAnEasingOutline) {
    CompositeCurve2 outline;
    outline.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {0.5, 1}}));
    outline.curves.Append(MakeCurve(Curve2::Linear, {{0.5, 1}, {1, 1}}));
    struct Case {
        double x;
        double y;
    };
    // x outside every curve's span gives 0.
    for (const Case& c : {Case{0.25, 0.5}, Case{0.75, 1.0}, Case{1.5, 0.0}}) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(outline.HeightAtX(false, c.x), c.y, 2e-4);
    }
}
