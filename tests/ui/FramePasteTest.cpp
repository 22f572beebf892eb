// The frame window's scene-level Copy and Paste.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
#include "app/SceneClipboard.h"
#include "managers/DravObjectManager.h"
#include "objects/Profile.h"
#include "objects/Object.h"
#include "scene/DAGNode.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"

namespace {

TEST(SetGroupNames, SetAndADigit) {
    struct Case {
        const char* name;
        bool isSet;
    };
    const Case kCases[] = {{"Set 1", true}, {"Set 12", true}, {"Set A", false}, {"Set", false},
                           {"set 1", false}, {"Sets 1", false}, {"", false}};
    for (const Case& c : kCases) EXPECT_EQ(IsSetGroupName(c.name), c.isSet) << c.name;
}

// Without a timeline there is no target object to hand a pasted set group's transform to:
// the children still come out of the group and the group's copy goes.
TEST_F(SetupWindowSession, PastingASetGroupWithoutATargetKeepsItsChildren) {
    int32_t setsAfterPaste = -1;
    int32_t objectsBefore = 0;
    int32_t objectsAfter = 0;
    bool pasted = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* set = nullptr;
        ASSERT_EQ(objects.CreateNull(&scene, false, false, false), 0);
        set = scene.GetObject(scene.ObjectCount() - 1);
        scene.RenameMember(set, "Set 1");
        ASSERT_EQ(objects.CreateNull(&scene, false, false, false), 0);
        Object* child = scene.GetObject(scene.ObjectCount() - 1);
        child->SetParent(set->GetNameRef());
        scene.ClearSelection(true);
        scene.AddToSelection(set, true, false, false);
        scene.AddToSelection(child, true, false, false);
        frame.PostNotify(2000, 2005, qvEvent::kOther);  // Copy
        objectsBefore = scene.ObjectCount();
        pasted = frame.Paste(false, false);
        objectsAfter = scene.ObjectCount();
        setsAfterPaste = 0;
        for (int32_t i = 0; i < scene.ObjectCount(); ++i)
            if (IsSetGroupName(scene.GetObject(i)->GetName())) ++setsAfterPaste;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(pasted);
    EXPECT_EQ(setsAfterPaste, 1) << "only the original set group is left";
    EXPECT_GT(objectsAfter, objectsBefore) << "the child's copy arrives";
}

TEST_F(SetupWindowSession, CopyWithNothingSelectedBeepsAndPasteOfNothingPastesNothing) {
    int32_t beeps = 0;
    bool pasted = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Scene().ClearSelection(true);
        const int32_t before = DefaultHeadlessUIServices().BeepCount();
        EXPECT_TRUE(frame.Copy());
        beeps = DefaultHeadlessUIServices().BeepCount() - before;
        pasted = frame.Paste(true, false);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(pasted);
}

// Copied outlines paste into the selected extruded object; with nothing selected they
// make a new vector object.
TEST_F(SetupWindowSession, PastedOutlinesJoinTheSelectedExtrudedObjectOrMakeANewOne) {
    int32_t outlinesBefore = 0, outlinesAfter = 0, copied = 0;
    int32_t objectsBefore = 0, objectsAfterJoin = 0, objectsAfterNew = 0;
    bool pastedIntoSelection = false, pastedAlone = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        ObjectX* source = objects.CreateVectorObject(false, &scene, true, nullptr, true, true, false, false, 0, 0,
                                                     nullptr);
        ObjectX* receiving = objects.CreateVectorObject(false, &scene, true, nullptr, true, true, false, false, 0, 0,
                                                        nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(receiving, nullptr);
        const InputProfile2& outline = *source->ShapeProfile()->Outline();
        SceneClipboard::CurveArray curves;
        for (int32_t i = 0; i < outline.outlines.Count(); ++i) curves.push_back(outline.outlines[i]);
        copied = int32_t(curves.size());
        GetApp()->GetClipboard()->CopyCurves(curves);
        outlinesBefore = receiving->ShapeProfile()->Outline()->outlines.Count();
        scene.ClearSelection(true);
        scene.AddToSelection(receiving, true, false, false);
        objectsBefore = scene.ObjectCount();
        pastedIntoSelection = frame.Paste(false, false);
        objectsAfterJoin = scene.ObjectCount();
        outlinesAfter = receiving->ShapeProfile()->Outline()->outlines.Count();
        scene.ClearSelection(true);
        pastedAlone = frame.Paste(false, false);
        objectsAfterNew = scene.ObjectCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(pastedIntoSelection);
    EXPECT_GT(copied, 0);
    EXPECT_EQ(outlinesAfter, outlinesBefore + copied);
    EXPECT_EQ(objectsAfterJoin, objectsBefore) << "the outlines went into the selected object";
    EXPECT_TRUE(pastedAlone);
    EXPECT_GT(objectsAfterNew, objectsAfterJoin) << "a new vector object holds them";
}

}  // namespace
