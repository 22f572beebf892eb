#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

namespace panels::detail {
class SwatchBin;
}

/// Panel 8 of the Set-Up Window ("Material Swatches"): the bin of the material library,
/// one 60 x 60 swatch per placed material style, five or so a row. A click selects, a
/// double-click opens the material in the Material Editor, drags go to objects, docks or
/// other swatches; the menu duplicates, selects the unused, deletes and clears.
class DravMaterialStylePanel : public qvPanelChild {
public:
    static constexpr int32_t kPaneId = 3;
    static constexpr int32_t kDeleteButtonId = 4;
    static constexpr int32_t kDuplicate = 10315;
    static constexpr int32_t kSelectUnused = 10316;
    static constexpr int32_t kDeleteSelected = 10317;
    static constexpr int32_t kClearBin = 10322;

    DravMaterialStylePanel(const qvRect& frame, qvWindow* parent);
    ~DravMaterialStylePanel() override;

    const char* GetTypeName() const override { return "DravMaterialStylePanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnWheel(float dx, float dy) override;
    bool OnKeyDown(qvEvent& event) override;
    void RebuildFromScene(int32_t code) override;
    /// Mode 1 rebuilds the swatch controls; any mode lays the bin out.
    void Refresh(int32_t mode) override;
    using qvPanelChild::Refresh;
    void SaveUIState(qvUIState* state) override;
    void RestoreUIState(qvUIState* state) override;

    panels::detail::SwatchBin& Bin() const { return *bin; }
    void RedrawSwatches();
    /// The bin command of the menu (Shift and Alt as held when it was chosen).
    void HandleBinCommand(int32_t command, bool shift, bool alt);

private:
    std::unique_ptr<panels::detail::SwatchBin> bin;
};
