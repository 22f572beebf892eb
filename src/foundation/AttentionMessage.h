#pragma once

class qvWindow;

/// The caption of every attention message.
inline constexpr const char* kAttentionCaption = "Attention !";

/// True while the effect runs without a user interface: alerts and attention messages then
/// show nothing. The host bridge sets it; nothing clears it in normal use.
bool AlertsSuppressed();
void SetAlertsSuppressed(bool suppressed);

/// True while an alert or attention message is open; a second one is not shown meanwhile
/// (a timer or a nested failure must not stack message boxes).
bool IsAlertBusy();
void SetAlertBusy(bool busy);

/// Marks an alert as open for its lifetime, clearing the mark however the alert ends.
class AlertBusyScope {
public:
    AlertBusyScope() { SetAlertBusy(true); }
    ~AlertBusyScope() { SetAlertBusy(false); }
    AlertBusyScope(const AlertBusyScope&) = delete;
    AlertBusyScope& operator=(const AlertBusyScope&) = delete;
};

/// Shows the text in a message box captioned "Attention !" with an OK button, owned by the
/// given window (else the current modal window, else the main window). Does nothing while
/// alerts are suppressed or another alert or attention message is open.
void ShowAttentionMessage(const char* text, const qvWindow* owner = nullptr);
