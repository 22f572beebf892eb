/*
 * Keeps an outline as a chain of curves that can be read from and written to a command stream,
 * searched, measured by length and edited. Handlers registered by the first default-constructed
 * object fill the fields and the curves list, and the end command prunes that list. Measuring
 * queries may use modifiedCurves or mirroredCurves instead, chosen by WorkingCurves, while edits
 * here act on curves. The attachment flags and the closed bit are stored results:
 * UpdateAttachments derives them from the curve ends, so they can go stale after an end moves
 * until it runs again.
 */
#include "geometry2d/CompositeCurve2.h"

#include "geometry2d/internal/RemoveSpan.h"
#include "geometry2d/internal/ChildBlocks.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <cmath>
#include <cstring>

using geometry2d::detail::BeginChildBlock;
using geometry2d::detail::kShortTokenSize;
using scenetext::ReadSwitchByte;
using scenetext::ReadFiniteDouble;
using scenetext::ReadSwitchInt;
using scenetext::ReadToken;

// Curve ends closer than this in x and in y are joined.
static constexpr double kAttachTolerance = 1e-4;
// Points closer than this in x and in y (strictly) are the same position for the searches.
static constexpr double kSamePointTolerance = 1e-6;


// One table serves the whole class, since CommandTable returns its address for each object. It is
// built on first use, so it is ready even for an outline constructed during static initialisation.
static NameTable& CompositeCurve2Commands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

// ---- Reading -------------------------------------------------------------------------

static CompositeCurve2& AsOutline(CommandEnabler& object) {
    // The cast is unchecked, so the handlers below must only be given an object that really is a
    // CompositeCurve2.
    return static_cast<CompositeCurve2&>(object);
}

static int HandleBegin(CommandIO& stream, CommandEnabler& object) {
    return BeginChildBlock(stream, AsOutline(object).curves);
}

static int HandleClosed(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (ReadSwitchInt(stream, value) != kCommandOk)
        return kCommandFailed;
    // Only bit 0 is set and the other bits survive. A value of 0 leaves the field alone, so it
    // does not undo an earlier nonzero value in the same block.
    if (value != 0)
        AsOutline(object).closed |= 1;
    return kCommandOk;
}

static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    char token[kShortTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk)
        return kCommandFailed;
    CompositeCurve2& outline = AsOutline(object);
    // The word after end must be this object's class name. A mismatch fails before the curves are
    // pruned and before the object is popped, so a wrongly nested block is not accepted as
    // finished.
    if (std::strcmp(token, outline.ClassName()) != 0)
        return kCommandFailed;
    // A curve block without points (or an Empty one) would leave the chain with a curve
    // whose ends every later operation reads.
    outline.RemoveEmptyCurves();
    stream.PopObject();
    return kCommandOk;
}

static int HandleShapeType(CommandIO& stream, CommandEnabler& object) {
    char token[kShortTokenSize];
    if (ReadToken(stream, token, sizeof token) != kCommandOk)
        return kCommandFailed;
    // An unknown name is not an error: it reads as CUSTOM, and the curves in the block still
    // describe the outline.
    AsOutline(object).shapeType = CompositeCurve2::ShapeTypeFromName(token);
    return kCommandOk;
}

static int ReadInto(CommandIO& stream, double& field) {
    return ReadFiniteDouble(stream, field);
}

static int HandleShapeX(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).shapeX); }
static int HandleShapeY(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).shapeY); }
static int HandleShapeWidth(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).shapeWidth); }
static int HandleShapeHeight(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).shapeHeight); }
static int HandleRotAngle(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).rotAngle); }
// The four slots p1 to p4 are shared by the parametric shapes, and what each one holds depends on
// shapeType. Several command names therefore lead to the same handler.
static int HandleP1(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).p1); }
static int HandleP2(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).p2); }
static int HandleP3(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).p3); }
static int HandleP4(CommandIO& s, CommandEnabler& o) { return ReadInto(s, AsOutline(o).p4); }

static int HandlePointModification(CommandIO& s, CommandEnabler& o) {
    return ReadSwitchByte(s, AsOutline(o).pointModification);
}
static int HandleMirror(CommandIO& s, CommandEnabler& o) { return ReadSwitchByte(s, AsOutline(o).mirror); }

// ---- Construction --------------------------------------------------------------------

CompositeCurve2::CompositeCurve2() {
    // Registration runs once, at the first default construction. The copy constructor can leave it
    // out because a copy needs an existing outline, and the first of those came through here.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCommand("begin", HandleBegin);
    RegisterCommand("closed", HandleClosed);
    RegisterCommand("end", HandleEnd);
    RegisterCommand("shapeType", HandleShapeType);
    RegisterCommand("shapeX", HandleShapeX);
    RegisterCommand("shapeY", HandleShapeY);
    RegisterCommand("shapeWidth", HandleShapeWidth);
    RegisterCommand("shapeHeight", HandleShapeHeight);
    RegisterCommand("pointModification", HandlePointModification);
    RegisterCommand("mirror", HandleMirror);
    RegisterCommand("rotAngle", HandleRotAngle);
    // A parameter command writes its slot whatever shapeType is at that moment, and the last one
    // read wins: starNumSides 5 followed by gearNumSides 8 leaves p1 at 8.
    RegisterCommand("roundRectRoundnessPercent", HandleP1);
    RegisterCommand("polyNumSides", HandleP1);
    RegisterCommand("starNumSides", HandleP1);
    RegisterCommand("starValleyPercent", HandleP2);
    RegisterCommand("starTipRoundness", HandleP3);
    RegisterCommand("starValleyRoundness", HandleP4);
    RegisterCommand("plusHorizThickness", HandleP1);
    RegisterCommand("plusVertThickness", HandleP2);
    RegisterCommand("plusHorizOffsetPercent", HandleP3);
    RegisterCommand("plusVertOffsetPercent", HandleP4);
    RegisterCommand("gearNumSides", HandleP1);
    RegisterCommand("gearOuterThickness", HandleP2);
    RegisterCommand("gearInnerThickness", HandleP3);
    RegisterCommand("gearValleyPercent", HandleP4);
}

// The members are listed by hand here and again in operator=, so a new field has to be added in
// both places or copies will lose it.
CompositeCurve2::CompositeCurve2(const CompositeCurve2& other)
    : CommandEnabler(other), closed(other.closed), shapeType(other.shapeType), shapeX(other.shapeX),
      shapeY(other.shapeY), shapeWidth(other.shapeWidth), shapeHeight(other.shapeHeight), p1(other.p1),
      p2(other.p2), p3(other.p3), p4(other.p4), pointModification(other.pointModification), mirror(other.mirror),
      rotAngle(other.rotAngle), selected(other.selected), curves(other.curves),
      modifiedCurves(other.modifiedCurves), mirroredCurves(other.mirroredCurves) {}

static void RefillCurves(Curve2Array& to, const Curve2Array& from) {
    // The destination is emptied before the source is read, so the two must be different arrays.
    // The self-assignment test in operator= ensures that; without it, assigning an outline to
    // itself would erase its curves.
    to.Resize(0);
    for (const Curve2& curve : from)
        to.Append(curve);
}

CompositeCurve2& CompositeCurve2::operator=(const CompositeCurve2& other) {
    if (this == &other)
        return *this;
    closed = other.closed;
    shapeType = other.shapeType;
    shapeX = other.shapeX;
    shapeY = other.shapeY;
    shapeWidth = other.shapeWidth;
    shapeHeight = other.shapeHeight;
    p1 = other.p1;
    p2 = other.p2;
    p3 = other.p3;
    p4 = other.p4;
    pointModification = other.pointModification;
    mirror = other.mirror;
    rotAngle = other.rotAngle;
    selected = other.selected;
    RefillCurves(curves, other.curves);
    RefillCurves(modifiedCurves, other.modifiedCurves);
    RefillCurves(mirroredCurves, other.mirroredCurves);
    return *this;
}

NameTable* CompositeCurve2::CommandTable() const {
    return &CompositeCurve2Commands();
}

void CompositeCurve2::ClearCurves() {
    // Only curves is emptied. The modified and mirrored lists, the closed field and the shape
    // parameters keep their values, and CUSTOM stops WriteBody from writing those parameters.
    for (Curve2& curve : curves)
        curve.Reset();
    curves.Clear();
    shapeType = CUSTOM;
}

// ---- Writing -------------------------------------------------------------------------

int CompositeCurve2::WriteBody(CommandIO& stream) {
    // Each line must use a command name registered in the constructor, or it could not be read
    // back. The %g format keeps six significant digits, so 1234.5678 is written as 1234.57 and a
    // value may change slightly on its first round trip.
    stream.PrintLine("closed %d\n", closed);
    stream.PrintLine("shapeType \"%s\"\n", ShapeTypeName(shapeType));
    // The placement and size fields describe a parametric shape; a CUSTOM outline is described by
    // its curves alone.
    if (shapeType != CUSTOM) {
        stream.PrintLine("shapeX %g\n", shapeX);
        stream.PrintLine("shapeY %g\n", shapeY);
        stream.PrintLine("shapeWidth %g\n", shapeWidth);
        stream.PrintLine("shapeHeight %g\n", shapeHeight);
        // The names chosen here must lead back to the same slots in the constructor's
        // registrations. For a star, starValleyPercent writes p2 and HandleP2 reads it; swapping
        // one side only would exchange parameters on reload.
        switch (shapeType) {
        case ROUND_RECT: stream.PrintLine("roundRectRoundnessPercent %g\n", p1); break;
        case POLY: stream.PrintLine("polyNumSides %g\n", p1); break;
        case STAR:
            stream.PrintLine("starNumSides %g\n", p1);
            stream.PrintLine("starValleyPercent %g\n", p2);
            stream.PrintLine("starTipRoundness %g\n", p3);
            stream.PrintLine("starValleyRoundness %g\n", p4);
            break;
        case PLUS:
            stream.PrintLine("plusHorizThickness %g\n", p1);
            stream.PrintLine("plusVertThickness %g\n", p2);
            stream.PrintLine("plusHorizOffsetPercent %g\n", p3);
            stream.PrintLine("plusVertOffsetPercent %g\n", p4);
            break;
        case GEAR:
            stream.PrintLine("gearNumSides %g\n", p1);
            stream.PrintLine("gearOuterThickness %g\n", p2);
            stream.PrintLine("gearInnerThickness %g\n", p3);
            stream.PrintLine("gearValleyPercent %g\n", p4);
            break;
        default: break;
        }
    }
    // Both bytes are flags in which any nonzero value means on, so they are reduced to 1 or 0 for
    // the file.
    stream.PrintLine("pointModification %d\n", pointModification != 0 ? 1 : 0);
    stream.PrintLine("mirror %d\n", mirror != 0 ? 1 : 0);
    stream.PrintLine("rotAngle %g\n", rotAngle);
    for (Curve2& curve : curves) {
        // A curve without points is dropped when its outline is read back (its ends cannot
        // be read); one left by a read cut short is not written either.
        if (curve.PointCount() == 0)
            continue;
        const int result = curve.WriteBlock(stream);
        // The first curve that fails ends the writing at once; the lines printed before it stay in
        // the stream.
        if (result != kCommandOk)
            return result;
    }
    return kCommandOk;
}

// ---- Queries -------------------------------------------------------------------------

const Curve2Array& CompositeCurve2::WorkingCurvesNoMirror() const {
    // The flag alone decides: with pointModification on, modifiedCurves is returned even when it
    // is empty, so it has to be filled before the outline is measured or drawn from.
    return pointModification != 0 ? modifiedCurves : curves;
}

Curve2Array& CompositeCurve2::WorkingCurvesNoMirror() {
    return pointModification != 0 ? modifiedCurves : curves;
}

const Curve2Array& CompositeCurve2::WorkingCurves(bool useMirror) const {
    // The mirrored list is used only when the caller wants it, the flag is on and the list holds
    // curves. If it has not been filled, the query falls back to the unmirrored outline instead of
    // seeing none.
    if (useMirror && mirror != 0 && mirroredCurves.Count() > 0)
        return mirroredCurves;
    return WorkingCurvesNoMirror();
}

Curve2Array& CompositeCurve2::WorkingCurves(bool useMirror) {
    // This must choose by the same rule as the const overload; otherwise an edit could reach a
    // different list from the one that was measured.
    if (useMirror && mirror != 0 && mirroredCurves.Count() > 0)
        return mirroredCurves;
    return WorkingCurvesNoMirror();
}

CurvePoint* CompositeCurve2::FirstAnchor() {
    // The result points into the first curve of curves, whatever the mirror and modification flags
    // say, and is null for an outline without curves.
    return curves.Count() > 0 ? curves[0].FirstAnchor() : nullptr;
}

CurvePoint* CompositeCurve2::LastAnchor() {
    return curves.Count() > 0 ? curves.Last().LastAnchor() : nullptr;
}

CurvePoint* CompositeCurve2::LastPoint() {
    return curves.Count() > 0 ? curves.Last().LastPoint() : nullptr;
}

bool CompositeCurve2::HasLinearCurve() const {
    for (const Curve2& curve : curves) {
        if (curve.type == Curve2::Linear)
            return true;
    }
    return false;
}

bool CompositeCurve2::HasSegment() const {
    for (const Curve2& curve : curves) {
        // A cubic piece needs four points, two anchors and the two handles between them; a
        // straight piece needs two. Shorter curves contain nothing to draw.
        if ((curve.type == Curve2::Bezier && curve.PointCount() >= 4) ||
            (curve.type == Curve2::Linear && curve.PointCount() >= 2))
            return true;
    }
    return false;
}

bool CompositeCurve2::Equals(const CompositeCurve2& other) const {
    if (shapeType != other.shapeType || shapeX != other.shapeX || shapeY != other.shapeY ||
        shapeWidth != other.shapeWidth || shapeHeight != other.shapeHeight || rotAngle != other.rotAngle)
        return false;
    // Comparing the counts first lets the loop below index both lists with the same i. Curves are
    // compared in order, so the same loop starting at a different curve is not equal.
    if (selected != other.selected || closed != other.closed || pointModification != other.pointModification ||
        mirror != other.mirror || curves.Count() != other.curves.Count())
        return false;
    for (int32_t i = 0; i < curves.Count(); ++i) {
        if (!curves[i].Equals(other.curves[i]))
            return false;
    }
    return true;
}

static double TotalLength(const Curve2Array& list) {
    double total = 0.0;
    // The sum uses each curve's stored length, so it is only as current as those fields.
    for (const Curve2& curve : list)
        total += curve.length;
    return total;
}

bool CompositeCurve2::VertexFraction(Point2& p, double tolerance, double& outFraction) const {
    double walked = 0.0;
    for (const Curve2& curve : curves) {
        // Nothing else here changes walked, so the fraction rests on SnapToVertex adding up the
        // distance from curve to curve. With a total of 40 and walked at 10 the answer is 0.25. An
        // outline of zero length gives 0, and outFraction is left alone when no vertex is near.
        if (!curve.SnapToVertex(p, tolerance, walked))
            continue;
        const double total = TotalLength(curves);
        outFraction = total > 0.0 ? walked / total : 0.0;
        return true;
    }
    return false;
}

// ---- Searches ------------------------------------------------------------------------

static bool SamePosition(const CurvePoint& a, const Point2& b) {
    return std::fabs(a.x - b.x) < kSamePointTolerance && std::fabs(a.y - b.y) < kSamePointTolerance;
}

CurvePoint* CompositeCurve2::IncomingHandle(const CurvePoint* a, const CurvePoint* b, Curve2Array* list) {
    // The search runs on the given list, or on curves when it is null. The two pointers let a
    // caller name both coincident points of a joint; they are compared by address, so a null one
    // matches nothing.
    Curve2Array& curveList = list != nullptr ? *list : curves;
    for (Curve2& curve : curveList) {
        const int32_t n = curve.PointCount();
        // At least two points are needed, because the handle is read from index n - 2.
        if (curve.type != Curve2::Bezier || n < 2)
            continue;
        CurvePoint& last = curve.PointAt(n - 1);
        if ((&last == a || &last == b) && last.IsAnchor())
            return &curve.PointAt(n - 2);
    }
    return nullptr;
}

CurvePoint* CompositeCurve2::OutgoingHandle(const CurvePoint* a, const CurvePoint* b, Curve2Array* list) {
    Curve2Array& curveList = list != nullptr ? *list : curves;
    for (Curve2& curve : curveList) {
        // This mirrors IncomingHandle at the other end of the curve: the first point must be one
        // of the two anchors, and the handle is the point after it.
        if (curve.type != Curve2::Bezier || curve.PointCount() < 2)
            continue;
        CurvePoint& first = curve.PointAt(0);
        if ((&first == a || &first == b) && first.IsAnchor())
            return &curve.PointAt(1);
    }
    return nullptr;
}

// The curve whose point storage holds the point, or -1; outIndex is the point's index.
static int32_t FindHolder(const Curve2Array& list, const CurvePoint* point, int32_t& outIndex) {
    for (int32_t c = 0; c < list.Count(); ++c) {
        const CurvePointArray& points = list[c].points;
        // Points lie contiguously in a curve, so an address between Data() and Data() + Count()
        // identifies the holder, and its distance from Data() is the index.
        if (points.Count() == 0 || point < points.Data() || point >= points.Data() + points.Count())
            continue;
        outIndex = int32_t(point - points.Data());
        return c;
    }
    outIndex = -1;
    return -1;
}

CurvePoint* CompositeCurve2::NeighbourAnchor(const CurvePoint* a, Curve2Array* list) {
    Curve2Array& curveList = list != nullptr ? *list : curves;
    if (a == nullptr)
        return nullptr;
    int32_t index = -1;
    const int32_t c = FindHolder(curveList, a, index);
    if (c < 0)
        return nullptr;
    const int32_t count = curveList.Count();
    CurvePoint* candidate = nullptr;
    // Only a curve's first or last point can have a neighbour; a point between them yields null.
    // The curve list is treated as a ring, so with three curves the start of curve 0 is matched
    // against the end of curve 2. A single curve is its own neighbour, which pairs the two ends of
    // a loop.
    if (index == 0) {
        Curve2& previous = curveList[c == 0 ? count - 1 : c - 1];
        candidate = previous.LastPoint();
    } else if (index == curveList[c].PointCount() - 1) {
        Curve2& next = curveList[c == count - 1 ? 0 : c + 1];
        candidate = next.PointCount() > 0 ? &next.PointAt(0) : nullptr;
    }
    // Being next in the list is not enough: the neighbour must also lie at the same position, so
    // an open gap returns null.
    if (candidate == nullptr || !SamePosition(*candidate, a->XY()))
        return nullptr;
    return candidate;
}

// The first point of the list at p: its curve and index, or curve -1.
static int32_t FindPointAt(const Curve2Array& list, const Point2& p, int32_t& outIndex) {
    for (int32_t c = 0; c < list.Count(); ++c) {
        for (int32_t i = 0; i < list[c].PointCount(); ++i) {
            // Handles are matched as well as anchors, and the first match wins. At a joint that is
            // normally the last point of the earlier curve, not the first point of the later one,
            // and PreviousAnchor and NextAnchor start from there.
            if (SamePosition(list[c].PointAt(i), p)) {
                outIndex = i;
                return c;
            }
        }
    }
    outIndex = -1;
    return -1;
}

static CurvePoint* AnchorAwayFrom(Curve2& curve, int32_t from, int32_t step, const Point2& p) {
    // A start of -1 or of the point count simply runs no steps, so callers may pass index - 1 or
    // index + 1 unchecked. Anchors at p itself are skipped, as they are the other half of a joint
    // and not a neighbour.
    for (int32_t i = from; i >= 0 && i < curve.PointCount(); i += step) {
        CurvePoint& point = curve.PointAt(i);
        if (point.IsAnchor() && !SamePosition(point, p))
            return &point;
    }
    return nullptr;
}

CurvePoint* CompositeCurve2::PreviousAnchor(const Point2& p, Curve2Array* list) {
    Curve2Array& curveList = list != nullptr ? *list : curves;
    int32_t index = -1;
    const int32_t c = FindPointAt(curveList, p, index);
    if (c < 0)
        return nullptr;
    if (CurvePoint* found = AnchorAwayFrom(curveList[c], index - 1, -1, p))
        return found;
    // Only one more curve is tried, and the first curve wraps to the last whether or not the
    // outline is closed.
    Curve2& previous = curveList[c == 0 ? curveList.Count() - 1 : c - 1];
    return AnchorAwayFrom(previous, previous.PointCount() - 1, -1, p);
}

CurvePoint* CompositeCurve2::NextAnchor(const Point2& p, Curve2Array* list) {
    Curve2Array& curveList = list != nullptr ? *list : curves;
    int32_t index = -1;
    const int32_t c = FindPointAt(curveList, p, index);
    if (c < 0)
        return nullptr;
    // At a joint of four-point curves p is found at index 3, so this search starts at 4 and finds
    // nothing. The next curve is then searched from 0: its first point lies at p and is skipped,
    // and its far anchor is returned.
    if (CurvePoint* found = AnchorAwayFrom(curveList[c], index + 1, 1, p))
        return found;
    Curve2& next = curveList[c == curveList.Count() - 1 ? 0 : c + 1];
    return AnchorAwayFrom(next, 0, 1, p);
}

// ---- Measurement ---------------------------------------------------------------------

Point2 CompositeCurve2::PointAtFraction(bool useMirror, double f, Point2* outNormal) const {
    const Curve2Array& list = WorkingCurves(useMirror);
    const int32_t count = list.Count();
    if (count == 0)
        return {0.0, 0.0};
    // Fractions outside 0 to 1 are clamped to the outline's ends, which also avoids adding up
    // lengths for them.
    if (f <= 0.0)
        return list[0].Evaluate(0.0, outNormal);
    if (f >= 1.0)
        return list[count - 1].Evaluate(1.0, outNormal);
    const double target = TotalLength(list) * f;
    double walked = 0.0;
    for (const Curve2& curve : list) {
        // The first curve whose end reaches the target holds the point. For lengths 10 and 30 and
        // f = 0.5 the target is 20: the first curve ends at 10, so the second is evaluated at (20
        // - 10) / 30, about 0.33. A curve of zero length is evaluated at 0 to avoid dividing by
        // zero.
        if (walked + curve.length >= target) {
            const double t = curve.length > 0.0 ? (target - walked) / curve.length : 0.0;
            return curve.Evaluate(t, outNormal);
        }
        walked += curve.length;
    }
    // Rounding left the target just past the summed lengths: that is the outline's end.
    return list[count - 1].Evaluate(1.0, outNormal);
}

void CompositeCurve2::AnchorFractions(GrowArray<double>& out) const {
    const double total = TotalLength(curves);
    double before = 0.0;
    for (const Curve2& curve : curves) {
        // The length of the preceding curves is passed in and extended only afterwards: for
        // lengths 10 and 30 the second curve starts from 10 out of 40.
        curve.AppendAnchorFractions(before, total, out);
        before += curve.length;
    }
}

double CompositeCurve2::HeightAtX(bool useMirror, double x, Point2* outNormal) const {
    for (const Curve2& curve : WorkingCurves(useMirror)) {
        if (curve.PointCount() == 0)
            continue;
        // Only a curve whose first x is not greater than its last x can match, so one running
        // right to left is passed over. The first match in list order wins; without one the height
        // is 0 and outNormal is not written.
        if (curve.PointAt(0).x <= x && x <= curve.LastPoint()->x)
            return curve.EvaluateClamped(x, outNormal).y;
    }
    return 0.0;
}

// ---- Changes -------------------------------------------------------------------------

static bool EndsMeet(const CurvePoint& a, const CurvePoint& b) {
    return std::fabs(a.x - b.x) <= kAttachTolerance && std::fabs(a.y - b.y) <= kAttachTolerance;
}

// A curve of three or more points whose end anchors meet closes on itself.
static bool ClosesOnItself(const Curve2& curve) {
    const int32_t n = curve.PointCount();
    // Two points with coinciding ends enclose nothing, so they do not count as a loop.
    if (n < 3)
        return false;
    const CurvePoint& first = curve.PointAt(0);
    const CurvePoint& last = curve.PointAt(n - 1);
    return first.IsAnchor() && last.IsAnchor() && EndsMeet(first, last);
}

void CompositeCurve2::UpdateAttachments(Curve2Array* list) {
    Curve2Array& curveList = list != nullptr ? *list : curves;
    const bool ownCurves = &curveList == &curves;
    const int32_t count = curveList.Count();
    // With no curves, or a first curve without points, nothing is touched: the flags and the
    // closed field keep their earlier values.
    if (count == 0 || curveList[0].PointCount() == 0)
        return;
    constexpr uint16_t kDerivedBits = Curve2::kAttachedHead | Curve2::kAttachedTail | Curve2::kClosed;
    // The outline's closed bit is cleared first and set again only when the ends prove it. Another
    // list gets its curve flags updated, but this outline's closed field stays as it was.
    if (ownCurves)
        closed &= ~1;

    if (count == 1) {
        // Only the three derived bits are replaced, so a curve's other flags survive. A lone curve
        // has no neighbour to attach to and can only be closed or open.
        curveList[0].flags &= uint16_t(~kDerivedBits);
        if (ClosesOnItself(curveList[0])) {
            curveList[0].flags |= Curve2::kClosed;
            if (ownCurves)
                closed |= 1;
        }
        return;
    }

    // One pass: a curve's head bit is its predecessor's tail answer (the last curve's for
    // the first), so each curve's flags are settled when it is reached. Curves without
    // points join nothing (their ends cannot be read); they break the chain.
    Curve2& first = curveList[0];
    Curve2& last = curveList[count - 1];
    const bool wrapMeets = last.PointCount() > 0 && EndsMeet(*last.LastPoint(), first.PointAt(0));
    bool headMeets = wrapMeets;
    bool allJoined = true;
    for (int32_t i = 0; i < count; ++i) {
        Curve2& curve = curveList[i];
        // The last curve has no successor, so its tail is answered by the wrap test made before
        // the loop; every other curve is compared with the next one. Only these inner joints count
        // toward allJoined.
        bool tailMeets = wrapMeets;
        if (i + 1 < count) {
            const Curve2& next = curveList[i + 1];
            tailMeets = curve.PointCount() > 0 && next.PointCount() > 0 && EndsMeet(*curve.LastPoint(), next.PointAt(0));
            allJoined = allJoined && tailMeets;
        }
        uint16_t flags = uint16_t(curve.flags & ~kDerivedBits);
        if (headMeets)
            flags |= Curve2::kAttachedHead;
        if (tailMeets)
            flags |= Curve2::kAttachedTail;
        // A curve that joins no neighbour but closes on itself is a loop of its own (the
        // two squares of the missing-glyph placeholder); it keeps its closed flag so that
        // it is flattened as a closed polygon.
        if (!headMeets && !tailMeets && ClosesOnItself(curve))
            flags |= Curve2::kClosed;
        curve.flags = flags;
        headMeets = tailMeets;
    }
    // Meeting ends alone do not close the outline: with three curves and a gap between the second
    // and third, the wrap bits are set but closed stays off. Testing wrapMeets first also
    // guarantees that the last curve has a point to read.
    if (wrapMeets && first.PointAt(0).IsAnchor() && last.LastPoint()->IsAnchor() && allJoined && ownCurves)
        closed |= 1;
}

void CompositeCurve2::MakeCustom() {
    // An outline that is already CUSTOM returns without refreshing its attachments, so a caller
    // that has moved curve ends must call UpdateAttachments itself.
    if (shapeType == CUSTOM)
        return;
    shapeType = CUSTOM;
    UpdateAttachments();
}

void CompositeCurve2::Translate(double dx, double dy) {
    for (Curve2& curve : curves)
        curve.Translate(dx, dy);
    // The shape position follows the curves so that the saved parameters still describe them.
    // CUSTOM outlines do not use it, and the modified and mirrored lists are not moved here.
    if (shapeType != CUSTOM) {
        shapeX += dx;
        shapeY += dy;
    }
}

void CompositeCurve2::ClearPointSelection() {
    selected = 0;
    for (Curve2& curve : curves)
        curve.ClearPointSelection();
}

void CompositeCurve2::CollapseShortHandles(double minLength) {
    for (Curve2& curve : curves)
        curve.CollapseShortHandles(minLength);
}

void CompositeCurve2::RemoveEmptyCurves() {
    int32_t kept = 0;
    for (int32_t i = 0; i < curves.Count(); ++i) {
        // An Empty curve is written without its points, so one that holds points (its type
        // line read after them) goes too: kept, it would drop out at the next read.
        if (curves[i].PointCount() == 0 || curves[i].type == Curve2::Empty)
            continue;
        // Kept curves slide down over the dropped ones in their original order. For A, an empty
        // curve and B, kept is 1 when B is reached, so B is copied to slot 1 and the list is cut
        // to two. The test avoids copying a curve onto itself.
        if (kept != i)
            curves[kept] = curves[i];
        ++kept;
    }
    curves.Resize(kept);
}

const char* CompositeCurve2::ShapeTypeName(int32_t kind) {
    // These words are the file format for the shape kinds, shared by WriteBody and
    // ShapeTypeFromName, so changing one stops older files from being recognised. Unlisted values
    // are written as CUSTOM.
    switch (kind) {
    case SQUARE: return "SQUARE";
    case RECT: return "RECT";
    case ROUND_RECT: return "ROUND_RECT";
    case CIRCLE: return "CIRCLE";
    case ELLIPSE: return "ELLIPSE";
    case POLY: return "POLY";
    case STAR: return "STAR";
    case PLUS: return "PLUS";
    case GEAR: return "GEAR";
    default: return "CUSTOM";
    }
}

int32_t CompositeCurve2::ShapeTypeFromName(const char* name) {
    if (name == nullptr)
        return CUSTOM;
    // The search asks ShapeTypeName for each value from SQUARE to GEAR, so both directions share
    // one set of names. A new kind must lie within this range and have its own case there, or its
    // name would read back as CUSTOM. The match is case-sensitive.
    for (int32_t kind = SQUARE; kind <= GEAR; ++kind) {
        if (std::strcmp(name, ShapeTypeName(kind)) == 0)
            return kind;
    }
    return CUSTOM;
}

void RemoveOutlinesAt(CompositeCurve2Array& list, int32_t start, int32_t n, bool shrink) {
    geometry2d::detail::RemoveSpan(list, start, n, shrink);
}
