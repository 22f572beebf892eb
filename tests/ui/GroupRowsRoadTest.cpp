// Rows of the Object List dragged with the mouse in the Set-Up Window: dropped on another
// row's name they hang under its object; dropped on a row's buttons or indent they go onto a
// new object track of their own. A group made so, selected, shows a box around each of the
// objects it carries in the views.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "MainCameraView.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/SceneViewController.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "render/ViewRenderState.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

/// Presses on the row's name and drags it over the target, releasing at x (its pixels).
void DragRow(DravLayer& row, DravLayer& target, int targetX) {
    setupinput::DragBetween(setupinput::ScreenPoint(row, row.NameAreaLeft() + 30, 10),
                            setupinput::ScreenPoint(target, targetX, 10));
}

/// Two cubes made on the text's track, "CubeA" and then "CubeB", and the Object List with
/// their rows.
struct TwoCubes {
    Object* left = nullptr;
    Object* right = nullptr;
    DravObjectListPanel* list = nullptr;
};

TwoCubes MakeTwoCubes() {
    TwoCubes made;
    DravObjectManager& objects = *GetApp()->GetObjectManager();
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    objects.CreatePrimitive(&Scene(), true, 4, false, false, nullptr, nullptr, &made.left, "CubeA");
    objects.CreatePrimitive(&Scene(), true, 4, false, false, nullptr, nullptr, &made.right, "CubeB");
    frames.ShowPanel(2);
    frames.ShowPanel(15);
    made.list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
    if (made.list != nullptr) made.list->RebuildLayerList();
    PumpAll();
    return made;
}

int32_t TimelineRows() {
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
    return timeline != nullptr ? timeline->GetMultiTrackControl()->RowCount() : -1;
}

TEST_F(PrivateSettingsSession, ARowDroppedOnAnotherRowsButtonsOrIndentGoesOntoANewObjectTrack) {
    struct Case {
        const char* name;
        bool leftOfName;  // else on the name
        int trackChange;  // tracks after the drop less tracks before
        bool intoA;       // CubeB hangs under CubeA afterwards
    };
    const Case cases[] = {
        // Into the row's name: CubeB becomes CubeA's child on their track.
        {"on the name", false, 0, true},
        // On the indent or on a button: CubeB leaves the track for a new one of its own.
        {"on the indent", true, +1, false},
        {"on the lock button", true, +1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t tracksBefore = -1, tracksAfter = -1, rowsAfter = -2;
        bool sameTrack = false, intoA = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            const TwoCubes cubes = MakeTwoCubes();
            ASSERT_NE(cubes.left, nullptr);
            ASSERT_NE(cubes.right, nullptr);
            ASSERT_NE(cubes.list, nullptr);
            DravTrackManager& tracks = *GetApp()->GetTrackManager();
            DravLayerList& rows = *cubes.list->LayerList();
            DravLayer* right = rows.FindRowOfMember(cubes.right);
            DravLayer* left = rows.FindRowOfMember(cubes.left);
            ASSERT_NE(right, nullptr);
            ASSERT_NE(left, nullptr);
            ASSERT_GT(left->NameAreaLeft(), 45) << "the row has buttons and an indent";
            ASSERT_EQ(tracks.FindTrackOfObject(cubes.right), tracks.FindTrackOfObject(cubes.left));
            tracksBefore = tracks.TrackCount();
            Scene().ClearSelection(true);
            rows.DeselectAllRows();
            right->SetSelected(true, true);
            // The indent lies just left of the name, after the visibility and lock buttons.
            const int x = std::string(c.name) == "on the lock button" ? 30
                          : c.leftOfName                            ? left->NameAreaLeft() - 4
                                                                    : left->NameAreaLeft() + 30;
            DragRow(*right, *left, x);
            tracksAfter = tracks.TrackCount();
            rowsAfter = TimelineRows();
            sameTrack = tracks.FindTrackOfObject(cubes.right) == tracks.FindTrackOfObject(cubes.left);
            intoA = cubes.right->GetParent() == cubes.left;
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        // The drag stepped the clock by hand; the next session's script runs on the real one.
        DefaultHeadlessUIServices().UseRealClock();
        EXPECT_EQ(tracksAfter - tracksBefore, c.trackChange);
        EXPECT_EQ(rowsAfter, tracksAfter) << "the timeline shows the tracks as they are now";
        EXPECT_EQ(sameTrack, !c.leftOfName);
        EXPECT_EQ(intoA, c.intoA);
    }
}


// Two cubes dropped into a null's row hang under it. With the null selected each cube has a
// box of its own in the child colour and the null (which has no extent) adds nothing in the
// primary colour; with one cube selected, that cube is boxed in the primary colour and its
// neighbour, not a child of it, is not boxed.
TEST_F(PrivateSettingsSession, ASelectedNullsChildrenAreBoxedInTheChildColour) {
    struct Counted {
        const char* selected;
        int primary = -1, child = -1;
    };
    std::vector<Counted> counted = {{"Pair"}, {"CubeA"}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const TwoCubes cubes = MakeTwoCubes();
        ASSERT_NE(cubes.left, nullptr);
        ASSERT_NE(cubes.right, nullptr);
        ASSERT_NE(cubes.list, nullptr);
        DravObjectManager& objects = *GetApp()->GetObjectManager();
        Object* pair = nullptr;
        ASSERT_EQ(objects.CreatePrimitive(&Scene(), true, 12, false, false, nullptr, nullptr, &pair, "Pair"), 0);
        ASSERT_NE(pair, nullptr);
        // Side by side, away from the text.
        cubes.left->GetLocalTransform().SetTranslate(Point3{-2000.0, -2000.0, 0.0});
        cubes.right->GetLocalTransform().SetTranslate(Point3{-1700.0, -2000.0, 0.0});
        GetApp()->GetTrackManager()->StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false);
        DravLayerList& rows = *cubes.list->LayerList();
        for (Object* cube : {cubes.left, cubes.right}) {
            cubes.list->RebuildLayerList();
            PumpAll();
            DravLayer* row = rows.FindRowOfMember(cube);
            DravLayer* target = rows.FindRowOfMember(pair);
            ASSERT_NE(row, nullptr);
            ASSERT_NE(target, nullptr);
            Scene().ClearSelection(true);
            rows.DeselectAllRows();
            row->SetSelected(true, true);
            DragRow(*row, *target, target->NameAreaLeft() + 30);
            ASSERT_EQ(cube->GetParent(), pair) << cube->GetName();
        }
        BoundingBox both = cubes.left->DrawnTreeBounds(DAGNode::kModePreview, false);
        both.Union(cubes.right->DrawnTreeBounds(DAGNode::kModePreview, false));
        ASSERT_FALSE(both.IsEmpty());
        // One view, of the main camera (the view that draws the selection), straight at the
        // cubes.
        DravSceneView* view = setupinput::ShowOneViewLookingAt(both);
        ASSERT_NE(view, nullptr);
        ViewRenderState& state = view->GetRenderState();
        for (Counted& c : counted) {
            SCOPED_TRACE(c.selected);
            // The Object List's row selects its object alone.
            cubes.list->RebuildLayerList();
            DravLayer* row = rows.FindRowOfMember(dynamic_cast<DAGNode*>(Scene().FindMember(c.selected)));
            ASSERT_NE(row, nullptr);
            Scene().ClearSelection(true);
            rows.DeselectAllRows();
            row->SetSelected(true, true);
            PumpAll();
            const std::vector<uint32_t> pixels =
                setupinput::DrawAndCapture(*view, std::string("selection-boxes-") + c.selected + ".png");
            ASSERT_FALSE(pixels.empty());
            c.primary = c.child = 0;
            for (uint32_t p : pixels) {
                c.primary += setupinput::IsNear(p, state.primarySelectedColor) ? 1 : 0;
                c.child += setupinput::IsNear(p, state.childOfSelectedColor) ? 1 : 0;
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    DefaultHeadlessUIServices().UseRealClock();
    // The view is 240 pixels wide for twice the cubes' span: a cube's box is some 30 pixels
    // square, about 120 pixels of outline.
    EXPECT_GT(counted[0].child, 2 * 90) << "both cubes boxed in the child colour";
    EXPECT_LT(counted[0].primary, 10) << "the null has no box of its own";
    EXPECT_GT(counted[1].primary, 90) << "the selected cube";
    EXPECT_EQ(counted[1].child, 0) << "a cube beside the selection is not a child of it";
}

}  // namespace
