#pragma once

#include "toolkit/qvControl.h"

/// A page of the animation control panel: a child window that keeps its own controls and
/// hands every event it does not take (all but tab-order moves) to its parent, so that the
/// controls' notifications reach the panel.
class DravAnimPane : public qvTabbedWindow {
public:
    DravAnimPane(const qvRect& frame, qvWindow* parent);

    const char* GetTypeName() const override { return "DravAnimPane"; }
    bool HandleEvent(qvEvent& event) override;
};
