/*
 * Checks the integer point and rectangle classes with edges worked out by hand: moving, resizing,
 * centring, containment, union, intersection, snapping and far-off coordinates. The width is right
 * minus left and the height bottom minus top, so either can be negative, and such rectangles are
 * kept rather than put in order. Two small derived classes override one method each to show that
 * the inherited operations call the overridden version. Centring on the screen depends on a screen
 * size shared by the whole program, which its test sets first.
 */
#include "foundation/qvPoint.h"
#include "foundation/qvRect.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Edges {
    int32_t left, top, right, bottom;
};

// Reads the stored edges, not the getters, so an overridden GetTop cannot colour the result.
void ExpectEdges(const qvRect& r, const Edges& e) {
    EXPECT_EQ(r.left, e.left);
    EXPECT_EQ(r.top, e.top);
    EXPECT_EQ(r.right, e.right);
    EXPECT_EQ(r.bottom, e.bottom);
}

/// A rectangle whose top edge is read 100 pixels lower: the derived moves must see it.
class ShiftedTopRect : public qvRect {
public:
    using qvRect::qvRect;
    int32_t GetTop() const override { return top + 100; }
};

/// A point whose equality ignores y: NotEquals must follow it.
class XOnlyPoint : public qvPoint {
public:
    using qvPoint::qvPoint;
    bool Equals(const qvPoint& other) const override { return x == other.x; }
};

}  // namespace

TEST(qvPoint, BasicsAndNullPairs) {
    qvPoint p;
    EXPECT_EQ(p.GetX(), 0);
    EXPECT_EQ(p.GetY(), 0);
    // A null pair is ignored in both directions; the point is still at (0,0) afterwards.
    p.GetXY(nullptr);
    p.SetXY(nullptr);
    EXPECT_TRUE(p.Equals(qvPoint(0, 0)));
    p.Set(3, -4);
    p.Offset(2, 2);
    int32_t pair[2] = {0, 0};
    p.GetXY(pair);
    EXPECT_EQ(pair[0], 5);
    EXPECT_EQ(pair[1], -2);
    const int32_t fresh[2] = {7, 8};
    p.SetXY(fresh);
    EXPECT_EQ(p.X(), 7);
    EXPECT_EQ(p.Y(), 8);
    EXPECT_TRUE(p.NotEquals(qvPoint(7, 9)));
    // The two points share x = 7 but differ in y (1 and 8), so NotEquals is false only if it asks
    // the overridden Equals.
    const XOnlyPoint xOnly(7, 1);
    EXPECT_FALSE(xOnly.NotEquals(p));
}

TEST(qvRect, Centres) {
    const struct {
        int32_t left, right, centre;
    } cases[] = {{0, 5, 2}, {-5, 0, -3}, {-3, 0, -2}, {10, 10, 10}, {4, -4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + ".." + std::to_string(c.right));
        EXPECT_EQ(qvRect(c.left, 0, c.right, 0).GetCentreX(), c.centre);
        EXPECT_EQ(qvRect(0, c.left, 0, c.right).GetCentreY(), c.centre);
    }
}

TEST(qvRect, EdgeOperations) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*apply)(qvRect&);
        Edges expected;
    };
    // Every case starts from left 10, top 20, right 25, bottom 60 (15 wide, 40 high).
    const Case cases[] = {
        {"inset past zero width", [](qvRect& r) { r.Inset(10, 10); }, {20, 30, 15, 50}},
        {"inset negative enlarges", [](qvRect& r) { r.Inset(-1, -2); }, {9, 18, 26, 62}},
        {"move left keeps size", [](qvRect& r) { r.MoveLeftTo(-5); }, {-5, 20, 10, 60}},
        {"move top keeps size", [](qvRect& r) { r.MoveTopTo(0); }, {10, 0, 25, 40}},
        {"move top-left keeps size", [](qvRect& r) { r.MoveTopLeftTo(1, 2); }, {1, 2, 16, 42}},
        {"grow width keeping left", [](qvRect& r) { r.GrowWidth(5, 0); }, {10, 20, 30, 60}},
        {"grow width keeping right", [](qvRect& r) { r.GrowWidth(5, 1); }, {5, 20, 25, 60}},
        {"grow height keeping top", [](qvRect& r) { r.GrowHeight(-10, 0); }, {10, 20, 25, 50}},
        {"grow height keeping bottom", [](qvRect& r) { r.GrowHeight(4, 1); }, {10, 16, 25, 60}},
        {"grow with unknown anchor", [](qvRect& r) { r.GrowWidth(5, 7); }, {10, 20, 25, 60}},
        {"set edges",
         [](qvRect& r) { r.SetLeft(1), r.SetTop(2), r.SetRight(3), r.SetBottom(4); },
         {1, 2, 3, 4}},
        {"origin size", [](qvRect& r) { r.SetFromOriginSize(3, 4, 5, 6); }, {3, 4, 8, 10}},
        {"to origin", [](qvRect& r) { r.MoveToOrigin(); }, {0, 0, 15, 40}},
        {"centre on", [](qvRect& r) { r.CentreOn(0, 0); }, {-7, -20, 8, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh rectangle, so no operation builds on the one before.
        qvRect r(10, 20, 25, 60);
        c.apply(r);
        ExpectEdges(r, c.expected);
    }
}

TEST(qvRect, SetWidthAroundTheCentre) {
    qvRect r(5, 0, 15, 0);  // centre 10
    // Anchor 2 keeps the centre. The new left is 10 - 5/2 = 8 and the right is 8 + 5 = 13; adding
    // the cut half to the centre instead would lose one pixel of width.
    r.SetWidth(5, 2);
    ExpectEdges(r, {8, 0, 13, 0});
    EXPECT_EQ(r.GetWidth(), 5);
    r.SetHeight(4, 2);
    ExpectEdges(r, {8, -2, 13, 2});
}

TEST(qvRect, DerivedOperationsGoThroughTheTable) {
    ShiftedTopRect r(0, 0, 10, 10);
    r.MoveTopTo(150);  // offset by 150 - GetTop() = 50
    ExpectEdges(r, {0, 50, 10, 60});
    // The stored edges match, so the rectangles are equal, although GetTop would answer 150 for r.
    EXPECT_FALSE(r.NotEquals(qvRect(0, 50, 10, 60)));
}

TEST(qvRect, Containment) {
    const qvRect down(0, 0, 10, 10);
    // All four edges belong to the rectangle, and the answers must be the same when top is the
    // larger number.
    const qvRect up(0, 10, 10, 0);  // vertical axis up: top above bottom
    const struct {
        int32_t x, y;
        bool inDown, inUp;
    } cases[] = {{10, 10, true, true},
                 {0, 0, true, true},
                 {11, 5, false, false},
                 {5, -1, false, false},
                 {5, 5, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(down.ContainsPoint(qvPoint(c.x, c.y)), c.inDown);
        EXPECT_EQ(up.ContainsPoint(qvPoint(c.x, c.y)), c.inUp);
    }
}

TEST(qvRect, UnionIntersectArea) {
    qvRect a(0, 0, 10, 10);
    // Sharing only the line x = 10 counts as no overlap, and the result is all zeros rather than a
    // strip of zero width at 10.
    a.IntersectWith(qvRect(10, 0, 20, 10));  // touching only
    ExpectEdges(a, {0, 0, 0, 0});
    qvRect b(0, 0, 10, 10);
    // The larger left and top and the smaller right and bottom remain: 5, 0, 10, 7, an area of 5·7
    // = 35.
    b.IntersectWith(qvRect(5, -5, 20, 7));
    ExpectEdges(b, {5, 0, 10, 7});
    EXPECT_EQ(b.GetArea(), 35);
    b.UnionWith(qvRect(-1, 3, 4, 30));
    ExpectEdges(b, {-1, 0, 10, 30});
}

TEST(qvRect, KeepInsideAndSnap) {
    const qvRect outer(0, 0, 100, 100);
    qvRect big(-10, 50, 200, 300);
    // The rectangle is moved and never shrunk: it is still 210 by 250.
    big.KeepInside(outer);
    ExpectEdges(big, {0, 0, 210, 250});  // larger than outer: aligned top left

    qvRect tie(20, 20, 30, 30);  // left and top gaps equal: left wins
    tie.SnapToNearestEdge(outer);
    ExpectEdges(tie, {0, 20, 10, 30});
    // The gap to the bottom is 100 - 95 = 5, the smallest of the four, so the rectangle moves down
    // by 5 and keeps its size.
    qvRect nearBottom(40, 50, 50, 95);
    nearBottom.SnapToNearestEdge(outer);
    ExpectEdges(nearBottom, {40, 55, 50, 100});
    // With a gap of zero on the left it is already in place.
    qvRect onEdge(0, 40, 10, 50);
    onEdge.SnapToNearestEdge(outer);
    ExpectEdges(onEdge, {0, 40, 10, 50});
}

TEST(qvRect, IntersectsSegmentWithTheVerticalAxisUp) {
    const qvRect up(0, 10, 10, 0);  // top 10 above bottom 0
    struct Case {
        const char* name;
        Point2 a, b;
        // The rows with equal x have no finite slope, so they need handling without a division by
        // the x difference. Meeting just the corner (10,10) counts.
        bool meets;
    } const cases[] = {
        {"crossing", {-5, 5}, {15, 5}, true},
        {"diagonal through", {-5, -5}, {15, 15}, true},
        {"passes above", {-5, 11}, {15, 12}, false},
        {"left of it", {-9, 0}, {-1, 10}, false},
        {"vertical inside", {5, -3}, {5, 3}, true},
        {"vertical below", {5, -9}, {5, -1}, false},
        {"touching the corner", {10, 10}, {20, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(up.IntersectsSegment(c.a, c.b), c.meets);
    }
    const qvRect down(0, 0, 10, 10);  // y down: never met
    EXPECT_FALSE(down.IntersectsSegment({-5, 5}, {15, 5}));
}

TEST(qvRect, Win32RectAndScreenCentre) {
    RECT out;
    qvRect(1, 2, 3, 4).ToWin32Rect(out);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.bottom, 4);
    // Sets the screen size that CentreOnScreen reads. For a box of 100 by 50 the left edge becomes
    // (1000 - 100)/2 = 450 and the top (800 - 50)/2 = 375.
    SetHeadlessScreenSize(1000, 800);
    qvRect box(5, 5, 105, 55);
    box.CentreOnScreen();
    ExpectEdges(box, {450, 375, 550, 425});
    // The size is shared, so tests that run later see 1920 by 1080 and not the small screen used
    // here.
    SetHeadlessScreenSize(1920, 1080);
}

// Rectangles read from damaged files may have edges anywhere in the 32-bit range: spans and
// centres are computed without overflow, a span too large for 32 bits reading as the limit.
TEST(qvRect, FarEdgesGiveSaturatedSpansAndExactCentres) {
    struct Case {
        const char* name;
        qvRect rect;
        int32_t width, height, centreX, centreY, area;
    };
    // In the first row the width would be 4000000000 and reads as INT32_MAX. Inside out, the width
    // is negative and stops at INT32_MIN, while the area, a product of two negatives, stops at
    // INT32_MAX. Its centre needs the unsaturated span: 2147483647 - 4294967295/2 = 0. In the last
    // row both sides fit and only the area is too large.
    const Case cases[] = {
        {"two billion either side", qvRect(-2000000000, -2000000000, 2000000000, 2000000000), INT32_MAX, INT32_MAX, 0,
         0, INT32_MAX},
        {"inside out at the limits", qvRect(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN), INT32_MIN, INT32_MIN, 0, 0,
         INT32_MAX},
        {"ordinary", qvRect(10, 20, 110, 70), 100, 50, 60, 45, 5000},
        {"wide and flat", qvRect(0, 0, 2000000000, 2), 2000000000, 2, 1000000000, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rect.GetWidth(), c.width);
        EXPECT_EQ(c.rect.GetHeight(), c.height);
        EXPECT_EQ(c.rect.GetCentreX(), c.centreX);
        EXPECT_EQ(c.rect.GetCentreY(), c.centreY);
        EXPECT_EQ(c.rect.GetArea(), c.area);
    }
}
