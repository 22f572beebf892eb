/*
 * Turns keys into the command notices of a dialog's buttons; a dialog using it must give OK id 1
 * and Cancel id 2.
 */
#include "ui/dialogs/internal/DialogKeys.h"

#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

namespace dialogs::detail {
bool PostOkOrCancelForKey(qvWindow& dialog, const qvEvent& event) {
    if (event.keyCode == 13 || event.keyCode == 3) {
        dialog.PostNotify(1, 0, qvEvent::kCommand);
        return true;
    }
    if (event.keyCode == 27) {
        dialog.PostNotify(2, 0, qvEvent::kCommand);
        return true;
    }
    return false;
}
}  // namespace dialogs::detail
