#include "geometry2d/DicePolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Collected {
    std::vector<DicePolygon> pieces;
};

void Collect(void* user, const DicePolygon& piece) {
    static_cast<Collected*>(user)->pieces.push_back(piece);
}

DicePolygon MakePolygon(const std::vector<Point3>& corners) {
    DicePolygon polygon;
    polygon.tags[0] = 7;
    polygon.tags[1] = -3;
    for (const Point3& corner : corners)
        polygon.positions.Append(corner);
    return polygon;
}

std::vector<DicePolygon> Dice(DicePolygon polygon, const Point3& size, const Point3& origin) {
    Collected collected;
    DicePolygonByGrid(0, polygon, size, origin, Collect, &collected);
    return collected.pieces;
}

// Area of a planar polygon in 3D: half the length of the summed cross products.
double Area(const DicePolygon& polygon) {
    Point3 sum{0, 0, 0};
    const int32_t n = polygon.PointCount();
    for (int32_t i = 0; i < n; ++i)
        sum = sum + Cross(polygon.positions[i], polygon.positions[(i + 1) % n]);
    return 0.5 * std::sqrt(Dot(sum, sum));
}

double Area(const std::vector<Point3>& corners) {
    return Area(MakePolygon(corners));
}

// Neighbouring corners must stay farther apart than the corner-merging distance √0.001.
std::vector<Point3> Circle(int corners, double radius, double z) {
    std::vector<Point3> points;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * M_PI * i / corners;
        points.push_back({radius * std::cos(angle) + 0.3, radius * std::sin(angle) - 0.2, z});
    }
    return points;
}

// A comb of `teeth` teeth (4 × teeth corners) with axis-aligned edges and every corner a
// quarter or half unit off the integer grid lines, so no cut by a unit grid passes within
// the corner-merging distance of a corner. Area by hand: a base of (teeth - 0.5) × 2 plus
// teeth of 0.5 × 3.
std::vector<Point3> Comb(int teeth) {
    std::vector<Point3> points{{0.25, 0.5, 0}, {teeth - 0.25, 0.5, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        points.push_back({i + 0.75, 5.5, 0});
        points.push_back({i + 0.25, 5.5, 0});
        if (i > 0) {
            points.push_back({i + 0.25, 2.5, 0});
            points.push_back({i - 0.25, 2.5, 0});
        }
    }
    return points;
}

// Every corner of a piece lies in one cell: within [lower, lower + size] on each cut axis.
void ExpectInOneCell(const DicePolygon& piece, const Point3& size, const Point3& origin) {
    for (int axis = 0; axis < 3; ++axis) {
        const double s = size.Component(axis);
        if (s == 0)
            continue;
        double lowest = 1e300, highest = -1e300;
        for (const Point3& p : piece.positions) {
            lowest = std::fmin(lowest, p.Component(axis));
            highest = std::fmax(highest, p.Component(axis));
        }
        const double cell = std::floor((0.5 * (lowest + highest) - origin.Component(axis)) / s);
        const double lower = cell * s + origin.Component(axis);
        EXPECT_GE(lowest, lower - 1e-9) << "axis " << axis;
        EXPECT_LE(highest, lower + s + 1e-9) << "axis " << axis;
    }
}

TEST(DicePolygonByGrid, PieceAreasSumToThePolygonArea) {
    const struct {
        const char* name;
        std::vector<Point3> corners;
        Point3 size;
        Point3 origin;
    } kCases[] = {
        {"square, x and y", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {0.7, 0.45, 0}, {0.1, 0.2, 0}},
        {"L shape (not convex)", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}},
         {0.8, 0.6, 0}, {-0.05, 0.3, 0}},
        {"clockwise star", {{0, 30, 0}, {7, 10, 0}, {30, 10, 0}, {11, -4, 0}, {18, -26, 0}, {0, -12, 0},
                            {-18, -26, 0}, {-11, -4, 0}, {-30, 10, 0}, {-7, 10, 0}},
         {5, 5, 0}, {0, 0, 0}},
        // Tilted plane z = 0.5x + 0.25y, cut on all three axes.
        {"tilted, three axes", {{0, 0, 0}, {3, 0, 1.5}, {3, 2, 2}, {0, 2, 0.5}}, {0.9, 0.7, 0.4}, {0.2, -0.1, 0.05}},
        // Negative coordinates exercise the cell range's truncation towards zero.
        {"negative side", {{-5, -4, 0}, {-1, -4, 0}, {-1, -1, 0}, {-5, -1, 0}}, {1.5, 1.1, 0}, {0.3, 0.2, 0}},
        {"5000 corners, unit cells", Comb(1250), {1, 1, 0}, {0, 0, 0}},
        {"5000 corners, slabs of thousands", Comb(1250), {0, 1, 0}, {0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<DicePolygon> pieces = Dice(MakePolygon(c.corners), c.size, c.origin);
        ASSERT_FALSE(pieces.empty());
        double sum = 0;
        for (const DicePolygon& piece : pieces) {
            sum += Area(piece);
            EXPECT_EQ(piece.tags[0], 7);
            EXPECT_EQ(piece.tags[1], -3);
            ExpectInOneCell(piece, c.size, c.origin);
        }
        // Cuts only add collinear points; rounding is all that separates the two sums. (The
        // fixtures leave no piece with sides shorter than the corner-merging distance √0.001,
        // where a sliver would vanish.)
        EXPECT_NEAR(sum, Area(c.corners), 1e-9 * Area(c.corners));
    }
}

TEST(DicePolygonByGrid, CombFixtureArea) {
    EXPECT_EQ(Comb(1250).size(), 5000u);
    EXPECT_DOUBLE_EQ(Area(Comb(1250)), 1249.5 * 2 + 1250 * 1.5);
}

TEST(DicePolygonByGrid, LargePolygonInOneCellIsNotTruncated) {
    const std::vector<Point3> circle = Circle(5000, 50.0, 0.0);
    const std::vector<DicePolygon> pieces = Dice(MakePolygon(circle), {200, 200, 200}, {-100, -100, -100});
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_EQ(pieces[0].PointCount(), 5000);
    EXPECT_NEAR(Area(pieces[0]), Area(circle), 1e-9 * Area(circle));

    // A slab through the comb's teeth: two corners per tooth on each side of the slab.
    const std::vector<DicePolygon> slabs = Dice(MakePolygon(Comb(1250)), {0, 1, 0}, {0, 0, 0});
    int32_t largest = 0;
    for (const DicePolygon& slab : slabs)
        largest = std::max(largest, slab.PointCount());
    EXPECT_GE(largest, 4999);
}

TEST(DicePolygonByGrid, CornerOrderAndClosingCorner) {
    const Point3 c0{1, 1, 1}, c1{2, 1, 1}, c2{2, 2, 1}, c3{1, 2, 1};
    const struct {
        const char* name;
        std::vector<Point3> corners;
        Point3 size;
        std::vector<Point3> expected;
    } kCases[] = {
        {"nothing cut", {c0, c1, c2, c3}, {0, 0, 0}, {c0, c1, c2, c3}},
        // Each cutting level starts its piece at the polygon's last corner.
        {"inside one cell, x cut", {c0, c1, c2, c3}, {10, 0, 0}, {c3, c0, c1, c2}},
        {"inside one cell, all cut", {c0, c1, c2, c3}, {10, 10, 10}, {c1, c2, c3, c0}},
        {"closing corner dropped", {c0, c1, c2, c3, {1, 1, 1.01}}, {0, 0, 0}, {c0, c1, c2, c3}},
        {"two corners", {c0, c1}, {0, 0, 0}, {}},
        {"three corners closing onto two", {c0, c1, c0}, {0, 0, 0}, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<DicePolygon> pieces = Dice(MakePolygon(c.corners), c.size, {0, 0, 0});
        if (c.expected.empty()) {
            EXPECT_TRUE(pieces.empty());
            continue;
        }
        ASSERT_EQ(pieces.size(), 1u);
        ASSERT_EQ(pieces[0].PointCount(), int32_t(c.expected.size()));
        for (int32_t i = 0; i < pieces[0].PointCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pieces[0].positions[i].x, c.expected[size_t(i)].x);
            EXPECT_EQ(pieces[0].positions[i].y, c.expected[size_t(i)].y);
            EXPECT_EQ(pieces[0].positions[i].z, c.expected[size_t(i)].z);
        }
    }
}

TEST(DicePolygonByGrid, SquareCutInTwoAlongX) {
    const std::vector<DicePolygon> pieces =
        Dice(MakePolygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}), {1, 0, 0}, {0, 0, 0});
    ASSERT_EQ(pieces.size(), 2u);
    const double expectedRanges[2][2] = {{0, 1}, {1, 2}};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        double lowest = 1e300, highest = -1e300;
        for (const Point3& p : pieces[size_t(k)].positions) {
            lowest = std::fmin(lowest, p.x);
            highest = std::fmax(highest, p.x);
        }
        EXPECT_EQ(lowest, expectedRanges[k][0]);
        EXPECT_EQ(highest, expectedRanges[k][1]);
        EXPECT_DOUBLE_EQ(Area(pieces[size_t(k)]), 2.0);
    }
}

TEST(DicePolygonByGrid, AttributesFollowTheCuts) {
    // Texture coordinates equal to the positions must stay equal after interpolation;
    // normals tilting from +z to +x along x come out unit length.
    DicePolygon polygon = MakePolygon({{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}});
    polygon.texCoords.Assign(polygon.positions);
    for (const Point3& p : polygon.positions)
        polygon.normals.Append(p.x == 0 ? Point3{0, 0, 1} : Point3{1, 0, 0});
    const std::vector<DicePolygon> pieces = Dice(polygon, {0.7, 0.9, 0}, {0, 0, 0});
    ASSERT_FALSE(pieces.empty());
    for (const DicePolygon& piece : pieces) {
        ASSERT_EQ(piece.texCoords.Count(), piece.PointCount());
        ASSERT_EQ(piece.normals.Count(), piece.PointCount());
        for (int32_t i = 0; i < piece.PointCount(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(piece.texCoords[i].x, piece.positions[i].x, 1e-12);
            EXPECT_NEAR(piece.texCoords[i].y, piece.positions[i].y, 1e-12);
            const Point3& normal = piece.normals[i];
            EXPECT_NEAR(Dot(normal, normal), 1.0, 1e-12);
            // Linear blend then normalise: the direction is (x/3, 0, 1 - x/3).
            const double t = piece.positions[i].x / 3.0;
            const double length = std::hypot(t, 1 - t);
            EXPECT_NEAR(normal.x, t / length, 1e-12);
            EXPECT_NEAR(normal.z, (1 - t) / length, 1e-12);
        }
    }
}

TEST(DicePolygonByGrid, DegenerateCellSizesEndWithoutPieces) {
    for (double size : {1e-320, std::nan("")}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(Dice(MakePolygon({{0, 0, 0}, {3e10, 0, 0}, {3e10, 2, 0}}), {size, 0, 0}, {0, 0, 0}).empty());
    }
}

}  // namespace
