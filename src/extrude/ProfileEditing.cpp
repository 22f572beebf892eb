// Outline editing of every profile that the profile views use: deleting points, removing
// an outline and turning a freehand pen stroke into Bezier curves.

#include "objects/Profile.h"

#include "geometry2d/BezierSegment2.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/OutlineFitter.h"
#include "foundation/Point2.h"

#include <cmath>
#include <utility>

// Passes the request to each outline in turn. SplitAtBreaks and OutlineChanged run only if one of
// them deleted something, and after emptied outlines are dropped.
bool Profile::DeletePoints(const Point2* point, bool join) {
    InputProfile2* set = Outline();
    if (set == nullptr) return false;
    bool deleted = false;
    for (CompositeCurve2& outline : set->outlines) {
        // Read before the deletion, which can open the outline; read afterwards, a ring that was
        // just opened would miss StartAtBreak.
        const bool wasClosed = (outline.closed & 1) != 0;
        if (!outline.DeletePoints(point, join)) continue;
        deleted = true;
        if (wasClosed) outline.StartAtBreak();
        outline.UpdateAttachments();
    }
    // Counts down because a removal shifts the later elements: with outlines 1 and 2 both empty,
    // counting up would remove 1 and skip the old 2.
    for (int32_t i = set->outlines.Count() - 1; i >= 0; --i) {
        if (set->outlines[i].curves.Count() == 0) RemoveOutlinesAt(set->outlines, i, 1, false);
    }
    if (!deleted) return false;
    SplitAtBreaks();
    OutlineChanged();
    return true;
}

// Compares addresses, not contents, so the argument must point into this profile's own set; an
// equal copy gives false. OutlineChanged is not called here and is left to the caller.
bool Profile::RemoveOutline(const CompositeCurve2* outline) {
    InputProfile2* set = Outline();
    if (set == nullptr || outline == nullptr) return false;
    for (int32_t i = 0; i < set->outlines.Count(); ++i) {
        if (&set->outlines[i] != outline) continue;
        RemoveOutlinesAt(set->outlines, i, 1, false);
        return true;
    }
    return false;
}

// ---- Freehand strokes --------------------------------------------------------------

// The fitter's tolerance for pen strokes, in profile units.
static constexpr double kStrokeFitTolerance = 2.0;
// Two handles across an anchor whose unit directions differ by this much are broken.
static constexpr double kSmoothHandleLimit = 0.01;
// Anchors this close count as the same anchor.
static constexpr double kSameAnchor = 1e-6;

static double Distance(const Point2& a, const Point2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

static CurvePoint MakePoint(const Point2& p, int16_t type) {
    CurvePoint point = CurvePoint::FromPoint(p);
    point.pType = type;
    return point;
}

// One Bezier curve per fitted segment; a straight curve through the stroke when the
// fitter gives none.
static CompositeCurve2 BuildStrokeOutline(const Point2Array& stroke, double smoothing) {
    FitResult fit;
    // The smoothing is passed inverted: 0.25 reaches the fitter as 0.75.
    FitOutline(fit, stroke, kStrokeFitTolerance, 1.0 - smoothing);
    CompositeCurve2 outline;
    for (int32_t p = 0; p < fit.Count(); ++p) {
        const OutlineFitter& fitter = fit.Piece(p).fitter;
        const int32_t segments = fitter.segments.Count();
        for (int32_t k = 0; k < segments; ++k) {
            const BezierSegment2 bezier = fitter.SegmentBezier(k);
            Curve2 curve;
            curve.type = Curve2::Bezier;
            curve.points.Append(MakePoint(bezier.p0, CurvePoint::ANCHOR));
            // Handles at the two ends of a piece start as broken, those at its inner joints as
            // fixed. A piece of one segment gets two broken handles. SetHandleTypes later revises
            // the joints it can measure.
            curve.points.Append(MakePoint(bezier.p1, k == 0 ? CurvePoint::HANDLE_BROKEN : CurvePoint::HANDLE_FIXED));
            curve.points.Append(
                MakePoint(bezier.p2, k == segments - 1 ? CurvePoint::HANDLE_BROKEN : CurvePoint::HANDLE_FIXED));
            curve.points.Append(MakePoint(bezier.p3, CurvePoint::ANCHOR));
            curve.UpdateLength();
            outline.curves.Append(curve);
        }
    }
    // Guarantees at least one curve, which AddFreehandStroke needs because it reads curves[0]
    // without a check.
    if (outline.curves.Count() == 0) {
        Curve2 curve;
        curve.type = Curve2::Linear;
        for (const Point2& p : stroke) curve.points.Append(CurvePoint::FromPoint(p));
        curve.UpdateLength();
        outline.curves.Append(curve);
    }
    outline.UpdateAttachments();
    return outline;
}

// The unit vector from a to b, or false when they coincide.
static bool UnitDirection(const Point2& a, const Point2& b, Point2& out) {
    const double length = Distance(a, b);
    // The negated test also catches a NaN length. On false, out is left as it was.
    if (!(length > 0.0)) return false;
    out = Point2{(b.x - a.x) / length, (b.y - a.y) / length};
    return true;
}

// Handles in line across their anchor become smooth, others broken, on both sides.
static void SetHandleTypes(CompositeCurve2& outline) {
    Curve2Array& curves = outline.curves;
    const int32_t count = curves.Count();
    for (int32_t i = 0; i < count; ++i) {
        Curve2& curve = curves[i];
        if (curve.type != Curve2::Bezier || curve.PointCount() != 4) continue;
        // The handle after the end anchor lies in the next curve (the first after the
        // last); it counts only when that curve starts at the same anchor.
        Curve2& next = curves[(i + 1) % count];
        // With a single curve, (0 + 1) % 1 is 0, so its end is compared with its own start.
        if (next.type != Curve2::Bezier || next.PointCount() != 4) continue;
        const Point2 anchor = curve.PointAt(3).XY();
        if (Distance(anchor, next.PointAt(0).XY()) > kSameAnchor) continue;
        CurvePoint& before = curve.PointAt(2);
        CurvePoint& after = next.PointAt(1);
        Point2 out;
        Point2 in;
        // Both vectors point along the direction of travel, so handles in line give equal ones.
        // Before (0,0), anchor (1,0) and after (2,0) give distance 0: fixed. With after at (1,1)
        // the distance is about 1.41: broken. A handle lying on its anchor has no direction, and
        // the joint keeps its types.
        if (!UnitDirection(anchor, after.XY(), out) || !UnitDirection(before.XY(), anchor, in)) continue;
        const int16_t type = Distance(out, in) >= kSmoothHandleLimit ? CurvePoint::HANDLE_BROKEN
                                                                     : CurvePoint::HANDLE_FIXED;
        before.pType = type;
        after.pType = type;
    }
}

static bool BeginsWithHandle(const Curve2& curve) { return curve.PointCount() > 0 && !curve.PointAt(0).IsAnchor(); }

static bool EndsWithHandle(const Curve2& curve) {
    return curve.PointCount() > 0 && !curve.PointAt(curve.PointCount() - 1).IsAnchor();
}

static void MoveFirstPoint(CompositeCurve2& outline, const Point2& p) {
    if (outline.curves.Count() == 0 || outline.curves[0].PointCount() == 0) return;
    outline.curves[0].SetPointXY(p, 0);
    outline.curves[0].UpdateLength();
}

static void MoveLastPoint(CompositeCurve2& outline, const Point2& p) {
    if (outline.curves.Count() == 0 || outline.curves.Last().PointCount() == 0) return;
    Curve2& last = outline.curves.Last();
    last.SetPointXY(p, last.PointCount() - 1);
    last.UpdateLength();
}

static bool LastPointOf(const CompositeCurve2& outline, Point2& out) {
    if (outline.curves.Count() == 0 || outline.curves.Last().PointCount() == 0) return false;
    out = outline.curves.Last().PointAt(outline.curves.Last().PointCount() - 1).XY();
    return true;
}

static bool FirstPointOf(const CompositeCurve2& outline, Point2& out) {
    if (outline.curves.Count() == 0 || outline.curves[0].PointCount() == 0) return false;
    out = outline.curves[0].PointAt(0).XY();
    return true;
}

// The callers move the ends together first, as nothing here checks that they meet. The source must
// not be the target, whose array grows during the loop.
static void AppendCurves(CompositeCurve2& target, const CompositeCurve2& source) {
    for (const Curve2& curve : source.curves) target.curves.Append(curve);
}

namespace {
/// Where one end of the stroke touches the profile.
struct StrokeEnd {
    Point2 position;
    bool onAnchor = false;   ///< an anchor of a selected outline lies within the snap box
    Point2 anchor;           ///< that anchor's position
    double fraction = -1.0;  ///< position along the touched outline's flattening, -1 none
    int32_t outline = -1;    ///< index of the touched outline
};
}  // namespace

// Fits the stroke to curves, then finds it a place: a ring of its own, a bridge closing an open
// outline, a replacement for the span between two touched points, an extension of an open outline,
// or else a separate outline. Null means no outline set or an empty stroke. A returned pointer
// into the outlines array is good only until that array changes.
CompositeCurve2* Profile::AddFreehandStroke(const Point2Array& stroke, double snapDistance, double smoothing) {
    InputProfile2* set = Outline();
    if (set == nullptr || stroke.Count() == 0) return nullptr;

    CompositeCurve2 added = BuildStrokeOutline(stroke, smoothing);
    SetHandleTypes(added);

    const Point2 strokeStart = stroke[0];
    const Point2 strokeEnd = stroke.Last();
    // A straight curve of two points is not closed. The distance test is strict: with snapDistance
    // 5, a gap of 4.9 closes and a gap of 5 does not.
    const bool closesOnItself =
        added.curves[0].PointCount() > 2 && Distance(strokeEnd, strokeStart) < snapDistance;
    if (closesOnItself) {
        Point2 first;
        if (FirstPointOf(added, first)) MoveLastPoint(added, first);
        added.UpdateAttachments();
    } else {
        // Positions, not point addresses: inserting points below moves the point arrays.
        auto locate = [&](const Point2& p) {
            StrokeEnd end;
            end.position = p;
            int32_t anchorOutline = -1;
            if (const CurvePoint* anchor = set->FindPoint(p, snapDistance, true, true, false, nullptr, anchorOutline);
                anchor != nullptr) {
                end.onAnchor = true;
                end.anchor = anchor->XY();
            }
            CompositeCurve2* touched = nullptr;
            int32_t index = -1;
            double fraction = -1.0;
            if (PickOutline(false, p, snapDistance, touched, index, fraction)) {
                end.outline = index;
                end.fraction = fraction;
            }
            return end;
        };
        // Both ends are located before any point is inserted, so both fractions describe the
        // outlines as they were.
        StrokeEnd start = locate(strokeStart);
        StrokeEnd finish = locate(strokeEnd);
        // The outline under the stroke's end takes precedence over the one under its start.
        const int32_t targetIndex = finish.outline >= 0 ? finish.outline : start.outline;
        CompositeCurve2* target =
            targetIndex >= 0 && targetIndex < set->outlines.Count() ? &set->outlines[targetIndex] : nullptr;
        const bool targetOpen = target != nullptr && (target->closed & 1) == 0;
        double e = start.fraction;
        double f = finish.fraction;

        if (e >= 0.0 && f >= 0.0) {
            // With e = 0.02 and f = 0.97 the difference is 0.95, so the stroke bridges an open
            // target; a closed target goes on to the span replacement.
            if (std::fabs(f - e) >= 0.9 && targetOpen) {
                // From one end of the target to its other end: the stroke closes it.
                if (f > 0.5) added.Reverse();
                // Curves that end the target in a handle are removed before its end positions are
                // read, so that the stroke is not attached to a dropped handle.
                if (target->curves.Count() > 0 && BeginsWithHandle(target->curves[0]))
                    RemoveCurvesAt(target->curves, 0, 1, false);
                if (target->curves.Count() > 0 && EndsWithHandle(target->curves.Last()))
                    target->curves.RemoveLast();
                Point2 targetFirst;
                Point2 targetLast;
                if (FirstPointOf(*target, targetFirst) && LastPointOf(*target, targetLast)) {
                    MoveFirstPoint(added, targetLast);
                    MoveLastPoint(added, targetFirst);
                }
                AppendCurves(*target, added);
                // The stroke was reversed for the joining; reversing the whole outline makes it
                // run as drawn again.
                if (f > 0.5) target->Reverse();
                target->UpdateAttachments();
                return target;
            }
            // Turns the stroke to follow the outline's direction the shorter way. From e = 0.6 to
            // f = 0.4 it is turned to run 0.4 to 0.6; from 0.1 to 0.9 it is turned to run from 0.9
            // past the wrap to 0.1; from 0.2 to 0.5 it stays. The two end records are swapped as
            // well, so each still matches its end of the curves.
            if ((f < e && e - f < 0.5) || (f > e && f - e > 0.5)) {
                added.Reverse();
                std::swap(start, finish);
                std::swap(e, f);
            }
            // An end on an outline but on no anchor gets one there.
            for (StrokeEnd* end : {&start, &finish}) {
                if (end->fraction < 0.0 || end->onAnchor) continue;
                const Point2 low{end->position.x - snapDistance, end->position.y - snapDistance};
                const Point2 high{end->position.x + snapDistance, end->position.y + snapDistance};
                CurvePoint* inserted = nullptr;
                if (InsertPointAtPick(end->position, low, high, false, false, inserted, false) && inserted != nullptr) {
                    end->onAnchor = true;
                    // The position is copied at once, because inserting the other end's point can
                    // move the array.
                    end->anchor = inserted->XY();
                }
            }
            if (start.onAnchor) MoveFirstPoint(added, start.anchor);
            if (finish.onAnchor) MoveLastPoint(added, finish.anchor);
            // Two ends on one anchor leave no span to replace. The anchors are looked up again by
            // position because insertions may have moved them.
            if (start.onAnchor && finish.onAnchor && Distance(start.anchor, finish.anchor) > kSameAnchor) {
                int32_t ignored = -1;
                const CurvePoint* from = set->FindPoint(start.anchor, kSameAnchor, true, true, false, nullptr, ignored);
                const CurvePoint* to = set->FindPoint(finish.anchor, kSameAnchor, true, true, false, nullptr, ignored);
                added.UpdateAttachments();
                // On null the stroke falls through and becomes a separate outline, with its ends
                // already on the anchors.
                if (CompositeCurve2* joined = set->ReplaceSpan(added, from, to); joined != nullptr) return joined;
            }
        } else if (targetOpen) {
            // At least one fraction is -1 here. It passes neither this test, since fabs gives 1,
            // nor the later one for above 0.9. A touch in the middle, such as 0.5, leaves the
            // stroke separate.
            if (std::fabs(e) < 0.1 || std::fabs(f) < 0.1) {
                // Near the target's start: extend it backwards.
                if (f == 0.0) added.Reverse();
                if (target->curves.Count() > 0 && BeginsWithHandle(target->curves[0]))
                    RemoveCurvesAt(target->curves, 0, 1, false);
                // AppendCurves adds at the back, so the target is turned to bring its start there.
                // With e = 0.03 the stroke's first point then meets the target's new end.
                target->Reverse();
                Point2 targetLast;
                if (LastPointOf(*target, targetLast)) MoveFirstPoint(added, targetLast);
                AppendCurves(*target, added);
                if (std::fabs(f) < 0.1) target->Reverse();
                target->UpdateAttachments();
                return target;
            }
            if (e > 0.9 || f > 0.9) {
                // A stroke finishing at the target's end, say f = 0.96, is turned to start there.
                // The reversal after joining makes it run as drawn again.
                if (f > 0.9) added.Reverse();
                if (target->curves.Count() > 0 && EndsWithHandle(target->curves.Last()))
                    target->curves.RemoveLast();
                Point2 targetLast;
                if (LastPointOf(*target, targetLast)) MoveFirstPoint(added, targetLast);
                AppendCurves(*target, added);
                if (f > 0.9) target->Reverse();
                target->UpdateAttachments();
                return target;
            }
        }
    }
    // Reached by strokes closed on themselves and by those that no branch above joined.
    added.selected = 1;
    set->outlines.Append(added);
    return &set->outlines.Last();
}
