/*
 * Reads and writes 2D curves as lines of keyed text, and edits, measures and compares their
 * points. On reading, each key runs a handler from one command table shared by all curves: a "p"
 * line appends a point, the per-point keys then change that last point, and "end" closes the block
 * and computes the length. Writing emits the same keys in an order the handlers can take back. The
 * editing methods change coordinates directly and leave the stored length alone, so a caller that
 * changes the shape calls `UpdateLength` afterwards. Lookups between arc length and Bezier
 * parameter interpolate in the table that `LengthTable` supplies.
 */
#include "geometry2d/Curve2.h"

#include "geometry2d/internal/RemoveSpan.h"
#include "geometry2d/internal/ChildBlocks.h"

#include "foundation/CommandIO.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"

#include <cmath>
#include <cstring>

using geometry2d::detail::kShortTokenSize;
using scenetext::ReadFiniteDouble;
using scenetext::ReadSwitchInt;
using scenetext::ReadToken;

// Built on first use, so a curve constructed during static initialisation of another file still
// finds a constructed table.
static NameTable& Curve2Commands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

// ---- Reading -------------------------------------------------------------------------

static Curve2& AsCurve(CommandEnabler& object) {
    // The cast is unchecked; it holds because these handlers are registered by `Curve2` alone.
    return static_cast<Curve2&>(object);
}

// Names match exactly, including case, and an unknown one fails with the curve's type unchanged.
static int HandleType(CommandIO& stream, CommandEnabler& object) {
    char token[kShortTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk)
        return kCommandFailed;
    Curve2& curve = AsCurve(object);
    if (std::strcmp(token, "Bezier") == 0)
        curve.type = Curve2::Bezier;
    else if (std::strcmp(token, "Linear") == 0)
        curve.type = Curve2::Linear;
    else if (std::strcmp(token, "Empty") == 0)
        curve.type = Curve2::Empty;
    else
        return kCommandFailed;
    return kCommandOk;
}

static int HandlePoint(CommandIO& stream, CommandEnabler& object) {
    double x = 0.0;
    double y = 0.0;
    // Both coordinates are read before anything is appended, so a bad y leaves no half-read point
    // behind.
    if (ReadFiniteDouble(stream, x) != kCommandOk || ReadFiniteDouble(stream, y) != kCommandOk)
        return kCommandFailed;
    AsCurve(object).AppendPoint(x, y);
    return kCommandOk;
}

// The per-point keys act on the last "p" of the block; one that comes before any "p" has
// no point to act on and fails (after its value was taken from the stream).
static CurvePoint* LastReadPoint(CommandEnabler& object) {
    return AsCurve(object).LastPoint();
}

namespace {
struct NamedValue {
    const char* name;
    int16_t value;
};
}  // namespace

// These tables are passed to `HandlePointName` as reference template arguments, which need objects
// of static storage duration; they cannot become locals of a function.
constexpr NamedValue kPointTypeNames[] = {{"ANCHOR", CurvePoint::ANCHOR},
                                          {"HANDLE_FIXED", CurvePoint::HANDLE_FIXED},
                                          {"HANDLE_BROKEN", CurvePoint::HANDLE_BROKEN}};
constexpr NamedValue kCornerTypeNames[] = {{"NONE", CurvePoint::NONE},
                                           {"BEVEL", CurvePoint::BEVEL},
                                           {"ROUND", CurvePoint::ROUND},
                                           {"ROUND2", CurvePoint::ROUND2}};

// A per-point key naming one of Names; an unknown name fails.
template <int16_t CurvePoint::*Field, const auto& Names>
static int HandlePointName(CommandIO& stream, CommandEnabler& object) {
    char token[kShortTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk)
        return kCommandFailed;
    // The name is looked up before the point, and the field is written only when both exist, so a
    // failing key changes no point.
    const NamedValue* found = nullptr;
    for (const NamedValue& named : Names) {
        if (std::strcmp(token, named.name) == 0) {
            found = &named;
            break;
        }
    }
    if (found == nullptr)
        return kCommandFailed;
    CurvePoint* point = LastReadPoint(object);
    if (point == nullptr)
        return kCommandFailed;
    point->*Field = found->value;
    return kCommandOk;
}

// One instance is made per double field. The value has to be finite, but no range is enforced
// here, so a negative radius is stored as read.
template <double CurvePoint::*Field>
static int HandlePointDouble(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (ReadFiniteDouble(stream, value) != kCommandOk)
        return kCommandFailed;
    CurvePoint* point = LastReadPoint(object);
    if (point == nullptr)
        return kCommandFailed;
    point->*Field = value;
    return kCommandOk;
}

// A zero switch leaves the flag as it was: the flags only accumulate while reading.
static int HandleFlag(CommandIO& stream, CommandEnabler& object, uint16_t bit) {
    int value = 0;
    if (ReadSwitchInt(stream, value) != kCommandOk)
        return kCommandFailed;
    if (value != 0)
        AsCurve(object).flags |= bit;
    return kCommandOk;
}

static int HandleAttachedHead(CommandIO& stream, CommandEnabler& object) {
    return HandleFlag(stream, object, Curve2::kAttachedHead);
}

static int HandleAttachedTail(CommandIO& stream, CommandEnabler& object) {
    return HandleFlag(stream, object, Curve2::kAttachedTail);
}

static int HandleClosed(CommandIO& stream, CommandEnabler& object) {
    return HandleFlag(stream, object, Curve2::kClosed);
}

// Closes the block only if the token equals the class name, as in "end Curve2". On a mismatch the
// object stays on the stream's stack and the length is not computed.
static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    char token[kShortTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk)
        return kCommandFailed;
    Curve2& curve = AsCurve(object);
    if (std::strcmp(token, curve.ClassName()) != 0)
        return kCommandFailed;
    // The length depends on the type and all points, which may arrive in any order before this
    // line, so it is computed once here and not per point.
    curve.UpdateLength();
    stream.PopObject();
    return kCommandOk;
}

// ---- Construction --------------------------------------------------------------------

void Curve2::RegisterCommands() {
    // The flag is static, so the first default-constructed curve fills the table for all later
    // ones. The copy constructor needs no such check, since its source must already exist.
    commandsRegistered = true;
    RegisterCommand("type", HandleType);
    RegisterCommand("p", HandlePoint);
    RegisterCommand("pType", HandlePointName<&CurvePoint::pType, kPointTypeNames>);
    RegisterCommand("pCornerType", HandlePointName<&CurvePoint::pCornerType, kCornerTypeNames>);
    RegisterCommand("pCornerRadius", HandlePointDouble<&CurvePoint::pCornerRadius>);
    RegisterCommand("pPointTightness", HandlePointDouble<&CurvePoint::pPointTightness>);
    RegisterCommand("attachedHead", HandleAttachedHead);
    RegisterCommand("attachedTail", HandleAttachedTail);
    RegisterCommand("closed", HandleClosed);
    RegisterCommand("end", HandleEnd);
}

// A `unique_ptr` cannot be copied, so the table is cloned and each curve owns its own. A curve
// without a table yields null, and the copy samples its own on demand.
static std::unique_ptr<GrowArray<double>> CopyTable(const std::unique_ptr<GrowArray<double>>& table) {
    return table != nullptr ? std::make_unique<GrowArray<double>>(*table) : nullptr;
}

Curve2::Curve2(const Curve2& other)
    : CommandEnabler(other), flags(other.flags), type(other.type), points(other.points), length(other.length),
      arcLengths(CopyTable(other.arcLengths)) {}

// Assigns the curve's own fields only; the `CommandEnabler` base keeps its state, whereas the copy
// constructor copies the base too.
Curve2& Curve2::operator=(const Curve2& other) {
    if (this == &other)
        return *this;
    flags = other.flags;
    type = other.type;
    length = other.length;
    points.Assign(other.points);
    // The table travels with the length it belongs to, so a copied Bezier curve answers
    // arc-length lookups without waiting for the next `UpdateLength`.
    arcLengths = CopyTable(other.arcLengths);
    return *this;
}

NameTable* Curve2::CommandTable() const {
    return &Curve2Commands();
}

// ---- Writing -------------------------------------------------------------------------

int Curve2::WriteBody(CommandIO& stream) {
    // The type is resolved before any output, so an unknown type fails with nothing written. `%g`
    // keeps six significant digits, so 1234.5678 is stored as 1234.57 and a reread curve may
    // differ slightly. The length is not written, because the "end" handler recomputes it.
    const char* typeName = nullptr;
    switch (type) {
    case Linear: typeName = "Linear"; break;
    case Bezier: typeName = "Bezier"; break;
    case Empty: typeName = "Empty"; break;
    default: return kCommandFailed;
    }
    stream.PrintLine("type %s\n", typeName);
    if (type == Empty)
        return kCommandOk;

    // Indexed directly by the corner type, so the order must follow the enum values; the range
    // test below keeps the index inside the array.
    static const char* const kCornerNames[] = {"NONE", "BEVEL", "ROUND", "ROUND2"};
    for (const CurvePoint& point : points) {
        // "p" has to come before the point's other keys, since the reader applies those to the
        // last point appended.
        stream.PrintLine("p %g %g\n", point.x, point.y);
        switch (point.pType) {
        case CurvePoint::ANCHOR:
            stream.PrintLine("pType ANCHOR\n");
            // Corner keys are written for anchors only, so corner values held by a handle do not
            // survive a write and reread. NONE omits the radius as well.
            if (point.pCornerType == CurvePoint::NONE) {
                stream.PrintLine("pCornerType NONE\n");
            } else if (point.pCornerType > CurvePoint::NONE && point.pCornerType <= CurvePoint::ROUND2) {
                stream.PrintLine("pCornerType %s\n", kCornerNames[point.pCornerType]);
                stream.PrintLine("pCornerRadius %g\n", point.pCornerRadius);
            }
            break;
        case CurvePoint::HANDLE_FIXED: stream.PrintLine("pType HANDLE_FIXED\n"); break;
        case CurvePoint::HANDLE_BROKEN: stream.PrintLine("pType HANDLE_BROKEN\n"); break;
        default: break;
        }
        stream.PrintLine("pPointTightness %g\n", point.pPointTightness);
    }
    // The reader ignores zeros, so these lines restore the flags correctly only into a curve whose
    // flags start at 0.
    stream.PrintLine("attachedHead %d\n", IsAttachedHead() ? 1 : 0);
    stream.PrintLine("attachedTail %d\n", IsAttachedTail() ? 1 : 0);
    stream.PrintLine("closed %d\n", IsClosed() ? 1 : 0);
    return kCommandOk;
}

// ---- Points --------------------------------------------------------------------------

void Curve2::Reset() {
    flags = 0;
    type = Empty;
    points.Clear();
}

void Curve2::SetPointXY(const Point2& p, int32_t i) {
    // Only the coordinates change; the point keeps its type, corner values and selection.
    CurvePoint& point = points[i];
    point.x = p.x;
    point.y = p.y;
}

void Curve2::AppendPoint(double x, double y) {
    CurvePoint point;
    point.x = x;
    point.y = y;
    points.Append(point);
}

const CurvePoint* Curve2::FirstAnchor() const {
    const int32_t n = points.Count();
    if (n == 0)
        return nullptr;
    // Outside Bezier curves the point type is not consulted: point 0 counts as the anchor even if
    // marked as a handle.
    if (type != Bezier)
        return &points[0];
    if (points[0].IsAnchor())
        return &points[0];
    if (n >= 2 && points[1].IsAnchor())
        return &points[1];
    return nullptr;
}

CurvePoint* Curve2::FirstAnchor() {
    return const_cast<CurvePoint*>(static_cast<const Curve2*>(this)->FirstAnchor());
}

const CurvePoint* Curve2::LastAnchor() const {
    const int32_t n = points.Count();
    if (n == 0)
        return nullptr;
    if (type != Bezier)
        return &points[n - 1];
    if (points[n - 1].IsAnchor())
        return &points[n - 1];
    // The count test keeps the index from reaching -1 on a one-point curve.
    if (n >= 2 && points[n - 2].IsAnchor())
        return &points[n - 2];
    return nullptr;
}

CurvePoint* Curve2::LastAnchor() {
    return const_cast<CurvePoint*>(static_cast<const Curve2*>(this)->LastAnchor());
}

const CurvePoint* Curve2::LastPoint() const {
    return points.Count() > 0 ? &points.Last() : nullptr;
}

CurvePoint* Curve2::LastPoint() {
    return points.Count() > 0 ? &points.Last() : nullptr;
}

bool Curve2::IsDegenerate() const {
    // A Bezier curve of 3 points is degenerate, while a Linear one of 3 is not.
    return points.Count() < MinimumPointCount();
}

bool Curve2::IsPointSelected(int32_t i) const {
    if (i < 0 || i >= points.Count())
        return false;
    return points[i].selected != 0;
}

void Curve2::SetPointSelected(int32_t i, bool value) {
    if (i < 0 || i >= points.Count())
        return;
    points[i].selected = value ? 1 : 0;
}

void Curve2::ClearPointSelection() {
    for (CurvePoint& point : points)
        point.selected = 0;
}

// ---- Geometry ------------------------------------------------------------------------

void Curve2::Translate(double dx, double dy) {
    for (CurvePoint& point : points) {
        point.x += dx;
        point.y += dy;
    }
}

// Changes the arc length, unlike `Translate`, so `length` and any length table are out of date
// until `UpdateLength` runs.
void Curve2::Scale(double sx, double sy) {
    for (CurvePoint& point : points) {
        point.x *= sx;
        point.y *= sy;
    }
}

void Curve2::ScaleAbout(double sx, double sy, const Point2& centre) {
    for (CurvePoint& point : points) {
        // The centre stays fixed: with centre 1 and factor 2, an x of 3 becomes (3 - 1) * 2 + 1 =
        // 5.
        point.x = (point.x - centre.x) * sx + centre.x;
        point.y = (point.y - centre.y) * sy + centre.y;
    }
}

void Curve2::ApplyMatrix(const Matrix4& m) {
    for (CurvePoint& point : points) {
        double x = 0.0;
        double y = 0.0;
        TransformPoint2(x, y, m, point.x, point.y);
        point.x = x;
        point.y = y;
    }
}

void Curve2::Reverse() {
    points.Reverse();
    const bool head = IsAttachedHead();
    const bool tail = IsAttachedTail();
    // With both flags or neither set, reversal changes nothing. Otherwise both bits are cleared
    // and the opposite one set, keeping the rest: closed plus attachedHead (4 + 1 = 5) becomes
    // closed plus attachedTail (4 + 2 = 6).
    if (head != tail) {
        flags &= uint16_t(~(kAttachedHead | kAttachedTail));
        flags |= head ? kAttachedTail : kAttachedHead;
    }
}

// ---- Queries -------------------------------------------------------------------------

static Point2 UnitOrZero(double dx, double dy) {
    const double len = std::sqrt(dx * dx + dy * dy);
    // Coincident points have no direction; the test avoids dividing by zero and (0, 0) is
    // returned.
    if (len > 0.0)
        return {dx / len, dy / len};
    return {dx, dy};
}

void Curve2::StartPointAndDirection(Point2& outPoint, Point2& outDirection) const {
    const int32_t n = points.Count();
    assert(n > 0 && "the start of a curve without points");
    if ((type != Linear && type != Bezier) || n == 0) {
        outPoint = {};
        outDirection = {};
        return;
    }
    outPoint = points[0].XY();
    // Points against the travel: for (0, 0) followed by (3, 4) the result is (-0.6, -0.8). A
    // handle lying on its anchor gives (0, 0), as the next point along is not tried.
    outDirection = n >= 2 ? UnitOrZero(points[0].x - points[1].x, points[0].y - points[1].y) : Point2{};
}

void Curve2::EndPointAndDirection(Point2& outPoint, Point2& outDirection) const {
    const int32_t n = points.Count();
    assert(n > 0 && "the end of a curve without points");
    if ((type != Linear && type != Bezier) || n == 0) {
        outPoint = {};
        outDirection = {};
        return;
    }
    outPoint = points[n - 1].XY();
    // Points along the travel: a curve ending (0, 0), (3, 4) gives (0.6, 0.8).
    outDirection =
        n >= 2 ? UnitOrZero(points[n - 1].x - points[n - 2].x, points[n - 1].y - points[n - 2].y) : Point2{};
}

// Interpolates linearly between neighbouring entries. With the table {1, 3, 6, 10} and t = 0.6,
// scaled is 2.4, index 2 and f = (0.6 - 0.5) / 0.25 = 0.4, giving 0.4 * 6 + 0.6 * 3 = 4.2.
double Curve2::LengthAtParameter(double t) const {
    const GrowArray<double>& table = LengthTable();
    const int32_t n = table.Count();
    if (n == 0)
        return 0.0;
    const double scaled = double(n) * t;
    // Compared before the conversion: a parameter out of range (or not a number) must not
    // reach an int cast.
    if (!(scaled >= 0.0))
        return 0.0;
    // t = 1 would give index n, one past the last entry, so it is answered here.
    if (scaled >= double(n))
        return table[n - 1];
    const int32_t index = int32_t(scaled);
    const double w = 1.0 / double(n);
    const double f = (t - double(index) * w) / w;
    // The table has no entry for parameter 0, so the first step starts from length 0.
    const double previous = index > 0 ? table[index - 1] : 0.0;
    return f * table[index] + (1.0 - f) * previous;
}

// Inverse of `LengthAtParameter`, by a scan for the first entry not below s. In the table {1, 3,
// 6, 10}, s = 4.2 stops at entry 6 with f = (4.2 - 3) / 3 = 0.4, giving 0.75 * 0.4 + 0.5 * 0.6 =
// 0.6.
double Curve2::ParameterAtLength(double s) const {
    const GrowArray<double>& table = LengthTable();
    const int32_t n = table.Count();
    double previous = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double entry = table[i];
        if (s <= entry) {
            // Avoids a division by zero. It can hold only at i = 0 with a first entry of 0,
            // because an s at or below a later repeated entry would have stopped the scan earlier.
            if (entry == previous)
                return double(i) / double(n);
            const double f = (s - previous) / (entry - previous);
            return (double(i + 1) / double(n)) * f + (double(i) / double(n)) * (1.0 - f);
        }
        previous = entry;
    }
    // Also the answer when the table is empty, as it is for curves that are not Bezier.
    return 1.0;
}

bool Curve2::Equals(const Curve2& other) const {
    // The counts must match before the loop, which indexes both arrays together. Length and table
    // are left out, being derived from the points.
    if (flags != other.flags || type != other.type || points.Count() != other.points.Count())
        return false;
    for (int32_t i = 0; i < points.Count(); ++i) {
        if (!points[i].Equals(other.points[i]))
            return false;
    }
    return true;
}

// ---- Editing helpers -----------------------------------------------------------------

static double PointDistance(const CurvePoint& a, const CurvePoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

void Curve2::CollapseShortHandles(double minLength) {
    if (type != Bezier)
        return;
    const int32_t n = points.Count();
    // Selecting either point of the pair is enough. The anchor stays put: if point 0 is the
    // anchor, point 1 moves onto it, otherwise point 0 moves onto point 1.
    if (n >= 2 && (points[0].selected || points[1].selected) && PointDistance(points[0], points[1]) < minLength) {
        if (points[0].IsAnchor())
            SetPointXY(points[0].XY(), 1);
        else
            SetPointXY(points[1].XY(), 0);
    }
    // Takes point 3 as the anchor without checking its type, following the anchor, handle, handle,
    // anchor layout.
    if (n >= 4 && (points[2].selected || points[3].selected) && PointDistance(points[2], points[3]) < minLength)
        SetPointXY(points[3].XY(), 2);
}

static bool Within(const CurvePoint& point, const Point2& p, double tolerance) {
    return std::hypot(point.x - p.x, point.y - p.y) <= tolerance;
}

// Meant to be called curve by curve along an outline with the same `walked`. The first vertex
// within tolerance wins, not the nearest.
bool Curve2::SnapToVertex(Point2& p, double tolerance, double& walked) const {
    const int32_t n = points.Count();
    if (type == Bezier) {
        if (n == 0)
            return false;
        // A `walked` of 0 marks the start of the outline. On later curves point 0 is skipped,
        // since it is expected to coincide with the previous curve's last point, already tested.
        if (walked == 0.0 && Within(points[0], p, tolerance)) {
            p = points[0].XY();
            return true;
        }
        // Added before the end test, so a miss also carries the whole curve into the running
        // length. It uses the stored `length`, which must be current.
        walked += length;
        if (Within(points[n - 1], p, tolerance)) {
            p = points[n - 1].XY();
            return true;
        }
        return false;
    }
    if (type != Linear)
        return false;
    // Starting at 1 skips only the test of point 0, not its segment. With points (0, 0), (3, 0),
    // (3, 4) and `walked` at 10, a hit on the last vertex gives 10 + 3 + 4 = 17.
    for (int32_t i = walked == 0.0 ? 0 : 1; i < n; ++i) {
        if (Within(points[i], p, tolerance)) {
            if (i > 0)
                walked += PointDistance(points[i - 1], points[i]);
            p = points[i].XY();
            return true;
        }
        if (i > 0)
            walked += PointDistance(points[i - 1], points[i]);
    }
    return false;
}

// ---- Lists ---------------------------------------------------------------------------

void RemoveCurvesAt(Curve2Array& list, int32_t start, int32_t n, bool shrink) {
    // Curves behind the span change position, so indexes and pointers held to them no longer name
    // the same curve.
    geometry2d::detail::RemoveSpan(list, start, n, shrink);
}
