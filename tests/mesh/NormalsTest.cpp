/*
 * Builds small meshes by hand, runs BuildNormals over them with a crease angle in degrees and
 * compares the vertex normals with values worked out on paper. The meshes are made from packed
 * vertices and direct faces, so the index of each vertex and face is known in advance and the
 * checks address them by number. Most vertices start with a zero normal, so a non-zero one found
 * afterwards must have been computed. Between them the tests cover splitting at creases, joining
 * of nearby positions, averaging without a normal map, and degenerate or very long elements.
 */
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Float normals of unit length; the sums are formed in single precision.
constexpr double kNormalTolerance = 1e-6;

// The corners are vertex numbers in MakeCube, where corner 5 (binary 101) is (1, -1, 1). A face's
// place in the list below is also its index in the mesh, which the crease test relies on.
struct CubeFace {
    int corners[4];
    Point3 normal;
};
// Corner i of the cube is (±1, ±1, ±1) with bit 0 for x, bit 1 for y, bit 2 for z; each
// face is listed counter-clockwise seen from outside.
const CubeFace kCubeFaces[] = {
    {{1, 3, 7, 5}, {1, 0, 0}},  {{0, 4, 6, 2}, {-1, 0, 0}}, {{2, 6, 7, 3}, {0, 1, 0}},
    {{0, 1, 5, 4}, {0, -1, 0}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 2, 3, 1}, {0, 0, -1}},
};

// The eight vertices are shared by the faces, three to a corner, so whether the count stays at 8
// or grows to 24 shows if creases were split.
PackedObjDB MakeCube() {
    PackedObjDB mesh;
    for (int i = 0; i < 8; ++i) {
        const Float3 p{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        mesh.AddPackedVertex(p, Float2{}, Float3{});
    }
    for (const CubeFace& face : kCubeFaces) mesh.AddFaceDirect(kMeshPolygon, 0, 4, face.corners, -1);
    return mesh;
}

// The tolerance applies to each component. A NaN component fails too, because its difference never
// compares as within the tolerance.
void ExpectNormal(const PackedObjDB& mesh, int32_t v, const Point3& expected) {
    const Point3 n = mesh.Normal(v);
    EXPECT_NEAR(n.x, expected.x, kNormalTolerance);
    EXPECT_NEAR(n.y, expected.y, kNormalTolerance);
    EXPECT_NEAR(n.z, expected.z, kNormalTolerance);
}

// Neighbouring cube faces have normals 90 degrees apart, so every edge is a crease for these
// limits, the negative one included. Each of the 8 corners then splits in three, one vertex per
// face: 24 vertices and 24 normals.
TEST(Normals, CubeSplitsAtSharpCreaseAngles) {
    for (double angle : {89.9, -1.0, 45.0}) {
        SCOPED_TRACE(angle);
        PackedObjDB mesh = MakeCube();
        EXPECT_EQ(BuildNormals(mesh, angle, 0), 1);
        EXPECT_EQ(mesh.VertexCount(), 24);
        EXPECT_EQ(mesh.NormalCount(), 24);
        std::vector<int> uses(24, 0);
        for (int f = 0; f < 6; ++f) {
            const PackedFace& face = mesh.faces[f];
            for (int c = 0; c < 4; ++c) {
                const int32_t v = mesh.indices[face.first + c];
                ++uses[size_t(v)];
                // Every corner keeps its position and takes its own face's normal.
                const int original = kCubeFaces[f].corners[c];
                EXPECT_EQ(mesh.Vertex(v).x, (original & 1) ? 1.0 : -1.0);
                ExpectNormal(mesh, v, kCubeFaces[f].normal);
            }
        }
        // Six faces of four corners fill 24 slots; one use per vertex means that none is shared
        // between faces and none is left without a face.
        for (int v = 0; v < 24; ++v) EXPECT_EQ(uses[size_t(v)], 1) << v;
    }
}

// With the limit just over 90 degrees no edge is a crease. The three unit face normals at a corner
// add up to (±1, ±1, ±1), whose length is the square root of 3, hence k.
TEST(Normals, CubeStaysSmoothAboveRightAngles) {
    PackedObjDB mesh = MakeCube();
    BuildNormals(mesh, 90.1);
    ASSERT_EQ(mesh.VertexCount(), 8);
    const double k = 1.0 / std::sqrt(3.0);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ExpectNormal(mesh, i, Point3{(i & 1) ? k : -k, (i & 2) ? k : -k, (i & 4) ? k : -k});
    }
}

// Two triangles folded 45 degrees along the x axis; the second one's corners on the fold
// are separate packed vertices, moved along x by `offset`.
TEST(Normals, PositionGroupsJoinVerticesWithinTolerance) {
    // The flat triangle's normal is (0, 0, 1) and the tilted one's is (0, 1, 1) normalised, so the
    // smooth normal is their bisector, 22.5 degrees from z. Both faces must count equally:
    // weighting by area would give (0, 1, 2) normalised, about 26.6 degrees.
    const double s = std::sin(22.5 * M_PI / 180.0), c = std::cos(22.5 * M_PI / 180.0);
    struct Case {
        const char* name;
        float offset;
        Point3 foldNormal;
    };
    const Case cases[] = {
        {"same positions", 0.0f, {0, s, c}},
        {"closer than 1e-4", 5e-5f, {0, s, c}},
        {"farther than 1e-4", 2e-4f, {0, 0, 1}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        PackedObjDB mesh;
        mesh.AddPackedVertex(Float3{0, 0, 0}, Float2{}, Float3{});
        mesh.AddPackedVertex(Float3{1, 0, 0}, Float2{}, Float3{});
        mesh.AddPackedVertex(Float3{0, 1, 0}, Float2{}, Float3{});
        mesh.AddPackedVertex(Float3{1 + tc.offset, 0, 0}, Float2{0.5f, 0}, Float3{});
        mesh.AddPackedVertex(Float3{tc.offset, 0, 0}, Float2{0.5f, 0}, Float3{});
        mesh.AddPackedVertex(Float3{0, -1, 1}, Float2{}, Float3{});
        const int32_t flat[3] = {0, 1, 2}, tilted[3] = {3, 4, 5};
        mesh.AddFaceDirect(kMeshPolygon, 0, 3, flat, -1);
        mesh.AddFaceDirect(kMeshPolygon, 0, 3, tilted, -1);
        BuildNormals(mesh, 60.0);
        // Grouping by position shares normals without merging vertices: even at offset 0 the two
        // sides of the fold keep their own vertices, which differ in texture coordinate.
        EXPECT_EQ(mesh.VertexCount(), 6);
        ExpectNormal(mesh, 0, tc.foldNormal);
        ExpectNormal(mesh, 1, tc.foldNormal);
        ExpectNormal(mesh, 2, Point3{0, 0, 1});
        ExpectNormal(mesh, 5, Point3{0, M_SQRT1_2, M_SQRT1_2});
    }
}

// The same fold standing in the plane x = 0 among thousands of triangles of that plane, so
// that nearly every position shares one x: the grouping must give the same answer.
TEST(Normals, PositionGroupsInAWall) {
    // Here the flat triangle faces +x and the tilted one (1, 0, 1) normalised, so the bisector is
    // (c, 0, s).
    const double s = std::sin(22.5 * M_PI / 180.0), c = std::cos(22.5 * M_PI / 180.0);
    struct Case {
        const char* name;
        float offset;
        Point3 foldNormal;
    };
    const Case cases[] = {
        {"same positions", 0.0f, {c, 0, s}},
        {"closer than 1e-4", 5e-5f, {c, 0, s}},
        {"farther than 1e-4", 2e-4f, {1, 0, 0}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        PackedObjDB mesh;
        mesh.AddPackedVertex(Float3{0, 0, 0}, Float2{}, Float3{});
        mesh.AddPackedVertex(Float3{0, 1, 0}, Float2{}, Float3{});
        mesh.AddPackedVertex(Float3{0, 0, 1}, Float2{}, Float3{});
        mesh.AddPackedVertex(Float3{0, 1 + tc.offset, 0}, Float2{0.5f, 0}, Float3{});
        mesh.AddPackedVertex(Float3{0, tc.offset, 0}, Float2{0.5f, 0}, Float3{});
        mesh.AddPackedVertex(Float3{1, 0, -1}, Float2{}, Float3{});
        const int32_t flat[3] = {0, 1, 2}, tilted[3] = {3, 4, 5};
        mesh.AddFaceDirect(kMeshPolygon, 0, 3, flat, -1);
        mesh.AddFaceDirect(kMeshPolygon, 0, 3, tilted, -1);
        for (int i = 0; i < 3000; ++i) {
            // Starting at y = 10 and spaced half a unit apart, the filler positions stay clear of
            // the fold and of each other. Their winding faces -x, opposite to the flat triangle,
            // so a filler wrongly grouped with the fold would disturb its normals.
            const float y = 10.0f + float(i);
            const int32_t corners[3] = {mesh.AddPackedVertex(Float3{0, y, 0}, Float2{}, Float3{}),
                                        mesh.AddPackedVertex(Float3{0, y, 0.5f}, Float2{}, Float3{}),
                                        mesh.AddPackedVertex(Float3{0, y + 0.5f, 0}, Float2{}, Float3{})};
            mesh.AddFaceDirect(kMeshPolygon, 0, 3, corners, -1);
        }
        BuildNormals(mesh, 60.0);
        EXPECT_EQ(mesh.VertexCount(), 6 + 9000);
        ExpectNormal(mesh, 0, tc.foldNormal);
        ExpectNormal(mesh, 1, tc.foldNormal);
        ExpectNormal(mesh, 2, Point3{1, 0, 0});
        ExpectNormal(mesh, 5, Point3{M_SQRT1_2, 0, M_SQRT1_2});
        // Vertex 9005 is the last filler corner, which shows that the grouping reached the end of
        // the wall.
        ExpectNormal(mesh, 6 + 8999, Point3{-1, 0, 0});
    }
}

TEST(Normals, AverageNeedsTheNormalMap) {
    PackedObjDB mesh = MakeCube();
    // A marker that differs from any normal averaging would give this corner, so a refused call
    // can be seen to leave the vertex alone.
    mesh.vertices[0].nx = 0.5f;
    EXPECT_FALSE(mesh.AverageNormals());
    EXPECT_EQ(mesh.vertices[0].nx, 0.5f);
    EXPECT_EQ(mesh.flags, 0u);
    EXPECT_TRUE(mesh.WeldAndSmooth(90.1));
    EXPECT_TRUE(mesh.AverageNormals());
    // Clearing drops the normal map along with the geometry, so averaging is refused again until
    // the mesh is smoothed anew.
    mesh.Clear();
    mesh.AddPackedVertex(Float3{}, Float2{}, Float3{0.5f, 0, 0});
    EXPECT_FALSE(mesh.AverageNormals());
    EXPECT_EQ(mesh.vertices[0].nx, 0.5f);
}

// Degenerate and broken elements take no part in smoothing; nothing crashes and the
// vertices of good faces still get their normals.
TEST(Normals, BadElementsGiveZeroNormals) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PackedObjDB mesh;
    // 0..2: a good triangle; 3: NaN; 4, 5: collinear with 0 and 1.
    mesh.AddPackedVertex(Float3{0, 0, 0}, Float2{}, Float3{});
    mesh.AddPackedVertex(Float3{1, 0, 0}, Float2{}, Float3{});
    mesh.AddPackedVertex(Float3{0, 1, 0}, Float2{}, Float3{});
    mesh.AddPackedVertex(Float3{nan, 0, 0}, Float2{}, Float3{});
    mesh.AddPackedVertex(Float3{2, 0, 0}, Float2{}, Float3{});
    mesh.AddPackedVertex(Float3{3, 0, 0}, Float2{}, Float3{});
    // Vertices 0 to 2 are also used by the broken triangles, so the good normals expected below
    // show that those faces add nothing to a shared corner.
    const int32_t good[3] = {0, 1, 2}, withNan[3] = {3, 1, 2}, collinear[3] = {0, 4, 5};
    const int32_t line[2] = {4, 5}, point[1] = {5};
    mesh.AddFaceDirect(kMeshPolygon, 0, 3, good, -1);
    mesh.AddFaceDirect(kMeshPolygon, 0, 3, withNan, -1);
    mesh.AddFaceDirect(kMeshPolygon, 0, 3, collinear, -1);
    mesh.AddFaceDirect(kMeshLine, 0, 2, line, -1);
    mesh.AddFaceDirect(kMeshPoint, 0, 1, point, -1);
    mesh.AddFaceDirect(kMeshPolygon, 0, 0, nullptr, -1);
    // Faces 1 and 2 are the NaN and the collinear triangle; 99 is past the six faces added. All
    // three must give zero, and a NaN result would fail the comparison.
    EXPECT_EQ(mesh.FaceNormal(1).z, 0.0);
    EXPECT_EQ(mesh.FaceNormal(2).z, 0.0);
    EXPECT_EQ(mesh.FaceNormal(99).z, 0.0);
    BuildNormals(mesh, 30.0);
    EXPECT_EQ(mesh.VertexCount(), 6);
    ExpectNormal(mesh, 0, Point3{0, 0, 1});
    ExpectNormal(mesh, 2, Point3{0, 0, 1});
    // Vertex 3 belongs only to the NaN triangle and vertex 4 only to the collinear one and the
    // line, so neither has a usable face to take a normal from.
    ExpectNormal(mesh, 3, Point3{0, 0, 0});
    ExpectNormal(mesh, 4, Point3{0, 0, 0});
}

// A polygon of 5000 corners (beyond what GetFace hands out) still gets its normals.
TEST(Normals, LongPolygon) {
    // The corners run counter-clockwise round a unit circle at z = 2, so the normal is +z.
    // Neighbours lie about 0.00126 apart, well beyond the 1e-4 within which positions are joined.
    PackedObjDB mesh;
    std::vector<int32_t> corners;
    for (int i = 0; i < 5000; ++i) {
        const double a = 2.0 * M_PI * i / 5000;
        corners.push_back(
            mesh.AddPackedVertex(Float3{float(std::cos(a)), float(std::sin(a)), 2}, Float2{}, Float3{}));
    }
    ASSERT_EQ(mesh.AddFaceDirect(kMeshPolygon, 0, 5000, corners.data(), -1), 0);
    BuildNormals(mesh, 30.0);
    EXPECT_EQ(mesh.VertexCount(), 5000);
    ExpectNormal(mesh, 0, Point3{0, 0, 1});
    ExpectNormal(mesh, 4999, Point3{0, 0, 1});
}

}  // namespace
