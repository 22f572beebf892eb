// The fix-ups run on a loaded scene: element groups of earlier scenes become null objects,
// per-track tracks listing different objects per segment become per-segment, and text
// objects' elements start at rest.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimGroup.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct FixupWorld {
    FixupWorld() : scene(NewDefaultScene("fixups", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        text = objects.MakeTextObjects("Abc", "Liberation Serif", 72.0);
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (TextBlock::IsTextCharObject(scene->GetObject(i))) letters.push_back(scene->GetObject(i));
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    Object* text = nullptr;
    std::vector<Object*> letters;
};

// A track of an earlier scene: named "W", without a node, one pose of 30 frames holding the
// object. The scene owns it.
AnimTrack* TrackWithoutNode(FixupWorld& w, Object& object) {
    auto* track = new AnimTrack(*w.scene, "W", AnimTrack::kObjectTrack);
    track->SetAssociatedObjects({&object});
    AnimPose& pose = track->AppendPose();
    pose.SetFrameStart(0);
    pose.SetLength(30);
    pose.CreateElementCaches({&object});
    return track;
}

}  // namespace

TEST(LoadFixups, ElementGroupsBecomeNullsTheMembersHangUnder) {
    FixupWorld w;
    ASSERT_EQ(w.letters.size(), 3u);
    AnimTrack& track = *w.tracks.GetTrack(0);
    ASSERT_EQ(w.tracks.InsertPose(0, 30, 59, 0, false), 0);
    // Both poses group the three letters under "G" through the text object's element.
    for (AnimTrackSegment* segment : track.SegmentList()) {
        auto group = std::make_unique<AnimGroup>(*w.scene, "G", true);
        group->SetMembers(std::vector<SceneMember*>(w.letters.begin(), w.letters.end()));
        AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), w.text, nullptr);
        ASSERT_NE(element, nullptr);
        element->SetGroup(group->GetGroupNode());
        segment->GetGroups().push_back(std::move(group));
    }
    const int32_t objectsBefore = w.scene->ObjectCount();
    EXPECT_EQ(w.tracks.UpgradeGroupedElements(), 0);
    Object* null = w.scene->FindObject("Updated G");
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(w.scene->ObjectCount(), objectsBefore + 1) << "both poses share one null";
    EXPECT_EQ(w.scene->IndexOfObjectPointer(null) + 1, w.scene->IndexOfObjectPointer(w.letters.front()));
    for (Object* letter : w.letters) EXPECT_EQ(letter->GetParent(), null) << letter->GetName();
    for (AnimTrackSegment* segment : track.SegmentList()) {
        EXPECT_TRUE(segment->GetGroups().empty());
        AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), null, nullptr);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->groupType, AnimElementCache::kGroupHard);
        EXPECT_EQ(element->GetGroupMember(), nullptr);
    }
    EXPECT_EQ(track.GetAnimType(), AnimTrack::kPerTrack);
}

TEST(LoadFixups, DifferentObjectsPerSegmentMakeATrackPerSegment) {
    FixupWorld w;
    AnimTrack& track = *w.tracks.GetTrack(0);
    ASSERT_EQ(w.tracks.InsertPose(0, 30, 59, 0, false), 0);
    EXPECT_EQ(w.tracks.UpgradeGroupedElements(), 0);
    EXPECT_EQ(track.GetAnimType(), AnimTrack::kPerTrack) << "the same objects in every segment";
    AnimElementList& second = track.GetSegment(1)->GetElementCaches();
    second.pop_back();
    EXPECT_EQ(w.tracks.UpgradeGroupedElements(), 0);
    EXPECT_EQ(track.GetAnimType(), AnimTrack::kPerSegment);
}

TEST(LoadFixups, TextObjectElementsStartAtRest) {
    FixupWorld w;
    AnimElementCache* element =
        AnimTrackSegment::FindElementCache(w.tracks.GetTrack(0)->GetSegment(0)->GetElementCaches(), w.text, nullptr);
    ASSERT_NE(element, nullptr);
    NodeTransform moved("trs", "xyz");
    moved.SetTranslate(Point3{3, 4, 5});
    element->SetStartTransform(moved);
    element->SetTweakTransform(moved);
    EXPECT_EQ(w.tracks.ResetTextBlockElements(), 0);
    EXPECT_EQ(element->StartTransform().GetTranslate().x, 0.0);
    EXPECT_EQ(element->TweakTransform().GetTranslate().z, 0.0);
}

TEST(LoadFixups, ATrackWithoutNodeGetsOneBeforeItsFirstObject) {
    FixupWorld w;
    Object* cube = nullptr;
    w.objects.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &cube, "Cube");
    // A track of an earlier scene: named "W", no node, its pose moving the cube.
    AnimTrack* track = TrackWithoutNode(w, *cube);
    track->SetSoloState(0);
    ASSERT_EQ(track->GetTargetObject(), nullptr);
    EXPECT_EQ(w.tracks.AddMissingTrackNodes(), 0);
    EXPECT_STREQ(track->GetName(), "W_AnimTrack");
    Object* node = track->GetTargetObject();
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "W");
    EXPECT_EQ(w.scene->IndexOfObjectPointer(node) + 1, w.scene->IndexOfObjectPointer(cube));
    EXPECT_EQ(cube->GetParent(), node);
    EXPECT_TRUE(node->IsSolo(false));
    EXPECT_EQ(w.tracks.FindTrackOfObject(cube), track);
}

// Taking a node into a track evaluates its poses, and a pose leaves the objects it holds
// where it puts them; the read places the objects by the pose of the current frame alone,
// as the next read does, which finds the node written. An object only a later pose holds
// (a letter on a per-segment track) stays where it was read.
TEST(LoadFixups, ANodeMadeForATrackLeavesItsObjectsWhereTheyWereRead) {
    FixupWorld w;
    Object* cube = nullptr;
    w.objects.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &cube, "Cube");
    cube->GetLocalTransform().SetTranslate(Point3{1, 2, 3});
    AnimTrack* track = TrackWithoutNode(w, *cube);
    AnimElementCache* element =
        AnimTrackSegment::FindElementCache(track->GetSegment(0)->GetElementCaches(), cube, nullptr);
    ASSERT_NE(element, nullptr);
    NodeTransform start("trs", "xyz");
    start.SetTranslate(Point3{9, 8, 7});
    start.SetOrigin(Point3{0, 0, 4});
    element->SetStartTransform(start);
    EXPECT_EQ(w.tracks.AddMissingTrackNodes(), 0);
    ASSERT_NE(track->GetTargetObject(), nullptr);
    EXPECT_EQ(cube->GetLocalTransform().GetTranslate().x, 1.0);
    EXPECT_EQ(cube->GetLocalTransform().GetTranslate().z, 3.0);
    EXPECT_EQ(cube->GetLocalTransform().GetOrigin().z, 0.0);
    EXPECT_EQ(element->StartTransform().GetTranslate().x, 9.0) << "the record keeps its start";
}

// Two tracks of an earlier scene named "Object Track.1" and "Object Track.1_AnimTrack": the
// first cannot take the second's name and keeps its own, so its node gets a name of its
// own; two members holding one name would be renamed at the next read.
TEST(LoadFixups, ANodeNeverTakesTheNameItsTrackKept) {
    FixupWorld w;
    auto* first = new AnimTrack(*w.scene, "Object Track.1", AnimTrack::kObjectTrack);  // the scene owns them
    auto* second = new AnimTrack(*w.scene, "Object Track.1_AnimTrack", AnimTrack::kObjectTrack);
    EXPECT_EQ(w.tracks.AddMissingTrackNodes(), 0);
    for (AnimTrack* track : {first, second}) {
        SCOPED_TRACE(track->GetName());
        Object* node = track->GetTargetObject();
        ASSERT_NE(node, nullptr);
        EXPECT_STRNE(node->GetName(), track->GetName());
        EXPECT_EQ(w.scene->FindMember(node->GetName()), static_cast<SceneMember*>(node));
        EXPECT_EQ(w.scene->FindMember(track->GetName()), static_cast<SceneMember*>(track));
    }
}
