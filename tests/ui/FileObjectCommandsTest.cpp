// File and Object menu commands that open the picture save and the image imports.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "managers/DravFrameManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "render/ImageBuffer.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Dialogs.h"

#include "support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Sends File and Object menu commands to the Set-Up Window's frame and checks the dialogs they
// open and the scene members they make. Dialog scripts and alert answers wait in queues, so they
// have to be queued before the command that uses them. The frame script posts the commands and
// reads the result right after each one, relying on the command having been handled by then. The
// import tests also change the current folder of the process, which the folder chooser starts
// from, and put it back afterwards.
TEST_F(SetupWindowSession, SavePictureAndImageImportsFromTheMenus) {
    std::vector<std::string> dialogTitles, buttons;
    bool saidNoRenderWindow = false;
    // Two identical scripts, one for each import command below. They are used in order, so the
    // first entry of each list belongs to the image object and the second to the folder.
    for (int i = 0; i < 2; ++i)
        QueueDialogScript([&](HWND dialog) {
            char title[256] = {};
            GetWindowTextA(dialog, title, sizeof title);
            dialogTitles.push_back(title);
            char button[64] = {};
            // The text of the OK button tells the choosers apart where their titles are the same.
            GetWindowTextA(GetDlgItem(dialog, IDOK), button, sizeof button);
            buttons.push_back(button);
            // Cancelled, so nothing is imported and the test stays with how the dialogs look.
            ClickDialogButton(dialog, IDCANCEL);
        });
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // Messages pile up in the services, so the count is taken first and just the ones added by
        // the command are searched.
        const size_t before = DefaultHeadlessUIServices().Messages().size();
        frame.PostNotify(1000, 1009, qvEvent::kOther);  // save picture, with the frame active
        const auto& messages = DefaultHeadlessUIServices().Messages();
        // The match is exact and includes the leading carriage return.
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
    // The colours do not matter here; the picture just has to load.
    FIBITMAP* bitmap = FreeImage_Allocate(40, 20, 24);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, folder.File("picture.png").c_str()));
    FreeImage_Unload(bitmap);
    // The folder chooser opens on the current folder; its "Import" takes that folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    // The current folder belongs to the whole process, so the old one is kept for the end of the
    // test.
    std::filesystem::current_path(folder.Path());
    struct Case {
        int answer;
        double transparency;
    };
    // Answer 1 is Yes and copies the editor's material with its 40; answer 2 is No and gives a new
    // material with 0.
    const Case cases[] = {{1, 40.0}, {2, 0.0}};
    std::vector<double> seen;
    // Each case runs the import once, and each import opens one folder chooser.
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
        // A value other than a new material's 0, so that a copy can be told from a new one.
        shown->SetTransparencyAmount(40.0);
        for (size_t i = 0; i < std::size(cases); ++i) {
            // Queued before the command, which asks the template question while it runs.
            DefaultHeadlessUIServices().QueueAlertAnswer(cases[i].answer);
            frame.PostNotify(3000, 3007, qvEvent::kOther);  // Import Folder of Images...
            // The folder holds one picture, so each import adds one material and the numbers go
            // on: the first case looks for "ImageMaterial.1", the second for "ImageMaterial.2".
            const std::string name = "ImageMaterial." + std::to_string(i + 1);
            auto* made = dynamic_cast<MaterialX*>(Scene().FindMember(name.c_str()));
            // Neither case expects -1, so a missing material shows up as a failure instead of
            // passing as 0.
            seen.push_back(made != nullptr ? made->GetTransparencyAmount(true) : -1.0);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Windows does not delete a folder that is the current one of a process, so this has to come
    // before any clean-up of the temporary folder.
    std::filesystem::current_path(previous);
    // The script may have stopped at one of its own checks, so the size is tested before the loop
    // indexes the list.
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].transparency) << cases[i].answer;
}

// Pictures of two and sixteen palette colours are imported as pictures of their colours.
TEST_F(SetupWindowSession, ImportedPalettePicturesOfFewColoursShowTheirColours) {
    struct Case {
        const char* file;
        int bpp;
    };
    const Case cases[] = {{"two.png", 1}, {"sixteen.png", 4}};
    tolbtest::TempDir folder;
    for (const Case& c : cases) {
        FIBITMAP* bitmap = FreeImage_Allocate(40, 20, c.bpp);
        ASSERT_NE(bitmap, nullptr);
        // A palette has 2 entries at one bit and 16 at four bits; the picture uses just the first
        // two in both. RGBQUAD lists blue, green, red, so {0, 200, 255, 0} is red 255, green 200,
        // blue 0.
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        palette[0] = RGBQUAD{255, 0, 0, 0};  // blue
        palette[1] = RGBQUAD{0, 200, 255, 0};  // orange
        // The left half takes the second colour (rows are stored bottom up, every row alike).
        for (int y = 0; y < 20; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);
            for (int x = 0; x < 20; ++x) {
                // At one bit a byte holds eight pixels, the leftmost in the highest bit: x = 10
                // sets 0x20 in byte 1. At four bits it holds two, the left one in the high half: x
                // = 10 sets 0x10 in byte 5 and x = 11 sets 0x01 there. The right half is never
                // written and keeps colour 0.
                if (c.bpp == 1)
                    line[x / 8] |= BYTE(0x80 >> (x % 8));
                else
                    line[x / 2] |= BYTE(x % 2 == 0 ? 0x10 : 0x01);
            }
        }
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, folder.File(c.file).c_str()));
        FreeImage_Unload(bitmap);
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    std::vector<std::string> seen;
    // One chooser is enough, as a single import takes both pictures from the folder.
    QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDOK); });
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const size_t messages = DefaultHeadlessUIServices().Messages().size();
        DefaultHeadlessUIServices().QueueAlertAnswer(2);  // no template
        frame.PostNotify(3000, 3007, qvEvent::kOther);  // Import Folder of Images...
        // The import must not have raised a message about either picture.
        EXPECT_EQ(DefaultHeadlessUIServices().Messages().size(), messages);
        for (const char* name : {"ImageMap.1", "ImageMap.2"}) {
            auto* map = dynamic_cast<ImageMap*>(Scene().FindMember(name));
            ImageBuffer* image = map != nullptr ? map->GetImage() : nullptr;
            // Each picture adds one entry even when it is missing, so the final comparison names
            // the one that failed.
            if (image == nullptr || image->GetWidth() != 40 || image->GetHeight() != 20) {
                seen.push_back(std::string(name) + " missing");
                continue;
            }
            const auto colour = [](const FloatColor& p) {
                char text[32];
                // Adding 0.5 rounds to the nearest step. 200 of 255 is stored as about 0.784,
                // which could otherwise be cut down to 199.
                std::snprintf(text, sizeof text, "%d %d %d", int(p.red * 255 + 0.5f), int(p.green * 255 + 0.5f),
                              int(p.blue * 255 + 0.5f));
                return std::string(text);
            };
            // Column 5 lies in the left half and column 35 in the right, both well away from the
            // border at 20.
            seen.push_back(colour(image->GetPixel(5, 10)) + " | " + colour(image->GetPixel(35, 10)));
        }
        EXPECT_NE(Scene().FindMember("Image.2"), nullptr) << "two picture objects";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    std::filesystem::current_path(previous);
    // Both pictures have the same colours, so it does not matter which of them was imported as
    // "ImageMap.1".
    const std::vector<std::string> expected(2, "255 200 0 | 0 0 255");
    EXPECT_EQ(seen, expected);
}

}  // namespace
