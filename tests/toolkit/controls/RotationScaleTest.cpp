/*
 * Exercises controls that turn pointer positions into parts, values or scroll positions: a
 * rotation ball, a scale box, a row of tabs and a text list. Most expected numbers follow from the
 * rectangles and starting values given to the constructors. The ball and box tests ask the control
 * for its centre or corners and build their drag points from those. Both fixture names are aliases
 * of the same base, so they add no state of their own.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvRotation.h"
#include "toolkit/controls/qvTabs.h"
#include "toolkit/qvScrollbar.h"

#include <string>

namespace tolbtest {
namespace {

using RotationAndScale = ControlsTest;

// Distance alone does not settle the part: 18 pixels down picks one ring and 18 pixels across the
// other. An offset of 60 lies outside the radius of 40 and picks nothing.
TEST_F(RotationAndScale, BallRingsArePickedByDistance) {
    // Label width 9 and an 80-pixel square frame: radius 40, centre (40, 41).
    qvRotation ball("Turn", qvRect(10, 10, 99, 90), top.get(), 100, 0, 0, 0, 9, false);
    ASSERT_EQ(ball.Radius(), 40);
    const int cx = ball.CentreX();
    const int cy = ball.CentreY();
    struct Case {
        int dx, dy;
        int32_t part;
    } cases[] = {{30, 0, qvRotation::kRim},  {0, 18, qvRotation::kRingY}, {18, 0, qvRotation::kRingX},
                 {0, 0, qvRotation::kFree},  {60, 0, qvRotation::kNothing}};
    for (const Case& c : cases) EXPECT_EQ(ball.PickRing(cx + c.dx, cy + c.dy), c.part) << c.dx << "," << c.dy;
}

TEST_F(RotationAndScale, BallDragsTurnTheAxes) {
    qvRotation ball("Turn", qvRect(10, 10, 99, 90), top.get(), 100, 10, 20, 30, 9, true);
    PumpAll();
    const int cx = ball.CentreX();
    const int cy = ball.CentreY();
    // The move is 15 right and 5 down, so x goes from 10 to 15 and y from 20 to 35, while z keeps
    // its 30.
    Drag(ball, {{cx, cy}, {cx + 15, cy + 5}});  // free: x follows y motion, y follows x motion
    EXPECT_EQ(ball.GetX(), 15.0);
    EXPECT_EQ(ball.GetY(), 35.0);
    EXPECT_EQ(ball.Field(1)->GetText(), "35");
    EXPECT_EQ(top->notices.front().value, -12345);
    // Starts exactly on the radius of 40, which still counts as the rim. Moving 10 pixels left
    // raises z from 30 to 40.
    Drag(ball, {{cx + 40, cy}, {cx + 30, cy}});  // the rim turns z against the motion
    EXPECT_EQ(ball.GetZ(), 40.0);
    // A double click restores the initial values; not on a disabled control.
    qvEvent e;
    ball.OnDoubleClick(e);
    EXPECT_EQ(ball.GetValues().x, 10.0);
    EXPECT_EQ(ball.GetValues().z, 30.0);
    // Values that differ from the initial ones are needed here, or a reset on the disabled ball
    // would go unnoticed.
    ball.SetValues(1, 2, 3);
    ball.Disable();
    ball.OnDoubleClick(e);
    EXPECT_EQ(ball.GetX(), 1.0);
}

TEST_F(RotationAndScale, ScaleBoxDragsScaleTheValues) {
    qvScale box("Scale", qvRect(10, 10, 130, 130), top.get(), 101, 1, 2, 3, true);
    PumpAll();
    // Taken from the drawn corners so that the point follows the box's layout; the assertion below
    // stops the test if it misses the inside.
    const qvPoint inside((box.Corner(0).x + box.Corner(3).x) / 2, (box.Corner(1).y + box.Corner(5).y) / 2 + 3);
    ASSERT_EQ(box.PickPart(inside.x, inside.y), qvScale::kInside);
    // 100 pixels to the right multiply each value by 1.5, which keeps their proportions.
    Drag(box, {{inside.x, inside.y}, {inside.x + 100, inside.y}});
    EXPECT_DOUBLE_EQ(box.GetX(), 1.5);
    EXPECT_DOUBLE_EQ(box.GetY(), 3.0);
    EXPECT_DOUBLE_EQ(box.GetZ(), 4.5);
    box.SetValues(1, 2, 3);
    SetKeyStateDown(VK_CONTROL, true);
    // With Control held, y and z take the same result as x, 1 * 1.5, instead of scaling from their
    // own 2 and 3.
    Drag(box, {{inside.x, inside.y}, {inside.x + 100, inside.y}});
    SetKeyStateDown(VK_CONTROL, false);
    EXPECT_DOUBLE_EQ(box.GetY(), 1.5);
    EXPECT_DOUBLE_EQ(box.GetZ(), 1.5);
    // Dragging a horizontal edge 300 pixels left stops at 0.
    box.SetValues(1, 2, 3);
    const qvPoint edge(box.Corner(5).x + 2, box.Corner(5).y);
    ASSERT_EQ(box.PickPart(edge.x, edge.y), qvScale::kHorizontalEdge);
    // This edge changes x alone, so y must still be 2 afterwards.
    Drag(box, {{edge.x, edge.y}, {edge.x - 300, edge.y}});
    EXPECT_EQ(box.GetX(), 0.0);
    EXPECT_EQ(box.GetY(), 2.0);
}

using TabsAndLists = ControlsTest;

// The widths 60, 60 and 80 end at 60, 120 and 200. A tab includes its right end, so 60 hits the
// first tab, 61 the second, and 201 is past the last and reports nothing.
TEST_F(TabsAndLists, TabReleasesReportTheTabHit) {
    qvTabs tabs(qvRect(0, 0, 300, 20), top.get(), 110);
    tabs.AddTab(0, 10);  // ignored
    tabs.AddTab(1087, 60);
    tabs.AddTab(1088, 60);
    tabs.AddTab(1089, 80);
    EXPECT_EQ(tabs.GetTabCount(), 3);
    PumpAll();
    struct Case {
        int x;
        std::vector<int32_t> values;
    } cases[] = {{60, {0}}, {61, {1}}, {201, {}}};
    for (const Case& c : cases) {
        top->notices.clear();
        Click(tabs, c.x, 5);
        EXPECT_EQ(Values(), c.values) << c.x;
    }
    EXPECT_EQ(tabs.GetSelected(), -1);  // the parent selects
}

TEST_F(TabsAndLists, TextListScrollsByBarsAndWheel) {
    std::vector<std::string> lines;
    for (int i = 0; i < 100; ++i) lines.push_back("Line " + std::to_string(i));
    qvTextList list(qvRect(10, 10, 310, 312), top.get(), 111, lines);
    PumpAll();
    EXPECT_EQ(list.VisibleLines(), 20);
    // The maximum is 5 more than 100 - 20, so the list can scroll a little past the point where
    // its last line becomes visible.
    EXPECT_EQ(list.VerticalBar()->GetMaximum(), 85);
    EXPECT_EQ(list.HorizontalBar()->GetMaximum(), 0);
    // The second arrow of the vertical bar scrolls one line.
    Click(*list.VerticalBar(), 8, list.VerticalBar()->IsVertical() ? 280 : 8);
    EXPECT_EQ(list.VerticalBar()->GetPosition(), 1);
    list.OnWheel(0, 3);
    EXPECT_EQ(list.VerticalBar()->GetPosition(), 4);
    // 4 - 10 would be negative, so the position is held at the minimum.
    list.OnWheel(0, -10);
    EXPECT_EQ(list.VerticalBar()->GetPosition(), 0);
}

}  // namespace
}  // namespace tolbtest
