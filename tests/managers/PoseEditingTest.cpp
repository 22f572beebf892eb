// The track manager's pose editing: storing moved letters into the pose under the time
// marker (with its message on a transition), the per-pose flag, transforms written into
// every pose, re-parenting across poses and the element pivots.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::pair<const char*, std::string>>;

// One text per entry, each on its own track whose segments follow the description.
struct PoseWorld {
    explicit PoseWorld(const Texts& texts)
        : scene(NewDefaultScene("poses", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        tracks.SetObjectManager(&objects);
        for (const auto& [text, spans] : texts) {
            objects.MakeTextObjects(text, "Liberation Serif", 72.0);
            AnimTrack* track = tracks.GetTrack(tracks.TrackCount() - 1);
            const std::vector<SceneMember*> members = track->CollectAssociatedObjects(-1.0, true);
            while (track->SegmentCount() > 0) track->RemoveSegment(0);
            std::istringstream in(spans);
            std::string span;
            while (in >> span) {
                int32_t first = 0, last = 0;
                std::sscanf(span.c_str() + 1, "%d-%d", &first, &last);
                std::unique_ptr<AnimTrackSegment> segment;
                if (span[0] == 'T')
                    segment = std::make_unique<AnimTransition>(*scene, track);
                else
                    segment = std::make_unique<AnimPose>(*scene, track);
                segment->SetFrameStart(first);
                segment->SetLength(last - first + 1);
                segment->CreateElementCaches(members);
                segment->SetChanged(true);
                track->AppendSegment(std::move(segment));
            }
        }
        tracks.RebuildTracks();
        scene->ClearSelection(false);
    }
    /// The first letter of text i (the letters follow the text null on its track).
    Object* Letter(int32_t track, int32_t index) const {
        std::vector<SceneMember*> members = tracks.GetTrack(track)->CollectAssociatedObjects(-1.0, true);
        int32_t seen = 0;
        for (SceneMember* member : members) {
            auto* object = dynamic_cast<Object*>(member);
            if (object == nullptr || IsTextObject(object)) continue;
            if (seen++ == index) return object;
        }
        return nullptr;
    }
    AnimElementCache* Element(int32_t track, int32_t segment, const SceneMember* object) const {
        return AnimTrackSegment::FindElementCache(tracks.GetTrack(track)->GetSegment(segment)->GetElementCaches(),
                                                  object, nullptr);
    }
    size_t MessageCount() const { return DefaultHeadlessUIServices().Messages().size(); }

    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

Point3 Translate(Object& object) { return object.GetLocalTransform().GetTranslate(); }

// On a transition the store shows the object message once and leaves that track alone;
// the other selected track, on a pose, keeps where its letter went.
TEST(PoseEditing, StoreWritesPosesAndReportsTransitionsOnce) {
    PoseWorld w(Texts{{"Ab", "P0-29 T30-59 P60-89"}, {"Cd", "P0-89"}, {"Ef", "T0-39 P40-89"}});
    w.tracks.GoToFrame(45, true, false, true);
    Object* onTransition = w.Letter(0, 0);
    Object* onPose = w.Letter(1, 0);
    Object* alsoTransition = w.Letter(2, 0);
    ASSERT_TRUE(onTransition != nullptr && onPose != nullptr && alsoTransition != nullptr);
    for (Object* letter : {onTransition, onPose, alsoTransition}) {
        w.scene->AddToSelection(letter, false, false, false);
        Point3 t = Translate(*letter);
        t.x += 50.0;
        letter->GetLocalTransform().SetTranslate(t);
    }
    const double movedX = Translate(*onPose).x;
    const size_t before = w.MessageCount();
    ASSERT_EQ(w.tracks.StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, true), 0);
    ASSERT_EQ(w.MessageCount(), before + 1) << "one message for the two tracks on transitions";
    EXPECT_NE(DefaultHeadlessUIServices().Messages().back().text.find("Object positions can only be adjusted at Poses"),
              std::string::npos);

    w.tracks.GoToFrame(10, true, false, true);
    w.tracks.GoToFrame(45, true, false, true);
    EXPECT_NEAR(Translate(*onPose).x, movedX, 1e-6) << "the pose under the marker kept the move";
    w.tracks.GoToFrame(0, true, false, true);
    const double restX = Translate(*onTransition).x;
    w.tracks.GoToFrame(89, true, false, true);
    EXPECT_NEAR(Translate(*onTransition).x, restX, 1e-6) << "neither pose of the first track took the move";
}

// The per-pose flag goes into the segment at or before the current frame, or with Shift
// held into every segment; an object on no track is ignored.
TEST(PoseEditing, PerPoseFlagOneSegmentOrEverySegmentWithShift) {
    PoseWorld w(Texts{{"Ab", "P0-29 T30-59 P60-89"}});
    Object* letter = w.Letter(0, 0);
    ASSERT_NE(letter, nullptr);
    w.tracks.GoToFrame(70, true, false, true);
    w.tracks.SetObjectPoseFlag(letter, false, true);
    EXPECT_TRUE(w.Element(0, 0, letter)->isAnimated);
    EXPECT_FALSE(w.Element(0, 2, letter)->isAnimated);
    SetKeyStateDown(VK_SHIFT, true);
    w.tracks.SetObjectPoseFlag(letter, false, true);
    SetKeyStateDown(VK_SHIFT, false);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(w.Element(0, i, letter)->isAnimated) << i;
    w.tracks.SetObjectPoseFlag(nullptr, true, true);
    EXPECT_EQ(w.tracks.ReparentAcrossPoses(nullptr, nullptr), -1);
}

// A transform reaches the object's element in every pose: as tweak, or as start with or
// without resetting the tweak. Transitions are left alone.
TEST(PoseEditing, TransformsWrittenIntoEveryPose) {
    struct Case {
        const char* name;
        bool asStart, asTweak, resetTweak;
        double startX, tweakX;  // expected translate x of start and tweak in each pose
    };
    const Case kCases[] = {
        {"as tweak", false, true, false, 0.0, 7.0},
        {"as start keeps the tweak", true, false, false, 7.0, 3.0},
        {"as start resetting the tweak", true, false, true, 7.0, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PoseWorld w(Texts{{"Ab", "P0-29 T30-59 P60-89"}});
        Object* letter = w.Letter(0, 0);
        ASSERT_NE(letter, nullptr);
        for (int32_t i : {0, 2}) {
            NodeTransform start("trs", "xyz"), tweak("trs", "xyz");
            tweak.SetTranslate(Point3{3.0, 0.0, 0.0});
            w.Element(0, i, letter)->SetStartTransform(start);
            w.Element(0, i, letter)->SetTweakTransform(tweak);
        }
        NodeTransform value("trs", "xyz");
        value.SetTranslate(Point3{7.0, 0.0, 0.0});
        ASSERT_EQ(w.tracks.SetObjectTransformInPoses(letter, value, c.asStart, false, c.asTweak, c.resetTweak), 0);
        for (int32_t i : {0, 2}) {
            AnimElementCache& e = *w.Element(0, i, letter);
            EXPECT_DOUBLE_EQ(e.StartTransform().GetTranslate().x, c.startX) << "pose " << i;
            EXPECT_DOUBLE_EQ(e.TweakTransform().GetTranslate().x, c.asTweak ? 7.0 : c.tweakX) << "pose " << i;
        }
    }
}

// Re-parenting across poses keeps the letter where it stands in every pose while its
// elements name the new parent.
TEST(PoseEditing, ReparentingKeepsTheLetterInPlaceInEveryPose) {
    PoseWorld w(Texts{{"Ab", "P0-29 T30-59 P60-89"}});
    Object* a = w.Letter(0, 0);
    Object* b = w.Letter(0, 1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    std::vector<Point3> before;
    for (int32_t frame : {0, 70}) {
        w.tracks.GoToFrame(frame, true, false, true);
        before.push_back(b->GetWorldMatrix().Translation());
    }
    ASSERT_EQ(w.tracks.ReparentAcrossPoses(a, b), 0);
    EXPECT_EQ(b->GetParent(), a);
    for (int32_t i = 0; i < 2; ++i) {
        w.tracks.GoToFrame(i == 0 ? 0 : 70, true, false, true);
        const Point3 now = b->GetWorldMatrix().Translation();
        EXPECT_NEAR(now.x, before[size_t(i)].x, 1e-6) << i;
        EXPECT_NEAR(now.y, before[size_t(i)].y, 1e-6) << i;
    }
}

// Pivots: each letter of a text, or each selected letter, about the centre of its bounds.
TEST(PoseEditing, PivotsGoToTheCentreOfTheBounds) {
    for (bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "selected letters" : "the text's letters");
        PoseWorld w(Texts{{"Ab", "P0-29 T30-59 P60-89"}});
        Object* a = w.Letter(0, 0);
        ASSERT_NE(a, nullptr);
        BoundingBox box;
        a->GetDisplayBounds(box, 2);
        ASSERT_FALSE(box.IsEmpty());
        const Point3 centre = box.Center();
        if (selected) {
            w.scene->AddToSelection(a, false, false, false);
            w.tracks.CentreSelectedPivots();
        } else {
            ASSERT_GT(w.scene->TextBlockCount(), 0);
            w.tracks.CentreTextPivots(*w.scene->GetTextBlock(0));
        }
        for (int32_t i : {0, 2}) {
            const Point3 origin = w.Element(0, i, a)->StartTransform().GetOrigin();
            EXPECT_NEAR(origin.x, centre.x, 1e-6) << "pose " << i;
            EXPECT_NEAR(origin.y, centre.y, 1e-6) << "pose " << i;
        }
    }
}

}  // namespace
