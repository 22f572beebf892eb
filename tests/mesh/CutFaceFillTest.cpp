/*
 * Checks that TriangulateConcaveFaces turns a mesh into convex polygons without changing the
 * surface it covers. Helpers build small meshes from corner lists and measure the result by area,
 * convexity, enclosed volume and matching edges, so the tests do not depend on how a face is
 * split. The cases cover meshes that need no work, concave outlines, cut faces with holes or
 * islands, and elements that must be dropped. The last test slices a square ring with
 * SliceByPlane, fills the cut in both halves and expects two closed solids.
 */
#include "mesh/CutFaceFill.h"

#include "geometry2d/GeometryHelpers.h"
#include "mesh/MeshSlicer.h"
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace {

using Loop = std::vector<Point3>;

// One face to be built, with defaults for an ordinary polygon that is not a cut face. The tables
// fill it by position, as in {corners, kind, part, extra, cutFace, cutFlag2}, so reordering the
// fields would change what the cases mean.
struct Element {
    Loop corners;
    int32_t kind = kMeshPolygon;
    int32_t part = 0;
    int32_t extra = -1;
    uint8_t cutFace = 0;
    uint8_t cutFlag2 = 0;
};

// Gives each corner a vertex of its own, even where faces touch, so neighbours share positions but
// not indices. Coordinates are narrowed to float here, which is why later comparisons need a
// tolerance.
PackedObjDB MakeMesh(const std::vector<Element>& elements) {
    PackedObjDB mesh;
    for (const Element& e : elements) {
        std::vector<int32_t> indices;
        for (const Point3& p : e.corners)
            indices.push_back(
                mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(p.z)}, Float2{}, Float3{0, 0, 1}));
        const int32_t face =
            mesh.AddFaceDirect(e.kind, e.part, int32_t(indices.size()), indices.data(), e.extra);
        // AddFaceDirect takes no cut flags, so they are set on the stored face through the index
        // it returned.
        mesh.faces[face].sliceFlag = e.cutFace;
        mesh.faces[face].sliceFlag2 = e.cutFlag2;
    }
    return mesh;
}

/// A loop of several outlines, each closed by repeating its first point, as the slicer
/// writes cut faces.
Loop ClosedLoops(const std::vector<Loop>& loops) {
    Loop all;
    for (const Loop& loop : loops) {
        all.insert(all.end(), loop.begin(), loop.end());
        // A loop must have at least one point, or front() has nothing to return. An outline and a
        // hole of four corners each become one list of 5 + 5 = 10 points.
        all.push_back(loop.front());
    }
    return all;
}

// Counter-clockwise seen from +z, starting at the low corner; with ccw false the same corners run
// the other way, as for a hole.
Loop Square(double x0, double y0, double size, bool ccw = true) {
    Loop loop{{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
    if (!ccw) std::reverse(loop.begin(), loop.end());
    return loop;
}

// A 2 x 2 square without its upper right quarter: area 3, with the inward corner at (1, 1).
const Loop kLHexagon{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};

// A face holds a range in the shared index list, so each position takes two steps: face.first + k
// gives the index, and the index gives the vertex.
std::vector<Point3> FacePositions(const PackedObjDB& mesh, const PackedFace& face) {
    std::vector<Point3> out;
    for (int32_t k = 0; k < face.count; ++k) {
        const PackedVertex& v = mesh.vertices[mesh.indices[face.first + k]];
        out.push_back({v.px, v.py, v.pz});
    }
    return out;
}

/// Area of a planar polygon from its Newell vector (half its length).
double PolygonArea(const std::vector<Point3>& p) {
    // The sum relies on a default Point3 being zero. For the unit square the cross products add up
    // to z = 2, so the area is 1. The result is never negative, whichever way the polygon is
    // wound.
    Point3 sum;
    for (size_t k = 0; k < p.size(); ++k) sum = sum + Cross(p[k], p[(k + 1) % p.size()]);
    return std::sqrt(Dot(sum, sum)) / 2.0;
}

/// Convex (no right turn about +z beyond rounding) and wound counter-clockwise about +z.
bool IsConvexAboutZ(const std::vector<Point3>& p) {
    const size_t n = p.size();
    for (size_t k = 0; k < n; ++k) {
        const Point3 a = p[(k + n - 1) % n];
        const Point3 b = p[k];
        const Point3 c = p[(k + 1) % n];
        // Corners on a straight line and repeated points give a cross product of zero and pass.
        // Adding n before subtracting 1 above keeps the unsigned index from wrapping at k = 0.
        if (Cross(b - a, c - b).z < -1e-9) return false;
    }
    return true;
}

// Adds unsigned areas, so pieces that overlap or are wound backwards raise the total instead of
// cancelling out.
double TotalArea(const PackedObjDB& mesh) {
    double area = 0.0;
    for (const PackedFace& face : mesh.faces) area += PolygonArea(FacePositions(mesh, face));
    return area;
}

}  // namespace

TEST(TriangulateConcaveFaces, ConvexMeshNeedsNothingUnlessCutFacesAreHandled) {
    struct Case {
        const char* name;
        bool withCutFace;
        bool handleCutFaces;
        bool expected;
    };
    // Work is reported when a cut face is present and handling is asked for; neither condition is
    // enough alone.
    const Case cases[] = {
        {"convex only", false, false, false},
        {"convex only, cut faces handled", false, true, false},
        {"convex cut face not handled", true, false, false},
        {"cut face handled", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Element> elements{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {Square(2, 0, 1)}};
        if (c.withCutFace) elements.push_back({Square(4, 0, 1), kMeshPolygon, 5, -1, 1, 0});
        const PackedObjDB source = MakeMesh(elements);
        PackedObjDB target;
        EXPECT_EQ(TriangulateConcaveFaces(source, target, c.handleCutFaces), c.expected);
        // A false result comes with an empty target, so a caller has to go on using the source
        // mesh.
        if (!c.expected) {
            EXPECT_EQ(target.faces.Count(), 0);
            EXPECT_EQ(target.vertices.Count(), 0);
            continue;
        }
        // A convex cut face can be filled from its own corners, so no vertex is added.
        EXPECT_EQ(target.vertices.Count(), source.vertices.Count());
        // The convex elements are copied index for index.
        ASSERT_GE(target.faces.Count(), 3);
        for (int32_t i = 0; i < 2; ++i) {
            ASSERT_EQ(target.faces[i].count, source.faces[i].count);
            for (int32_t k = 0; k < source.faces[i].count; ++k)
                EXPECT_EQ(target.indices[target.faces[i].first + k],
                          source.indices[source.faces[i].first + k]);
        }
        // The triangle has area 0.5, and the plain square and the cut square have 1 each.
        EXPECT_NEAR(TotalArea(target), 0.5 + 1 + 1, 1e-6);
    }
}

TEST(TriangulateConcaveFaces, ClosedSingleLoopCutFaceIsRebuilt) {
    // The slicer repeats a loop's first point at its end; that repeat makes the face fail
    // the strict convexity test, so it is rebuilt even without cutFlag2.
    const PackedObjDB source = MakeMesh({{ClosedLoops({Square(0, 0, 2)}), kMeshPolygon, 5, -1, 1, 0}});
    PackedObjDB target;
    ASSERT_TRUE(TriangulateConcaveFaces(source, target, false));
    for (const PackedFace& face : target.faces) {
        EXPECT_TRUE(IsConvexAboutZ(FacePositions(target, face)));
        // The pieces come out as ordinary faces, no longer marked as a cut.
        EXPECT_EQ(face.sliceFlag, 0);
    }
    EXPECT_NEAR(TotalArea(target), 4.0, 1e-6);
}

TEST(TriangulateConcaveFaces, ConcaveAndMultiLoopFacesKeepTheirArea) {
    struct Case {
        const char* name;
        Element element;
        double area;  // by hand
    };
    // The arrow is a triangle of area 8 with a notch of area 2 taken out. Both square rings are 16
    // - 4 = 12, although the hole is wound differently in each, so winding cannot be what marks a
    // hole. The islands add up to 1 + 4 = 5.
    const Case cases[] = {
        {"L-shaped hexagon", {kLHexagon, kMeshPolygon, 3, 42}, 3.0},
        {"quad with three collinear corners",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, kMeshPolygon, 1, 7},
         1.0},
        {"arrow", {{{0, 0, 0}, {4, 2, 0}, {0, 4, 0}, {1, 2, 0}}, kMeshPolygon, 2, 8}, 6.0},
        {"cut face: outline and reversed hole",
         {ClosedLoops({Square(0, 0, 4), Square(1, 1, 2, false)}), kMeshPolygon, 9, -1, 1, 1},
         12.0},
        {"cut face: outline and hole wound alike",
         {ClosedLoops({Square(0, 0, 4), Square(1, 1, 2)}), kMeshPolygon, 9, -1, 1, 1},
         12.0},
        {"cut face: two islands",
         {ClosedLoops({Square(0, 0, 1), Square(3, 0, 2)}), kMeshPolygon, 9, -1, 1, 1},
         5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedObjDB source = MakeMesh({c.element});
        PackedObjDB target;
        ASSERT_TRUE(TriangulateConcaveFaces(source, target, true));
        ASSERT_GE(target.faces.Count(), 1);
        double area = 0.0;
        for (const PackedFace& face : target.faces) {
            const std::vector<Point3> piece = FacePositions(target, face);
            EXPECT_EQ(face.kind, kMeshPolygon);
            // Each piece keeps the part and extra of the face it came from, so it can still be
            // traced to that face after the split.
            EXPECT_EQ(face.part, c.element.part);
            EXPECT_EQ(face.extra, c.element.extra);
            EXPECT_GE(face.count, 3);
            EXPECT_TRUE(IsConvexAboutZ(piece));
            area += PolygonArea(piece);
            // No piece lies in the hole of the square ring (its inside is 1 .. 3).
            Point3 centre;
            // The mean of the corners lies inside a convex piece, so a piece that fills the hole
            // is caught by this one point.
            for (const Point3& p : piece) centre = centre + p * (1.0 / double(piece.size()));
            // The area of 12 picks out the two ring cases; the islands case also sets cutFlag2 but
            // has no hole.
            if (c.element.cutFlag2 && c.area == 12.0) {
                EXPECT_FALSE(centre.x > 1 && centre.x < 3 && centre.y > 1 && centre.y < 3);
            }
        }
        EXPECT_NEAR(area, c.area, 1e-6);
    }
}

TEST(TriangulateConcaveFaces, LeavesOutLinesPointsAndBadElements) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The radius alternates between 2 and 1, so the star is strongly concave. The test expects an
    // outline of this many corners to be left out, not split.
    Loop star5000;
    for (int k = 0; k < 5000; ++k) {
        const double a = 2.0 * M_PI * k / 5000.0;
        const double r = k % 2 ? 1.0 : 2.0;
        star5000.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    struct Case {
        const char* name;
        Element bad;
    };
    // The bad elements keep part 0 or set it to 0, so any piece of theirs in the target would fail
    // the check for part 6. The three-cornered line uses the L-shaped outline to show that kind
    // decides before shape does.
    const Case cases[] = {
        {"line", {{{0, 0, 0}, {1, 0, 0}}, kMeshLine}},
        {"point", {{{0, 0, 0}}, kMeshPoint}},
        {"line of three corners", {kLHexagon, kMeshLine}},
        {"polygon without corners", {{}}},
        {"polygon of one corner", {{{0, 0, 0}}}},
        {"polygon of two corners", {{{0, 0, 0}, {1, 0, 0}}}},
        {"collinear polygon", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}},
        {"5000 corners", {star5000}},
        {"NaN coordinate", {{{0, 0, 0}, {2, 0, 0}, {nan, 1, 0}, {1, 1, 0}, {1, 2, 0}}}},
        {"cut face of NaN", {{{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 0, 0}}, kMeshPolygon, 0, -1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The L-hexagon makes sure there is work; the bad element must not reach the target.
        const PackedObjDB source = MakeMesh({c.bad, {kLHexagon, kMeshPolygon, 6, 1}});
        PackedObjDB target;
        ASSERT_TRUE(TriangulateConcaveFaces(source, target, true));
        for (const PackedFace& face : target.faces) {
            EXPECT_EQ(face.part, 6);
            EXPECT_EQ(face.kind, kMeshPolygon);
        }
        // Just the L-shape may remain. A NaN vertex that slipped through would make the sum NaN,
        // which fails this comparison too.
        EXPECT_NEAR(TotalArea(target), 3.0, 1e-6);
    }
}

namespace {

/// A square ring: outer square 0 .. 3, hole 1 .. 2, height 1; sixteen outward-wound quads.
PackedObjDB SquareRing() {
    // Both outlines run counter-clockwise, and k % 4 lets the quad at k = 3 close back to corner
    // 0. The corner order of each quad below decides which way it faces, and the volume and edge
    // checks depend on that.
    const double outer[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
    const double inner[4][2] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    const auto O = [&](int k, double z) { return Point3{outer[k % 4][0], outer[k % 4][1], z}; };
    const auto I = [&](int k, double z) { return Point3{inner[k % 4][0], inner[k % 4][1], z}; };
    std::vector<Element> quads;
    for (int k = 0; k < 4; ++k) {
        quads.push_back({{O(k, 1), O(k + 1, 1), I(k + 1, 1), I(k, 1)}});  // top
        quads.push_back({{I(k, 0), I(k + 1, 0), O(k + 1, 0), O(k, 0)}});  // bottom
        quads.push_back({{O(k, 0), O(k + 1, 0), O(k + 1, 1), O(k, 1)}});  // outer wall
        quads.push_back({{I(k + 1, 0), I(k, 0), I(k, 1), I(k + 1, 1)}});  // wall of the hole
    }
    return MakeMesh(quads);
}

/// Enclosed volume by the divergence theorem (fan triangles, p0 · (p1 × p2) / 6).
double SignedVolume(const PackedObjDB& mesh) {
    // The signed parts add up to the volume only when the mesh is closed and wound outwards; an
    // inside-out mesh gives a negative result. The ring gives (9 - 1) * 1 = 8.
    double volume = 0.0;
    for (const PackedFace& face : mesh.faces) {
        const std::vector<Point3> p = FacePositions(mesh, face);
        // Comparing k + 1 with the size, and not k with size - 1, keeps the unsigned arithmetic
        // from wrapping for a face without corners.
        for (size_t k = 1; k + 1 < p.size(); ++k) volume += Dot(p[0], Cross(p[k], p[k + 1])) / 6.0;
    }
    return volume;
}

/// Every directed edge of non-zero length is matched by its opposite (positions rounded
/// to 1e-4).
bool IsClosed(const PackedObjDB& mesh) {
    using Key = std::tuple<long, long, long>;
    // Rounding to a grid lets positions computed separately for two faces meet in one key despite
    // small float differences.
    const auto key = [](const Point3& p) {
        return Key{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
    };
    // Each edge is stored with its smaller end first; running that way counts +1 and the other way
    // -1. Two neighbours wound alike cross their common edge in opposite directions and leave 0.
    std::map<std::pair<Key, Key>, int> balance;
    for (const PackedFace& face : mesh.faces) {
        const std::vector<Point3> p = FacePositions(mesh, face);
        for (size_t k = 0; k < p.size(); ++k) {
            const Key a = key(p[k]);
            const Key b = key(p[(k + 1) % p.size()]);
            // A repeated point would otherwise be counted as -1 under {a, a}, with no partner to
            // cancel it.
            if (a == b) continue;
            if (a < b)
                ++balance[{a, b}];
            else
                --balance[{b, a}];
        }
    }
    for (const auto& entry : balance) {
        if (entry.second != 0) return false;
    }
    // A mesh without edges does not count as closed, so an empty result cannot pass.
    return !balance.empty();
}

}  // namespace

TEST(TriangulateConcaveFaces, FillsTheAnnularCapOfASlicedRing) {
    const PackedObjDB ring = SquareRing();
    ASSERT_NEAR(SignedVolume(ring), 8.0, 1e-12);
    struct Case {
        const char* name;
        double z;
    };
    const Case cases[] = {{"middle", 0.5}, {"low", 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB front;
        PackedObjDB back;
        // The plane is z - c.z = 0, so the front half is the part above it. The ring's own faces
        // have part 0, which leaves part 5 to identify the cut faces.
        ASSERT_EQ(SliceByPlane(ring, true, 5, PlaneEquation{0, 0, 1, -c.z}, front, back), 1);
        // With a cut at z = 0.25 the front half keeps 8 * 0.75 = 6 and the back half 8 * 0.25 = 2.
        const double expected[2] = {8.0 * (1.0 - c.z), 8.0 * c.z};
        const PackedObjDB* halves[2] = {&front, &back};
        for (int h = 0; h < 2; ++h) {
            const PackedObjDB& half = *halves[h];
            PackedObjDB filled;
            ASSERT_TRUE(TriangulateConcaveFaces(half, filled, true));
            double capArea = 0.0;
            for (const PackedFace& face : filled.faces) {
                // Walls and the remaining top or bottom are skipped, so the sum holds the cap
                // alone.
                if (face.part != 5) continue;
                const std::vector<Point3> piece = FacePositions(filled, face);
                capArea += PolygonArea(piece);
                // Nothing of the cap lies over the hole (1 .. 2).
                Point3 centre;
                for (const Point3& p : piece) centre = centre + p * (1.0 / double(piece.size()));
                EXPECT_FALSE(centre.x > 1 && centre.x < 2 && centre.y > 1 && centre.y < 2);
            }
            // The cap is the ring's cross-section, 3 * 3 - 1 * 1 = 8, at whatever height the cut
            // is made.
            EXPECT_NEAR(capArea, 8.0, 1e-5);
            // The cap's border must run along the same edges as the cut walls, in the opposite
            // direction. An extra point on one side, or a cap facing the wrong way, leaves edges
            // without a partner even when the area is right.
            EXPECT_TRUE(IsClosed(filled));
            // Single-precision positions.
            EXPECT_NEAR(SignedVolume(filled), expected[h], 1e-5);
        }
    }
}
