/*
 * Arranges a list of layout items by writing the local transform of each item's node. Distribute
 * is the entry and picks the routine from the distribute type and the major version, where
 * versions below 4 use their own formulas and support fewer types. Lines, rings and filled shapes
 * compute a fresh position and replace the transform through PlaceAt, with lines and rings spacing
 * items by running sums of their sizes. Push out, spreads and the cylinder instead measure world
 * bounds and build on the transform already there. The random variations share one generator, so
 * they depend on the order in which it is seeded and drawn from.
 */
#include "anim/internal/AnimDistribution.h"

#include "anim/internal/AnimReading.h"

#include "anim/AnimPoseSettings.h"

#include "scene/DAGNode.h"
#include "scene/NodeTransform.h"
#include "objects/Object.h"

#include "foundation/Matrix4.h"
#include "foundation/RandomUnit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace anim::detail {

namespace {

using S = AnimPoseSettings;

// Both constants differ slightly from the exact ratios of pi and 180. Ring positions and angles
// are computed with these digits, so putting in more exact ones would shift existing layouts a
// little.
constexpr double kDegToRad = 0.01745329278;
constexpr double kRadToDeg = 57.2957786667;

enum class Axis { X, Y, Z };

/// The running position of one element and its own values.
struct Placed {
    Point3 running;
};

struct Shape {
    double a = 0.0;  ///< extent along the shape's first axis
    double b = 0.0;  ///< extent along its second axis
};

}  // namespace

bool IsLineShape(int32_t type) { return type == S::kHorizontalLine || type == S::kVerticalLine || type == S::kDepthLine; }

// Squeezes one extent and leaves the other at the full size: negative kappa shortens a, positive
// kappa shortens b. Both divisors are above 1 whenever they are used, so neither can reach zero.
// Size 100 with kappa 4 gives a = 100 and b = 100 / 1.16, about 86.2.
static Shape ShapeOf(double size, double kappa) {
    Shape shape{size, size};
    if (kappa < 0.0) shape.a = size / (1.0 - 0.04 * kappa);
    if (kappa > 0.0) shape.b = size / (1.0 + 0.04 * kappa);
    return shape;
}

// Writes the position as the pivot's place: origin kept, translate = position - origin,
// rotation as given, unit scale.
static void PlaceAt(DAGNode& node, const Point3& position, const Point3& rotation) {
    NodeTransform& live = node.GetLocalTransform();
    const Point3 origin = live.GetOrigin();
    NodeTransform result("trs", "xyz");
    result.SetOrigin(origin);
    result.SetTranslate(position - origin);
    result.SetRotate(rotation);
    // The origin was read before this assignment because `live` refers to the node's own
    // transform. Nothing else of the old transform survives, so a placement does not build on the
    // one before it.
    live = result;
}

static Point3 Totals(const std::vector<LayoutItem>& items) {
    Point3 total;
    for (const LayoutItem& item : items) total = total + item.size;
    return total;
}

// Guards the running-sum fractions: when the total is zero, or the quotient is not finite, the
// item gets fraction 0 and so the start of the layout.
static double SafeRatio(double numerator, double denominator) {
    return denominator != 0.0 && std::isfinite(numerator / denominator) ? numerator / denominator : 0.0;
}

// Lines ----------------------------------------------------------------------------------

namespace {
// What the first pass learns about one line: how many items it holds, the index of its first item,
// and how far the items at its two ends reach out from their positions. The second pass needs
// these to keep the end items inside the size.
struct LineEntry {
    int32_t count = 0;
    double startExtent = 0.0;
    double endExtent = 0.0;
    int32_t first = 0;
};
}  // namespace

// Works in two passes over the items. The first assigns items to lines by their fraction of the
// summed sizes and fills the line table; the second places each item using the finished table. One
// pass would not do, because the position of a line's first item already depends on the line's
// count and on its last item.
static void LinesCurrent(const S& settings, std::vector<LayoutItem>& items) {
    const int32_t n = int32_t(items.size());
    const double size = settings.distributeSize;
    const int32_t type = settings.distributeType;
    const bool horizontal = type == S::kHorizontalLine;
    // At least one line: the line index below divides by the line count.
    const double lineParam = std::isfinite(settings.distributeParam1) ? settings.distributeParam1 : 1.0;
    // Drops the fraction, so 2.9 gives 2 lines. The upper bound limits the size of the line table
    // and keeps the cast within range.
    const int32_t m = int32_t(std::clamp(std::trunc(lineParam), 1.0, 10000.0));
    const double d = 1.0 / double(std::min(m, n));
    // The second parameter is the distance from the first line to the last, centred on 0. With 3
    // lines and 200, step and half are both 100 and vertical lines stand at -100, 0 and 100. A
    // single line stays at 0, which also avoids dividing by m - 1 = 0.
    const double half = m != 1 ? settings.distributeParam2 / 2.0 : 0.0;
    const double step = m != 1 ? settings.distributeParam2 / double(m - 1) : 0.0;
    const Point3 total = Totals(items);
    // The cap at 1e9 comes before the cast so that a huge quotient cannot overflow int32_t. The
    // clamp then keeps the index inside the table, for example when w is exactly 1 and the
    // quotient equals m.
    auto lineOf = [&](double w) { return std::clamp(int32_t(std::min(std::trunc(w / d), 1e9)), 0, m - 1); };

    std::vector<LineEntry> lines(static_cast<size_t>(m));
    double rx = 0.0, ry = 0.0;
    int32_t lastLine = 0;
    for (int32_t i = 0; i < n; ++i) {
        const LayoutItem& item = items[size_t(i)];
        const double w = horizontal ? SafeRatio(rx - item.box.minX, total.x) : SafeRatio(item.size.y / 2.0 + ry, total.y);
        const int32_t k = lineOf(w);
        LineEntry& line = lines[size_t(k)];
        if (line.count == 0) {
            line.startExtent = horizontal ? -item.box.minX : item.size.y / 2.0;
            line.first = i;
            // When line k opens directly after line k - 1, the item before this one was the last
            // of that line, so its far edge becomes that line's end extent.
            if (k > 0 && i > 0) {
                const LayoutItem& previous = items[size_t(i - 1)];
                lines[size_t(k - 1)].endExtent = horizontal ? previous.box.maxX : previous.size.y / 2.0;
            }
        }
        ++line.count;
        lastLine = k;
        rx += item.size.x;
        ry += item.size.y;
    }
    // No later item opens a new line after the final one, so its end extent has to be filled in
    // here.
    if (n > 0) {
        const LayoutItem& last = items.back();
        lines[size_t(lastLine)].endExtent = horizontal ? last.box.maxX : last.size.y / 2.0;
    }

    // The second pass must start its running sums from 0 again, as its fractions are measured from
    // the first item.
    rx = ry = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        LayoutItem& item = items[size_t(i)];
        double w = 0.0;
        if (horizontal)
            w = SafeRatio(rx - item.box.minX, total.x);
        else if (type == S::kVerticalLine)
            w = SafeRatio(item.size.y / 2.0 + ry, total.y);
        else
            w = SafeRatio(item.size.x / 2.0 + rx, total.x);
        const int32_t k = lineOf(w);
        const LineEntry& line = lines[size_t(k)];
        // Items are spread evenly by index within their line, not by size; a line with one item
        // uses the middle, which also avoids dividing by 0. On a horizontal line of size 500 with
        // end extents of 50, three items get t = 0, 0.5 and 1 and stand at x = -200, 0 and 200.
        const double t = line.count < 2 ? 0.5 : double(i - line.first) / double(line.count - 1);
        const double e0 = line.startExtent;
        const double e1 = line.endExtent;
        const double rowY = (double(m - k - 1) * step - half) + item.reference.y + item.box.minY;
        Point3 position;
        if (horizontal)
            position = Point3{(e0 - size / 2.0) + ((size - e0) - e1) * t, rowY, 0.0};
        else if (type == S::kVerticalLine)
            position = Point3{double(k) * step - half, (size / 2.0 - e0) - ((size - e0) - e1) * t, 0.0};
        else
            position = Point3{0.0, rowY, -t * size};
        PlaceAt(*item.node, position, Point3{});
        rx += item.size.x;
        ry += item.size.y;
    }
}

static void LinesLegacy(const S& settings, std::vector<LayoutItem>& items) {
    const int32_t n = int32_t(items.size());
    const double size = settings.distributeSize;
    const bool horizontal = settings.distributeType == S::kHorizontalLine;
    const double lineParam = std::isfinite(settings.distributeParam1) ? settings.distributeParam1 : 1.0;
    const int32_t m = int32_t(std::clamp(std::trunc(lineParam), 1.0, 10000.0));
    const double half = m != 1 ? settings.distributeParam2 / 2.0 : 0.0;
    const double step = m != 1 ? settings.distributeParam2 / double(m - 1) : 0.0;
    const Point3 total = Totals(items);
    auto fraction = [&](const LayoutItem& item, double rx, double ry) {
        return horizontal ? SafeRatio(item.size.x / 2.0 + rx, total.x) : SafeRatio(item.size.y / 2.0 + ry, total.y);
    };
    auto lineOf = [&](double w) {
        return std::clamp(int32_t(std::min(std::trunc(w / (1.0 / m)), 1e9)), 0, m - 1);
    };
    auto extent = [&](const LayoutItem& item) { return horizontal ? item.size.x / 2.0 : item.size.y / 2.0; };
    std::vector<LineEntry> lines(static_cast<size_t>(m));
    double rx = 0.0, ry = 0.0;
    int32_t lastLine = 0;
    for (int32_t i = 0; i < n; ++i) {
        const LayoutItem& item = items[size_t(i)];
        const int32_t k = lineOf(fraction(item, rx, ry));
        LineEntry& line = lines[size_t(k)];
        if (line.count == 0) {
            line.startExtent = extent(item);
            line.first = i;
            if (k > 0 && i > 0) lines[size_t(k - 1)].endExtent = extent(items[size_t(i - 1)]);
        }
        ++line.count;
        lastLine = k;
        rx += item.size.x;
        ry += item.size.y;
    }
    if (n > 0) lines[size_t(lastLine)].endExtent = extent(items.back());
    rx = ry = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        LayoutItem& item = items[size_t(i)];
        const int32_t k = lineOf(fraction(item, rx, ry));
        const LineEntry& line = lines[size_t(k)];
        const double t = line.count < 2 ? 0.5 : double(i - line.first) / double(line.count - 1);
        // Room left between the end items. It stops at 0, so when the two end extents alone exceed
        // the size, the items of the line share its start position instead of running backwards.
        const double extra = std::max(0.0, size - line.startExtent - line.endExtent);
        Point3 position;
        if (horizontal)
            position = Point3{(line.startExtent - size / 2.0) + extra * t,
                              (double(m - k - 1) * step - half) + item.size.y / 2.0, 0.0};
        else
            position = Point3{double(k) * step - half, (size / 2.0 - line.startExtent) - extra * t, 0.0};
        PlaceAt(*item.node, position, Point3{});
        rx += item.size.x;
        ry += item.size.y;
    }
}

// Rings ----------------------------------------------------------------------------------

namespace {
struct EllipseEntry {
    double angle;
    double arc;
};
}  // namespace

// Samples the ellipse at 1000 angles from 0 to 360 degrees and stores the arc length reached at
// each, summed from straight chords. PlaceOnCircle searches it backwards, from length to angle,
// because equal angle steps are not equal distances on an ellipse. The factor 5 cancels out, since
// lookups use a share of the perimeter measured in the same units.
static std::vector<EllipseEntry> EllipseTable(const Shape& shape, double& outPerimeter) {
    std::vector<EllipseEntry> table(1000);
    double previousX = 0.0, previousY = 0.0, arc = 0.0;
    for (int j = 0; j < 1000; ++j) {
        const double angle = double(j) / 999.0 * 360.0;
        const double theta = angle * kDegToRad;
        const double x = std::cos(theta) * shape.b * 5.0;
        const double y = std::sin(theta) * shape.a * 5.0;
        if (j > 0) arc += std::hypot(x - previousX, y - previousY);
        table[size_t(j)] = EllipseEntry{angle, arc};
        previousX = x;
        previousY = y;
    }
    outPerimeter = arc;
    return table;
}

// Folds one turn only, so the result lies in 0 to 1 just for inputs from -1 to 2: 1.25 becomes
// 0.25 and -0.25 becomes 0.75. Exactly 1 stays 1, which the arc table still covers as its last
// entry.
static double WrapOnce(double f) {
    if (f < 0.0) return f + 1.0;
    if (f > 1.0) return f - 1.0;
    return f;
}

// Brings an angle into 0 up to but not including 360: -90 becomes 270, and 360 becomes 0. A value
// that is not finite gives 0, so it cannot reach a node's rotation.
static double WrapDegrees(double angle) {
    if (!std::isfinite(angle)) return 0.0;
    angle = std::fmod(angle, 360.0);
    return angle < 0.0 ? angle + 360.0 : angle;
}

// The Z variants are not listed and take the default. Callers pass only ring and filled types, so
// no other type is mistaken for a Z shape.
static Axis AxisOf(int32_t type) {
    switch (type) {
        case S::kCircleX:
        case S::kSquareX:
        case S::kFilledCircleX:
        case S::kFilledSquareX: return Axis::X;
        case S::kCircleY:
        case S::kSquareY:
        case S::kFilledCircleY:
        case S::kFilledSquareY: return Axis::Y;
        default: return Axis::Z;
    }
}

static bool IsCircle(int32_t type) { return type == S::kCircleX || type == S::kCircleY || type == S::kCircleZ; }

// Places one item at share f of the ellipse's perimeter and turns it along the curve. The angle
// comes from the first table entry whose arc reaches that length: on a true circle f = 0.25 stops
// at entry 250, which is 90.09 degrees, so the precision is that of the table.
static void PlaceOnCircle(const S& settings, LayoutItem& item, const Shape& shape, Axis axis, double f,
                          const std::vector<EllipseEntry>& table, double perimeter, bool legacy) {
    const double position = f * perimeter;
    size_t j = 0;
    for (size_t k = 0; k < table.size(); ++k)
        if (!(table[k].arc < position)) {
            j = k;
            break;
        }
    const double theta = table[j].angle * kDegToRad;
    const double c = std::cos(theta), s = std::sin(theta);
    const double a = shape.a, b = shape.b;
    // Holds half the final radius, and the code below doubles it: size 400 gives 100 here and a
    // radius of 200. For the Z axis, angle 0 is at the top and growing angles move towards +x.
    Point3 p;
    if (axis == Axis::X) p = Point3{0.0, b / 4.0 * c, a / 4.0 * s};
    if (axis == Axis::Y) p = Point3{a / 4.0 * s, 0.0, b / 4.0 * c};
    if (axis == Axis::Z) p = Point3{a / 4.0 * s, b / 4.0 * c, 0.0};
    const double o = legacy ? item.size.y / 2.0 : item.box.minY + item.reference.y;
    Point3 place;
    if (axis == Axis::X) {
        Matrix4 rotation;
        rotation.SetEulerRotation(90.0, 0.0, 0.0, "xyz");
        TransformPoint3(place, rotation, p * 2.0);
    } else if (axis == Axis::Y) {
        place = p * 2.0;
        place.y = legacy ? 0.0 : item.box.minY + item.reference.y;
    } else if (legacy) {
        // Pushes the item outwards along its own radius by o, so a 100 high item on a radius of
        // 200 ends at 250. At the centre there is no direction to push in, and the zero length
        // must not be divided by.
        const double length = std::sqrt(Dot(p, p));
        place = p * 2.0 + (length > 0.0 ? p * (o / length) : Point3{});
    } else {
        // For a true circle this also moves the item out by o: with size 400 and o = 50 the factor
        // is 2.5, which takes p from 100 to 250. On an ellipse the shift shrinks or grows with the
        // distance from the centre.
        const double factor = settings.distributeSize != 0.0 ? 2.0 + 4.0 * o / settings.distributeSize : 2.0;
        place = p * factor;
    }
    // The curve's direction at this angle is (a * c, -b * s), and dividing by dd makes lambda and
    // mu the cosine and sine of the turn. When dd is 0 there is no direction and the item stays
    // unturned.
    const double dd = std::sqrt(a * a * c * c + b * b * s * s);
    const double lambda = dd > 0.0 ? a * c / dd : 1.0;
    const double mu = dd > 0.0 ? b * s / dd : 0.0;
    // Rounding can push lambda just past 1, where acos has no result, hence the clamp. Since acos
    // covers only 0 to 180 degrees, the sign of mu picks the half of the ring. On a Z circle at 90
    // degrees lambda is 0 and mu is 1, so alpha is 90 and the angle 270, a quarter turn clockwise.
    const double alpha = std::min(std::acos(std::clamp(lambda, -1.0, 1.0)) * kRadToDeg, 180.0);
    double angle = axis == Axis::Z ? (mu < 0.0 ? alpha : 360.0 - alpha) : (mu < 0.0 ? 360.0 - alpha : alpha);
    angle = WrapDegrees(angle);
    const Point3 rotation = axis == Axis::X ? Point3{angle, 0.0, 0.0}
                            : axis == Axis::Y ? Point3{0.0, angle, 0.0}
                                              : Point3{0.0, 0.0, angle};
    PlaceAt(*item.node, place, rotation);
}

// Walks the outline of the rectangle from the middle of side 0, so f = 0 is the centre of a side
// and not a corner. The share f picks the side, and the distance travelled along that side gives
// the place.
static void PlaceOnSquare(LayoutItem& item, const Shape& shape, Axis axis, double f, bool legacy) {
    const double a = shape.a, b = shape.b;
    const double perimeter = 2.0 * a + 2.0 * b;
    // With no outline to follow, the item goes to the zero position; the side shares below would
    // otherwise divide by 0.
    if (!(perimeter != 0.0)) {
        PlaceAt(*item.node, Point3{}, Point3{});
        return;
    }
    const double fa = a / perimeter, fb = b / perimeter;
    // Side 0 takes both ends of the range because the walk starts in its middle. With a = b = 100,
    // side 0 covers f below 0.125 and from 0.875, side 1 runs to 0.375, side 2 to 0.625 and side 3
    // takes the rest.
    int side = 3;
    if (f < fa / 2.0 || f >= 2.0 * fb + 1.5 * fa)
        side = 0;
    else if (f < fb + fa / 2.0)
        side = 1;
    else if (f < fb + 1.5 * fa)
        side = 2;
    // Signed distance from the middle of side 0, negative for items approaching from the end of
    // the walk; q1 to q3 are distances from the start of their sides. With a = b = 100, f = 0.95
    // gives e = -20, and f = 0.2 gives q1 = 30, which is x = 50, y = 20 on the Z square.
    const double e = f < 0.5 ? f * perimeter : (f - 1.0) * perimeter;
    const double q1 = (f - fa / 2.0) * perimeter;
    const double q2 = (f - fa / 2.0 - fb) * perimeter;
    const double q3 = (f - 1.5 * fa - fb) * perimeter;
    const double o = axis == Axis::Z ? (legacy ? item.size.y / 2.0 : item.box.minY + item.reference.y) : 0.0;
    Point3 place, rotation;
    switch (axis) {
        case Axis::X: {
            const Point3 places[4] = {{0, -e, b / 2}, {0, -a / 2, b / 2 - q1}, {0, q2 - a / 2, -b / 2}, {0, a / 2, q3 - b / 2}};
            place = places[side];
            rotation = Point3{90.0 * side, 0.0, 0.0};
            break;
        }
        case Axis::Y: {
            const Point3 places[4] = {{e, 0, b / 2}, {a / 2, 0, b / 2 - q1}, {a / 2 - q2, 0, -b / 2}, {-a / 2, 0, q3 - b / 2}};
            place = places[side];
            rotation = Point3{0.0, 90.0 * side, 0.0};
            break;
        }
        case Axis::Z: {
            const Point3 places[4] = {
                {e, b / 2 + o, 0}, {a / 2 + o, b / 2 - q1, 0}, {a / 2 - q2, -b / 2 - o, 0}, {-a / 2 - o, q3 - b / 2, 0}};
            // One angle per side, in the order of the places above, so that items turn with the
            // outline as it runs clockwise. The offset o pushes each side outwards to match.
            const double angles[4] = {0.0, -90.0, 180.0, 90.0};
            place = places[side];
            rotation = Point3{0.0, 0.0, angles[side]};
            break;
        }
    }
    PlaceAt(*item.node, place, rotation);
}

// Turns each item's share of the summed sizes into a share f of the outline, then hands it to
// PlaceOnCircle or PlaceOnSquare. The first item lies at the start angle: three centred 100 wide
// items on a full turn have running positions 0, 100 and 200 out of 300, so f is 0, 1/3 and 2/3
// from there.
static void Rings(const S& settings, std::vector<LayoutItem>& items, bool legacy) {
    const int32_t type = settings.distributeType;
    const double p1 = settings.distributeParam1;
    // Both forms are the cube of p1 times 4e-6, so p1 = 100 gives 4 either way. The legacy one
    // keeps its own order of operations, which can round differently in the last digits.
    const double kappa = legacy ? (((p1 * 500.0 / 500.0) * p1 / 500.0) * p1) / 500.0 : 4e-6 * p1 * p1 * p1;
    const Shape shape = ShapeOf(settings.distributeSize, kappa);
    const Axis axis = AxisOf(type);
    const bool circle = IsCircle(type);
    // Below version 4 the X and Y squares are not laid out, and their nodes keep the transforms
    // they have.
    if (legacy && !circle && type != S::kSquareZ) return;
    double perimeter = 0.0;
    std::vector<EllipseEntry> table;
    if (circle) table = EllipseTable(shape, perimeter);
    const double start = settings.distributeParam2 / 360.0;
    // Legacy rings use the full turn. Otherwise the items share the arc between the two angles: 90
    // to 270 gives start 0.25 and span 0.5.
    const double span = legacy ? 1.0 : (settings.EndAngle() - settings.distributeParam2) / 360.0;
    const Point3 total = Totals(items);
    Point3 running;
    for (size_t i = 0; i < items.size(); ++i) {
        LayoutItem& item = items[i];
        if (legacy) {
            // On a circle the running sum advances in two parts, one before placing and one after
            // it, so that it stands at the item itself while f is computed. The first item skips
            // the leading part and stays at 0. Squares advance once and subtract half the width
            // when f is formed.
            if (circle && i > 0) running = running + item.size * 0.5;
            if (!circle) running = running + (i == 0 ? item.size * 0.5 : item.size);
        } else if (circle) {
            if (i > 0) running = running + Point3{-item.box.minX, item.size.y - item.reference.y, item.size.z / 2.0};
        } else {
            running = running + (i == 0 ? Point3{-item.box.minX, item.reference.y, item.size.z / 2.0} : item.size);
        }
        double f = 0.0;
        if (circle)
            f = start + span * (axis == Axis::X ? SafeRatio(running.y, total.y) : SafeRatio(running.x, total.x));
        else
            f = start + span * SafeRatio(running.x - item.size.x / 2.0, total.x);
        f = WrapOnce(f);
        // Must follow WrapOnce, which passes NaN and infinity through unchanged; the placement
        // routines rely on a finite f.
        if (!std::isfinite(f)) f = 0.0;
        if (circle)
            PlaceOnCircle(settings, item, shape, axis, f, table, perimeter, legacy);
        else
            PlaceOnSquare(item, shape, axis, f, legacy);
        if (circle) {
            if (legacy)
                running = running + item.size * 0.5;
            else
                running = running + Point3{item.box.maxX, item.reference.y, item.size.z / 2.0};
        }
    }
}

// Filled shapes --------------------------------------------------------------------------

static void Filled(const S& settings, std::vector<LayoutItem>& items) {
    // Lays the items out row by row in a grid whose column count follows the aspect of the shape.
    // For circles the grid cells are then mapped onto a disc.
    const int32_t n = int32_t(items.size());
    if (n == 0) return;
    const int32_t type = settings.distributeType;
    const bool circle = type == S::kFilledCircleX || type == S::kFilledCircleY || type == S::kFilledCircleZ;
    const Axis axis = AxisOf(type);
    const double p1 = settings.distributeParam1;
    const Shape shape = ShapeOf(settings.distributeSize, 4e-6 * p1 * p1 * p1);
    const double a = shape.a, b = shape.b;
    // A size of 0 gives no aspect: lay the grid out as for a square.
    const double q = a != 0.0 && b != 0.0 && std::isfinite(a / b) && a / b > 0.0 ? a / b : 1.0;
    // At least one column and one row: small ratios rounded the column count down to 0.
    const double columnsWanted = std::ceil(std::sqrt(double(n) / q) * q - 0.5);
    const int32_t columns = int32_t(std::clamp(std::isfinite(columnsWanted) ? columnsWanted : 1.0, 1.0, double(n)));
    // Rounds to the nearest row count instead of up, so the last row may have to take extra items.
    // For 10 items with equal extents, columns is 3 and rows is 3.
    const int32_t rows = std::max(int32_t(std::ceil(double(n) / columns - 0.5)), 1);
    const double sc = settings.distributeParam2 * 0.01;
    // Seeded once for the whole grid, before the loop. Later draws follow one another in item
    // order, so adding or dropping a draw for one item changes the offsets of those after it.
    RandomUnit(SeedPlus(settings.distributeSeed, 1));
    for (int32_t i = 0; i < n; ++i) {
        int32_t r = i / columns;
        int32_t u = columns == 1 ? i : i % columns;
        int32_t c = columns;
        if (columns == 1) u = 0;
        // Runs when rounding left fewer rows than the items need, and moves the overflow into the
        // last row with its own column count. With 10 items in 3 by 3, items 6 to 9 all go to row
        // 2 as columns 0 to 3 of 4.
        if (r >= rows - 1 && int32_t(std::ceil(double(n) / columns)) != rows) {
            r = rows - 1;
            u = i - (rows - 1) * columns;
            c = n - (rows - 1) * columns;
        }
        double jx = 0.0, jy = 0.0;
        // The offsets below divide by c - 1, so a row with a single column gets none.
        if (c > 1) {
            if (circle) {
                const double r1 = RandomUnit(0), r2 = RandomUnit(0);
                jx = (r1 - 0.5) * sc / (c - 1);
                jy = (r2 - 0.5) * sc / (c - 1);
            } else if (std::fabs(sc) > 0.0 && std::fabs(sc) <= 0.5) {
                const double g = a / (c - 1);
                jx = r * sc * g;
                if (g > 0.0) {
                    jx = std::fmod(jx, g);
                } else if (g < 0.0) {
                    jx = std::fmod(jx, -g);
                }
            } else if (std::fabs(sc) > 0.5) {
                const double r1 = RandomUnit(0), r2 = RandomUnit(0);
                // Restarts the strength from 0 at 50 percent, so the random offsets grow from
                // nothing instead of jumping in: sc = 0.75 gives 0.5 and sc = 1 gives 1.
                const double sPrime = sc > 0.0 ? 2.0 * sc - 1.0 : 2.0 * sc + 1.0;
                jx = (r1 - 0.5) * sPrime * a / (c - 1);
                jy = (r2 - 0.5) * sPrime * b / (c - 1);
            }
        }
        Point3 place;
        if (circle) {
            // Grid column and row become coordinates from -1 to 1, with 0 for a lone column or
            // row.
            const double hc = c > 1 ? (double(u) / (c - 1) - 0.5) * 2.0 : 0.0;
            const double vc = rows > 1 ? (double(r) / (rows - 1) - 0.5) * 2.0 : 0.0;
            constexpr double kQuarterPi = 0.7853981633974483;
            double rho = 0.0, phi = 0.0;
            // Maps the square onto a disc so that square rings of cells become circles: the larger
            // coordinate gives the radius, and the ratio of the two gives the angle within one of
            // four sectors. Near the centre both are almost 0, so the ratio is skipped and the
            // radius stays 0.
            if (!(std::fabs(hc) < 1e-5 && std::fabs(vc) < 1e-5)) {
                if (hc >= vc && hc >= -vc) {
                    rho = hc;
                    phi = (vc / hc) * kQuarterPi;
                } else if (vc > hc && hc >= -vc) {
                    rho = vc;
                    phi = (2.0 - hc / vc) * kQuarterPi;
                } else if (hc < -vc && hc <= vc) {
                    rho = -hc;
                    phi = (4.0 + vc / hc) * kQuarterPi;
                } else {
                    rho = -vc;
                    phi = (6.0 - hc / vc) * kQuarterPi;
                }
            }
            // Turns the disc by about an eighth of a turn. The corner cell at (1, 1) has an angle
            // of 45 degrees and so ends at 90, the top of the disc.
            phi += 0.7853981751;
            const double x = std::cos(phi) * rho, y = std::sin(phi) * rho;
            if (axis == Axis::X) place = Point3{0.0, (x / 2.0 + jx) * a, -(y / 2.0 + jy) * b};
            if (axis == Axis::Y) place = Point3{(x / 2.0 + jx) * a, 0.0, -(y / 2.0 + jy) * b};
            if (axis == Axis::Z) place = Point3{(x / 2.0 + jx) * a, (y / 2.0 + jy) * b, 0.0};
        } else {
            const double uu = c > 1 ? u * a / (c - 1) : 0.0;
            const double vv = rows > 1 ? r * b / (rows - 1) : 0.0;
            if (rows > 1 && c > 1) {
                if (axis == Axis::X) place = Point3{0.0, a / 2 - uu + jx, b / 2 - vv + jy};
                if (axis == Axis::Y) place = Point3{uu - a / 2 + jx, 0.0, b / 2 - vv + jy};
                if (axis == Axis::Z) place = Point3{uu - a / 2 + jx, b / 2 - vv + jy, 0.0};
            } else if (rows > 1) {
                place = axis == Axis::Z ? Point3{0.0, b / 2 - vv, 0.0} : Point3{0.0, 0.0, b / 2 - vv};
            } else if (c > 1) {
                // A single row runs along the longer of the two extents, so a tall shape gets a
                // vertical line where its axes allow one. Single rows and single columns ignore
                // the offsets jx and jy, and a lone item stays at the centre.
                if (a >= b) {
                    place = axis == Axis::X ? Point3{0.0, a / 2 - uu, 0.0} : Point3{uu - a / 2, 0.0, 0.0};
                } else {
                    const double w = u * b / (c - 1);
                    if (axis == Axis::X) place = Point3{0.0, 0.0, w - b / 2};
                    if (axis == Axis::Y) place = Point3{0.0, 0.0, b / 2 - w};
                    if (axis == Axis::Z) place = Point3{0.0, b / 2 - w, 0.0};
                }
            }
        }
        PlaceAt(*items[size_t(i)].node, place, Point3{});
    }
}

// Push out, spreads, cylinder ------------------------------------------------------------

static BoundingBox WorldBoundsOf(DAGNode& node) {
    // Objects are measured at preview quality, other nodes by their world bounds. The result
    // follows the node's current transform, so callers must decide whether to measure before or
    // after they change it.
    BoundingBox box;
    if (node.GetKind() == kKindObject) return static_cast<Object&>(node).BoundsAtQuality(box, DAGNode::kModePreview);
    return node.GetWorldBounds(box);
}

static BoundingBox UnionOfBounds(std::vector<LayoutItem>& items) {
    BoundingBox all;
    for (LayoutItem& item : items) all.Union(WorldBoundsOf(*item.node));
    return all;
}

// Moves items away from the centre of their common bounds by a percentage of their distance: at
// 100, an item 50 away moves another 50. It adds to the present translation, so running it again
// moves the items further.
static void PushOut(const S& settings, std::vector<LayoutItem>& items) {
    // Taken before the loop moves anything; otherwise each moved item would shift the centre for
    // those after it.
    const BoundingBox all = UnionOfBounds(items);
    if (all.IsEmpty()) return;
    const Point3 centre = all.Center();
    for (size_t i = 0; i < items.size(); ++i) {
        const BoundingBox box = WorldBoundsOf(*items[i].node);
        if (box.IsEmpty()) continue;
        Point3 dv = (box.Center() - centre) * (settings.distributeSize * 0.01);
        if (settings.distributeParam1 != 0.0) {
            // Seeds from the item's index, so its variation does not depend on how many other
            // items were skipped or drawn for. The clamp keeps the seed in int32_t range. With a
            // first parameter of 50, a draw of 0.5 lengthens the move by a quarter.
            RandomUnit(int32_t(std::clamp(std::trunc(double(i) + settings.distributeParam2 + 1.0), -2e9, 2e9)));
            const double r = RandomUnit(0);
            dv = dv + dv * (r * settings.distributeParam1 * 0.01);
        }
        NodeTransform& live = items[i].node->GetLocalTransform();
        live.SetTranslate(live.GetTranslate() + dv);
    }
}

// Base rotation in degrees for the chosen face, on a wall or on the ground; the front face takes
// the default. Constrained faces turn exactly like the plain ones and differ only in
// RotationWeights.
static Point3 FaceRotation(int32_t face, bool wall) {
    switch (face) {
        case S::kTop:
        case S::kTopConstrained: return wall ? Point3{90, 0, 0} : Point3{0, 0, 0};
        case S::kBottom:
        case S::kBottomConstrained: return wall ? Point3{-90, 0, 0} : Point3{180, 0, 0};
        case S::kBack:
        case S::kBackConstrained: return wall ? Point3{0, 180, 0} : Point3{90, 0, 0};
        case S::kLeft:
        case S::kLeftConstrained: return wall ? Point3{-90, -90, -90} : Point3{0, 0, -90};
        case S::kRight:
        case S::kRightConstrained: return wall ? Point3{-90, 90, 90} : Point3{0, 0, 90};
        default: return wall ? Point3{0, 0, 0} : Point3{-90, 0, 0};
    }
}

// Decides which axes take part in the random turn of Spread. Constrained faces keep one axis, y
// for top, bottom, left and right and z for front and back, while the others turn about all three.
static Point3 RotationWeights(int32_t face) {
    switch (face) {
        case S::kTopConstrained:
        case S::kBottomConstrained:
        case S::kLeftConstrained:
        case S::kRightConstrained: return Point3{0, 1, 0};
        case S::kFrontConstrained:
        case S::kBackConstrained: return Point3{0, 0, 1};
        default: return Point3{1, 1, 1};
    }
}

static int32_t SeedOf(double value) { return int32_t(std::clamp(std::trunc(value), -2e9, 2e9)); }

// Turns each item, then pushes it away from the common centre within the plane of the ground or
// wall, and finally moves it to touch that plane. The centre is measured once, before any item is
// turned or moved.
static void Spread(const S& settings, std::vector<LayoutItem>& items, bool wall) {
    const BoundingBox all = UnionOfBounds(items);
    const Point3 centre = all.IsEmpty() ? Point3{} : all.Center();
    const double p1 = settings.distributeParam1, p2 = settings.distributeParam2;
    for (size_t i = 0; i < items.size(); ++i) {
        NodeTransform& live = items[i].node->GetLocalTransform();
        Point3 rotation = FaceRotation(settings.distributeMenu2, wall);
        if (p2 != 0.0) {
            RandomUnit(SeedOf(double(i) + p2 + 1.0));
            const double r1 = RandomUnit(0), r2 = RandomUnit(0), r3 = RandomUnit(0);
            const Point3 w = RotationWeights(settings.distributeMenu2);
            // The first draw drives z and the last drives x, so reordering the draws would change
            // existing layouts. With p2 = 40, a draw of 0.75 adds 10 degrees on an axis whose
            // weight is 1.
            rotation = rotation + Point3{(r3 - 0.5) * w.x * p2, (r2 - 0.5) * w.y * p2, (r1 - 0.5) * w.z * p2};
        }
        live.SetRotate(rotation);
        // Must come after SetRotate: the contact with the ground or wall depends on the box of the
        // turned item.
        const BoundingBox box = WorldBoundsOf(*items[i].node);
        if (box.IsEmpty()) continue;
        Point3 dv = box.Center() - centre;
        // Removes the direction at right angles to the plane, so distance and push count only
        // within it.
        if (wall)
            dv.z = 0.0;
        else
            dv.y = 0.0;
        const double length = std::sqrt(Dot(dv, dv));
        const Point3 unit = length > 0.0 ? dv * (1.0 / length) : dv;
        Point3 offset = unit * (settings.distributeSize * 0.01 * length);
        if (p1 != 0.0) {
            // Seeding again for the position keeps it independent of whether the rotation above
            // made any draws.
            RandomUnit(SeedOf(double(i) + p1 + 1.0));
            const double r1 = RandomUnit(0), r2 = RandomUnit(0);
            offset.x += (r2 - 0.5) * p1;
            if (wall)
                offset.y += (r1 - 0.5) * p1;
            else
                offset.z += (r1 - 0.5) * p1;
        }
        const Point3 t = live.GetTranslate();
        // Subtracting the near edge of the box brings it to 0: an item whose lowest point is at
        // -30 is raised by 30 on the ground. On a wall the same is done along z.
        if (wall)
            live.SetTranslate(Point3{t.x + offset.x, t.y + offset.y, t.z - box.minZ});
        else
            live.SetTranslate(Point3{t.x + offset.x, t.y - box.minY, t.z + offset.z});
    }
}

// Blends between two lengths by the cube of the bend, so small bends stay near 850 or 1100 and
// stronger ones move towards 300. At size 50 the bend is 0.578 and its cube about 0.193, giving
// roughly 744 for the y axis.
static double BendLength(const S& settings, double bendScale) {
    const double a = std::fabs(bendScale * bendScale * bendScale);
    return settings.distributeMenu1 == S::kYAxis ? (1.0 - a) * 850.0 + a * 300.0 : (1.0 - a) * 1100.0 + a * 300.0;
}

// Treats length / bendScale as the circumference and divides it by two pi: at size 50 on the y
// axis, 744 / 0.578 is about 1287 and the radius about 205. No bend means no finite radius, which
// is reported as 0. Cylinder uses this same value, so both must keep the same bend scale.
double CylinderRadius(const S& settings) {
    const double bendScale = settings.distributeSize * 0.011559999999999999;
    if (bendScale == 0.0 || !std::isfinite(bendScale)) return 0.0;
    return (BendLength(settings, bendScale) / bendScale) * 0.5 * 0.3183098;
}

// Rolls the items around a cylinder whose axis lies one radius behind them. Distance from the
// common centre becomes arc length: on the y axis at size 50, an item 100 to the side turns by
// about 28 degrees.
static double Cylinder(const S& settings, std::vector<LayoutItem>& items) {
    if (settings.distributeSize == 0.0 || !std::isfinite(settings.distributeSize)) return 0.0;
    const BoundingBox all = UnionOfBounds(items);
    const double cx = all.IsEmpty() ? 0.0 : (all.minX + all.maxX) / 2.0;
    const double cy = all.IsEmpty() ? 0.0 : (all.minY + all.maxY) / 2.0;
    const double bendScale = settings.distributeSize * 0.011559999999999999;
    const double length = BendLength(settings, bendScale);
    const double radius = CylinderRadius(settings);
    const bool yAxis = settings.distributeMenu1 == S::kYAxis;
    for (LayoutItem& item : items) {
        NodeTransform& live = item.node->GetLocalTransform();
        const Point3 pivot = live.GetOrigin() + live.GetTranslate();
        Matrix4 first, rotation, last, product, bend;
        if (yAxis) {
            const double angle = (pivot.x - cx) * bendScale * 360.0 / length;
            // Brings the pivot to the middle and one radius in front of the axis, so the rotation
            // swings it around the cylinder. The last translation then moves everything back to
            // the common centre and depth.
            first.SetTranslation(-pivot.x, 0.0, radius);
            rotation.SetEulerRotation(0.0, angle, 0.0, "xyz");
            last.SetTranslation(cx, 0.0, -radius);
        } else {
            const double angle = (pivot.y - cy) * bendScale * -360.0 / length;
            first.SetTranslation(0.0, -pivot.y, radius);
            rotation.SetEulerRotation(angle, 0.0, 0.0, "xyz");
            last.SetTranslation(0.0, cy, -radius);
        }
        MultiplyMatrix4(product, first, rotation);
        MultiplyMatrix4(bend, product, last);
        Matrix4 result;
        // The bend is combined with the item's present matrix rather than replacing it, and the
        // factor order matters: shift to the axis, turn, shift back. Since it builds on the
        // existing transform, a second run bends the items again.
        MultiplyMatrix4(result, live.GetMatrix(), bend);
        live.SetMatrix(result);
    }
    return radius;
}

// Returns the cylinder radius for the cylinder type and 0 for the others. A type that no case
// lists leaves the nodes untouched.
double Distribute(const S& settings, int32_t versionMajor, std::vector<LayoutItem>& items) {
    if (items.empty()) return 0.0;
    const int32_t type = settings.distributeType;
    const bool legacy = versionMajor < 4;
    if (IsLineShape(type)) {
        if (legacy)
            LinesLegacy(settings, items);
        else
            LinesCurrent(settings, items);
        return 0.0;
    }
    switch (type) {
        case S::kCircleX:
        case S::kCircleY:
        case S::kCircleZ:
        case S::kSquareX:
        case S::kSquareY:
        case S::kSquareZ: Rings(settings, items, legacy); return 0.0;
        default: break;
    }
    // Below version 4 the types that follow do nothing, so this test has to stay between the two
    // switches.
    if (legacy) return 0.0;
    switch (type) {
        case S::kFilledCircleX:
        case S::kFilledCircleY:
        case S::kFilledCircleZ:
        case S::kFilledSquareX:
        case S::kFilledSquareY:
        case S::kFilledSquareZ: Filled(settings, items); return 0.0;
        case S::kPushOut: PushOut(settings, items); return 0.0;
        case S::kSpreadOnGround: Spread(settings, items, false); return 0.0;
        case S::kSpreadOnWall: Spread(settings, items, true); return 0.0;
        case S::kCylinder: return Cylinder(settings, items);
        default: return 0.0;
    }
}

}  // namespace anim::detail
