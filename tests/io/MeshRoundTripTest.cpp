#include "io/C4dFile.h"
#include "io/DxfFile.h"
#include "io/FactFile.h"
#include "io/LwoFile.h"
#include "io/ObjFile.h"
#include "io/ThreeDsFile.h"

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
#include <functional>
#include <string>
#include <vector>

namespace {

/// One mesh format as the round trip sees it: how the cube is written and read back, and
/// how a read position maps onto the written one.
struct Format {
    const char* name;
    const char* extension;
    bool texCoords;
    std::function<int(const char*, PointerArray)> write;
    std::function<int(const char*, SceneMember&, PointerArray&)> read;
};

const Format kFormats[] = {
    {"OBJ", ".obj", true, [](const char* p, PointerArray o) { return write_obj(p, o, 1, false, "\r\n"); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_obj(p, parent, c); }},
    {"LWO", ".lwo", true, [](const char* p, PointerArray o) { return write_lwo(p, o, 40.0f, false, 1); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_lwo(p, parent, c, nullptr); }},
    {"DXF", ".dxf", false, [](const char* p, PointerArray o) { return write_dxf(p, o, false, 1, "\r\n"); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_dxf(p, parent, c); }},
    {"C4D", ".c4d", true, [](const char* p, PointerArray o) { return write_c4d(p, o, 40.0f, 1); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_c4d(p, parent, c); }},
    {"FACT", ".fac", true, [](const char* p, PointerArray o) { return write_fact(p, o, 1); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_fact(p, parent, c); }},
    {"3DS", ".3ds", true, [](const char* p, PointerArray o) { return write_3ds(p, o, 40.0f, false, 1); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_3ds(p, parent, c, nullptr); }},
};

PointerArray ListOf(Object* object) {
    PointerArray list;
    list.Append(object);
    return list;
}

}  // namespace

// The two-material cube written by every format and read back keeps its positions, its
// triangles and its texture coordinates.
TEST(MeshRoundTrip, TwoMaterialCubeInEveryFormat) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        tolbtest::TempDir dir;
        const std::string path = dir.File(std::string("cube") + format.extension);
        SceneX source;
        auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
        ASSERT_EQ(format.write(path.c_str(), ListOf(cube)), 0);

        SceneX target;
        PointerArray created;
        ASSERT_EQ(format.read(path.c_str(), *target.GetRoot(), created), 0);
        ASSERT_GE(created.Count(), 1);
        const PackedObjDB read = iotest::MergedMesh(created);
        // DXF faces carry no texture coordinates.
        const auto expected = iotest::DistinctCorners(*cube->MeshForMode(1), format.texCoords);
        const auto actual = iotest::DistinctCorners(read, format.texCoords);
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_EQ(iotest::TriangleCount(read), 12);
        EXPECT_NEAR(iotest::SurfaceArea(read), 24.0, 1e-4);
        for (size_t i = 0; i < actual.size(); ++i) {
            for (int k = 0; k < 5; ++k) EXPECT_NEAR(actual[i][size_t(k)], expected[i][size_t(k)], 1e-5) << i;
        }
    }
}

std::vector<std::string> diagnostics;

void KeepDiagnostic(const char* line) { diagnostics.emplace_back(line); }

// Every reader meets truncated and damaged copies of its own output and of random bytes
// with a result, never a crash or a hang (the sanitizers watch the reads). What a reader
// has to say about a damaged file goes to the diagnostic sink, never to standard output,
// which belongs to the host or to a program's own output.
TEST(MeshReaders, DamagedFilesNeverCrash) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        diagnostics.clear();
        const DiagnosticSink previous = SetDiagnosticSink(KeepDiagnostic);
        testing::internal::CaptureStdout();
        tolbtest::TempDir dir;
        const std::string good = dir.File(std::string("good") + format.extension);
        SceneX source;
        auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
        ASSERT_EQ(format.write(good.c_str(), ListOf(cube)), 0);
        const std::string bytes = tolbtest::ReadWholeFile(good);
        ASSERT_FALSE(bytes.empty());
        const std::string bad = dir.File(std::string("bad") + format.extension);
        for (const std::string& variant : iotest::DamagedVariants(bytes, 30, 23)) {
            ASSERT_TRUE(tolbtest::WriteWholeFile(bad, variant));
            SceneX target;
            PointerArray created;
            const int result = format.read(bad.c_str(), *target.GetRoot(), created);
            EXPECT_TRUE(result == 0 || result == -1);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        SetDiagnosticSink(previous);
        const std::string name = format.name;
        if (name != "OBJ" && name != "DXF") {
            EXPECT_TRUE(std::any_of(diagnostics.begin(), diagnostics.end(), [](const std::string& line) {
                return line.find("damaged chunk, reading stopped.") != std::string::npos;
            }));
        }
    }
}

namespace {

/// What `assimp info` reports of a file: triangle count and bounds.
struct AssimpInfo {
    bool ok = false;
    long faces = 0;
    double min[3] = {0, 0, 0};
    double max[3] = {0, 0, 0};
};

AssimpInfo RunAssimpInfo(const std::string& path) {
    AssimpInfo info;
    const std::string command = std::string(TOLB_ASSIMP_EXECUTABLE) + " info '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return info;
    char line[1024];
    bool sawFaces = false;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        if (std::sscanf(line, "Faces: %ld", &info.faces) == 1) sawFaces = true;
        std::sscanf(line, "Minimum point (%lf %lf %lf)", &info.min[0], &info.min[1], &info.min[2]);
        std::sscanf(line, "Maximum point (%lf %lf %lf)", &info.max[0], &info.max[1], &info.max[2]);
    }
    info.ok = pclose(pipe) == 0 && sawFaces;
    if (!info.ok && std::getenv("TOLB_KEEP_FILES") != nullptr) std::system(("cp '" + path + "' /tmp/").c_str());
    return info;
}

}  // namespace

// An outside reader agrees with our exports: the triangle count and the bounds (in the
// file's own axes, which each format's mapping gives) of the cube.
TEST(MeshExports, OutsideReaderAgrees) {
    struct Case {
        const char* format;
        double min[3];
        double max[3];
    };
    // The cube spans (0..2, 1..3, 2..4); the outside reader maps each format's axes back to
    // y up, as this system's readers do.
    const Case cases[] = {
        {"OBJ", {0, 1, 2}, {2, 3, 4}},
        {"3DS", {0, 1, 2}, {2, 3, 4}},
        {"LWO", {0, 1, 2}, {2, 3, 4}},
        {"DXF", {0, 1, 2}, {2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const Format* format = nullptr;
        for (const Format& f : kFormats) {
            if (std::string(f.name) == c.format) format = &f;
        }
        ASSERT_NE(format, nullptr);
        tolbtest::TempDir dir;
        const std::string path = dir.File(std::string("cube") + format->extension);
        SceneX source;
        auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
        ASSERT_EQ(format->write(path.c_str(), ListOf(cube)), 0);
        const AssimpInfo info = RunAssimpInfo(path);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.faces, 12);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(info.min[k], c.min[k], 1e-4) << k;
            EXPECT_NEAR(info.max[k], c.max[k], 1e-4) << k;
        }
    }
}
