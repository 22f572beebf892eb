/*
 * Runs alerts, attention messages and the input dialog against a headless user interface that
 * answers from a queue and records what was shown. Each test queues its answers first, makes the
 * call, then checks the result and the record. Two global flags, suppressed and busy, can silence
 * alerts altogether.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvAlert.h"
#include "foundation/AttentionMessage.h"

#include <string>

namespace {

class Alerts : public tolbtest::WindowTest {
protected:
    // Both flags outlive a test. If an assertion ended one early with a flag still set, alerts in
    // later tests would answer -1.
    void TearDown() override {
        SetAlertsSuppressed(false);
        SetAlertBusy(false);
        WindowTest::TearDown();
    }
};

TEST_F(Alerts, AlertsAnswerTheirButtonsAndStaySilentWhenTheyMust) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    ui.QueueAlertAnswer(3);
    EXPECT_EQ(ShowAlert(nullptr, "Sure?", "Yes", "No", "Maybe", 0, "Question"), 3);
    ASSERT_EQ(ui.Alerts().size(), 1u);
    EXPECT_EQ(ui.Alerts()[0].caption, "Question");
    EXPECT_EQ(ui.BeepCount(), 1);
    // Only two buttons: the third is hidden (no text); Escape answers the second.
    ui.QueueAlertAnswer(2);
    EXPECT_EQ(ShowAlert(nullptr, "Sure?", "Yes", "No", nullptr, 0, nullptr), 2);
    EXPECT_EQ(ui.Alerts()[1].buttons[2], "");
    // While suppressed or while another alert is open: -1, nothing shown, no beep.
    SetAlertsSuppressed(true);
    EXPECT_EQ(ShowAlert(nullptr, "Sure?", "Yes", "No", nullptr, 0, nullptr), -1);
    SetAlertsSuppressed(false);
    SetAlertBusy(true);
    EXPECT_EQ(ShowAlert(nullptr, "Sure?", "Yes", "No", nullptr, 0, nullptr), -1);
    // The busy flag silences attention messages as well, so this one must leave no entry in the
    // message list checked below.
    ShowAttentionMessage("Busy");
    SetAlertBusy(false);
    EXPECT_EQ(ui.Alerts().size(), 2u);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(ui.BeepCount(), 2);
    EXPECT_FALSE(IsAlertBusy());
}

TEST_F(Alerts, InputDialogReadsTextsAndNumbers) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    struct Case {
        const char* name;
        bool confirm;
        std::string typed;
        int32_t result;
        int32_t number;
        std::string text;
    };
    // 300 characters are more than the dialog returns, so the result must be the first 255, which
    // leaves room for the terminator.
    const std::string longText(300, 'w');
    const Case cases[] = {
        {"a number", true, "42", 0, 42, "42"},
        {"no number reads 0", true, "abc", 0, 0, "abc"},
        {"cancel", false, "", -1, -7, ""},
        {"long text cut to 255", true, longText, 0, 0, longText.substr(0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvInputDialog dialog(1084, nullptr, "Count:", 1004, 1003, "7", "Ask");
        if (c.confirm) {
            // Each case asks twice, once for a number and once for a text, and each question uses
            // up one queued answer.
            ui.QueueTextAnswer(c.typed);
            ui.QueueTextAnswer(c.typed);
        } else {
            ui.QueueTextCancel();
            ui.QueueTextCancel();
        }
        // The start value -7 shows whether the call wrote anything: a cancelled dialog returns -1
        // and leaves it alone, while text that is no number stores 0.
        int32_t number = -7;
        EXPECT_EQ(dialog.AskInteger(number), c.result);
        EXPECT_EQ(number, c.number);
        char text[qvInputDialog::kTextSize] = "";
        EXPECT_EQ(dialog.AskText(text), c.result);
        EXPECT_EQ(std::string(text), c.text);
    }
    ASSERT_FALSE(ui.Prompts().empty());
    EXPECT_EQ(ui.Prompts()[0].prompt, "Count:");
    EXPECT_EQ(ui.Prompts()[0].defaultText, "7");
    EXPECT_EQ(ui.Prompts()[0].caption, "Ask");
    // Without a template nothing is shown.
    const size_t shown = ui.Prompts().size();
    qvInputDialog none(0, nullptr, "x", 1, 2, nullptr, nullptr);
    int32_t value = 0;
    EXPECT_EQ(none.AskInteger(value), -1);
    // This dialog is built with a template, but Reset takes it away, so it behaves like the one
    // made with template 0.
    qvInputDialog reset(1084, nullptr, "x", 1, 2, nullptr, nullptr);
    reset.Reset();
    EXPECT_EQ(reset.AskInteger(value), -1);
    EXPECT_EQ(ui.Prompts().size(), shown);
}

}  // namespace
