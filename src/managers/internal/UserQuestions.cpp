/*
 * Shows a question as a toolkit alert and raises an answer below 1 to 1, so callers get a button
 * number.
 */
#include "managers/internal/UserQuestions.h"

#include "foundation/AttentionMessage.h"
#include "toolkit/qvAlert.h"

namespace managers::detail {

int AskUser(const char* message, const char* first, const char* second, const char* third) {
    if (AlertsSuppressed()) return 1;
    const int answer = ShowAlert(nullptr, message, first, second, third, 0, "");
    return answer >= 1 ? answer : 1;
}

}  // namespace managers::detail
