#pragma once

// A panel of the Set-Up Window put on a frame of its own beside the others, for the tests
// that need it and another panel on the screen at once.

#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

/// Puts panel `number` on a frame of its own at the right edge of the layout, 30 % of its
/// width, while it lives; the arrangement without the panel comes back when it ends (or at
/// `Restore`), since later sessions of the program reopen the layout the window closed with.
class PanelAtRightEdge {
public:
    PanelAtRightEdge(DravFrameWindow& frame, int32_t number) : frame(frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        holder = frames.GetPanelHolder(number, false);
        if (holder == nullptr) return;
        if (frames.IsPanelShown(number)) frame.RemovePanel(holder);
        qvFrameTree& layout = *frame.Layout();
        before = std::make_unique<qvFrameTree>(layout, 1.0, 1.0, qvRect(0, 0, 0, 0));
        placed = layout.InsertPanelAtEdge(4, layout.root.get(), holder, 0.3) != nullptr;
        frame.DistributeRects();
    }
    ~PanelAtRightEdge() { Restore(); }
    PanelAtRightEdge(const PanelAtRightEdge&) = delete;
    PanelAtRightEdge& operator=(const PanelAtRightEdge&) = delete;

    void Restore() {
        if (before != nullptr) frame.ApplyWorkspace(*before);
        before.reset();
    }
    /// The arrangement before the panel was placed (null after `Restore`).
    const qvFrameTree* Before() const { return before.get(); }

    qvPanel* holder = nullptr;
    bool placed = false;

private:
    DravFrameWindow& frame;
    std::unique_ptr<qvFrameTree> before;
};
