/*
 * Turns the line-based drawing operators of an Illustrator file into outline profiles in a scene.
 * Parse loads the text, ParseFile feeds it line by line to ClassifyComment and, if that declines a
 * line, to ParseOperator. Path operators build currentPath, ClosePath moves it into
 * currentProfile, and FinishObject or FinishProfile names the matching record and stores its
 * colours. All of them share the current profile, record and path, plus the group, layer and paint
 * flags, so the order of calls matters. SetPath has to come before Parse. LoadIllustratorProfile
 * runs the same machinery to refill one existing profile.
 */
#include "io/AIParser.h"

#include "io/internal/Bytes.h"

#include "extrude/ProfileI.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "scene/SceneX.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace io::detail;

namespace {

/// Line and token limits of the format's readers.
constexpr size_t kMaxLine = 259;
constexpr size_t kMaxTokens = 200;

/// Removes points of linear curves within 0.1 of the point kept before them, drops curves
/// left without points and snaps curve ends closer than 0.1 together.
void TidyPath(CompositeCurve2& path) {
    constexpr double kTolerance = 0.1;
    for (Curve2& curve : path.curves) {
        if (curve.type != Curve2::Linear || curve.PointCount() < 2) continue;
        // The first point always stays, and each later one is measured against the last kept
        // point, not its direct neighbour. With x at 0, 0.06 and 0.12, the second is dropped and
        // the third kept, since it lies 0.12 from the first; a long run of tiny steps therefore
        // cannot vanish altogether.
        int32_t kept = 1;
        for (int32_t i = 1; i < curve.PointCount(); ++i) {
            const CurvePoint& p = curve.PointAt(i);
            const CurvePoint& last = curve.PointAt(kept - 1);
            if (std::hypot(p.x - last.x, p.y - last.y) < kTolerance) continue;
            curve.PointAt(kept++) = p;
        }
        curve.SetPointCount(kept);
    }
    path.RemoveEmptyCurves();
    const int32_t count = path.curves.Count();
    // The modulo pairs the last curve with the first, so a nearly closed outline is closed
    // exactly. A single curve is paired with itself, which joins its own start to its end. With no
    // curves left the body never runs, so there is no modulo by zero.
    for (int32_t i = 0; i < count; ++i) {
        Curve2& current = path.curves[i];
        Curve2& next = path.curves[(i + 1) % count];
        if (current.PointCount() == 0 || next.PointCount() == 0) continue;
        CurvePoint& end = current.PointAt(current.PointCount() - 1);
        CurvePoint& start = next.PointAt(0);
        if (std::hypot(end.x - start.x, end.y - start.y) < kTolerance) {
            start.x = end.x;
            start.y = end.y;
        }
    }
}

}  // namespace

AIParser::AIParser(SceneX& scene) : scene(scene) { Reset(); }

AIParser::~AIParser() = default;

// Called by the constructor and at the start of every Parse. It clears only the reading state:
// records and colors stay, so a second Parse adds to the results of the first.
void AIParser::Reset() {
    currentProfile = nullptr;
    currentRecord = nullptr;
    currentPath.reset();
    currentCurve = -1;
    pointX = pointY = 0;
    pendingMove = lineContinues = skipOperator = false;
    groupDepth = groupKept = 0;
    groupPaint = layerPaint = parsePaint = PaintFlags{};
    layerNameSeen = unpaintedIsPainted = clipGroup = hiddenLayer = cropArea = false;
    layerName.clear();
    for (int i = 0; i < 3; ++i) fill[i] = stroke[i] = 0.9f;
    fill[3] = stroke[3] = 1.0f;
    fillSet = strokeSet = false;
    status = kParsed;
    readPosition = 0;
}

void AIParser::SetPath(const char* newPath) {
    path = newPath != nullptr ? newPath : "";
    perLayer = false;
}

void AIParser::FreeRecords() {
    records.clear();
    // The records are owned by the vector just cleared, so this pointer would dangle.
    currentRecord = nullptr;
}

// Channels are compared exactly, so colours that differ by the smallest rounding get separate
// entries. The returned pointer stays good while the list grows, because the vector holds owning
// pointers and not the entries themselves.
AIColorEntry* AIParser::ColorEntry(const float color[4]) {
    for (const auto& entry : colors) {
        if (entry->red == color[0] && entry->green == color[1] && entry->blue == color[2] && entry->alpha == color[3])
            return entry.get();
    }
    auto entry = std::make_unique<AIColorEntry>();
    std::snprintf(entry->name, sizeof entry->name, "AIColor %d", int(colors.size() + 1));
    entry->red = color[0];
    entry->green = color[1];
    entry->blue = color[2];
    entry->alpha = color[3];
    colors.push_back(std::move(entry));
    return colors.back().get();
}

void AIParser::UnescapeName(std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '"') {
            out += '\'';
            continue;
        }
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= name.size()) {
            out += c;
            continue;
        }
        if (i + 3 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(name[i + 2])) && std::isdigit(static_cast<unsigned char>(name[i + 3]))) {
            // Three digits are read as octal: \101 gives 1 * 64 + 0 * 8 + 1 = 65, the letter A.
            // The mask keeps larger values within one byte, so \777 (511) becomes 255.
            out += char(((name[i + 1] - '0') * 64 + (name[i + 2] - '0') * 8 + (name[i + 3] - '0')) & 0xFF);
            i += 3;
            continue;
        }
        out += name[++i];
    }
    name = out;
}

// ---- Reading the file ------------------------------------------------------------------

bool AIParser::Parse(bool layers, const char* layer, bool single, bool noGroups) {
    Reset();
    perLayer = layers;
    singleProfile = single;
    ignoreGroups = noGroups;
    hasOnlyLayer = false;
    // Asking for one named layer forces per-layer mode, since only there are layer names compared.
    // A request for a single profile takes precedence and ignores the name.
    if (!singleProfile && layer != nullptr && layer[0] != '\0') {
        onlyLayer = layer;
        hasOnlyLayer = true;
        perLayer = true;
    }
    // Numbering continues after the highest number the scene reports for each prefix: if that is
    // 4, the next name gets 5.
    inputCounter = scene.HighestNameNumber("Illustrator Input ") + 1;
    objectCounter = scene.HighestNameNumber("Illustrator Object ") + 1;
    groupCounter = scene.HighestNameNumber("Illustrator Group ") + 1;
    unknownCounter = scene.HighestNameNumber("Illustrator Unknown ") + 1;
    if (!ReadWholeFile(path.c_str(), text)) {
        status = kCannotOpen;
        return false;
    }
    const bool parsed = ParseFile();
    text.clear();
    if (!parsed) {
        status = kNotIllustrator;
        return false;
    }
    if (singleProfile) FinishObject(0, true);
    status = kParsed;
    return true;
}

bool AIParser::ParseFile() {
    if (text.empty()) return false;
    if (text.compare(0, 10, "%!PS-Adobe") != 0) {
        // A PDF container goes on only when LocatePrivateData succeeds; the search below then
        // works on the text member as that call left it.
        if (text.compare(0, 7, "%PDF-1.") != 0 || !LocatePrivateData()) return false;
    }
    const size_t setup = text.find("%%EndSetup");
    if (setup == std::string::npos) return false;
    // Skips the ten characters of the marker itself. Everything before it is ignored, so operators
    // in the prologue draw nothing.
    readPosition = setup + 10;
    std::string line;
    // A missing page trailer is no error; reading then ends with the text.
    while (ReadLine(line)) {
        if (line == "%%PageTrailer") break;
        if (!ClassifyComment(line)) ParseOperator(line);
    }
    return true;
}

// Carriage returns and line feeds both end a line and are skipped in runs, so every line ending
// works and blank lines are never returned. A line of 600 characters comes back as 259, 259 and
// 82.
bool AIParser::ReadLine(std::string& out) {
    while (readPosition < text.size() && (text[readPosition] == '\r' || text[readPosition] == '\n')) ++readPosition;
    if (readPosition >= text.size()) return false;
    const size_t start = readPosition;
    // A longer line comes back in pieces of the reader's line size.
    while (readPosition < text.size() && readPosition - start < kMaxLine && text[readPosition] != '\r' &&
           text[readPosition] != '\n')
        ++readPosition;
    out.assign(text, start, readPosition - start);
    return true;
}

// True means the line is used up and must not reach ParseOperator. Inside a crop area that holds
// for every line up to and including the end marker, which keeps crop marks out of the outlines.
bool AIParser::ClassifyComment(const std::string& line) {
    if (cropArea) {
        if (line == "%AI3_EndCrops") cropArea = false;
        return true;
    }
    if (line == "%AI3_Note:" || line == "%%Note:") return true;
    if (line == "%AI3_BeginCrops") {
        cropArea = true;
        return true;
    }
    if (line == "%AI5_BeginLayer") {
        if (perLayer) FinishProfile(DerivedPaintType(groupDepth > 0 ? groupPaint : layerPaint));
        layerPaint = PaintFlags{};
        return true;
    }
    if (line == "%AI5_EndLayer--") {
        if (perLayer) FinishObject(DerivedPaintType(layerPaint), true);
        else EndOpenGroups();
        // Cleared only after the calls above, because FinishObject leaves a hidden layer alone.
        hiddenLayer = false;
        return true;
    }
    return false;
}

// A missing operand, text that is no number, and infinite or NaN values all read as 0, so callers
// need not count operands before asking.
double AIParser::Token(size_t i) const {
    if (i >= tokens.size()) return 0.0;
    const double value = std::strtod(tokens[i].c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

// Operands come before their operator: "10 20 m" leaves 10 and 20 in tokens and m as the operator.
// When a line exceeds the token limit, the last token taken counts as the operator. Names of three
// or more characters are ignored, which also disposes of most comment lines.
void AIParser::ParseOperator(const std::string& line) {
    tokens.clear();
    size_t i = 0;
    while (i < line.size() && tokens.size() < kMaxTokens) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        tokens.push_back(line.substr(start, std::min(i - start, kMaxLine)));
    }
    if (tokens.empty()) return;
    const std::string op = tokens.back();
    tokens.pop_back();
    if (op.size() >= 3) return;
    // Taken before the operator is handled. Operators that keep track of clipping and layers are
    // tested ahead of the visibility check further down, so a hidden layer can still be followed
    // by a visible one.
    const bool visible = !hiddenLayer;

    if (op == "m") {
        if (visible) SetCurrentPoint(0, 1, false);
        skipOperator = !tokens.empty() && tokens[0][0] == '%';
        // A move seen before any layer name makes the unpainted operators n and N count as painted
        // from here on.
        if (!layerNameSeen) unpaintedIsPainted = true;
    } else if (op == "q") {
        clipGroup = true;
    } else if (op == "Q") {
        clipGroup = false;
    } else if (op == "Lb" || op == "lb") {
        // A first operand of 0 hides the layer; with no operand it stays visible.
        hiddenLayer = !tokens.empty() && tokens[0] == "0";
    } else if (op == "Ln" || op == "ln") {
        layerNameSeen = true;
        if (!perLayer) return;
        // The name stands between the line's "(" and its last ")"; a line without them
        // names no layer.
        const size_t close = line.rfind(')');
        std::string name = !line.empty() && line[0] == '(' && close != std::string::npos && close > 0
                               ? line.substr(1, close - 1)
                               : std::string();
        UnescapeName(name);
        layerName = name.substr(0, 259);
        // Other layers are treated as hidden, so their drawing operators are skipped and no
        // profile is made for them.
        if (hasOnlyLayer && layerName != onlyLayer) hiddenLayer = true;
        if (!hiddenLayer) {
            if (currentProfile == nullptr && !singleProfile) NewProfile();
            if (currentProfile != nullptr) currentProfile->SetLayerName(layerName.c_str());
        }
    } else if (!visible) {
        return;
    } else if (op == "l" || op == "L") {
        LineTo();
    } else if (op == "c" || op == "C") {
        CurveTo(0);
    } else if (op == "v" || op == "V") {
        CurveTo(1);
    } else if (op == "y" || op == "Y") {
        CurveTo(2);
    } else if (op == "f" || op == "F") {
        ClosePath(true);
        FinishObject(1, false);
        // Set after FinishObject, which gets its paint type directly. Within a group or layer that
        // call returns early, and the flags recorded here decide the paint when the group or layer
        // ends.
        SetPaintSeen(false);
    } else if (op == "s" || op == "S") {
        ClosePath(true);
        FinishObject(2, false);
    } else if (op == "b" || op == "B" || ((op == "n" || op == "N") && (unpaintedIsPainted || clipGroup))) {
        ClosePath(true);
        FinishObject(0, false);
        SetPaintSeen(true);
    } else if (op == "n" || op == "N" || op == "*") {
        ClosePath(false);
        FinishObject(2, false);
    } else if (op == "u" || op == "*u") {
        if (perLayer || (op == "u" && ignoreGroups)) return;
        // Only the outermost group opens a profile; nested ones just raise the depth and add to
        // it.
        if (++groupDepth == 1) {
            groupPaint = PaintFlags{};
            groupKept = 0;
            if (!singleProfile) NewProfile();
        }
    } else if (op == "U" || op == "*U") {
        if (perLayer || (op == "U" && ignoreGroups)) return;
        // An unmatched end leaves the depth at 0. For nested groups FinishObject returns until the
        // depth is back to 0, so "u u U U" finishes one object, at the last U.
        if (groupDepth > 0) --groupDepth;
        FinishObject(op == "U" ? 3 : 4, true);
    } else if (op == "g" || op == "G" || op == "k" || op == "x" || op == "K" || op == "X" || op == "Xa" ||
               op == "Xx" || op == "XA" || op == "XX") {
        float color[4] = {0, 0, 0, 1};
        if (op == "g" || op == "G") {
            color[0] = color[1] = color[2] = float(Token(0));
        } else if (op.size() == 1) {
            const double k = Token(3);
            // Ink amounts become light: each channel is 1 minus its ink plus black, with the sum
            // capped at 1. "0 0.5 1 0.2 k" gives red 0.8, green 0.3 and blue 0.
            for (int c = 0; c < 3; ++c) color[c] = float(1.0 - std::min(1.0, Token(size_t(c)) + k));
        } else {
            // The colour is read from operands 4 to 6. A line with just three operands is widened
            // first and its values copied there, so both layouts share the loop below.
            if (tokens.size() == 3) {
                tokens.resize(7);
                for (int c = 0; c < 3; ++c) tokens[size_t(4 + c)] = tokens[size_t(c)];
            }
            for (int c = 0; c < 3; ++c) color[c] = float(Token(size_t(4 + c)));
        }
        // The case of the last letter decides: g, k, x, Xa and Xx set the fill, while G, K, X, XA
        // and XX set the stroke.
        const bool isFill = std::islower(static_cast<unsigned char>(op.back())) != 0 || op == "Xa" || op == "Xx";
        if (isFill) {
            std::copy(color, color + 4, fill);
            fillSet = true;
        } else {
            std::copy(color, color + 4, stroke);
            strokeSet = true;
        }
        ColorEntry(fill);
    }
}

// ---- Paths -----------------------------------------------------------------------------

void AIParser::EnsurePath() {
    if (currentProfile == nullptr) NewProfile();
    if (!currentPath) currentPath = std::make_unique<CompositeCurve2>();
}

// Needs an existing path, so EnsurePath comes first. The curve is remembered by index, which stays
// good when the array grows.
void AIParser::NewCurve(int16_t type) {
    const int32_t index = currentPath->curves.AddSlot();
    Curve2& curve = currentPath->curves[index];
    curve = Curve2();
    curve.type = type;
    currentCurve = index;
}

// A move or the end of a Bezier segment leaves the point pending, to be written when the next
// curve or line begins. After a line (continues) the point is already in the curve and is only
// remembered. An operand starting with a percent sign makes LineTo and CurveTo skip until a later
// move clears that.
void AIParser::SetCurrentPoint(size_t a, size_t b, bool continues) {
    pointX = Token(a);
    pointY = Token(b);
    if (continues) lineContinues = true;
    else pendingMove = true;
    skipOperator = a < tokens.size() && !tokens[a].empty() && tokens[a][0] == '%';
}

void AIParser::AppendPoint(double x, double y, bool handle) {
    Curve2& curve = currentPath->curves[currentCurve];
    curve.AppendPoint(x, y);
    if (handle) curve.PointAt(curve.PointCount() - 1).pType = CurvePoint::HANDLE_BROKEN;
}

void AIParser::AddCurrentPoint(bool afterLine) {
    if (pendingMove || (afterLine && lineContinues)) AppendPoint(pointX, pointY, false);
    pendingMove = false;
}

// Consecutive lines share one linear curve. After "0 0 m", "10 0 l" writes the pending (0, 0) and
// then (10, 0); a following "10 10 l" adds just its own point, giving three in all.
void AIParser::LineTo() {
    if (skipOperator) return;
    EnsurePath();
    if (currentCurve < 0 || currentPath->curves[currentCurve].type != Curve2::Linear) {
        EndCurve();
        NewCurve(Curve2::Linear);
    }
    AddCurrentPoint(false);
    AppendPoint(Token(0), Token(1), false);
    SetCurrentPoint(0, 1, true);
}

// The two short forms name three points: "v" takes the current point as its first handle,
// "y" its end point as its second, so every curve keeps the four points of a Bezier
// segment.
void AIParser::CurveTo(int form) {
    if (skipOperator) return;
    EnsurePath();
    EndCurve();
    NewCurve(Curve2::Bezier);
    const double startX = pointX, startY = pointY;
    AddCurrentPoint(true);
    // Guarantees the start point even when nothing was pending, as the segment needs four points.
    if (currentPath->curves[currentCurve].PointCount() == 0) AppendPoint(startX, startY, false);
    // Index of the end point's x operand: 4 for the full form, 2 for the short ones. From (0, 0),
    // "5 10 10 0 v" gives (0, 0), (0, 0), (5, 10), (10, 0), while the same operands with y give
    // (0, 0), (5, 10), (10, 0), (10, 0).
    size_t end = 4;
    if (form == 0) {
        AppendPoint(Token(0), Token(1), true);
        AppendPoint(Token(2), Token(3), true);
    } else if (form == 1) {
        AppendPoint(startX, startY, true);
        AppendPoint(Token(0), Token(1), true);
        end = 2;
    } else {
        AppendPoint(Token(0), Token(1), true);
        AppendPoint(Token(2), Token(3), true);
        end = 2;
    }
    AppendPoint(Token(end), Token(end + 1), false);
    SetCurrentPoint(end, end + 1, false);
    EndCurve();
}

// Finishes the path under construction and, with keep, appends it to the current profile. Without
// a path nothing is added, yet the state is still reset for the next one.
void AIParser::ClosePath(bool keep) {
    if (currentPath) {
        currentPath->UpdateAttachments();
        TidyPath(*currentPath);
        // Repeated because tidying may have removed points and whole curves.
        currentPath->UpdateAttachments();
        if (keep && currentProfile != nullptr && currentPath->curves.Count() > 0) {
            currentProfile->Outline()->outlines.Append(*currentPath);
            currentProfile->OutlineChanged();
            // FinishObject uses this count to tell a group with paths from an empty one.
            if (groupDepth > 0) ++groupKept;
        }
    }
    // An unkept path outside a group takes its profile and record with it. Groups, layers and
    // single-profile mode share a profile among paths, so there it must survive.
    if (!keep && groupDepth == 0 && !perLayer && !singleProfile) DropCurrentRecord();
    currentPath.reset();
    currentCurve = -1;
}

// ---- Profiles --------------------------------------------------------------------------

int AIParser::DerivedPaintType(const PaintFlags& flags) const {
    if (flags.filledAndStroked) return 0;
    return flags.filled ? 1 : 2;
}

void AIParser::SetPaintSeen(bool filledAndStroked) {
    for (PaintFlags* flags : {&groupPaint, &layerPaint, &parsePaint}) {
        if (filledAndStroked) flags->filledAndStroked = true;
        else flags->filled = true;
    }
}

void AIParser::DropCurrentRecord() {
    if (currentRecord != nullptr) {
        for (auto it = records.begin(); it != records.end(); ++it) {
            if (it->get() == currentRecord) {
                records.erase(it);
                // The iterator is invalid after the erase, so the loop has to stop here.
                break;
            }
        }
    }
    if (currentProfile != nullptr) scene.DeleteMember(currentProfile);
    currentRecord = nullptr;
    currentProfile = nullptr;
}

std::string AIParser::NextName(const char* prefix, int32_t& counter) {
    char name[Scene::kNameBufferSize];
    std::snprintf(name, sizeof name, "%s%d", prefix, int(counter++));
    if (scene.GetNameTable().Contains(name, true, false) != 0) scene.MakeUniqueName(name);
    return name;
}

void AIParser::NewProfile() {
    // A profile still open is finished first, with the paint gathered by the layer, the group or
    // the whole file, whichever applies.
    if (currentProfile != nullptr)
        FinishProfile(DerivedPaintType(perLayer ? layerPaint : (groupDepth > 0 ? groupPaint : parsePaint)));
    const std::string name = NextName("Illustrator Input ", inputCounter);
    auto* profile = new ProfileI(scene, name.c_str());  // the scene owns its members
    profile->SetFileName(path.c_str());
    profile->SetLayerName(perLayer ? layerName.c_str() : "");
    auto record = std::make_unique<AIProfileRecord>();
    record->profile = profile;
    std::snprintf(record->name, sizeof record->name, "%s", name.c_str());
    // Taken before the move into the vector; the record itself does not move, so the pointer stays
    // valid.
    currentRecord = record.get();
    currentProfile = profile;
    records.push_back(std::move(record));
}

void AIParser::FinishProfile(int paintType) {
    if (currentProfile != nullptr && currentRecord != nullptr) {
        currentRecord->noFill = fillSet ? 0 : 1;
        std::copy(fill, fill + 4, currentRecord->fill);
        currentRecord->noStroke = strokeSet ? 0 : 1;
        std::copy(stroke, stroke + 4, currentRecord->stroke);
        // The next profile reports only colours set from now on, while the colour values
        // themselves carry over.
        fillSet = strokeSet = false;
        // Translates the paint type into the record's own numbering: 0 becomes 2, 1 stays 1, and
        // anything else becomes 0.
        currentRecord->paintKind = paintType == 0 ? 2 : (paintType == 1 ? 1 : 0);
        currentProfile->SnapPointsNearOrigin();
    }
    currentProfile = nullptr;
    currentRecord = nullptr;
    currentPath.reset();
    currentCurve = -1;
}

void AIParser::FinishObject(int paintType, bool keep) {
    // Paint operators finish with keep off: in per-layer mode the layer's paths gather in
    // one profile until the layer ends.
    if ((!keep && perLayer) || hiddenLayer || groupDepth > 0) return;
    if (currentProfile == nullptr) return;
    std::string name;
    if (perLayer) {
        const int32_t highest = scene.HighestNameNumber(layerName.c_str());
        // A layer name not yet numbered in the scene is used as it is; if the highest number for
        // "Logo" is 2, the result is "Logo3".
        name = highest == 0 ? layerName : layerName + std::to_string(highest + 1);
        char buffer[Scene::kNameBufferSize];
        std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
        if (scene.GetNameTable().Contains(buffer, true, false) != 0) scene.MakeUniqueName(buffer);
        name = buffer;
    } else if (paintType == 3) {
        name = groupKept > 0 ? NextName("Illustrator Group ", groupCounter) : "AIPARSER_donotkeep1";
    } else if (paintType >= 0 && paintType <= 4) {
        name = NextName("Illustrator Object ", objectCounter);
    } else {
        name = NextName("Illustrator Unknown ", unknownCounter);
    }
    // In single-profile mode the profile stays open here, so later paths keep gathering in it.
    if (singleProfile) return;
    std::snprintf(currentRecord->name, sizeof currentRecord->name, "%s", name.c_str());
    // FinishProfile clears both members, so they are saved here for the empty-group case below,
    // where DropCurrentRecord needs them again.
    AIProfileRecord* record = currentRecord;
    ProfileI* profile = currentProfile;
    FinishProfile(paintType == 3 || paintType == 4 ? DerivedPaintType(groupPaint) : paintType);
    if (paintType == 3 && groupKept == 0) {
        // A group that kept no path gives no record.
        currentRecord = record;
        currentProfile = profile;
        DropCurrentRecord();
    }
}

void AIParser::EndOpenGroups() {
    while (groupDepth > 0) {
        // Lowered before the call, since FinishObject acts only at depth 0. Of several open
        // levels, only the outermost therefore produces an object.
        --groupDepth;
        FinishObject(3, true);
    }
}

IllustratorLoad LoadIllustratorProfile(ProfileI& profile) {
    // The paths are read into a side scene, so the working scene gets no new members.
    SceneX side;
    // Declared after the scene it refers to, so it is destroyed before that scene.
    AIParser parser(side);
    parser.SetPath(profile.FileName());
    const char* layer = profile.LayerName();
    const bool byLayer = layer != nullptr && layer[0] != '\0';
    const bool parsed = byLayer ? parser.Parse(true, layer, false, false) : parser.Parse(false, nullptr, true, false);
    if (!parsed) return IllustratorLoad::Unreadable;
    for (const auto& record : parser.Records()) {
        // The first record with paths wins; empty ones are passed over, and later ones are not
        // looked at.
        if (record->profile == nullptr || record->profile->Outline()->outlines.Count() == 0) continue;
        profile.SetOutline(*record->profile->Outline());
        // Needed for the single-profile case, where FinishProfile, which otherwise does the
        // snapping, has not run.
        profile.SnapPointsNearOrigin();
        return IllustratorLoad::Loaded;
    }
    return byLayer ? IllustratorLoad::NoLayer : IllustratorLoad::NoPaths;
}
