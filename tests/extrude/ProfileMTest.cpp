/*
 * Checks ProfileM, which shows one of several child profiles depending on the current frame.
 * ChildIndexForFrame turns the global frame, the start frame, the hold count and the play order
 * into a slot, with -1 for none; the outline, bounds, flattenings and ports then come from the
 * child in that slot. Children are kept by name and looked up in the profile's scene, so tests
 * create them there and call BindPorts before reading ports. The frame count and current frame are
 * globals shared by all profiles, so the fixture resets them around each test.
 */
#include "extrude/ProfileM.h"

#include "extrude/ProfileI.h"

#include "scene/SceneX.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using tolbtest::TextStream;
using tolbtest::WriteText;

// Counts failed commands and reads on after them. The guard keeps a reader that consumes nothing
// from looping for ever.
int ReadIntoScene(SceneX& scene, const std::string& text) {
    TextStream stream(text);
    stream.PushObject(&scene);
    int failures = 0;
    for (int guard = 0; guard < 100000 && stream.HasInput() && stream.StackDepth() > 0; ++guard) {
        const int result = stream.ProcessNextCommand();
        if (result == kCommandFailed) ++failures;
        if (result == kCommandEndOfInput) break;
    }
    return failures;
}

class ProfileMTest : public testing::Test {
protected:
    void SetUp() override { ResetGlobals(); }
    void TearDown() override { ResetGlobals(); }
    // Run before and after each test, because SetTotalFrames and a "totalFrames" line in scene
    // text change globals that would otherwise leak into the next test.
    static void ResetGlobals() {
        ProfileTotalFrames = 30;
        ProfileCurrentFrame = 0;
    }

    /// A switched profile over n square children "C0", "C1" ... of sides 2, 4, 6 ...
    ProfileM* MakeSequence(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            auto* child = new ProfileI(scene, ("C" + std::to_string(i)).c_str());
            // Shape 4 is centred on the origin, so child i reaches from -(i + 1) to i + 1. A maxX
            // of 2 therefore identifies "C1".
            child->SetShape(4, 2.0 * (i + 1), 2.0 * (i + 1));
        }
        auto* switched = new ProfileM(scene, "Seq");
        for (int32_t i = 0; i < n; ++i) switched->AddChildByName(("C" + std::to_string(i)).c_str());
        // Binding comes last, when all the children exist and are listed; it points the ports at
        // the child of the current frame.
        switched->BindPorts();
        return switched;
    }

    // Sets the global frame directly, so no ports are rebound, and leaves it at the last frame
    // asked for.
    std::vector<int32_t> IndicesForFrames(ProfileM& profile, int32_t frames) {
        std::vector<int32_t> indices;
        for (int32_t f = 0; f < frames; ++f) {
            ProfileCurrentFrame = f;
            indices.push_back(profile.ChildIndexForFrame());
        }
        return indices;
    }

    SceneX scene;
};

}  // namespace

TEST_F(ProfileMTest, ChildIndexFollowsThePlayOrder) {
    struct Case {
        const char* name;
        int32_t children;
        int32_t option;
        int32_t changeCounter;
        int32_t startFrame;
        int32_t showBeforeStart;
        std::vector<int32_t> expected;  ///< frames 0, 1, 2 ...
    };
    // With hold 2 the loop moves on every second frame: frame 5 is step 2 and shows child 2, frame
    // 6 is step 3 and wraps to child 0. Ping pong over three children repeats after four steps, 0
    // 1 2 1, because the end children are not shown twice. With start frame 3 the first child
    // stands for frames 0 to 2 and again for frame 3, where playing begins; reverse orders wait on
    // the last child instead.
    const Case cases[] = {
        {"loop, hold 2", 3, ProfileM::kLoop, 2, 0, 1, {0, 0, 1, 1, 2, 2, 0, 0}},
        {"play once", 3, ProfileM::kPlayOnce, 1, 0, 1, {0, 1, 2, -1, -1}},
        {"play then hold", 3, ProfileM::kPlayThenHold, 1, 0, 1, {0, 1, 2, 2, 2}},
        {"reverse play once", 3, ProfileM::kReversePlayOnce, 1, 0, 1, {2, 1, 0, -1}},
        {"reverse play then hold", 3, ProfileM::kReversePlayThenHold, 1, 0, 1, {2, 1, 0, 0, 0}},
        {"reverse loop", 3, ProfileM::kReverseLoop, 1, 0, 1, {2, 1, 0, 2, 1}},
        {"ping pong", 3, ProfileM::kPingPong, 1, 0, 1, {0, 1, 2, 1, 0, 1, 2, 1}},
        {"ping pong, hold 2", 2, ProfileM::kPingPong, 2, 0, 1, {0, 0, 1, 1, 0, 0}},
        {"before the start", 3, ProfileM::kLoop, 1, 3, 1, {0, 0, 0, 0, 1, 2}},
        {"before the start, reverse", 3, ProfileM::kReverseLoop, 1, 3, 1, {2, 2, 2, 2, 1}},
        {"before the start, hidden", 3, ProfileM::kLoop, 1, 3, 0, {-1, -1, -1, 0, 1}},
        {"unknown option", 3, 9, 1, 0, 1, {-1, -1}},
        // The cases below have no defined index: each answers a child or none, never
        // divides by zero.
        {"no children", 0, ProfileM::kLoop, 1, 0, 1, {-1, -1, -1}},
        {"no children, ping pong", 0, ProfileM::kPingPong, 1, 0, 1, {-1, -1}},
        {"no children, play once", 0, ProfileM::kPlayOnce, 1, 0, 1, {-1, -1}},
        {"hold 0 counts as 1", 3, ProfileM::kLoop, 0, 0, 1, {0, 1, 2, 0}},
        {"negative hold counts as 1", 3, ProfileM::kPlayOnce, -4, 0, 1, {0, 1, 2, -1}},
        {"ping pong over one child", 1, ProfileM::kPingPong, 1, 0, 1, {0, 0, 0, 0}},
        {"one child loop", 1, ProfileM::kLoop, 3, 0, 1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX local;
        auto* profile = new ProfileM(local, "M");
        // No profile "x" exists in this scene. The index depends on the number of slots alone, so
        // names without a target are enough here.
        for (int32_t i = 0; i < c.children; ++i) profile->AddChildByName("x");
        profile->SetCycleOption(c.option);
        profile->SetChangeCounter(c.changeCounter);
        ASSERT_EQ(profile->SetStartFrame(c.startFrame), 0);
        profile->SetShowBeforeStart(c.showBeforeStart);
        EXPECT_EQ(IndicesForFrames(*profile, int32_t(c.expected.size())), c.expected);
    }
}

// Every block of n × hold frames shows each child for `hold` frames in a row, in an order
// fixed by the seed; the order covers the frame count and is never read past its end.
TEST_F(ProfileMTest, RandomOrderIsABlockwisePermutation) {
    struct Case {
        int32_t children;
        int32_t hold;
        int32_t totalFrames;
    };
    // A block is children × hold frames. Three children held for 2 give blocks of 6, five of which
    // fill 30 frames exactly; four children held for 1 leave frames 28 and 29 in a partial block.
    // The last case checks that hold 0 is treated as 1.
    const Case cases[] = {{3, 2, 30}, {4, 1, 30}, {3, 1, 7}, {2, 3, 12}, {3, 0, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.children) + " children, hold " + std::to_string(c.hold));
        ProfileTotalFrames = c.totalFrames;
        SceneX local;
        auto* profile = new ProfileM(local, "R");
        for (int32_t i = 0; i < c.children; ++i) profile->AddChildByName("x");
        profile->SetCycleOption(ProfileM::kRandomize);
        profile->SetChangeCounter(c.hold);
        profile->SetRandomSeed(7);
        // The current frame may equal the frame count: one past the order's last frame
        // when the count is a whole number of blocks.
        const std::vector<int32_t> order = IndicesForFrames(*profile, c.totalFrames + 1);
        const int32_t hold = std::max(c.hold, 1);
        const int32_t block = c.children * hold;
        // Covers whole blocks only, since a partial one need not show each child. The frames after
        // the last whole block are still range-checked by the loop further down.
        for (int32_t start = 0; start + block <= c.totalFrames; start += block) {
            std::set<int32_t> seen;
            for (int32_t k = 0; k < c.children; ++k) {
                const int32_t child = order[size_t(start + k * hold)];
                ASSERT_GE(child, 0);
                ASSERT_LT(child, c.children);
                // The insert reports false for a child already seen. As many distinct children as
                // there are slots means that the block is a permutation.
                EXPECT_TRUE(seen.insert(child).second) << "child " << child << " twice in one block";
                for (int32_t r = 1; r < hold; ++r) EXPECT_EQ(order[size_t(start + k * hold + r)], child);
            }
        }
        for (int32_t index : order) {
            EXPECT_GE(index, 0);
            EXPECT_LT(index, c.children);
        }
        EXPECT_GE(profile->RandomOrder().Count(), c.totalFrames);

        auto* twin = new ProfileM(local, "Twin");
        for (int32_t i = 0; i < c.children; ++i) twin->AddChildByName("x");
        twin->SetCycleOption(ProfileM::kRandomize);
        twin->SetChangeCounter(c.hold);
        twin->SetRandomSeed(7);
        // The same seed and settings must give another profile the same order. The last entry of
        // order is left out, as it belongs to the extra frame that the twin was not asked for.
        EXPECT_EQ(IndicesForFrames(*twin, c.totalFrames), std::vector<int32_t>(order.begin(), order.end() - 1));
    }
}

// The ports show the current child's values: the bounds of squares of sides 2, 4, 6.
TEST_F(ProfileMTest, PortsForwardToTheCurrentChild) {
    ProfileM* sequence = MakeSequence(3);
    sequence->SetCycleOption(ProfileM::kLoop);
    for (int32_t frame : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(frame);
        // Sets the frame and also rebinds the profiles of the scene, so the ports follow without a
        // call to BindPorts. Frames 3 and 4 wrap to children 0 and 1.
        SetCurrentFrameClamped(frame, &scene);
        const double half = double(frame % 3 + 1);
        // The static cast is not checked at run time, so the type must be the one this port
        // delivers.
        auto* box = static_cast<PolygonBox*>(sequence->FindNamedPort("PreviewBounds")->Get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->minX, -half);
        EXPECT_EQ(box->maxY, half);
        PolygonBox direct;
        sequence->Bounds2D(direct);
        EXPECT_EQ(direct.maxX, half);
        ProfileGeometry* flat = sequence->FlattenedForMode(1);
        ASSERT_NE(flat, nullptr);
        // Compares addresses: the switched profile hands on the child's own geometry and makes no
        // copy of it.
        EXPECT_EQ(flat, sequence->ChildAt(frame % 3)->FlattenedForMode(1));
        EXPECT_EQ(sequence->Outline(), sequence->ChildAt(frame % 3)->Outline());
    }
}

TEST_F(ProfileMTest, WithoutAChildNothingIsShown) {
    auto* empty = new ProfileM(scene, "Empty");
    PolygonBox box;
    empty->Bounds2D(box);
    // Without a child the box is all zeros, unlike a ProfileI without outlines, which answers an
    // inverted box.
    EXPECT_EQ(box.minX, 0);
    EXPECT_EQ(box.maxX, 0);
    EXPECT_EQ(box.minY, 0);
    EXPECT_EQ(box.maxY, 0);
    EXPECT_EQ(empty->Outline(), nullptr);
    EXPECT_EQ(empty->FlattenedForMode(0), nullptr);
    EXPECT_EQ(empty->FlattenedByTolerance(true, false, false, 1, 30), nullptr);
    EXPECT_EQ(empty->FindNamedPort("Profile")->Get(), nullptr);
    EXPECT_EQ(empty->CurrentFileName(), nullptr);

    // A child that is deleted leaves the ports without a target, not with a stale one.
    ProfileM* sequence = MakeSequence(1);
    ASSERT_NE(sequence->FindNamedPort("RenderBounds")->Get(), nullptr);
    // The ports must lose their target as soon as the child goes. They are read once before any
    // rebinding and once after it, when the name finds nothing.
    scene.DeleteMember(scene.FindProfile("C0"));
    EXPECT_EQ(sequence->FindNamedPort("RenderBounds")->Get(), nullptr);
    sequence->BindPorts();
    EXPECT_EQ(sequence->FindNamedPort("RenderBounds")->Get(), nullptr);
}

// A child that leads back to the profile answers nothing instead of recursing.
TEST_F(ProfileMTest, CyclesOfSwitchedProfilesAnswerNothing) {
    auto* a = new ProfileM(scene, "A");
    auto* b = new ProfileM(scene, "B");
    // Two kinds of cycle are set up: A leads to B and back to A, and slot 1 of A names A directly.
    // Frame 0 tests the first, frame 1 the second.
    a->AddChildByName("B");
    b->AddChildByName("A");
    a->AddChildByName("A");
    a->BindPorts();
    b->BindPorts();
    EXPECT_EQ(a->Outline(), nullptr);
    EXPECT_EQ(a->FindNamedPort("Profile")->Get(), nullptr);
    PolygonBox box;
    // No value is checked; the call just has to return and not recurse without end.
    a->Bounds2D(box);
    ProfileCurrentFrame = 1;  // child 1 of A is A itself
    EXPECT_EQ(a->ChildAt(1), nullptr);
    EXPECT_EQ(a->Outline(), nullptr);
}

TEST_F(ProfileMTest, FrameGlobals) {
    ProfileCurrentFrame = 12;
    // Lowering the count pulls the current frame down with it, from 12 to 5. The current frame may
    // equal the count, so 5 is allowed.
    SetTotalFrames(5);
    EXPECT_EQ(ProfileCurrentFrame, 5);
    EXPECT_EQ(ProfileTotalFrames, 5);

    ProfileM* sequence = MakeSequence(2);
    SetCurrentFrameClamped(9, &scene);
    EXPECT_EQ(ProfileCurrentFrame, 5);
    SetCurrentFrameClamped(1, &scene);
    EXPECT_EQ(ProfileCurrentFrame, 1);
    OutputPort* bounds = sequence->FindNamedPort("PreviewBounds");
    EXPECT_EQ(static_cast<PolygonBox*>(bounds->Get())->maxX, 2);  // child 1: side 4
    // The frame moves without a rebind: the ports still show child 1 ...
    ProfileCurrentFrame = 0;
    EXPECT_EQ(static_cast<PolygonBox*>(bounds->Get())->maxX, 2);
    // ... until a frame below 0, which changes no frame but rebinds.
    SetCurrentFrameClamped(-1, &scene);
    EXPECT_EQ(ProfileCurrentFrame, 0);
    EXPECT_EQ(static_cast<PolygonBox*>(bounds->Get())->maxX, 1);

    // A start frame must be from 0 to the count less 1. With 5 frames that makes 4 the largest
    // accepted value, while 5 and -1 are refused with -1.
    EXPECT_EQ(sequence->SetStartFrame(5), -1);
    EXPECT_EQ(sequence->SetStartFrame(-1), -1);
    EXPECT_EQ(sequence->SetStartFrame(4), 0);
    EXPECT_EQ(sequence->StartFrame(), 4);
}

TEST_F(ProfileMTest, SceneTextRoundTripsByteIdentical) {
    ProfileM* sequence = MakeSequence(3);
    sequence->SetCycleOption(ProfileM::kPingPong);
    sequence->SetChangeCounter(2);
    sequence->SetRandomSeed(42);
    sequence->SetShowBeforeStart(0);
    ASSERT_EQ(sequence->SetStartFrame(4), 0);
    // The name has no profile behind it, so it is written as an empty string. The slot itself
    // stays, which keeps the number of slots and with it the timing of the sequence.
    sequence->AddChildByName("missing");
    const std::string text = WriteText(*sequence);
    EXPECT_EQ(text,
              "begin ProfileM\n"
              " name \"Seq\"\n"
              " startFrame 4\n"
              " totalFrames 30\n"
              " changeCounter 2\n"
              " cycleOption \"PING_PONG\"\n"
              " randomSeed 42\n"
              " showBeforeStart 0\n"
              " profileName \"C0\"\n"
              " profileName \"C1\"\n"
              " profileName \"C2\"\n"
              " profileName \"\"\n"
              "end ProfileM\n");

    SceneX other;
    std::string all;
    // Members 0 to 2 are the squares, which were created before the sequence. Putting their text
    // first means the children exist by the time the profileName lines are read.
    for (int32_t i = 0; i < 3; ++i) all += WriteText(*scene.GetProfile(i));
    all += text;
    EXPECT_EQ(ReadIntoScene(other, all), 0);
    auto* read = dynamic_cast<ProfileM*>(other.FindProfile("Seq"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Children().Count(), 4);
    EXPECT_EQ(WriteText(*read), text);
}

TEST_F(ProfileMTest, ReadingOddValues) {
    struct Case {
        const char* name;
        const char* lines;
        int failures;
        int32_t startFrame;
        int32_t totalFrames;
        int32_t changeCounter;
        int32_t cycleOption;
    };
    // Reading is more lenient than the setter: start frame 40 is kept although only 30 frames
    // exist, while the largest integer becomes 0. Hold 0 is stored as it is. An unknown option
    // word is no failure and leaves 3, the value that "LOOP" also gives; a value that is not a
    // number fails and leaves the default hold of 1.
    const Case cases[] = {
        {"start beyond the count", "startFrame 40\n totalFrames 30\n", 0, 40, 30, 1, 3},
        {"hold 0", "changeCounter 0\n cycleOption \"LOOP\"\n", 0, 0, 30, 0, 3},
        {"unknown option", "cycleOption \"SIDEWAYS\"\n", 0, 0, 30, 1, 3},
        {"largest start", "startFrame 2147483647\n", 0, 0, 30, 1, 3},
        {"not a number", "changeCounter lots\n", 1, 0, 30, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, since a "totalFrames" line writes to the global.
        ProfileTotalFrames = 30;
        ProfileCurrentFrame = 3;
        SceneX local;
        new ProfileI(local, "K");
        const std::string text = std::string("begin ProfileM\n name \"M\"\n profileName \"K\"\n ") + c.lines +
                                 "end ProfileM\n";
        EXPECT_EQ(ReadIntoScene(local, text), c.failures);
        auto* read = dynamic_cast<ProfileM*>(local.FindProfile("M"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->StartFrame(), c.startFrame);
        EXPECT_EQ(ProfileTotalFrames, c.totalFrames);
        EXPECT_EQ(read->ChangeCounter(), c.changeCounter);
        EXPECT_EQ(read->CycleOption(), c.cycleOption);
        const int32_t index = read->ChildIndexForFrame();
        // There is one child, so 0 and -1 are the possible answers. The range check makes sure
        // that odd values cannot lead to an index past the child list.
        EXPECT_GE(index, -1);
        EXPECT_LE(index, 0);
    }
}

// Copies into another scene bring their children along as copies; references stay by
// name within one scene.
TEST_F(ProfileMTest, CopiesCarryTheirChildren) {
    ProfileM* sequence = MakeSequence(2);
    sequence->SetCycleOption(ProfileM::kReverseLoop);
    sequence->AddChildByName("gone");

    SceneX other;
    auto* clone = new ProfileM(other, *sequence, kCopyKeepName);
    ASSERT_EQ(clone->Children().Count(), 3);
    EXPECT_EQ(clone->CycleOption(), ProfileM::kReverseLoop);
    for (int32_t i = 0; i < 2; ++i) {
        auto* child = dynamic_cast<ProfileI*>(clone->ChildAt(i));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetScene(), &other);
        EXPECT_TRUE(child->Outline()->Equals(*sequence->ChildAt(i)->Outline()));
    }
    // The third name has no profile to copy. Its slot is kept under a default name, so the clone
    // still has three slots.
    EXPECT_STREQ(clone->Children()[2].Name(), "defaultProfileI");

    auto* named = new ProfileM(scene, "Named", *sequence);
    // Within one scene the copy's names find the same profiles, so both sequences share their
    // children and an edit to a child shows in both.
    EXPECT_EQ(named->ChildAt(0), sequence->ChildAt(0));

    // A named copy into another scene names the children in its own scene, so it
    // outlives the source scene.
    {
        // The source scene is on the heap so that it can be destroyed while the copy is still in
        // use.
        auto source = std::make_unique<SceneX>();
        auto* local = new ProfileM(*source, "Local");
        local->AddChildByName("C1");
        SceneX target;
        auto* copy = new ProfileM(target, "Copy", *local);
        source.reset();
        // Created after the copy and after the source scene is gone. The lookup below can succeed
        // only if the name is resolved in the target scene and at the time of asking.
        new ProfileI(target, "C1");
        ASSERT_NE(copy->ChildAt(0), nullptr);
        EXPECT_STREQ(copy->ChildAt(0)->GetName(), "C1");
    }

    auto* assigned = new ProfileM(other, "Assigned");
    assigned->AssignFrom(*sequence);
    EXPECT_EQ(assigned->ChildAt(0), clone->ChildAt(0));  // the same-named ProfileI took the contents
    EXPECT_EQ(assigned->CycleOption(), ProfileM::kReverseLoop);
}

// A reader of the switched profile sees an edit of the shown child even when another
// reader pulled the child's port first.
TEST_F(ProfileMTest, ReadersSeeTheShownChildsEdits) {
    ProfileM* sequence = MakeSequence(1);
    auto* viewer = new ProfileI(scene, "Viewer");
    auto* bounds = static_cast<Profile::BoundsPort*>(viewer->FindNamedPort("RenderBounds"));
    // Feeds the viewer's bounds from the sequence's flattened port, so a value passes from the
    // child through the sequence to the viewer.
    bounds->flattenedInput.Resolve(*sequence, "PreviewFlattenedProfile");
    ASSERT_NE(bounds->Get(), nullptr);
    EXPECT_EQ(static_cast<PolygonBox*>(bounds->Get())->maxX, 1);

    auto* child = scene.FindProfile<ProfileI>("C0");
    child->SetShape(4, 10, 10);
    // This pull brings the child up to date before the viewer asks. If the change were noted in
    // one flag that the first reader clears, the viewer would go on showing 1 where half of the
    // new side, 5, is due.
    ASSERT_NE(child->FlattenedForMode(0), nullptr);  // another reader recomputes the child
    ASSERT_NE(bounds->Get(), nullptr);
    EXPECT_EQ(static_cast<PolygonBox*>(bounds->Get())->maxX, 5);
}
