/*
 * Compares the triangle counts of four model readers with those the assimp command line tool
 * reports for the same files, then feeds the readers damaged copies. Both tests go through one
 * helper that picks the reader by file extension and folds failure into a negative number. Reader
 * output on stdout is captured around each call.
 */
#include "io/DxfFile.h"
#include "io/LwoFile.h"
#include "io/ObjFile.h"
#include "io/ThreeDsFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

// Runs the tool's info command and scans its output for the "Faces:" line. The result stays -1 if
// the pipe does not open or no line matches.
long AssimpFaces(const std::string& path) {
    const std::string command = std::string(TOLB_ASSIMP_EXECUTABLE) + " info '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char line[1024];
    long faces = -1;
    while (std::fgets(line, sizeof line, pipe) != nullptr) std::sscanf(line, "Faces: %ld", &faces);
    pclose(pipe);
    return faces;
}

long OurTriangles(const std::string& path) {
    SceneX scene;
    PointerArray created;
    const std::string ext = std::filesystem::path(path).extension().string();
    std::string lower;
    // Lower case lets "RotatingCube.3DS" and "fels.3ds" reach the same reader. The cast is needed
    // because tolower is undefined for negative char values.
    for (char c : ext) lower += char(std::tolower(static_cast<unsigned char>(c)));
    int result = -1;
    if (lower == ".3ds") result = read_3ds(path.c_str(), *scene.GetRoot(), created, nullptr);
    if (lower == ".lwo") result = read_lwo(path.c_str(), *scene.GetRoot(), created, nullptr);
    if (lower == ".obj") result = read_obj(path.c_str(), *scene.GetRoot(), created);
    if (lower == ".dxf") result = read_dxf(path.c_str(), *scene.GetRoot(), created);
    // Moves failures far below any count: -1 becomes -1001, which cannot be mistaken for the -1 of
    // AssimpFaces. An unknown extension ends here too.
    if (result != 0) return -1000 + result;
    return iotest::TriangleCount(iotest::MergedMesh(created));
}

}  // namespace

// Real files of the four formats: our readers find the triangles assimp finds. (Files
// that hold entities these readers do not take, such as DXF polyline meshes or OBJ lines,
// are not in the table.)
TEST(OutsideModels, TriangleCountsAgreeWithAssimp) {
    const char* files[] = {
        "3DS/RotatingCube.3DS",       "3DS/cubes_with_alpha.3DS",   "3DS/fels.3ds",
        "3DS/CameraRollAnimWithChildObject.3ds",                     "LWO/LWO2/transparency.lwo",
        "LWO/LWO2/hierarchy_smoothed.lwo",                          "LWO/LWO2/boxuv.lwo",
        "LWO/LWO2/uvtest.lwo",        "OBJ/box.obj",                "OBJ/regr01.obj",
        "OBJ/WusonOBJ.obj",           "OBJ/concave_polygon.obj",    "OBJ/box_without_lineending.obj",
        "DXF/PinkEggFromLW.dxf",      "DXF/lineTest.dxf",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string path = std::string(TOLB_ASSIMP_MODELS) + "/" + file;
        // GoogleTest allows one stdout capture at a time, so it must be closed before the next
        // file opens another.
        testing::internal::CaptureStdout();
        const long ours = OurTriangles(path);
        testing::internal::GetCapturedStdout();
        const long theirs = AssimpFaces(path);
        // Stops the test when the tool gave no count, before the comparison can mislead.
        ASSERT_GT(theirs, 0);
        EXPECT_EQ(ours, theirs);
    }
}

// The readers meet damaged copies of real files with a result, never a crash.
TEST(OutsideModels, DamagedRealFiles) {
    for (const char* file : {"3DS/fels.3ds", "LWO/LWO2/uvtest.lwo", "DXF/PinkEggFromLW.dxf", "OBJ/box.obj"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(TOLB_ASSIMP_MODELS) + "/" + file;
        const std::string bytes = tolbtest::ReadWholeFile(path);
        ASSERT_FALSE(bytes.empty());
        tolbtest::TempDir dir;
        // Keeps the original file name, since the extension selects the reader.
        const std::string bad = dir.File(std::filesystem::path(path).filename().string());
        for (const std::string& variant : iotest::DamagedVariants(bytes, 20, 7)) {
            ASSERT_TRUE(tolbtest::WriteWholeFile(bad, variant));
            testing::internal::CaptureStdout();
            const long result = OurTriangles(bad);
            testing::internal::GetCapturedStdout();
            // Accepts any count, or a reader result of -1 (-1000 - 1 = -1001); a result of -2
            // would fail.
            EXPECT_GE(result, -1001);
        }
    }
}
