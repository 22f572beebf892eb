#pragma once

class qvEvent;
class qvWindow;

namespace dialogs::detail {
/// Return (13) or Enter (3) posts OK (id 1) to the dialog, Escape (27) Cancel (id 2); true
/// when the key was one of them.
bool PostOkOrCancelForKey(qvWindow& dialog, const qvEvent& event);
}  // namespace dialogs::detail
