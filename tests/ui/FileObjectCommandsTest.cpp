// File and Object menu commands that open the picture save and the image imports.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST_F(SetupWindowSession, SavePictureAndImageImportsFromTheMenus) {
    std::vector<std::string> dialogTitles;
    bool saidNoRenderWindow = false;
    for (int i = 0; i < 2; ++i)
        QueueDialogScript([&](HWND dialog) {
            char title[256] = {};
            GetWindowTextA(dialog, title, sizeof title);
            dialogTitles.push_back(title);
            ClickDialogButton(dialog, IDCANCEL);
        });
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const size_t before = DefaultHeadlessUIServices().Messages().size();
        frame.PostNotify(1000, 1009, qvEvent::kOther);  // save picture, with the frame active
        const auto& messages = DefaultHeadlessUIServices().Messages();
        for (size_t m = before; m < messages.size(); ++m)
            if (messages[m].text == "\rA rendering window must be selected to save a picture.") saidNoRenderWindow = true;
        frame.PostNotify(3000, 3006, qvEvent::kOther);  // Import Image Object...
        frame.PostNotify(3000, 3007, qvEvent::kOther);  // Import Folder of Images...
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(saidNoRenderWindow);
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"Import Image Object", "Select a Folder of Images to Import"}));
}

}  // namespace
