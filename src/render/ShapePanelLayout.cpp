/*
 * Places the panel's pieces by turning pixel measures into scene coordinates. Every position
 * starts from one transformed corner, and pixel distances are multiplied by u, so the layout keeps
 * its pixel size at any zoom. Nothing is cached: each call reads the render state again, so
 * drawing and hit tests agree only when given the same state and u.
 */
#include "render/ShapePanelLayout.h"

#include "render/ViewRenderState.h"

#include "foundation/Matrix4.h"

namespace {

constexpr double kLeft = 5.0, kRight = 175.0;
constexpr double kTitleTop = 14.0, kTitleBottom = 4.0, kBodyTop = 3.0;
constexpr double kBarStart = 15.0;

// Pixels below the corner of row k's label, and of its bar.
double LabelRow(int32_t k) { return 16.0 + 34.0 * (k - 1); }
double BarRow(int32_t k) { return LabelRow(k) + 6.0; }

// y grows upward here, so callers negate the row distances, which count downward.
Point3 At(const Point3& corner, double u, double x, double yUp) {
    return Point3{corner.x + x * u, corner.y + yUp * u, corner.z};
}

}  // namespace

Point3 ShapePanelCorner(const ViewRenderState& state, double u) {
    Point3 corner;
    TransformPoint3(corner, state.vectorFrameMatrix, state.vectorFrameCorners[3]);
    return Point3{corner.x + state.dimensionOffsetX * u, corner.y + state.dimensionOffsetY * u, 0.0};
}

// A value of -1.0 marks an empty slot. Gaps are kept: with only slots 1 and 3 filled the result is
// 3.
int32_t ShapePanelLastSlider(const ViewRenderState& state) {
    int32_t last = 0;
    for (int32_t k = 1; k <= 4; ++k)
        if (state.dimensionLabels[k - 1].value != -1.0) last = k;
    return last;
}

// The value is not clamped: 0.5 lies 90 pixels from the corner, and the check box relies on values
// below 0.
Point3 ShapePanelSliderPosition(int32_t k, const ViewRenderState& state, double value, double u) {
    return At(ShapePanelCorner(state, u), u, kBarStart + kShapePanelBarLength * value, -BarRow(k));
}

Point3 ShapePanelLabelPosition(int32_t k, const ViewRenderState& state, double u) {
    return At(ShapePanelCorner(state, u), u, kBarStart, -LabelRow(k));
}

void ShapePanelAreas(const ViewRenderState& state, double u, ShapePanelBox& title, ShapePanelBox& panel,
                     ShapePanelBox& body) {
    const Point3 corner = ShapePanelCorner(state, u);
    int32_t rows = 0;
    for (int32_t k = 1; k <= 4; ++k)
        if (state.dimensionLabels[k - 1].value != -1.0) ++rows;
    if (state.showConvertButton) ++rows;
    const double bottom = -(35.0 * rows - 15.0);
    auto box = [&](double top, double low) {
        return ShapePanelBox{corner.x + kLeft * u, corner.y + low * u, corner.x + kRight * u, corner.y + top * u};
    };
    title = box(kTitleTop, kTitleBottom);
    panel = box(kTitleTop, bottom);
    body = box(kBodyTop, bottom);
}

// After two gauges the row is 3: the square starts 11.85 pixels right and 90 below the corner,
// with sides of 150 * 0.131 = 19.65 pixels.
ShapePanelBox ShapePanelConvertButton(const ViewRenderState& state, double u) {
    const int32_t row = ShapePanelLastSlider(state) + 1;
    const Point3 corner = ShapePanelSliderPosition(row, state, -0.021, u);
    const double side = ShapePanelSliderPosition(row, state, 0.11, u).x - corner.x;
    return ShapePanelBox{corner.x, corner.y, corner.x + side, corner.y + side};
}

bool ShapePanelShown(const ViewRenderState& state) {
    return state.dimensionLabels[0].value != -1.0 || state.showConvertButton;
}
