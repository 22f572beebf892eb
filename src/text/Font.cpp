#include "text/Font.h"

#include "text/TrueTypeFontParser.h"
#include "text/Type1FontParser.h"

#include "text/internal/SceneTextFields.h"

#include "foundation/CommandIO.h"
#include "foundation/Diagnostics.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace tolbrane {

bool fontParseTraceOn = false;

void FontParseTrace(const Font::Parser* parser, const char* format, ...) {
    (void)parser;
    if (!fontParseTraceOn) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, stderr);
}

void Font::Parser::ReportError(const char* message) {
    if (font.errorCode == 0) {
        font.errorCode = 1;
        font.errorMessage = message;
    }
    FontParseTrace(this, "%s\n", message);
}

// ---- Scene-command text ------------------------------------------------------------

static NameTable& FontCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

static int HandleFontName(CommandIO& stream, CommandEnabler& object) {
    Font& font = static_cast<Font&>(object);
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    std::snprintf(font.name, sizeof font.name, "%s", token);
    return kCommandOk;
}

// The two numbers are read and dropped, and the path does not become the font's: a font
// read back from a scene is always reloaded from the font list by its name. The path is
// kept only to be written again.
static int HandleFontInfo(CommandIO& stream, CommandEnabler& object) {
    Font& font = static_cast<Font&>(object);
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    std::snprintf(font.readFilePath, sizeof font.readFilePath, "%s", token);
    for (int i = 0; i < 2; ++i) {
        if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
        char* end = nullptr;
        std::strtol(token, &end, 10);
        if (end == token) return kCommandFailed;
    }
    return kCommandOk;
}

NameTable* Font::CommandTable() const { return &FontCommands(); }

int Font::WriteBody(CommandIO& stream) {
    scenetext::PrintQuoted(stream, "fontName", name);
    char escaped[text::detail::kQuotedNameSize];
    text::detail::CopyEscaped(filePath[0] != '\0' ? filePath : readFilePath, escaped);
    stream.PrintLine("fontInfo \"%s\" %d %d\n", escaped, infoA, infoB);
    return 0;
}

// ---- Construction ------------------------------------------------------------------

Font::Font() { InitGlyphStore(256, nullptr); }

Font::Font(bool deferConversion, int32_t kind, const char* fontName, const char* fontFilePath,
           CodeList* codeList)
    : fileKind(kind) {
    int32_t n = 256;
    if (codeList != nullptr) {
        PrepareCodeList(*codeList);
        n = codeList->Count();
    }
    InitGlyphStore(n, codeList);
    std::snprintf(name, sizeof name, "%s", fontName != nullptr ? fontName : "");
    std::snprintf(filePath, sizeof filePath, "%s", fontFilePath != nullptr ? fontFilePath : "");

    std::unique_ptr<Parser> parser;
    if (fileKind == kTrueType || fileKind == kOpenType) {
        parser = std::make_unique<TrueTypeFontParser>(*this);
    } else if (fileKind == kType1) {
        parser = std::make_unique<Type1FontParser>(*this);
    } else {
        ReportDiagnostic("Unrecognized font file type: %s\n", filePath);
        return;
    }
    parser->Parse(filePath, deferConversion);
    parser.reset();
    if (!deferConversion) ConvertGlyphs();
}

void Font::PrepareCodeList(CodeList& codeList) {
    constexpr uint16_t kLetterM = 77;
    for (int32_t i = 0; i < codeList.Count(); ++i) {
        if (codeList[i] == kLetterM) return;
        if (codeList[i] > kLetterM) {
            codeList.InsertAfter(i - 1, kLetterM);
            return;
        }
    }
    codeList.Append(kLetterM);
}

void Font::InitGlyphStore(int32_t n, const CodeList* codeList) {
    ReleaseOutlineStorage();
    outlines.Clear();
    advances.Clear();
    leftSideBearings.Clear();
    outlines.Resize(n);
    advances.Resize(n);
    leftSideBearings.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        advances[i] = 0.0f;
        leftSideBearings[i] = 0.0f;
    }
    hasCodeList = codeList != nullptr;
    if (codeList != nullptr)
        codes.Assign(*codeList);
    else
        codes.Clear();
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterCommand("fontName", HandleFontName);
        RegisterCommand("fontInfo", HandleFontInfo);
        RegisterCommand("end", text::detail::HandleBlockEnd);
    }
}

void Font::Assign(const Font& other) {
    if (this == &other) return;
    infoA = other.infoA;
    infoB = other.infoB;
    fileKind = other.fileKind;
    std::memcpy(name, other.name, sizeof name);
    std::memcpy(filePath, other.filePath, sizeof filePath);
    std::memcpy(readFilePath, other.readFilePath, sizeof readFilePath);
    encodingKind = other.encodingKind;
    yMax = other.yMax;
    yMin = other.yMin;
    xMax = other.xMax;
    xMin = other.xMin;
    unitsPerEm = other.unitsPerEm;
    errorCode = other.errorCode;
    errorMessage = nullptr;
    hasCodeList = other.hasCodeList;
    codes.Assign(other.codes);
    ReleaseOutlineStorage();
    outlines.Clear();
    outlines.Resize(other.outlines.Count());
    for (int32_t i = 0; i < other.outlines.Count(); ++i) outlines[i] = other.outlines[i];
    advances.Assign(other.advances);
    leftSideBearings.Assign(other.leftSideBearings);
    glyphs.Clear();
    glyphStore.Clear();
}

// ---- Look-ups ----------------------------------------------------------------------

int32_t Font::SlotForCode(uint16_t code, bool mapHigh) const {
    (void)mapHigh;
    if (!hasCodeList) return code < outlines.Count() ? int32_t(code) : -1;
    for (int32_t i = 0; i < codes.Count(); ++i) {
        if (codes[i] == code) return i < outlines.Count() ? i : -1;
    }
    return -1;
}

bool Font::HasGlyph(uint16_t code) const {
    const int32_t slot = SlotForCode(code, true);
    if (slot < 0) return false;
    if ((fileKind == kTrueType || fileKind == kOpenType) && hasCodeList && errorCode == 0) return true;
    return advances[slot] != 0.0f || outlines[slot].outlines.Count() > 0;
}

const InputProfile2& Font::GlyphOutline(uint16_t code) const {
    const int32_t slot = SlotForCode(code, true);
    return outlines[slot >= 0 ? slot : 0];
}

float Font::Advance(uint16_t code) const {
    const int32_t slot = SlotForCode(code, true);
    return slot >= 0 ? advances[slot] : 0.0f;
}

float Font::LeftSideBearing(uint16_t code) const {
    const int32_t slot = SlotForCode(code, true);
    return slot >= 0 ? leftSideBearings[slot] : 0.0f;
}

GlyphRecord& Font::AddGlyph(int32_t code, int32_t firstContour, int32_t contourCount) {
    const int32_t index = glyphs.AddSlot();
    GlyphRecord& record = glyphs[index];
    record = GlyphRecord();
    record.code = code;
    record.store = &glyphStore;
    record.firstContour = firstContour;
    record.contourCount = contourCount;
    return record;
}

GlyphRecord* Font::FindGlyph(int32_t code) {
    for (GlyphRecord& record : glyphs) {
        if (record.code == code) return &record;
    }
    return nullptr;
}

// ---- Raw glyph store ------------------------------------------------------------------

void GlyphStore::AppendContours(const GlyphStore& from, int32_t first, int32_t count, int32_t dx,
                                int32_t dy) {
    if (count <= 0) return;
    const int32_t start = from.ContourStart(first);
    const int32_t stop = from.contourEnds[first + count - 1];
    // Room first: from may be this store, whose arrays must not move while they are read.
    Reserve(stop - start, count);
    for (int32_t c = first; c < first + count; ++c) {
        StartContour();
        const int32_t end = from.contourEnds[c];
        for (int32_t i = from.ContourStart(c); i < end; ++i) {
            GlyphPoint p = from.points[i];
            p.x += dx;
            p.y += dy;
            AddPoint(p);
        }
    }
}

void GlyphStore::Truncate(int32_t c) {
    if (c < 0 || c >= contourEnds.Count()) return;
    points.Resize(ContourStart(c));
    contourEnds.Resize(c);
}

int32_t GlyphStore::AddName(const char* name, int32_t length) {
    const int32_t start = names.Count();
    if (length <= 0) return start;
    names.Resize(start + length);
    std::memcpy(names.Data() + start, name, size_t(length));
    return start;
}

void GlyphStore::Reserve(int32_t morePoints, int32_t moreContours) {
    // Grown by a share of the size, as appending would, so that many small reservations
    // do not each reallocate; unfilled, as every slot is written when it is added.
    auto grow = [](auto& array, int32_t more) {
        const int32_t needed = array.Count() + more;
        if (array.Capacity() < needed)
            array.ReserveUnfilled(std::max(needed, array.Capacity() + array.Capacity() / 2));
    };
    grow(points, morePoints);
    grow(contourEnds, moreContours);
}

void GlyphStore::Clear() {
    points.Clear();
    contourEnds.Clear();
    names.Clear();
}

// ---- File names --------------------------------------------------------------------

ByteString Font::FontFileExtension(const char* fileName) {
    if (fileName == nullptr) return ByteString();
    const char* dot = std::strrchr(fileName, '.');
    return dot != nullptr ? ByteString(dot) : ByteString();
}

static bool ExtensionIs(const char* fileName, const char* const* candidates) {
    ByteString extension = Font::FontFileExtension(fileName);
    extension.ToLower();
    for (; *candidates != nullptr; ++candidates) {
        if (extension.View() == *candidates) return true;
    }
    return false;
}

bool Font::IsType1FontFile(const char* fileName) {
    // ".t1" is the binary form (as in ".pfb" segments or plain) that some font packages use.
    static const char* const kExtensions[] = {".pfa", ".pfb", ".t1", nullptr};
    return ExtensionIs(fileName, kExtensions);
}

bool Font::IsTrueTypeFontFile(const char* fileName) {
    static const char* const kExtensions[] = {".ttf", ".otf", ".ttc", nullptr};
    return ExtensionIs(fileName, kExtensions);
}

// ---- Conversion --------------------------------------------------------------------

void Font::ReleaseOutlineStorage() {
    // Every list that borrows from the pools lets go of its slots first.
    for (InputProfile2& outline : outlines) outline.outlines.Clear();
    outlinePool.Release();
    curvePool.Release();
    pointPool.Release();
}

int Font::ConvertGlyphs() {
    if (errorCode != 0) return -1;
    const double s = 1.0 / double(unitsPerEm > 0 ? unitsPerEm : 2048);
    ReleaseOutlineStorage();
    for (int32_t k = 0; k < glyphs.Count(); ++k) {
        const GlyphRecord& record = glyphs[k];
        const uint16_t code = uint16_t(record.code);
        int32_t slot = code;
        // The TrueType reader delivers one record per listed code, in list order: try
        // that slot before searching the whole list.
        if (hasCodeList && k < codes.Count() && codes[k] == code) {
            slot = k;
        } else if (hasCodeList) {
            slot = -1;
            for (int32_t i = 0; i < codes.Count(); ++i) {
                if (codes[i] == code) {
                    slot = i;
                    break;
                }
            }
        }
        if (slot < 0 || slot >= outlines.Count()) continue;
        outlines[slot].Clear();
        advances[slot] = float(record.advanceWidth * s);
        leftSideBearings[slot] = float(record.leftSideBearing * s);
        ConvertGlyph(record, float(s), outlines[slot]);
    }
    glyphs.Clear();
    glyphStore.Clear();
    return 0;
}

namespace {

/// The font's pools that a contour's curves and points come from.
struct ContourStorage {
    SlotPool<Curve2>& curves;
    SlotPool<CurvePoint>& points;
};

/// Builds one closed outline from a raw contour, curve by curve.
class ContourBuilder {
public:
    /// The curves and their points come from the font's pools; the curve list starts
    /// with room for the curves a contour of rawPoints usually makes and grows in place
    /// at the end of the pool's block.
    ContourBuilder(InputProfile2& profile, float scale, int32_t rawPoints, const ContourStorage& storage)
        : scale(scale), storage(storage) {
        // A slot past the count holds a default outline (the array resets the slots it
        // gives up), at most with storage in its lists.
        outline = &profile.outlines[profile.outlines.AddSlot()];
        outline->closed = 1;
        if (outline->curves.Capacity() == 0) {
            const int32_t slots = FirstCurves(rawPoints);
            outline->curves.UseStorage(storage.curves.Take(slots), slots);
        }
        AppendCurve();
    }

    Curve2& Current() { return outline->curves.Last(); }
    Curve2& First() { return outline->curves[0]; }
    int32_t CurveCount() const { return outline->curves.Count(); }

    void AppendPoint(const GlyphPoint& p) { Current().points.Append(Scaled(p)); }

    void SetType(bool offSeen) { Current().type = offSeen ? Curve2::Bezier : Curve2::Linear; }

    /// Room for the current curve's points, taken from the font's pool while the curve
    /// is empty. The slots come unfilled: the curve writes its points into them and
    /// `SealCurrent` zeroes the rest once it is done.
    void ReservePoints(int32_t points) {
        if (Current().points.IsEmpty())
            Current().points.UseStorage(storage.points.TakeUnfilled(points), points);
        else if (Current().points.Capacity() < points)
            Current().points.Reserve(points);
    }

    /// Ends the current curve at its last point, the raw point last appended, and starts
    /// the next one there, with room for the given number of points. The point is made
    /// again rather than read back: a record just written piece by piece and read whole
    /// stalls until the writes have landed.
    void StartNewCurve(int32_t points, const GlyphPoint& last) {
        const CurvePoint at = Scaled(last);
        assert(Current().LastPoint()->x == at.x && Current().LastPoint()->y == at.y &&
               "the curve ends at the last raw point");
        Current().flags |= Curve2::kAttachedTail;
        AppendCurve();
        Current().flags |= Curve2::kAttachedHead;
        ReservePoints(points);
        Current().points.Append(at);
    }

    /// Replaces the current curve (an on-curve point, control points, an on-curve point)
    /// by quadratic pieces, one per control point, joined at the midpoints between
    /// control points; with tailOnLast false the last piece does not get attachedTail.
    void SplitIntoQuadratics(bool tailOnLast) {
        Curve2& curve = Current();
        const int32_t m0 = curve.PointCount();
        curve.type = Curve2::Bezier;
        if (m0 < 4) {
            // One piece at most: the curve as it is.
            if (m0 == 3 && tailOnLast) curve.flags |= Curve2::kAttachedTail;
            return;
        }
        // The curve keeps the first piece. The others are appended first, read from the
        // curve's points, which stay where they are while curves are appended (a moved
        // curve list hands its point lists over); the first piece then overwrites them.
        // Every point of a raw run is a default point at its position (types come with
        // normalisation), so the pieces' points are made anew from the positions rather
        // than copied: a record written a moment ago field by field and read whole
        // stalls until the writes have landed.
        const int32_t first = outline->curves.Count() - 1;
        const int32_t pieces = m0 - 2;
        auto midpoint = [](const CurvePoint& a, const CurvePoint& b) {
            return CurvePoint::FromPoint({(a.x + b.x) * 0.5, (a.y + b.y) * 0.5});
        };
        auto copy = [](const CurvePoint& a) { return CurvePoint::FromPoint({a.x, a.y}); };
        for (int32_t k = 1; k < pieces; ++k) {
            AppendCurve();
            Current().flags |= Curve2::kAttachedHead;
            ReservePoints(4);  // the second handle comes with normalisation
            const CurvePoint* original = outline->curves[first].points.Data();
            Curve2& piece = Current();
            piece.points.Append(midpoint(original[k], original[k + 1]));
            piece.points.Append(copy(original[k + 1]));
            piece.points.Append(k < pieces - 1 ? midpoint(original[k + 1], original[k + 2]) : copy(original[m0 - 1]));
            piece.type = Curve2::Bezier;
            if (tailOnLast || k < pieces - 1) piece.flags |= Curve2::kAttachedTail;
        }
        // The first piece ends at the midpoint of the first two control points: point 2
        // moves there (a default point, like the one it replaces).
        Curve2& kept = outline->curves[first];
        const CurvePoint& control = kept.PointAt(1);
        CurvePoint& end = kept.PointAt(2);
        end.x = (control.x + end.x) * 0.5;
        end.y = (control.y + end.y) * 0.5;
        kept.points.Resize(3);
        kept.flags |= Curve2::kAttachedTail;
        Seal(kept);
    }

    /// Seals the last curve and gives the curve slots left over back to the pool.
    void Finish() {
        SealCurrent();
        Curve2Array& curves = outline->curves;
        if (curves.BorrowsStorage() && curves.Capacity() > curves.Count() &&
            storage.curves.Shrink(curves.Data(), curves.Capacity(), curves.Count()))
            curves.ResizeBorrowedStorage(curves.Count());
        if (curves.Count() == 1) curves[0].flags |= Curve2::kClosed;
    }

private:
    /// A default point at the raw point, scaled in single precision as the outlines have
    /// always been.
    CurvePoint Scaled(const GlyphPoint& p) const {
        return CurvePoint::FromPoint({double(float(p.x) * scale), double(float(p.y) * scale)});
    }

    /// Zeroes the current curve's borrowed point slots past its count, as fresh array
    /// storage shows them (the pool hands them out unfilled).
    void SealCurrent() { Seal(Current()); }
    void Seal(Curve2& curve) {
        CurvePointArray& points = curve.points;
        if (!points.BorrowsStorage()) return;
        const int32_t count = points.Count();
        // Usually a slot or two (more after a quadratic run keeps only its first piece),
        // zeroed one whole point at a time, which compiles to a few stores rather than a call.
        for (CurvePoint* slot = points.Data() + count; slot != points.Data() + points.Capacity(); ++slot)
            std::memset(static_cast<void*>(slot), 0, sizeof(CurvePoint));
    }

    /// Appends an empty Linear curve after sealing the one before. The slot is reset
    /// field by field rather than assigned a new curve: a temporary curve per slot was a
    /// good part of the cost.
    void AppendCurve() {
        Curve2Array& curves = outline->curves;
        if (curves.Count() > 0) SealCurrent();
        if (curves.Count() == curves.Capacity() && curves.BorrowsStorage()) GrowCurves();
        // Resize rather than AddSlot: there is room by now (or the list is its own and
        // grows as AddSlot would), and the growth call AddSlot makes is not inlined.
        curves.Resize(curves.Count() + 1);
        Curve2& curve = curves.Last();
        curve.flags = 0;
        curve.type = Curve2::Linear;
        curve.length = 0.0;
        curve.ClearPoints();
        curve.arcLengths.reset();
    }

    /// Makes room for more curves in the pool: in place when the list's slots are the
    /// last the pool handed out, else in a new run of slots that the curves move to
    /// (their point lists handed over, not copied).
    void GrowCurves() {
        Curve2Array& curves = outline->curves;
        const int32_t count = curves.Count();
        const int32_t slots = count + std::max(2, count / 4);
        if (storage.curves.Extend(curves.Data(), curves.Capacity(), slots - curves.Capacity())) {
            curves.ResizeBorrowedStorage(slots);
            return;
        }
        Curve2* run = storage.curves.Take(slots);
        for (int32_t i = 0; i < count; ++i) {
            Curve2& from = curves[i];
            Curve2& to = run[i];
            to.flags = from.flags;
            to.type = from.type;
            to.length = from.length;
            std::swap(to.points, from.points);
            std::swap(to.arcLengths, from.arcLengths);
        }
        curves.UseStorage(run, slots);
        curves.Resize(count);
    }

    /// Curve slots a contour of so many raw points starts with: about a curve per two
    /// points (an on-curve point and a control point each), which most contours stay
    /// near; the slots not used go back to the pool.
    static int32_t FirstCurves(int32_t rawPoints) { return std::max(2, rawPoints / 2); }

    CompositeCurve2* outline = nullptr;
    float scale;
    const ContourStorage& storage;
};

}  // namespace

/// Room for the points of the contour's curve that starts at point first, up to the
/// on-curve point where the conversions below start the next curve, and four at least
/// for a curve with control points (a quadratic piece gains its second handle when the
/// handles are normalised; a longer run is split into such pieces, the curve keeping the
/// first). The last curve gets one more: it may close on the contour's start. (When the
/// start moves, the first curve drops a control point or trades it for the midpoint it
/// implies, so it never needs more.)
static int32_t CurvePointsFrom(const GlyphContour& contour, int32_t first) {
    const int32_t n = contour.Count();
    bool offSeen = false;
    for (int32_t j = first + 1; j < n - 1; ++j) {
        if (!contour[j].onCurve) {
            offSeen = true;
        } else if (!contour[j + 1].onCurve || offSeen) {
            return std::max(j - first + 1, offSeen ? 4 : 2);
        }
    }
    return std::max(n - first, 4) + 1;
}

static void ConvertCubicContour(const GlyphContour& contour, float s, const ContourStorage& storage, InputProfile2& profile) {
    const int32_t n = contour.Count();
    if (n == 0) return;
    ContourBuilder builder(profile, s, n, storage);
    builder.ReservePoints(CurvePointsFrom(contour, 0));
    bool offSeen = false;
    for (int32_t i = 0; i < n; ++i) {
        const GlyphPoint& p = contour[i];
        builder.AppendPoint(p);
        if (i == 0) continue;
        if (!p.onCurve) {
            offSeen = true;
        } else if (i < n - 1 && (!contour[i + 1].onCurve || offSeen)) {
            builder.SetType(offSeen);
            builder.StartNewCurve(CurvePointsFrom(contour, i), p);
            offSeen = false;
        }
    }
    if (builder.Current().PointCount() == 1) builder.AppendPoint(contour[0]);
    builder.SetType(offSeen);
    builder.Finish();
}

/// Converts a contour of quadratic segments that starts and ends on the curve, as
/// TrueType contours do, straight into its final curves: as `ConvertQuadraticContour`
/// converts it, curve for curve and point for point, but with every curve's points
/// counted first, so that each list is taken from the font's pools once at its final
/// size and every point is written once, in its place. Such a contour's curves are runs
/// of on-curve points (polylines) and runs of control points between two on-curve
/// points: one control point is a quadratic segment, more are split into one segment
/// each, joined at the midpoints between the control points. A segment gets four point
/// slots, the fourth zeroed for the handle that normalisation adds. False, with nothing
/// changed, for any other contour.
static bool ConvertOnCurveContour(const GlyphContour& contour, float s, const ContourStorage& storage,
                                  InputProfile2& profile) {
    // Slots of one contour's points taken in one go; a larger contour goes the general way.
    constexpr int64_t kMaxContourSlots = int64_t(1) << 20;
    const int32_t n = contour.Count();
    if (n < 2 || !contour[0].onCurve || !contour[n - 1].onCurve) return false;
    // The outline slot must come without curves of its own, as fresh slots do.
    const int32_t slot = profile.outlines.Count();
    if (slot < profile.outlines.Capacity() && profile.outlines.Data()[slot].curves.Capacity() != 0) return false;

    // The curves end at on-curve points: a run of on-curve points ends before the first
    // control point, a run of control points at the next on-curve point. Point n - 1 is
    // on the curve, so every run ends by it.
    int64_t curveCount = 0;
    int64_t slotCount = 0;
    for (int32_t start = 0; start < n - 1;) {
        int32_t end = start + 1;
        if (contour[end].onCurve) {
            while (end < n - 1 && contour[end + 1].onCurve) ++end;
            curveCount += 1;
            slotCount += end - start + 1;
        } else {
            while (!contour[end].onCurve) ++end;
            curveCount += end - start - 1;
            slotCount += 4 * int64_t(end - start - 1);
        }
        start = end;
    }
    if (slotCount > kMaxContourSlots) return false;

    CompositeCurve2& outline = profile.outlines[profile.outlines.AddSlot()];
    outline.closed = 1;
    const int32_t curves = int32_t(curveCount);
    outline.curves.UseStorage(storage.curves.Take(curves), curves);
    outline.curves.Resize(curves);
    CurvePoint* slots = storage.points.TakeUnfilled(int32_t(slotCount));
    auto scaled = [s](const GlyphPoint& p) { return Point2{double(float(p.x) * s), double(float(p.y) * s)}; };
    auto midpoint = [](const Point2& a, const Point2& b) { return Point2{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; };
    Curve2* curve = outline.curves.Data();
    // Starts the next curve with `used` of `room` slots; the points are written after.
    auto startCurve = [&](int16_t type, int32_t used, int32_t room) {
        curve->type = type;
        curve->points.UseStorage(slots, room);
        curve->points.Resize(used);
        CurvePoint* points = slots;
        slots += room;
        return points;
    };
    auto startSegment = [&](const Point2& a, const Point2& control, const Point2& b) {
        CurvePoint* points = startCurve(Curve2::Bezier, 3, 4);
        points[0] = CurvePoint::FromPoint(a);
        points[1] = CurvePoint::FromPoint(control);
        points[2] = CurvePoint::FromPoint(b);
        std::memset(static_cast<void*>(points + 3), 0, sizeof(CurvePoint));
        ++curve;
    };
    for (int32_t start = 0; start < n - 1;) {
        int32_t end = start + 1;
        if (contour[end].onCurve) {
            while (end < n - 1 && contour[end + 1].onCurve) ++end;
            CurvePoint* points = startCurve(Curve2::Linear, end - start + 1, end - start + 1);
            for (int32_t i = start; i <= end; ++i) *points++ = CurvePoint::FromPoint(scaled(contour[i]));
            ++curve;
        } else {
            while (!contour[end].onCurve) ++end;
            Point2 from = scaled(contour[start]);
            Point2 control = scaled(contour[start + 1]);
            for (int32_t i = start + 2; i < end; ++i) {
                const Point2 next = scaled(contour[i]);
                const Point2 joint = midpoint(control, next);
                startSegment(from, control, joint);
                from = joint;
                control = next;
            }
            startSegment(from, control, scaled(contour[end]));
        }
        start = end;
    }
    Curve2* first = outline.curves.Data();
    for (int32_t c = 0; c < curves; ++c) {
        first[c].flags = uint16_t((c > 0 ? Curve2::kAttachedHead : 0) | (c < curves - 1 ? Curve2::kAttachedTail : 0));
    }
    if (curves == 1) first[0].flags |= Curve2::kClosed;
    return true;
}

static void ConvertQuadraticContour(const GlyphContour& contour, float s, bool keepCubic, const ContourStorage& storage,
                                    InputProfile2& profile) {
    const int32_t n = contour.Count();
    if (n == 0) return;
    ContourBuilder builder(profile, s, n, storage);
    builder.ReservePoints(CurvePointsFrom(contour, 0));
    bool offSeen = false;
    bool startMoved = false;
    int32_t offRun = contour[0].onCurve ? 0 : 1;
    for (int32_t i = 0; i < n; ++i) {
        const GlyphPoint& p = contour[i];
        builder.AppendPoint(p);
        if (i == 0) continue;
        Curve2& curve = builder.Current();
        if (!p.onCurve) {
            offSeen = true;
            ++offRun;
            if (i == 1 && offRun == 2) {
                // Two control points open the contour: it starts at their implied
                // on-curve midpoint.
                const CurvePoint p0 = curve.PointAt(0);
                const CurvePoint p1 = curve.PointAt(1);
                curve.points.RemoveAt(0);
                curve.points.InsertAfter(-1,
                                         CurvePoint::FromPoint({(p0.x + p1.x) * 0.5, (p0.y + p1.y) * 0.5}));
                startMoved = true;
                offRun = 0;
            }
            continue;
        }
        if (i == 1 && offRun == 1) {
            curve.points.RemoveAt(0);
            startMoved = true;
        }
        offRun = 0;
        if (i < n - 1 && (!contour[i + 1].onCurve || offSeen)) {
            const bool cubicRun = keepCubic && i % 3 == 0 && i >= 3 && contour[i - 3].onCurve &&
                                  !contour[i - 2].onCurve && !contour[i - 1].onCurve;
            if (cubicRun || !offSeen || curve.PointCount() <= 3)
                builder.SetType(offSeen);
            else
                builder.SplitIntoQuadratics(true);
            builder.StartNewCurve(CurvePointsFrom(contour, i), p);
            offSeen = false;
        }
    }

    Curve2& last = builder.Current();
    bool closingRun = false;
    if (last.PointCount() == 1) {
        builder.AppendPoint(contour[0]);
        builder.SetType(offSeen);
    } else if (startMoved) {
        const CurvePoint start = builder.First().PointAt(0);
        last.AppendPointRecord(start);
        closingRun = true;
    } else if (!offSeen || last.PointCount() <= 3) {
        builder.SetType(offSeen);
    } else {
        closingRun = true;
    }
    if (closingRun) {
        Curve2& run = builder.Current();
        const bool cubicEnd = keepCubic && run.PointCount() % 4 == 0 && n >= 4 && contour[n - 4].onCurve &&
                              !contour[n - 3].onCurve && !contour[n - 2].onCurve && contour[n - 1].onCurve;
        if (cubicEnd)
            builder.SetType(offSeen);
        else
            builder.SplitIntoQuadratics(false);
    }
    builder.Finish();
}

void Font::ConvertGlyph(const GlyphRecord& record, float scale, InputProfile2& outline) {
    if (fileKind != kType1 && fileKind != kTrueType && fileKind != kOpenType) return;
    // Every format the fonts come in fills its contours by the non-zero rule.
    outline.fillRule = InputProfile2::FillRule::NonZero;
    const GlyphContours contours = record.Contours();
    const int32_t needed = outline.outlines.Count() + contours.Count();
    if (outline.outlines.Capacity() == 0 && needed > 0)
        outline.outlines.UseStorage(outlinePool.Take(needed), needed);
    else if (outline.outlines.Capacity() < needed)
        outline.outlines.Reserve(needed);
    const ContourStorage storage{curvePool, pointPool};
    for (const GlyphContour& contour : contours) {
        if (fileKind == kType1)
            ConvertCubicContour(contour, scale, storage, outline);
        else if (fileKind == kOpenType || !ConvertOnCurveContour(contour, scale, storage, outline))
            ConvertQuadraticContour(contour, scale, fileKind == kOpenType, storage, outline);
    }
    outline.NormalizeHandles();
}

}  // namespace tolbrane
