/*
 * Covers the steps from face corners to unified vertices: ordering the index triples, reducing
 * them to a sorted set of distinct keys, and rebuilding a mesh with one vertex per key. The mesh
 * tests compare each target corner with the source corner it came from, so they hold whatever
 * numbering the unified vertices get. Sources come from ObjDB for well-formed input and from
 * RecordingMesh where bad indices must get through.
 */
#include "mesh/UnifiedVertex.h"

#include "RecordingMesh.h"
#include "mesh/ObjDB.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(UnifiedVertex, CompareOrdersVertexThenTextureThenNormal) {
    struct Case {
        UnifiedVertex a, b;
        int expected;
    };
    // The first field that differs decides, so {1, 5, 5} comes before {2, 0, 0} despite its larger
    // later fields. An index of -1 sorts before 0.
    const Case cases[] = {
        {{1, 5, 5}, {2, 0, 0}, -1},
        {{1, -1, 0}, {1, 0, 0}, -1},
        {{1, 0, 3}, {1, 0, 2}, 1},
        {{4, 4, 4}, {4, 4, 4}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.Compare(c.b), c.expected);
        // Swapping the operands must flip the sign, which sorting relies on; equal keys give 0
        // both ways.
        EXPECT_EQ(c.b.Compare(c.a), -c.expected);
    }
}

TEST(UnifiedVertex, UniqueSetMapsEveryInputToItsKey) {
    std::vector<UnifiedVertex> keys = {{3, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 1, 0}, {1, 0, 0}};
    PointerArray list;
    // The array takes addresses of elements of keys, so keys must not grow or go away while they
    // are in use.
    for (UnifiedVertex& key : keys) list.Append(&key);
    UniqueSet set;
    set.Build(list);
    // Build empties the list it is given.
    EXPECT_EQ(list.Count(), 0);
    ASSERT_EQ(set.Items().Count(), 3);
    EXPECT_EQ(static_cast<const UnifiedVertex*>(set.Items()[0])->vertex, 1);
    EXPECT_EQ(static_cast<const UnifiedVertex*>(set.Items()[2])->vertex, 3);
    // The sorted distinct keys are {1, 0, 0}, {2, 1, 0} and {3, 0, 0}, so the inputs with vertices
    // 3, 1, 3, 2, 1 map to 2, 0, 2, 1, 0.
    const int32_t expected[5] = {2, 0, 2, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.IndexMap()[i], expected[i]);

    PointerArray empty;
    // Building again replaces the earlier three items, even when the new list is empty.
    set.Build(empty);
    EXPECT_EQ(set.Items().Count(), 0);
}

/// Source with 6 positions (a 3 x 2 grid), 2 texture coordinates and 2 normals.
ObjDB MakeSource() {
    ObjDB mesh;
    // The integer division i / 3 gives the row: vertex 4 lies at (1, 1).
    for (int i = 0; i < 6; ++i) mesh.AddVertex(Point3{double(i % 3), double(i / 3), 0});
    mesh.AddTexCoord(Point3{0.5, 0.5, 0});
    mesh.AddTexCoord(Point3{0.25, 0.75, 0});
    mesh.AddNormal(Point3{0, 0, 1});
    mesh.AddNormal(Point3{0, 1, 0});
    return mesh;
}

TEST(UnifiedVertex, UnifyMeshVertices) {
    struct Face {
        int32_t kind;
        std::vector<int32_t> v, t, n;
    };
    struct Case {
        const char* name;
        std::vector<Face> faces;
        int expectedVertices;
        int expectedFaces;
    };
    // The expected count is that of distinct corner triples. The two quads have 8 corners, but
    // vertices 1 and 4 recur with equal indices, leaving 6. In the second case vertex 0 occurs
    // with normals 0 and 1 and counts twice, which makes 5.
    const Case cases[] = {
        {"two quads share an edge",
         {{0, {0, 1, 4, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {0, {1, 2, 5, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
         6,
         2},
        {"one position, two normals", {{0, {0, 1, 3}, {}, {0, 0, 0}}, {0, {0, 3, 4}, {}, {1, 0, 0}}}, 5, 2},
        {"short texture list is dropped", {{0, {0, 1, 2}, {0, 1}, {}}}, 3, 1},
        {"lines and points are dropped",
         {{1, {0, 1, 2}, {}, {}}, {2, {3}, {}, {}}, {0, {0, 1}, {}, {}}},
         0,
         0},
        {"empty source", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjDB source = MakeSource();
        for (const Face& f : c.faces) {
            source.AddFace(f.kind, 7, int32_t(f.v.size()), f.v.data(), int32_t(f.t.size()), f.t.data(),
                           int32_t(f.n.size()), f.n.data(), -1);
        }
        RecordingMesh target;
        EXPECT_EQ(UnifyMeshVertices(source, target), 0);
        EXPECT_EQ(target.VertexCount(), c.expectedVertices);
        // Each unified vertex brings its own texture coordinate and normal, even where the source
        // face had none, so the three lists stay equally long.
        EXPECT_EQ(target.TexCoordCount(), c.expectedVertices);
        EXPECT_EQ(target.NormalCount(), c.expectedVertices);
        ASSERT_EQ(target.FaceCount(), c.expectedFaces);
        // Every corner of every face names a unified vertex at its source position.
        int sourceFace = 0;
        for (const RecordingMesh::Face& face : target.faces) {
            // Steps over source faces that yield no target face, relying on the others keeping
            // their order. The face count asserted above keeps this from running past the end.
            while (c.faces[size_t(sourceFace)].kind != 0 || c.faces[size_t(sourceFace)].v.size() < 3)
                ++sourceFace;
            const Face& original = c.faces[size_t(sourceFace++)];
            EXPECT_EQ(face.part, 7);
            EXPECT_EQ(face.vertices, face.texCoords);
            ASSERT_EQ(face.vertices.size(), original.v.size());
            for (size_t k = 0; k < face.vertices.size(); ++k) {
                const Point3 p = target.positions[size_t(face.vertices[k])];
                EXPECT_EQ(p.x, source.Vertex(original.v[k]).x);
                EXPECT_EQ(p.y, source.Vertex(original.v[k]).y);
                if (original.n.size() == original.v.size()) {
                    // Comparing y is enough, as the source's two normals have y = 0 and y = 1.
                    EXPECT_EQ(target.normals[size_t(face.vertices[k])].y, source.Normal(original.n[k]).y);
                }
                if (original.t.size() != original.v.size()) {
                    // Both source texture coordinates have a nonzero x, so 0.0 can only be the
                    // filler for a missing list.
                    EXPECT_EQ(target.texCoords[size_t(face.vertices[k])].x, 0.0);
                }
            }
        }
    }
}

// Faces larger than any fixed scratch come through whole; faces whose indices name
// nothing are dropped instead of read out of range.
TEST(UnifiedVertex, LongAndBrokenFaces) {
    RecordingMesh source;
    for (int i = 0; i < 600; ++i) source.AddVertex(Point3{double(i), 0, 0});
    std::vector<int32_t> ring(600);
    // The ring runs backwards, so corner 0 is vertex 599 and a mix-up of corner and vertex numbers
    // would show.
    for (int i = 0; i < 600; ++i) ring[size_t(i)] = 599 - i;
    source.AddPolygon(ring);
    source.AddPolygon({0, 1, 600});
    source.AddPolygon({0, -1, 2});
    // The source has no normals at all, so even index 0 names nothing here.
    const int32_t v[3] = {0, 1, 2}, badNormals[3] = {0, 0, 5};
    source.AddFace(kMeshPolygon, 0, 3, v, 0, nullptr, 3, badNormals, -1);
    RecordingMesh target;
    UnifyMeshVertices(source, target);
    ASSERT_EQ(target.FaceCount(), 1);
    ASSERT_EQ(target.faces[0].vertices.size(), 600u);
    EXPECT_EQ(target.VertexCount(), 600);
    EXPECT_EQ(target.positions[size_t(target.faces[0].vertices[0])].x, 599.0);
}

}  // namespace
