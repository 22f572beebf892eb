/*
 * Shows modal alerts and text prompts, either as Win32 dialogs built from templates or, when
 * dialogs do not appear as windows, through the UI services. Both kinds pick their owner window by
 * the same fallback chain, which ends at one shared default handle. The same dialogs are also
 * registered with the services as presenters, so requests that start there end up here. Each
 * dialog procedure gets a pointer to its caller's data through the creation parameter, and that
 * data must stay alive until the modal call returns.
 */
#include "toolkit/qvAlert.h"

#include "toolkit/qvControl.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvWindow.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Edit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

static HWND defaultAlertOwner = nullptr;

// The cast is needed because `GetNativeHandle` is called on a non-const window. A null result
// covers both a null window and one without a native handle, so `DialogOwner` can move on to its
// next candidate.
static HWND NativeOf(const qvWindow* window) {
    return window != nullptr ? const_cast<qvWindow*>(window)->GetNativeHandle() : nullptr;
}

HWND DefaultAlertOwner() { return defaultAlertOwner; }

void SetDefaultAlertOwner(HWND window) {
    defaultAlertOwner = window;
    InstallMessageBoxOwner();
}

// The window a dialog belongs to: the asking window, else the current modal window, else the
// default alert owner.
static HWND DialogOwner(const qvWindow* owner) {
    if (HWND native = NativeOf(owner)) return native;
    if (HWND modal = NativeOf(CurrentModalWindow())) return modal;
    return DefaultAlertOwner();
}

// The pointer arrives untyped, so whoever asks through the services must pass a `qvWindow` pointer
// or null; nothing here can check it.
static void* MessageBoxOwner(const void* owner) { return DialogOwner(static_cast<const qvWindow*>(owner)); }

static HINSTANCE Module() { return static_cast<HINSTANCE>(GetModuleInstance()); }

static int RunAlertDialog(qvWindow* owner, const char* message, const char* caption, const char* firstButton,
                          const char* secondButton, const char* thirdButton) {
    // The record may live on the stack because `DialogBoxParamA` returns only after the dialog has
    // ended.
    AlertRecord record{firstButton, secondButton, thirdButton, message, caption, 0};
    const INT_PTR answer = DialogBoxParamA(Module(), MAKEINTRESOURCEA(1000), DialogOwner(owner), AlertDialogProc,
                                           reinterpret_cast<LPARAM>(&record));
    // A dialog that cannot be created yields 0 or -1 from Windows; both become 0, so callers see
    // only 0 to 3.
    return answer >= 1 && answer <= 3 ? static_cast<int>(answer) : 0;
}

// The desktop services show their alerts and prompts as these dialogs whenever dialogs appear
// as windows, so that nothing that reaches them directly is answered without being shown.
static int ServicesAlert(const void* owner, const char* message, const char* caption, const char* firstButton,
                         const char* secondButton, const char* thirdButton) {
    return RunAlertDialog(const_cast<qvWindow*>(static_cast<const qvWindow*>(owner)), message, caption, firstButton,
                          secondButton, thirdButton);
}

static bool ServicesPrompt(const void* owner, const char* caption, const char* prompt, const char* defaultText,
                           std::string& outText) {
    // An owner that is not a `qvTabbedWindow` turns into a null parent here, and the dialog then
    // takes its owner from the modal window or the default.
    qvInputDialog dialog(1084, dynamic_cast<qvTabbedWindow*>(const_cast<qvWindow*>(static_cast<const qvWindow*>(owner))),
                         prompt, 1004, 1003, defaultText, caption);
    char text[qvInputDialog::kTextSize] = {};
    // On Cancel `outText` keeps what it held.
    if (dialog.AskText(text) != 0) return false;
    outText = text;
    return true;
}

// Called again before each windowed dialog and whenever the default owner changes; repeating it
// merely registers the same functions.
void InstallMessageBoxOwner() {
    SetMessageBoxOwnerResolver(MessageBoxOwner);
    SetDialogWindowPresenter({ServicesAlert, ServicesPrompt});
}

static RECT CentredOver(HWND owner, int width, int height) {
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner != nullptr) GetWindowRect(owner, &over);
    // Half of left + right - width puts the centres together: an owner from 100 to 500 and a
    // dialog 200 wide give x = 200. The inner `max` keeps the upper bound from falling below 0,
    // which `clamp` requires, so a dialog wider than the primary screen starts at 0.
    const int x = std::clamp((over.left + over.right - width) / 2, 0,
                             std::max(0, GetSystemMetrics(SM_CXSCREEN) - width));
    const int y = std::clamp((over.top + over.bottom - height) / 2, 0,
                             std::max(0, GetSystemMetrics(SM_CYSCREEN) - height));
    return RECT{x, y, x + width, y + height};
}

void CentreDialogOverOwner(qvWindow& dialog, const qvWindow* owner) {
    HWND window = dialog.GetNativeHandle();
    HWND over = DialogOwner(owner);
    // The dialog may itself be the current modal window, in which case the fallback chain returns
    // it and there is nothing to centre over.
    if (window == nullptr || over == nullptr || over == window) return;
    RECT frame;
    GetWindowRect(window, &frame);
    const RECT centred = CentredOver(over, frame.right - frame.left, frame.bottom - frame.top);
    SetWindowPos(window, nullptr, centred.left, centred.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves a dialog so that its centre lies over the centre of its owner (the primary screen
// for a dialog without one).
static void CentreOverOwner(HWND dialog) {
    RECT frame;
    GetWindowRect(dialog, &frame);
    const RECT centred = CentredOver(GetWindow(dialog, GW_OWNER), frame.right - frame.left, frame.bottom - frame.top);
    SetWindowPos(dialog, nullptr, centred.left, centred.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

INT_PTR AlertDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const AlertRecord*>(lParam);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        // These ids must match the controls in the template; 11 below is the message text.
        const std::pair<int, const char*> buttons[3] = {
            {IDOK, record->firstButton}, {IDCANCEL, record->secondButton}, {10, record->thirdButton}};
        for (const auto& [id, text] : buttons) {
            if (text != nullptr) SetDlgItemTextA(dialog, id, text);
            else ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
        }
        SetDlgItemTextA(dialog, 11, record->message != nullptr ? record->message : "");
        if (record->caption != nullptr && record->caption[0] != '\0') SetWindowTextA(dialog, record->caption);
        CentreOverOwner(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        // Escape also arrives as `IDCANCEL`, so the answer can be 2 even when the second button is
        // hidden.
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        case 10:
            EndDialog(dialog, 3);
            return TRUE;
        default:
            break;
        }
    }
    return FALSE;
}

int32_t ShowAlert(qvWindow* owner, const char* message, const char* firstButton, const char* secondButton,
                  const char* thirdButton, int32_t unused, const char* caption) {
    // This test must come before the busy scope is entered. The modal dialog keeps dispatching
    // messages, so a handler may ask for another alert meanwhile; that one gets -1.
    if (AlertsSuppressed() || IsAlertBusy()) return -1;
    AlertBusyScope busy;
    Beep();
    try {
        UIServices& services = GetUIServices();
        (void)unused;
        if (services.ShowsDialogWindows()) {
            // On the screen: the alert dialog of the module, a person answers.
            InstallMessageBoxOwner();
            return RunAlertDialog(owner, message, caption, firstButton, secondButton, thirdButton);
        }
        // Without a screen nobody can answer: only the scripts of tests do.
        const int answer = services.ShowAlertDialog(owner, message != nullptr ? message : "",
                                                    caption != nullptr ? caption : "", firstButton, secondButton,
                                                    thirdButton);
        return answer >= 1 && answer <= 3 ? answer : 0;
    } catch (...) {
        // An exception from the services does not reach the caller; it counts as an alert that
        // could not be shown.
        return 0;
    }
}

// `out` must hold `kTextSize` bytes. Longer text is cut and still terminated: 300 characters leave
// the first 255.
static void CopyText(char* out, const char* text) {
    std::snprintf(out, qvInputDialog::kTextSize, "%s", text != nullptr ? text : "");
}

// The texts are copied but the parent is only pointed to, so it must outlive any later run of the
// dialog.
qvInputDialog::qvInputDialog(int32_t dialogTemplate, qvTabbedWindow* parentWindow, const char* prompt,
                             int32_t promptItem, int32_t editItem, const char* defaultValue, const char* title)
    : promptItemId(promptItem), editItemId(editItem), templateId(dialogTemplate), parent(parentWindow) {
    CopyText(promptText, prompt);
    CopyText(defaultText, defaultValue);
    CopyText(caption, title);
}

void qvInputDialog::Reset() {
    promptItemId = editItemId = 0;
    promptText[0] = caption[0] = defaultText[0] = '\0';
    // A zero template makes `Run` answer -1 at once, so a reset object can no longer prompt.
    templateId = 0;
    parent = nullptr;
}

INT_PTR InputDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* input = reinterpret_cast<qvInputDialog*>(lParam);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
        HWND parent = input->parent != nullptr ? input->parent->GetNativeHandle() : nullptr;
        if (parent != nullptr) {
            // The dialog's client centre over the parent's client centre; its size is kept.
            RECT parentFrame, parentClient, client;
            GetWindowRect(parent, &parentFrame);
            GetClientRect(parent, &parentClient);
            GetClientRect(dialog, &client);
            // A client rectangle starts at 0, so its right edge is its width. With the parent's
            // left at 100, a client width of 800 and a dialog client width of 300, x is 100 + 400
            // - 150 = 350.
            const int x = parentFrame.left + parentClient.right / 2 - client.right / 2;
            const int y = parentFrame.top + parentClient.bottom / 2 - client.bottom / 2;
            SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
        } else {
            CentreOverOwner(dialog);
        }
        SetWindowTextA(dialog, input->caption);
        SetDlgItemTextA(dialog, input->promptItemId, input->promptText);
        SetDlgItemTextA(dialog, input->editItemId, input->defaultText);
        HWND edit = GetDlgItem(dialog, input->editItemId);
        // With the whole default selected, the first key typed replaces it.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SetFocus(edit);
        return FALSE;  // the focus is set
    }
    if (message != WM_COMMAND) return FALSE;
    // Null until `WM_INITDIALOG` has stored the pointer, and commands can arrive before that;
    // hence the check below.
    auto* input = reinterpret_cast<qvInputDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    if (LOWORD(wParam) == IDOK && input != nullptr) {
        // The text has to be fetched while the edit control still exists. Cancel skips this,
        // leaving the previous result text in place.
        GetDlgItemTextA(dialog, input->editItemId, input->resultText, qvInputDialog::kTextSize);
        EndDialog(dialog, 0);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, -1);
        return TRUE;
    }
    return FALSE;
}

int32_t qvInputDialog::Run() {
    if (templateId == 0) return -1;
    if (GetUIServices().ShowsDialogWindows()) {
        InstallMessageBoxOwner();
        HWND owner = DialogOwner(parent);
        const INT_PTR result =
            DialogBoxParamA(Module(), MAKEINTRESOURCEA(templateId), owner, InputDialogProc, reinterpret_cast<LPARAM>(this));
        // Any nonzero result counts as Cancel, including the -1 Windows gives when the dialog
        // cannot be created.
        return result == 0 ? 0 : -1;
    }
    std::string answer;
    if (!GetUIServices().AskText(parent, caption, promptText, defaultText, answer)) return -1;
    // The services' answer may have any length; it is cut to 255 characters, the same limit as the
    // edit control's text above.
    CopyText(resultText, answer.c_str());
    return 0;
}

int32_t qvInputDialog::AskInteger(int32_t& outValue) {
    const int32_t result = Run();
    if (result != 0) return result;
    int value = 0;
    // Leading digits are enough: "12abc" gives 12, while "abc" gives 0 and still reports success.
    // After Cancel `outValue` is not touched.
    if (std::sscanf(resultText, "%d", &value) != 1) value = 0;
    outValue = value;
    return 0;
}

int32_t qvInputDialog::AskText(char* outText) {
    const int32_t result = Run();
    // The caller's buffer needs room for `kTextSize` bytes, as no size is passed. With a null
    // buffer the text can still be read through `ResultText`.
    if (result == 0 && outText != nullptr) std::memcpy(outText, resultText, std::strlen(resultText) + 1);
    return result;
}
