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
#include "toolkit/qvMessageLoop.h"
#include "foundation/SystemUtilities.h"

#include "platform/win/Win32Windows.h"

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

bool DravSceneViewVector::StartShapeObject() {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects == nullptr) return false;
    ObjectX* object = objects->CreateVectorObjectFromDrawing(false, false);
    if (object == nullptr) return false;
    Profile* profile = object->ShapeProfile();
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return false;
    editedObject = object;
    editedOutlineIndex = -1;
    return true;
}

bool DravSceneViewVector::StartObject() {
    if (!StartShapeObject()) return false;
    InputProfile2* input = editedObject->ShapeProfile()->Outline();
    ClearOutlineSelection();
    CompositeCurve2 outline;
    outline.selected = 1;
    Curve2 curve;
    curve.type = Curve2::Linear;
    outline.curves.Append(curve);
    editedOutlineIndex = input->outlines.Append(outline);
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
        PushUndo();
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

void DravSceneViewVector::SetEditorTool(int32_t tool, int32_t subTool) {
    editorTool = tool;
    editorSubTool = subTool;
    if (tool >= kToolArrow && tool <= kToolShape) lastSubTools[tool - kToolArrow] = subTool;
    pointLevel = tool == kToolCorner || (tool == kToolArrow && subTool == kSubToolPointSelect);
    if ((tool == kToolPen || tool == kToolPencil || tool == kToolCorner) && BoxShown()) {
        std::vector<CompositeCurve2*> outlines = SelectedOutlines();
        ClearOutlineSelection();
        if (!outlines.empty()) outlines[0]->selected = 1;
        ClearHit();
        RebuildSelectionBox(true);
    } else {
        RebuildSelectionBox(false);
    }
}

// The tools share one press/drag/release road; other tools fall to the scene view.
bool DravSceneViewVector::HandlesTool() const {
    return editorTool == kToolPen || editorTool == kToolArrow || editorTool == kToolShape ||
           editorTool == kToolPencil || editorTool == kToolCorner;
}

void DravSceneViewVector::ToolMouse(qvEvent& event, int32_t phase) {
    if (editorTool == kToolPen)
        PenToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolArrow)
        ArrowToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolPencil)
        PencilToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else if (editorTool == kToolCorner)
        CornerToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
    else
        ShapeToolMouse(event, phase, editorSubTool, event.shift, false, event.control, event.alt);
}

bool DravSceneViewVector::OnMouseDown(qvEvent& event) {
    if (!HandlesTool()) return DravSceneView::OnMouseDown(event);
    SetKeyboardFocusTo(this);
    buttonDown = true;
    moved = false;
    pressPoint = lastPoint = event.position;
    ToolMouse(event, 0);
    Refresh();
    return false;
}

bool DravSceneViewVector::OnMouseMove(qvEvent& event) {
    if (!HandlesTool()) return DravSceneView::OnMouseMove(event);
    if (!buttonDown) return false;
    lastPoint = event.position;
    // Past the Pen, a drag starts once the mouse is 5 pixels or more from the press in x or
    // y; the Pencil records its stroke from the first move on.
    const bool far = std::abs(event.position.x - pressPoint.x) >= 5 || std::abs(event.position.y - pressPoint.y) >= 5;
    if (editorTool != kToolPen && editorTool != kToolPencil && !moved && !far) return false;
    if (far && (editorTool == kToolArrow || editorTool == kToolCorner || editorTool == kToolPencil)) moved = true;
    ToolMouse(event, 1);
    Refresh();
    return false;
}

bool DravSceneViewVector::OnMouseUp(qvEvent& event) {
    if (!HandlesTool()) return DravSceneView::OnMouseUp(event);
    buttonDown = false;
    ToolMouse(event, 2);
    closingPath = false;
    Refresh();
    return false;
}

void DravSceneViewVector::DeselectAll() {
    editedObject = nullptr;
    editedOutlineIndex = -1;
    ClearHit();
    selectedPoints.clear();
    pointSnapshot.clear();
    RebuildSelectionBox();
    DravSceneView::DeselectAll();
}

void DravSceneViewVector::OnIdle() {
    POINT cursor{};
    int32_t left = 0, top = 0;
    GetCursorPos(&cursor);
    GetScreenPosition(left, top);
    qvRect place;
    GetFrame(place);
    if (cursor.x < left || cursor.y < top || cursor.x >= left + place.GetWidth() || cursor.y >= top + place.GetHeight())
        return;
    DravSceneView::OnIdle();
    if (buttonDown) return;  // a gesture keeps its tool
    const bool ctrl = IsControlKeyDown(), shift = IsShiftKeyDown();
    if (savedSubTool < 0) {
        if (!ctrl || GetFocusWindow() != this || (editorTool != kToolPen && editorTool != kToolPencil)) return;
        savedTool = editorTool;
        savedSubTool = editorSubTool;
        const bool pathLevel = editorTool == kToolPencil && shift;
        SetEditorTool(kToolArrow, pathLevel ? kSubToolPathSelect : kSubToolPointSelect);
    } else if (!ctrl) {
        const int32_t tool = savedTool, subTool = savedSubTool;
        savedTool = savedSubTool = -1;
        SetEditorTool(tool, subTool);
    }
}

bool DravSceneViewVector::ToolKey(int32_t key) {
    struct Choice {
        int32_t key, tool, subTool;
    };
    static const Choice choices[] = {{'A', kToolArrow, kSubToolPointSelect}, {'a', kToolArrow, kSubToolPointSelect},
                                     {'N', kToolPencil, kSubToolPencil},     {'n', kToolPencil, kSubToolPencil},
                                     {'O', kToolArrow, kSubToolPathSelect},  {'o', kToolArrow, kSubToolPathSelect}};
    for (const Choice& c : choices)
        if (c.key == key) {
            SetEditorTool(c.tool, c.subTool);
            return true;
        }
    // Lower-case c, s and v step through the current tool's sub-tools, or choose the tool
    // with its last sub-tool; p chooses the Pen.
    struct Cycle {
        int32_t key, tool, first, last;
    };
    static const Cycle cycles[] = {{'c', kToolCorner, kSubToolBevelCorner, kSubToolRoundCorner2},
                                   {'s', kToolShape, kSubToolSquare, kSubToolGear},
                                   {'v', kToolArrow, kSubToolObjectSelect, kSubToolPointSelect},
                                   {'p', kToolPen, kSubToolBezierPen, kSubToolBezierPen}};
    for (const Cycle& c : cycles) {
        if (c.key != key) continue;
        if (editorTool != c.tool)
            SetEditorTool(c.tool, lastSubTools[c.tool - kToolArrow]);
        else
            SetEditorTool(c.tool, editorSubTool >= c.last || editorSubTool < c.first ? c.first : editorSubTool + 1);
        return true;
    }
    return false;
}

void DravSceneViewVector::SetBackgroundImage(const char* path, qvPicture* picture, bool shown, bool locked, bool fit) {
    ViewRenderState& state = GetRenderState();
    // The size comes from the image just set: none when it cannot be read.
    state.backgroundMediaWidth = state.backgroundMediaHeight = 0;
    DravSceneView::SetBackgroundImage(path, picture, shown, locked, fit);
    const int32_t w = state.backgroundMediaWidth, h = state.backgroundMediaHeight;
    if (fit && w > 0 && h > 0) {
        const double aspect = double(w) / h;
        const double width = aspect >= 1.0 ? 200.0 : std::trunc(aspect * 200.0);
        const double height = aspect >= 1.0 ? std::trunc(200.0 / aspect) : 200.0;
        NodeTransform fitted("trs", "xyz");
        fitted.SetScale(Point3{width / w, height / h, 1.0});
        state.backgroundTransform = fitted;
    }
    RebuildSelectionBox(true);
    MarkDirty();
}

void DravSceneViewVector::PushUndo() {
    if (editedObject == nullptr) return;
    // The outlines live in the object's profile, a member of its own.
    GrowArray<SceneMember*> members;
    members.Append(editedObject);
    if (Profile* profile = editedObject->ShapeProfile()) members.Append(profile);
    RecordUndoForMembers(members, true);
}
