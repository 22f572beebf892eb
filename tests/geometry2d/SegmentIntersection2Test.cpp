/*
 * Runs SegmentIntersection2 over a table of segment pairs and checks both its answer and the point
 * it writes through its last argument. The rows go from plain crossings through parallel and
 * collinear pairs to segments shrunk to one point. A failure is reported under the name of its
 * row.
 */
#include "geometry2d/SegmentIntersection2.h"

#include <gtest/gtest.h>

TEST(SegmentIntersection2, Table)
{
    struct Case {
        const char* name;
        Point2 p1, p2, q1, q2;
        bool meets;
        Point2 point;
    };
    // The lines of the "apart" row do cross, at (1.5, 1.5), but past p's end at (1, 1), so the
    // segments don't meet.
    const Case cases[] = {
        {"crossing", {0, 0}, {4, 4}, {0, 4}, {4, 0}, true, {2, 2}},
        {"touching at ends", {0, 0}, {2, 0}, {2, 0}, {2, 3}, true, {2, 0}},
        {"apart", {0, 0}, {1, 1}, {3, 0}, {4, -1}, false, {}},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, {}},
        // Collinear segments meet only where they overlap; the point is q's lower-x end
        // when it lies on p.
        {"collinear, q inside p", {0, 0}, {10, 0}, {6, 0}, {3, 0}, true, {3, 0}},
        {"collinear, overlapping from the left", {0, 0}, {10, 0}, {-5, 0}, {4, 0}, true, {0, 0}},
        {"collinear, sharing one end", {0, 0}, {2, 2}, {2, 2}, {5, 5}, true, {2, 2}},
        {"collinear, disjoint", {0, 0}, {1, 0}, {3, 0}, {5, 0}, false, {}},
        {"collinear vertical, disjoint", {0, 0}, {0, 1}, {0, 2}, {0, 3}, false, {}},
        {"collinear vertical, overlapping", {0, 0}, {0, 5}, {0, 2}, {0, 9}, true, {0, 2}},
        {"point on segment", {0, 0}, {4, 0}, {1, 0}, {1, 0}, true, {1, 0}},
        {"point off the line", {0, 0}, {4, 0}, {1, 1}, {1, 1}, false, {}},
        {"point beside a point", {0, 0}, {0, 0}, {1, 1}, {1, 1}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts far from the expected points, so an answer of true that leaves the point
        // unwritten fails below.
        Point2 point{-99, -99};
        ASSERT_EQ(SegmentIntersection2(c.p1, c.p2, c.q1, c.q2, point), c.meets);
        if (c.meets) {
            EXPECT_NEAR(point.x, c.point.x, 1e-12);
            EXPECT_NEAR(point.y, c.point.y, 1e-12);
        }
    }
}
