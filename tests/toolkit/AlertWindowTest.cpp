/*
 * Scripted checks of the modal alerts, attention messages and input prompts, each opened as a real
 * dialog window. A test queues a script first and then makes the call that opens the dialog. That
 * call hands the dialog's handle to the script and returns once the script has closed it, so what
 * the script checks comes before what the test checks about the answer. The fixture switches
 * dialog windows on for each test and afterwards clears the busy flag and the current modal
 * window, which are set through free functions.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvAlert.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvMessageLoop.h"
#include "foundation/AttentionMessage.h"

#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Edit.h"
#include "platform/win/WindowPresentation.h"

#include <filesystem>
#include <string>

namespace {

// Alerts, attention messages and input prompts shown as dialog windows, answered by scripts.
class AlertWindows : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // With this on, an alert goes to a queued dialog script and is not recorded in Alerts(),
        // as the first test checks.
        DefaultHeadlessUIServices().SetShowDialogWindows(true);
    }
    void TearDown() override {
        // The modal window a test registers is a local of its body and already destroyed here, so
        // the pointer is cleared before the base class tears down.
        SetAlertBusy(false);
        SetCurrentModalWindow(nullptr);
        WindowTest::TearDown();
    }
    static std::string TextOf(HWND window) {
        // Longer texts are cut to 255 characters and the terminator.
        char text[256];
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    static std::string Screenshot(const char* name) {
        return (std::filesystem::temp_directory_path() / name).string();
    }
};

TEST_F(AlertWindows, AlertShowsItsButtonsAndAnswersThePressedOne) {
    struct Case {
        const char* name;
        const char* third;
        int press;  // a button id, or VK_ESCAPE as a key
        bool key;
        int32_t answer;
    };
    const Case cases[] = {
        {"first button", "Revert", IDOK, false, 1},
        {"second button", "Revert", IDCANCEL, false, 2},
        {"third button", "Revert", 10, false, 3},
        {"Escape answers the second", nullptr, VK_ESCAPE, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueDialogScript([&](HWND dialog) {
            EXPECT_EQ(TextOf(dialog), "Save Changes");
            EXPECT_EQ(TextOf(GetDlgItem(dialog, 11)), "Save the changes you made?");
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDOK)), "Save");
            EXPECT_EQ(TextOf(GetDlgItem(dialog, IDCANCEL)), "Don't Save");
            // Control 10 carries the third answer and stays hidden when no third label is passed,
            // as in the Escape case.
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dialog, 10)) != 0, c.third != nullptr);
            // Centred on the screen.
            RECT frame;
            GetWindowRect(dialog, &frame);
            // The sum of two opposite edges is twice the centre, so it is compared with the full
            // screen size. The tolerance covers odd leftovers: 301 pixels centred on 1024 may run
            // from 361 to 662, which sums to 1023.
            EXPECT_NEAR(frame.left + frame.right, GetSystemMetrics(SM_CXSCREEN), 1);
            EXPECT_NEAR(frame.top + frame.bottom, GetSystemMetrics(SM_CYSCREEN), 1);
            if (c.third != nullptr) {
                EXPECT_TRUE(SaveWindowScreenshot(dialog, Screenshot("tolbrane-alert.png")));
            }
            if (c.key) {
                // The key is followed by a pump so that the dialog handles it while the script
                // still runs.
                SimulateKeyStroke(c.press);
                PumpDialogMessages(dialog);
            } else {
                ClickDialogButton(dialog, c.press);
            }
        });
        EXPECT_EQ(ShowAlert(nullptr, "Save the changes you made?", "Save", "Don't Save", c.third, 0, "Save Changes"),
                  c.answer);
        // A script left over would mean that no dialog took it, and it would then answer the next
        // case's alert.
        EXPECT_FALSE(HasDialogScripts());
    }
    EXPECT_TRUE(DefaultHeadlessUIServices().Alerts().empty());  // shown as windows, not scripted answers
    // One beep for each of the four cases.
    EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), 4);
}

TEST_F(AlertWindows, AlertWithoutAPersonFails) {
    // Dialog windows asked for, but no screen and no script: it cannot be shown.
    EXPECT_EQ(ShowAlert(nullptr, "Anyone?", "Yes", "No", nullptr, 0, ""), 0);
    EXPECT_FALSE(IsAlertBusy());
    // An empty caption keeps the template's.
    QueueDialogScript([](HWND dialog) {
        EXPECT_EQ(TextOf(dialog), "Tolbrane");
        ClickDialogButton(dialog, IDOK);
    });
    EXPECT_EQ(ShowAlert(nullptr, "Anyone?", "Yes", "No", nullptr, 0, ""), 1);
}

TEST_F(AlertWindows, AttentionMessageFromAModalWindowIsOwnedByIt) {
    qvTabbedWindow modal(qvRect(200, 150, 600, 450), nullptr, "modal", true, true);
    modal.Create();
    ASSERT_NE(modal.GetNativeHandle(), nullptr);
    SetCurrentModalWindow(&modal);
    // Stays null if the script never runs, which then fails the comparison with the modal window's
    // handle below.
    HWND owner = nullptr;
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog), "Attention !");
        owner = GetWindow(dialog, GW_OWNER);
        EXPECT_FALSE(IsWindowEnabled(modal.GetNativeHandle()));  // the owner waits
        ClickDialogButton(dialog, IDOK);
    });
    ShowAttentionMessage("The layout cannot be changed now.");
    EXPECT_EQ(owner, modal.GetNativeHandle());
    // Unlike an alert, the message is recorded as well as shown in a window.
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text, "The layout cannot be changed now.");
}

TEST_F(AlertWindows, InputDialogTakesTextAndNumbers) {
    qvTabbedWindow parent(qvRect(100, 100, 700, 500), nullptr, "parent", true, true);
    parent.Create();
    // The prompt goes into control 1004 and the starting text into the edit field 1003.
    qvInputDialog ask(1084, &parent, "Frame count:", 1004, 1003, "30", "Frames");
    QueueDialogScript([&](HWND dialog) {
        EXPECT_EQ(TextOf(dialog), "Frames");
        EXPECT_EQ(TextOf(GetDlgItem(dialog, 1004)), "Frame count:");
        HWND edit = GetDlgItem(dialog, 1003);
        EXPECT_EQ(TextOf(edit), "30");
        EXPECT_EQ(GetFocus(), edit);
        // Both start at 9 so that a message that writes nothing fails the checks; selecting all of
        // "30" gives 0 to 2.
        DWORD start = 9, end = 9;
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 2u);  // all selected, so typing replaces it
        // The dialog's client centre is over the parent's.
        RECT parentFrame, parentClient, client;
        GetWindowRect(parent.GetNativeHandle(), &parentFrame);
        GetClientRect(parent.GetNativeHandle(), &parentClient);
        GetClientRect(dialog, &client);
        POINT origin{0, 0};
        ClientToScreen(dialog, &origin);
        RECT frame;
        GetWindowRect(dialog, &frame);
        // Each half is truncated on its own. For example, a parent at 100 with a client 600 wide
        // and a dialog client 300 wide give 100 + 300 - 150 = 250.
        EXPECT_EQ(frame.left, parentFrame.left + parentClient.right / 2 - client.right / 2);
        // The digits replace the selected "30", which is why the answer is 42 and not 3042.
        SimulateKeyStroke('4');
        SimulateKeyStroke('2');
        PumpDialogMessages(dialog);
        EXPECT_TRUE(SaveWindowScreenshot(dialog, Screenshot("tolbrane-input-dialog.png")));
        SimulateKeyStroke(VK_RETURN);
        PumpDialogMessages(dialog);
    });
    int32_t value = 0;
    EXPECT_EQ(ask.AskInteger(value), 0);
    EXPECT_EQ(value, 42);
    // Cancel answers -1 and leaves the value alone.
    QueueDialogScript([](HWND dialog) { ClickDialogButton(dialog, IDCANCEL); });
    // A value other than the last answer, 42, and the starting text, 30, so that a write on
    // cancelling would show.
    value = 5;
    EXPECT_EQ(ask.AskInteger(value), -1);
    EXPECT_EQ(value, 5);
    // Text, at most 255 characters of it.
    const std::string longText(300, 'x');
    QueueDialogScript([&](HWND dialog) {
        SetDlgItemTextA(dialog, 1003, longText.c_str());
        ClickDialogButton(dialog, IDOK);
    });
    // The buffer must have kTextSize characters. Cutting the 300 characters to 255 is no failure:
    // the answer is still 0.
    char text[qvInputDialog::kTextSize];
    EXPECT_EQ(ask.AskText(text), 0);
    EXPECT_EQ(std::string(text), std::string(255, 'x'));
}

}  // namespace
