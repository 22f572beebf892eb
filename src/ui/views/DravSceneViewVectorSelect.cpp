// The vector editor's hit test, outline selection and transform box, and the Selection
// tool that drags the box's handles.

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "toolkit/qvEvent.h"
#include "ui/dialogs/DravTransformDialog.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Point size of the editor's marks in pixels; the pick tolerance is one pixel more.
constexpr double kPointSize = 3.0;
constexpr double kHandleReach = kPointSize + 1.0;

Matrix4 Translation(double x, double y) {
    Matrix4 m;
    m.SetTranslation(x, y, 0.0);
    return m;
}

Matrix4 Product(const Matrix4& first, const Matrix4& second) {
    Matrix4 m;
    MultiplyMatrix4(m, first, second);
    return m;
}

// Scale (sx, sy) about a point of the plane.
Matrix4 ScaleAbout(const Point3& at, double sx, double sy) {
    Matrix4 scale;
    scale.SetScale(sx, sy, 1.0);
    return Product(Product(Translation(-at.x, -at.y), scale), Translation(at.x, at.y));
}

// Counter-clockwise turn by degrees about a point of the plane.
Matrix4 RotateAbout(const Point3& at, double degrees) {
    const double r = degrees * M_PI / 180.0;
    Matrix4 turn;
    turn.SetIdentity();
    turn.m[0][0] = std::cos(r);
    turn.m[0][1] = std::sin(r);
    turn.m[1][0] = -std::sin(r);
    turn.m[1][1] = std::cos(r);
    return Product(Product(Translation(-at.x, -at.y), turn), Translation(at.x, at.y));
}

Point3 Apply(const Matrix4& m, const Point3& p) {
    Point3 out;
    TransformPoint3(out, m, p);
    return out;
}

Point3 Middle(const Point3& a, const Point3& b) { return Point3{(a.x + b.x) / 2, (a.y + b.y) / 2, 0.0}; }

}  // namespace

// An object hidden in the scene or in the editor takes no part in the editing, even while
// selected or while the view lists it among its members.
static bool ShownInEditor(const ObjectX& object) { return object.IsVisible(true) && object.IsEditorVisible(true); }

std::vector<ObjectX*> DravSceneViewVector::EditedObjects() const {
    std::vector<ObjectX*> out;
    // A letter of a text takes part as any outline does: whole at the object level, path by
    // path at the path level (the hole of an O moved apart from its outside), point by point
    // with Point Selection, and the drawing tools draw into it (a hole drawn by the Pen).
    auto take = [&out](ObjectX* object) {
        Profile* profile = object != nullptr ? object->ShapeProfile() : nullptr;
        if (profile == nullptr || profile->Outline() == nullptr || !ShownInEditor(*object)) return;
        if (std::find(out.begin(), out.end(), object) == out.end()) out.push_back(object);
    };
    take(editedObject);
    for (size_t i = 0; i < shapeProfiles.size() && int32_t(i) < shownMembers.Count(); ++i) {
        auto* object = dynamic_cast<ObjectX*>(static_cast<SceneMember*>(shownMembers[int32_t(i)].Value()));
        if (shapeProfiles[i] != nullptr && object != nullptr && object->IsSelected()) take(object);
    }
    return out;
}

std::vector<CompositeCurve2*> DravSceneViewVector::SelectedOutlines() const {
    std::vector<CompositeCurve2*> out;
    for (ObjectX* object : EditedObjects())
        for (CompositeCurve2& outline : object->ShapeProfile()->Outline()->outlines)
            if (outline.selected != 0) out.push_back(&outline);
    return out;
}

DravSceneViewVector::EditLevel DravSceneViewVector::CurrentLevel() const {
    if (pointLevel || editorTool == kToolPen || editorTool == kToolPencil || editorTool == kToolCorner ||
        (editorSubTool >= kSubToolPointSelect && editorSubTool <= kSubToolRoundCorner2))
        return EditLevel::kPoint;
    if (editorSubTool == kSubToolPathSelect || editorTool == kToolShape ||
        (editorTool == kToolText && editorSubTool == kSubToolTextOutline))
        return EditLevel::kPath;
    return EditLevel::kObject;
}

void DravSceneViewVector::ExpandSelection() {
    const EditLevel level = CurrentLevel();
    if (level == EditLevel::kPoint) {
        // The points of a parametric shape follow its parameters, so a selected shape moves
        // as a whole: all of its points are selected.
        for (CompositeCurve2* outline : SelectedOutlines())
            if (outline->shapeType != CompositeCurve2::CUSTOM) {
                PointerArray all;
                outline->SelectAllPoints(all, true);
            }
        return;
    }
    for (ObjectX* object : EditedObjects()) {
        if (!object->IsSelected()) continue;
        InputProfile2& input = *object->ShapeProfile()->Outline();
        const bool flagged = std::any_of(input.outlines.begin(), input.outlines.end(),
                                         [](const CompositeCurve2& outline) { return outline.selected != 0; });
        if (editedObject == nullptr) {
            // The first of them is the one the editor works on.
            editedObject = object;
            editedOutlineIndex = -1;
        }
        if (level == EditLevel::kPath && flagged) continue;
        for (CompositeCurve2& outline : input.outlines) outline.selected = 1;
    }
}

bool DravSceneViewVector::SelectionAngle(const std::vector<CompositeCurve2*>& outlines, double& angle) const {
    angle = 0.0;
    switch (CurrentLevel()) {
        case EditLevel::kObject: {
            const std::vector<ObjectX*> objects = EditedObjects();
            if (objects.empty()) return false;
            const double first = objects[0]->ShapeProfile()->Outline()->rotAngle;
            for (const ObjectX* object : objects)
                if (std::fabs(object->ShapeProfile()->Outline()->rotAngle - first) > 0.01) return false;
            angle = first;
            return true;
        }
        case EditLevel::kPath:
            if (outlines.size() != 1) return false;
            angle = outlines[0]->rotAngle;
            return true;
        case EditLevel::kPoint:
            break;
    }
    return false;
}

void DravSceneViewVector::ClearHit() {
    hitKind = 0;
    hitOutline = nullptr;
    hitPoint = hitAnchor = twinAnchor = handleBefore = handleAfter = nullptr;
    pointHitOutline = nullptr;
}

namespace {

void ClearProfileSelection(Profile* profile) {
    if (InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr)
        for (CompositeCurve2& outline : input->outlines) {
            outline.selected = 0;
            for (Curve2& curve : outline.curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i) curve.PointAt(i).selected = 0;
        }
}

}  // namespace

// Every profile the view shows loses its selection, so that no object keeps flags from an
// earlier selection.
void DravSceneViewVector::ClearOutlineSelection() {
    for (ObjectX* object : EditedObjects()) ClearProfileSelection(object->ShapeProfile());
    for (Profile* profile : shapeProfiles) ClearProfileSelection(profile);
    selectedPoints.clear();
    pointSnapshot.clear();
}

void DravSceneViewVector::SelectOnlyOutline(CompositeCurve2* outline) {
    ClearOutlineSelection();
    if (outline != nullptr) outline->selected = 1;
}

// A press on a point or on the path of another vector object that the view shows makes that
// object the edited one and the scene's selection.
void DravSceneViewVector::AdoptObjectUnder(const Point3& at, double reach) {
    const Point2 low{at.x - reach, at.y - reach}, high{at.x + reach, at.y + reach};
    auto under = [&](Profile* profile) {
        InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
        if (input == nullptr) return false;
        for (const CompositeCurve2& outline : input->outlines)
            for (const Curve2& curve : outline.curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i)
                    if (std::fabs(curve.PointAt(i).x - at.x) <= reach && std::fabs(curve.PointAt(i).y - at.y) <= reach)
                        return true;
        int32_t index = -1;
        return profile->FirstOutlineInRect(true, low, high, index) != nullptr;
    };
    // An object that already takes part becomes the edited one; the selection stays.
    const std::vector<ObjectX*> taking = EditedObjects();
    for (ObjectX* object : taking)
        if (under(object->ShapeProfile())) {
            if (object != editedObject) {
                editedObject = object;
                editedOutlineIndex = -1;
            }
            return;
        }
    for (size_t i = 0; i < shapeProfiles.size() && int32_t(i) < shownMembers.Count(); ++i) {
        Profile* profile = shapeProfiles[i];
        auto* object = dynamic_cast<ObjectX*>(static_cast<SceneMember*>(shownMembers[int32_t(i)].Value()));
        if (profile == nullptr || object == nullptr || !ShownInEditor(*object) ||
            std::find(taking.begin(), taking.end(), object) != taking.end() || !under(profile))
            continue;
        // With Shift the object joins the ones being edited, from a clean selection of its own.
        if (pressAddsObject)
            ClearProfileSelection(profile);
        else
            ClearOutlineSelection();
        editedObject = object;
        editedOutlineIndex = -1;
        if (SceneX* scene = object->GetScene()) {
            if (!pressAddsObject) scene->ClearSelection(false);
            scene->AddToSelection(object, false, false, PressedLetterStandsForText(object));
        }
        return;
    }
}

// A Shift press of the object level on a selected object takes it out of the editing.
void DravSceneViewVector::DropEditedObject(ObjectX* object) {
    ClearProfileSelection(object->ShapeProfile());
    if (SceneX* scene = object->GetScene(); scene != nullptr && scene->IsInSelection(object))
        scene->ToggleSelection(object, false);
    if (editedObject == object) {
        editedObject = nullptr;
        const std::vector<ObjectX*> rest = EditedObjects();
        editedObject = rest.empty() ? nullptr : rest.front();
    }
    editedOutlineIndex = -1;
}

void DravSceneViewVector::ReleaseUnselectedEditedObject() {
    if (editedObject == nullptr || editedObject->IsSelected()) return;
    if (const CompositeCurve2* drawn = EditedOutline(); drawn != nullptr && drawn->closed == 0) return;
    LetGoOfEditedObject();
}

void DravSceneViewVector::LetGoOfEditedObject() {
    ClearProfileSelection(editedObject->ShapeProfile());
    editedObject = nullptr;
    editedOutlineIndex = -1;
}

// A plain press on an object's outline makes that object the only one edited.
void DravSceneViewVector::EditOnly(ObjectX* object) {
    SceneX* scene = object->GetScene();
    if (scene == nullptr || (scene->SelectionCount() == 1 && scene->GetSelected(0) == object)) return;
    scene->ClearSelection(false);
    scene->AddToSelection(object, false, false, PressedLetterStandsForText(object));
}

bool DravSceneViewVector::PressedLetterStandsForText(const ObjectX* object) const {
    return CurrentLevel() == EditLevel::kObject && TextBlock::IsTextCharObject(object);
}

void DravSceneViewVector::HitTestOutlinesAndBox(const qvPoint& position) {
    ClearHit();
    double pixel = 1.0;
    const Point3 at = ScreenToScene(position, &pixel);
    pressScenePoint = at;
    const double reach = kHandleReach * pixel;
    const int32_t boxPart = BoxShown() ? BoxPartAt(at, pixel) : 0;
    // A handle of the box, its pivot or its panel belongs to the selection: no other object
    // lying under it is taken up.
    if (boxPart == 0 || boxPart == kHitInside) AdoptObjectUnder(at, reach);
    // An anchor or handle of an outline of the edited object, the first within reach.
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    if (InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr) {
        for (CompositeCurve2& outline : input->outlines) {
            for (Curve2& curve : outline.curves)
                for (int32_t i = 0; i < curve.PointCount() && hitPoint == nullptr; ++i) {
                    CurvePoint& point = curve.PointAt(i);
                    if (std::fabs(point.x - at.x) <= reach && std::fabs(point.y - at.y) <= reach) {
                        hitPoint = &point;
                        hitOutline = &outline;
                    }
                }
            if (hitPoint != nullptr) break;
        }
        if (hitPoint == nullptr) {
            // Else the outline whose path passes within reach.
            int32_t index = -1;
            hitOutline = profile->FirstOutlineInRect(true, Point2{at.x - reach, at.y - reach},
                                                     Point2{at.x + reach, at.y + reach}, index);
        }
    }
    hitKind = boxPart;
}

int32_t DravSceneViewVector::BoxPartAt(const Point3& at, double pixel) {
    const double reach = kHandleReach * pixel;
    if (const int32_t panelPart = ShapePanelHit(at, pixel); panelPart != 0) return panelPart;
    // The box: its handles (when it has an area), the pivot, its inside and the rotation handle.
    boxTransformAtPress = boxTransform;
    pivotAtPress = pivot;
    Matrix4 inverse;
    inverse.AssignInverse(boxTransform);
    const Point3 local = Apply(inverse, at);
    const double sx = std::hypot(boxTransform.m[0][0], boxTransform.m[0][1]);
    const double sy = std::hypot(boxTransform.m[1][0], boxTransform.m[1][1]);
    Point3 scene[4];
    for (int k = 0; k < 4; ++k) scene[k] = Apply(boxTransform, boxCorners[k]);
    const double width = boxCorners[1].x - boxCorners[0].x, height = boxCorners[2].y - boxCorners[0].y;
    if (width > 1e-5 && height > 1e-5) {
        const Point3 handles[8] = {scene[2],
                                   scene[3],
                                   scene[0],
                                   scene[1],
                                   Middle(scene[3], scene[2]),
                                   Middle(scene[1], scene[3]),
                                   Middle(scene[0], scene[2]),
                                   Middle(scene[1], scene[0])};
        // Tested in the order top-left, top-right, bottom-left, bottom-right, top, left, right, bottom.
        const int order[8] = {0, 1, 2, 3, 4, 6, 5, 7};
        for (int k : order)
            if (std::fabs(at.x - handles[k].x) <= reach && std::fabs(at.y - handles[k].y) <= reach) return k + 1;
    }
    if (std::fabs(at.x - pivot.x) <= 2 * reach && std::fabs(at.y - pivot.y) <= 2 * reach) return kHitPivot;
    const double left = boxCorners[0].x, right = boxCorners[1].x, bottom = boxCorners[0].y, top = boxCorners[2].y;
    const double midX = (left + right) / 2;
    const double unitX = sx > 0 ? pixel / sx : pixel, unitY = sy > 0 ? pixel / sy : pixel;
    const bool inside = local.x >= left && local.x <= right && local.y >= bottom && local.y <= top;
    const bool onStem = std::fabs(local.x - midX) <= 17 * unitX && local.y >= top && local.y <= top + 8.5 * unitY;
    if (inside || onStem) return kHitInside;
    const double dx = (local.x - midX) * sx / pixel;
    const double dy = (local.y - top) * sy / pixel - 7.5;
    return dx * dx + dy * dy <= 17 * kHandleReach * kHandleReach ? kHitRotate : 0;
}

void DravSceneViewVector::RebuildSelectionBox(bool recentre) {
    ViewRenderState& state = GetRenderState();
    if (editedObject != nullptr && !ShownInEditor(*editedObject)) {
        // A hidden object leaves the editing with its outline selection.
        LetGoOfEditedObject();
    }
    state.showVectorFrame = false;
    UpdateShapePanel();
    state.polylinePoints = GrowArray<Point2>(10);
    // An open outline that the Pen is drawing is shown as its path.
    if (CompositeCurve2* drawn = EditedOutline(); drawn != nullptr && drawn->closed == 0)
        for (const Curve2& curve : drawn->curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i)
                state.polylinePoints.Append(Point2{curve.PointAt(i).x, curve.PointAt(i).y});
    ExpandSelection();
    const std::vector<CompositeCurve2*> outlines = SelectedOutlines();
    // Selected outlines take the box from the trace image.
    if (!outlines.empty()) traceImageSelected = false;
    if (traceImageSelected) {
        FrameTraceImage();
        return;
    }
    // At the point level the box frames the selected points, and only when they hold two
    // anchors at different places (a single anchor and its twin give no box).
    const bool pointsOnly = pointLevel;
    if (pointLevel) {
        std::vector<Point2> anchors;
        for (const CompositeCurve2* outline : outlines)
            for (const Curve2& curve : outline->curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i) {
                    const CurvePoint& point = curve.PointAt(i);
                    if (point.selected == 0 || !point.IsAnchor()) continue;
                    if (anchors.empty() || std::fabs(point.x - anchors[0].x) >= 1e-6 ||
                        std::fabs(point.y - anchors[0].y) >= 1e-6)
                        anchors.push_back(Point2{point.x, point.y});
                }
        if (anchors.size() < 2) return;
    }
    // The bounds of the points taken into a frame (the identity, or a turn back).
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    const auto bound = [&](const Matrix4& frame) {
        minX = minY = 1e300, maxX = maxY = -1e300;
        for (const CompositeCurve2* outline : outlines)
            for (const Curve2& curve : outline->curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i) {
                    const CurvePoint& point = curve.PointAt(i);
                    if (pointsOnly && point.selected == 0) continue;
                    const Point3 p = Apply(frame, Point3{point.x, point.y, 0.0});
                    minX = std::min(minX, p.x);
                    maxX = std::max(maxX, p.x);
                    minY = std::min(minY, p.y);
                    maxY = std::max(maxY, p.y);
                }
    };
    Matrix4 identity;
    identity.SetIdentity();
    bound(identity);
    if (minX > maxX) return;
    boxTransform.SetIdentity();
    double angle = 0.0;
    if (const CompositeCurve2* shape = outlines.size() == 1 ? outlines[0] : nullptr;
        shape != nullptr && shape->shapeType != CompositeCurve2::CUSTOM && CurrentLevel() != EditLevel::kObject) {
        // A single parametric shape is framed by its own rectangle, turned by its angle about
        // its centre: its points need not reach the rectangle (a star's valleys, a polygon's
        // flat sides) and its handles may lie beyond the curve.
        const double halfWidth = std::fabs(shape->shapeWidth) / 2, halfHeight = std::fabs(shape->shapeHeight) / 2;
        minX = shape->shapeX - halfWidth, maxX = shape->shapeX + halfWidth;
        minY = shape->shapeY - halfHeight, maxY = shape->shapeY + halfHeight;
        boxTransform = RotateAbout(Point3{shape->shapeX, shape->shapeY, 0.0}, shape->rotAngle);
    } else if (SelectionAngle(outlines, angle) && std::fabs(angle) > 1e-9) {
        // A selection that shares one angle gets a box turned with it, about the centre of
        // its upright bounds.
        const Point3 centre{(minX + maxX) / 2, (minY + maxY) / 2, 0.0};
        boxTransform = RotateAbout(centre, angle);
        bound(RotateAbout(centre, -angle));
    }
    if (maxX - minX <= 0.0 && maxY - minY <= 0.0) {
        // A box of a single spot is widened to be seen and grabbed.
        minX -= 2.0, maxX += 2.0, minY -= 2.0, maxY += 2.0;
    }
    for (int k = 0; k < 4; ++k) boxCorners[k] = Point3{(k & 1) ? maxX : minX, (k & 2) ? maxY : minY, 0.0};
    boxTransformAtPress = boxTransform;
    if (recentre) pivot = Apply(boxTransform, Point3{(minX + maxX) / 2, (minY + maxY) / 2, 0.0});
    pivotAtPress = pivot;
    for (int k = 0; k < 8; ++k) state.vectorFrameCorners[k] = boxCorners[k & 3];
    state.vectorFrameAnchor = pivot;
    state.vectorFrameMatrix = boxTransform;
    state.showVectorFrame = true;
    UpdateShapePanel();
}

void DravSceneViewVector::SnapshotSelectedPoints() {
    selectedPoints.clear();
    pointSnapshot.clear();
    const bool pointsOnly = pointLevel && HasPointSelection();
    for (CompositeCurve2* outline : SelectedOutlines())
        for (Curve2& curve : outline->curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i) {
                CurvePoint& point = curve.PointAt(i);
                if (pointsOnly && point.selected == 0) continue;
                selectedPoints.push_back(&point);
                pointSnapshot.push_back(Point3{point.x, point.y, 0.0});
            }
    shapeSnapshot.clear();
    profileAngleSnapshot.clear();
    for (const ObjectX* object : EditedObjects()) profileAngleSnapshot.push_back(object->ShapeProfile()->Outline()->rotAngle);
    for (const CompositeCurve2* outline : SelectedOutlines())
        shapeSnapshot.push_back(
            {outline->shapeX, outline->shapeY, outline->shapeWidth, outline->shapeHeight, outline->rotAngle});
}

// The box follows the moved points on screen, and the object extrudes them again.
void DravSceneViewVector::SelectionMoved() {
    ViewRenderState& state = GetRenderState();
    state.vectorFrameMatrix = boxTransform;
    state.vectorFrameAnchor = pivot;
    if (!traceImageSelected)
        for (ObjectX* object : EditedObjects()) {
            object->ShapeProfile()->OutlineChanged();
            object->SetChanged(true);
        }
    MarkDirty();
}

void DravSceneViewVector::ApplyBoxTransform(const Matrix4& step, bool keepPivot, const Point3& dragOffset) {
    const bool rotation = activeHandle == kHitRotate;
    const Matrix4 full = rotation ? Product(boxTransformAtPress, step) : Product(step, boxTransformAtPress);
    // Every step starts again from the press, so errors do not add up.
    Matrix4 fromPress;
    fromPress.AssignInverse(boxTransformAtPress);
    const Matrix4 change = Product(fromPress, full);
    for (size_t i = 0; i < selectedPoints.size() && i < pointSnapshot.size(); ++i) {
        const Point3 p = Apply(change, pointSnapshot[i]);
        selectedPoints[i]->x = p.x;
        selectedPoints[i]->y = p.y;
    }
    // A parametric shape's centre, size and angle follow, so that its gauges regenerate it
    // where it now lies.
    const std::vector<CompositeCurve2*> outlines = SelectedOutlines();
    // A shape's width and height lie along the box's own axes: the step's scale is read in
    // the box frame, as the growth of the box's axes since the press (the change itself is
    // taken in the scene frame, where a turned box mixes the two).
    const auto axisScale = [&full, this](int row) {
        const double now = std::hypot(full.m[row][0], full.m[row][1]);
        const double atPress = std::hypot(boxTransformAtPress.m[row][0], boxTransformAtPress.m[row][1]);
        return atPress > 1e-12 ? now / atPress : now;
    };
    const double scaleX = axisScale(0), scaleY = axisScale(1);
    // Only the rotation handle turns: a scale in a turned box leaves the angles as they are.
    const double turn = rotation ? std::atan2(change.m[0][1], change.m[0][0]) * 180.0 / M_PI : 0.0;
    const EditLevel level = CurrentLevel();
    if (level == EditLevel::kObject) {
        const std::vector<ObjectX*> objects = EditedObjects();
        for (size_t i = 0; i < objects.size() && i < profileAngleSnapshot.size(); ++i)
            objects[i]->ShapeProfile()->Outline()->rotAngle = profileAngleSnapshot[i] + turn;
    }
    for (size_t i = 0; i < outlines.size(); ++i) {
        CompositeCurve2& outline = *outlines[i];
        outline.UpdateAttachments();
        if (outlines.size() != shapeSnapshot.size()) continue;
        if (outline.shapeType == CompositeCurve2::CUSTOM) {
            // A custom outline keeps its own angle at the path level.
            if (level == EditLevel::kPath) outline.rotAngle = shapeSnapshot[i].angle + turn;
            continue;
        }
        const ShapePlacement& at = shapeSnapshot[i];
        const Point3 centre = Apply(change, Point3{at.x, at.y, 0.0});
        outline.shapeX = centre.x;
        outline.shapeY = centre.y;
        outline.shapeWidth = at.width * scaleX;
        outline.shapeHeight = at.height * scaleY;
        outline.rotAngle = at.angle + turn;
    }
    boxTransform = full;
    // The selected trace image is placed by the box itself.
    if (traceImageSelected) GetRenderState().backgroundTransform.SetMatrix(full);
    if (activeHandle == kHitInside)
        pivot = Point3{pivotAtPress.x + dragOffset.x, pivotAtPress.y + dragOffset.y, 0.0};
    else if (!rotation && !keepPivot)
        pivot = Apply(change, pivotAtPress);
    SelectionMoved();
}

void DravSceneViewVector::TransformSelection(int32_t direction, bool shift, bool alt, const Matrix4* matrix,
                                             double angle, double scaleX, double scaleY) {
    if (!BoxShown() || EditedObjects().empty()) return;
    Matrix4 move;
    if (matrix != nullptr) {
        move = *matrix;
    } else {
        static const double steps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
        if (direction < 0 || direction > 3) return;
        const double length = shift ? 10.0 : alt ? 0.1 : 1.0;
        move = Translation(steps[direction][0] * length, steps[direction][1] * length);
    }
    PushUndo();
    const bool pointsOnly = pointLevel && HasPointSelection();
    if (CurrentLevel() == EditLevel::kObject)
        for (ObjectX* object : EditedObjects()) object->ShapeProfile()->Outline()->rotAngle += angle;
    for (CompositeCurve2* outline : SelectedOutlines()) {
        if (outline->shapeType != CompositeCurve2::CUSTOM) {
            // A parametric shape is moved by its centre and generated again.
            const Point3 centre = Apply(move, Point3{outline->shapeX, outline->shapeY, 0.0});
            outline->shapeX = centre.x;
            outline->shapeY = centre.y;
            outline->shapeWidth *= scaleX;
            outline->shapeHeight *= scaleY;
            outline->rotAngle += angle;
            outline->RebuildShape();
        } else {
            for (Curve2& curve : outline->curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i) {
                    CurvePoint& point = curve.PointAt(i);
                    if (pointsOnly && point.selected == 0) continue;
                    const Point3 p = Apply(move, Point3{point.x, point.y, 0.0});
                    point.x = p.x;
                    point.y = p.y;
                }
            outline->rotAngle += angle;
        }
        outline->UpdateAttachments();
    }
    // A letter moved whole path by path carries its record as it does at the object level; a
    // turn there leaves its outline's angle as it was, so the text does not take it.
    if (CurrentLevel() == EditLevel::kObject || (CurrentLevel() == EditLevel::kPath && matrix == nullptr))
        LettersFollow(move);
    boxTransform = Product(boxTransform, move);
    if (!alt) pivot = Apply(move, pivot);
    SelectionMoved();
}

Matrix4 DravSceneViewVector::BoxDragMatrix(int32_t handle, const Point3& press, const Point3& current, bool shift,
                                           bool alt, Point3& sceneOffset) const {
    sceneOffset = Point3{current.x - press.x, current.y - press.y, 0.0};
    Matrix4 inverse;
    inverse.AssignInverse(boxTransformAtPress);
    const Point3 p0 = Apply(inverse, press), p1 = Apply(inverse, current), localPivot = Apply(inverse, pivotAtPress);
    const double dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double left = boxCorners[0].x, right = boxCorners[1].x, bottom = boxCorners[0].y, top = boxCorners[2].y;
    const double w = right - left, h = top - bottom;
    if (handle == kHitInside) return Translation(dx, dy);
    if (handle == kHitRotate) {
        double angle = (std::atan2(current.y - pivotAtPress.y, current.x - pivotAtPress.x) -
                        std::atan2(press.y - pivotAtPress.y, press.x - pivotAtPress.x)) *
                       57.2957786667;
        if (angle > 180.0) angle -= 360.0;
        if (angle < -180.0) angle += 360.0;
        if (shift) angle = 45.0 * std::floor((angle + 22.5) / 45.0);
        return RotateAbout(pivotAtPress, angle);
    }
    struct Rule {
        double fx, fy;  // signs of dx/w and dy/h in the two factors (0: factor 1)
        double ax, ay;  // the anchor corner: 0 left/bottom, 1 right/top, 0.5 middle
    };
    static const Rule rules[8] = {{-1, 1, 1, 0},  {1, 1, 0, 0},   {-1, -1, 1, 1}, {1, -1, 0, 1},
                                  {0, 1, 0.5, 0}, {1, 0, 0, 0.5}, {-1, 0, 1, 0.5}, {0, -1, 0.5, 1}};
    if (handle < 1 || handle > 8 || w <= 0.0 || h <= 0.0) {
        Matrix4 identity;
        identity.SetIdentity();
        return identity;
    }
    const Rule& rule = rules[handle - 1];
    double sx = 1.0 + rule.fx * dx / w, sy = 1.0 + rule.fy * dy / h;
    if (shift && handle <= 4) sx = sy = std::max(sx, sy);
    const Point3 anchor =
        alt ? localPivot : Point3{left + rule.ax * w, bottom + rule.ay * h, 0.0};
    return ScaleAbout(anchor, sx, sy);
}

void DravSceneViewVector::ArrowToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool, bool ctrl,
                                         bool alt) {
    if (phase == 0) pointLevel = subTool == kSubToolPointSelect;
    if (phase != 0 && activeHandle >= kHitPanel) {
        ShapePanelMouse(event, phase);
        return;
    }
    if (pointLevel && (phase == 0 || activeHandle == 0)) {
        double pixel = 1.0;
        const Point3 current = ScreenToScene(event.position, &pixel);
        if (phase == 0) {
            PointPress(event, shift, alt, ctrl);
            if (activeHandle >= kHitPanel) ShapePanelPress();
        } else if (phase == 1)
            PointDrag(event, current, pixel, shift, ctrl, alt);
        else
            PointRelease(event, shift, alt);
        return;
    }
    if (phase == 0) {
        activeHandle = 0;
        copyDragMode = false;
        copyChecked = false;
        pressAddsObject = shift;
        EditorHitTest(event.position);
        pressAddsObject = false;
        if (hitKind != 0 && hitKind != kHitInside) {
            activeHandle = hitKind;
        } else if (hitOutline != nullptr) {
            Profile* profile = editedObject->ShapeProfile();
            if (shift && subTool == kSubToolObjectSelect) {
                // Shift adds the whole object to the selection or takes it out.
                if (hitOutline->selected != 0) {
                    DropEditedObject(editedObject);
                } else {
                    for (CompositeCurve2& outline : profile->Outline()->outlines) outline.selected = 1;
                }
            } else if (shift) {
                hitOutline->selected = hitOutline->selected != 0 ? 0 : 1;
            } else if (hitOutline->selected == 0) {
                EditOnly(editedObject);
                if (subTool == kSubToolObjectSelect) {
                    // The object level takes every outline of the object.
                    ClearOutlineSelection();
                    for (CompositeCurve2& outline : profile->Outline()->outlines) outline.selected = 1;
                } else {
                    SelectOnlyOutline(hitOutline);
                }
            }
            RebuildSelectionBox(true);
            activeHandle = BoxShown() ? kHitInside : 0;
        } else if (hitKind == kHitInside) {
            activeHandle = kHitInside;
        } else if (!shift) {
            // Nothing under the press: the whole selection goes, the scene's with it.
            ClearOutlineSelection();
            const Camera* camera = GetController().GetCamera();
            const SceneX* scene = camera != nullptr ? camera->GetScene() : nullptr;
            if (editedObject != nullptr || (scene != nullptr && scene->SelectionCount() > 0))
                DeselectAll();
            else
                RebuildSelectionBox(true);
        }
        if (activeHandle != 0 && (editedObject != nullptr || traceImageSelected)) {
            // An Alt-drag of the inside or the rotation handle copies first, and the copy
            // records its own undo step.
            // Moving the panel changes nothing to undo.
            if ((!alt || (activeHandle != kHitInside && activeHandle != kHitRotate)) && !MovesNoOutline(activeHandle))
                PushUndo();
            boxTransformAtPress = boxTransform;
            pivotAtPress = pivot;
            SnapshotSelectedPoints();
        }
        if (activeHandle >= kHitPanel) ShapePanelPress();
        return;
    }
    if (activeHandle == 0 || (editedObject == nullptr && !traceImageSelected)) return;
    double pixel = 1.0;
    const Point3 current = ScreenToScene(event.position, &pixel);
    if (phase == 1) {
        if (!copyChecked) {
            copyChecked = true;
            if (alt && !traceImageSelected && (activeHandle == kHitInside || activeHandle == kHitRotate)) {
                DuplicateInPlace();
                // Nothing to copy (letters): the drag moves the selection, a step of its own.
                if (!copyDragMode) PushUndo();
            }
        }
        Point3 offset;
        if (activeHandle == kHitPivot) {
            const Point3 press = ScreenToScene(pressPoint, &pixel);
            pivot = Point3{pivotAtPress.x + current.x - press.x, pivotAtPress.y + current.y - press.y, 0.0};
            GetRenderState().vectorFrameAnchor = pivot;
            MarkDirty();
            return;
        }
        const Matrix4 step = BoxDragMatrix(activeHandle, ScreenToScene(pressPoint, &pixel), current, shift, alt, offset);
        ApplyBoxTransform(step, alt, offset);
        return;
    }
    if (copyDragMode) {
        // What the copy-drag did to the points, for Duplicate to repeat.
        Matrix4 fromPress;
        fromPress.AssignInverse(boxTransformAtPress);
        lastCopyChange = Product(fromPress, boxTransform);
    } else if (moved && activeHandle != kHitPivot && activeHandle < kHitPanel &&
               (CurrentLevel() == EditLevel::kObject ||
                (CurrentLevel() == EditLevel::kPath && activeHandle == kHitInside))) {
        Matrix4 fromPress;
        fromPress.AssignInverse(boxTransformAtPress);
        LettersFollow(Product(fromPress, boxTransform));
    }
    activeHandle = 0;
}

void DravSceneViewVector::LettersFollow(const Matrix4& change) {
    const auto moveBy = [&change](double (&at)[3]) {
        const Point3 p = Apply(change, Point3{at[0], at[1], 0.0});
        at[0] = p.x;
        at[1] = p.y;
    };
    std::vector<const ObjectX*> moved;
    std::vector<TextBlock*> blocks;
    for (ObjectX* object : EditedObjects()) {
        ProfileT* face = TextBlock::CharProfileOf(object);
        TextBlock* block = face != nullptr ? face->TextBlock() : nullptr;
        const InputProfile2* input = block != nullptr ? face->Outline() : nullptr;
        if (input == nullptr || input->outlines.Count() == 0 ||
            !std::all_of(input->outlines.begin(), input->outlines.end(),
                         [](const CompositeCurve2& outline) { return outline.selected != 0; }))
            continue;
        moved.push_back(object);
        // The character's record keeps where its letter stands, which a later layout of
        // the text starts from.
        if (face->CharIndex() >= 0 && face->CharIndex() < block->CharCount())
            moveBy(block->chars[size_t(face->CharIndex())]->ProfileOffset);
        if (std::find(blocks.begin(), blocks.end(), block) == blocks.end()) blocks.push_back(block);
    }
    // A text moved whole keeps its new place as its origin, so that an edit of its text lays
    // it out where it now stands.
    for (TextBlock* block : blocks) {
        PointerArray letters;
        block->CollectCharObjects(letters);
        const bool whole = std::all_of(letters.begin(), letters.end(), [&moved](void* letter) {
            return std::find(moved.begin(), moved.end(), static_cast<const ObjectX*>(letter)) != moved.end();
        });
        if (!whole) continue;
        moveBy(block->Origin);
        moveBy(block->FirstCharOffset);
        // The centring last applied is taken off the letters at the next layout: it turns
        // with them, or a turned text would lay its new letters off its line.
        const Point3 base = Apply(change, Point3{});
        const Point3 centring = Apply(change, Point3{block->LastCenterOffset[0], block->LastCenterOffset[1], 0.0});
        block->LastCenterOffset[0] = centring.x - base.x;
        block->LastCenterOffset[1] = centring.y - base.y;
        block->SetChanged(true);
    }
}

void DravSceneViewVector::SelectAll() {
    const std::vector<ObjectX*> objects = EditedObjects();
    if (objects.empty()) return;
    ClearHit();
    for (ObjectX* object : objects)
        for (CompositeCurve2& outline : object->ShapeProfile()->Outline()->outlines) {
            outline.selected = 1;
            for (Curve2& curve : outline.curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i) curve.PointAt(i).selected = pointLevel ? 1 : 0;
        }
    SnapshotSelectedPoints();
    RebuildSelectionBox(true);
    MarkDirty();
}

void DravSceneViewVector::DuplicateInPlace() {
    // Each object's selected outlines are copied into its own profile. A letter's outline is
    // its glyph: a copy in it would draw the letter twice, so a letter is moved, not copied.
    std::vector<std::pair<InputProfile2*, std::vector<CompositeCurve2>>> copies;
    for (ObjectX* object : EditedObjects()) {
        if (TextBlock::IsTextCharObject(object)) continue;
        InputProfile2* input = object->ShapeProfile()->Outline();
        std::vector<CompositeCurve2> own;
        for (const CompositeCurve2& outline : input->outlines)
            if (outline.selected != 0) own.push_back(outline);
        if (!own.empty()) copies.emplace_back(input, std::move(own));
    }
    if (copies.empty()) return;
    PushUndo();
    // The copies lie on the originals, so the box stays as it is.
    ClearOutlineSelection();
    ClearHit();
    for (const auto& [input, own] : copies)
        for (const CompositeCurve2& copy : own) input->outlines.Append(copy);
    editedOutlineIndex = -1;
    SnapshotSelectedPoints();
    moved = true;
    copyChecked = true;
    copyDragMode = true;
    SelectionMoved();
}

bool DravSceneViewVector::RunNumericTransform(int32_t part) {
    if (part < 1 || part > kHitRotate || editedObject == nullptr) return false;
    // The part decides which rows apply: inside all three, a scale handle the scale, the
    // pivot the translation and the rotation handle the rotation.
    bool translate = part == kHitInside || part == kHitPivot;
    bool rotate = part == kHitInside || part == kHitRotate;
    bool scale = part <= 8 || part == kHitInside;
    NodeTransform values = numericTransform;
    if (!RunNumericTransformDialog(values, translate, rotate, scale)) return true;
    numericTransform = values;
    const Point3 t = values.GetTranslate(), r = values.GetRotate(), s = values.GetScale();
    const double angle = rotate ? -r.z : 0.0;
    const double sx = scale ? s.x : 1.0, sy = scale ? s.y : 1.0;
    Matrix4 m = rotate ? RotateAbout(pivot, angle) : Translation(0.0, 0.0);
    if (scale) {
        // The scale works in the box's own frame about the pivot.
        const double boxTurn = std::atan2(boxTransform.m[0][1], boxTransform.m[0][0]) * 180.0 / M_PI;
        m = Product(m, Product(Product(RotateAbout(pivot, -boxTurn), ScaleAbout(pivot, sx, sy)),
                               RotateAbout(pivot, boxTurn)));
    }
    if (translate) m = Product(m, Translation(t.x, t.y));
    TransformSelection(-1, false, false, &m, angle, sx, sy);
    Refresh();
    return true;
}
