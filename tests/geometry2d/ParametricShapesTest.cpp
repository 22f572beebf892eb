/*
 * Checks how outlines are regenerated from stored shape fields (type, size, four parameters, angle
 * and centre) and how the generators behave when called directly. A helper fills in the fields
 * only; RebuildShape turns them into curves, whose counts, points and closure are compared with
 * values worked out by hand. Rotation and placement are compared with the same shape built
 * unturned at the origin. Further tests cover sizes and counts out of range and the mapping
 * between parameters and four slider values, where -1 marks a slider not in use.
 */
#include "geometry2d/CompositeCurve2.h"

#include "foundation/ByteString.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace outlinefix;

namespace {

// The expected values need this same rounded constant. Full pi would shift 35 degrees by about
// 9e-9 radian, more than the 1e-9 tolerance of EveryTypeRotatesAndPlaces allows for points a unit
// or more from the origin.
constexpr double kPi = 3.1415927;  // the degree conversion of the math layer

// Leaves the curve list empty until RebuildShape runs. The meaning of p1 to p4 depends on the
// type: p1 is a count for POLY, STAR and GEAR but a fraction for ROUND_RECT.
CompositeCurve2 Shape(int32_t type, double w, double h, double p1 = 0, double p2 = 0, double p3 = 0,
                      double p4 = 0) {
    CompositeCurve2 shape;
    shape.shapeType = type;
    shape.shapeWidth = w;
    shape.shapeHeight = h;
    shape.p1 = p1;
    shape.p2 = p2;
    shape.p3 = p3;
    shape.p4 = p4;
    return shape;
}

// Anchors shared by neighbouring curves count once per curve: a circle of four quarters gives 4 *
// 4 = 16, not 12.
int32_t TotalPoints(const CompositeCurve2& shape) {
    int32_t n = 0;
    for (const Curve2& curve : shape.curves) n += curve.PointCount();
    return n;
}

// UpdateAttachments refreshes the closed bit, so it runs on a copy and the shape under test stays
// as generated.
bool ChainCloses(const CompositeCurve2& shape) {
    CompositeCurve2 copy = shape;
    copy.UpdateAttachments();
    return (copy.closed & 1) != 0;
}

}  // namespace

// Each shape regenerated from its fields: curve count and types, point count, the first
// point (hand-computed from the generator's layout), and whether the outline closes.
TEST(ParametricShapes, RegenerateEachShapeType) {
    const double s30 = std::sin(30 * kPi / 180);
    const double c30 = std::cos(30 * kPi / 180);
    struct Case {
        const char* name;
        CompositeCurve2 shape;
        int32_t curves;
        int16_t firstType;
        // A straight outline repeats its first corner at the end, so n corners give n + 1 points:
        // 5 for a rectangle, 2 * 5 + 1 = 11 for the sharp star, 12 + 1 = 13 for the plus.
        int32_t points;
        // For the 10 x 4 round rectangle the radius is 0.1 * 10 = 1, so the outline starts on the
        // left edge at y = 2 - 1 = 1. A tooth of the gear spans 360 / 8 = 45 degrees and its tip
        // half of that, so the tip ends 22.5 / 2 = 11.25 degrees from the top.
        Point2 first;
    };
    // A gear tooth has a tip arc and a valley arc of 4 points each and two flanks of 2, so 8 teeth
    // give 8 * 4 = 32 curves and 8 * 12 = 96 points. Without the tip arc or the valley arc, 8 * 3
    // = 24 curves and 8 * 8 = 64 points remain. The round rectangle has four arcs and four lines,
    // 16 + 8 = 24 points; at 0.5 on a square the lines vanish.
    const Case cases[] = {
        {"custom is a rectangle", Shape(CompositeCurve2::CUSTOM, 4, 2), 1, Curve2::Linear, 5, {-2, -1}},
        {"square", Shape(CompositeCurve2::SQUARE, 3, 3), 1, Curve2::Linear, 5, {-1.5, -1.5}},
        {"rect", Shape(CompositeCurve2::RECT, 4, 2), 1, Curve2::Linear, 5, {-2, -1}},
        {"round rect 0 is a rectangle",
         Shape(CompositeCurve2::ROUND_RECT, 4, 2, 0),
         1,
         Curve2::Linear,
         5,
         {-2, -1}},
        {"round rect 0.5 square is a circle",
         Shape(CompositeCurve2::ROUND_RECT, 4, 4, 0.5),
         4,
         Curve2::Bezier,
         16,
         {-2, 0}},
        {"round rect 0.1", Shape(CompositeCurve2::ROUND_RECT, 10, 4, 0.1), 8, Curve2::Bezier, 24, {-5, 1}},
        {"circle", Shape(CompositeCurve2::CIRCLE, 4, 4), 4, Curve2::Bezier, 16, {0, 2}},
        {"ellipse", Shape(CompositeCurve2::ELLIPSE, 6, 2), 4, Curve2::Bezier, 16, {0, 1}},
        {"poly 6 flat top", Shape(CompositeCurve2::POLY, 2, 2, 6), 1, Curve2::Linear, 7, {-s30, c30}},
        {"poly 5 vertex on top", Shape(CompositeCurve2::POLY, 2, 2, 5), 1, Curve2::Linear, 6, {0, 1}},
        {"poly count truncated", Shape(CompositeCurve2::POLY, 2, 2, 5.9), 1, Curve2::Linear, 6, {0, 1}},
        {"star sharp", Shape(CompositeCurve2::STAR, 2, 2, 5, 0.5, 0, 0), 1, Curve2::Linear, 11, {0, 1}},
        {"star round", Shape(CompositeCurve2::STAR, 2, 2, 5, 0.5, 0.2, 0), 10, Curve2::Bezier, 40, {0, 1}},
        {"plus", Shape(CompositeCurve2::PLUS, 2, 2, 0.5, 0.5, 0.5, 0.5), 1, Curve2::Linear, 13, {-0.5, -1}},
        {"gear",
         Shape(CompositeCurve2::GEAR, 2, 2, 8, 0.5, 0.5, 0.3),
         32,
         Curve2::Bezier,
         96,
         {std::sin(11.25 * kPi / 180), std::cos(11.25 * kPi / 180)}},
        {"gear pointed teeth",
         Shape(CompositeCurve2::GEAR, 2, 2, 8, 0, 0.5, 0.3),
         24,
         Curve2::Linear,
         64,
         {0, 1}},
        {"gear without valley arcs",
         Shape(CompositeCurve2::GEAR, 2, 2, 8, 0.5, 1, 0.3),
         24,
         Curve2::Bezier,
         64,
         {std::sin(11.25 * kPi / 180), std::cos(11.25 * kPi / 180)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 shape = c.shape;
        shape.RebuildShape();
        ASSERT_EQ(shape.curves.Count(), c.curves);
        EXPECT_EQ(shape.curves[0].type, c.firstType);
        EXPECT_EQ(TotalPoints(shape), c.points);
        ExpectAt(shape.curves[0].PointAt(0), c.first.x, c.first.y, 1e-6);
        EXPECT_TRUE(ChainCloses(shape));
        // A direct generator call leaves the outline CUSTOM, but RebuildShape has to keep the
        // type, or a second rebuild would produce a rectangle.
        EXPECT_EQ(shape.shapeType, c.shape.shapeType);
    }
}

TEST(ParametricShapes, RotatesThenPlaces) {
    // A 4 x 2 rectangle turned 90 degrees and centred on (10, 20): its first corner
    // (-2, -1) turns to (1, -2) and moves to (11, 18).
    CompositeCurve2 shape = Shape(CompositeCurve2::RECT, 4, 2);
    // The angle is in degrees and turns counter-clockwise; 90 takes (x, y) to (-y, x).
    shape.rotAngle = 90;
    shape.shapeX = 10;
    shape.shapeY = 20;
    shape.RebuildShape();
    ExpectAt(shape.curves[0].PointAt(0), 11, 18, 1e-6);
    ExpectAt(shape.curves[0].PointAt(1), 9, 18, 1e-6);  // (-2, 1) -> (-1, -2)
    // Handles turn with the anchors: the circle's first handle (k, 2) about (0, 0) by 90.
    CompositeCurve2 circle = Shape(CompositeCurve2::CIRCLE, 4, 4);
    circle.rotAngle = 90;
    circle.RebuildShape();
    // Here k is 2 * 0.5523, about 1.1046, so (1.1046, 2) turns to (-2, 1.1046).
    ExpectAt(circle.curves[0].PointAt(1), -2, 2 * 0.55228474983, 1e-6);
}

TEST(ParametricShapes, EmptySizeGivesOneEmptyCurve) {
    const double sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}};
    for (const auto& size : sizes) {
        // A zero or negative side yields one Linear curve without points instead of an empty list,
        // so curve 0 can still be read.
        CompositeCurve2 shape = Shape(CompositeCurve2::ELLIPSE, size[0], size[1]);
        shape.RebuildShape();
        ASSERT_EQ(shape.curves.Count(), 1);
        EXPECT_EQ(shape.curves[0].type, Curve2::Linear);
        EXPECT_EQ(shape.curves[0].PointCount(), 0);
    }
}

// Called directly, the generators accept negative sizes, which RebuildShape answers with an empty
// curve. The rectangle of width -4 starts at the same corner as one of width 4, while the ellipse
// keeps the sign as a mirroring.
TEST(ParametricShapes, NegativeSizesOfGenerators) {
    CompositeCurve2 rounded;
    rounded.MakeRoundRectangle(-4, 2, 0);
    ExpectAt(rounded.curves[0].PointAt(0), -2, -1);
    CompositeCurve2 mirrored;
    mirrored.MakeEllipse(-4, 4);
    // Mirrored in the y axis: the first quarter runs from the top toward -x.
    ExpectAt(mirrored.curves[0].PointAt(3), -2, 0);
    EXPECT_EQ(mirrored.shapeType, CompositeCurve2::CUSTOM);
}

// Counts that stored text can hold but no outline has: below the minimum they are raised
// (3 sides, 3 points, 1 tooth); not-a-number and huge values must not reach an integer
// conversion or an endless generator.
TEST(ParametricShapes, CountsFromTextAreClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t type;
        double count;
        int32_t points;
    };
    // The smallest outlines are a triangle with 3 + 1 = 4 points, a three-pointed star with 2 * 3
    // + 1 = 7 and a one-tooth gear with 4 + 2 + 4 + 2 = 12. The huge polygon stops at 10000 sides,
    // hence 10001 points.
    const Case cases[] = {
        {"poly 2", CompositeCurve2::POLY, 2, 4},           {"poly 0", CompositeCurve2::POLY, 0, 4},
        {"poly -5", CompositeCurve2::POLY, -5, 4},         {"poly NaN", CompositeCurve2::POLY, nan, 4},
        {"poly huge", CompositeCurve2::POLY, 1e30, 10001}, {"star 1", CompositeCurve2::STAR, 1, 7},
        {"star -3", CompositeCurve2::STAR, -3, 7},         {"gear 0", CompositeCurve2::GEAR, 0, 12},
        {"gear -2", CompositeCurve2::GEAR, -2, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 shape = Shape(c.type, 2, 2, c.count, 0.5, 0.5, 0.3);
        if (c.type == CompositeCurve2::STAR) shape.p3 = shape.p4 = 0;  // sharp star: one Linear curve
        shape.RebuildShape();
        EXPECT_EQ(TotalPoints(shape), c.points);
        EXPECT_TRUE(ChainCloses(shape));
    }
    // The generators themselves raise small counts too.
    CompositeCurve2 direct;
    direct.MakePolygon(2, 2, 1);
    EXPECT_EQ(direct.curves[0].PointCount(), 4);
    // The outline is used again on purpose: one tooth makes 4 curves, and the count would be 5 if
    // the triangle had stayed in the list.
    direct.MakeGear(2, 2, 0, 0.5, 0.5, 0.3);
    EXPECT_EQ(direct.curves.Count(), 4);
}

TEST(ParametricShapes, SlidersMapBothWays) {
    struct Case {
        const char* name;
        int32_t type;
        double p1, p2, p3, p4;
        // Slider order is not parameter order. The star's sliders 2 to 4 show p3, p4 and p2, and
        // the plus swaps its first two, so p2 = 0.75 comes first. A roundness of 0.25 shows as
        // 0.5.
        double want[4];
        const char* label1;
    };
    const Case cases[] = {
        {"round rect", CompositeCurve2::ROUND_RECT, 0.25, 0, 0, 0, {0.5, -1, -1, -1}, "Roundness"},
        {"poly", CompositeCurve2::POLY, 18, 0, 0, 0, {1, -1, -1, -1}, "Number of Sides"},
        {"star", CompositeCurve2::STAR, 38, 0.4, 0.2, 0.3, {1, 0.2, 0.3, 0.4}, "Number of Sides"},
        {"plus", CompositeCurve2::PLUS, 0.25, 0.75, 0.5, 0.6, {0.75, 0.25, 0.5, 0.6}, "Horizontal Thickness"},
        {"gear", CompositeCurve2::GEAR, 37, 0.5, 0.6, 0.7, {1, 0.5, 0.6, 0.7}, "Number of Teeth"},
        {"ellipse has none", CompositeCurve2::ELLIPSE, 1, 2, 3, 4, {-1, -1, -1, -1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 shape = Shape(c.type, 2, 2, c.p1, c.p2, c.p3, c.p4);
        double v[4];
        ByteString labels[4];
        shape.GetShapeSliders(v[0], labels[0], v[1], labels[1], v[2], labels[2], v[3], labels[3]);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], c.want[i], 1e-12);
        EXPECT_EQ(std::string(labels[0].View()), c.label1);

        // Setting the shown values back stores the same parameters.
        CompositeCurve2 back = Shape(c.type, 2, 2, 9, 9, 9, 9);
        back.SetShapeSliders(v[0], v[1], v[2], v[3]);
        if (c.type == CompositeCurve2::ELLIPSE) {
            EXPECT_EQ(back.p1, 9);
            continue;
        }
        EXPECT_NEAR(back.p1, c.p1, 1e-12);
        // Types with a single slider report -1 for the rest, and -1 leaves a parameter alone, so
        // p2 to p4 stay at 9 and must not be compared with the table.
        if (v[1] != -1) {
            EXPECT_NEAR(back.p2, c.p2, 1e-12);
            EXPECT_NEAR(back.p3, c.p3, 1e-12);
            EXPECT_NEAR(back.p4, c.p4, 1e-12);
        }
    }
    CompositeCurve2 untouched = Shape(CompositeCurve2::STAR, 2, 2, 5, 0.1, 0.2, 0.3);
    // The fourth slider of a star is p2, so 0.9 lands there while the skipped first slider leaves
    // p1 at 5.
    untouched.SetShapeSliders(-1, -1, -1, 0.9);
    EXPECT_EQ(untouched.p1, 5);
    EXPECT_EQ(untouched.p2, 0.9);
}

TEST(ParametricShapes, DirectGeneratorsLeaveCentredCurves) {
    struct Case {
        const char* name;
        CompositeCurve2 shape;
        // The list does not own its points. Braced initialisation of the local table keeps them
        // alive as long as the table; a Case returned from a function would hold a dangling list.
        std::initializer_list<P> points;
        bool closes;
    };
    auto make = [](auto generate) {
        CompositeCurve2 outline;
        // STAR and 7 are marks set beforehand: the type has to be overwritten by the generator and
        // the position has to survive it.
        outline.shapeType = CompositeCurve2::STAR;
        outline.shapeX = 7;
        generate(outline);
        return outline;
    };
    // The wide arch runs along x with its inner points at 6 / 6 = 1 either side of the middle; the
    // tall one runs up the y axis with handles at a third and two thirds of 6, y = 2 and y = 4. A
    // line uses its height only when the width is 0, so 4 by 9 gives a horizontal line of length
    // 4.
    const Case cases[] = {
        {"wide arch",
         make([](CompositeCurve2& o) { o.MakeArch(6, 2); }),
         {{-3, 0}, {6 * -0.16666667, 2}, {6 * 0.16666667, 2}, {3, 0}},
         false},
        {"tall arch",
         make([](CompositeCurve2& o) { o.MakeArch(2, 6); }),
         {{0, 0}, Hf(2, 6 * 0.3333333333), Hf(2, 6 * 0.6666666667), {0, 6}},
         false},
        {"line", make([](CompositeCurve2& o) { o.MakeLine(4, 9, false); }), {{-2, 0}, {2, 0}}, false},
        {"vertical line",
         make([](CompositeCurve2& o) { o.MakeLine(0, 4, false); }),
         {{0, -2}, {0, 2}},
         false},
        {"bezier line",
         make([](CompositeCurve2& o) { o.MakeLine(0, 6, true); }),
         {{0, -3}, Hf(0, 6 * -0.16666667), Hf(0, 6 * 0.16666667), {0, 3}},
         false},
        {"triangle",
         make([](CompositeCurve2& o) { o.MakeTriangle(4, 2); }),
         {{0, 1}, {2, -1}, {-2, -1}, {0, 1}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.shape.curves.Count(), 1);
        ExpectCurve(c.shape.curves[0], c.points, 1e-12);
        // The bit is read without UpdateAttachments, so the generator itself has to leave it
        // correct.
        EXPECT_EQ((c.shape.closed & 1) != 0, c.closes);
        // The generators make the outline CUSTOM and touch no other shape field.
        EXPECT_EQ(c.shape.shapeType, CompositeCurve2::CUSTOM);
        EXPECT_EQ(c.shape.shapeX, 7);
    }
}

// Every shape type: the placed outline is the centred one turned by rotAngle about the
// origin and moved to the centre, x' = x cos a - y sin a + cx, y' = x sin a + y cos a + cy.
TEST(ParametricShapes, EveryTypeRotatesAndPlaces) {
    const double a = 35 * kPi / 180;
    // Relies on the type constants being consecutive from CUSTOM to GEAR; a type added outside
    // that range would not be tested.
    for (int32_t type = CompositeCurve2::CUSTOM; type <= CompositeCurve2::GEAR; ++type) {
        SCOPED_TRACE(CompositeCurve2::ShapeTypeName(type));
        CompositeCurve2 centred = Shape(type, 6, 4, 5, 0.4, 0.3, 0.2);
        // The shared p1 of 5 suits the types that read a count; this one and PLUS take a fraction.
        if (type == CompositeCurve2::ROUND_RECT) centred.p1 = 0.2;
        if (type == CompositeCurve2::PLUS) centred.p1 = 0.5;
        // Copied before either is rebuilt, so the two differ only in angle and centre.
        CompositeCurve2 placed = centred;
        centred.RebuildShape();
        placed.rotAngle = 35;
        placed.shapeX = -3;
        placed.shapeY = 8;
        placed.RebuildShape();
        ASSERT_EQ(placed.curves.Count(), centred.curves.Count());
        for (int32_t c = 0; c < centred.curves.Count(); ++c) {
            const Curve2& from = centred.curves[c];
            const Curve2& to = placed.curves[c];
            ASSERT_EQ(to.PointCount(), from.PointCount());
            EXPECT_EQ(to.flags, from.flags);
            for (int32_t k = 0; k < from.PointCount(); ++k) {
                const CurvePoint& p = from.PointAt(k);
                ExpectAt(to.PointAt(k), p.x * std::cos(a) - p.y * std::sin(a) - 3,
                         p.x * std::sin(a) + p.y * std::cos(a) + 8, 1e-9);
                EXPECT_EQ(to.PointAt(k).pType, p.pType);
            }
        }
        // Regeneration replaces whatever the list held, edits included.
        placed.curves[0].PointAt(0).x = 1000;
        placed.RebuildShape();
        EXPECT_NE(placed.curves[0].PointAt(0).x, 1000);
    }
}
