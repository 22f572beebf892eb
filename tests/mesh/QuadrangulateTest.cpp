/*
 * Checks how Quadrangulate splits faces into fans and how ExtractMeshPart copies one part of a
 * mesh under new indices. A test fills a source mesh, runs the function into an empty target and
 * compares the target's lists with results worked by hand. The target is a RecordingMesh, whose
 * lists can be read directly; the grid test reads from ObjDB, so a second kind of mesh also serves
 * as source.
 */
#include "mesh/Quadrangulate.h"

#include "RecordingMesh.h"
#include "mesh/ObjDB.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Pieces = std::vector<std::vector<int32_t>>;

// Gives corners 0 to n - 1, so an index in an expected piece is also the corner's place in the
// source face.
std::vector<int32_t> Ring(int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

// Fans around corner 0, worked by hand.
TEST(Quadrangulate, FanPieces) {
    struct Case {
        const char* name;
        int corners;
        int sides;
        Pieces expected;
    };
    // A piece covers up to sides - 2 triangles of the fan, so n corners give (n - 2) / (sides - 2)
    // pieces, rounded up: the pentagon in quads gives 3 / 2, hence a quad and a leftover triangle.
    // With fewer than three sides or corners no face comes out, yet the vertices are still copied.
    const Case cases[] = {
        {"triangle stays", 3, 4, {{0, 1, 2}}},
        {"quad stays", 4, 4, {{0, 1, 2, 3}}},
        {"pentagon", 5, 4, {{0, 1, 2, 3}, {0, 3, 4}}},
        {"hexagon in quads", 6, 4, {{0, 1, 2, 3}, {0, 3, 4, 5}}},
        {"hexagon in triangles", 6, 3, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}}},
        {"sides below three", 6, 2, {}},
        {"line of two", 2, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingMesh source;
        // The corners lie on one line, so the expected pieces can only follow from corner order,
        // not from shape.
        for (int i = 0; i < c.corners; ++i) source.AddVertex(Point3{double(i), 0, 0});
        source.AddPolygon(Ring(c.corners), 3);
        RecordingMesh target;
        EXPECT_EQ(Quadrangulate(source, target, c.sides), 0);
        EXPECT_EQ(target.VertexCount(), c.corners);
        ASSERT_EQ(target.faces.size(), c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_EQ(target.faces[k].vertices, c.expected[k]);
            EXPECT_EQ(target.faces[k].part, 3);
            EXPECT_EQ(target.faces[k].extra, -1);
        }
    }
}

TEST(Quadrangulate, ListsAreCarriedOnlyWhenComplete) {
    RecordingMesh source;
    for (int i = 0; i < 5; ++i) source.AddVertex(Point3{double(i), 0, 0});
    // The texture list is one short of the five corners and is left out whole; the complete normal
    // list is split along with the vertices.
    const std::vector<int32_t> v = Ring(5), t = {4, 3, 2, 1}, n = {9, 8, 7, 6, 5};
    source.AddFace(kMeshLine, 1, 5, v.data(), 4, t.data(), 5, n.data(), 12);
    RecordingMesh target;
    Quadrangulate(source, target, 4);
    ASSERT_EQ(target.faces.size(), 2u);
    EXPECT_EQ(target.faces[1].kind, kMeshLine);
    EXPECT_TRUE(target.faces[1].texCoords.empty());
    // The second piece has corners 0, 3 and 4, hence n[0], n[3] and n[4].
    EXPECT_EQ(target.faces[1].normals, (std::vector<int32_t>{9, 6, 5}));
}

// A grid of octagons (each quad cell with its edge midpoints) comes out as quads only,
// with the cell's area covered: 3 quads per octagon; a triangulated grid stays as it is.
TEST(Quadrangulate, GridsBecomeQuadsAndTriangles) {
    const int cells = 10;
    ObjDB octagons, triangles;
    for (int y = 0; y <= 2 * cells; ++y) {
        for (int x = 0; x <= 2 * cells; ++x) {
            octagons.AddVertex(Point3{0.5 * x, 0.5 * y, 0});
            triangles.AddVertex(Point3{0.5 * x, 0.5 * y, 0});
        }
    }
    // Points are half a unit apart, 21 to a row, and a cell spans two steps each way: at(2, 1) is
    // 21 + 2 = 23.
    const auto at = [](int x, int y) { return y * (2 * cells + 1) + x; };
    for (int y = 0; y < 2 * cells; y += 2) {
        for (int x = 0; x < 2 * cells; x += 2) {
            // Fanned from the cell's first corner, this ring gives quads of area 0.25, 0.5 and
            // 0.25, together the unit cell.
            const int32_t ring[8] = {at(x, y),         at(x + 1, y),     at(x + 2, y), at(x + 2, y + 1),
                                     at(x + 2, y + 2), at(x + 1, y + 2), at(x, y + 2), at(x, y + 1)};
            octagons.AddFace(kMeshPolygon, 0, 8, ring, 0, nullptr, 0, nullptr, -1);
            const int32_t a[3] = {at(x, y), at(x + 2, y), at(x + 2, y + 2)};
            const int32_t b[3] = {at(x, y), at(x + 2, y + 2), at(x, y + 2)};
            triangles.AddFace(kMeshPolygon, 0, 3, a, 0, nullptr, 0, nullptr, -1);
            triangles.AddFace(kMeshPolygon, 0, 3, b, 0, nullptr, 0, nullptr, -1);
        }
    }
    RecordingMesh quads;
    Quadrangulate(octagons, quads, 4);
    EXPECT_EQ(quads.FaceCount(), 3 * cells * cells);
    double area = 0.0;
    for (const RecordingMesh::Face& face : quads.faces) {
        EXPECT_EQ(face.vertices.size(), 4u);
        for (size_t k = 0; k < face.vertices.size(); ++k) {
            const Point3 p = quads.positions[size_t(face.vertices[k])];
            const Point3 q = quads.positions[size_t(face.vertices[(k + 1) % face.vertices.size()])];
            // The shoelace terms are signed, so a piece with reversed corner order would lower the
            // sum instead of going unnoticed.
            area += 0.5 * (p.x * q.y - q.x * p.y);
        }
    }
    EXPECT_NEAR(area, double(cells * cells), 1e-9);  // sums of halves and quarters: exact

    RecordingMesh same;
    Quadrangulate(triangles, same, 4);
    EXPECT_EQ(same.FaceCount(), 2 * cells * cells);
    for (const RecordingMesh::Face& face : same.faces) EXPECT_EQ(face.vertices.size(), 3u);
}

// Faces beyond the old fixed buffers (512 indices) are split whole.
TEST(Quadrangulate, LongFace) {
    RecordingMesh source;
    for (int i = 0; i < 1000; ++i) source.AddVertex(Point3{double(i), 0, 0});
    source.AddPolygon(Ring(1000));
    RecordingMesh target;
    Quadrangulate(source, target, 4);
    // Pieces take corners 1..3, 3..5, ...: (1000 - 2) / 2 pieces, the last a triangle
    // when the count of corners after 0 is odd.
    ASSERT_EQ(target.faces.size(), 499u);
    // Piece k starts at corner 1 + 2k; the last, k = 498, starts at 997 and ends on 999, a full
    // quad.
    EXPECT_EQ(target.faces.back().vertices, (std::vector<int32_t>{0, 997, 998, 999}));
}

TEST(ExtractMeshPart, CopiesOnlyWhatThePartUses) {
    RecordingMesh source;
    for (int i = 0; i < 6; ++i) source.AddVertex(Point3{double(i), 0, 0});
    source.AddTexCoord(Point3{0.5, 0, 0});
    source.AddNormal(Point3{0, 0, 1});
    source.AddPolygon({0, 1, 2}, 1);
    const int32_t v[3] = {5, 3, 1}, t[3] = {0, 0, 0};
    // Corners in falling order show that vertices reach the target in order of first use, not
    // source order. All three name texture coordinate 0, which must arrive once.
    source.AddFace(kMeshPolygon, 2, 3, v, 3, t, 0, nullptr, 17);
    source.AddPolygon({5, 6, 1}, 2);  // names a vertex the source does not have

    struct Case {
        int32_t part;
        std::vector<double> expectedX;
        int expectedFaces;
    };
    const Case cases[] = {{2, {5, 3, 1}, 1}, {1, {0, 1, 2}, 1}, {9, {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        RecordingMesh target;
        EXPECT_EQ(ExtractMeshPart(source, target, c.part), 0);
        ASSERT_EQ(target.positions.size(), c.expectedX.size());
        for (size_t k = 0; k < c.expectedX.size(); ++k) EXPECT_EQ(target.positions[k].x, c.expectedX[k]);
        ASSERT_EQ(target.FaceCount(), c.expectedFaces);
        if (c.expectedFaces == 0) continue;
        // The part number becomes 0 whichever part was asked for, and the corners index the
        // target's own vertices.
        EXPECT_EQ(target.faces[0].part, 0);
        EXPECT_EQ(target.faces[0].vertices, (std::vector<int32_t>{0, 1, 2}));
    }
    RecordingMesh part2;
    ExtractMeshPart(source, part2, 2);
    EXPECT_EQ(part2.faces[0].extra, 17);
    EXPECT_EQ(part2.faces[0].texCoords, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(part2.TexCoordCount(), 1);
    EXPECT_EQ(part2.NormalCount(), 0);
}

}  // namespace
