/*
 * Checks how a Curve2 is written to and read from scene text, how its points are compared,
 * reversed and selected, and how its length and length table are kept. The text tests send a curve
 * through WriteText and ReadText and compare both the text and the resulting fields; the geometry
 * tests build curves with MakeCurve and compare against values worked out by hand. The state to
 * watch is the pair of length and arcLengths: UpdateLength sets the length and leaves the table
 * empty, and LengthTable fills the table on demand. Geometry tests that rely on a length therefore
 * call UpdateLength after the points are in place or changed.
 */
#include "geometry2d/Curve2.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tolbtest::ReadText;
using tolbtest::WriteText;
using tolbtest::kDepthIndented;

namespace {

// Appended points keep their default type, corner and tightness fields, so a test sets what it
// needs through PointAt afterwards. UpdateLength is not called here; a test that depends on the
// length calls it itself.
Curve2 MakeCurve(int16_t type, std::vector<Point2> at, uint16_t flags = 0) {
    Curve2 curve;
    curve.type = type;
    curve.flags = flags;
    for (const Point2& p : at)
        curve.AppendPoint(p.x, p.y);
    return curve;
}

} // namespace

TEST(Curve2Text, WritesTheDocumentedLines) {
    Curve2 plain;
    // A default curve counts as Linear with no points, so the three switch lines follow directly
    // after the type.
    EXPECT_EQ(WriteText(kDepthIndented, plain), " begin Curve2\n"
                                "  type Linear\n"
                                "  attachedHead 0\n"
                                "  attachedTail 0\n"
                                "  closed 0\n"
                                " end Curve2\n");

    Curve2 empty;
    // The Empty type ends the block right after the type line: attachments and closed are not
    // written for it.
    empty.type = Curve2::Empty;
    EXPECT_EQ(WriteText(kDepthIndented, empty), " begin Curve2\n  type Empty\n end Curve2\n");

    // The first point stays an anchor and gets corner lines, while the second becomes a handle.
    // Both get a tightness line, where the default shows as 0.333333 because of the six-digit
    // output.
    Curve2 bezier = MakeCurve(Curve2::Bezier, {{1.5, -2}, {3, 4}}, Curve2::kAttachedTail | Curve2::kClosed);
    bezier.PointAt(0).pCornerType = CurvePoint::BEVEL;
    bezier.PointAt(0).pCornerRadius = 2.5;
    bezier.PointAt(1).pType = CurvePoint::HANDLE_BROKEN;
    bezier.PointAt(1).pCornerType = CurvePoint::ROUND; // handles never write corner lines
    bezier.PointAt(1).pCornerRadius = 7;
    EXPECT_EQ(WriteText(kDepthIndented, bezier), " begin Curve2\n"
                                 "  type Bezier\n"
                                 "  p 1.5 -2\n"
                                 "  pType ANCHOR\n"
                                 "  pCornerType BEVEL\n"
                                 "  pCornerRadius 2.5\n"
                                 "  pPointTightness 0.333333\n"
                                 "  p 3 4\n"
                                 "  pType HANDLE_BROKEN\n"
                                 "  pPointTightness 0.333333\n"
                                 "  attachedHead 0\n"
                                 "  attachedTail 1\n"
                                 "  closed 1\n"
                                 " end Curve2\n");

    Curve2 unknown;
    // A type value without a word still yields a complete begin and end block, so the text alone
    // does not reveal the failure; the result of -1 does.
    unknown.type = 3;
    int result = 0;
    EXPECT_EQ(WriteText(kDepthIndented, unknown, &result), " begin Curve2\n end Curve2\n");
    EXPECT_EQ(result, -1);
}

// Comparing text with text would miss a value that changed but prints alike, so the copy is also
// compared field by field through Equals.
TEST(Curve2Text, WriteReadWriteGivesTheSameText) {
    Curve2 corners = MakeCurve(Curve2::Linear, {{0, 0}, {2, 0}, {2, 2}, {0, 0}}, Curve2::kClosed);
    corners.PointAt(1).pCornerType = CurvePoint::ROUND2;
    corners.PointAt(1).pCornerRadius = 0.125;
    // This value differs from the default, so the loop below leaves 0.5 here and puts 0.25 on the
    // other corners. Both values then have to survive the trip.
    corners.PointAt(2).pPointTightness = 0.5;
    Curve2 segment = MakeCurve(Curve2::Bezier, {{0, 0}, {1, 2}, {3, 2}, {4, 0}},
                               Curve2::kAttachedHead | Curve2::kAttachedTail);
    segment.PointAt(1).pType = CurvePoint::HANDLE_FIXED;
    segment.PointAt(2).pType = CurvePoint::HANDLE_BROKEN;
    Curve2 empty;
    empty.type = Curve2::Empty;
    // The text keeps six significant digits, so the default tightness (ten threes) comes
    // back as 0.333333; values with few digits come back exactly.
    for (Curve2* curve : {&corners, &segment})
        for (CurvePoint& point : curve->points)
            point.pPointTightness = point.pPointTightness == CurvePoint::kDefaultTightness ? 0.25 : 0.5;
    Curve2* cases[] = {&corners, &segment, &empty};
    for (Curve2* original : cases) {
        const std::string text = WriteText(kDepthIndented, *original);
        SCOPED_TRACE(text);
        // The copy starts as a default curve, so type, flags and points have to come from the
        // text.
        Curve2 copy;
        const auto outcome = ReadText(kDepthIndented, copy, text);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_TRUE(outcome.closed);
        EXPECT_TRUE(copy.Equals(*original));
        EXPECT_EQ(WriteText(kDepthIndented, copy), text);
    }
}

TEST(Curve2Text, ReadingKeysAndBadInput) {
    struct Case {
        const char* name;
        const char* text;
        int result;       // of the reading loop
        int16_t type;     // of the curve afterwards
        int32_t points;   // point count afterwards
        uint16_t flags;
    };
    // Reading stops at the first key that fails and keeps what was stored before it. "type Bezier
    // type Curved" leaves Bezier, and "pType ANCHOR p 1 1" leaves no point because the later p is
    // never reached. A point is added once both coordinates are valid, so "p 1" adds none, while a
    // bad pType after "p 0 0" leaves that point in place. A switch of zero does not clear a flag,
    // and text that stops without an end line still gives result 0.
    const Case kCases[] = {
        {"no type line reads as Linear", "p 1 2 end Curve2", 0, Curve2::Linear, 1, 0},
        {"zero switch keeps a set flag", "attachedHead 1 attachedHead 0 end Curve2", 0, Curve2::Linear, 0,
         Curve2::kAttachedHead},
        {"flags accumulate", "closed 1 attachedTail on end Curve2", 0, Curve2::Linear, 0,
         Curve2::kClosed | Curve2::kAttachedTail},
        {"unknown type word fails, type kept", "type Bezier type Curved", -1, Curve2::Bezier, 0, 0},
        {"type words are case-sensitive", "type bezier", -1, Curve2::Linear, 0, 0},
        {"point key before any point", "pType ANCHOR p 1 1 end Curve2", -1, Curve2::Linear, 0, 0},
        {"radius before any point", "pCornerRadius 4", -1, Curve2::Linear, 0, 0},
        {"bad point type word", "p 0 0 pType CORNER", -1, Curve2::Linear, 1, 0},
        {"bad corner word", "p 0 0 pCornerType SHARP", -1, Curve2::Linear, 1, 0},
        {"missing second coordinate", "p 1", -1, Curve2::Linear, 0, 0},
        {"coordinate is a word", "p 1 x end Curve2", -1, Curve2::Linear, 0, 0},
        {"NaN coordinate", "p nan 0 end Curve2", -1, Curve2::Linear, 0, 0},
        {"infinite coordinate", "p 0 inf end Curve2", -1, Curve2::Linear, 0, 0},
        {"huge exponent overflows", "p 1e999 0 end Curve2", -1, Curve2::Linear, 0, 0},
        {"NaN tightness", "p 0 0 pPointTightness nan", -1, Curve2::Linear, 1, 0},
        {"end of another class", "p 0 0 end Curve3", -1, Curve2::Linear, 1, 0},
        {"text ends inside the block", "type Bezier p 0 0", 0, Curve2::Bezier, 1, 0},
        {"bad switch", "closed maybe", -1, Curve2::Linear, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Curve2 curve;
        const auto outcome = ReadText(kDepthIndented, curve, c.text);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(curve.type, c.type);
        EXPECT_EQ(curve.PointCount(), c.points);
        EXPECT_EQ(curve.flags, c.flags);
        // A failed read has to name the class in its message, so that the user can find the block
        // at fault.
        if (c.result != 0) {
            EXPECT_NE(outcome.message.find("Curve2"), std::string::npos);
        }
    }
}

// Reading the end line is what sets the length; the test makes no UpdateLength call of its own.
TEST(Curve2Text, EndLineComputesTheLength) {
    Curve2 linear;
    // The segments measure 5 (a 3-4-5 triangle) and 4, which gives 9.
    ASSERT_EQ(ReadText(kDepthIndented, linear, "p 0 0 p 3 4 p 3 8 end Curve2").result, 0);
    EXPECT_DOUBLE_EQ(linear.length, 9.0);

    // A straight Bezier: its length is the chord, whatever the sampling.
    Curve2 straight;
    ASSERT_EQ(ReadText(kDepthIndented, straight, "type Bezier p 0 0 p 1 0 p 2 0 p 3 0 end Curve2").result, 0);
    EXPECT_NEAR(straight.length, 3.0, 1e-12);
    // The last table entry is the length of the whole curve, and lookups by length rely on the two
    // agreeing.
    EXPECT_DOUBLE_EQ(straight.LengthTable().Last(), straight.length);
}

// Attachment flags belong to an end of the curve, so reversing moves a lone one to the other end.
// With both or neither set nothing changes, and kClosed stays as it is.
TEST(Curve2, ReverseSwapsALoneAttachment) {
    struct Case {
        uint16_t before;
        uint16_t after;
    };
    const Case kCases[] = {
        {Curve2::kAttachedHead, Curve2::kAttachedTail},
        {Curve2::kAttachedTail, Curve2::kAttachedHead},
        {Curve2::kAttachedHead | Curve2::kAttachedTail, Curve2::kAttachedHead | Curve2::kAttachedTail},
        {Curve2::kClosed | Curve2::kAttachedHead, Curve2::kClosed | Curve2::kAttachedTail},
        {0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.before);
        Curve2 curve = MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}, {5, 5}}, c.before);
        // The bevel marks the first point, so the check at index 2 proves that whole points change
        // places and not just their coordinates.
        curve.PointAt(0).pCornerType = CurvePoint::BEVEL;
        curve.Reverse();
        EXPECT_EQ(curve.flags, c.after);
        EXPECT_EQ(curve.PointAt(0).x, 5);
        EXPECT_EQ(curve.PointAt(2).pCornerType, CurvePoint::BEVEL); // fields travel with the point
    }
}

TEST(Curve2, AnchorsAndSelectionBounds) {
    Curve2 stub = MakeCurve(Curve2::Bezier, {{0, 0}, {1, 1}});
    // With a handle in front, the search from the start skips to index 1, and the search from the
    // end stops there at once, so both return the same point.
    stub.PointAt(0).pType = CurvePoint::HANDLE_BROKEN;
    EXPECT_EQ(stub.FirstAnchor(), &stub.PointAt(1));
    EXPECT_EQ(stub.LastAnchor(), &stub.PointAt(1));
    // With handles alone there is no anchor to return, and callers must expect a null pointer.
    stub.PointAt(1).pType = CurvePoint::HANDLE_FIXED;
    EXPECT_EQ(stub.FirstAnchor(), nullptr);
    EXPECT_TRUE(stub.IsDegenerate());

    Curve2 none;
    EXPECT_EQ(none.FirstAnchor(), nullptr);
    EXPECT_EQ(none.LastPoint(), nullptr);
    // Any index is allowed in the query: -1 and 0 on a curve without points both read as not
    // selected.
    EXPECT_FALSE(none.IsPointSelected(-1));
    EXPECT_FALSE(none.IsPointSelected(0));
    none.SetPointSelected(3, true); // out of range: nothing happens

    Curve2 line = MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}});
    line.SetPointSelected(1, true);
    EXPECT_TRUE(line.IsPointSelected(1));
    // Index 2 is one past the last point, the nearest value that is out of range.
    EXPECT_FALSE(line.IsPointSelected(2));
}

TEST(CurvePoint, EqualsAndSegmentDistance) {
    CurvePoint a;
    CurvePoint b;
    // Coordinates compare with a tolerance that ends just below 0.01: a difference of 0.009 still
    // counts as equal, 0.01 does not.
    b.x = 0.009;
    EXPECT_TRUE(a.Equals(b));
    b.x = 0.01;
    EXPECT_FALSE(a.Equals(b));
    CurvePoint c;
    // Tightness is compared far more strictly than position. This value is off the default by
    // about 3e-7 and already counts as different, which is why the round-trip test replaces
    // default tightness before it calls Equals.
    c.pPointTightness = 0.333333;
    EXPECT_FALSE(a.Equals(c));

    struct Case {
        const char* name;
        Point2 p, a, b;
        double distance;
        Point2 closest;
    };
    // The foot of the perpendicular is clamped to the segment. For "beyond b" it would fall at x =
    // 6 and is moved back to (4, 0), at distance 2; for "before a" it becomes (0, 0), at distance
    // 5 from (-3, 4). When both ends coincide, the distance to that one point is returned.
    const Case kCases[] = {
        {"perpendicular foot inside", {1, 2}, {0, 0}, {4, 0}, 2.0, {1, 0}},
        {"beyond b", {6, 0}, {0, 0}, {4, 0}, 2.0, {4, 0}},
        {"before a", {-3, 4}, {0, 0}, {4, 0}, 5.0, {0, 0}},
        {"degenerate segment", {3, 4}, {0, 0}, {0, 0}, 5.0, {0, 0}},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        Point2 closest;
        EXPECT_DOUBLE_EQ(CurvePoint::FromPoint(k.p).DistanceToSegment(k.a, k.b, closest), k.distance);
        EXPECT_DOUBLE_EQ(closest.x, k.closest.x);
        EXPECT_DOUBLE_EQ(closest.y, k.closest.y);
    }
}

TEST(Curve2, LengthTableLookups) {
    Curve2 curve;
    curve.type = Curve2::Bezier;
    // The table is filled by hand and the curve has no points, so the expected results follow from
    // these entries alone. The zero at the start is implied and not stored: entry 0 is the length
    // at parameter 0.25.
    curve.arcLengths = std::make_unique<GrowArray<double>>();
    for (double entry : {1.0, 3.0, 6.0, 10.0})
        curve.arcLengths->Append(entry);
    struct Case {
        double t;
        double length;
    };
    // Four entries: parameter 0.25 per entry, linear inside each.
    const Case kCases[] = {{0.0, 0.0}, {0.125, 0.5}, {0.5, 3.0}, {0.625, 4.5}, {1.0, 10.0}, {-1, 0}, {3, 10}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(curve.LengthAtParameter(c.t), c.length, 1e-12);
        // Parameters outside 0 to 1 are clamped, so the way back cannot return them: -1 gives
        // length 0, whose parameter is 0.
        if (c.t >= 0 && c.t <= 1) {
            EXPECT_NEAR(curve.ParameterAtLength(c.length), c.t, 1e-12);
        }
    }
    // A length past the last entry gives the end of the curve, and a NaN parameter gives 0 instead
    // of spreading into the result.
    EXPECT_EQ(curve.ParameterAtLength(11.0), 1.0);
    EXPECT_EQ(curve.LengthAtParameter(std::nan("")), 0.0);
}

TEST(Curve2, CopiesKeepLengthTable) {
    Curve2 source = MakeCurve(Curve2::Bezier, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    source.UpdateLength();
    // Asking for the table builds it. Without this call arcLengths would still be null after
    // UpdateLength and there would be nothing to copy.
    ASSERT_GT(source.LengthTable().Count(), 0);
    Curve2 copy;
    copy = source;
    EXPECT_TRUE(copy.Equals(source));
    ASSERT_NE(copy.arcLengths, nullptr);
    // The copy must own a table of its own, equal in content but at another address, so that a
    // change to one curve cannot disturb the other.
    EXPECT_NE(copy.arcLengths, source.arcLengths);
    EXPECT_EQ(copy.arcLengths->Count(), source.arcLengths->Count());
    EXPECT_DOUBLE_EQ(copy.ParameterAtLength(source.length / 2), source.ParameterAtLength(source.length / 2));
}

// Curves keep only their length; the table comes when a lookup asks and must be the one
// the length was measured on, and a new length must not leave an older table behind.
TEST(Curve2, LengthTableComesWhenAskedAndFollowsTheLength) {
    Curve2 curve = MakeCurve(Curve2::Bezier, {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    curve.UpdateLength();
    EXPECT_EQ(curve.arcLengths, nullptr);
    // The copy is taken before any table exists, so the two curves build theirs independently: one
    // by an explicit call, the other through the lookup. The entries are then compared exactly,
    // without a tolerance.
    Curve2 eager = curve;
    eager.BuildLengthTable(Curve2::kLengthTablePrecision);
    const GrowArray<double>& table = curve.LengthTable();
    ASSERT_NE(eager.arcLengths, nullptr);
    ASSERT_EQ(table.Count(), eager.arcLengths->Count());
    for (int32_t i = 0; i < table.Count(); ++i) EXPECT_EQ(table[i], (*eager.arcLengths)[i]) << i;
    EXPECT_EQ(table.Last(), curve.length);
    // The control points mirror each other about x = 0.5, so half the length lies at half the
    // parameter.
    const double half = curve.ParameterAtLength(curve.length / 2);
    EXPECT_NEAR(half, 0.5, 1e-9);

    // Doubling the size doubles the length. A table left over from before the scaling would still
    // end at the old length, so UpdateLength has to drop it.
    curve.Scale(2, 2);
    curve.UpdateLength();
    EXPECT_EQ(curve.arcLengths, nullptr);
    EXPECT_EQ(curve.LengthTable().Last(), curve.length);
    EXPECT_NEAR(curve.LengthAtParameter(1.0), 2 * eager.length, 1e-9);
}

// The walked distance is both input and output. A hit adds the distance from the curve's start to
// the vertex, and a miss adds the whole length, so a caller can carry the value on from curve to
// curve.
TEST(Curve2, SnapToVertexWalksTheLength) {
    Curve2 line = MakeCurve(Curve2::Linear, {{0, 0}, {3, 0}, {3, 4}});
    line.UpdateLength();
    struct Case {
        const char* name;
        Point2 p;
        double walkedBefore;
        bool snapped;
        double walkedAfter;
    };
    // The vertices lie at 0, 3 and 7 along the line. The first one is tried when nothing has been
    // walked yet; with 2 already walked it is passed over, and the miss gives 2 + 7 = 9.
    const Case kCases[] = {
        {"first point at the start", {0.05, 0}, 0.0, true, 0.0},
        {"middle vertex", {3, 0.05}, 0.0, true, 3.0},
        {"last vertex", {3, 4}, 0.0, true, 7.0},
        {"first point skipped after a previous curve", {0, 0}, 2.0, false, 9.0},
        {"nothing near", {10, 10}, 0.0, false, 7.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so the call works on local copies of the point and the walked
        // distance.
        Point2 p = c.p;
        double walked = c.walkedBefore;
        EXPECT_EQ(line.SnapToVertex(p, 0.1, walked), c.snapped);
        EXPECT_DOUBLE_EQ(walked, c.walkedAfter);
    }
}
