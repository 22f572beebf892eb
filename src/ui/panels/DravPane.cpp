#include "ui/panels/DravPane.h"

#include "ui/controls/DravSwatchControl.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"

DravPane::DravPane(const qvRect& frame, qvWindow* parent, int32_t id, int32_t dragKind)
    : qvDragCtl(frame, parent, "", id, dragKind) {
    Create();
}

bool DravPane::HandleEvent(qvEvent& event) { return GetParent() != nullptr && GetParent()->HandleEvent(event); }

bool DravPane::OnDragEnter(qvEvent&) {
    const qvDragCtl* source = CurrentDragSource();
    return source != nullptr && source->GetDragKind() == GetDragKind();
}

bool DravPane::OnDrop(qvEvent&) {
    switch (GetDragKind()) {
        case 1: {
            auto* swatch = dynamic_cast<DravSwatchControl*>(CurrentDragSource());
            int32_t row = 100000, column = 100000;
            if (swatch != nullptr) swatch->GetCell(row, column);
            NotifyParent(row < 0 ? 2 : 1, qvEvent::kOther);
            return true;
        }
        case 3: NotifyParent(1, qvEvent::kOther); return true;
        default: return false;
    }
}

bool DravPane::Draw(qvEvent&) {
    // A device without a context would paint nothing, and the pane (most of a swatch bin)
    // would keep what the tab before it left there.
    qvPaintDevice device(this);
    DrawInheritedBackground(device);
    return true;
}
