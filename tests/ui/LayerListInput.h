#pragma once

// A person's hand on a layer list (the Object List, the timeline's object column): a row's
// button found among the row's own children, and the list scrolled with its scroll bar
// until the button shows whole before it is clicked.

#include "SetupWindowInput.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/panels/DravObjectListPanel.h"
#include "toolkit/qvScrollbar.h"

#include <string>

namespace setupinput {

/// Brings the Object List to the front of its frame, as its Panels menu entry does: its
/// rows, or null where the panel is not there.
inline DravLayerList* ShowObjectList() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(frames.DockedPanelNumberAt(2));
    PumpAll();
    auto* panel = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
    return panel != nullptr ? panel->LayerList() : nullptr;
}

/// The row's button of that part (its id modulo 16), or null.
inline qvWindow* RowPart(DravLayer& row, int32_t part) {
    for (qvWindow* child : row.Children())
        if (child->GetId() % 16 == part && child->GetTypeName() != std::string("qvEditField")) return child;
    return nullptr;
}

/// Whether the whole of the window lies on the screen inside the other's area.
inline bool ShowsWholeInside(qvWindow& window, qvWindow& area) {
    qvRect own, room;
    window.GetLocalBounds(own);
    area.GetLocalBounds(room);
    const POINT a = ScreenPoint(window, 0, 0), b = ScreenPoint(window, own.GetWidth(), own.GetHeight());
    const POINT c = ScreenPoint(area, 0, 0), d = ScreenPoint(area, room.GetWidth(), room.GetHeight());
    return a.x >= c.x && a.y >= c.y && b.x <= d.x && b.y <= d.y;
}

/// Clicks the middle of the button of that part on the node's row, after pressing the list's
/// scroll arrow towards the row as often as it takes for the button to show whole among the
/// rows; false when the row has no such button or the scroll bar cannot bring it into view.
inline bool ClickRowPartInView(DravLayerList& list, const DAGNode* node, int32_t part) {
    for (int32_t step = 0; step <= list.VisibleRowCount(); ++step) {
        DravLayer* row = list.FindRowOfMember(node);
        qvWindow* button = row != nullptr ? RowPart(*row, part) : nullptr;
        if (button == nullptr || button->IsHidden()) return false;
        if (ShowsWholeInside(*button, *list.Holder())) {
            ClickMiddleOf(*button);
            return true;
        }
        // The arrow at the bar's end nearer the button, pressed near that end.
        qvScrollbar* bar = list.ScrollBar();
        const bool down = ScreenPoint(*button, 0, 0).y > ScreenPoint(*list.Holder(), 0, 0).y;
        if (bar == nullptr || bar->GetPosition() == (down ? bar->GetMaximum() : bar->GetMinimum())) return false;
        qvRect local;
        bar->GetLocalBounds(local);
        ClickAt(ScreenPoint(*bar, local.GetWidth() / 2, down ? local.GetHeight() - 4 : 4));
    }
    return false;
}

}  // namespace setupinput
