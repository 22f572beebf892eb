#pragma once

#include "ui/panels/DravSwatchBinPanel.h"

#include <cstdint>

/// Panel 11 of the Set-Up Window ("Lighting Style Swatches"): whole light set-ups, one a
/// row, each with its name and description beside it. A double-click applies one to the
/// scene's lights.
class DravLightingStylePanel : public DravSwatchBinPanel {
public:
    static constexpr int32_t kDeleteButtonId = 3;
    static constexpr int32_t kSaveStyle = 10311;
    static constexpr int32_t kApplyStyle = 10312;
    static constexpr int32_t kDuplicate = 10315;
    static constexpr int32_t kDeleteSelected = 10317;
    static constexpr int32_t kClearBin = 10322;

    DravLightingStylePanel(const qvRect& frame, qvWindow* parent);

    const char* GetTypeName() const override { return "DravLightingStylePanel"; }
    void HandleBinCommand(int32_t command, bool shift, bool alt, bool control = false) override;
};
