// The track manager's segment commands on a letter track: insert, delete, clear, flip and
// closing gaps, each leaving the expected segment list.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "scene/DefaultScene.h"
#include "scene/SceneX.h"

#include "platform/UIServices.h"

#include "TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using tracktest::Describe;

namespace {


// "Hi" on its track, whose segments are then replaced by the spans of a description;
// segments whose span is marked with '*' are selected.
struct SegmentWorld {
    explicit SegmentWorld(const std::string& spans) : scene(NewDefaultScene("segments", false)) {
        DefaultHeadlessUIServices().Reset();
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
        track = tracks.GetTrack(0);
        std::vector<SceneMember*> members = track->CollectAssociatedObjects(-1.0, true);
        while (track->SegmentCount() > 0) track->RemoveSegment(0);
        std::istringstream in(spans);
        std::string span;
        while (in >> span) {
            const bool selected = span.back() == '*';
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
            segment->selected = selected;
            track->AppendSegment(std::move(segment));
        }
        tracks.RebuildTracks();
    }
    size_t MessageCount() const { return DefaultHeadlessUIServices().Messages().size(); }

    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    AnimTrack* track = nullptr;
};

}  // namespace

TEST(SegmentEditing, CommandsLeaveTheExpectedSegmentLists) {
    struct Case {
        const char* name;
        const char* before;
        std::function<int(DravTrackManager&)> command;
        int answer;
        const char* after;
        size_t messages;
    };
    const Case kCases[] = {
        {"a pose in free frames", "P0-29", [](DravTrackManager& t) { return t.InsertPose(0, 40, 69, -1, false); }, 0,
         "P0-29 P40-69", 0},
        {"a pose onto a pose is refused", "P0-29 T30-39 P40-69",
         [](DravTrackManager& t) { return t.InsertPose(0, 40, 49, -1, false); }, -1, "P0-29 T30-39 P40-69", 0},
        {"a pose inside a transition splits it", "P0-29 T30-59 P60-89",
         [](DravTrackManager& t) { return t.InsertPose(0, 40, 49, -1, false); }, 0,
         "P0-29 T30-39 P40-49 T50-59 P60-89", 0},
        {"a transition in a gap", "P0-29 P40-69",
         [](DravTrackManager& t) { return t.InsertTransition(0, 30, 39, nullptr); }, 0, "P0-29 T30-39 P40-69", 0},
        {"fix gaps bridges two poses", "P0-29 P40-69", [](DravTrackManager& t) { return int(t.FixSegmentGaps()); },
         1, "P0-29 T30-39 P40-69", 0},
        {"fix gaps drops transitions at the ends", "T0-9 P10-29 T30-39",
         [](DravTrackManager& t) { return int(t.FixSegmentGaps()); }, 1, "P10-29", 0},
        {"fix gaps merges two transitions and closes up", "P0-29 T32-39 T40-49 P50-69",
         [](DravTrackManager& t) { return int(t.FixSegmentGaps()); }, 1, "P0-29 T30-49 P50-69", 0},
        {"a well-formed track needs no fixing", "P0-29 T30-39 P40-69",
         [](DravTrackManager& t) { return int(t.FixSegmentGaps()); }, 0, "P0-29 T30-39 P40-69", 0},
        {"deleting the last pose drops its transition", "P0-29 T30-39 P40-69*",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P0-29", 0},
        {"deleting a middle pose bridges the others", "P0-29 T30-39 P40-69* T70-79 P80-99",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P0-29 T30-79 P80-99", 0},
        {"a lone transition is not deleted", "P0-29 T30-39* P40-69",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P0-29 T30-39 P40-69", 1},
        {"deleting everything leaves a fresh pose", "P0-29* T30-39* P40-69*",
         [](DravTrackManager& t) { return t.DeleteSelectedSegments(false); }, 0, "P10-39", 0},
        {"clearing a track leaves a fresh pose", "P0-29 T30-39 P40-69",
         [](DravTrackManager& t) { return t.ClearSelectedTracks(0); }, 0, "P10-39", 0},
        {"flip mirrors the run in time", "P0-29* T30-39* P40-89*",
         [](DravTrackManager& t) { return t.FlipSelectedSegments(); }, 0, "P0-49 T50-59 P60-89", 0},
        {"flip needs ends of one kind", "P0-29* T30-39* P40-69",
         [](DravTrackManager& t) { return t.FlipSelectedSegments(); }, -1, "P0-29 T30-39 P40-69", 1},
        {"flip refuses a single segment", "P0-29* T30-39 P40-69",
         [](DravTrackManager& t) { return t.FlipSelectedSegments(); }, -1, "P0-29 T30-39 P40-69", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SegmentWorld world(c.before);
        world.tracks.SetCurrentFrame(10.0);
        EXPECT_EQ(c.command(world.tracks), c.answer);
        EXPECT_EQ(Describe(*world.track), c.after);
        EXPECT_EQ(world.MessageCount(), c.messages);
    }
}

TEST(SegmentEditing, FlipSwapsThePosesThemselves) {
    SegmentWorld world("P0-29* T30-39* P40-69*");
    AnimTrackSegment* first = world.track->GetSegment(0);
    AnimTrackSegment* last = world.track->GetSegment(2);
    ASSERT_EQ(world.tracks.FlipSelectedSegments(), 0);
    EXPECT_EQ(world.track->GetSegment(0), last);
    EXPECT_EQ(world.track->GetSegment(2), first);
    EXPECT_EQ(Describe(*world.track), "P0-29 T30-39 P40-69");
}
