// A warp track: its poses carry warp records, its transition blends them, and the track's
// own record follows the frame so the warp it hands to objects changes over time.

#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"

#include "effects/WarpInstance.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"
#include "mesh/PackedObjDB.h"

#include "AnimTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace animtest;

namespace {

double MaxY(const PackedObjDB& mesh) {
    // A mesh without vertices gives this start value back, which is far below any real height.
    double y = -1e30;
    for (const PackedVertex& v : mesh.vertices) y = std::max(y, double(v.py));
    return y;
}

WarpInstance Bend(double amount) {
    WarpInstance bend;
    bend.style = int32_t(WarpStyle::BendFromCenter);
    bend.axis = WarpInstance::kAxisZ;
    bend.amount = amount;
    // The extents reach 100 to either side, which covers the whole of the 200 wide bar used in the
    // tests.
    bend.extentLeft = bend.extentRight = 100;
    return bend;
}

// Pose 0..9 unbent, transition 10..29, pose 30..39 bent by 100.
AnimTrack* BendTrack(SceneX& scene, ObjectP* bar) {
    auto* track = new AnimTrack(scene, "Bend_AnimTrack", AnimTrack::kWarpTrack);
    track->SetTargetNode(bar->GetNameRef());
    track->SetAssociatedObjects({bar});
    // The track needs a record of its own for evaluation to write into; it starts unbent.
    track->SetWarpInstance(std::make_unique<WarpInstance>(Bend(0.0)));
    // These are start and length, not start and end: {10, 20} covers frames 10 to 29.
    const int32_t ranges[3][2] = {{0, 10}, {10, 20}, {30, 10}};
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<AnimTrackSegment> segment;
        // The transition gets no warp record, because its amount comes from the poses on either
        // side.
        if (i == 1) {
            auto transition = std::make_unique<AnimTransition>(scene, track);
            transition->doAutoSmooth = true;
            segment = std::move(transition);
        } else {
            segment = std::make_unique<AnimPose>(scene, track);
            segment->SetWarpInstance(Bend(i == 0 ? 0.0 : 100.0));
        }
        segment->SetFrameStart(ranges[i][0]);
        segment->SetLength(ranges[i][1]);
        segment->CreateElementCaches({bar});
        // Marks the segment so that the RebuildAll after the loop builds it. The track takes
        // ownership on the next line, and the local pointer is empty afterwards.
        segment->SetChanged(true);
        track->AppendSegment(std::move(segment));
    }
    RebuildAll(*track);
    return track;
}

// The order counts: evaluation first brings the track's record to the frame, and only then is it
// handed to the bar. Without ClearWarps the bends of earlier calls would pile up, and WarpsChanged
// comes before the mesh is fetched so that it shows the new bend.
double BentTopAt(AnimTrack& track, ObjectP& bar, double frame) {
    track.EvaluateAtFrame(frame, false, false, false, false);
    bar.ClearWarps();
    bar.AddWarp(*track.GetWarpInstance());
    bar.WarpsChanged();
    return MaxY(*bar.MeshForMode(DAGNode::kModePreview));
}

}  // namespace

TEST(AnimWarpTrack, TheTracksWarpFollowsItsSegmentsAndBendsTheObjectOverTime) {
    SceneX scene;
    ObjectP* bar = CreateCubePrimitive(scene, "Bar", 200, 20, 20);
    AnimTrack* track = BendTrack(scene, bar);

    const double flat = BentTopAt(*track, *bar, 5.0);
    EXPECT_EQ(track->GetWarpInstance()->amount, 0.0);
    const double middle = BentTopAt(*track, *bar, 20.0);
    // Read before the next BentTopAt call, which overwrites the track's record.
    const double amountMiddle = track->GetWarpInstance()->amount;
    EXPECT_GT(amountMiddle, 0.0);
    EXPECT_LT(amountMiddle, 100.0);
    const double bent = BentTopAt(*track, *bar, 35.0);
    EXPECT_EQ(track->GetWarpInstance()->amount, 100.0);

    // The bar is 20 high and centred, so unbent its top is at 10. The bent heights are only
    // compared with each other, by a margin of 1.
    EXPECT_NEAR(flat, 10.0, 1e-6);
    EXPECT_GT(middle, flat + 1.0);
    EXPECT_GT(bent, middle + 1.0);
}

TEST(AnimWarpTrack, AWarpTrackReadsBackWithItsWarps) {
    SceneX scene;
    ObjectP* bar = CreateCubePrimitive(scene, "Bar", 200, 20, 20);
    BendTrack(scene, bar);
    const std::string text = SceneText(scene);
    SceneX read;
    ASSERT_EQ(tolbtest::ReadText(read, text).failures, 0);
    ASSERT_EQ(read.AnimTrackCount(), 1);
    AnimTrack* track = read.GetAnimTrack(0);
    ASSERT_EQ(track->SegmentCount(), 3);
    // Segment 2 is the bent pose, so its amount of 100 must have come from the text and not from a
    // default of 0.
    ASSERT_NE(track->GetSegment(2)->GetWarpInstance(), nullptr);
    const WarpInstance& warp = *track->GetSegment(2)->GetWarpInstance();
    EXPECT_EQ(warp.amount, 100.0);
    EXPECT_EQ(warp.axis, WarpInstance::kAxisZ);
    // The first text was written after a rebuild, so the scene read back is rebuilt too before the
    // two texts are compared.
    RebuildAll(*track);
    EXPECT_TRUE(SceneText(read) == text);
}
