/*
 * Checks how a scene object keeps material stacks per part, for its front and back sides, and
 * turns them into texture coordinates on a mesh. Stacks are stored in one pair of lists and
 * carried over to an applied pair, and mapping a mesh leaves one coordinate list per part in it.
 * Further tests cover stacks that share their items, stacks read back from text, and the formulas
 * of a single stack item. Many tests walk a table of cases and build a fresh scene inside the
 * loop, so that counts, selection and names do not carry over. Material names read from text must
 * be resolved against a scene before a stack yields its material.
 */
#include "objects/Object.h"

#include "materials/MaterialStack.h"
#include "scene/BoundingBox.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"

#include "ObjectTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

/// A material member (kind 8) with nothing but its name: what the stacks refer to.
class FakeMaterial : public SceneMember {
public:
    FakeMaterial(SceneX& scene, const char* name) : SceneMember(scene, kKindMaterial, name) {}
    int WriteBody(CommandIO&) override { return 0; }
    NameTable* CommandTable() const override { return nullptr; }
    const char* ClassName() const override { return "FakeMaterial"; }
    int32_t GetKind() const override { return kKindMaterial; }
    void MarkChanged() override { ++changes; }
    int changes = 0;
};

/// The test object with the four stack lists a concrete object keeps.
class StackObject : public objecttest::MeshObject {
public:
    using MeshObject::MeshObject;
    // Returns the member list itself, so whatever the object does through this accessor can be
    // checked directly on frontStacks and backStacks.
    MaterialStackArray* MaterialStacks(bool front) override { return front ? &frontStacks : &backStacks; }
    MaterialStackArray* AppliedMaterialStacks(bool front) override {
        return front ? &appliedFrontStacks : &appliedBackStacks;
    }
    // The 10 is not a number of stacks: a new list counts 0, as the case of the refused part 6
    // shows.
    MaterialStackArray frontStacks{10};
    MaterialStackArray backStacks{10};
    MaterialStackArray appliedFrontStacks{10};
    MaterialStackArray appliedBackStacks{10};
};

/// Written lines are not indented.
constexpr tolbtest::TextStreamOptions kFlatText{tolbtest::Indent::None};

// The reference is built by assigning the member's own one, so callers get a separate NameRef they
// can hand to a stack.
NameRef RefTo(const SceneMember& member) {
    NameRef reference;
    reference.Assign(member.GetNameRef());
    return reference;
}

struct Scene {
    // Must stay the first member: members are initialised in declaration order, and the two
    // materials below take the scene in their constructors.
    SceneX scene;
    FakeMaterial* defaultMaterial = new FakeMaterial(scene, "defaultMtl");
    FakeMaterial* gold = new FakeMaterial(scene, "Gold");
};

/// A stack of one item referring to the material with the style and placement.
MaterialStack OneItemStack(const SceneMember& material, int32_t style, double width = 100.0, double height = 100.0) {
    // The default width and height of 100 keep hand values simple: a planar u is 0.5 + x / 100, so
    // x = 25 gives 0.75.
    MaterialStack stack = MaterialStack::FromMaterial(material);
    stack.FirstItem()->mappingStyle = style;
    stack.FirstItem()->applyWidth = width;
    stack.FirstItem()->applyHeight = height;
    return stack;
}

// Returns the vertex index, which serves both as a face corner and as the position in the mesh's
// part coordinate lists. The default normal is +z; only the tests where the normal picks the
// projection pass another.
int32_t AddCorner(PackedObjDB& mesh, Point3 p, Float2 uv = {}, Point3 n = {0, 0, 1}) {
    // The flags are set here so that a mesh built corner by corner declares the coordinates and
    // normals that its vertices carry.
    mesh.flags |= PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    return mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(p.z)}, uv, Float3{float(n.x), float(n.y), float(n.z)});
}

// ---- Stacks per part --------------------------------------------------------------------

TEST(ObjectMaterials, StackAtCreatesDefaultPartsUpToTheRequest) {
    struct Case {
        const char* name;
        int32_t part;
        bool found;
        // Length of the list afterwards. A request for part n makes n + 1 stacks, so part 3 gives
        // 4, while a refused part leaves the list at 0.
        int32_t partsAfter;
    };
    const Case kCases[] = {
        {"part 3 creates parts 0 to 3", 3, true, 4},
        {"part 0 creates one", 0, true, 1},
        {"part 5 is the last part", 5, true, 6},
        {"part 6 is refused and creates nothing", 6, false, 0},
        {"negative part is refused", -1, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject object(s.scene, "Thing");
        // Front and back lists are separate and both start empty, so the same expected count holds
        // for the two passes.
        for (bool front : {true, false}) {
            MaterialStack* stack = object.MaterialStackAt(c.part, front);
            EXPECT_EQ(stack != nullptr, c.found);
            const MaterialStackArray& list = front ? object.frontStacks : object.backStacks;
            ASSERT_EQ(list.Count(), c.partsAfter);
            for (const MaterialStack& created : list) {
                ASSERT_EQ(created.ItemCount(), 1);
                // Parts made on the way to the requested one get the default material as well, not
                // only the requested part.
                EXPECT_STREQ(created.FirstItem()->MaterialName(), "defaultMtl");
                EXPECT_TRUE(created.HasDefaultMaterial());
                EXPECT_FALSE(created.IsCustomized());
            }
            // The applied accessor keeps the same range: parts 0 to 5 are found, -1 and 6 give
            // null.
            EXPECT_EQ(object.AppliedMaterialStackAt(c.part, front) != nullptr, c.found);
        }
    }
}

TEST(ObjectMaterials, SetStackAtGrowsWithEmptyStacks) {
    Scene s;
    StackObject object(s.scene, "Thing");
    const MaterialStack gold = OneItemStack(*s.gold, kMappingPlanarZ);
    // Unlike MaterialStackAt, setting a stack fills the gap with empty stacks. Part 2 on an empty
    // list makes three entries, of which 0 and 1 have no item.
    object.SetMaterialStackAt(2, &gold, true);
    ASSERT_EQ(object.frontStacks.Count(), 3);
    EXPECT_EQ(object.frontStacks[0].ItemCount(), 0);
    EXPECT_EQ(object.frontStacks[1].ItemCount(), 0);
    EXPECT_TRUE(object.frontStacks[2].Equals(gold));

    // A stack of the same list as the source survives the list's growth.
    object.SetMaterialStackAt(5, &object.frontStacks[2], true);
    // The source pointer leads into the very list that grows from 3 to 6 entries, so the setter
    // must not read it after the growth has moved or released the old storage.
    ASSERT_EQ(object.frontStacks.Count(), 6);
    EXPECT_TRUE(object.frontStacks[5].Equals(gold));

    // Part 6 lies past the last part: the call changes nothing and the list keeps its 6 entries.
    object.SetMaterialStackAt(6, &gold, true);
    EXPECT_EQ(object.frontStacks.Count(), 6);
    // A null source still grows the list, here to two entries, and stores an empty stack at the
    // part.
    object.SetAppliedMaterialStackAt(1, nullptr, false);
    EXPECT_EQ(object.appliedBackStacks.Count(), 2);
    EXPECT_EQ(object.appliedBackStacks[1].ItemCount(), 0);
}

TEST(ObjectMaterials, PartTilingAndDepth) {
    struct Case {
        const char* name;
        int32_t style;  // 0: the part's stack has no item
        bool force;
        bool expected;
    };
    const Case kCases[] = {
        {"UV is not fitted", kMappingUV, false, false},
        {"UV forced", kMappingUV, true, true},
        {"UVP", kMappingUVP, false, true},
        {"planar", kMappingPlanarZ, false, false},
        {"empty stack, even forced", 0, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject object(s.scene, "Thing");
        // Stays without an item when the case's style is 0, which gives the empty stack of the
        // last case.
        MaterialStack stack;
        if (c.style != 0) stack = OneItemStack(*s.gold, c.style);
        object.SetMaterialStackAt(0, &stack, true);
        // Start values other than 1 show that PartTiling writes both outputs, even in the cases
        // where it returns false.
        int32_t x = 7, y = 7;
        EXPECT_EQ(object.PartTiling(0, x, y, c.force), c.expected);
        EXPECT_EQ(x, 1);
        EXPECT_EQ(y, 1);
        // Only part 0 was set, so part 1 lies beyond the list. Forcing does not help where there
        // is no item to read.
        EXPECT_FALSE(object.PartTiling(1, x, y, true)) << "a part without a stack";
    }

    Scene s;
    StackObject object(s.scene, "Thing");
    // The depth is 1 even for an object that has no stacks yet.
    EXPECT_EQ(object.MaxStackDepth(), 1);
    MaterialStack deep;
    // Setting the material at index 2 of an empty stack creates items 0 to 2, which makes its
    // depth 3. The stack goes to the back list, so the maximum has to cover that side too.
    deep.SetMaterialAt(2, RefTo(*s.gold));
    object.SetMaterialStackAt(3, &deep, false);
    EXPECT_EQ(object.MaxStackDepth(), 3);
}

TEST(ObjectMaterials, SyncCopiesStoredIntoApplied) {
    Scene s;
    StackObject object(s.scene, "Thing");
    const MaterialStack gold = OneItemStack(*s.gold, kMappingSpherical);
    object.SetMaterialStackAt(1, &gold, true);
    object.SetMaterialStackAt(2, &gold, false);
    // Reset after the setup and before the sync, so that the count and the flags checked below
    // come from SyncMaterialStacks alone.
    object.rebuildCount = 0;
    object.ClearFlags(0xFFFFFFFFu);
    EXPECT_EQ(object.SyncMaterialStacks(), 0);
    // The applied lists take the lengths of the stored ones: two for the front, where part 1 was
    // set, and three for the back, where part 2 was set.
    ASSERT_EQ(object.appliedFrontStacks.Count(), 2);
    EXPECT_TRUE(object.appliedFrontStacks[1].Equals(gold));
    // The stored front part 0 was empty: syncing reads it through the creating accessor.
    EXPECT_TRUE(object.frontStacks[0].ItemCount() == 0 || object.appliedFrontStacks[0].HasDefaultMaterial());
    ASSERT_EQ(object.appliedBackStacks.Count(), 3);
    EXPECT_TRUE(object.appliedBackStacks[2].Equals(gold));
    EXPECT_TRUE(object.HasUpdateFlags(Object::kUpdateMaterials));
    EXPECT_TRUE(object.HasUpdateFlags(Object::kUpdateGeometry));
    // Front and back are synced together, and the object is rebuilt once, not once per side.
    EXPECT_EQ(object.rebuildCount, 1);
}

// ---- Mapping of built meshes ------------------------------------------------------------

struct MapCase {
    const char* name;
    int32_t style;
    int32_t tiling;
    // Only the u count varies; tilingY keeps its default of 1. Tiling twice turns u = 0.75 into
    // 1.5, which wraps to 0.5, while v = 0.25 stays.
    double tilingX;
    Point3 position;
    // The mesh's own coordinates. The planar Z cases use 0.9, which differs from the expected
    // results, so keeping the mesh's values by mistake would show.
    Float2 uv;
    // Planar X gives u = 0.5 - z / 100 and v = 0.5 + y / 100, so (3, 10, -20) maps to 0.7 and 0.6.
    // Planar Y gives u = 0.5 + x / 100 and v = 0.5 - z / 100, so (-10, 3, 40) maps to 0.4 and 0.1.
    double expectedU;
    double expectedV;
};

// Hand values: planar Z maps (x, y) to 0.5 + x / width, 0.5 + y / height; "UV" keeps the
// mesh's coordinates; Repeat multiplies by the tiling count and wraps into 0 to 1.
const MapCase kMapCases[] = {
    {"planar Z", kMappingPlanarZ, kTilingRepeat, 1.0, {25, -50, 7}, {0.9f, 0.9f}, 0.75, 0.0},
    {"planar Z tiled twice", kMappingPlanarZ, kTilingRepeat, 2.0, {25, -50, 7}, {0.9f, 0.9f}, 0.5, 0.0},
    {"planar X", kMappingPlanarX, kTilingNoneClip, 1.0, {3, 10, -20}, {0, 0}, 0.7, 0.6},
    {"planar Y", kMappingPlanarY, kTilingNoneClip, 1.0, {-10, 3, 40}, {0, 0}, 0.4, 0.1},
    {"UV keeps the mesh's coordinates", kMappingUV, kTilingRepeat, 1.0, {25, -50, 7}, {0.25f, 0.75f}, 0.25, 0.75},
    {"UV tiled twice wraps", kMappingUV, kTilingRepeat, 2.0, {0, 0, 0}, {0.75f, 0.25f}, 0.5, 0.25},
    // Planar -Z is planar Z mirrored in u after the wrap.
    {"planar -Z mirrors u", kMappingPlanarNZ, kTilingRepeat, 1.0, {25, -50, 7}, {0, 0}, -0.75, 0.0},
};

TEST(ObjectMaterials, ApplyMappingsByStyle) {
    for (const MapCase& c : kMapCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject object(s.scene, "Thing");
        MaterialStack stack = OneItemStack(*s.gold, c.style);
        stack.FirstItem()->tilingStyle = c.tiling;
        stack.FirstItem()->tilingX = c.tilingX;
        object.SetMaterialStackAt(0, &stack, true);

        PackedObjDB mesh;
        const int32_t v0 = AddCorner(mesh, c.position, c.uv);
        // The other two corners lie almost on the first, so their coordinates are nearly equal and
        // seam repair finds no jump that would alter the value under test.
        const int32_t v1 = AddCorner(mesh, c.position + Point3{0, 0, 0.001}, c.uv);
        const int32_t v2 = AddCorner(mesh, c.position + Point3{0, 0, 0.002}, c.uv);
        const int32_t corners[] = {v0, v1, v2};
        // The second argument is the part and the third the number of corners. The part given here
        // decides which stack maps the face.
        mesh.AddFaceDirect(0, 0, 3, corners, -1);
        object.ApplyMaterialMappings(mesh);

        // One list for the single part, with one entry per vertex of the mesh, so a vertex index
        // can be used directly on it.
        ASSERT_EQ(mesh.partTexCoords.Count(), 1);
        ASSERT_EQ(mesh.partTexCoords[0].Count(), 3);
        EXPECT_NEAR(mesh.partTexCoords[0][v0].x, c.expectedU, 1e-6);
        EXPECT_NEAR(mesh.partTexCoords[0][v0].y, c.expectedV, 1e-6);
        // SyncMaterialStacks was not called here: mapping the mesh fills the applied list itself
        // and records the object as owner of the stack.
        EXPECT_EQ(object.appliedFrontStacks.Count(), 1);
        EXPECT_EQ(object.appliedFrontStacks[0].Owner(), &object);
    }
}

// An object whose parts 0 and 1 both map planar Z.
struct TwoPlanarParts {
    TwoPlanarParts() : object(s.scene, "Thing"), planar(OneItemStack(*s.gold, kMappingPlanarZ)) {
        object.SetMaterialStackAt(0, &planar, true);
        object.SetMaterialStackAt(1, &planar, true);
    }
    // Declared before the other two because their initialisers use its scene and its gold
    // material.
    Scene s;
    StackObject object;
    MaterialStack planar;
};

TEST(ObjectMaterials, ApplyMappingsTwiceKeepsOneListPerPart) {
    TwoPlanarParts parts;
    StackObject& object = parts.object;
    PackedObjDB mesh;
    // Braced initialisers run from left to right, so corners[0] is the first vertex added. Its x
    // of 25 maps to 0.5 + 25 / 100 = 0.75.
    const int32_t corners[] = {AddCorner(mesh, {25, 0, 0}), AddCorner(mesh, {25, 1, 0}), AddCorner(mesh, {26, 0, 0})};
    mesh.AddFaceDirect(0, 1, 3, corners, -1);
    object.ApplyMaterialMappings(mesh);
    // The second run must replace the lists of the first. Appending would leave four lists, and
    // the wrong ones could then be read for a part.
    object.ApplyMaterialMappings(mesh);
    // The only face belongs to part 1, but part 0 has a list as well, so that the part number
    // stays the index into the lists.
    ASSERT_EQ(mesh.partTexCoords.Count(), 2);
    EXPECT_NEAR(mesh.partTexCoords[1][corners[0]].x, 0.75, 1e-6);
    // Puts the list of part 1 into the vertices' own coordinates, which are at their default until
    // then.
    mesh.ApplyPartTexCoords(1);
    EXPECT_NEAR(mesh.vertices[corners[0]].u, 0.75, 1e-6);
}

// Lists an earlier build left (more of them than parts, longer than the mesh, full of
// other values) give way to one list per part of the mesh's length and values.
TEST(ObjectMaterials, ListsLeftByAnEarlierBuildAreOverwrittenWhole) {
    struct Case {
        const char* name;
        // Number of lists put into the mesh beforehand: fewer than, or more than, the two it must
        // have afterwards.
        int32_t lists;
        int32_t length;
    };
    const Case cases[] = {
        {"none", 0, 0},
        {"one short list", 1, 1},
        {"three long lists", 3, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoPlanarParts parts;
        StackObject& object = parts.object;
        PackedObjDB mesh;
        const int32_t corners[] = {AddCorner(mesh, {25, 0, 0}, {0.25f, 0.5f}), AddCorner(mesh, {25, 1, 0}),
                                   AddCorner(mesh, {26, 0, 0})};
        mesh.AddFaceDirect(0, 1, 3, corners, -1);
        for (int32_t l = 0; l < c.lists; ++l) {
            Float3Array junk{10};
            // Neither the mesh's coordinates nor the planar mapping gives 9 here, so any value
            // left over is visible in the checks below.
            for (int32_t k = 0; k < c.length; ++k) junk.Append(Float3{9.0f, 9.0f, 9.0f});
            mesh.partTexCoords.Append(junk);
        }
        EXPECT_TRUE(object.ApplyMaterialMappings(mesh));
        ASSERT_EQ(mesh.partTexCoords.Count(), 2);
        // Both lists end with 3 entries, the number of vertices: the list of 1 has to grow and
        // those of 10 have to shrink.
        for (int32_t part = 0; part < 2; ++part) EXPECT_EQ(mesh.partTexCoords[part].Count(), 3);
        // Part 0 has no element: its list holds the mesh's own coordinates.
        EXPECT_EQ(mesh.partTexCoords[0][corners[0]].x, 0.25f);
        EXPECT_EQ(mesh.partTexCoords[0][corners[0]].y, 0.5f);
        // The z is checked too, because writing only u and v into an old list would leave its 9.
        EXPECT_EQ(mesh.partTexCoords[0][corners[0]].z, 0.0f);
        EXPECT_NEAR(mesh.partTexCoords[1][corners[0]].x, 0.75, 1e-6);
    }
}

TEST(ObjectMaterials, InheritedStacksMapInTheOwnersFrame) {
    struct Case {
        const char* name;
        bool inherits;
        // The second item carries the default material as well, so the number of items alone is
        // what prevents inheriting.
        bool childHasTwoItems;
        double expectedU;  // of the child's vertex at x = 15 in its own frame
        bool ownerIsParent;
    };
    // The child sits 10 to the right of the parent: in the parent's frame its vertex is
    // at x = 25, which the parent's planar Z (width 100) maps to 0.75. The child's own
    // "defaultMtl" item maps by "UVP" and keeps the vertex's u of 0.3.
    const Case kCases[] = {
        {"inherits the parent's stack", true, false, 0.75, true},
        {"does not inherit", false, false, 0.3, false},
        {"two items are never replaced", true, true, 0.3, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject parent(s.scene, "Parent");
        StackObject child(s.scene, "Child");
        // The parent is looked up by name in the scene, so it has to be constructed before this
        // call.
        ASSERT_TRUE(child.SetParentByName("Parent"));
        // The parent's own offset of 100 has no part in the expected value: from the child's frame
        // to the parent's only the child's 10 is added, 15 + 10 = 25.
        parent.GetLocalTransform().SetTranslate({100, 0, 0});
        child.GetLocalTransform().SetTranslate({10, 0, 0});
        MaterialStack planar = OneItemStack(*s.gold, kMappingPlanarZ);
        parent.SetMaterialStackAt(0, &planar, true);
        child.SetInheritsMaterials(c.inherits);
        // Asking for the stack creates it with one default item. That is the state in which an
        // inheriting child takes over its parent's stack.
        MaterialStack* own = child.MaterialStackAt(0, true);
        ASSERT_NE(own, nullptr);
        if (c.childHasTwoItems) own->SetMaterialAt(1, RefTo(*s.defaultMaterial));

        PackedObjDB mesh;
        const int32_t corners[] = {AddCorner(mesh, {15, 0, 0}, {0.3f, 0.4f}), AddCorner(mesh, {15, 1, 0}, {0.3f, 0.4f}),
                                   AddCorner(mesh, {16, 0, 0}, {0.3f, 0.4f})};
        mesh.AddFaceDirect(0, 0, 3, corners, -1);
        child.ApplyMaterialMappings(mesh);

        ASSERT_EQ(mesh.partTexCoords.Count(), 1);
        EXPECT_NEAR(mesh.partTexCoords[0][corners[0]].x, c.expectedU, 1e-6);
        ASSERT_EQ(child.appliedFrontStacks.Count(), 1);
        // One arm is cast to the base class so that both arms of the conditional have the same
        // pointer type.
        const SceneMember* expectedOwner = c.ownerIsParent ? static_cast<SceneMember*>(&parent) : &child;
        // The owner tells in whose frame the stack maps, so an inherited stack has to name the
        // parent even though it stands in the child's applied list.
        EXPECT_EQ(child.appliedFrontStacks[0].Owner(), expectedOwner);
        EXPECT_EQ(child.appliedFrontStacks[0].GetFirstMaterial(),
                  c.ownerIsParent ? static_cast<SceneMember*>(s.gold) : s.defaultMaterial);
    }
}

TEST(ObjectMaterials, SeamRepair) {
    // Cylindrical Y maps a point by the angle of (-x, -z): the directions at multiples of
    // 45 degrees give u at multiples of 1/8, and v = 0.5 + y / height. The first face
    // straddles the seam (u near 1/8 and 7/8): its low values move up by 1. The second
    // face is a cubic one (+x normal: u = 0.5 - z / 100) with a corner at u exactly 0,
    // which takes the next corner's u.
    Scene s;
    StackObject object(s.scene, "Thing");
    MaterialStack cylinder = OneItemStack(*s.gold, kMappingCylindricalY);
    MaterialStack cubic = OneItemStack(*s.gold, kMappingCubic);
    object.SetMaterialStackAt(0, &cylinder, true);
    object.SetMaterialStackAt(1, &cubic, true);

    PackedObjDB mesh;
    // For (-1, 0, -1) the direction is (1, 1), 45 degrees, hence 45 / 360 = 1/8.
    const int32_t a = AddCorner(mesh, {-1, 0, -1});  // u 1/8
    const int32_t b = AddCorner(mesh, {1, 0, -1});   // u 7/8
    const int32_t c = AddCorner(mesh, {0, 0, -1});   // u close to 0
    const int32_t seamFace[] = {a, b, c};
    mesh.AddFaceDirect(0, 0, 3, seamFace, -1);
    // With cubic mapping the normal picks the projection, so the three corners share this one to
    // be mapped by the same formula.
    const Point3 plusX{1, 0, 0};
    // With z = 50, u is 0.5 - 50 / 100 = 0; the other two corners have z = 20 and get 0.5 - 20 /
    // 100 = 0.3.
    const int32_t d = AddCorner(mesh, {0, 0, 50}, {}, plusX);    // u 0, v 0.5
    const int32_t e = AddCorner(mesh, {0, 10, 20}, {}, plusX);   // u 0.3, v 0.6
    const int32_t f = AddCorner(mesh, {0, -10, 20}, {}, plusX);  // u 0.3, v 0.4
    const int32_t zeroFace[] = {d, e, f};
    // Uses vertices of its own and another part, so the repair of the first face cannot influence
    // these results.
    mesh.AddFaceDirect(0, 1, 3, zeroFace, -1);

    object.ApplyMaterialMappings(mesh);
    ASSERT_EQ(mesh.partTexCoords.Count(), 2);
    const Float3Array& part0 = mesh.partTexCoords[0];
    // a goes from 0.125 to 1.125 and c from 0 to 1, while b stays at 0.875. The face then spans
    // 0.25 in u, where it would otherwise run backwards across 0.75 of the texture.
    EXPECT_NEAR(part0[a].x, 1.125, 1e-5);
    EXPECT_NEAR(part0[b].x, 0.875, 1e-5);
    EXPECT_NEAR(part0[c].x, 1.0, 1e-5);
    EXPECT_NEAR(part0[a].y, 0.5, 1e-6);
    const Float3Array& part1 = mesh.partTexCoords[1];
    // Corner d had u = 0 and now has the 0.3 of corner e. Its v of 0.5 is left alone, as the
    // repair concerns u only.
    EXPECT_NEAR(part1[d].x, 0.3, 1e-6);
    EXPECT_NEAR(part1[d].y, 0.5, 1e-6);
    EXPECT_NEAR(part1[e].x, 0.3, 1e-6);
    EXPECT_NEAR(part1[f].y, 0.4, 1e-6);
}

// Each vertex is mapped on its own: in a mesh of several, every vertex gets what it gets
// alone, whatever the stack asks of positions and normals (a stack whose UV item asks for
// texture coordinates maps its cylindrical first item from the origin for every vertex).
TEST(ObjectMaterials, VerticesMapAsIfAlone) {
    struct Case {
        const char* name;
        int32_t style;
        bool uvItemBelow;
    };
    const Case kCases[] = {{"spherical", kMappingSpherical, false},
                           {"cubic", kMappingCubic, false},
                           {"cylindrical X", kMappingCylindricalX, false},
                           {"cylindrical X over a UV item", kMappingCylindricalX, true}};
    const Point3 positions[] = {{10, 20, 30}, {-40, 5, 12}, {7, -33, -8}};
    const Point3 normals[] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}};
    const Float2 uvs[] = {{0.1f, 0.2f}, {0.6f, 0.3f}, {0.9f, 0.7f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject object(s.scene, "Thing");
        MaterialStack stack = OneItemStack(*s.gold, c.style);
        // A centre away from the origin makes a difference between mapping from the centre and
        // mapping from the origin, so a mix-up between vertices would change the result.
        stack.FirstItem()->applyCenter = Point3{3, 4, 5};
        if (c.uvItemBelow) {
            MaterialStackItem& below = stack.AppendDefaultItem();
            // Copies the whole first item, centre included, so that the two items differ in their
            // mapping style only.
            below = *stack.FirstItem();
            below.mappingStyle = kMappingUV;
        }
        object.SetMaterialStackAt(0, &stack, true);
        // One-corner elements, so that no seam repair joins the vertices.
        PackedObjDB together;
        int32_t corners[3];
        for (int k = 0; k < 3; ++k) {
            corners[k] = AddCorner(together, positions[k], uvs[k], normals[k]);
            together.AddFaceDirect(0, 0, 1, &corners[k], -1);
        }
        object.ApplyMaterialMappings(together);
        ASSERT_EQ(together.partTexCoords.Count(), 1);
        for (int k = 0; k < 3; ++k) {
            PackedObjDB alone;
            const int32_t only = AddCorner(alone, positions[k], uvs[k], normals[k]);
            alone.AddFaceDirect(0, 0, 1, &only, -1);
            object.ApplyMaterialMappings(alone);
            ASSERT_EQ(alone.partTexCoords.Count(), 1);
            // Compared exactly and not within a tolerance: a vertex has to go through the same
            // arithmetic with and without its neighbours.
            EXPECT_EQ(together.partTexCoords[0][corners[k]].x, alone.partTexCoords[0][only].x) << "vertex " << k;
            EXPECT_EQ(together.partTexCoords[0][corners[k]].y, alone.partTexCoords[0][only].y) << "vertex " << k;
        }
    }
}

TEST(ObjectMaterials, SelectedParentSizesUnfittedProjections) {
    struct Case {
        const char* name;
        bool selectParent;
        bool fragment;
        double width;  // of the stored first item afterwards
        double u;      // of the vertex at x = 7.5
    };
    // The mesh spans x 0..30 and y 0..10: planar Z gets the larger extent, 30, as both
    // width and height, so x = 7.5 maps to 0.5 + 7.5 / 30; otherwise the width stays 100.
    const Case kCases[] = {
        {"parent selected", true, false, 30, 0.75},
        {"parent not selected", false, false, 100, 0.575},
        {"a fragment is never resized", true, true, 100, 0.575},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject parent(s.scene, "Parent");
        StackObject child(s.scene, "Child");
        ASSERT_TRUE(child.SetParentByName("Parent"));
        // The flag is switched on or off by the second argument, so the cases without a fragment
        // clear it.
        child.SetStateFlags(Object::kStateIsFragment, c.fragment);
        // Selecting the parent, not the child itself, is what lets the child's mapping be sized.
        if (c.selectParent) s.scene.SelectOnly(&parent, false);
        MaterialStack planar = OneItemStack(*s.gold, kMappingPlanarZ);
        child.SetMaterialStackAt(0, &planar, true);
        PackedObjDB mesh;
        const int32_t corners[] = {AddCorner(mesh, {7.5, 0, 0}), AddCorner(mesh, {30, 10, 0}), AddCorner(mesh, {0, 0, 0})};
        mesh.AddFaceDirect(0, 0, 3, corners, -1);
        child.ApplyMaterialMappings(mesh);
        // The stored list is checked, not the applied one: sizing writes into the object's own
        // stack and so lasts beyond this build.
        EXPECT_EQ(child.frontStacks[0].FirstItem()->applyWidth, c.width);
        EXPECT_EQ(child.frontStacks[0].FirstItem()->applyHeight, c.width);
        EXPECT_NEAR(mesh.partTexCoords[0][corners[0]].x, c.u, 1e-6);
    }
}

TEST(ObjectMaterials, FitMaterialMappingsUsesTheWorldBox) {
    Scene s;
    StackObject object(s.scene, "Thing");
    // The mesh is filled by hand, so the box to fit is known: x from 0 to 40.5, y from 0 to 20 and
    // z from 0 to 3.
    PackedObjDB& built = object.Built(DAGNode::kModePreview).mesh;
    objecttest::AddVertex(built, 0, 0, 0);
    objecttest::AddVertex(built, 40.5f, 20, 3);
    object.Built(DAGNode::kModePreview).Changed();
    // Moves the box to x from 10 to 50.5 in the world. The extent stays 40.5, but the centre
    // shifts, which tells the world box from the local one.
    object.GetLocalTransform().SetTranslate({10, 0, 0});
    // Starts at 1 by 1, so the fitted size cannot be mistaken for the size the item already had.
    MaterialStack planar = OneItemStack(*s.gold, kMappingPlanarZ, 1, 1);
    object.SetMaterialStackAt(0, &planar, true);

    EXPECT_EQ(object.FitMaterialMappings(), 0);
    const MaterialStackItem* item = object.frontStacks[0].FirstItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->applySpread);
    EXPECT_EQ(item->applyWidth, 40.0);   // the x extent, truncated
    EXPECT_EQ(item->applyHeight, 20.0);  // the y extent
    // The centre is (10 + 50.5) / 2 = 30.25 and is not truncated as the size is. A local box would
    // give 20.25.
    EXPECT_NEAR(item->applyCenter.x, 30.25, 1e-12);
    // Row 3 holds the translation, so the item has recorded the object's offset of 10 along x.
    EXPECT_NEAR(item->applyObjectMatrix.m[3][0], 10.0, 1e-12);
    ASSERT_GE(object.appliedFrontStacks.Count(), 1);
    // Fitting also carries the result over to the applied stack; no separate sync is needed.
    EXPECT_TRUE(object.appliedFrontStacks[0].Equals(object.frontStacks[0]));
}

// ---- Reading stacks ---------------------------------------------------------------------

// ---- Stacks sharing their items -------------------------------------------------------

// Two stacks that share their items stay equal values: whichever side changes an item,
// through any road that may change it, does so alone, and the other keeps what it held.
TEST(MaterialStack, SharedItemsPartOnTheFirstChange) {
    struct Change {
        const char* name;
        // Gets the scene as well, because some changes need its materials or copy into it.
        std::function<void(MaterialStack&, Scene&)> apply;
    };
    // The accessor that is not const hands out a pointer and cannot see what is written through
    // it, so it has to part the items before it returns.
    const Change kChanges[] = {
        {"item reached for change", [](MaterialStack& st, Scene&) { st.GetItem(1)->tilingX = 4.0; }},
        {"first item", [](MaterialStack& st, Scene&) { st.FirstItem()->mappingStyle = kMappingPlanarX; }},
        {"material set", [](MaterialStack& st, Scene& sc) { st.SetMaterialAt(0, RefTo(*sc.defaultMaterial)); }},
        {"item appended", [](MaterialStack& st, Scene&) { st.AppendDefaultItem(); }},
        {"items cleared", [](MaterialStack& st, Scene&) { st.ClearItems(); }},
        {"assigned", [](MaterialStack& st, Scene& sc) { st.Assign(OneItemStack(*sc.defaultMaterial, kMappingUV)); }},
        {"copied over", [](MaterialStack& st, Scene& sc) { st = OneItemStack(*sc.defaultMaterial, kMappingUV); }},
        {"copied into the scene", [](MaterialStack& st, Scene& sc) {
             st.CopyToScene(sc.scene, OneItemStack(*sc.defaultMaterial, kMappingUV), 0);
         }},
    };
    for (const Change& c : kChanges) {
        // Runs both directions, because the side that gave its items away must part from them just
        // like the side that took them.
        for (const bool changeTheSharer : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (changeTheSharer ? ", on the sharer" : ", on the source"));
            Scene s;
            MaterialStack source = OneItemStack(*s.gold, kMappingCylindricalZ, 12.5, 7);
            // A second item makes GetItem(1) valid and lets a change in the number of items show
            // on the kept side.
            source.AppendDefaultItem().SetMaterial(RefTo(*s.gold));
            // Made before any sharing, as an independent record of the value that the untouched
            // side must keep.
            const MaterialStack before(source);
            EXPECT_FALSE(before.SharesItemsWith(source)) << "a copy holds items of its own";
            MaterialStack sharer;
            sharer.ShareItemsOf(source);
            ASSERT_TRUE(sharer.SharesItemsWith(source));
            ASSERT_TRUE(sharer.Equals(source));

            MaterialStack& changed = changeTheSharer ? sharer : source;
            const MaterialStack& kept = changeTheSharer ? source : sharer;
            c.apply(changed, s);
            EXPECT_FALSE(changed.SharesItemsWith(kept));
            // Confirms that the change had an effect; without it a change that did nothing could
            // pass as a kept value.
            EXPECT_FALSE(changed.Equals(before));
            EXPECT_TRUE(kept.Equals(before));
            // Also holds after the other side was cleared or had an item appended, so the list
            // itself has parted and not just one item.
            EXPECT_EQ(kept.ItemCount(), 2);
        }
    }
}

// Reading, writing and resolving names that are bound already change nothing, so the
// items stay shared; a pending name read from text is bound on the resolving side alone.
TEST(MaterialStack, ReadingAndWritingKeepItemsShared) {
    Scene s;
    MaterialStack source = OneItemStack(*s.gold, kMappingSpherical);
    MaterialStack sharer;
    sharer.ShareItemsOf(source);
    // Reading goes through a const reference: the accessor that is not const would part the items
    // even if nothing were written.
    const MaterialStack& view = sharer;
    EXPECT_EQ(view.GetItem(0)->GetMaterial(), s.gold);
    EXPECT_EQ(sharer.GetFirstMaterial(), s.gold);
    EXPECT_TRUE(sharer.IsCustomized());
    // The name is bound to gold already, so there is nothing to write and no reason to part the
    // items.
    sharer.ResolveMaterialNames(s.scene);
    tolbtest::TextStream writer({}, kFlatText);
    ASSERT_EQ(sharer.WriteIndexedBlock(writer, 0), kCommandOk);
    // An object copies its saved stacks onto the applied ones at every build.
    sharer = source;
    EXPECT_TRUE(sharer.SharesItemsWith(source));
    // Asking for a changeable first item parts the two stacks, and the source keeps its default
    // tilingY of 1.
    sharer.FirstItem()->tilingY = 3.0;
    EXPECT_EQ(source.FirstItem()->tilingY, 1.0);
    // After the parting, assignment has to bring the value back: the sharer's tilingY of 3 must be
    // gone for the two to be equal.
    sharer = source;
    EXPECT_TRUE(sharer.Equals(source));
    sharer.ShareItemsOf(source);

    // Drops the two opening words, because BeginMaterialStackBlock starts at the part index, here
    // 0.
    tolbtest::TextStream reader(writer.output.substr(std::strlen("begin MaterialStack ")), kFlatText);
    StackObject object(s.scene, "Thing");
    // Reads the index and opens the block; the items are read only by the Drain that follows.
    ASSERT_EQ(object.BeginMaterialStackBlock(reader), kCommandOk);
    EXPECT_EQ(reader.Drain(), kCommandOk);
    MaterialStack& read = object.frontStacks[0];
    MaterialStack readSharer;
    readSharer.ShareItemsOf(read);
    // Binding a pending name changes an item, so this side parts first. The unresolved side
    // therefore still gives null as its first material.
    readSharer.ResolveMaterialNames(s.scene);
    EXPECT_EQ(readSharer.GetFirstMaterial(), s.gold);
    EXPECT_EQ(read.GetFirstMaterial(), nullptr) << "the pending name stays on the side that did not resolve";
    EXPECT_FALSE(readSharer.SharesItemsWith(read));
}

TEST(ObjectMaterials, BeginMaterialStackChecksTheIndex) {
    struct Case {
        const char* name;
        // Text in the place of the part index. It has to be a whole number from 0 to 5, and must
        // be checked before the list grows, or the huge values would ask for as many stacks.
        const char* index;
        bool accepted;
        int32_t stacksAfter;
    };
    const Case kCases[] = {
        {"first part", "0", true, 1},
        {"last part", "5", true, 6},
        {"beyond the parts", "6", false, 0},
        {"negative", "-1", false, 0},
        {"huge", "2147483647", false, 0},
        {"beyond 32 bits", "99999999999", false, 0},
        {"not a number", "abc", false, 0},
        {"fraction", "1.5", false, 0},
        {"missing", "", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Scene s;
        StackObject object(s.scene, "Thing");
        tolbtest::TextStream stream(c.index, kFlatText);
        const int result = object.BeginMaterialStackBlock(stream);
        EXPECT_EQ(result == kCommandOk, c.accepted);
        // A refused index leaves the list empty, with no stacks created on the way.
        EXPECT_EQ(object.frontStacks.Count(), c.stacksAfter);
        // An accepted block adds one level to the stream's stack for its own contents; a refused
        // one leaves the depth at 1.
        EXPECT_EQ(stream.StackDepth(), c.accepted ? 2 : 1);
    }
}

TEST(ObjectMaterials, StackTextRoundTripAndResolve) {
    Scene s;
    StackObject object(s.scene, "Thing");
    MaterialStack stack = OneItemStack(*s.gold, kMappingCylindricalZ, 12.5, 7);
    MaterialStackItem& second = stack.AppendDefaultItem();
    second.SetMaterial(RefTo(*s.defaultMaterial));
    second.tilingStyle = kTilingMirror;
    second.tilingX = 3;
    second.applyCenter = {1, 2, 3};
    NodeTransform transform;
    transform.SetScale({2, 2, 1});
    // The setter derives mapTransformMatrix from the transform. The checks at the end of the test
    // look at that matrix after the round trip.
    second.SetMapTransform(transform);
    // Part 1, not 0, so that the index in the text matters: the copy has to end up with two stacks
    // and the data in the second.
    object.SetMaterialStackAt(1, &stack, true);

    tolbtest::TextStream writer({}, kFlatText);
    ASSERT_EQ(object.frontStacks[1].WriteIndexedBlock(writer, 1), kCommandOk);
    // Skip "begin MaterialStack" and let the object's step read the index.
    tolbtest::TextStream reader(writer.output.substr(std::strlen("begin MaterialStack ")), kFlatText);
    StackObject copy(s.scene, "Copy");
    ASSERT_EQ(copy.BeginMaterialStackBlock(reader), kCommandOk);
    EXPECT_EQ(reader.Drain(), kCommandOk);
    // Back to 1 from the 2 of an open block, so the block's end was read and its level removed.
    EXPECT_EQ(reader.StackDepth(), 1);
    ASSERT_EQ(copy.frontStacks.Count(), 2);
    MaterialStack& read = copy.frontStacks[1];
    ASSERT_EQ(read.ItemCount(), 2);
    EXPECT_EQ(read.GetFirstMaterial(), nullptr) << "names stay pending until resolved";
    // Has to come before the comparison, since the original stack holds bound materials and the
    // one just read holds pending names.
    read.ResolveMaterialNames(s.scene);
    EXPECT_TRUE(read.Equals(stack));

    // A map transform of scale 2 halves distances from the texture centre.
    EXPECT_NEAR(read.GetItem(1)->mapTransformMatrix.m[0][0], 0.5, 1e-12);
    // Around the centre 0.5 the mapping is (u - 0.5) / 2 + 0.5 = 0.5 u + 0.25; the factor stands
    // in m[0][0] and the offset in m[3][0].
    EXPECT_NEAR(read.GetItem(1)->mapTransformMatrix.m[3][0], 0.25, 1e-12);
}

TEST(ObjectMaterials, DamagedStackTextNeverCrashes) {
    Scene s;
    StackObject object(s.scene, "Thing");
    MaterialStack stack = OneItemStack(*s.gold, kMappingSpherical);
    stack.AppendDefaultItem().applyObjectMatrix.SetScale(2, 3, 4);
    object.SetMaterialStackAt(0, &stack, true);
    tolbtest::TextStream writer({}, kFlatText);
    ASSERT_EQ(object.frontStacks[0].WriteIndexedBlock(writer, 0), kCommandOk);
    const std::string body = writer.output.substr(std::strlen("begin MaterialStack "));

    std::vector<std::string> inputs;
    // Cuts the text after every third character, starting with the empty text, so that it ends
    // inside words, numbers and blocks.
    for (size_t n = 0; n <= body.size(); n += 3) inputs.push_back(body.substr(0, n));
    for (size_t i = 0; i < body.size(); i += 7) {
        std::string flipped = body;
        // XOR with a value other than 0 changes the character for certain, so each of these inputs
        // differs from the written text in exactly one place.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        inputs.push_back(flipped);
    }
    // 1e308 fits a double but not a float, so the coordinates computed from it test the conversion
    // as well.
    inputs.push_back("0 begin MaterialStackItem tilingX 1e308 tilingStyle \"Mirror\" end MaterialStackItem end MaterialStack");
    inputs.push_back("0 begin Other end MaterialStack");
    std::string many = "0";
    // Many more items than a usual stack, and the text stops without closing the stack's block.
    for (int i = 0; i < 200; ++i) many += " begin MaterialStackItem end MaterialStackItem";
    inputs.push_back(many);

    for (const std::string& text : inputs) {
        StackObject target(s.scene, "Target");
        tolbtest::TextStream reader(text, kFlatText);
        // Drained only if the block was opened. The result is ignored because damaged text may
        // well end in an error; what counts is the state left behind.
        if (target.BeginMaterialStackBlock(reader) == kCommandOk) reader.Drain();
        for (MaterialStack& read : target.frontStacks) {
            // Whatever number of items the text asks for, the stack keeps to its limit.
            EXPECT_LE(read.ItemCount(), MaterialStack::kMaxItems);
            read.ResolveMaterialNames(s.scene);
        }
        // Whatever was read, mapping a mesh with it stays inside the mesh.
        PackedObjDB mesh;
        const int32_t corners[] = {AddCorner(mesh, {1, 2, 3}), AddCorner(mesh, {-1, 0, 2}), AddCorner(mesh, {0, 1, -4})};
        mesh.AddFaceDirect(0, 0, 3, corners, -1);
        target.ApplyMaterialMappings(mesh);
    }
}

// ---- Item mapping -----------------------------------------------------------------------

TEST(MaterialStackItem, MapCoordinates) {
    struct Case {
        const char* name;
        int32_t style;
        int32_t tiling;
        double tilingX;
        // Clamping brings results into 0 to 1. Mirror has a period of 2: 1.25 becomes 2 - 1.25 =
        // 0.75, 2.25 becomes 0.25 and -0.25 becomes 0.25. Without tiling, 1.5 is cut to 1 and -0.5
        // to 0.
        bool clamp;
        Point3 point;
        Point3 normal;
        // The surface's own u and v, used by the UV styles; the projections work from the point,
        // and cubic from the normal too.
        Point3 surface;
        // At both poles of the sphere, where the angle is undefined, u is 0. For the cubic case u
        // = 0.5 + 10 / 100 = 0.6. A camera point at z = 0 gives 0 and 0 instead of a division by
        // zero.
        double u;
        // For the cubic case with normal -y, 0.5 - 20 / 100 = 0.3 comes out negated as -0.3.
        double v;
    };
    // Width and height 100, centre 0. Hand values from the projection formulas.
    const Case kCases[] = {
        {"planar Z", kMappingPlanarZ, kTilingNoneClip, 1, false, {25, -50, 7}, {}, {}, 0.75, 0.0},
        {"planar NZ mirrors u", kMappingPlanarNZ, kTilingNoneClip, 1, false, {25, -50, 7}, {}, {}, -0.75, 0.0},
        {"spherical straight up", kMappingSpherical, kTilingNoneClip, 1, false, {0, 5, 0}, {}, {}, 0.0, 1.0},
        {"spherical straight down", kMappingSpherical, kTilingNoneClip, 1, false, {0, -5, 0}, {}, {}, 0.0, 0.0},
        {"spherical +x", kMappingSpherical, kTilingNoneClip, 1, false, {3, 0, 0}, {}, {}, 0.75, 0.5},
        {"cubic, normal -y", kMappingCubic, kTilingNoneClip, 1, false, {10, 0, 20}, {0, -1, 0}, {}, 0.6, -0.3},
        {"camera at z 0", kMappingCamera, kTilingNoneClip, 1, false, {4, 5, 0}, {}, {}, 0.0, 0.0},
        {"mirror clamped", kMappingUV, kTilingMirror, 1, true, {}, {}, {1.25, 0.5, 0}, 0.75, 0.5},
        {"mirror clamped twice over", kMappingUV, kTilingMirror, 1, true, {}, {}, {2.25, 0.5, 0}, 0.25, 0.5},
        {"mirror clamped negative", kMappingUV, kTilingMirror, 1, true, {}, {}, {-0.25, 0.5, 0}, 0.25, 0.5},
        {"none clamped", kMappingUV, kTilingNone, 1, true, {}, {}, {1.5, -0.5, 0}, 1.0, 0.0},
        {"huge tiling wraps without looping", kMappingUV, kTilingRepeat, 1e300, false, {}, {}, {0.5, 0.5, 0}, 1.0, 0.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MaterialStackItem item;
        item.mappingStyle = c.style;
        item.tilingStyle = c.tiling;
        item.tilingX = c.tilingX;
        MappingSample sample;
        // Takes the item's settings into the sample; the points are set after that, and
        // MapCoordinates leaves its result in footprint.
        item.FillMappingFields(sample);
        sample.objectPoint = c.point;
        sample.objectNormal = c.normal;
        sample.surfaceFootprint[0] = sample.surfaceFootprint[1] = c.surface;
        item.MapCoordinates(sample, c.clamp);
        EXPECT_NEAR(sample.footprint[0].x, c.u, 1e-6);
        EXPECT_NEAR(sample.footprint[0].y, c.v, 1e-6);
    }
}

// Mapping a point's own u and v axis by axis gives, bit for bit, what mapping a sample
// whose footprint is that point gives, for every tiling style and count (the extrusion maps
// its vertices the first way).
TEST(MaterialStackItem, SurfaceAxesMapAsTheFootprint) {
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    const int32_t kTilings[] = {kTilingNone, kTilingRepeat, kTilingMirror, kTilingNoneClip, 0, 9};
    const double kCounts[] = {0.0, 1.0, 2.5, -3.0, 1e300};
    // Includes whole numbers, where wrapping meets its edges, negative values, very small and very
    // large ones, and values that are not finite.
    const double kValues[] = {0.0, 0.25, 1.0, 1.5, 3.0, -0.25, -2.0, 1e-300, 1e20, kNaN, kInf, -kInf};
    // Compares the bytes because == would not do: NaN differs from itself under ==, while 0.0 and
    // -0.0 count as equal.
    const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const int32_t style : {kMappingUV, kMappingUVP, 0, 99}) {
        for (const int32_t tiling : kTilings) {
            for (const double count : kCounts) {
                SCOPED_TRACE("style " + std::to_string(style) + " tiling " + std::to_string(tiling) + " count " +
                             std::to_string(count));
                MaterialStackItem item;
                item.mappingStyle = style;
                item.tilingStyle = tiling;
                item.tilingX = count;
                // The reciprocal gives the two axes different counts, such as 2.5 and 0.4, so
                // swapped axes show. A count of 0 gets 2 instead, to avoid dividing by zero.
                item.tilingY = count == 0.0 ? 2.0 : 1.0 / count;
                ASSERT_TRUE(item.MapsSurfaceAxes());
                // Every value as u and v of its own point, listed backwards; z is left alone.
                std::vector<Float3> coords;
                std::vector<int32_t> points;
                for (const double value : kValues) {
                    // The size is read before the push, so it is the index of the coordinate about
                    // to be added. Inserting at the front makes the list run from 11 down to 0,
                    // which shows that the indices are followed.
                    points.insert(points.begin(), int32_t(coords.size()));
                    // Using 1 - value for v keeps the axes apart: 0.25 gives the pair 0.25 and
                    // 0.75. The z of 7 is a marker.
                    coords.push_back(Float3{float(value), float(1.0 - value), 7.0f});
                }
                // MapSurfaceAxes writes its results over the input, so the input is kept here for
                // the second way of mapping.
                const std::vector<Float3> before = coords;
                item.MapSurfaceAxes(coords.data(), points.data(), int32_t(points.size()));
                for (size_t k = 0; k < coords.size(); ++k) {
                    SCOPED_TRACE("value " + std::to_string(kValues[k]));
                    MappingSample sample;
                    item.FillMappingFields(sample);
                    // Starts from the stored floats, not from kValues: the rounding to float has
                    // already happened for the first way, and bit equality needs the same start.
                    sample.surfaceFootprint[0] = sample.surfaceFootprint[1] = Point3{before[k].x, before[k].y, 0.0};
                    item.MapCoordinates(sample, false);
                    EXPECT_TRUE(sameBits(coords[k].x, float(sample.footprint[0].x)));
                    // v is taken from the second footprint entry and u from the first, which
                    // together cover both entries.
                    EXPECT_TRUE(sameBits(coords[k].y, float(sample.footprint[1].y)));
                    EXPECT_EQ(coords[k].z, 7.0f);
                }
            }
        }
    }
    MaterialStackItem projected;
    projected.mappingStyle = kMappingPlanarZ;
    // A planar style works from the object's point, so a vertex's own u and v are not enough for
    // it.
    EXPECT_FALSE(projected.MapsSurfaceAxes());
    MaterialStackItem transformed;
    NodeTransform shift{"trs", "xyz"};
    shift.SetTranslate(Point3{10.0, 0.0, 0.0});
    transformed.SetMapTransform(shift);
    // A map transform can mix u and v, so an item that has one cannot be mapped one axis at a
    // time.
    EXPECT_FALSE(transformed.MapsSurfaceAxes());
}

TEST(MaterialStackItem, PlanarMappingExtent) {
    // The arguments are pairs of minimum and maximum: x from 0 to 10.7, y from -2 to 3, z from 1
    // to 5.
    const BoundingBox box{0, 10.7, -2, 3, 1, 5};  // extents 10.7, 5, 4
    struct Case {
        int32_t style;
        // Whole numbers, cut and not rounded: 10.7 becomes 10. Planar X takes z and y, 4 by 5, and
        // planar Y takes x and z, 10 by 4. UV and spherical have no planar size and give 0.
        int32_t width;
        int32_t height;
    };
    const Case kCases[] = {{kMappingPlanarX, 4, 5},      {kMappingPlanarNY, 10, 4},     {kMappingPlanarZ, 10, 5},
                           {kMappingCylindricalX, 4, 10}, {kMappingCylindricalZ, 10, 4}, {kMappingCubic, 10, 5},
                           {kMappingUV, 0, 0},            {kMappingSpherical, 0, 0}};
    int32_t width = 0, height = 0;
    // Planar Z would have a size for a filled box, so the 0 here comes from the empty box and not
    // from the style.
    PlanarMappingExtent(kMappingPlanarZ, BoundingBox(), width, height);
    EXPECT_EQ(width, 0) << "an empty box has no extent";
    EXPECT_EQ(height, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.style);
        int32_t width = 0, height = 0;
        PlanarMappingExtent(c.style, box, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

}  // namespace
