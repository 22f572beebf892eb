// Tracks of older scenes: the question before an operation that needs the current
// animation format and the conversion it leads to, the numbered sets of the set mode
// turned into track contents, and the timeline rebuilt from the scene's tracks.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/Group.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"
#include "ui/TimelineWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct ConversionWorld {
    ConversionWorld() : scene(NewDefaultScene("convert", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        tracks.SetObjectManager(&objects);
    }
    // "Ab" whose letters' poses keep 5 units of depth in their origins, as segments of
    // version 3 did.
    AnimTrack& OldText() {
        objects.MakeTextObjects("Ab", "Liberation Serif", 72.0);
        AnimTrack& track = *tracks.GetTrack(tracks.TrackCount() - 1);
        for (AnimTrackSegment* segment : track.SegmentList()) {
            segment->SetVersion(3, 0);
            for (auto& element : segment->GetElementCaches()) {
                if (!TextBlock::IsTextCharObject(element->GetObject())) continue;
                NodeTransform& start = element->StartTransform();
                start.SetOrigin(start.GetOrigin() + Point3{0, 0, 5.0});
            }
        }
        return track;
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

double LetterStartDepth(AnimTrack& track, bool origin) {
    for (auto& element : track.GetSegment(0)->GetElementCaches())
        if (TextBlock::IsTextCharObject(element->GetObject()))
            return origin ? element->StartTransform().GetOrigin().z : element->StartTransform().GetTranslate().z;
    return -1000;
}

}  // namespace

TEST(TrackConversion, AnOldTrackIsConvertedOnlyWhenThePersonAgrees) {
    struct Case {
        int answer;
        bool goesOn;
        int32_t version;
    };
    for (const Case c : {Case{1, true, 5}, Case{2, false, 3}}) {
        SCOPED_TRACE(c.answer);
        ConversionWorld w;
        AnimTrack& track = w.OldText();
        const double translate = LetterStartDepth(track, false);
        DefaultHeadlessUIServices().QueueAlertAnswer(c.answer);
        EXPECT_EQ(w.tracks.ConfirmTrackConversion(-1), c.goesOn);
        const auto& alerts = DefaultHeadlessUIServices().Alerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].message.find(std::string("track '") + track.GetName() + "' to be converted"),
                  std::string::npos);
        EXPECT_EQ(alerts[0].buttons[0], "Convert");
        EXPECT_EQ(alerts[0].buttons[1], "Cancel");
        EXPECT_EQ(track.GetSegment(0)->VersionMajor(), c.version);
        // Converting moves the depth from the origin into the translation.
        EXPECT_NEAR(LetterStartDepth(track, true), c.goesOn ? 0.0 : 5.0, 1e-9);
        EXPECT_NEAR(LetterStartDepth(track, false), c.goesOn ? translate + 5.0 : translate, 1e-9);
    }
}

TEST(TrackConversion, OnlyOldObjectTracksAsk) {
    ConversionWorld w;
    w.objects.MakeTextObjects("Ab", "Liberation Serif", 72.0);  // current format
    w.tracks.NewTrack("Camera Track", {}, DravTrackManager::kCameraTrack, true, false, false, false, -1, false);
    w.tracks.NewTrack("Empty", {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false);
    ASSERT_EQ(w.tracks.TrackCount(), 3);
    while (w.tracks.GetTrack(2)->SegmentCount() > 0) w.tracks.GetTrack(2)->RemoveSegment(0);
    // Camera track (row 0) and a track of the current format (row 1) go on unasked.
    EXPECT_TRUE(w.tracks.ConfirmTrackConversion(0));
    EXPECT_TRUE(w.tracks.ConfirmTrackConversion(1));
    EXPECT_TRUE(DefaultHeadlessUIServices().Alerts().empty());
    // A row that does not exist asks nothing either.
    EXPECT_TRUE(w.tracks.ConfirmTrackConversion(7));
    // A track without segments counts as old.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    EXPECT_FALSE(w.tracks.ConfirmTrackConversion(2));
    EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), 1u);
    // With several rows and none selected, -1 names no row.
    for (int32_t i = 0; i < w.tracks.TrackCount(); ++i) {
        w.tracks.GetTrack(i)->SetSelected(false);
        w.tracks.GetTrack(i)->DeselectAllSegments();
    }
    EXPECT_TRUE(w.tracks.ConfirmTrackConversion(-1));
    EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), 1u);
}

TEST(TrackConversion, TheSetsGroupsBecomeTrackContents) {
    ConversionWorld w;
    SceneX& scene = *w.scene;
    // Twenty groups, each with a cube; groups 17 to 19 have no set of their own.
    std::vector<Object*> cubes;
    for (int32_t n = 0; n < 20; ++n) {
        auto* group = new Group(scene, ("Group " + std::to_string(n)).c_str());  // the scene owns it
        Object* cube = nullptr;
        w.objects.CreatePrimitive(nullptr, false, 4, false, false, nullptr, nullptr, &cube,
                                  ("Cube " + std::to_string(n)).c_str());
        ASSERT_NE(cube, nullptr);
        cube->SetParent(group->GetNameRef());
        cubes.push_back(cube);
    }
    ASSERT_EQ(scene.GroupCount(), 20);
    EXPECT_EQ(w.tracks.ConvertGroupsToTracks(), 0);  // not in set mode: nothing
    EXPECT_EQ(scene.GroupCount(), 20);
    w.tracks.SetSetMode(true, scene);
    ASSERT_EQ(w.tracks.TrackCount(), DravTrackManager::kSetCount);
    EXPECT_EQ(w.tracks.ConvertGroupsToTracks(), 0);
    EXPECT_EQ(scene.GroupCount(), 0);
    for (int32_t n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        const int32_t set = n < DravTrackManager::kSetCount ? n : 0;
        EXPECT_EQ(w.tracks.FindTrackOfObject(cubes[size_t(n)]), w.tracks.GetTrack(set));
        EXPECT_EQ(cubes[size_t(n)]->GetParent(), w.tracks.GetTrack(set)->GetTargetObject());
    }
}

TEST(TrackConversion, TheTimelineIsBuiltFromTheScenesTracks) {
    {
        ConversionWorld w;
        EXPECT_EQ(w.tracks.BuildTimelineFromScene(), -1);  // no timeline
    }
    tolbtest::TimelineWorld w({"P0-29", "P0-9 T10-19* P20-29"}, true, qvRect(0, 0, 800, 200));
    SceneX& scene = *w.scene;
    // The scene's objects out of the tracks' order, a segment's elements reversed.
    Object* lastObject = scene.GetObject(scene.ObjectCount() - 1);
    scene.RemoveMember(lastObject, kKindObject);
    scene.InsertObject(lastObject, -1);
    AnimTrackSegment& pose = *w.Track(1).GetSegment(0);
    const int32_t count = int32_t(pose.GetElementCaches().size());
    ASSERT_GE(count, 2);
    pose.MoveElement(count - 1, 0);
    w.Track(1).SetSelected(true);
    w.Track(1).GetSegment(2)->active = true;

    EXPECT_EQ(w.tracks.BuildTimelineFromScene(), 0);
    ASSERT_EQ(w.timeline->RowCount(), 2);
    int32_t position = 0;
    for (int32_t t = 0; t < 2; ++t) {
        const NameRefArray& associated = w.Track(t).AssociatedObjects();
        for (int32_t i = 0; i < associated.Count(); ++i)
            EXPECT_EQ(scene.GetObject(position++), associated[i].Value()) << "track " << t << " object " << i;
    }
    const NameRefArray& order = w.Track(1).AssociatedObjects();
    for (int32_t e = 0; e < count; ++e)
        EXPECT_EQ(pose.GetElementCaches()[size_t(e)]->GetObjectMember(), order[e].Value()) << e;
    EXPECT_TRUE(w.Row(1).HasSelection());
    EXPECT_TRUE(w.Segment(1, 1).IsSelected());
    EXPECT_FALSE(w.Segment(1, 0).IsSelected());
    EXPECT_TRUE(w.Segment(1, 2).IsPrimary());
    EXPECT_FALSE(w.Row(0).HasSelection());
}
