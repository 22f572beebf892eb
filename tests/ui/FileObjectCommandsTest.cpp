// File and Object menu commands that open the picture save and the image imports.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "managers/DravFrameManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "materials/MaterialX.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Dialogs.h"

#include "support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

namespace {

TEST_F(SetupWindowSession, SavePictureAndImageImportsFromTheMenus) {
    std::vector<std::string> dialogTitles, buttons;
    bool saidNoRenderWindow = false;
    for (int i = 0; i < 2; ++i)
        QueueDialogScript([&](HWND dialog) {
            char title[256] = {};
            GetWindowTextA(dialog, title, sizeof title);
            dialogTitles.push_back(title);
            char button[64] = {};
            GetWindowTextA(GetDlgItem(dialog, IDOK), button, sizeof button);
            buttons.push_back(button);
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
    // The folder chooser asks for a folder under its own title, with an "Import" button.
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"Import Image Object", "Import Image Object"}));
    EXPECT_EQ(buttons, (std::vector<std::string>{"Open", "Import"}));
}

// Yes to the template question gives each picture a copy of the Material Editor's material
// (its transparency shows it); No gives a new material without transparency.
TEST_F(SetupWindowSession, ImportedPicturesCopyTheMaterialEditorsMaterialOnYes) {
    tolbtest::TempDir folder;
    FIBITMAP* bitmap = FreeImage_Allocate(40, 20, 24);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, folder.File("picture.png").c_str()));
    FreeImage_Unload(bitmap);
    // The folder chooser opens on the current folder; its "Import" takes that folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    struct Case {
        int answer;
        double transparency;
    };
    const Case cases[] = {{1, 40.0}, {2, 0.0}};
    std::vector<double> seen;
    for (size_t i = 0; i < std::size(cases); ++i)
        QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDOK); });
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->CurrentStyle(), nullptr);
        MaterialX* shown = editor->CurrentStyle()->GetMaterial();
        ASSERT_NE(shown, nullptr);
        shown->SetTransparencyAmount(40.0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            DefaultHeadlessUIServices().QueueAlertAnswer(cases[i].answer);
            frame.PostNotify(3000, 3007, qvEvent::kOther);  // Import Folder of Images...
            const std::string name = "ImageMaterial." + std::to_string(i + 1);
            auto* made = dynamic_cast<MaterialX*>(Scene().FindMember(name.c_str()));
            seen.push_back(made != nullptr ? made->GetTransparencyAmount(true) : -1.0);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    std::filesystem::current_path(previous);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].transparency) << cases[i].answer;
}

}  // namespace
