#include "foundation/AttentionMessage.h"

#include "platform/UIServices.h"

static bool alertsSuppressed = false;
static bool alertBusy = false;

bool AlertsSuppressed() { return alertsSuppressed; }

void SetAlertsSuppressed(bool suppressed) { alertsSuppressed = suppressed; }

bool IsAlertBusy() { return alertBusy; }

void SetAlertBusy(bool busy) { alertBusy = busy; }

void ShowAttentionMessage(const char* text, const qvWindow* owner) {
    if (alertsSuppressed || alertBusy) return;
    AlertBusyScope busy;
    GetUIServices().ShowMessageBox(owner, text != nullptr ? text : "", kAttentionCaption);
}
