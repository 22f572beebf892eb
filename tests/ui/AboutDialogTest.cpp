// The About box through the Set-Up Window's Help menu.
#include "SetupWindowFixture.h"

#include "ui/dialogs/DravAboutDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST_F(SetupWindowSession, HelpMenuAboutShowsTheModuleVersionAndTheFrameGoesOn) {
    std::string version;
    bool frameStillOpen = false;
    QueueAboutDialogScript([&](DravAboutDialog& dialog) {
        version = dialog.VersionText();
        dialog.PostNotify(DravAboutDialog::kOkId, 0, qvEvent::kCommand);
    });
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        frame.PostNotify(6000, 6003, qvEvent::kOther);  // Help > About
        frameStillOpen = GetApp()->GetFrameManager()->GetFrameWindow() == &frame;
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(version, "Version 6.1.0") << "the version projects write";
    EXPECT_TRUE(frameStillOpen) << "closing the box does not end the Set-Up Window";
    ClearAboutDialogScripts();
}

}  // namespace
