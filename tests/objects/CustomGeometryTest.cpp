/*
 * Tests the mesh port of a custom object and the code that prepares a hit mesh element for
 * shading. The port tests edit the mesh directly, then check how coordinates captured once by
 * CaptureBaseTexCoords come back on compute and go into written text while the mapped ones stay in
 * memory. The interpolation tests build a quad by hand and compare the filled sample with triples
 * worked out beforehand. A last test binds four named ports to an ElementInterpPort, which must
 * happen before pushed world settings can yield a value.
 */
#include "objects/CustomGeometry.h"

#include "objects/OutputPort.h"

#include "scene/SceneMember.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

/// A scene member that only owns ports (kind 0: in no list).
class PortHolder : public SceneMember {
public:
    PortHolder(SceneX& scene, const char* name) : SceneMember(scene, kKindBareNode, name) {}
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return "PortHolder"; }
    int32_t GetKind() const override { return kKindBareNode; }
    void MarkChanged() override { SetChanged(true); }
};

/// Written lines are not indented.
constexpr tolbtest::TextStreamOptions kFlatText{tolbtest::Indent::None};

void AddVertex(PackedObjDB& mesh, Float3 p, Float2 uv, Float3 n) { mesh.AddPackedVertex(p, uv, n); }

// ---------------------------------------------------------------------------------------

struct SphereCase {
    Float3 position;
    float u;
    float v;
};

// u = 0.5 ± 0.5 · acos(h.z) / 3.1415927 with h the horizontal direction, v = (1 + y) / 2
// of the unit direction. The divisor is slightly above pi, so the -z pole gives
// u = 0.5 - 0.5 · 3.14159265 / 3.1415927 = 7.35e-9.
const SphereCase kSphereCases[] = {
    {{0, 0, 1}, 0.5f, 0.5f},     {{1, 0, 0}, 0.75f, 0.5f},  {{-1, 0, 0}, 0.25f, 0.5f},
    {{0, 0, -1}, 7.35e-9f, 0.5f}, {{0, 1, 0}, 0.25f, 1.0f},  {{0, 0, 0}, 0.25f, 0.5f},
    {{0, -3, 0}, 0.25f, 0.0f},   {{2, 0, 2}, 0.625f, 0.5f},
};

// Coordinates come from the direction of each position, not from its length: (2, 0, 2) has the
// horizontal direction (0.707, 0, 0.707), acos gives pi / 4, and u is 0.5 + 0.5 · 0.25 = 0.625.
// Positions without a horizontal part, such as the y poles and the origin, are expected at u =
// 0.25, the value of acos(0) with the minus sign.
TEST(CustomGeometry, SphericalTexCoordsFollowTheDirectionAndSetTheTexCoordFlag) {
    SceneX scene;
    PortHolder holder(scene, "holder");
    CustomGeometryPort port(holder, "CustomGeometry");
    // A mesh with normals but no texture coordinates: it must get coordinates, and its
    // normals flag must stay what it was.
    port.mesh.flags = PackedObjDB::kHasNormals;
    for (const SphereCase& c : kSphereCases) AddVertex(port.mesh, c.position, Float2{9, 9}, Float3{0, 0, 1});
    const uint32_t stampBefore = port.Stamp();
    port.AssignSphericalTexCoords();
    EXPECT_EQ(port.mesh.flags, PackedObjDB::kHasNormals | PackedObjDB::kHasTexCoords);
    EXPECT_GT(port.Stamp(), stampBefore);
    for (int32_t i = 0; i < port.mesh.vertices.Count(); ++i) {
        SCOPED_TRACE(i);
        // Float storage of values near 1: a few units in the last place.
        EXPECT_NEAR(port.mesh.vertices[i].u, kSphereCases[i].u, 1e-7);
        EXPECT_NEAR(port.mesh.vertices[i].v, kSphereCases[i].v, 1e-7);
    }
    // The tolerance of 1e-7 above would also accept 0 for the -z pole; this line insists on the
    // tiny positive 7.35e-9 that the divisor leaves.
    EXPECT_GT(port.mesh.vertices[3].u, 0.0f);
}

// A mesh whose flag already announces coordinates must be left alone. The position (1, 0, 0) would
// map to u = 0.75, so the stored 0.125 tells the two outcomes apart.
TEST(CustomGeometry, SphericalTexCoordsKeepExistingCoordinates) {
    SceneX scene;
    PortHolder holder(scene, "holder");
    CustomGeometryPort port(holder, "CustomGeometry");
    port.mesh.flags = PackedObjDB::kHasTexCoords;
    AddVertex(port.mesh, Float3{1, 0, 0}, Float2{0.125f, 0.5f}, Float3{});
    port.AssignSphericalTexCoords();
    EXPECT_EQ(port.mesh.vertices[0].u, 0.125f);
    EXPECT_EQ(port.mesh.flags, PackedObjDB::kHasTexCoords);
}

// ---------------------------------------------------------------------------------------

TEST(CustomGeometry, SettingsDiffer) {
    // NaN compares unequal to itself, so settings with a NaN angle must count as different even
    // from an equal copy; the last row holds this down.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        bool forceA;
        double angleA;
        bool forceB;
        double angleB;
        bool differs;
    };
    const Case cases[] = {
        {"equal", false, 30, false, 30, false},
        {"other angle", false, 30, false, 45, true},
        {"receiver forces", true, 30, false, 30, true},
        {"argument forces", false, 30, true, 30, true},
        {"NaN angle", false, nan, false, nan, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomGeometrySettings a;
        a.force = c.forceA;
        a.hardShadingAngle = c.angleA;
        CustomGeometrySettings b;
        b.force = c.forceB;
        b.hardShadingAngle = c.angleB;
        EXPECT_EQ(a.Differs(b), c.differs);
        EXPECT_EQ(a.Clone()->Differs(b), c.differs);
    }
}

// ---------------------------------------------------------------------------------------

class CustomMeshFixture : public ::testing::Test {
protected:
    // Builds one triangle with three distinct u values and captures its coordinates last:
    // CaptureBaseTexCoords must see all three vertices, since a snapshot of another length does
    // not fit the mesh.
    CustomMeshFixture() : holder(scene, "custom"), port(holder, "CustomGeometry") {
        AddVertex(port.mesh, Float3{0, 0, 0}, Float2{0.25f, 0.5f}, Float3{0, 0, 1});
        AddVertex(port.mesh, Float3{1, 0, 0}, Float2{0.75f, 0.5f}, Float3{0, 0, 1});
        AddVertex(port.mesh, Float3{0, 1, 0}, Float2{0.5f, 1.0f}, Float3{0, 0, 1});
        const int32_t corners[] = {0, 1, 2};
        port.mesh.AddFaceDirect(kMeshPolygon, 0, 3, corners, -1);
        port.CaptureBaseTexCoords();
    }
    // What a mapping does to the mesh in memory.
    void MapAllTo(float u, float v) {
        for (PackedVertex& vertex : port.mesh.vertices) {
            vertex.u = u;
            vertex.v = v;
        }
    }

    // The order of these members matters: the holder is built from the scene and the port from the
    // holder, and destruction runs the other way round.
    SceneX scene;
    PortHolder holder;
    CustomGeometryPort port;
};

// Stands for a mapping that has overwritten the mesh, followed by a new compute. GetWith must put
// the captured values back, or a later mapping would start from coordinates that were already
// mapped. Vertex 1 goes from u = 0 back to 0.75 and vertex 2 from v = 0 back to 1.
TEST_F(CustomMeshFixture, ComputePutsTheFirstSeenCoordinatesBack) {
    MapAllTo(0.0f, 0.0f);
    CustomGeometrySettings settings;
    ASSERT_NE(port.GetWith(settings), nullptr);
    EXPECT_EQ(port.mesh.vertices[1].u, 0.75f);
    EXPECT_EQ(port.mesh.vertices[2].v, 1.0f);
    EXPECT_EQ(port.mesh.flags, PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals);
}

// Text and memory are meant to differ. Vertex 1 is written with its captured (0.75, 0.5), while
// the mesh in memory keeps the mapped (0.125, 0.875), because writing must leave the mesh as it
// found it.
TEST_F(CustomMeshFixture, WritingStoresFirstSeenCoordinatesAndKeepsTheMappedOnes) {
    MapAllTo(0.125f, 0.875f);
    tolbtest::TextStream stream({}, kFlatText);
    EXPECT_EQ(port.WriteMeshBlock(stream), 0);
    EXPECT_NE(stream.output.find("pv 1.000000 0.000000 0.000000 0.750000 0.500000"), std::string::npos)
        << stream.output;
    EXPECT_EQ(stream.output.find("0.125000"), std::string::npos);
    for (const PackedVertex& v : port.mesh.vertices) {
        EXPECT_EQ(v.u, 0.125f);
        EXPECT_EQ(v.v, 0.875f);
    }
}

// The snapshot covers three vertices and the mesh now has four, so its entries can't be matched to
// vertices. Neither compute nor writing may then use it: u stays 0.375, and the captured 0.75 of
// vertex 1 must not show up in the text.
TEST_F(CustomMeshFixture, AMeshWithOtherVertexCountKeepsItsCoordinates) {
    AddVertex(port.mesh, Float3{5, 5, 5}, Float2{0.125f, 0.125f}, Float3{});
    MapAllTo(0.375f, 0.375f);
    EXPECT_FALSE(port.BaseTexCoordsFit());
    CustomGeometrySettings settings;
    ASSERT_NE(port.GetWith(settings), nullptr);
    EXPECT_EQ(port.mesh.vertices[0].u, 0.375f);
    tolbtest::TextStream stream({}, kFlatText);
    EXPECT_EQ(port.WriteMeshBlock(stream), 0);
    EXPECT_EQ(stream.output.find("0.750000"), std::string::npos);
}

// The owner's side of reading: BeginGeometryBlock puts a command on the stream's stack, that
// command takes the lines until its end line pops it, and EndGeometryBlock finishes the read. The
// text has no begin line because the owner is taken to have consumed it already.
TEST_F(CustomMeshFixture, OwnerReadsAGeometryBlockIntoTheMesh) {
    port.mesh.Clear();
    tolbtest::TextStream stream(
        "pv 0 0 0 0 0 0 0 1 pv 1 0 0 0 0 0 0 1 pv 0 1 0 0 0 0 0 1 pf3 2 0 1 2 end GeometryCmd", kFlatText);
    const int depth = stream.StackDepth();
    ASSERT_EQ(port.BeginGeometryBlock(stream), 0);
    ASSERT_NE(port.pendingGeometryCmd, nullptr);
    while (stream.StackDepth() > depth) ASSERT_EQ(stream.ProcessNextCommand(), 0);
    const uint32_t stamp = port.Stamp();
    port.EndGeometryBlock();
    EXPECT_EQ(port.pendingGeometryCmd, nullptr);
    EXPECT_GT(port.Stamp(), stamp);
    EXPECT_EQ(port.mesh.VertexCount(), 3);
    ASSERT_EQ(port.mesh.FaceCount(), 1);
    EXPECT_EQ(port.mesh.faces[0].part, 2);
}

// ---------------------------------------------------------------------------------------
// Element interpolation on a quad (0, 0), (2, 0), (2, 2), (0, 2) in the z = 0 plane, placed
// at x + 10 in the world with doubled normals. Fan triangle 1 has the corners A = 0,
// B = 2, C = 3. Every expected triple below is worked out by hand from these values.

struct InterpFixture {
    PackedObjDB mesh;
    // World positions are the object's moved 10 along x; world normals are twice the
    // object's (rows set apart from the matrix, so that the two are told apart).
    Object::WorldPlacement world;
    Object::Gradients gradients;
    std::vector<double> values{0.5, 1.5, 2.5, 4.0};

    InterpFixture() {
        const Float3 positions[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
        const Float2 uvs[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const Float3 normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
        world.matrix.SetIdentity();
        world.matrix.m[3][0] = 10;
        world.normalRows[0] = Point3{2, 0, 0};
        world.normalRows[1] = Point3{0, 2, 0};
        world.normalRows[2] = Point3{0, 0, 2};
        for (int i = 0; i < 4; ++i) {
            AddVertex(mesh, positions[i], uvs[i], normals[i]);
            gradients.u.Append(Float3{float(i), 0, 0});
            gradients.v.Append(Float3{0, float(i), 0});
        }
        const int32_t corners[] = {0, 1, 2, 3};
        mesh.AddFaceDirect(kMeshPolygon, 0, 4, corners, -1);
    }
    // Stores the bits of each double in a pointer-sized slot, one per vertex, without converting
    // the number. This needs pointers of at least eight bytes, and a reader has to copy the bits
    // back the same way.
    void SetVertexValues() {
        for (double value : values) {
            void* word = nullptr;
            std::memcpy(&word, &value, sizeof value);
            mesh.auxPointers.Append(word);
        }
    }
    // The value only points into this fixture, so the fixture must outlive it. The first and last
    // members stay null, and the tests expect the fill to work without them.
    ElementInterpValue Value() { return ElementInterpValue{nullptr, &mesh, &world, &gradients, nullptr}; }
};

void ExpectTriple(const CornerTriple& t, const CornerTriple& expected, const char* what) {
    SCOPED_TRACE(what);
    const Float3* got[] = {&t.aMinusC, &t.bMinusC, &t.c};
    const Float3* want[] = {&expected.aMinusC, &expected.bMinusC, &expected.c};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k]->x, want[k]->x) << "triple " << k;
        EXPECT_EQ(got[k]->y, want[k]->y) << "triple " << k;
        EXPECT_EQ(got[k]->z, want[k]->z) << "triple " << k;
    }
}

// One row of inputs and the triples they must give. A needs value of 1 asks for the texture triple
// and 3 for the gradients as well. vertexValue0 is the difference of corners A and C, 0.5 - 4.0 =
// -3.5, or -1.0 when the mesh has no vertex values.
struct InterpCase {
    const char* name;
    uint32_t meshFlags;
    int32_t backFacing;
    uint32_t needs;
    bool vertexValues;
    CornerTriple worldNormal;
    CornerTriple objectNormal;
    CornerTriple texture;
    CornerTriple uGradient;
    CornerTriple vGradient;
    double vertexValue0;
};

constexpr uint32_t kBoth = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
const CornerTriple kZero{};
// World normals: A (0, 0, 2), B (0, 2, 0), C (2, 0, 0); object normals are half of them.
const CornerTriple kWorldNormals{{-2, 0, 2}, {-2, 2, 0}, {2, 0, 0}};
// A triple holds A - C, B - C and C, so with weights that sum to one, the value at weights a and b
// is a · aMinusC + b · bMinusC + c. Here A - C is (0, 0, 1) - (1, 0, 0) = (-1, 0, 1).
const CornerTriple kObjectNormals{{-1, 0, 1}, {-1, 1, 0}, {1, 0, 0}};
// The triangle's edges (0, -2, 0) and (2, 0, 0) give the flat normal (0, 0, 1).
const CornerTriple kFlat{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
// The flat normal is the edges' cross product (0, 0, 4) brought to length 1, and it stands in all
// three members. The doubled normal rows play no part in it, or the world value would be 2.
const CornerTriple kFlatBack{{-0.0f, -0.0f, -1}, {-0.0f, -0.0f, -1}, {-0.0f, -0.0f, -1}};
// (u, v) of A (0, 0), B (1, 1), C (0, 1).
const CornerTriple kTexture{{0, -1, 0}, {1, 0, 0}, {0, 1, 0}};
// Gradients of vertex i are (i, 0, 0) and (0, i, 0).
const CornerTriple kUGradient{{-3, 0, 0}, {-1, 0, 0}, {3, 0, 0}};
const CornerTriple kVGradient{{0, -3, 0}, {0, -1, 0}, {0, 3, 0}};

CornerTriple NegatedTriple(const CornerTriple& t) {
    auto neg = [](const Float3& p) { return Float3{-p.x, -p.y, -p.z}; };
    return CornerTriple{neg(t.aMinusC), neg(t.bMinusC), neg(t.c)};
}

const InterpCase kInterpCases[] = {
    {"front, everything wanted", kBoth, 0, 3, true, kWorldNormals, kObjectNormals, kTexture, kUGradient,
     kVGradient, -3.5},
    {"back-facing negates the normals", kBoth, 1, 3, true, NegatedTriple(kWorldNormals),
     NegatedTriple(kObjectNormals), kTexture, kUGradient, kVGradient, -3.5},
    {"no normals gives the flat normal", PackedObjDB::kHasTexCoords, 0, 1, false, kFlat, kFlat, kTexture, kZero,
     kZero, -1.0},
    {"flat and back-facing", PackedObjDB::kHasTexCoords, 1, 0, false, kFlatBack, kFlatBack, kZero, kZero, kZero,
     -1.0},
    {"nothing wanted", kBoth, 0, 0, true, kWorldNormals, kObjectNormals, kZero, kZero, kZero, -3.5},
    {"wanted but no texture coordinates", PackedObjDB::kHasNormals, 0, 3, false, kWorldNormals, kObjectNormals,
     kZero, kZero, kZero, -1.0},
};

TEST(ElementInterpolation, FillsHandComputedSamples) {
    for (const InterpCase& c : kInterpCases) {
        SCOPED_TRACE(c.name);
        InterpFixture f;
        f.mesh.flags = c.meshFlags;
        if (c.vertexValues) f.SetVertexValues();
        ElementHit hit;
        hit.element = 0;
        hit.triangle = 1;
        hit.backFacing = c.backFacing;
        hit.renderNeeds = c.needs;
        ElementShadingSample sample;
        // Garbage that the fill must overwrite.
        const CornerTriple garbage{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        // With the 7s in place, the rows that expect kZero prove that unwanted triples are cleared
        // and not just left alone.
        sample.texture = garbage;
        sample.uGradient = garbage;
        ASSERT_EQ(FillElementShadingSample(f.Value(), hit, sample), 0);
        ExpectTriple(sample.worldPosition, CornerTriple{{0, -2, 0}, {2, 0, 0}, {10, 2, 0}}, "world position");
        ExpectTriple(sample.objectPosition, CornerTriple{{0, -2, 0}, {2, 0, 0}, {0, 2, 0}}, "object position");
        ExpectTriple(sample.worldNormal, c.worldNormal, "world normal");
        ExpectTriple(sample.objectNormal, c.objectNormal, "object normal");
        ExpectTriple(sample.texture, c.texture, "texture");
        ExpectTriple(sample.uGradient, c.uGradient, "u gradient");
        ExpectTriple(sample.vGradient, c.vGradient, "v gradient");
        EXPECT_EQ(sample.vertexValue[0], c.vertexValue0);
        if (c.vertexValues) {
            EXPECT_EQ(sample.vertexValue[1], -1.5);  // 2.5 - 4.0
            EXPECT_EQ(sample.vertexValue[2], 4.0);
        }
        EXPECT_EQ(sample.backFacing, c.backFacing);
        EXPECT_EQ(sample.needs, c.needs);
    }
}

// Each row breaks one precondition of the fill. A four-corner fan has triangles 0 and 1, so 2 is
// the first number past it; keeping two vertices leaves corners 2 and 3 of triangle 1 without
// data.
TEST(ElementInterpolation, HitsOutsideTheMeshAreRefused) {
    struct Case {
        const char* name;
        int32_t element;
        int32_t triangle;
        bool dropPlacement;
        int32_t vertexCount;  // mesh vertices kept, -1 all
    };
    const Case cases[] = {
        {"triangle past the fan", 0, 2, false, -1},
        {"negative triangle", 0, -1, false, -1},
        {"element past the mesh", 1, 0, false, -1},
        {"negative element", -1, 0, false, -1},
        {"no world placement", 0, 0, true, -1},
        {"corners past the mesh's vertices", 0, 1, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InterpFixture f;
        f.mesh.flags = kBoth;
        if (c.vertexCount >= 0) f.mesh.vertices.Resize(c.vertexCount);
        ElementInterpValue value = f.Value();
        if (c.dropPlacement) value.world = nullptr;
        ElementHit hit;
        hit.element = c.element;
        hit.triangle = c.triangle;
        ElementShadingSample sample;
        // A refused hit must not leave a partly filled position, so the 7 placed here has to
        // survive the call.
        sample.worldPosition.c = Float3{7, 7, 7};
        EXPECT_EQ(FillElementShadingSample(value, hit, sample), -1);
        EXPECT_EQ(sample.worldPosition.c.x, 7.0f);
    }
}

// ---------------------------------------------------------------------------------------

/// A port that hands out a fixed value.
template <class T>
class ValuePort : public OutputPort {
public:
    using OutputPort::OutputPort;
    bool Compute(Settings*) override { return !fail; }
    void* Result() override { return &value; }
    T value;
    bool fail = false;
};

// Ports are first added to the holder under a name, since Resolve looks them up there. The port
// then gathers mesh, world vertices, world normals and gradients; if the normals link is missing,
// or the placement has no usable normals, the answer is null.
TEST(ElementInterpolation, PortGathersItsFourInputs) {
    SceneX scene;
    PortHolder holder(scene, "object");
    ValuePort<PackedObjDB> meshPort(holder, "Dyn");
    ValuePort<Float3Array> verticesPort(holder, "WorldVertex");
    ValuePort<Float3Array> normalsPort(holder, "WorldNormal");
    ValuePort<Object::Gradients> gradientsPort(holder, "Gradients");
    ElementInterpPort port(holder, "RenderElementInterp");
    ASSERT_TRUE(holder.AddNamedPort(&meshPort, "Dyn"));
    ASSERT_TRUE(holder.AddNamedPort(&verticesPort, "WorldVertex"));
    ASSERT_TRUE(holder.AddNamedPort(&normalsPort, "WorldNormal"));
    ASSERT_TRUE(holder.AddNamedPort(&gradientsPort, "Gradients"));

    // Unbound inputs: nothing to shade.
    Object::WorldCoordinateSettings world;
    EXPECT_EQ(port.PushWorldSettings(world), nullptr);

    port.geometryInput.Resolve(holder, "Dyn");
    port.worldVerticesInput.Resolve(holder, "WorldVertex");
    port.worldNormalsInput.Resolve(holder, "WorldNormal");
    port.gradientsInput.Resolve(holder, "Gradients");
    world.worldMatrix.m[3][1] = 4;
    ElementInterpValue* value = port.PushWorldSettings(world);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->object, &holder);
    EXPECT_EQ(value->mesh, &meshPort.value);
    ASSERT_NE(value->world, nullptr);
    EXPECT_TRUE(value->world->matrix.Equals(world.worldMatrix));
    EXPECT_EQ(value->gradients, &gradientsPort.value);
    // The world placement reached the world-space inputs.
    ASSERT_NE(port.worldVerticesInput.RequiredSettings(), nullptr);
    ASSERT_NE(port.worldNormalsInput.RequiredSettings(), nullptr);
    EXPECT_EQ(port.geometryInput.RequiredSettings(), nullptr);

    // A placement of scale 0 has no world normals: nothing to shade.
    world.worldMatrix.m[2][2] = 0;
    EXPECT_EQ(port.PushWorldSettings(world), nullptr);

    // The world links carry the placement: one left unbound is one input short.
    world.worldMatrix.m[2][2] = 1;
    // The same port works again once the scale is back, so the null result below is due to the
    // missing normals link and not to the matrix.
    ASSERT_NE(port.PushWorldSettings(world), nullptr);
    ElementInterpPort partly(holder, "PreviewElementInterp");
    partly.geometryInput.Resolve(holder, "Dyn");
    partly.worldVerticesInput.Resolve(holder, "WorldVertex");
    partly.gradientsInput.Resolve(holder, "Gradients");
    EXPECT_EQ(partly.PushWorldSettings(world), nullptr);
}

} // namespace
