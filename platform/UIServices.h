#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

/// What the system needs of the desktop: modal message boxes and alerts, the mouse cursor, the
/// warning sound, the keyboard state, the millisecond clock and opening documents with their
/// applications. System code reaches the desktop only through this interface; the headless
/// implementation below is installed by default.
class UIServices {
public:
    virtual ~UIServices() = default;

    /// A modal message box with an OK button. `owner` is the toolkit window that asks (a
    /// qvWindow) or null; the implementation picks the native owner from it.
    virtual void ShowMessageBox(const void* owner, const char* text, const char* caption) = 0;
    /// A modal alert with up to three buttons; a null button text hides that button. Answers
    /// 1, 2 or 3 for the button pressed, 0 when the alert could not be shown.
    virtual int ShowAlertDialog(const void* owner, const char* message, const char* caption,
                                const char* firstButton, const char* secondButton,
                                const char* thirdButton) = 0;
    /// A modal one-line text prompt: true with the text the person confirmed in `outText`,
    /// false when cancelled or when no prompt can be shown (the default).
    virtual bool AskText(const void* owner, const char* caption, const char* prompt, const char* defaultText,
                         std::string& outText) {
        (void)owner, (void)caption, (void)prompt, (void)defaultText, (void)outText;
        return false;
    }
    /// Whether alerts, message boxes and prompts appear as dialog windows (a person answers
    /// them on the screen) rather than through the answers of these services.
    virtual bool ShowsDialogWindows();
    /// Shows the module's cursor resource of that number; -1 shows the standard arrow.
    virtual void SetCursor(int resource) = 0;
    /// The warning sound.
    virtual void Beep() = 0;
    /// True while the key (a virtual-key code) is held down.
    virtual bool IsKeyDown(int virtualKey) = 0;
    /// Milliseconds of a monotonic clock; wraps like a 32-bit tick count.
    virtual std::uint32_t TickCount() = 0;
    /// Opens a document or web address with its associated application; false on failure.
    /// The target is handed over as one argument, never through a command shell.
    virtual bool ShellOpen(const char* target) = 0;
};

/// The services in use.
UIServices& GetUIServices();

/// How a message box finds its native owner from the toolkit window that asks (or null);
/// the toolkit installs it. Without one, message boxes shown as windows have no owner.
using MessageBoxOwnerResolver = void* (*)(const void* owner);
void SetMessageBoxOwnerResolver(MessageBoxOwnerResolver resolver);
/// A message box with an OK button shown as a dialog window over the owner the resolver
/// finds; false when it could not be shown.
bool ShowMessageBoxWindow(const void* owner, const char* text, const char* caption);
/// How alerts and prompts are shown as dialog windows; the toolkit installs its alert and
/// input dialogs. `alert` answers 1, 2 or 3 for the button pressed and 0 when it could not be
/// shown; `askText` is true with the confirmed text.
struct DialogWindowPresenter {
    int (*alert)(const void* owner, const char* message, const char* caption, const char* firstButton,
                 const char* secondButton, const char* thirdButton) = nullptr;
    bool (*askText)(const void* owner, const char* caption, const char* prompt, const char* defaultText,
                    std::string& outText) = nullptr;
};
void SetDialogWindowPresenter(const DialogWindowPresenter& presenter);
const DialogWindowPresenter& GetDialogWindowPresenter();
/// Installs services that the caller keeps alive while they are installed; null puts the
/// default headless services back.
void SetUIServices(UIServices* services);

/// Desktop services without a desktop: message boxes and alerts are recorded and answered from
/// a script, the cursor, beeps and shell requests are recorded, keys are whatever was set, and
/// the clock is the process's monotonic clock unless a fixed tick count was set. While a
/// screen presenter runs, or when asked to, message boxes, alerts and prompts are shown as
/// the toolkit's dialog windows and answered by the person (or a test's dialog script), never
/// from the script of these services.
class HeadlessUIServices : public UIServices {
public:
    struct Message {
        std::string caption;
        std::string text;
    };
    struct Alert {
        std::string message;
        std::string caption;
        std::string buttons[3];  ///< empty for a hidden button
        int answer = 0;
    };

    void ShowMessageBox(const void* owner, const char* text, const char* caption) override;
    int ShowAlertDialog(const void* owner, const char* message, const char* caption, const char* firstButton,
                        const char* secondButton, const char* thirdButton) override;
    bool AskText(const void* owner, const char* caption, const char* prompt, const char* defaultText,
                 std::string& outText) override;
    bool ShowsDialogWindows() override;
    /// Shows alerts, message boxes and prompts as dialog windows even without a screen
    /// presenter (tests answer them with dialog scripts).
    void SetShowDialogWindows(bool show) { dialogWindows = show; }
    /// Answers alerts, message boxes and prompts from the script without showing them, even
    /// while a screen presenter runs: a run that nobody watches (a screenshot) never waits
    /// for a click.
    void SetUnattended(bool flag) { unattended = flag; }
    void SetCursor(int resource) override;
    void Beep() override;
    bool IsKeyDown(int virtualKey) override;
    std::uint32_t TickCount() override;
    bool ShellOpen(const char* target) override;

    struct Prompt {
        std::string caption;
        std::string prompt;
        std::string defaultText;
    };

    const std::vector<Message>& Messages() const { return messages; }
    const std::vector<Prompt>& Prompts() const { return prompts; }
    /// The next text prompt is confirmed with `text` (answers are used in the order queued);
    /// a prompt with no queued answer is cancelled.
    void QueueTextAnswer(const std::string& text) { textAnswers.push_back({true, text}); }
    void QueueTextCancel() { textAnswers.push_back({false, std::string()}); }
    const std::vector<Alert>& Alerts() const { return alerts; }
    /// Every cursor shown, in order (-1 for the arrow).
    const std::vector<int>& CursorHistory() const { return cursors; }
    /// The cursor shown last; -1 (the arrow) before any change.
    int CurrentCursor() const { return cursors.empty() ? -1 : cursors.back(); }
    int BeepCount() const { return beeps; }
    const std::vector<std::string>& ShellRequests() const { return shellRequests; }

    /// The next alert answers `answer` (answers are used in the order queued).
    void QueueAlertAnswer(int answer) { alertAnswers.push_back(answer); }
    /// The answer of alerts with no queued answer: 1, the default button, unless changed.
    void SetDefaultAlertAnswer(int answer) { defaultAlertAnswer = answer; }
    void SetKeyDown(int virtualKey, bool down);
    /// Freezes the clock at `ticks`; `AdvanceTickCount` moves the frozen clock.
    void SetTickCount(std::uint32_t ticks);
    void AdvanceTickCount(std::uint32_t milliseconds);
    /// Lets the clock run with the process's monotonic clock again.
    void UseRealClock() { clockFrozen = false; runningOffset = 0; }
    /// Lets the frozen clock run on from where it stands, at the monotonic clock's pace: it
    /// never runs back, so timers set while it stood fall due as they would have.
    void RunClockOn();
    /// Forgets every record, script, key and frozen tick.
    void Reset();

private:
    std::vector<Message> messages;
    std::vector<Alert> alerts;
    std::vector<Prompt> prompts;
    std::deque<std::pair<bool, std::string>> textAnswers;
    std::vector<int> cursors;
    std::vector<std::string> shellRequests;
    std::vector<int> keysDown;
    std::deque<int> alertAnswers;
    int defaultAlertAnswer = 1;
    int beeps = 0;
    bool dialogWindows = false;
    bool unattended = false;
    bool clockFrozen = false;
    std::uint32_t frozenTicks = 0;
    /// What the running clock adds to the monotonic clock (wraps like the ticks).
    std::uint32_t runningOffset = 0;
};

/// The headless services that are installed by default (tests read their records back).
HeadlessUIServices& DefaultHeadlessUIServices();
