#include "io/ObjFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

/// One mesh format as the round trip sees it: how the cube is written and read back, and
/// how a read position maps onto the written one.
struct Format {
    const char* name;
    const char* extension;
    std::function<int(const char*, PointerArray)> write;
    std::function<int(const char*, SceneMember&, PointerArray&)> read;
};

const Format kFormats[] = {
    {"OBJ", ".obj", [](const char* p, PointerArray o) { return write_obj(p, o, 1, false, "\r\n"); },
     [](const char* p, SceneMember& parent, PointerArray& c) { return read_obj(p, parent, c); }},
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
        const auto expected = iotest::SortedCorners(*cube->MeshForMode(1), true);
        const auto actual = iotest::SortedCorners(read, true);
        ASSERT_EQ(actual.size(), expected.size());
        EXPECT_EQ(iotest::TriangleCount(read), 12);
        for (size_t i = 0; i < actual.size(); ++i) {
            for (int k = 0; k < 5; ++k) EXPECT_NEAR(actual[i][size_t(k)], expected[i][size_t(k)], 1e-5) << i;
        }
    }
}

// Every reader meets truncated and damaged copies of its own output and of random bytes
// with a result, never a crash or a hang (the sanitizers watch the reads).
TEST(MeshReaders, DamagedFilesNeverCrash) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        tolbtest::TempDir dir;
        const std::string good = dir.File(std::string("good") + format.extension);
        SceneX source;
        auto* cube = new ObjectP(source, "Cube", iotest::TwoPartCube());
        ASSERT_EQ(format.write(good.c_str(), ListOf(cube)), 0);
        const std::string bytes = tolbtest::ReadWholeFile(good);
        ASSERT_FALSE(bytes.empty());
        const std::string bad = dir.File(std::string("bad") + format.extension);
        for (const std::string& variant : iotest::DamagedVariants(bytes, 60, 23)) {
            ASSERT_TRUE(tolbtest::WriteWholeFile(bad, variant));
            SceneX target;
            PointerArray created;
            const int result = format.read(bad.c_str(), *target.GetRoot(), created);
            EXPECT_TRUE(result == 0 || result == -1);
        }
    }
}
