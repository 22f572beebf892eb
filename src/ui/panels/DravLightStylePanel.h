#pragma once

#include "ui/panels/DravSwatchBinPanel.h"

#include <cstdint>

/// Panel 10 of the Set-Up Window ("Light Swatches"): the bin of single lights, 60 x 60
/// swatches. A double-click gives the Light Editor's light the swatch's settings.
class DravLightStylePanel : public DravSwatchBinPanel {
public:
    static constexpr int32_t kDeleteButtonId = 3;
    static constexpr int32_t kApply = 1;
    static constexpr int32_t kDuplicate = 2;
    static constexpr int32_t kDeleteSelected = 3;
    static constexpr int32_t kClearBin = 4;

    DravLightStylePanel(const qvRect& frame, qvWindow* parent);

    const char* GetTypeName() const override { return "DravLightStylePanel"; }
    void HandleBinCommand(int32_t command, bool shift, bool alt, bool control = false) override;
};
