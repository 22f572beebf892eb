#pragma once

#include "materials/DravShaderParam.h"

#include "foundation/FloatColor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class Shader;
class qvWindow;

namespace materials::detail {

/// The row at `index` when it is of that kind, else null.
template <class Row>
Row* RowAt(std::span<DravShaderParam* const> rows, size_t index) {
    return index < rows.size() ? dynamic_cast<Row*>(rows[index]) : nullptr;
}

/// The preset chosen in the preset menu (-1: none); the menu forgets the choice.
int32_t TakePresetChoice(std::span<DravShaderParam* const> rows, size_t presetRow);
/// A slider row's value, or the fallback without that row.
double SliderRowValue(std::span<DravShaderParam* const> rows, size_t row, double fallback);
/// A colour row's colour with the opacity of its slider row (the fallback's parts without
/// them).
FloatColor ColourRowValue(std::span<DravShaderParam* const> rows, size_t colourRow, size_t opacityRow,
                          const FloatColor& fallback);

/// One slider row of a noise editor.
struct NoiseSliderSpec {
    size_t row;
    const char* label;
    double minimum, maximum;
    int32_t decimals;
    const char* tip;
};

/// Where the rows that both noise editors have go, and the first colour's tool tip.
struct NoiseEditorLayout {
    size_t presets, colour1, colour2, size, points;
    const char* colourTip;
};

using NoiseEditorRows = std::vector<std::unique_ptr<DravShaderParam>>;

/// Makes the shared rows: the preset menu (values from 1), the two colours, the sliders
/// (the size row on a curve with 25 at mid travel) and the black and white points.
void AddSharedNoiseRows(NoiseEditorRows& rows, const NoiseEditorLayout& layout,
                        const std::vector<std::string>& presetNames, std::span<const NoiseSliderSpec> sliders);

/// Runs the shader dialog over the rows; OK applies them to the shader, Cancel gives it
/// the values it had before. False without a dialog to run.
bool RunShaderRowsEditor(Shader& shader, const char* title, int32_t width, int32_t height,
                    std::span<DravShaderParam* const> rows, qvWindow* parent, int32_t which, int32_t& left,
                    int32_t& top);

}  // namespace materials::detail
