/*
 * Shows modal-style alerts through the UI services unless one of two file-wide flags holds them
 * back, and words the settings failure text that callers can show.
 */
#include "foundation/AttentionMessage.h"
#include "foundation/SettingsNotSaved.h"

#include "platform/UIServices.h"

static bool alertsSuppressed = false;
static bool alertBusy = false;

bool AlertsSuppressed() { return alertsSuppressed; }

void SetAlertsSuppressed(bool suppressed) { alertsSuppressed = suppressed; }

bool IsAlertBusy() { return alertBusy; }

void SetAlertBusy(bool busy) { alertBusy = busy; }

// A null name leaves empty quotes: (nullptr, true) gives "Unable to write '' file." between the
// carriage returns.
std::string SettingsNotSavedMessage(const char* name, bool writeFailed) {
    return std::string(writeFailed ? "\rUnable to write '" : "\rUnable to open '") + (name != nullptr ? name : "") +
           (writeFailed ? "' file." : "' file for writing.") + "\r\rSettings may not be saved properly.";
}

void ShowAttentionMessage(const char* text, const qvWindow* owner) {
    // With either flag set the message is dropped, not queued for later.
    if (alertsSuppressed || alertBusy) return;
    AlertBusyScope busy;
    GetUIServices().ShowMessageBox(owner, text != nullptr ? text : "", kAttentionCaption);
}
