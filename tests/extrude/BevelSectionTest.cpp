#include "extrude/BevelSection.h"

#include "objects/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kOpenKind = 1;
constexpr int32_t kClosedKind = 0;

ProfileGeometry MakeGeometry(const std::vector<Point2>& points, int32_t kind) {
    ProfileGeometry geometry;
    std::vector<int32_t> indices;
    for (const Point2& p : points) indices.push_back(geometry.AddVertex(p));
    geometry.AddPolygon(kind, 1, static_cast<int32_t>(indices.size()), indices.data(), 0, nullptr, 0, nullptr);
    return geometry;
}

const std::vector<Point2> kStraightSide = {{0, 0}, {0, 100}};

TEST(BevelSection, StraightSideWithoutIntervals) {
    BevelSection section;
    BevelSectionOptions options;
    options.depth = 8.0;
    ASSERT_EQ(BuildBevelSection(MakeGeometry(kStraightSide, kOpenKind), 0, options, section), 0);
    ASSERT_EQ(section.Count(), 2);
    EXPECT_DOUBLE_EQ(section.points[0].x, 0.0);
    EXPECT_DOUBLE_EQ(section.points[0].y, 0.0);
    EXPECT_DOUBLE_EQ(section.points[1].x, 0.0);
    EXPECT_DOUBLE_EQ(section.points[1].y, 1.0);
    EXPECT_DOUBLE_EQ(section.v[0], 1.0);
    EXPECT_DOUBLE_EQ(section.v[1], 0.0);
    EXPECT_EQ(section.materials[0], 0);
    EXPECT_EQ(section.materials[1], 0);
}

TEST(BevelSection, EdgeMeshingCounts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        bool meshingOn;
        double length;
        int32_t points;
    } cases[] = {
        // The side is 8 units long (depth 8): floor(8 / 5) = 1 and floor(8 / 2) = 4 points.
        {"length 5", true, 5.0, 3},
        {"length 2", true, 2.0, 6},
        {"length above the side", true, 9.0, 2},
        {"meshing off", false, 2.0, 2},
        // Lengths a damaged file may give: no meshing instead of endless subdivision.
        {"length 0", true, 0.0, 2},
        {"negative length", true, -3.0, 2},
        {"NaN length", true, nan, 2},
        {"infinite length", true, std::numeric_limits<double>::infinity(), 2},
        {"tiny length", true, 1e-300, 2 + kMaxEdgeMeshPoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BevelSection section;
        BevelSectionOptions options;
        options.depth = 8.0;
        options.meshingOn = c.meshingOn;
        options.edgeMeshing = c.length;
        ASSERT_EQ(BuildBevelSection(MakeGeometry(kStraightSide, kOpenKind), 0, options, section), 0);
        ASSERT_EQ(section.Count(), c.points);
        // Inserted points divide the side evenly and stay finite.
        for (int32_t k = 0; k < section.Count(); ++k) {
            EXPECT_NEAR(section.points[k].y, static_cast<double>(k) / (c.points - 1), 1e-9) << k;
            EXPECT_NEAR(section.v[k], 1.0 - static_cast<double>(k) / (c.points - 1), 1e-9) << k;
        }
    }
}

TEST(BevelSection, FlatStartAndEndStrips) {
    // A chamfer out, a straight side and a chamfer back in.
    const std::vector<Point2> chamfer = {{0, 0}, {10, 10}, {10, 90}, {0, 100}};
    const struct {
        const char* name;
        double startX;
        double endX;
        std::vector<Point2> expected;
    } cases[] = {
        {"none", 0.0, 0.0, {{0, 0}, {0.1, 0.1}, {0.1, 0.9}, {0, 1}}},
        {"flat start", 1.0, 0.0, {{0, 0}, {0.01, 0}, {0.1, 0.1}, {0.1, 0.9}, {0, 1}}},
        {"flat end", 0.0, -1.0, {{0, 0}, {0.1, 0.1}, {0.1, 0.9}, {0.01, 1}, {0, 1}}},
        {"both", 0.95, -0.95, {{0, 0}, {0.01, 0}, {0.1, 0.1}, {0.1, 0.9}, {0.01, 1}, {0, 1}}},
        {"steep ends stay", 0.8, -0.8, {{0, 0}, {0.1, 0.1}, {0.1, 0.9}, {0, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BevelSection section;
        BevelSectionOptions options;
        options.startDirectionX = c.startX;
        options.endDirectionX = c.endX;
        ASSERT_EQ(BuildBevelSection(MakeGeometry(chamfer, kOpenKind), 0, options, section), 0);
        ASSERT_EQ(section.Count(), static_cast<int32_t>(c.expected.size()));
        for (int32_t k = 0; k < section.Count(); ++k) {
            EXPECT_NEAR(section.points[k].x, c.expected[k].x, 1e-12) << k;
            EXPECT_NEAR(section.points[k].y, c.expected[k].y, 1e-12) << k;
        }
    }
}

TEST(BevelSection, MaterialIntervals) {
    BevelSectionOptions options;
    const MaterialInterval split[] = {{0.0, 0.25, 3}, {0.25, 1.0, 5}};
    options.intervals = split;
    options.intervalCount = 2;
    BevelSection section;
    ASSERT_EQ(BuildBevelSection(MakeGeometry(kStraightSide, kOpenKind), 0, options, section), 0);
    // A boundary point at a quarter of the way, starting the second material.
    ASSERT_EQ(section.Count(), 3);
    EXPECT_NEAR(section.points[1].y, 0.25, 1e-12);
    EXPECT_NEAR(section.v[1], 0.75, 1e-12);
    EXPECT_EQ(section.materials[0], 3);
    EXPECT_EQ(section.materials[1], 5);
    EXPECT_EQ(section.materials[2], 5);

    // While the editor drags boundary 0, both intervals act as one of the second type.
    options.dragBoundary = 0;
    ASSERT_EQ(BuildBevelSection(MakeGeometry(kStraightSide, kOpenKind), 0, options, section), 0);
    ASSERT_EQ(section.Count(), 2);
    EXPECT_EQ(section.materials[0], 5);

    // Intervals ending short of the section's end: failure, keeping what came before.
    const MaterialInterval shortList[] = {{0.0, 0.5, 1}};
    options.intervals = shortList;
    options.intervalCount = 1;
    options.dragBoundary = -1;
    EXPECT_EQ(BuildBevelSection(MakeGeometry({{10, 0}, {10, 100}}, kOpenKind), 0, options, section), -1);
    ASSERT_EQ(section.Count(), 1);
    // The kept part is in depth units like a whole section, so a perimeter sweep of it
    // stays in scale.
    EXPECT_DOUBLE_EQ(section.points[0].x, 0.1);
}

TEST(BevelSection, ClosingLatheMirrorAndBadInput) {
    BevelSectionOptions options;
    BevelSection section;
    // A closed outline gets its first point repeated at the end.
    ASSERT_EQ(BuildBevelSection(MakeGeometry({{0, 0}, {10, 0}, {10, 10}}, kClosedKind), 0, options, section), 0);
    ASSERT_EQ(section.Count(), 4);
    EXPECT_EQ(section.points[3], section.points[0]);

    // A lathe profile drawn left of the axis is mirrored, and keeps its units.
    options.lathe = true;
    ASSERT_EQ(BuildBevelSection(MakeGeometry({{-50, 0}, {-60, 100}}, kOpenKind), 0, options, section), 0);
    ASSERT_EQ(section.Count(), 2);
    EXPECT_DOUBLE_EQ(section.points[0].x, 50.0);
    EXPECT_DOUBLE_EQ(section.points[1].x, 60.0);
    EXPECT_DOUBLE_EQ(section.points[1].y, 100.0);

    options.lathe = false;
    const ProfileGeometry geometry = MakeGeometry(kStraightSide, kOpenKind);
    EXPECT_EQ(BuildBevelSection(geometry, 1, options, section), -1);
    EXPECT_EQ(section.Count(), 0);
    EXPECT_EQ(BuildBevelSection(geometry, -1, options, section), -1);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BuildBevelSection(MakeGeometry({{0, 0}, {nan, 5}}, kOpenKind), 0, options, section), -1);
    EXPECT_EQ(section.Count(), 0);
}

}  // namespace
