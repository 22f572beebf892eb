/*
 * Builds the dialog rows that noise editors share, runs the dialog over them and reads rows back
 * as plain values. The readers look a row up by index and kind, so an absent or different row
 * gives a fallback instead of an error. Edits reach the shader only through RunShaderRowsEditor,
 * which applies the rows on acceptance and otherwise restores a copy taken beforehand.
 */
#include "materials/internal/NoiseEditor.h"

#include "materials/Shader.h"
#include "materials/ShaderEditors.h"

#include <utility>

namespace materials::detail {

int32_t TakePresetChoice(std::span<DravShaderParam* const> rows, size_t presetRow) {
    auto* presets = RowAt<DravShaderParamMenu>(rows, presetRow);
    if (presets == nullptr) return -1;
    const int32_t choice = presets->selectedValue;
    // Clearing the selection makes a choice count once: a second call returns -1 until the menu is
    // set again.
    presets->selectedValue = -1;
    return choice;
}

double SliderRowValue(std::span<DravShaderParam* const> rows, size_t row, double fallback) {
    const auto* slider = RowAt<DravShaderParamSlider>(rows, row);
    return slider != nullptr ? slider->value : fallback;
}

FloatColor ColourRowValue(std::span<DravShaderParam* const> rows, size_t colourRow, size_t opacityRow,
                          const FloatColor& fallback) {
    const auto* r = RowAt<DravShaderParamColor>(rows, colourRow);
    FloatColor c = r != nullptr ? FloatColor{r->red, r->green, r->blue, 1.0f} : fallback;
    // Opacity is looked up separately from the colour, so either row may be absent; the 1.0 alpha
    // above is always overwritten here.
    c.alpha = float(SliderRowValue(rows, opacityRow, fallback.alpha));
    return c;
}

void AddSharedNoiseRows(NoiseEditorRows& rows, const NoiseEditorLayout& layout,
                        const std::vector<std::string>& presetNames, std::span<const NoiseSliderSpec> sliders) {
    auto presets = std::make_unique<DravShaderParamMenu>();
    presets->label.AssignCString("Presets");
    // Values are list index plus one, so the third name is stored as 3 and a caller subtracts 1 to
    // index its presets.
    for (size_t i = 0; i < presetNames.size(); ++i) presets->AddItem(presetNames[i].c_str(), int32_t(i) + 1);
    // Rows are assigned by index without growing the vector, so the caller must size it past every
    // row named in the layout and the slider specs.
    rows[layout.presets] = std::move(presets);
    for (auto [row, label] : {std::pair{layout.colour1, "Color 1"}, std::pair{layout.colour2, "Color 2"}}) {
        auto colour = std::make_unique<DravShaderParamColor>();
        colour->label.AssignCString(label);
        rows[row] = std::move(colour);
    }
    // Needs the loop above to have made the row; only the first colour gets this tip.
    rows[layout.colour1]->toolTip.AssignCString(layout.colourTip);
    for (const NoiseSliderSpec& spec : sliders) {
        auto slider = std::make_unique<DravShaderParamSlider>();
        slider->label.AssignCString(spec.label);
        slider->minimum = spec.minimum, slider->maximum = spec.maximum, slider->decimals = spec.decimals;
        slider->toolTip.AssignCString(spec.tip);
        if (spec.row == layout.size) slider->curve = true, slider->curveMiddle = 25;
        rows[spec.row] = std::move(slider);
    }
    auto points = std::make_unique<DravShaderParamDoubleSlider>();
    points->label.AssignCString("Black/White Points");
    points->toolTip.AssignCString("Sets the hard mix between Color 1 or Color 2");
    rows[layout.points] = std::move(points);
}

bool RunShaderRowsEditor(Shader& shader, const char* title, int32_t width, int32_t height,
                    std::span<DravShaderParam* const> rows, qvWindow* parent, int32_t which, int32_t& left,
                    int32_t& top) {
    const ShaderEditorHooks& hooks = GetShaderEditorHooks();
    if (hooks.runShaderDialog == nullptr) return false;
    // Cloned before the dialog runs, since the hook receives the shader itself and may change it
    // while open.
    const std::unique_ptr<Shader> backup = shader.Clone();
    const bool accepted = hooks.runShaderDialog(shader, title, width, height, rows, parent, which, left, top);
    if (accepted)
        shader.ApplyEditorValues(rows);
    else
        shader.AssignSameClass(*backup);
    return accepted;
}

}  // namespace materials::detail
