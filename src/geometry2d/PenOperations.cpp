/*
 * Edits outlines point by point: drawing with the pen, deleting, smoothing, joining or closing,
 * and replacing a stretch with a new path. A Bezier curve is usually a full segment of anchor,
 * handle, handle, anchor, or a two-point stub, an anchor and a handle, at an unfinished end; a
 * Linear curve is a run of anchors. Neighbouring curves each hold their own copy of the shared
 * point, so such pairs are found by position. Inserting or removing curves can move points in
 * memory, so positions are copied first and pointers are fetched again afterwards.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"

#include "geometry2d/internal/PointMath.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <utility>

using geometry2d::detail::Distance;

// Editing operations match points within this distance in x and y.
static constexpr double kMatch = 1e-6;
// The joining pen's pick must lie this near an end to orient the other outline.
static constexpr double kPickReach = 0.01;

static bool Near(const Point2& a, const Point2& b) {
    return std::fabs(a.x - b.x) < kMatch && std::fabs(a.y - b.y) < kMatch;
}

// A zero or NaN vector gives (0, 0), which JoinOrClose reads as a handle without a direction.
static Point2 Unit(const Point2& v) {
    double sum = v.x * v.x + v.y * v.y;
    if (!(sum > 0.0)) return {0.0, 0.0};
    double length = std::sqrt(sum);
    return {v.x / length, v.y / length};
}

/// A fresh point at p with the given type.
static CurvePoint NewPoint(const Point2& p, int16_t type) {
    CurvePoint point = CurvePoint::FromPoint(p);
    point.pType = type;
    return point;
}

/// A copy of a point's fields at another position and with another type.
static CurvePoint Retyped(const CurvePoint& source, const Point2& p, int16_t type) {
    CurvePoint point = source;
    point.x = p.x;
    point.y = p.y;
    point.pType = type;
    return point;
}

// At the start of an outline a stub is stored as handle, anchor; at its end as anchor, handle. The
// missing half can then be added on the open side.
static bool IsStub(const Curve2& curve) { return curve.type == Curve2::Bezier && curve.PointCount() == 2; }

static bool IsSegment(const Curve2& curve) { return curve.type == Curve2::Bezier && curve.PointCount() == 4; }

/// Turns a stub into [handle, anchor] order.
static void StubHandleFirst(Curve2& stub) {
    if (stub.PointCount() == 2 && stub.PointAt(0).IsAnchor()) std::swap(stub.PointAt(0), stub.PointAt(1));
}

// Mirrors a handle across its anchor, which continues the curve smoothly: (2, 1) through (5, 5)
// gives (8, 9).
static Point2 Reflect(const Point2& point, const Point2& through) {
    return {through.x + (through.x - point.x), through.y + (through.y - point.y)};
}

// Handles one pen click in three stages: start an empty outline, close it when p hits the anchor
// of the start stub, or else extend the last curve. The form of that last curve decides how the
// new point is stored.
bool CompositeCurve2::PenClick(const Point2& p, bool pullStart, bool withHandles) {
    if (curves.IsEmpty()) {
        Curve2 first;
        first.points.Append(NewPoint(p, CurvePoint::ANCHOR));
        if (withHandles) {
            first.type = Curve2::Bezier;
            first.points.Append(NewPoint(p, CurvePoint::HANDLE_FIXED));
        }
        curves.Append(first);
        UpdateAttachments();
        return true;
    }

    // Closing needs a start stub and a different curve to close onto.
    if (curves.Count() >= 2 && IsStub(curves[0]) && Near(curves[0].PointAt(1).XY(), p)) {
        const int32_t lastIndex = curves.Count() - 1;
        const int32_t lastCount = curves[lastIndex].PointCount();
        if (lastCount == 2) {
            Curve2& head = curves[0];
            if (pullStart) head.SetPointXY(head.PointAt(1).XY(), 0);
            const CurvePoint start = head.PointAt(0);
            const CurvePoint handle = head.PointAt(1);
            Curve2& last = curves[lastIndex];
            // The end stub takes over the start stub's two points and becomes a full segment.
            // Despite their names, start holds the handle and handle holds the anchor. Both are
            // copies, so removing the start stub afterwards does no harm.
            last.points.Append(start);
            last.points.Append(Retyped(handle, handle.XY(), CurvePoint::ANCHOR));
            curves.RemoveAt(0);
        } else if (lastCount == 4) {
            if (pullStart) {
                Curve2& head = curves[0];
                head.SetPointXY(head.PointAt(1).XY(), 0);
                Curve2& second = curves[1];
                if (second.PointCount() >= 2) second.SetPointXY(second.PointAt(0).XY(), 1);
            }
            const Curve2& last = curves[lastIndex];
            const CurvePoint incoming = last.PointAt(2);
            const CurvePoint end = Retyped(last.PointAt(3), last.PointAt(3).XY(), CurvePoint::ANCHOR);
            Curve2& head = curves[0];
            // Both insertions go to the front, so the later one ends up first: end, incoming, then
            // the stub's own handle and anchor. Curve 0 now begins at the last curve's end, which
            // closes the loop.
            head.points.InsertAfter(-1, incoming);
            head.points.InsertAfter(-1, end);
        }
        UpdateAttachments();
        return true;
    }

    Curve2& last = curves.Last();
    const int32_t n = last.PointCount();
    if (last.type == Curve2::Bezier && n == 4) {
        // The new piece repeats this end point so that the curves meet. With withHandles set, each
        // handle starts on its anchor, giving a straight segment until it is moved.
        const CurvePoint e = last.PointAt(3);
        Curve2 next;
        if (withHandles) {
            next.type = Curve2::Bezier;
            next.points.Append(Retyped(e, e.XY(), CurvePoint::ANCHOR));
            next.points.Append(Retyped(e, e.XY(), CurvePoint::HANDLE_FIXED));
            next.points.Append(NewPoint(p, CurvePoint::HANDLE_FIXED));
            next.points.Append(NewPoint(p, CurvePoint::ANCHOR));
        } else {
            next.points.Append(e);
            next.points.Append(NewPoint(p, CurvePoint::ANCHOR));
        }
        curves.Append(next);
    } else if (last.type == Curve2::Bezier && n == 2) {
        if (!last.PointAt(0).IsAnchor()) {
            // A lone start stub stays as curve 0, where a later click can close onto it. The new
            // segment leaves along the mirrored handle: handle (-10, 0) and anchor (0, 0) give an
            // outgoing handle at (10, 0).
            if (curves.Count() == 1) {
                const CurvePoint a = last.PointAt(1);
                const Point2 h = last.PointAt(0).XY();
                Curve2 segment;
                segment.type = Curve2::Bezier;
                segment.points.Append(Retyped(a, a.XY(), CurvePoint::ANCHOR));
                segment.points.Append(NewPoint(Reflect(h, a.XY()), CurvePoint::HANDLE_FIXED));
                segment.points.Append(NewPoint(p, CurvePoint::HANDLE_FIXED));
                segment.points.Append(NewPoint(p, CurvePoint::ANCHOR));
                curves.Append(segment);
            }
        } else {
            // Completes an end stub: anchor and handle are already there, so the click adds the
            // second handle and anchor.
            last.points.Append(NewPoint(p, CurvePoint::HANDLE_FIXED));
            last.points.Append(NewPoint(p, CurvePoint::ANCHOR));
        }
    } else if (last.type == Curve2::Linear) {
        last.points.Append(NewPoint(p, CurvePoint::ANCHOR));
    } else {
        Curve2 next;
        if (n > 0) next.points.Append(last.PointAt(n - 1));
        next.points.Append(NewPoint(p, CurvePoint::ANCHOR));
        curves.Append(next);
    }
    UpdateAttachments();
    return true;
}

/// Heals the gap between curve i (D) and the next curve (C) after points were deleted.
static void HealGap(Curve2Array& curves, int32_t i) {
    // Wraps past the last curve to the first; DeletePoints asks for that pair only when the
    // outline is closed.
    const int32_t count = curves.Count();
    const int32_t nextIndex = i + 1 < count ? i + 1 : 0;
    if (nextIndex == i) return;
    Curve2& d = curves[i];
    Curve2& c = curves[nextIndex];
    if (d.PointCount() == 0 || c.PointCount() == 0) return;
    if (Near(d.PointAt(d.PointCount() - 1).XY(), c.PointAt(0).XY())) return;

    if (IsSegment(d)) {
        const CurvePoint e = d.PointAt(3);
        // Mirroring D's last handle across its end keeps the direction through the joint: end (10,
        // 0) with handle (8, 1) gives (12, -1).
        const Point2 continued = Reflect(d.PointAt(2).XY(), e.XY());
        if (IsSegment(c)) {
            const CurvePoint s = c.PointAt(0);
            Curve2 bridge;
            bridge.type = Curve2::Bezier;
            bridge.points.Append(Retyped(e, e.XY(), CurvePoint::ANCHOR));
            bridge.points.Append(NewPoint(continued, CurvePoint::HANDLE_FIXED));
            bridge.points.Append(NewPoint(Reflect(c.PointAt(1).XY(), s.XY()), CurvePoint::HANDLE_FIXED));
            bridge.points.Append(Retyped(s, s.XY(), CurvePoint::ANCHOR));
            curves.InsertAfter(i, bridge);
        } else if (IsStub(c)) {
            StubHandleFirst(c);
            // The handle is prepended first and the anchor second, so the stub becomes end,
            // continued, handle, anchor.
            c.points.InsertAfter(-1, NewPoint(continued, CurvePoint::HANDLE_FIXED));
            c.points.InsertAfter(-1, Retyped(e, e.XY(), CurvePoint::ANCHOR));
        } else {
            c.points.InsertAfter(-1, e);
        }
        return;
    }
    if (IsStub(d)) {
        if (IsStub(c)) {
            StubHandleFirst(c);
            const CurvePoint h = c.PointAt(0);
            const CurvePoint a = c.PointAt(1);
            // Two halves make one segment: deleting B between segments A-B and B-C leaves (A,
            // handle) and (handle, C), which merge into a single curve from A to C.
            d.points.Append(h);
            d.points.Append(a);
            curves.RemoveAt(nextIndex);
        } else if (c.type != Curve2::Bezier) {
            const CurvePoint first = c.PointAt(0);
            d.points.Append(Retyped(first, first.XY(), CurvePoint::HANDLE_BROKEN));
            d.points.Append(first);
        }
        return;
    }
    if (d.type == Curve2::Linear) {
        const CurvePoint last = d.PointAt(d.PointCount() - 1);
        if (IsStub(c)) {
            StubHandleFirst(c);
            c.points.InsertAfter(-1, Retyped(last, last.XY(), CurvePoint::HANDLE_BROKEN));
            c.points.InsertAfter(-1, Retyped(last, last.XY(), CurvePoint::ANCHOR));
        } else if (c.PointCount() == 1) {
            // C takes D's end in front and becomes a two-point curve; a longer C is reached by
            // extending D instead.
            c.points.InsertAfter(-1, NewPoint(last.XY(), CurvePoint::ANCHOR));
        } else {
            d.points.Append(NewPoint(c.PointAt(0).XY(), CurvePoint::ANCHOR));
        }
    }
}

// Deletes the points at the given position or, when point is null, the selected ones. Both scans
// run backwards so that removals leave the indexes still to visit unchanged. With join the
// remaining ends are connected; without it the gaps stay open.
bool CompositeCurve2::DeletePoints(const Point2* point, bool join) {
    bool deleted = false;
    for (int32_t c = curves.Count() - 1; c >= 0; --c) {
        for (int32_t k = curves[c].PointCount() - 1; k >= 0; --k) {
            // Fetched again for each point, because appending a curve below can move the list. One
            // deletion may also drop two points, hence the check of k against the current count.
            Curve2& curve = curves[c];
            const int32_t n = curve.PointCount();
            if (k >= n) continue;
            const CurvePoint& candidate = curve.PointAt(k);
            const bool matches = point ? Near(candidate.XY(), *point) : candidate.selected != 0;
            if (!matches) continue;
            if (curve.type == Curve2::Linear) {
                if (!join && k > 0 && k < n - 1) {
                    // Cutting inside a run splits it: deleting index 2 of five points keeps 0 and
                    // 1 here and moves 3 and 4 to a new curve at the end of the list, past what is
                    // still to be scanned.
                    Curve2 rest;
                    for (int32_t r = k + 1; r < n; ++r) rest.points.Append(curve.PointAt(r));
                    curve.points.Resize(k);
                    curves.Append(rest);
                } else {
                    curve.RemovePoint(k);
                }
                deleted = true;
            } else if (curve.type == Curve2::Bezier && n >= 2 && candidate.IsAnchor()) {
                if (k == n - 1) {
                    // An end anchor leaves with its handle, so a full segment shrinks to a stub
                    // and a stub to nothing.
                    curve.points.Resize(n - 2);
                    deleted = true;
                } else if (k == 0) {
                    curve.RemovePoint(1);
                    curve.RemovePoint(0);
                    deleted = true;
                }
            }
        }
    }
    for (int32_t c = curves.Count() - 1; c >= 0; --c) {
        if (curves[c].PointCount() == 0) curves.RemoveAt(c);
    }
    if (join && deleted) {
        const bool isClosed = (closed & 1) != 0;
        // The count is read on each pass, because HealGap can add or remove a curve. An open
        // outline stops one pair earlier, so its two ends are not joined.
        for (int32_t i = 0; i < curves.Count() - (isClosed ? 0 : 1); ++i) HealGap(curves, i);
    }
    UpdateAttachments();
    return deleted;
}

// Replaces a curve of n points by n - 1 Bezier segments at the same place in the list, and returns
// the anchor now at the old one's position, or null. Callers should continue with the returned
// pointer, as the old one may point into the replaced curve.
CurvePoint* CompositeCurve2::ConvertCurveToBezier(int32_t index, const CurvePoint* anchor) {
    if (index < 0 || index >= curves.Count() || curves[index].type == Curve2::Bezier || !anchor)
        return nullptr;
    // The anchor may lie in the curve being replaced: keep its position first.
    const Point2 target = anchor->XY();
    const Curve2 source = curves[index];
    const int32_t n = source.PointCount();
    auto converted = [](const CurvePoint& from, int16_t type) {
        CurvePoint point = NewPoint(from.XY(), type);
        point.selected = from.selected;
        point.pCornerType = from.pCornerType;
        point.pCornerRadius = from.pCornerRadius;
        point.pPointTightness = 0.0;
        return point;
    };
    if (n == 1) {
        const CurvePoint& p = source.PointAt(0);
        Curve2 stub;
        stub.type = Curve2::Bezier;
        stub.points.Append(Retyped(p, p.XY(), CurvePoint::ANCHOR));
        stub.points.Append(Retyped(p, p.XY(), CurvePoint::HANDLE_FIXED));
        curves[index] = stub;
    } else if (n >= 2) {
        curves.RemoveAt(index);
        for (int32_t k = 0; k + 1 < n; ++k) {
            Curve2 segment;
            segment.type = Curve2::Bezier;
            segment.points.Append(converted(source.PointAt(k), CurvePoint::ANCHOR));
            segment.points.Append(converted(source.PointAt(k), CurvePoint::HANDLE_FIXED));
            segment.points.Append(converted(source.PointAt(k + 1), CurvePoint::HANDLE_FIXED));
            segment.points.Append(converted(source.PointAt(k + 1), CurvePoint::ANCHOR));
            // Segment k lands at index + k; for index 0 the first goes after -1, the front. Three
            // points at index 2 become curves 2 and 3, and the old curve 3 moves to 4.
            curves.InsertAfter(index + k - 1, segment);
        }
    }
    UpdateAttachments();
    for (Curve2& curve : curves) {
        for (CurvePoint& point : curve.points) {
            // Exact comparison works because the conversion copies coordinates unchanged. Where
            // two curves share the position, the earlier one in the list is returned.
            if (point.IsAnchor() && point.x == target.x && point.y == target.y) return &point;
        }
    }
    return nullptr;
}

/// Outline, curve and point index of a point, found by identity.
struct PointLocation {
    int32_t outline = -1;
    int32_t curve = -1;
    int32_t point = -1;
};

static PointLocation Locate(CompositeCurve2Array& outlines, const CurvePoint* target) {
    for (int32_t o = 0; o < outlines.Count(); ++o) {
        Curve2Array& curves = outlines[o].curves;
        for (int32_t c = 0; c < curves.Count(); ++c) {
            const int32_t n = curves[c].PointCount();
            if (n == 0) continue;
            // Compares addresses, so another point with equal coordinates does not match. A
            // pointer outside these outlines gives -1 throughout.
            const CurvePoint* first = &curves[c].PointAt(0);
            if (target >= first && target < first + n) return {o, c, static_cast<int32_t>(target - first)};
        }
    }
    return {};
}

/// A handle moved onto (or left at) the anchor with the new type and default tightness.
static void MakeHandle(CurvePoint& handle, const Point2& anchor, int16_t type, bool move) {
    if (move) {
        handle.x = anchor.x;
        handle.y = anchor.y;
    }
    handle.pType = type;
    handle.pPointTightness = CurvePoint::kDefaultTightness;
}

// Gives the anchor a handle on each side and updates the pointer, as curves may be inserted or
// replaced. The second handle belongs to the neighbouring curve that shares the position, wrapping
// around the list; if there is none, a stub is added to hold it.
void InputProfile2::SetPointSmooth(CurvePoint*& anchor, bool broken, bool keepHandles) {
    const PointLocation at = Locate(outlines, anchor);
    if (at.outline < 0) return;
    CompositeCurve2& outline = outlines[at.outline];
    Curve2Array& curves = outline.curves;
    const int16_t t = broken ? CurvePoint::HANDLE_BROKEN : CurvePoint::HANDLE_FIXED;

    if (curves[at.curve].type != Curve2::Bezier) {
        CurvePoint* converted = outline.ConvertCurveToBezier(at.curve, anchor);
        anchor = converted;
        // The converted curve holds new points, so the work restarts from the new pointer. Each
        // round turns one more curve into Bezier, so this ends even if the returned anchor lies in
        // a neighbour not yet converted.
        if (converted) SetPointSmooth(anchor, broken, false);
        return;
    }

    const int32_t count = curves.Count();
    const int32_t c = at.curve;
    const int32_t k = at.point;
    const int32_t n = curves[c].PointCount();
    // A lone point of a Bezier curve has no handle neighbours to give it.
    if (n < 2) return;
    const CurvePoint a = curves[c].PointAt(k);
    const Point2 ap = a.XY();

    if (k == 0) {
        const int32_t prevIndex = c > 0 ? c - 1 : count - 1;
        const Curve2& prevCurve = curves[prevIndex];
        const bool prevCounts = n != 2 && prevCurve.PointCount() > 0 &&
                                Near(prevCurve.PointAt(prevCurve.PointCount() - 1).XY(), ap);
        MakeHandle(curves[c].PointAt(1), ap, t, !keepHandles);
        if (!prevCounts) {
            Curve2 stub;
            stub.type = Curve2::Bezier;
            stub.points.Append(Retyped(a, ap, t));
            stub.points.Append(Retyped(a, ap, CurvePoint::ANCHOR));
            // Goes in front as handle, anchor, the order of a start stub. Every curve index rises
            // by one, and the returned anchor is the stub's.
            curves.InsertAfter(-1, stub);
            outline.UpdateAttachments();
            anchor = &curves[0].PointAt(1);
            return;
        }
        Curve2& prev = curves[prevIndex];
        const int32_t m = prev.PointCount();
        if (prev.type == Curve2::Bezier) {
            if (m >= 2) MakeHandle(prev.PointAt(m - 2), ap, t, !keepHandles);
            anchor = &curves[c].PointAt(0);
            return;
        }
        if (prev.type == Curve2::Linear && m >= 2) {
            const Point2 q = prev.PointAt(m - 2).XY();
            Curve2 segment;
            segment.type = Curve2::Bezier;
            segment.points.Append(NewPoint(q, CurvePoint::ANCHOR));
            segment.points.Append(NewPoint(q, t));
            segment.points.Append(Retyped(a, ap, t));
            segment.points.Append(Retyped(a, ap, CurvePoint::ANCHOR));
            int32_t segmentIndex = prevIndex;
            // Only the side next to the anchor turns into a Bezier segment. A run of four points
            // keeps three, and the segment goes from the third to the anchor; a run of two is
            // replaced outright.
            if (m == 2) {
                curves[prevIndex] = segment;
            } else {
                prev.points.Resize(m - 1);
                curves.InsertAfter(prevIndex, segment);
                segmentIndex = prevIndex + 1;
            }
            outline.UpdateAttachments();
            anchor = &curves[segmentIndex].PointAt(3);
        }
        return;
    }

    if (k == n - 1) {
        const int32_t nextIndex = c + 1 < count ? c + 1 : 0;
        const Curve2& nextCurve = curves[nextIndex];
        const bool nextCounts = nextCurve.PointCount() > 0 && Near(nextCurve.PointAt(0).XY(), ap);
        MakeHandle(curves[c].PointAt(n - 2), ap, t, true);
        if (!nextCounts) {
            Curve2 stub;
            stub.type = Curve2::Bezier;
            stub.points.Append(Retyped(a, ap, CurvePoint::ANCHOR));
            CurvePoint handle = Retyped(a, ap, t);
            handle.pPointTightness = CurvePoint::kDefaultTightness;
            stub.points.Append(handle);
            curves.Append(stub);
            outline.UpdateAttachments();
            anchor = &curves.Last().PointAt(0);
            return;
        }
        Curve2& next = curves[nextIndex];
        const int32_t m = next.PointCount();
        if (next.type == Curve2::Bezier) {
            if (m >= 2) MakeHandle(next.PointAt(1), ap, t, true);
            anchor = &curves[c].PointAt(n - 1);
            return;
        }
        if (next.type == Curve2::Linear && m >= 2) {
            const Point2 r = next.PointAt(1).XY();
            Curve2 segment;
            segment.type = Curve2::Bezier;
            segment.points.Append(Retyped(a, ap, CurvePoint::ANCHOR));
            segment.points.Append(Retyped(a, ap, t));
            segment.points.Append(NewPoint(r, t));
            segment.points.Append(NewPoint(r, CurvePoint::ANCHOR));
            // A longer run loses its first point and so starts at r. The segment inserted before
            // it takes over nextIndex, so the pointer below is right in both cases.
            if (m == 2) {
                curves[nextIndex] = segment;
            } else {
                next.RemovePoint(0);
                curves.InsertAfter(nextIndex - 1, segment);
            }
            outline.UpdateAttachments();
            anchor = &curves[nextIndex].PointAt(0);
        }
    }
}

// Closes the outline when other is this same object, otherwise appends other's curves to it. Empty
// or already closed outlines are refused. outDeleteOther becomes true only after an append, when
// both outlines hold those curves. A false result may still have removed stubs or converted
// curves.
bool CompositeCurve2::JoinOrClose(CompositeCurve2& other, const Point2& pick, bool corner,
                                  bool& outDeleteOther) {
    outDeleteOther = false;
    if ((closed & 1) != 0 || (other.closed & 1) != 0 || curves.IsEmpty() || other.curves.IsEmpty())
        return false;

    if (&other == this) {
        if (curves[0].type == Curve2::Bezier) {
            // The unfinished halves at either end are dropped, because the joint is made between
            // the full curves next to them.
            if (IsStub(curves[0]) && !curves[0].PointAt(0).IsAnchor()) curves.RemoveAt(0);
            if (!curves.IsEmpty() && IsStub(curves.Last()) && !curves.Last().PointAt(1).IsAnchor())
                curves.RemoveLast();
            if (curves.IsEmpty()) {
                UpdateAttachments();
                return false;
            }
            Curve2& first = curves[0];
            Curve2& last = curves.Last();
            const int32_t ln = last.PointCount();
            if (first.PointCount() < 2 || ln < 2) {
                UpdateAttachments();
                return false;
            }
            CurvePoint& f0 = first.PointAt(0);
            CurvePoint& f1 = first.PointAt(1);
            CurvePoint& lEnd = last.PointAt(ln - 1);
            CurvePoint& lHandle = last.PointAt(ln - 2);
            if (corner) {
                // Lengths are measured before the end moves. A handle that lay on its anchor is
                // put back on it, or the moved end would leave it behind and bend the curve.
                const double firstLength = Distance(f1.XY(), f0.XY());
                const double lastLength = Distance(lHandle.XY(), lEnd.XY());
                lEnd.x = f0.x;
                lEnd.y = f0.y;
                f1.pType = CurvePoint::HANDLE_BROKEN;
                lHandle.pType = CurvePoint::HANDLE_BROKEN;
                f0.pPointTightness = 0.0;
                lEnd.pPointTightness = 0.0;
                if (firstLength < 1e-5) {
                    f1.x = f0.x;
                    f1.y = f0.y;
                }
                if (lastLength < 1e-5) {
                    lHandle.x = lEnd.x;
                    lHandle.y = lEnd.y;
                }
            } else {
                const Point2 f = Unit({f0.x - f1.x, f0.y - f1.y});
                const Point2 l = Unit({lEnd.x - lHandle.x, lEnd.y - lHandle.y});
                // Unit returns a length of 1 or 0, so these squares only tell whether each handle
                // has a direction.
                const double fSquared = f.x * f.x + f.y * f.y;
                const double lSquared = l.x * l.x + l.y * l.y;
                if (fSquared < 1e-5 && lSquared > 1e-5) {
                    // The start has no handle to follow: move the start onto the end.
                    f0.x = lEnd.x;
                    f0.y = lEnd.y;
                    f1.x = f0.x;
                    f1.y = f0.y;
                    UpdateAttachments();
                    return true;
                }
                const double handleLength = Distance(lEnd.XY(), lHandle.XY());
                f1.pType = CurvePoint::HANDLE_FIXED;
                // Puts the last handle opposite the first one at its old length: start (0, 0) with
                // handle (10, 0) gives direction (-1, 0), and a length of 5 reaches (-5, 0) from
                // an end at the origin.
                lHandle.x = lEnd.x + f.x * handleLength;
                lHandle.y = lEnd.y + f.y * handleLength;
                lHandle.pType = CurvePoint::HANDLE_FIXED;
                lEnd.x = f0.x;
                lEnd.y = f0.y;
                if (handleLength < 0.0001) {
                    lHandle.x = lEnd.x;
                    lHandle.y = lEnd.y;
                }
            }
        } else {
            Curve2& first = curves[0];
            Curve2& last = curves.Last();
            if (first.PointCount() > 0 && last.PointCount() > 0) {
                CurvePoint& start = first.PointAt(0);
                CurvePoint& end = last.PointAt(last.PointCount() - 1);
                end.x = start.x;
                end.y = start.y;
                start.selected = 1;
                end.selected = 1;
            }
        }
        UpdateAttachments();
        return true;
    }

    if (curves[0].type != other.curves[0].type) {
        if (curves[0].type != Curve2::Bezier) ConvertToBezier();
        if (other.curves[0].type != Curve2::Bezier) other.ConvertToBezier();
        if (curves.IsEmpty() || other.curves.IsEmpty()) return false;
    }
    auto pickDistance = [&pick](CompositeCurve2& outline) {
        const CurvePoint* first = outline.FirstAnchor();
        return first ? Distance(first->XY(), pick) : HUGE_VAL;
    };
    if (pickDistance(other) > kPickReach) {
        // The appended outline has to start at the pick. If reversing does not bring its first
        // anchor within reach either, it is turned back to its old direction.
        other.Reverse();
        if (pickDistance(other) > kPickReach) other.Reverse();
    }
    if (curves[0].type == Curve2::Bezier) {
        if (IsStub(curves.Last()) && !curves.Last().PointAt(1).IsAnchor()) curves.RemoveLast();
        if (!other.curves.IsEmpty() && IsStub(other.curves[0]) && !other.curves[0].PointAt(0).IsAnchor())
            other.curves.RemoveAt(0);
        if (curves.IsEmpty() || other.curves.IsEmpty()) {
            UpdateAttachments();
            return false;
        }
        Curve2& last = curves.Last();
        const Curve2& otherFirst = other.curves[0];
        if (!corner && last.PointCount() >= 2 && otherFirst.PointCount() >= 2) {
            // Direction from the other outline's first handle through its start. Laying this
            // outline's last handle along it makes the joint smooth while the handle keeps its
            // length.
            const Point2 u = Unit({otherFirst.PointAt(0).x - otherFirst.PointAt(1).x,
                                   otherFirst.PointAt(0).y - otherFirst.PointAt(1).y});
            const int32_t ln = last.PointCount();
            CurvePoint& handle = last.PointAt(ln - 2);
            const Point2 end = last.PointAt(ln - 1).XY();
            const double handleLength = Distance(handle.XY(), end);
            handle.x = end.x + u.x * handleLength;
            handle.y = end.y + u.y * handleLength;
        }
    }
    CurvePoint* lastAnchor = LastAnchor();
    const CurvePoint* otherFirstAnchor = other.FirstAnchor();
    if (lastAnchor && otherFirstAnchor) {
        lastAnchor->x = otherFirstAnchor->x;
        lastAnchor->y = otherFirstAnchor->y;
    }
    const Curve2Array appended = other.curves;
    for (const Curve2& curve : appended) curves.Append(curve);
    outDeleteOther = true;
    UpdateAttachments();
    return true;
}

/// Splits the Linear curve at index c at point k when k lies inside it, so that the
/// point starts (startsCurve) or ends a curve; returns the index of that curve.
static int32_t SplitForSpan(Curve2Array& curves, int32_t c, int32_t k, bool startsCurve) {
    Curve2& curve = curves[c];
    const int32_t n = curve.PointCount();
    // A point at either end already bounds a curve. Otherwise both halves hold point k: splitting
    // five points at 2 gives points 0 to 2 and 2 to 4.
    if (curve.type != Curve2::Linear || k <= 0 || k >= n - 1) return c;
    Curve2 first;
    Curve2 second;
    if (!curve.SplitAtPointIndex(k, first, second)) return c;
    curves[c] = first;
    curves.InsertAfter(c, second);
    return startsCurve ? c + 1 : c;
}

/// Curve and point index of the first point of the list at p that may start (or end)
/// a replaced span.
static bool FindSpanEnd(const Curve2Array& curves, const Point2& p, bool start, int32_t& outCurve,
                        int32_t& outPoint) {
    for (int32_t c = 0; c < curves.Count(); ++c) {
        const Curve2& curve = curves[c];
        const int32_t n = curve.PointCount();
        for (int32_t k = 0; k < n; ++k) {
            if (!Near(curve.PointAt(k).XY(), p)) continue;
            // A span needs a side to run along, so it cannot start at a curve's last point or end
            // at its first. Bezier curves are taken whole, so only their outer points count.
            bool allowed = false;
            if (curve.type == Curve2::Bezier)
                allowed = start ? k == 0 : k == n - 1;
            else if (curve.type == Curve2::Linear)
                allowed = start ? k < n - 1 : k > 0;
            if (allowed) {
                outCurve = c;
                outPoint = k;
                return true;
            }
        }
    }
    return false;
}

// Swaps the stretch between the two points for a copy of newPath in the selected outline, the last
// one if several are selected. Both points are made curve boundaries, whole curves are removed and
// the pieces inserted. A null result leaves the outlines unchanged.
CompositeCurve2* InputProfile2::ReplaceSpan(const CompositeCurve2& newPath, const CurvePoint* from,
                                            const CurvePoint* to) {
    if (!from || !to) return nullptr;
    CompositeCurve2* target = nullptr;
    for (CompositeCurve2& outline : outlines) {
        if (outline.selected) target = &outline;
    }
    if (!target) return nullptr;
    // The anchors may point into the outlines; keep their positions before anything changes.
    const Point2 fromPoint = from->XY();
    const Point2 toPoint = to->XY();
    Curve2Array& curves = target->curves;
    int32_t fromCurve = -1;
    int32_t fromIndex = -1;
    int32_t toCurve = -1;
    int32_t toIndex = -1;
    if (!FindSpanEnd(curves, fromPoint, true, fromCurve, fromIndex) ||
        !FindSpanEnd(curves, toPoint, false, toCurve, toIndex))
        return nullptr;
    for (CompositeCurve2& outline : outlines) {
        for (Curve2& curve : outline.curves) curve.ClearPointSelection();
    }

    const int32_t before = curves.Count();
    int32_t d = SplitForSpan(curves, fromCurve, fromIndex, true);
    if (curves.Count() != before) {
        // The from-split moved every later curve up; a 'to' in the split curve's second
        // half moved into it.
        if (toCurve > fromCurve) {
            ++toCurve;
        } else if (toCurve == fromCurve && toIndex >= fromIndex) {
            // For a run of six points with from at 1 and to at 4, the second half holds old points
            // 1 to 5, so to becomes index 3 there.
            toCurve = fromCurve + 1;
            toIndex -= fromIndex;
        }
    }
    const int32_t beforeTo = curves.Count();
    int32_t e = SplitForSpan(curves, toCurve, toIndex, false);
    // When to comes before from in the list, its split inserts a curve ahead of the span's start.
    if (curves.Count() != beforeTo && d > toCurve) ++d;

    const int32_t last = curves.Count() - 1;
    // Here the span covers the whole list and nothing is removed. The path is added in reverse,
    // leading from the end point back to the start point, and so closes the outline.
    const bool closing = d == 0 && e == last;
    int32_t insertAt = 0;
    if (closing) {
        insertAt = 0;
    } else if (e < d) {
        // The span runs over the end of the list. The tail is removed first so that d stays valid:
        // with five curves, d 3 and e 1, curve 2 remains and the path goes after it.
        RemoveCurvesAt(curves, d, curves.Count() - d, false);
        RemoveCurvesAt(curves, 0, e + 1, false);
        insertAt = curves.Count();
    } else {
        RemoveCurvesAt(curves, d, e - d + 1, false);
        insertAt = d;
    }

    // A copy, since its ends are set exactly to the old points below so that it meets the
    // remaining curves without a gap.
    CompositeCurve2 path = newPath;
    Curve2Array& pieces = path.curves;
    if (!pieces.IsEmpty() && pieces[0].PointCount() > 0 && pieces.Last().PointCount() > 0) {
        Curve2& head = pieces[0];
        head.SetPointXY(fromPoint, 0);
        if (head.type == Curve2::Bezier && head.PointCount() > 1 && !head.PointAt(1).IsAnchor())
            head.PointAt(1).pType = CurvePoint::HANDLE_BROKEN;
        Curve2& tail = pieces.Last();
        const int32_t tn = tail.PointCount();
        tail.SetPointXY(toPoint, tn - 1);
        if (tail.type == Curve2::Bezier && tn > 1 && !tail.PointAt(tn - 2).IsAnchor())
            tail.PointAt(tn - 2).pType = CurvePoint::HANDLE_BROKEN;
    }
    // Reversed only after the ends are set, because head and tail trade places.
    if (closing) path.Reverse();
    // Piece i lands at insertAt + i, which keeps the path's order.
    for (int32_t i = 0; i < pieces.Count(); ++i) curves.InsertAfter(insertAt + i - 1, pieces[i]);
    target->UpdateAttachments();
    return target;
}
