// The vector editor's shape-parameter panel: beside the transform box of parametric shapes
// of one kind, a gauge per shape parameter, a title strip that moves the panel and a check
// box that turns the shapes into plain outlines.

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "render/ShapePanelLayout.h"
#include "render/ViewRenderState.h"
#include "toolkit/qvEvent.h"
#include "foundation/ByteString.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cmath>

// Keeps the shape gauges in step with the selected parametric outlines and turns mouse gestures on
// the panel into shape changes. UpdateShapePanel fills the render state, ShapePanelHit turns a
// position into a handle code, ShapePanelPress records the starting values, and ShapePanelMouse
// measures each drag from that record, so the press has to be recorded first. A gauge value of -1
// marks an unused gauge, and showConvertButton doubles as the flag that the panel is open.
bool SameShapeTypeForAll(const std::vector<CompositeCurve2*>& outlines) {
    if (outlines.empty() || outlines[0]->shapeType == CompositeCurve2::CUSTOM) return false;
    return std::all_of(outlines.begin(), outlines.end(),
                       [&](const CompositeCurve2* o) { return o->shapeType == outlines[0]->shapeType; });
}

void DravSceneViewVector::UpdateShapePanel() {
    ViewRenderState& state = GetRenderState();
    // Everything is cleared before the early return below, so a selection with no frame, or with
    // custom or mixed shapes, leaves the panel closed.
    state.showConvertButton = false;
    state.convertButtonFilled = false;
    for (DimensionLabel& gauge : state.dimensionLabels) {
        gauge.value = -1.0;
        gauge.label = ByteString();
    }
    const std::vector<CompositeCurve2*> outlines = SelectedOutlines();
    if (!state.showVectorFrame || !SameShapeTypeForAll(outlines)) return;
    DimensionLabel* g = state.dimensionLabels;
    // The gauges read the first outline only; the others may hold different values until a drag
    // writes the same value to them all.
    outlines[0]->GetShapeSliders(g[0].value, g[0].label, g[1].value, g[1].label, g[2].value, g[2].label, g[3].value,
                                 g[3].label);
    state.showConvertButton = true;
}

bool DravSceneViewVector::ShapePanelOpen() const { return renderState.showConvertButton; }

double DravSceneViewVector::ShapeSliderValue(int32_t k) const {
    return k >= 1 && k <= 4 ? renderState.dimensionLabels[k - 1].value : -1.0;
}

// Returns 0 off the panel. The gauge codes are kHitPanel + k with k from 1 to 4, which
// ShapePanelMouse undoes by subtraction.
int32_t DravSceneViewVector::ShapePanelHit(const Point3& at, double pixel) const {
    const ViewRenderState& state = renderState;
    if (!state.showConvertButton) return 0;
    ShapePanelBox title, panel, body;
    ShapePanelAreas(state, pixel, title, panel, body);
    if (title.Contains(at.x, at.y)) return kHitPanel;
    const double reach = kShapePanelKnobRadius * pixel;
    for (int32_t k = 1; k <= 4; ++k) {
        const double value = state.dimensionLabels[k - 1].value;
        if (value == -1.0) continue;
        const Point3 knob = ShapePanelSliderPosition(k, state, value, pixel);
        const double dx = at.x - knob.x, dy = at.y - knob.y;
        if (dx * dx + dy * dy <= reach * reach) return kHitPanel + k;
    }
    if (ShapePanelConvertButton(state, pixel).Contains(at.x, at.y)) return kHitConvert;
    // Tested last, so that the rest of the panel is reported only where no title, knob or button
    // took the position.
    return panel.Contains(at.x, at.y) ? kHitPanelRest : 0;
}

// Reads activeHandle, so the hit has to be stored there before this call.
void DravSceneViewVector::ShapePanelPress() {
    ViewRenderState& state = GetRenderState();
    for (int32_t k = 0; k < 4; ++k) shapeParamsAtPress[k] = state.dimensionLabels[k].value;
    widgetOffsetAtPress[0] = state.dimensionOffsetX;
    widgetOffsetAtPress[1] = state.dimensionOffsetY;
    state.convertButtonFilled = activeHandle == kHitConvert;
}

void DravSceneViewVector::ShapePanelMouse(qvEvent& event, int32_t phase) {
    ViewRenderState& state = GetRenderState();
    double pixel = 1.0;
    const Point3 press = ScreenToScene(pressPoint, &pixel);
    const Point3 current = ScreenToScene(event.position, &pixel);
    const double dx = current.x - press.x, dy = current.y - press.y;
    if (phase == 2) {
        // The fill follows the pointer during a drag, so leaving the button before the release
        // cancels the conversion.
        if (activeHandle == kHitConvert && state.convertButtonFilled) {
            // The shapes become plain outlines, every point of them selected.
            state.convertButtonFilled = false;
            PushUndo();
            for (CompositeCurve2* outline : SelectedOutlines()) {
                if (outline->shapeType == CompositeCurve2::CUSTOM) continue;
                outline->MakeCustom();
                for (Curve2& curve : outline->curves)
                    for (int32_t i = 0; i < curve.PointCount(); ++i) curve.PointAt(i).selected = 1;
            }
            SnapshotSelectedPoints();
            OutlineEdited();
            Beep();
        }
        state.convertButtonFilled = false;
        activeHandle = 0;
        return;
    }
    if (activeHandle == kHitPanel) {
        if (SelectedOutlines().empty()) return;
        // The offsets are in pixels, hence the division. From 90, a move of 25 pixels to the right
        // gives 115, which stops at 100.
        state.dimensionOffsetX = int32_t(std::clamp(widgetOffsetAtPress[0] + dx / pixel, 0.0, 100.0));
        state.dimensionOffsetY = int32_t(std::clamp(widgetOffsetAtPress[1] + dy / pixel, -50.0, 50.0));
    } else if (activeHandle >= kHitPanel + 1 && activeHandle <= kHitPanel + 4) {
        const int32_t k = activeHandle - kHitPanel;
        if (shapeParamsAtPress[k - 1] == -1.0) return;
        // A full bar length is worth 1.0: from 0.5, a drag of a quarter of the bar gives 0.75, and
        // from 0.9 it stops at 1.0.
        const double value = std::clamp(shapeParamsAtPress[k - 1] + dx / (kShapePanelBarLength * pixel), 0.0, 1.0);
        double values[4] = {-1.0, -1.0, -1.0, -1.0};
        values[k - 1] = value;
        for (CompositeCurve2* outline : SelectedOutlines()) {
            outline->SetShapeSliders(values[0], values[1], values[2], values[3]);
            outline->RebuildShape();
        }
        // Stored directly so that the knob follows the drag without a call to UpdateShapePanel.
        state.dimensionLabels[k - 1].value = value;
        // The shapes' points were made again.
        hitPoint = hitAnchor = twinAnchor = handleBefore = handleAfter = nullptr;
        SnapshotSelectedPoints();
        SelectionMoved();
    } else if (activeHandle == kHitConvert) {
        state.convertButtonFilled = ShapePanelConvertButton(state, pixel).Contains(current.x, current.y);
    }
    MarkDirty();
}
