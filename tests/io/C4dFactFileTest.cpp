/*
 * Writes small meshes through the C4D and FACT writers, checks the bytes at known offsets, then
 * changes copies and loads them to see what the readers accept. WriteCube does the shared first
 * step: it puts a mesh in a scene object, hands it to the given writer and returns the file's
 * bytes. Patched bytes go into a new file and are read into a fresh scene, so the objects counted
 * come from the reader.
 */
#include "io/C4dFile.h"
#include "io/FactFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

uint32_t BigU32(const std::string& bytes, size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
}

std::string WriteCube(const std::function<int(const char*, PointerArray)>& write, const std::string& name,
                      const PackedObjDB& mesh) {
    SceneX scene;
    auto* cube = new ObjectP(scene, "Cube", mesh);
    tolbtest::TempDir dir;
    const std::string path = dir.File(name);
    PointerArray list;
    list.Append(cube);
    EXPECT_EQ(write(path.c_str(), list), 0);
    return tolbtest::ReadWholeFile(path);
}

}  // namespace

TEST(C4dFile, HeaderAndVersions) {
    const std::string bytes = WriteCube([](const char* p, PointerArray o) { return write_c4d(p, o, 40.0f, 1); },
                                        "cube.c4d", iotest::TwoPartCube());
    ASSERT_GT(bytes.size(), 16u);
    EXPECT_EQ(bytes.substr(0, 4), "MC50");
    // The size counts what follows the 16-byte header.
    EXPECT_EQ(BigU32(bytes, 4), bytes.size() - 16);
    EXPECT_EQ(bytes.substr(8, 4), "DOK5");
    EXPECT_EQ(BigU32(bytes, 12), 5190u);
    // The file ends with the two fixed blocks and the terminator: 319 bytes.
    EXPECT_EQ(BigU32(bytes, bytes.size() - 319), 2000u);
    // The second fixed block starts 140 bytes after the first, which leaves 179 bytes for it and
    // the terminator.
    EXPECT_EQ(BigU32(bytes, bytes.size() - 319 + 140), 4000u);

    struct Case {
        uint32_t version;
        int result;
    };
    for (const Case c : {Case{4999, -1}, Case{5000, 0}}) {
        std::string changed = bytes;
        // The version is at bytes 12 to 15, highest byte first: 5000 is 0x1388 and is stored as 00
        // 00 13 88. It is the lowest version accepted.
        for (int i = 0; i < 4; ++i) changed[size_t(12 + i)] = char((c.version >> (8 * (3 - i))) & 0xFF);
        tolbtest::TempDir dir;
        const std::string path = dir.File("v.c4d");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, changed));
        SceneX scene;
        PointerArray created;
        EXPECT_EQ(read_c4d(path.c_str(), *scene.GetRoot(), created), c.result) << c.version;
    }
}

// A pentagon becomes one quadrangle and one triangle.
TEST(C4dFile, PolygonChunks) {
    PackedObjDB mesh;
    int32_t idx[5];
    for (int k = 0; k < 5; ++k)
        idx[k] = mesh.AddPackedVertex(Float3{std::cos(k * 1.2566f), std::sin(k * 1.2566f), 0}, Float2{}, Float3{});
    mesh.AddFaceDirect(0, 0, 5, idx, -1);
    const std::string bytes =
        WriteCube([](const char* p, PointerArray o) { return write_c4d(p, o, 40.0f, 1); }, "penta.c4d", mesh);
    // The length is given because the leading zero bytes would otherwise end the string at once.
    const std::string quads = std::string("\0\0\x15\xE2", 4);      // 5602
    const std::string triangles = std::string("\0\0\x15\xE1", 4);  // 5601
    ASSERT_NE(bytes.find(quads), std::string::npos);
    // The polygon count follows the 4-byte id and a 4-byte field.
    EXPECT_EQ(BigU32(bytes, bytes.find(quads) + 8), 1u);
    ASSERT_NE(bytes.find(triangles), std::string::npos);
    EXPECT_EQ(BigU32(bytes, bytes.find(triangles) + 8), 1u);
}

TEST(FactFile, ExtendedValues) {
    for (double v : {0.0, 1.0, -2.5, 1e-300, 123456.789, -0.1}) {
        uint8_t bytes[12];
        EncodeFactExtended(v, bytes);
        EXPECT_DOUBLE_EQ(DecodeFactExtended(bytes), v);
    }
    uint8_t one[12];
    EncodeFactExtended(1.0, one);
    // Mantissa with the explicit leading bit, least significant byte first; exponent 16383.
    EXPECT_EQ(one[7], 0x80);
    // The exponent takes the last two bytes; 0x3FFF is the bias, so it means 2 to the power 0.
    EXPECT_EQ(one[10], 0xFF);
    EXPECT_EQ(one[11], 0x3F);
}

// A group whose elements name corners it does not hold keeps none of them; the group's
// object stays.
TEST(FactFile, ElementsNamingNoCorner) {
    std::string bytes =
        WriteCube([](const char* p, PointerArray o) { return write_fact(p, o, 1); }, "cube.fac", iotest::TwoPartCube());
    const size_t elem = bytes.find("ELEM");
    ASSERT_NE(elem, std::string::npos);
    // find returns the first ELEM, so the first group is the one damaged. The offset skips the
    // 4-byte tag, the 4 bytes after it and 6 more.
    bytes[elem + 8 + 6] = char(200);  // the first record's first index (1-byte indices)
    tolbtest::TempDir dir;
    const std::string path = dir.File("bad.fac");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, bytes));
    SceneX scene;
    PointerArray created;
    EXPECT_EQ(read_fact(path.c_str(), *scene.GetRoot(), created), 0);
    ASSERT_EQ(created.Count(), 2);
    int32_t faces = 0;
    for (void* object : created) faces += static_cast<ObjectP*>(object)->MeshForMode(1)->FaceCount();
    // The damaged group adds no faces, so the five come from the other.
    EXPECT_EQ(faces, 5);
    EXPECT_STREQ(static_cast<ObjectP*>(created[0])->GetName(), "Cube-Section 1");
}
