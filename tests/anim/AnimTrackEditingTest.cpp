// Editing a track's segment list and a segment's element list.

#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include "AnimTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace animtest;

namespace {

// Checks how a track inserts segments, spreads elements across them and drops objects, and how one
// segment orders its elements. A Span reduces a segment to its kind and its inclusive first and
// last frames, so a whole track can be written as a short list and compared with ==. The table
// test builds a track from such a list, calls InsertSegment once and reads the outcome back
// through SpansOf. The other tests start from a track with one pose and follow its element lists
// through successive calls, so each step there depends on the ones before it.
struct Span {
    char kind;  ///< 'P' pose, 'T' transition
    int32_t first, last;
    bool operator==(const Span&) const = default;
};

// Serves the failure message only; {'T', 0, 39} becomes "T0..39 ", with a space after each span.
std::string Describe(const std::vector<Span>& spans) {
    std::string out;
    for (const Span& s : spans) out += std::string(1, s.kind) + std::to_string(s.first) + ".." + std::to_string(s.last) + " ";
    return out;
}

// Reads segments in list order without sorting, so a wrong insertion position shows up as well as
// wrong frames.
std::vector<Span> SpansOf(const AnimTrack& track) {
    std::vector<Span> out;
    for (int32_t i = 0; i < track.SegmentCount(); ++i) {
        const AnimTrackSegment* s = track.GetSegment(i);
        out.push_back({s->IsTransition() ? 'T' : 'P', s->GetFrameStart(), s->GetFrameEnd()});
    }
    return out;
}

}  // namespace

TEST(AnimTrackEditing, InsertSegmentTable) {
    // The answer is the index of the inserted segment, or -1 when the track refuses it and stays
    // as it was. splitIndex is -1 unless a segment was cut in two.
    struct Case {
        const char* name;
        std::vector<Span> before;
        Span inserted;
        int32_t answer;
        std::vector<Span> after;
        int32_t splitIndex;
    };
    // What holds the first frame decides the outcome. A pose at 0 .. 49 takes its frames from the
    // transition 0 .. 99, leaving 50 .. 99, while a transition at 5 .. 25 is refused because frame
    // 5 belongs to a pose. A free first frame with a later collision is clipped instead: 10 .. 30
    // before a pose at 20 ends at 19.
    const Case kCases[] = {
        {"pose into a transition splits it", {{'T', 0, 99}}, {'P', 40, 49}, 1,
         {{'T', 0, 39}, {'P', 40, 49}, {'T', 50, 99}}, 1},
        {"pose into an empty track", {}, {'P', 10, 30}, 0, {{'P', 10, 30}}, -1},
        {"clipped before the next pose", {{'P', 20, 40}}, {'P', 10, 30}, 0, {{'P', 10, 19}, {'P', 20, 40}}, -1},
        {"at the start of a transition", {{'T', 0, 99}}, {'P', 0, 49}, 0, {{'P', 0, 49}, {'T', 50, 99}}, -1},
        {"at the end of a transition", {{'T', 0, 99}}, {'P', 50, 99}, 1, {{'T', 0, 49}, {'P', 50, 99}}, -1},
        {"over a whole segment replaces it", {{'T', 0, 99}}, {'P', 0, 99}, 0, {{'P', 0, 99}}, -1},
        {"transition in a gap", {{'P', 0, 9}, {'P', 20, 29}}, {'T', 10, 19}, 1,
         {{'P', 0, 9}, {'T', 10, 19}, {'P', 20, 29}}, -1},
        {"first frame held by another segment", {{'P', 0, 9}, {'P', 20, 29}}, {'T', 5, 25}, -1,
         {{'P', 0, 9}, {'P', 20, 29}}, -1},
        {"after the last segment", {{'P', 0, 9}}, {'T', 10, 19}, 1, {{'P', 0, 9}, {'T', 10, 19}}, -1},
        {"last before first", {{'P', 0, 9}}, {'P', 30, 20}, -1, {{'P', 0, 9}}, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* text = MakeTextNull(scene, "T");
        ObjectP* cube = MakeCube(scene, "A", 0.0);
        auto* track = new AnimTrack(scene, "T_AnimTrack", AnimTrack::kObjectTrack);
        track->SetTargetNode(text->GetNameRef());
        const std::vector<SceneMember*> objects{text, cube};
        track->SetAssociatedObjects(objects);
        for (const Span& s : c.before) {
            std::unique_ptr<AnimTrackSegment> segment;
            if (s.kind == 'T') segment = std::make_unique<AnimTransition>(scene, track);
            else segment = std::make_unique<AnimPose>(scene, track);
            // Both ends count, so 0 .. 99 has length 100. The segment is set up fully before the
            // move into the track, which leaves the local pointer empty.
            segment->SetFrameStart(s.first);
            segment->SetLength(s.last - s.first + 1);
            segment->CreateElementCaches(objects);
            track->AppendSegment(std::move(segment));
        }
        AnimTrackSegment* split = nullptr;
        // Starts at -2, neither an index nor the "no split" value, so the check below fails unless
        // InsertSegment writes it, even when it refuses.
        int32_t splitIndex = -2;
        const int32_t answer = track->InsertSegment(objects, {}, c.inserted.kind == 'T' ? AnimTrack::kTransitionSegment
                                                                                        : AnimTrack::kPoseSegment,
                                                    c.inserted.first, c.inserted.last, &split, &splitIndex);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(SpansOf(*track), c.after) << Describe(SpansOf(*track));
        EXPECT_EQ(splitIndex, c.splitIndex);
        EXPECT_EQ(split != nullptr, c.splitIndex >= 0);
        const std::vector<Span> spans = SpansOf(*track);
        // These rules hold for every row, refused ones included. Since last frames are inclusive,
        // neighbours such as 10 .. 19 and 20 .. 40 touch without sharing a frame, and equal values
        // would be an overlap.
        for (size_t i = 0; i < spans.size(); ++i) {
            EXPECT_LE(spans[i].first, spans[i].last) << "no empty segment";
            if (i > 0) {
                EXPECT_LT(spans[i - 1].last, spans[i].first) << "no overlap";
            }
        }
        // A refusal gives -1, which is no segment index. The new segment must carry one element
        // each for the text and the cube, and be marked for rebuilding.
        if (answer >= 0) {
            EXPECT_EQ(track->GetSegment(answer)->GetElementCaches().size(), 2u) << "elements for the objects";
            EXPECT_TRUE(track->GetSegment(answer)->IsChanged());
        }
    }
}

TEST(AnimTrackEditing, PropagateAndUpdateSegments) {
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    ObjectP* a = MakeCube(scene, "A", 0.0);
    ObjectP* b = MakeCube(scene, "B", 5.0);
    AnimTrack* track = MakeTrackWithPose(scene, text, {a, b}, 0, 9);
    // Adds poses at 10 .. 19 and 20 .. 29 that lack an element for b, which gives
    // PropagateElements something to fill in.
    for (int32_t first : {10, 20}) {
        auto pose = std::make_unique<AnimPose>(scene, track);
        pose->SetFrameStart(first);
        pose->SetLength(10);
        pose->CreateElementCaches({text, a});
        track->AppendSegment(std::move(pose));
    }
    track->PropagateElements(track->SegmentCount() - 1);
    EXPECT_EQ(track->GetSegment(2)->GetElementCaches().size(), 2u) << "the last index visits nothing";
    // With -1 the pass takes in the whole track, so the later poses gain b and go from 2 elements
    // to 3.
    track->PropagateElements(-1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(track->GetSegment(i)->GetElementCaches().size(), 3u) << i;

    // A negative frame addresses all segments, whereas 15.0 further down reaches only the pose
    // that holds it, 10 .. 19 at index 1. The lookups are dereferenced directly, which relies on a
    // having an element in each pose.
    track->SetElementAnimated(a, -1.0, false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(AnimTrackSegment::FindElementCache(track->GetSegment(i)->GetElementCaches(), a, nullptr)->IsAnimated());
    track->SetElementAnimated(a, 15.0, true);
    EXPECT_TRUE(AnimTrackSegment::FindElementCache(track->GetSegment(1)->GetElementCaches(), a, nullptr)->IsAnimated());
    EXPECT_FALSE(AnimTrackSegment::FindElementCache(track->GetSegment(2)->GetElementCaches(), a, nullptr)->IsAnimated());

    track->UpdateSegments(-1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FALSE(track->GetSegment(i)->IsChanged()) << i;

    // Removal must reach both lists: the track's objects fall from 3 to 2, leaving the text and b,
    // and no pose keeps an element for a.
    track->RemoveObjects({a});
    EXPECT_EQ(track->AssociatedObjects().Count(), 2);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(AnimTrackSegment::FindElementCache(track->GetSegment(i)->GetElementCaches(), a, nullptr), nullptr);
}

TEST(AnimSegmentElements, AddElementPlacesByReference) {
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    ObjectP* a = MakeCube(scene, "A", 0.0);
    ObjectP* b = MakeCube(scene, "B", 5.0);
    ObjectP* c = MakeCube(scene, "C", 9.0);
    ObjectP* d = MakeCube(scene, "D", 12.0);
    AnimTrack* track = MakeTrackWithPose(scene, text, {a}, 0, 9);
    AnimTrackSegment& pose = *track->GetSegment(0);
    // The list starts as text, a, so a is found at index 1 and the size stays 2. Adding b gives
    // text, a, b, and c then goes in front because d has no element.
    EXPECT_EQ(pose.AddElement(a, nullptr, true, false), 1) << "an object with an element keeps it";
    EXPECT_EQ(pose.GetElementCaches().size(), 2u);
    EXPECT_EQ(pose.AddElement(b, nullptr, true, false), 2) << "without a reference: appended";
    EXPECT_EQ(pose.AddElement(c, d, false, false), 0) << "a reference without an element: the front";
    EXPECT_EQ(pose.GetElementCaches()[0]->GetObjectMember(), c);

    // Index 3 is the last of the four, so c, text, a, b turns into text, a, b, c.
    pose.MoveElementOfObject(c, 3);
    EXPECT_EQ(pose.GetElementCaches()[3]->GetObjectMember(), c);
    pose.MoveElement(7, 0);  // outside the list: nothing
    EXPECT_EQ(pose.GetElementCaches().size(), 4u);
}
