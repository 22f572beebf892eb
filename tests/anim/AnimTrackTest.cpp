/*
 * Checks how a track finds the segment for a frame, keeps its list of associated objects, writes
 * and reads its text, and moves objects when evaluated. Each test builds its own scene, and the
 * evaluation tests make a track with a pose through the shared helpers, call EvaluateAtFrame and
 * then read the objects' local transforms. Where pose settings or the host transform change after
 * the track is made, RebuildAll runs before the next evaluation. The last test damages a track
 * block's text and runs what could still be read.
 */
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"

#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include "foundation/RandomUnit.h"

#include "AnimTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

using namespace animtest;
using tolbtest::ReadText;
using tolbtest::WriteText;

namespace {

// Both ends of a range are included, so {30, 69} gives a length of 69 - 30 + 1 = 40 frames. The
// track is not deleted by the caller, because the scene it is made in owns it.
AnimTrack* TrackWithRanges(SceneX& scene, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    auto* track = new AnimTrack(scene, "track", AnimTrack::kObjectTrack);
    for (const auto& [first, last] : ranges) {
        AnimPose& pose = track->AppendPose();
        pose.SetFrameStart(first);
        pose.SetLength(last - first + 1);
    }
    return track;
}

}  // namespace

TEST(AnimTrackLookup, SegmentForFrameTable) {
    SceneX scene;
    // Frames 70 to 99 belong to no segment; most of the lookups below turn on this gap and on the
    // frames outside 0 .. 149.
    AnimTrack* track = TrackWithRanges(scene, {{0, 29}, {30, 69}, {100, 149}});
    struct Case {
        double frame;
        bool backward;
        int32_t excluded;  ///< index of the excluded segment, -1 for none
        int32_t expected;  ///< index answered, -1 for none
    };
    // Frame 80 lies in the gap, so a backward search answers segment 1 and a forward one segment
    // 2. Before the first segment a backward search still answers 0, while a forward search past
    // the last finds none. Frame 69.9 still counts to segment 1, whose last frame is 69. With
    // segment 1 excluded, frame 50 falls back to segment 0.
    const Case kCases[] = {
        {80.0, true, -1, 1},  {200.0, true, -1, 2}, {-5.0, true, -1, 0},  {69.9, true, -1, 1}, {15.0, true, -1, 0},
        {100.0, true, -1, 2}, {80.0, false, -1, 2}, {200.0, false, -1, -1}, {50.0, true, 1, 0}, {-0.5, true, -1, 0},
        {149.0, true, -1, 2}, {70.0, false, -1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.frame << (c.backward ? " back" : " fwd") << " excl " << c.excluded);
        // Starts at a value that no case expects, so a search that leaves the index unwritten
        // fails even where -1 is the right answer.
        int32_t index = -2;
        AnimTrackSegment* found =
            track->FindSegmentNearFrame(c.frame, c.backward, &index, c.excluded >= 0 ? track->GetSegment(c.excluded) : nullptr);
        EXPECT_EQ(index, c.expected);
        EXPECT_EQ(found, c.expected >= 0 ? track->GetSegment(c.expected) : nullptr);
    }
    // The exact lookup finds nothing in the gap, while the pose lookup goes on to the next pose:
    // frame 80 gives segment 2, though segment 1 ends only 11 frames earlier and segment 2 starts
    // 20 later. Before the first pose it gives that first pose.
    EXPECT_EQ(track->FindSegmentAtFrame(80.0), nullptr);
    EXPECT_EQ(track->FindPoseAtFrame(80.0), track->GetSegment(2));
    EXPECT_EQ(track->FindPoseAtFrame(-3.0), track->GetSegment(0));
    // A track without segments has to answer null and 0 rather than index into an empty list.
    AnimTrack empty(scene, "empty", AnimTrack::kObjectTrack);
    EXPECT_EQ(empty.SegmentForFrame(3.0), nullptr);
    EXPECT_EQ(empty.EvaluateAtFrame(3.0, false, false, false, false), 0);
}

TEST(AnimTrackText, NewTrackAndStates) {
    SceneX scene;
    AnimTrack track(scene, "Logo_AnimTrack", AnimTrack::kObjectTrack);
    const std::string text = WriteText(track);
    EXPECT_EQ(text,
              "begin AnimTrack\n name \"Logo_AnimTrack\"\n trackType \"object\"\n vis \"on\"\n solo \"off\"\n"
              " lock \"off\"\n animType \"per_track\"\n trackNode \"\"\nend AnimTrack\n");
    // In lock state 2 the lock line is left out of the text altogether, instead of being written
    // with some third word.
    track.SetLockState(2);
    EXPECT_EQ(WriteText(track).find("lock"), std::string::npos);

    AnimTrack read(scene, "r", AnimTrack::kObjectTrack);
    // The text starts inside the block, without its begin line. "Camera" with a capital leaves the
    // track an object track, and a block with no lock line ends with lock state 1.
    ReadText(read, "trackType \"Camera\"\nend AnimTrack\n");
    EXPECT_EQ(read.GetTrackType(), AnimTrack::kObjectTrack);
    EXPECT_EQ(read.GetLockState(), 1);
    // A nested block of a kind the track does not hold counts as a failure and must not leave a
    // segment behind. The check asks for at least one failure, so the exact number stays open.
    EXPECT_GE(ReadText(read, "begin AnimGroup\nend AnimGroup\nend AnimTrack\n").failures, 1);
    EXPECT_EQ(read.SegmentCount(), 0);
}

TEST(AnimTrackLists, AssociatedObjectsAndRename) {
    SceneX scene;
    ObjectP* node = CreateNullPrimitive(scene, "N", 0);
    ObjectP* a = MakeCube(scene, "A", 0.0);
    ObjectP* b = MakeCube(scene, "B", 0.0);
    AnimTrack track(scene, "N_AnimTrack", AnimTrack::kObjectTrack);
    track.SetTargetNode(node->GetNameRef());
    track.SetAssociatedObjects({a, b});
    // Joins the names in list order, so one string comparison checks order, duplicates and missing
    // entries together.
    auto names = [&track] {
        std::string out;
        for (int32_t i = 0; i < track.AssociatedObjects().Count(); ++i) out += std::string(track.AssociatedObjects()[i].Name()) + ",";
        return out;
    };
    // The target node was not passed in, yet it heads the list; passing it as well, or inserting A
    // a second time, changes nothing.
    EXPECT_EQ(names(), "N,A,B,");
    track.SetAssociatedObjects({node, a, b});
    EXPECT_EQ(names(), "N,A,B,");
    track.InsertAssociatedObjects({a}, nullptr, true);
    EXPECT_EQ(names(), "N,A,B,");
    // An object put on before the node (a text object found again above the node) leaves the
    // node first and listed once, as a read of the list keeps it.
    ObjectP* c = MakeCube(scene, "C", 0.0);
    track.InsertAssociatedObjects({c}, node, false);
    EXPECT_EQ(names(), "N,C,A,B,");
    // One call renames both: the node takes the bare name and the track takes that name with
    // "_AnimTrack" added.
    track.RenameWithTarget("Logo");
    EXPECT_STREQ(node->GetName(), "Logo");
    EXPECT_STREQ(track.GetName(), "Logo_AnimTrack");
}

// An object is on one track: a track read after another that lists it (a doubled track
// block) leaves it there, which a read of what is saved would do too; a track's own node
// stays its own whoever lists it.
TEST(AnimTrackLists, ObjectListedByTwoTracksStaysWithTheFirst) {
    SceneX scene;
    ObjectP* firstNode = CreateNullPrimitive(scene, "First", 0);
    ObjectP* secondNode = CreateNullPrimitive(scene, "Second", 0);
    // The cubes' pointers are not kept, since the associatedObject lines below find them by name
    // in the scene.
    MakeCube(scene, "A", 0.0);
    MakeCube(scene, "B", 0.0);
    auto* first = new AnimTrack(scene, "First_AnimTrack", AnimTrack::kObjectTrack);  // the scene owns them
    first->SetTargetNode(firstNode->GetNameRef());
    auto* second = new AnimTrack(scene, "Second_AnimTrack", AnimTrack::kObjectTrack);
    second->SetTargetNode(secondNode->GetNameRef());
    // The order of the two reads decides the result. The first track takes A and also lists
    // Second; the second track then goes without A, keeps Second because it is its own target
    // node, and gets B, which nobody has listed.
    ReadText(*first, "associatedObject \"A\"\nassociatedObject \"Second\"\nend AnimTrack\n");
    ReadText(*second, "associatedObject \"Second\"\nassociatedObject \"A\"\nassociatedObject \"B\"\nend AnimTrack\n");
    auto names = [](const AnimTrack& track) {
        std::string out;
        for (int32_t i = 0; i < track.AssociatedObjects().Count(); ++i) out += std::string(track.AssociatedObjects()[i].Name()) + ",";
        return out;
    };
    EXPECT_EQ(names(*first), "First,A,Second,");
    EXPECT_EQ(names(*second), "Second,B,");
}

TEST(AnimTrackEvaluation, CollectionHostAndHiddenTarget) {
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    ObjectP* a = MakeCube(scene, "A", -5.0);
    AnimTrack* track = MakeTrackWithPose(scene, text, {a}, 0, 9);
    // Neither a repeated insert of A nor a name that matches no object adds to what is collected,
    // so the count stays at two: T and A.
    track->InsertAssociatedObjects({a}, nullptr, true);
    ReadText(*track, "associatedObject \"ghost\"\nend AnimTrack\n");
    EXPECT_EQ(track->CollectAssociatedObjects(0.0, false).size(), 2u);

    NodeTransform host("trs", "xyz");
    host.SetTranslate(Point3{0, 50, 0});
    track->SetHostTransform(host);
    RebuildAll(*track);
    track->EvaluateAtFrame(5.0, true, false, false, false);
    EXPECT_EQ(text->GetLocalTransform().GetTranslate().y, 0.0);  // not while the start state is asked for
    track->EvaluateAtFrame(5.0, false, false, false, false);
    EXPECT_EQ(text->GetLocalTransform().GetTranslate().y, 50.0);
    // The host's offset lands on the target node alone. A's local y stays 0, since adding the 50
    // to A as well would move it twice.
    EXPECT_EQ(a->GetLocalTransform().GetTranslate().y, 0.0);

    text->SetVisible(false);
    // 99 is a mark that the pose does not hold. If evaluation went on in spite of the hidden
    // target, A would be put back and the mark would be lost.
    a->GetLocalTransform().SetTranslate(Point3{99, 0, 0});
    track->EvaluateAtFrame(5.0, false, false, false, false);
    EXPECT_EQ(a->GetLocalTransform().GetTranslate().x, 99.0);
}

TEST(AnimTrackEvaluation, ParentFollowWithoutParentMatrix) {
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    ObjectP* parent = MakeCube(scene, "P", 0.0);
    parent->GetLocalTransform().SetTranslate(Point3{3, 4, 5});
    AnimTrack* track = MakeTrackWithPose(scene, text, {}, 0, 9);
    // A parent node without a recorded matrix: the stored matrix is all zeros, which has no
    // inverse; it counts as the identity, so the target follows the parent's world matrix.
    Matrix4 zero;
    zero.SetZero();
    track->GetSegment(0)->SetParentNode(&parent->GetNameRef(), zero, true);
    // With the stored matrix taken as identity, nothing is subtracted from the parent's world
    // position, so the target ends at the parent's (3, 4, 5).
    track->EvaluateAtFrame(4.0, false, false, true, false);
    const Point3 t = text->GetLocalTransform().GetTranslate();
    EXPECT_DOUBLE_EQ(t.x, 3.0);
    EXPECT_DOUBLE_EQ(t.y, 4.0);
    EXPECT_DOUBLE_EQ(t.z, 5.0);
}

TEST(AnimTrackEvaluation, HelloLettersEachGetTheirOwnTransform) {
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "Hello");
    std::vector<SceneMember*> letters;
    const char* names[] = {"H", "e", "l", "l.1", "o"};
    // The letters start 10 apart, so the spacing of 48 checked below can only come from the pose's
    // distribution.
    for (int i = 0; i < 5; ++i) letters.push_back(MakeCube(scene, names[i], 10.0 * i, 8.0));
    AnimTrack* track = MakeTrackWithPose(scene, text, letters, 0, 30);
    auto& pose = static_cast<AnimPose&>(*track->GetSegment(0));
    pose.GetSettings().distributeType = AnimPoseSettings::kHorizontalLine;
    pose.GetSettings().distributeSize = 200.0;
    pose.GetSettings().distributeParam1 = 1.0;
    pose.GetVis().visType = AnimVis::kFadeOn;
    RebuildAll(*track);
    for (double frame : {0.0, 10.0, 30.0}) {
        SCOPED_TRACE(frame);
        track->EvaluateAtFrame(frame, false, false, false, false);
        // One line 200 wide: the first letter's left edge at -100, the last one's right
        // edge at +100, pivots evenly spaced (8 wide letters: -96, -48, 0, 48, 96).
        for (int i = 0; i < 5; ++i) {
            auto* letter = static_cast<ObjectP*>(letters[size_t(i)]);
            // Five letters 8 wide on a line of 200 leave 200 - 8 = 192 between the outer pivots,
            // and 192 / 4 = 48 for each step.
            EXPECT_NEAR(letter->GetLocalTransform().GetTranslate().x, -96.0 + 48.0 * i, 1e-9) << names[i];
            EXPECT_EQ(letter->GetParent(), text);
            // The fade runs over the pose's frames 0 to 30, so opacity is 0 at frame 0, a third at
            // frame 10 and 1 at frame 30.
            EXPECT_NEAR(letter->Opacity(), frame / 30.0, 1e-12);
        }
    }
}

// Random bytes in and around a track block: reading never crashes and the scene stays whole.
TEST(AnimTrackText, FuzzedTrackBlocks) {
    SceneX source;
    ObjectP* text = MakeTextNull(source, "T");
    ObjectP* a = MakeCube(source, "A", -10.0);
    MakeTrackWithPose(source, text, {a}, 0, 30);
    const std::string valid = SceneText(source);
    const size_t trackStart = valid.find("begin AnimTrack");
    // Both loops below count from this offset; without a track block the first would run no round
    // and the second would pick meaningless positions.
    ASSERT_NE(trackStart, std::string::npos);

    // Every prefix of the track block (truncated files).
    for (size_t cut = trackStart; cut < valid.size(); cut += 97) {
        SceneX scene;
        ReadText(scene, valid.substr(0, cut));
        // Writing the scene again walks through whatever the cut text left half read.
        SceneText(scene);
    }
    // Flipped and replaced bytes in the track block.
    RandomUnit(1234);
    for (int round = 0; round < 120; ++round) {
        std::string text = valid;
        const int edits = 1 + int(RandomUnit(0) * 8);
        for (int e = 0; e < edits; ++e) {
            // The -1 keeps the position on the last byte at most, even if the random value reaches
            // 1.
            const size_t at = trackStart + size_t(RandomUnit(0) * float(text.size() - trackStart - 1));
            const char choices[] = {'\0', ' ', '"', '9', '-', 'x', '\n', char(0xff), 'e'};
            // A factor just under 9 keeps the index within the nine choices, again even for a
            // random value of 1.
            text[at] = choices[size_t(RandomUnit(0) * 8.999f)];
        }
        SceneX scene;
        ReadText(scene, text);
        // The damage may have removed the track or added others, so the loop takes whatever count
        // the read left.
        for (int32_t i = 0; i < scene.AnimTrackCount(); ++i) {
            AnimTrack* track = scene.GetAnimTrack(i);
            RebuildAll(*track);
            track->EvaluateAtFrame(15.0, false, true, false, false);
        }
    }
}
