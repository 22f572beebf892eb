/*
 * Feeds short OBJ texts to ReadMeshText and inspects the faces it adds to an ObjDB, then reaches
 * the same kind of file through the "infileObj" line of an outline text. The texts go through a
 * temporary file because the reader takes a path. Bad content still has to give result 0 and leave
 * no face with a vertex index at or past the vertex count; a file that cannot be opened gives -1.
 */
#include "io/MeshText.h"

#include "geometry2d/InputProfile2.h"
#include "mesh/ObjDB.h"

#include "io/MeshIoTestSupport.h"
#include "support/SceneTextStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Leaves what the mesh already holds in place, so a test can fill it beforehand. The write is
// checked with EXPECT because ASSERT works only in functions returning void.
int ReadInto(ObjDB& mesh, const std::string& text) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("mesh.obj");
    EXPECT_TRUE(tolbtest::WriteWholeFile(path, text));
    return ReadMeshText(mesh, path.c_str());
}

}  // namespace

// Numbers count from the first item of the file, whatever the mesh held before.
TEST(ReadMeshText, IndicesCountFromTheFile) {
    ObjDB mesh;
    // Five vertices take indices 0 to 4, so the file's vertex 1 becomes 5 + 1 - 1 = 5 and its
    // vertex 3 becomes 7.
    for (int i = 0; i < 5; ++i) mesh.AddVertex({double(i), 0, 0});
    ASSERT_EQ(ReadInto(mesh, "v 10 0 0\nv 11 0 0\nv 12 0 0\ng a\nusemtl m\nf 1 2 3\np 2\nl 1 3\n"), 0);
    ASSERT_EQ(mesh.FaceCount(), 3);
    const ObjDBFace* face = mesh.FaceAt(0);
    EXPECT_EQ(face->kind, 0);
    // Neither the "g" nor the "usemtl" line gives the face a part number.
    EXPECT_EQ(face->part, -1);
    ASSERT_EQ(face->count, 3);
    EXPECT_EQ(face->vertexList[0], 5);
    EXPECT_EQ(face->vertexList[2], 7);
    // The elements keep the order of the file: the point (kind 2) comes before the line (kind 1).
    EXPECT_EQ(mesh.FaceAt(1)->kind, 2);
    EXPECT_EQ(mesh.FaceAt(2)->kind, 1);
    EXPECT_EQ(mesh.FaceAt(2)->vertexList[1], 7);
}

// With "1//1" the face gets a normal list but no texture list, and the normal (0, 0, 3) is stored
// with length 1.
TEST(ReadMeshText, CornerForms) {
    ObjDB mesh;
    ASSERT_EQ(ReadInto(mesh, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 3\nf 1//1 2//1 3//1\n"), 0);
    ASSERT_EQ(mesh.FaceCount(), 1);
    EXPECT_EQ(mesh.FaceAt(0)->texList, nullptr);
    ASSERT_NE(mesh.FaceAt(0)->normalList, nullptr);
    EXPECT_NEAR(mesh.Normal(0).z, 1.0, 1e-12);
}

// Corners naming no item of the file never reach the mesh.
TEST(ReadMeshText, BadCornersAreDropped) {
    // The first text has one vertex, so 0, 2 and 99999999999 name nothing, and the last does not
    // even fit in 32 bits. The second has no vertices; the third has a good vertex with missing
    // texture and normal items.
    const char* texts[] = {"v 0 0 0\nf 1 0 -1 2 99999999999\n", "f 1 2 3\n", "v 0 0 0\nf 1/7/9\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ObjDB mesh;
        ASSERT_EQ(ReadInto(mesh, text), 0);
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            const ObjDBFace* face = mesh.FaceAt(f);
            for (int32_t j = 0; j < face->count; ++j) EXPECT_LT(face->vertexList[j], mesh.VertexCount());
            EXPECT_EQ(face->texList, nullptr);
            EXPECT_EQ(face->normalList, nullptr);
        }
    }
    ObjDB mesh;
    EXPECT_EQ(ReadMeshText(mesh, "/nonexistent/mesh.obj"), -1);
}

// The outline text's "infileObj" appends one closed outline per element.
TEST(ReadMeshText, InfileObjAppendsOutlines) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("outline.obj");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 2 2 0\nf 1 2 3 4\nf 1 2 5\n"));
    InputProfile2 set;
    const std::string text = " begin InputProfile2\n  infileObj \"" + path + "\"\n";
    const auto outcome = tolbtest::ReadText(tolbtest::kDepthIndented, set, text);
    EXPECT_EQ(outcome.result, 0);
    // Each "f" line becomes an outline. The first keeps 4 points although it is closed, so the
    // start point is not repeated at the end.
    ASSERT_EQ(set.outlines.Count(), 2);
    ASSERT_EQ(set.outlines[0].curves.Count(), 1);
    EXPECT_EQ(set.outlines[0].curves[0].PointCount(), 4);
    EXPECT_TRUE(set.outlines[0].curves[0].IsClosed());
    EXPECT_EQ(set.outlines[1].curves[0].PointCount(), 3);
}

// Damaged mesh text never puts an index into the mesh that names no item.
TEST(ReadMeshText, DamagedTextNeverCrashes) {
    // The text is 72 bytes long, so prefixes are cut every 72 / 32 = 2 bytes: 36 of them, plus 60
    // altered copies and 2 noise texts. The fixed seed gives the same variants on every run.
    const std::string good = "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nl 1 2 3\np 2\n";
    for (const std::string& text : iotest::DamagedVariants(good, 60, 3)) {
        ObjDB mesh;
        // Even the empty prefix and pure noise count as a successful read.
        ASSERT_EQ(ReadInto(mesh, text), 0);
        for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
            const ObjDBFace* face = mesh.FaceAt(f);
            for (int32_t j = 0; j < face->count; ++j) EXPECT_LT(face->vertexList[j], mesh.VertexCount());
        }
    }
}
