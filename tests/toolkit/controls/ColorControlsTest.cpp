/*
 * Tests the colour swatch with its dialog, the screen dropper and the colour and opacity picker
 * through simulated clicks and drags. Colours from the dialog and the screen end up as 16-bit
 * channels with the 8-bit value in the high byte, so 0x12 reads back as 0x1200. The picker is
 * checked through its text fields and through its hue, saturation, darkness and opacity, which run
 * from 0 to 1. Drag points are worked out from the picker's own rectangles, so they follow its
 * layout.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvPicture.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Edit.h"

#include <cmath>

namespace tolbtest {
namespace {

using ColorControls = ControlsTest;

// Each script has to be queued before its Click, because the dialog opens and closes within that
// call.
TEST_F(ColorControls, SwatchClickOpensTheColourDialog) {
    qvColorControl swatch(qvRect(10, 10, 40, 30), top.get(), "", 3, qvColor(0x1000, 0x2000, 0x3000, qvColor::kModelRGB));
    PumpAll();
    // Cancelled: one click notice, the colour kept.
    QueueDialogScript([](HWND dialog) {
        char text[16] = {};
        GetDlgItemTextA(dialog, kColorGreenId, text, sizeof text);
        EXPECT_STREQ(text, "32");  // the starting colour's high byte
        ClickDialogButton(dialog, IDCANCEL);
    });
    Click(swatch, 5, 5);
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{3, 0}}));
    EXPECT_EQ(swatch.GetColor().GetGreen(), 0x2000);
    // Confirmed: the colour (8-bit channels x 256) and two notices.
    top->notices.clear();
    QueueDialogScript([](HWND dialog) {
        SetDlgItemTextA(dialog, kColorRedId, "255");
        // Tells the dialog that the red field has changed, in the form an edit control uses for
        // it.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kColorRedId, EN_CHANGE), 0);
        ClickDialogButton(dialog, IDOK);
    });
    Click(swatch, 5, 5);
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{3, 0}, {3, 0}}));
    // 255 x 256 is 0xFF00, not 0xFFFF. Green was not edited and comes back as 32 x 256 = 0x2000.
    EXPECT_EQ(swatch.GetColor().GetRed(), 0xFF00);
    EXPECT_EQ(swatch.GetColor().GetGreen(), 0x2000);
    // A disabled swatch opens nothing and says nothing.
    swatch.Disable();
    top->notices.clear();
    Click(swatch, 5, 5);
    EXPECT_TRUE(top->notices.empty());
}

// The dropper picks while a button is held, through the ordinary message loop: the queue
// is served all along and the pick ends at the release.
TEST_F(ColorControls, DropperPicksScreenPixelsWhileTheButtonIsHeld) {
    qvColorControl swatch(qvRect(10, 10, 40, 30), top.get(), "", 3, qvColor(0, 0, 0, qvColor::kModelRGB));
    qvDropper dropper(qvRect(50, 10, 70, 30), top.get(), 4, &swatch);
    PumpAll();
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    // Both points lie outside the 640 x 480 top window, so the colours have to come from the
    // screen and the mouse has to reach the dropper from there.
    SetPixel(screen, 700, 500, RGB(255, 255, 255));
    SetPixel(screen, 710, 500, RGB(0x12, 0x34, 0x56));
    ReleaseDC(nullptr, screen);
    Click(dropper, 5, 5);
    // A full click, release included, starts the pick and leaves it running; the next press does
    // the picking.
    ASSERT_TRUE(dropper.IsPicking());
    EXPECT_TRUE(dropper.IsPressed());
    EXPECT_TRUE(top->notices.empty() || top->notices.back().value == 0);
    top->notices.clear();
    SimulateMouse(MouseAction::Move, 700, 500);
    PumpAll();
    SimulateMouse(MouseAction::LeftDown, 700, 500);
    PumpAll();
    EXPECT_EQ(swatch.GetColor().GetRed(), 0xFF00);
    EXPECT_EQ(swatch.GetColor().GetGreen(), 0xFF00);
    EXPECT_EQ(swatch.GetColor().GetBlue(), 0xFF00);
    SimulateMouse(MouseAction::Move, 710, 500);
    PumpAll();
    EXPECT_EQ(swatch.GetColor().GetRed(), 0x1200);
    EXPECT_EQ(swatch.GetColor().GetBlue(), 0x5600);
    // The swatch follows the pointer silently while the button is held. The one notice comes at
    // the release, with the dropper's id 4 and not the swatch's 3.
    EXPECT_TRUE(top->notices.empty());
    SimulateMouse(MouseAction::LeftUp, 710, 500);
    PumpAll();
    EXPECT_FALSE(dropper.IsPicking());
    EXPECT_FALSE(dropper.IsPressed());
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{4, 0}}));
    // A capture left behind would keep sending mouse input to its holder.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ColorControls, PickerFieldsStepsAndOpacity) {
    qvColorOpacityPicker picker(qvRect(10, 10, 250, 233), top.get(), 5, 6);
    picker.SetColor(qvColor(0xFFFF, 0, 0, qvColor::kModelRGB), true, true);
    PumpAll();
    EXPECT_EQ(picker.Field(0)->GetText(), "255");
    EXPECT_EQ(picker.Field(1)->GetText(), "0");
    // Field 3 holds the opacity and stays empty while the picker shows a colour.
    EXPECT_EQ(picker.Field(3)->GetText(), "");
    picker.SetColorModel(1);
    EXPECT_EQ(picker.Field(1)->GetText(), "255");  // saturation
    // A step on the green field's up button reports channel 5 (saturation in HSV), +1 or +10.
    top->notices.clear();
    Click(*picker.StepButton(1, true), 3, 3);
    EXPECT_EQ(picker.GetStepChannel(), 5);
    EXPECT_EQ(picker.GetStepAmount(), 1.0);
    // Steps are reported under the picker's second id, 6; the listener then asks the picker for
    // channel and amount.
    EXPECT_EQ(top->notices.front(), (NotifyRecorder::Notice{6, 0}));
    SetKeyStateDown(VK_SHIFT, true);
    Click(*picker.StepButton(1, true), 3, 3);
    SetKeyStateDown(VK_SHIFT, false);
    EXPECT_EQ(picker.GetStepAmount(), 10.0);
    picker.SetOpacity(1.5);
    EXPECT_EQ(picker.GetOpacity(), 1.0);
    // GetOpacity is held to 1.0, while the text comes from the value as given: 1.5 x 255 = 382.5,
    // cut to 382. Showing an opacity also empties the colour fields.
    EXPECT_EQ(picker.Field(3)->GetText(), "382");
    EXPECT_EQ(picker.Field(0)->GetText(), "");
}

TEST_F(ColorControls, PickerDragsSetHueSaturationAndOpacity) {
    qvColorOpacityPicker picker(qvRect(10, 10, 250, 233), top.get(), 5, 6);
    picker.SetColor(qvColor(0, 0xFFFF, 0, qvColor::kModelRGB), true, true);
    PumpAll();
    const qvRect& square = picker.Square();
    // The drag ends 50 below the square, yet darkness stops at 1.0.
    Drag(picker, {{square.left + 1, square.top + 1}, {square.right - 1, square.bottom + 50}});
    EXPECT_NEAR(picker.GetSaturation(), 1.0, 1e-9);
    EXPECT_NEAR(picker.GetDarkness(), 1.0, 1e-9);
    const qvRect& hue = picker.HueStrip();
    // The pointer leaves the strip sideways and the drag still counts; row top + 2 gives hue 0,
    // away from the green it started with.
    Drag(picker, {{hue.left, hue.top + 2}, {hue.left - 40, hue.top + 2}});
    EXPECT_EQ(picker.GetHue(), 0.0);
    picker.SetOpacity(0.5);
    const qvRect& strip = picker.OpacityStrip();
    // The strip's last row, bottom - 1, means opacity 0.
    Drag(picker, {{strip.left + 2, strip.top}, {strip.left + 2, strip.bottom - 1}});
    EXPECT_NEAR(picker.GetOpacity(), 0.0, 1e-9);
}

// Pickers so small that a strip or the square is one pixel wide or high still build their
// pictures and map drags into 0..1.
TEST_F(ColorControls, TinyPickersKeepTheirMappingsFinite) {
    // The pickers measure 29 x 81, 30 x 50, 17 x 60 and 190 x 61.
    const qvRect frames[] = {qvRect(10, 10, 39, 91), qvRect(10, 10, 40, 60), qvRect(10, 10, 27, 70),
                             qvRect(10, 10, 200, 71)};
    for (const qvRect& frame : frames) {
        qvColorOpacityPicker picker(frame, top.get(), 5, 6);
        picker.SetColor(qvColor(0x8000, 0x4000, 0x2000, qvColor::kModelRGB), true, true);
        PumpAll();
        picker.BuildPictures();
        ASSERT_NE(picker.SquarePicture(), nullptr);
        const qvRect& square = picker.Square();
        Drag(picker, {{square.left, square.top}, {square.left + 3, square.top + 3}});
        // In a span of one pixel, a mapping that divides by the width minus one would divide by
        // zero, hence the check for a finite result.
        EXPECT_TRUE(std::isfinite(picker.GetSaturation()));
        EXPECT_GE(picker.GetSaturation(), 0.0);
        EXPECT_LE(picker.GetSaturation(), 1.0);
        EXPECT_GE(picker.GetDarkness(), 0.0);
        EXPECT_LE(picker.GetDarkness(), 1.0);
        const qvRect& hue = picker.HueStrip();
        // Keeps the drag at row 0 or below when the strip's top is negative.
        Drag(picker, {{hue.left, std::max(0, hue.top)}, {hue.right + 5, std::max(0, hue.top)}});
        EXPECT_GE(picker.GetHue(), 0.0);
        EXPECT_LE(picker.GetHue(), 1.0);
    }
}

}  // namespace
}  // namespace tolbtest
