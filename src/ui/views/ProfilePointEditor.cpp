/*
 * Turns presses, drags and releases in the profile view into edits of a style's material
 * intervals. A press resets the gesture state and runs the hit test of the current mode; each drag
 * step runs it again, and the release applies what the last test left in the marks. In split mode
 * a boundary already slides during the drag, while new splits, removals and material changes wait
 * for the release. The marks are shared with the drawing, and their style pointer is looked up
 * again at the start of each pointer event. Undo is recorded before the first change of a press.
 */
#include "ui/views/ProfilePointEditor.h"

#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileProperty.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"
#include "objects/Profile.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/UndoHistory.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Pixels within which a press takes a split, snaps to an anchor or hits a marker; beyond
// the far distance the pointer is off every outline.
constexpr double kNearPixels = 5.0;
// These limits are in screen pixels: the hit tests divide plane distances by the units per pixel,
// or multiply the limit by it, so the reach looks the same at every zoom.
constexpr double kFarPixels = 30.0;
// The marker of an interval stands this many pixels out from its outline's middle.
constexpr double kMarkerOffset = 9.5;
// Subtracted from y, so the spot that takes a hit lies below the marker's anchor point.
constexpr double kMarkerLift = 8.0;
constexpr double kIconHalf = 6.5;

double Distance(const Point2& a, const Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Side 0 is the perimeter and 1 the hole. The marks use 2 for neither side, which must be ruled
// out before calling this because it would yield the hole.
Profile* SideProfile(const ObjectXStyle& style, int32_t side) {
    return side == 0 ? style.PerimProfile() : style.HoleProfile();
}

// The plane point of a profile point on a side, and back (the mapping is its own inverse).
Point2 ToPlane(int32_t side, const Point2& p) { return side == 0 ? Point2{MirroredProfileX(p.x), p.y} : p; }

// Point and normal are in the profile's own coordinates, so a perimeter point still has to go
// through ToPlane before it is shown. With fewer than two samples there is no segment, and found
// stays false.
struct Nearest {
    bool found = false;
    double distance = 0.0;
    double fraction = 0.0;
    Point2 point;
    Point2 normal;
};

// The nearest point of the sampled outline to q, with its length fraction.
Nearest NearestOnSamples(const SampledOutline& samples, const Point2& q) {
    Nearest best;
    const size_t n = samples.points.size();
    for (size_t k = 0; k + 1 < n; ++k) {
        const Point2 a = samples.points[k], b = samples.points[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
        // Projects q onto the segment and holds the foot between its ends. Two coinciding samples
        // have no direction, so t becomes 0 instead of a division by zero.
        const double t = length > 0.0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
        const Point2 p{a.x + t * dx, a.y + t * dy};
        const double d = Distance(p, q);
        if (best.found && d >= best.distance) continue;
        best.found = true;
        best.distance = d;
        best.point = p;
        // Counts samples rather than measured length, so it relies on evenly spaced samples: with
        // 5 of them, k = 1 and t = 0.5 give 1.5 / 4 = 0.375.
        best.fraction = (static_cast<double>(k) + t) / static_cast<double>(n - 1);
        // The normal is not blended; it comes from the nearer end of the segment.
        best.normal = samples.normals[t < 0.5 ? k : k + 1];
    }
    return best;
}

// A split must leave more than the minimum gap on both sides. With a gap of 0.01, an interval from
// 0.2 to 0.5 would accept positions strictly between 0.21 and 0.49, and one no longer than two
// gaps accepts none.
bool CanPlaceNewSplit(const MaterialIntervalRow& row, double t) {
    for (const MaterialInterval& interval : row.intervals)
        if (interval.start + MaterialIntervalRow::kMinGap < t && t < interval.end - MaterialIntervalRow::kMinGap)
            return true;
    return false;
}

}  // namespace

ProfilePointEditor::ProfilePointEditor(Camera* cameraMember, const ViewRect& rect)
    : camera(cameraMember), viewRect(rect) {}

void ProfilePointEditor::SetCamera(Camera* cameraMember, const ViewRect& rect) {
    camera = cameraMember;
    viewRect = rect;
    lastEditedOutline = -1;
}

Camera* ProfilePointEditor::GetCamera() const { return camera.Get(); }

ObjectXStyle* ProfilePointEditor::GetStyle() const { return editedStyle.Get(); }

// The drawing reads the raw pointer in the marks, so it is refreshed from the kept member before
// use. Methods that work on marks.style call this first, and a style that is gone then shows up as
// null.
ObjectXStyle* ProfilePointEditor::LiveStyle() { return marks.style = editedStyle.Get(); }

ProfileViewMarks& ProfilePointEditor::Marks() {
    LiveStyle();
    return marks;
}

void ProfilePointEditor::SetStyle(ObjectXStyle* newStyle, bool fit) {
    if (newStyle == LiveStyle()) return;
    editedStyle = newStyle;
    marks.style = newStyle;
    if (newStyle != nullptr && camera != nullptr && fit) FitCamera();
}

void ProfilePointEditor::SetMode(int32_t newMode) {
    if (newMode == kModeSplit || newMode == kModeMaterial) mode = newMode;
    lastEditedOutline = -1;
    dragKind = kDragNone;
    marks.hoverOutline = -1;
    splitIndex = -1;
    marks.side = 2;
    marks.hoverFraction = -1.0;
    splitFraction = -1.0;
}

void ProfilePointEditor::SetCurrentMaterial(int32_t slot) {
    LiveStyle();
    if (marks.style != nullptr && slot >= 0 && slot < marks.style->MaterialStacks(true).Count())
        marks.currentMaterial = slot;
}

MaterialIntervalRow* ProfilePointEditor::GetIntervals(bool perimeter, int32_t outline) const {
    ObjectXStyle* edited = editedStyle.Get();
    if (edited == nullptr) return nullptr;
    return perimeter ? edited->PerimProperty(outline) : edited->HoleProperty(outline);
}

// Side 2 means nothing is hovered and gives null here; otherwise it would be taken for the hole
// side.
MaterialIntervalRow* ProfilePointEditor::HoverRow() const {
    if (marks.side != 0 && marks.side != 1) return nullptr;
    return GetIntervals(marks.side == 0, marks.hoverOutline);
}

void ProfilePointEditor::ClearHover() {
    marks.flags &= ~(ProfileViewMarks::kOnCurve | ProfileViewMarks::kMaterialDrag | 16);
}

void ProfilePointEditor::GetLastEdit(int32_t& outline, int32_t& part, int32_t& split) const {
    outline = -1, part = 0, split = -1;
    if (editedStyle.Get() == nullptr) return;
    const int32_t sidePart = marks.side == 0 ? 4 : 8;
    if (mode == kModeSplit && lastEditedOutline != -1) {
        outline = lastEditedOutline;
        part = sidePart;
        // MouseDrag sets dragBoundary while a moved split is off its outline and resets it to -1
        // at the next step that handles the row, so a plain slide reports no split.
        if (const MaterialIntervalRow* row = HoverRow()) split = row->dragBoundary;
    } else if (mode == kModeMaterial) {
        if (markerHit == kFrontFace || markerHit == kBackFace) {
            outline = 0;
            part = markerHit;
        } else if (markerHit == kIntervalMarker) {
            outline = lastEditedOutline;
            part = sidePart;
        }
    }
}

Point2 ProfilePointEditor::PixelToPlane(int32_t x, int32_t y, double& outUnitsPerPixel) const {
    outUnitsPerPixel = 1.0;
    const double w = viewRect.Width() + 1, h = viewRect.Height() + 1;
    // The failure paths return the origin with a scale of 1, so callers can still divide by the
    // units per pixel.
    if (camera == nullptr || camera->GetProjection() != CameraProjection::Orthographic || !(w > 0) || !(h > 0))
        return Point2{};
    const double u = camera->GetOrthoWidth() / w;
    if (!(u > 0.0)) return Point2{};
    outUnitsPerPixel = u;
    const Point3 centre = camera->GetWorldMatrix().Translation();
    // Pixel rows grow downwards and plane y upwards, hence the swapped terms. With w = 200, h =
    // 100 and an ortho width of 100, u is 0.5, and pixel (150, 0) lies 25 right of and 25 above
    // the camera centre.
    return Point2{centre.x + (x - w * 0.5) * u, centre.y + (h * 0.5 - y) * u};
}

void ProfilePointEditor::RecordUndoOnce() {
    if (undoRecorded || marks.style == nullptr) return;
    // The edit reaches every selected object's style too: one step brings them all back.
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    // The conditions run in order: the wider record is tried only when the edited style is the
    // manager's current one, and if it reports failure the style alone is recorded.
    if (objects == nullptr || objects->CurrentStyle() != marks.style || !objects->RecordUndoForSplitEdit())
        RecordUndoForMember(*marks.style, true);
    undoRecorded = true;
}

void ProfilePointEditor::MouseDown(int32_t x, int32_t y, bool) {
    lastEditedOutline = -1;
    moved = false;
    undoRecorded = false;
    dragKind = kDragNone;
    if (LiveStyle() == nullptr) return;
    // The scale is stored for the whole press; the hit tests of later drag steps measure their
    // pixel limits with it.
    const Point2 p = PixelToPlane(x, y, unitsPerPixel);
    marks.hoverOutline = -1;
    splitIndex = -1;
    marks.side = 2;
    marks.hoverFraction = -1.0;
    splitFraction = -1.0;
    if (mode == kModeSplit) {
        // In split mode -2 means no material is pending. MouseDrag replaces it when the split
        // leaves its neighbours or the outline, and MouseUp reads it to tell these cases from a
        // plain slide.
        marks.currentMaterial = -2;
        HitTestCurve(p);
    } else if (mode == kModeMaterial) {
        marks.flags |= ProfileViewMarks::kMaterialDrag;
        HitTestMarkers(p);
    }
}

// Finds the outline point nearest to p and writes it to the marks. The first call of a press also
// decides the drag kind: a split close to that point is grabbed, anything else starts a new split.
// Later calls keep that decision and update the position.
void ProfilePointEditor::HitTestCurve(const Point2& p) {
    const double u = unitsPerPixel;
    const ObjectXStyle& style = *marks.style;
    Nearest best;
    int32_t bestSide = 2, bestOutline = -1;
    SampledOutline bestSamples;
    for (int32_t side = 0; side < 2; ++side) {
        if (side == 1 && style.TrackProperties()) continue;
        // A grabbed split stays on its own side and outline, however close the pointer comes to
        // another one.
        if (dragKind == kMoveSplit && side != marks.side) continue;
        Profile* profile = SideProfile(style, side);
        InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
        if (input == nullptr) continue;
        const Point2 q = ToPlane(side, p);
        for (int32_t j = 0; j < input->outlines.Count(); ++j) {
            if (dragKind == kMoveSplit && j != marks.hoverOutline) continue;
            SampledOutline samples = SampleProfileOutline(input->outlines[j]);
            const Nearest hit = NearestOnSamples(samples, q);
            // An equal distance does not replace the earlier hit, so the perimeter wins a tie with
            // the hole.
            if (!hit.found || (best.found && hit.distance >= best.distance)) continue;
            best = hit;
            bestSide = side;
            bestOutline = j;
            bestSamples = std::move(samples);
        }
    }
    if (!best.found) {
        marks.flags &= ~ProfileViewMarks::kOnCurve;
        marks.side = 2;
        return;
    }
    marks.flags |= ProfileViewMarks::kOnCurve;
    marks.side = bestSide;
    // A hover fraction of -1 tells MouseDrag and MouseUp that the pointer is off the outlines. At
    // 0.5 units per pixel, 16 units are 32 pixels and count as off. The side and outline of a
    // grabbed split are left as they are, so the release can still find its row.
    if (best.distance / u > kFarPixels) {
        marks.hoverFraction = -1.0;
        marks.hoverPoint = p;
        if (dragKind == kDragNone) {
            dragKind = kNewSplit;
            marks.hoverNormal = Point2{0.0, -1.0};
            marks.hoverOutline = -1;
            splitFraction = -1.0;
        }
        return;
    }
    Point2 point = best.point;
    double fraction = best.fraction;
    if (dragKind == kDragNone) {
        if (const MaterialIntervalRow* row = GetIntervals(bestSide == 0, bestOutline)) {
            const CompositeCurve2& outline = SideProfile(style, bestSide)->Outline()->outlines[bestOutline];
            CompositeCurve2 upward = outline;
            // Interval positions are fractions of the outline run upwards, so a copy is turned
            // that way before they are looked up; the profile's own curve stays untouched.
            upward.MakeRunUpward();
            // Starts at 1 because the start of the first interval is the end of the outline, not a
            // split between two materials.
            for (int32_t j = 1; j < row->intervals.Count(); ++j) {
                const double split = row->intervals[j].start;
                // The split is moved onto the sampled polyline first, so both points compared
                // below lie on the same approximation of the curve.
                const Nearest onPolyline = NearestOnSamples(bestSamples, upward.PointAtFraction(false, split));
                if (Distance(onPolyline.point, best.point) / u > kNearPixels) continue;
                dragKind = kMoveSplit;
                // Both start at the split's position. dragStart stays there to give the drag
                // direction, while splitFraction follows the boundary so it can be found again in
                // the row.
                dragStart = splitFraction = split;
                splitIndex = j;
                marks.hoverFraction = best.fraction;
                marks.hoverOutline = bestOutline;
                marks.flags &= ~ProfileViewMarks::kOnCurve;
                marks.hoverPoint = ToPlane(bestSide, best.point);
                marks.hoverNormal = best.normal;
                // Leaves before the anchor snap, so pressing on a split does not make it jump.
                return;
            }
        }
        dragKind = kNewSplit;
        splitFraction = -1.0;
    }
    // A new or moved split snaps onto an anchor within 5 pixels.
    if ((marks.flags & ProfileViewMarks::kShowPoints) != 0)
        for (double anchor : bestSamples.anchorFractions) {
            // Anchors are stored as fractions, and this picks the closest sample: with 101
            // samples, 0.333 becomes index 33. The bounds check covers an outline with fewer
            // samples.
            const size_t index = static_cast<size_t>(std::lround(anchor * (kProfileSamples - 1)));
            if (index >= bestSamples.points.size()) continue;
            if (Distance(bestSamples.points[index], best.point) / u <= kNearPixels) {
                point = bestSamples.points[index];
                // Takes the exact anchor fraction rather than that of the rounded sample. The
                // first anchor in reach ends the loop, even if a later one is closer.
                fraction = anchor;
                break;
            }
        }
    marks.hoverFraction = fraction;
    if (dragKind == kNewSplit) marks.hoverOutline = bestOutline;
    marks.hoverPoint = ToPlane(bestSide, point);
    marks.hoverNormal = best.normal;
}

// Looks for a material marker under p and leaves its kind in markerHit. Interval markers are
// tested first, and the face markers count only when none of those was hit.
void ProfilePointEditor::HitTestMarkers(const Point2& p) {
    const double u = unitsPerPixel;
    const ObjectXStyle& style = *marks.style;
    marks.hoverOutline = -1;
    splitIndex = -1;
    marks.hoverPoint = Point2{p.x - kIconHalf * u, p.y - kIconHalf * u};
    markerHit = 0;
    marks.side = 2;
    for (int32_t side = 0; side < 2; ++side) {
        if (side == 1 && style.TrackProperties()) continue;
        Profile* profile = SideProfile(style, side);
        InputProfile2* input = profile != nullptr ? profile->Outline() : nullptr;
        if (input == nullptr) continue;
        const Point2 q = ToPlane(side, p);
        for (int32_t j = 0; j < input->outlines.Count(); ++j) {
            const MaterialIntervalRow* row = GetIntervals(side == 0, j);
            if (row == nullptr) continue;
            CompositeCurve2 upward = input->outlines[j];
            upward.MakeRunUpward();
            for (int32_t k = 0; k < row->intervals.Count(); ++k) {
                const Point2 a = IntervalMarkerAnchor(upward, row->intervals[k], u);
                // The loops go on after a hit, so where markers overlap the last one tested wins.
                if (Distance(Point2{a.x, a.y - kMarkerLift * u}, q) > kNearPixels * u) continue;
                marks.hoverOutline = j;
                // In material mode this is the index of the interval itself, so 0 is valid here;
                // in split mode it is the interval that begins at the split.
                splitIndex = k;
                marks.hoverPoint = ToPlane(side, a);
                markerHit = kIntervalMarker;
                marks.side = side;
            }
        }
    }
    if (markerHit != 0) return;
    const double fx = style.IsLathe() ? -32.5 : -16.5;
    // At 0.5 units per pixel the front marker stands 4.75 below its face and the back one 4.75
    // above. With the lift of 4 taken off, the hit centres are 8.75 below and 0.75 above.
    const double front = marks.frontFaceY - kMarkerOffset * u, back = marks.backFaceY + kMarkerOffset * u;
    if (Distance(Point2{fx, front - kMarkerLift * u}, p) < kNearPixels * u)
        markerHit = kFrontFace;
    else if (Distance(Point2{fx, back - kMarkerLift * u}, p) < kNearPixels * u)
        markerHit = kBackFace;
    if (markerHit == 0) return;
    marks.hoverPoint = Point2{fx - kIconHalf * u, (markerHit == kFrontFace ? front : back) - kIconHalf * u};
    // MouseUp applies a material only with an outline of 0 or more, so a face hit needs this
    // value. The side stays 2, which keeps it from touching any interval row.
    marks.hoverOutline = 0;
}

bool ProfilePointEditor::MouseDrag(int32_t x, int32_t y) {
    if (LiveStyle() == nullptr) return false;
    double u = 1.0;
    const Point2 p = PixelToPlane(x, y, u);
    if (mode == kModeMaterial) {
        // Material mode only tracks the marker under the pointer; the style changes on release.
        HitTestMarkers(p);
        moved = true;
        return false;
    }
    if (mode != kModeSplit) {
        moved = true;
        return false;
    }
    HitTestCurve(p);
    if (dragKind == kMoveSplit) {
        MaterialIntervalRow* row = HoverRow();
        if (marks.side == 2) return false;
        // The split needs an interval on each side, since the one before it is read as well.
        if (row != nullptr && splitIndex >= 1 && splitIndex < row->intervals.Count()) {
            row->dragBoundary = -1;
            // Cleared at each step, so bringing the split back between its neighbours cancels a
            // pending removal.
            marks.currentMaterial = -2;
            const double t = marks.hoverFraction;
            const MaterialInterval before = row->intervals[splitIndex - 1], after = row->intervals[splitIndex];
            // With boundaries at 0.3 and 0.7, the split at 0.3 slides while t is between 0 and
            // 0.7. At t = 0.8 it stays where it was, and the material of the interval after it
            // becomes pending.
            if (t >= 0.0 && before.start < t && t < after.end) {
                const int32_t s = row->BoundaryAt(splitFraction);
                if (s < 0) {
                    moved = true;
                    return true;
                }
                RecordUndoOnce();
                double placed = t;
                if (row->CanPlaceBoundary(s, placed)) row->MoveBoundary(s, placed, -1);
                // Read back from the row because the boundary may not be exactly at t, and the
                // next step looks it up by this value.
                splitFraction = row->intervals[s].end;
                marks.flags &= ~ProfileViewMarks::kOnCurve;
            } else if (t >= 0.0) {
                // Beyond a neighbour: released here, the split goes and a new one is made.
                marks.currentMaterial = t > dragStart ? after.type : before.type;
                marks.flags |= ProfileViewMarks::kOnCurve;
            } else {
                // Off the outline t is -1 and tells no direction, so the last position of the
                // split is used: slid from 0.3 to 0.5 before leaving, it takes the material after
                // it.
                marks.currentMaterial = splitFraction > dragStart ? after.type : before.type;
                row->dragBoundary = row->BoundaryAt(splitFraction);
                marks.flags |= ProfileViewMarks::kOnCurve;
            }
            marks.style->MarkChanged();
            lastEditedOutline = row->row;
        }
    }
    moved = true;
    return true;
}

bool ProfilePointEditor::MouseUp() {
    lastEditedOutline = -1;
    if (LiveStyle() == nullptr) return false;
    MaterialIntervalRow* row = HoverRow();
    if ((mode == kModeSplit || mode == kModeMaterial) && row != nullptr) row->dragBoundary = -1;
    if (mode == kModeMaterial && marks.hoverOutline >= 0) {
        if (markerHit == kIntervalMarker && row != nullptr && splitIndex >= 0 && splitIndex < row->intervals.Count()) {
            RecordUndoOnce();
            // The material dropped on the marker replaces the interval's own; its limits stay the
            // same.
            row->intervals[splitIndex].type = marks.currentMaterial;
            lastEditedOutline = row->row;
        } else if (markerHit == kFrontFace) {
            RecordUndoOnce();
            marks.style->SetFrontMtlIdx(marks.currentMaterial);
        } else if (markerHit == kBackFace) {
            RecordUndoOnce();
            marks.style->SetBackMtlIdx(marks.currentMaterial);
        }
        marks.style->MarkChanged();
        marks.flags &= ~ProfileViewMarks::kMaterialDrag;
    }
    if (mode == kModeSplit && row != nullptr) {
        const double t = marks.hoverFraction;
        bool changed = false;
        if (t < 0.0) {
            if (dragKind == kMoveSplit) {
                // Dragged off the outlines: the split goes, the merged interval takes the
                // material of the side it was dragged towards.
                const int32_t s = row->BoundaryAt(splitFraction);
                if (s >= 0) {
                    RecordUndoOnce();
                    // Success is told differently by the row's methods: a result of 0 or more
                    // here, exactly 0 from SplitAt below.
                    changed = row->MergeWithNext(s, marks.currentMaterial) >= 0;
                }
            }
        } else if (dragKind == kNewSplit) {
            // Checked before the undo record, so a click too close to a boundary leaves no empty
            // undo step.
            if (CanPlaceNewSplit(*row, t)) {
                RecordUndoOnce();
                changed = row->SplitAt(t) == 0;
            }
        } else if (dragKind == kMoveSplit && marks.currentMaterial != -2) {
            // The split left its neighbours and came back onto the outline elsewhere: it
            // lands only where it keeps the gap to every boundary there, as a new split would.
            const int32_t s = row->BoundaryAt(splitFraction);
            double placed = t;
            // A position that CanPlaceBoundary would have to shift is refused, and the split then
            // stays where the drag last left it.
            if (s >= 0 && t > MaterialIntervalRow::kMinGap && t < 1.0 - MaterialIntervalRow::kMinGap &&
                row->CanPlaceBoundary(s, placed) && placed == t) {
                RecordUndoOnce();
                row->MoveBoundary(s, t, marks.currentMaterial);
                changed = true;
            }
        }
        if (changed) {
            marks.style->MarkChanged();
            lastEditedOutline = row->row;
        }
    }
    marks.flags &= ~(ProfileViewMarks::kOnCurve | ProfileViewMarks::kMaterialDrag | 16);
    return true;
}

// Needs a camera and both profiles, but one of them may have empty bounds; the other is then
// framed alone.
void ProfilePointEditor::FitCamera() {
    const ObjectXStyle* edited = LiveStyle();
    Profile* perimeter = edited != nullptr ? edited->PerimProfile() : nullptr;
    Profile* hole = edited != nullptr ? edited->HoleProfile() : nullptr;
    if (camera == nullptr || perimeter == nullptr || hole == nullptr) return;
    PolygonBox a, b;
    perimeter->Bounds2D(a);
    hole->Bounds2D(b);
    // A minimum above the maximum marks an empty box.
    if (a.minX > a.maxX && b.minX > b.maxX) return;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    if (a.minX <= a.maxX) {
        // Mirroring swaps the ends, so the largest x gives the new minimum: if 2 and 10 became -2
        // and -10, the range would run from -10 to -2.
        minX = std::min(MirroredProfileX(a.maxX), minX), maxX = std::max(MirroredProfileX(a.minX), maxX);
        minY = std::min(a.minY, minY), maxY = std::max(a.maxY, maxY);
    }
    if (b.minX <= b.maxX) {
        minX = std::min(b.minX, minX), maxX = std::max(b.maxX, maxX);
        minY = std::min(b.minY, minY), maxY = std::max(b.maxY, maxY);
    }
    const double widen = edited->IsLathe() ? 30.0 : 15.0;
    minY -= widen, maxY += widen;
    BoundingBox box;
    Point3Array points;
    for (int k = 0; k < 4; ++k) {
        // The two bits of k choose the corner: k = 2 gives the smallest x with the largest y.
        const Point3 corner{(k & 1) ? maxX : minX, (k & 2) ? maxY : minY, 0.0};
        box.AddPoint(corner);
        points.Append(corner);
        points.Append(corner);
    }
    // The view maps the ortho width across its own width.
    camera->FrameBox(box, points, 0.2, false);
}
