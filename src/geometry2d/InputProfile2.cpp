/*
 * Keeps a set of outlines with its switches, rotation, offset and fill rule, and moves it to and
 * from command text. The first default construction registers one handler per keyword; each
 * handler is given the object being read, casts it to the set and stores what it parsed. The end
 * handler normalises handle types, and writing does the same on a copy, so text and memory agree
 * after a round trip. The remaining methods walk the outlines in order to compare, scale, search,
 * select or join them. The point pointers they return refer into the set's own storage, so an edit
 * that relocates points makes them stale.
 */
#include "geometry2d/InputProfile2.h"

#include "geometry2d/MeshFileOutlines.h"
#include "geometry2d/internal/ChildBlocks.h"

#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/NameTable.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using geometry2d::detail::BeginChildBlock;
using scenetext::ReadSwitchByte;
using scenetext::ReadFiniteDouble;
using scenetext::ReadToken;

// File names of the import keys hold up to 260 characters.
static constexpr int kFileNameTokenSize = 261;
// The "end" token of the set is read into a larger buffer than the field tokens.
static constexpr int kEndTokenSize = 256;

// One table serves every set. Being a function-local static it is built on first call, so it
// exists even when a set is constructed during static initialisation of another source file.
static NameTable& InputProfile2Commands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

// ---- Reading -------------------------------------------------------------------------

static InputProfile2& AsSet(CommandEnabler& object) {
    // The cast is unchecked. The handlers below therefore belong in this class's command table
    // alone; run on an object of another class they would write through a wrong type.
    return static_cast<InputProfile2&>(object);
}

static int HandleBegin(CommandIO& stream, CommandEnabler& object) {
    return BeginChildBlock(stream, AsSet(object).outlines);
}

static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    char token[kEndTokenSize];
    const int read = ReadToken(stream, token, sizeof token);
    InputProfile2& set = AsSet(object);
    // Every set read from text leaves the reader with its handle types normalised, even
    // when its block ends badly.
    set.NormalizeHandles();
    // The end line must name this class, as in "end InputProfile2". With another name, or none,
    // the read fails and the object is not popped from the stream.
    if (read != kCommandOk || std::strcmp(token, set.ClassName()) != 0)
        return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

static int HandleAutoHandle(CommandIO& s, CommandEnabler& o) { return ReadSwitchByte(s, AsSet(o).autoHandle); }
static int HandlePointModification(CommandIO& s, CommandEnabler& o) {
    return ReadSwitchByte(s, AsSet(o).pointModification);
}
static int HandleMirror(CommandIO& s, CommandEnabler& o) { return ReadSwitchByte(s, AsSet(o).mirror); }

static int HandleRotAngle(CommandIO& stream, CommandEnabler& object) {
    return ReadFiniteDouble(stream, AsSet(object).rotAngle);
}

static int HandleOriginalOffset(CommandIO& stream, CommandEnabler& object) {
    // Both numbers go into a local first, so a line with a good x and a bad y leaves the set's
    // offset as it was.
    Point2 offset;
    if (ReadFiniteDouble(stream, offset.x) != kCommandOk || ReadFiniteDouble(stream, offset.y) != kCommandOk)
        return kCommandFailed;
    AsSet(object).originalOffset = offset;
    return kCommandOk;
}

static int HandleFillRule(CommandIO& stream, CommandEnabler& object) {
    // The switch is read into a local byte because the set holds an enum: 0 gives EvenOdd, any
    // other accepted value gives NonZero.
    uint8_t nonZero = 0;
    if (ReadSwitchByte(stream, nonZero) != kCommandOk) return kCommandFailed;
    AsSet(object).fillRule = nonZero != 0 ? InputProfile2::FillRule::NonZero : InputProfile2::FillRule::EvenOdd;
    return kCommandOk;
}

// Each element of the mesh text becomes one closed outline through the x and y of its
// positions, in order.
static int HandleInfileObj(CommandIO& stream, CommandEnabler& object) {
    // 261 bytes hold the 260 characters of the longest name and its terminator.
    char name[kFileNameTokenSize];
    if (ReadToken(stream, name, sizeof name) != kCommandOk) return kCommandFailed;
    PathString path;
    ToInternalPath(path, name, PathSource::Internal);
    std::vector<std::vector<Point2>> polygons;
    // Only a negative result is an error; a file that yields no polygons succeeds and adds
    // nothing. The set is touched after this check, so a failed import leaves its outlines alone.
    if (geometry2d::ReadMeshFilePolygons(path.CStr(), polygons) < 0) return kCommandFailed;
    InputProfile2& set = AsSet(object);
    for (const std::vector<Point2>& polygon : polygons) {
        CompositeCurve2 outline;
        Curve2& curve = outline.curves[outline.curves.AddSlot()];
        // The slot is overwritten with a fresh curve before points are appended, so the result
        // does not depend on what AddSlot left in it.
        curve = Curve2();
        for (const Point2& p : polygon) curve.AppendPoint(p.x, p.y);
        // Closure is recorded twice, on the curve here and as bit 0 of the outline's closed field
        // below. The first point is not repeated at the end by this code.
        curve.flags |= Curve2::kClosed;
        curve.UpdateLength();
        outline.closed |= 1;
        set.outlines.Append(outline);
    }
    return kCommandOk;
}

// Illustrator files are never read through the outline text.
static int HandleInfileIllustrator(CommandIO& stream, CommandEnabler&) {
    char name[kFileNameTokenSize];
    (void)ReadToken(stream, name, sizeof name);  // the name is passed over either way
    return kCommandFailed;
}

// ---- Construction --------------------------------------------------------------------

InputProfile2::InputProfile2() {
    // Registration is needed once because the table is shared by all sets. The copy constructor
    // can do without it: the first set in a program cannot be a copy, so this constructor has run
    // before.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterCommand("begin", HandleBegin);
    RegisterCommand("end", HandleEnd);
    RegisterCommand("autoHandle", HandleAutoHandle);
    RegisterCommand("pointModification", HandlePointModification);
    RegisterCommand("mirror", HandleMirror);
    RegisterCommand("rotAngle", HandleRotAngle);
    RegisterCommand("originalOffset", HandleOriginalOffset);
    RegisterCommand("fillRule", HandleFillRule);
    RegisterCommand("infileObj", HandleInfileObj);
    RegisterCommand("infileIllustrator", HandleInfileIllustrator);
}

InputProfile2::InputProfile2(const InputProfile2& other)
    : CommandEnabler(other), autoHandle(other.autoHandle), pointModification(other.pointModification),
      mirror(other.mirror), rotAngle(other.rotAngle), originalOffset(other.originalOffset),
      fillRule(other.fillRule) {
    // Outlines are appended one at a time, so the copy gets the counted outlines in the same
    // order, which matters because an outline's index is its part number.
    for (const CompositeCurve2& outline : other.outlines)
        outlines.Append(outline);
}

InputProfile2& InputProfile2::operator=(const InputProfile2& other) {
    // Without this test a self-assignment would reach Clear, which empties the very outlines that
    // are copied next.
    if (this == &other)
        return *this;
    autoHandle = other.autoHandle;
    pointModification = other.pointModification;
    mirror = other.mirror;
    rotAngle = other.rotAngle;
    originalOffset = other.originalOffset;
    fillRule = other.fillRule;
    Clear();
    for (const CompositeCurve2& outline : other.outlines)
        outlines.Append(outline);
    return *this;
}

NameTable* InputProfile2::CommandTable() const {
    return &InputProfile2Commands();
}

// Adds one closed square of five points: the first corner is repeated at the end, so the curve's
// last point coincides with its first. Lengths are not computed here.
static void AppendSquare(CompositeCurve2& outline, double low, double high) {
    const int32_t index = outline.curves.AddSlot();
    Curve2& curve = outline.curves[index];
    curve = Curve2();
    curve.AppendPoint(low, low);
    curve.AppendPoint(high, low);
    curve.AppendPoint(high, high);
    curve.AppendPoint(low, high);
    curve.AppendPoint(low, low);
    curve.flags = Curve2::kClosed;
}

// The result is a square frame 0.1 wide. Both squares run the same way round, so the hole depends
// on the default EvenOdd rule: (0.05, 0.05) is wound once and covered, (0.45, 0.45) is wound twice
// and left open. With NonZero the whole outer square would be filled.
InputProfile2 InputProfile2::MakePlaceholder() {
    InputProfile2 set;
    CompositeCurve2 outline;
    AppendSquare(outline, 0.0, 0.9);
    AppendSquare(outline, 0.1, 0.8);
    // The squares meet neither each other nor themselves end to start in a chain, but each
    // closes on itself, which the attachment update keeps.
    outline.UpdateAttachments();
    set.outlines.Append(outline);
    // Works on the set's outlines, so it has to follow the Append. It also brings the curve
    // lengths up to date, which AppendSquare leaves undone.
    set.SnapPointsNearOrigin();
    return set;
}

// ---- Writing -------------------------------------------------------------------------

int InputProfile2::WriteBody(CommandIO& stream) {
    // Switches are written as 0 or 1 whatever non-zero byte is held, so a stored 5 comes back as
    // 1.
    stream.PrintLine("autoHandle %d\n", autoHandle != 0 ? 1 : 0);
    stream.PrintLine("pointModification %d\n", pointModification != 0 ? 1 : 0);
    stream.PrintLine("mirror %d\n", mirror != 0 ? 1 : 0);
    // %g keeps six significant digits: an angle of 123.4567 is written as 123.457, and reading it
    // back does not restore the exact value that Equals compares.
    stream.PrintLine("rotAngle %g\n", rotAngle);
    stream.PrintLine("originalOffset %g %g\n", originalOffset.x, originalOffset.y);
    // Only a glyph's outline taken out of its text (a converted letter) fills by the
    // non-zero rule; every other set is written as before and reads back even-odd.
    if (fillRule == FillRule::NonZero) stream.PrintLine("fillRule 1\n");
    // The outlines are written as a read completes them: the reader normalises handles and
    // attachments at the set's end line, which a read cut short never reaches, and its
    // save would otherwise read back different. A copy is normalised, so that writing
    // leaves the set itself as it is.
    InputProfile2 completed(*this);
    // Empty curves are dropped before the handles are normalised, so the normalising step sees
    // neighbouring curves that both have content.
    for (CompositeCurve2& outline : completed.outlines) outline.RemoveEmptyCurves();
    completed.NormalizeHandles();
    for (CompositeCurve2& outline : completed.outlines) {
        // The first outline that fails ends the writing and its code is passed on; the lines
        // already printed stay in the stream.
        const int result = outline.WriteBlock(stream);
        if (result != kCommandOk)
            return result;
    }
    return kCommandOk;
}

// ---- State ---------------------------------------------------------------------------

void InputProfile2::Clear() {
    // Resize(0) lowers the count but keeps the slots, so the curves are released first; otherwise
    // they would live on in slots that no loop visits.
    for (CompositeCurve2& outline : outlines)
        outline.ClearCurves();
    outlines.Resize(0);
}

bool InputProfile2::Equals(const InputProfile2& other) const {
    if (rotAngle != other.rotAngle || autoHandle != other.autoHandle ||
        pointModification != other.pointModification || mirror != other.mirror)
        return false;
    // The negated comparison makes a NaN offset count as different, where a plain >= test would
    // let it through as equal. A difference of 0.0000005 passes, 0.000002 does not.
    if (!(std::fabs(originalOffset.x - other.originalOffset.x) < 1e-6) ||
        !(std::fabs(originalOffset.y - other.originalOffset.y) < 1e-6))
        return false;
    if (outlines.Count() != other.outlines.Count())
        return false;
    for (int32_t i = 0; i < outlines.Count(); ++i) {
        // Outlines are compared index by index, so the same outlines in another order make two
        // sets unequal.
        if (!outlines[i].Equals(other.outlines[i]))
            return false;
    }
    return true;
}

// Clears every flag and every modified curve list first, then raises the flags again from the
// points. A point counts when it has a corner type and a radius above 0. The modified curves
// themselves are not rebuilt here; that is left to ApplyPointModifications, which relies on the
// set's flag.
bool InputProfile2::UpdatePointModificationFlags() {
    pointModification = 0;
    for (CompositeCurve2& outline : outlines) {
        outline.modifiedCurves.Resize(0);
        outline.pointModification = 0;
        // Parametric outlines are passed over after their reset, so they end with flag 0 and no
        // modified curves, whatever corner data their points hold.
        if (outline.shapeType != CompositeCurve2::CUSTOM)
            continue;
        for (const Curve2& curve : outline.curves) {
            for (const CurvePoint& point : curve.points) {
                if (point.pCornerType != CurvePoint::NONE && point.pCornerRadius > 0.0) {
                    // The loops do not stop at the first hit, because later outlines still need
                    // their lists cleared and their own flags set.
                    outline.pointModification = 1;
                    pointModification = 1;
                }
            }
        }
    }
    return pointModification != 0;
}

void InputProfile2::MakeAllCustom() {
    for (CompositeCurve2& outline : outlines)
        outline.MakeCustom();
}

void InputProfile2::Translate(double dx, double dy) {
    for (CompositeCurve2& outline : outlines)
        outline.Translate(dx, dy);
}

// Reaches the base curves only. The modified curves keep their old size until they are rebuilt,
// and the same holds for ScaleAbout.
void InputProfile2::Scale(double sx, double sy) {
    for (CompositeCurve2& outline : outlines) {
        for (Curve2& curve : outline.curves)
            curve.Scale(sx, sy);
    }
}

void InputProfile2::ScaleAbout(double sx, double sy, const Point2& centre) {
    for (CompositeCurve2& outline : outlines) {
        for (Curve2& curve : outline.curves)
            curve.ScaleAbout(sx, sy, centre);
    }
}

// ---- Editing helpers -----------------------------------------------------------------

CurvePoint* InputProfile2::FindPoint(const Point2& p, double tolerance, bool selectedOnly, bool anchorsOnly,
                                     bool nearest, const CurvePoint* excluded, int32_t& outOutlineIndex) {
    // The first pass accepts a point inside a square around p, not a circle: with tolerance 1 a
    // point 0.9 away in both x and y matches, though its distance is about 1.27. The first match
    // in storage order wins even if a later one is closer, and excluded is not consulted in this
    // pass.
    for (int32_t o = 0; o < outlines.Count(); ++o) {
        CompositeCurve2& outline = outlines[o];
        if (selectedOnly && outline.selected == 0)
            continue;
        for (Curve2& curve : outline.curves) {
            for (CurvePoint& point : curve.points) {
                if (anchorsOnly && !point.IsAnchor())
                    continue;
                if (std::fabs(point.x - p.x) <= tolerance && std::fabs(point.y - p.y) <= tolerance) {
                    outOutlineIndex = o;
                    return &point;
                }
            }
        }
    }
    // From here nothing lies within tolerance. The index stays -1 unless the second pass finds a
    // candidate, so it agrees with a null result.
    outOutlineIndex = -1;
    if (!nearest)
        return nullptr;
    CurvePoint* best = nullptr;
    // Starting from infinity means the nearest pass has no distance limit: any eligible point at a
    // finite distance can win, however far away. The strict comparison below keeps the earlier of
    // two equally near points.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int32_t o = 0; o < outlines.Count(); ++o) {
        CompositeCurve2& outline = outlines[o];
        if (selectedOnly && outline.selected == 0)
            continue;
        for (Curve2& curve : outline.curves) {
            for (CurvePoint& point : curve.points) {
                if (&point == excluded || (anchorsOnly && !point.IsAnchor()))
                    continue;
                const double distance = std::hypot(point.x - p.x, point.y - p.y);
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = &point;
                    outOutlineIndex = o;
                }
            }
        }
    }
    return best;
}

// The first point an outline answers to a point query, trying the outlines in order.
template <class Query>
static CurvePoint* FirstFound(CompositeCurve2Array& outlines, Query query) {
    for (CompositeCurve2& outline : outlines) {
        if (CurvePoint* found = query(outline))
            return found;
    }
    return nullptr;
}

// Asks each outline in turn and returns the first non-null answer. A null a is settled here, while
// b is handed on as given.
CurvePoint* InputProfile2::IncomingHandle(const CurvePoint* a, const CurvePoint* b) {
    if (a == nullptr)
        return nullptr;
    return FirstFound(outlines, [a, b](CompositeCurve2& outline) { return outline.IncomingHandle(a, b); });
}

CurvePoint* InputProfile2::OutgoingHandle(const CurvePoint* a, const CurvePoint* b) {
    if (a == nullptr)
        return nullptr;
    return FirstFound(outlines, [a, b](CompositeCurve2& outline) { return outline.OutgoingHandle(a, b); });
}

CurvePoint* InputProfile2::NeighbourAnchor(const CurvePoint* a) {
    return FirstFound(outlines, [a](CompositeCurve2& outline) { return outline.NeighbourAnchor(a); });
}

// Searches by position, so when several outlines have an answer for p the one with the lowest
// index decides. NextAnchor works the same way.
CurvePoint* InputProfile2::PreviousAnchor(const Point2& p) {
    return FirstFound(outlines, [&p](CompositeCurve2& outline) { return outline.PreviousAnchor(p); });
}

CurvePoint* InputProfile2::NextAnchor(const Point2& p) {
    return FirstFound(outlines, [&p](CompositeCurve2& outline) { return outline.NextAnchor(p); });
}

CompositeCurve2* InputProfile2::SelectedOutline() {
    for (CompositeCurve2& outline : outlines) {
        if (outline.selected != 0)
            return &outline;
    }
    return nullptr;
}

bool InputProfile2::OutlineState(int32_t index, bool& outParametric) const {
    if (index < 0 || index >= outlines.Count()) {
        // The output is written on this path too, so the caller can read it without checking the
        // index first.
        outParametric = false;
        return false;
    }
    const CompositeCurve2& outline = outlines[index];
    outParametric = outline.shapeType != CompositeCurve2::CUSTOM;
    return outline.selected != 0;
}

CurvePoint* InputProfile2::LastPoint() {
    if (outlines.Count() == 0)
        return nullptr;
    const CompositeCurve2& first = outlines[0];
    // The first outline acts as a gate: if its first curve has fewer than two points the answer is
    // null, even when the last outline has points of its own.
    if (first.curves.Count() == 0 || first.curves[0].PointCount() < 2)
        return nullptr;
    CompositeCurve2& last = outlines.Last();
    if (last.curves.Count() == 0)
        return nullptr;
    return last.curves.Last().LastPoint();
}

// Looks only at the tail of each open outline, the last anchor of its last curve, and adds to the
// present selection without clearing it.
void InputProfile2::SelectOpenEnds() {
    for (CompositeCurve2& outline : outlines) {
        if ((outline.closed & 1) != 0 || outline.curves.Count() == 0)
            continue;
        // The last anchor is asked for, not the last point, because a curve may end in a handle.
        CurvePoint* anchor = outline.curves.Last().LastAnchor();
        if (anchor == nullptr)
            continue;
        outline.selected = 1;
        anchor->selected = 1;
        if (CurvePoint* neighbour = outline.NeighbourAnchor(anchor))
            neighbour->selected = 1;
    }
}

// ---- Joining open ends ---------------------------------------------------------------

namespace {

// An open end named by a picked point: the outline and which of its ends, and whether a
// stub curve (a lone anchor and handle) has to go for the end to be the named point.
struct OutlineEnd {
    // Stays -1 until JoinEnds has matched the picked point to an outline, and so doubles as the
    // "not found" mark.
    int32_t outline = -1;
    bool atStart = false;
    bool dropStub = false;
};

} // namespace

// Compares addresses, not coordinates, so coincident points of neighbouring curves remain
// distinct. The range test comes first, which lets callers pass indices such as -1 for an empty
// curve.
static bool IsPoint(const CurvePoint* picked, const Curve2& curve, int32_t index) {
    return index >= 0 && index < curve.PointCount() && picked == &curve.PointAt(index);
}

// Tries the true first and last points before the stub cases, so a point that is already an end
// never costs a curve. The output is written only on success, and its outline index is left to the
// caller.
static bool NameEnd(const CompositeCurve2& outline, const CurvePoint* picked, OutlineEnd& out) {
    const Curve2Array& curves = outline.curves;
    const int32_t count = curves.Count();
    if (count == 0 || picked == nullptr)
        return false;
    const Curve2& first = curves[0];
    const Curve2& last = curves[count - 1];
    if (IsPoint(picked, first, 0)) {
        out.atStart = true;
        return true;
    }
    if (IsPoint(picked, last, last.PointCount() - 1)) {
        out.atStart = false;
        return true;
    }
    // A stub at the start is a first curve whose point 0 is not an anchor. Picking its point 1, or
    // the first point of the next curve, names the start once that stub is gone. Two curves are
    // required so that something remains after the removal.
    if (count >= 2 && first.PointCount() >= 2 && !first.PointAt(0).IsAnchor() &&
        (IsPoint(picked, first, 1) || IsPoint(picked, curves[1], 0))) {
        out.atStart = true;
        out.dropStub = true;
        return true;
    }
    const int32_t n = last.PointCount();
    // The mirror case at the tail: with n points, point n - 1 is not an anchor and the pick is
    // point n - 2 or the last point of the curve before.
    if (count >= 2 && n >= 2 && !last.PointAt(n - 1).IsAnchor() &&
        (IsPoint(picked, last, n - 2) || IsPoint(picked, curves[count - 2], curves[count - 2].PointCount() - 1))) {
        out.atStart = false;
        out.dropStub = true;
        return true;
    }
    return false;
}

// Bridge points are created selected, so the new connection shows up in the selection after a
// join.
static CurvePoint MakeBridgePoint(const Point2& at, int16_t pointType) {
    CurvePoint point = CurvePoint::FromPoint(at);
    point.pType = pointType;
    point.selected = 1;
    return point;
}

bool InputProfile2::JoinEnds(CurvePoint* p, CurvePoint* q) {
    // Both ends are named before anything moves: removing a stub curve or reversing an
    // outline relocates the points the picked pointers refer to.
    OutlineEnd endP;
    OutlineEnd endQ;
    // Each end keeps the first outline that recognises it, and the search stops when both are
    // known. Both may land on the same outline.
    for (int32_t o = 0; o < outlines.Count() && (endP.outline < 0 || endQ.outline < 0); ++o) {
        if (endP.outline < 0 && NameEnd(outlines[o], p, endP))
            endP.outline = o;
        if (endQ.outline < 0 && NameEnd(outlines[o], q, endQ))
            endQ.outline = o;
    }
    if (endP.outline < 0 || endQ.outline < 0)
        return false;

    for (OutlineEnd* end : {&endP, &endQ}) {
        if (!end->dropStub)
            continue;
        Curve2Array& curves = outlines[end->outline].curves;
        // The outline never loses its last curve. If both ends of a two-curve outline are stubs,
        // the first removal leaves one curve and the second is skipped, so the Last() and [0]
        // accesses below have a curve to work on.
        if (curves.Count() < 2)
            continue;
        RemoveCurvesAt(curves, end->atStart ? 0 : curves.Count() - 1, 1, false);
        // The other end may name the same stub; it is gone now.
        if (endP.outline == endQ.outline && endP.atStart == endQ.atStart) {
            endP.dropStub = false;
            endQ.dropStub = false;
        }
    }

    CompositeCurve2& outlineP = outlines[endP.outline];
    CompositeCurve2& outlineQ = outlines[endQ.outline];
    // Turns the outlines so that P finishes at the join and Q begins there. With P picked at its
    // start and Q at its end, both are reversed. If they are one outline it is turned twice, and
    // the join runs from its last point to its first.
    if (endP.atStart)
        outlineP.Reverse();
    if (!endQ.atStart)
        outlineQ.Reverse();

    Curve2& lastOfP = outlineP.curves.Last();
    const Curve2& firstOfQ = outlineQ.curves[0];
    if (lastOfP.PointCount() > 0 && firstOfQ.PointCount() > 0) {
        const Point2 end = lastOfP.LastPoint()->XY();
        const Point2 start = firstOfQ.PointAt(0).XY();
        // Gaps up to and including 1.0 get no connecting piece and the end points stay where they
        // are: an offset of (0.6, 0.8) is left alone, (3, 4) is bridged.
        if (std::hypot(start.x - end.x, start.y - end.y) > 1.0) {
            if (lastOfP.type != Curve2::Linear || firstOfQ.type != Curve2::Linear) {
                // The bridge is a Bezier of four points: end, two controls, start. It is used when
                // at least one side is curved; two linear sides are connected by a straight
                // segment instead.
                Curve2 bridge;
                bridge.type = Curve2::Bezier;
                bridge.points.Append(MakeBridgePoint(end, CurvePoint::ANCHOR));
                const int32_t np = lastOfP.PointCount();
                if (lastOfP.type != Curve2::Linear && np >= 2) {
                    const CurvePoint& before = lastOfP.PointAt(np - 2);
                    // The neighbour is mirrored through the end point so that the bridge leaves in
                    // the direction in which the curve arrives: end (10, 0) and neighbour (8, 1)
                    // give the control (12, -1).
                    bridge.points.Append(
                        MakeBridgePoint({2.0 * end.x - before.x, 2.0 * end.y - before.y}, CurvePoint::HANDLE_FIXED));
                } else {
                    // A linear side offers no handle to mirror, so the control coincides with the
                    // end point, which still keeps the point count at four.
                    bridge.points.Append(MakeBridgePoint(end, CurvePoint::ANCHOR));
                }
                if (firstOfQ.type != Curve2::Linear && firstOfQ.PointCount() >= 2) {
                    const CurvePoint& after = firstOfQ.PointAt(1);
                    bridge.points.Append(
                        MakeBridgePoint({2.0 * start.x - after.x, 2.0 * start.y - after.y}, CurvePoint::HANDLE_FIXED));
                } else {
                    bridge.points.Append(MakeBridgePoint(start, CurvePoint::ANCHOR));
                }
                bridge.points.Append(MakeBridgePoint(start, CurvePoint::ANCHOR));
                bridge.UpdateLength();
                // This may relocate the curves that lastOfP and firstOfQ refer to, so neither may
                // be used after it.
                outlineP.curves.Append(bridge);
            } else {
                // Extending the last curve of P by one point draws the straight connection without
                // adding a curve.
                lastOfP.AppendPoint(start.x, start.y);
                lastOfP.UpdateLength();
            }
        }
    }

    // Q's curves are copied behind P's before Q's outline is removed. Removing a lower index
    // shifts P down: with P at 3 and Q at 1 the joined outline ends at 2. When both ends belong to
    // one outline there is nothing to move.
    int32_t joined = endP.outline;
    if (endP.outline != endQ.outline) {
        for (const Curve2& curve : outlineQ.curves)
            outlineP.curves.Append(curve);
        RemoveOutlinesAt(outlines, endQ.outline, 1, false);
        if (endQ.outline < joined)
            --joined;
    }
    // The outline is looked up again by index because the removal may have left outlineP referring
    // to another slot. Attachments come last, when the curve order is final.
    outlines[joined].UpdateAttachments();
    return true;
}
