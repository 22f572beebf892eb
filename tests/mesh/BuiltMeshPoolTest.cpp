#include "mesh/BuiltMeshPool.h"

#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A finished quad standing at x: what a letter's mesh looks like once built, with one
// mapped list and a normal map. Letters of one glyph differ only in where they stand.
PackedObjDB FinishedQuad(float x) {
    PackedObjDB mesh;
    const Float3 corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.partTexCoords.Resize(1);
    for (int i = 0; i < 4; ++i) {
        const Float3& c = corners[i];
        mesh.AddPackedVertex(Float3{c.x + x, c.y, c.z}, Float2{c.x, c.y}, Float3{0, 0, 1});
        mesh.partTexCoords[0].Append(Float3{c.x, c.y, 0});
        mesh.normalSource.Append(i);
    }
    const int32_t quad[] = {0, 1, 2, 3};
    mesh.AddFaceDirect(kMeshPolygon, 0, 4, quad, -1);
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    return mesh;
}

bool OwnsItsLists(const PackedObjDB& mesh) {
    return !mesh.indices.BorrowsStorage() && !mesh.faces.BorrowsStorage() && !mesh.normalSource.BorrowsStorage() &&
           !mesh.partTexCoords.BorrowsStorage();
}

// Two letters of one glyph hold one set of lists; each keeps its own vertices, reads
// its lists as built, and outlives the other's letting go of them. A copy owns its lists.
TEST(BuiltMeshPool, MeshesAlikeBorrowOneSetOfListsAndKeepTheirVertices) {
    const size_t liveBefore = BuiltMeshPool::LiveCount();
    auto first = std::make_unique<PackedObjDB>(FinishedQuad(0));
    PackedObjDB second = FinishedQuad(100);
    const PackedObjDB expected = FinishedQuad(100);
    BuiltMeshPool::Handle firstHandle = BuiltMeshPool::ShareLists(*first);
    BuiltMeshPool::Handle secondHandle = BuiltMeshPool::ShareLists(second);
    ASSERT_NE(firstHandle, nullptr);
    EXPECT_EQ(secondHandle, firstHandle);
    EXPECT_EQ(BuiltMeshPool::LiveCount(), liveBefore + 1);
    EXPECT_EQ(second.indices.Data(), first->indices.Data());
    EXPECT_EQ(second.faces.Data(), first->faces.Data());
    EXPECT_EQ(second.partTexCoords.Data(), first->partTexCoords.Data());
    EXPECT_NE(second.vertices.Data(), first->vertices.Data());
    EXPECT_EQ(second.vertices[0].px, 100.0f);
    EXPECT_EQ(first->vertices[0].px, 0.0f);

    const PackedObjDB copy(second);
    EXPECT_TRUE(OwnsItsLists(copy));

    // The first letter goes; the second still reads every list (the sanitizer watches).
    BuiltMeshPool::ReturnLists(*first);
    EXPECT_TRUE(OwnsItsLists(*first));
    first.reset();
    firstHandle.reset();
    for (const PackedObjDB* mesh : {static_cast<const PackedObjDB*>(&second), &copy}) {
        ASSERT_EQ(mesh->FaceCount(), 1);
        EXPECT_EQ(mesh->faces[0].count, 4);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(mesh->indices[i], expected.indices[i]);
            EXPECT_EQ(mesh->normalSource[i], expected.normalSource[i]);
            EXPECT_EQ(mesh->partTexCoords[0][i].x, expected.partTexCoords[0][i].x);
            EXPECT_EQ(mesh->partTexCoords[0][i].y, expected.partTexCoords[0][i].y);
        }
    }

    BuiltMeshPool::ReturnLists(second);
    secondHandle.reset();
    EXPECT_EQ(BuiltMeshPool::LiveCount(), liveBefore);
    EXPECT_EQ(second.FaceCount(), 0) << "a mesh that gave its lists back has none";
}

// Anything the pool compares that differs keeps meshes apart; meshes the pool cannot
// hold stay as they are.
TEST(BuiltMeshPool, MeshesThatDifferOrAreUnfinishedKeepTheirOwnLists) {
    struct Case {
        const char* name;
        std::function<void(PackedObjDB&)> change;
        bool shareable;
    };
    const Case cases[] = {
        {"another part", [](PackedObjDB& m) { m.faces[0].part = 1; }, true},
        {"another extra", [](PackedObjDB& m) { m.faces[0].extra = 5; }, true},
        {"corners in another order", [](PackedObjDB& m) { std::swap(m.indices[1], m.indices[3]); }, true},
        {"another mapped coordinate", [](PackedObjDB& m) { m.partTexCoords[0][2].x = 0.5f; }, true},
        {"a second mapped list", [](PackedObjDB& m) { m.partTexCoords.Resize(2); }, true},
        {"another normal map", [](PackedObjDB& m) { m.normalSource[3] = 0; }, true},
        {"a write side", [](PackedObjDB& m) { m.AddVertex(Point3{0, 0, 0}); }, false},
        {"no vertices", [](PackedObjDB& m) { m.vertices.Resize(0); }, false},
        {"triangle records", [](PackedObjDB& m) { m.faces[0].triangleList.Resize(1); }, false},
    };
    PackedObjDB reference = FinishedQuad(0);
    BuiltMeshPool::Handle referenceHandle = BuiltMeshPool::ShareLists(reference);
    ASSERT_NE(referenceHandle, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh = FinishedQuad(0);
        c.change(mesh);
        const PackedObjDB before(mesh);
        BuiltMeshPool::Handle handle = BuiltMeshPool::ShareLists(mesh);
        EXPECT_EQ(handle != nullptr, c.shareable);
        EXPECT_NE(handle, referenceHandle);
        EXPECT_NE(mesh.indices.Data(), reference.indices.Data());
        EXPECT_EQ(mesh.FaceCount(), before.FaceCount());
        EXPECT_EQ(mesh.indices.Count(), before.indices.Count());
        EXPECT_EQ(mesh.partTexCoords.Count(), before.partTexCoords.Count());
        if (handle == nullptr) EXPECT_TRUE(OwnsItsLists(mesh));
        BuiltMeshPool::ReturnLists(mesh);
    }
    BuiltMeshPool::ReturnLists(reference);
}

}  // namespace
