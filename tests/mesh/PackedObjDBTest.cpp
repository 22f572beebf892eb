/*
 * Checks a mesh that keeps its source positions, normals and texture coordinates apart from the
 * packed vertices its faces index. AddFace takes source indices and makes one packed vertex per
 * distinct triple of position, texture and normal index, so the tests fill the sources first, add
 * faces, and then compare counts, values and flags. The weld arrays belong to the lookup that
 * finds an existing triple, and their size is checked to see that refused input left them alone.
 * Copying, Assign and Clear are told apart by which of these two sides they carry over or empty.
 */
#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One face corner given as source indices. An attribute of -1 means that this corner has none,
// which is not the same as passing no list for the whole face: a list of -1 entries still counts
// as a list.
struct Corner {
    int32_t position;
    int32_t texCoord;  // -1: not passed
    int32_t normal;    // -1: not passed
};

/// A mesh with `positions` source positions on the x axis, three normals and three
/// texture coordinates.
PackedObjDB MakeSources(int positions) {
    PackedObjDB mesh;
    for (int i = 0; i < positions; ++i) mesh.AddVertex(Point3{double(i), 0.0, 0.0});
    // Normal i has z = i + 1, so none of them is zero and a packed normal with z = 0 can only mean
    // that no normal was used.
    for (int i = 0; i < 3; ++i) mesh.AddNormal(Point3{0.0, 0.0, double(i + 1)});
    // The third component is 9 so that a test can see it is not carried over: packed texture
    // coordinates read back with z = 0.
    for (int i = 0; i < 3; ++i) mesh.AddTexCoord(Point3{0.25 * (i + 1), 0.5, 9.0});
    return mesh;
}

// Splits the corners into the three parallel lists that AddFace takes. A list that is switched off
// is passed with length 0 but with its pointer still set, so the length decides whether the
// attribute is present. Part 3 and extra 7 are fixed values that the read-back tests expect.
int32_t AddCorners(PackedObjDB& mesh, const std::vector<Corner>& corners, bool withTex, bool withNormals) {
    std::vector<int32_t> v, t, n;
    for (const Corner& c : corners) {
        v.push_back(c.position);
        t.push_back(c.texCoord);
        n.push_back(c.normal);
    }
    const int32_t count = int32_t(corners.size());
    return mesh.AddFace(kMeshPolygon, 3, count, v.data(), withTex ? count : 0, t.data(),
                        withNormals ? count : 0, n.data(), 7);
}

// GetFace is not told how large the buffers are, so they need room for kMaxFaceCorners entries.
// The result is then cut to the count it reports, which is 0 for a face over the limit.
std::vector<int32_t> FaceCorners(const PackedObjDB& mesh, int32_t face) {
    std::vector<int32_t> v(kMaxFaceCorners), t(kMaxFaceCorners), n(kMaxFaceCorners);
    int32_t kind = 0, part = 0, nv = 0, nt = 0, nn = 0;
    mesh.GetFace(face, kind, part, nv, v.data(), nt, t.data(), nn, n.data());
    v.resize(size_t(nv));
    return v;
}

TEST(PackedObjDB, DefaultIsEmpty) {
    const PackedObjDB mesh;
    EXPECT_EQ(mesh.VertexCount(), 0);
    EXPECT_EQ(mesh.TexCoordCount(), 0);
    EXPECT_EQ(mesh.NormalCount(), 0);
    EXPECT_EQ(mesh.FaceCount(), 0);
    // Minimum and maximum per axis start inverted, so the first point taken into the box replaces
    // both.
    const double empty[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh.bounds[k], empty[k]);
    EXPECT_EQ(mesh.flags, 0u);
}

// Corners share a packed vertex exactly when position, texture and normal indices agree.
TEST(PackedObjDB, PackingByIndexTriples) {
    struct Case {
        const char* name;
        std::vector<std::vector<Corner>> faces;
        int expectedVertices;
        uint32_t expectedFlags;
    };
    // In the second row (0, 1, 0) differs from (0, 0, 0) only in its texture index and adds a
    // fourth vertex. In the third row position 0 gets three triples, and positions 1 and 2 one
    // each, which makes 3 + 2 = 5. The last face there uses just the three triples of position 0,
    // so each must be found along the chain and nothing added. Both lists are given in every row,
    // hence flags 3.
    const Case cases[] = {
        {"same triples share", {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{2, 0, 0}, {1, 0, 0}, {3, 0, 0}}}, 4, 3u},
        {"other texture index splits",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}}},
         4,
         3u},
        {"third pair makes a chain of two",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
          {{0, 1, 0}, {1, 0, 0}, {2, 0, 0}},
          {{0, 2, 1}, {1, 0, 0}, {2, 0, 0}},
          {{0, 1, 0}, {0, 2, 1}, {0, 0, 0}}},
         5,
         3u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vertices and flags accumulate in a mesh, so each row needs a new one.
        PackedObjDB mesh = MakeSources(4);
        for (const auto& face : c.faces) EXPECT_GE(AddCorners(mesh, face, true, true), 0);
        EXPECT_EQ(mesh.VertexCount(), c.expectedVertices);
        EXPECT_EQ(mesh.flags, c.expectedFlags);
    }
}

TEST(PackedObjDB, PackedValuesComeFromTheSourceLists) {
    PackedObjDB mesh = MakeSources(4);
    // The first corner takes texture 2, whose x is 0.25 * 3 = 0.75, and normal 1, whose z is 2.
    // Texture index 7 is past the three entries and is still accepted, unlike a normal index past
    // its list, which refuses the face.
    ASSERT_EQ(AddCorners(mesh, {{1, 2, 1}, {2, -1, -1}, {3, 7, 0}}, true, true), 0);
    ASSERT_EQ(mesh.VertexCount(), 3);
    EXPECT_EQ(mesh.Vertex(0).x, 1.0);
    EXPECT_EQ(mesh.Normal(0).z, 2.0);
    EXPECT_EQ(mesh.TexCoord(0).x, 0.75);
    EXPECT_EQ(mesh.TexCoord(0).y, 0.5);
    EXPECT_EQ(mesh.TexCoord(0).z, 0.0);
    // Index -1 and an index past the texture list both give zeros.
    EXPECT_EQ(mesh.Normal(1).z, 0.0);
    EXPECT_EQ(mesh.TexCoord(1).x, 0.0);
    EXPECT_EQ(mesh.TexCoord(2).x, 0.0);
    EXPECT_EQ(mesh.TexCoordCount(), 3);
    EXPECT_EQ(mesh.NormalCount(), 3);
}

TEST(PackedObjDB, FacesWithoutListsLeaveFlagsClear) {
    PackedObjDB mesh = MakeSources(4);
    ASSERT_EQ(AddCorners(mesh, {{0, -1, -1}, {1, -1, -1}, {2, -1, -1}}, false, false), 0);
    EXPECT_EQ(mesh.flags, 0u);
    // The mesh does have three source normals and texture coordinates, but these counts describe
    // the packed side and stay 0 while the flags are clear.
    EXPECT_EQ(mesh.TexCoordCount(), 0);
    EXPECT_EQ(mesh.NormalCount(), 0);
    // nt and nn start at 9, so the zeros expected below must have been written by GetFace.
    int32_t v[3], t[3], n[3], kind = 0, part = 0, nv = 0, nt = 9, nn = 9, extra = 0;
    mesh.GetFace(0, kind, part, nv, v, nt, t, nn, n, &extra);
    EXPECT_EQ(kind, kMeshPolygon);
    EXPECT_EQ(part, 3);
    EXPECT_EQ(extra, 7);
    EXPECT_EQ(nv, 3);
    EXPECT_EQ(nt, 0);
    EXPECT_EQ(nn, 0);
    const int32_t *rv = nullptr, *rt = nullptr, *rn = nullptr;
    // A packed vertex holds position, texture coordinate and normal together, so one index list
    // serves for them. GetFaceRefs therefore returns the same pointer for vertices and texture,
    // with counts of 3, even where GetFace reports none.
    mesh.GetFaceRefs(0, kind, part, nv, rv, nt, rt, nn, rn);
    EXPECT_EQ(nt, 3);
    EXPECT_EQ(nn, 3);
    EXPECT_EQ(rv, rt);
    EXPECT_EQ(rv[2], 2);
}

// Elements longer than the readers' limit are stored but read back with no corners.
TEST(PackedObjDB, CornerLimitOfGetFace) {
    const struct {
        int corners;
        int expected;
    } cases[] = {{4096, 4096}, {4097, 0}, {5000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        PackedObjDB mesh = MakeSources(c.corners);
        std::vector<int32_t> v(size_t(c.corners));
        for (int i = 0; i < c.corners; ++i) v[size_t(i)] = i;
        ASSERT_EQ(mesh.AddFace(kMeshPolygon, 0, c.corners, v.data(), 0, nullptr, 0, nullptr, -1), 0);
        EXPECT_EQ(mesh.faces[0].count, c.corners);
        const std::vector<int32_t> corners = FaceCorners(mesh, 0);
        EXPECT_EQ(int(corners.size()), c.expected);
        // A face over the limit gives an empty vector, on which back() would be undefined.
        if (!corners.empty()) {
            EXPECT_EQ(corners.back(), c.corners - 1);
        }
        // The limit applies to the pointer version here as well, unlike in ObjDB: 4097 stored
        // corners are reported as 0.
        const int32_t *rv = nullptr, *rt = nullptr, *rn = nullptr;
        int32_t kind = 0, part = 0, nv = 0, nt = 0, nn = 0;
        mesh.GetFaceRefs(0, kind, part, nv, rv, nt, rt, nn, rn);
        EXPECT_EQ(nv, c.expected);
    }
}

// Indices come from files: a bad element is refused whole and changes nothing.
TEST(PackedObjDB, BadFacesAreRefused) {
    const int32_t good[3] = {0, 1, 2};
    const int32_t minusOne[3] = {0, -1, 2};
    const int32_t atCount[3] = {0, 1, 4};
    const int32_t huge[3] = {0, 1, 1000000000};
    // With three normals, index 3 is the first one outside. Among negative values -1 alone is
    // accepted, as the mark for no attribute, so -2 and -5 must be refused.
    const int32_t badNormal[3] = {0, 3, 0};
    const int32_t negativeNormal[3] = {0, -2, 0};
    const int32_t badTex[3] = {0, -5, 0};
    // Every entry is 0 and thus a valid position, so the length alone must cause the refusal.
    std::vector<int32_t> tooMany(70000, 0);
    struct Case {
        const char* name;
        int32_t n;
        const int32_t* v;
        int32_t nt;
        const int32_t* t;
        int32_t nn;
        const int32_t* m;
    };
    // An attribute list must have length 0 or exactly the corner count. Two texture indices for
    // three corners refuse the whole face, where ObjDB would keep the face and drop the list.
    const Case cases[] = {
        {"no corners", 0, good, 0, nullptr, 0, nullptr},
        {"negative count", -3, good, 0, nullptr, 0, nullptr},
        {"missing vertex list", 3, nullptr, 0, nullptr, 0, nullptr},
        {"missing normal list", 3, good, 0, nullptr, 3, nullptr},
        {"short texture list", 3, good, 2, good, 0, nullptr},
        {"short normal list", 3, good, 0, nullptr, 1, good},
        {"negative position", 3, minusOne, 0, nullptr, 0, nullptr},
        {"position at count", 3, atCount, 0, nullptr, 0, nullptr},
        {"huge position", 3, huge, 0, nullptr, 0, nullptr},
        {"normal at count", 3, good, 0, nullptr, 3, badNormal},
        {"normal below -1", 3, good, 0, nullptr, 3, negativeNormal},
        {"texture below -1", 3, good, 3, badTex, 0, nullptr},
        {"more corners than the count holds", 70000, tooMany.data(), 0, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh = MakeSources(4);
        // A good face goes in first so that leftovers become visible. In {0, 1, 4} the first two
        // corners are valid, yet the counts must still be those of the good face afterwards.
        ASSERT_EQ(mesh.AddFace(kMeshPolygon, 0, 3, good, 0, nullptr, 0, nullptr, -1), 0);
        EXPECT_EQ(mesh.AddFace(kMeshPolygon, 0, c.n, c.v, c.nt, c.t, c.nn, c.m, -1), -1);
        EXPECT_EQ(mesh.FaceCount(), 1);
        EXPECT_EQ(mesh.VertexCount(), 3);
        EXPECT_EQ(mesh.indices.Count(), 3);
        // There is one entry per source position. An index such as 1000000000 must be refused
        // before it can make this array grow.
        EXPECT_EQ(mesh.weldHeads.Count(), 4);
    }
}

// Lines and points are elements of one and two corners.
TEST(PackedObjDB, PackVertexRefusesIndicesOutsideTheSources) {
    PackedObjDB mesh = MakeSources(4);
    EXPECT_EQ(mesh.PackVertex(4, -1, -1), -1);
    EXPECT_EQ(mesh.PackVertex(2000000000, -1, -1), -1);
    // Positions run from 0 to 3 and normals from 0 to 2, so this normal is just outside.
    EXPECT_EQ(mesh.PackVertex(0, -1, 3), -1);
    EXPECT_EQ(mesh.weldHeads.Count(), 4);
    // The refused calls added nothing, so the first accepted triple, made from the last position
    // and the last normal, becomes vertex 0.
    EXPECT_EQ(mesh.PackVertex(3, -1, 2), 0);
}

TEST(PackedObjDB, ShortElementsAreKept) {
    PackedObjDB mesh = MakeSources(4);
    // Both elements read from the start of this list: the point uses position 1, the line
    // positions 1 and 3. They share the vertex of position 1, so two vertices are enough.
    const int32_t v[2] = {1, 3};
    EXPECT_EQ(mesh.AddFace(kMeshPoint, -1, 1, v, 0, nullptr, 0, nullptr, -1), 0);
    EXPECT_EQ(mesh.AddFace(kMeshLine, -1, 2, v, 0, nullptr, 0, nullptr, -1), 1);
    EXPECT_EQ(mesh.VertexCount(), 2);
    int32_t out[4], kind = 0, part = 0, n = 0, nt = 0, nn = 0;
    mesh.GetFace(1, kind, part, n, out, nt, out, nn, out);
    EXPECT_EQ(kind, kMeshLine);
    EXPECT_EQ(part, -1);
    EXPECT_EQ(n, 2);
    // Index 2 is past the two faces. The outputs are reset to kind -1 and no corners instead of
    // keeping the line's values from the call above.
    mesh.GetFace(2, kind, part, n, out, nt, out, nn, out);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(n, 0);
}

/// A mesh with everything filled: packed side, caches, triangle lists.
PackedObjDB MakeFullMesh() {
    PackedObjDB mesh = MakeSources(4);
    // The two faces have the triples (0, 0, 0) and (2, 2, 2) in common, so six corners give four
    // packed vertices.
    AddCorners(mesh, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true, true);
    AddCorners(mesh, {{0, 0, 0}, {2, 2, 2}, {3, 1, 0}}, true, true);
    RayTriangle triangle{};
    triangle.v0 = 1;
    triangle.face = 1;
    // 2.5 is a marker that the comparison looks for, so a triangle list copied without its
    // contents would be noticed.
    triangle.data[3] = 2.5f;
    mesh.faces[1].triangleList.Append(triangle);
    mesh.faces[1].sliceFlag = 1;
    mesh.triangles.Append(triangle);
    Float3Array mapped(4);
    for (int i = 0; i < mesh.VertexCount(); ++i) mapped.Append(Float3{float(i), 0.5f, 0.0f});
    mesh.partTexCoords.Append(mapped);
    // The world arrays stay empty until a world value is set, so this call gives the copy tests
    // something to compare there.
    mesh.SetWorldPosition(2, Point3{5.0, 6.0, 7.0});
    mesh.normalSource.Append(3);
    // The address is just a value to compare. The tests never follow it, and it need not point at
    // the mesh once this function has returned.
    mesh.auxPointers.Append(&mesh);
    // The smallest x of the points is 0, so -4 cannot come from them: a copy that recomputed its
    // box would differ.
    mesh.bounds[0] = -4.0;
    return mesh;
}

// Compares what both copying and Assign carry over. The source lists and weld arrays are left out
// because Assign does not take them. The ASSERT on a count keeps the loop after it from reading
// past a shorter array; it leaves only this function, and the calling test goes on.
void ExpectSamePackedSide(const PackedObjDB& a, const PackedObjDB& b) {
    ASSERT_EQ(a.VertexCount(), b.VertexCount());
    for (int i = 0; i < a.VertexCount(); ++i) EXPECT_TRUE(PackedVertexEquals(a.vertices[i], b.vertices[i]));
    EXPECT_TRUE(a.indices.Equals(b.indices));
    ASSERT_EQ(a.FaceCount(), b.FaceCount());
    for (int f = 0; f < a.FaceCount(); ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(a.faces[f].kind, b.faces[f].kind);
        EXPECT_EQ(a.faces[f].count, b.faces[f].count);
        EXPECT_EQ(a.faces[f].first, b.faces[f].first);
        EXPECT_EQ(a.faces[f].part, b.faces[f].part);
        EXPECT_EQ(a.faces[f].basePart, b.faces[f].basePart);
        EXPECT_EQ(a.faces[f].extra, b.faces[f].extra);
        EXPECT_EQ(a.faces[f].sliceFlag, b.faces[f].sliceFlag);
        ASSERT_EQ(a.faces[f].triangleList.Count(), b.faces[f].triangleList.Count());
        for (int t = 0; t < a.faces[f].triangleList.Count(); ++t)
            EXPECT_EQ(a.faces[f].triangleList[t].data[3], b.faces[f].triangleList[t].data[3]);
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a.bounds[k], b.bounds[k]);
    EXPECT_EQ(a.flags, b.flags);
    ASSERT_EQ(a.partTexCoords.Count(), b.partTexCoords.Count());
    for (int p = 0; p < a.partTexCoords.Count(); ++p) {
        ASSERT_EQ(a.partTexCoords[p].Count(), b.partTexCoords[p].Count());
        for (int i = 0; i < a.partTexCoords[p].Count(); ++i)
            EXPECT_EQ(a.partTexCoords[p][i].x, b.partTexCoords[p][i].x);
    }
    ASSERT_EQ(a.worldVertices.Count(), b.worldVertices.Count());
    for (int i = 0; i < a.worldVertices.Count(); ++i)
        EXPECT_TRUE(PackedVertexEquals(a.worldVertices[i], b.worldVertices[i]));
    EXPECT_TRUE(a.worldVertexValid.Equals(b.worldVertexValid));
    EXPECT_TRUE(a.auxPointers.Equals(b.auxPointers));
    EXPECT_EQ(a.triangles.Count(), b.triangles.Count());
    EXPECT_TRUE(a.normalSource.Equals(b.normalSource));
}

TEST(PackedObjDB, CopyEqualsSourceAndIsIndependent) {
    // The source lives on the heap so that it can be destroyed while its copies are still in use.
    auto source = std::make_unique<PackedObjDB>(MakeFullMesh());
    const PackedObjDB copy(*source);
    ExpectSamePackedSide(copy, *source);
    EXPECT_EQ(copy.sourcePositions.Count(), 4);
    EXPECT_EQ(copy.weldHeads.Count(), 4);
    EXPECT_EQ(copy.weldLinks.Count(), source->weldLinks.Count());

    // A second copy records the state before the edits. The source is then changed inside its
    // nested arrays and destroyed, so storage shared with it would be altered or freed underneath
    // the copy.
    const PackedObjDB reference(*source);
    source->faces[1].triangleList[0].data[3] = -1.0f;
    source->partTexCoords[0][0].x = 42.0f;
    source->vertices[0].px = 42.0f;
    source.reset();
    ExpectSamePackedSide(copy, reference);
}

TEST(PackedObjDB, CopyOfEmptyMeshAllocatesNothing) {
    PackedObjDB source;
    // The argument is the growth step and not a size, so the array is still empty. The copy takes
    // over the step of 7 without allocating storage.
    source.vertices = PackedVertexArray(7);
    const PackedObjDB copy(source);
    EXPECT_EQ(copy.vertices.Data(), nullptr);
    EXPECT_EQ(copy.vertices.GrowStep(), 7);
}

TEST(PackedObjDB, AssignCopiesOnlyThePackedSide) {
    const PackedObjDB source = MakeFullMesh();
    PackedObjDB target = MakeSources(2);
    target.Assign(source);
    ExpectSamePackedSide(target, source);
    EXPECT_EQ(target.sourcePositions.Count(), 2);
    // Further packing refers to the target's own sources.
    const int32_t v[3] = {0, 1, 1};
    EXPECT_GE(target.AddFace(kMeshPolygon, 0, 3, v, 0, nullptr, 0, nullptr, -1), 0);
    // Position 3 exists among the four sources of the assigned mesh but not among the target's own
    // two, so the face is refused.
    const int32_t beyond[3] = {0, 1, 3};
    EXPECT_EQ(target.AddFace(kMeshPolygon, 0, 3, beyond, 0, nullptr, 0, nullptr, -1), -1);

    // Assigning a mesh to itself must not empty it first. The expected count is the two assigned
    // faces plus the one added above.
    target.Assign(target);
    EXPECT_EQ(target.FaceCount(), source.FaceCount() + 1);

    PackedObjDBArray array;
    array.Append(source);
    // Making room for 50 elements can move the stored mesh, and its nested arrays have to survive
    // that.
    array.Reserve(50);
    ExpectSamePackedSide(array[0], source);
    // An array element holds the packed side only, so new sources would have to be added before
    // more faces could be packed from it.
    EXPECT_EQ(array[0].sourcePositions.Count(), 0);
}

// Besides the flags, partTexCoords and auxPointers keep their single entries. The source positions
// are gone too, so they must be added again before another face can be packed.
TEST(PackedObjDB, ClearKeepsFlagsAndEmptiesTheRest) {
    PackedObjDB mesh = MakeFullMesh();
    mesh.Clear();
    EXPECT_EQ(mesh.flags, 3u);
    EXPECT_EQ(mesh.VertexCount(), 0);
    EXPECT_EQ(mesh.TexCoordCount(), 0);
    EXPECT_EQ(mesh.FaceCount(), 0);
    EXPECT_EQ(mesh.SourceVertexCount(), 0);
    EXPECT_EQ(mesh.weldHeads.Count(), 0);
    EXPECT_EQ(mesh.partTexCoords.Count(), 1);
    EXPECT_EQ(mesh.auxPointers.Count(), 1);
    EXPECT_EQ(mesh.bounds[0], 1e20);
    EXPECT_EQ(mesh.bounds[1], -1e20);
}

TEST(PackedObjDB, PackLooseVertices) {
    PackedObjDB mesh = MakeSources(3);
    mesh.PackLooseVertices();
    ASSERT_EQ(mesh.VertexCount(), 3);
    EXPECT_EQ(mesh.Vertex(2).x, 2.0);
    EXPECT_EQ(mesh.FaceCount(), 0);
    // Every position already has a packed vertex after the first call, so repeating it adds none.
    mesh.PackLooseVertices();
    EXPECT_EQ(mesh.VertexCount(), 3);
}

}  // namespace
