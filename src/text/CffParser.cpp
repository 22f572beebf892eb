#include "text/CffParser.h"

#include "text/Font.h"
#include "text/TrueTypeFontParser.h"
#include "text/internal/CharStringNumbers.h"
#include "text/internal/FontData.h"

#include "foundation/BusyCursor.h"
#include "foundation/Diagnostics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace tolbrane {

using text::detail::FontData;
using text::detail::kFirstSmallInt;
using text::detail::kLastPositiveTwoByte;
using text::detail::kLastSmallInt;
using text::detail::kLastTwoByte;
using text::detail::SmallIntValue;
using text::detail::TwoByteIntValue;

static const char* const kBadCff = "Damaged 'CFF ' table.";
static const char* const kNoCffFont = "No font of that name in the 'CFF ' table.";
static const char* const kBadCharString = "Damaged CFF glyph outline.";

// Limits of the Type 2 charstring format (argument stack, subroutine nesting, transient
// array), plus a bound on the work of one glyph so that subroutines calling each other
// many times over cannot stall a load.
static constexpr int kMaxStack = 48;
static constexpr int kMaxSubrDepth = 10;
static constexpr int kTransientSize = 32;
static constexpr int64_t kMaxBytesPerGlyph = 200000;
static constexpr int kMaxDictOperands = 48;
// Coordinates beyond this cannot come from a real outline (and would not fit int32).
static constexpr double kMaxCoordinate = 1e8;

// Bytes of DICT data and charstrings: operators below 32 (12 escapes to a second byte),
// numbers from 32 on and behind their prefixes.
constexpr uint8_t kLastDictOperator = 21;
constexpr uint8_t kEscapeByte = 12;
constexpr uint8_t kShortIntPrefix = 28;  ///< a 16-bit integer follows
constexpr uint8_t kLongIntPrefix = 29;   ///< DICT: a 32-bit integer follows
constexpr uint8_t kRealPrefix = 30;      ///< DICT: a packed decimal real follows
// An escaped DICT operator is numbered 1200 plus its second byte.
constexpr int kEscapedDictOperator = 1200;

// DICT operators read (Top DICT, font DICTs of the FDArray, Private DICT).
enum DictOperator : int {
    kCharStringsOp = 17,
    kPrivateOp = 18,
    kSubrsOp = 19,
    kDefaultWidthXOp = 20,
    kNominalWidthXOp = 21,
    kCharstringTypeOp = kEscapedDictOperator + 6,
    kFontMatrixOp = kEscapedDictOperator + 7,
    kRosOp = kEscapedDictOperator + 30,
    kFdArrayOp = kEscapedDictOperator + 36,
    kFdSelectOp = kEscapedDictOperator + 37,
};

// Type 2 charstring operators, and (after the escape byte) the escaped ones.
enum CharStringOperator : uint8_t {
    kHstem = 1,
    kVstem = 3,
    kVmoveto = 4,
    kRlineto = 5,
    kHlineto = 6,
    kVlineto = 7,
    kRrcurveto = 8,
    kCallsubr = 10,
    kReturn = 11,
    kEscape = 12,
    kEndchar = 14,
    kHstemhm = 18,
    kHintmask = 19,
    kCntrmask = 20,
    kRmoveto = 21,
    kHmoveto = 22,
    kVstemhm = 23,
    kRcurveline = 24,
    kRlinecurve = 25,
    kVvcurveto = 26,
    kHhcurveto = 27,
    kCallgsubr = 29,
    kVhcurveto = 30,
    kHvcurveto = 31,
};

enum EscapedOperator : uint8_t {
    kAnd = 3,
    kOr = 4,
    kNot = 5,
    kAbs = 9,
    kAdd = 10,
    kSub = 11,
    kDiv = 12,
    kNeg = 14,
    kEq = 15,
    kDrop = 18,
    kPut = 20,
    kGet = 21,
    kIfelse = 22,
    kRandom = 23,
    kMul = 24,
    kSqrt = 26,
    kDup = 27,
    kExch = 28,
    kIndex = 29,
    kRoll = 30,
    kHflex = 34,
    kFlex = 35,
    kHflex1 = 36,
    kFlex1 = 37,
};

// FDSelect formats.
constexpr uint8_t kFdSelectPerGlyph = 0;
constexpr uint8_t kFdSelectRanges = 3;
// The charstring format read (Type 2).
constexpr int32_t kType2CharStrings = 2;

struct CffParser::CharStringState {
    GlyphStore* store = nullptr;    ///< receives the glyph's contours
    int32_t firstContour = 0;       ///< the glyph's first contour in the store
    double x = 0, y = 0;            ///< current point, charstring units
    double startX = 0, startY = 0;  ///< start of the open contour
    /// The pen as last stored: every change of the pen stores it before a segment begins.
    GlyphPoint pen;
    bool contourOpen = false;
    bool pathStarted = false;
    double stack[kMaxStack] = {};
    int count = 0;
    bool widthPending = true;
    int stemCount = 0;
    bool ended = false;  ///< endchar met
    int64_t budget = kMaxBytesPerGlyph;
    double transient[kTransientSize] = {};
    uint32_t random = 0x2F6B7A1Du;
    int32_t glyph = 0;
};

CffParser::CffParser(TrueTypeFontParser& owner) : owner(owner) {}

CffParser::~CffParser() = default;

// ---- INDEX and DICT ----------------------------------------------------------------

bool CffParser::ReadIndex(FontData& d, CffIndex& out) {
    out = CffIndex();
    uint16_t count = 0;
    if (!d.ReadU16(count)) return false;
    out.count = count;
    if (count == 0) {
        out.dataBase = d.Tell();
        out.offsets.assign(1, 1);
        return true;
    }
    uint8_t offSize = 0;
    if (!d.ReadU8(offSize) || offSize < 1 || offSize > 4 || (uint32_t(count) + 1) * offSize > d.Remaining())
        return false;
    out.offsets.resize(size_t(count) + 1);
    for (uint32_t& offset : out.offsets) d.ReadOffset(offSize, offset);
    if (out.offsets[0] != 1) return false;
    for (size_t i = 1; i < out.offsets.size(); ++i) {
        if (out.offsets[i] < out.offsets[i - 1]) return false;
    }
    out.dataBase = d.Tell();
    // The data of the last object must end inside the table.
    return d.Skip(out.offsets.back() - 1);
}

namespace {

/// One DICT entry: its operator (12 x as 1200 + x) and operands.
struct DictEntry {
    int op = -1;
    double operands[kMaxDictOperands] = {};
    int count = 0;
};

}  // namespace

/// A real operand in nibbles; false for a malformed one.
static bool ReadDictReal(FontData& d, uint32_t end, double& out) {
    std::string text;
    while (d.Tell() < end) {
        uint8_t b = 0;
        d.ReadU8(b);
        for (int shift = 4; shift >= 0; shift -= 4) {
            // Nibbles: the digits, then '.', 'E', 'E-', a reserved one, '-' and the end.
            enum : int { kPoint = 0xA, kExponent, kNegativeExponent, kReserved, kMinus, kEnd };
            const int nibble = (b >> shift) & 0xF;
            if (nibble <= 9)
                text.push_back(char('0' + nibble));
            else if (nibble == kPoint)
                text.push_back('.');
            else if (nibble == kExponent)
                text.push_back('E');
            else if (nibble == kNegativeExponent)
                text += "E-";
            else if (nibble == kMinus)
                text.push_back('-');
            else if (nibble == kEnd) {
                double value = 0;
                const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
                if (result.ec != std::errc() || !std::isfinite(value)) value = 0;
                out = value;
                return true;
            } else {
                return false;
            }
            if (text.size() > 64) return false;
        }
    }
    return false;
}

/// The next entry of a DICT ending at `end`; false at the end of the DICT. A malformed
/// entry comes back with op -2 and is passed over by the callers.
static bool ReadDictEntry(FontData& d, uint32_t end, DictEntry& entry) {
    entry.op = -1;
    entry.count = 0;
    if (d.Tell() >= end) return false;
    while (d.Tell() < end) {
        uint8_t b = 0;
        d.ReadU8(b);
        if (b <= kLastDictOperator) {
            entry.op = b;
            if (b == kEscapeByte) {
                uint8_t second = 0;
                if (d.Tell() >= end) return false;
                d.ReadU8(second);
                entry.op = kEscapedDictOperator + second;
            }
            return true;
        }
        double value = 0;
        bool ok = true;
        if (b == kShortIntPrefix || b == kLongIntPrefix) {
            const uint32_t size = b == kShortIntPrefix ? 2 : 4;
            if (end - d.Tell() < size) {
                ok = false;
            } else if (b == kShortIntPrefix) {
                int16_t v = 0;
                d.ReadI16(v);
                value = v;
            } else {
                int32_t v = 0;
                d.ReadI32(v);
                value = v;
            }
        } else if (b == kRealPrefix) {
            ok = ReadDictReal(d, end, value);
        } else if (b >= kFirstSmallInt && b <= kLastSmallInt) {
            value = SmallIntValue(b);
        } else if (b > kLastSmallInt && b <= kLastTwoByte) {
            uint8_t b1 = 0;
            if (d.Tell() >= end) {
                ok = false;
            } else {
                d.ReadU8(b1);
                value = TwoByteIntValue(b, b1);
            }
        } else {
            ok = false;  // reserved byte
        }
        if (!ok || entry.count >= kMaxDictOperands) {
            entry.op = -2;
            entry.count = 0;
            return true;
        }
        entry.operands[entry.count++] = value;
    }
    return false;
}

/// A DICT number used as an integer: truncated, and held to the int32 range (a real
/// beyond it would make the conversion undefined).
static int32_t DictInteger(double v) {
    if (!(v > double(INT32_MIN))) return INT32_MIN;
    if (!(v < double(INT32_MAX))) return INT32_MAX;
    return int32_t(v);
}

static bool FitsOffset(double v) { return v >= 0 && v <= double(UINT32_MAX); }

bool CffParser::ReadTopDict(uint32_t offset, uint32_t length, bool topLevel, CffTopDict& out) {
    out = CffTopDict();
    FontData table(tableBytes, tableSize);
    FontData d;
    if (!table.Sub(offset, length, d)) return false;
    DictEntry entry;
    bool first = true;
    while (ReadDictEntry(d, d.Size(), entry)) {
        const bool wasFirst = first;
        first = false;
        const int n = entry.count;
        const double* v = entry.operands;
        switch (entry.op) {
            case kCharStringsOp:
                if (n >= 1 && FitsOffset(v[n - 1])) out.charStrings = uint32_t(v[n - 1]);
                break;
            case kPrivateOp:
                if (n >= 2 && FitsOffset(v[n - 2]) && FitsOffset(v[n - 1])) {
                    out.privateSize = uint32_t(v[n - 2]);
                    out.privateOffset = uint32_t(v[n - 1]);
                    out.hasPrivate = true;
                }
                break;
            case kCharstringTypeOp:
                if (n >= 1) out.charstringType = DictInteger(v[n - 1]);
                break;
            case kFontMatrixOp:
                if (n >= 6) {
                    for (int i = 0; i < 6; ++i) out.fontMatrix[i] = v[n - 6 + i];
                    out.hasFontMatrix = true;
                }
                break;
            case kRosOp:
                if (wasFirst) out.isCid = true;
                break;
            case kFdArrayOp:
                if (n >= 1 && FitsOffset(v[n - 1])) out.fdArray = uint32_t(v[n - 1]);
                break;
            case kFdSelectOp:
                if (n >= 1 && FitsOffset(v[n - 1])) out.fdSelect = uint32_t(v[n - 1]);
                break;
            default:
                break;
        }
    }
    (void)topLevel;
    return true;
}

bool CffParser::ReadPrivateDict(uint32_t offset, uint32_t length, CffPrivateInfo& out) {
    out = CffPrivateInfo();
    FontData table(tableBytes, tableSize);
    FontData d;
    if (!table.Sub(offset, length, d)) return false;
    DictEntry entry;
    while (ReadDictEntry(d, d.Size(), entry)) {
        if (entry.count < 1) continue;
        const double value = entry.operands[entry.count - 1];
        if (entry.op == kSubrsOp) {
            // Subrs is relative to the Private DICT; 0 would point at the DICT itself.
            if (!(value > 0 && double(offset) + value < double(tableSize))) return false;
            out.subrs = offset + uint32_t(value);
        } else if (entry.op == kDefaultWidthXOp) {
            out.defaultWidthX = DictInteger(value);
        } else if (entry.op == kNominalWidthXOp) {
            out.nominalWidthX = DictInteger(value);
        }
    }
    return true;
}

bool CffParser::ReadSubrIndexAt(uint32_t offset, CffIndex& out) {
    FontData d(tableBytes, tableSize);
    return d.Seek(offset) && ReadIndex(d, out);
}

static int32_t SubrBias(uint32_t count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

bool CffParser::ReadFdSelect(uint32_t offset, uint32_t glyphs, uint32_t fdCount) {
    FontData d(tableBytes, tableSize);
    uint8_t format = 0;
    if (!d.Seek(offset) || !d.ReadU8(format)) return false;
    fdRanges.clear();
    if (format == kFdSelectPerGlyph) {
        if (glyphs > d.Remaining()) return false;
        for (uint32_t g = 0; g < glyphs; ++g) {
            uint8_t fd = 0;
            d.ReadU8(fd);
            if (fd >= fdCount) return false;
            fdRanges.push_back({int32_t(g), fd});
        }
    } else if (format == kFdSelectRanges) {
        uint16_t ranges = 0;
        if (!d.ReadU16(ranges) || ranges == 0 || uint32_t(ranges) * 3 + 2 > d.Remaining()) return false;
        for (uint16_t r = 0; r < ranges; ++r) {
            uint16_t first = 0;
            uint8_t fd = 0;
            d.ReadU16(first);
            d.ReadU8(fd);
            // Ranges start at glyph 0 and rise; each names an existing font DICT.
            if (fd >= fdCount || (r == 0 && first != 0) || (r > 0 && first <= fdRanges.back().firstGlyph))
                return false;
            fdRanges.push_back({first, fd});
        }
        uint16_t sentinel = 0;
        d.ReadU16(sentinel);
        if (sentinel <= fdRanges.back().firstGlyph) return false;
    } else {
        return false;
    }
    fdRanges.push_back({int32_t(glyphs), -1});
    return true;
}

bool CffParser::ReadFontSetup(const FontData& table) {
    tableBytes = table.Bytes();
    tableSize = table.Size();
    FontData d(tableBytes, tableSize);
    uint8_t major = 0, minor = 0, hdrSize = 0, offSize = 0;
    CffIndex names, topDicts, strings;
    if (!d.ReadU8(major) || !d.ReadU8(minor) || !d.ReadU8(hdrSize) || !d.ReadU8(offSize) || hdrSize < 4 ||
        !d.Seek(hdrSize) || !ReadIndex(d, names) || !ReadIndex(d, topDicts) || !ReadIndex(d, strings) ||
        !ReadIndex(d, globalSubrs)) {
        owner.Fail(kBadCff);
        return false;
    }
    // With several fonts in the FontSet, the one named like the font is drawn.
    uint32_t fontIndex = 0;
    if (names.count != 1) {
        const char* wanted = owner.TargetFont().name;
        const size_t wantedLength = std::strlen(wanted);
        bool found = false;
        for (uint32_t i = 0; i < names.count && !found; ++i) {
            if (names.Length(i) == wantedLength &&
                std::memcmp(tableBytes + names.Start(i), wanted, wantedLength) == 0) {
                fontIndex = i;
                found = true;
            }
        }
        if (!found) {
            owner.Fail(kNoCffFont);
            return false;
        }
    }
    if (fontIndex >= topDicts.count ||
        !ReadTopDict(topDicts.Start(fontIndex), topDicts.Length(fontIndex), true, topDict) ||
        topDict.charstringType != kType2CharStrings || topDict.charStrings == 0) {
        owner.Fail(kBadCff);
        return false;
    }
    FontData at(tableBytes, tableSize);
    if (!at.Seek(topDict.charStrings) || !ReadIndex(at, charStrings)) {
        owner.Fail(kBadCff);
        return false;
    }
    if (topDict.hasPrivate && topDict.privateSize > 0) {
        if (!ReadPrivateDict(topDict.privateOffset, topDict.privateSize, privateInfo) ||
            (privateInfo.subrs != 0 && !ReadSubrIndexAt(privateInfo.subrs, localSubrs))) {
            owner.Fail(kBadCff);
            return false;
        }
        hasLocalSubrs = privateInfo.subrs != 0;
    }

    // Charstring coordinates are mapped to the font units of 'head' (which 'hmtx' uses)
    // through the FontMatrix: font units = unitsPerEm x FontMatrix x point. The usual
    // matrix (1 / unitsPerEm) leaves them as they are.
    if (topDict.hasFontMatrix) {
        const double upem = double(owner.TargetFont().unitsPerEm);
        for (int i = 0; i < 6; ++i) transform[i] = topDict.fontMatrix[i] * upem;
        for (double v : transform) {
            if (!std::isfinite(v) || std::fabs(v) > 1e6) {
                owner.Fail(kBadCff);
                return false;
            }
        }
        const double identity[6] = {1, 0, 0, 1, 0, 0};
        transformPoints = false;
        for (int i = 0; i < 6; ++i) {
            if (std::fabs(transform[i] - identity[i]) > 1e-9) transformPoints = true;
        }
    }

    if (!topDict.isCid || topDict.fdArray == 0 || topDict.fdSelect == 0) {
        topDict.isCid = false;
        return true;
    }
    CffIndex fdArray;
    FontData fd(tableBytes, tableSize);
    if (!fd.Seek(topDict.fdArray) || !ReadIndex(fd, fdArray) || fdArray.count == 0) {
        owner.Fail(kBadCff);
        return false;
    }
    fdSubrs.assign(fdArray.count, CffIndex());
    fdHasSubrs.assign(fdArray.count, false);
    for (uint32_t i = 0; i < fdArray.count; ++i) {
        CffTopDict fontDict;
        CffPrivateInfo info;
        if (!ReadTopDict(fdArray.Start(i), fdArray.Length(i), false, fontDict) || !fontDict.hasPrivate ||
            !ReadPrivateDict(fontDict.privateOffset, fontDict.privateSize, info)) {
            owner.Fail(kBadCff);
            return false;
        }
        // A font DICT without local subroutines is valid; calls into them are not.
        if (info.subrs != 0) {
            if (!ReadSubrIndexAt(info.subrs, fdSubrs[i])) {
                owner.Fail(kBadCff);
                return false;
            }
            fdHasSubrs[i] = true;
        }
    }
    if (!ReadFdSelect(topDict.fdSelect, charStrings.count, fdArray.count)) {
        owner.Fail(kBadCff);
        return false;
    }
    return true;
}

// ---- Glyphs ------------------------------------------------------------------------

bool CffParser::ReadAllGlyphs() {
    BusyCursor cursor;
    Font& font = owner.TargetFont();
    IntArray& map = owner.charToGlyph;
    // Each glyph is run once, into the font's glyph store; records of codes that share a
    // glyph share its contours. A glyph's first contour, or -1 before it is run.
    struct GlyphContourRun {
        int32_t first = -1;
        int32_t count = 0;
    };
    std::vector<GlyphContourRun> runs(size_t(owner.glyphCount));
    GlyphStore& store = font.glyphStore;
    // A damaged glyph is refused on its own: its codes get no outline and the rest of the
    // font stays usable. Only a font of which no outline asked for can be run is refused.
    int32_t damaged = 0;
    bool anyOutline = false;
    // Room for the points at once: a glyph stores about as many points as its charstring
    // has bytes (a quarter more allowed for the subroutines it calls), and one or two
    // contours. Codes sharing a glyph count it again, so the sum is held to the bytes of
    // all charstrings: what is reserved stays in proportion to the file.
    int64_t charStringBytes = 0;
    for (int32_t i = 0; i < map.Count(); ++i) {
        const int32_t g = map[i];
        if (g >= 0 && uint32_t(g) < charStrings.count) charStringBytes += charStrings.Length(uint32_t(g));
    }
    charStringBytes = std::min<int64_t>(charStringBytes, charStrings.offsets.back() - 1);
    const int64_t expectedPoints = charStringBytes + charStringBytes / 4;
    if (!store.WouldOverflow(expectedPoints)) store.Reserve(int32_t(expectedPoints), 2 * map.Count());
    // The font's bounds grow in the parser while the glyphs run (see Emit).
    bounds = {font.xMin, font.yMin, font.xMax, font.yMax};
    for (int32_t i = 0; i < map.Count(); ++i) {
        if (i % 100 == 0) cursor.Step();
        int32_t& g = map[i];
        if (g < 0 || g >= owner.glyphCount) g = 0;
        GlyphContourRun& run = runs[size_t(g)];
        if (run.first >= 0) continue;
        run.first = store.ContourCount();
        if (ReadGlyph(g, store)) {
            run.count = store.ContourCount() - run.first;
            anyOutline = anyOutline || run.count > 0;
        } else {
            store.Truncate(run.first);
            ++damaged;
        }
    }
    font.xMin = bounds.xMin;
    font.yMin = bounds.yMin;
    font.xMax = bounds.xMax;
    font.yMax = bounds.yMax;
    if (damaged > 0 && !anyOutline) {
        owner.Fail(kBadCharString);
        return false;
    }
    if (damaged > 0) ReportDiagnostic("%s: %d glyphs with damaged outlines left empty.\n", font.name, int(damaged));
    font.glyphs.Reserve(font.glyphs.Count() + map.Count());
    for (int32_t i = 0; i < map.Count(); ++i) {
        const GlyphContourRun& run = runs[size_t(map[i])];
        font.AddGlyph(font.hasCodeList ? font.codes[i] : i, run.first, run.count);
    }
    return true;
}

bool CffParser::ReadGlyph(int32_t glyph, GlyphStore& store) {
    if (glyph < 0 || uint32_t(glyph) >= charStrings.count) return false;
    CharStringState state;
    state.store = &store;
    state.firstContour = store.ContourCount();
    state.glyph = glyph;
    if (!RunCharString(charStrings.Start(uint32_t(glyph)), charStrings.Length(uint32_t(glyph)), 0, state))
        return false;
    CloseContour(state);
    return true;
}

const CffIndex* CffParser::LocalSubrsFor(int32_t glyph) const {
    if (!topDict.isCid) return hasLocalSubrs ? &localSubrs : nullptr;
    for (size_t r = 0; r + 1 < fdRanges.size(); ++r) {
        if (glyph >= fdRanges[r].firstGlyph && glyph < fdRanges[r + 1].firstGlyph) {
            const size_t fd = size_t(fdRanges[r].fd);
            return fdHasSubrs[fd] ? &fdSubrs[fd] : nullptr;
        }
    }
    return nullptr;
}

/// v rounded to the nearest integer, halves away from zero (as std::lround, without the
/// library call); |v| must be at most kMaxCoordinate. The truncation is exact there, and
/// so is the fraction left.
static int32_t RoundToUnit(double v) {
    const int32_t whole = int32_t(v);
    const double fraction = v - double(whole);
    if (fraction >= 0.5) return whole + 1;
    if (fraction <= -0.5) return whole - 1;
    return whole;
}

inline __attribute__((always_inline)) bool CffParser::Place(double x, double y, int count, CharStringState& state,
                                                           GlyphPoint& p) {
    double fx = x, fy = y;
    if (transformPoints) {
        fx = transform[0] * x + transform[2] * y + transform[4];
        fy = transform[1] * x + transform[3] * y + transform[5];
    }
    // Also false for NaN.
    if (!(std::fabs(fx) <= kMaxCoordinate && std::fabs(fy) <= kMaxCoordinate) || state.store->WouldOverflow(count))
        return false;
    p.x = RoundToUnit(fx);
    p.y = RoundToUnit(fy);
    state.pen = p;
    bounds.xMin = std::min(bounds.xMin, p.x);
    bounds.yMin = std::min(bounds.yMin, p.y);
    bounds.xMax = std::max(bounds.xMax, p.x);
    bounds.yMax = std::max(bounds.yMax, p.y);
    return true;
}

inline bool CffParser::Emit(double x, double y, bool onCurve, CharStringState& state) {
    GlyphPoint p;
    if (!Place(x, y, 1, state, p)) return false;
    p.onCurve = onCurve;
    state.store->AddPoint(p);
    return true;
}

bool CffParser::EmitPenAgain(bool onCurve, CharStringState& state) {
    if (state.store->WouldOverflow(1)) return false;
    GlyphPoint p = state.pen;
    p.onCurve = onCurve;
    state.store->AddPoint(p);
    return true;
}

bool CffParser::MoveTo(double dx, double dy, CharStringState& state) {
    CloseContour(state);
    // The contour begins with its first line or curve: a moveto that another moveto or the
    // glyph's end follows draws nothing, and its point neither makes a contour of its own
    // nor widens the glyph's box.
    state.x += dx;
    state.y += dy;
    return true;
}

bool CffParser::StartSegment(CharStringState& state) {
    if (state.pathStarted) return true;
    // A path starts where the pen is: at the last moveto, or where the last path ended.
    state.store->StartContour();
    state.pathStarted = true;
    state.contourOpen = true;
    state.startX = state.x;
    state.startY = state.y;
    return Emit(state.x, state.y, true, state);
}

bool CffParser::LineTo(double dx, double dy, CharStringState& state) {
    // A line is stored as a cubic segment whose control points lie on its ends.
    if (!StartSegment(state) || !EmitPenAgain(false, state)) return false;
    state.x += dx;
    state.y += dy;
    // The end: a control point and the on-curve point on one spot.
    GlyphPoint p;
    if (!Place(state.x, state.y, 2, state, p)) return false;
    p.onCurve = false;
    state.store->AddPoint(p);
    p.onCurve = true;
    state.store->AddPoint(p);
    return true;
}

bool CffParser::CurveTo(const double (&d)[6], CharStringState& state) {
    if (!StartSegment(state)) return false;
    for (int i = 0; i < 6; i += 2) {
        state.x += d[i];
        state.y += d[i + 1];
        if (!Emit(state.x, state.y, i == 4, state)) return false;
    }
    return true;
}

void CffParser::CloseContour(CharStringState& state) {
    GlyphStore& store = *state.store;
    if (state.contourOpen && state.pathStarted && store.ContourCount() > state.firstContour) {
        const int32_t n = store.LastContourCount();
        if (n > 0) {
            const GlyphPoint first = store.LastContourPoint(0);
            // A pen back at its start but for the fractions of its moves ends on the start
            // point itself: rounding must not leave a closing segment one unit long. The
            // points of the last segment that lie where the pen stopped move with it.
            constexpr double kBackAtStart = 0.5;
            if (std::fabs(state.x - state.startX) < kBackAtStart && std::fabs(state.y - state.startY) < kBackAtStart) {
                const GlyphPoint stop = store.LastContourPoint(n - 1);
                for (int32_t k = n - 1;
                     k > 0 && store.LastContourPoint(k).x == stop.x && store.LastContourPoint(k).y == stop.y;
                     --k) {
                    store.LastContourPoint(k).x = first.x;
                    store.LastContourPoint(k).y = first.y;
                }
            }
            const GlyphPoint last = store.LastContourPoint(n - 1);
            // Compared in font units, so that a pen back at its start within rounding
            // adds no degenerate closing segment.
            if (last.x != first.x || last.y != first.y) {
                GlyphPoint a = last, b = first, c = first;
                a.onCurve = false;
                b.onCurve = false;
                c.onCurve = true;
                store.AddPoint(a);
                store.AddPoint(b);
                store.AddPoint(c);
            }
        }
    }
    state.contourOpen = false;
    state.pathStarted = false;
}

// ---- Charstring interpreter ------------------------------------------------------------

namespace {

/// Operand access from the bottom of the stack, as the path operators consume it.
struct Operands {
    const double* v;
    int count;
    int next = 0;
    int Left() const { return count - next; }
    double Take() { return v[next++]; }
};

}  // namespace

bool CffParser::RunCharString(uint32_t start, uint32_t length, int depth, CharStringState& s) {
    if (!FontData(tableBytes, tableSize).Contains(start, length)) return false;
    // The charstring is read straight from the table: p is the next byte, every read
    // checked against end.
    const uint8_t* p = tableBytes + start;
    const uint8_t* const end = p + length;

    auto clear = [&s]() { s.count = 0; };
    auto push = [&s](double v) {
        if (s.count >= kMaxStack) return false;
        s.stack[s.count++] = v;
        return true;
    };
    // The width, when present, is the extra first operand of the first stack-clearing
    // operator; it is dropped (advances come from 'hmtx').
    auto takeWidth = [&s](bool hasExtra) -> int {
        if (s.widthPending) {
            s.widthPending = false;
            if (hasExtra) return 1;
        }
        return 0;
    };
    auto line = [&](double dx, double dy) { return LineTo(dx, dy, s); };
    auto curve = [&](double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
        const double d[6] = {dx1, dy1, dx2, dy2, dx3, dy3};
        return CurveTo(d, s);
    };

    while (p < end) {
        if (--s.budget < 0) return false;
        const uint8_t b = *p++;
        if (b >= kFirstSmallInt || b == kShortIntPrefix) {
            double value = 0;
            if (b == kShortIntPrefix) {
                if (end - p < 2) return false;
                value = int16_t(uint16_t((p[0] << 8) | p[1]));
                p += 2;
            } else if (b <= kLastSmallInt) {
                value = SmallIntValue(b);
            } else if (b <= kLastTwoByte) {
                if (p == end) return false;
                value = TwoByteIntValue(b, *p++);
            } else {
                if (end - p < 4) return false;
                const int32_t fixed =
                    int32_t((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
                p += 4;
                value = fixed / 65536.0;
            }
            if (!push(value)) return false;
            continue;
        }

        Operands ops{s.stack, s.count};
        switch (b) {
            case kHstem:
            case kVstem:
            case kHstemhm:
            case kVstemhm: {
                ops.next = takeWidth(s.count % 2 != 0);
                s.stemCount += ops.Left() / 2;
                clear();
                break;
            }
            case kHintmask:
            case kCntrmask: {
                if (b == kHintmask || s.count > 0) {
                    // Operands before a mask are implicit vertical stems.
                    ops.next = takeWidth(s.count % 2 != 0);
                    s.stemCount += ops.Left() / 2;
                    clear();
                }
                const uint32_t maskBytes = uint32_t(s.stemCount + 7) / 8;
                if (uint32_t(end - p) < maskBytes) return false;
                p += maskBytes;
                break;
            }
            case kRmoveto: {
                ops.next = takeWidth(s.count > 2);
                if (ops.Left() < 2) return false;
                const double dx = ops.Take(), dy = ops.Take();
                if (!MoveTo(dx, dy, s)) return false;
                clear();
                break;
            }
            case kVmoveto:
            case kHmoveto: {
                ops.next = takeWidth(s.count > 1);
                if (ops.Left() < 1) return false;
                const double d1 = ops.Take();
                if (!MoveTo(b == kHmoveto ? d1 : 0, b == kHmoveto ? 0 : d1, s)) return false;
                clear();
                break;
            }
            case kRlineto: {
                if (ops.Left() < 2) return false;
                while (ops.Left() >= 2) {
                    const double dx = ops.Take(), dy = ops.Take();
                    if (!line(dx, dy)) return false;
                }
                clear();
                break;
            }
            case kHlineto:
            case kVlineto: {
                if (ops.Left() < 1) return false;
                bool horizontal = b == kHlineto;
                while (ops.Left() >= 1) {
                    const double v = ops.Take();
                    if (!(horizontal ? line(v, 0) : line(0, v))) return false;
                    horizontal = !horizontal;
                }
                clear();
                break;
            }
            case kRrcurveto: {
                if (ops.Left() < 6) return false;
                while (ops.Left() >= 6) {
                    double v[6];
                    for (double& x : v) x = ops.Take();
                    if (!curve(v[0], v[1], v[2], v[3], v[4], v[5])) return false;
                }
                clear();
                break;
            }
            case kRcurveline: {
                if (ops.Left() < 8) return false;
                while (ops.Left() >= 8) {
                    double v[6];
                    for (double& x : v) x = ops.Take();
                    if (!curve(v[0], v[1], v[2], v[3], v[4], v[5])) return false;
                }
                const double dx = ops.Take(), dy = ops.Take();
                if (!line(dx, dy)) return false;
                clear();
                break;
            }
            case kRlinecurve: {
                if (ops.Left() < 8) return false;
                while (ops.Left() >= 8) {
                    const double dx = ops.Take(), dy = ops.Take();
                    if (!line(dx, dy)) return false;
                }
                double v[6];
                for (double& x : v) x = ops.Take();
                if (!curve(v[0], v[1], v[2], v[3], v[4], v[5])) return false;
                clear();
                break;
            }
            case kVvcurveto:
            case kHhcurveto: {
                if (ops.Left() < 4) return false;
                double first = ops.Left() % 2 != 0 ? ops.Take() : 0;
                while (ops.Left() >= 4) {
                    const double a = ops.Take(), bx = ops.Take(), by = ops.Take(), c = ops.Take();
                    const bool ok = b == kVvcurveto ? curve(first, a, bx, by, 0, c) : curve(a, first, bx, by, c, 0);
                    if (!ok) return false;
                    first = 0;
                }
                clear();
                break;
            }
            case kVhcurveto:
            case kHvcurveto: {
                if (ops.Left() < 4) return false;
                bool horizontal = b == kHvcurveto;
                while (ops.Left() >= 4) {
                    const double d1 = ops.Take(), d2 = ops.Take(), d3 = ops.Take(), d4 = ops.Take();
                    const double e = ops.Left() == 1 ? ops.Take() : 0;
                    const bool ok = horizontal ? curve(d1, 0, d2, d3, e, d4) : curve(0, d1, d2, d3, d4, e);
                    if (!ok) return false;
                    horizontal = !horizontal;
                }
                clear();
                break;
            }
            case kCallsubr:
            case kCallgsubr: {
                if (s.count < 1 || depth >= kMaxSubrDepth) return false;
                const CffIndex* subrs = b == kCallgsubr ? &globalSubrs : LocalSubrsFor(s.glyph);
                if (subrs == nullptr) return false;
                const double number = s.stack[--s.count] + SubrBias(subrs->count);
                if (!(number >= 0 && number < double(subrs->count))) return false;
                const uint32_t index = uint32_t(number);
                if (!RunCharString(subrs->Start(index), subrs->Length(index), depth + 1, s)) return false;
                if (s.ended) return true;  // endchar in the subroutine ends the glyph
                break;
            }
            case kReturn:
                return true;
            case kEndchar: {
                ops.next = takeWidth(s.count == 1 || s.count == 5);
                // The accented-character form (adx ady bchar achar) composes nothing here.
                clear();
                s.ended = true;
                return true;
            }
            case kEscape: {
                if (p == end) return false;
                const uint8_t x = *p++;
                auto need = [&s](int n) { return s.count >= n; };
                double* st = s.stack;
                switch (x) {
                    case kAnd:
                    case kOr:
                    case kEq:
                    case kAdd:
                    case kSub:
                    case kMul:
                    case kDiv: {
                        if (!need(2)) return false;
                        const double num2 = st[--s.count];
                        const double num1 = st[--s.count];
                        double r = 0;
                        if (x == kAnd)
                            r = (num1 != 0 && num2 != 0) ? 1 : 0;
                        else if (x == kOr)
                            r = (num1 != 0 || num2 != 0) ? 1 : 0;
                        else if (x == kEq)
                            r = num1 == num2 ? 1 : 0;
                        else if (x == kAdd)
                            r = num1 + num2;
                        else if (x == kSub)
                            r = num1 - num2;
                        else if (x == kMul)
                            r = num1 * num2;
                        else
                            r = num2 == 0 ? double(INT32_MAX) : std::trunc(num1 / num2);
                        if (!std::isfinite(r)) return false;
                        push(r);
                        break;
                    }
                    case kNot:
                    case kAbs:
                    case kNeg:
                    case kSqrt: {
                        if (!need(1)) return false;
                        double& v = st[s.count - 1];
                        if (x == kNot)
                            v = v == 0 ? 1 : 0;
                        else if (x == kAbs)
                            v = std::fabs(v);
                        else if (x == kNeg)
                            v = -v;
                        else
                            v = v > 0 ? std::trunc(std::sqrt(v)) : 0;
                        break;
                    }
                    case kDrop:
                        if (!need(1)) return false;
                        --s.count;
                        break;
                    case kPut: {
                        if (!need(2)) return false;
                        const double index = st[--s.count];
                        const double value = st[--s.count];
                        if (!(index >= 0 && index < kTransientSize)) return false;
                        s.transient[int(index)] = value;
                        break;
                    }
                    case kGet: {
                        if (!need(1)) return false;
                        const double index = st[s.count - 1];
                        if (!(index >= 0 && index < kTransientSize)) return false;
                        st[s.count - 1] = s.transient[int(index)];
                        break;
                    }
                    case kIfelse: {
                        if (!need(4)) return false;
                        const double w2 = st[--s.count], w1 = st[--s.count], s2 = st[--s.count],
                                     s1 = st[--s.count];
                        push(w1 <= w2 ? s1 : s2);
                        break;
                    }
                    case kRandom: {  // 0 or 1, from a fixed sequence so that loads repeat
                        s.random = s.random * 1103515245u + 12345u;
                        const uint32_t r = (s.random >> 1) % 32767u;
                        if (!push(r == 32766u ? 1 : 0)) return false;
                        break;
                    }
                    case kDup:
                        if (!need(1) || !push(st[s.count - 1])) return false;
                        break;
                    case kExch:
                        if (!need(2)) return false;
                        std::swap(st[s.count - 1], st[s.count - 2]);
                        break;
                    case kIndex: {
                        if (!need(1)) return false;
                        const double i = st[--s.count];
                        if (!(i < double(s.count)) || s.count == 0) return false;
                        const int k = i < 0 ? 0 : int(i);
                        push(st[s.count - 1 - k]);
                        break;
                    }
                    case kRoll: {  // N J roll
                        if (!need(2)) return false;
                        const double jd = st[--s.count];
                        const double nd = st[--s.count];
                        if (!(nd >= 0 && nd <= double(s.count)) || !std::isfinite(jd)) return false;
                        const int n = int(nd);
                        if (n > 0) {
                            int j = int(std::fmod(jd, double(n)));
                            if (j < 0) j += n;
                            double* base = st + s.count - n;
                            std::rotate(base, base + (n - j) % n, base + n);
                        }
                        break;
                    }
                    case kHflex: {
                        if (ops.Left() < 7) return false;
                        double v[7];
                        for (double& t : v) t = ops.Take();
                        if (!curve(v[0], 0, v[1], v[2], v[3], 0) || !curve(v[4], 0, v[5], -v[2], v[6], 0))
                            return false;
                        clear();
                        break;
                    }
                    case kFlex: {
                        if (ops.Left() < 13) return false;
                        double v[12];
                        for (double& t : v) t = ops.Take();
                        if (!curve(v[0], v[1], v[2], v[3], v[4], v[5]) ||
                            !curve(v[6], v[7], v[8], v[9], v[10], v[11]))
                            return false;
                        clear();
                        break;
                    }
                    case kHflex1: {
                        if (ops.Left() < 9) return false;
                        double v[9];
                        for (double& t : v) t = ops.Take();
                        if (!curve(v[0], v[1], v[2], v[3], v[4], 0) ||
                            !curve(v[5], 0, v[6], v[7], v[8], -(v[1] + v[3] + v[7])))
                            return false;
                        clear();
                        break;
                    }
                    case kFlex1: {
                        if (ops.Left() < 11) return false;
                        double v[11];
                        for (double& t : v) t = ops.Take();
                        const double dx = v[0] + v[2] + v[4] + v[6] + v[8];
                        const double dy = v[1] + v[3] + v[5] + v[7] + v[9];
                        const double lastX = std::fabs(dx) > std::fabs(dy) ? v[10] : -dx;
                        const double lastY = std::fabs(dx) > std::fabs(dy) ? -dy : v[10];
                        if (!curve(v[0], v[1], v[2], v[3], v[4], v[5]) ||
                            !curve(v[6], v[7], v[8], v[9], lastX, lastY))
                            return false;
                        clear();
                        break;
                    }
                    default:
                        // Other escapes (dotsection and reserved codes) leave their operands.
                        break;
                }
                break;
            }
            default:
                // Reserved operators leave their operands.
                break;
        }
    }
    return true;
}

}  // namespace tolbrane
