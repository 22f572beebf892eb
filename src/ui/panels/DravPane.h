#pragma once

#include "toolkit/controls/qvDragCtl.h"

#include <cstdint>

/// The transparent drop area a swatch bin lays over its swatches: the swatch controls are
/// its children, every command it receives goes on to the bin, and a swatch of its kind
/// dropped on the empty area reaches the bin as a notification (1 from the bin's grid, 2
/// for a material that has no cell in the bin).
class DravPane : public qvDragCtl {
public:
    DravPane(const qvRect& frame, qvWindow* parent, int32_t id, int32_t dragKind);

    const char* GetTypeName() const override { return "DravPane"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragLeave(qvEvent&) override { return true; }
    bool OnDragOver(qvEvent&) override { return true; }
    bool OnDrop(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool CanDrag() override { return false; }
};
