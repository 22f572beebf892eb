#pragma once

#include "ui/panels/DravSwatchBinPanel.h"

#include <cstdint>

/// Panel 8 of the Set-Up Window ("Material Swatches"): the bin of the material library,
/// one 60 x 60 swatch per placed material style, five or so a row. A click selects, a
/// double-click opens the material in the Material Editor, drags go to objects, docks or
/// other swatches; the menu duplicates, selects the unused, deletes and clears.
class DravMaterialStylePanel : public DravSwatchBinPanel {
public:
    static constexpr int32_t kPaneId = 3;
    static constexpr int32_t kDeleteButtonId = 4;
    static constexpr int32_t kDuplicate = 10315;
    static constexpr int32_t kSelectUnused = 10316;
    static constexpr int32_t kDeleteSelected = 10317;
    static constexpr int32_t kClearBin = 10322;

    DravMaterialStylePanel(const qvRect& frame, qvWindow* parent);

    const char* GetTypeName() const override { return "DravMaterialStylePanel"; }
    void HandleBinCommand(int32_t command, bool shift, bool alt, bool control = false) override;

private:
    /// The Material Editor and its docks follow the bin's selection.
    void AfterBinEvent() override;
};
