/*
 * Sends simulated mouse input to two direction controls and checks the angles they report: a round
 * knob holding one or two angles, and a ball set by an elevation and an azimuth. The knob tests
 * use At to turn a wanted angle into a pixel, press or drag there, and read the angle back. Whole
 * pixels make that inexact, so they allow one degree unless the result is snapped or unchanged.
 * Shift is set apart from the knob, so each loop lets it go again.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvEditField.h"

#include <cmath>

namespace tolbtest {
namespace {

using Directions = ControlsTest;

// A point at a compass angle and distance from the knob's centre.
std::pair<int, int> At(const qvDirectionKnob& knob, double degrees, double distance) {
    // Zero is north and angles grow clockwise. Screen y grows downward, hence the minus on the
    // cosine: around the centre (135, 50), 90 degrees at distance 40 gives (175, 50).
    const double a = degrees * 0.017453292519943295;
    return {static_cast<int>(std::lround(knob.CentreX() + std::sin(a) * distance)),
            static_cast<int>(std::lround(knob.CentreY() - std::cos(a) * distance))};
}

TEST_F(Directions, KnobGeometryAndJumps) {
    qvDirectionKnob knob("Angle", qvRect(10, 10, 210, 110), top.get(), 130, 10, 0, false, true, true);
    PumpAll();
    EXPECT_EQ(knob.Radius(), 50);
    EXPECT_EQ(knob.CentreX(), 135);
    EXPECT_EQ(knob.CentreY(), 50);
    // A press anywhere turns the first angle there at once, unwrapped.
    struct Case {
        double start;
        double press;
        double expected;
    } cases[] = {{10, 60, 60}, {370, 60, 420}, {-20, 300, -60}};
    // The result is the equivalent of the pressed angle nearest the start: from 370, a press at 60
    // gives 60 + 360 = 420, and from -20 a press at 300 gives -60.
    for (const Case& c : cases) {
        knob.SetAngle(c.start);
        const auto p = At(knob, c.press, 40);
        SetKeyStateDown(VK_SHIFT, true);  // no snapping
        Click(knob, p.first, p.second);
        SetKeyStateDown(VK_SHIFT, false);
        EXPECT_NEAR(knob.GetAngle(), c.expected, 1.0) << c.start << " -> " << c.press;
    }
    EXPECT_EQ(knob.Field(0)->GetText(), std::to_string(static_cast<int>(knob.GetAngle())));
}

TEST_F(Directions, KnobDragsSnapToQuarterTurnsUnlessShift) {
    qvDirectionKnob knob("Angle", qvRect(10, 10, 210, 110), top.get(), 130, 45, 0, false, false, true);
    PumpAll();
    struct Case {
        double to;
        bool shift;
        double expected;
    } cases[] = {{84.7, false, 90}, {95.9, false, 90}, {45, false, 45}, {84.7, true, 84.7}};
    for (const Case& c : cases) {
        knob.SetAngle(45);
        const auto from = At(knob, 45, 40);
        // Points for 84.7 and 95.9 lie about 5 and 6 degrees off east and must snap to exactly 90.
        // The diagonal moves outward only, from radius 40 to 45, so 45 stays exact.
        const auto to = At(knob, c.to, 45);
        SetKeyStateDown(VK_SHIFT, c.shift);
        Drag(knob, {{from.first, from.second}, {to.first, to.second}});
        SetKeyStateDown(VK_SHIFT, false);
        EXPECT_NEAR(knob.GetAngle(), c.expected, c.shift ? 1.0 : 1e-9) << c.to;
    }
}

TEST_F(Directions, ArcPressesPickTheNearerHandle) {
    qvDirectionKnob knob("Arc", qvRect(10, 10, 210, 110), top.get(), 131, 30, 120, true, true, true);
    PumpAll();
    // With the ends at 30 and 120, a press at 75 takes the whole arc and moves nothing. 200 is 80
    // from the second end and 170 from the first, so the second jumps there.
    struct Case {
        double press;
        int32_t handle;
        double first, second;
    } cases[] = {{75, qvDirectionKnob::kWholeArc, 30, 120},
                 {200, qvDirectionKnob::kSecondAngle, 30, 200},
                 {340, qvDirectionKnob::kFirstAngle, -20, 120}};
    for (const Case& c : cases) {
        knob.SetAngle(30);
        knob.SetSecondAngle(120);
        const auto p = At(knob, c.press, 40);
        SetKeyStateDown(VK_SHIFT, true);
        Press(knob, p.first, p.second);
        EXPECT_EQ(knob.GetDragHandle(), c.handle) << c.press;
        Release(knob, p.first, p.second);
        SetKeyStateDown(VK_SHIFT, false);
        // Moves the clock on so the next case's press is not paired with this one as a double
        // click.
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
        EXPECT_NEAR(knob.GetAngle(), c.first, 1.0) << c.press;
        EXPECT_NEAR(knob.GetSecondAngle(), c.second, 1.0) << c.press;
    }
    // A press near the first angle across north grabs it with the offset across the turn.
    knob.SetAngle(15);
    const auto p = At(knob, 355, 40);
    Press(knob, p.first, p.second);
    EXPECT_EQ(knob.GetDragHandle(), qvDirectionKnob::kFirstAngle);
    // Going through north, 355 lies 20 degrees before 15, so the offset is -20 and not 340.
    EXPECT_NEAR(knob.GetGrabOffset(), -20, 1.0);
    Release(knob, p.first, p.second);
    EXPECT_NEAR(knob.GetAngle(), 15, 1e-9);
}

TEST_F(Directions, BallClicksDragsAndVectors) {
    qvDirection ball("Light", qvRect(10, 150, 110, 250), top.get(), 132, 80, 0, true);
    PumpAll();
    Drag(ball, {{30, 30}, {30, 60}});
    double e = 0, a = 0;
    ball.GetAngles(&e, &a);
    EXPECT_EQ(e, 50.0);
    ball.SetAngles(80, 0);
    // One pixel down lowers the elevation by one degree. 200 pixels from 80 would give -120, so
    // the value stops at -90.
    Drag(ball, {{30, 30}, {30, 230}});
    ball.GetAngles(&e, &a);
    EXPECT_EQ(e, -90.0);
    // A click at the centre points straight out; a double click there turns it round.
    ball.SetAngles(30, 30);
    Click(ball, 50, 50);
    ball.GetAngles(&e, &a);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(a, 0.0);
    Press(ball, 50, 50);
    Release(ball, 50, 50);
    Press(ball, 50, 50);
    Release(ball, 50, 50);
    ball.GetAngles(&e, &a);
    EXPECT_EQ(a, 180.0);

    struct Case {
        bool threeD;
        double x, y, z;
        double elevation, azimuth;
        double backX, backY, backZ;
    } cases[] = {{true, 0, 1, 0, 90, 90, 0, 1, 0},
                 {true, 0, 0, 0, 0, 0, 0, 0, 1},
                 {true, 1, 0, 0, 0, 90, -1, 0, 0},
                 {false, 1, 0, 0, 90, 0, -1, 0, 0}};
    for (const Case& c : cases) {
        qvDirection d("", qvRect(200, 150, 300, 250), top.get(), 133, 0, 0, c.threeD);
        d.SetDirection(c.x, c.y, c.z);
        d.GetAngles(&e, &a);
        EXPECT_NEAR(e, c.elevation, 1e-4);
        if (c.threeD) {
            EXPECT_NEAR(a, c.azimuth, 1e-4);
        }
        // Starting at 9 makes a component that GetDirection leaves unwritten fail the checks.
        double x = 9, y = 9, z = 9;
        d.GetDirection(&x, &y, &z);
        EXPECT_NEAR(x, c.backX, 1e-4);
        EXPECT_NEAR(y, c.backY, 1e-4);
        EXPECT_NEAR(z, c.backZ, 1e-4);
    }
}

}  // namespace
}  // namespace tolbtest
