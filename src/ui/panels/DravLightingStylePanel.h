#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

namespace panels::detail {
class SwatchBin;
}

/// Panel 11 of the Set-Up Window ("Lighting Style Swatches"): whole light set-ups, one a
/// row, each with its name and description beside it. A double-click applies one to the
/// scene's lights.
class DravLightingStylePanel : public qvPanelChild {
public:
    static constexpr int32_t kDeleteButtonId = 3;
    static constexpr int32_t kSaveStyle = 10311;
    static constexpr int32_t kApplyStyle = 10312;
    static constexpr int32_t kDuplicate = 10315;
    static constexpr int32_t kDeleteSelected = 10317;
    static constexpr int32_t kClearBin = 10322;

    DravLightingStylePanel(const qvRect& frame, qvWindow* parent);
    ~DravLightingStylePanel() override;

    const char* GetTypeName() const override { return "DravLightingStylePanel"; }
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
    void RedrawSwatches();
    void HandleBinCommand(int32_t command, bool alt);

private:
    void EditName(int32_t index);
    void EditDescription(int32_t index);

    std::unique_ptr<panels::detail::SwatchBin> bin;
};
