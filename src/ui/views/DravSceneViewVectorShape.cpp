// The vector editor's Shape tool: a drag draws a rectangle, ellipse, polygon, star, cross
// or gear as a new outline of the edited vector object.

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "foundation/SystemUtilities.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvEvent.h"

#include <cmath>

namespace {

// The shape type and the parameters a sub-tool starts its shape with.
void SetUpShape(CompositeCurve2& shape, int32_t subTool) {
    struct Start {
        int32_t type;
        double p1, p2, p3, p4;
    };
    static const Start starts[] = {
        {CompositeCurve2::SQUARE, 0, 0, 0, 0},          {CompositeCurve2::RECT, 0, 0, 0, 0},
        {CompositeCurve2::ROUND_RECT, 0.1, 0, 0, 0},    {CompositeCurve2::CIRCLE, 0, 0, 0, 0},
        {CompositeCurve2::ELLIPSE, 0, 0, 0, 0},         {CompositeCurve2::POLY, 6, 0, 0, 0},
        {CompositeCurve2::STAR, 5, 0.6666667, 0, 0},    {CompositeCurve2::PLUS, 0.6666667, 0.6666667, 0.5, 0.5},
        {CompositeCurve2::GEAR, 6, 0.4, 0.75, 0.25},
    };
    const int32_t index = subTool - DravSceneViewVector::kSubToolSquare;
    const Start& start = index >= 0 && index < 9 ? starts[index] : starts[0];
    shape = CompositeCurve2();
    shape.shapeType = start.type;
    shape.p1 = start.p1;
    shape.p2 = start.p2;
    shape.p3 = start.p3;
    shape.p4 = start.p4;
    shape.selected = 1;
}

}  // namespace

void DravSceneViewVector::ShapeToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare,
                                         bool ctrl, bool alt) {
    if (phase == 0) {
        shapeFailed = false;
        activeHandle = 0;
        EditorHitTest(event.position);
        // A press on the transform box drags the box.
        if (hitKind != 0) ArrowToolMouse(event, 0, kSubToolObjectSelect, shift, spare, ctrl, alt);
        return;
    }
    if (activeHandle != 0) {
        ArrowToolMouse(event, phase, kSubToolObjectSelect, shift, spare, ctrl, alt);
        return;
    }
    if (phase == 2 && !moved) {
        // A click selects the path under it as the Selection tool would.
        ArrowToolMouse(event, 0, kSubToolPathSelect, shift, spare, ctrl, alt);
        ArrowToolMouse(event, 2, kSubToolPathSelect, shift, spare, ctrl, alt);
        return;
    }
    if (phase == 2) {
        const bool drew = shapeInProgress.shapeType != CompositeCurve2::CUSTOM;
        shapeInProgress = CompositeCurve2();
        if (!drew) return;
        std::vector<CompositeCurve2*> outlines = SelectedOutlines();
        if (outlines.empty()) return;
        // Rectangles and ellipses become plain outlines at once; the others keep their
        // parameters so that their sliders can still change them.
        CompositeCurve2& shape = *outlines.back();
        if (shape.shapeType == CompositeCurve2::SQUARE || shape.shapeType == CompositeCurve2::RECT ||
            shape.shapeType == CompositeCurve2::CIRCLE || shape.shapeType == CompositeCurve2::ELLIPSE)
            shape.shapeType = CompositeCurve2::CUSTOM;
        OutlineEdited();
        return;
    }
    if (!moved) {
        if (editedObject != nullptr) PushUndo();
        moved = true;
    }
    if (shapeFailed) return;
    if (editedObject == nullptr && !StartShapeObject()) {
        shapeFailed = true;
        Beep();
        return;
    }
    InputProfile2* input = editedObject->ShapeProfile()->Outline();
    if (shapeInProgress.shapeType == CompositeCurve2::CUSTOM) {
        // The first step of the shape: it becomes the only selected outline.
        SetUpShape(shapeInProgress, subTool);
        ClearOutlineSelection();
        editedOutlineIndex = -1;
        input->outlines.Append(shapeInProgress);
    }
    double pixel = 1.0;
    const Point3 p = ScreenToScene(pressPoint, &pixel);
    const Point3 c = ScreenToScene(event.position, &pixel);
    double w = std::fabs(c.x - p.x), h = std::fabs(p.y - c.y);
    if (shift) h = w;
    if (alt) w *= 2, h *= 2;
    if (shapeInProgress.shapeType == CompositeCurve2::SQUARE || shapeInProgress.shapeType == CompositeCurve2::CIRCLE)
        h = w;
    if (alt && !ctrl) {
        shapeInProgress.shapeX = p.x;
        shapeInProgress.shapeY = p.y;
    } else {
        const double sx = c.x < p.x ? -1.0 : 1.0, sy = p.y - c.y < 0 ? -1.0 : 1.0;
        shapeInProgress.shapeX = p.x + sx * w / 2;
        shapeInProgress.shapeY = p.y - sy * h / 2;
    }
    shapeInProgress.shapeWidth = w;
    shapeInProgress.shapeHeight = h;
    shapeInProgress.closed = 1;
    shapeInProgress.RebuildShape();
    input->outlines[input->outlines.Count() - 1] = shapeInProgress;
    OutlineEdited();
}
