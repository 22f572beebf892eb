// The vector editor's point level: the Point Selection sub-tool selects anchors with their
// handles, drags them (snapping to the axes and the origin) and selects by rubber band;
// the Delete key deletes points, paths or whole objects.

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravObjectManager.h"
#include "objects/Profile.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"

#include <algorithm>
#include <cmath>

#include "platform/win/Win32Windows.h"

namespace {

// Pixels within which a press lands on a point (the point size plus one), and within which
// a dragged anchor snaps to an axis or the origin.
constexpr double kPointReach = 4.0;
constexpr double kSnapPixels = 5.0;

double Length(double x, double y) { return std::hypot(x, y); }

}  // namespace

Point2 DravSceneViewVector::ConstrainDragPoint(const Point2& anchor, const Point2& p) {
    const double dx = p.x - anchor.x, dy = p.y - anchor.y;
    if (std::fabs(dx) >= 2.0 * std::fabs(dy)) return Point2{p.x, anchor.y};
    if (std::fabs(dx) < 0.5 * std::fabs(dy)) return Point2{anchor.x, p.y};
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    return Point2{anchor.x + std::copysign(m, dx), anchor.y + std::copysign(m, dy)};
}

Point3 DravSceneViewVector::PressScene() {
    double pixel = 1.0;
    return ScreenToScene(pressPoint, &pixel);
}

bool DravSceneViewVector::HasPointSelection() const {
    for (ObjectX* object : EditedObjects())
        for (const CompositeCurve2& outline : object->ShapeProfile()->Outline()->outlines)
            for (const Curve2& curve : outline.curves)
                for (int32_t i = 0; i < curve.PointCount(); ++i)
                    if (curve.PointAt(i).selected != 0) return true;
    return false;
}

void DravSceneViewVector::PickPointAt(const Point3& at, double pixel, bool anchorsOnly) {
    hitPoint = hitAnchor = twinAnchor = handleBefore = handleAfter = nullptr;
    pointHitOutline = nullptr;
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    if (profile == nullptr) return;
    const double reach = kPointReach * pixel;
    const Point2 low{at.x - reach, at.y - reach}, high{at.x + reach, at.y + reach};
    profile->PickPoint(true, anchorsOnly, low, high, hitPoint, hitAnchor, twinAnchor, handleBefore, handleAfter,
                       pointHitOutline, false);
    if (hitPoint != nullptr || pointHitOutline != nullptr) hitOutline = pointHitOutline;
}

// The hit point and its companions, the hit point first, each selected with its position
// at the press.
void DravSceneViewVector::FillPointList() {
    selectedPoints.clear();
    pointSnapshot.clear();
    CurvePoint* order[4] = {hitPoint, nullptr, nullptr, nullptr};
    if (hitPoint == hitAnchor) {
        order[1] = twinAnchor, order[2] = handleBefore, order[3] = handleAfter;
    } else if (hitPoint == handleBefore) {
        order[1] = hitAnchor, order[2] = handleAfter;
    } else {
        order[1] = hitAnchor, order[2] = hitPoint == handleAfter ? handleBefore : nullptr;
    }
    for (CurvePoint* point : order) {
        if (point == nullptr || std::find(selectedPoints.begin(), selectedPoints.end(), point) != selectedPoints.end())
            continue;
        point->selected = 1;
        selectedPoints.push_back(point);
        pointSnapshot.push_back(Point3{point->x, point->y, 0.0});
    }
}

void DravSceneViewVector::PointPress(qvEvent& event, bool shift, bool alt, bool ctrl) {
    activeHandle = 0;
    pressAddsObject = shift;
    EditorHitTest(event.position);
    pressAddsObject = false;
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel);
    PickPointAt(at, pixel, editorTool == kToolCorner);
    pressTightness = hitAnchor != nullptr ? hitAnchor->pPointTightness : 0.0;
    pressOutlineOpen = pointHitOutline != nullptr && (pointHitOutline->closed & 1) == 0;
    const bool plainHit = hitKind == 0 || hitKind == kHitInside;
    if (editedObject != nullptr && hitPoint != nullptr && hitPoint->IsAnchor() && shift && plainHit) {
        // Shift toggles the anchor with its coincident anchor and handles.
        const uint8_t now = hitPoint->selected != 0 ? 0 : 1;
        for (CurvePoint* point : {hitAnchor, twinAnchor, handleBefore, handleAfter})
            if (point != nullptr) point->selected = now;
        if (pointHitOutline != nullptr) pointHitOutline->selected = 1;
        RebuildSelectionBox(true);
        if (BoxShown()) activeHandle = kHitInside;
    } else if (editedObject != nullptr && hitPoint != nullptr && plainHit) {
        GetRenderState().showVectorFrame = false;
        ClearOutlineSelection();
        pointHitOutline->selected = 1;
        // A press on the first anchor of an open outline turns the outline round, so that
        // the clicked end is its last anchor, where the Pen goes on.
        const CurvePoint* first = pointHitOutline->curves.Count() > 0 && pointHitOutline->curves[0].PointCount() > 0
                                      ? &pointHitOutline->curves[0].PointAt(0)
                                      : nullptr;
        if ((pointHitOutline->closed & 1) == 0 && hitPoint->IsAnchor() && first != nullptr &&
            (first == hitAnchor || first == twinAnchor)) {
            PushUndo();
            pointHitOutline->Reverse();
            pointHitOutline->UpdateAttachments();
            if (Profile* profile = editedObject->ShapeProfile()) profile->OutlineChanged();
            PickPointAt(at, pixel, editorTool == kToolCorner);
            if (hitPoint == nullptr) return;
        }
        FillPointList();
        if (hitPoint != hitAnchor && hitAnchor != nullptr) {
            // A handle: Alt (without Ctrl) breaks a smooth pair into a corner.
            const bool fixed = hitPoint->pType == CurvePoint::HANDLE_FIXED && !(alt && !ctrl);
            const int16_t type = fixed ? CurvePoint::HANDLE_FIXED : CurvePoint::HANDLE_BROKEN;
            hitPoint->pType = type;
            if (selectedPoints.size() > 2 && !selectedPoints[2]->IsAnchor()) selectedPoints[2]->pType = type;
        }
        if (pointHitOutline->shapeType != CompositeCurve2::CUSTOM) {
            // The points of a parametric shape follow its parameters: the press moves the
            // shape, which the rebuild selects whole.
            RebuildSelectionBox(true);
            activeHandle = kHitInside;
        }
        PushUndo();
    } else if (hitPoint == nullptr && hitKind == 0 && !shift &&
               (pointHitOutline == nullptr || pointHitOutline->selected == 0)) {
        // Nothing to move: Alt on an outline selects all its points; the drag draws a band.
        ClearOutlineSelection();
        if (alt && pointHitOutline != nullptr) {
            PointerArray all;
            pointHitOutline->SelectAllPoints(all, true);
            pointHitOutline->selected = 1;
        }
        RebuildSelectionBox(true);
    } else if (hitKind != 0) {
        activeHandle = hitKind;
    }
    if (activeHandle != 0 && (editedObject != nullptr || traceImageSelected)) {
        if (!MovesNoOutline(activeHandle)) PushUndo();
        boxTransformAtPress = boxTransform;
        pivotAtPress = pivot;
        SnapshotSelectedPoints();
    }
}

void DravSceneViewVector::PointsChanged() {
    if (pointHitOutline != nullptr) pointHitOutline->UpdateAttachments();
    for (CompositeCurve2* outline : SelectedOutlines()) outline->UpdateAttachments();
    SelectionMoved();
}

void DravSceneViewVector::PointDrag(qvEvent& event, const Point3& current, double pixel, bool shift, bool ctrl,
                                    bool alt) {
    if (hitPoint == nullptr || selectedPoints.empty() || selectedPoints.size() != pointSnapshot.size()) return;
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return;
    if (ctrl && !alt && input->AutoHandle()) {
        // Ctrl on an automatic curve sets the tightness: up and right tightens, 0 a corner.
        const double dx = event.position.x - pressPoint.x, dy = event.position.y - pressPoint.y;
        double tightness = pressTightness - 0.01 * (dy - dx) * std::cos(M_PI / 4);
        if (tightness < 0.05) tightness = 0.0;
        if (tightness >= 2.0) tightness = 2.0;
        for (CurvePoint* point : selectedPoints) point->pPointTightness = tightness;
        PointsChanged();
        return;
    }
    const Point3 press = PressScene();
    Point2 p{current.x, current.y};
    if (shift && hitPoint->IsAnchor()) p = ConstrainDragPoint(Point2{press.x, press.y}, p);
    const double dx = p.x - press.x, dy = p.y - press.y;
    CurvePoint* first = selectedPoints[0];
    const bool handleDrag = !first->IsAnchor() && hitAnchor != nullptr && selectedPoints.size() >= 2;
    if (handleDrag) {
        const Point2 anchor{hitAnchor->x, hitAnchor->y};
        Point2 target{pointSnapshot[0].x + dx, pointSnapshot[0].y + dy};
        if (shift) {
            target = ConstrainDragPoint(anchor, Point2{current.x, current.y});
        } else if (ctrl) {
            // The handle keeps its direction and takes the anchor's distance to the pointer.
            const double ux = pointSnapshot[0].x - anchor.x, uy = pointSnapshot[0].y - anchor.y;
            const double u = Length(ux, uy);
            if (u > 0.0) {
                const double along = ((current.x - anchor.x) * ux + (current.y - anchor.y) * uy) / u;
                const double length = along > 0.0 ? std::max(Length(current.x - anchor.x, current.y - anchor.y), 0.0001)
                                                   : 0.0001;
                target = Point2{anchor.x + ux / u * length, anchor.y + uy / u * length};
            }
        }
        first->x = target.x;
        first->y = target.y;
        CurvePoint* other = selectedPoints.size() > 2 && !selectedPoints[2]->IsAnchor() ? selectedPoints[2] : nullptr;
        if (other != nullptr) {
            const Point3& otherStart = pointSnapshot[2];
            if (first->pType == CurvePoint::HANDLE_FIXED) {
                // A smooth pair stays on one line through the anchor.
                const double tx = target.x - anchor.x, ty = target.y - anchor.y, t = Length(tx, ty);
                const double keep = (ctrl && alt) || handleJustCreated
                                        ? t
                                        : Length(otherStart.x - anchor.x, otherStart.y - anchor.y);
                if (t > 0.0) {
                    other->x = anchor.x - tx / t * keep;
                    other->y = anchor.y - ty / t * keep;
                }
                other->pType = CurvePoint::HANDLE_FIXED;
            } else {
                other->x = otherStart.x;
                other->y = otherStart.y;
            }
        }
        PointsChanged();
        return;
    }
    // Anchors move together, then snap as a group to the origin or an axis within 5 pixels.
    const double snap = kSnapPixels * pixel;
    double cx = 0.0, cy = 0.0;
    for (size_t i = 0; i < selectedPoints.size(); ++i) {
        if (!selectedPoints[i]->IsAnchor()) continue;
        const double x = pointSnapshot[i].x + dx, y = pointSnapshot[i].y + dy;
        if (Length(x, y) < snap) {
            cx = x, cy = y;
            continue;
        }
        if (std::fabs(y) < snap) {
            cx = 0.0, cy = y;
            break;
        }
        if (std::fabs(x) < snap) {
            cx = x, cy = 0.0;
            break;
        }
    }
    for (size_t i = 0; i < selectedPoints.size(); ++i) {
        selectedPoints[i]->x = pointSnapshot[i].x + dx - cx;
        selectedPoints[i]->y = pointSnapshot[i].y + dy - cy;
    }
    PointsChanged();
}

void DravSceneViewVector::PointRelease(qvEvent& event, bool shift, bool alt) {
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    if (profile == nullptr) return;
    if (!moved) {
        if (alt && pointHitOutline != nullptr) {
            ClearOutlineSelection();
            PointerArray all;
            pointHitOutline->SelectAllPoints(all, true);
            pointHitOutline->selected = 1;
            RebuildSelectionBox(true);
        } else if (!shift && hitPoint == nullptr && pointHitOutline == nullptr && hitKind == 0) {
            ClearOutlineSelection();
            RebuildSelectionBox(true);
        }
        return;
    }
    if (hitPoint != nullptr) {
        if (hitPoint == hitAnchor && !selectedPoints.empty()) CloseOrJoinAt(event);
        return;
    }
    // A rubber band, widened by the point size and one pixel, selects the anchors inside
    // with their handles (Shift toggles them and keeps the rest).
    if (!shift) ClearOutlineSelection();
    double pixel = 1.0;
    const Point3 a = ScreenToScene(pressPoint, &pixel), b = ScreenToScene(event.position, &pixel);
    const double widen = kPointReach * pixel;
    const Point2 low{std::min(a.x, b.x) - widen, std::min(a.y, b.y) - widen};
    const Point2 high{std::max(a.x, b.x) + widen, std::max(a.y, b.y) + widen};
    PointerArray members, points;
    profile->SelectPointsInRect(members, points, low, high, true, shift);
    selectedPoints.clear();
    pointSnapshot.clear();
    for (int32_t i = 0; i < points.Count(); ++i) {
        auto* point = static_cast<CurvePoint*>(points[i]);
        selectedPoints.push_back(point);
        pointSnapshot.push_back(Point3{point->x, point->y, 0.0});
    }
    RebuildSelectionBox(true);
}

// An open outline's end anchor dropped on an end anchor of an open outline: the user is
// asked whether to close the outline (its own first anchor) or join the two.
void DravSceneViewVector::CloseOrJoinAt(qvEvent& event) {
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    CompositeCurve2* dragged = pointHitOutline;
    // The drag may have put the end on the first anchor, which marks the outline closed:
    // whether it was open is what the press saw.
    if (input == nullptr || dragged == nullptr || !pressOutlineOpen || dragged->curves.Count() == 0) return;
    const CurvePoint* last = dragged->LastAnchor();
    if (last != hitAnchor && last != twinAnchor) return;
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel);
    const double reach = kPointReach * pixel;
    CompositeCurve2* target = nullptr;
    Point2 targetEnd;
    for (CompositeCurve2& outline : input->outlines) {
        if ((&outline != dragged && (outline.closed & 1) != 0) || outline.curves.Count() == 0) continue;
        for (const CurvePoint* end : {outline.FirstAnchor(), outline.LastAnchor()}) {
            if (end == nullptr || end == hitAnchor || end == twinAnchor || target != nullptr) continue;
            if (std::fabs(end->x - at.x) <= reach && std::fabs(end->y - at.y) <= reach) {
                target = &outline;
                targetEnd = end->XY();
            }
        }
    }
    if (target == nullptr) return;
    const bool closing = target == dragged;
    const bool bezier = dragged->curves[0].type == Curve2::Bezier || target->curves[0].type == Curve2::Bezier;
    const char* message = closing ? "\rWould you like to close this curve?" : "\rWould you like to join these curves?";
    const char* decline = closing ? "Don't Close" : "Don't Join";
    const int32_t answer =
        bezier ? ShowAlert(nullptr, message, "Smooth Point", "Corner Point", decline, 0, "")
               : ShowAlert(nullptr, message, closing ? "Close Curve" : "Join Curves", decline, nullptr, 0, "");
    const bool accepted = answer == -1 || answer == 1 || (bezier && answer == 2);
    dragged->closed &= ~1;
    if (!accepted) return;
    const bool corner = !bezier || answer == 2;
    bool absorbed = false;
    const bool joined = dragged->JoinOrClose(*target, targetEnd, corner, absorbed);
    ClearHit();
    selectedPoints.clear();
    pointSnapshot.clear();
    if (joined && absorbed) profile->RemoveOutline(target);
    profile->OutlineChanged();
    ClearOutlineSelection();
    editedOutlineIndex = -1;
    OutlineEdited();
}

// ---- Delete --------------------------------------------------------------------------------

void DravSceneViewVector::DeleteEditedObject() {
    if (editedObject != nullptr) DeleteObjects({editedObject}, {});
}

// The objects go through the object manager; the objects kept stay the scene's selection.
void DravSceneViewVector::DeleteObjects(const std::vector<ObjectX*>& doomed, const std::vector<ObjectX*>& kept) {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    editedObject = nullptr;
    editedOutlineIndex = -1;
    ClearHit();
    selectedPoints.clear();
    pointSnapshot.clear();
    if (objects == nullptr || scene == nullptr || doomed.empty()) return;
    // The text object of a selected linked text goes with its letters, as it does from
    // the object list.
    std::vector<Object*> texts;
    for (ObjectX* object : doomed)
        if (TextBlock* block = TextBlock::GetTextBlockOfObject(object))
            if (Object* text = objects->TextObjectOfBlock(*block);
                text != nullptr && scene->IsInSelection(text) &&
                std::find(texts.begin(), texts.end(), text) == texts.end())
                texts.push_back(text);
    scene->ClearSelection(false);
    for (Object* text : texts) scene->AddToSelection(text, false, false, false);
    for (ObjectX* object : doomed) scene->AddToSelection(object, false, false, false);
    objects->DeleteSelectedObjects(false, true, true);
    scene->ClearSelection(false);
    for (ObjectX* object : kept) scene->AddToSelection(object, false, false, false);
    if (!kept.empty()) editedObject = kept.front();
}

namespace {

bool HasSelectedPoint(const InputProfile2& input) {
    for (const CompositeCurve2& outline : input.outlines)
        for (const Curve2& curve : outline.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i)
                if (curve.PointAt(i).selected != 0) return true;
    return false;
}

}  // namespace

// Objects whose every outline and point is selected go whole; the others lose their
// selected points (or paths) and stay selected, their open ends selected for the Pen.
void DravSceneViewVector::DeleteSelection(bool rejoin) {
    if (traceImageSelected) {
        DeleteTraceImage();
        return;
    }
    std::vector<ObjectX*> whole, partly;
    // At the object level an object whose outlines are all selected goes whole, as the
    // object list's Delete takes it: one step to undo, and a letter keeps its outline for it.
    const bool objectLevel = CurrentLevel() == EditLevel::kObject;
    for (ObjectX* object : EditedObjects()) {
        Profile* profile = object->ShapeProfile();
        if (!profile->HasSelection() && !HasSelectedPoint(*profile->Outline())) continue;
        const InputProfile2& input = *profile->Outline();
        const bool everyOutline = std::all_of(input.outlines.begin(), input.outlines.end(),
                                              [](const CompositeCurve2& outline) { return outline.selected != 0; });
        (profile->AllSelected() || (objectLevel && everyOutline) ? whole : partly).push_back(object);
    }
    if (!partly.empty()) PushUndo();
    selectedPoints.clear();
    pointSnapshot.clear();
    ClearHit();
    std::vector<ObjectX*> kept;
    for (ObjectX* object : partly) {
        Profile* profile = object->ShapeProfile();
        InputProfile2* input = profile->Outline();
        if (HasSelectedPoint(*input)) {
            profile->DeletePoints(nullptr, rejoin);
        } else {
            // Selected paths go whole.
            for (int32_t i = input->outlines.Count() - 1; i >= 0; --i)
                if (input->outlines[i].selected != 0) profile->RemoveOutline(&input->outlines[i]);
            profile->OutlineChanged();
        }
        if (input->outlines.Count() == 0 || input->outlines[0].curves.Count() == 0) {
            whole.push_back(object);
            continue;
        }
        if (editorTool == kToolPen) input->SelectOpenEnds();
        object->SetChanged(true);
        kept.push_back(object);
    }
    if (!whole.empty()) {
        DeleteObjects(whole, kept);
        for (ObjectX* object : kept) object->ShapeProfile()->Outline()->SelectOpenEnds();
    } else if (editedObject != nullptr) {
        InputProfile2* input = editedObject->ShapeProfile()->Outline();
        if (editedOutlineIndex >= input->outlines.Count()) editedOutlineIndex = -1;
    }
    RebuildSelectionBox(true);
    TolbraneApp* app = GetApp();
    if (DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr) objects->SelectionChanged(false);
    MarkDirty();
}

bool DravSceneViewVector::OnKeyDown(qvEvent& event) {
    if (event.control) return DravSceneView::OnKeyDown(event);
    copyDragMode = false;
    if (ToolKey(event.keyCode)) {
        Refresh();
        return true;
    }
    if (event.keyCode == VK_OEM_PERIOD) {
        // The drawing panel maps the trace image onto the selection (or says what it needs).
        if (auto* drawing = dynamic_cast<DravObjectEditorPanel*>(OpenPanel(14))) drawing->TransferBackground();
        return true;
    }
    constexpr int32_t kRemapped = 1000;
    const int32_t key = event.keyCode >= kRemapped ? event.keyCode - kRemapped : event.keyCode;
    if (key == VK_DELETE || key == VK_BACK) {
        selectionAtPress = SceneSelection();
        objectCountAtPress = SceneObjectCount();
        if (editorTool != kToolCorner) {
            DeleteSelection(!event.alt);
        } else if (editedObject != nullptr) {
            // The Corner tool takes the treatment off the selected points.
            PushUndo();
            for (CompositeCurve2* outline : SelectedOutlines())
                for (Curve2& curve : outline->curves)
                    for (int32_t i = 0; i < curve.PointCount(); ++i)
                        if (CurvePoint& point = curve.PointAt(i); point.selected != 0) {
                            point.pCornerType = CurvePoint::NONE;
                            point.pCornerRadius = 0.0;
                        }
            CornersChanged();
        }
        FinishEdit();
        Refresh();
        return true;
    }
    if (event.keyCode >= kRemapped && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
        const int32_t direction = key == VK_LEFT ? 0 : key == VK_RIGHT ? 1 : key == VK_UP ? 2 : 3;
        selectionAtPress = SceneSelection();
        objectCountAtPress = SceneObjectCount();
        TransformSelection(direction, event.shift, event.alt);
        FinishEdit();
        Refresh();
        return true;
    }
    return DravSceneView::OnKeyDown(event);
}
