#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

namespace panels::detail {
class SwatchBin;
}

/// Panel 10 of the Set-Up Window ("Light Swatches"): the bin of single lights, 60 x 60
/// swatches. A double-click gives the Light Editor's light the swatch's settings.
class DravLightStylePanel : public qvPanelChild {
public:
    static constexpr int32_t kDeleteButtonId = 3;
    static constexpr int32_t kApply = 1;
    static constexpr int32_t kDuplicate = 2;
    static constexpr int32_t kDeleteSelected = 3;
    static constexpr int32_t kClearBin = 4;

    DravLightStylePanel(const qvRect& frame, qvWindow* parent);
    ~DravLightStylePanel() override;

    const char* GetTypeName() const override { return "DravLightStylePanel"; }
    bool HandleEvent(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnWheel(float dx, float dy) override;
    bool OnKeyDown(qvEvent& event) override;
    void RebuildFromScene(int32_t code) override;
    void Refresh(int32_t mode) override;
    using qvPanelChild::Refresh;
    void SaveUIState(qvUIState* state) override;
    void RestoreUIState(qvUIState* state) override;

    panels::detail::SwatchBin& Bin() const { return *bin; }
    void HandleBinCommand(int32_t command, bool alt);

private:
    std::unique_ptr<panels::detail::SwatchBin> bin;
};
