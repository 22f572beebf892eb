#include "managers/internal/UserQuestions.h"

#include "foundation/AttentionMessage.h"

#include "platform/UIServices.h"

namespace managers::detail {

int AskUser(const char* message, const char* first, const char* second, const char* third) {
    if (AlertsSuppressed()) return 1;
    const int answer = GetUIServices().ShowAlertDialog(nullptr, message, "", first, second, third);
    return answer != 0 ? answer : 1;
}

}  // namespace managers::detail
