/*
 * Tests how a point in the plane becomes a position on a gradient's ramp, along with the rotation,
 * direction and bounds helpers. Shapes are filled in by hand, reciprocals included, and a
 * black-to-white ramp turns the resulting position into a grey that can be read back. Ring shapes
 * additionally have an outer limit, past which colour and alpha are both zero.
 */
#include "materials/Gradient.h"
#include "materials/GradientShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Black at 0 to white at 1, interpolated in RGB: the colour is the ramp position.
Gradient BlackToWhite(int32_t type) {
    Gradient gradient;
    gradient.type = type;
    gradient.interpType = Gradient::kInterpRGB;
    gradient.interpSmoothness = 0.0;  // straight lines between the stops
    gradient.colorStops.Append(ColorStop(0.0, 0, 0, 0));
    gradient.colorStops.Append(ColorStop(1.0, 65535, 65535, 65535));
    return gradient;
}

// Red equals the ramp position only for a gradient from BlackToWhite; with other stops the
// returned number would mean nothing.
float Position(const Gradient& gradient, const GradientShape& shape, double x, double y) {
    double point[2] = {x, y};
    float out[4] = {};
    gradient.EvaluateShape(point, true, 3, shape, out, nullptr, nullptr, false);
    return out[0];
}
}  // namespace

TEST(GradientShape, MeasuresByType) {
    GradientShape radial;
    radial.size = 100, radial.inverseSize = 0.01;
    EXPECT_NEAR(Position(BlackToWhite(3), radial, 30, 40), 0.5, 1e-4);  // distance 50

    // The shader's linear ramp runs 1 - x.
    float out[4] = {};
    // 1 - 0.25 = 0.75; the y of 0.8 leaves no trace in the result.
    SampleGradientShape(out, BlackToWhite(0), 0.25, 0.8, true);
    EXPECT_NEAR(out[0], 0.75, 1e-4);

    // Double angular: 90 and 270 degrees land on the same position.
    GradientShape angular;
    const Gradient doubleAngular = BlackToWhite(2);
    EXPECT_NEAR(Position(doubleAngular, angular, 1, 0), Position(doubleAngular, angular, -1, 0), 1e-4);
}

TEST(GradientShape, PointsBeyondTheLastRingAreTransparent) {
    GradientShape shape;
    for (double width : {10.0, 20.0}) {
        shape.ringWidths.Append(width);
        shape.inverseRingWidths.Append(1.0 / width);
    }
    // Extents are the running sums of the widths: 10, then 10 + 20 = 30. So x = 20 falls in the
    // second ring and x = 31 just past the last.
    shape.ringExtents.Append(10.0);
    shape.ringExtents.Append(30.0);
    const Gradient gradient = BlackToWhite(3);
    double inside[2] = {20, 0}, beyond[2] = {31, 0};
    float out[4] = {1, 1, 1, 1};
    gradient.EvaluateShape(inside, true, 3, shape, out, nullptr, nullptr, false);
    EXPECT_GT(out[3], 0.0f);
    gradient.EvaluateShape(beyond, true, 3, shape, out, nullptr, nullptr, false);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[3], 0.0f);
}

TEST(GradientShape, RotationsAndDirections) {
    struct Case {
        double angle;
        double expectX, expectY;  // where (1, 0) goes
    };
    // Positive angles turn +x towards -y, so 90 degrees takes (1, 0) to (0, -1).
    const Case kCases[] = {{0, 1, 0}, {90, 0, -1}, {180, -1, 0}, {270, 0, 1}, {45, std::sqrt(0.5), -std::sqrt(0.5)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.angle);
        Matrix4 m;
        SetZRotationDegrees(m, c.angle);
        double x = 0, y = 0;
        TransformPoint2(x, y, m, 1, 0);
        EXPECT_NEAR(x, c.expectX, 1e-6);
        EXPECT_NEAR(y, c.expectY, 1e-6);
    }
    // Coincident points have no direction and give exactly 0.
    EXPECT_EQ(DirectionAngleFromY(0, 0, 0, 0), 0.0);
    EXPECT_NEAR(DirectionAngleFromY(0, 0, 0, 5), 0.0, 1e-6);
    EXPECT_NEAR(DirectionAngleFromY(0, 0, 5, 0), 90.0, 1e-4);
    EXPECT_NEAR(DirectionAngleFromY(0, 0, -5, 0), 270.0, 1e-4);

    BoundsRect bounds;
    // Fresh bounds take the first rectangle whole; the second then narrows them to the overlap, x
    // from max(0, 5) to min(10, 20).
    bounds.IntersectOrSet(0, 0, 10, 10);
    bounds.IntersectOrSet(5, -5, 20, 8);
    EXPECT_EQ(bounds.xMin, 5);
    EXPECT_EQ(bounds.xMax, 10);
    EXPECT_EQ(bounds.yMin, 0);
    EXPECT_EQ(bounds.yMax, 8);
}
