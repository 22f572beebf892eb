#include "io/ThreeDsFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/AttentionMessage.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

/// A 3DS chunk built by hand: id, length over header and content.
std::string Chunk(uint16_t id, const std::string& content) {
    std::string out;
    const uint32_t length = uint32_t(content.size() + 6);
    out += char(id & 0xFF);
    out += char(id >> 8);
    for (int i = 0; i < 4; ++i) out += char((length >> (8 * i)) & 0xFF);
    return out + content;
}

std::string U16(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }

std::string F32(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return U16(bits & 0xFFFF) + U16(bits >> 16);
}

/// One named triangle with the given texture coordinates (u, v per corner).
std::string TriangleFile(const float uv[3][2]) {
    std::string vertices = U16(3) + F32(0) + F32(0) + F32(0) + F32(1) + F32(0) + F32(0) + F32(0) + F32(0) + F32(1);
    std::string coords = U16(3);
    for (int i = 0; i < 3; ++i) coords += F32(uv[i][0]) + F32(uv[i][1]);
    const std::string faces = U16(1) + U16(0) + U16(1) + U16(2) + U16(0);
    const std::string mesh = Chunk(0x4110, vertices) + Chunk(0x4140, coords) + Chunk(0x4120, faces);
    return Chunk(0x4D4D, Chunk(0x3D3D, Chunk(0x4000, std::string("Tri\0", 4) + Chunk(0x4100, mesh))));
}

using Read = iotest::ReadResult;

void ReadBytes(Read& r, const std::string& bytes) {
    iotest::ReadBytesWith(r, bytes, "in.3ds", [](const char* p, SceneMember& parent, PointerArray& c) { return read_3ds(p, parent, c, nullptr); });
}

}  // namespace

// Texture coordinates are wrapped into 0 .. 1 by whole turns; 1 stays 1; values too
// large to wrap read as 0.
TEST(ThreeDsRead, TextureCoordinatesWrap) {
    const float uv[3][2] = {{1.5f, -0.25f}, {1.0f, 3e9f}, {1e30f, -7.75f}};
    Read r;
    ReadBytes(r, TriangleFile(uv));
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.created.Count(), 1);
    const PackedObjDB* mesh = static_cast<ObjectP*>(r.created[0])->MeshForMode(1);
    ASSERT_EQ(mesh->VertexCount(), 3);
    // Read (a, b, c) as (a, c, -b): the file's (0, 0, 1) is the system's (0, 1, 0).
    EXPECT_FLOAT_EQ(mesh->vertices[2].py, 1.0f);
    const float expected[3][2] = {{0.5f, 0.75f}, {1.0f, 1.0f}, {0.0f, 0.25f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(mesh->vertices[i].u, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(mesh->vertices[i].v, expected[i][1], 1e-6) << i;
    }
}

// Lengths that do not fit the enclosing chunk, sub-chunks of length zero, negative
// lengths and deep nesting stop the read with an error instead of looping or reading past
// the data.
TEST(ThreeDsRead, BadChunkLengthsStop) {
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const std::string good = TriangleFile(uv);
    std::string zeroLength = good;
    zeroLength[12] = zeroLength[13] = zeroLength[14] = zeroLength[15] = 0;  // the 0x4000 chunk's length
    std::string negative = good;
    negative[14] = negative[15] = char(0xFF);
    std::string deep = Chunk(0x3D3D, "");
    for (int i = 0; i < 2000; ++i) deep = Chunk(0x3D3D, deep);
    const std::string cases[] = {zeroLength, negative, deep, good.substr(0, good.size() - 3)};
    for (const std::string& bytes : cases) {
        Read r;
        ReadBytes(r, bytes);
        EXPECT_EQ(r.result, -1);
    }
}

// The size check counts triangles: 33000 quadrilaterals make 66000 triangles, more than
// the 16-bit counts hold, so the export is refused and no file is made.
TEST(ThreeDsWrite, SizeLimitCountsTriangles) {
    struct Case {
        int32_t quads;
        bool fits;
    };
    for (const Case c : {Case{33000, false}, Case{2000, true}}) {
        SceneX scene;
        PackedObjDB mesh;
        for (int32_t q = 0; q < c.quads; ++q) {
            int32_t idx[4];
            for (int k = 0; k < 4; ++k)
                idx[k] = mesh.AddPackedVertex(Float3{float(q), float(k & 1), float(k >> 1)}, Float2{}, Float3{});
            const int32_t quad[4] = {idx[0], idx[1], idx[3], idx[2]};
            mesh.AddFaceDirect(0, 0, 4, quad, -1);
        }
        auto* object = new ObjectP(scene, "Grid", mesh);
        tolbtest::TempDir dir;
        const std::string path = dir.File("grid.3ds");
        PointerArray list;
        list.Append(object);
        SetAlertsSuppressed(true);
        EXPECT_EQ(write_3ds(path.c_str(), list, 40.0f, false, 1), 0);
        SetAlertsSuppressed(false);
        EXPECT_EQ(std::filesystem::exists(path), c.fits) << c.quads;
    }
}

// Names keep ten characters with their frame suffix; a plain object keeps eight.
TEST(ThreeDsWrite, NamesAndAxes) {
    SceneX scene;
    auto* cube = new ObjectP(scene, "LongerName9", iotest::TwoPartCube());
    tolbtest::TempDir dir;
    const std::string path = dir.File("cube.3ds");
    PointerArray list;
    list.Append(cube);
    ASSERT_EQ(write_3ds(path.c_str(), list, 40.0f, false, 1), 0);
    const std::string bytes = tolbtest::ReadWholeFile(path);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\x4D\x4D", 2));
    EXPECT_NE(bytes.find(std::string("LongerNa\0", 9)), std::string::npos);
    EXPECT_EQ(bytes.find("LongerNam"), std::string::npos);
    EXPECT_EQ(write_3ds("/nonexistent/dir/cube.3ds", list, 40.0f, false, 1), -1);
}
