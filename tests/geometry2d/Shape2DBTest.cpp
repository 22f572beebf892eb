/*
 * Checks the polygon store: adding and reading back, clearing, bounds, length, and the queries
 * that place a point along a path. AddPath puts in the corners, texture coordinates and normals
 * first, then the polygon that refers to them by index, then has its length computed. That last
 * step matters, as the path queries refuse a polygon of length 0. Fractions run by length, from 0
 * at the first corner to 1 at the last.
 */
#include "geometry2d/Shape2DB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Adds a polygon whose corners are the given points, with one normal and texture
// coordinate per corner; returns its index.
int32_t AddPath(Shape2DB& db, const std::vector<Point2>& corners, const std::vector<Point2>& cornerNormals = {},
                int32_t kind = 2) {
    std::vector<int32_t> v, t, n;
    for (size_t k = 0; k < corners.size(); ++k) {
        v.push_back(db.AddVertex(corners[k]));
        t.push_back(db.AddTexCoord({0, 0}));
        // Corners beyond the given normals get (0, 1), so tests that don't look at normals can
        // leave them out.
        n.push_back(db.AddNormal(k < cornerNormals.size() ? cornerNormals[k] : Point2{0, 1}));
    }
    const int32_t count = int32_t(corners.size());
    const int32_t index = db.AddPolygon(kind, 7, count, v.data(), count, t.data(), count, n.data());
    db.ComputePolygonLength(index);
    return index;
}

} // namespace

TEST(Shape2DB, StoresAndClears) {
    Shape2DB db;
    AddPath(db, {{0, 0}, {1, 0}});
    EXPECT_EQ(db.VertexCount(), 2);
    EXPECT_EQ(db.Clear(), 0);
    EXPECT_EQ(db.VertexCount(), 0);
    EXPECT_EQ(db.PolygonCount(), 0);
    // Indexes start at 0 again after Clear.
    EXPECT_EQ(db.AddVertex({3, 4}), 0);
    EXPECT_EQ(db.Vertex(0), (Point2{3, 4}));

    int32_t kind = 0, part = 0;
    IntArray v, t, n;
    // There is no polygon 5: kind and part are overwritten with -1, and v stays empty.
    db.GetPolygon(5, kind, part, v, t, n);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(part, -1);
    EXPECT_EQ(v.Count(), 0);

    // The interface's own answers, for an implementation that overrides nothing.
    Geo2Interface none;
    EXPECT_EQ(none.AddVertex({1, 1}), -1);
    EXPECT_EQ(none.PolygonCount(), 0);
    EXPECT_EQ(none.Vertex(12), (Point2{0, 0}));
}

TEST(Shape2DB, LongPolygonsComeBackWhole) {
    for (int32_t count : {4096, 4097, 20000}) {
        SCOPED_TRACE(count);
        Shape2DB db;
        std::vector<Point2> corners;
        for (int32_t k = 0; k < count; ++k)
            corners.push_back({double(k), 0});
        AddPath(db, corners);
        int32_t kind = 0, part = 0;
        IntArray v, t, n;
        db.GetPolygon(0, kind, part, v, t, n);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(part, 7);
        ASSERT_EQ(v.Count(), count);
        ASSERT_EQ(t.Count(), count);
        ASSERT_EQ(n.Count(), count);
        // Each corner's x is its own position, so this shows that the last index came back in its
        // place.
        EXPECT_EQ(db.Vertex(v[count - 1]).x, count - 1);
    }
}

TEST(Shape2DB, BoundsAndLength) {
    Shape2DB db;
    // A polygon without corners takes null index lists. Its box is inside out, with min 1e20 above
    // max -1e20, which marks it as empty.
    const int32_t empty = db.AddPolygon(2, 1, 0, nullptr, 0, nullptr, 0, nullptr);
    const PolygonBox none = db.PolygonBounds(empty);
    EXPECT_EQ(none.minX, 1e20);
    EXPECT_EQ(none.maxX, -1e20);
    EXPECT_EQ(none.minY, 1e20);
    EXPECT_EQ(none.maxY, -1e20);

    const int32_t square = AddPath(db, {{0, 0}, {2, 0}, {2, 3}, {0, 3}}, {}, 0);
    const PolygonBox box = db.PolygonBounds(square);
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.maxX, 2);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxY, 3);
    // No closing edge unless the producer repeats the first corner.
    EXPECT_EQ(db.Polygon(square).length, 7);
    // Repeating the first corner adds the closing edge: 2 + 3 + 2 + 3 = 10.
    const int32_t repeated = AddPath(db, {{0, 0}, {2, 0}, {2, 3}, {0, 3}, {0, 0}}, {}, 0);
    EXPECT_EQ(db.Polygon(repeated).length, 10);

    // AddPath does call ComputePolygonLength, but kind 3 keeps length 0 in spite of its edge of 5.
    // The path queries then answer -1, as PointAtFraction also does for index 99, which doesn't
    // exist.
    const int32_t unmeasured = AddPath(db, {{0, 0}, {5, 0}}, {}, 3);
    EXPECT_EQ(db.Polygon(unmeasured).length, 0);
    Point2 p, n;
    double f = 0;
    Point2Array span;
    EXPECT_EQ(db.PointAtFraction(unmeasured, 0.5, p, n), -1);
    EXPECT_EQ(db.ClosestPoint(unmeasured, {1, 1}, p, n), -1);
    EXPECT_EQ(db.ClosestFraction(unmeasured, {1, 1}, f), -1);
    EXPECT_EQ(db.ExtractSpan(unmeasured, 0, 1, span), -1);
    EXPECT_EQ(db.PointAtFraction(99, 0.5, p, n), -1);
}

TEST(Shape2DB, FractionsAlongAPath) {
    Shape2DB db;
    // An L of lengths 4 and 4, normals (0, 2), (0, 2), (-1, 0).
    const int32_t path = AddPath(db, {{0, 0}, {4, 0}, {4, 4}}, {{0, 2}, {0, 2}, {-1, 0}});
    struct Case {
        const char* name;
        double f;
        Point2 point;
        Point2 normal;
    };
    // Normals are blended as given, then made unit: half of (0, 2) and (-1, 0).
    const double r = std::sqrt(1.25);
    // The path is 8 long, so 0.75 lies 6 along it, halfway up the second leg. A fraction below 0
    // gives the start.
    const Case kCases[] = {
        {"start", 0.0, {0, 0}, {0, 1}},
        {"before the start", -1.0, {0, 0}, {0, 1}},
        {"first leg", 0.25, {2, 0}, {0, 1}},
        {"corner", 0.5, {4, 0}, {0, 1}},
        {"second leg", 0.75, {4, 2}, {-0.5 / r, 1 / r}},
        {"end", 1.0, {4, 4}, {-1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Point2 p, n;
        ASSERT_EQ(db.PointAtFraction(path, c.f, p, n), 0);
        EXPECT_NEAR(p.x, c.point.x, 1e-12);
        EXPECT_NEAR(p.y, c.point.y, 1e-12);
        EXPECT_NEAR(n.x, c.normal.x, 1e-12);
        EXPECT_NEAR(n.y, c.normal.y, 1e-12);
    }

    struct Closest {
        const char* name;
        Point2 query;
        Point2 point;
        double fraction;
    };
    // The nearest point to (7, 3) is (4, 3), which lies 4 + 3 = 7 along the 8, so 0.875. The point
    // (3, 1) is 1 away from both legs.
    const Closest kClosest[] = {
        {"first vertex", {-1, -1}, {0, 0}, 0.0},
        {"last vertex", {4, 9}, {4, 4}, 1.0},
        {"on the first leg", {1, -3}, {1, 0}, 0.125},
        {"on the second leg", {7, 3}, {4, 3}, 0.875},
        // Equally far from both legs: the earlier one wins.
        {"tie goes to the earlier segment", {3, 1}, {3, 0}, 0.375},
    };
    for (const Closest& c : kClosest) {
        SCOPED_TRACE(c.name);
        Point2 p, n;
        double f = -1;
        ASSERT_EQ(db.ClosestPoint(path, c.query, p, n), 0);
        ASSERT_EQ(db.ClosestFraction(path, c.query, f), 0);
        EXPECT_NEAR(p.x, c.point.x, 1e-12);
        EXPECT_NEAR(p.y, c.point.y, 1e-12);
        EXPECT_NEAR(f, c.fraction, 1e-12);
    }

    // A segment shorter than the limit counts as its start point: the point above its
    // middle is as far from it as from the end of the first leg, which wins the tie.
    const int32_t tiny = AddPath(db, {{0, 0}, {4, 0}, {4.01, 0}, {8, 0}});
    double f = -1;
    ASSERT_EQ(db.ClosestFraction(tiny, {4.005, 1}, f), 0);
    // Projected on the short segment itself, the answer would be 4.005 / 8 = 0.500625, well
    // outside the tolerance.
    EXPECT_NEAR(f, 4 / 8.0, 1e-12);
}

TEST(Shape2DB, ExtractSpan) {
    Shape2DB db;
    const int32_t path = AddPath(db, {{0, 0}, {4, 0}, {4, 4}, {8, 4}});
    struct Case {
        const char* name;
        double f0, f1;
        std::vector<Point2> points;
    };
    // The path is 12 long: 0.25 and 0.5 lie 3 and 6 along it, and the corner at 4 between them is
    // kept. A start past the end still gives two points, both the last corner.
    const Case kCases[] = {
        {"inside one leg", 0.1, 0.2, {{1.2, 0}, {2.4, 0}}},
        {"across a corner", 0.25, 0.5, {{3, 0}, {4, 0}, {4, 2}}},
        {"whole path", 0.0, 1.0, {{0, 0}, {4, 0}, {4, 4}, {8, 4}}},
        {"start beyond the end", 1.5, 2.0, {{8, 4}, {8, 4}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Point2Array out;
        ASSERT_EQ(db.ExtractSpan(path, c.f0, c.f1, out), 0);
        // Fatal, as the loop below would otherwise read past the end of a shorter result.
        ASSERT_EQ(out.Count(), int32_t(c.points.size()));
        for (size_t k = 0; k < c.points.size(); ++k) {
            EXPECT_NEAR(out[int32_t(k)].x, c.points[k].x, 1e-12);
            EXPECT_NEAR(out[int32_t(k)].y, c.points[k].y, 1e-12);
        }
    }
}
