/*
 * Edits the point lists of single curves (insert, remove, copy, drop short segments, split, join)
 * and collects or drops point addresses for the selection of a composite outline. A pick becomes a
 * split in two steps: the curve is flattened into samples, the nearest sample segment gives a
 * position, and the split at that position does the cutting. Splits build both halves in local
 * arrays and write the outputs only once the cut is certain, so a false result leaves them as they
 * were. The selection lists hold addresses inside the curves' point arrays, so entries have to be
 * dropped while those arrays are still in place.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include "geometry2d/internal/PointMath.h"

#include <cmath>
#include <cstdint>
#include <utility>

using geometry2d::detail::Distance;

// Segments at most this long are dropped from imported curves.
static constexpr double kShortSegment = 0.1;
// Editing operations match points within this distance.
static constexpr double kMatchTolerance = 1e-6;
// Each curve is sampled with this many steps to find a pick on it.
static constexpr int32_t kPickSteps = 25;

// Weights both ends, so for finite coordinates t = 0 gives exactly a and t = 1 exactly b; a Bezier
// split at either end then lands on the stored anchor without rounding.
static Point2 Lerp(const Point2& a, const Point2& b, double t) {
    double s = 1.0 - t;
    return {s * a.x + t * b.x, s * a.y + t * b.y};
}

void Curve2::AppendPoint(const Point2& p) { AppendPoint(p.x, p.y); }

int32_t Curve2::AppendPointRecord(const CurvePoint& point) { return points.Append(point); }

void Curve2::InsertPointAfter(const Point2& p, int32_t i) {
    InsertPointRecordAfter(CurvePoint::FromPoint(p), i);
}

void Curve2::InsertPointRecordAfter(const CurvePoint& point, int32_t i) {
    // Positions outside the array insert at its nearer end.
    if (i < -1) i = -1;
    // An i of -1 means before the first point. With no points every i ends up as -1 here, so the
    // new point becomes the first one.
    if (i >= points.Count()) i = points.Count() - 1;
    points.InsertAfter(i, point);
}

void Curve2::RemovePoint(int32_t i) {
    if (i < 0 || i >= points.Count()) return;
    points.RemoveAt(i);
}

void Curve2::Assign(const Curve2& other) {
    if (this == &other) return;
    flags = other.flags;
    type = other.type;
    length = other.length;
    points.Assign(other.points);
}

// Passing the curve itself as other moves it in place, since Assign then returns at once.
void Curve2::AssignTranslated(const Curve2& other, double dx, double dy) {
    Assign(other);
    Translate(dx, dy);
}

void Curve2::DropShortSegments(int32_t& outRemoved) {
    outRemoved = 0;
    if (type == Linear) {
        // Walks from the end and removes the earlier point of each short pair, so the last point
        // survives. With x at 0, 0.05, 0.08 and 5 on a line, i = 2 removes 0.05, then 0.08 is
        // compared with 0 and removes that too, leaving 0.08 and 5 with outRemoved at 2.
        for (int32_t i = points.Count() - 1; i >= 1; --i) {
            // The point keeps being compared with its new predecessor after each removal.
            while (i >= 1 && Distance(points[i - 1].XY(), points[i].XY()) <= kShortSegment) {
                points.RemoveAt(i - 1);
                ++outRemoved;
                --i;
            }
        }
        // A lone point left over counts as removed too, so a polyline that collapses reports its
        // full original point count.
        if (points.Count() <= 1) {
            outRemoved += points.Count();
            points.Resize(0);
            type = Empty;
        }
    } else if (type == Bezier && points.Count() >= 2) {
        const Point2 first = points[0].XY();
        // A Bezier curve goes whole or stays whole. Looking at the first handle as well keeps a
        // loop that returns to its start, as long as that handle stands off by 0.1 or more.
        if (Distance(first, points.Last().XY()) < kShortSegment &&
            Distance(first, points[1].XY()) < kShortSegment) {
            outRemoved = points.Count();
            points.Resize(0);
            type = Empty;
        }
    }
    if (points.Count() == 0)
        points.Clear();
    else
        points.Reserve(points.Count());
}

/// Flags of a split half: its own closed bit, the source's flag on the outer end and
/// the attachment on the cut end.
static uint16_t HalfFlags(uint16_t halfFlags, uint16_t sourceFlags, uint16_t outerBit, uint16_t cutBit) {
    // Bits of the half other than these three are cleared.
    return static_cast<uint16_t>((halfFlags & Curve2::kClosed) | (sourceFlags & outerBit) | cutBit);
}

bool Curve2::SplitAt(double t, bool exactHandles, Curve2& first, Curve2& second, bool brokenHandles) const {
    const int32_t n = points.Count();
    CurvePointArray firstPoints(4);
    CurvePointArray secondPoints(4);
    int16_t halfType = type;

    if (type == Bezier) {
        // Written as a negated range test so that a NaN t is refused as well.
        if (!(t >= 0.0 && t <= 1.0)) return false;
        const int16_t h = brokenHandles ? CurvePoint::HANDLE_BROKEN : CurvePoint::HANDLE_FIXED;
        if (n == 4) {
            const Point2 p0 = points[0].XY();
            const Point2 p1 = points[1].XY();
            const Point2 p2 = points[2].XY();
            const Point2 p3 = points[3].XY();
            // De Casteljau: with points (0, 0), (0, 8), (8, 8), (8, 0) and t = 0.5, a is (0, 4), b
            // (4, 8), c (8, 4), d (2, 6), e (6, 6) and the cut m (4, 6). The first half is p0, a,
            // d, m and the second m, e, c, p3.
            const Point2 a = Lerp(p0, p1, t);
            const Point2 b = Lerp(p1, p2, t);
            const Point2 c = Lerp(p2, p3, t);
            const Point2 d = Lerp(a, b, t);
            const Point2 e = Lerp(b, c, t);
            const Point2 m = Lerp(d, e, t);
            auto squared = [](const Point2& u, const Point2& v) {
                return (u.x - v.x) * (u.x - v.x) + (u.y - v.y) * (u.y - v.y);
            };
            // A handle that sits on its anchor stays there; the anchor then loses its
            // tightness so that automatic handles do not pull it out again.
            const bool exactStart = exactHandles && squared(p0, p1) > 0.01;
            const bool exactEnd = exactHandles && squared(p2, p3) > 0.01;

            // The 0.01 above is a squared distance, so a handle stands off its anchor beyond 0.1.
            // Without exactHandles both ends take the other choice at any distance: p1 and p2 are
            // kept unscaled and the outer anchors get zero tightness.
            CurvePoint start = CurvePoint::FromPoint(p0);
            if (!exactStart) start.pPointTightness = 0.0;
            firstPoints.Append(start);
            CurvePoint outHandle = CurvePoint::FromPoint(exactStart ? a : p1);
            outHandle.pType = points[1].pType;
            firstPoints.Append(outHandle);
            CurvePoint inHandle = CurvePoint::FromPoint(d);
            inHandle.pType = h;
            firstPoints.Append(inHandle);
            firstPoints.Append(CurvePoint::FromPoint(m));

            secondPoints.Append(CurvePoint::FromPoint(m));
            CurvePoint secondOut = CurvePoint::FromPoint(e);
            secondOut.pType = h;
            secondPoints.Append(secondOut);
            CurvePoint secondIn = CurvePoint::FromPoint(exactEnd ? c : p2);
            secondIn.pType = points[2].pType;
            secondPoints.Append(secondIn);
            CurvePoint end = CurvePoint::FromPoint(p3);
            if (!exactEnd) end.pPointTightness = 0.0;
            secondPoints.Append(end);
        } else if (n == 3) {
            const Point2 p0 = points[0].XY();
            const Point2 p1 = points[1].XY();
            const Point2 p2 = points[2].XY();
            // With three points each half has a single handle, a or b, and exactHandles plays no
            // part.
            const Point2 a = Lerp(p0, p1, t);
            const Point2 b = Lerp(p1, p2, t);
            const Point2 m = Lerp(a, b, t);
            firstPoints.Append(CurvePoint::FromPoint(p0));
            CurvePoint firstHandle = CurvePoint::FromPoint(a);
            firstHandle.pType = h;
            firstPoints.Append(firstHandle);
            firstPoints.Append(CurvePoint::FromPoint(m));
            secondPoints.Append(CurvePoint::FromPoint(m));
            CurvePoint secondHandle = CurvePoint::FromPoint(b);
            secondHandle.pType = h;
            secondPoints.Append(secondHandle);
            secondPoints.Append(CurvePoint::FromPoint(p2));
        } else {
            return false;
        }
    } else if (type == Linear) {
        // For a polyline t is a fraction of the summed length. There is no upper check here: a t
        // past the last segment finds no match in the search and ends in false.
        if (!(t >= 0.0) || n < 2) return false;
        double total = 0.0;
        for (int32_t i = 1; i < n; ++i) total += Distance(points[i - 1].XY(), points[i].XY());
        // A curve without length has no fraction to split at.
        if (!(total > 0.0)) return false;
        double before = 0.0;
        int32_t segment = -1;
        double g = 0.0;
        double h = 0.0;
        for (int32_t i = 1; i < n; ++i) {
            const double segmentLength = Distance(points[i - 1].XY(), points[i].XY());
            g = before / total;
            h = g + segmentLength / total;
            before += segmentLength;
            // A t on a shared corner picks the earlier segment, and g != h skips segments without
            // length, which would divide by zero in u. Points at x = 0, 4 and 10 with t = 0.7 give
            // g = 0.4 and h = 1 for the second segment, so u is 0.5 and the cut lies at x = 7.
            if (g <= t && t <= h && g != h) {
                segment = i;
                break;
            }
        }
        if (segment < 0) return false;
        const double u = (t - g) / (h - g);
        const CurvePoint m = CurvePoint::FromPoint(Lerp(points[segment - 1].XY(), points[segment].XY(), u));
        // The copied points keep their corner, tightness and selection fields; only the cut point
        // m is a default anchor.
        for (int32_t i = 0; i < segment; ++i) firstPoints.Append(points[i]);
        firstPoints.Append(m);
        secondPoints.Append(m);
        for (int32_t i = segment; i < n; ++i) secondPoints.Append(points[i]);
    } else {
        return false;
    }

    first.type = halfType;
    // The first half's outer end is the head, so that bit comes from the source and the tail is
    // marked attached; the second half mirrors this.
    first.flags = HalfFlags(first.flags, flags, kAttachedHead, kAttachedTail);
    first.points = std::move(firstPoints);
    second.type = halfType;
    second.flags = HalfFlags(second.flags, flags, kAttachedTail, kAttachedHead);
    second.points = std::move(secondPoints);
    return true;
}

bool Curve2::SplitAtPointIndex(int32_t i, Curve2& first, Curve2& second) const {
    const int32_t n = points.Count();
    // Only inner points qualify, so both halves have at least two points. The split point is
    // copied in full into both: five points split at 2 give 0 to 2 and 2 to 4.
    if (type != Linear || i < 1 || i > n - 2) return false;
    CurvePointArray firstPoints(4);
    CurvePointArray secondPoints(4);
    for (int32_t k = 0; k <= i; ++k) firstPoints.Append(points[k]);
    for (int32_t k = i; k < n; ++k) secondPoints.Append(points[k]);
    first.type = Linear;
    first.flags = HalfFlags(first.flags, flags, kAttachedHead, kAttachedTail);
    first.points = std::move(firstPoints);
    second.type = Linear;
    second.flags = HalfFlags(second.flags, flags, kAttachedTail, kAttachedHead);
    second.points = std::move(secondPoints);
    return true;
}

bool Curve2::SplitAtPick(const Point2& p, const Point2& low, const Point2& high, bool exactHandles,
                         Curve2& first, Curve2& second, bool brokenHandles) const {
    // Half the width of the pick box in x; its height has no influence.
    const double tolerance = (high.x - low.x) * 0.5;
    Point2Array samples;
    Point2Array normals;
    if (type == Bezier)
        FlattenBezierBySegments(kPickSteps, samples, normals);
    else if (type == Linear)
        FlattenLinearBySegments(kPickSteps, samples, normals, true);
    else
        return false;
    const int32_t count = samples.Count() - 1;
    if (count < 1) return false;

    double total = 0.0;
    for (int32_t i = 0; i < count; ++i) total += Distance(samples[i], samples[i + 1]);

    const CurvePoint pick = CurvePoint::FromPoint(p);
    int32_t best = -1;
    double bestDistance = 0.0;
    double bestWalked = 0.0;
    double walkedBefore = 0.0;
    double bestBefore = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        Point2 closest;
        const double l = pick.DistanceToSegment(samples[i], samples[i + 1], closest);
        // The strict comparison keeps the earliest of equally near segments, for instance when the
        // pick is nearest to a sample shared by two of them.
        if (l <= tolerance && (best < 0 || l < bestDistance)) {
            best = i;
            bestDistance = l;
            bestWalked = Distance(samples[i], closest);
            bestBefore = walkedBefore;
        }
        walkedBefore += Distance(samples[i], samples[i + 1]);
    }
    if (best < 0) return false;

    double position = 0.0;
    if (type == Bezier) {
        const double segmentLength = Distance(samples[best], samples[best + 1]);
        const double within = segmentLength > 0.0 ? bestWalked / segmentLength : 0.0;
        // Each sample segment stands for an equal share of the parameter: a pick halfway along
        // segment 10 of 25 gives 0.5 / 25 + 10 / 25 = 0.42.
        position = within / count + static_cast<double>(best) / count;
    } else {
        if (!(total > 0.0)) return false;
        // A polyline is split by length fraction, so the distance walked to the pick is divided by
        // the whole, not the segment index by the count.
        position = (bestBefore + bestWalked) / total;
    }
    return SplitAt(position, exactHandles, first, second, brokenHandles);
}

bool Curve2::Join(const Curve2& other) {
    if (type != other.type || points.IsEmpty() || other.points.IsEmpty()) return false;
    const CurvePoint& end = points.Last();
    const CurvePoint& start = other.points[0];
    if (std::fabs(end.x - start.x) >= kMatchTolerance || std::fabs(end.y - start.y) >= kMatchTolerance)
        return false;
    // Two Bezier segments do not make one Bezier segment; only polylines are joined.
    if (type != Linear) return false;
    // The new points are gathered first because other may be this very curve, whose count would
    // otherwise grow under the loop. Index 0 is left out since it coincides with the current end,
    // and going through XY() gives the added points default types, corners and tightness.
    CurvePointArray appended(4);
    for (int32_t i = 1; i < other.points.Count(); ++i)
        appended.Append(CurvePoint::FromPoint(other.points[i].XY()));
    for (const CurvePoint& point : appended) points.Append(point);
    // The joined curve ends where other ended, so the tail attachment is taken from there; the
    // remaining flags stay this curve's own.
    flags = static_cast<uint16_t>((flags & ~kAttachedTail) | (other.flags & kAttachedTail));
    return true;
}

void CompositeCurve2::SelectAllPoints(PointerArray& list, bool on) {
    for (Curve2& curve : curves) {
        for (CurvePoint& point : curve.points) {
            // Switching off clears the flags but leaves the list alone; entries already in it have
            // to be removed separately.
            point.selected = on ? 1 : 0;
            if (on) list.Append(&point);
        }
    }
}

bool CompositeCurve2::CollectSelectedAnchors(PointerArray& anchors, PointerArray& points) {
    const bool parametric = shapeType != CUSTOM;
    // A parametric shape is taken as a whole: unselected it yields nothing, selected it has every
    // point considered whatever the point's own flag, and handles are not added for it.
    if (parametric && !selected) return false;
    bool result = false;
    const CurvePoint* outlineFirst =
        !curves.IsEmpty() && curves[0].PointCount() > 0 ? &curves[0].PointAt(0) : nullptr;
    const int32_t curveCount = curves.Count();
    for (int32_t c = 0; c < curveCount; ++c) {
        Curve2& curve = curves[c];
        const int32_t n = curve.PointCount();
        for (int32_t j = 0; j < n; ++j) {
            CurvePoint* a = &curve.PointAt(j);
            const bool considered = a->selected || (parametric && selected);
            if (!considered) continue;
            // Adjoining Bezier curves each store the anchor they share, so only start anchors
            // count, plus the very last anchor of the outline. Two four-point curves offer points
            // 0 and 0, then point 3 of the second. On other curve types every considered point
            // qualifies.
            const bool taken = curve.type != Curve2::Bezier ||
                               (a->IsAnchor() && (j == 0 || (c == curveCount - 1 && j == n - 1)));
            if (!taken) continue;
            CurvePoint* twin = NeighbourAnchor(a);
            // The closing anchor of a closed outline is collected once, from its start.
            if (points.Count() >= 2 && c >= 1 && j >= 1 && (a == outlineFirst || twin == outlineFirst))
                continue;
            anchors.AppendUnique(a);
            if (twin) anchors.AppendUnique(twin);
            points.AppendUnique(a);
            if (twin) points.AppendUnique(twin);
            if (!parametric) {
                if (CurvePoint* in = IncomingHandle(a, twin)) points.AppendUnique(in);
                if (CurvePoint* out = OutgoingHandle(a, twin)) points.AppendUnique(out);
            }
            result = true;
        }
    }
    return result;
}

void CompositeCurve2::ForgetPointRefs(PointerArray& list) const {
    auto isMine = [this](const void* entry) {
        // An entry belongs to this outline when its address falls inside the current storage of
        // one of its point arrays, the end excluded. Nothing is read through the entry, but the
        // test works only before those arrays are reallocated or freed.
        const auto address = reinterpret_cast<uintptr_t>(entry);
        for (const Curve2& curve : curves) {
            if (curve.points.Count() == 0) continue;
            const auto first = reinterpret_cast<uintptr_t>(curve.points.Data());
            const auto end = reinterpret_cast<uintptr_t>(curve.points.Data() + curve.points.Count());
            if (address >= first && address < end) return true;
        }
        return false;
    };
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        // Compacts in place: kept never runs ahead of i, so no unread entry is overwritten and the
        // remaining ones keep their order.
        if (!isMine(list[i])) list[kept++] = list[i];
    }
    list.Resize(kept);
}
