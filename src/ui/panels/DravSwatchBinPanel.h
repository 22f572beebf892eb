#pragma once

#include "toolkit/qvPanel.h"

#include <cstdint>
#include <memory>

class StyleList;
enum class SwatchKind : int32_t;

namespace panels::detail {
class SwatchBin;
struct SwatchBinLayout;
}  // namespace panels::detail

/// What the four swatch-bin panels (materials, object styles, lights and lighting styles)
/// share: the bin of swatches with its header menu and delete button, scrolling, clicks
/// that select, the name and description fields of the bins that show them, and the
/// menu's duplicate, delete and clear commands. Each panel adds its own menu entries and
/// the commands behind them.
class DravSwatchBinPanel : public qvPanelChild {
public:
    /// The menu values of the commands every bin has.
    struct SharedCommands {
        int32_t duplicate;
        int32_t deleteSelected;
        int32_t clearBin;
    };

    ~DravSwatchBinPanel() override;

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
    /// A swatch dragged over the bin's swatch in visible row `row`, `y` pixels below its
    /// top: near the bin's top or bottom edge the bin scrolls one row. True when it did.
    bool ScrollForDrag(int32_t row, int32_t y);
    /// The bin command of the menu, with the modifiers held when it was chosen.
    virtual void HandleBinCommand(int32_t command, bool shift, bool alt, bool control = false);

protected:
    DravSwatchBinPanel(const qvRect& frame, qvWindow* parent, const char* className,
                       const panels::detail::SwatchBinLayout& layout, StyleList* (*listOf)(), SharedCommands commands,
                       bool redrawAtOnce);
    /// The first layout, once the panel filled its menu.
    void FinishConstruction();
    StyleList* List() const;
    /// Duplicate, delete the selected swatches and clear the bin (with Alt every bin);
    /// false for any other command.
    bool HandleSharedCommand(int32_t command, bool alt);
    /// After every event of the panel's controls.
    virtual void AfterBinEvent() {}

private:
    /// The text of name or description field i goes to its style.
    void EditName(int32_t index);
    void EditDescription(int32_t index);

    std::unique_ptr<panels::detail::SwatchBin> bin;
    StyleList* (*listOf)();
    SwatchKind kind;
    SharedCommands commands;
    int32_t paneId;
    int32_t deleteButtonId;
    bool redrawAtOnce;
};
