/*
 * Gives the program one place to ask for message boxes, alerts, text prompts and other desktop
 * services. Callers get the installed service object, or a headless one when none is installed.
 * The headless object records requests and answers alerts and prompts from queues filled
 * beforehand, unless dialog windows are to be shown; then it hands them to the registered
 * presenter functions. The installed pointer, owner resolver and presenter are file-level state
 * shared by all callers.
 */
#include "platform/UIServices.h"

#include "platform/win/Win32Dialogs.h"
#include "platform/win/WindowPresentation.h"

#include <algorithm>
#include <chrono>

static UIServices* installedServices = nullptr;

HeadlessUIServices& DefaultHeadlessUIServices() {
    static HeadlessUIServices services;
    return services;
}

UIServices& GetUIServices() {
    if (installedServices != nullptr) return *installedServices;
    return DefaultHeadlessUIServices();
}

// Stores only the pointer, so the object must outlive its installation; null brings the headless
// default back.
void SetUIServices(UIServices* services) { installedServices = services; }

bool UIServices::ShowsDialogWindows() { return GetWindowPresenter() != nullptr; }

static MessageBoxOwnerResolver ownerResolver = nullptr;

void SetMessageBoxOwnerResolver(MessageBoxOwnerResolver resolver) { ownerResolver = resolver; }

bool ShowMessageBoxWindow(const void* owner, const char* text, const char* caption) {
    HWND native = ownerResolver != nullptr ? static_cast<HWND>(ownerResolver(owner)) : nullptr;
    // MessageBoxA returns 0 on failure, so true means the box was shown and closed.
    return MessageBoxA(native, text, caption, MB_OK) != 0;
}

static DialogWindowPresenter dialogPresenter;

void SetDialogWindowPresenter(const DialogWindowPresenter& presenter) { dialogPresenter = presenter; }

const DialogWindowPresenter& GetDialogWindowPresenter() { return dialogPresenter; }

static std::string TextOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

void HeadlessUIServices::ShowMessageBox(const void* owner, const char* text, const char* caption) {
    // Recorded even when a window follows, unlike alerts and prompts, which are recorded only when
    // no window is to be shown.
    messages.push_back({TextOrEmpty(caption), TextOrEmpty(text)});
    if (ShowsDialogWindows()) ShowMessageBoxWindow(owner, text, caption);
}

bool HeadlessUIServices::ShowsDialogWindows() {
    // The unattended setting overrides both reasons to show windows.
    return !unattended && (dialogWindows || UIServices::ShowsDialogWindows());
}

int HeadlessUIServices::ShowAlertDialog(const void* owner, const char* message, const char* caption,
                                        const char* firstButton, const char* secondButton,
                                        const char* thirdButton) {
    if (ShowsDialogWindows()) {
        // A person answers on the screen; without the toolkit's dialog the alert is not shown.
        if (dialogPresenter.alert == nullptr) return 0;
        return dialogPresenter.alert(owner, message, caption, firstButton, secondButton, thirdButton);
    }
    Alert alert;
    alert.message = TextOrEmpty(message);
    alert.caption = TextOrEmpty(caption);
    alert.buttons[0] = TextOrEmpty(firstButton);
    alert.buttons[1] = TextOrEmpty(secondButton);
    alert.buttons[2] = TextOrEmpty(thirdButton);
    alert.answer = defaultAlertAnswer;
    // Queued answers go first in, first out, then the default applies: with 2 and 1 queued and a
    // default of 0, three alerts get 2, 1, 0.
    if (!alertAnswers.empty()) {
        alert.answer = alertAnswers.front();
        alertAnswers.pop_front();
    }
    alerts.push_back(alert);
    return alert.answer;
}

bool HeadlessUIServices::AskText(const void* owner, const char* caption, const char* prompt, const char* defaultText,
                                 std::string& outText) {
    if (ShowsDialogWindows())
        return dialogPresenter.askText != nullptr && dialogPresenter.askText(owner, caption, prompt, defaultText, outText);
    prompts.push_back({TextOrEmpty(caption), TextOrEmpty(prompt), TextOrEmpty(defaultText)});
    // No queued answer counts as cancelled and leaves outText untouched.
    if (textAnswers.empty()) return false;
    // Copied by value, because pop_front destroys the element.
    const auto [confirmed, text] = textAnswers.front();
    textAnswers.pop_front();
    if (confirmed) outText = text;
    return confirmed;
}

void HeadlessUIServices::SetCursor(int resource) { cursors.push_back(resource); }

void HeadlessUIServices::Beep() { ++beeps; }

bool HeadlessUIServices::IsKeyDown(int virtualKey) {
    return std::find(keysDown.begin(), keysDown.end(), virtualKey) != keysDown.end();
}

static std::uint32_t MonotonicTicks() {
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps after 2^32 milliseconds, about 49.7 days; unsigned differences stay right across the
    // wrap.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

std::uint32_t HeadlessUIServices::TickCount() {
    if (clockFrozen) return frozenTicks;
    return MonotonicTicks() + runningOffset;
}

bool HeadlessUIServices::ShellOpen(const char* target) {
    shellRequests.push_back(TextOrEmpty(target));
    return true;
}

void HeadlessUIServices::SetKeyDown(int virtualKey, bool down) {
    auto found = std::find(keysDown.begin(), keysDown.end(), virtualKey);
    // Each key is held at most once, so a single erase releases it.
    if (down && found == keysDown.end()) keysDown.push_back(virtualKey);
    if (!down && found != keysDown.end()) keysDown.erase(found);
}

void HeadlessUIServices::SetTickCount(std::uint32_t ticks) {
    clockFrozen = true;
    frozenTicks = ticks;
}

void HeadlessUIServices::AdvanceTickCount(std::uint32_t milliseconds) {
    // Freezes a running clock at its current reading first, and leaves it frozen.
    if (!clockFrozen) SetTickCount(TickCount());
    frozenTicks += milliseconds;
}

void HeadlessUIServices::RunClockOn() {
    if (!clockFrozen) return;
    // The clock resumes from the frozen value. Frozen at 500 with 2000 monotonic ticks, the offset
    // wraps to 2^32 - 1500, so tick 2100 reads 600.
    runningOffset = frozenTicks - MonotonicTicks();
    clockFrozen = false;
}

// Leaves the installed service, resolver and presenter as they are.
void HeadlessUIServices::Reset() { *this = HeadlessUIServices(); }
