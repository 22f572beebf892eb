// The Material Splits panel: the profile camera takes its view's proportions.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravProfilePanel.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "scene/CameraX.h"
#include "toolkit/qvEvent.h"

namespace {

// Resizes the panel and then calls the camera manager directly, reading the aspect of the one
// "profile_cam" camera after each step. The script is queued first and fills the locals by
// reference; they are compared only once DoDialog has returned.
TEST_F(SetupWindowSession, TheProfileCameraFollowsTheMaterialSplitsView) {
    // Each result starts at a value its check rejects, so a script that stops early cannot pass.
    double tallAspect = 0;
    bool tallShown = false;
    bool lowShown = true;
    double lowAspect = 0;
    double givenAspect = 0;
    double oneSided = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<DravProfilePanel*>(GetApp()->GetFrameManager()->GetPanel(12));
        ASSERT_NE(panel, nullptr) << "the frame manager builds panel 12";
        CameraX* camera = Scene().FindCamera("profile_cam");
        ASSERT_NE(camera, nullptr);
        qvEvent size;
        panel->SetFrame(qvRect(0, 0, 300, 241));
        panel->OnSize(size);
        tallShown = panel->IsViewShown();
        tallAspect = camera->GetAspect();
        // The camera still holds 1.5 here, so reading 1.0 afterwards proves that the resize reset
        // it although the view is hidden.
        panel->SetFrame(qvRect(0, 0, 300, 30));
        panel->OnSize(size);
        lowShown = panel->IsViewShown();
        lowAspect = camera->GetAspect();
        DravCameraManager& cameras = *GetApp()->GetCameraManager();
        // Width over height: 400 / 100 = 4.0, which also moves the camera off 1.0 so that the next
        // call's fallback shows.
        cameras.SetProfileCameraAspect(400, 100, false);
        givenAspect = camera->GetAspect();
        cameras.SetProfileCameraAspect(200, 0, false);
        oneSided = camera->GetAspect();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(tallShown);
    EXPECT_DOUBLE_EQ(tallAspect, 1.5) << "300 wide, 200 below the tool row";
    EXPECT_FALSE(lowShown) << "a panel no taller than the tool row shows no view";
    EXPECT_DOUBLE_EQ(lowAspect, 1.0) << "no height gives aspect 1";
    EXPECT_DOUBLE_EQ(givenAspect, 4.0);
    EXPECT_DOUBLE_EQ(oneSided, 1.0) << "one size 0 uses the 100 x 100 rectangle";
}

}  // namespace
