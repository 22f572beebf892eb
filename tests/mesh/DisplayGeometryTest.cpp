/*
 * Exercises the steps that prepare a mesh for drawing: cutting polygons along a grid, welding
 * equal corners, deriving cartoon texture coordinates from a light, and ordering faces back to
 * front. Helper functions build small packed meshes whose positions, normals and texture
 * coordinates follow simple formulas, so expected results can be worked out by hand. The build
 * tests write into a separate target and compare face counts, vertex counts and total area; the
 * cartoon and sorting functions change the mesh they are given. A style query passed along with
 * the mesh decides per part how it is treated.
 */
#include "mesh/DisplayGeometry.h"

#include "foundation/Matrix4.h"
#include "mesh/ObjDB.h"
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Loop = std::vector<Point3>;

/// Adds a polygon whose corners are fresh packed vertices with the given normal and
/// texture coordinates (x, y) / 10.
void AddPolygon(PackedObjDB& mesh, const Loop& corners, int32_t part = 0, Point3 normal = {0, 0, 1}) {
    // No corner is shared between calls: two polygons that touch at a point still refer to two
    // different vertices there. The welding tests depend on this, because merging has to come from
    // the build and not from the source.
    std::vector<int32_t> indices;
    for (const Point3& p : corners)
        indices.push_back(mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(p.z)},
                                               Float2{float(p.x / 10), float(p.y / 10)},
                                               Float3{float(normal.x), float(normal.y), float(normal.z)}));
    // The extra value is derived from the part, so part 3 carries 103, and a test can tell whether
    // both numbers travelled with a face.
    mesh.AddFaceDirect(kMeshPolygon, part, int32_t(indices.size()), indices.data(), 100 + part);
}

// Corners run counterclockwise seen from +z, which agrees with the default normal (0, 0, 1) of
// AddPolygon.
Loop Square(double x0, double y0, double size, double z = 0) {
    return {{x0, y0, z}, {x0 + size, y0, z}, {x0 + size, y0 + size, z}, {x0, y0 + size, z}};
}

/// A unit cube whose six quads have their own corners and flat outward normals.
PackedObjDB FlatCube() {
    PackedObjDB mesh;
    const auto P = [](int x, int y, int z) { return Point3{double(x), double(y), double(z)}; };
    // Each quad is wound so that the cross product of its first two edges points along the normal
    // given with it. Here the edges (0,1,0) and (1,0,0) give (0,0,-1). A new quad must keep that
    // agreement between winding and normal.
    AddPolygon(mesh, {P(0, 0, 0), P(0, 1, 0), P(1, 1, 0), P(1, 0, 0)}, 0, {0, 0, -1});
    AddPolygon(mesh, {P(0, 0, 1), P(1, 0, 1), P(1, 1, 1), P(0, 1, 1)}, 0, {0, 0, 1});
    AddPolygon(mesh, {P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), P(0, 0, 1)}, 0, {0, -1, 0});
    AddPolygon(mesh, {P(0, 1, 0), P(0, 1, 1), P(1, 1, 1), P(1, 1, 0)}, 0, {0, 1, 0});
    AddPolygon(mesh, {P(0, 0, 0), P(0, 0, 1), P(0, 1, 1), P(0, 1, 0)}, 0, {-1, 0, 0});
    AddPolygon(mesh, {P(1, 0, 0), P(1, 1, 0), P(1, 1, 1), P(1, 0, 1)}, 0, {1, 0, 0});
    return mesh;
}

// The cross products of consecutive corners add up to a vector twice as long as the area of a flat
// polygon, in whatever plane it lies. For the square of side 2 at the origin the terms are 0, 4, 4
// and 0, so the sum is 8 and the area 4.
double PolygonArea(const PackedObjDB& mesh, const PackedFace& face) {
    Point3 sum;
    for (int32_t k = 0; k < face.count; ++k) {
        const PackedVertex& a = mesh.vertices[mesh.indices[face.first + k]];
        // The modulo closes the loop from the last corner back to the first. A face without
        // corners skips the loop, so there is no division by zero and the area stays 0.
        const PackedVertex& b = mesh.vertices[mesh.indices[face.first + (k + 1) % face.count]];
        sum = sum + Cross(Point3{a.px, a.py, a.pz}, Point3{b.px, b.py, b.pz});
    }
    return std::sqrt(Dot(sum, sum)) / 2.0;
}

// Areas are added without sign, so a lost piece lowers the total and a doubled one raises it, but
// a piece with reversed winding would not show here.
double TotalArea(const PackedObjDB& mesh) {
    double area = 0.0;
    for (const PackedFace& face : mesh.faces) area += PolygonArea(mesh, face);
    return area;
}

PartStyleQuery StyleOfParts(std::vector<int32_t> styles) {
    // The list is captured by value because the returned query outlives the parameter.
    return [styles](int32_t part) {
        // The sign is tested before the cast, since a negative part would become a huge unsigned
        // index. Parts past the list answer -1, so StyleOfParts({}) gives -1 for every part.
        return part >= 0 && size_t(part) < styles.size() ? styles[size_t(part)] : -1;
    };
}

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

}  // namespace

TEST(BuildDisplayMesh, CountsOfSmallMeshes) {
    struct Case {
        const char* name;
        PackedObjDB source;
        Point3 cell;
        std::vector<int32_t> styles;
        int32_t faces;
        int32_t vertices;
        int32_t cornersPerFace;
        double area;
    };
    PackedObjDB twoTriangles;  // sharing an edge, every corner its own packed vertex
    AddPolygon(twoTriangles, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    AddPolygon(twoTriangles, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    PackedObjDB square2;
    AddPolygon(square2, Square(0, 0, 2));
    PackedObjDB twoSquares;  // part 0 is cut, part 1 is drawn as wireframe
    AddPolygon(twoSquares, Square(0, 0, 2), 0);
    AddPolygon(twoSquares, Square(5, 0, 2), 1);

    // A cell size of 0 leaves that axis uncut. The unit grid splits the side-2 square into 2 x 2
    // pieces with 3 x 3 = 9 distinct corners; cutting along x only gives 2 pieces with 3 x 2 = 6.
    // The two squares add up to 4 + 1 = 5 faces and 9 + 4 = 13 vertices. The two triangles start
    // with 6 corners and weld the 2 on their shared edge, leaving 4.
    Case cases[] = {
        // Equal corners of neighbouring polygons weld into one packed vertex.
        {"two triangles, no grid", twoTriangles, {0, 0, 0}, {}, 2, 4, 3, 1.0},
        {"square of side 2 on a unit grid", square2, {1, 1, 0}, {}, 4, 9, 4, 4.0},
        {"square of side 2, grid along x only", square2, {1, 0, 0}, {}, 2, 6, 4, 4.0},
        {"square of side 2, hidden-line part", square2, {1, 1, 0}, {kMaterialStyleHiddenLine}, 1, 4, 4, 4.0},
        {"wireframe part is never cut", twoSquares, {1, 1, 0}, {0, kMaterialStyleWireframe}, 5, 13, 4, 8.0},
        // Faces of different normals never share vertices: 6 x 4, then 6 x 9 when cut.
        {"flat cube, no grid", FlatCube(), {0, 0, 0}, {}, 6, 24, 4, 6.0},
        {"flat cube on a half grid", FlatCube(), {0.5, 0.5, 0.5}, {}, 24, 54, 4, 6.0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB target;
        // The expected result is false because no light direction and no matrix are passed; the
        // cartoon test below passes both and expects true.
        EXPECT_FALSE(
            BuildDisplayMesh(target, c.source, c.cell, {0, 0, 0}, StyleOfParts(c.styles), nullptr, nullptr));
        EXPECT_EQ(target.faces.Count(), c.faces);
        EXPECT_EQ(target.vertices.Count(), c.vertices);
        for (const PackedFace& face : target.faces) EXPECT_EQ(face.count, c.cornersPerFace);
        // Positions pass through single-precision floats, hence a tolerance instead of an exact
        // comparison.
        EXPECT_NEAR(TotalArea(target), c.area, 1e-5);
    }
}

TEST(BuildDisplayMesh, GridSettingsFromOutsideAreMadeSafe) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double side;  // of the square at the origin
        Point3 cell;
        Point3 origin;
        int32_t faces;
    };
    // The counts are the slabs along x times the slabs along y. A size of -1 on both axes gives 2
    // x 2 = 4, and a NaN on x leaves only the two slabs along y. The size 1e-9 raised to 0.1 gives
    // 2 / 0.1 = 20 slabs, and the wide square stops at 1024 instead of 2000.
    const Case cases[] = {
        {"negative size counts by its magnitude", 2, {-1, -1, 0}, {0, 0, 0}, 4},
        {"NaN size leaves the axis uncut", 2, {nan, 1, 0}, {0, 0, 0}, 2},
        {"infinite size leaves the axis uncut", 2, {HUGE_VAL, HUGE_VAL, 0}, {0, 0, 0}, 1},
        {"NaN origin counts as 0", 2, {1, 1, 0}, {nan, nan, nan}, 4},
        // Slabs thinner than the cutter's point tolerance would vanish: at least 0.1.
        {"tiny size is enlarged to 0.1", 2, {1e-9, 0, 0}, {0, 0, 0}, 20},
        // 2000 slabs across the mesh are more than the 1024 allowed.
        {"too many slabs", 2000, {1, 0, 0}, {0, 0, 0}, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB source;
        AddPolygon(source, Square(0, 0, c.side));
        PackedObjDB target;
        BuildDisplayMesh(target, source, c.cell, c.origin, StyleOfParts({}), nullptr, nullptr);
        EXPECT_EQ(target.faces.Count(), c.faces);
        // The tolerance grows with the area: 4e-5 for side 2, but 40 for side 2000, whose area is
        // 4,000,000.
        EXPECT_NEAR(TotalArea(target), c.side * c.side, 1e-5 * c.side * c.side);
    }
}

TEST(BuildDisplayMesh, KeepsPartsExtrasAndTextureCoordinates) {
    PackedObjDB source;
    AddPolygon(source, Square(0, 0, 2), 3);
    PackedObjDB target;
    // The grid lines at x = 1 and y = 1 create corners that the source lacks. The centre (1, 1),
    // for instance, must come out with u = v = 0.1, which only interpolation along the cuts can
    // supply.
    BuildDisplayMesh(target, source, {1, 1, 0}, {0, 0, 0}, StyleOfParts({}), nullptr, nullptr);
    ASSERT_EQ(target.faces.Count(), 4);
    for (const PackedFace& face : target.faces) {
        EXPECT_EQ(face.kind, kMeshPolygon);
        EXPECT_EQ(face.part, 3);
        EXPECT_EQ(face.basePart, 3);
        // This is 100 + 3, as set by AddPolygon.
        EXPECT_EQ(face.extra, 103);
    }
    // Texture coordinates are interpolated at the cuts: still (x, y) / 10 everywhere.
    for (const PackedVertex& v : target.vertices) {
        EXPECT_NEAR(v.u, v.px / 10, 1e-6);
        EXPECT_NEAR(v.v, v.py / 10, 1e-6);
        EXPECT_FLOAT_EQ(v.nz, 1.0f);
    }
}

TEST(BuildDisplayMesh, PolygonsOfAnySizeAreCutWhole) {
    // Corner counts past the old fixed piece record (512) and past what GetFace hands out.
    struct Case {
        const char* name;
        int corners;
        Point3 cell;
    };
    const Case cases[] = {
        {"600 corners, grid", 600, {25, 25, 0}},
        {"5000 corners, no grid", 5000, {0, 0, 0}},
        {"5000 corners, grid", 5000, {50, 50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Radius 100 keeps neighbouring corners farther apart than the cutter's corner
        // tolerance (squared 0.001), so no corner is merged away.
        Loop circle;
        for (int k = 0; k < c.corners; ++k) {
            // With 5000 corners the neighbours lie about 2π · 100 / 5000 ≈ 0.126 apart, well above
            // the tolerance of √0.001 ≈ 0.032. A smaller radius or many more corners would bring
            // them below it and change the expected area.
            const double a = 2.0 * M_PI * k / c.corners;
            circle.push_back({100 * std::cos(a), 100 * std::sin(a), 0});
        }
        PackedObjDB source;
        AddPolygon(source, circle);
        PackedObjDB target;
        BuildDisplayMesh(target, source, c.cell, {0, 0, 0}, StyleOfParts({}), nullptr, nullptr);
        // The number of pieces is left open, since the area comparison is what shows that the
        // polygon survived whole. The assertion only stops the case early when nothing was
        // produced.
        ASSERT_GE(target.faces.Count(), 1);
        // Area of the regular polygon: 100² · n / 2 · sin(2π / n). The cutter drops a
        // crossing that falls within √0.001 of the corner before it, which shaves a
        // sliver off that piece; 1e-3 relative covers those slivers, not a lost piece.
        const double area = 1e4 * c.corners / 2.0 * std::sin(2.0 * M_PI / c.corners);
        // For 5000 corners the area is about 31,416, so the allowed difference is about 31.
        EXPECT_NEAR(TotalArea(target), area, area * 1e-3);
    }
}

TEST(BuildDisplayMesh, BadPolygonsAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Loop corners;
    };
    const Case cases[] = {
        {"no corners", {}},
        {"one corner", {{0, 0, 0}}},
        {"two corners", {{0, 0, 0}, {1, 0, 0}}},
        {"NaN coordinate", {{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}}},
        {"infinite coordinate", {{0, 0, 0}, {HUGE_VAL, 0, 0}, {1, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every bad polygon is tried both without a grid and with one, so that skipping is checked
        // for uncut and for cut meshes.
        for (const Point3 cell : {Point3{0, 0, 0}, Point3{0.5, 0.5, 0.5}}) {
            PackedObjDB source;
            // The bad polygon goes in first as part 1 and a good unit square follows as part 2.
            // The checks below therefore show both that nothing of part 1 gets through and that
            // processing continues after it.
            AddPolygon(source, c.corners, 1);
            AddPolygon(source, Square(0, 0, 1), 2);
            PackedObjDB target;
            BuildDisplayMesh(target, source, cell, {0, 0, 0}, StyleOfParts({}), nullptr, nullptr);
            ASSERT_GE(target.faces.Count(), 1);
            for (const PackedFace& face : target.faces) EXPECT_EQ(face.part, 2);
            EXPECT_NEAR(TotalArea(target), 1.0, 1e-6);
        }
    }
}

TEST(CartoonTexCoords, FollowTheLightThroughTheNormalMatrix) {
    Matrix4 quarterTurn = Identity();  // rows (1,0,0), (0,0,-1), (0,1,0): maps (0,1,0) to (0,0,1)
    // Only the lower right 2 x 2 block differs from the identity, and its four entries must change
    // together to remain a rotation.
    quarterTurn.m[1][1] = 0;
    quarterTurn.m[1][2] = -1;
    quarterTurn.m[2][1] = 1;
    quarterTurn.m[2][2] = 0;
    struct Case {
        const char* name;
        Point3 normal;
        Point3 light;
        Matrix4 matrix;
        double expected;  // by hand: clamp(unit(M n) · L, 0.01, 0.99)
    };
    // Facing away gives a dot product of -1 and side on gives 0, and both clamp to 0.01. The
    // normal (0, 0, 3) is scaled to unit length first, so its product with (0, 0.8, 0.6) is 0.6
    // and not 1.8. In the last row the turn maps (0, 0, 1) to (0, -1, 0), whose product with the
    // light is 0.
    const Case cases[] = {
        {"facing the light", {0, 0, 1}, {0, 0, 1}, Identity(), 0.99},
        {"facing away", {0, 0, -1}, {0, 0, 1}, Identity(), 0.01},
        {"side on", {1, 0, 0}, {0, 0, 1}, Identity(), 0.01},
        {"at an angle, unnormalised normal", {0, 0, 3}, {0, 0.8, 0.6}, Identity(), 0.6},
        {"turned into the light", {0, 1, 0}, {0, 0, 1}, quarterTurn, 0.99},
        {"turned away from the light", {0, 0, 1}, {0, 0, 1}, quarterTurn, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        // Fresh corners per polygon mean that vertices 0 to 3 belong to the cartoon part and 4 to
        // 7 to the plain one, which the two loops below rely on.
        AddPolygon(mesh, Square(0, 0, 1), 0, c.normal);
        AddPolygon(mesh, Square(3, 0, 1), 1, c.normal);
        EXPECT_TRUE(ApplyCartoonTexCoords(mesh, StyleOfParts({kMaterialStyleCartoon, 0}), c.light, c.matrix));
        for (int32_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(mesh.vertices[k].u, c.expected, 1e-6);
            EXPECT_NEAR(mesh.vertices[k].v, c.expected, 1e-6);
        }
        // The other part keeps its texture coordinates.
        for (int32_t k = 4; k < 8; ++k) EXPECT_NEAR(mesh.vertices[k].u, mesh.vertices[k].px / 10, 1e-6);

        // The display build computes the same coordinates for the cartoon part.
        PackedObjDB target;
        EXPECT_TRUE(BuildDisplayMesh(target, mesh, {0, 0, 0}, {0, 0, 0},
                                     StyleOfParts({kMaterialStyleCartoon, 0}), &c.light, &c.matrix));
        ASSERT_EQ(target.faces.Count(), 2);
        // The build fills its own vertex list, so the corners are reached through the index list
        // of the face and not by assuming the source numbering.
        const PackedFace& cartoonFace = target.faces[0];
        for (int32_t k = 0; k < cartoonFace.count; ++k)
            EXPECT_NEAR(target.vertices[target.indices[cartoonFace.first + k]].u, c.expected, 1e-6);
    }
}

TEST(CartoonTexCoords, MeshWithoutCartoonPartsIsUnchanged) {
    PackedObjDB mesh;
    AddPolygon(mesh, Square(0, 0, 1), 0);
    const PackedObjDB before = mesh;
    // Finding no cartoon part still counts as success, both with a query that names a different
    // style and with a default-constructed query.
    EXPECT_TRUE(ApplyCartoonTexCoords(mesh, StyleOfParts({0}), {0, 0, 1}, Identity()));
    EXPECT_TRUE(ApplyCartoonTexCoords(mesh, PartStyleQuery{}, {0, 0, 1}, Identity()));
    for (int32_t k = 0; k < mesh.vertices.Count(); ++k) {
        // The comparison is exact on purpose: untouched values must be identical, not merely
        // close.
        EXPECT_EQ(mesh.vertices[k].u, before.vertices[k].u);
        EXPECT_EQ(mesh.vertices[k].v, before.vertices[k].v);
    }
    // Without a light direction the build keeps the packed coordinates.
    PackedObjDB target;
    // Part 0 does have the cartoon style here; the missing light alone makes the build return
    // false and leave the coordinates as they were.
    EXPECT_FALSE(BuildDisplayMesh(target, mesh, {0, 0, 0}, {0, 0, 0}, StyleOfParts({kMaterialStyleCartoon}),
                                  nullptr, nullptr));
    for (const PackedVertex& v : target.vertices) EXPECT_NEAR(v.u, v.px / 10, 1e-6);
}

TEST(SortFacesBackToFront, FarthestElementComesFirst) {
    Matrix4 shifted;
    shifted.SetTranslation(10, 0, 0);
    Matrix4 singular;
    // Scaling by zero collapses all directions, so this matrix has no inverse.
    singular.SetScale(0, 0, 0);
    struct Case {
        const char* name;
        Point3 eye;
        Matrix4 matrix;
        std::vector<int32_t> expectedParts;
    };
    // Part 1 centred at z = 5, part 2 at z = 10, part 3 at z = 7 (unit squares about x = 0.5).
    const Case cases[] = {
        {"eye at the origin", {0.5, 0.5, 0}, Identity(), {2, 3, 1}},
        {"eye beyond", {0.5, 0.5, 20}, Identity(), {1, 3, 2}},
        {"mesh moved by its matrix", {10.5, 0.5, 0}, shifted, {2, 3, 1}},
        {"singular matrix counts as identity", {0.5, 0.5, 0}, singular, {2, 3, 1}},
    };
    // From the origin the parts lie 5, 10 and 7 away, which gives the order 2, 3, 1. From z = 20
    // the distances are 15, 10 and 13, giving 1, 3, 2. In the shifted case the mesh and the eye
    // both move by 10 along x, so the order matches the first row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        AddPolygon(mesh, Square(0, 0, 1, 5), 1);
        AddPolygon(mesh, Square(0, 0, 1, 10), 2);
        AddPolygon(mesh, Square(0, 0, 1, 7), 3);
        // Sorting may reorder the face records but not the index pool: each record finds its
        // corners through its own start position, so moving pool entries as well would mix up the
        // elements.
        const IntArray poolBefore = mesh.indices;
        SortFacesBackToFront(mesh, c.eye, c.matrix);
        ASSERT_EQ(mesh.faces.Count(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(mesh.faces[i].part, c.expectedParts[size_t(i)]);
            // Each element keeps its own corners.
            const PackedVertex& v = mesh.vertices[mesh.indices[mesh.faces[i].first]];
            EXPECT_FLOAT_EQ(v.pz, mesh.faces[i].part == 1 ? 5.0f : (mesh.faces[i].part == 2 ? 10.0f : 7.0f));
        }
        EXPECT_TRUE(mesh.indices.Equals(poolBefore));
    }
}

TEST(BuildDisplayMeshFromObjDB, CutsAndWeldsAnUnpackedSquare) {
    ObjDB source;
    // A braced list is evaluated from left to right, so the corners are added in the order in
    // which they go round the square.
    const int32_t corners[4] = {source.AddVertex({0, 0, 0}), source.AddVertex({2, 0, 0}),
                                source.AddVertex({2, 2, 0}), source.AddVertex({0, 2, 0})};
    // The face carries neither texture coordinates nor normals, which makes the build supply a
    // normal itself.
    source.AddFace(kMeshPolygon, 1, 4, corners, 0, nullptr, 0, nullptr, -1);
    PackedObjDB target;
    EXPECT_FALSE(
        BuildDisplayMeshFromObjDB(target, source, {1, 1, 0}, {0, 0, 0}, StyleOfParts({}), nullptr, nullptr));
    EXPECT_EQ(target.faces.Count(), 4);
    EXPECT_EQ(target.vertices.Count(), 9);
    // The tolerance can be this tight because the corner coordinates 0, 1 and 2 are exact in
    // single precision.
    EXPECT_NEAR(TotalArea(target), 4.0, 1e-9);
    // Without normals the pieces take the flat normal of the face.
    for (const PackedVertex& v : target.vertices) EXPECT_FLOAT_EQ(v.nz, 1.0f);
}
