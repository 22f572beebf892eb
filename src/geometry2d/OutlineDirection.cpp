#include "geometry2d/OutlineDirection.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"

#include "geometry2d/internal/Bounds2.h"
#include "geometry2d/internal/PointMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

using geometry2d::detail::Bounds2;
using geometry2d::detail::Unit;
using geometry2d::detail::VectorLength;

// Handles across an anchor whose unit directions differ by less than this are in line.
static constexpr double kInLineTolerance = 0.01;
// Snapping window around the profile's two reference points.
static constexpr double kSnapWindow = 0.05;
// The quadratic-to-cubic handle factor, as a double (not the exact 2/3).
static constexpr double kTwoThirds = 0.6666666666666666;

static Point2 Sub(const Point2& a, const Point2& b) { return {a.x - b.x, a.y - b.y}; }

static void UpdateAllLengths(CompositeCurve2& outline) {
    for (Curve2& curve : outline.curves) curve.UpdateLength();
}

void CompositeCurve2::Reverse(Curve2Array* list) {
    Curve2Array& target = list ? *list : curves;
    int32_t i = 0;
    int32_t j = target.Count() - 1;
    for (; i < j; ++i, --j) {
        Curve2& a = target[i];
        Curve2& b = target[j];
        a.Reverse();
        b.Reverse();
        // The length tables stay at their list positions; the next length update
        // rebuilds them.
        std::swap(a.flags, b.flags);
        std::swap(a.type, b.type);
        std::swap(a.length, b.length);
        std::swap(a.points, b.points);
    }
    if (i == j) target[i].Reverse();
}

void CompositeCurve2::MakeRunUpward() {
    if (curves.IsEmpty()) return;
    const CurvePoint* first = curves[0].FirstAnchor();
    const CurvePoint* last = curves.Last().LastAnchor();
    if (first && last && first->y > last->y) Reverse();
}

void InputProfile2::MakeRunUpward() {
    for (CompositeCurve2& outline : outlines) outline.MakeRunUpward();
}

void InputProfile2::NormalizeDirection() {
    for (CompositeCurve2& outline : outlines) {
        if ((outline.closed & 1) != 0 || outline.curves.IsEmpty()) continue;
        const Curve2& first = outline.curves[0];
        const Curve2& last = outline.curves.Last();
        if (first.PointCount() == 0 || last.PointCount() == 0) break;
        double startY = first.PointAt(0).y;
        double endY = last.PointAt(last.PointCount() - 1).y;
        if (startY >= 0.0 && endY >= 0.0 && startY > endY) {
            for (CompositeCurve2& each : outlines) each.Reverse();
            break;
        }
    }
    SnapPointsNearOrigin();
}

void InputProfile2::SnapPointsNearOrigin() {
    for (CompositeCurve2& outline : outlines) {
        for (Curve2& curve : outline.curves) {
            for (CurvePoint& point : curve.points) {
                if (point.x < -kSnapWindow || point.x > kSnapWindow) continue;
                if (point.y >= -kSnapWindow && point.y <= kSnapWindow) {
                    point.x = 0.0;
                    point.y = 0.0;
                } else if (point.y >= 100.0 - kSnapWindow && point.y <= 100.0 + kSnapWindow) {
                    point.x = 0.0;
                    point.y = 100.0;
                }
            }
        }
        UpdateAllLengths(outline);
    }
}

int CollectOpenPathEnds(InputProfile2* profile, Point2Array& starts, Point2Array& ends) {
    if (!profile || profile->outlines.IsEmpty()) return -1;
    const CompositeCurve2& head = profile->outlines[0];
    if (head.curves.IsEmpty() || head.curves[0].PointCount() < 2) return -1;
    for (CompositeCurve2& outline : profile->outlines) {
        outline.UpdateAttachments();
        if ((outline.closed & 1) != 0 || outline.curves.IsEmpty()) continue;
        const CurvePoint* first = outline.curves[0].FirstAnchor();
        const CurvePoint* last = outline.curves.Last().LastAnchor();
        // An end curve without an anchor has no end to report.
        if (!first || !last) continue;
        Point2 start = first->XY();
        Point2 end = last->XY();
        if (start.y > end.y) std::swap(start, end);
        starts.Append(start);
        ends.Append(end);
    }
    return 0;
}

/// Point types of curve c of its outline by the curve's shape, a quadratic made cubic.
static void NormalizeCurvePointTypes(Curve2& curve, int32_t c) {
    const int32_t n = curve.PointCount();
    if (curve.type == Curve2::Bezier && n == 2) {
        curve.PointAt(0).pType = c == 0 ? CurvePoint::HANDLE_BROKEN : CurvePoint::ANCHOR;
        curve.PointAt(1).pType = c == 0 ? CurvePoint::ANCHOR : CurvePoint::HANDLE_BROKEN;
    } else if (curve.type == Curve2::Bezier && n == 3) {
        Point2 p0 = curve.PointAt(0).XY();
        Point2 q = curve.PointAt(1).XY();
        Point2 p2 = curve.PointAt(2).XY();
        // Moved through the unit direction times the distance, so a zero Q - P0
        // leaves Q on P0.
        Point2 toQ = Sub(q, p0);
        Point2 u = Unit(toQ);
        double d = VectorLength(toQ) * kTwoThirds;
        Point2 fromEnd = Sub(q, p2);
        Point2 v = Unit(fromEnd);
        double e = VectorLength(fromEnd) * kTwoThirds;
        // The second handle goes in before the end point, a default point as an
        // insertion makes it; set directly, as every font glyph has many of these.
        // Every field is written in place: a point built elsewhere and copied in
        // stalled on reading back the stores just made.
        curve.points.Resize(4);
        CurvePoint* points = curve.points.Data();
        points[3] = points[2];
        points[0].pType = CurvePoint::ANCHOR;
        points[1].x = p0.x + u.x * d;
        points[1].y = p0.y + u.y * d;
        // The two new control points are handles: typed as anchors they would keep
        // the pairing pass from seeing them, and the next normalisation (on every
        // load) would retype them, so the stored outline changed on each round trip.
        points[1].pType = CurvePoint::HANDLE_BROKEN;
        CurvePoint& second = points[2];
        second.x = p2.x + v.x * e;
        second.y = p2.y + v.y * e;
        second.pType = CurvePoint::HANDLE_BROKEN;
        second.selected = 0;
        second.pCornerType = CurvePoint::NONE;
        second.pCornerRadius = 0.0;
        second.pPointTightness = CurvePoint::kDefaultTightness;
        points[3].pType = CurvePoint::ANCHOR;
    } else if (curve.type == Curve2::Bezier && n == 4) {
        curve.PointAt(0).pType = CurvePoint::ANCHOR;
        curve.PointAt(1).pType = CurvePoint::HANDLE_BROKEN;
        curve.PointAt(2).pType = CurvePoint::HANDLE_BROKEN;
        curve.PointAt(3).pType = CurvePoint::ANCHOR;
    } else {
        for (CurvePoint& point : curve.points) point.pType = CurvePoint::ANCHOR;
    }
}

/// First pass of the handle normalisation: point types by curve shape, quadratics made cubic.
static void NormalizePointTypes(CompositeCurve2& outline) {
    for (int32_t c = 0; c < outline.curves.Count(); ++c) NormalizeCurvePointTypes(outline.curves[c], c);
}

/// True when point k of the curve sits where a handle belongs: inside a curve of three
/// or more points, or at the handle end of a two-point stub.
static bool IsHandleSlot(const Curve2& curve, int32_t k) {
    const int32_t n = curve.PointCount();
    if (n == 2) return curve.PointAt(k).pType != CurvePoint::ANCHOR;
    return k > 0 && k < n - 1;
}

/// HANDLE_FIXED when the unit directions from opposite to pivot and from pivot to handle
/// differ by less than kInLineTolerance, else HANDLE_BROKEN.
static int16_t PairType(const Point2& handle, const Point2& pivot, const Point2& opposite) {
    const Point2 a = Sub(handle, pivot);
    const Point2 b = Sub(pivot, opposite);
    // For unit vectors, |u - v|^2 = 2 - 2 cos, so the test is 1 - cos < t. With the
    // sine from the cross product, 1 - cos lies between sin^2 / 2 and sin^2 when the
    // directions agree at all; far from the border (a factor of two either way, against
    // rounding errors near 1e-16) that decides without the two square roots and four
    // divisions of the measurement below, which most handles of a font would cost.
    // Zero, tiny, huge and non-finite vectors are measured.
    constexpr double t = kInLineTolerance * kInLineTolerance / 2;
    const double aa = a.x * a.x + a.y * a.y;
    const double bb = b.x * b.x + b.y * b.y;
    const double product = aa * bb;
    if (product > 1e-280 && product < 1e280) {
        if (a.x * b.x + a.y * b.y <= 0.0) return CurvePoint::HANDLE_BROKEN;
        const double cross = a.x * b.y - a.y * b.x;
        const double sine2 = cross * cross / product;
        if (sine2 <= 0.5 * t) return CurvePoint::HANDLE_FIXED;
        if (sine2 >= 4 * t) return CurvePoint::HANDLE_BROKEN;
    }
    const double gap = VectorLength(Sub(Unit(a), Unit(b)));
    return gap < kInLineTolerance ? CurvePoint::HANDLE_FIXED : CurvePoint::HANDLE_BROKEN;
}

/// True when the first handle of curve pairs with the last handle of previous across an
/// anchor both share exactly: two cubic segments in a row. The previous curve's own pass
/// has then typed the pair already, with the same answer (its vectors are this side's
/// negated, which changes no rounding), so the second look is skipped: fonts have tens of
/// thousands of such joints.
static bool SharesPairWithPrevious(const Curve2& previous, const Curve2& curve) {
    if (previous.type != Curve2::Bezier || previous.PointCount() != 4 || curve.PointCount() != 4) return false;
    const CurvePoint& end = previous.PointAt(3);
    const CurvePoint& start = curve.PointAt(0);
    return end.x == start.x && end.y == start.y;
}

/// Second pass: each handle and the handle across its anchor become HANDLE_FIXED when in
/// line, else HANDLE_BROKEN.
static void NormalizeHandlePairs(CompositeCurve2& outline) {
    const int32_t count = outline.curves.Count();
    for (int32_t c = 0; c < count; ++c) {
        Curve2& curve = outline.curves[c];
        if (curve.type != Curve2::Bezier) continue;
        const int32_t n = curve.PointCount();
        for (int32_t k = 0; k < n; ++k) {
            if (k % 3 == 0) continue;
            // Anchors at the ends of stubs and of longer curves are not handles and
            // must keep their type.
            if (!IsHandleSlot(curve, k)) continue;
            const bool beforeAnchor = k % 3 == 1;
            if (k == 1 && c > 0 && SharesPairWithPrevious(outline.curves[c - 1], curve)) continue;
            const int32_t pivotIndex = beforeAnchor ? k - 1 : k + 1;
            if (pivotIndex < 0 || pivotIndex >= n) continue;
            const int32_t oppositeIndex = beforeAnchor ? k - 2 : k + 2;
            CurvePoint* opposite = nullptr;
            if (oppositeIndex >= 0 && oppositeIndex < n) {
                opposite = &curve.PointAt(oppositeIndex);
            } else {
                // The outline wraps around for this look-up, closed or not.
                const bool previous = oppositeIndex < 0;
                const int32_t neighbourIndex =
                    previous ? (c == 0 ? count - 1 : c - 1) : (c == count - 1 ? 0 : c + 1);
                Curve2& neighbour = outline.curves[neighbourIndex];
                const int32_t m = neighbour.PointCount();
                if (neighbour.type == Curve2::Bezier && m >= 2)
                    opposite = &neighbour.PointAt(previous ? m - 2 : 1);
            }
            if (!opposite || opposite->pType == CurvePoint::ANCHOR) continue;
            CurvePoint& handle = curve.PointAt(k);
            const int16_t type = PairType(handle.XY(), curve.PointAt(pivotIndex).XY(), opposite->XY());
            handle.pType = type;
            opposite->pType = type;
        }
    }
}

/// Whether the curves form a closed chain that the three passes above treat alike, curve
/// by curve: two or more curves, each a polyline of two or more points or a quadratic or
/// cubic segment, every one starting exactly where the one before ends (the last where
/// the first starts). Converted fonts are made of such outlines.
static bool IsPlainClosedChain(const Curve2Array& curves) {
    const int32_t count = curves.Count();
    if (count < 2) return false;
    for (const Curve2& curve : curves) {
        const int32_t n = curve.PointCount();
        const bool plain = curve.type == Curve2::Linear ? n >= 2 : curve.type == Curve2::Bezier && (n == 3 || n == 4);
        if (!plain) return false;
    }
    const Curve2* previous = &curves[count - 1];
    for (const Curve2& curve : curves) {
        const CurvePoint& end = previous->PointAt(previous->PointCount() - 1);
        const CurvePoint& start = curve.PointAt(0);
        if (!(end.x - start.x == 0.0 && end.y - start.y == 0.0)) return false;  // equal and finite
        previous = &curve;
    }
    return true;
}

/// The three passes in one for a plain closed chain, with their results. After the first
/// pass such a chain holds polylines of anchors and cubic segments (anchor, handle,
/// handle, anchor). The pairing pass then types the handles at each joint of two cubic
/// segments once by the previous one's last handle (the next one's look across the shared
/// anchor is the same measurement mirrored, see `SharesPairWithPrevious`; at the wrap
/// joint both looks are made and agree), and leaves every other handle alone. Every
/// joint meets, so the attachment update gives each curve a head and a tail and closes
/// the outline (its ends are anchors).
static void NormalizePlainClosedChain(CompositeCurve2& outline) {
    constexpr uint16_t kDerivedBits = Curve2::kAttachedHead | Curve2::kAttachedTail | Curve2::kClosed;
    Curve2Array& curves = outline.curves;
    const int32_t count = curves.Count();
    auto typeJoint = [](Curve2& before, Curve2& after) {
        CurvePoint& handle = before.PointAt(2);
        CurvePoint& opposite = after.PointAt(1);
        const int16_t type = PairType(handle.XY(), before.PointAt(3).XY(), opposite.XY());
        handle.pType = type;
        opposite.pType = type;
    };
    for (int32_t c = 0; c < count; ++c) {
        Curve2& curve = curves[c];
        NormalizeCurvePointTypes(curve, c);
        curve.flags = uint16_t((curve.flags & ~kDerivedBits) | Curve2::kAttachedHead | Curve2::kAttachedTail);
        if (c > 0 && curve.type == Curve2::Bezier && curves[c - 1].type == Curve2::Bezier)
            typeJoint(curves[c - 1], curve);
    }
    if (curves[count - 1].type == Curve2::Bezier && curves[0].type == Curve2::Bezier)
        typeJoint(curves[count - 1], curves[0]);
    outline.closed |= 1;
}

void InputProfile2::NormalizeHandles() {
    // Each pass reads only its own outline, so an outline goes through all three while
    // its points are still in the cache.
    for (CompositeCurve2& outline : outlines) {
        if (IsPlainClosedChain(outline.curves)) {
            NormalizePlainClosedChain(outline);
            continue;
        }
        NormalizePointTypes(outline);
        NormalizeHandlePairs(outline);
        outline.UpdateAttachments();
    }
}

// The factor that maps an extent onto 1; a degenerate extent keeps its scale.
static double UnitScaleFor(double extent) { return std::fabs(extent) < 0.001 ? 1.0 : 1.0 / extent; }

void CompositeCurve2::NormalizeToUnitSquare() {
    if (!curves.IsEmpty() && curves[0].PointCount() > 0 && curves.Last().PointCount() > 0 &&
        curves[0].PointAt(0).x > curves.Last().LastPoint()->x)
        Reverse();

    Bounds2 box;
    for (const Curve2& curve : curves) {
        const int32_t n = curve.PointCount();
        for (int32_t i = 0; i < n; ++i) {
            const bool handle =
                curve.type == Curve2::Bezier && ((n == 3 && i == 1) || (n == 4 && (i == 1 || i == 2)));
            if (!handle) box.Add(curve.PointAt(i));
        }
    }
    const double sx = UnitScaleFor(box.maxX - box.minX);
    const double sy = UnitScaleFor(box.maxY - box.minY);
    for (Curve2& curve : curves) {
        for (CurvePoint& point : curve.points) {
            point.x = (point.x - box.minX) * sx;
            point.y = (point.y - box.minY) * sy;
            if (point.x < 1e-4)
                point.x = 0.0;
            else if (point.x > 0.9999)
                point.x = 1.0;
        }
    }
    if (!curves.IsEmpty() && curves[0].PointCount() > 0 && curves.Last().PointCount() > 0) {
        CurvePoint* last = curves.Last().LastPoint();
        const double firstY = curves[0].PointAt(0).y;
        if (std::fabs(last->y - firstY) < 0.1) last->y = firstY;
    }
    UpdateAllLengths(*this);
}

void Curve2::NormalizeToUnitSquare() {
    Bounds2 box;
    for (const CurvePoint& point : points) box.Add(point);
    const double sx = UnitScaleFor(box.maxX - box.minX);
    const double sy = UnitScaleFor(box.maxY - box.minY);
    for (CurvePoint& point : points)
        point = CurvePoint::FromPoint({(point.x - box.minX) * sx, (point.y - box.minY) * sy});
    UpdateLength();
}
