// The editing operations of a profile's outline: the vector editor, the bevel editor and
// the profile panel select, pick, insert and append points and tidy outlines through them.

#include "objects/Profile.h"

#include "objects/Object.h"

#include "scene/DAGNode.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/SegmentIntersection2.h"
#include "foundation/qvPoint.h"
#include "foundation/qvRect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>

// Handles closer than this (squared distance) to their anchor are not offered for picking:
// the anchor under them is what the user means.
static constexpr double kCoincidentHandleSquared = 1e-5;
// The ray of the enclosure test: long enough to leave any outline the editors show.
static constexpr double kRayLength = 1e6;
// Half of the 45-degree snapping step, in radians: directions beyond it are not snapped.
static constexpr double kHalfSnapStep = 0.39269908755;
// Points nearer than this to the last anchor are appended as given.
static constexpr double kMinSnapDistance = 0.01;

// ---- Helpers ----------------------------------------------------------------------------

// The outline index a flattened polygon's tag names (|tag| - 1); -1 for tag 0.
static int32_t OutlineIndexOfTag(int32_t tag) {
    // Widening to 64 bits before taking the magnitude keeps the smallest 32-bit tag defined:
    // 2147483648 minus 1 is 2147483647, which still fits the result. The sign does not matter, so
    // tags 3 and -3 both name outline 2.
    const int64_t index = std::abs(int64_t(tag)) - 1;
    return index > std::numeric_limits<int32_t>::max() ? -1 : int32_t(index);
}

static bool IsCustom(const CompositeCurve2& outline) { return outline.shapeType == CompositeCurve2::CUSTOM; }

static double Distance(const Point2& a, const Point2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Kept squared so that it compares directly with kCoincidentHandleSquared without a root; that
// limit of 1e-5 corresponds to a distance of about 0.0032.
static double SquaredDistance(const CurvePoint& a, const CurvePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Edges count as inside. The corners must be ordered: with low above high on either axis nothing
// is inside, and a NaN coordinate fails the comparisons as well.
static bool InBox(const CurvePoint& p, const Point2& low, const Point2& high) {
    return p.x >= low.x && p.x <= high.x && p.y >= low.y && p.y <= high.y;
}

// Vertex i of a flattening, or nothing for an index the geometry does not hold.
static std::optional<Point2> VertexAt(const Shape2DB& geometry, int32_t i) {
    // A missing vertex is reported instead of read, and the walks below then skip the whole
    // segment that uses it, so a bad index costs one or two segments and not the pick.
    if (i < 0 || i >= geometry.VertexCount()) return std::nullopt;
    return geometry.Vertex(i);
}

// Truncates a coordinate toward zero as the integer picking rectangle wants it. Values
// beyond the 32-bit range are clamped (a bare conversion of them is undefined); a NaN
// has no integer position.
static std::optional<int32_t> TruncateCoordinate(double value) {
    // Tested first because clamping would pass a NaN through, and converting a NaN to an integer
    // is undefined.
    if (std::isnan(value)) return std::nullopt;
    constexpr double kLow = double(std::numeric_limits<int32_t>::min());
    constexpr double kHigh = double(std::numeric_limits<int32_t>::max());
    // Rounding goes toward zero, so 2.9 becomes 2 and -2.9 becomes -2, and everything between -1
    // and 1 lands on 0. Both limits are exact as doubles, so the clamped value fits the integer
    // type.
    return int32_t(std::clamp(std::trunc(value), kLow, kHigh));
}

static std::optional<qvPoint> TruncatePoint(const Point2& p) {
    const std::optional<int32_t> x = TruncateCoordinate(p.x);
    const std::optional<int32_t> y = TruncateCoordinate(p.y);
    if (!x || !y) return std::nullopt;
    return qvPoint(*x, *y);
}

// The integer picking rectangle of two corners (minimum, maximum).
static std::optional<qvRect> PickRect(const Point2& low, const Point2& high) {
    const std::optional<qvPoint> a = TruncatePoint(low);
    const std::optional<qvPoint> b = TruncatePoint(high);
    // A NaN corner leaves no usable rectangle and the callers answer a miss. A small rectangle may
    // collapse: corners 3.2 and 3.8 both become 3. It can still be hit, because the crossing test
    // counts its edges.
    if (!a || !b) return std::nullopt;
    return qvRect(a->x, a->y, b->x, b->y);
}

// Whether the segment a-b, clipped to the rectangle's x range, overlaps its y range
// (edges included; a vertical segment uses its end points' y). Computed in doubles, so
// wide coordinates cannot overflow.
static bool RectCrossesSegment(const qvRect& rect, const qvPoint& a, const qvPoint& b) {
    // Sorting the sides here makes the test independent of the order in which the rectangle's
    // corners were given.
    const double left = std::min(rect.left, rect.right);
    const double right = std::max(rect.left, rect.right);
    const double top = std::min(rect.top, rect.bottom);
    const double bottom = std::max(rect.top, rect.bottom);
    const double ax = a.x;
    const double ay = a.y;
    const double bx = b.x;
    const double by = b.y;
    // Rejecting segments wholly to the left or right also guarantees that the clipped range below
    // is not reversed (x0 <= x1).
    if (std::max(ax, bx) < left || std::min(ax, bx) > right) return false;
    double y0 = ay;
    double y1 = by;
    // A vertical segment would divide by zero in the slope, so it keeps its end points' y values
    // as its y range.
    if (ax != bx) {
        // Example: a rectangle spanning x 0..10 and a segment from (-10, 0) to (30, 40) with slope
        // 1. The clipped ends are x 0 and 10, giving y 10 and 20. A rectangle of y 12..15 is
        // crossed; one of y 25..30 is not, although the whole segment reaches that height.
        const double x0 = std::max(std::min(ax, bx), left);
        const double x1 = std::min(std::max(ax, bx), right);
        const double slope = (by - ay) / (bx - ax);
        y0 = ay + (x0 - ax) * slope;
        y1 = ay + (x1 - ax) * slope;
    }
    // A falling segment has y0 above y1, hence the maximum and minimum here instead of a fixed
    // order.
    return std::max(y0, y1) >= top && std::min(y0, y1) <= bottom;
}

// The ends are truncated onto the same integer grid as the rectangle, so both sides of the
// comparison are rounded alike. A NaN in either end makes the segment a miss.
static bool RectCrossesSegment(const qvRect& rect, const Point2& a, const Point2& b) {
    const std::optional<qvPoint> ia = TruncatePoint(a);
    const std::optional<qvPoint> ib = TruncatePoint(b);
    return ia && ib && RectCrossesSegment(rect, *ia, *ib);
}

// Uses the same truncation as the segment test, so an anchor and a segment ending at it are judged
// at the same integer position.
static bool RectContains(const qvRect& rect, const CurvePoint& p) {
    const std::optional<qvPoint> ip = TruncatePoint(p.XY());
    return ip && rect.ContainsPoint(*ip);
}

// Running lengths of a walk over the flattened polygons: the length up to the hit and the
// length of the hit's outline. Before a hit both restart with every new outline; after
// it the outline's total stops growing once another outline begins.
namespace {
// The caller shares the work: it calls `BeginPolygon` before a polygon's segments and `AddSegment`
// for each segment, but grows `along` and sets `hit` itself. `Fraction` is meaningful after the
// whole walk, because the total is still growing when the hit is found.
class OutlineWalk {
public:
    void BeginPolygon(int32_t tag) {
        // Consecutive polygons with one tag are pieces of the same outline, so their lengths run
        // on. `started` is needed because the initial previousTag of 0 could equal a real first
        // tag.
        if (started && tag == previousTag) return;
        if (!hit) {
            along = 0.0;
            total = 0.0;
        } else if (started) {
            // The outline that was hit is complete now. The flag is not turned on again, so no
            // later polygon can change the total, not even one that repeats the hit's tag.
            totalGrows = false;
        }
        started = true;
        previousTag = tag;
    }
    void AddSegment(double length) {
        if (totalGrows) total += length;
    }
    double Fraction() const {
        // Example: segments of 10, 10 and 20 with a hit 5 into the second give 15 / 40 = 0.375. A
        // hit on an outline without length answers 0 instead of dividing by zero.
        if (!hit) return -1.0;
        return total > 0.0 ? along / total : 0.0;
    }

    double along = 0.0;
    bool hit = false;

private:
    double total = 0.0;
    bool totalGrows = true;
    bool started = false;
    int32_t previousTag = 0;
};
}  // namespace

// The coincident anchor on the neighbouring curve of the anchor at (curve c, point j) of
// an outline: the previous curve's last point for a curve's first point, the next
// curve's first point for its last point; null when there is none.
static CurvePoint* PartnerAnchor(CompositeCurve2& outline, int32_t c, int32_t j) {
    Curve2Array& curves = outline.curves;
    const int32_t count = curves.Count();
    if (c < 0 || c >= count) return nullptr;
    Curve2& curve = curves[c];
    if (j < 0 || j >= curve.PointCount()) return nullptr;
    CurvePoint& anchor = curve.PointAt(j);
    if (j == 0) {
        // The first curve looks back to the last one, as in a closed outline. With a single curve
        // the previous curve is the curve itself, so its first point can pair with its own last
        // point.
        Curve2& previous = curves[c == 0 ? count - 1 : c - 1];
        CurvePoint* last = previous.LastPoint();
        // The positions must be exactly equal; there is no tolerance, so ends that merely lie
        // close together are not partners. The address check stops a one-point curve from pairing
        // with itself.
        if (last != nullptr && last != &anchor && last->IsAnchor() && last->x == anchor.x &&
            last->y == anchor.y)
            return last;
        // Point 0 is decided here by the previous curve alone, so a one-point curve does not go on
        // to ask the next curve.
        return nullptr;
    }
    if (j == curve.PointCount() - 1) {
        // The mirror case: the last curve looks forward to the first one, and an empty neighbour
        // has no partner to offer.
        Curve2& next = curves[c == count - 1 ? 0 : c + 1];
        if (next.PointCount() == 0) return nullptr;
        CurvePoint& first = next.PointAt(0);
        if (&first != &anchor && first.IsAnchor() && first.x == anchor.x && first.y == anchor.y)
            return &first;
    }
    // Anchors in the middle of a curve lie on no curve boundary and so have no partner.
    return nullptr;
}

// The index of the anchor a point of a curve belongs to: itself for an anchor; for a
// handle the other point of a two-point curve, else its neighbour in the anchor-handle-
// handle-anchor pattern. -1 when that index lies outside the curve.
static int32_t AnchorIndexOf(const Curve2& curve, int32_t j) {
    // j must already be a valid index of the curve, because the point is read before any range
    // check.
    const int32_t n = curve.PointCount();
    if (curve.PointAt(j).IsAnchor()) return j;
    int32_t k = -1;
    // A two-point curve breaks the repeating pattern: its only other point has to be the anchor,
    // index 1 for point 0 and index 0 for point 1.
    if (n == 2)
        k = 1 - j;
    else if (j % 3 == 1)
        k = j - 1;
    else if (j % 3 == 2)
        k = j + 1;
    // In a four-point curve handle 1 gives anchor 0 and handle 2 gives anchor 3. In a three-point
    // curve handle 2 would give 3, which is outside, so the answer is -1. A non-anchor at a
    // multiple of 3 also ends here with -1.
    return k >= 0 && k < n ? k : -1;
}

// Point 2 of a four-point Bezier curve lying on point 3: picking passes over it.
static bool IsHiddenHandle(const Curve2& curve, int32_t j) {
    // Points are scanned in index order, so point 2 would be found before the anchor it covers.
    // Point 1 lying on point 0 needs no such rule, since the anchor comes first there.
    return curve.type == Curve2::Bezier && curve.PointCount() == 4 && j == 2 &&
           SquaredDistance(curve.PointAt(2), curve.PointAt(3)) < kCoincidentHandleSquared;
}

// ---- Whole-outline operations ----------------------------------------------------------

void Profile::ApplyMatrix(const Matrix4& m, bool addRotation, bool negateRotation) {
    if (InputProfile2* outline = Outline()) outline->ApplyMatrix(m, addRotation, negateRotation);
}

// Like `ApplyMatrix` and `JoinEndPoints`, this works directly on the outline and does not call
// `OutlineChanged` itself.
void Profile::MakeRunUpward() {
    if (InputProfile2* outline = Outline()) outline->MakeRunUpward();
}

// Joining can remove an outline from the list, so p and q, like any other point pointer, should be
// fetched again after a successful call.
bool Profile::JoinEndPoints(CurvePoint* p, CurvePoint* q) {
    InputProfile2* outline = Outline();
    if (outline == nullptr || p == nullptr || q == nullptr) return false;
    return outline->JoinEnds(p, q);
}

// The curves are converted whether the setting is switched on or off, so switching it off does not
// bring Linear curves back. `OutlineChanged` is not called here.
void Profile::SetAutoHandle(bool on) {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return;
    outline->autoHandle = on ? 1 : 0;
    for (CompositeCurve2& curve : outline->outlines) curve.ConvertToBezier();
}

bool Profile::SplitAtBreaks() {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    CompositeCurve2Array& list = outline->outlines;
    bool split = false;
    // The count is fixed before the loop because the appended outlines need no visit of their own:
    // the inner loop has already followed each of them to its last break.
    const int32_t startCount = list.Count();
    for (int32_t i = 0; i < startCount; ++i) {
        // Indices, not references: appending may move the outlines. Each split leaves the
        // current outline's first curve behind, so the chain of new outlines ends.
        int32_t current = i;
        CompositeCurve2 rest;
        // Example: one outline with two breaks. The first pass appends the remainder at index 1
        // and continues with it; the second splits that one, appends index 2 and continues there,
        // until no break is left.
        while (list[current].SplitAtBreak(rest)) {
            const int32_t added = list.Append(rest);
            // Both pieces have a new end where the break was, so each has its attachments
            // refreshed. They are looked up by index again because the append may have moved them.
            list[current].UpdateAttachments();
            list[added].UpdateAttachments();
            current = added;
            split = true;
        }
    }
    // Called once after all splits, so that automatic handles, when on, are applied to the
    // finished outlines and not to halves still being split.
    if (split) OutlineChanged();
    return split;
}

bool Profile::DropDegenerateEndCurves() {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    bool changed = false;
    // The `|=` evaluates the call each time; a short-circuiting `||` would stop cleaning the
    // remaining outlines after the first change.
    for (CompositeCurve2& curve : outline->outlines) changed |= curve.RemoveStubCurves();
    if (changed) OutlineChanged();
    return changed;
}

bool Profile::StartAtBreaks() {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    bool rotated = false;
    for (CompositeCurve2& curve : outline->outlines) {
        // Outlines that already start at their chain's start are left alone, so neither their
        // attachments nor the result is touched.
        if (!curve.StartAtBreak()) continue;
        curve.UpdateAttachments();
        rotated = true;
    }
    if (rotated) OutlineChanged();
    return rotated;
}

// ---- Selection --------------------------------------------------------------------------

void Profile::ClearPointSelection() {
    if (InputProfile2* outline = Outline()) {
        for (CompositeCurve2& curve : outline->outlines) curve.ClearPointSelection();
    }
}

// The list is appended to, not cleared. An outline that is not custom is selected as a whole and
// adds no points, so the answer can be true with the list unchanged.
bool Profile::SelectPoints(PointerArray& points, bool onlySelected) {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    bool visited = false;
    for (CompositeCurve2& curve : outline->outlines) {
        if (onlySelected && curve.selected == 0) continue;
        curve.selected = 1;
        if (IsCustom(curve)) curve.SelectAllPoints(points, true);
        visited = true;
    }
    return visited;
}

// Looks at the outlines' own flags. A selected point inside an outline whose flag is off does not
// count.
bool Profile::HasSelection() {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    for (const CompositeCurve2& curve : outline->outlines) {
        if (curve.selected != 0) return true;
    }
    return false;
}

// Handles count like anchors, so one unselected handle makes the answer false. A profile that has
// an outline object with an empty list passes the loop and counts as fully selected.
bool Profile::AllSelected() {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    for (const CompositeCurve2& curve : outline->outlines) {
        if (curve.selected == 0) return false;
        if (!IsCustom(curve)) continue;
        for (const Curve2& piece : curve.curves) {
            for (int32_t j = 0; j < piece.PointCount(); ++j) {
                if (piece.PointAt(j).selected == 0) return false;
            }
        }
    }
    return true;
}

bool Profile::CollectSelection(PointerArray& anchors, PointerArray& partners, PointerArray& outlines) {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    bool found = false;
    for (CompositeCurve2& curve : outline->outlines) {
        if (curve.selected != 0) {
            outlines.Append(&curve);
            found = true;
        }
        // Asked of unselected outlines too, because a point can be selected while its outline's
        // flag is off. The outlines and points are handed out as addresses into the profile's
        // arrays.
        found |= curve.CollectSelectedAnchors(anchors, partners);
    }
    return found;
}

bool Profile::ContainsOutline(const CompositeCurve2* candidate) {
    InputProfile2* outline = Outline();
    if (outline == nullptr || candidate == nullptr) return false;
    // Compares addresses and does not read the candidate, so an equal copy of an outline answers
    // false.
    for (const CompositeCurve2& curve : outline->outlines) {
        if (&curve == candidate) return true;
    }
    return false;
}

// ---- Measuring and picking --------------------------------------------------------------

PolygonBox& Profile::PointBounds(PolygonBox& out, bool anchorsOnly) {
    // Resetting first means that a profile without an outline or points hands back the empty box
    // and not whatever the caller passed in.
    out = PolygonBox{};
    InputProfile2* outline = Outline();
    if (outline == nullptr) return out;
    for (const CompositeCurve2& curve : outline->outlines) {
        for (const Curve2& piece : curve.curves) {
            for (int32_t j = 0; j < piece.PointCount(); ++j) {
                const CurvePoint& p = piece.PointAt(j);
                // Handles can lie outside the drawn curve. For anchors (0, 0) and (10, 0) with
                // handles (3, 5) and (7, 5) the box reaches y 5 with handles, y 0 with anchors
                // only, while the curve itself peaks at 3.75.
                if (anchorsOnly && !p.IsAnchor()) continue;
                out.minX = std::min(out.minX, p.x);
                out.maxX = std::max(out.maxX, p.x);
                out.minY = std::min(out.minY, p.y);
                out.maxY = std::max(out.maxY, p.y);
            }
        }
    }
    return out;
}

bool Profile::PickOutline(bool parametricToo, const Point2& p, double tolerance, CompositeCurve2*& outOutline,
                          int32_t& outIndex, double& outFraction) {
    // All outputs are set before the first possible return, so a miss and an early failure look
    // the same to the caller.
    outIndex = -1;
    outOutline = nullptr;
    outFraction = -1.0;
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    // The upward run is left off so that each outline keeps its own direction; reversing one would
    // turn the fraction f along it into 1 - f.
    const ProfileGeometry* geometry =
        FlattenedByTolerance(true, false, false, 0.1, DefaultHardShadingAngle());
    if (geometry == nullptr) return false;

    const CurvePoint probe = CurvePoint::FromPoint(p);
    OutlineWalk walk;
    for (int32_t i = 0; i < geometry->PolygonCount(); ++i) {
        const Shape2Polygon& polygon = geometry->Polygon(i);
        walk.BeginPolygon(polygon.part);
        const int32_t k = OutlineIndexOfTag(polygon.part);
        // A polygon whose tag names no outline in the list still has its segments measured but
        // cannot be the hit.
        const bool known = k >= 0 && k < outline->outlines.Count();
        const IntArray& corners = polygon.vertexIndices;
        // Runs over the stored corners from first to last and adds no segment from the last corner
        // back to the first, unlike the rectangle searches below.
        for (int32_t j = 0; j + 1 < corners.Count(); ++j) {
            const std::optional<Point2> a = VertexAt(*geometry, corners[j]);
            const std::optional<Point2> b = VertexAt(*geometry, corners[j + 1]);
            if (!a || !b) continue;
            const double length = Distance(*a, *b);
            // The total grows before the hit check because the segments after the hit, up to the
            // end of its outline, still belong to the denominator.
            walk.AddSegment(length);
            if (walk.hit) continue;
            Point2 nearest;
            // Written as "not within" so that a NaN point or tolerance misses.
            if (!known || !(probe.DistanceToSegment(*a, *b, nearest) <= tolerance)) {
                walk.along += length;
                continue;
            }
            CompositeCurve2& candidate = outline->outlines[k];
            // A parametric outline that is not wanted does not end the search: its length is
            // counted as passed and an outline listed after it can still be hit.
            if (!IsCustom(candidate) && !parametricToo) {
                walk.along += length;
                continue;
            }
            // The first segment within the tolerance wins, even when a later one lies closer to p.
            walk.hit = true;
            outIndex = k;
            outOutline = &candidate;
            // Adds only the part of the segment up to the nearest point. Segments of 4 and 6 with
            // the hit 3 into the second give 7 / 10 = 0.7.
            walk.along += Distance(*a, nearest);
        }
    }
    outFraction = walk.Fraction();
    return walk.hit;
}

bool Profile::InsertPointAtPick(const Point2& position, const Point2& low, const Point2& high,
                                bool exactHandles, bool returnSecond, CurvePoint*& outPoint,
                                bool brokenHandles) {
    outPoint = nullptr;
    InputProfile2* outline = Outline();
    const std::optional<qvRect> rect = PickRect(low, high);
    if (outline == nullptr || !rect) return false;
    const ProfileGeometry* geometry = FlattenedForMode(DAGNode::kModePreview2D);
    if (geometry == nullptr) return false;

    for (int32_t i = 0; i < geometry->PolygonCount(); ++i) {
        const Shape2Polygon& polygon = geometry->Polygon(i);
        const IntArray& corners = polygon.vertexIndices;
        const int32_t n = corners.Count();
        for (int32_t j = 0; j < n; ++j) {
            // Each corner is paired with the one before it, and corner 0 with the last: corners 0,
            // 1, 2 give the segments 2-0, 0-1 and 1-2.
            const std::optional<Point2> a = VertexAt(*geometry, corners[j == 0 ? n - 1 : j - 1]);
            const std::optional<Point2> b = VertexAt(*geometry, corners[j]);
            if (!a || !b || !RectCrossesSegment(*rect, *a, *b)) continue;
            const int32_t k = OutlineIndexOfTag(polygon.part);
            // All segments of a polygon share its tag, so the rest of this polygon is dropped and
            // the search goes on with the next one.
            if (k < 0 || k >= outline->outlines.Count()) break;
            // This and the outline's selection happen before the split and are not undone when it
            // fails, so a false answer can still leave the selection changed.
            for (CompositeCurve2& curve : outline->outlines) curve.ClearPointSelection();
            CompositeCurve2& target = outline->outlines[k];
            target.selected = 1;
            // The first outline crossed decides. If it cannot be split at the position, the call
            // fails instead of trying outlines behind it.
            if (!target.SplitCurveAtPoint(position, low, high, exactHandles, returnSecond, outPoint,
                                          brokenHandles) ||
                outPoint == nullptr) {
                outPoint = nullptr;
                return false;
            }
            OutlineChanged();
            return true;
        }
    }
    return false;
}

bool Profile::InsertPointNear(const Point2& p, double d, bool exactHandles, bool returnSecond,
                              CurvePoint*& outPoint, bool brokenHandles) {
    // Example: p (5, 5) with d 2 searches the square (3, 3) to (7, 7). d must not be negative, or
    // the corners would be swapped.
    return InsertPointAtPick(p, {p.x - d, p.y - d}, {p.x + d, p.y + d}, exactHandles, returnSecond, outPoint,
                             brokenHandles);
}

bool Profile::SelectOutlinesInRect(bool parametricToo, const Point2& low, const Point2& high,
                                   PointerArray& outlines, IntArray& indices, double* outFraction,
                                   bool firstOnly) {
    if (outFraction != nullptr) *outFraction = -1.0;
    InputProfile2* outline = Outline();
    const std::optional<qvRect> rect = PickRect(low, high);
    if (outline == nullptr || !rect) return false;
    const ProfileGeometry* geometry = FlattenedForMode(DAGNode::kModePreview2D);
    if (geometry == nullptr) return false;

    bool added = false;
    OutlineWalk walk;
    for (int32_t i = 0; i < geometry->PolygonCount(); ++i) {
        const Shape2Polygon& polygon = geometry->Polygon(i);
        walk.BeginPolygon(polygon.part);
        const int32_t k = OutlineIndexOfTag(polygon.part);
        const IntArray& corners = polygon.vertexIndices;
        const int32_t n = corners.Count();
        for (int32_t j = 0; j < n; ++j) {
            const std::optional<Point2> a = VertexAt(*geometry, corners[j == 0 ? n - 1 : j - 1]);
            const std::optional<Point2> b = VertexAt(*geometry, corners[j]);
            if (!a || !b) continue;
            const double length = Distance(*a, *b);
            // The segment is added whole before it is tested, so the fraction marks the end of the
            // segment hit and not the point inside it. On a square of side 10, a hit on the second
            // segment walked gives 20 / 40 = 0.5.
            if (!walk.hit) walk.along += length;
            walk.AddSegment(length);
            if (k < 0 || k >= outline->outlines.Count() || !RectCrossesSegment(*rect, *a, *b)) continue;
            CompositeCurve2& candidate = outline->outlines[k];
            if (!IsCustom(candidate) && !parametricToo) continue;
            // Continues instead of returning so that the total of the outline already hit is still
            // completed. A list that is not empty on entry also counts as a first hit, so callers
            // start with empty lists.
            if (firstOnly && indices.Count() > 0) continue;
            bool listed = false;
            // An outline usually crosses the rectangle with several segments, or is split into
            // several polygons; this keeps it listed once.
            for (int32_t index : indices) listed |= index == k;
            if (listed) continue;
            // An open outline's polygon is walked closed; a hit that only the closing
            // chord could make is not a hit on the outline.
            if ((candidate.closed & 1) == 0 && geometry->PolygonCount() > 1) {
                // An end anchor inside the rectangle is a hit on the outline itself, so the chord
                // between the ends is considered only when both lie outside.
                const CurvePoint* first = candidate.FirstAnchor();
                const CurvePoint* last = candidate.LastAnchor();
                if (first != nullptr && last != nullptr && !RectContains(*rect, *first) &&
                    !RectContains(*rect, *last) && RectCrossesSegment(*rect, last->XY(), first->XY()))
                    continue;
            }
            // Both lists grow together, so entry i of one belongs to entry i of the other when the
            // caller passed them in with equal lengths.
            indices.Append(k);
            outlines.Append(&candidate);
            walk.hit = true;
            added = true;
        }
    }
    if (outFraction != nullptr) *outFraction = walk.Fraction();
    return added;
}

CompositeCurve2* Profile::FirstOutlineInRect(bool parametricToo, const Point2& low, const Point2& high,
                                             int32_t& outIndex) {
    outIndex = -1;
    PointerArray outlines;
    IntArray indices;
    // The fresh local lists let the first-only search work, and a true answer guarantees that
    // entry 0 exists in both.
    if (!SelectOutlinesInRect(parametricToo, low, high, outlines, indices, nullptr, true)) return nullptr;
    outIndex = indices[0];
    return static_cast<CompositeCurve2*>(outlines[0]);
}

CompositeCurve2* Profile::OutlineAroundPoint(const Point2& p, double& outDistance) {
    outDistance = -1.0;
    InputProfile2* outline = Outline();
    if (outline == nullptr || outline->outlines.Count() == 0) return nullptr;
    const int32_t outlineCount = outline->outlines.Count();
    const ProfileGeometry* geometry = FlattenedForMode(DAGNode::kModePreview2D);
    if (geometry == nullptr) return nullptr;

    // One horizontal ray to the right is counted separately for each outline; an odd count means p
    // is inside. Example: squares 0..10 and 2..8 with p at (4, 5). Both are crossed once, at
    // distances 6 and 4, so the inner square is the answer.
    GrowArray<int32_t> crossings;
    GrowArray<double> nearest;
    crossings.Resize(outlineCount);
    nearest.Resize(outlineCount);
    for (int32_t k = 0; k < outlineCount; ++k) {
        // Set explicitly, so nothing depends on what resizing leaves in new elements. The -1 means
        // that the ray has not met this outline yet.
        crossings[k] = 0;
        nearest[k] = -1.0;
    }

    const Point2 rayEnd{p.x + kRayLength, p.y};
    for (int32_t i = 0; i < geometry->PolygonCount(); ++i) {
        const Shape2Polygon& polygon = geometry->Polygon(i);
        const int32_t k = std::min(OutlineIndexOfTag(polygon.part), outlineCount - 1);
        if (k < 0) continue;
        const IntArray& corners = polygon.vertexIndices;
        const int32_t n = corners.Count();
        for (int32_t j = 0; j < n; ++j) {
            const std::optional<Point2> a = VertexAt(*geometry, corners[j == 0 ? n - 1 : j - 1]);
            const std::optional<Point2> b = VertexAt(*geometry, corners[j]);
            // A cheap rejection of segments that do not reach the ray's height, before the full
            // intersection is computed.
            if (!a || !b || p.y < std::min(a->y, b->y) || p.y > std::max(a->y, b->y)) continue;
            Point2 crossing;
            if (!SegmentIntersection2(p, rayEnd, *a, *b, crossing)) continue;
            const double d = Distance(p, crossing);
            if (nearest[k] < 0.0 || d < nearest[k]) nearest[k] = d;
            // Parity counts a segment only when its ends lie on either side of the ray's
            // line, the upper end strictly above: a ray through a vertex then crosses once
            // where the outline passes and not at all where it only touches, and
            // horizontal segments do not count.
            if ((a->y > p.y) != (b->y > p.y)) ++crossings[k];
        }
    }

    CompositeCurve2* result = nullptr;
    for (int32_t k = 0; k < outlineCount; ++k) {
        if (crossings[k] % 2 == 0 || nearest[k] < 0.0) continue;
        // The strict comparison keeps the earlier outline when two boundaries are equally far
        // away.
        if (result == nullptr || nearest[k] < outDistance) {
            result = &outline->outlines[k];
            outDistance = nearest[k];
        }
    }
    return result;
}

bool Profile::PickPoint(bool parametricToo, bool skipHandles, const Point2& low, const Point2& high,
                        CurvePoint*& outPoint, CurvePoint*& outAnchor, CurvePoint*& outPartner,
                        CurvePoint*& outIncoming, CurvePoint*& outOutgoing, CompositeCurve2*& outOutline,
                        bool skipSelected) {
    outPoint = nullptr;
    outAnchor = nullptr;
    outPartner = nullptr;
    outIncoming = nullptr;
    outOutgoing = nullptr;
    outOutline = nullptr;
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;

    // The first pass visits the selected outlines and the second the rest, so where points of two
    // outlines coincide, the one being edited is returned.
    for (int pass = 0; pass < 2; ++pass) {
        const bool wantSelected = pass == 0;
        for (CompositeCurve2& candidate : outline->outlines) {
            if ((candidate.selected != 0) != wantSelected) continue;
            if (!IsCustom(candidate) && !parametricToo) continue;
            for (int32_t c = 0; c < candidate.curves.Count(); ++c) {
                Curve2& curve = candidate.curves[c];
                const int32_t n = curve.PointCount();
                // A two-point Bezier curve whose handle lies on its anchor; the handle is passed
                // over below so that the anchor is what gets picked.
                const bool stubOnAnchor =
                    curve.type == Curve2::Bezier && n == 2 &&
                    SquaredDistance(curve.PointAt(0), curve.PointAt(1)) < kCoincidentHandleSquared;
                for (int32_t j = 0; j < n; ++j) {
                    CurvePoint& point = curve.PointAt(j);
                    if (skipHandles && !point.IsAnchor()) continue;
                    if (skipSelected && point.selected != 0) continue;
                    if (!InBox(point, low, high) || IsHiddenHandle(curve, j)) continue;
                    if (stubOnAnchor && !point.IsAnchor()) continue;

                    outOutline = &candidate;
                    outPoint = &point;
                    const int32_t a = AnchorIndexOf(curve, j);
                    // The outline and point are already set, so this is still a hit, with anchor,
                    // partner and handles left null.
                    if (a < 0) return true;  // a handle without its anchor (a malformed curve)
                    CurvePoint* anchor = &curve.PointAt(a);
                    outAnchor = anchor;
                    // Looked up for the anchor's index and not the picked point's, so picking a
                    // handle reports the same partner as picking its anchor.
                    outPartner = PartnerAnchor(candidate, c, a);
                    // For an anchor of this corner type both handle outputs stay null.
                    if (anchor->pCornerType != CurvePoint::ROUND2) {
                        outIncoming = outline->IncomingHandle(anchor, outPartner);
                        outOutgoing = outline->OutgoingHandle(anchor, outPartner);
                    }
                    return true;
                }
            }
        }
    }

    // Reached when no eligible point lay in the rectangle. A caller can tell this result by
    // outPoint being null; the two skip options have no influence on it.
    PointerArray outlines;
    IntArray indices;
    if (!SelectOutlinesInRect(parametricToo, low, high, outlines, indices, nullptr, true)) return false;
    outOutline = static_cast<CompositeCurve2*>(outlines[0]);
    return true;
}

int32_t Profile::SelectPointsInRect(PointerArray& members, PointerArray& points, const Point2& low,
                                    const Point2& high, bool value, bool toggle) {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return -1;

    CurvePoint* remembered = nullptr;
    bool pointHit = false;
    for (CompositeCurve2& candidate : outline->outlines) {
        if (!toggle) {
            candidate.selected = 0;
            OutlineChanged();
        }
        if (!IsCustom(candidate)) continue;
        for (Curve2& curve : candidate.curves) {
            // Clears one curve just before its own points are tested, so selections this call made
            // in earlier curves survive.
            if (!toggle) curve.ClearPointSelection();
            const int32_t n = curve.PointCount();
            for (int32_t j = 0; j < n; ++j) {
                CurvePoint& point = curve.PointAt(j);
                if (!InBox(point, low, high) || IsHiddenHandle(curve, j)) continue;
                candidate.selected = 1;
                OutlineChanged();
                pointHit = true;
                if (point.IsAnchor()) {
                    // With toggling the `value` argument is ignored and the anchor's flag is
                    // flipped; otherwise the flag simply becomes `value`.
                    const uint8_t now = toggle ? (point.selected != 0 ? 0 : 1) : (value ? 1 : 0);
                    point.selected = now;
                    // Anchors sit at multiples of 3 and their handles right beside them. In a
                    // four-point curve anchor 0 passes its state to point 1 and anchor 3 to point
                    // 2; the range checks drop the neighbour that does not exist.
                    if (curve.type == Curve2::Bezier && j % 3 == 0) {
                        if (j > 0) curve.PointAt(j - 1).selected = now;
                        if (j + 1 < n) curve.PointAt(j + 1).selected = now;
                    }
                }
                // The first selected point met in the rectangle is listed at once, ahead of the
                // rest of the selection, which is appended further down and skips it.
                if (remembered == nullptr && point.selected != 0) {
                    remembered = &point;
                    points.Append(remembered);
                }
            }
        }
    }

    // Removes points that toggling has just switched off. It runs backward so that a removal does
    // not shift entries still to be checked. The entries are read through, so those passed in must
    // still point to living points.
    for (int32_t i = points.Count() - 1; i >= 0; --i) {
        const auto* point = static_cast<const CurvePoint*>(points[i]);
        if (point == nullptr || point->selected == 0) points.RemoveAt(i);
    }

    // A hit point decides even when toggling cleared every point in the rectangle: the
    // rest of the selection stays and no outline is picked instead.
    if (pointHit) {
        // Handles share their anchor's selection so that a drag moves them together.
        for (CompositeCurve2& candidate : outline->outlines) {
            for (int32_t c = 0; c < candidate.curves.Count(); ++c) {
                Curve2& curve = candidate.curves[c];
                for (int32_t j = 0; j < curve.PointCount(); ++j) {
                    CurvePoint& anchor = curve.PointAt(j);
                    if (!anchor.IsAnchor()) continue;
                    // An anchor's two handles can sit on neighbouring curves, which the loop above
                    // does not reach; the partner on the other curve is what leads to the second
                    // one.
                    CurvePoint* partner = PartnerAnchor(candidate, c, j);
                    CurvePoint* incoming = outline->IncomingHandle(&anchor, partner);
                    CurvePoint* outgoing = outline->OutgoingHandle(&anchor, partner);
                    const bool handleSelected = (incoming != nullptr && incoming->selected != 0) ||
                                                (outgoing != nullptr && outgoing->selected != 0);
                    // A selected handle pulls in its anchor and the opposite handle. A selected
                    // anchor with no selected handle is left as it is, and with nothing selected
                    // the writes below store 0 over 0. The partner anchor gets its own turn in the
                    // loop.
                    if (!handleSelected && anchor.selected != 0) continue;
                    const uint8_t shared = handleSelected ? 1 : 0;
                    if (handleSelected) anchor.selected = 1;
                    if (incoming != nullptr) incoming->selected = shared;
                    if (outgoing != nullptr) outgoing->selected = shared;
                }
            }
        }
        members.Append(this);
        int32_t firstIndex = -1;
        for (int32_t k = 0; k < outline->outlines.Count(); ++k) {
            for (Curve2& curve : outline->outlines[k].curves) {
                for (int32_t j = 0; j < curve.PointCount(); ++j) {
                    CurvePoint& point = curve.PointAt(j);
                    if (point.selected == 0) continue;
                    if (firstIndex < 0) firstIndex = k;
                    if (&point != remembered) points.Append(&point);
                }
            }
        }
        // Answers 0 when toggling left nothing selected, because -1 is kept for a rectangle that
        // hit nothing.
        return firstIndex < 0 ? 0 : firstIndex;
    }

    PointerArray outlines;
    IntArray indices;
    if (!SelectOutlinesInRect(true, low, high, outlines, indices, nullptr, true)) return -1;
    // Needed for toggling, where the loop above cleared no points: picking a whole outline
    // replaces the point selection.
    for (CompositeCurve2& candidate : outline->outlines) candidate.ClearPointSelection();
    auto* hit = static_cast<CompositeCurve2*>(outlines[0]);
    hit->selected = 1;
    OutlineChanged();
    members.Append(this);
    return indices[0];
}

bool Profile::AddPoint(const Point2& p, bool /*unused*/, bool pullStart, bool snap, Point2* outPoint) {
    InputProfile2* outline = Outline();
    if (outline == nullptr) return false;
    CompositeCurve2Array& list = outline->outlines;
    // The first point has no earlier anchor to snap to, so it is taken as given, and the new
    // outline is selected so that the next call finds it.
    if (list.Count() == 0) {
        CompositeCurve2 first;
        first.selected = 1;
        first.PenClick(p, false, outline->AutoHandle());
        list.Append(first);
        if (outPoint != nullptr) *outPoint = p;
        return true;
    }

    CompositeCurve2* target = nullptr;
    for (CompositeCurve2& candidate : list) {
        if (candidate.selected != 0) {
            target = &candidate;
            break;
        }
    }
    if (target == nullptr) return false;
    // Refreshed before the closed bit is read and before the last anchor is looked up.
    target->UpdateAttachments();
    // A closed outline has no end to append to. Only the first selected outline is considered, so
    // the call fails here even if another selected one is open.
    if ((target->closed & 1) != 0) return false;

    Point2 point = p;
    const CurvePoint* last = target->curves.Count() > 0 ? target->curves.Last().LastAnchor() : nullptr;
    if (snap && last != nullptr) {
        const Point2 anchor = last->XY();
        const double h = Distance(anchor, p);
        // Also keeps the division below away from a zero length when p lies on the anchor.
        if (h > kMinSnapDistance) {
            const Point2 u{(p.x - anchor.x) / h, (p.y - anchor.y) / h};
            // The dot product of two unit vectors is the cosine of the angle between them, so
            // exceeding about 0.924 means within 22.5 degrees. The constant is a hair above an
            // exact eighth of pi, so a direction midway between two steps still snaps, to the
            // first one found.
            const double limit = std::cos(kHalfSnapStep);
            // Step 0 points along positive y and the steps turn counterclockwise: step 2 is (-1,
            // 0), step 6 is (1, 0), and step 8 is step 0 again.
            for (int j = 0; j <= 8; ++j) {
                const double turn = j * (std::numbers::pi / 4.0);
                const Point2 direction{-std::sin(turn), std::cos(turn)};
                if (direction.x * u.x + direction.y * u.y > limit) {
                    // Only the direction changes; the distance to the anchor is kept. From anchor
                    // (0, 0), p (10, 1) has length 10.05, matches step 6 with a dot product of
                    // 0.995 and becomes (10.05, 0).
                    point = {anchor.x + direction.x * h, anchor.y + direction.y * h};
                    break;
                }
            }
        }
    }
    // Reports the snapped position, which can differ from p. `OutlineChanged` is not called by
    // this function.
    if (outPoint != nullptr) *outPoint = point;
    target->PenClick(point, pullStart, outline->AutoHandle());
    return true;
}
