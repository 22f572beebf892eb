/*
 * Offers an event to the tabbed window first, then to the parent; with no parent it stays
 * unhandled.
 */
#include "ui/panels/DravAnimPane.h"

#include "toolkit/qvEvent.h"

DravAnimPane::DravAnimPane(const qvRect& frame, qvWindow* parentWindow) : qvTabbedWindow(frame, parentWindow, "") {
    Create();
}

bool DravAnimPane::HandleEvent(qvEvent& event) {
    if (qvTabbedWindow::HandleEvent(event)) return true;
    qvWindow* owner = GetParent();
    return owner != nullptr ? owner->HandleEvent(event) : false;
}
