/*
 * Checks the OBJ reader and writer separately and together. The reading tests pass small texts
 * through ReadObjText, which gathers the scene, the created objects, the result and the
 * diagnostics in one ReadResult for the test to examine. The writing tests build meshes in memory
 * and search the written text, or read it back and count triangles. Bad vertex references are
 * reported as diagnostics while the read still returns 0; -1 is the answer to a path that cannot
 * be opened.
 */
#include "io/ObjFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/Diagnostics.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Keeps the scene together with the created list, because the tests go on using the objects after
// the read has returned.
struct ReadResult {
    SceneX scene;
    PointerArray created;
    int result = 0;
    std::string output;
};

// Fills a result passed by reference instead of returning one, since ASSERT_TRUE needs a function
// returning void.
void ReadObjText(ReadResult& out, const std::string& text) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("in.obj");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, text));
    // The reader's diagnostics go to the diagnostic sink; standard output stays silent.
    static std::string* lines = nullptr;
    // The sink is a lambda without captures, so it reaches the string through this static pointer,
    // which must be set before the sink is installed. Messages are joined without a separator, so
    // tests search for pieces of the output.
    lines = &out.output;
    const DiagnosticSink previous = SetDiagnosticSink([](const char* line) { *lines += line; });
    testing::internal::CaptureStdout();
    out.result = read_obj(path.c_str(), *out.scene.GetRoot(), out.created);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Putting the old sink back keeps later messages from being written through a pointer to a
    // result that may be gone.
    SetDiagnosticSink(previous);
}

// The list holds untyped pointers and the cast checks nothing, so callers first make sure that the
// index is below the count.
ObjectP* Created(const ReadResult& r, int32_t i) { return static_cast<ObjectP*>(r.created[i]); }

}  // namespace

// Runs a table of texts through the reader, comparing the number of objects, the total of their
// faces and, where given, a diagnostic.
TEST(ObjRead, IndexRules) {
    struct Case {
        const char* name;
        const char* text;
        int32_t objects;
        int32_t faces;
        const char* message;  // a diagnostic the read must print, or null
    };
    // References in the messages count from zero: "f 1" before any vertex is reported as 0. With
    // three vertices, -1 -2 -3 mean vertices 3, 2 and 1, while a plain 0 is reported as 3, just
    // past the last index 2. A refused corner does not cost the face, so "f 0 1 2 3" still counts
    // as one. In the group case three stretches give two objects, as "g a b" and "g a" share one.
    const Case cases[] = {
        {"negative indices count back", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -1 -2 -3\n", 1, 1, nullptr},
        {"indices before any vertex", "f 1 2 3\nv 0 0 0\n", 0, 0, "OBJ Import: vertex reference 0 out of range !"},
        {"zero is out of range", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 2 3\n", 1, 1,
         "OBJ Import: vertex reference 3 out of range !"},
        {"continuation joins lines", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 \\\n3 4\n", 1, 1, nullptr},
        {"only vertices make no object", "v 0 0 0\nv 1 0 0\n", 0, 0, nullptr},
        {"groups collect their stretches", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a b\nf 1 2 3\ng c\nf 1 2 3\ng a\nf 1 2 3\n",
         2, 3, nullptr},
        {"huge index is refused", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n", 1, 1,
         "out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r;
        ReadObjText(r, c.text);
        EXPECT_EQ(r.result, 0);
        ASSERT_EQ(r.created.Count(), c.objects);
        int32_t faces = 0;
        // Groups spread the faces over several objects, so the total is compared rather than one
        // mesh's count.
        for (int32_t i = 0; i < r.created.Count(); ++i) faces += Created(r, i)->MeshForMode(1)->FaceCount();
        EXPECT_EQ(faces, c.faces);
        if (c.message != nullptr) {
            EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        }
        // Expected in the cases with bad references too: they do not stop the read.
        EXPECT_NE(r.output.find("OBJ import done."), std::string::npos);
    }
}

// Faces before any "g" line go into an object with a default name, which also remembers the file
// it came from.
TEST(ObjRead, GroupNamesAndDefaults) {
    ReadResult r;
    ReadObjText(r, "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    ASSERT_EQ(r.created.Count(), 1);
    EXPECT_STREQ(Created(r, 0)->GetName(), "OBJ default");
    // The temporary folder is not known beforehand, so only the part after the last slash is
    // compared.
    EXPECT_STREQ(Created(r, 0)->FileName() + std::string(Created(r, 0)->FileName()).rfind('/') + 1, "in.obj");
    // The pivot sits at the centre of the bounds.
    const Point3 origin = Created(r, 0)->GetLocalTransform().GetOrigin();
    // The bounds run from 0 to 2 in x and y, so their centre is 1. The mean of the three vertices
    // would be 2/3, so the two cannot be confused.
    EXPECT_NEAR(origin.x, 1.0, 1e-9);
    EXPECT_NEAR(origin.y, 1.0, 1e-9);
    EXPECT_EQ(read_obj("/nonexistent/file.obj", *r.scene.GetRoot(), r.created), -1);
}

// A single slash may pair vertex and normal numbers when the file has no texture
// coordinates: the normal is taken.
TEST(ObjRead, SingleSlashNormals) {
    ReadResult r;
    ReadObjText(r, "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 2\nvt 0 0\nf 1/2 2/2 3/2\n");
    ASSERT_EQ(r.created.Count(), 1);
    const PackedObjDB* mesh = Created(r, 0)->MeshForMode(1);
    ASSERT_GT(mesh->VertexCount(), 0);
    EXPECT_NEAR(mesh->vertices[0].nz, 1.0f, 1e-6);
}

// The same object is listed twice on purpose, to show that vertex numbers run on through the file
// instead of restarting with each entry.
TEST(ObjWrite, LinesOfOneMesh) {
    SceneX scene;
    auto* cube = new ObjectP(scene, "My Cube", iotest::TwoPartCube());
    tolbtest::TempDir dir;
    const std::string path = dir.File("out.obj");
    PointerArray list;
    list.Append(cube);
    list.Append(cube);
    ASSERT_EQ(write_obj(path.c_str(), list, 1, false, "\n"), 0);
    const std::string text = tolbtest::ReadWholeFile(path);
    // Calling rfind with position 0 tests whether the text starts with this header. The object's
    // name keeps its space here but gets an underscore in the group names below.
    EXPECT_EQ(text.rfind("#\n# *** Tolbrane Dravonel generated OBJ file ***\n#\n# Object 'My Cube'\n", 0), 0u);
    // Sections count from 1, so parts 0 and 1 of the cube become Section_1 and Section_2.
    EXPECT_NE(text.find("g My_Cube-Section_1\n"), std::string::npos);
    EXPECT_NE(text.find("g My_Cube-Section_2\n"), std::string::npos);
    // Position, texture and normal numbers agree because every packed vertex carries all three.
    EXPECT_NE(text.find("\nf 1/1/1 2/2/2 3/3/3 4/4/4\n"), std::string::npos);
    // The second copy's first vertex follows the first copy's 24.
    EXPECT_NE(text.find("\nf 25/25/25 26/26/26 27/27/27 28/28/28\n"), std::string::npos);
    // An empty list does not hide the failure: the path is tried even with nothing to write.
    EXPECT_EQ(write_obj("/nonexistent/dir/out.obj", PointerArray{}, 1, false, "\n"), -1);
}

// Polygons without a slot next to slotted ones are written with the first slot section
// instead of being dropped.
TEST(ObjWrite, StrayPolygonsAreKept) {
    SceneX scene;
    PackedObjDB mesh = iotest::TwoPartCube();
    // Face 5 now has no part and face 4 has a number that no other face uses, which leaves face 3
    // alone in part 1.
    mesh.faces[5].part = -1;
    mesh.faces[4].part = 9;
    auto* cube = new ObjectP(scene, "Cube", mesh);
    tolbtest::TempDir dir;
    const std::string path = dir.File("out.obj");
    PointerArray list;
    list.Append(cube);
    ASSERT_EQ(write_obj(path.c_str(), list, 1, false, "\n"), 0);
    SceneX target;
    PointerArray created;
    ASSERT_EQ(read_obj(path.c_str(), *target.GetRoot(), created), 0);
    // Six quadrilaterals make 6 * 2 = 12 triangles; losing one stray face would leave 10.
    EXPECT_EQ(iotest::TriangleCount(iotest::MergedMesh(created)), 12);
}

// An element of more than 4096 corners is written with all its corners.
TEST(ObjWrite, LargeElements) {
    SceneX scene;
    PackedObjDB mesh;
    std::vector<int32_t> corners;
    // Spreads 5000 corners evenly around the unit circle, to form a single polygon above the 4096
    // mark.
    for (int k = 0; k < 5000; ++k) {
        const double angle = k * 6.283185307179586 / 5000;
        corners.push_back(mesh.AddPackedVertex(Float3{float(std::cos(angle)), float(std::sin(angle)), 0}, Float2{}, Float3{}));
    }
    mesh.AddFaceDirect(0, -1, int32_t(corners.size()), corners.data(), -1);
    auto* disc = new ObjectP(scene, "Disc", mesh);
    tolbtest::TempDir dir;
    const std::string path = dir.File("disc.obj");
    PointerArray list;
    list.Append(disc);
    ASSERT_EQ(write_obj(path.c_str(), list, 1, false, "\n"), 0);
    const std::string text = tolbtest::ReadWholeFile(path);
    // The leading newline ties the match to the start of a line; adding 1 then skips it, and the
    // cut ends before the next newline.
    const size_t f = text.find("\nf ");
    ASSERT_NE(f, std::string::npos);
    const std::string line = text.substr(f + 1, text.find('\n', f + 1) - f - 1);
    // One space stands before each corner, as in "f 1 2 3" with three, so counting spaces counts
    // corners. A trailing space would make it 5001.
    EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 5000);
}

// A file without normals gets normals welded with the default hard-shading angle, and the
// object keeps that angle for later rebuilds; a file's own normals are kept (-1).
TEST(ObjRead, HardShadingAngleFollowsTheFilesNormals) {
    struct Case {
        const char* name;
        const char* text;
        double angle;
    };
    // Both texts hold the same square and differ only in their normals. The expected default comes
    // from the function, so the test follows a change of that value.
    const Case cases[] = {
        {"no normals", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n", DefaultHardShadingAngle()},
        {"own normals", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1\n", -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tolbtest::TempDir dir;
        const std::string path = dir.File("quad.obj");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.text));
        SceneX target;
        PointerArray created;
        ASSERT_EQ(read_obj(path.c_str(), *target.GetRoot(), created), 0);
        ASSERT_EQ(created.Count(), 1);
        // Compared exactly, so the object has to keep the very value and not a converted one.
        EXPECT_EQ(static_cast<ObjectP*>(created[0])->HardShadingAngle(), c.angle);
    }
}
