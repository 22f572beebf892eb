#include "toolkit/qvAlert.h"

#include "toolkit/qvControl.h"
#include "toolkit/qvWindow.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <cstring>
#include <string>

static HWND defaultAlertOwner = nullptr;

HWND DefaultAlertOwner() { return defaultAlertOwner; }

void SetDefaultAlertOwner(HWND window) { defaultAlertOwner = window; }

int32_t ShowAlert(qvWindow* owner, const char* message, const char* firstButton, const char* secondButton,
                  const char* thirdButton, int32_t, const char* caption) {
    if (AlertsSuppressed() || IsAlertBusy()) return -1;
    AlertBusyScope busy;
    Beep();
    try {
        // The desktop services show the dialog (a person answers) or answer it from their
        // script when there is no person.
        const int answer = GetUIServices().ShowAlertDialog(owner, message != nullptr ? message : "",
                                                           caption != nullptr ? caption : "", firstButton,
                                                           secondButton, thirdButton);
        return answer >= 1 && answer <= 3 ? answer : 0;
    } catch (...) {
        return 0;
    }
}

static void CopyText(char* out, const char* text) {
    std::snprintf(out, qvInputDialog::kTextSize, "%s", text != nullptr ? text : "");
}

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
    templateId = 0;
    parent = nullptr;
}

int32_t qvInputDialog::Run() {
    if (templateId == 0) return -1;
    std::string answer;
    if (!GetUIServices().AskText(parent, caption, promptText, defaultText, answer)) return -1;
    CopyText(resultText, answer.c_str());
    return 0;
}

int32_t qvInputDialog::AskInteger(int32_t& outValue) {
    const int32_t result = Run();
    if (result != 0) return result;
    int value = 0;
    if (std::sscanf(resultText, "%d", &value) != 1) value = 0;
    outValue = value;
    return 0;
}

int32_t qvInputDialog::AskText(char* outText) {
    const int32_t result = Run();
    if (result == 0 && outText != nullptr) std::memcpy(outText, resultText, std::strlen(resultText) + 1);
    return result;
}
