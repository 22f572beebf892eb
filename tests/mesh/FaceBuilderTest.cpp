/*
 * Checks the two builders that collect indices step by step and hand them to a store as one
 * element. The life cycle is the same for both: set the part, add indices, emit, and reset before
 * starting the next element. A recording mesh shows exactly what a builder passes on, while a
 * packed mesh and a 2D store show how real targets answer. The default answers of the bare
 * geometry interface are checked too.
 */
#include "mesh/FaceBuilder.h"

#include "RecordingMesh.h"
#include "mesh/PackedObjDB.h"
#include "mesh/PolygonBuilder.h"

#include "geometry2d/Shape2DB.h"

#include <gtest/gtest.h>

namespace {

TEST(FaceBuilder, EmitPassesTheElementAsCollected) {
    RecordingMesh mesh;
    FaceBuilder builder(&mesh, kMeshPolygon);
    EXPECT_EQ(builder.Emit(), 0);  // right after construction: all lists empty
    builder.Reset();
    builder.SetPart(4);
    for (int32_t i : {3, 1, 2}) builder.AddVertexIndex(i);
    for (int32_t i : {7, 8, 9}) builder.AddNormalIndex(i);
    EXPECT_EQ(builder.Emit(), 1);
    // Emitting does not clear the collected lists, so a caller that wants a new element has to
    // call Reset first.
    EXPECT_EQ(builder.Emit(), 2);  // emitting again adds the same element again

    ASSERT_EQ(mesh.faces.size(), 3u);
    const RecordingMesh::Face& empty = mesh.faces[0];
    // Without SetPart the part is -1.
    EXPECT_EQ(empty.part, -1);
    EXPECT_EQ(empty.extra, -1);
    EXPECT_TRUE(empty.vertices.empty());
    for (size_t f : {1u, 2u}) {
        SCOPED_TRACE(f);
        const RecordingMesh::Face& face = mesh.faces[f];
        EXPECT_EQ(face.kind, kMeshPolygon);
        EXPECT_EQ(face.part, 4);
        EXPECT_EQ(face.vertices, (std::vector<int32_t>{3, 1, 2}));
        EXPECT_TRUE(face.texCoords.empty());
        EXPECT_EQ(face.normals, (std::vector<int32_t>{7, 8, 9}));
        EXPECT_EQ(face.extra, -1);
    }
}

TEST(FaceBuilder, ResetKeepsTheKind) {
    RecordingMesh mesh;
    FaceBuilder builder(nullptr, kMeshPolygon);
    EXPECT_EQ(builder.Emit(), -1);  // no target
    builder.InitAsLine(&mesh);
    // Round r adds the line (r, r + 1). If Reset left old indices in place, the third line would
    // hold six indices instead of just 2 and 3.
    for (int round = 0; round < 3; ++round) {
        builder.Reset();
        builder.AddVertexIndex(round);
        builder.AddVertexIndex(round + 1);
        builder.Emit();
    }
    // The new kind is set before Reset, so the point recorded last proves that Reset keeps it.
    builder.SetKind(kMeshPoint);
    builder.Reset();
    builder.AddVertexIndex(0);
    builder.Emit();
    ASSERT_EQ(mesh.faces.size(), 4u);
    EXPECT_EQ(mesh.faces[2].kind, kMeshLine);
    EXPECT_EQ(mesh.faces[2].vertices, (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(mesh.faces[3].kind, kMeshPoint);
}

// The packed mesh decides what an element is worth: an empty or bad one is refused.
TEST(FaceBuilder, PackedTargetRefusesBadElements) {
    PackedObjDB mesh;
    for (int i = 0; i < 3; ++i) mesh.AddVertex(Point3{double(i), 0, 0});
    FaceBuilder builder(&mesh, kMeshPolygon);
    EXPECT_EQ(builder.Emit(), -1);
    // Only vertices 0 to 2 exist, so a single index of 3 is enough to have the whole element
    // refused.
    for (int32_t i : {0, 1, 3}) builder.AddVertexIndex(i);
    EXPECT_EQ(builder.Emit(), -1);
    // Needed because a refused element stays collected; otherwise the good indices would be
    // appended to 0, 1, 3.
    builder.Reset();
    for (int32_t i : {0, 1, 2}) builder.AddVertexIndex(i);
    // Index 0 shows that the two refused attempts left no face behind.
    EXPECT_EQ(builder.Emit(), 0);
    EXPECT_EQ(mesh.FaceCount(), 1);
}

TEST(FaceBuilder, InterfaceDefaultsAnswerAsAnEmptyMesh) {
    // Overrides nothing, so the calls below reach the defaults of the interface.
    struct Bare : GeometryInterface {};
    Bare bare;
    const int32_t v[1] = {0};
    EXPECT_EQ(bare.AddVertex(Point3{1, 2, 3}), -1);
    EXPECT_EQ(bare.AddFace(0, 0, 1, v, 0, nullptr, 0, nullptr, -1), -1);
    EXPECT_EQ(bare.VertexCount() + bare.FaceCount() + bare.NormalCount() + bare.TexCoordCount(), 0);
    EXPECT_EQ(bare.Vertex(5).x, 0.0);
    // The outputs start at 9 so that the checks can tell a written value from an untouched one.
    // One buffer entry is enough because the reported counts are 0.
    int32_t kind = 9, part = 9, n = 9, nt = 9, nn = 9, buffer[1];
    bare.GetFace(0, kind, part, n, buffer, nt, buffer, nn, buffer);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(part, -1);
    EXPECT_EQ(n + nt + nn, 0);
}

TEST(PolygonBuilder, EmitsIntoA2DStore) {
    Shape2DB store;
    for (int i = 0; i < 3; ++i) store.AddVertex(Point2{double(i), 0});
    PolygonBuilder builder = PolygonBuilder::Kind1(&store);
    builder.SetPart(2);
    for (int32_t i : {2, 0, 1}) builder.AddVertexIndex(i);
    EXPECT_EQ(builder.Emit(), 0);
    // Reset also drops the part, which is why the second polygon reads back as part -1 although
    // the first was given part 2.
    builder.Reset();
    builder.AddVertexIndex(1);
    EXPECT_EQ(builder.Emit(), 1);
    int32_t kind = 0, part = 0;
    IntArray v, t, n;
    store.GetPolygon(0, kind, part, v, t, n);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(part, 2);
    ASSERT_EQ(v.Count(), 3);
    EXPECT_EQ(v[0], 2);
    store.GetPolygon(1, kind, part, v, t, n);
    EXPECT_EQ(part, -1);
}

}  // namespace
