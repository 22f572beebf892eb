// The whole road without a window: "Hello" becomes 3D letters on an animation track, a
// second pose moves them, the track manager takes the scene through time, and the scene
// written and read back animates the same.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "anim/AnimTransition.h"
#include "extrude/ObjectX.h"
#include "objects/ObjectP.h"
#include "scene/Camera.h"
#include "app/DefaultScene.h"
#include "scene/Group.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"

#include "platform/UIServices.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Wires both managers to one scene. The object manager is also given the track manager, through
// which MakeTextObjects puts a new text on a track of its own; the tests count on that track being
// there.
struct Managers {
    explicit Managers(SceneX& scene) {
        objects.SetScene(&scene);
        tracks.SetScene(&scene);
        objects.SetTrackManager(&tracks);
    }
    DravObjectManager objects;
    DravTrackManager tracks;
};

// The world position of each letter's pivot, in object-list order.
std::vector<Point3> LetterPivots(SceneX& scene) {
    std::vector<Point3> out;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (!TextBlock::IsTextCharObject(object)) continue;
        Point3 p;
        // The origin is a point in the object's own space, so the world matrix is needed to bring
        // in the object's placement and that of its parents.
        TransformPoint3(p, object->GetWorldMatrix(), object->GetLocalTransform().GetOrigin());
        out.push_back(p);
    }
    return out;
}

void ExpectNear(const std::vector<Point3>& actual, const std::vector<Point3>& expected, double tolerance) {
    // The size check ends this function on a mismatch, so the loop can't index past the shorter
    // vector. It does not end the calling test, which goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[i].x, tolerance);
        EXPECT_NEAR(actual[i].y, expected[i].y, tolerance);
        EXPECT_NEAR(actual[i].z, expected[i].z, tolerance);
    }
}

TEST(TextAnimation, HelloMovesThroughItsPosesAndSurvivesARoundTrip) {
    // The headless UI services are shared between tests, so what an earlier one left there is
    // cleared before anything here can ask them.
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("hello", false);
    Managers m(*scene);
    Object* text = m.objects.MakeTextObjects("Hello", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    // No track was asked for: making the text created one, with a node object as its target and a
    // single pose segment.
    ASSERT_EQ(m.tracks.TrackCount(), 1);
    AnimTrack* track = m.tracks.GetTrack(0);
    EXPECT_STREQ(track->GetName(), "Object Track.1_AnimTrack");
    ASSERT_NE(track->GetTargetObject(), nullptr);
    EXPECT_STREQ(track->GetTargetObject()->GetName(), "Object Track.1");
    ASSERT_EQ(track->SegmentCount(), 1);
    EXPECT_EQ(track->GetSegment(0)->GetFrameStart(), 0);
    EXPECT_EQ(track->GetSegment(0)->GetFrameEnd(), 29) << "one second at 30 frames per second";

    // Brings the scene to the first pose, so the pivots read next are the rest positions that the
    // later cases compare with.
    m.tracks.GoToFrame(0, true, false, true);
    const std::vector<Point3> rest = LetterPivots(*scene);
    ASSERT_EQ(rest.size(), 5u);

    // A second pose over frames 30..59 lifts letter i by 20 (i + 1).
    ASSERT_TRUE(m.tracks.AddPose(0, 30, 30));
    // The expected positions start as a copy of the rest and get the same lift as the letters: 20
    // for the first, 40 for the second, up to 100 for the fifth.
    std::vector<Point3> lifted = rest;
    int32_t letter = 0;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(object)) continue;
        NodeTransform& local = object->GetLocalTransform();
        Point3 t = local.GetTranslate();
        t.y += 20.0 * (letter + 1);
        // The lift is added to the local translation but expected in world space, so the
        // comparison also relies on the letters' parents leaving the y axis unturned and unscaled.
        local.SetTranslate(t);
        lifted[size_t(letter)].y += 20.0 * (letter + 1);
        ++letter;
    }
    // So far the lift exists just in the letters' transforms, and going to another frame would
    // replace it. Storing writes it into the pose that starts at frame 30.
    ASSERT_TRUE(m.tracks.StorePose(0, 30));

    struct Case {
        double frame;
        const std::vector<Point3>* expected;
    };
    // A pose holds still over its whole range, so 0 and 15 give the rest and 45 and 30 the lift.
    // The order goes forward, back inside the second pose and back to the start, which shows that
    // a result doesn't depend on the frame visited before.
    const Case kCases[] = {{0.0, &rest}, {15.0, &rest}, {45.0, &lifted}, {30.0, &lifted}, {0.0, &rest}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frame);
        m.tracks.GoToFrame(c.frame, true, false, true);
        EXPECT_EQ(m.tracks.GetCurrentFrame(), c.frame);
        ExpectNear(LetterPivots(*scene), *c.expected, 1e-9);
    }

    // Written and read back, the scene animates the same.
    scene->SetWriteAll(true);
    const std::string written = tolbtest::WriteText(*scene);
    SceneX read;
    // Failures are counted by the reader; one failed piece would make the comparison of the
    // animation below meaningless, so the test stops here.
    ASSERT_EQ(tolbtest::ReadText(read, written).failures, 0);
    Managers reread(read);
    // The tracks came in with the text and not through the managers, so they are rebuilt before
    // the first frame is asked for.
    reread.tracks.RebuildTracks();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.frame);
        reread.tracks.GoToFrame(c.frame, true, false, true);
        // The scene text keeps six significant digits of coordinates of up to ~150.
        ExpectNear(LetterPivots(read), *c.expected, 1e-3);
    }
}

// The typing of the text editor: the block's editor copy gets the new characters, each
// with the index of the character it came from (-1 for a new one).
void TypeText(TextBlock& block, const std::string& text, const std::vector<int32_t>& origins) {
    // The origins must be at least as long as the text, since they are read by the same index
    // without a check. "Jello" typed over "Hello" is -1, 1, 2, 3, 4: a new J and four kept
    // letters.
    TextBlock* editor = block.EditorBlock();
    ASSERT_NE(editor, nullptr);
    // Numbers the block's characters first, so that the origins given below refer to their present
    // positions.
    block.RenumberChars();
    editor->chars.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        TextChar* c = editor->AddChar();
        c->Char = uint8_t(text[i]);
        c->AttrIndex = 0;
        c->OrigIndex = origins[i];
        c->isNew = origins[i] < 0;
    }
}

// "Hello" on its track: pose 0..29, a transition 30..59 launching the letters in reverse
// selection order, pose 60..89; the last letter also forms an animation group in the
// first pose.
struct HelloFlight {
    HelloFlight() : scene(NewDefaultScene("hello", false)), m(*scene) {
        DefaultHeadlessUIServices().Reset();
        text = m.objects.MakeTextObjects("Hello", "Liberation Serif", 72.0);
        track = m.tracks.GetTrack(0);
        // Starting the second pose at 60 leaves frames 30 to 59 free for the transition. The
        // checks here are EXPECT ones because the ASSERT macros return from the function, which a
        // constructor doesn't allow.
        EXPECT_TRUE(m.tracks.AddPose(0, 60, 30));
        // The transition gets the same members as the first pose, so an index into its element
        // list stands for the same object on both sides.
        std::vector<SceneMember*> members;
        for (const auto& element : track->GetSegment(0)->GetElementCaches())
            members.push_back(element->GetObjectMember());
        // The result is the index of the new segment: 1, between the two poses. Transition()
        // relies on this place.
        EXPECT_EQ(track->InsertSegment(members, {}, AnimTrack::kTransitionSegment, 30, 59), 1);
        AnimTransition& transition = Transition();
        // Taken before anything is removed. It covers all elements, not just the letters, and the
        // later checks expect one less.
        count = transition.GetElementCaches().size();
        transition.GetSequence().launchType = AnimSequenceParams::kSelection;
        transition.launchOrder.clear();
        // Fills the order from the last index down to 0, so six elements give 5, 4, 3, 2, 1, 0.
        // The test before the decrement keeps the unsigned counter from being used after it wraps
        // below zero.
        for (size_t i = count; i-- > 0;) transition.launchOrder.push_back(int32_t(i));
        m.tracks.RebuildTracks();
        // Walks the object list from its end and stops at the first letter found, which is the
        // last letter of the text.
        for (int32_t i = scene->ObjectCount(); i-- > 0 && lastLetter == nullptr;)
            if (TextBlock::IsTextCharObject(scene->GetObject(i))) lastLetter = scene->GetObject(i);
        // The group holds nothing but this letter, so taking the letter off the track has to reach
        // into the group too.
        group = &track->GetSegment(0)->AppendGroup("Tail");
        group->SetMembers({lastLetter});
    }
    // The cast is unchecked and holds just while segment 1 is the transition, so it must not be
    // called before the segment has been inserted.
    AnimTransition& Transition() { return static_cast<AnimTransition&>(*track->GetSegment(1)); }
    // The letter may already be deleted when this runs, as after retyping, so its pointer is
    // compared but never followed.
    void ExpectLetterGone() {
        for (int32_t s = 0; s < track->SegmentCount(); ++s) {
            SCOPED_TRACE(s);
            const AnimElementList& elements = track->GetSegment(s)->GetElementCaches();
            EXPECT_EQ(elements.size(), count - 1);
            for (const auto& element : elements) EXPECT_NE(element->GetObjectMember(), lastLetter);
        }
        // Launch entries are indices into the element list. With one element fewer the highest
        // valid one is count - 2, so an entry left over from before the removal would point past
        // the end.
        for (int32_t entry : Transition().launchOrder) EXPECT_LT(size_t(entry), count - 1) << "no stale launch place";
    }
    // Each remaining element must be evaluated exactly once. Sorting the order must therefore give
    // 0, 1, 2 and so on without a gap or a double; a stale or repeated index would break the run.
    void ExpectEvaluationOrderIsAPermutation() {
        m.tracks.RebuildTracks();
        // Frame 45 lies inside the transition's 30 to 59, so the evaluation passes through it and
        // its order is the one in use.
        m.tracks.GoToFrame(45, true, false, true);
        // Sorts a copy, so the transition keeps its real order.
        std::vector<int32_t> order = Transition().evalOrder;
        std::sort(order.begin(), order.end());
        ASSERT_EQ(order.size(), count - 1);
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], int32_t(i));
    }

    // The scene is declared before the managers because they are built from it; in destruction the
    // order turns round and the managers go first.
    std::unique_ptr<SceneX> scene;
    Managers m;
    Object* text = nullptr;
    AnimTrack* track = nullptr;
    size_t count = 0;
    SceneMember* lastLetter = nullptr;
    AnimGroup* group = nullptr;
};

TEST(TrackManager, DetachingALetterTakesItOutOfGroupsAndLaunchOrders) {
    HelloFlight flight;
    ASSERT_NE(flight.lastLetter, nullptr);
    ASSERT_EQ(flight.m.tracks.DetachObjectsFromTracks({flight.lastLetter}), 0);
    flight.ExpectLetterGone();
    EXPECT_FALSE(flight.group->HasMember(flight.lastLetter)) << "the letter leaves its animation group";
    flight.ExpectEvaluationOrderIsAPermutation();
}

TEST(TextAnimation, RetypingWithoutALetterTakesItOffTheTrack) {
    HelloFlight flight;
    ASSERT_NE(flight.text, nullptr);
    TextBlock* block = TextBlock::GetTextBlockOfObject(flight.text);
    ASSERT_NE(block, nullptr);
    // Origins 0 to 3 keep the first four letters. Index 4, the "o", is named by none of them, and
    // that is how the edit knows the letter was deleted.
    TypeText(*block, "Hell", {0, 1, 2, 3});
    // The copy holds the block as it was before the edit is applied. It belongs to the scene as a
    // member, so it is deleted from there once ApplyTextEdit no longer needs it.
    TextBlock* saved = TextBlock::TextBlockCopy(*block);
    ASSERT_EQ(flight.m.objects.ApplyTextEdit(*block, *saved, TextEditOptions{}), TextEditResult::Applied);
    flight.scene->DeleteMember(saved);
    flight.ExpectLetterGone();
    flight.ExpectEvaluationOrderIsAPermutation();
}

TEST(TrackManager, StoringAPoseKeepsItsElementsSettings) {
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("hello", false);
    Managers m(*scene);
    ASSERT_NE(m.objects.MakeTextObjects("Hello", "Liberation Serif", 72.0), nullptr);
    AnimTrack* track = m.tracks.GetTrack(0);
    ASSERT_TRUE(m.tracks.AddPose(0, 30, 30));
    AnimTrackSegment& pose = *track->GetSegment(1);
    const size_t count = pose.GetElementCaches().size();
    // Five letters and the text object make at least six elements, which also makes the indices 2
    // and 4 used below valid.
    ASSERT_GE(count, 6u);
    // These references stay usable over StorePose only if it updates the elements in place; the
    // address check further down holds it to that.
    AnimElementCache& held = *pose.GetElementCaches()[2];
    AnimElementCache& moved = *pose.GetElementCaches()[4];
    // Two settings that have nothing to do with where the object stands: the animated flag and a
    // tweak of 5 in y. Storing new positions must leave both alone.
    held.isAnimated = false;
    NodeTransform tweak("trs", "xyz");
    tweak.SetTranslate(Point3{0.0, 5.0, 0.0});
    held.SetTweakTransform(tweak);
    m.tracks.RebuildTracks();
    // Stands on the first frame of the second pose, so the shift of 10 below is added to that
    // pose's own values.
    m.tracks.GoToFrame(30, true, false, true);

    auto* letter = static_cast<DAGNode*>(moved.GetObjectMember());
    Point3 t = letter->GetLocalTransform().GetTranslate();
    letter->GetLocalTransform().SetTranslate(Point3{t.x, t.y + 10.0, t.z});
    // Read back from the transform after the change, so the final comparison uses the value that
    // was there to be stored.
    const Point3 target = letter->GetLocalTransform().GetTranslate();
    ASSERT_TRUE(m.tracks.StorePose(0, 30));

    ASSERT_EQ(pose.GetElementCaches().size(), count) << "the same elements";
    EXPECT_EQ(pose.GetElementCaches()[2].get(), &held);
    EXPECT_FALSE(held.isAnimated);
    EXPECT_NEAR(held.TweakTransform().GetTranslate().y, 5.0, 1e-9);
    // Evaluating another frame of the same pose sets the letter from the stored values, so a match
    // shows that the shift reached the pose and isn't just left over in the transform.
    m.tracks.GoToFrame(45, true, false, true);
    EXPECT_NEAR(letter->GetLocalTransform().GetTranslate().y, target.y, 1e-9);
}

TEST(TrackManager, FramesAreClampedAtBothEnds) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("frames", false);
    DravTrackManager tracks;
    tracks.SetScene(scene.get());
    struct Case {
        double asked;
        bool clamp;
        double stored;
    };
    // The scene's range ends at 300, so 500 becomes 300 with clamping on and stays 500 with it
    // off. At the other end -20 becomes 0, and 120 lies inside and is kept.
    const Case kCases[] = {{500.0, true, 300.0}, {-20.0, true, 0.0}, {500.0, false, 500.0}, {120.0, true, 120.0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asked);
        tracks.SetClampToRange(c.clamp);
        tracks.GoToFrame(c.asked, true, false, true);
        EXPECT_EQ(tracks.GetCurrentFrame(), c.stored);
    }
    tracks.SetClampToRange(true);
    tracks.GoToFrame(45.0, true, false, true);
    // -1 is not clamped to 0 like -20 above, though clamping is on: it means the frame already
    // shown, so 45 stays.
    tracks.GoToFrame(-1.0, true, false, true);
    EXPECT_EQ(tracks.GetCurrentFrame(), 45.0) << "-1 is the current frame again";
    tracks.SetFrameStart(10);
    EXPECT_EQ(tracks.GetFrameStart(), 10);
}

TEST(TrackManager, EmptyTracksGoAndTheAnswerSaysSo) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("empty", false);
    Managers m(*scene);
    ASSERT_NE(m.objects.MakeTextObjects("AB", "DejaVu Sans", 72.0), nullptr);
    // The member list is empty, which is what makes this track a candidate for removal, while the
    // first one holds the text and stays.
    m.tracks.NewTrack("Object Track.1", {}, DravTrackManager::kObjectTrack, true, false, true, false, -1, false);
    ASSERT_EQ(m.tracks.TrackCount(), 2);
    EXPECT_STREQ(m.tracks.GetTrack(1)->GetName(), "Object Track.2_AnimTrack") << "the taken name was made unique";
    // The answer tells whether a track was removed: true here, and false on the second call with
    // just the text's track left.
    EXPECT_TRUE(m.tracks.RemoveEmptyTracks(false));
    EXPECT_EQ(m.tracks.TrackCount(), 1);
    EXPECT_FALSE(m.tracks.RemoveEmptyTracks(false)) << "nothing more to remove";
}

TEST(TrackManager, TracksHangingOnEachOtherRebuildOnce) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("cycle", false);
    Managers m(*scene);
    ObjectP* a = CreateCubePrimitive(*scene, "A", 10, 10, 10);
    ObjectP* b = CreateCubePrimitive(*scene, "B", 10, 10, 10);
    m.tracks.NewTrack("Track A", {a}, DravTrackManager::kObjectTrack, true, false, true, false, -1, false);
    m.tracks.NewTrack("Track B", {b}, DravTrackManager::kObjectTrack, true, false, true, false, -1, false);
    AnimTrack* trackA = m.tracks.GetTrack(0);
    AnimTrack* trackB = m.tracks.GetTrack(1);
    Matrix4 identity;
    identity.SetIdentity();
    // Each track's pose hangs on the other track's object.
    trackA->GetSegment(0)->SetParentNode(&b->GetNameRef(), identity, false);
    trackB->GetSegment(0)->SetParentNode(&a->GetNameRef(), identity, false);
    // 0 is the answer for a rebuilt track, and a null track further down is answered with -1.
    EXPECT_EQ(m.tracks.RebuildTrack(trackA, -1), 0);
    m.tracks.RebuildTracks();
    EXPECT_EQ(m.tracks.RebuildTrack(nullptr, -1), -1);
}

TEST(TrackManager, SetModeMakesTheSeventeenSets) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("sets", false);
    // The scene's first group places set 0's node.
    auto* group = new Group(*scene, "Layout");  // the scene owns it
    // The three coordinates differ, so the check of y = 6 below can't be met by a value from
    // another axis or by the default position.
    group->GetLocalTransform().SetTranslate(Point3{5, 6, 7});
    DravTrackManager tracks;
    tracks.SetScene(scene.get());
    // The set tracks are made by the switch itself; no object manager or text is involved. They
    // run from index 0 to 16, and set 0 gets a null object as its node.
    tracks.SetSetMode(true, *scene);
    auto* setZero = dynamic_cast<ObjectP*>(tracks.GetTrack(0)->GetTargetObject());
    ASSERT_NE(setZero, nullptr);
    EXPECT_EQ(setZero->PrimitiveType(), PrimitiveType::GroupNull);
    EXPECT_EQ(setZero->GetLocalTransform().GetTranslate().y, 6.0);
    EXPECT_TRUE(tracks.IsSetMode());
    ASSERT_EQ(tracks.TrackCount(), DravTrackManager::kSetCount);
    EXPECT_STREQ(tracks.GetTrack(16)->GetName(), "Set 16_AnimTrack");
    ASSERT_NE(tracks.GetTrack(16)->GetTargetObject(), nullptr);
    EXPECT_STREQ(tracks.GetTrack(16)->GetTargetObject()->GetName(), "Set 16");
    // Switching on again while already in set mode must not add a second row of sets.
    tracks.SetSetMode(true, *scene);
    EXPECT_EQ(tracks.TrackCount(), DravTrackManager::kSetCount) << "existing sets are kept";
    EXPECT_FALSE(tracks.RemoveEmptyTracks(false)) << "nothing is removed in set mode";
}

}  // namespace

namespace {

// While the host's camera drives the scene, moving through time takes each frame's sample
// (the last one past the end) and leaves the camera in transform mode; cleared, the
// camera stays where the last sample put it.
TEST(TrackManager, HostCameraSamplesDriveTheCamera) {
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("host camera", false);
    Managers m(*scene);
    Camera* camera = scene->GetCamera<Camera>(0);
    ASSERT_NE(camera, nullptr);
    // Starts in another mode, so finding transform mode after the first frame shows that the
    // sample switched it.
    camera->SetMode(CameraMode::Orbit);
    m.tracks.SetHostCameraActive(true);
    m.tracks.SetHostFrameInfo(640, 360, 1.0);
    // Records three samples for frames 0, 1 and 2, with x at 0, 10 and 20 and a field of view of
    // 30, 31 and 32, so both values tell which sample was taken.
    for (int i = 0; i < 3; ++i) {
        Matrix4 matrix;
        matrix.SetIdentity();
        matrix.m[3][0] = 10.0 * i;
        const double fov = 30.0 + i;
        m.tracks.RecordHostCameraSample(matrix, &fov, nullptr);
    }
    struct Case {
        double frame;
        double x;
        double fov;
    };
    // A fractional frame is cut down, neither rounded nor blended: 1.7 takes sample 1 with x = 10,
    // where rounding would give 20 and blending 17. Frame 50 is past the end and takes the last
    // sample, 2.
    for (const Case& c : {Case{0, 0, 30}, Case{2, 20, 32}, Case{1.7, 10, 31}, Case{50, 20, 32}}) {
        SCOPED_TRACE(c.frame);
        m.tracks.GoToFrame(c.frame, true, false, true);
        EXPECT_EQ(camera->GetMode(), CameraMode::Transform);
        EXPECT_NEAR(camera->GetLocalTransform().GetMatrix().m[3][0], c.x, 1e-9);
        EXPECT_NEAR(camera->GetFieldOfView(), c.fov, 1e-6);
    }
    m.tracks.ClearHostCamera();
    EXPECT_FALSE(m.tracks.IsHostCameraActive());
    // Clearing drops the recorded samples as well as switching the host camera off.
    EXPECT_EQ(m.tracks.HostCameraSampleCount(), 0);
}

}  // namespace

namespace {

// The push-pop copies: the top-level objects' transforms go to another scene (the objects
// copied there when missing) and come back from it; objects below others stay.
TEST(TrackManager, ObjectStatesGoToAnotherSceneAndBack) {
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("states", false);
    Managers m(*scene);
    Object* text = m.objects.MakeTextObjects("ab", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    // Climbs from the text to the highest ancestor that is still an object. Parents of another
    // kind end the climb, and it is this top object whose transform the copies carry.
    Object* top = text;
    while (top->GetParent() != nullptr && top->GetParent()->GetKind() == kKindObject)
        top = static_cast<Object*>(top->GetParent());
    top->GetLocalTransform().SetTranslate(Point3{5, 6, 7});

    // The side scene starts empty, so the copy has to create the object there; it is then found by
    // the name it has in the first scene.
    SceneX side("HostPushPop");
    m.tracks.CopyObjectStatesToScene(&side);
    Object* copy = side.FindObject<Object>(top->GetName());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetLocalTransform().GetTranslate().x, 5.0);

    // Moves the original away after the copy was made, so getting 5, 6, 7 back proves that the
    // values came from the side scene.
    top->GetLocalTransform().SetTranslate(Point3{-1, -2, -3});
    m.tracks.CopyObjectStatesFromScene(&side);
    const Point3 back = top->GetLocalTransform().GetTranslate();
    EXPECT_EQ(back.x, 5.0);
    EXPECT_EQ(back.y, 6.0);
    EXPECT_EQ(back.z, 7.0);
    // A null scene must be accepted in both directions; these calls just have to return.
    m.tracks.CopyObjectStatesToScene(nullptr);
    m.tracks.CopyObjectStatesFromScene(nullptr);
}

}  // namespace

TEST(TextAnimation, AnEditedAnimatedTextKeepsItsAnimation) {
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("edited", false);
    Managers m(*scene);
    Object* text = m.objects.MakeTextObjects("Hello", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    // A second pose over frames 30..59 lifts letter i by 20 (i + 1) and turns it.
    ASSERT_TRUE(m.tracks.AddPose(0, 30, 30));
    // Goes to the second pose before the letters are changed, so the lift and the turn are added
    // to what that pose shows.
    m.tracks.GoToFrame(30, true, false, true);
    int32_t letter = 0;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (!TextBlock::IsTextCharObject(object)) continue;
        NodeTransform& local = object->GetLocalTransform();
        // The increment comes before the product, so the first letter is lifted by 20 and the
        // fifth by 100.
        local.SetTranslate(local.GetTranslate() + Point3{0.0, 20.0 * ++letter, 0.0});
        local.SetRotate(Point3{0.0, 0.0, 30.0});
    }
    ASSERT_TRUE(m.tracks.StorePose(0, 30));
    m.tracks.GoToFrame(0, true, false, true);
    // Both poses are measured before the edit, since applying it lays the letters out anew.
    const std::vector<Point3> rest = LetterPivots(*scene);
    m.tracks.GoToFrame(45, true, false, true);
    const std::vector<Point3> lifted = LetterPivots(*scene);

    // "Hello" becomes "Jello": the first letter is new, the others keep their objects.
    TextBlock* block = TextBlock::GetTextBlockOfObject(text);
    ASSERT_NE(block, nullptr);
    TypeText(*block, "Jello", {-1, 1, 2, 3, 4});
    // The answer has to be queued before the edit is applied, because the question comes up inside
    // ApplyTextEdit.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);  // "Preserve" the letters' orientations
    TextBlock* saved = TextBlock::TextBlockCopy(*block);
    ASSERT_EQ(m.objects.ApplyTextEdit(*block, *saved, TextEditOptions{}), TextEditResult::Applied);
    scene->DeleteMember(saved);
    // The edit changed which letters are on the track, so the tracks are rebuilt before the poses
    // are measured again.
    m.tracks.RebuildTracks();

    m.tracks.GoToFrame(0, true, false, true);
    const std::vector<Point3> restAfter = LetterPivots(*scene);
    m.tracks.GoToFrame(45, true, false, true);
    const std::vector<Point3> liftedAfter = LetterPivots(*scene);
    ASSERT_EQ(restAfter.size(), 5u);
    ASSERT_EQ(liftedAfter.size(), 5u);
    // The kept letters stand lifted in the second pose as much as before the edit, over
    // wherever the new layout puts them at rest.
    for (size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Compares the way from rest to lift and not the positions, since a J is not as wide as an
        // H and shifts the letters behind it.
        EXPECT_NEAR(liftedAfter[i].y - restAfter[i].y, lifted[i].y - rest[i].y, 0.5);
        EXPECT_NEAR(liftedAfter[i].x - restAfter[i].x, lifted[i].x - rest[i].x, 0.5);
    }
    // The new first letter joins the animation: it moves as the letter it replaced did.
    EXPECT_NEAR(liftedAfter[0].y - restAfter[0].y, lifted[0].y - rest[0].y, 0.5);
    EXPECT_NEAR(liftedAfter[0].x - restAfter[0].x, lifted[0].x - rest[0].x, 0.5);
}

TEST(TrackManager, SceneMotionCheckSaysWhatMovedSinceTheLastCheck) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("motion", false);
    Managers m(*scene);
    Object* text = m.objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    // This check also sets the state that the first step below is compared with.
    m.tracks.CheckSceneMotion();
    EXPECT_TRUE(m.tracks.SceneMoved()) << "the first check knows nothing before it";
    struct Step {
        const char* what;
        std::function<void()> change;
        bool moved;
    };
    // The steps build on each other: each is compared with the scene as the last check left it, so
    // their order matters. The text at x = 0.05 still counts as unmoved, while going on to 5 does
    // not.
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"a letter within the tolerance", [&] { text->GetLocalTransform().SetTranslate(Point3{0.05, 0, 0}); }, false},
        {"the text moved", [&] { text->GetLocalTransform().SetTranslate(Point3{5, 0, 0}); }, true},
        {"the camera turned",
         [&] {
             Camera* camera = scene->GetCamera<Camera>(0);
             camera->SetTumbleLeftRight(camera->GetTumbleLeftRight() + 10.0);
         },
         true},
        {"nothing again", [] {}, false},
        {"an object more", [&] { m.objects.MakeTextObjects("!", "Liberation Serif", 72.0); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        m.tracks.CheckSceneMotion();
        EXPECT_EQ(m.tracks.SceneMoved(), step.moved);
    }
}

namespace {

// The first letter object of a text object.
Object* FirstLetterOf(SceneX& scene, const Object* text) {
    // Looks at direct children only and returns null when the text has no letter in the scene,
    // which the callers assert against.
    for (int32_t i = 0; i < scene.ObjectCount(); ++i)
        if (Object* object = scene.GetObject(i); TextBlock::IsTextCharObject(object) && object->GetParent() == text)
            return object;
    return nullptr;
}

}  // namespace

// Rebuilding the track of a letter asks that track's objects, and only those, to bring
// their shapes up to date while simulations are on.
TEST(TrackManager, RebuildingAnObjectsTrackFlagsItsObjectsWhileSimulationsAreOn) {
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("rebuilt", false);
    Managers m(*scene);
    Object* first = m.objects.MakeTextObjects("A", "DejaVu Sans", 72.0);
    Object* second = m.objects.MakeTextObjects("B", "DejaVu Sans", 72.0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each text gets a track of its own, which is what lets the test tell the rebuilt track from
    // the other one.
    ASSERT_EQ(m.tracks.TrackCount(), 2);
    Object* a = FirstLetterOf(*scene, first);
    Object* b = FirstLetterOf(*scene, second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (bool simulationOn : {true, false}) {
        SCOPED_TRACE(simulationOn);
        m.tracks.SetSimulationOn(simulationOn);
        // Cleared at the start of each pass, or the flag set with simulations on would still be
        // there in the second pass and look like a result of it.
        a->ClearFlags(Object::kUpdateWarps);
        b->ClearFlags(Object::kUpdateWarps);
        m.tracks.RebuildTrackOfObject(a);
        EXPECT_EQ((a->UpdateFlags() & Object::kUpdateWarps) != 0, simulationOn);
        EXPECT_EQ(b->UpdateFlags() & Object::kUpdateWarps, 0u) << "the other track is left alone";
    }
}

namespace {

// Letters on a track whose text object went missing (an older scene): linking them again
// makes the text object, puts it on the letters' track under the track's node with the
// letters under it, and the letters stay where they stood, also after the scene is
// evaluated again.
TEST(TextAnimation, ATextObjectMadeForTrackedLettersJoinsTheirTrack) {
    DefaultHeadlessUIServices().Reset();
    std::unique_ptr<SceneX> scene = NewDefaultScene("relink", false);
    Managers m(*scene);
    Object* text = m.objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    AnimTrack* track = m.tracks.GetTrack(0);
    ASSERT_NE(track, nullptr);
    Object* node = track->GetTargetObject();
    ASSERT_NE(node, nullptr);
    TextBlock* block = TextBlock::GetTextBlockOfObject(text);
    ASSERT_NE(block, nullptr);
    // Copied into a string of its own while the text object still exists; the new text object is
    // later looked up by this name.
    const std::string official(block->GetOfficialName(false).View());

    // The text object goes; its letters hang under the track's node.
    std::vector<Object*> letters;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i)
        if (TextBlock::IsTextCharObject(scene->GetObject(i))) letters.push_back(scene->GetObject(i));
    ASSERT_EQ(letters.size(), 2u);
    // The letters are hung under the track's node before the text object is deleted, so that none
    // is left with a deleted parent.
    for (Object* letter : letters) letter->SetParent(node->GetNameRef());
    // Off the track first, then out of the scene, so the track keeps no element for an object that
    // is gone.
    m.tracks.DetachObjectsFromTracks({text});
    scene->DeleteMember(text);
    // Marks the block as having no text object, the state that RelinkTextBlocks is to mend.
    block->IsLinked = 0;
    m.tracks.GoToFrame(0, true, false, true);
    // Measured after the letters got their new parent and the frame was evaluated, so relinking is
    // compared with the state it really starts from.
    const std::vector<Point3> before = LetterPivots(*scene);

    m.objects.RelinkTextBlocks();
    Object* made = scene->FindObject(official.c_str());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent(), node);
    EXPECT_EQ(m.tracks.FindTrackOfObject(made), track);
    for (Object* letter : letters) EXPECT_EQ(letter->GetParent(), made);
    // Compared twice: here right after relinking, and again once the frame has been evaluated. The
    // second would fail if the letters had been put right in the scene but not in the track's
    // stored pose.
    ExpectNear(LetterPivots(*scene), before, 1e-3);
    m.tracks.GoToFrame(0, true, false, true);
    ExpectNear(LetterPivots(*scene), before, 1e-3);
}

}  // namespace
