/*
 * Runs the modal colour chooser without a user: a script is queued first, then ChooseColorA opens
 * the dialog and the script types, clicks and checks from inside that call. What the user picked
 * is read afterwards from the request structure and the custom colour array. The hook reports
 * through a global counter, which the fixture clears along with the window system before each
 * test.
 */
#include "platform/gdi/Gdi.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Edit.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Raised once per WM_INITDIALOG the hook receives, so a value of 1 after a run shows that the hook
// was called for that dialog and not twice.
int hookInits = 0;

// Centres the chooser on the screen, as the colour swatches of the toolkit ask.
UINT_PTR CentringHook(HWND dialog, UINT message, WPARAM, LPARAM) {
    // Zero leaves a message to the chooser's own handling, so the hook adds the centring and takes
    // nothing away.
    if (message != WM_INITDIALOG) return 0;
    ++hookInits;
    RECT frame;
    GetWindowRect(dialog, &frame);
    // Half of the space left over goes on each side: on a screen 1000 wide, a dialog 400 wide
    // starts at 300. The flags make the call ignore the zero size and the null window order.
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return 0;
}

class ColorChooser : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        hookInits = 0;
    }
    void TearDown() override { ResetWindowSystem(); }
    static std::string TextOf(HWND dialog, int id) {
        char text[32];
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    // Reads the middle pixel of the preview as 0xRRGGBB, the reverse byte order of a COLORREF. A
    // failed capture gives 0, the same as black, so the tests compare against colours other than
    // black.
    static uint32_t PreviewPixel(HWND dialog) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        if (!CaptureWindowPixels(GetDlgItem(dialog, kColorPreviewId), pixels, width, height)) return 0;
        return pixels[size_t(height / 2 * width + width / 2)];
    }
};

TEST_F(ColorChooser, PicksTypedAndPaletteColoursAndKeepsCustomOnes) {
    COLORREF custom[16] = {};
    CHOOSECOLORA request;
    // CC_RGBINIT makes rgbResult the starting colour, and CC_ENABLEHOOK is needed for lpfnHook to
    // be called. The custom array must have 16 entries and outlive the call, since the chooser
    // writes the added colour back into it.
    request.rgbResult = RGB(10, 20, 30);
    request.lpCustColors = custom;
    request.Flags = CC_RGBINIT | CC_FULLOPEN | CC_ENABLEHOOK;
    request.lpfnHook = CentringHook;
    QueueDialogScript([](HWND dialog) {
        EXPECT_EQ(TextOf(dialog, kColorRedId), "10");  // the starting colour
        EXPECT_EQ(TextOf(dialog, kColorBlueId), "30");
        EXPECT_EQ(PreviewPixel(dialog), 0x0A141Eu);
        RECT frame;
        GetWindowRect(dialog, &frame);
        // Left plus right is twice the centre, so it equals the screen width when the dialog is
        // centred; the tolerance of 1 covers the halving of an odd remainder.
        EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 1);
        ClickDialogButton(dialog, kFirstBasicColorId + 47);  // the last grey: black
        EXPECT_EQ(TextOf(dialog, kColorGreenId), "0");
        SetDlgItemTextA(dialog, kColorRedId, "300");  // clamped
        // Announces the new text as an edit field would. Red 300 becomes 255, while green and blue
        // are still 0 from the black just clicked, hence pure red in the preview.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kColorRedId, EN_CHANGE), 0);
        EXPECT_EQ(PreviewPixel(dialog), 0xFF0000u);
        ClickDialogButton(dialog, kColorAddCustomId);
        EXPECT_TRUE(SaveWindowScreenshot(dialog, (std::filesystem::temp_directory_path() / "tolbrane-color-chooser.png").string()));
        ClickDialogButton(dialog, IDOK);
    });
    ASSERT_TRUE(ChooseColorA(&request));
    EXPECT_EQ(request.rgbResult, RGB(255, 0, 0));
    EXPECT_EQ(custom[0], RGB(255, 0, 0));
    EXPECT_EQ(hookInits, 1);

    // Cancel leaves the colour; the custom colour is offered again.
    QueueDialogScript([](HWND dialog) {
        ClickDialogButton(dialog, kFirstCustomColorId);
        EXPECT_EQ(TextOf(dialog, kColorRedId), "255");
        ClickDialogButton(dialog, IDCANCEL);
    });
    // Differs from the 255 red the script selects, so finding it unchanged shows that Cancel wrote
    // nothing back.
    request.rgbResult = RGB(1, 2, 3);
    EXPECT_FALSE(ChooseColorA(&request));
    EXPECT_EQ(request.rgbResult, RGB(1, 2, 3));
}

}  // namespace
