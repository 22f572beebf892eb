// The vector editor's Pen: the Bezier and Auto-Curve Pens place anchors click by click (a
// click on the first anchor closes the outline), Add Point splits the path under the press,
// Subtract Point removes the anchor under it, and Convert Point gives a corner anchor a
// smooth pair of handles to drag out, or breaks a smooth pair into a corner.

#include "ui/views/DravSceneViewVector.h"

#include "extrude/ObjectX.h"
#include "foundation/SystemUtilities.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"
#include "text/TextBlock.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kPenNothingEditable = "\rNo editable objects are selected. Please select an object and try again.";

// A handle dragged out less than this many pixels goes back onto its anchor.
constexpr double kShortHandlePixels = 5.0;

// The direction among the eight multiples of 45 degrees that lies strictly within 22.5
// degrees of the offset, at the offset's length; the offset itself on an exact tie.
Point3 SnapTo45(const Point3& from, const Point3& to) {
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

CurvePoint PointOfType(const Point2& at, int16_t type) {
    CurvePoint point;
    point.x = at.x;
    point.y = at.y;
    point.pType = type;
    return point;
}

// An outline of one-segment Bezier curves (an Auto Curve, or one converted) goes on with one
// more segment from its last anchor, leaving it by the given handle (on the anchor when
// none); a lone first anchor (with its handle) becomes the segment's start.
void AppendSegment(CompositeCurve2& outline, const Point2& to, const Point2* outHandle = nullptr) {
    const CurvePoint* last = outline.LastAnchor();
    if (last == nullptr) return;
    const Point2 from = last->XY();
    Point2 handle = outHandle != nullptr ? *outHandle : from;
    if (outline.curves.Count() == 1 && outline.curves[0].PointCount() <= 2) {
        if (outline.curves[0].PointCount() == 2) handle = outline.curves[0].PointAt(1).XY();
        outline.curves.RemoveAt(0);
    }
    Curve2 segment;
    segment.type = Curve2::Bezier;
    segment.points.Append(PointOfType(from, CurvePoint::ANCHOR));
    segment.points.Append(PointOfType(handle, CurvePoint::HANDLE_FIXED));
    segment.points.Append(PointOfType(to, CurvePoint::HANDLE_FIXED));
    segment.points.Append(PointOfType(to, CurvePoint::ANCHOR));
    outline.curves.Append(segment);
}

int32_t AnchorCount(const CompositeCurve2& outline) {
    int32_t count = 0;
    for (const Curve2& curve : outline.curves)
        for (int32_t i = 0; i < curve.PointCount(); ++i) count += curve.PointAt(i).IsAnchor() ? 1 : 0;
    // Consecutive curves share their joining anchor.
    return outline.curves.Count() > 1 ? count - (outline.curves.Count() - 1) : count;
}

bool AnchorsEnclose(const CompositeCurve2& outline, const Point3& p);
double AnchorArea(const CompositeCurve2& outline);

// A letter fills by the non-zero rule: an outline closed inside another of the same turn adds
// nothing to it. Closed there, it is turned against the outline round it, so that it is a
// hole as it is in a drawing of the even-odd rule.
void OrientAsHole(InputProfile2& input, CompositeCurve2& closed) {
    if (input.fillRule != InputProfile2::FillRule::NonZero) return;
    const CurvePoint* first = closed.FirstAnchor();
    if (first == nullptr) return;
    for (const CompositeCurve2& other : input.outlines) {
        if (&other == &closed || other.closed == 0 || !AnchorsEnclose(other, Point3{first->x, first->y, 0.0}))
            continue;
        if ((AnchorArea(other) > 0.0) == (AnchorArea(closed) > 0.0)) closed.Reverse();
        return;
    }
}

}  // namespace

// The Bezier Pen on an Auto Curve, or the Auto-Curve Pen on a Bezier Curve, asks to convert
// the outline: the press adds nothing. "No" switches to the pen of the outline's kind.
bool DravSceneViewVector::PenCurveKindPrompt(int32_t subTool) {
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    if (input == nullptr) return false;
    const bool autoCurve = input->AutoHandle();
    if (subTool == kSubToolBezierPen && autoCurve) {
        if (ShowAlert(nullptr,
                      "\rWould you like to convert this Auto Curve into a Bezier Curve?\r\rYour path will "
                      "not change "
                      "shape.",
                      "Yes", "No", nullptr, 0, "") == 1) {
            profile->SetAutoHandle(false);
            OutlineEdited();
        } else {
            ChooseTool(kToolPen, kSubToolAutoPen);
        }
        return true;
    }
    if (subTool == kSubToolAutoPen && !autoCurve) {
        if (ShowAlert(nullptr,
                      "\rWould you like to convert this Bezier Curve into an Auto Curve?\r\rThis may change "
                      "the shape "
                      "of your path.",
                      "Yes", "No", nullptr, 0, "") == 1) {
            PushUndo();
            profile->SetAutoHandle(true);
            input->ApplyAutoHandles();
            OutlineEdited();
        } else {
            ChooseTool(kToolPen, kSubToolBezierPen);
        }
        return true;
    }
    return false;
}

void DravSceneViewVector::PenToolMouse(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool spare,
                                       bool ctrl, bool alt) {
    UpdateShelfCursor(kToolPen, subTool);
    if (subTool != kSubToolBezierPen && subTool != kSubToolAutoPen) {
        PenPointTool(event, phase, subTool, shift, spare, ctrl, alt);
        return;
    }
    if (phase != 0) {
        if (subTool == kSubToolBezierPen) PullPenHandles(event, phase);
        return;
    }
    penPulling = false;
    Point3 p = ScreenToScene(event.position, &unitsPerPixel);
    CompositeCurve2* outline = EditedOutline();
    if (outline == nullptr || outline->closed != 0) {
        closingPath = false;
        if (PenOnSelectedLetter(p)) {
            // A selected letter the drawing window does not edit (hidden there): the Pen has
            // nothing there to draw into.
            Beep();
            ShowAttentionMessage(kPenNothingEditable);
            return;
        }
        if (!PenTakesUpOutline(p)) {
            // A new drawing: a vector object of its own with one open outline.
            if (!StartObject()) {
                Beep();
                return;
            }
            if (subTool == kSubToolAutoPen) editedObject->ShapeProfile()->Outline()->autoHandle = 1;
        }
        outline = EditedOutline();
    } else if (PenCurveKindPrompt(subTool)) {
        RebuildSelectionBox(true);
        return;
    } else {
        PushUndo();
    }
    InputProfile2* input = editedObject->ShapeProfile()->Outline();
    const int32_t anchors = AnchorCount(*outline);
    const bool segments =
        outline->curves.Count() > 0 && outline->curves[outline->curves.Count() - 1].type == Curve2::Bezier;
    if (anchors > 0) {
        const CurvePoint first = *outline->FirstAnchor();
        const CurvePoint last = *outline->LastAnchor();
        const double tolerance = kPickPixels * unitsPerPixel;
        const bool nearFirst = anchors >= 3 && std::hypot(p.x - first.x, p.y - first.y) < tolerance;
        const Point2* outHandle = PenOutHandle(*outline);
        if (nearFirst) {
            // The press on the first anchor closes the outline: the object extrudes it.
            closingPath = true;
            StartPulling(first.XY(), subTool);
            if (segments || input->AutoHandle())
                AppendSegment(*outline, first.XY(), outHandle);
            else
                outline->curves[outline->curves.Count() - 1].AppendPoint(first.x, first.y);
            outline->closed = 1;
            OrientAsHole(*input, *outline);
            outline->UpdateAttachments();
            if (input->AutoHandle()) input->ApplyAutoHandles();
            OutlineEdited();
            return;
        }
        if (std::hypot(p.x - last.x, p.y - last.y) < tolerance) {
            // On the last anchor: a drag pulls its handles out again.
            StartPulling(last.XY(), subTool);
            return;
        }
        if (shift) p = SnapTo45(Point3{last.x, last.y, 0.0}, p);
    }
    if (anchors > 0 && (segments || input->AutoHandle())) {
        AppendSegment(*outline, Point2{p.x, p.y}, PenOutHandle(*outline));
        outline->UpdateAttachments();
        if (input->AutoHandle()) input->ApplyAutoHandles();
    } else {
        outline->curves[outline->curves.Count() - 1].AppendPoint(p.x, p.y);
    }
    pressScenePoint = p;
    StartPulling(Point2{p.x, p.y}, subTool);
    OutlineEdited();
}

namespace {

std::vector<Point2> AnchorRing(const CompositeCurve2& outline) {
    std::vector<Point2> ring;
    for (const Curve2& curve : outline.curves)
        for (int32_t i = 0; i < curve.PointCount(); ++i)
            if (curve.PointAt(i).IsAnchor()) ring.push_back(curve.PointAt(i).XY());
    return ring;
}

// Twice the signed area of the polygon of the outline's anchors (positive counter-clockwise).
double AnchorArea(const CompositeCurve2& outline) {
    const std::vector<Point2> ring = AnchorRing(outline);
    double area = 0.0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
        area += ring[j].x * ring[i].y - ring[i].x * ring[j].y;
    return area;
}

// Whether the point lies inside the polygon of the outline's anchors.
bool AnchorsEnclose(const CompositeCurve2& outline, const Point3& p) {
    const std::vector<Point2> ring = AnchorRing(outline);
    if (ring.empty()) return false;
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point2& a = ring[i];
        const Point2& b = ring[j];
        if ((a.y > p.y) == (b.y > p.y)) continue;
        if (p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside;
}

}  // namespace

bool DravSceneViewVector::PenOnSelectedLetter(const Point3& p) const {
    if (!EditedObjects().empty()) return false;
    const double reach = kPickPixels * unitsPerPixel;
    for (SceneMember* member : SceneSelection()) {
        auto* letter = dynamic_cast<ObjectX*>(member);
        Profile* profile = letter != nullptr && TextBlock::IsTextCharObject(letter) ? letter->ShapeProfile() : nullptr;
        InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
        if (input == nullptr) continue;
        int32_t index = -1;
        if (profile->FirstOutlineInRect(true, Point2{p.x - reach, p.y - reach}, Point2{p.x + reach, p.y + reach}, index))
            return true;
        for (const CompositeCurve2& outline : input->outlines)
            if (AnchorsEnclose(outline, p)) return true;
    }
    return false;
}

// A press on an open end of a selected object's open outline takes the outline up: on its
// last anchor the Pen goes on from there, on its first anchor it closes the outline as it
// closes its own (a line of two anchors is turned round instead and goes on from there); a
// press inside the selected closed outline starts a new outline in its object, a hole.
bool DravSceneViewVector::PenTakesUpOutline(const Point3& p) {
    const double reach = kPickPixels * unitsPerPixel;
    const auto near = [&p, reach](const CurvePoint* anchor) {
        return anchor != nullptr && std::hypot(p.x - anchor->x, p.y - anchor->y) < reach;
    };
    for (ObjectX* object : EditedObjects()) {
        InputProfile2* input = object->ShapeProfile()->Outline();
        for (int32_t i = 0; i < input->outlines.Count(); ++i) {
            CompositeCurve2& outline = input->outlines[i];
            if (outline.closed != 0 || outline.shapeType != CompositeCurve2::CUSTOM) continue;
            const bool atLast = near(outline.LastAnchor());
            if (!atLast && !near(outline.FirstAnchor())) continue;
            editedObject = object;
            PushUndo();
            if (!atLast && AnchorCount(outline) < 3) {
                outline.Reverse();
                outline.UpdateAttachments();
            }
            SelectOnlyOutline(&outline);
            editedOutlineIndex = i;
            return true;
        }
    }
    ObjectX* object = editedObject != nullptr ? editedObject.Get() : nullptr;
    if (object == nullptr) return false;
    InputProfile2* input = object->ShapeProfile() != nullptr ? object->ShapeProfile()->Outline() : nullptr;
    if (input == nullptr) return false;
    bool insideSelected = false;
    for (const CompositeCurve2& outline : input->outlines)
        insideSelected = insideSelected || (outline.selected != 0 && outline.closed != 0 && AnchorsEnclose(outline, p));
    if (!insideSelected) return false;
    PushUndo();
    StartOutlineIn(*input);
    return true;
}

// The Bezier Pen's drag after placing an anchor: the anchor gets a smooth pair of handles,
// the outgoing one under the pointer and the incoming one mirrored at the same length. The
// outgoing handle of an open outline's last anchor waits for the next anchor's segment.
void DravSceneViewVector::StartPulling(const Point2& anchor, int32_t subTool) {
    penPulling = subTool == kSubToolBezierPen;
    penPullAnchor = anchor;
    penOutHandleSet = false;
}

const Point2* DravSceneViewVector::PenOutHandle(CompositeCurve2& outline) const {
    const CurvePoint* last = outline.LastAnchor();
    if (!penOutHandleSet || last == nullptr || last->x != penOutAnchor.x || last->y != penOutAnchor.y) return nullptr;
    return &penOutHandle;
}

void DravSceneViewVector::PullPenHandles(qvEvent& event, int32_t phase) {
    CompositeCurve2* outline = penPulling ? EditedOutline() : nullptr;
    if (outline == nullptr) return;
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel), press = ScreenToScene(pressPoint, &pixel);
    // The handle moves by the drag's offset from the press (a Shift press snapped the anchor).
    const Point2 anchor = penPullAnchor;
    Point2 out{anchor.x + at.x - press.x, anchor.y + at.y - press.y};
    // A release closer than a few pixels to the anchor leaves a corner.
    const bool corner = phase == 2 && std::hypot(out.x - anchor.x, out.y - anchor.y) < kShortHandlePixels * pixel;
    if (corner) out = anchor;
    const Point2 in{2.0 * anchor.x - out.x, 2.0 * anchor.y - out.y};
    if (phase == 2) penPulling = false;
    if (outline->HasLinearCurve()) {
        if (corner) return;  // nothing was pulled out
        outline->ConvertToBezier();
    }
    auto place = [](CurvePoint& point, const Point2& to) {
        point.x = to.x;
        point.y = to.y;
        point.pType = CurvePoint::HANDLE_FIXED;
    };
    const int32_t count = outline->curves.Count();
    if (count == 0) return;
    Curve2& first = outline->curves[0];
    Curve2& last = outline->curves[count - 1];
    penOutHandleSet = false;
    if (count == 1 && first.PointCount() <= 2) {
        // A lone first anchor keeps its outgoing handle on the curve's stub.
        if (first.PointCount() == 2) place(first.PointAt(1), out);
    } else if (last.PointCount() == 4) {
        place(last.PointAt(2), in);
        if ((outline->closed & 1) != 0 && first.PointCount() == 4) {
            place(first.PointAt(1), out);
        } else {
            penOutHandle = out;
            penOutAnchor = anchor;
            penOutHandleSet = !corner;
        }
    }
    outline->UpdateAttachments();
    OutlineEdited();
}

// Sub-tools 44 to 46. Presses that move a point hand it to the point level of the Selection
// tool for the drag; a click that finds nothing is a point-selection click.
void DravSceneViewVector::PenPointTool(qvEvent& event, int32_t phase, int32_t subTool, bool shift, bool,
                                       bool ctrl, bool alt) {
    double pixel = 1.0;
    const Point3 at = ScreenToScene(event.position, &pixel);
    Profile* profile = editedObject != nullptr ? editedObject->ShapeProfile() : nullptr;
    InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
    const bool autoCurve = input != nullptr && input->AutoHandle();
    if (phase == 0) {
        handleJustCreated = false;
        activeHandle = 0;
        EditorHitTest(event.position);
        // Convert Point takes an anchor before the handles lying on it.
        if (subTool == kSubToolConvertPoint) PickPointAt(at, pixel, true);
        if (hitPoint == nullptr) PickPointAt(at, pixel, false);
        if (subTool == kSubToolAddPoint) {
            if (hitPoint != nullptr) {
                ArrowToolMouse(event, 0, kSubToolPointSelect, false, false, false, false);
            } else if (hitOutline != nullptr && profile != nullptr) {
                PushUndo();
                CurvePoint* added = nullptr;
                if (profile->InsertPointNear(Point2{at.x, at.y}, kPickPixels * pixel, false, false, added,
                                             false)) {
                    OutlineEdited();
                    ArrowToolMouse(event, 0, kSubToolPointSelect, false, false, false, alt);
                }
            }
        } else if (subTool == kSubToolSubtractPoint) {
            // The hit anchor (on a straight outline the hit point is the anchor itself).
            const CurvePoint* doomed = hitAnchor != nullptr ? hitAnchor : hitPoint;
            if (doomed != nullptr && doomed->IsAnchor() && profile != nullptr) {
                PushUndo();
                const Point2 anchor = doomed->XY();
                ClearHit();
                selectedPoints.clear();
                pointSnapshot.clear();
                profile->DeletePoints(&anchor, true);
                if (input->outlines.Count() == 0 || input->outlines[0].curves.Count() == 0) {
                    DeleteEditedObject();
                } else {
                    // Drawing goes on from the open ends.
                    input->SelectOpenEnds();
                    editedOutlineIndex = -1;
                    OutlineEdited();
                }
                moved = true;  // the release replays no click
            } else {
                Beep();
            }
        } else if (subTool == kSubToolConvertPoint && hitPoint != nullptr) {
            if (autoCurve) {
                // The drag loosens or tightens the point.
                ArrowToolMouse(event, 0, kSubToolPointSelect, false, false, true, false);
            } else if (hitPoint->IsAnchor()) {
                MakeAnchorSmooth(at, pixel, alt);
            } else {
                // A handle: its smooth pair breaks into a corner.
                ArrowToolMouse(event, 0, kSubToolPointSelect, shift, false, ctrl, true);
            }
        }
        return;
    }
    if (phase == 1) {
        if (std::abs(event.position.x - pressPoint.x) >= 5 || std::abs(event.position.y - pressPoint.y) >= 5)
            moved = true;
        if (hitPoint == nullptr || subTool == kSubToolSubtractPoint) return;
        if (subTool == kSubToolConvertPoint && autoCurve)
            ArrowToolMouse(event, 1, kSubToolPointSelect, false, false, true, false);
        else if (subTool == kSubToolConvertPoint && !hitPoint->IsAnchor())
            ArrowToolMouse(event, 1, kSubToolPointSelect, shift, false, ctrl,
                           hitPoint->pType == CurvePoint::HANDLE_FIXED);
        else
            ArrowToolMouse(event, 1, kSubToolPointSelect, shift, false, ctrl, alt);
        return;
    }
    // A click that only made handles leaves a corner.
    if (handleJustCreated && !autoCurve && pointHitOutline != nullptr)
        pointHitOutline->CollapseShortHandles(kShortHandlePixels * pixel);
    handleJustCreated = false;
    if (moved && hitPoint != nullptr) {
        ArrowToolMouse(event, 2, kSubToolPointSelect, shift, false, ctrl, alt);
    } else if (!moved && hitPoint == nullptr) {
        ArrowToolMouse(event, 0, kSubToolPointSelect, false, false, false, false);
        ArrowToolMouse(event, 2, kSubToolPointSelect, false, false, false, false);
    }
    if (editedObject != nullptr) OutlineEdited();
}

// Convert Point on a corner anchor of a Bezier Curve: the outline's straight pieces become
// Bezier segments (the shape stays), the anchor gets a smooth pair of handles on itself
// (broken with Alt), and its outgoing handle (the incoming one at an open end) follows the
// drag, the other mirroring it.
void DravSceneViewVector::MakeAnchorSmooth(const Point3& at, double pixel, bool alt) {
    CompositeCurve2* outline = pointHitOutline;
    if (outline == nullptr) return;
    PushUndo();
    outline->ConvertToBezier();
    outline->UpdateAttachments();
    PickPointAt(at, pixel, true);
    CurvePoint* handle = handleAfter != nullptr ? handleAfter : handleBefore;
    if (handle == nullptr || hitAnchor == nullptr) return;
    const int16_t type = alt ? CurvePoint::HANDLE_BROKEN : CurvePoint::HANDLE_FIXED;
    for (CurvePoint* h : {handleBefore, handleAfter})
        if (h != nullptr) {
            h->x = hitAnchor->x;
            h->y = hitAnchor->y;
            h->pType = type;
        }
    hitPoint = handle;
    handleJustCreated = true;
    pointLevel = true;
    ClearOutlineSelection();
    outline->selected = 1;
    FillPointList();
    OutlineEdited();
}
