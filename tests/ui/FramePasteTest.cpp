// The frame window's scene-level Copy and Paste.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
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

// Pasting an extruded object onto a selected one merges its outlines into the selected
// object; the pasted copy itself does not stay behind in the scene.
TEST_F(SetupWindowSession, PastedOutlinesJoinTheSelectedExtrudedObjectWithoutAStrayCopy) {
    int32_t outlinesBefore = 0, outlinesAfter = 0, sourceOutlines = 0;
    int32_t objectsBefore = 0, objectsAfter = 0;
    bool pasted = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = Scene();
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        ObjectX* source = objects.CreateVectorObject(false, &scene, true, nullptr, true, true, false, false, 0, 0,
                                                     nullptr);
        ObjectX* receiving = objects.CreateVectorObject(false, &scene, true, nullptr, true, true, false, false, 0, 0,
                                                        nullptr);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(receiving, nullptr);
        sourceOutlines = source->ShapeProfile()->Outline()->outlines.Count();
        outlinesBefore = receiving->ShapeProfile()->Outline()->outlines.Count();
        scene.ClearSelection(true);
        scene.AddToSelection(source, true, false, false);
        frame.PostNotify(2000, 2005, qvEvent::kOther);  // Copy
        scene.ClearSelection(true);
        scene.AddToSelection(receiving, true, false, false);
        objectsBefore = scene.ObjectCount();
        pasted = frame.Paste(false, false);
        objectsAfter = scene.ObjectCount();
        outlinesAfter = receiving->ShapeProfile()->Outline()->outlines.Count();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(pasted);
    EXPECT_GT(sourceOutlines, 0);
    EXPECT_EQ(outlinesAfter, outlinesBefore + sourceOutlines);
    EXPECT_EQ(objectsAfter, objectsBefore) << "the pasted copy went into the outlines, not the scene";
}

}  // namespace
