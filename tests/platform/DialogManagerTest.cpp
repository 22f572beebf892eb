/*
 * Exercises modal dialogs built from templates, and message boxes, with scripts acting as the
 * user. A test queues a script, then makes the blocking call; the script gets the open dialog's
 * handle, sends keys or clicks, and the call returns the answer. The small name dialog passes its
 * text out through a global that the fixture clears before each test. Queuing has to come before
 * the call, because a dialog with no script waiting is not shown.
 */
#include "platform/resources/DialogTemplates.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Edit.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Built from a plain number, so no module has to be loaded. It must not be null: ModuleTemplates
// finds dialog 300 under this handle and nothing under null.
HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(0x5000);

// Written on OK alone, so an empty string after a run means that the dialog was not accepted.
std::string entered;  // what the test dialog read on OK

// Returning TRUE for WM_INITDIALOG lets the dialog manager put the focus on the first tab stop,
// which is field 20. Enter and Escape arrive here as the same WM_COMMAND ids as clicks on OK and
// Cancel, so one branch serves both ways. FALSE hands a message back for default handling.
INT_PTR NameDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDOK) {
        char text[64];
        // The text is copied out while the field still exists, because the dialog's windows are
        // gone once the modal call returns. The buffer takes up to 63 characters.
        GetDlgItemTextA(dialog, 20, text, sizeof text);
        entered = text;
        EndDialog(dialog, IDOK);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

// The order of the items is the tab order: 20, 21, 30, 31, since the label has no WS_TABSTOP.
// WS_GROUP on 31 opens the radio group that 32 joins, and BS_DEFPUSHBUTTON makes OK the button
// Enter presses. Reordering items or changing these styles breaks the keyboard tests.
DialogTemplate NameDialog() {
    DialogTemplate t;
    t.cx = 160;
    t.cy = 90;
    t.caption = "Name";
    t.items = {
        {"static", "Name:", -1, SS_LEFT, 7, 9, 30, 10},
        {"edit", "", 20, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 7, 110, 12},
        {"edit", "", 21, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 23, 110, 12},
        {"button", "Bold", 30, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 40, 50, 10},
        {"button", "Left", 31, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 54, 40, 10},
        {"button", "Right", 32, BS_AUTORADIOBUTTON, 50, 54, 40, 10},
        {"button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 46, 70, 50, 14},
        {"button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 103, 70, 50, 14},
    };
    return t;
}

class DialogManager : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        entered.clear();
    }
    void TearDown() override { ResetWindowSystem(); }

    // Key codes of letters are their capitals, so "ada" is sent as A, D, A and arrives in lower
    // case because Shift is up. The cast keeps toupper within its defined range. Suited to letters
    // and digits; other characters do not match their key codes.
    static void Type(HWND dialog, const char* text) {
        for (const char* c = text; *c != '\0'; ++c) SimulateKeyStroke(std::toupper(static_cast<unsigned char>(*c)));
        PumpDialogMessages(dialog);
    }
    // Pumps straight away, so the effect of the key is in place before the caller's next check.
    static void Key(HWND dialog, int key) {
        SimulateKeyStroke(key);
        PumpDialogMessages(dialog);
    }
};

TEST_F(DialogManager, TypedTextAndEnterEndTheDialog) {
    const DialogTemplate t = NameDialog();
    // Kept outside the script so that the handle can still be tested after the dialog has closed.
    HWND seen = nullptr;
    QueueDialogScript([&](HWND dialog) {
        seen = dialog;
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 20));  // the first field takes the focus
        Type(dialog, "ada");
        Key(dialog, VK_RETURN);  // the default button
    });
    EXPECT_EQ(DialogBoxIndirectParamA(kModule, &t, nullptr, NameDialogProc, 0), IDOK);
    EXPECT_EQ(entered, "ada");
    EXPECT_FALSE(IsWindow(seen));  // gone once answered
}

TEST_F(DialogManager, KeyboardAndButtons) {
    const DialogTemplate t = NameDialog();
    QueueDialogScript([](HWND dialog) {
        Key(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 21));
        Key(dialog, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 30));
        Key(dialog, VK_SPACE);  // the focused check box
        EXPECT_EQ(IsDlgButtonChecked(dialog, 30), BST_CHECKED);
        ClickDialogButton(dialog, 31);
        ClickDialogButton(dialog, 32);  // radio buttons of one group exclude each other
        EXPECT_EQ(IsDlgButtonChecked(dialog, 31), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 32), BST_CHECKED);
        // Clears the whole range 31 to 32 and then checks 31, so 32 goes off again without a
        // click.
        CheckRadioButton(dialog, 31, 32, 31);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 32), BST_UNCHECKED);
        // Shift has to stay down until Tab has been pumped, or the focus would move forward. Going
        // back from the check box 30 gives 21, which also shows that clicking the radio buttons
        // left the focus where it was.
        SimulateKey(VK_SHIFT, true);
        Key(dialog, VK_TAB);
        SimulateKey(VK_SHIFT, false);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 21));
        // Ends the dialog by way of IDCANCEL, the branch that does not touch the entered text.
        Key(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(kModule, &t, nullptr, NameDialogProc, 0), IDCANCEL);
    EXPECT_EQ(entered, "");
}

TEST_F(DialogManager, NobodyToAnswer) {
    const DialogTemplate t = NameDialog();
    // Headless and without a script the dialog is not shown at all.
    EXPECT_EQ(DialogBoxIndirectParamA(kModule, &t, nullptr, NameDialogProc, 0), -1);
    // A refused dialog must not leave a window behind, and neither must the cancelled one below.
    EXPECT_EQ(LiveWindowCount(), 0);
    // A script that leaves the dialog open gets it cancelled.
    QueueDialogScript([](HWND) {});
    EXPECT_EQ(DialogBoxIndirectParamA(kModule, &t, nullptr, NameDialogProc, 0), IDCANCEL);
    EXPECT_EQ(LiveWindowCount(), 0);
    // No template.
    QueueDialogScript([](HWND) {});
    // A script is waiting this time, so the -1 comes from the unknown template id and not from
    // having nobody to answer.
    EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(4321), nullptr, NameDialogProc, 0), -1);
}

TEST_F(DialogManager, OwnerIsDisabledWhileTheDialogRuns) {
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "owner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "owner", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                 nullptr, nullptr, nullptr);
    const DialogTemplate t = NameDialog();
    QueueDialogScript([&](HWND dialog) {
        EXPECT_FALSE(IsWindowEnabled(owner));
        // Centred over the owner.
        RECT o, d;
        GetWindowRect(owner, &o);
        GetWindowRect(dialog, &d);
        // The owner spans 100 to 500 across, so both centres should be near 300; the 1 allows for
        // integer division.
        EXPECT_NEAR((d.left + d.right) / 2, (o.left + o.right) / 2, 1);
        // No button has the id 7, so getting it back shows that the value given to EndDialog is
        // passed through as it is.
        EndDialog(dialog, 7);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(kModule, &t, owner, NameDialogProc, 0), 7);
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(DialogManager, MessageBoxShowsItsButtons) {
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-message-box.png").string();
    QueueDialogScript([&](HWND dialog) {
        char caption[32];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Attention !");
        // ASSERT_NE leaves the script alone and not the test, so with a button missing the box
        // would go unanswered and the comparison with IDNO below would fail too.
        ASSERT_NE(GetDlgItem(dialog, IDYES), nullptr);
        ASSERT_NE(GetDlgItem(dialog, IDNO), nullptr);
        EXPECT_TRUE(SaveWindowScreenshot(dialog, path));
        ClickDialogButton(dialog, IDNO);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Save the changes to the scene before closing?", "Attention !", MB_YESNO), IDNO);
    QueueDialogScript([](HWND dialog) { Key(dialog, VK_ESCAPE); });
    EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Attention !", MB_OK), IDOK);  // Esc answers OK
    // No script is left in the queue here. An unshown message box answers 0, unlike the -1 of an
    // unshown dialog.
    EXPECT_EQ(MessageBoxA(nullptr, "Nobody reads this.", "Attention !", MB_OK), 0);
}

TEST_F(DialogManager, ModuleTemplates) {
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(300), RT_DIALOG), nullptr);  // the host holds none of ours
    for (int id : {1000, 172, 1083, 1084, 300, 1081, 173, 10810, 10820, 302}) {
        SCOPED_TRACE(id);
        EXPECT_NE(FindResourceA(kModule, MAKEINTRESOURCEA(id), RT_DIALOG), nullptr);
    }
    // The sizes are in dialog units as stored in the template, not in pixels.
    const DialogTemplate* alert = FindDialogTemplate(1000);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->cx, 231);
    EXPECT_EQ(alert->cy, 117);
    EXPECT_EQ(alert->caption, "Tolbrane");
}

}  // namespace
