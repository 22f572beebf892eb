// The vector editor's Corner tool (bevelled and rounded corners dragged out from anchors)
// and Pencil tool (freehand strokes fitted with curves and merged into the outlines).

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "foundation/SystemUtilities.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"

#include <cmath>

namespace {

// Turns drags into corner treatments on anchors and into freehand outlines. Both handlers take
// phase 0 as the press, 1 as the drag and 2 as the release, and pass gestures that are not theirs
// to ArrowToolMouse. What the press decides is kept in members such as cornerReplay, grabbedCorner
// and pencilOnBox, so the later phases depend on it. Corner drags write a type and radius into the
// selected points and CornersChanged passes the change on; the Pencil gathers points in stroke,
// which the release thins and hands to the profile.
constexpr double kPointSizePixels = 3.0;
// A rounding dragged shorter than this many pixels takes the treatment off.
constexpr double kMinimumRadiusPixels = 5.0;
constexpr double kPencilSnapPixels = 10.0;

// The corner treatment a Corner sub-tool writes; -1 for any other sub-tool.
int16_t CornerTypeOf(int32_t subTool) {
    switch (subTool) {
    case DravSceneViewVector::kSubToolBevelCorner:
        return CurvePoint::BEVEL;
    case DravSceneViewVector::kSubToolRoundCorner:
        return CurvePoint::ROUND;
    case DravSceneViewVector::kSubToolRoundCorner2:
        return CurvePoint::ROUND2;
    default:
        // Callers test for type >= 0 before writing a corner type, so this value leaves the type
        // as it is.
        return -1;
    }
}

// f receives the stored point itself, so its changes stay in the outline. Points that are not
// anchors are passed too, and f must not add or remove points while the arrays are being walked.
template <typename F>
void ForEachSelectedPoint(InputProfile2& input, F&& f) {
    for (CompositeCurve2& outline : input.outlines)
        for (Curve2& curve : outline.curves)
            for (int32_t i = 0; i < curve.PointCount(); ++i)
                if (curve.PointAt(i).selected != 0) f(curve.PointAt(i));
}

// Drops, working back from the stroke's end, every point within limit of the last point
// kept; the first and the last point always stay.
Point2Array ThinPolyline(const Point2Array& stroke, double limit) {
    Point2Array out;
    const int32_t n = stroke.Count();
    if (n == 0) return out;
    GrowArray<Point2> reversed;
    reversed.Append(stroke[n - 1]);
    // With x positions 0, 3, 5, 9, 10 and a limit of 2, 10 is kept, 9 dropped, 5 kept, and 3
    // dropped because its distance is exactly 2; adding the first point gives 0, 5, 10.
    for (int32_t i = n - 2; i >= 1; --i) {
        const Point2& kept = reversed.Last();
        if (std::hypot(stroke[i].x - kept.x, stroke[i].y - kept.y) > limit) reversed.Append(stroke[i]);
    }
    // The test keeps a one-point stroke from being stored twice. The first point is added whatever
    // its distance from the one before it.
    if (n > 1) reversed.Append(stroke[0]);
    for (int32_t i = reversed.Count() - 1; i >= 0; --i) out.Append(reversed[i]);
    return out;
}

}  // namespace

void DravSceneViewVector::CornersChanged(bool apply) {
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return;
    profile->OutlineChanged();
    input->UpdatePointModificationFlags();
    // Drags pass false, so the modifications are applied only once, at the release. The flags are
    // updated beforehand because PointModification is asked here.
    if (apply && input->PointModification()) input->ApplyPointModifications();
    editedObject->SetChanged(true);
    MarkDirty();
}

// The anchor of a rounding circle, with the anchor lying on it, joins the point selection.
void DravSceneViewVector::SelectCornerAnchor(CurvePoint* anchor, CompositeCurve2* outline, double pixel) {
    const Point3 at{anchor->x, anchor->y, 0.0};
    // Picks again at the anchor's own position so that twinAnchor, read by the loop below, belongs
    // to this anchor; the quarter-pixel reach keeps neighbours out.
    PickPointAt(at, pixel * 0.25, true);
    for (CurvePoint* point : {anchor, twinAnchor}) {
        if (point == nullptr || std::find(selectedPoints.begin(), selectedPoints.end(), point) != selectedPoints.end())
            continue;
        point->selected = 1;
        // Both lists grow together, one snapshot for each selected point in the same order; the
        // check above prevents a second entry for the same point.
        selectedPoints.push_back(point);
        pointSnapshot.push_back(Point3{point->x, point->y, 0.0});
    }
    outline->selected = 1;
}

void DravSceneViewVector::CornerToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool, bool ctrl,
                                          bool alt) {
    const int16_t type = CornerTypeOf(subTool);
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel);
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (cornerReplay) {
        // A press that grabbed nothing works as a point-selection gesture.
        ArrowToolMouse(event, phase, kSubToolPointSelect, shift, false, ctrl, alt);
        // Cleared only at the release, so the whole gesture stays with the Point Selection tool.
        if (phase == 2) cornerReplay = false;
        return;
    }
    if (phase == 0) {
        cornerPoint = CurvePoint();
        grabbedCorner = nullptr;
        GetRenderState().showVectorFrame = false;
        ClearHit();
        PickPointAt(at, pixel, true);
        if (pointHitOutline != nullptr && pointHitOutline->shapeType != CompositeCurve2::CUSTOM) {
            const int32_t answer = ShowAlert(nullptr,
                                             "\rBefore you can use the Corner Tool on a parametric shape you must "
                                             "first convert it to outlines. Would you like to do this now?",
                                             "Yes", "No", nullptr, 0, "");
            if (answer == 1) {
                PushUndo();
                // Marked first so that SelectedOutlines includes it; other selected parametric
                // outlines are converted along with it.
                pointHitOutline->selected = 1;
                for (CompositeCurve2* outline : SelectedOutlines())
                    if (outline->shapeType != CompositeCurve2::CUSTOM) outline->MakeCustom();
                ClearOutlineSelection();
                // The hit was taken before the conversion, so its pointers are dropped.
                ClearHit();
                CornersChanged(false);
                RebuildSelectionBox(true);
            }
            return;
        }
        if (hitPoint != nullptr && hitPoint->IsAnchor()) {
            // A copy, used as the centre the drag measures its radius from. grabbedCorner stays
            // null here, so a release without movement takes the branch that applies the last
            // radius.
            cornerPoint = *hitPoint;
            ArrowToolMouse(event, 0, kSubToolPointSelect, shift, false, ctrl, alt);
            return;
        }
        // A press on the rounding circle of a treated anchor of a selected outline grabs it.
        CompositeCurve2* grabbedOutline = nullptr;
        if (input != nullptr)
            for (CompositeCurve2& outline : input->outlines) {
                // The first ring found wins; later outlines are passed over.
                if (outline.selected == 0 || grabbedCorner != nullptr) continue;
                for (Curve2& curve : outline.curves)
                    for (int32_t i = 0; i < curve.PointCount() && grabbedCorner == nullptr; ++i) {
                        CurvePoint& point = curve.PointAt(i);
                        if (!point.IsAnchor()) continue;
                        const double distance = std::hypot(at.x - point.x, at.y - point.y);
                        // Tests the ring, not the disc: with a radius of 20 at one unit per pixel,
                        // a press 22 units from the anchor grabs it and one at 23 does not.
                        if (std::fabs(distance - point.pCornerRadius) < kPointSizePixels * pixel) {
                            grabbedCorner = &point;
                            grabbedOutline = &outline;
                        }
                    }
            }
        if (grabbedCorner == nullptr) {
            cornerReplay = true;
            ArrowToolMouse(event, 0, kSubToolPointSelect, shift, false, ctrl, alt);
            return;
        }
        if (type >= 0) grabbedCorner->pCornerType = type;
        cornerPoint = *grabbedCorner;
        PushUndo();
        if (grabbedCorner->selected == 0) {
            if (!shift) ClearOutlineSelection();
            SelectCornerAnchor(grabbedCorner, grabbedOutline, pixel);
            if (!shift) RebuildSelectionBox(true);
        } else if (shift) {
            // Shift on a selected anchor takes it out of the selection, together with the anchor
            // lying on it.
            PickPointAt(Point3{grabbedCorner->x, grabbedCorner->y, 0.0}, pixel * 0.25, true);
            for (CurvePoint* point : {grabbedCorner, twinAnchor}) {
                if (point == nullptr) continue;
                point->selected = 0;
                selectedPoints.erase(std::remove(selectedPoints.begin(), selectedPoints.end(), point),
                                     selectedPoints.end());
            }
            // Rebuilt from the remaining points so that the two lists keep matching by index.
            pointSnapshot.clear();
            for (CurvePoint* point : selectedPoints) pointSnapshot.push_back(Point3{point->x, point->y, 0.0});
        }
        GetRenderState().showVectorFrame = false;
        return;
    }
    if (input == nullptr) return;
    if (phase == 1) {
        if (!moved) return;
        double radius = std::hypot(at.x - cornerPoint.x, at.y - cornerPoint.y, at.z);
        // The limit follows the zoom: at 0.5 units per pixel it is 2.5 units, so a drag of 2 units
        // removes the treatment and one of 3 gives a radius of 3.
        if (radius < kMinimumRadiusPixels * pixel) radius = 0.0;
        ForEachSelectedPoint(*input, [&](CurvePoint& point) {
            if (radius == 0.0) {
                point.pCornerType = CurvePoint::NONE;
                point.pCornerRadius = 0.0;
            } else if (type >= 0) {
                point.pCornerType = type;
                point.pCornerRadius = radius;
            }
        });
        // Kept for a later click on selected anchors. After a drag that removed the treatment it
        // is 0.
        lastCornerRadius = radius;
        CornersChanged(false);
        return;
    }
    if (!moved) {
        if (grabbedCorner != nullptr) {
            if (!shift) {
                ClearOutlineSelection();
                // The press kept only the point, so its outline is found again by comparing
                // addresses.
                CompositeCurve2* outline = nullptr;
                for (CompositeCurve2& candidate : input->outlines)
                    for (Curve2& curve : candidate.curves)
                        for (int32_t i = 0; i < curve.PointCount(); ++i)
                            if (&curve.PointAt(i) == grabbedCorner) outline = &candidate;
                if (outline != nullptr) SelectCornerAnchor(grabbedCorner, outline, pixel);
                RebuildSelectionBox(true);
                GetRenderState().showVectorFrame = false;
            }
        } else if (HasPointSelection() && type >= 0) {
            // A click gives the selected anchors the last radius dragged.
            PushUndo();
            ForEachSelectedPoint(*input, [&](CurvePoint& point) {
                if (!point.IsAnchor()) return;
                point.pCornerType = type;
                point.pCornerRadius = lastCornerRadius;
            });
        }
    }
    // Reached by clicks as well as drags, so each such release applies the modifications.
    CornersChanged(true);
}

void DravSceneViewVector::PencilToolMouse(qvEvent& event, int32_t phase, int32_t, bool shift, bool spare, bool ctrl,
                                          bool alt) {
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel);
    if (phase == 0) {
        stroke = Point2Array();
        strokeConstrained = false;
        EditorHitTest(event.position);
        Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
        if (hitOutline == nullptr && profile != nullptr) {
            // A press inside an outline counts as a press on it (a stroke there makes a hole).
            double distance = -1.0;
            hitOutline = profile->OutlineAroundPoint(Point2{at.x, at.y}, distance);
        }
        // The transform box takes the press unless a parametric outline was hit, which leaves the
        // gesture to the pencil.
        pencilOnBox = hitKind != 0 && (hitOutline == nullptr || hitOutline->shapeType == CompositeCurve2::CUSTOM);
        if (pencilOnBox) ArrowToolMouse(event, 0, kSubToolObjectSelect, shift, spare, ctrl, alt);
        return;
    }
    if (pencilOnBox) {
        ArrowToolMouse(event, phase, kSubToolObjectSelect, shift, spare, ctrl, alt);
        // A release without movement falls through to the click handling below; the rest stays
        // with the box.
        if (phase == 1 || moved) {
            if (phase == 2) pencilOnBox = false;
            return;
        }
        pencilOnBox = false;
    }
    if (phase == 1) {
        if (stroke.Count() == 0) {
            // The stroke starts where the button went down, not where the first movement was
            // noticed.
            const Point3 press = PressScene();
            stroke.Append(Point2{press.x, press.y});
        }
        if (!shift) {
            strokeConstrained = false;
            stroke.Append(Point2{at.x, at.y});
        } else {
            if (!strokeConstrained) {
                strokeConstrained = true;
                // The anchor is the last point stored when Shift went down and holds until Shift
                // is let go, so one stroke can mix free and constrained parts.
                constrainAnchor = stroke.Last();
            }
            stroke.Append(ConstrainDragPoint(constrainAnchor, Point2{at.x, at.y}));
        }
        MarkDirty();
        return;
    }
    if (!moved) {
        // A click selects the point under it as the Point Selection tool would.
        stroke = Point2Array();
        GetRenderState().showVectorFrame = false;
        ClearOutlineSelection();
        ArrowToolMouse(event, 0, kSubToolPointSelect, shift, spare, ctrl, alt);
        ArrowToolMouse(event, 2, kSubToolPointSelect, shift, spare, ctrl, alt);
        return;
    }
    if (stroke.Count() == 0) return;
    bool madeObject = false;
    if (hitOutline == nullptr || hitOutline->selected == 0) {
        // A stroke away from the selected outlines starts an object of its own.
        if (!StartShapeObject()) {
            stroke = Point2Array();
            MarkDirty();
            Beep();
            return;
        }
        madeObject = true;
    }
    if (!madeObject) PushUndo();
    // Read only now, because StartShapeObject may have changed editedObject.
    Profile* profile = editedObject->ShapeProfile();
    const double tightness = pencilTightness * 0.01;
    // A pencilTightness of 100 gives a limit of 1 pixel, 50 gives 11 and 0 gives 21, so a looser
    // setting keeps fewer points.
    const Point2Array thinned = ThinPolyline(stroke, (1.0 + 20.0 * (1.0 - tightness)) * pixel);
    // hitOutline has served its purpose above; the hit is dropped before the stroke changes the
    // outlines it points into.
    ClearHit();
    CompositeCurve2* outline = profile->AddFreehandStroke(thinned, kPencilSnapPixels * pixel, tightness);
    ClearOutlineSelection();
    // With no outline returned the selection stays empty, but the profile and the view are still
    // refreshed.
    if (outline != nullptr) {
        outline->UpdateAttachments();
        outline->selected = 1;
    }
    editedOutlineIndex = -1;
    stroke = Point2Array();
    profile->OutlineChanged();
    editedObject->SetChanged(true);
    RebuildSelectionBox(true);
    MarkDirty();
}
