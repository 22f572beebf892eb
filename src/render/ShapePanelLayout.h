#pragma once

// The layout of the vector editor's shape-parameter panel, shared by the view that hit-tests
// it and the overlay that draws it. The panel hangs beside the top right corner of the
// transform box (moved by the render state's panel offset): a title strip to drag it by, and
// a body with up to four gauges (a label, a bar and a knob at the value) and the "Convert To
// Paths" check box in the row after the last shown gauge.

#include "foundation/Point3.h"

#include <cstdint>

class ViewRenderState;

/// A rectangle of the panel in scene units.
struct ShapePanelBox {
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool Contains(double x, double y) const { return x >= minX && x <= maxX && y >= minY && y <= maxY; }
};

/// Pixel measures of the panel.
inline constexpr double kShapePanelKnobRadius = 5.25;  // 3-pixel point size x 1.75
inline constexpr double kShapePanelBarLength = 150.0;

/// The panel's corner: the box's top right corner in the scene, moved by the panel offset.
Point3 ShapePanelCorner(const ViewRenderState& state, double unitsPerPixel);
/// The number of the last gauge with a value (0 when none).
int32_t ShapePanelLastSlider(const ViewRenderState& state);
/// The scene position of gauge k's knob (1 to 4) at a value; with k one past the last shown
/// gauge, the point of the check box row.
Point3 ShapePanelSliderPosition(int32_t k, const ViewRenderState& state, double value, double unitsPerPixel);
/// The gauge label's point of row k.
Point3 ShapePanelLabelPosition(int32_t k, const ViewRenderState& state, double unitsPerPixel);
/// The panel's areas: its title strip, the whole panel and its body below the strip.
void ShapePanelAreas(const ViewRenderState& state, double unitsPerPixel, ShapePanelBox& title, ShapePanelBox& panel,
                     ShapePanelBox& body);
/// The convert check box's square, as pressed: from the check box row's point at value
/// -0.021, with the side reaching to its point at value 0.11.
ShapePanelBox ShapePanelConvertButton(const ViewRenderState& state, double unitsPerPixel);
/// Whether the panel is shown: a first gauge with a value, or the check box.
bool ShapePanelShown(const ViewRenderState& state);
