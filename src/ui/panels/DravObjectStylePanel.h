#pragma once

#include "ui/panels/DravSwatchBinPanel.h"

#include <cstdint>

class DravStyle;
class MaterialX;
class ObjectXStyle;

/// Panel 5 of the Set-Up Window ("Object Style Swatches"): the bin of the object-style
/// library, 74 x 83 swatches, or one a row with their names and descriptions beside them.
/// Its menu also saves the primary selection's style as a swatch, applies a swatch to the
/// selection, and unlinks or removes the selected objects' styles.
class DravObjectStylePanel : public DravSwatchBinPanel {
public:
    static constexpr int32_t kPaneId = 3;
    static constexpr int32_t kDeleteButtonId = 4;
    static constexpr int32_t kShowNames = 10310;
    static constexpr int32_t kSaveStyle = 10311;
    static constexpr int32_t kApplyStyle = 10312;
    static constexpr int32_t kUnlinkStyle = 10313;
    static constexpr int32_t kRemoveStyle = 10314;
    static constexpr int32_t kDuplicate = 10315;
    static constexpr int32_t kSelectUnused = 10316;
    static constexpr int32_t kDeleteSelected = 10317;
    static constexpr int32_t kClearBin = 10322;
    static constexpr int32_t kThumbnailWidth = 74;
    static constexpr int32_t kThumbnailHeight = 83;

    DravObjectStylePanel(const qvRect& frame, qvWindow* parent);

    const char* GetTypeName() const override { return "DravObjectStylePanel"; }
    void RestoreUIState(qvUIState* state) override;
    /// The bin command of the menu (modifiers as held when it was chosen).
    void HandleBinCommand(int32_t command, bool shift, bool alt, bool control = false) override;
    /// Redraws the controls of the swatch that shows the style (null: of every swatch).
    void RefreshSwatchControls(DravStyle* style);
    /// The swatch whose style is that extrusion style renders again and is saved.
    void UpdateSwatchOfStyledObject(ObjectXStyle* styled);
    /// Every shown swatch whose style uses the material renders again and is saved.
    void UpdateSwatchesUsingMaterial(MaterialX* material);

private:
    void SaveObjectStyle(bool control);
    void RenderAndSave(DravStyle& style);
};
