#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureChooser.h"
#include "toolkit/controls/qvPictureSlider.h"
#include "toolkit/qvPicture.h"

#include "support/TestSupport.h"

#include "platform/gdi/PixelSurface.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"

#include <string>

namespace tolbtest {
namespace {

// Image wells over a folder with a real picture (red), a picture that is not one, and
// text; the open dialog is answered by typing a path, as a person would.
class PictureChoosers : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        PixelSurface red(8, 6);
        for (uint32_t& pixel : red.storage) pixel = 0x00FF0000u;
        ASSERT_TRUE(WriteSurfacePNG(red, File("red.png").c_str()));
        WriteWholeFile(folder.Path() / "notes.txt", "not a picture");
    }
    std::string File(const char* name) const { return (folder.Path() / name).string(); }
    // The next open dialog takes `path` (empty: cancelled); its title and prompt are kept.
    void Answer(const std::string& path) {
        QueueDialogScript([this, path](HWND dialog) {
            char text[300];
            GetWindowTextA(dialog, text, sizeof text);
            dialogTitle = text;
            if (path.empty()) {
                ClickDialogButton(dialog, IDCANCEL);
                return;
            }
            SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
            ClickDialogButton(dialog, IDOK);
        });
    }
    static std::vector<NotifyRecorder::Notice> Notices(const NotifyRecorder& window) { return window.notices; }

    TempDir folder;
    std::string dialogTitle;
};

TEST_F(PictureChoosers, PlaceholdersAndHostImagesFollowTheWidth) {
    struct Case {
        int32_t width;
        int32_t placeholder;
        int32_t hostImage;
    };
    for (const Case& c : {Case{40, 28100, 358}, Case{30, 28103, 360}}) {
        qvPictureChooser well(qvRect(10, 10, 10 + c.width, 50), top.get(), 7, true, "Image: ");
        ASSERT_NE(well.Placeholder(), nullptr);
        EXPECT_EQ(well.Placeholder()->ResourceNumber(), c.placeholder) << c.width;
        ASSERT_NE(well.ShownPicture(), nullptr);
        EXPECT_TRUE(well.ShownPicture()->HasPixels());
        EXPECT_EQ(well.GetPath(), nullptr);
        well.SetImage("|Layer 1", nullptr);
        EXPECT_STREQ(well.GetPath(), "|Layer 1");
        EXPECT_EQ(well.ShownPicture()->ResourceNumber(), c.hostImage) << c.width;
        // An empty path without a picture brings the placeholder back.
        well.SetImage("", nullptr);
        EXPECT_EQ(well.GetPath(), nullptr);
        EXPECT_EQ(well.ShownPicture()->ResourceNumber(), c.placeholder) << c.width;
    }
}

TEST_F(PictureChoosers, ClicksAskForAnImageAndTellTheParent) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    qvPictureChooser well(qvRect(10, 10, 50, 50), top.get(), 7, true, "Image: ");
    PumpAll();
    const NotifyRecorder::Notice notice{qvPictureChooser::kNoticeId, 7};
    struct Case {
        const char* what;
        std::string answer;
        const char* path;  ///< the well's path afterwards (null: none)
        size_t messages;
    };
    const std::string red = File("red.png");
    const Case cases[] = {
        {"a picture", red, red.c_str(), 0},
        {"cancelled keeps it", "", red.c_str(), 0},
        {"text is refused", File("notes.txt"), nullptr, 1},
    };
    for (const Case& c : cases) {
        const size_t before = ui.Messages().size();
        top->notices.clear();
        Answer(c.answer);
        Click(well, 10, 10);
        EXPECT_EQ(dialogTitle, "Select An Image") << c.what;
        if (c.path == nullptr) {
            EXPECT_EQ(well.GetPath(), nullptr) << c.what;
        } else {
            EXPECT_STREQ(well.GetPath(), c.path) << c.what;
        }
        ASSERT_EQ(ui.Messages().size() - before, c.messages) << c.what;
        if (c.messages > 0) {
            EXPECT_EQ(ui.Messages().back().text, "\rUnable to open this image.\r\rPlease select another image.");
        }
        EXPECT_EQ(Notices(*top), std::vector<NotifyRecorder::Notice>{notice}) << c.what;
    }
    // The picked picture replaced the shown one at its size, red.
    Answer(red);
    Click(well, 10, 10);
    ASSERT_TRUE(well.ShownPicture()->HasPixels());
    EXPECT_EQ(well.ShownPicture()->ResourceNumber(), 0);
    EXPECT_GT(well.ShownPicture()->GetPixel(3, 3).red, 0.9f);
    // The parent shows it at the well's size.
    well.SetImage(well.GetPath(), nullptr);
    EXPECT_EQ(well.ShownPicture()->GetWidth(), 40);

    // Shift+click clears without asking; a read-only well ignores clicks.
    top->notices.clear();
    ui.SetKeyDown(VK_SHIFT, true);
    Click(well, 10, 10);
    ui.SetKeyDown(VK_SHIFT, false);
    EXPECT_EQ(well.GetPath(), nullptr);
    EXPECT_EQ(Notices(*top), std::vector<NotifyRecorder::Notice>{notice});
    well.SetReadOnly(true);
    top->notices.clear();
    Click(well, 10, 10);
    EXPECT_TRUE(top->notices.empty());
}

TEST_F(PictureChoosers, AWellDraggedOntoAnotherCopiesItsImage) {
    qvPictureChooser from(qvRect(10, 10, 50, 50), top.get(), 7, true, "");
    qvPictureChooser to(qvRect(100, 10, 140, 50), top.get(), 8, true, "");
    PumpAll();
    from.SetImage(File("red.png").c_str(), nullptr);
    top->notices.clear();
    Drag(from, {{10, 10}, {30, 10}, {60, 10}, {110, 10}});
    EXPECT_STREQ(to.GetPath(), File("red.png").c_str());
    EXPECT_STREQ(from.GetPath(), File("red.png").c_str());
    EXPECT_GT(to.ShownPicture()->GetPixel(5, 5).red, 0.9f);
    EXPECT_EQ(Notices(*top), (std::vector<NotifyRecorder::Notice>{{qvPictureChooser::kNoticeId, 8}}));
    // Selecting needs a shown picture.
    to.SetSelected(true);
    EXPECT_TRUE(to.IsSelected());
}

TEST_F(PictureChoosers, BackgroundChooserPartsReportByTheirIds) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    qvBackgroundChooser chooser(qvRect(10, 10, 93, 38), top.get(), 25, true);
    PumpAll();
    ASSERT_NE(chooser.Slider()->Chooser(), nullptr);
    EXPECT_TRUE(chooser.IsImageShown());
    EXPECT_FALSE(chooser.IsImageLocked());
    chooser.SetColor(1.0, 0.5, 0.0);
    chooser.SetOpacity(0.5);
    const auto colour = chooser.GetColorAndOpacity();
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_NEAR(colour[1], 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);

    // The lock button toggles the lock; the image on box reports its id.
    top->notices.clear();
    Click(*chooser.LockButton(), 5, 5);
    EXPECT_TRUE(chooser.IsImageLocked());
    Click(*chooser.ImageOnBox(), 5, 5);
    EXPECT_FALSE(chooser.IsImageShown());
    EXPECT_EQ(Values(), (std::vector<int32_t>{3, 4}));

    // The image well's pick goes on as the slider's notice (the chooser keeps the slider's
    // -12345 to itself).
    top->notices.clear();
    Answer(File("red.png"));
    Click(*chooser.Slider()->Chooser(), 10, 10);
    EXPECT_EQ(Values(), (std::vector<int32_t>{2}));
    EXPECT_STREQ(chooser.GetImagePath(), File("red.png").c_str());

    // Forced lock: the lock button beeps and stays pressed, the well takes no clicks.
    chooser.SetLockForced(true);
    top->notices.clear();
    const int beeps = ui.BeepCount();
    Click(*chooser.LockButton(), 5, 5);
    EXPECT_EQ(ui.BeepCount(), beeps + 1);
    EXPECT_TRUE(chooser.IsImageLocked());
    Click(*chooser.Slider()->Chooser(), 10, 10);
    EXPECT_TRUE(top->notices.empty());
    chooser.SetImageLocked(false);
    EXPECT_TRUE(chooser.IsImageLocked());
}

}  // namespace
}  // namespace tolbtest
