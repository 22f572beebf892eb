/*
 * Checks the DXF colour numbers, the reader and the writer. Face produces a unit square as a
 * 3DFACE entity, and the reading cases join such faces with section heads and tails to make whole
 * and broken files. The writer test goes the other way, looking for exact runs of text in the file
 * it wrote. Both directions share one change of axes: the reader turns file (x, y, z) into (x, z,
 * -y), and the writer does the reverse.
 */
#include "io/DxfFile.h"

#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(DxfColors, PaletteAndNearestNumbers) {
    struct Case {
        int number;
        float rgb[3];
    };
    // Values of the colour index palette as published.
    const Case cases[] = {{1, {1, 0, 0}},          {7, {1, 1, 1}},       {8, {0, 0, 0}},
                          {10, {1, 0, 0}},         {11, {1, 0.498f, 0.498f}}, {12, {0.651f, 0, 0}},
                          {13, {0.651f, 0.325f, 0.325f}}, {20, {1, 0.247f, 0}}, {21, {1, 0.624f, 0.498f}},
                          {34, {0.498f, 0.247f, 0}}, {250, {0.196f, 0.196f, 0.196f}}, {256, {1, 1, 1}}};
    for (const Case& c : cases) {
        float rgb[3];
        DxfColor(c.number, rgb);
        // The tolerance of 1e-6 is far below a step in the third decimal, so DxfColor must return
        // the rounded values above: 127/255 is 0.49804 and would not pass for 0.498.
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], c.rgb[k], 1e-6) << c.number << " channel " << k;
    }
    EXPECT_EQ(NearestDxfColor(0.5f, 0.5f, 0.5f), 252);
    EXPECT_EQ(NearestDxfColor(0, 0, 0), 8);
    // Numbers 7 and 256 are both white in the table; the search must settle on 7.
    EXPECT_EQ(NearestDxfColor(1, 1, 1), 7);
}

namespace {

using Read = iotest::ReadResult;

void ReadText(Read& r, const std::string& bytes) {
    iotest::ReadBytesWith(r, bytes, "in.dxf", read_dxf);
}

std::string Face(const char* layer, const char* extra = "") {
    std::string text = std::string("0\n3DFACE\n8\n") + layer + "\n" + extra;
    const char* values[12] = {"0", "0", "0", "1", "0", "0", "1", "1", "0", "0", "1", "0"};
    for (int k = 0; k < 4; ++k) {
        // Codes pair an axis with a corner: corner 2 writes its x under 12, its y under 22 and its
        // z under 32.
        for (int axis = 1; axis <= 3; ++axis)
            text += std::to_string(axis * 10 + k) + "\n" + values[k * 3 + axis - 1] + "\n";
    }
    return text;
}

}  // namespace

TEST(DxfRead, FilesAndFailures) {
    struct Case {
        const char* name;
        std::string text;
        int result;
        int32_t objects;
    };
    const std::string head = "0\nSECTION\n2\nENTITIES\n";
    const std::string tail = "0\nENDSEC\n0\nEOF\n";
    // The reader makes one object per layer, so A, B, A gives two. A face or entity section that
    // is cut off fails the whole file, even if a complete face stands in it, whereas a file with
    // nothing in it succeeds with no objects.
    const Case cases[] = {
        {"two layers", head + Face("A") + Face("B") + Face("A") + tail, 0, 2},
        // Codes the reader does not act on take one value line each, empty or not.
        {"unknown codes with LF ends", head + Face("A", "5\n\n370\n25\n") + tail, 0, 1},
        {"a later section", head + Face("A") + tail + "0\nSECTION\n2\nOBJECTS\n0\nENDSEC\n", 0, 1},
        {"face cut short", head + "0\n3DFACE\n8\nA\n10\n0\n" + Face("A") + tail, -1, 0},
        {"entity section left open", head + Face("A"), -1, 0},
        {"empty file", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read r;
        ReadText(r, c.text);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.created.Count(), c.objects);
    }
    Read r;
    ReadText(r, head + Face("A") + Face("A") + tail);
    ASSERT_EQ(r.created.Count(), 1);
    // Corners that share a position are one vertex; file (x, y, z) reads as (x, z, -y).
    const PackedObjDB* mesh = static_cast<ObjectP*>(r.created[0])->MeshForMode(1);
    EXPECT_EQ(mesh->VertexCount(), 4);
    // Two identical squares bring 8 corners that merge into 4 vertices, but the repeated face is
    // kept.
    EXPECT_EQ(mesh->FaceCount(), 2);
}

TEST(DxfWrite, LayersAndCorners) {
    SceneX scene;
    PackedObjDB mesh;
    int32_t idx[5];
    // Corner 4 is (4, 16, 1), written as (4, -1, 16). It ends the triangle and so appears under
    // codes 12 and 13 in the text searched for below.
    for (int k = 0; k < 5; ++k) idx[k] = mesh.AddPackedVertex(Float3{float(k), float(k * k), 1.0f}, Float2{}, Float3{});
    mesh.AddFaceDirect(0, -1, 5, idx, -1);
    auto* object = new ObjectP(scene, "A.b (c)", mesh);
    tolbtest::TempDir dir;
    const std::string path = dir.File("out.dxf");
    PointerArray list;
    list.Append(object);
    ASSERT_EQ(write_dxf(path.c_str(), list, false, 1, "\n"), 0);
    const std::string text = tolbtest::ReadWholeFile(path);
    EXPECT_EQ(text.rfind("999\nCREATED_BY_TOLBRANE_3D-DRAVONEL\n999\nDXF_FILE\n  0\nSECTION\n  2\nENTITIES\n", 0), 0u);
    // The pentagon is a quadrilateral and a triangle whose fourth corner repeats its third.
    size_t count = 0;
    for (size_t at = text.find("3DFACE"); at != std::string::npos; at = text.find("3DFACE", at + 1)) ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_NE(text.find("  8\nDrav_Export\n62\n   252\n"), std::string::npos);
    EXPECT_NE(text.find("12\n4.000000\n22\n-1.000000\n32\n16.000000\n13\n4.000000\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 18), "0\nENDSEC\n   0\nEOF\n");
    EXPECT_EQ(write_dxf("/nonexistent/dir/out.dxf", list, false, 1, "\n"), -1);
}
