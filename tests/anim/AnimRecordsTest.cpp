// The stored records of the animation: versions, visibility, path actions, pose settings,
// element caches, groups and the fracture and warp records a pose carries.

#include "anim/AnimElementCache.h"
#include "anim/AnimGroup.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimPose.h"
#include "anim/AnimPoseSettings.h"
#include "anim/AnimVis.h"

#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/ObjectP.h"
#include "materials/MaterialX.h"

#include "foundation/AttentionMessage.h"
#include "platform/UIServices.h"

#include "AnimTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// Records the attention messages shown while a test runs.
class MessageLog {
public:
    MessageLog() { SetUIServices(&services); }
    ~MessageLog() { SetUIServices(nullptr); }
    int Count() const { return int(services.Messages().size()); }
    std::string Last() const { return services.Messages().empty() ? "" : services.Messages().back().text; }

private:
    HeadlessUIServices services;
};

const char kIncompatible[] = "The animation information in this file is incompatible with this version of the software.";

}  // namespace

TEST(AnimVersion, EveryRecordRefusesNewerData) {
    struct Case {
        const char* version;
        bool accepted;
        int32_t major;
        int32_t minor;
    };
    // The tenth is rounded: 5.6 (read as 5.5999...) is refused like 5.7, 6.0 and 6.
    const Case kCases[] = {{"5.0", true, 5, 0}, {"5.5", true, 5, 5}, {"5.6", false, 0, 0}, {"5.7", false, 0, 0},
                           {"6.0", false, 0, 0}, {"6", false, 0, 0},   {"3.0", true, 3, 0}, {"4.3", true, 4, 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        SceneX scene;
        MessageLog log;
        AnimPose pose(scene, nullptr);
        const std::string line = std::string("animVersion \"") + c.version + "\"\nend AnimPose\n";
        const tolbtest::ReadOutcome outcome = ReadText(pose, line);
        EXPECT_EQ(outcome.failures, c.accepted ? 0 : 1);
        EXPECT_EQ(log.Count(), c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(log.Last(), kIncompatible);
        } else {
            EXPECT_EQ(pose.VersionMajor(), c.major);
            EXPECT_EQ(pose.VersionMinor(), c.minor);
        }
        // The nested records check the same way; the path action's message starts with a return.
        AnimVis vis;
        AnimPoseSettings settings;
        AnimPathAction action;
        EXPECT_EQ(ReadText(vis, std::string("animVersion ") + c.version + "\nend AnimVis\n").failures, c.accepted ? 0 : 1);
        EXPECT_EQ(ReadText(settings, std::string("animVersion ") + c.version + "\nend AnimPoseSettings\n").failures,
                  c.accepted ? 0 : 1);
        EXPECT_EQ(ReadText(action, std::string("animVersion ") + c.version + "\nend AnimPathAction\n").failures,
                  c.accepted ? 0 : 1);
        if (!c.accepted) {
            EXPECT_EQ(log.Last(), std::string("\r") + kIncompatible);
        }
    }
}

TEST(AnimVis, FadeFactorsAndText) {
    AnimVis vis;
    vis.visType = AnimVis::kFadeOn;
    EXPECT_DOUBLE_EQ(vis.FadeFactor(vis.FadeParameter(0.5, false)), 0.5);
    EXPECT_DOUBLE_EQ(vis.FadeFactor(vis.FadeParameter(0.0, false)), 0.0);
    EXPECT_DOUBLE_EQ(vis.FadeFactor(vis.FadeParameter(1.0, false)), 1.0);
    vis.startTime = 25.0;
    vis.endTime = 75.0;
    const double progress[] = {0.2, 0.5, 0.8};
    const double on[] = {0.0, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        vis.visType = AnimVis::kFadeOn;
        EXPECT_DOUBLE_EQ(vis.FadeFactor(vis.FadeParameter(progress[i], false)), on[i]);
        vis.visType = AnimVis::kFadeOff;
        EXPECT_DOUBLE_EQ(vis.FadeFactor(vis.FadeParameter(progress[i], false)), 1.0 - on[i]);
    }
    vis.startTime = vis.endTime = 50.0;
    EXPECT_EQ(vis.FadeParameter(0.5, false), 0.0);
    EXPECT_EQ(vis.FadeParameter(0.51, false), 1.0);

    AnimVis read;
    ReadText(read, "visType Fade\nstartTime 33.3\nend AnimVis\n");
    EXPECT_EQ(read.visType, AnimVis::kOn);
    EXPECT_NE(WriteText(read).find("startTime 33.299999"), std::string::npos);
}

// A time is held in single precision: one past the largest float would round to an
// infinity, saved as "-inf" and not read back, so it is not read; the largest float is.
// Either way what is written reads back to the same line.
TEST(AnimVis, TimesPastWhatAFloatHoldsAreNotRead) {
    struct Case {
        const char* line;
        double endTime;
    };
    const Case kCases[] = {
        {"endTime -1e308", 100.0},
        {"endTime 1e39", 100.0},
        {"endTime 3.4e38", double(3.4e38f)},
        {"endTime 75.5", 75.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        AnimVis read;
        ReadText(read, std::string(c.line) + "\nend AnimVis\n");
        EXPECT_EQ(read.endTime, c.endTime);
        const std::string written = WriteText(read);
        AnimVis again;
        ReadText(again, written);
        EXPECT_EQ(WriteText(again), written);
    }
}

TEST(AnimPathAction, StoredForm) {
    AnimPathAction action;
    ReadText(action, "actionType \"Wobble\"\namount2 3\nfaceValue \"Top\"\namount1 0.1\nend AnimPathAction\n");
    EXPECT_EQ(action.actionType, AnimPathAction::kNone);
    EXPECT_EQ(action.amount[1], 3.0);
    EXPECT_EQ(action.amount[4], 3.0);
    EXPECT_EQ(action.faceValue, AnimPathAction::kTop);
    EXPECT_EQ(action.amount[0], double(0.1f));
    EXPECT_NE(WriteText(action).find("faceValue \"Top\""), std::string::npos);
    // An amount past what a float holds is not read (it would save as "inf", read as nothing).
    AnimPathAction huge;
    ReadText(huge, "amount3 1e308\nend AnimPathAction\n");
    EXPECT_TRUE(std::isfinite(huge.amount[2]));

    AnimPathAction copy;
    copy.randomSeed = 42;
    AnimPathAction zeroSeed;
    copy.CopyFrom(zeroSeed);
    EXPECT_EQ(copy.randomSeed, 42u);
    AnimPathAction fresh;
    fresh.randomSeed = 1;
    copy.CopyFrom(fresh);
    EXPECT_NE(copy.randomSeed, 1u);
    EXPECT_NE(copy.randomSeed, 0u);
}

TEST(AnimPoseSettings, StoredForm) {
    struct Case {
        const char* label;
        const char* text;
        double param2b;
        int32_t type;
        int32_t face;
    };
    const Case kCases[] = {
        {"end angle from 30", "distributeParam2 30\nend AnimPoseSettings\n", -330.0, AnimPoseSettings::kNone,
         AnimPoseSettings::kFront},
        {"end angle from 0", "distributeParam2 0\nend AnimPoseSettings\n", 360.0, AnimPoseSettings::kNone,
         AnimPoseSettings::kFront},
        {"end angle from -30", "distributeParam2 -30\nend AnimPoseSettings\n", 330.0, AnimPoseSettings::kNone,
         AnimPoseSettings::kFront},
        {"old circle word", "distributeType \"Circle\"\nend AnimPoseSettings\n", 360.0, AnimPoseSettings::kCircleZ,
         AnimPoseSettings::kFront},
        {"constrained face", "distributeMenu2 \"FrontConstrained\"\nend AnimPoseSettings\n", 360.0,
         AnimPoseSettings::kNone, AnimPoseSettings::kFrontConstrained},
        {"unknown face keeps", "distributeMenu2 \"Sideways\"\nend AnimPoseSettings\n", 360.0, AnimPoseSettings::kNone,
         AnimPoseSettings::kFront},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        AnimPoseSettings settings;
        EXPECT_EQ(ReadText(settings, c.text).failures, 0);
        EXPECT_EQ(settings.distributeParam2b, c.param2b);
        EXPECT_EQ(settings.distributeType, c.type);
        EXPECT_EQ(settings.distributeMenu2, c.face);
    }
    AnimPoseSettings circle;
    circle.distributeType = AnimPoseSettings::kCircleZ;
    EXPECT_NE(WriteText(circle).find("distributeType \"CircleZ\""), std::string::npos);
    // An unset end (a record made or reset in the session) is saved as a read completes it.
    circle.distributeParam2 = 30.0;
    EXPECT_NE(WriteText(circle).find("distributeParam2b -330.000000"), std::string::npos);

    AnimPoseSettings zeros, copy;
    copy.AssignFrom(zeros);
    EXPECT_NE(copy.shuffleSeed, 0);
    EXPECT_NE(copy.distributeSeed, 0);
    EXPECT_NE(copy.randomizeSeed, 0);
    EXPECT_EQ(zeros.shuffleSeed, 0);
}

TEST(AnimElementCache, StoredFormAndTweaks) {
    SceneX scene;
    ObjectP* cube = animtest::MakeCube(scene, "Cube", 0.0);
    cube->SetStateFlags(Object::kStateHasFragments, true);
    AnimElementCache cache(scene, 5, 0);
    const std::string fresh = WriteText(cache);
    EXPECT_NE(fresh.find("isInherited \"true\""), std::string::npos);
    EXPECT_EQ(fresh.find("groupType"), std::string::npos);
    EXPECT_EQ(fresh.find("animateBy"), std::string::npos);
    EXPECT_EQ(fresh.find("animateFragmentsBy"), std::string::npos);

    // A fractured object's choice survives a reload (it used to be read and dropped).
    AnimElementCache read(scene, 5, 0);
    ReadText(read, "isAnimated 0\nobject \"Cube\"\nanimateFragmentsBy OBJECT\nend AnimElementCache\n");
    EXPECT_TRUE(read.isAnimated);
    EXPECT_EQ(read.animateFragmentsBy, AnimElementCache::kByObject);
    EXPECT_NE(WriteText(read).find("animateFragmentsBy OBJECT"), std::string::npos);

    read.SetParent(cube);
    EXPECT_EQ(read.GetParentMember(), static_cast<SceneMember*>(scene.GetRoot()));

    NodeTransform tweak("trs", "xyz");
    tweak.SetTranslate(Point3{1, 2, 3});
    tweak.SetScale(Point3{0, 2, 2});
    tweak.SetOrigin(Point3{5, 5, 5});
    read.SetTweakTransform(tweak);
    NodeTransform t("trs", "xyz");
    t.SetScale(Point3{3, 3, 3});
    read.RemoveTweak(t);
    EXPECT_EQ(t.GetScale().x, 3.0);
    EXPECT_EQ(t.GetTranslate().y, -2.0);
    EXPECT_EQ(t.GetOrigin().z, -5.0);

    AnimElementCache old(scene, 4, 0);
    ReadText(old, "tweakOrigin 1 2 3\nend AnimElementCache\n");
    EXPECT_EQ(old.TweakTransform().GetOrigin().x, 0.0);
    NodeTransform plain("trs", "xyz");
    old.ApplyTweak(plain);
    EXPECT_EQ(plain.GetOrigin().x, 0.0);

    AnimElementCache poses(scene, 5, 0);
    NodeTransform p1("trs", "xyz"), p2("trs", "xyz");
    p2.SetTranslate(Point3{7, 0, 0});
    poses.AppendPoseTransform(p1);
    poses.AppendPoseTransform(p2);
    EXPECT_EQ(poses.PushToObject(5).GetTranslate().x, 7.0);
    EXPECT_EQ(&poses.PushToObject(-1), &poses.StartTransform());
    std::vector<Point3> three(3);
    poses.ApplyValues(three);
}

// A record's parent line gives back the node it was written from, whichever kind of node
// the element hangs under: a parent the read dropped would put the element under the root
// at the next pose, so a project's first save and the save of its reopening would differ.
// A name that is no node is no parent.
TEST(AnimElementCache, ParentLineReadsBackTheNodeItWasWrittenFrom) {
    SceneX scene;
    ObjectP* cube = animtest::MakeCube(scene, "Cube", 0.0);
    animtest::MakeCube(scene, "Element", 0.0);
    auto* group = new Group(scene, "Set");         // the scene owns them
    auto* camera = new CameraX(scene, "|CamBottom");
    auto* light = new LightX(scene, "Light 1");
    new MaterialX(scene, "Gold");
    struct Case {
        const char* line;
        const SceneMember* parent;  ///< what the record reads; null for none
    };
    const Case kCases[] = {
        {"parent \"Cube\"", cube},
        {"parent \"Set\"", group},
        {"parent \"|CamBottom\"", camera},
        {"parent \"Light 1\"", light},
        {"parent \"root\"", scene.GetRoot()},
        {"parent \"Gold\"", nullptr},
        {"parent \"Nowhere\"", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        AnimElementCache read(scene, 5, 0);
        ReadText(read, std::string("object \"Element\"\n") + c.line + "\nend AnimElementCache\n");
        EXPECT_EQ(read.GetParentMember(), c.parent);
        const std::string written = WriteText(read);
        EXPECT_EQ(written.find(c.line) != std::string::npos, c.parent != nullptr) << written;
    }
}

// A tweak set on a record of version 4 or older (linking a text reapplies its letters'
// poses) keeps no origin: such a record neither applies a tweak origin nor reads one back,
// so one kept would be saved once and lost at the reopen.
TEST(AnimElementCache, RecordsOfVersionFourAndOlderKeepNoTweakOrigin) {
    SceneX scene;
    animtest::MakeCube(scene, "Element", 0.0);
    const struct {
        int32_t version;
        double origin;  ///< the tweak origin's z kept and written
    } kCases[] = {{3, 0.0}, {4, 0.0}, {5, -4.0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.version);
        AnimElementCache record(scene, c.version, 0);
        ReadText(record, "object \"Element\"\nend AnimElementCache\n");
        NodeTransform tweak("trs", "xyz");
        tweak.SetTranslate(Point3{0, 0, 4});
        tweak.SetOrigin(Point3{0, 0, -4});
        record.SetTweakTransform(tweak);
        EXPECT_EQ(record.TweakTransform().GetOrigin().z, c.origin);
        EXPECT_EQ(record.TweakTransform().GetTranslate().z, 4.0);
        AnimElementCache reread(scene, c.version, 0);
        const std::string written = WriteText(record);  // its begin line left out below
        ReadText(reread, written.substr(written.find('\n') + 1));
        EXPECT_EQ(reread.TweakTransform().GetOrigin().z, c.origin);
    }
}

TEST(AnimElementCache, MemberlessElementsKeepTheirOwnTransform) {
    SceneX scene;
    AnimElementCache first(scene, 5, 0), second(scene, 5, 0);
    first.LiveTransform().SetTranslate(Point3{4, 0, 0});
    EXPECT_NE(&first.LiveTransform(), &second.LiveTransform());
    EXPECT_EQ(second.LiveTransform().GetTranslate().x, 0.0);
    // The transform is made once and keeps what was written into it; a copy starts from
    // a fresh one of its own.
    EXPECT_EQ(&first.LiveTransform(), &first.LiveTransform());
    EXPECT_EQ(first.LiveTransform().GetTranslate().x, 4.0);
    AnimElementCache copy(first);
    EXPECT_NE(&copy.LiveTransform(), &first.LiveTransform());
    EXPECT_EQ(copy.LiveTransform().GetTranslate().x, 0.0);
}

TEST(AnimGroup, StoredFormAndPresets) {
    SceneX scene;
    animtest::MakeCube(scene, "A", 0.0);
    animtest::MakeCube(scene, "B", 3.0);
    AnimGroup group(scene, "G", true);
    group.AddMember(scene.FindObject("A"));
    group.AddMember(scene.FindObject("B"));
    EXPECT_EQ(group.AddMember(scene.FindObject("A")), -1);
    group.autoGroup = true;
    const std::string text = WriteText(group);

    SceneX other;
    animtest::MakeCube(other, "A", 0.0);
    animtest::MakeCube(other, "B", 3.0);
    new Group(other, "G");
    AnimGroup read(other, AnimGroup::kPlaceholderName, false);
    EXPECT_EQ(ReadText(read, text).failures, 0);
    EXPECT_EQ(read.GetGroupNode(), other.FindGroup("G"));
    EXPECT_TRUE(read.hard);
    EXPECT_TRUE(read.autoGroup);
    ASSERT_EQ(read.MemberCount(), 2);
    EXPECT_EQ(read.MemberAt(1), other.FindObject("B"));

    AnimGroup soft(other, "H", true);
    ReadText(soft, "groupType \"Hard\"\nend AnimGroup\n");
    EXPECT_FALSE(soft.hard);
}

TEST(AnimPoseRecords, FractureAndWarpRecordsTravelWithThePose) {
    SceneX scene;
    AnimPose pose(scene, nullptr);
    pose.SetLength(10);
    pose.GetFragmentationParams().enabled = true;
    pose.GetFragmentationParams().passes[0].numSlices = 5;
    WarpInstance warp;
    warp.style = int32_t(WarpStyle::TwistOneSide);
    warp.amount = 40.0;
    warp.center = Point3{1.0, 2.0, 3.0};
    pose.SetWarpInstance(warp);
    const std::string text = WriteText(pose);
    EXPECT_NE(text.find("begin FragmentationParams"), std::string::npos);
    EXPECT_NE(text.find("begin WarpInstance"), std::string::npos);

    AnimPose read(scene, nullptr);
    EXPECT_EQ(ReadText(read, text.substr(text.find('\n') + 1)).failures, 0);
    EXPECT_TRUE(read.GetFragmentationParams().enabled);
    EXPECT_EQ(read.GetFragmentationParams().passes[0].numSlices, 5);
    ASSERT_NE(read.GetWarpInstance(), nullptr);
    EXPECT_TRUE(read.GetWarpInstance()->Equals(warp));
    EXPECT_EQ(WriteText(read), text);
}

TEST(AnimPoseRecords, WarpSettingsCopyTheShapeUnlessKept) {
    SceneX scene;
    WarpInstance source;
    source.style = int32_t(WarpStyle::Taper);
    source.axis = WarpInstance::kAxisX;
    source.amount = 70.0;
    source.extentLeft = -5.0;
    for (bool keepShape : {false, true}) {
        AnimPose pose(scene, nullptr);
        pose.SetWarpSettings(source, keepShape);
        const WarpInstance& warp = *pose.GetWarpInstance();
        EXPECT_EQ(warp.style, keepShape ? int32_t(WarpStyle::BendFromCenter) : source.style) << keepShape;
        EXPECT_EQ(warp.axis, keepShape ? WarpInstance::kAxisY : source.axis) << keepShape;
        EXPECT_EQ(warp.amount, 25.0) << "the animated values stay the pose's own";
        EXPECT_EQ(warp.extentLeft, -5.0) << "the extents always follow";
    }
}
