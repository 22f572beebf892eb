// Transitions between two poses: where the elements are at a frame, launch order and time
// windows, easing, smoothing, the stored text and its copies.

#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"

#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include "foundation/RandomUnit.h"

#include "AnimTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace animtest;

namespace {

// A text null "T" holding cubes at the given (x, y), a pose over 0 .. 9, a transition over
// 10 .. 39 and a pose over 40 .. 49 in which every cube stands 100 further along x.
struct FlyScene {
    // The order of steps matters, because each pose records where the cubes stand when it is
    // inserted. The first pose is made at the given places, the cubes are then shifted by 100 for
    // the second, and at the end they are shifted back.
    explicit FlyScene(std::vector<std::pair<double, double>> places = {{0.0, 0.0}, {0.0, 20.0}}) {
        text = MakeTextNull(scene, "T");
        for (size_t i = 0; i < places.size(); ++i) {
            const std::string name = "C" + std::to_string(i);
            ObjectP* cube = MakeCube(scene, name.c_str(), places[i].first);
            // MakeCube takes only an x, so the y of each place has to be set here, before the
            // first pose is made.
            cube->GetLocalTransform().SetTranslate(Point3{places[i].first, places[i].second, 0.0});
            cubes.push_back(cube);
        }
        std::vector<SceneMember*> members(cubes.begin(), cubes.end());
        track = MakeTrackWithPose(scene, text, members, 0, 9);
        // As the pose panel sets it (reading completes an unset angle).
        static_cast<AnimPose&>(*track->GetSegment(0)).GetSettings().distributeParam2b = 360.0;
        // InsertSegment takes the whole element list, so the text null goes in front. Element 0 is
        // therefore the text and cube i is element i + 1, which is how the launch and evaluation
        // orders in the tests below number them.
        members.insert(members.begin(), text);
        // The answer is the index at which the segment was inserted. EXPECT is used because a
        // fatal ASSERT returns from the function, which a constructor does not allow.
        EXPECT_EQ(track->InsertSegment(members, {}, AnimTrack::kTransitionSegment, 10, 39), 1);
        for (ObjectP* cube : cubes) {
            const Point3 t = cube->GetLocalTransform().GetTranslate();
            cube->GetLocalTransform().SetTranslate(Point3{t.x + 100.0, t.y, t.z});
        }
        EXPECT_EQ(track->InsertSegment(members, {}, AnimTrack::kPoseSegment, 40, 49), 2);
        static_cast<AnimPose&>(*track->GetSegment(2)).GetSettings().distributeParam2b = 360.0;
        for (ObjectP* cube : cubes) {
            const Point3 t = cube->GetLocalTransform().GetTranslate();
            cube->GetLocalTransform().SetTranslate(Point3{t.x - 100.0, t.y, t.z});
        }
    }
    // The cast is unchecked and relies on segment 1 being the transition, as the constructor
    // arranges.
    AnimTransition& Transition() { return static_cast<AnimTransition&>(*track->GetSegment(1)); }
    // The tests edit parameters through references, so the transition has to be marked as changed
    // before the update takes the edits up.
    void Rebuild() {
        Transition().SetChanged(true);
        track->UpdateSegments(-1);
    }
    // Evaluates the whole track and so moves every visible cube, not just the one asked for. The
    // index counts cubes, so it is one less than the element index.
    Point3 At(double frame, size_t cube) {
        track->EvaluateAtFrame(frame, false, false, false, false);
        return WorldPivot(*cubes[cube]);
    }

    // Declared before the pointers, which refer to objects and a track made in this scene and are
    // valid only as long as it lives.
    SceneX scene;
    ObjectP* text = nullptr;
    std::vector<ObjectP*> cubes;
    AnimTrack* track = nullptr;
};

// Compares each axis by itself so a failure names the one that is off. A tolerance of 0 asks for
// exact equality, and a value that is not a number fails at any tolerance.
void ExpectPoint(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

TEST(AnimTransition, ElementsAreHalfwayWhereTheTransitionIsHalfDone) {
    FlyScene fly;
    fly.Rebuild();
    ASSERT_EQ(fly.track->SegmentCount(), 3);
    EXPECT_TRUE(fly.track->GetSegment(1)->IsTransition());
    EXPECT_FALSE(fly.Transition().IsChanged()) << "the rebuild completed";
    // t0 = (frame - 10 + 1) / 31 is 0.5 at frame 24.5; a bow of 0 keeps the way straight.
    ExpectPoint(fly.At(24.5, 0), {50.0, 0.0, 0.0}, 1e-6);
    ExpectPoint(fly.At(24.5, 1), {50.0, 20.0, 0.0}, 1e-6);
    // Frames 5 and 45 lie inside the poses, where no blending takes part, hence the tighter
    // tolerance. Frame 9 is the first pose's last frame, and t0 is 0 there, so the transition
    // takes over without a jump.
    ExpectPoint(fly.At(5.0, 1), {0.0, 20.0, 0.0}, 1e-9);
    ExpectPoint(fly.At(45.0, 1), {100.0, 20.0, 0.0}, 1e-9);
    // Before its window an element is at its start, after it at its end.
    ExpectPoint(fly.At(9.0, 0), {0.0, 0.0, 0.0}, 1e-9);
}

TEST(AnimTransition, FullOverlapLaunchesOneAfterTheOther) {
    FlyScene fly;
    // Takes the text null out of the launch, so the two cubes share the whole time between them.
    fly.track->SetElementAnimated(fly.text, -1.0, false);
    // A value of 100 means that the windows do not overlap at all: the cubes get 0 .. 0.5 and 0.5
    // .. 1. At frame 24.5 t0 is exactly 0.5, where the first cube has arrived and the second is
    // about to leave.
    fly.Transition().GetSequence().overlap = 100.0;
    fly.Rebuild();
    const AnimTransition& t = fly.Transition();
    // There is one entry for each element, the text null included, so the cubes are at 1 and 2.
    ASSERT_EQ(t.startFraction.size(), 3u);
    EXPECT_DOUBLE_EQ(t.startFraction[1], 0.0);
    EXPECT_DOUBLE_EQ(t.endFraction[1], 0.5);
    EXPECT_DOUBLE_EQ(t.startFraction[2], 0.5);
    EXPECT_DOUBLE_EQ(t.endFraction[2], 1.0);
    EXPECT_NEAR(fly.At(24.5, 0).x, 100.0, 1e-9) << "the first is through its window";
    EXPECT_NEAR(fly.At(24.5, 1).x, 0.0, 1e-9) << "the second has not started";
}

TEST(AnimTransition, LaunchTypesOrderTheCandidates) {
    // Elements: T (a text null, stepped over), C0 (y -1 .. 1), C1 (y 19 .. 21).
    struct Case {
        int32_t type;
        std::vector<int32_t> order;
    };
    // The orders hold element indexes, so 1 is C0 and 2 is C1. C1 stands 20 higher and therefore
    // leads from the top, while C0 leads from the bottom.
    const Case kCases[] = {
        {AnimSequenceParams::kBirth, {1, 2}},
        {AnimSequenceParams::kRevBirth, {2, 1}},
        {AnimSequenceParams::kTopBottom, {2, 1}},
        {AnimSequenceParams::kBottomTop, {1, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(AnimSequenceParams::LaunchTypeWord(c.type));
        // A new scene for each case keeps the launch order of one rebuild from feeding into the
        // next.
        FlyScene fly;
        fly.Transition().GetSequence().launchType = c.type;
        fly.Rebuild();
        EXPECT_EQ(fly.Transition().launchOrder, c.order);
    }
}

TEST(AnimTransition, EvaluationOrderIsAPermutationWhateverTheStoredOrder) {
    // A selection order read from a file with entries past the list, negative and twice.
    const std::vector<std::vector<int32_t>> kStored = {{7, -3, 1, 1}, {2, 2, 2}, {-1}, {1, 0, 2, 0, 1}};
    for (const auto& stored : kStored) {
        FlyScene fly;
        AnimTransition& t = fly.Transition();
        t.GetSequence().launchType = AnimSequenceParams::kSelection;
        // For a selection launch the stored order is input to the rebuild, so it has to be set
        // before Rebuild is called.
        t.launchOrder = stored;
        fly.Rebuild();
        // Sorting a copy and comparing it with 0, 1, 2 shows in one step that no element is
        // missing, doubled or out of range.
        std::vector<int32_t> sorted = t.evalOrder;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2}));
        for (int32_t entry : t.launchOrder) EXPECT_TRUE(entry >= 0 && entry < 3);
        // In this set-up both cubes have the same time window, so the halfway point does not
        // depend on the order.
        ExpectPoint(fly.At(24.5, 1), {50.0, 20.0, 0.0}, 1e-6);
    }
}

TEST(AnimTransition, HiddenTestConcernsTheElementEvaluated) {
    // Reverse birth order over C0, C1, C2 (the text null keeps its place): position 1
    // evaluates C2 and position 3 evaluates C0.
    FlyScene fly({{0.0, 0.0}, {0.0, 20.0}, {0.0, 40.0}});
    fly.Transition().GetSequence().launchType = AnimSequenceParams::kRevBirth;
    fly.Rebuild();
    // Both checks below depend on this order, so the test stops here if it differs.
    ASSERT_EQ(fly.Transition().evalOrder, (std::vector<int32_t>{0, 3, 2, 1}));
    // C0 is element 1. If visibility were looked up by position instead, position 1 would find C0
    // hidden and skip C2, while position 3 would find C2 visible and move C0, so both checks would
    // fail.
    fly.cubes[0]->SetVisible(false);
    // The way from 0 to 100 does not pass through -7, so an evaluation of C0 could not leave it
    // there.
    fly.cubes[0]->GetLocalTransform().SetTranslate(Point3{-7.0, 0.0, 0.0});
    EXPECT_NEAR(fly.At(24.5, 2).x, 50.0, 1e-6) << "a visible element is evaluated";
    EXPECT_NEAR(fly.cubes[0]->GetLocalTransform().GetTranslate().x, -7.0, 1e-12) << "a hidden one keeps its place";
}

TEST(AnimTransition, CommonCentreTurnConcernsTheElementItTurns) {
    // As above, with a spin about the common centre: C2 (evaluated at position 1) turns,
    // C0 (hidden, evaluated at position 3) stays where it is.
    FlyScene fly({{0.0, 0.0}, {0.0, 20.0}, {0.0, 40.0}});
    fly.Transition().GetSequence().launchType = AnimSequenceParams::kRevBirth;
    AnimPathAction spin;
    spin.actionType = AnimPathAction::kSpin;
    // The first amount shows up in the rotation's y, which is the component checked below.
    spin.amount[0] = 90.0;
    spin.useCommonCenter = true;
    fly.Transition().GetPathAction() = spin;
    fly.Rebuild();
    ASSERT_EQ(fly.Transition().evalOrder, (std::vector<int32_t>{0, 3, 2, 1}));
    fly.cubes[0]->SetVisible(false);
    fly.cubes[0]->GetLocalTransform().SetTranslate(Point3{-7.0, 0.0, 0.0});
    // The track is evaluated directly here because the test looks at local rotation, which the
    // world pivot given by At does not show.
    fly.track->EvaluateAtFrame(24.5, false, false, false, false);
    EXPECT_GT(std::fabs(fly.cubes[2]->GetLocalTransform().GetRotate().y), 1.0) << "the visible element turns";
    EXPECT_NEAR(fly.cubes[0]->GetLocalTransform().GetTranslate().x, -7.0, 1e-12) << "a hidden one keeps its place";
    EXPECT_NEAR(fly.cubes[0]->GetLocalTransform().GetRotate().y, 0.0, 1e-12);
}

TEST(AnimTransition, LaunchSeedsAtTheEndsOfTheirRangeBuildWithoutOverflow) {
    // Signed overflow is undefined in C++, so any arithmetic on the seed has to cope with both
    // ends of the range. Four elements, the text and three cubes, must still each come up once.
    for (int32_t seed : {INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(seed);
        FlyScene fly({{0.0, 0.0}, {0.0, 20.0}, {0.0, 40.0}});
        fly.Transition().GetSequence().launchType = AnimSequenceParams::kRandom;
        fly.Transition().GetSequence().launchSeed = seed;
        fly.Rebuild();
        std::vector<int32_t> order = fly.Transition().evalOrder;
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3}));
    }
}

TEST(AnimTransition, EaseAndOverlapGuards) {
    struct Case {
        const char* name;
        double startEase, endEase, easeAmount, overlap;
        bool eased;
    };
    // An ease amount of 1 / (0.0099 x 0.99) makes 1 - |A|(S + E) zero.
    const double kSingular = 1.0 / (0.0099 * 0.0099 * 100.0);
    // kSingular is about 102.03. Scaled by 0.0099 it gives A = 1.0101, and an end ease of 100
    // gives E = 0.99; their product is 1, so the divisor vanishes and the ease has to be dropped.
    // The last two rows put the overlap outside 0 .. 100.
    const Case kCases[] = {
        {"no ease whatever the amount", 0.0, 0.0, 90.0, 0.0, false},
        {"ease in and out", 30.0, 30.0, 50.0, 0.0, true},
        {"negative amount", 30.0, 0.0, -80.0, 0.0, true},
        {"singular ease", 0.0, 100.0, kSingular, 0.0, false},
        {"negative overlap", 0.0, 0.0, 50.0, -100.0, false},
        {"overlap past 100", 0.0, 0.0, 50.0, 250.0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FlyScene fly;
        AnimSequenceParams& sequence = fly.Transition().GetSequence();
        sequence.startEase = c.startEase;
        sequence.endEase = c.endEase;
        sequence.easeAmount = c.easeAmount;
        sequence.overlap = c.overlap;
        fly.Rebuild();
        EXPECT_EQ(fly.Transition().EaseInUse(), c.eased);
        // Windows have to stay within the transition even for an overlap of -100 or 250.
        for (double f : fly.Transition().startFraction) EXPECT_TRUE(f >= 0.0 && f <= 1.0);
        for (double f : fly.Transition().endFraction) EXPECT_TRUE(f >= 0.0 && f <= 1.0);
        // Samples frames 10, 13, .. 37. No ease may carry the cube beyond its start or end, and a
        // division by zero would show up here as a value that is not finite.
        for (double frame = 10.0; frame < 40.0; frame += 3.0) {
            const Point3 p = fly.At(frame, 1);
            EXPECT_TRUE(std::isfinite(p.x) && p.x >= -1e-6 && p.x <= 100.0 + 1e-6) << frame;
        }
        // This applies to the rows without ease and with the singular ease. Rows with an overlap
        // are left out, since half the time need not mean half the way for a shifted window.
        if (!c.eased && c.overlap == 0.0) {
            EXPECT_NEAR(fly.At(24.5, 1).x, 50.0, 1e-6) << "linear progress";
        }
    }
}

TEST(AnimTransition, EaseCurveLeavesFlatAndRunsStraightInTheMiddle) {
    FlyScene fly;
    AnimSequenceParams& sequence = fly.Transition().GetSequence();
    sequence.startEase = 50.0;
    sequence.easeAmount = 0.0;
    // The curve is built directly from the sequence parameters, so this test needs no Rebuild.
    fly.Transition().BuildEaseCurve();
    const Curve2& curve = fly.Transition().GetEaseCurve();
    ASSERT_GE(curve.PointCount(), 4);
    // A start ease of 50 gives S = 0.495. The curve stays at 0 up to its point 2, at x = 0.66667 x
    // 0.495, about 0.33, and from point 3 on it lies on the line y = x.
    const double S = 50.0 * 0.0099;
    EXPECT_DOUBLE_EQ(curve.PointAt(1).y, 0.0);
    EXPECT_DOUBLE_EQ(curve.PointAt(2).y, 0.0);
    EXPECT_NEAR(curve.PointAt(2).x, (1.0 - 0.33333) * S, 1e-12);
    for (int32_t i = 3; i < curve.PointCount(); ++i) EXPECT_NEAR(curve.PointAt(i).y, curve.PointAt(i).x, 1e-12) << i;
}

TEST(AnimTransition, SmoothingWithoutNeighboursPutsHandlesOnTheChord) {
    struct Case {
        double startSmooth, endSmooth;
        double handle1, handle2;  ///< control points 1 and 2 as fractions of the chord
    };
    // A smoothing of 100 puts a handle 0.3875 along the chord from its end, so at x = 38.75 and
    // 61.25 on the way of 100. A start smoothing of 0 draws the first handle back onto the start
    // point.
    const Case kCases[] = {{100.0, 100.0, 0.3875, 1.0 - 0.3875}, {0.0, 100.0, 0.0, 1.0 - 0.3875}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.startSmooth);
        FlyScene fly;
        AnimTransition& t = fly.Transition();
        t.doAutoSmooth = true;
        t.GetSmoothing().startSmooth = c.startSmooth;
        t.GetSmoothing().endSmooth = c.endSmooth;
        fly.Rebuild();
        ASSERT_EQ(t.smoothCurves.size(), 3u);
        ASSERT_EQ(t.smoothCurves[2].size(), 4u) << "origin, translate, rotate, scale";
        // Element 2 is the second cube, which stands at y = 20, and curve 1 is its translation.
        const std::vector<Point3>& cp = t.smoothCurves[2][1].controlPoints;
        ExpectPoint(cp[0], {0.0, 20.0, 0.0}, 1e-9);
        ExpectPoint(cp[1], {100.0 * c.handle1, 20.0, 0.0}, 1e-9);
        ExpectPoint(cp[2], {100.0 * c.handle2, 20.0, 0.0}, 1e-9);
        ExpectPoint(cp[3], {100.0, 20.0, 0.0}, 1e-9);
        const Point3 mid = fly.At(24.5, 1);
        EXPECT_NEAR(mid.y, 20.0, 1e-9);
        // The halfway point is only bounded, because unequal handles shift it away from 50.
        EXPECT_GT(mid.x, 0.0);
        EXPECT_LT(mid.x, 100.0);
    }
}

TEST(AnimTransition, SmoothCurveTable) {
    SmoothCurve curve;
    // Evenly spaced control points on a line make the curve run evenly, so its x at parameter t is
    // 3t.
    curve.SetControlPoint(0, {0.0, 0.0, 0.0});
    curve.SetControlPoint(1, {1.0, 0.0, 0.0});
    curve.SetControlPoint(2, {2.0, 0.0, 0.0});
    curve.SetControlPoint(3, {3.0, 0.0, 0.0});
    // A table of size n steps by 1 / (n + 1) and leaves out the curve's start. With n = 1 the
    // first sample is at t = 0.5, so fraction 0 gives x = 1.5 and not 0; with n = 5 it is at t =
    // 1/6.
    curve.BuildTable(1);
    ASSERT_EQ(curve.arcTable.size(), 2u);
    EXPECT_DOUBLE_EQ(curve.arcTable[0], 0.5);
    EXPECT_DOUBLE_EQ(curve.arcTable[1], 1.0);
    ExpectPoint(curve.PointAtFraction(0.0), {1.5, 0.0, 0.0}, 1e-12);
    curve.BuildTable(5);
    ExpectPoint(curve.PointAtFraction(0.0), curve.PointAt(1.0 / 6.0), 1e-12);
    SmoothCurve flat;  // all four points at the origin: a zero chord
    flat.BuildTable(4);
    // A zero chord must not lead to a division by its length. The tolerance of 0 lets nothing but
    // the origin through.
    for (const Point3& p : flat.samples) ExpectPoint(p, {}, 0.0);
}

TEST(AnimTransition, StoredTextRoundTripsAndCopies) {
    FlyScene fly;
    AnimTransition& t = fly.Transition();
    t.GetSequence().launchType = AnimSequenceParams::kSelection;
    // The text is written without a Rebuild, which could replace this order. Entry 0, the text
    // null, is part of it and has to survive the round trip as well.
    t.launchOrder = {2, 0, 1};
    t.doAutoSmooth = true;
    t.GetPath().bowAmount = 40.0;
    t.GetPathAction().actionType = AnimPathAction::kSpin;
    const std::string first = SceneText(fly.scene);
    EXPECT_NE(first.find("begin AnimTransition"), std::string::npos);
    EXPECT_NE(first.find("launchType \"Selection\""), std::string::npos);

    SceneX read;
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(read, first);
    EXPECT_EQ(outcome.failures, 0) << outcome.message;
    ASSERT_EQ(read.AnimTrackCount(), 1);
    // Writing the read scene again and comparing the full text also covers the fields that are not
    // checked one by one below.
    EXPECT_EQ(SceneText(read), first);
    // The checked cast shows that the segment came back as a transition and not as a plain
    // segment.
    auto* copy = dynamic_cast<AnimTransition*>(read.GetAnimTrack(0)->GetSegment(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->launchOrder, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_TRUE(copy->doAutoSmooth);
    EXPECT_EQ(copy->GetPathAction().actionType, AnimPathAction::kSpin);
    EXPECT_EQ(copy->GetFrameStart(), 10);
    EXPECT_EQ(copy->GetFrameEnd(), 39);
}

TEST(AnimTransition, AssignFromFitsTheLaunchOrder) {
    struct Case {
        size_t elements;
        std::vector<int32_t> expected;
    };
    // The source order is 2, 0, 1. Five elements get the missing 3 and 4 added at the end, two
    // elements lose the entry 2, which is out of range for them, and three take the order as it
    // is.
    const Case kCases[] = {{5, {2, 0, 1, 3, 4}}, {2, {0, 1}}, {3, {2, 0, 1}}};
    SceneX scene;
    AnimTransition source(scene, nullptr);
    source.launchOrder = {2, 0, 1};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.elements);
        AnimTransition target(scene, nullptr);
        // The elements have to exist before AssignFrom, since the order is fitted to the target's
        // own count.
        for (size_t i = 0; i < c.elements; ++i) target.AppendElement();
        target.AssignFrom(source);
        EXPECT_EQ(target.launchOrder, c.expected);
    }
}

// A copy with its elements (undo steps, duplicated tracks) keeps the launch order as it was,
// one that leaves the track's node out included.
TEST(AnimTransition, ACopyKeepsItsElementsLaunchOrder) {
    // These leave out element 0, hold all three elements, or are empty. Unlike AssignFrom,
    // CopySegment does not complete or trim them.
    const std::vector<int32_t> kOrders[] = {{2, 1}, {1, 2, 0}, {}};
    SceneX scene;
    AnimTransition source(scene, nullptr);
    for (int i = 0; i < 3; ++i) source.AppendElement();
    for (const std::vector<int32_t>& order : kOrders) {
        SCOPED_TRACE(order.size());
        source.launchOrder = order;
        AnimTransition copy(scene, nullptr);
        // The copy starts without elements and takes the source's three along with the order.
        copy.CopySegment(source);
        EXPECT_EQ(copy.GetElementCaches().size(), 3u);
        EXPECT_EQ(copy.launchOrder, order);
    }
}

TEST(AnimTransition, VersionAndBlockReading) {
    struct Case {
        const char* text;
        int failures;
    };
    // Version 5.5 is still accepted and 5.6 is refused. An unknown nested block fails, and so does
    // an end line that names another type.
    const Case kCases[] = {
        {"animVersion 5.5\nend AnimTransition\n", 0},
        {"animVersion 5.6\nend AnimTransition\n", 1},
        {"animVersion 6.0\nend AnimTransition\n", 1},
        {"frameStart 0\nbegin AnimWidget\nend AnimTransition\n", 1},
        {"end AnimPose\n", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        SceneX scene;
        AnimTransition t(scene, nullptr);
        EXPECT_EQ(tolbtest::ReadText(t, c.text).failures, c.failures);
    }
    SceneX scene;
    AnimTransition t(scene, nullptr);
    // Each line adds one entry, so two reads of three lines give six, with repeated values kept.
    // The read also marks the transition as changed, so a later update builds it again.
    tolbtest::ReadText(t, "launchOrder 1\nlaunchOrder 0\nlaunchOrder 2\n");
    tolbtest::ReadText(t, "launchOrder 1\nlaunchOrder 0\nlaunchOrder 2\n");
    EXPECT_EQ(t.launchOrder.size(), 6u) << "reading appends";
    EXPECT_TRUE(t.IsChanged());
}

TEST(AnimTransition, NotBuiltAtTheEndsOrBesideATransition) {
    FlyScene fly;
    std::vector<AnimTrackSegment*> list = fly.track->SegmentList();
    fly.Transition().SetChanged(true);
    // In a list of its own the transition has no segment before or after it to blend between.
    // Evaluate answers -1, builds no order and leaves the changed mark set, so it can still be
    // built later.
    std::vector<AnimTrackSegment*> alone{list[1]};
    EXPECT_EQ(fly.Transition().Evaluate(alone, 0, false), -1);
    EXPECT_TRUE(fly.Transition().IsChanged());
    EXPECT_TRUE(fly.Transition().evalOrder.empty());
    fly.track->EvaluateAtFrame(20.0, false, false, false, false);  // nothing to evaluate yet: no crash
}

TEST(AnimTransitionFuzz, RandomBytesInATransitionBlock) {
    FlyScene fly;
    const std::string text = SceneText(fly.scene);
    const size_t begin = text.find("begin AnimTransition");
    const size_t end = text.find("end AnimTransition");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // A fixed seed, set before the first draw, makes each run damage the same bytes.
    RandomUnit(4242);
    for (int round = 0; round < 60; ++round) {
        std::string mutated = text;
        const int edits = 1 + int(RandomUnit(0) * 12.0f);
        for (int e = 0; e < edits; ++e) {
            // The damage stays within the transition's block, so the rest of the scene text is
            // intact. A random value of 1 would hit the first byte of the end line, which is still
            // a valid position.
            const size_t at = begin + size_t(RandomUnit(0) * float(end - begin));
            const char kBytes[] = {'-', '9', ' ', '\n', '"', 'e', '\0', '\xff', '.', '1'};
            mutated[at] = kBytes[size_t(RandomUnit(0) * 9.99f)];
        }
        SceneX scene;
        tolbtest::ReadText(scene, mutated);
        for (int32_t i = 0; i < scene.AnimTrackCount(); ++i) {
            AnimTrack* track = scene.GetAnimTrack(i);
            // Damaged values pass through the rebuild first, since evaluation works on what the
            // rebuild leaves.
            track->UpdateSegments(-1);
            // In the undamaged track these frames lie before the start, twice inside the
            // transition, on its last frame and in the second pose.
            for (double frame : {-3.0, 12.0, 24.5, 39.0, 45.0}) track->EvaluateAtFrame(frame, false, false, false, false);
        }
    }
}
