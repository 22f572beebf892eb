/*
 * Queues notices for controls and tells them when a message posted to the control's window is
 * handled.
 */
#include "toolkit/qvDeferredNotices.h"

#include "toolkit/qvControl.h"
#include "toolkit/qvWindowRef.h"

#include <deque>
#include <utility>

namespace {
struct DeferredNotice {
    qvWindowRef control;
    int32_t value = 0;
    int32_t kind = 0;
};
}  // namespace

static std::deque<DeferredNotice>& DeferredNotices() {
    static std::deque<DeferredNotice> notices;
    return notices;
}

void NotifyParentLater(qvControl& control, int32_t value, int32_t kind) {
    HWND wake = control.GetNativeHandle();
    if (wake == nullptr) {
        control.NotifyParent(value, kind);
        return;
    }
    DeferredNotices().push_back(DeferredNotice{qvWindowRef(&control), value, kind});
    PostMessageA(wake, kDeferredNoticesMessage, 0, 0);
}

void RunDeferredNotices() {
    // A notice may put off others: they wait for the message each posted.
    std::deque<DeferredNotice> due;
    // Takes the whole queue: with two notices waiting, the first message tells both and the second
    // finds none.
    due.swap(DeferredNotices());
    while (!due.empty()) {
        DeferredNotice notice = std::move(due.front());
        due.pop_front();
        // Looked up just before telling, because an earlier notice in this run may have destroyed
        // the control.
        if (auto* control = notice.control.As<qvControl>()) control->NotifyParent(notice.value, notice.kind);
    }
}
