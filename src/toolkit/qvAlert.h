#pragma once

#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Windows.h"

#include <cstdint>

class qvTabbedWindow;
class qvWindow;

/// The alert: a modal message with up to three buttons (a null text hides a button). Answers
/// 1, 2 or 3 for the button pressed (2 also for Escape and the close box), 0 when it could
/// not be shown, and -1 without showing anything while alerts are suppressed or another
/// alert or attention message is open.
int32_t ShowAlert(qvWindow* owner, const char* message, const char* firstButton, const char* secondButton,
                  const char* thirdButton, int32_t unused, const char* caption);

/// The owner of alerts that name no window: the host's main window, or the Set-Up Window's
/// frame window while it exists.
HWND DefaultAlertOwner();
void SetDefaultAlertOwner(HWND window);

/// Moves a dialog window so that its centre lies over the window it belongs to (`owner`, else
/// the current modal window, else the default alert owner), kept on the screen; a dialog
/// without one stays where it was made.
void CentreDialogOverOwner(qvWindow& dialog, const qvWindow* owner = nullptr);

/// What an alert dialog shows: up to three button texts (null hides a button), the message
/// and the caption (empty keeps the template's).
struct AlertRecord {
    const char* firstButton = nullptr;
    const char* secondButton = nullptr;
    const char* thirdButton = nullptr;
    const char* message = nullptr;
    const char* caption = nullptr;
    int32_t unused = 0;
};

/// The dialog procedure of the alert (template 1000): the buttons 1, 2 and 10 end it with
/// 1, 2 and 3.
INT_PTR AlertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/// Lets message boxes shown as windows find their owner: the asking window, else the current
/// modal window, else the default alert owner.
void InstallMessageBoxOwner();

/// The dialog procedure of `qvInputDialog`: centres the dialog over its parent, shows the
/// prompt and the default text (selected, with the focus); OK keeps the entered text and
/// ends with 0, Cancel ends with -1.
INT_PTR InputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

/// A one-line text or number prompt on a dialog template of the caller's choice.
class qvInputDialog {
public:
    static constexpr int32_t kTextSize = 256;

    /// Texts are copied (255 characters at most; null leaves one empty).
    qvInputDialog(int32_t templateId, qvTabbedWindow* parent, const char* prompt, int32_t promptItemId,
                  int32_t editItemId, const char* defaultText, const char* caption);
    virtual ~qvInputDialog() = default;

    /// Runs the dialog; on OK (0) reads the entered text as a decimal integer (0 when it is
    /// none). -1 for Cancel, and at once when no template is set.
    virtual int32_t AskInteger(int32_t& outValue);
    /// Runs the dialog; on OK (0) copies the entered text (at most 255 characters).
    virtual int32_t AskText(char* outText);
    /// Clears the ids, texts, template and parent; the result text stays.
    virtual void Reset();

    const char* ResultText() const { return resultText; }

private:
    friend INT_PTR InputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    int32_t Run();

    char resultText[kTextSize] = {};
    int32_t promptItemId = 0;
    char promptText[kTextSize] = {};
    char caption[kTextSize] = {};
    int32_t editItemId = 0;
    char defaultText[kTextSize] = {};
    int32_t templateId = 0;
    qvTabbedWindow* parent = nullptr;
};
