#pragma once

namespace managers::detail {

/// Asks a question in the alert dialog with up to three buttons (null: none) and answers
/// the button pressed, 1 for the first. While alerts are suppressed, and when the dialog
/// gives no answer, the first button counts as pressed.
int AskUser(const char* message, const char* first, const char* second, const char* third);

}  // namespace managers::detail
