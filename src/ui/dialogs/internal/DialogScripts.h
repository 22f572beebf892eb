#pragma once

#include "toolkit/qvMessageLoop.h"

#include "platform/win/Win32Windows.h"

#include <deque>
#include <functional>
#include <utility>

namespace dialogs::detail {

/// Scripts that work the modal dialogs of one kind without a person, used in the order
/// queued: the next one starts from a zero-delay timer once the dialog's loop dispatches,
/// and `CloseLeftOpen` ends a dialog that the script left open.
template <class Dialog>
class DialogScripts {
public:
    using Script = std::function<void(Dialog&)>;
    using CloseLeftOpen = void (*)(Dialog&);

    static void Queue(Script script) { Waiting().push_back(std::move(script)); }
    static void Clear() { Waiting().clear(); }
    static bool HasWaiting() { return !Waiting().empty(); }

    /// Hands the next waiting script to the dialog's loop (nothing when none waits).
    static void Arm(Dialog& dialog, UINT_PTR timerId, CloseLeftOpen close) {
        if (Waiting().empty()) return;
        pending = std::move(Waiting().front());
        Waiting().pop_front();
        closeLeftOpen = close;
        SetTimer(dialog.GetNativeHandle(), timerId, 0, &Fire);
    }
    /// Runs the dialog's modal loop as the running dialog; a nested run keeps the outer.
    static void RunLoop(Dialog& dialog) {
        Dialog* outer = running;
        running = &dialog;
        RunModalLoop(&dialog);
        running = outer;
    }

private:
    static std::deque<Script>& Waiting() {
        static std::deque<Script> scripts;
        return scripts;
    }
    static void Fire(HWND window, UINT, UINT_PTR id, DWORD) {
        KillTimer(window, id);
        Script script = std::move(pending);
        pending = nullptr;
        Dialog* dialog = running;
        if (dialog == nullptr) return;
        if (script) script(*dialog);
        if (running == dialog && closeLeftOpen != nullptr) closeLeftOpen(*dialog);
    }

    static inline Script pending;
    static inline Dialog* running = nullptr;
    static inline CloseLeftOpen closeLeftOpen = nullptr;
};

}  // namespace dialogs::detail
