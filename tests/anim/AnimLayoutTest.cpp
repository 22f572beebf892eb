// Pose layouts: distribution shapes, shuffles, the common steps and animation groups.

#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"

#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include "platform/UIServices.h"

#include "AnimTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace animtest;
using S = AnimPoseSettings;

namespace {

// A ready-made scene for one layout: a text null, a row of cubes and a track whose first segment
// is a pose over frames 0 to 10. The raw pointers refer to objects in the scene member, so they
// are valid only as long as the Layout itself.
struct Layout {
    SceneX scene;
    ObjectP* text = nullptr;
    std::vector<ObjectP*> items;
    AnimTrack* track = nullptr;

    /// n cubes of edge `size`, 30 apart on x, under a text null, laid out by the settings.
    Layout(int n, double size, const std::function<void(S&)>& configure) {
        text = MakeTextNull(scene, "T");
        std::vector<SceneMember*> members;
        for (int i = 0; i < n; ++i) {
            const std::string name = "c" + std::to_string(i);
            // Centres the row on x = 0: three cubes stand at -30, 0 and 30, two at -15 and 15.
            items.push_back(MakeCube(scene, name.c_str(), 30.0 * i - 15.0 * (n - 1), size));
            members.push_back(items.back());
        }
        track = MakeTrackWithPose(scene, text, members, 0, 10);
        S& settings = Pose().GetSettings();
        // Set before configure runs, so shapes that use this parameter start with 360 unless a
        // test chooses its own value.
        settings.distributeParam2b = 360.0;
        configure(settings);
        // Settings take effect only through a rebuild, so configure has to run before it.
        RebuildAll(*track);
    }
    AnimPose& Pose() { return static_cast<AnimPose&>(*track->GetSegment(0)); }
    // Adds translation and origin, so a check holds whichever of the two carries the position.
    Point3 At(int i) {
        NodeTransform& t = items[size_t(i)]->GetLocalTransform();
        return t.GetTranslate() + t.GetOrigin();
    }
    Point3 Rotation(int i) { return items[size_t(i)]->GetLocalTransform().GetRotate(); }
};

void ExpectPoint(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

TEST(AnimDistribution, LinesAndRings) {
    {
        SCOPED_TRACE("horizontal line");
        Layout l(3, 20.0, [](S& s) {
            s.distributeType = S::kHorizontalLine;
            s.distributeSize = 200.0;
            s.distributeParam1 = 1.0;
        });
        // The line spans 200 from outer face to outer face. Cubes of edge 20 therefore have their
        // outer centres at -90 and 90, and the third sits halfway between.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(l.At(i).x, -90.0 + 90.0 * i, 1e-9);
    }
    {
        SCOPED_TRACE("two columns");
        Layout l(4, 10.0, [](S& s) {
            s.distributeType = S::kVerticalLine;
            s.distributeSize = 100.0;
            s.distributeParam1 = 2.0;
            s.distributeParam2 = 100.0;
        });
        // Two lines set 100 apart lie at x = -50 and 50; the first element goes to the left one
        // and the last to the right one.
        EXPECT_NEAR(l.At(0).x, -50.0, 1e-9);
        EXPECT_NEAR(l.At(3).x, 50.0, 1e-9);
    }
    {
        SCOPED_TRACE("circle z");
        Layout l(4, 10.0, [](S& s) {
            s.distributeType = S::kCircleZ;
            s.distributeSize = 400.0;
            s.distributeParam1 = 0.0;
            s.distributeParam2 = 0.0;
            s.distributeParam2b = 360.0;
        });
        // The standing box of a 10 cube runs from 0 to 10 with its reference at 5: radius 205.
        EXPECT_NEAR(l.At(0).x, 0.0, 1e-9);
        EXPECT_NEAR(l.At(0).y, 205.0, 1e-9);
        EXPECT_NEAR(l.Rotation(0).z, 0.0, 1e-9);
        // The later elements are placed less exactly than the first, hence the wider tolerance of
        // 0.5 on the radius.
        for (int i = 1; i < 4; ++i) EXPECT_NEAR(std::hypot(l.At(i).x, l.At(i).y), 205.0, 0.5) << i;
        EXPECT_GT(l.At(1).x, 0.0);  // clockwise from the top
        // A quarter turn clockwise about z is -90, which is reported as 270.
        EXPECT_NEAR(l.Rotation(1).z, 270.0, 2.0);
    }
    {
        SCOPED_TRACE("square z");
        Layout l(1, 10.0, [](S& s) {
            s.distributeType = S::kSquareZ;
            s.distributeSize = 100.0;
            s.distributeParam1 = 0.0;
        });
        // A single element sits at the middle of the top side: half the size, 50, plus half the
        // cube's edge, 5.
        ExpectPoint(l.At(0), Point3{0.0, 55.0, 0.0}, 1e-9);
    }
}

TEST(AnimDistribution, FilledShapes) {
    {
        SCOPED_TRACE("seven in a filled square");
        Layout l(7, 4.0, [](S& s) {
            s.distributeType = S::kFilledSquareZ;
            s.distributeSize = 100.0;
            s.distributeParam1 = 0.0;
        });
        // Seven elements fill two rows, three on top and four below. Each row spans the full width
        // from -50 to 50, so the steps are 50 in the upper row and 33.3 in the lower.
        const Point3 expected[] = {{-50, 50, 0},  {0, 50, 0},        {50, 50, 0},       {-50, -50, 0},
                                   {-50.0 / 3 * 1, -50, 0}, {50.0 / 3, -50, 0}, {50, -50, 0}};
        ExpectPoint(l.At(3), expected[3], 1e-9);
        ExpectPoint(l.At(4), Point3{-50.0 / 3.0, -50, 0}, 1e-9);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            if (i != 4) ExpectPoint(l.At(i), expected[i], 1e-9);
        }
    }
    {
        SCOPED_TRACE("three on a filled circle");
        Layout l(3, 4.0, [](S& s) {
            s.distributeType = S::kFilledCircleZ;
            s.distributeSize = 100.0;
            s.distributeParam1 = 0.0;
        });
        // The three elements lie on a diagonal through the centre. The outer two are 50 from it,
        // the circle's radius, and 50 / sqrt(2) is 35.355 on each axis.
        ExpectPoint(l.At(0), Point3{-35.355, -35.355, 0}, 1e-2);
        ExpectPoint(l.At(1), Point3{0, 0, 0}, 1e-6);
        ExpectPoint(l.At(2), Point3{35.355, 35.355, 0}, 1e-2);
    }
    {
        SCOPED_TRACE("one on a filled square");
        Layout l(1, 4.0, [](S& s) {
            s.distributeType = S::kFilledSquareY;
            s.distributeSize = 100.0;
        });
        // With nothing to spread, a single element goes to the centre rather than to a corner.
        ExpectPoint(l.At(0), Point3{}, 1e-12);
    }
}

// Shapes and element counts that divided by zero: no column for narrow filled shapes, a
// size of 0, fewer than one line, rings of elements without extent.
TEST(AnimDistribution, DegenerateCasesStayFinite) {
    // One setting to be laid out with several element counts. A cube edge of 0 gives elements
    // without extent.
    struct Case {
        const char* label;
        int32_t type;
        double size;
        double param1;
        double cube;
    };
    const Case kCases[] = {
        {"narrow filled square", S::kFilledSquareZ, 100.0, -500.0, 4.0},
        {"narrow filled circle", S::kFilledCircleX, 100.0, -500.0, 4.0},
        {"wide filled circle", S::kFilledCircleY, 100.0, 500.0, 4.0},
        {"filled square of size 0", S::kFilledSquareZ, 0.0, 0.0, 4.0},
        {"filled circle of size 0", S::kFilledCircleZ, 0.0, 50.0, 4.0},
        {"no lines", S::kHorizontalLine, 100.0, 0.0, 4.0},
        {"negative lines", S::kDepthLine, 100.0, -3.0, 4.0},
        {"ring of flat elements", S::kCircleX, 100.0, 0.0, 0.0},
        {"square of flat elements", S::kSquareY, 100.0, 0.0, 0.0},
        {"ring of size 0", S::kCircleZ, 0.0, 0.0, 4.0},
        {"cylinder", S::kCylinder, 60.0, 0.0, 4.0},
        {"push out", S::kPushOut, 100.0, 20.0, 4.0},
        {"wall", S::kSpreadOnWall, 50.0, 10.0, 4.0},
    };
    for (const Case& c : kCases) {
        // Counts from 1 to 8 cover a lone element, where gaps between neighbours do not exist, as
        // well as rows that are only partly filled.
        for (int n : {1, 2, 3, 5, 8}) {
            SCOPED_TRACE(testing::Message() << c.label << " n=" << n);
            Layout l(n, c.cube, [&c](S& s) {
                s.distributeType = c.type;
                s.distributeSize = c.size;
                s.distributeParam1 = c.param1;
                s.distributeParam2 = 10.0;
            });
            // Only finiteness is checked, since these settings have no obvious correct position. A
            // division by zero would show up as an infinity or a NaN.
            for (int i = 0; i < n; ++i) EXPECT_TRUE(Finite(l.At(i))) << i;
        }
    }
}

TEST(AnimDistribution, GroundCylinderAndSpheres) {
    {
        SCOPED_TRACE("ground");
        Layout l(3, 4.0, [](S& s) {
            s.distributeType = S::kSpreadOnGround;
            s.distributeSize = 0.0;
            s.distributeParam2 = 0.0;
        });
        for (int i = 0; i < 3; ++i) {
            // Each element is turned by -90 about x to lie flat.
            ExpectPoint(l.Rotation(i), Point3{-90, 0, 0}, 1e-9);
            BoundingBox box;
            l.items[size_t(i)]->BoundsAtQuality(box, DAGNode::kModePreview);
            // The lowest point of the bounds is at y = 0, so the element rests on the ground
            // instead of being centred in it.
            EXPECT_NEAR(box.minY, 0.0, 1e-9);
        }
    }
    for (int32_t type : {int32_t(S::kCylinder), int32_t(S::kSphereVolume), int32_t(S::kSphereShell)}) {
        SCOPED_TRACE(type);
        Layout l(3, 4.0, [type](S& s) {
            s.distributeType = type;
            s.distributeSize = 0.0;
        });
        // With a size of 0 these shapes leave the elements where they started, at -30, 0 and 30.
        for (int i = 0; i < 3; ++i) ExpectPoint(l.At(i), Point3{30.0 * i - 30.0, 0, 0}, 1e-9);
    }
    {
        SCOPED_TRACE("push out");
        Layout l(2, 4.0, [](S& s) {
            s.distributeType = S::kPushOut;
            s.distributeSize = 100.0;
            s.distributeParam1 = 0.0;
        });
        // The two cubes start at -15 and 15, so the push doubles their distance from the centre
        // while keeping each on its own side.
        EXPECT_NEAR(l.At(0).x, -30.0, 1e-9);
        EXPECT_NEAR(l.At(1).x, 30.0, 1e-9);
    }
}

// Checks a shuffle limited to groups of two for many seeds, then an unrestricted one. The sign of
// x tells which half of the line an element has landed in.
TEST(AnimLayout, ShuffleStaysInsideItsGroups) {
    for (int32_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        Layout l(4, 10.0, [seed](S& s) {
            s.shuffleType = 2;
            s.shuffleSeed = seed;
            s.distributeType = S::kHorizontalLine;
            s.distributeSize = 400.0;
            s.distributeParam1 = 1.0;
        });
        // Slots from the left: elements 0 and 1 share the first two, 2 and 3 the last two.
        EXPECT_LT(l.At(0).x, 0.0);
        EXPECT_LT(l.At(1).x, 0.0);
        EXPECT_GT(l.At(2).x, 0.0);
        EXPECT_GT(l.At(3).x, 0.0);
    }
    // A shuffle type of -1 mixes the whole list. A single seed may well leave element 0 on the
    // left, so the test asks only that some of the 25 move it to the right; a shuffle that did
    // nothing would fail.
    int moved = 0;
    for (int32_t seed = 1; seed <= 25; ++seed) {
        Layout l(4, 10.0, [seed](S& s) {
            s.shuffleType = -1;
            s.shuffleSeed = seed;
            s.distributeType = S::kHorizontalLine;
            s.distributeSize = 400.0;
            s.distributeParam1 = 1.0;
        });
        if (l.At(0).x > 0.0) ++moved;
    }
    EXPECT_GT(moved, 0);
}

// The first layout has no camera, so its centring step has no effect. The second scene has one and
// shows the step at work.
TEST(AnimLayout, CommonStepsAndStartAtCentre) {
    Layout l(2, 4.0, [](S& s) {
        s.moveToCenter = true;
        s.moveDistance = 50.0;
        s.moveDirectionVector = Point3{0, 0, -1};
        s.globalScale = Point3{0, 100, 100};
    });
    // Without a camera the centre step does nothing; the move goes 50 along -z; a zero
    // scale component scales by 0.001.
    EXPECT_NEAR(l.At(0).x, -15.0 * 0.001, 1e-9);
    EXPECT_NEAR(l.At(0).z, -50.0, 1e-9);
    EXPECT_NEAR(l.items[0]->GetLocalTransform().GetScale().x, 0.001, 1e-12);

    SceneX scene;
    new CameraX(scene, "camera");
    ObjectP* text = MakeTextNull(scene, "T");
    ObjectP* a = MakeCube(scene, "A", 20.0);
    ObjectP* b = MakeCube(scene, "B", 40.0);
    AnimTrack* track = MakeTrackWithPose(scene, text, {a, b}, 0, 5);
    static_cast<AnimPose&>(*track->GetSegment(0)).GetSettings().moveToCenter = true;
    RebuildAll(*track);
    // The cubes stand at 20 and 40 with their middle at 30. Centring shifts both by -30, so the
    // gap of 20 between them is kept.
    EXPECT_NEAR(a->GetLocalTransform().GetTranslate().x, -10.0, 1e-9);
    EXPECT_NEAR(b->GetLocalTransform().GetTranslate().x, 10.0, 1e-9);
}

// Follows groups through their life within one pose: created, robbed of a member, switched in
// type, and finally dissolved. The steps build on each other, so their order matters.
TEST(AnimGroups, CreateMoveAndDissolve) {
    HeadlessUIServices services;
    // The services object lives on the stack and is installed globally, so the pointer is reset to
    // null at the end, before the object is destroyed.
    SetUIServices(&services);
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    std::vector<SceneMember*> members;
    for (int i = 0; i < 4; ++i) members.push_back(MakeCube(scene, ("c" + std::to_string(i)).c_str(), 10.0 * i));
    AnimTrack* track = MakeTrackWithPose(scene, text, members, 0, 10);
    AnimTrackSegment& pose = *track->GetSegment(0);

    AnimGroup* first = pose.CreateAnimGroup(scene, "G1", {members[1], members[2]}, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(scene.FindGroup("G1"), nullptr);
    int32_t at = -1;
    ASSERT_NE(AnimTrackSegment::FindElementByGroupNode(pose.GetElementCaches(), scene.FindGroup("G1"), &at), nullptr);
    EXPECT_EQ(at, 2);  // before c1's element (the text null is element 0)

    // Grouping c2 again moves it out of G1.
    pose.CreateAnimGroup(scene, "G2", {members[2], members[3]}, false);
    // A member belongs to one group at a time: joining G2 takes c2 out of G1, which keeps c1
    // alone.
    EXPECT_FALSE(first->HasMember(members[2]));
    EXPECT_EQ(first->MemberCount(), 1);

    // One group node as the only entry changes its group's type and beeps.
    const int beeps = services.BeepCount();
    pose.CreateAnimGroup(scene, "G1", {scene.FindGroup("G1")}, false);
    // G1 was created hard, so the call flips it to soft. The false passed as the last argument
    // would not by itself tell setting from flipping.
    EXPECT_FALSE(first->hard);
    EXPECT_EQ(services.BeepCount(), beeps + 1);

    // Nothing that can be grouped: the new node goes again.
    EXPECT_EQ(pose.CreateAnimGroup(scene, "G3", {scene.GetRoot()}, false), nullptr);
    EXPECT_EQ(scene.FindGroup("G3"), nullptr);

    // A group emptied in every segment is dissolved, its node deleted.
    first->RemoveMembers(first->GetMembers());
    std::vector<AnimTrackSegment*> list = track->SegmentList();
    // G1 has just lost its last member, while G2 still holds c2 and c3, so only the node of G1 may
    // disappear.
    pose.DeleteEmptyGroups(list, 0);
    EXPECT_EQ(scene.FindGroup("G1"), nullptr);
    EXPECT_NE(scene.FindGroup("G2"), nullptr);
    SetUIServices(nullptr);
}

// Builds a pose, a transition and a second pose with the same elements, groups two cubes in the
// first and checks that propagation repeats the group in the other two.
TEST(AnimGroups, AGroupIsCarriedIntoTheSegmentsAfterItsOwn) {
    HeadlessUIServices services;
    SetUIServices(&services);
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    std::vector<SceneMember*> members;
    for (int i = 0; i < 3; ++i) members.push_back(MakeCube(scene, ("c" + std::to_string(i)).c_str(), 10.0 * i));
    AnimTrack* track = MakeTrackWithPose(scene, text, members, 0, 9);
    std::vector<SceneMember*> all{text};
    all.insert(all.end(), members.begin(), members.end());
    // InsertSegment answers the index of the new segment, so 1 and 2 confirm the order that the
    // loop below relies on.
    ASSERT_EQ(track->InsertSegment(all, {}, AnimTrack::kTransitionSegment, 10, 19), 1);
    ASSERT_EQ(track->InsertSegment(all, {}, AnimTrack::kPoseSegment, 20, 29), 2);
    ASSERT_NE(track->GetSegment(0)->CreateAnimGroup(scene, "G1", {members[0], members[1]}, true), nullptr);
    const SceneMember* node = scene.FindGroup("G1");
    ASSERT_NE(node, nullptr);

    // The result says whether anything changed: true on the first pass, false on the second, when
    // the later segments already carry the group.
    EXPECT_TRUE(track->PropagateGroups(0));
    for (int32_t i = 1; i < track->SegmentCount(); ++i) {
        SCOPED_TRACE(i);
        // The group is looked up by its node, because each segment has a group of its own for the
        // same node.
        AnimGroup* group = track->GetSegment(i)->FindGroupByNode(node, nullptr);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->MemberCount(), 2);
        EXPECT_EQ(group->hard, !track->GetSegment(i)->IsTransition()) << "hard in a pose, soft in a transition";
    }
    EXPECT_FALSE(track->PropagateGroups(0)) << "segments already in line stay as they are";
    EXPECT_FALSE(track->PropagateGroups(track->SegmentCount() - 1)) << "nothing follows the last segment";
    SetUIServices(nullptr);
}

// A group whose members' elements all lie at index 1000 or beyond still gets its element
// right before its first member's (a fixed cap of 1000 used to put it elsewhere).
TEST(AnimGroups, GroupElementGoesBeforeItsFirstMemberInLongLists) {
    SceneX scene;
    ObjectP* text = MakeTextNull(scene, "T");
    std::vector<SceneMember*> members;
    for (int i = 0; i < 1002; ++i) members.push_back(CreateNullPrimitive(scene, ("n" + std::to_string(i)).c_str(), 0));
    AnimTrack* track = MakeTrackWithPose(scene, text, members, 0, 2);
    AnimTrackSegment& pose = *track->GetSegment(0);
    // The members are n1000 and n1001. The text null is element 0 and moves everything up by one,
    // so n1000 was at 1001, the place the group's element takes over.
    ASSERT_NE(pose.CreateAnimGroup(scene, "G", {members[1000], members[1001]}, true), nullptr);
    int32_t at = -1;
    AnimTrackSegment::FindElementByGroupNode(pose.GetElementCaches(), scene.FindGroup("G"), &at);
    EXPECT_EQ(at, 1001);
}

// Compares two identical layouts at the same frame, one with a path action and one without. The
// difference between them is the effect of the action alone.
TEST(AnimPoseAction, PathActionsMoveTheElementsWithinThePose) {
    struct Case {
        int32_t type;
        double amount;
        double frame;
        Point3 offset;    ///< added to the element's position
        Point3 rotation;  ///< added to its rotation
    };
    // The pose runs over frames 0..10 (11 frames) at 30 frames per second: the title rolls
    // and crawls move `amount` per second, so over the whole pose 11/30 of it.
    const Case kCases[] = {
        {AnimPathAction::kPoseTitleRollUp, 30.0, 10.0, {0, 11, 0}, {}},
        {AnimPathAction::kPoseTitleRollUp, 30.0, 5.0, {0, 5.5, 0}, {}},
        {AnimPathAction::kPoseTitleRollDown, 30.0, 10.0, {0, -11, 0}, {}},
        {AnimPathAction::kPoseTitleCrawlLeft, 30.0, 10.0, {-11, 0, 0}, {}},
        {AnimPathAction::kPoseTitleCrawlRight, 30.0, 0.0, {}, {}},
        {AnimPathAction::kPoseSpin, 90.0, 5.0, {}, {0, 45, 0}},
        {AnimPathAction::kPoseTwirl, 90.0, 10.0, {}, {0, 0, 90}},
        {AnimPathAction::kPoseNone, 90.0, 10.0, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << AnimPathAction::ActionTypeWord(c.type) << " at " << c.frame);
        // Subtracting a still layout takes out the starting positions and anything else the
        // evaluation does, so the expected offsets can be written as plain numbers.
        Layout still(2, 10.0, [](S&) {});
        Layout moving(2, 10.0, [](S&) {});
        // The rolls and crawls depend on the frame rate, so it is set explicitly to match the
        // expected values: 30 per second over 11 frames is 30 * 11 / 30 = 11, and half of that at
        // frame 5.
        if (auto* globals = static_cast<AnimGlobals*>(moving.scene.GetAnimGlobals()); globals != nullptr)
            globals->SetFramesPerSecond(30.0f);
        AnimPathAction action;
        action.actionType = c.type;
        action.amount[0] = c.amount;
        moving.Pose().SetPathAction(action);
        still.track->EvaluateAtFrame(c.frame, false, false, false, false);
        moving.track->EvaluateAtFrame(c.frame, false, false, false, false);
        for (int i = 0; i < 2; ++i) {
            ExpectPoint(moving.At(i) - still.At(i), c.offset, 1e-6);
            // Spin and twirl spread their amount over the pose instead of counting per second: 90
            // gives 45 at frame 5 and the full 90 at frame 10. Spin turns about y, twirl about z.
            ExpectPoint(moving.Rotation(i) - still.Rotation(i), c.rotation, 1e-6);
        }
    }
}

TEST(AnimLayout, SeedsAtTheEndsOfTheirRangeLayOutWithoutOverflow) {
    // A stored file may hold any 32-bit seed; the layout adds to them.
    for (int32_t seed : {INT32_MAX, INT32_MIN, -1}) {
        SCOPED_TRACE(seed);
        // The shuffle, the random offset and the distribution all receive the same extreme seed,
        // so every one of them has to cope with INT32_MAX and INT32_MIN.
        Layout layout(4, 10.0, [seed](S& s) {
            s.shuffleType = -1;
            s.shuffleSeed = seed;
            s.randomizeDistance = 5.0;
            s.randomizeSeed = seed;
            s.distributeType = S::kFilledSquareZ;
            s.distributeSeed = seed;
        });
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(layout.At(i).x));
    }
}
