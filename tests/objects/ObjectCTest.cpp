#include "objects/ObjectC.h"

#include "objects/ObjectP.h"

#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "platform/UIServices.h"

#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

/// A custom object whose mesh is the box from `lo` to `hi` (two corner vertices and a
/// line between them are enough for its bounds).
ObjectP* BoxObject(SceneX& scene, const char* name, const Point3& lo, const Point3& hi) {
    PackedObjDB mesh;
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    const int32_t corners[] = {
        mesh.AddPackedVertex(Float3{float(lo.x), float(lo.y), float(lo.z)}, Float2{0, 0}, Float3{0, 0, 1}),
        mesh.AddPackedVertex(Float3{float(hi.x), float(hi.y), float(hi.z)}, Float2{1, 1}, Float3{0, 0, 1})};
    mesh.AddFaceDirect(1, 0, 2, corners, -1);
    return new ObjectP(scene, name, mesh);  // the scene owns it
}

void ExpectBox(const BoundingBox& box, const BoundingBox& expected) {
    EXPECT_EQ(box.minX, expected.minX);
    EXPECT_EQ(box.maxX, expected.maxX);
    EXPECT_EQ(box.minY, expected.minY);
    EXPECT_EQ(box.maxY, expected.maxY);
    EXPECT_EQ(box.minZ, expected.minZ);
    EXPECT_EQ(box.maxZ, expected.maxZ);
}

/// Records the message boxes shown while it is installed.
class RecordingUI : public UIServices {
public:
    RecordingUI() { SetUIServices(this); }
    ~RecordingUI() override { SetUIServices(nullptr); }
    void ShowMessageBox(const void*, const char* text, const char*) override { messages.emplace_back(text); }
    int ShowAlertDialog(const void*, const char*, const char*, const char*, const char*, const char*) override {
        return 0;
    }
    void SetCursor(int) override {}
    void Beep() override {}
    bool IsKeyDown(int) override { return false; }
    std::uint32_t TickCount() override { return 0; }
    bool ShellOpen(const char*) override { return false; }

    std::vector<std::string> messages;
};

}  // namespace

// The box of a cluster is the union of its members' boxes taken through each member's own
// transform; members without extent, and names that name no object, add nothing.
TEST(ObjectC, BoundsAreTheUnionOfTheMembers) {
    struct Case {
        const char* name;
        std::function<void(SceneX&, ObjectC&)> fill;
        BoundingBox expected;  ///< by hand; the default box is the empty one
    };
    const Case cases[] = {
        {"no members", [](SceneX&, ObjectC&) {}, BoundingBox()},
        {"only an empty cluster",
         [](SceneX& s, ObjectC& c) {
             new ObjectC(s, "Inner");
             c.AddMember("Inner");
         },
         BoundingBox()},
        {"a name without an object", [](SceneX&, ObjectC& c) { c.AddMember("Nobody"); }, BoundingBox()},
        {"one member moved by (10, 0, 0)",
         [](SceneX& s, ObjectC& c) {
             BoxObject(s, "Cube", {-1, -1, -1}, {1, 1, 1})->GetLocalTransform().SetTranslate({10, 0, 0});
             c.AddMember("Cube");
         },
         BoundingBox{9, 11, -1, 1, -1, 1}},
        {"an empty cluster beside a member",
         [](SceneX& s, ObjectC& c) {
             new ObjectC(s, "Inner");
             BoxObject(s, "Cube", {-1, -1, -1}, {1, 1, 1});
             c.AddMember("Inner");
             c.AddMember("Cube");
         },
         BoundingBox{-1, 1, -1, 1, -1, 1}},
        {"two members, one scaled",
         [](SceneX& s, ObjectC& c) {
             BoxObject(s, "Pole", {0, 0, 0}, {1, 5, 1})->GetLocalTransform().SetScale({2, 1, 1});
             BoxObject(s, "Cap", {-1, 4, -3}, {0, 6, -2});
             c.AddMember("Pole");
             c.AddMember("Cap");
         },
         BoundingBox{-1, 2, 0, 6, -3, 1}},
        {"a nested cluster and its own transform",
         [](SceneX& s, ObjectC& c) {
             auto* inner = new ObjectC(s, "Inner");
             BoxObject(s, "Cube", {0, 0, 0}, {1, 1, 1})->GetLocalTransform().SetTranslate({0, 2, 0});
             inner->AddMember("Cube");
             inner->GetLocalTransform().SetTranslate({0, 0, 5});
             c.AddMember("Inner");
         },
         BoundingBox{0, 1, 2, 3, 5, 6}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SceneX scene;
        auto* cluster = new ObjectC(scene, "Cluster");
        row.fill(scene, *cluster);
        for (int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            cluster->AddFlags(ObjectC::kUpdateBounds);
            BoundingBox box;
            cluster->GetLocalBounds(box, mode);
            ExpectBox(box, row.expected);
            ASSERT_NE(cluster->PortBoundsForMode(mode), nullptr);
            ExpectBox(*cluster->PortBoundsForMode(mode), row.expected);
        }
    }
}

// The box is cached until update flag 0x02 asks for it again.
TEST(ObjectC, BoundsAreKeptUntilInvalidated) {
    SceneX scene;
    auto* cluster = new ObjectC(scene, "Cluster");
    ObjectP* cube = BoxObject(scene, "Cube", {-1, -1, -1}, {1, 1, 1});
    cluster->AddMember("Cube");
    BoundingBox box;
    ExpectBox(cluster->GetLocalBounds(box, 0), BoundingBox{-1, 1, -1, 1, -1, 1});
    cube->GetLocalTransform().SetTranslate({3, 0, 0});
    ExpectBox(cluster->GetLocalBounds(box, 0), BoundingBox{-1, 1, -1, 1, -1, 1});
    cluster->AddFlags(ObjectC::kUpdateBounds);
    ExpectBox(cluster->GetLocalBounds(box, 0), BoundingBox{2, 4, -1, 1, -1, 1});
}

// A refresh serves its own main level; Preview2D always asks again. A member name that
// names no object keeps the cluster stale.
TEST(ObjectC, StalenessFollowsTheLevelOfTheLastRefresh) {
    SceneX scene;
    auto* cluster = new ObjectC(scene, "Cluster");
    BoxObject(scene, "Cube", {0, 0, 0}, {1, 1, 1});
    cluster->AddMember("Cube");
    struct Case {
        int refreshMode;
        bool stale[3];  ///< IsStale for modes 0, 1, 2 afterwards
    };
    const Case cases[] = {
        {0, {false, true, false}},
        {1, {true, false, true}},
        {2, {true, false, true}},
    };
    EXPECT_TRUE(cluster->IsStale(0));  // a new cluster must be refreshed first
    for (const Case& row : cases) {
        SCOPED_TRACE(row.refreshMode);
        cluster->Refresh(row.refreshMode);
        for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(cluster->IsStale(mode), row.stale[mode]) << mode;
    }
    cluster->Refresh(0);
    cluster->AddMember("Missing");
    EXPECT_TRUE(cluster->IsStale(0));
    new ObjectP(scene, "Missing");
    EXPECT_FALSE(cluster->IsStale(0));
}

// No mesh; the stamp is the change counter, advanced by the refresh a stale level needs.
TEST(ObjectC, MeshForModeAnswersNoMeshAndTheCounter) {
    SceneX scene;
    auto* cluster = new ObjectC(scene, "Cluster");
    const int32_t before = cluster->ChangeCounter();
    uint32_t stamp = 0;
    EXPECT_EQ(cluster->MeshForMode(1, &stamp), nullptr);
    EXPECT_EQ(stamp, uint32_t(before + 1));
    EXPECT_EQ(cluster->MeshForMode(1, &stamp), nullptr);  // up to date: no refresh
    EXPECT_EQ(stamp, uint32_t(before + 1));
    EXPECT_EQ(cluster->GradientsForMode(1), nullptr);
}

// Renaming replaces the old name at the front of each member's name; a member named
// otherwise is reported once and keeps its name.
TEST(ObjectC, RenamingRenamesTheMembers) {
    RecordingUI ui;
    SceneX scene;
    auto* cluster = new ObjectC(scene, "Flag1");
    for (const char* name : {"Flag1|Pole1", "Flag1|Cap1", "Other"}) {
        new ObjectP(scene, name);
        cluster->AddMember(name);
    }
    EXPECT_EQ(cluster->SetName("Flag1"), 0);
    EXPECT_TRUE(ui.messages.empty());
    cluster->SetName("Banner");
    EXPECT_STREQ(cluster->GetName(), "Banner");
    EXPECT_NE(scene.FindObject("Banner|Pole1"), nullptr);
    EXPECT_NE(scene.FindObject("Banner|Cap1"), nullptr);
    EXPECT_EQ(scene.FindObject("Flag1|Pole1"), nullptr);
    EXPECT_NE(scene.FindObject("Other"), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Curr: 'Other'"), std::string::npos);
    EXPECT_NE(ui.messages[0].find("New Prefix: 'Banner'"), std::string::npos);
    // The member references follow the renames.
    EXPECT_STREQ(cluster->MemberList()[0].Name(), "Banner|Pole1");
}

// Older flatness keys become smoothness values.
TEST(ObjectC, FlatnessKeys) {
    struct Case {
        const char* line;
        int mode;
        double smoothness;
    };
    const Case cases[] = {
        {"flatPreview 0.5", 0, 1.0 * 2.222222 + 15.0},
        {"flatPreview 3", 0, 10.0},
        {"flatPreview 7", 0, 3.0 * 1.1111111},
        {"flatPreview 12", 0, 20.0},
        {"flatRender 12", 1, 50.0},
        {"smoothnessRender 33", 1, 33.0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        SceneX scene;
        auto* cluster = new ObjectC(scene, "Cluster");
        const tolbtest::ReadOutcome outcome = ReadText(*cluster, std::string(row.line) + "\nend ObjectC\n");
        EXPECT_EQ(outcome.failures, 0);
        EXPECT_NEAR(cluster->Smoothness(row.mode), row.smoothness, 1e-6);  // 1/0.5 - 1 is exact in floats
    }
}

// A line whose value cannot be read is reported like any bad line and leaves the field as
// it was; the lines after it are still read.
TEST(ObjectC, UnreadableValuesAreReportedAndLeaveTheField) {
    struct Case {
        const char* line;
    };
    const Case cases[] = {
        {"hardShadingAngle steep"}, {"hardShadingAngle nan"}, {"smoothnessRender inf"},
        {"smoothnessPreview many"}, {"flatRender flat"},      {"flatPreview -nan"},
        {"hasFragments maybe"},     {"isFragment 99999999999"}, {"mapScale 1 two 3"},
        {"material part Gold"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.line);
        SceneX scene;
        auto* cluster = new ObjectC(scene, "Cluster");
        const double angle = cluster->HardShadingAngle();
        const double preview = cluster->Smoothness(0);
        const double render = cluster->Smoothness(1);
        const int32_t type = cluster->ClusterType();
        const tolbtest::ReadOutcome outcome =
            ReadText(*cluster, std::string(row.line) + "\nobject \"After\"\nend ObjectC\n");
        EXPECT_EQ(outcome.failures, 1);
        EXPECT_FALSE(outcome.messages.empty());
        EXPECT_TRUE(outcome.closed);
        EXPECT_EQ(cluster->HardShadingAngle(), angle);
        EXPECT_EQ(cluster->Smoothness(0), preview);
        EXPECT_EQ(cluster->Smoothness(1), render);
        EXPECT_EQ(cluster->ClusterType(), type);
        EXPECT_FALSE(cluster->HasStateFlags(Object::kStateHasFragments | Object::kStateIsFragment));
        EXPECT_EQ(cluster->MemberList().Count(), 1);
    }
}

// A scene with a cluster written and read back through the factory writes the same text,
// and the members, materials and box come back.
TEST(ObjectC, SceneTextRoundTrip) {
    SceneX scene;
    scene.SetWriteAll(true);
    new scenetest::TestMaterial(scene, "Gold");
    auto* cluster = new ObjectC(scene, "Flag1");
    BoxObject(scene, "Flag1|Pole1", {0, 0, 0}, {1, 5, 1});
    BoxObject(scene, "Flag1|Cap1", {-1, 4, -3}, {0, 6, -2});
    cluster->AddMember("Flag1|Pole1");
    cluster->AddMember("Flag1|Cap1");
    cluster->SetClusterType(ObjectC::kClusterFlag);
    cluster->AssignMaterial(2, "Gold", true);
    cluster->SetRenderSmoothness(64);
    cluster->GetLocalTransform().SetTranslate({1, 2, 3});
    scene.AddToSelection(cluster, false, false, false);
    const std::string text = WriteText(scene);
    ASSERT_NE(text.find("begin ObjectC\n"), std::string::npos);
    ASSERT_NE(text.find("object \"Flag1|Cap1\""), std::string::npos);

    // The test material is no class of the factory: the copy holds its own, and its block
    // is left out of what the copy reads.
    SceneX copy;
    copy.SetWriteAll(true);
    new scenetest::TestMaterial(copy, "Gold");
    std::string withoutMaterial = text;
    const std::string materialBlock = " begin TestMaterial\n  name \"Gold\"\n end TestMaterial\n";
    ASSERT_NE(withoutMaterial.find(materialBlock), std::string::npos);
    withoutMaterial.erase(withoutMaterial.find(materialBlock), materialBlock.size());
    const tolbtest::ReadOutcome outcome = ReadText(copy, withoutMaterial);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(WriteText(copy), text);

    auto* read = copy.FindObject<ObjectC>("Flag1");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ObjectType(), Object::kTypeC);
    EXPECT_EQ(read->ClusterType(), ObjectC::kClusterFlag);
    EXPECT_TRUE(read->IsSelected());
    ASSERT_EQ(read->MemberList().Count(), 2);
    EXPECT_NE(read->MemberObject(1), nullptr);
    ASSERT_EQ(read->MaterialStacks(true)->Count(), 3);
    EXPECT_STREQ((*read->MaterialStacks(true))[2].FirstItem()->MaterialName(), "Gold");
    BoundingBox box;
    ExpectBox(read->GetLocalBounds(box, 0), BoundingBox{-1, 1, 0, 6, -3, 1});
}

// Only "ObjectC" itself and the flag's "ObjectC-FlagCluster" make a cluster; any other
// class beginning with "ObjectC" creates nothing and fails, and its lines reach no member.
TEST(ObjectC, FactoryMakesClustersOnlyFromItsOwnClassName) {
    struct Case {
        const char* className;
        int failures;
        int clusters;
    };
    const Case cases[] = {
        {"ObjectC", 0, 1},
        {"ObjectC-FlagCluster", 0, 1},
        {"ObjectCx", 1, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.className);
        SceneX scene;
        const std::string text = std::string("begin SceneX\nbegin ") + row.className + "\n name \"Made\"\n object \"A\"\nend " +
                                 row.className + "\nend SceneX\n";
        const tolbtest::ReadOutcome outcome = ReadText(scene, text);
        EXPECT_EQ(outcome.failures, row.failures);
        EXPECT_EQ(scene.ObjectCount(), row.clusters);
        EXPECT_STREQ(scene.GetSceneName(), "scene");
        EXPECT_EQ(scene.FindObject<ObjectC>("Made") != nullptr, row.clusters == 1);
    }
}

// Deleting a cluster deletes its members; clusters that name themselves, directly or
// through each other (damaged scene text), neither hang nor delete twice.
TEST(ObjectC, DeletionAndCycles) {
    SceneX scene;
    auto* cluster = new ObjectC(scene, "Cluster");
    BoxObject(scene, "Cube", {0, 0, 0}, {1, 1, 1});
    cluster->AddMember("Cube");
    cluster->AddMember("Nobody");
    EXPECT_EQ(scene.ObjectCount(), 2);
    delete cluster;
    EXPECT_EQ(scene.ObjectCount(), 0);

    auto* self = new ObjectC(scene, "Self");
    self->AddMember("Self");
    auto* a = new ObjectC(scene, "A");
    auto* b = new ObjectC(scene, "B");
    a->AddMember("B");
    b->AddMember("A");
    BoxObject(scene, "Cube", {0, 0, 0}, {1, 1, 1});
    b->AddMember("Cube");
    for (ObjectC* c : {self, a, b}) {
        BoundingBox box;
        c->GetLocalBounds(box, 0);
        c->IsStale(1);
        c->MarkChanged();
    }
    BoundingBox box;
    a->AddFlags(ObjectC::kUpdateBounds);
    ExpectBox(a->GetLocalBounds(box, 0), BoundingBox{0, 1, 0, 1, 0, 1});
    delete a;  // takes B, and B's cube, with it
    EXPECT_EQ(scene.FindObject("B"), nullptr);
    EXPECT_EQ(scene.FindObject("Cube"), nullptr);
    EXPECT_EQ(scene.ObjectCount(), 1);
}

// Materials compare between clusters only, where a missing stack counts as the default.
TEST(ObjectC, SameMaterials) {
    SceneX scene;
    new scenetest::TestMaterial(scene, "Gold");
    auto* plain = new ObjectC(scene, "Plain");
    auto* deeper = new ObjectC(scene, "Deeper");
    deeper->AssignMaterial(1, kDefaultMaterialName, true);
    auto* gold = new ObjectC(scene, "Gold cluster");
    gold->AssignMaterial(1, "Gold", true);
    auto* primitive = new ObjectP(scene, "Primitive");
    struct Case {
        const char* name;
        ObjectC* a;
        const Object* b;
        int aspect;
        bool same;
    };
    const Case cases[] = {
        {"extra default stack", plain, deeper, 1, true},
        {"extra gold stack", plain, gold, 1, false},
        {"another aspect", plain, deeper, 2, false},
        {"not a cluster", plain, primitive, 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a->SameMaterials(row.aspect, *row.b), row.same);
    }
    EXPECT_NE(plain->MaterialStackForElement(7, true, 0), nullptr);
    EXPECT_EQ(plain->MaterialStackForElement(7, false, 0), nullptr);
}
