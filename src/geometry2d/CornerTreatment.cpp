/*
 * Derives Bezier geometry from an outline: straight curves become cubic segments, handles are
 * aimed from neighbouring anchors, corners are cut or rounded, and the whole is reflected in the y
 * axis. ConvertToBezier and ApplyAutoHandles change `curves` itself, while the two Build methods
 * convert a temporary copy and fill only their derived list. BuildMirroredCurves(true) reads
 * `modifiedCurves` as it stands, so BuildModifiedCurves has to run first. The handle and corner
 * steps rely on one segment being stored as anchor, handle, handle, anchor at points 0 to 3.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include "geometry2d/internal/PointMath.h"

#include <cmath>
#include <cstdint>

using geometry2d::detail::Distance;
using geometry2d::detail::Unit;

/// A handle of a converted straight segment: on its anchor, every other field zero.
static CurvePoint ZeroHandleAt(const CurvePoint& anchor) {
    CurvePoint handle;
    handle.x = anchor.x;
    handle.y = anchor.y;
    handle.pType = CurvePoint::HANDLE_FIXED;
    handle.selected = 0;
    handle.pCornerType = CurvePoint::NONE;
    handle.pCornerRadius = 0.0;
    handle.pPointTightness = 0.0;
    return handle;
}

// A Linear curve of n points gives n - 1 separate segments, so 4 points become 3 curves of 4
// points each. Linear curves without points and curves of other types are dropped. The list is
// replaced as a whole, so `CurvePoint*` held into `curves` go stale.
void CompositeCurve2::ConvertToBezier() {
    Curve2Array converted(curves.Count() > 0 ? curves.Count() : 2);
    for (const Curve2& curve : curves) {
        const int32_t n = curve.PointCount();
        if (curve.type == Curve2::Bezier) {
            converted.Append(curve);
            continue;
        }
        if (curve.type != Curve2::Linear || n == 0) continue;
        // A lone point has no segment to build; it is kept as an anchor with one handle on top of
        // it, so the point is not lost.
        if (n == 1) {
            Curve2 stub;
            stub.type = Curve2::Bezier;
            stub.points.Append(curve.PointAt(0));
            CurvePoint handle = curve.PointAt(0);
            handle.pType = CurvePoint::HANDLE_FIXED;
            stub.points.Append(handle);
            converted.Append(stub);
            continue;
        }
        for (int32_t k = 0; k + 1 < n; ++k) {
            Curve2 segment;
            segment.type = Curve2::Bezier;
            CurvePoint start = curve.PointAt(k);
            // With tightness 0, ApplyAutoHandles computes a handle length of 0, so a converted
            // segment stays straight until a tightness is set.
            start.pPointTightness = 0.0;
            CurvePoint end = curve.PointAt(k + 1);
            end.pPointTightness = 0.0;
            segment.points.Append(start);
            segment.points.Append(ZeroHandleAt(start));
            segment.points.Append(ZeroHandleAt(end));
            segment.points.Append(end);
            converted.Append(segment);
        }
    }
    curves = std::move(converted);
    UpdateAttachments();
}

// Each joint gets one direction, from the previous curve's start to this curve's end, and both its
// handles lie along it. With anchors (0,0), (10,0), (10,10) and tightness 0.3 at the middle one,
// the direction is (0.707, 0.707) and both lengths are 3, giving handles at about (12.12, 2.12)
// and (7.88, -2.12).
bool CompositeCurve2::ApplyAutoHandles() {
    if (curves.IsEmpty()) return true;
    if (HasLinearCurve()) ConvertToBezier();
    const bool isClosed = (closed & 1) != 0;
    const int32_t count = curves.Count();
    for (int32_t i = 0; i < count; ++i) {
        Curve2& curve = curves[i];
        if (curve.PointCount() <= 3) continue;
        Curve2* previous = nullptr;
        if (i > 0)
            previous = &curves[i - 1];
        else if (isClosed)
            previous = &curves[count - 1];
        // A neighbour without points has no anchor to aim from.
        if (previous && previous->PointCount() == 0) previous = nullptr;

        const Point2 start = curve.PointAt(0).XY();
        const Point2 end = curve.PointAt(3).XY();
        // At the start of an open outline the direction falls back to the segment's own, so the
        // handle points straight at the end anchor.
        const Point2 from = previous ? previous->PointAt(0).XY() : start;
        const Point2 d = Unit({end.x - from.x, end.y - from.y});
        const double L = Distance(start, end);
        const double outLength = L * curve.PointAt(0).pPointTightness;
        curve.SetPointXY({start.x + d.x * outLength, start.y + d.y * outLength}, 1);

        // The incoming handle belongs to the previous curve and is scaled by that curve's chord
        // and its end anchor's tightness, so the two sides of a joint may differ in length but
        // stay in line.
        if (previous && previous->PointCount() > 3) {
            const Point2 prevStart = previous->PointAt(0).XY();
            const Point2 prevEnd = previous->PointAt(3).XY();
            const double inLength = Distance(prevStart, prevEnd) * previous->PointAt(3).pPointTightness;
            previous->SetPointXY({prevEnd.x - d.x * inLength, prevEnd.y - d.y * inLength}, 2);
        }
        // No later curve will set the last incoming handle of an open outline, so it is set here,
        // aimed back at the segment's start.
        if (i == count - 1 && !isClosed) {
            const Point2 e = Unit({end.x - start.x, end.y - start.y});
            const double inLength = L * curve.PointAt(3).pPointTightness;
            curve.SetPointXY({end.x - e.x * inLength, end.y - e.y * inLength}, 2);
        }
    }
    return true;
}

// Walks the joints between consecutive curves, taking radius and treatment from the later curve's
// first point. On a closed outline the walk begins with the joint between the last and first
// curves; an open one leaves its two ends untreated.
bool CompositeCurve2::BuildModifiedCurves() {
    modifiedCurves.Resize(0);
    if (!pointModification) return false;

    CompositeCurve2 copy;
    copy.closed = closed;
    copy.curves = curves;
    if (copy.HasLinearCurve()) copy.ConvertToBezier();
    modifiedCurves.Assign(copy.curves);

    const bool isClosed = (closed & 1) != 0;
    int32_t j = 0;
    while (j < modifiedCurves.Count()) {
        const int32_t count = modifiedCurves.Count();
        const int32_t previousIndex = j > 0 ? j - 1 : (isClosed ? count - 1 : -1);
        if (previousIndex < 0) {
            ++j;
            continue;
        }
        Curve2& curve = modifiedCurves[j];
        Curve2& previous = modifiedCurves[previousIndex];
        if (curve.PointCount() < 4 || previous.PointCount() < 4) {
            ++j;
            continue;
        }
        CurvePoint& corner = curve.PointAt(0);
        const double r = corner.pCornerRadius;
        const int16_t treatment = corner.pCornerType;
        // Written as a negation so that a NaN radius is skipped along with zero and negative ones.
        if (!(r > 0.0) || !corner.IsAnchor()) {
            ++j;
            continue;
        }
        CurvePoint& previousEnd = previous.PointAt(previous.PointCount() - 1);
        // Copied by value, because `corner` is moved below while the original position still
        // shapes the rounding.
        const Point2 p = corner.XY();

        if (treatment == CurvePoint::BEVEL || treatment == CurvePoint::ROUND) {
            const Point2 a = curve.PointAtDistance(p, r, true);
            const Point2 b = previous.PointAtDistance(p, r, false);
            CurvePoint* handleIn = IncomingHandle(&corner, &previousEnd, &modifiedCurves);
            CurvePoint* handleOut = OutgoingHandle(&corner, &previousEnd, &modifiedCurves);
            corner.x = a.x;
            corner.y = a.y;
            previousEnd.x = b.x;
            previousEnd.y = b.y;
            if (handleOut) {
                handleOut->x = a.x;
                handleOut->y = a.y;
            }
            if (handleIn) {
                handleIn->x = b.x;
                handleIn->y = b.y;
            }
            // The corner curve copies curve j's fields; built before the insertion, which
            // may move every curve of the list.
            Curve2 cut = curve;
            cut.points.Resize(4);
            const bool round = treatment == CurvePoint::ROUND;
            // For a corner at (10,0) between (0,0) and (10,10) with r = 2, b is (8,0) and a is
            // (10,2). ROUND puts the handles halfway to the corner, at (9,0) and (10,1); BEVEL
            // leaves them on the anchors, which gives a straight cut.
            const Point2 positions[4] = {
                b,
                round ? Point2{b.x + (p.x - b.x) * 0.5, b.y + (p.y - b.y) * 0.5} : b,
                round ? Point2{a.x + (p.x - a.x) * 0.5, a.y + (p.y - a.y) * 0.5} : a,
                a,
            };
            for (int32_t k = 0; k < 4; ++k) cut.SetPointXY(positions[k], k);
            modifiedCurves.InsertAfter(j - 1, cut);
            // The insertion pushed the treated curve to j + 1, and its first point still carries
            // the radius. Stepping by 1 would treat the same corner again.
            j += 2;
            continue;
        }
        if (treatment == CurvePoint::ROUND2) {
            CurvePoint* handleIn = IncomingHandle(&corner, &previousEnd, &modifiedCurves);
            CurvePoint* handleOut = OutgoingHandle(&corner, &previousEnd, &modifiedCurves);
            const CurvePoint* before = PreviousAnchor(p, &modifiedCurves);
            const CurvePoint* after = NextAnchor(p, &modifiedCurves);
            // ROUND2 moves no anchor: it lays both handles parallel to the line between the
            // neighbouring anchors, each r from the corner. A joint lacking a handle or a distinct
            // neighbour stays as it is.
            if (handleIn && handleOut && before && after && before != &corner && after != &corner) {
                const Point2 u = Unit({after->x - before->x, after->y - before->y});
                handleOut->x = p.x + u.x * r;
                handleOut->y = p.y + u.y * r;
                handleIn->x = p.x - u.x * r;
                handleIn->y = p.y - u.y * r;
            }
        }
        ++j;
    }
    // Anchors and handles were moved by writing their coordinates directly, so the curve lengths
    // are refreshed once all joints are done.
    for (Curve2& curve : modifiedCurves) curve.UpdateLength();
    UpdateAttachments(&modifiedCurves);
    return true;
}

/// A bridge point of a mirrored outline: position and type given, the other fields from
/// the end point it lies nearer to.
static CurvePoint BridgePoint(const CurvePoint& nearEnd, double x, double y, int16_t type) {
    CurvePoint point = nearEnd;
    point.x = x;
    point.y = y;
    point.pType = type;
    return point;
}

// Turns `mirror` on even when nothing usable remains and the list ends up empty. An open source of
// one curve gives four: source, crossing bridge, reflection, closing bridge.
void CompositeCurve2::BuildMirroredCurves(bool useModified) {
    mirror = 1;
    mirroredCurves.Resize(0);

    CompositeCurve2 copy;
    copy.closed = closed;
    copy.curves = curves;
    if (copy.HasLinearCurve()) copy.ConvertToBezier();
    Curve2Array source = useModified ? modifiedCurves : copy.curves;
    // A block cut off while it was read can leave curves without points anywhere in the
    // list; the reflection indexes the ends of its first and last curves.
    for (int32_t i = source.Count() - 1; i >= 0; --i) {
        // Going from the end down keeps the indices still to be visited valid after a removal.
        if (source[i].PointCount() == 0) source.RemoveAt(i);
    }

    auto firstIsAnchor = [](const Curve2& curve) {
        return curve.PointCount() > 0 && curve.PointAt(0).IsAnchor();
    };
    auto lastIsAnchor = [](const Curve2& curve) {
        return curve.PointCount() > 0 && curve.PointAt(curve.PointCount() - 1).IsAnchor();
    };
    if (source.IsEmpty()) return;
    if (!firstIsAnchor(source[0])) {
        source.RemoveAt(0);
        if (source.IsEmpty()) return;
    }
    if (!lastIsAnchor(source.Last())) {
        source.RemoveLast();
        if (source.IsEmpty()) return;
    }
    Curve2& head = source[0];
    // The outer handles are marked broken before the source is copied, so both halves carry the
    // same type where they meet.
    if (head.PointCount() > 1 && !head.PointAt(1).IsAnchor())
        head.PointAt(1).pType = CurvePoint::HANDLE_BROKEN;
    Curve2& tail = source.Last();
    if (tail.PointCount() > 2 && !tail.PointAt(2).IsAnchor())
        tail.PointAt(2).pType = CurvePoint::HANDLE_BROKEN;

    mirroredCurves.Assign(source);
    const int32_t sourceCount = source.Count();
    // Both end points are copied now, since Reverse changes `source` in place.
    const CurvePoint sourceFirst = source[0].PointAt(0);
    const CurvePoint sourceLast = source.Last().PointAt(source.Last().PointCount() - 1);
    // Reversing makes the reflection run back from the source's end to its start, so the two
    // halves form one continuous loop.
    Reverse(&source);
    for (const Curve2& curve : source) {
        Curve2 reflected = curve;
        for (CurvePoint& point : reflected.points) point.x = -point.x;
        mirroredCurves.Append(reflected);
    }

    if ((closed & 1) == 0) {
        // Two straight horizontal bridges across x = 0 close the symmetric outline.
        const Curve2& reflectedTail = mirroredCurves.Last();
        // This is the reflection of the source's first point. It is copied because the Append
        // below may move the list's storage.
        const CurvePoint from = reflectedTail.PointAt(reflectedTail.PointCount() - 1);
        const double x0 = sourceFirst.x;
        const double y0 = sourceFirst.y;
        Curve2 closing;
        closing.type = Curve2::Bezier;
        closing.points.Append(BridgePoint(from, from.x, from.y, CurvePoint::ANCHOR));
        closing.points.Append(BridgePoint(from, -x0 * 0.5, y0, CurvePoint::HANDLE_BROKEN));
        closing.points.Append(BridgePoint(sourceFirst, x0 * 0.5, y0, CurvePoint::HANDLE_BROKEN));
        closing.points.Append(BridgePoint(sourceFirst, x0, y0, CurvePoint::ANCHOR));
        mirroredCurves.Append(closing);

        const double xe = sourceLast.x;
        const double ye = sourceLast.y;
        CurvePoint reflectedStart = sourceLast;
        reflectedStart.x = -xe;
        Curve2 crossing;
        crossing.type = Curve2::Bezier;
        crossing.points.Append(BridgePoint(sourceLast, xe, ye, CurvePoint::ANCHOR));
        crossing.points.Append(BridgePoint(sourceLast, xe * 0.5, ye, CurvePoint::HANDLE_BROKEN));
        crossing.points.Append(BridgePoint(reflectedStart, -xe * 0.5, ye, CurvePoint::HANDLE_BROKEN));
        crossing.points.Append(BridgePoint(reflectedStart, -xe, ye, CurvePoint::ANCHOR));
        // Goes between the halves, right after the last source curve. For a source from (1,0) to
        // (3,5), the crossing runs from (3,5) to (-3,5) with handles at x = 1.5 and -1.5, and the
        // closing bridge from (-1,0) to (1,0).
        mirroredCurves.InsertAfter(sourceCount - 1, crossing);
    }
    UpdateAttachments(&mirroredCurves);
}
