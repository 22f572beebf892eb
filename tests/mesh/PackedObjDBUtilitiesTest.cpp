/*
 * Checks the operations that work on packed vertices and faces directly, without source lists: raw
 * building, setters, sorting by part, shape tests, segment hits, triangulation, appending and
 * world-space triangle records. The tests start from the unit square or an empty mesh, apply an
 * operation and read the public arrays. A face is a start and a count in a shared index pool, so
 * its corners are found through faces[i].first. World vertices are cached with one validity entry
 * each, and that entry decides whether a rebuild computes them again.
 */
#include "mesh/PackedObjDB.h"

#include "foundation/Matrix4.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// A unit square in z = 0 as one quad over four packed vertices.
PackedObjDB MakeSquare() {
    PackedObjDB mesh;
    const Float3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // The texture coordinate equals x and y, so vertex 1 starts with u = 1, which a later test
    // uses to show that it was not remapped.
    for (const Float3& p : corners) mesh.AddPackedVertex(p, Float2{p.x, p.y}, Float3{0, 0, 1});
    const int32_t quad[4] = {0, 1, 2, 3};
    // Part 2 and extra 5 are what the triangles cut from this quad are later expected to inherit.
    mesh.AddFaceDirect(kMeshPolygon, 2, 4, quad, 5);
    return mesh;
}

TEST(PackedObjDBUtilities, DirectBuilding) {
    PackedObjDB mesh = MakeSquare();
    EXPECT_EQ(mesh.bounds[0], 1e20);  // direct vertices leave the bounds alone
    // Unlike AddFace, the direct version accepts an element with no corners and a null list. It
    // starts at the end of the pool, at index 4, and takes up no entries.
    EXPECT_EQ(mesh.AddFaceDirect(kMeshLine, 1, 0, nullptr, -1), 1);
    EXPECT_EQ(mesh.faces[1].first, 4);
    EXPECT_EQ(mesh.faces[1].count, 0);
    const int32_t bad[3] = {0, 1, 4};
    EXPECT_EQ(mesh.AddFaceDirect(kMeshPolygon, 0, 3, bad, -1), -1);
    EXPECT_EQ(mesh.AddFaceDirect(kMeshPolygon, 0, -1, bad, -1), -1);
    const int32_t tri[3] = {0, 1, 2};
    // The two refused calls used up no face number, so this face is number 2, after the square and
    // the empty line.
    EXPECT_EQ(mesh.AddPolygonDirect(3, tri, 4, 6, 9), 2);
    EXPECT_EQ(mesh.faces[2].part, 4);
    EXPECT_EQ(mesh.faces[2].basePart, 6);
    EXPECT_EQ(mesh.FaceCount(), 3);
    EXPECT_EQ(mesh.FaceAt(3), nullptr);
    EXPECT_EQ(mesh.FaceAt(-1), nullptr);

    IntArray collected;
    int32_t kind = 0, part = 0, extra = 0;
    // The indices are appended to the array, not replaced, so the two calls leave 4 + 3 = 7
    // entries. part and extra hold the values of the last face read.
    mesh.GetFaceIndices(0, kind, part, collected, &extra);
    mesh.GetFaceIndices(2, kind, part, collected, &extra);
    const int32_t expected[7] = {0, 1, 2, 3, 0, 1, 2};
    ASSERT_EQ(collected.Count(), 7);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(collected[k], expected[k]);
    EXPECT_EQ(part, 4);
    EXPECT_EQ(extra, 9);
}

// An element copied from the mesh's own index pool reads its corners before the pool
// moves, whether the pool is full (it grows) or has room (written in place).
TEST(PackedObjDBUtilities, ElementFromTheOwnIndexPool) {
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "pool with room" : "full pool");
        PackedObjDB mesh = MakeSquare();
        // Reserving just the current count leaves the pool full, so the new face forces it to move
        // while the corners are being read from it. The assertion below makes sure that the row
        // really has the state it names.
        mesh.indices.Reserve(room ? 64 : mesh.indices.Count());
        ASSERT_EQ(mesh.indices.Capacity() > mesh.indices.Count(), room);
        EXPECT_EQ(mesh.AddPolygonDirect(4, mesh.indices.Data(), 3, 3, -1), 1);
        EXPECT_EQ(mesh.faces[1].first, 4);
        EXPECT_EQ(mesh.faces[1].count, 4);
        EXPECT_EQ(mesh.faces[1].triangleList.Count(), 0);
        ASSERT_EQ(mesh.indices.Count(), 8);
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(mesh.indices[4 + k], k);
    }
}

TEST(PackedObjDBUtilities, SetterIndicesOutsideAreIgnored) {
    PackedObjDB mesh = MakeSquare();
    mesh.SetVertexPosition(4, Point3{9, 9, 9});
    mesh.SetVertexTexCoord(-1, Float2{9, 9});
    mesh.SetWorldPosition(4, Point3{9, 9, 9});
    // The square was built from packed vertices only, so there is no source texture coordinate and
    // even index 0 is outside.
    mesh.SetSourceTexCoord(0, 9, 9);
    EXPECT_EQ(mesh.worldVertices.Count(), 0);
    // The first accepted world value creates both world arrays, with an entry for each of the four
    // vertices.
    mesh.SetWorldNormal(3, Point3{0, 1, 0});
    ASSERT_EQ(mesh.worldVertices.Count(), 4);
    EXPECT_EQ(mesh.worldVertices[3].ny, 1.0f);
    EXPECT_EQ(mesh.worldVertexValid.Count(), 4);

    Float3Array mapped(4);
    mapped.Append(Float3{0.5f, 0.25f, 0});
    // An empty array takes the place of part 0, so that mapped belongs to part 1. There is no part
    // 2, and the call for it changes nothing.
    mesh.partTexCoords.Append(Float3Array(4));
    mesh.partTexCoords.Append(mapped);
    mesh.ApplyPartTexCoords(1);
    mesh.ApplyPartTexCoords(2);
    EXPECT_EQ(mesh.vertices[0].u, 0.5f);
    // mapped has one entry for four vertices: vertex 0 takes it, and vertex 1 keeps its original
    // u.
    EXPECT_EQ(mesh.vertices[1].u, 1.0f);
}

TEST(PackedObjDBUtilities, SortFacesByPartKeepsThePool) {
    PackedObjDB mesh = MakeSquare();
    const int32_t a[3] = {0, 1, 2}, b[3] = {1, 2, 3};
    mesh.faces[0].part = 2;
    mesh.AddFaceDirect(kMeshPolygon, 0, 3, a, -1);
    mesh.AddFaceDirect(kMeshPolygon, 1, 3, b, -1);
    mesh.faces[2].triangleList.Append(RayTriangle{});
    const IntArray pool(mesh.indices);
    // The face records move and the index pool stays as it is. Parts 2, 0, 1 become 0, 1, 2, and
    // the face of part 1 keeps first = 4 + 3 = 7 and takes its triangle list along.
    mesh.SortFacesByPart();
    EXPECT_EQ(mesh.faces[0].part, 0);
    EXPECT_EQ(mesh.faces[1].part, 1);
    EXPECT_EQ(mesh.faces[2].part, 2);
    EXPECT_EQ(mesh.faces[1].first, 7);
    EXPECT_EQ(mesh.faces[1].triangleList.Count(), 1);
    EXPECT_TRUE(mesh.indices.Equals(pool));
    mesh.ClearFaceTriangles();
    EXPECT_EQ(mesh.faces[1].triangleList.Count(), 0);
}

TEST(PackedObjDBUtilities, DegenerateAndFlatMeshes) {
    struct Case {
        const char* name;
        std::vector<Float3> points;
        bool degenerate;
        bool flatBox;
    };
    // One flat axis is not enough to be degenerate, as the square shows; two are. The last row
    // separates the two functions: extents of 5e-5 count as nothing for IsMeshDegenerate but not
    // for IsMeshFlatBox.
    const Case cases[] = {
        {"empty", {}, true, true},
        {"square in z = 0", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, false, true},
        {"segment along x", {{0, 0, 0}, {1, 0, 0}}, true, true},
        {"box", {{0, 0, 0}, {1, 1, 1}}, false, false},
        {"thin in two axes", {{0, 0, 0}, {1, 5e-5f, 5e-5f}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        for (const Float3& p : c.points) mesh.AddPackedVertex(p, Float2{}, Float3{});
        EXPECT_EQ(IsMeshDegenerate(mesh), c.degenerate);
        EXPECT_EQ(IsMeshFlatBox(mesh), c.flatBox);
    }
}

TEST(PackedObjDBUtilities, IntersectsSegment) {
    const PackedObjDB mesh = MakeSquare();
    struct Case {
        const char* name;
        Float3 start, end;
        bool hit;
        float z;
    };
    // The face's plane is tested and not its outline, so a segment through (5, 5) also hits. The
    // segment has to pass through to the other side: one that ends on the plane, or rises only
    // 5e-5 from it, is a miss.
    const Case cases[] = {
        {"crossing", {0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, true, 0},
        {"plane only, outside the square", {5, 5, -1}, {5, 5, 1}, true, 0},
        {"above", {0, 0, 1}, {0, 0, 2}, false, 0},
        {"in the plane", {0, 0, 0}, {1, 1, 5e-5f}, false, 0},
        {"ends on the plane", {0, 0, 1}, {0, 0, 0}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The point starts away from the plane, so a z near 0 must have been written by the call.
        // It is checked only after a hit.
        Float3 point{9, 9, 9};
        EXPECT_EQ(mesh.IntersectsSegment(c.start, c.end, point), c.hit);
        if (c.hit) {
            EXPECT_NEAR(point.z, c.z, 1e-6);
        }
    }
}

TEST(PackedObjDBUtilities, FanTriangulateAndAppend) {
    PackedObjDB mesh = MakeSquare();
    // The fan starts at the first corner: 0 1 2 3 becomes 0 1 2 and 0 2 3.
    mesh.FanTriangulate();
    ASSERT_EQ(mesh.FaceCount(), 2);
    EXPECT_EQ(mesh.faces[0].count, 3);
    EXPECT_EQ(mesh.faces[1].part, 2);
    EXPECT_EQ(mesh.faces[1].extra, 5);
    const int32_t second[3] = {0, 2, 3};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.indices[mesh.faces[1].first + k], second[k]);

    // Source and target are the same mesh, so the loops must stop at the original sizes. Appended
    // indices are shifted by the old vertex count, which turns the last corner 3 into 3 + 4 = 7.
    mesh.AppendMesh(mesh);
    EXPECT_EQ(mesh.VertexCount(), 8);
    ASSERT_EQ(mesh.FaceCount(), 4);
    EXPECT_EQ(mesh.indices[mesh.faces[3].first + 2], 7);
    // The tolerance decides: 1e30 lets even a right-angled triangle pass as collinear, while 0.5
    // does not. A face that does not exist gives false for this question.
    EXPECT_TRUE(mesh.IsFaceCollinear(0, 1e30));
    EXPECT_FALSE(mesh.IsFaceCollinear(0, 0.5));
    EXPECT_FALSE(mesh.IsFaceCollinear(9, 1.0));
}

TEST(PackedObjDBUtilities, BuildTriangleRecords) {
    PackedObjDB mesh = MakeSquare();
    Matrix4 move, turn;
    move.SetTranslation(10, 0, 0);
    turn.SetIdentity();
    // The quad gives two records, fanned like above, and the second still names face 0. Vertex 2
    // moves from x = 1 to 1 + 10 = 11, and the identity in turn leaves its normal at +z.
    mesh.BuildTriangleRecords(move, turn);
    ASSERT_EQ(mesh.triangles.Count(), 2);
    EXPECT_EQ(mesh.triangles[1].v0, 0);
    EXPECT_EQ(mesh.triangles[1].v1, 2);
    EXPECT_EQ(mesh.triangles[1].v2, 3);
    EXPECT_EQ(mesh.triangles[1].face, 0);
    EXPECT_EQ(mesh.worldVertices[2].px, 11.0f);
    EXPECT_EQ(mesh.worldVertices[2].nz, 1.0f);
    EXPECT_EQ(mesh.worldVertexValid[3], 1);
    // Entries already valid are not recomputed.
    move.SetTranslation(20, 0, 0);
    // The records are rebuilt rather than added to, so there are still two. Vertex 2 stays at 11
    // instead of going to 21, because a new matrix does not by itself clear the validity entries.
    mesh.BuildTriangleRecords(move, turn);
    EXPECT_EQ(mesh.triangles.Count(), 2);
    EXPECT_EQ(mesh.worldVertices[2].px, 11.0f);
}

}  // namespace
