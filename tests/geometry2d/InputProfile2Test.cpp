/*
 * Exercises InputProfile2 as text and as an editable set of outlines. MakeCurve and OutlineOf turn
 * literal coordinates into curves and outlines, and SetText wraps a hand-written body so that it
 * reads as one set. The text tests send a set through WriteText and ReadText and compare the two
 * sides, or read hand-written text and check which points, flags and outlines result. The other
 * tests edit a set in memory, where curve points are named by their address inside the set, so
 * those pointers have to come from the set under test. Derived state such as lengths, attachments
 * and handle types is brought up to date after the points are in place.
 */
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tolbtest::ReadText;
using tolbtest::WriteText;
using tolbtest::kDepthIndented;

namespace {

// Builds one curve from plain coordinates. Point types stay as AppendPoint leaves them, so a test
// that needs Bezier handles marks points 1 and 2 itself afterwards.
Curve2 MakeCurve(int16_t type, std::vector<Point2> at) {
    Curve2 curve;
    curve.type = type;
    for (const Point2& p : at) {
        curve.AppendPoint(p.x, p.y);
        curve.points.Last().pPointTightness = 0.5; // exact in six digits
    }
    // The length is derived from the points, so it is computed once they are all in.
    curve.UpdateLength();
    return curve;
}

// Copies the curves into one outline. A shape type given here is a label: no shape is generated,
// and the points remain those of the caller.
CompositeCurve2 OutlineOf(std::vector<Curve2> curves, int32_t shapeType = CompositeCurve2::CUSTOM) {
    CompositeCurve2 outline;
    outline.shapeType = shapeType;
    for (const Curve2& curve : curves)
        outline.curves.Append(curve);
    // Has to follow the last Append, because the closed state and the attachment flags come from
    // where neighbouring curve ends meet. The square that starts and ends at (0, 0) becomes closed
    // this way.
    outline.UpdateAttachments();
    return outline;
}

// The body must end its last line with a newline, or the end line would run on from it. The single
// leading space matches what WriteText produces at kDepthIndented.
std::string SetText(const std::string& body) {
    return " begin InputProfile2\n" + body + " end InputProfile2\n";
}

} // namespace

TEST(InputProfile2Text, NewSetWritesItsFields) {
    InputProfile2 set;
    // The whole string is compared, so this fixes the order of the fields too. The five fields are
    // written even when zero, while the fill rule of a new set gets no line.
    EXPECT_EQ(WriteText(kDepthIndented, set), " begin InputProfile2\n"
                              "  autoHandle 0\n"
                              "  pointModification 0\n"
                              "  mirror 0\n"
                              "  rotAngle 0\n"
                              "  originalOffset 0 0\n"
                              " end InputProfile2\n");
}

TEST(InputProfile2Text, OutlinesOfEachKindReadBackIdentical) {
    InputProfile2 set;
    // Values that differ from those of a new set, so that a field lost in writing or in reading
    // shows up as a difference.
    set.autoHandle = 1;
    set.mirror = 1;
    set.rotAngle = 45;
    set.originalOffset = {-12.5, 3};
    // A closed square, an open polyline, a closed Bezier drop and a parametric ellipse.
    set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})}));
    set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{10, 0}, {12, 3}, {15, 1}})}));
    // The two halves share both ends: left stops at (20, 8) where right starts, and right stops at
    // (20, 0) where left starts. That makes the outline closed although neither curve is closed by
    // itself.
    Curve2 left = MakeCurve(Curve2::Bezier, {{20, 0}, {24, 0}, {24, 6}, {20, 8}});
    Curve2 right = MakeCurve(Curve2::Bezier, {{20, 8}, {16, 6}, {16, 0}, {20, 0}});
    for (Curve2* curve : {&left, &right}) {
        curve->PointAt(1).pType = CurvePoint::HANDLE_BROKEN;
        curve->PointAt(2).pType = CurvePoint::HANDLE_BROKEN;
    }
    left.PointAt(3).pCornerType = CurvePoint::BEVEL;
    left.PointAt(3).pCornerRadius = 0.5;
    set.outlines.Append(OutlineOf({left, right}));
    // The points are arbitrary and do not trace the ellipse. RebuildShape is not called here, so
    // both the points and the shape fields have to survive the text on their own.
    CompositeCurve2 ellipse = OutlineOf({MakeCurve(Curve2::Linear, {{30, 0}, {31, 1}, {30, 0}})}, CompositeCurve2::ELLIPSE);
    ellipse.shapeX = 30;
    ellipse.shapeWidth = 4;
    ellipse.shapeHeight = 2;
    ellipse.rotAngle = 10;
    set.outlines.Append(ellipse);
    // Reading normalises the handle types; start from text that already is normal.
    set.NormalizeHandles();
    const std::string text = WriteText(kDepthIndented, set);

    InputProfile2 copy;
    const auto outcome = ReadText(kDepthIndented, copy, text);
    ASSERT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.closed);
    ASSERT_EQ(copy.outlines.Count(), 4);
    EXPECT_TRUE(copy.Equals(set));
    // Equals accepts small differences, so the second writing is compared as text as well, which
    // is stricter about what the text carries.
    EXPECT_EQ(WriteText(kDepthIndented, copy), text);
    EXPECT_EQ(copy.outlines[0].closed, 1);
    EXPECT_EQ(copy.outlines[1].closed, 0);
    EXPECT_EQ(copy.outlines[2].closed, 1);
}

// A glyph's outline taken out of its text keeps the non-zero rule through its text; every
// other set writes the five fields alone, and a set without the line reads even-odd.
TEST(InputProfile2Text, FillRuleIsWrittenOnlyWhenNonZero) {
    struct Case {
        const char* name;
        InputProfile2::FillRule rule;
        const char* line;  ///< the rule's line in the text, or null for none
    };
    const Case kCases[] = {{"even-odd", InputProfile2::FillRule::EvenOdd, nullptr},
                           {"non-zero", InputProfile2::FillRule::NonZero, "  fillRule 1\n"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InputProfile2 set;
        set.fillRule = c.rule;
        set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{0, 0}, {4, 0}, {4, 4}, {0, 0}})}));
        set.NormalizeHandles();
        const std::string text = WriteText(kDepthIndented, set);
        EXPECT_EQ(text.find("fillRule") != std::string::npos, c.line != nullptr) << text;
        // The position matters too: the rule's line must come directly after the offset line.
        if (c.line != nullptr) EXPECT_NE(text.find(std::string("  originalOffset 0 0\n") + c.line), std::string::npos);
        InputProfile2 fresh;
        ASSERT_EQ(ReadText(kDepthIndented, fresh, text).result, 0);
        EXPECT_EQ(fresh.fillRule, c.rule);
        EXPECT_EQ(WriteText(kDepthIndented, fresh), text);
    }
    // WriteText leaves out an even-odd rule, so this text has to be written by hand to show that
    // an explicit 0 is accepted.
    InputProfile2 zero;
    ASSERT_EQ(ReadText(kDepthIndented, zero, SetText("  fillRule 0\n")).result, 0);
    EXPECT_EQ(zero.fillRule, InputProfile2::FillRule::EvenOdd);
}

TEST(InputProfile2Text, QuadraticCurvesBecomeCubic) {
    const std::string text = SetText("  begin CompositeCurve2\n"
                                     "   begin Curve2\n"
                                     "    type Bezier\n"
                                     "    p 0 0\n"
                                     "    p 3 3\n"
                                     "    p 6 0\n"
                                     "   end Curve2\n"
                                     "  end CompositeCurve2\n");
    InputProfile2 set;
    ASSERT_EQ(ReadText(kDepthIndented, set, text).result, 0);
    ASSERT_EQ(set.outlines.Count(), 1);
    ASSERT_EQ(set.outlines[0].curves.Count(), 1);
    const Curve2& curve = set.outlines[0].curves[0];
    // The cubic with the quadratic's shape: handles two thirds of the way to the middle
    // control point.
    const Point2 expected[] = {{0, 0}, {2, 2}, {4, 2}, {6, 0}};
    // The curve grows from three points to four. From (0, 0), two thirds of the way to (3, 3) is
    // (2, 2); from (6, 0), two thirds of the way to (3, 3) is (4, 2).
    ASSERT_EQ(curve.PointCount(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(curve.PointAt(i).x, expected[i].x, 1e-12);
        EXPECT_NEAR(curve.PointAt(i).y, expected[i].y, 1e-12);
    }
    // The parabola's arc length is 3 (sqrt 2 + asinh 1); the sampled table is within 1%.
    EXPECT_NEAR(curve.length, 3 * (std::sqrt(2.0) + std::asinh(1.0)), 0.07);
    // Same curve: the quadratic's point at t = 0.5 is (3, 1.5).
    const Point2 mid = curve.Evaluate(0.5);
    // The cubic gives the same point at its middle: x = (0 + 3*2 + 3*4 + 6) / 8 = 3 and y = (0 +
    // 3*2 + 3*2 + 0) / 8 = 1.5.
    EXPECT_NEAR(mid.x, 3, 1e-12);
    EXPECT_NEAR(mid.y, 1.5, 1e-12);
}

TEST(InputProfile2Text, ReadIntoAClearedSetHasOnlyItsOwnFlags) {
    // This first text sets the closed state, a shape type and a curve flag, the very things that
    // must not leak into the second read.
    const std::string closedText = SetText("  begin CompositeCurve2\n   closed 1\n   shapeType \"CIRCLE\"\n"
                                           "   begin Curve2\n    p 0 0\n    p 1 0\n    p 0 1\n    p 0 0\n    closed 1\n"
                                           "   end Curve2\n  end CompositeCurve2\n");
    const std::string openText = SetText("  begin CompositeCurve2\n   closed 0\n"
                                         "   begin Curve2\n    p 5 5\n    p 6 5\n   end Curve2\n  end CompositeCurve2\n");
    InputProfile2 set;
    ASSERT_EQ(ReadText(kDepthIndented, set, closedText).result, 0);
    ASSERT_EQ(set.outlines[0].closed, 1);
    set.Clear();
    // The second text names no shape type and its curve no closed state, so CUSTOM and flags 0
    // below must come from fresh defaults and not from the outline read before Clear.
    ASSERT_EQ(ReadText(kDepthIndented, set, openText).result, 0);
    ASSERT_EQ(set.outlines.Count(), 1);
    EXPECT_EQ(set.outlines[0].closed, 0);
    EXPECT_EQ(set.outlines[0].shapeType, CompositeCurve2::CUSTOM);
    ASSERT_EQ(set.outlines[0].curves.Count(), 1);
    EXPECT_EQ(set.outlines[0].curves[0].flags, 0);
    EXPECT_EQ(set.outlines[0].curves[0].PointCount(), 2);
}

TEST(InputProfile2Text, BadTextFailsOrSkipsWithoutHarm) {
    struct Case {
        const char* name;
        std::string text;
        bool fails;
        // Outlines left in the set afterwards, counted after a failed read too. An outline joins
        // the set before its contents are complete: the point with one number fails the read and
        // still leaves 1.
        int32_t outlines;
    };
    std::string manyPoints = "  begin CompositeCurve2\n   begin Curve2\n";
    // x rises by one and y cycles through 0 to 6, so no two neighbouring points coincide.
    for (int i = 0; i < 20000; ++i)
        manyPoints += "    p " + std::to_string(i) + " " + std::to_string(i % 7) + "\n";
    manyPoints += "   end Curve2\n  end CompositeCurve2\n";
    // Text that merely stops is no failure, while an end line naming another class is one. Unknown
    // keywords do not stop the lines after them from being read.
    const Case kCases[] = {
        {"no points anywhere",
         SetText("  begin CompositeCurve2\n   begin Curve2\n   end Curve2\n   begin Curve2\n    type Bezier\n"
                 "   end Curve2\n  end CompositeCurve2\n"),
         false, 1},
        {"begin of another class", SetText("  begin Outline\n"), true, 0},
        {"point with one number", SetText("  begin CompositeCurve2\n   begin Curve2\n    p 4\n"), true, 1},
        {"NaN offset", SetText("  originalOffset nan 0\n"), true, 0},
        {"NaN rotation", SetText("  rotAngle -nan\n"), true, 0},
        {"huge side count is only stored",
         SetText("  begin CompositeCurve2\n   shapeType \"GEAR\"\n   gearNumSides 1e300\n  end CompositeCurve2\n"), false,
         1},
        {"twenty thousand points", SetText(manyPoints), false, 1},
        {"OBJ file", SetText("  infileObj \"/nonexistent/shape.obj\"\n"), true, 0},
        {"Illustrator file", SetText("  infileIllustrator \"shape.ai\"\n"), true, 0},
        {"end of another class", " begin InputProfile2\n end CompositeCurve2\n", true, 0},
        {"unknown keywords are skipped", SetText("  colour red\n  mirror 1\n"), false, 0},
        {"text ends early", " begin InputProfile2\n  begin CompositeCurve2\n   begin Curve2\n", false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InputProfile2 set;
        const auto outcome = ReadText(kDepthIndented, set, c.text);
        EXPECT_EQ(outcome.result != 0, c.fails);
        EXPECT_EQ(set.outlines.Count(), c.outlines);
        // What was read can go down the pipeline without reading missing points.
        Shape2DB db;
        // Runs on the failed reads as well, since they may leave partial outlines. RebuildShape
        // goes first because it may change the curves whose ends UpdateAttachments compares. The
        // gear arrives here with a side count of 1e300, so rebuilding has to come to an end and
        // leave something that flattens with result 0.
        for (int32_t i = 0; i < set.outlines.Count(); ++i) {
            if (set.outlines[i].shapeType != CompositeCurve2::CUSTOM)
                set.outlines[i].RebuildShape();
            set.outlines[i].UpdateAttachments();
            EXPECT_EQ(set.outlines[i].FlattenAdaptive(false, 0.1, 30, i, db), 0);
        }
    }
}

TEST(InputProfile2, EqualsCopyAndFlags) {
    InputProfile2 a;
    a.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}})}));
    InputProfile2 b(a);
    // Differences of 5e-7 count as equal and 2e-6 does not, so the tolerance of Equals lies
    // between the two.
    b.originalOffset = {5e-7, -5e-7};
    EXPECT_TRUE(a.Equals(b));
    b.originalOffset = {2e-6, 0};
    EXPECT_FALSE(a.Equals(b));
    InputProfile2 c;
    c = a;
    EXPECT_TRUE(c.Equals(a));
    // Changing a point of c makes it differ from a, which shows that assignment copied the points:
    // with shared points the two would still be equal.
    c.outlines[0].curves[0].PointAt(1).x = 2;
    EXPECT_FALSE(c.Equals(a));

    a.outlines[0].curves[0].PointAt(0).pCornerType = CurvePoint::ROUND;
    EXPECT_FALSE(a.UpdatePointModificationFlags()); // radius 0: no treatment
    a.outlines[0].curves[0].PointAt(0).pCornerRadius = 0.5;
    EXPECT_TRUE(a.UpdatePointModificationFlags());
    // The answer is also stored on the outline, beside being returned for the set as a whole.
    EXPECT_EQ(a.outlines[0].pointModification, 1);
    a.outlines[0].shapeType = CompositeCurve2::SQUARE;
    EXPECT_FALSE(a.UpdatePointModificationFlags()); // parametric outlines get no corners

    InputProfile2 square;
    CompositeCurve2 shape = OutlineOf({MakeCurve(Curve2::Linear, {{0, 0}, {2, 0}})}, CompositeCurve2::SQUARE);
    shape.shapeWidth = 2;
    square.outlines.Append(shape);
    // Scale moves the points and leaves the shape fields alone: x goes from 2 to 2 * 3 = 6 while
    // shapeWidth stays 2. Code that scales a parametric outline cannot count on the two agreeing
    // afterwards.
    square.Scale(3, 3);
    EXPECT_EQ(square.outlines[0].shapeWidth, 2);
    EXPECT_EQ(square.outlines[0].curves[0].PointAt(1).x, 6);
}

TEST(InputProfile2, FindPoint) {
    InputProfile2 set;
    Curve2 curve = MakeCurve(Curve2::Bezier, {{0, 0}, {1, 1}, {9, 1}, {10, 0}});
    curve.PointAt(1).pType = CurvePoint::HANDLE_BROKEN;
    curve.PointAt(2).pType = CurvePoint::HANDLE_BROKEN;
    // A far-off outline comes first, so a hit requires the search to go on into the second one.
    set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{50, 50}, {60, 50}})}));
    set.outlines.Append(OutlineOf({curve}));
    // A value that neither a hit nor a miss produces, so the checks below show that index was
    // really written: 1 after the hit, -1 after the miss.
    int32_t index = -5;
    EXPECT_EQ(set.FindPoint({1.05, 1}, 0.1, false, false, false, nullptr, index),
              &set.outlines[1].curves[0].PointAt(1));
    EXPECT_EQ(index, 1);
    // Nearest among anchors never gives a handle, however near.
    EXPECT_EQ(set.FindPoint({1, 1}, 0.1, false, true, true, nullptr, index), &set.outlines[1].curves[0].PointAt(0));
    // With the fifth argument false the 0.1 radius applies. The handle at (1, 1) is passed over,
    // and the closest anchor, (0, 0), is about 1.41 away, so the result is null. The call before
    // it took that same anchor despite the distance.
    EXPECT_EQ(set.FindPoint({1, 1}, 0.1, false, true, false, nullptr, index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST(InputProfile2, JoinEnds) {
    struct Case {
        const char* name;
        double gap;
        // A bridged gap shows up here: the start of the second outline is added to the end of the
        // first Linear curve, taking it from 2 points to 3. The number of curves stays 2 either
        // way.
        int32_t pointsInFirstCurve;
        int32_t curves;
    };
    // The end of one open Linear outline joined to the start of another.
    for (const Case& c : {Case{"half a unit: no bridge", 0.5, 2, 2}, Case{"three units: a new point", 3, 3, 2}}) {
        SCOPED_TRACE(c.name);
        InputProfile2 set;
        set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{0, 0}, {10, 0}})}));
        set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{10 + c.gap, 0}, {10 + c.gap, 10}})}));
        // JoinEnds recognises an end by the address of its point, as the stranger below shows. The
        // pointers are therefore taken from the set itself, after both outlines are in it.
        CurvePoint* p = &set.outlines[0].curves[0].PointAt(1);
        CurvePoint* q = &set.outlines[1].curves[0].PointAt(0);
        ASSERT_TRUE(set.JoinEnds(p, q));
        ASSERT_EQ(set.outlines.Count(), 1);
        ASSERT_EQ(set.outlines[0].curves.Count(), c.curves);
        EXPECT_EQ(set.outlines[0].curves[0].PointCount(), c.pointsInFirstCurve);
        // The far end of the second outline is now the end of the joined path, so its curve was
        // added in its own direction.
        EXPECT_EQ(set.outlines[0].curves.Last().LastPoint()->XY(), (Point2{10 + c.gap, 10}));
    }
    InputProfile2 set;
    set.outlines.Append(OutlineOf({MakeCurve(Curve2::Linear, {{0, 0}, {10, 0}})}));
    // A point that belongs to no outline of the set. The join must refuse it and leave the first
    // curve with its two points.
    CurvePoint stranger;
    EXPECT_FALSE(set.JoinEnds(&set.outlines[0].curves[0].PointAt(1), &stranger));
    EXPECT_EQ(set.outlines[0].curves[0].PointCount(), 2);
}

TEST(InputProfile2Text, WrongEndStillNormalisesHandles) {
    const std::string text = " begin InputProfile2\n  begin CompositeCurve2\n   begin Curve2\n    type Bezier\n"
                             "    p 0 0\n    p 3 3\n    p 6 0\n   end Curve2\n  end CompositeCurve2\n"
                             " end CompositeCurve2\n";
    InputProfile2 set;
    // The last line names the wrong class, so the read reports -1. The three points have become
    // four all the same: a caller that keeps a set after a failed read gets normalised curves.
    EXPECT_EQ(ReadText(kDepthIndented, set, text).result, -1);
    ASSERT_EQ(set.outlines.Count(), 1);
    EXPECT_EQ(set.outlines[0].curves[0].PointCount(), 4);
}

TEST(InputProfile2, JoinEndsBridgesBezierEndsAndDropsStubs) {
    InputProfile2 set;
    Curve2 arc = MakeCurve(Curve2::Bezier, {{0, 0}, {0, 4}, {6, 4}, {10, 0}});
    set.outlines.Append(OutlineOf({arc}));
    // The second outline begins with a stub: a handle, then its anchor at (13, 0).
    Curve2 stub = MakeCurve(Curve2::Bezier, {{13, -2}, {13, 0}});
    stub.PointAt(0).pType = CurvePoint::HANDLE_BROKEN;
    set.outlines.Append(OutlineOf({stub, MakeCurve(Curve2::Linear, {{13, 0}, {13, 10}})}));
    // The gap from (10, 0) to (13, 0) is three units, as in the bridged case of JoinEnds. Here the
    // first side is a Bezier, so the gap is filled by a curve of its own instead of an added
    // point.
    CurvePoint* p = &set.outlines[0].curves[0].PointAt(3);
    CurvePoint* q = &set.outlines[1].curves[0].PointAt(1); // the stub's anchor names the start
    ASSERT_TRUE(set.JoinEnds(p, q));
    ASSERT_EQ(set.outlines.Count(), 1);
    const Curve2Array& curves = set.outlines[0].curves;
    ASSERT_EQ(curves.Count(), 3); // arc, bridge, the line (the stub is gone)
    const Curve2& bridge = curves[1];
    ASSERT_EQ(bridge.type, Curve2::Bezier);
    ASSERT_EQ(bridge.PointCount(), 4);
    // From (10, 0): the arc's last handle (6, 4) reflected through its end, then the line's
    // start twice (a Linear side has no handle to reflect).
    const Point2 expected[] = {{10, 0}, {14, -4}, {13, 0}, {13, 0}};
    // Reflecting (6, 4) through (10, 0) gives (2*10 - 6, 2*0 - 4) = (14, -4), in line with the
    // arc's handle and hence HANDLE_FIXED. Point 2 sits in a handle's place but lies on the line's
    // start, and is typed as an anchor.
    const int16_t types[] = {CurvePoint::ANCHOR, CurvePoint::HANDLE_FIXED, CurvePoint::ANCHOR, CurvePoint::ANCHOR};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(bridge.PointAt(i).XY(), expected[i]);
        EXPECT_EQ(bridge.PointAt(i).pType, types[i]);
        EXPECT_EQ(bridge.PointAt(i).selected, 1);
    }
    // The chain has to be attached on both sides of the bridge: the tail of the arc before it and
    // the head of the line after it.
    EXPECT_TRUE(curves[0].IsAttachedTail());
    EXPECT_TRUE(curves[2].IsAttachedHead());
}

// A set in a state that no complete read leaves (a read cut short before its end lines, or
// edits since): flags that its points contradict, a curve without points in a chain. It is
// written as a read completes it, so that what was written reads back to the same text.
TEST(InputProfile2Text, WrittenAsAReadCompletesIt) {
    struct Case {
        const char* name;
        std::vector<std::vector<Point2>> curves;  // one outline; an empty list is a curve without points
        uint16_t staleFlags;                      // set on every curve after the attachments
    };
    const Case kCases[] = {
        {"a lone point marked closed", {{{0, 0}}}, Curve2::kClosed},
        {"an open line marked attached", {{{0, 0}, {5, 5}}}, Curve2::kAttachedHead | Curve2::kAttachedTail},
        {"a curve without points between two that meet", {{{0, 0}, {5, 0}}, {}, {{5, 0}, {0, 0}}}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        InputProfile2 set;
        CompositeCurve2 outline;
        // Appends directly instead of going through OutlineOf, whose UpdateAttachments would
        // derive the flags from the points. This way the contradicting flags set next are what the
        // writer meets.
        for (const std::vector<Point2>& points : c.curves) outline.curves.Append(MakeCurve(Curve2::Linear, points));
        for (Curve2& curve : outline.curves) curve.flags |= c.staleFlags;
        set.outlines.Append(outline);
        const std::string written = WriteText(kDepthIndented, set);
        InputProfile2 read;
        ASSERT_EQ(ReadText(kDepthIndented, read, written).failures, 0);
        // The two texts are compared and not the two sets, because the set in memory keeps its
        // stale state and may rightly differ from the one read back.
        EXPECT_EQ(WriteText(kDepthIndented, read), written);
    }
}
