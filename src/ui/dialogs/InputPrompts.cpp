/*
 * Asks for one line of text and, for numbers, converts it both ways. AskForNumber and
 * AskForInteger print their default, pass it through AskForText and parse the answer, so an empty
 * answer counts as Cancel for them too.
 */
#include "ui/dialogs/InputPrompts.h"

#include "toolkit/qvAlert.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static constexpr int32_t kPromptTemplate = 1084;
static constexpr int32_t kPromptItem = 1004;
static constexpr int32_t kEntryItem = 1003;
// Room for 255 characters and the terminating zero.
static constexpr size_t kTextBytes = 256;

bool AskForText(qvTabbedWindow* parent, const char*, const char* prompt, int32_t, const char* defaultText,
                char* outText) {
    char text[kTextBytes];
    // The default is copied, and cut to fit, before outText is written, which lets both be the
    // same buffer.
    std::snprintf(text, sizeof text, "%s", defaultText != nullptr ? defaultText : "");
    qvInputDialog dialog(kPromptTemplate, parent, prompt, kPromptItem, kEntryItem, text, "");
    char answer[kTextBytes] = {};
    if (dialog.AskText(answer) != 0 || answer[0] == '\0') return false;
    if (outText != nullptr) std::memcpy(outText, answer, std::strlen(answer) + 1);
    return true;
}

bool AskForNumber(qvTabbedWindow* parent, const char* title, const char* prompt, int32_t lengthHint,
                  double defaultValue, double* outValue) {
    char text[kTextBytes];
    // "%g" keeps six significant digits: 0.1234567 is shown as 0.123457, and OK without an edit
    // returns the shown value.
    std::snprintf(text, sizeof text, "%g", defaultValue);
    char answer[kTextBytes] = {};
    const bool answered = AskForText(parent, title, prompt, lengthHint, text, answer);
    if (outValue != nullptr) *outValue = answered ? std::atof(answer) : defaultValue;
    return answered;
}

bool AskForInteger(qvTabbedWindow* parent, const char* title, const char* prompt, int32_t lengthHint,
                   int32_t defaultValue, int32_t* outValue) {
    char text[kTextBytes];
    std::snprintf(text, sizeof text, "%d", defaultValue);
    char answer[kTextBytes] = {};
    const bool answered = AskForText(parent, title, prompt, lengthHint, text, answer);
    if (outValue == nullptr) return answered;
    if (!answered) {
        *outValue = defaultValue;
        return false;
    }
    // Reading stops at the first character that is no digit: "12.7" gives 12 and "abc" gives 0.
    // Where long has 64 bits, "3000000000" is then clamped to 2147483647.
    long value = std::strtol(answer, nullptr, 10);
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *outValue = int32_t(value);
    return true;
}
