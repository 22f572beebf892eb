// The one-line prompts answered through the headless services, and the value dialog run
// modally with posted notifications and keys.

#include "ui/dialogs/InputPrompts.h"
#include "ui/dialogs/DravValueDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <optional>
#include <string>

namespace tolbtest {
namespace {

// Checks the one-line prompts against answers queued in advance, and the value dialog against
// notifications and key events. The fixture resets the headless services before each test, so
// queued answers and recorded prompts do not carry over from one test to the next. A test must
// queue its answer before it calls a prompt, and can then read what the prompt displayed from the
// last recorded entry. The dialog tests post their notifications first and let the message loop
// deliver them.
class InputPromptsTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        DefaultHeadlessUIServices().Reset();
    }
    // Queues the answer (none: Cancel).
    static void Answer(const std::optional<std::string>& text) {
        if (text)
            DefaultHeadlessUIServices().QueueTextAnswer(*text);
        else
            DefaultHeadlessUIServices().QueueTextCancel();
    }
};

TEST_F(InputPromptsTest, NumberPromptsShowTheDefaultAndReadTheAnswersPrefix) {
    struct Case {
        const char* what;
        std::optional<std::string> answer;
        bool answered;
        double number;
        int32_t integer;
    };
    // An empty answer counts as not answered and yields the default 5, but three blanks count as
    // an answer and read as 0. The integer prompt drops the fraction, so 2.75 gives 2, and clamps
    // at the 32-bit limits, where the number prompt keeps 99999999999 whole.
    const Case kCases[] = {
        {"digits then letters", " 12abc", true, 12.0, 12},
        {"letters only", "abc", true, 0.0, 0},
        {"blanks only count", "   ", true, 0.0, 0},
        {"a fraction", "2.75", true, 2.75, 2},
        {"beyond 32 bits", "99999999999", true, 99999999999.0, INT32_MAX},
        {"below 32 bits", "-99999999999", true, -99999999999.0, INT32_MIN},
        {"empty is like Cancel", "", false, 5.0, 5},
        {"Cancel", std::nullopt, false, 5.0, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // No row expects -1, so a prompt that left its output unwritten would fail here, even on
        // Cancel, where the default must be written.
        double number = -1;
        Answer(c.answer);
        EXPECT_EQ(AskForNumber(top.get(), "Title", "Prompt", 40, 5.0, &number), c.answered);
        EXPECT_EQ(number, c.number);
        int32_t integer = -1;
        Answer(c.answer);
        EXPECT_EQ(AskForInteger(top.get(), "Title", "Prompt", 40, 5, &integer), c.answered);
        EXPECT_EQ(integer, c.integer);
    }
    struct Shown {
        double value;
        const char* text;
    };
    for (const Shown& s : {Shown{0.5, "0.5"}, Shown{30, "30"}, Shown{0.00001, "1e-05"}}) {
        // Cancelling makes the prompt hand back its default, so one call checks both the text
        // shown and the value returned.
        Answer(std::nullopt);
        double out = 0;
        AskForNumber(top.get(), "Title", "Prompt", 40, s.value, &out);
        EXPECT_EQ(DefaultHeadlessUIServices().Prompts().back().defaultText, s.text);
        EXPECT_EQ(out, s.value);
    }
}

TEST_F(InputPromptsTest, TextPromptLeavesTheOutputAloneUnlessAnswered) {
    char text[256] = "Default";
    Answer("Sky 3");
    // The same buffer is both default and output, so the default has to be taken before the answer
    // overwrites it; the recorded prompt below still holds "Default".
    EXPECT_TRUE(AskForText(top.get(), "Preset Name", "Enter Preset Name:", -1, text, text));
    EXPECT_STREQ(text, "Sky 3");
    const HeadlessUIServices::Prompt& prompt = DefaultHeadlessUIServices().Prompts().back();
    EXPECT_EQ(prompt.defaultText, "Default");
    EXPECT_EQ(prompt.prompt, "Enter Preset Name:");
    EXPECT_EQ(prompt.caption, "") << "the title is not shown";
    Answer("");
    EXPECT_FALSE(AskForText(top.get(), "T", "P", -1, "x", text));
    Answer(std::nullopt);
    EXPECT_FALSE(AskForText(top.get(), "T", "P", -1, "x", text));
    EXPECT_STREQ(text, "Sky 3");
    // 400 characters are cut to 255, which with the terminator exactly fills the 256-byte buffer.
    Answer(std::string(400, 'a'));
    EXPECT_TRUE(AskForText(top.get(), "T", "P", -1, "x", text));
    EXPECT_EQ(std::strlen(text), 255u) << "at most 255 characters come back";
}

TEST_F(InputPromptsTest, OnlyOkCancelAndTheirKeysEndTheValueDialog) {
    struct Case {
        const char* what;
        int32_t id;       // a notification, or 0
        int32_t keyCode;  // a key, or 0
        bool control;
        bool accepted;
    };
    // Each row sets either a notification id or a key code and leaves the other 0, so only one of
    // the two branches below runs.
    const Case kCases[] = {
        {"OK", DravValueDialog::kOkId, 0, false, true},
        {"Cancel", DravValueDialog::kCancelId, 0, false, false},
        {"Return", 0, 13, false, true},
        {"Escape", 0, 27, false, false},
        {"Ctrl+.", 0, '.', true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        DravValueDialog dialog(qvRect(20, 20, 100, 100), nullptr, "Shader Blur", "Blur Amount", 0, true, 0, 10,
                               nullptr, 0);
        ASSERT_NE(dialog.Slider(), nullptr);
        EXPECT_EQ(dialog.Slider()->GetValue(), 0.0) << "starts at the minimum";
        // Pumped on its own before the ending input, so that a dialog closed by the slider would
        // be caught here.
        dialog.PostNotify(DravValueDialog::kSliderId, 0, qvEvent::kCommand);
        PumpAll();
        EXPECT_FALSE(dialog.Done()) << "the slider's notices never end it";
        if (c.id != 0) dialog.PostNotify(c.id, 0, qvEvent::kCommand);
        if (c.keyCode != 0) {
            qvEvent key;
            key.kind = qvEvent::kKeyDown;
            key.keyCode = c.keyCode;
            key.control = c.control;
            dialog.OnKeyDown(key);
        }
        // A key handled directly may already have ended the dialog, and a loop entered then might
        // have nothing left to stop it. A posted notification is still waiting and needs the loop
        // to deliver it.
        if (!dialog.Done()) RunModalLoop(&dialog);
        EXPECT_TRUE(dialog.Done());
        EXPECT_EQ(dialog.Accepted(), c.accepted);
    }
}

TEST_F(InputPromptsTest, AWideLabelWidensTheEntryForm) {
    DravValueDialog narrow(qvRect(0, 0, 10, 10), nullptr, "Value", "N", 40, false, 0, 0, nullptr, 0);
    DravValueDialog wide(qvRect(0, 0, 10, 10), nullptr, "Value",
                         "A label that is certainly wider than one hundred and twenty pixels", 0, false, 0, 0,
                         nullptr, 0);
    qvRect bounds;
    narrow.GetLocalBounds(bounds);
    // The rectangle passed in is only 10 by 10, so the form's size comes from its own layout: 150
    // wide unless the label needs more.
    EXPECT_EQ(bounds.right - bounds.left, 150);
    EXPECT_EQ(bounds.bottom - bounds.top, 68);
    wide.GetLocalBounds(bounds);
    EXPECT_GT(bounds.right - bounds.left, 150);
    ASSERT_NE(wide.Field(), nullptr);
    // Both notices stay queued until the modal loop runs, and the loop returns only because one of
    // them ends the dialog.
    wide.PostNotify(DravValueDialog::kFieldId, 1, qvEvent::kCommand);
    wide.PostNotify(DravValueDialog::kFieldId, 0, qvEvent::kCommand);
    RunModalLoop(&wide);
    EXPECT_TRUE(wide.Accepted()) << "the field's confirm notice accepts";
}

}  // namespace
}  // namespace tolbtest
