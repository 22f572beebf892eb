#include "ui/views/DravSceneViewVector.h"

#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvEvent.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cmath>

DravSceneViewVector::DravSceneViewVector(const qvRect& frame, qvWindow* parent, const char* cameraName)
    : DravSceneView(frame, parent, 2, cameraName, true) {
    ViewRenderState& state = GetRenderState();
    state.vectorMode = true;
    state.vectorSelectedOpacity = 0.5;
    state.vectorOpacity = 0.25;
    state.pixelAspect = 1.0;
    state.showEditorGrid = true;
    state.showFloorGrid = false;
    state.backgroundTransform.SetTranslate(Point3{0.0, 0.0, -2000.0});
}

DravSceneViewVector::~DravSceneViewVector() = default;

CompositeCurve2* DravSceneViewVector::EditedOutline() const {
    if (editedObject == nullptr || editedOutlineIndex < 0) return nullptr;
    Profile* profile = editedObject->ShapeProfile();
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr || editedOutlineIndex >= input->outlines.Count()) return nullptr;
    return &input->outlines[editedOutlineIndex];
}

bool DravSceneViewVector::StartObject() {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects == nullptr) return false;
    ObjectX* object = objects->CreateVectorObject(false, nullptr, true, nullptr, false, true, true, false, 0.0, 0.0,
                                                  nullptr);
    if (object == nullptr) return false;
    Profile* profile = object->ShapeProfile();
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return false;
    CompositeCurve2 outline;
    outline.selected = 1;
    Curve2 curve;
    curve.type = Curve2::Linear;
    outline.curves.Append(curve);
    editedOutlineIndex = input->outlines.Append(outline);
    editedObject = object;
    return true;
}

void DravSceneViewVector::OutlineEdited() {
    if (editedObject == nullptr) return;
    if (Profile* profile = editedObject->ShapeProfile()) profile->OutlineChanged();
    editedObject->SetChanged(true);
    RebuildSelectionBox();
    MarkDirty();
}

// The direction among the eight multiples of 45 degrees that lies strictly within 22.5
// degrees of the offset, at the offset's length; the offset itself on an exact tie.
static Point3 SnapTo45(const Point3& from, const Point3& to) {
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.01)) return to;
    const double angle = std::atan2(dy, dx) * 180.0 / M_PI;
    for (int k = -4; k <= 4; ++k) {
        const double target = k * 45.0;
        if (std::fabs(angle - target) < 22.5) {
            const double radians = target * M_PI / 180.0;
            return Point3{from.x + std::cos(radians) * length, from.y + std::sin(radians) * length, 0.0};
        }
    }
    return to;
}

void DravSceneViewVector::PenToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool, bool,
                                       bool) {
    if (phase != 0 || subTool != kSubToolBezierPen) return;
    Point3 p = ScreenToScene(event.position, &unitsPerPixel);
    CompositeCurve2* outline = EditedOutline();
    if (outline == nullptr || outline->closed != 0) {
        // A new drawing: a vector object of its own with one open outline.
        closingPath = false;
        if (!StartObject()) {
            Beep();
            return;
        }
        outline = EditedOutline();
    } else {
        RecordUndoForMember(*editedObject, true);
    }
    Curve2& curve = outline->curves[outline->curves.Count() - 1];
    const int32_t anchors = curve.PointCount();
    if (anchors > 0) {
        const CurvePoint& first = curve.PointAt(0);
        const CurvePoint& last = curve.PointAt(anchors - 1);
        const double tolerance = kPickPixels * unitsPerPixel;
        const bool nearFirst = anchors >= 3 && std::hypot(p.x - first.x, p.y - first.y) < tolerance;
        if (nearFirst) {
            // The press on the first anchor closes the outline: the object extrudes it.
            closingPath = true;
            curve.AppendPoint(first.x, first.y);
            outline->closed = 1;
            outline->UpdateAttachments();
            OutlineEdited();
            return;
        }
        if (std::hypot(p.x - last.x, p.y - last.y) < tolerance) return;  // on the last anchor
        if (shift) p = SnapTo45(Point3{last.x, last.y, 0.0}, p);
    }
    curve.AppendPoint(p.x, p.y);
    pressScenePoint = p;
    OutlineEdited();
}

void DravSceneViewVector::RebuildSelectionBox() {
    ViewRenderState& state = GetRenderState();
    state.showVectorFrame = false;
    state.polylinePoints = GrowArray<Point2>(10);
    CompositeCurve2* outline = EditedOutline();
    if (outline == nullptr) return;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Curve2& curve : outline->curves) {
        for (int32_t i = 0; i < curve.PointCount(); ++i) {
            const CurvePoint& point = curve.PointAt(i);
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
            // An open outline is shown as the path being drawn.
            if (outline->closed == 0) state.polylinePoints.Append(Point2{point.x, point.y});
        }
    }
    if (minX > maxX) return;
    for (int k = 0; k < 8; ++k)
        state.vectorFrameCorners[k] = Point3{(k & 1) ? maxX : minX, (k & 2) ? maxY : minY, 0.0};
    state.vectorFrameAnchor = Point3{(minX + maxX) / 2, (minY + maxY) / 2, 0.0};
    state.vectorFrameMatrix.SetIdentity();
    state.showVectorFrame = true;
}

bool DravSceneViewVector::OnMouseDown(qvEvent& event) {
    if (editorTool != kToolPen) return DravSceneView::OnMouseDown(event);
    SetKeyboardFocusTo(this);
    buttonDown = true;
    pressPoint = lastPoint = event.position;
    PenToolMouse(event, 0, editorSubTool, event.shift, false, event.control, event.alt);
    Refresh();
    return false;
}

bool DravSceneViewVector::OnMouseMove(qvEvent& event) {
    if (editorTool != kToolPen) return DravSceneView::OnMouseMove(event);
    if (buttonDown) PenToolMouse(event, 1, editorSubTool, event.shift, false, event.control, event.alt);
    return false;
}

bool DravSceneViewVector::OnMouseUp(qvEvent& event) {
    if (editorTool != kToolPen) return DravSceneView::OnMouseUp(event);
    buttonDown = false;
    PenToolMouse(event, 2, editorSubTool, event.shift, false, event.control, event.alt);
    closingPath = false;
    return false;
}

void DravSceneViewVector::DeselectAll() {
    editedObject = nullptr;
    editedOutlineIndex = -1;
    RebuildSelectionBox();
    DravSceneView::DeselectAll();
}
