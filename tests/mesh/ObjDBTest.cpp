/*
 * Checks a mesh that stores positions, texture coordinates and normals in separate lists, which
 * its faces refer to by index. The small builders return a ready mesh by value; the tests add
 * faces to it, read them back through GetFace, GetFaceRefs or FaceAt, or run a whole-mesh
 * operation such as smoothing, packing or cutting on a grid. Vertices have to be added before the
 * faces that use them, because AddFace checks indices against the current counts. Table-driven
 * tests name the current row with SCOPED_TRACE, so a failure inside a loop can be traced to its
 * case.
 */
#include "mesh/ObjDB.h"

#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Only the number of positions varies. There are three texture coordinates and three normals
// whatever it is, so attribute index 3 is the first one out of range. The y values repeat after
// seven positions: position 8 is (8, 1, 0).
ObjDB MakeMesh(int positions) {
    ObjDB mesh;
    for (int i = 0; i < positions; ++i) mesh.AddVertex(Point3{double(i), double(i % 7), 0.0});
    for (int i = 0; i < 3; ++i) mesh.AddTexCoord(Point3{double(i), 0.5, 0.25});
    for (int i = 0; i < 3; ++i) mesh.AddNormal(Point3{0, 0, 1});
    return mesh;
}

// Sets v[i] = i, so a list read back from the mesh can be checked against its own subscripts.
std::vector<int32_t> Iota(int n) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = i;
    return v;
}

// A texture or normal list whose length differs from the corner count is dropped, while the face
// itself is still added: 3 texture indices for 4 corners read back as nt = 0, and the 4 normals
// stay.
TEST(ObjDB, ListsAreKeptOnlyWhenComplete) {
    ObjDB mesh = MakeMesh(4);
    const int32_t v[4] = {0, 1, 2, 3}, t[4] = {0, 1, 2, 0}, n[4] = {2, 2, 1, 0};
    struct Case {
        const char* name;
        int32_t nt, nn;
        int32_t expectedNt, expectedNn;
    };
    const Case cases[] = {
        {"all lists", 4, 4, 4, 4}, {"short texture list", 3, 4, 0, 4}, {"no normals", 4, 0, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three rows add to one mesh, so the returned index differs per row and has to be used
        // for the read-back.
        const int32_t face = mesh.AddFace(kMeshPolygon, 5, 4, v, c.nt, t, c.nn, n, 11);
        ASSERT_GE(face, 0);
        int32_t kind = 0, part = 0, nv = 0, nt = 0, nn = 0, extra = 0;
        int32_t bv[4], bt[4], bn[4];
        mesh.GetFace(face, kind, part, nv, bv, nt, bt, nn, bn, &extra);
        EXPECT_EQ(part, 5);
        EXPECT_EQ(extra, 11);
        EXPECT_EQ(nv, 4);
        EXPECT_EQ(nt, c.expectedNt);
        EXPECT_EQ(nn, c.expectedNn);
        EXPECT_EQ(bv[3], 3);
        // bt and bn start uninitialised, so they are read only where the list was reported as
        // kept.
        if (nt == 4) {
            EXPECT_EQ(bt[1], 1);
        }
        if (nn == 4) {
            EXPECT_EQ(bn[0], 2);
        }
    }
}

// A refused face returns -1 and leaves the face count at 0, so one mesh can serve the whole table.
// Valid indices end at count - 1: with 4 positions index 4 is refused, and with 3 texture
// coordinates or normals index 3 is.
TEST(ObjDB, BadFacesAreRefused) {
    ObjDB mesh = MakeMesh(4);
    const int32_t good[3] = {0, 1, 2}, badVertex[3] = {0, 4, 2}, negative[3] = {0, -1, 2},
                  badList[3] = {0, 3, 1};
    struct Case {
        const char* name;
        int32_t n;
        const int32_t *v, *t, *m;
    };
    const Case cases[] = {
        {"no corners", 0, good, nullptr, nullptr},
        {"missing list", 3, nullptr, nullptr, nullptr},
        {"vertex at count", 3, badVertex, nullptr, nullptr},
        {"negative vertex", 3, negative, nullptr, nullptr},
        {"texture at count", 3, good, badList, nullptr},
        {"normal at count", 3, good, nullptr, badList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An attribute list is passed either as null with length 0 or with the full 3 entries. Its
        // bad index is therefore what causes the refusal, not a short length, which would merely
        // drop the list.
        EXPECT_EQ(mesh.AddFace(kMeshPolygon, 0, c.n, c.v, c.t ? 3 : 0, c.t, c.m ? 3 : 0, c.m, -1), -1);
        EXPECT_EQ(mesh.FaceCount(), 0);
    }
}

// Lists longer than a pool block are stored whole, before and after Clear (which shrinks
// the blocks), and GetFace's corner limit still applies.
TEST(ObjDB, LongListsAndCornerLimit) {
    struct Case {
        int corners;
        bool clearFirst;
        int expectedFromGetFace;
    };
    // The 1500 row runs with the smaller blocks that Clear leaves. 4097 is past what GetFace will
    // copy, so it reports 0 corners although the face was stored.
    const Case cases[] = {{2048, false, 2048}, {3000, false, 3000}, {1500, true, 1500}, {4097, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners);
        ObjDB mesh;
        if (c.clearFirst) mesh.Clear();
        for (int i = 0; i < c.corners; ++i) mesh.AddVertex(Point3{double(i), 0, 0});
        const std::vector<int32_t> v = Iota(c.corners);
        ASSERT_EQ(mesh.AddFace(kMeshPolygon, 0, 3, v.data(), 0, nullptr, 0, nullptr, -1), 0);
        // The long list goes in between two short ones, so a write outside its own storage could
        // show up when faces 0 and 2 are read at the end.
        ASSERT_EQ(mesh.AddFace(kMeshPolygon, 0, c.corners, v.data(), 0, nullptr, 0, nullptr, -1), 1);
        ASSERT_EQ(mesh.AddFace(kMeshPolygon, 0, 3, v.data(), 0, nullptr, 0, nullptr, -1), 2);
        std::vector<int32_t> buffer(kMaxFaceCorners), spare(kMaxFaceCorners);
        int32_t kind = 0, part = 0, nv = 0, nt = 0, nn = 0;
        mesh.GetFace(1, kind, part, nv, buffer.data(), nt, spare.data(), nn, spare.data());
        EXPECT_EQ(nv, c.expectedFromGetFace);
        const int32_t *rv = nullptr, *rt = nullptr, *rn = nullptr;
        // GetFaceRefs returns pointers instead of filling a buffer, and the corner limit does not
        // apply to it: 4097 corners come back in full. A list that was not given comes back as
        // null.
        mesh.GetFaceRefs(1, kind, part, nv, rv, nt, rt, nn, rn);
        ASSERT_EQ(nv, c.corners);
        for (int i = 0; i < c.corners; ++i) ASSERT_EQ(rv[i], i);
        EXPECT_EQ(rt, nullptr);
        mesh.GetFaceRefs(0, kind, part, nv, rv, nt, rt, nn, rn);
        EXPECT_EQ(rv[2], 2);
        mesh.GetFaceRefs(2, kind, part, nv, rv, nt, rt, nn, rn);
        EXPECT_EQ(rv[2], 2);
    }
}

// Sharing is seen through pointer differences. Lists in one block lie back to back, so face 681
// starts 681 * 3 = 2043 indices after face 0. Face 682 is in another block, where such a
// subtraction has no meaning, so only its contents are checked.
TEST(ObjDB, SmallListsShareBlocks) {
    ObjDB mesh = MakeMesh(3);
    const int32_t v[3] = {0, 1, 2};
    for (int i = 0; i < 682; ++i) mesh.AddFace(kMeshPolygon, 0, 3, v, 0, nullptr, 0, nullptr, -1);
    // 682 lists of 3 fill 2046 of 2048 indices; the next list starts a new block.
    mesh.AddFace(kMeshPolygon, 0, 3, v, 0, nullptr, 0, nullptr, -1);
    const ObjDBFace* a = mesh.FaceAt(0);
    const ObjDBFace* b = mesh.FaceAt(681);
    const ObjDBFace* c = mesh.FaceAt(682);
    EXPECT_EQ(b->vertexList - a->vertexList, 681 * 3);
    EXPECT_EQ(c->vertexList[2], 2);
    EXPECT_EQ(mesh.FaceAt(683), nullptr);
}

// Both ways of copying give the target its own index lists, which is why the vertexList pointers
// must differ from the source. They treat extra differently: the copy constructor resets it to -1,
// while Assign keeps the 9.
TEST(ObjDB, CopyAndAssign) {
    ObjDB source = MakeMesh(4);
    const int32_t v[3] = {0, 1, 3}, t[3] = {2, 1, 0};
    source.AddFace(kMeshLine, 2, 3, v, 3, t, 0, nullptr, 9);
    const ObjDB copy(source);
    ObjDB assigned;
    assigned.Assign(source);
    // The casts give both addresses one type, as copy is const and assigned is not; the
    // initializer list could not be deduced otherwise.
    for (const ObjDB* mesh : {static_cast<const ObjDB*>(&copy), static_cast<const ObjDB*>(&assigned)}) {
        ASSERT_EQ(mesh->FaceCount(), 1);
        EXPECT_EQ(mesh->VertexCount(), 4);
        const ObjDBFace* face = mesh->FaceAt(0);
        EXPECT_EQ(face->kind, kMeshLine);
        EXPECT_EQ(face->vertexList[2], 3);
        EXPECT_EQ(face->texList[0], 2);
        EXPECT_EQ(face->normalList, nullptr);
        EXPECT_NE(face->vertexList, source.FaceAt(0)->vertexList);
    }
    EXPECT_EQ(copy.FaceAt(0)->extra, -1);
    EXPECT_EQ(assigned.FaceAt(0)->extra, 9);
}

/// A unit cube of 8 shared positions and 6 quads, counter-clockwise from outside.
ObjDB MakeCube() {
    ObjDB mesh;
    // Bits 0, 1 and 2 of i select x, y and z, so corner 5 (binary 101) is at (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        mesh.AddVertex(Point3{(i & 1) ? 1.0 : 0.0, (i & 2) ? 1.0 : 0.0, (i & 4) ? 1.0 : 0.0});
    // The order is +x, -x, +y, -y, +z, -z. Tests depend on it: they use face 0 as the side x = 1
    // and face 4 as the top.
    const int32_t faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                 {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (const auto& face : faces) mesh.AddFace(kMeshPolygon, 0, 4, face, 0, nullptr, 0, nullptr, -1);
    return mesh;
}

TEST(ObjDB, FaceGeometry) {
    const ObjDB cube = MakeCube();
    const Point3 n = cube.FaceNormal(4);
    EXPECT_DOUBLE_EQ(n.z, 1.0);
    double box[6];
    cube.FaceBounds(0, box);
    // The box holds minimum and maximum per axis. Face 0 lies in the plane x = 1, so its x range
    // is 1 to 1 while y and z run from 0 to 1.
    const double expected[6] = {1, 1, 0, 1, 0, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], expected[k]);
    EXPECT_FALSE(cube.IsFaceCollinear(0, 1e-9));
    // For an index without a face the box is reset to the empty state, with the minimum at 1e20,
    // instead of keeping the values of the previous call.
    cube.FaceBounds(99, box);
    EXPECT_EQ(box[0], 1e20);
}

// Neighbouring cube faces meet at 90 degrees, so the two limits lie just on either side. Below it
// each face gets its own group, numbered like the face and written to extra. Above it the groups
// spread from neighbour to neighbour, so even opposite faces, 180 degrees apart, end up in group
// 0.
TEST(ObjDB, SmoothingGroupsOfACube) {
    ObjDB sharp = MakeCube();
    sharp.AssignSmoothingGroups(89.9);
    ObjDB smooth = MakeCube();
    smooth.AssignSmoothingGroups(90.1);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(sharp.FaceAt(f)->extra, f);
        EXPECT_EQ(smooth.FaceAt(f)->extra, 0);
    }
}

TEST(ObjDB, ToPackedWeldsSharpCube) {
    const ObjDB cube = MakeCube();
    PackedObjDB packed;
    cube.ToPacked(packed);
    // Each corner carries its face's plane normal, so no two faces share a vertex.
    EXPECT_EQ(packed.VertexCount(), 24);
    EXPECT_EQ(packed.FaceCount(), 6);
    EXPECT_EQ(packed.bounds[1], 1.0);
    // The lookup takes two steps: the face's first entry in the index pool, then the vertex which
    // that index names.
    EXPECT_EQ(packed.Normal(packed.indices[packed.faces[4].first]).z, 1.0f);
}

// A 2 x 1 rectangle on a grid of unit cells in x and y becomes two unit squares.
TEST(ObjDB, CopyOnGrid) {
    ObjDB source;
    for (const Point3& p : {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{2, 1, 0}, Point3{0, 1, 0}})
        source.AddVertex(p);
    const int32_t rectangle[4] = {0, 1, 2, 3};
    source.AddFace(kMeshPolygon, 3, 4, rectangle, 0, nullptr, 0, nullptr, 8);
    ObjDB target;
    // The cell size is 1 in x and y and 0 in z, so the cuts fall along x and y only.
    source.CopyOnGrid(target, Point3{1, 1, 0}, Point3{0, 0, 0});
    ASSERT_EQ(target.FaceCount(), 2);
    double area = 0.0;
    for (int32_t f = 0; f < 2; ++f) {
        const ObjDBFace* face = target.FaceAt(f);
        EXPECT_EQ(face->part, 3);
        // The part number passes to the pieces but extra does not: the source's 8 becomes -1.
        EXPECT_EQ(face->extra, -1);
        double box[6];
        target.FaceBounds(f, box);
        EXPECT_EQ(box[1] - box[0], 1.0);
        for (int32_t c = 0; c < face->count; ++c) {
            const Point3& p = target.positions[face->vertexList[c]];
            const Point3& q = target.positions[face->vertexList[(c + 1) % face->count]];
            // This is the shoelace formula, with the modulo closing the loop from the last corner
            // to the first. The sum is signed, so a total of +2 also shows that the pieces kept
            // the counter-clockwise winding.
            area += 0.5 * (p.x * q.y - q.x * p.y);
        }
    }
    EXPECT_DOUBLE_EQ(area, 2.0);
}

}  // namespace

// Two squares that meet at a right angle along the edge x = 0, z = 0: one in the plane
// z = 0 (normal +z), one in the plane x = 0 (normal +x). A corner on the shared edge joins
// the other face when the angle allows it (or smoothAll); other corners keep their face's.
TEST(ObjDBNormals, BuildNormalsJoinsFacesWithinTheAngle) {
    struct Case {
        const char* name;
        double angle;
        bool smoothAll;
        bool joined;
    };
    // The two normals are 90 degrees apart, so a limit of 100 joins them and 30 does not.
    // smoothAll overrides a limit of 1, and the 89.9 used for a negative angle falls just short of
    // 90.
    const Case cases[] = {
        {"within the angle", 100.0, false, true},
        {"beyond the angle", 30.0, false, false},
        {"smooth all", 1.0, true, true},
        {"negative angle is 89.9 degrees", -1.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjDB mesh;
        for (const Point3& p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 0}, Point3{0, 1, 0}, Point3{0, 1, 1},
                                Point3{0, 0, 1}})
            mesh.AddVertex(p);
        const int32_t floor[4] = {0, 1, 2, 3};
        const int32_t wall[4] = {0, 3, 4, 5};
        ASSERT_EQ(mesh.AddFace(0, 0, 4, floor, 0, nullptr, 0, nullptr, -1), 0);
        ASSERT_EQ(mesh.AddFace(0, 0, 4, wall, 0, nullptr, 0, nullptr, -1), 1);
        mesh.BuildNormals(c.angle, c.smoothAll);
        // The joined normal is the sum of +z and +x scaled to unit length: (1, 0, 1) / sqrt(2),
        // where 1 / sqrt(2) = sqrt(0.5).
        const double h = std::sqrt(0.5);
        const Point3 shared = c.joined ? Point3{h, 0, h} : Point3{0, 0, 1};
        // Floor corners 0 and 3 lie on the shared edge; corners 1 and 2 belong to the floor alone
        // and keep +z in every row.
        const Point3 expected[4] = {shared, Point3{0, 0, 1}, Point3{0, 0, 1}, shared};
        const ObjDBFace* face = mesh.FaceAt(0);
        ASSERT_NE(face, nullptr);
        ASSERT_NE(face->normalList, nullptr);
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const Point3 n = mesh.Normal(face->normalList[k]);
            EXPECT_NEAR(n.x, expected[k].x, 1e-9);
            EXPECT_NEAR(n.y, expected[k].y, 1e-9);
            EXPECT_NEAR(n.z, expected[k].z, 1e-9);
        }
        // Wall corner 2 is vertex 4 at (0, 1, 1), off the shared edge, so it keeps +x whether or
        // not the faces join.
        const Point3 wallCorner = mesh.Normal(mesh.FaceAt(1)->normalList[2]);
        EXPECT_NEAR(wallCorner.x, 1.0, 1e-9);
    }
}
