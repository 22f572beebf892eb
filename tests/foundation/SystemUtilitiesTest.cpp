/*
 * Runs the cursor, alert, shell and beep functions against headless UI services that record what
 * they are asked to do, then checks the records. The services object is shared between the tests
 * and the code they call, so the fixture resets it before and after each test. Alert suppression
 * is turned off separately on the way out, which keeps one test from silencing the next.
 */
#include "foundation/AttentionMessage.h"
#include "foundation/BusyCursor.h"
#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

class UIServicesFixture : public testing::Test {
protected:
    void SetUp() override { ui.Reset(); }
    void TearDown() override {
        SetAlertsSuppressed(false);
        ui.Reset();
    }
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
};

TEST_F(UIServicesFixture, BusyCursorFramesWrapWithinTheirSet) {
    {
        BusyCursor cursor(BusyCursorStart::ShowNow, BusyCursorFrames::First);
        for (int i = 0; i < 9; ++i) cursor.Step(0);
    }
    // The first 209 comes from the constructor. The nine steps then show 209 to 216 and wrap to
    // 209, and the destructor adds the -1 for the arrow.
    const std::vector<int> expectedFirst = {209, 209, 210, 211, 212, 213, 214, 215, 216, 209, -1};
    EXPECT_EQ(ui.CursorHistory(), expectedFirst);

    ui.Reset();
    {
        BusyCursor cursor(BusyCursorStart::Later, BusyCursorFrames::Second);
        for (int i = 0; i < 9; ++i) cursor.Step(0);
        cursor.Step(-1);  // backwards from 601 shows 601, then 600, then wraps to 607
        cursor.Step(-1);
        cursor.Step(-1);
    }
    // With a later start the constructor records nothing. A step shows the current frame and then
    // moves, so after the ninth step showed 600 the next one shows 601 even when going backwards.
    const std::vector<int> expectedSecond = {600, 601, 602, 603, 604, 605, 606, 607, 600, 601, 600, 607, -1};
    EXPECT_EQ(ui.CursorHistory(), expectedSecond);
}

TEST_F(UIServicesFixture, BusyCursorRestoresTheArrowOnException) {
    try {
        BusyCursor cursor;
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    // Unwinding destroys the cursor before the handler is entered, so the arrow is already back
    // here.
    EXPECT_EQ(ui.CurrentCursor(), kArrowCursor);
}

TEST_F(UIServicesFixture, CursorResourceUsesLow16Bits) {
    SetCursorResource(0x10000 + 209);
    EXPECT_EQ(ui.CurrentCursor(), 209);
    SetCursorResource(kArrowCursor);
    // The low 16 bits have to be read as signed, or the arrow would show as 65535.
    EXPECT_EQ(ui.CurrentCursor(), -1);
}

TEST_F(UIServicesFixture, AttentionMessageIsRecordedUnlessSuppressedOrBusy) {
    ShowAttentionMessage("\rNo Help Available.");
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].caption, "Attention !");
    EXPECT_EQ(ui.Messages()[0].text, "\rNo Help Available.");
    EXPECT_FALSE(IsAlertBusy());

    SetAlertBusy(true);  // another alert is open
    ShowAttentionMessage("nested");
    // Cleared before suppression is set, so each condition has to block a message on its own.
    SetAlertBusy(false);
    SetAlertsSuppressed(true);
    ShowAttentionMessage("suppressed");
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(UIServicesFixture, HeadlessServicesScriptAndRecord) {
    ui.QueueAlertAnswer(3);
    EXPECT_EQ(ui.ShowAlertDialog(nullptr, "Save?", "Tolbrane", "Save", "Cancel", "Don't Save"), 3);
    // The single queued answer is used up, so this alert falls back to 1.
    EXPECT_EQ(ui.ShowAlertDialog(nullptr, "Again?", "", "OK", nullptr, nullptr), 1);  // default button
    ASSERT_EQ(ui.Alerts().size(), 2u);
    EXPECT_EQ(ui.Alerts()[1].buttons[1], "");

    ui.SetTickCount(1000);
    ui.AdvanceTickCount(250);
    EXPECT_EQ(GetUIServices().TickCount(), 1250u);

    OpenWithShell("https://tolbrane.example/online_docs/");
    Beep();
    ASSERT_EQ(ui.ShellRequests().size(), 1u);
    EXPECT_EQ(ui.ShellRequests()[0], "https://tolbrane.example/online_docs/");
    EXPECT_EQ(ui.BeepCount(), 1);

    ui.SetKeyDown(16, true);
    EXPECT_TRUE(GetUIServices().IsKeyDown(16));
    ui.SetKeyDown(16, false);
    EXPECT_FALSE(GetUIServices().IsKeyDown(16));

    EXPECT_NE(GetModuleInstance(), nullptr);
}

}  // namespace
