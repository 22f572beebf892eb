// The 3D panel's views in the Set-Up Window on the stand-in host: the panel's tool shelf
// drives every view, keys typed in a view reach the shelf, Space held in a view tells the
// timeline, and Esc empties the selection.

#include "SetupWindowFixture.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/SceneViewController.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowInput.h"

namespace {

void PumpAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

TEST_F(SetupWindowSession, The3DPanelsViewsFollowItsShelfAndTheirKeys) {
    int32_t shelfModeAfterO = -1, shelfToolAfterD = -1;
    ControllerMode viewMode = ControllerMode::Camera;
    ControllerTool viewTool = ControllerTool::Track;
    uint32_t spaceHeld = 0, spaceAfterRelease = 0;
    int32_t selectedBefore = -1, selectedAfterEsc = -1;
    bool haveTimeline = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(panel, nullptr);
        GetApp()->GetFrameManager()->ShowPanel(1);
        DravSceneView* view = panel->View(1);
        ASSERT_NE(view, nullptr);
        SetKeyboardFocusTo(view);
        SimulateKeyStroke('O');
        PumpAll();
        shelfModeAfterO = panel->ToolShelf()->GetMode();
        SimulateKeyStroke('D');
        PumpAll();
        shelfToolAfterD = panel->ToolShelf()->GetTool();
        // Every view's controller follows the shelf, not only the one typed in.
        viewMode = panel->View(2)->GetController().GetMode();
        viewTool = panel->View(2)->GetController().GetTool();

        // Space down and up without a drag leaves the timeline's space tick set.
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        haveTimeline = timeline != nullptr;
        if (timeline != nullptr) {
            SetKeyboardFocusTo(view);
            SimulateKey(VK_SPACE, true);
            PumpAll();
            spaceHeld = timeline->GetSpaceHeld();
            SimulateKey(VK_SPACE, false);
            PumpAll();
            spaceAfterRelease = timeline->GetSpaceHeld();
        }

        Scene().ClearSelection(false);
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i) Scene().AddToSelection(Scene().GetObject(i), false, false, false);
        selectedBefore = Scene().SelectionCount();
        SetKeyboardFocusTo(view);
        SimulateKeyStroke(VK_ESCAPE);
        PumpAll();
        selectedAfterEsc = Scene().SelectionCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(shelfModeAfterO, 1);
    EXPECT_EQ(shelfToolAfterD, 8);
    EXPECT_EQ(viewMode, ControllerMode::Object);
    EXPECT_EQ(viewTool, ControllerTool::Dolly);
    ASSERT_TRUE(haveTimeline);
    EXPECT_NE(spaceHeld, 0u);
    EXPECT_NE(spaceAfterRelease, 0u) << "no drag in between: the tick stays";
    EXPECT_GT(selectedBefore, 0);
    EXPECT_EQ(selectedAfterEsc, 0);
}

}  // namespace
