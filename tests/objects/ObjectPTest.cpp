/*
 * Checks the scene object ObjectP through its public interface: its size rules, mesh building per
 * quality level, materials, copying, and reading and writing as scene text. Most tests are tables
 * of cases, and each case gets a fresh SceneX that owns the objects created in it with plain new.
 * Meshes, bounds and gradients are pulled through ports that recompute only when their inputs
 * change, so tests often call MeshForMode first to bring a level up to date before they look at
 * elements, flags or port stamps. Text tests send WriteText output or hand-written lines through
 * ReadText and compare the outcome, the values and the text written again. The ObjectPCustom tests
 * repeat these themes for objects that store their own mesh instead of generating one.
 */
#include "objects/ObjectP.h"

#include "objects/CustomGeometry.h"

#include "scene/Group.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"

#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

/// A new object of a fresh scene that reads the text; answers its reading outcome.
struct ReadBack {
    // Must stay declared before object: members are initialised in declaration order, and the
    // object's constructor needs a finished scene. The object lives as long as this struct, so a
    // pointer taken from a temporary ReadBack is good only within that one expression.
    SceneX scene;
    ObjectP* object = new ObjectP(scene, "reader");  // owned by the scene
    tolbtest::ReadOutcome outcome;
    // Reading happens in the constructor body, when scene and object both exist. The scene starts
    // without any materials added by the test, which matters for text that names one.
    explicit ReadBack(const std::string& text) { outcome = ReadText(*object, text); }
};

// Takes the bounds from the raw vertices, whether or not a face uses them, so that a test can
// compare them with what GetLocalBounds reports. A mesh without vertices gives back the box as
// default-constructed.
BoundingBox MeshBox(const PackedObjDB& mesh) {
    BoundingBox box;
    for (const PackedVertex& v : mesh.vertices) box.AddPoint({v.px, v.py, v.pz});
    return box;
}

// Looks at the settings a port holds without asking the object for a mesh. Answers null when the
// port does not exist and also when its settings are missing or of another type, so callers assert
// on the result before they read it.
const ObjectP::PrimitiveSettings* CachedPrimitiveSettings(ObjectP& object, const char* port) {
    OutputPort* p = object.FindNamedPort(port);
    return p == nullptr ? nullptr : dynamic_cast<const ObjectP::PrimitiveSettings*>(p->CachedSettings());
}

/// An object whose children record the names a text block's group null hands them.
class RenamedCharacter : public ObjectP {
public:
    using ObjectP::ObjectP;
    // Replaces the inherited handling and only records the name, so a test can tell whether the
    // parent made the call: renamedTo stays empty until then.
    void RenameTextCharacter(const char* newName) override { renamedTo = newName; }
    std::string renamedTo;
};

}  // namespace

TEST(ObjectP, NewObjectDefaults) {
    SceneX scene;
    auto* object = new ObjectP(scene, "Thing");
    EXPECT_EQ(object->PrimitiveType(), PrimitiveType::Custom);
    EXPECT_EQ(object->ObjectType(), Object::kTypeP);
    EXPECT_EQ(object->PrimVal1(), 200.0);
    EXPECT_EQ(object->PrimVal2(), 0.0);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(object->FaceOn(i));
    EXPECT_EQ(object->FileType(), 8);
    EXPECT_EQ(object->HardShadingAngle(), -1.0);
    EXPECT_EQ(object->UpdateFlags(), 0x07u);
    EXPECT_STREQ(object->OrigName(), "Thing");
    EXPECT_STREQ(object->GetLocalTransform().GetTransformOrder(), "trs");
    // A custom object without geometry still hands out a mesh, which has no vertices. Null objects
    // differ from this: they answer a null pointer.
    ASSERT_NE(object->MeshForMode(0), nullptr);
    EXPECT_EQ(object->MeshForMode(0)->VertexCount(), 0);

    // The unknown file type is written as "Unknown" and stays unknown when read back, so
    // that saving and loading does not turn it into the objects-file type 0.
    const std::string text = WriteText(*object);
    EXPECT_NE(text.find("fileType \"Unknown\"\n"), std::string::npos);
    EXPECT_NE(text.find("hardShadingAngle -1.0\n"), std::string::npos);
    EXPECT_NE(text.find("primitiveType CUSTOM\n"), std::string::npos);
    ReadBack back(text);
    EXPECT_EQ(back.object->FileType(), 8);
}

TEST(ObjectP, SizeCouplingByType) {
    // The edit runs after the type has been set, because the type decides which sizes are tied
    // together. v1 to v3 are the three sizes expected once all the edits are done.
    struct Case {
        const char* name;
        PrimitiveType type;
        std::function<void(ObjectP&)> edit;
        double v1, v2, v3;
    };
    const Case cases[] = {
        {"sphere: primVal2 follows primVal1", PrimitiveType::Sphere,
         [](ObjectP& o) {
             // The later call does not win. primVal1 becomes 3 and carries the other two with it,
             // and the following SetPrimVal2(5) leaves all three at 3. In the next row
             // SetPrimVal3(9) likewise leaves the default 200, now in all three sizes.
             o.SetPrimVal1(3);
             o.SetPrimVal2(5);
         },
         3, 3, 3},
        {"sphere: primVal3 alone", PrimitiveType::Sphere, [](ObjectP& o) { o.SetPrimVal3(9); }, 200, 200,
         200},
        {"cylinder: primVal3 stays primVal1", PrimitiveType::Cylinder,
         [](ObjectP& o) {
             // A cylinder ties only primVal3 to primVal1. The height 10 is kept as given, while
             // the 7 set last gives way to the 4, so the result is 4, 10, 4.
             o.SetPrimVal1(4);
             o.SetPrimVal2(10);
             o.SetPrimVal3(7);
         },
         4, 10, 4},
        {"pyramid3", PrimitiveType::Pyramid3,
         [](ObjectP& o) {
             // The reverse order of the cylinder row: primVal3 is set first and primVal1
             // afterwards, and the later primVal1 still pulls primVal3 to 6. primVal2 was not
             // touched and keeps its default 0.
             o.SetPrimVal3(7);
             o.SetPrimVal1(6);
         },
         6, 0, 6},
        {"cube: independent", PrimitiveType::Cube,
         [](ObjectP& o) {
             o.SetPrimVal1(1);
             o.SetPrimVal2(2);
             o.SetPrimVal3(3);
         },
         1, 2, 3},
        {"torus: independent", PrimitiveType::Torus, [](ObjectP& o) { o.SetPrimVal3(30); }, 200, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* object = new ObjectP(scene, "p");
        object->SetPrimitiveType(c.type);
        c.edit(*object);
        EXPECT_EQ(object->PrimVal1(), c.v1);
        EXPECT_EQ(object->PrimVal2(), c.v2);
        EXPECT_EQ(object->PrimVal3(), c.v3);
    }
}

// The box is centred on the origin, so each side reaches half its size: 200, 100 and 50 give 100,
// 50 and 25 either way. These halves are exact in floating point, which allows EXPECT_EQ instead
// of a tolerance.
TEST(ObjectP, CubeCreatorBuildsItsBox) {
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Box", 200, 100, 50);
    ASSERT_EQ(cube->PrimitiveType(), PrimitiveType::Cube);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        PackedObjDB* mesh = cube->MeshForMode(mode);
        ASSERT_NE(mesh, nullptr);
        const BoundingBox box = MeshBox(*mesh);
        EXPECT_EQ(box.minX, -100.0);
        EXPECT_EQ(box.maxX, 100.0);
        EXPECT_EQ(box.minY, -50.0);
        EXPECT_EQ(box.maxY, 50.0);
        EXPECT_EQ(box.minZ, -25.0);
        EXPECT_EQ(box.maxZ, 25.0);
        // The bounds come by a different route than the vertices, so they are compared separately.
        // Both have to agree in every mode.
        BoundingBox local;
        cube->GetLocalBounds(local, mode);
        EXPECT_EQ(local.maxX, 100.0);
        EXPECT_EQ(local.minZ, -25.0);
    }
    // Building cleared the force flag.
    EXPECT_FALSE(cube->HasUpdateFlags(ObjectP::kUpdateForceMesh));
}

// There are two quality levels behind three modes: mode 0 uses the Preview segment count, modes 1
// and 2 both use the Render count. Both vertex counts below fit (n + 2) x (2n + 3), which is 15
// for n = 1 and 45 for n = 3.
TEST(ObjectP, QualityLevelsUseTheirOwnSegmentCounts) {
    SceneX scene;
    ObjectP* sphere = CreateSpherePrimitive(scene, "Ball", 10);
    sphere->SetPreviewSmoothness(1);
    sphere->SetRenderSmoothness(3);
    // n = 1: 3 x 5 vertices; n = 3: 5 x 9.
    EXPECT_EQ(sphere->MeshForMode(0)->vertices.Count(), 15);
    EXPECT_EQ(sphere->MeshForMode(1)->vertices.Count(), 45);
    EXPECT_EQ(sphere->MeshForMode(2)->vertices.Count(), 45);

    // Changing the Render smoothness leaves Preview current.
    sphere->SetRenderSmoothness(5);
    // Only the level whose smoothness changed goes stale. Until it is built again,
    // UsableQuality(2) falls back to 0, the Preview level, which is still current. Refresh(1)
    // brings mode 2 up to date as well, since both modes share the Render level.
    EXPECT_FALSE(sphere->IsStale(0));
    EXPECT_TRUE(sphere->IsStale(1));
    EXPECT_TRUE(sphere->IsStale(2));
    EXPECT_EQ(sphere->UsableQuality(2), 0);
    sphere->Refresh(1);
    EXPECT_FALSE(sphere->IsStale(2));
    EXPECT_EQ(sphere->UsableQuality(2), 2);
}

TEST(ObjectP, StoredSmoothnessIsClampedToABuildableSegmentCount) {
    struct Case {
        double smoothness;
        int32_t segments;
    };
    // The fraction is cut off, not rounded, so 20.7 gives 20. Zero and negative values end at 1
    // segment. The value 1e12 does not fit into an int32_t, so the upper limit has to apply before
    // the number is narrowed.
    const Case cases[] = {{20.7, 20}, {0.0, 1}, {-40.0, 1}, {1e12, kMaxPrimitiveSegments}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothness);
        SceneX scene;
        ObjectP* sphere = CreateSpherePrimitive(scene, "Ball", 10);
        sphere->SetRenderSmoothness(c.smoothness);
        // Reads the segment count from the port's settings straight after the setter, without
        // asking for a mesh. The largest case is therefore checked without the test requesting a
        // sphere of that many segments.
        const ObjectP::PrimitiveSettings* settings = CachedPrimitiveSettings(*sphere, "RenderPrimitive");
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->mesh.segments, c.segments);
    }
}

TEST(ObjectP, NullsHaveNoMeshAndDiskAnEmptyOne) {
    SceneX scene;
    // The last argument chooses the kind of null: 0 makes a plain Null, 1 makes a GroupNull whose
    // null type is the text block. Neither has a mesh, but only the group counts as a member of a
    // text object.
    ObjectP* null = CreateNullPrimitive(scene, "Null", 0);
    ObjectP* group = CreateNullPrimitive(scene, "Text", 1);
    EXPECT_EQ(null->PrimitiveType(), PrimitiveType::Null);
    EXPECT_EQ(group->PrimitiveType(), PrimitiveType::GroupNull);
    EXPECT_EQ(group->NullType(), ObjectP::kNullTextBlock);
    EXPECT_EQ(null->MeshForMode(0), nullptr);
    EXPECT_EQ(group->MeshForMode(1), nullptr);
    EXPECT_TRUE(IsNullObject(null));
    EXPECT_FALSE(IsTextObjectMember(null));
    EXPECT_TRUE(IsTextObjectMember(group));

    // A disk is not a null: it hands out a real mesh that happens to hold no vertices. Code that
    // only tests the pointer would treat it as drawable, so the vertex count has to be looked at
    // too.
    auto* disk = new ObjectP(scene, "Disk");
    disk->SetPrimitiveType(PrimitiveType::Disk);
    ASSERT_NE(disk->MeshForMode(0), nullptr);
    EXPECT_EQ(disk->MeshForMode(0)->vertices.Count(), 0);
    EXPECT_FALSE(IsNullObject(disk));
    EXPECT_FALSE(IsNullObject(nullptr));
}

// An empty custom mesh is bounded by the zero box at the object's own origin, which the
// node's transform then places.
TEST(ObjectP, CustomObjectWithoutMeshIsBoundedAtItsOrigin) {
    SceneX scene;
    auto* object = new ObjectP(scene, "Imported");
    // The translation is there to show that it does not leak into the local bounds: they stay at
    // 0, not at 1, 2, 3. An empty custom object also counts as current, with quality 0 even for
    // mode 1.
    object->GetLocalTransform().SetTranslate({1, 2, 3});
    BoundingBox box;
    object->GetLocalBounds(box, 1);
    EXPECT_EQ(box.minX, 0.0);
    EXPECT_EQ(box.maxX, 0.0);
    EXPECT_EQ(box.minY, 0.0);
    EXPECT_EQ(box.maxZ, 0.0);
    EXPECT_EQ(object->QualityForMode(1), 0);
    EXPECT_FALSE(object->IsStale(1));
}

TEST(ObjectP, ForceFlagRebuildsUnchangedSettings) {
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Box", 10, 10, 10);
    // The first pull builds the mesh, so that the following checks start from a current level.
    // Without it, staleness seen later could simply mean that nothing had been built yet.
    cube->MeshForMode(0);
    ASSERT_FALSE(cube->IsStale(0));
    cube->Rebuild();
    EXPECT_FALSE(cube->IsStale(0)) << "same settings recompute nothing";
    // Settings that compare equal normally stop the rebuild. The force flag gets past that
    // comparison: Rebuild then marks the level stale, and the next pull of the mesh computes it
    // and clears the flag, so one request causes one forced build.
    cube->AddFlags(ObjectP::kUpdateForceMesh);
    cube->Rebuild();
    EXPECT_TRUE(cube->IsStale(0));
    cube->MeshForMode(0);
    EXPECT_FALSE(cube->HasUpdateFlags(ObjectP::kUpdateForceMesh));
}

namespace {

// Every port of a primitive, by name: the object's own and the per-level ports of Object.
constexpr const char* kPrimitivePortNames[] = {
    "PreviewPrimitive",         "RenderPrimitive",         "CustomGeometry",
    "PreviewPrimitiveDyn",      "RenderPrimitiveDyn",      "CustomGeometryDyn",
    "PreviewElementInterp",     "RenderElementInterp",     "Preview2DBounds",
    "PreviewBounds",            "RenderBounds",            "Preview2DDisplayGeometry",
    "PreviewDisplayGeometry",   "RenderDisplayGeometry",   "Preview2DWorldVertex",
    "PreviewWorldVertex",       "RenderWorldVertex",       "Preview2DWorldNormal",
    "PreviewWorldNormal",       "RenderWorldNormal",       "Preview2DGradients",
    "PreviewGradients",         "RenderGradients",
};

// What a renderer pulls from an object at both quality levels.
void PullEverything(ObjectP& object) {
    // Covers the Preview and Render modes only, so the ports named Preview2D are watched but not
    // pulled here. A failing ASSERT leaves this helper alone; the calling test goes on.
    for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        ASSERT_NE(object.MeshForMode(mode), nullptr);
        ASSERT_NE(object.PortBoundsForMode(mode), nullptr);
        ASSERT_NE(object.GradientsForMode(mode), nullptr);
        ASSERT_NE(object.DisplayGeometryForMode(mode), nullptr);
    }
}

// One stamp per name, in the order of kPrimitivePortNames, so that two lists can be compared by
// index. A port that cannot be found counts as 0 and shows up as a change if it later appears with
// another stamp.
std::vector<uint32_t> PortStamps(const ObjectP& object) {
    std::vector<uint32_t> stamps;
    for (const char* name : kPrimitivePortNames) {
        const OutputPort* port = object.FindEnteredPort(name);
        stamps.push_back(port == nullptr ? 0 : port->Stamp());
    }
    return stamps;
}

// The names of the ports whose value was computed again between the two stamp lists (a
// port takes a new stamp exactly when it computes).
std::vector<std::string> Recomputed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    // Both lists must come from PortStamps, because they are walked by the same index and each
    // index is turned back into a port name. The names are sorted at the end, so the expected
    // lists have to be in alphabetical order too.
    std::vector<std::string> names;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) names.emplace_back(kPrimitivePortNames[i]);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Two cubes pulled at both levels; one value of the first changes. Only the first cube's
// ports that depend on that value compute again (each once), the other cube computes
// nothing, and pulling a second time computes nothing anywhere.
TEST(ObjectP, ChangingOneValueRecomputesOnlyThatObjectsChain) {
    // The ports that depend on a size or smoothness of one level and are reached by
    // PullEverything. Every other watched port, such as the world vertex or element interpolation
    // ones, must keep its stamp, since the comparison is for the exact list.
    const std::vector<std::string> kPreviewChain = {"PreviewBounds", "PreviewDisplayGeometry", "PreviewGradients",
                                                    "PreviewPrimitive", "PreviewPrimitiveDyn"};
    const std::vector<std::string> kRenderChain = {"RenderBounds", "RenderDisplayGeometry", "RenderGradients",
                                                   "RenderPrimitive", "RenderPrimitiveDyn"};
    std::vector<std::string> bothChains = kPreviewChain;
    bothChains.insert(bothChains.end(), kRenderChain.begin(), kRenderChain.end());
    std::sort(bothChains.begin(), bothChains.end());

    struct Case {
        const char* name;
        std::function<void(ObjectP&)> change;
        std::vector<std::string> recomputed;
    };
    // Sizes feed both levels, while a smoothness feeds only its own. The last row sets 200, the
    // width the cube was created with, and expects an empty list: a setter call with an equal
    // value must not start any computing.
    const Case cases[] = {
        {"width", [](ObjectP& o) { o.SetPrimVal1(300); }, bothChains},
        {"depth", [](ObjectP& o) { o.SetPrimVal3(80); }, bothChains},
        {"render smoothness", [](ObjectP& o) { o.SetRenderSmoothness(7); }, kRenderChain},
        {"preview smoothness", [](ObjectP& o) { o.SetPreviewSmoothness(3); }, kPreviewChain},
        {"the same width again", [](ObjectP& o) { o.SetPrimVal1(200); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* changed = CreateCubePrimitive(scene, "Changed", 200, 100, 50);
        ObjectP* other = CreateCubePrimitive(scene, "Other", 200, 100, 50);
        // Set before the first pull, so this change is already part of the baseline stamps. The
        // render smoothness row then goes from 2 to 7 and is a real change.
        changed->SetRenderSmoothness(2);
        other->SetRenderSmoothness(2);
        // Both cubes are pulled before the stamps are taken. Otherwise ports computing for the
        // first time would be counted as caused by the change.
        PullEverything(*changed);
        PullEverything(*other);
        const std::vector<uint32_t> changedBefore = PortStamps(*changed);
        const std::vector<uint32_t> otherBefore = PortStamps(*other);

        c.change(*changed);
        PullEverything(*changed);
        // The other cube is pulled again as well, because its ports would have no occasion to
        // compute otherwise and the empty list expected for it would prove nothing.
        PullEverything(*other);
        EXPECT_EQ(Recomputed(changedBefore, PortStamps(*changed)), c.recomputed);
        EXPECT_EQ(Recomputed(otherBefore, PortStamps(*other)), std::vector<std::string>{});

        const std::vector<uint32_t> settled = PortStamps(*changed);
        PullEverything(*changed);
        EXPECT_EQ(Recomputed(settled, PortStamps(*changed)), std::vector<std::string>{});
    }
    // The changed width reached the mesh.
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Box", 200, 100, 50);
    cube->MeshForMode(DAGNode::kModeRender);
    cube->SetPrimVal1(300);
    // Stamps only show that something was computed, so this checks the value too: a width of 300
    // puts the centred box at 150, where the mesh built before the change ended at 100.
    EXPECT_EQ(MeshBox(*cube->MeshForMode(DAGNode::kModeRender)).maxX, 150.0);
}

TEST(ObjectP, CreaseAngleReplacesGeneratedNormals) {
    SceneX scene;
    auto* pyramid = new ObjectP(scene, "Pyramid");
    pyramid->SetPrimitiveType(PrimitiveType::Pyramid4);
    pyramid->SetPrimVal1(100);
    // With primVal1 = 100 and this height, Z is 100 as well, although primVal3 is not set here.
    // The formula below gives 100 x 100 / (4 x 50) = 50, so the stored normal is (0, 50, 100)
    // before normalising, with length 50 times the root of 5.
    pyramid->SetPrimVal2(50);
    // The +z side's stored normal is the constant (0, Z²/4Y, Z) normalised: (0, 0.447, 0.894).
    const PackedVertex generated = pyramid->MeshForMode(0)->vertices[0];
    // The vertex was copied out by value, so the rebuild caused by the crease angle further down
    // cannot change what is compared here.
    EXPECT_NEAR(generated.ny, 1.0 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(generated.nz, 2.0 / std::sqrt(5.0), 1e-6);
    // With a crease angle the normal comes from the face: (0, 100, 100) normalised.
    PackedObjDB* mesh = pyramid->SetHardShadingAngle(30, false);
    // SetHardShadingAngle hands back the mesh with the new normals. The side rises 50 over half
    // the depth, also 50, so it slopes at 45 degrees and the true face normal has equal y and z
    // parts.
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(mesh->vertices[0].ny, std::sqrt(0.5), 1e-5);
    EXPECT_NEAR(mesh->vertices[0].nz, std::sqrt(0.5), 1e-5);
}

TEST(ObjectP, HasAllFacesByType) {
    struct Case {
        PrimitiveType type;
        int faceOff;  // the face switched off, -1 for none
        bool all;
    };
    // Only the faces a type really has are counted. The rows sit at that border: a cylinder uses
    // faces 0 to 2, so switching off 2 matters and 3 does not; a cone ends at 1, a three-sided
    // pyramid at 3 and a four-sided one at 4. Spheres and custom objects ignore the switches.
    const Case cases[] = {
        {PrimitiveType::Cube, -1, true},    {PrimitiveType::Cube, 5, false},
        {PrimitiveType::Slab, 0, false},    {PrimitiveType::Cylinder, 2, false},
        {PrimitiveType::Cylinder, 3, true}, {PrimitiveType::Cone, 1, false},
        {PrimitiveType::Cone, 2, true},     {PrimitiveType::Pyramid3, 3, false},
        {PrimitiveType::Pyramid3, 4, true}, {PrimitiveType::Pyramid4, 4, false},
        {PrimitiveType::Pyramid4, 5, true}, {PrimitiveType::Sphere, 0, true},
        {PrimitiveType::Custom, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << " without face " << c.faceOff);
        SceneX scene;
        auto* object = new ObjectP(scene, "p");
        object->SetPrimitiveType(c.type);
        if (c.faceOff >= 0) object->SetFaceOn(c.faceOff, false);
        EXPECT_EQ(object->HasAllFaces(), c.all);
    }
}

TEST(ObjectP, ElementPartsOfTheFinalMesh) {
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Box", 10, 10, 10);
    // With one segment the cube has six elements, numbered 0 to 5, so element 6 is the first one
    // out of range. An index outside the mesh answers -1 instead of a part, and so does a negative
    // one.
    cube->SetPreviewSmoothness(1);
    // The result is not needed, but the call builds the mesh whose elements ElementPart looks up.
    cube->MeshForMode(0);
    EXPECT_EQ(cube->ElementPart(0, true, 0), 0);   // the +z side
    EXPECT_EQ(cube->ElementPart(4, true, 0), 5);   // the +x side is built before -x
    EXPECT_EQ(cube->ElementPart(5, false, 0), 4);  // the back part equals the front part
    EXPECT_EQ(cube->ElementPart(6, true, 0), -1);
    EXPECT_EQ(cube->ElementPart(-1, true, 0), -1);
}

// Every primitive written, read into a fresh object of another scene and written again
// gives the same text; the values and the mesh built from them survive.
TEST(ObjectP, SceneTextRoundTrip) {
    // make builds the object in the scene it is given, including any material the object needs,
    // and returns a pointer that the scene continues to own.
    struct Case {
        const char* name;
        std::function<ObjectP*(SceneX&)> make;
    };
    const Case cases[] = {
        {"sphere", [](SceneX& s) { return CreateSpherePrimitive(s, "Ball", 12.5); }},
        {"cube without one face",
         [](SceneX& s) {
             ObjectP* o = CreateCubePrimitive(s, "Box", 200, 100, 50);
             o->SetFaceOn(3, false);
             return o;
         }},
        {"cylinder", [](SceneX& s) { return CreateCylinderPrimitive(s, "Can", 3, 7); }},
        {"cone, selected",
         [](SceneX& s) {
             ObjectP* o = CreateConePrimitive(s, "Cone", 5, 9.25);
             s.AddToSelection(o, false, false, false);
             return o;
         }},
        {"plane", [](SceneX& s) { return CreatePlanePrimitive(s, "Plane", 300, 200, 5); }},
        {"floor", [](SceneX& s) { return CreateFloorPrimitive(s, "Floor", 1000, 800, 1); }},
        {"torus",
         [](SceneX& s) {
             auto* o = new ObjectP(s, "Ring");
             o->SetPrimitiveType(PrimitiveType::Torus);
             o->SetPrimVal1(100);
             o->SetPrimVal2(80);
             o->SetPrimVal3(20);
             o->SetPreviewSmoothness(7.5);
             o->SetRenderSmoothness(64);
             return o;
         }},
        {"pyramid3",
         [](SceneX& s) {
             auto* o = new ObjectP(s, "Tetra");
             o->SetPrimitiveType(PrimitiveType::Pyramid3);
             o->SetPrimVal2(150);
             o->SetHardShadingAngle(35.5, false);
             return o;
         }},
        {"cube with materials per part",
         [](SceneX& s) {
             // The material is added only to the scene that writes. The reader's scene has none of
             // that name, so equal text shows that the written stacks keep the material name even
             // where no such material exists.
             new scenetest::TestMaterial(s, "Gold");
             ObjectP* o = CreateCubePrimitive(s, "Gilded", 10, 10, 10);
             o->AssignMaterial(3, "Gold", true);
             o->AssignMaterial(0, "Gold", false);
             return o;
         }},
        {"text null", [](SceneX& s) { return CreateNullPrimitive(s, "Title", 1); }},
        {"null", [](SceneX& s) { return CreateNullPrimitive(s, "Null", 0); }},
        {"imported custom",
         [](SceneX& s) {
             auto* o = new ObjectP(s, "Model");
             o->SetFileName("C:\\models\\teapot.obj");
             o->SetFileTypeByName("OBJ");
             o->SetOrigName("teapot");
             return o;
         }},
        // A bare quote would end the value and run the rest of the name as commands.
        {"names holding quotes",
         [](SceneX& s) {
             auto* o = new ObjectP(s, "Quoted");
             o->SetFileName("C:\\my \"best\" models\\teapot.obj");
             o->SetFileTypeByName("OBJ");
             // The name contains a whole translate command. If its quotes ended the value early,
             // the reader would run that command, and both the name and the text written again
             // would differ from the original.
             o->SetOrigName("tea\" translate 5 5 5 origName \"pot");
             return o;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* original = c.make(scene);
        const std::string text = WriteText(*original);
        ReadBack back(text);
        EXPECT_EQ(back.outcome.failures, 0);
        EXPECT_TRUE(back.outcome.closed);
        // Comparing the two texts covers everything that is written, without naming each value. It
        // cannot notice a value the writer leaves out, which is why type, names and mesh are
        // compared on the objects as well.
        EXPECT_EQ(WriteText(*back.object), text);
        EXPECT_EQ(back.object->PrimitiveType(), original->PrimitiveType());
        EXPECT_STREQ(back.object->OrigName(), original->OrigName());
        EXPECT_STREQ(back.object->FileName(), original->FileName());
        PackedObjDB* before = original->MeshForMode(1);
        PackedObjDB* after = back.object->MeshForMode(1);
        // Null objects have no mesh on either side, so the two pointers must be null together.
        // Only when both exist are the vertex counts compared.
        ASSERT_EQ(before == nullptr, after == nullptr);
        if (before != nullptr) {
            EXPECT_EQ(after->vertices.Count(), before->vertices.Count());
        }
    }
}

TEST(ObjectP, KeywordsOfTypesAndNulls) {
    struct Case {
        const char* name;
        std::string lines;
        PrimitiveType type;
        int32_t nullType;
    };
    // Each ignored line follows a valid one, so the expected value is the earlier setting and not
    // merely a default. In the third row TEXTBLOCK sets null type 1 and the unknown 2D leaves it
    // there. Ignored keywords are not counted as failures.
    const Case cases[] = {
        {"CUSTOM is never read", "primitiveType SPHERE\nprimitiveType CUSTOM\n", PrimitiveType::Sphere, 0},
        {"keywords are case-sensitive", "primitiveType TORUS\nprimitiveType Sphere\n", PrimitiveType::Torus,
         0},
        {"unknown null type ignored", "primitiveType GROUP_NULL\nnullType TEXTBLOCK\nnullType 2D\n",
         PrimitiveType::GroupNull, 1},
        {"every keyword", "primitiveType PYRAMID4\n", PrimitiveType::Pyramid4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadBack back(c.lines + "end ObjectP\n");
        EXPECT_EQ(back.outcome.failures, 0);
        EXPECT_EQ(back.object->PrimitiveType(), c.type);
        EXPECT_EQ(back.object->NullType(), c.nullType);
    }
    // A NULL of null type 1 writes no "nullType" line, so it reads back as 0.
    SceneX scene;
    ObjectP* null = CreateNullPrimitive(scene, "n", 0);
    null->SetNullType(1);
    const std::string text = WriteText(*null);
    EXPECT_EQ(text.find("nullType"), std::string::npos);
    EXPECT_EQ(ReadBack(text).object->NullType(), 0);
}

TEST(ObjectP, OlderFlatnessKeys) {
    struct Case {
        const char* line;
        double preview;
        double render;
    };
    // Each key affects its own level; the other keeps its default, 20 for Preview and 50 for
    // Render. Flatness 7 gives (10 - 7) x 1.1111111 = 3.3333333, and 10 gives 0. Small values do
    // not follow this product: for flatness 2 it would be 8.889, but the row expects 10.
    const Case cases[] = {
        {"flatPreview 2", 10.0, 50.0},
        {"flatPreview 12", 20.0, 50.0},  // (10 - 12) x 1.1111111 is negative: the default
        {"flatRender 12", 20.0, 50.0},
        {"flatRender 10", 20.0, 0.0},
        {"flatPreview 0.5", 17.222222, 50.0},
        {"flatRender 7", 20.0, 3.3333333},
        // Flatness 0 means infinitely smooth: the finest buildable count instead.
        {"flatPreview 0", double(kMaxPrimitiveSegments), 50.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReadBack back(std::string(c.line) + "\nend ObjectP\n");
        EXPECT_EQ(back.outcome.failures, 0);
        EXPECT_NEAR(back.object->Smoothness(0), c.preview, 1e-6);
        EXPECT_NEAR(back.object->Smoothness(1), c.render, 1e-6);
    }
}

// Damaged scene text: a bad line fails alone and leaves the object as it was; nested
// blocks this object does not keep are read past without their lines reaching it.
TEST(ObjectP, BadSceneTextFailsLineByLine) {
    // Most rows place a valid primVal1 line after the damaged one. Its value arriving shows that
    // reading went on, and the default 200 shows that a line was rejected or kept away from the
    // object.
    struct Case {
        const char* name;
        std::string lines;
        int failures;
        double primVal1;
    };
    // An unknown block costs one failure and hides its inner lines, so 9 is passed over and 4 is
    // read. A MaterialStack with a bad index opens no block at all: the next line still belongs to
    // the object, which therefore ends with 6. A wrong end line likewise leaves the object open,
    // and 7 is read.
    const Case cases[] = {
        {"NaN size", "primVal1 nan\n", 1, 200},
        {"infinite size", "primVal1 -inf\n", 1, 200},
        {"size not a number", "primVal1 big\n", 1, 200},
        {"infinite smoothness", "smoothnessRender inf\nprimVal1 5\n", 1, 5},
        {"unknown block skipped", "meshType 0\nbegin Foo\nprimVal1 9\nend Foo\nprimVal1 4\n", 1, 4},
        {"material stack read",
         "meshType 0\nbegin MaterialStack 1\nbegin MaterialStackItem\nmaterial \"Gold\"\nend "
         "MaterialStackItem\n"
         "end MaterialStack\nprimVal1 3\n",
         0, 3},
        {"stack index missing", "meshType 0\nbegin MaterialStack zero\nprimVal1 6\n", 1, 6},
        {"stack index beyond the parts", "meshType 0\nbegin MaterialStack 9\nprimVal1 6\n", 1, 6},
        {"negative stack index", "meshType 0\nbegin MaterialStack -1\nprimVal1 6\n", 1, 6},
        {"huge stack index", "meshType 0\nbegin MaterialStack 2147483647\nprimVal1 6\n", 1, 6},
        {"stack index past 32 bits", "meshType 0\nbegin MaterialStack 99999999999\nprimVal1 6\n", 1, 6},
        {"geometry block skipped",
         "meshType 0\nbegin GeometryCmd\npv 0 0 0 0 0 0 0 1\nprimVal1 8\nend GeometryCmd\n", 0, 200},
        {"material keys read past", "material 0 \"Gold\"\nbackMaterial 1 Red\nprimVal1 2\n", 0, 2},
        {"wrong end", "end ObjectX\nprimVal1 7\n", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadBack back(c.lines + "end ObjectP\n");
        EXPECT_EQ(back.outcome.failures, c.failures);
        EXPECT_TRUE(back.outcome.closed);
        EXPECT_EQ(back.object->PrimVal1(), c.primVal1);
        // The infinite smoothness row checks here that the rejected number was not stored; the
        // other rows simply keep a finite value.
        EXPECT_TRUE(std::isfinite(back.object->Smoothness(1)));
    }
}

TEST(ObjectP, MaterialStacksByPart) {
    SceneX scene;
    // The materials have to be in the scene before the text is read, because a material key naming
    // something the scene does not have changes no stack. That also explains why "Missing" leaves
    // part 1 with the default.
    new scenetest::TestMaterial(scene, "defaultMtl");
    new scenetest::TestMaterial(scene, "Gold");
    ReadBack back("material 2 Gold\nbackMaterial 0 \"Gold\"\nmaterial 1 Missing\nend ObjectP\n");
    // The reader's own scene has no materials: the keys change no stack.
    EXPECT_EQ(back.object->MaterialStacks(true)->Count(), 1);

    auto* object = new ObjectP(scene, "Painted");
    tolbtest::ReadOutcome outcome =
        ReadText(*object, "material 2 Gold\nbackMaterial 0 \"Gold\"\nmaterial 1 Missing\nend ObjectP\n");
    EXPECT_EQ(outcome.failures, 0);
    // This reference is used until the end of the test, also after the type change and the reset.
    // It relies on the object keeping the same array and changing its contents in place.
    MaterialStackArray& front = *object->MaterialStacks(true);
    ASSERT_EQ(front.Count(), 3);  // parts 0 .. 2; part 1 still the default
    EXPECT_STREQ(front[2].FirstItem()->MaterialName(), "Gold");
    EXPECT_EQ(front[2].ItemCount(), 1);
    EXPECT_TRUE(front[1].HasDefaultMaterial());
    // Front and back stacks grow separately: part 2 on the front makes three stacks there, while
    // the back has only the one for part 0.
    ASSERT_EQ(object->MaterialStacks(false)->Count(), 1);
    EXPECT_STREQ((*object->MaterialStacks(false))[0].FirstItem()->MaterialName(), "Gold");
    EXPECT_STREQ((*object->AppliedMaterialStacks(true))[2].FirstItem()->MaterialName(), "Gold");

    NameRefArray names;
    object->CollectMaterialNames(names, true);
    ASSERT_EQ(names.Count(), 3);
    EXPECT_STREQ(names[2].Name(), "Gold");

    // One stack against two whose second holds only the default material: the same.
    ObjectP* one = CreateCubePrimitive(scene, "One", 1, 1, 1);
    ObjectP* two = CreateCubePrimitive(scene, "Two", 1, 1, 1);
    // Asking for a stack that is not there yet creates it with the default material. This makes
    // the two cubes differ in their number of stacks but not in how they look.
    two->MaterialStackAt(1, true);
    EXPECT_EQ(two->MaterialStacks(true)->Count(), 2);
    // Checked in both directions, since either side may be the one with more stacks. The same pair
    // that matches with a first argument of 1 does not match with 2, so that argument selects the
    // comparison.
    EXPECT_TRUE(one->SameMaterials(1, *two));
    EXPECT_TRUE(two->SameMaterials(1, *one));
    EXPECT_FALSE(one->SameMaterials(2, *two));
    EXPECT_FALSE(one->SameMaterials(1, *object));

    // The part of a face picks its stack; parts without a stack answer none.
    object->SetPrimitiveType(PrimitiveType::Cube);
    // One segment per side makes element numbers easy to predict, and the mesh must be built
    // before the lookup. Three stacks exist, for parts 0 to 2, so element 3 finds its part but no
    // stack, while element 99 finds no part.
    object->SetPreviewSmoothness(1);
    object->MeshForMode(0);
    EXPECT_EQ(object->MaterialStackForElement(2, true, 0), &front[2]);  // the +y side, part 2
    EXPECT_EQ(object->MaterialStackForElement(3, true, 0), nullptr);    // part 3 has no stack
    EXPECT_EQ(object->MaterialStackForElement(99, true, 0), nullptr);

    object->ResetMaterials();
    EXPECT_TRUE(front[2].HasDefaultMaterial());
}

// A new object's default stack maps by "UVP": the generated texture coordinates are fitted
// to the side's aspect; mapping by "UV" keeps the whole 0 .. 1 range.
TEST(ObjectP, UvpMaterialFitsThePlane) {
    SceneX scene;
    new scenetest::TestMaterial(scene, "defaultMtl");
    ObjectP* plane = CreatePlanePrimitive(scene, "Plane", 200, 100, 0);
    // Lowest and highest v over all vertices. The start values lie far outside any texture range,
    // so the first vertex replaces both; a mesh without vertices would return them unchanged.
    auto vRange = [](const PackedObjDB& mesh) {
        float lo = 1e9f, hi = -1e9f;
        for (const PackedVertex& v : mesh.vertices) {
            lo = std::min(lo, v.v);
            hi = std::max(hi, v.v);
        }
        return std::pair<float, float>(lo, hi);
    };
    ASSERT_EQ(plane->MaterialStackAt(0, true)->FirstItem()->mappingStyle, kMappingUVP);
    auto [lo, hi] = vRange(*plane->MeshForMode(0));
    // The plane is 200 wide and 100 deep, so v may cover only 100 / 200 = 0.5 of the range.
    // Centred on 0.5 that is 0.25 to 0.75.
    EXPECT_NEAR(lo, 0.25f, 1e-6);
    EXPECT_NEAR(hi, 0.75f, 1e-6);

    // The field is written directly on the stack item, past any setter of the object.
    // SyncMaterialStacks then passes the new style on, so that the next pull generates the
    // coordinates again.
    plane->MaterialStackAt(0, true)->FirstItem()->mappingStyle = kMappingUV;
    plane->SyncMaterialStacks();
    // lo and hi were declared as structured bindings and cannot be declared again, so tie assigns
    // the new pair to them.
    std::tie(lo, hi) = vRange(*plane->MeshForMode(0));
    EXPECT_NEAR(lo, 0.0f, 1e-6);
    EXPECT_NEAR(hi, 1.0f, 1e-6);
}

TEST(ObjectP, SceneFactoryMakesPrimitives) {
    SceneX scene;
    const std::string text = "begin ObjectP\nname \"Ball\"\nprimitiveType SPHERE\nprimVal1 25\nend ObjectP\n";
    tolbtest::TextStream stream(text);
    stream.PushObject(&scene);
    // The five lines need only a few rounds. The limit of 100 ends the loop if a command should
    // ever stop using up input, so the test fails on the missing object instead of hanging.
    for (int guard = 0; guard < 100 && stream.HasInput(); ++guard) stream.ProcessNextCommand();
    auto* ball = dynamic_cast<ObjectP*>(scene.FindObject("Ball"));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->PrimitiveType(), PrimitiveType::Sphere);
    // The text gives only primVal1. The 25 found here comes from the rule that ties the sizes of a
    // sphere together, so that rule also works while reading.
    EXPECT_EQ(ball->PrimVal3(), 25.0);
    ASSERT_NE(ball->MeshForMode(0), nullptr);
    EXPECT_GT(ball->MeshForMode(0)->vertices.Count(), 0);
}

TEST(ObjectP, CopyKeepsValuesAndMeshes) {
    SceneX scene;
    ObjectP* plane = CreatePlanePrimitive(scene, "Plane", 40, 20, 1);
    // Three columns and two rows need one more line of vertices each way, hence 4 x 3 = 12
    // vertices instead of the count the smoothness would give.
    plane->SetPlaneGrid(3, 2);
    const int32_t vertices = plane->MeshForMode(0)->vertices.Count();
    ASSERT_EQ(vertices, 4 * 3);
    auto* copy = new ObjectP(scene, "Plane copy", *plane);
    EXPECT_EQ(copy->PrimitiveType(), PrimitiveType::Plane);
    EXPECT_EQ(copy->PrimVal1(), 40.0);
    EXPECT_EQ(copy->MeshType(), 1);
    // Copying within the scene drops the grid and uses the "tsr" transform order, unlike the plane
    // it came from. The default Preview smoothness of 20 then gives 21 lines of vertices each way.
    EXPECT_EQ(copy->PlaneColumns(), 0);
    EXPECT_STREQ(copy->GetLocalTransform().GetTransformOrder(), "tsr");
    // The copy is rebuilt with the segment count, not the source's grid.
    EXPECT_EQ(copy->MeshForMode(0)->vertices.Count(), 21 * 21);

    SceneX other;
    auto* clone = new ObjectP(other, *plane, kCopyKeepName);
    EXPECT_STREQ(clone->GetName(), "Plane");
    EXPECT_EQ(clone->PrimVal2(), 20.0);
    EXPECT_STREQ(clone->GetLocalTransform().GetTransformOrder(), "trs");
    // Its stacks name their materials in its own scene.
    const MaterialStackItem* item = (*clone->MaterialStacks(true))[0].FirstItem();
    ASSERT_NE(item, nullptr);
    // A name reference belongs to the name table of one scene. The clone's must point to the table
    // of its new scene, because a reference into the old one would not outlast that scene.
    EXPECT_EQ(item->MaterialRef().Table(), &other.GetNameTable());
    EXPECT_STREQ(item->MaterialName(), "defaultMtl");

    auto* target = new ObjectP(scene, "Target");
    target->AssignFrom(*plane);
    // Assigning differs from the copy constructor here: the grid of 3 columns is taken over, and
    // so the vertex count matches the source.
    EXPECT_EQ(target->PlaneColumns(), 3);
    EXPECT_EQ(target->MeshForMode(0)->vertices.Count(), vertices);
}

// A clone outlives the scene it was cloned from: nothing of it may refer into that scene.
TEST(ObjectP, CloneSurvivesItsSourceScene) {
    // Declared outside the inner block, so that it and the clone it owns are still there when the
    // source scene is destroyed at the end of the block.
    SceneX target;
    ObjectP* clone = nullptr;
    std::string sourceText;
    {
        SceneX source;
        new scenetest::TestMaterial(source, "Gold");
        ObjectP* sphere = CreateSpherePrimitive(source, "Ball", 5);
        sphere->AssignMaterial(1, "Gold", true);
        sphere->AssignMaterial(0, "Gold", false);
        // The text has to be taken while the source exists. Everything compared after the block
        // uses this string and no pointer into the source scene.
        sourceText = WriteText(*sphere);
        clone = new ObjectP(target, *sphere, kCopyKeepName);
        auto* assigned = new ObjectP(target, "Assigned");
        assigned->AssignFromScene(*sphere);
    }
    EXPECT_EQ(WriteText(*clone), sourceText);
    std::string assignedText = WriteText(*target.FindObject<ObjectP>("Assigned"));
    const std::string assignedName = "name \"Assigned\"";
    ASSERT_NE(assignedText.find(assignedName), std::string::npos);
    // An object filled by AssignFromScene keeps its own name. Putting "Ball" in its place removes
    // that one expected difference, so the rest of the text must match exactly. The check above it
    // matters because replacing at a position that was not found would throw.
    assignedText.replace(assignedText.find(assignedName), assignedName.size(), "name \"Ball\"");
    EXPECT_EQ(assignedText, sourceText);
    EXPECT_NE(clone->MeshForMode(0), nullptr);
}

TEST(ObjectP, RenamingATextNullRenamesItsCharacters) {
    SceneX scene;
    ObjectP* title = CreateNullPrimitive(scene, "Title", 1);
    auto* character = new RenamedCharacter(scene, "T");
    // The parent is looked up by name, so this must happen while the group is still called
    // "Title". The later SetName reaches the character through this parent link.
    ASSERT_TRUE(character->SetParentByName("Title"));
    title->SetName("Heading");
    EXPECT_STREQ(title->GetName(), "Heading");
    EXPECT_EQ(character->renamedTo, "Heading");

    // An ordinary null does not.
    ObjectP* plain = CreateNullPrimitive(scene, "Plain", 0);
    auto* other = new RenamedCharacter(scene, "U");
    ASSERT_TRUE(other->SetParentByName("Plain"));
    plain->SetName("Other");
    EXPECT_EQ(other->renamedTo, "");
}

// ---- Custom meshes ---------------------------------------------------------------------

namespace {

/// A mesh with a quad (part 0), a triangle (part 1), a line and a point; every vertex is
/// used, so the stored block keeps them all. Its box runs x -2 .. 3, y -1 .. 4, z 0 .. 5.
PackedObjDB MixedMesh() {
    // Built by hand so that each face kind and a second part occur at least once. The first
    // argument of AddFaceDirect is the kind (0 for the quad and triangle, 1 for the line, 2 for
    // the point), followed by the part and the number of corners.
    PackedObjDB mesh;
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    const float points[][3] = {{-2, -1, 0}, {1, -1, 0}, {1, 2, 0}, {-2, 2, 0},
                               {3, 4, 1},   {0, 0, 5},  {1, 1, 1}, {2, 0, 2}};
    // Steps of 0.125 are exact in binary, so the texture coordinates survive being written as text
    // and can be compared without a tolerance.
    for (int i = 0; i < 8; ++i) {
        mesh.AddPackedVertex(Float3{points[i][0], points[i][1], points[i][2]}, Float2{0.125f * i, 1.0f - 0.125f * i},
                             Float3{0, 0, 1});
    }
    const int32_t quad[] = {0, 1, 2, 3};
    const int32_t triangle[] = {1, 4, 5};
    const int32_t line[] = {5, 6};
    const int32_t point[] = {7};
    mesh.AddFaceDirect(0, 0, 4, quad, -1);
    mesh.AddFaceDirect(0, 1, 3, triangle, -1);
    mesh.AddFaceDirect(1, 0, 2, line, -1);
    mesh.AddFaceDirect(2, 0, 1, point, -1);
    return mesh;
}

// The values run in min, max pairs per axis: x from -2 to 3, y from -1 to 4, z from 0 to 5.
const BoundingBox kMixedMeshBox{-2, 3, -1, 4, 0, 5};

// Compares exactly. This works because the expected boxes consist of whole numbers, so callers
// with computed fractions need a tolerance instead.
void ExpectBox(const BoundingBox& box, const BoundingBox& expected) {
    EXPECT_EQ(box.minX, expected.minX);
    EXPECT_EQ(box.maxX, expected.maxX);
    EXPECT_EQ(box.minY, expected.minY);
    EXPECT_EQ(box.maxY, expected.maxY);
    EXPECT_EQ(box.minZ, expected.minZ);
    EXPECT_EQ(box.maxZ, expected.maxZ);
}

/// Reads the text into the scene through its class factory.
tolbtest::ReadOutcome ReadScene(SceneX& scene, const std::string& text) { return ReadText(scene, text); }

}  // namespace

// A scene with a group, a primitive and a custom mesh survives being written and read
// back through the factory: the text is the same and the custom mesh is the same mesh.
TEST(ObjectPCustom, SceneRoundTripKeepsTheMesh) {
    SceneX scene;
    // The same setting is made on the reading scene before it is written, as the two texts are
    // compared in full.
    scene.SetWriteAll(true);
    auto* rig = new Group(scene, "Rig");
    rig->GetLocalTransform().SetTranslate({0, 10, 0});
    CreateSpherePrimitive(scene, "Ball", 4);
    auto* model = new ObjectP(scene, "Model", MixedMesh());
    model->SetFileTypeByName("OBJ");
    model->GetLocalTransform().SetTranslate({5, 0, 0});
    // The model is moved to x = 5 first and attached to the group at y = 10 afterwards, and
    // attaching keeps its place in the world. Its world box is therefore x 3 to 8 and y -1 to 4;
    // with the group's offset added, y would run from 9 to 14.
    ASSERT_TRUE(model->SetParentByName("Rig"));
    const std::string text = WriteText(scene);
    // Makes sure the text really carries the mesh, since two texts that both lacked the block
    // would compare equal too.
    ASSERT_NE(text.find("begin GeometryCmd"), std::string::npos);

    SceneX copy;
    copy.SetWriteAll(true);
    const tolbtest::ReadOutcome outcome = ReadScene(copy, text);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(WriteText(copy), text);

    auto* read = copy.FindObject<ObjectP>("Model");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->PrimitiveType(), PrimitiveType::Custom);
    ASSERT_NE(read->GetParent(), nullptr);
    EXPECT_STREQ(read->GetParent()->GetName(), "Rig");
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        BoundingBox box;
        // GetLocalBounds fills the box it is given and also returns a box, so the call can be
        // passed on directly.
        ExpectBox(read->GetLocalBounds(box, mode), kMixedMeshBox);
    }
    const PackedObjDB* mesh = read->MeshForMode(1);
    ASSERT_NE(mesh, nullptr);
    const PackedObjDB expected = MixedMesh();
    ASSERT_EQ(mesh->VertexCount(), expected.VertexCount());
    ASSERT_EQ(mesh->FaceCount(), expected.FaceCount());
    for (int32_t i = 0; i < expected.FaceCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh->FaceAt(i)->kind, expected.FaceAt(i)->kind);
        EXPECT_EQ(mesh->FaceAt(i)->count, expected.FaceAt(i)->count);
        EXPECT_EQ(mesh->FaceAt(i)->part, expected.FaceAt(i)->part);
    }
    // Comparing vertices by index works only because each vertex of MixedMesh is used by some
    // face, so none is dropped when the mesh is stored.
    for (int32_t i = 0; i < expected.VertexCount(); ++i) {
        EXPECT_EQ(mesh->vertices[i].px, expected.vertices[i].px);
        EXPECT_EQ(mesh->vertices[i].u, expected.vertices[i].u);
    }
    // Re-parenting kept the object's place in the world: its box there is the mesh's box
    // moved by the object's own translation, before and after the round trip.
    ExpectBox(model->WorldBoundingBox(0), BoundingBox{3, 8, -1, 4, 0, 5});
    ExpectBox(read->WorldBoundingBox(0), BoundingBox{3, 8, -1, 4, 0, 5});
}

// One custom chain serves every mode; the object is never stale.
TEST(ObjectPCustom, OneChainForEveryMode) {
    SceneX scene;
    auto* model = new ObjectP(scene, "Model", MixedMesh());
    PackedObjDB* mesh = model->MeshForMode(0);
    ASSERT_NE(mesh, nullptr);
    // These compare pointers, not contents: all modes must share one mesh. A custom object has no
    // quality levels of its own, so there is nothing that could be out of date.
    EXPECT_EQ(model->MeshForMode(1), mesh);
    EXPECT_EQ(model->MeshForMode(2), mesh);
    EXPECT_EQ(model->DynPortForMode(true), model->DynPortForMode(false));
    EXPECT_NE(model->GradientsForMode(1), nullptr);
    for (int mode : {0, 1, 2}) EXPECT_FALSE(model->IsStale(mode));
    EXPECT_EQ(model->ElementPart(1, true, 1), 1);
    EXPECT_STREQ(model->GetLocalTransform().GetTransformOrder(), "tsr");
}

// Every way of copying an object carries the custom mesh.
TEST(ObjectPCustom, CopiesCarryTheMesh) {
    struct Case {
        const char* name;
        // Gets both scenes, so that a row can make its copy beside the source or in the other
        // scene. The copy belongs to the scene it is made in.
        std::function<ObjectP*(SceneX& scene, SceneX& other, ObjectP& source)> copy;
    };
    const Case cases[] = {
        {"copy constructor", [](SceneX& s, SceneX&, ObjectP& o) { return new ObjectP(s, "Copy", o); }},
        {"clone into another scene",
         [](SceneX&, SceneX& other, ObjectP& o) { return new ObjectP(other, o, kCopyKeepName); }},
        {"assign",
         [](SceneX& s, SceneX&, ObjectP& o) {
             // The target starts as a sphere on purpose of the check below: assigning has to turn
             // it into a custom object, not just hand it a mesh.
             auto* target = CreateSpherePrimitive(s, "Target", 1);
             target->AssignFrom(o);
             return target;
         }},
        {"assign from another scene",
         [](SceneX&, SceneX& other, ObjectP& o) {
             auto* target = new ObjectP(other, "Target");
             target->AssignFromScene(o);
             return target;
         }},
        {"copy the custom mesh",
         [](SceneX& s, SceneX&, ObjectP& o) {
             auto* target = new ObjectP(s, "Target");
             target->CopyCustomMeshFrom(o);
             return target;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        SceneX other;
        auto* source = new ObjectP(scene, "Model", MixedMesh());
        // Set on the source before copying, so the angle of 30 has to arrive by each of the ways,
        // including the one that copies only the custom mesh.
        source->SetHardShadingAngle(30.0, false);
        ObjectP* copy = c.copy(scene, other, *source);
        EXPECT_EQ(copy->PrimitiveType(), PrimitiveType::Custom);
        ASSERT_NE(copy->MeshForMode(0), nullptr);
        EXPECT_EQ(copy->MeshForMode(0)->FaceCount(), 4);
        BoundingBox box;
        ExpectBox(copy->GetLocalBounds(box, 0), kMixedMeshBox);
        EXPECT_EQ(copy->HardShadingAngle(), 30.0);
        // Written, the copy stores the same mesh block as its source.
        const std::string text = WriteText(*copy);
        const std::string sourceText = WriteText(*source);
        // The text before this block holds names that differ between copy and source, so the
        // comparison begins at the mesh block and runs to the end.
        EXPECT_EQ(text.substr(text.find("begin GeometryCmd")), sourceText.substr(sourceText.find("begin GeometryCmd")));
    }
}

// Changing the type re-targets the object ports at once, both ways.
TEST(ObjectPCustom, TypeChangesRetargetTheObjectPorts) {
    SceneX scene;
    auto* model = new ObjectP(scene, "Model", MixedMesh());
    BoundingBox box;
    // No rebuild is requested after either change of type: the next bounds query must already use
    // the new source. The custom mesh is kept while the object is a cube, which is why changing
    // back brings the old box again.
    model->SetPrimitiveType(PrimitiveType::Cube);
    model->SetPrimVal1(10);
    model->SetPrimVal2(10);
    model->SetPrimVal3(10);
    model->GetLocalBounds(box, 0);
    EXPECT_NEAR(box.maxX - box.minX, 10.0, 1e-9);
    model->SetPrimitiveType(PrimitiveType::Custom);
    ExpectBox(model->GetLocalBounds(box, 0), kMixedMeshBox);
}

// An importer writes its part into the mode-1 mesh and commits it: the mesh becomes the
// stored custom mesh and stays through later rebuilds.
TEST(ObjectPCustom, CommittedImportBecomesTheStoredMesh) {
    SceneX scene;
    auto* model = new ObjectP(scene, "Imported");
    PackedObjDB* target = model->MeshForMode(1);
    ASSERT_NE(target, nullptr);
    // Writes straight into the mesh the object handed out. Until CommitImportedMesh is called this
    // is only the current result; the forced rebuild that follows shows that the object now builds
    // from a stored copy of the content.
    target->Assign(MixedMesh());
    model->CommitImportedMesh();
    model->AddFlags(ObjectP::kUpdateForceMesh);
    model->Rebuild();
    EXPECT_EQ(model->MeshForMode(0)->FaceCount(), 4);
    BoundingBox box;
    ExpectBox(model->GetLocalBounds(box, 0), kMixedMeshBox);
    const std::string text = WriteText(*model);
    EXPECT_NE(text.find("# 8 packed vertices"), std::string::npos);
}

// A hit on a custom object is shaded from the pushed level: world positions through the
// object's placement, the stack of the element's part, normals turned for a back-facing
// hit. Values computed by hand.
TEST(ObjectPCustom, ShadingSamplesOfHits) {
    SceneX scene;
    PackedObjDB mesh;
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    const int32_t a = mesh.AddPackedVertex(Float3{0, 0, 0}, Float2{0, 0}, Float3{0, 0, 1});
    const int32_t b = mesh.AddPackedVertex(Float3{2, 0, 0}, Float2{1, 0}, Float3{0, 0, 1});
    const int32_t c = mesh.AddPackedVertex(Float3{0, 2, 0}, Float2{0, 1}, Float3{0, 0, 1});
    const int32_t d = mesh.AddPackedVertex(Float3{2, 2, 0}, Float2{1, 1}, Float3{0, 0, 1});
    const int32_t first[] = {a, b, c};
    const int32_t second[] = {b, d, c};
    mesh.AddFaceDirect(0, 0, 3, first, -1);
    // Part 3 is chosen because the object has only its default stack for part 0, so a hit on this
    // triangle finds no material. Both triangles list vertex c last, which gives them the same
    // third corner.
    mesh.AddFaceDirect(0, 3, 3, second, -1);
    auto* model = new ObjectP(scene, "Model", mesh);
    model->GetLocalTransform().SetTranslate({10, 0, 0});

    ElementHit hit;
    ElementShadingSample sample;
    // Shading needs the level chosen by PushWorldSettings. Before the first push the call answers
    // -1, and after it the same kind of hit answers 0.
    EXPECT_EQ(model->SetUpShadingSample(hit, sample), -1);  // nothing pushed yet

    model->PushWorldSettings(1);
    ASSERT_NE(model->CurrentElementInterp(), nullptr);
    struct Case {
        const char* name;
        int32_t element;
        int32_t backFacing;
        bool hasStack;
        float normalZ;
        Float3 worldC;
    };
    // Vertex c lies at (0, 2, 0) in the object and the object is moved by 10 along x, so its world
    // position is (10, 2, 0) in each row. Turning the hit around flips the normal's z to -1 but
    // keeps the front stack.
    const Case cases[] = {
        {"front, part 0", 0, 0, true, 1.0f, {10, 2, 0}},
        {"back-facing uses the front stacks", 0, 1, true, -1.0f, {10, 2, 0}},
        {"part without a stack", 1, 0, false, 1.0f, {10, 2, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ElementHit h;
        h.element = row.element;
        h.backFacing = row.backFacing;
        h.renderNeeds = ElementHit::kNeedsTexCoords;
        ElementShadingSample s;
        ASSERT_EQ(model->SetUpShadingSample(h, s), 0);
        EXPECT_EQ(s.object, model);
        EXPECT_EQ(s.materialStack != nullptr, row.hasStack);
        if (row.hasStack) {
            EXPECT_EQ(s.materialStack, &(*model->AppliedMaterialStacks(true))[0]);
        }
        EXPECT_EQ(s.worldPosition.c.x, row.worldC.x);
        EXPECT_EQ(s.worldPosition.c.y, row.worldC.y);
        EXPECT_EQ(s.objectPosition.c.x, 0.0f);
        // The corners share one normal: the differences vanish and the base value is it.
        for (const CornerTriple* n : {&s.worldNormal, &s.objectNormal}) {
            // A triple holds the value at corner c and the differences of a and b from it. With
            // the same normal at all three corners the differences are zero, whichever way the
            // normal is turned.
            EXPECT_EQ(n->c.z, row.normalZ);
            EXPECT_EQ(n->c.x, 0.0f);
            EXPECT_EQ(n->aMinusC.z, 0.0f);
            EXPECT_EQ(n->bMinusC.z, 0.0f);
        }
        EXPECT_EQ(s.backFacing, row.backFacing != 0 ? 1 : 0);
    }
}

// Hand-written custom blocks read through the factory: both vocabularies build the mesh,
// and a damaged block costs only its own lines.
TEST(ObjectPCustom, HandWrittenBlocks) {
    struct Case {
        const char* name;
        const char* block;
        int failures;
        int32_t faces;
        BoundingBox box;  ///< by hand
    };
    // Face indices count from 0. In the third row index 7 does not exist among three vertices, so
    // that face line fails alone and the next one still gives the single face. The unknown block
    // costs one failure and leaves an empty mesh with the zero box.
    const Case cases[] = {
        {"packed", "begin GeometryCmd\npv 0 0 0 0 0 0 0 1\npv 4 0 0 1 0 0 0 1\npv 0 3 -2 0 1 0 0 1\npf3 0 0 1 2\nend GeometryCmd\n",
         0, 1, BoundingBox{0, 4, 0, 3, -2, 0}},
        {"unpacked", "begin GeometryCmd\nv -1 0 0\nv 1 0 0\nv 0 2 5\nvn 0 0 1\nf3 0 0//0 1//0 2//0\nend GeometryCmd\n", 0,
         1, BoundingBox{-1, 1, 0, 2, 0, 5}},
        {"a bad line among good ones",
         "begin GeometryCmd\npv 0 0 0 0 0 0 0 1\npv 1 1 1 0 0 0 0 1\npv 2 0 0 0 0 0 0 1\npf3 0 0 1 7\npf3 0 0 1 2\nend "
         "GeometryCmd\n",
         1, 1, BoundingBox{0, 2, 0, 1, 0, 1}},
        {"an unknown block is passed over", "begin Unknown\nv 9 9 9\nend Unknown\n", 1, 0, BoundingBox::Zero()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SceneX scene;
        // The block is wrapped in a scene and a named object, so the object is made by the scene's
        // factory while reading and has to be found by its name afterwards.
        const std::string text =
            std::string("begin SceneX\nbegin ObjectP\nname \"Model\"\n") + row.block + "end ObjectP\nend SceneX\n";
        const tolbtest::ReadOutcome outcome = ReadScene(scene, text);
        EXPECT_EQ(outcome.failures, row.failures);
        EXPECT_TRUE(outcome.closed);
        auto* model = scene.FindObject<ObjectP>("Model");
        ASSERT_NE(model, nullptr);
        ASSERT_NE(model->MeshForMode(0), nullptr);
        EXPECT_EQ(model->MeshForMode(0)->FaceCount(), row.faces);
        BoundingBox box;
        ExpectBox(model->GetLocalBounds(box, 1), row.box);
    }
}
