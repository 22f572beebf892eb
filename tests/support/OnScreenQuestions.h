#pragma once

#include "platform/UIServices.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/// Desktop services that fail the test when an alert or a prompt reaches them directly: every
/// question must come to the person as the toolkit's dialog on the screen, which the test
/// answers with dialog scripts. Installed for its lifetime.
class OnScreenQuestionsOnly : public HeadlessUIServices {
public:
    OnScreenQuestionsOnly() { SetUIServices(this); }
    ~OnScreenQuestionsOnly() override { SetUIServices(nullptr); }
    OnScreenQuestionsOnly(const OnScreenQuestionsOnly&) = delete;
    OnScreenQuestionsOnly& operator=(const OnScreenQuestionsOnly&) = delete;

    int ShowAlertDialog(const void*, const char* message, const char*, const char*, const char*,
                        const char*) override {
        ADD_FAILURE() << "an alert was answered without being shown: " << (message != nullptr ? message : "");
        return 0;
    }
    bool AskText(const void*, const char*, const char* prompt, const char*, std::string&) override {
        ADD_FAILURE() << "a prompt was answered without being shown: " << (prompt != nullptr ? prompt : "");
        return false;
    }
    bool ShowsDialogWindows() override { return true; }
};

namespace questions {

inline std::string TextOf(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

/// Whether the dialog's centre lies over its owner's centre (the screen's without an owner), within
/// the few pixels a caption moves a dialog centred by its client area.
inline bool CentredOverOwner(HWND dialog) {
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = GetWindow(dialog, GW_OWNER)) GetWindowRect(owner, &over);
    RECT frame;
    GetWindowRect(dialog, &frame);
    return std::abs((frame.left + frame.right) - (over.left + over.right)) <= 32 &&
           std::abs((frame.top + frame.bottom) - (over.top + over.bottom)) <= 32;
}

/// What a scripted dialog showed.
struct Seen {
    bool shown = false;
    std::string message;  ///< the alert's message or the prompt's text
    std::string buttons[3];
    bool centred = false;
    bool owned = false;
    bool shot = false;  ///< its picture was saved
};

/// Answers the next dialog as the alert: presses button 1, 2 or 3; with a path, saves its
/// picture there first.
inline void AnswerAlert(int button, Seen& seen, const std::string& shotPath = {}) {
    QueueDialogScript([button, &seen, shotPath](HWND dialog) {
        if (!shotPath.empty()) seen.shot = SaveWindowScreenshot(dialog, shotPath);
        seen.shown = true;
        seen.message = TextOf(GetDlgItem(dialog, 11));
        const int ids[3] = {IDOK, IDCANCEL, 10};
        for (int i = 0; i < 3; ++i)
            if (IsWindowVisible(GetDlgItem(dialog, ids[i]))) seen.buttons[i] = TextOf(GetDlgItem(dialog, ids[i]));
        seen.centred = CentredOverOwner(dialog);
        seen.owned = GetWindow(dialog, GW_OWNER) != nullptr;
        ClickDialogButton(dialog, ids[button - 1]);
    });
}

/// Answers the next dialog as the one-line prompt: types `text` and presses OK, or presses
/// Cancel when it is null.
inline void AnswerPrompt(const char* text, Seen& seen) {
    const std::string typed = text != nullptr ? text : "";
    const bool confirm = text != nullptr;
    QueueDialogScript([typed, confirm, &seen](HWND dialog) {
        seen.shown = true;
        seen.message = TextOf(GetDlgItem(dialog, 1004));
        seen.centred = CentredOverOwner(dialog);
        seen.owned = GetWindow(dialog, GW_OWNER) != nullptr;
        if (confirm) SetDlgItemTextA(dialog, 1003, typed.c_str());
        ClickDialogButton(dialog, confirm ? IDOK : IDCANCEL);
    });
}

}  // namespace questions
