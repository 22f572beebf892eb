/*
 * Tests the scene object that turns a FlagUnit and its cloth into named members: a cloth mesh,
 * poles and caps. Settings are changed through Unit(), update flags mark what is out of date, and
 * Refresh makes or replaces members and fills the cloth mesh from the particles. SetDynamicsFrame
 * moves the cloth but leaves the mesh to the next Refresh, so both calls are needed before
 * vertices are compared. Reading and copying carry the settings over and leave the cloth to be
 * built by Refresh as well.
 */
#include "effects/FlagCluster.h"

#include "effects/FlagUnit.h"
#include "effects/qvFlag.h"

#include "objects/ObjectP.h"
#include "scene/MemberRegistry.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// The order of the member list is kept, so comparing the result with a vector checks the order as
// well as the names.
std::vector<std::string> MemberNames(const FlagCluster& flag) {
    std::vector<std::string> names;
    for (const NameRef& member : flag.MemberList()) names.emplace_back(member.Name());
    return names;
}

// The result is null when the scene has no such object, which is how the tests see that a member
// is gone.
ObjectP* Member(SceneX& scene, const char* name) { return scene.FindObject<ObjectP>(name); }

bool MeshIsFinite(const PackedObjDB& mesh) {
    for (int32_t i = 0; i < mesh.VertexCount(); ++i) {
        const Point3 p = mesh.Vertex(i);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    }
    return true;
}

}  // namespace

TEST(FlagCluster, MembersFollowTheLockEdge) {
    struct Case {
        int32_t lockEdge;
        std::vector<std::string> members;
        double clothX, clothY;
    };
    // The default unit: 64 x 48, pole radius 0.96, pole length 96, pole offset 48, a ball
    // as the upper cap and no lower cap.
    const Case kCases[] = {
        {FlagUnit::kLockLeft, {"F|Flag", "F|Pole1", "F|Cap1"}, 32.96, 48.0},
        {FlagUnit::kLockTop, {"F|Flag", "F|Pole3", "F|Cap1"}, 48.0, -24.96},
        {FlagUnit::kLockAll,
         {"F|Flag", "F|Pole1", "F|Pole2", "F|Pole3", "F|Pole4", "F|Cap1", "F|Cap2", "F|Cap3", "F|Cap4"},
         0.0,
         0.0},
        {FlagUnit::kLockNone, {"F|Flag"}, 0.0, 0.0},
        {12, {"F|Flag"}, 0.0, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lockEdge);
        SceneX scene;
        // The constructor enters the cluster in the scene under its name; the members are there
        // once Refresh has run.
        auto* flag = new FlagCluster(scene, "F");
        flag->Unit().lockEdge = c.lockEdge;
        ASSERT_EQ(flag->Refresh(0), 0);
        EXPECT_EQ(MemberNames(*flag), c.members);
        ObjectP* cloth = Member(scene, "F|Flag");
        ASSERT_NE(cloth, nullptr);
        EXPECT_NEAR(cloth->GetLocalTransform().GetTranslate().x, c.clothX, 1e-12);
        EXPECT_NEAR(cloth->GetLocalTransform().GetTranslate().y, c.clothY, 1e-12);
        // The part tells the role of a member: 0 is the cloth, and the checks on the frame below
        // show 1 for a pole and 2 for a cap.
        EXPECT_EQ(flag->PartOfMember(cloth, -1), 0);
        EXPECT_EQ(flag->ClusterType(), ObjectC::kClusterFlag);
    }

    // All sides: poles as long as the cloth is high (1, 2) and wide (3, 4), turned for 3, 4.
    SceneX scene;
    // A frame does not use the default pole length of 96: PrimVal2 must show 48 and 64, the sides
    // of the cloth.
    auto* frame = new FlagCluster(scene, "F");
    frame->Unit().lockEdge = FlagUnit::kLockAll;
    frame->Refresh(0);
    EXPECT_EQ(Member(scene, "F|Pole1")->PrimVal2(), 48.0);
    EXPECT_EQ(Member(scene, "F|Pole3")->PrimVal2(), 64.0);
    EXPECT_EQ(Member(scene, "F|Pole3")->GetLocalTransform().GetRotate().z, 90.0);
    EXPECT_EQ(Member(scene, "F|Cap4")->PrimitiveType(), PrimitiveType::Sphere);
    EXPECT_EQ(frame->PartOfMember(Member(scene, "F|Cap4"), -1), 2);
    EXPECT_EQ(frame->PartOfMember(Member(scene, "F|Pole2"), -1), 1);
}

TEST(FlagCluster, ChangedSettingsReplaceMembers) {
    SceneX scene;
    auto* flag = new FlagCluster(scene, "F");
    flag->Refresh(0);
    ASSERT_EQ(Member(scene, "F|Pole1")->PrimitiveType(), PrimitiveType::Cylinder);
    ObjectP* plane = Member(scene, "F|Flag");

    flag->Unit().flagpoleType = FlagUnit::kPoleCube;
    // Writing to the unit is followed by raising the flag by hand, which makes the cluster stale.
    // Refresh then compares members with the settings, so the pole becomes a cube while the cloth
    // stays the same object.
    flag->AddFlags(FlagCluster::kUpdatePoles);
    EXPECT_TRUE(flag->IsStale(0));
    flag->Refresh(0);
    EXPECT_EQ(Member(scene, "F|Pole1")->PrimitiveType(), PrimitiveType::Cube);
    EXPECT_EQ(Member(scene, "F|Flag"), plane);  // unchanged: kept

    flag->Unit().showFlagpole = 0;
    flag->Unit().showFlagpoleCap = 0;
    // A new meshType may replace the cloth member too. It is therefore looked up by name again
    // below, and plane is not used after this point.
    flag->Unit().meshType = 2;
    flag->AddFlags(FlagCluster::kUpdatePoles);
    flag->Refresh(0);
    EXPECT_EQ(Member(scene, "F|Pole1"), nullptr);
    EXPECT_EQ(Member(scene, "F|Cap1"), nullptr);
    ASSERT_NE(Member(scene, "F|Flag"), nullptr);
    EXPECT_EQ(Member(scene, "F|Flag")->MeshType(), 2);
    EXPECT_EQ(MemberNames(*flag), std::vector<std::string>{"F|Flag"});
}

TEST(FlagCluster, ClothMeshFollowsTheParticles) {
    SceneX scene;
    auto* flag = new FlagCluster(scene, "F");
    flag->Unit().nu = 5;
    flag->Unit().nv = 4;
    flag->Refresh(0);
    qvFlag* cloth = flag->Cloth();
    ASSERT_NE(cloth, nullptr);
    PackedObjDB* mesh = Member(scene, "F|Flag")->MeshForMode(0);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->VertexCount(), 20);
    // At rest: vertex i is particle i's position over the scale (10).
    for (int32_t i = 0; i < 20; ++i) {
        // Particles are laid out in scaled units and the mesh in unscaled ones, hence the division
        // by 10. The tolerance leaves room for rounding in the stored vertices.
        EXPECT_NEAR(mesh->Vertex(i).x, cloth->particles[i].previous.x / 10.0, 1e-4);
        EXPECT_NEAR(mesh->Vertex(i).y, cloth->particles[i].previous.y / 10.0, 1e-4);
    }

    // A quarter of a step: a quarter of the way from previous to position.
    flag->SetDynamicsFrame(10.25, true);
    // 10.25 splits into step 10 and fraction 0.25. The pre-roll of 120 is added, and the cloth
    // runs one step further so that the wanted time lies between previous (130) and position
    // (131).
    EXPECT_EQ(cloth->CurrentFrame(), 10 + 120 + 1);
    EXPECT_DOUBLE_EQ(flag->StepFraction(), 0.25);
    EXPECT_TRUE(flag->IsStale(0));
    flag->Refresh(0);
    // The mesh is fetched again, as Refresh may have put another one in place.
    mesh = Member(scene, "F|Flag")->MeshForMode(0);
    for (int32_t i = 0; i < 20; ++i) {
        const qvParticle& p = cloth->particles[i];
        EXPECT_NEAR(mesh->Vertex(i).y, (p.previous.y * 0.75 + p.position.y * 0.25) / 10.0, 1e-4) << i;
    }

    // The same whole step again changes nothing; inactive goes back to frame 0.
    flag->SetDynamicsFrame(10.0, true);
    flag->ClearFlags(FlagCluster::kUpdateClothStale);
    flag->SetDynamicsFrame(10.0, true);
    EXPECT_FALSE(flag->HasUpdateFlags(FlagCluster::kUpdateClothStale));
    // Inactive means frame 0 itself, without the pre-roll, and the mesh has to follow that move.
    flag->SetDynamicsFrame(10.0, false);
    EXPECT_EQ(cloth->CurrentFrame(), 0);
    EXPECT_TRUE(flag->HasUpdateFlags(FlagCluster::kUpdateClothStale));
}

TEST(FlagCluster, SceneTextRoundTripAndFactory) {
    SceneX scene;
    // Both scenes get this setting, because their texts are compared as a whole.
    scene.SetWriteAll(true);
    auto* flag = new FlagCluster(scene, "Flag.1");
    flag->Unit().nu = 9;
    flag->Unit().lockEdge = FlagUnit::kLockTopBottom;
    flag->Unit().selfCollision = FlagUnit::kCollisionFast;
    flag->Refresh(0);
    const std::string text = WriteText(scene);
    ASSERT_NE(text.find("begin ObjectC-FlagCluster"), std::string::npos);
    ASSERT_NE(text.find("begin FlagUnit"), std::string::npos);

    SceneX copy;
    copy.SetWriteAll(true);
    const auto outcome = ReadText(copy, text);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(WriteText(copy), text);
    auto* read = copy.FindObject<FlagCluster>("Flag.1");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Unit().nu, 9);
    EXPECT_EQ(read->Unit().selfCollision, FlagUnit::kCollisionFast);
    // Reading brings in settings only; poles and cloth still have to be made from them, so the
    // flag must come out of the reader marked for the next Refresh.
    EXPECT_TRUE(read->HasUpdateFlags(FlagCluster::kUpdatePoles));
    EXPECT_TRUE(read->IsStale(0));

    // The copy table copies flags between scenes, unit values with them, without cloth.
    const scene::MemberCopier* copier = scene::FindMemberCopier("ObjectC-FlagCluster");
    ASSERT_NE(copier, nullptr);
    SceneX third;
    // copyInto returns a pointer to a base class, and the cast gives null if the table made an
    // object of another class.
    auto* copied = dynamic_cast<FlagCluster*>(copier->copyInto(third, *flag, 0));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->Unit().lockEdge, FlagUnit::kLockTopBottom);
    EXPECT_EQ(copied->Cloth(), nullptr);
    copied->Refresh(0);
    EXPECT_NE(copied->Cloth(), nullptr);
    // Assignment drops the cloth built for the earlier settings, even here, where read holds the
    // same values.
    copied->AssignFrom(*read);
    EXPECT_EQ(copied->Cloth(), nullptr);
    EXPECT_EQ(copied->Unit().nu, 9);
}

TEST(FlagCluster, BadBlocksAreRefused) {
    struct Case {
        const char* name;
        const char* body;
    };
    const Case kCases[] = {
        {"stack index past the parts", "begin MaterialStack 2000000000\nend MaterialStack\n"},
        {"negative stack index", "begin MaterialStack -1\nend MaterialStack\n"},
        {"another class", "begin Gradient\nend Gradient\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* flag = new FlagCluster(scene, "F");
        // The flag itself is the reader here, so the text starts inside the block, after its begin
        // line, and needs only the end line.
        const auto outcome = ReadText(*flag, std::string(c.body) + "end ObjectC-FlagCluster\n");
        EXPECT_GE(outcome.failures, 1);
        // The index has to be checked before the list grows to hold it; 2000000000 must not turn
        // into that many stacks.
        EXPECT_LE(flag->MaterialStacks(true)->Count(), Object::kMaxMaterialParts);
    }
}

TEST(FlagCluster, BadSettingsGiveFiniteMeshes) {
    struct Case {
        const char* name;
        void (*change)(FlagUnit&);
    };
    static const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case kCases[] = {
        {"empty cloth", [](FlagUnit& u) { u.width = u.height = 0; }},
        {"grid below 2", [](FlagUnit& u) { u.nu = u.nv = 0; }},
        {"scale 0", [](FlagUnit& u) { u.scaleX = u.scaleY = 0; }},
        {"NaN slow motion", [](FlagUnit& u) { u.sloMo = kNaN; }},
        {"NaN mass", [](FlagUnit& u) { u.mass = kNaN; }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* flag = new FlagCluster(scene, "F");
        // Small values keep the run short. They are set before the change, so that a case such as
        // the grid of 0 can override them.
        flag->Unit().nu = flag->Unit().nv = 6;
        flag->Unit().preRollFrames = 3;
        c.change(flag->Unit());
        flag->Refresh(0);
        // The cloth is made by the Refresh above, so its limit can only be set now. Frame 4.5 then
        // puts the mesh halfway between two steps.
        flag->Cloth()->maxSnapshots = 1;
        flag->SetDynamicsFrame(4.5, true);
        flag->Refresh(0);
        PackedObjDB* mesh = Member(scene, "F|Flag")->MeshForMode(0);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(MeshIsFinite(*mesh));
    }
}
