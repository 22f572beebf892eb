/*
 * Takes a cube with one red and one blue half through 3DS, LWO and DXF and checks which material
 * data survives. A test paints the cube in a source scene, writes it to a temporary file and reads
 * that into a second scene the painting never touched, so the material it looks up there has to
 * come from the reader. The LWO and DXF tests also inspect the written file before reading it,
 * which pins the stored form as well as the round trip.
 */
#include "io/C4dFile.h"
#include "io/DxfFile.h"
#include "io/LwoFile.h"
#include "io/ThreeDsFile.h"

#include "materials/MaterialX.h"
#include "objects/ObjectP.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "foundation/FloatColor.h"

#include "io/MeshIoTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

/// The two-part cube with "Red" on slot 0 and "Blue" on slot 1.
ObjectP* PaintedCube(SceneX& scene) {
    // Both materials exist before the cube refers to them, because AssignMaterial is given only
    // their names.
    auto* red = new MaterialX(scene, "Red");
    red->SetBaseColor(FloatColor{1.0f, 0.0f, 0.0f, 1.0f});
    red->SetSpecular(50.0, 0.5);
    auto* blue = new MaterialX(scene, "Blue");
    blue->SetBaseColor(FloatColor{0.0f, 0.0f, 1.0f, 1.0f});
    auto* cube = new ObjectP(scene, "Cube", iotest::TwoPartCube());
    // Slots 0 and 1 match the part numbers TwoPartCube gives its faces: the first three faces turn
    // red, the other three blue.
    cube->AssignMaterial(0, "Red", true);
    cube->AssignMaterial(1, "Blue", true);
    return cube;
}

// Gives null when the dynamic_cast finds another kind of scene member under the name, so callers
// assert on the pointer before reading a colour.
const MaterialX* FindMaterialX(SceneX& scene, const char* name) {
    return dynamic_cast<const MaterialX*>(scene.FindMaterial<SceneMember>(name));
}

}  // namespace

// 3DS carries the materials: each half of the cube comes back with its colour.
TEST(MeshMaterials, ThreeDsRoundTrip) {
    SceneX source;
    ObjectP* cube = PaintedCube(source);
    tolbtest::TempDir dir;
    const std::string path = dir.File("cube.3ds");
    PointerArray list;
    list.Append(cube);
    ASSERT_EQ(write_3ds(path.c_str(), list, 40.0f, false, 1), 0);
    SceneX target;
    PointerArray created;
    ASSERT_EQ(read_3ds(path.c_str(), *target.GetRoot(), created, nullptr), 0);
    // One cube went in, but two objects come back, one for each painted half.
    ASSERT_EQ(created.Count(), 2);
    const MaterialX* red = FindMaterialX(target, "Red");
    const MaterialX* blue = FindMaterialX(target, "Blue");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_FLOAT_EQ(red->GetBaseColor().red, 1.0f);
    EXPECT_FLOAT_EQ(blue->GetBaseColor().blue, 1.0f);
    for (void* entry : created) {
        auto* object = static_cast<ObjectP*>(entry);
        // Slot 0 is right for the blue half too: as an object of its own it no longer uses the
        // cube's slot 1. Either name passes, so the order of the objects does not matter.
        SceneMember* first = object->MaterialStackAt(0, true)->GetFirstMaterial();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(std::strcmp(first->GetName(), "Red") == 0 || std::strcmp(first->GetName(), "Blue") == 0);
    }
}

// LWO surfaces: the smoothing angle in radians (40 degrees: 0.6981317) and the colours.
TEST(MeshMaterials, LwoSurfaces) {
    SceneX source;
    ObjectP* cube = PaintedCube(source);
    tolbtest::TempDir dir;
    const std::string path = dir.File("cube.lwo");
    PointerArray list;
    list.Append(cube);
    ASSERT_EQ(write_lwo(path.c_str(), list, 40.0f, false, 1), 0);
    const std::string bytes = tolbtest::ReadWholeFile(path);
    const size_t sman = bytes.find("SMAN");
    ASSERT_NE(sman, std::string::npos);
    // 40 * 0.017453292 gives about 0.6981317, whose bytes start 3F 32 B8. The comparison below is
    // exact to the bit, so the writer has to arrive at the same float.
    const float expected = 40.0f * 0.017453292f;
    uint32_t bits = 0;
    std::memcpy(&bits, &expected, 4);
    // Shifting the integer puts the highest byte first whatever the byte order of the host, as LWO
    // stores its numbers.
    const std::string big{char(bits >> 24), char((bits >> 16) & 0xFF), char((bits >> 8) & 0xFF), char(bits & 0xFF)};
    // The value starts 6 bytes in, after the four letters of the tag and a two-byte length.
    EXPECT_EQ(bytes.substr(sman + 6, 4), big);
    SceneX target;
    PointerArray created;
    ASSERT_EQ(read_lwo(path.c_str(), *target.GetRoot(), created, nullptr), 0);
    const MaterialX* red = FindMaterialX(target, "Red");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->GetBaseColor().red, 1.0f);
}

// DXF: the first section's colour number comes from its material; reading makes
// "DXF color 1" red.
TEST(MeshMaterials, DxfColorNumbers) {
    SceneX source;
    ObjectP* cube = PaintedCube(source);
    tolbtest::TempDir dir;
    const std::string path = dir.File("cube.dxf");
    PointerArray list;
    list.Append(cube);
    ASSERT_EQ(write_dxf(path.c_str(), list, false, 1, "\n"), 0);
    const std::string text = tolbtest::ReadWholeFile(path);
    // Group code 62 holds the colour number in DXF, and 1 is red. The match relies on the "\n"
    // line ending passed to write_dxf.
    EXPECT_NE(text.find("Cube-Sec_1\n62\n   1\n"), std::string::npos);
    SceneX target;
    PointerArray created;
    ASSERT_EQ(read_dxf(path.c_str(), *target.GetRoot(), created), 0);
    // The name "Red" is not looked up here, since the file's section carries a colour number and
    // the reader names the material after it.
    const MaterialX* red = FindMaterialX(target, "DXF color 1");
    ASSERT_NE(red, nullptr);
    EXPECT_FLOAT_EQ(red->GetBaseColor().red, 1.0f);
}
