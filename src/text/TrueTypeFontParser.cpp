#include "text/TrueTypeFontParser.h"

#include "text/CffParser.h"
#include "text/internal/CharacterMaps.h"
#include "text/internal/FontData.h"
#include "text/internal/FontFileBytes.h"

#include "foundation/AFile.h"
#include "foundation/BusyCursor.h"
#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolbrane {

using text::detail::FontData;

static const char* const kUnreadableFile = "Unable to open file for reading.";
static const char* const kNotSfnt = "Not a TrueType or OpenType font.";
static const char* const kNoFace = "No font of that name in the font collection.";
static const char* const kBadDirectory = "Damaged font table directory.";
static const char* const kNoCharacterMap = "No usable character map in the font.";
static const char* const kBadGlyph = "Damaged glyph outline.";

struct TableMessages {
    const char* tag;
    const char* missing;
    const char* damaged;
};

static constexpr TableMessages kTableMessages[] = {
    {"name", "Font table 'name' is missing.", "Damaged 'name' table."},
    {"maxp", "Font table 'maxp' is missing.", "Damaged 'maxp' table."},
    {"cmap", "Font table 'cmap' is missing.", "Damaged 'cmap' table."},
    {"head", "Font table 'head' is missing.", "Damaged 'head' table."},
    {"hhea", "Font table 'hhea' is missing.", "Damaged 'hhea' table."},
    {"loca", "Font table 'loca' is missing.", "Damaged 'loca' table."},
    {"glyf", "Font table 'glyf' is missing.", "Damaged 'glyf' table."},
    {"hmtx", "Font table 'hmtx' is missing.", "Damaged 'hmtx' table."},
};

static const TableMessages& MessagesFor(const char* tag) {
    for (const TableMessages& m : kTableMessages) {
        if (std::memcmp(m.tag, tag, 4) == 0) return m;
    }
    return kTableMessages[0];
}

// sfnt version tags and the collection's tag.
static constexpr uint32_t kTrueTypeVersion = 0x00010000u;
static constexpr uint32_t kAppleTrueTypeVersion = 0x74727565u;  // 'true'
static constexpr uint32_t kCffVersion = 0x4F54544Fu;            // 'OTTO'
static constexpr uint32_t kCollectionTag = 0x74746366u;         // 'ttcf'
static constexpr uint32_t kNameTableTag = 0x6E616D65u;          // 'name'

// Name records: the full font name's id, the English language of Windows records (Mac
// records use 0), the last platform read and the longest name read.
static constexpr uint16_t kFullFontNameId = 4;
static constexpr uint16_t kWindowsEnglishUs = 0x409;
static constexpr uint16_t kMacEnglish = 0;
static constexpr uint16_t kLastNamePlatform = 3;
static constexpr uint16_t kMaxNameLength = 2048;
// A symbol font's cmap puts the 8-bit codes at U+F000 up.
static constexpr uint32_t kSymbolCodeBase = 0xF000u;

// Flags of a simple glyph's points.
static constexpr uint8_t kOnCurvePoint = 0x01;
static constexpr uint8_t kXShortVector = 0x02;  ///< x is one byte, its sign in kXSameOrPositive
static constexpr uint8_t kYShortVector = 0x04;
static constexpr uint8_t kRepeatFlag = 0x08;      ///< a count of repeats follows
static constexpr uint8_t kXSameOrPositive = 0x10;  ///< long x: no delta
static constexpr uint8_t kYSameOrPositive = 0x20;
// Flags of a composite glyph's components.
static constexpr uint16_t kArgsAreWords = 0x0001;
static constexpr uint16_t kArgsAreXY = 0x0002;
static constexpr uint16_t kHaveScale = 0x0008;
static constexpr uint16_t kMoreComponents = 0x0020;
static constexpr uint16_t kHaveXYScale = 0x0040;
static constexpr uint16_t kHaveTwoByTwo = 0x0080;
// 1.0 in 16.16 fixed point, and a half for rounding.
static constexpr int64_t kFixedOne = 0x10000;
static constexpr int64_t kFixedHalf = 0x8000;

// cmap subtable formats read, and the platform and encoding numbers of their records.
static constexpr uint16_t kByteMapFormat = 0;
static constexpr uint16_t kHighByteMapFormat = 2;
static constexpr uint16_t kSegmentMapFormat = 4;
static constexpr uint16_t kTrimmedMapFormat = 6;
static constexpr uint16_t kNoMapFormat = 0xFFFF;  ///< a subtable of a format not read
static constexpr uint16_t kUnicodePlatform = 0;
static constexpr uint16_t kMacintoshPlatform = 1;
static constexpr uint16_t kWindowsPlatform = 3;
static constexpr uint16_t kMacRomanEncoding = 0;
static constexpr uint16_t kWindowsSymbolEncoding = 0;
static constexpr uint16_t kWindowsUnicodeBmpEncoding = 1;
static constexpr uint16_t kWindowsUnicodeFullEncoding = 10;

// Limits on what a font may ask of us. Real fonts stay far below them; they keep a
// damaged or hostile file from costing unbounded time or memory.
static constexpr uint16_t kMaxSfntTables = 1024;
static constexpr uint32_t kMaxCollectionFaces = 4096;
static constexpr int kMaxComponentDepth = 16;
static constexpr int64_t kMaxCompositePoints = 1 << 20;
// Fonts larger than this are not fonts a text block can use.
static constexpr int kMaxFontFileSize = 256 * 1024 * 1024;

// ---- Construction and file reading ---------------------------------------------------

}  // namespace tolbrane

namespace text::detail {

/// A font file read in parts: the buffer has the file's length, but only the ranges
/// fetched hold the file's bytes. Used for a text's subset of a 'glyf' font, whose reader
/// touches nothing but the table directory, the tables it parses and the glyphs it loads:
/// each is fetched before it is read, and the rest of a large file is never read.
class PartialFontFile {
public:
    /// Opens the file and sizes the buffer; false when it cannot be read or is too large.
    bool Open(const char* path, size_t maxSize) {
        ToInternalPath(filePath, path, PathSource::Internal);
        file = std::make_unique<AFile>(filePath.CStr());
        if (file->OpenRead() != 0) return false;
        const int length = file->Size();
        if (length <= 0 || size_t(length) > maxSize) return false;
        bytes.resize(size_t(length));
        return true;
    }
    /// Makes bytes offset .. offset + length hold the file's; false when they lie outside
    /// the file or cannot all be read.
    bool Fetch(uint32_t offset, uint32_t length) {
        const uint64_t end = uint64_t(offset) + length;
        if (end > bytes.size()) return false;
        if (length == 0) return true;
        // The fetched ranges are disjoint and ordered; the last one starting at or before
        // offset is the only one that can hold the whole range.
        auto next = std::upper_bound(fetched.begin(), fetched.end(), offset,
                                     [](uint32_t o, const Range& r) { return o < r.first; });
        if (next != fetched.begin() && std::prev(next)->second >= end) return true;
        if (file->ReadAt(int(offset), bytes.data() + offset, int(length)) != int(length)) return false;
        // Record the range, merged with those it touches.
        Range range{offset, uint32_t(end)};
        auto first = std::lower_bound(fetched.begin(), fetched.end(), range.first,
                                      [](const Range& r, uint32_t o) { return r.second < o; });
        auto last = first;
        while (last != fetched.end() && last->first <= range.second) {
            range.first = std::min(range.first, last->first);
            range.second = std::max(range.second, last->second);
            ++last;
        }
        fetched.insert(fetched.erase(first, last), range);
        return true;
    }
    const uint8_t* Data() const { return bytes.data(); }
    uint32_t Size() const { return uint32_t(bytes.size()); }

private:
    using Range = std::pair<uint32_t, uint32_t>;  ///< [first, second) of the file
    PathString filePath;  ///< outlives the file, which keeps a pointer to it
    std::unique_ptr<AFile> file;
    FontFileBuffer bytes;
    std::vector<Range> fetched;
};

}  // namespace text::detail

namespace tolbrane {

// The tables a 'glyf' font's reading parses ('glyf' itself is fetched glyph by glyph).
static const char* const kPartialReadTables[] = {"name", "maxp", "cmap", "head", "hhea", "loca", "hmtx"};

/// Fetches the header, the table directory and the tables a 'glyf' font's reading parses;
/// false when the file is not a single 'glyf' font (a collection, a CFF font) or its
/// directory cannot be read, left then to the reading of the whole file.
static bool FetchSfntTables(text::detail::PartialFontFile& file) {
    if (!file.Fetch(0, 12)) return false;
    FontData header(file.Data(), 12);
    uint32_t tag = 0;
    uint16_t numTables = 0;
    header.ReadU32(tag);
    header.ReadU16(numTables);
    if ((tag != kTrueTypeVersion && tag != kAppleTrueTypeVersion) || numTables > kMaxSfntTables ||
        !file.Fetch(12, uint32_t(numTables) * 16))
        return false;
    FontData directory(file.Data() + 12, uint32_t(numTables) * 16);
    bool hasGlyf = false;
    for (uint16_t i = 0; i < numTables; ++i) {
        char recordTag[4];
        std::memcpy(recordTag, directory.Bytes() + directory.Tell(), 4);
        uint32_t offset = 0, length = 0;
        directory.Skip(8);
        directory.ReadU32(offset);
        directory.ReadU32(length);
        if (std::memcmp(recordTag, "CFF ", 4) == 0) return false;
        if (std::memcmp(recordTag, "glyf", 4) == 0) hasGlyf = true;
        for (const char* wanted : kPartialReadTables) {
            if (std::memcmp(recordTag, wanted, 4) == 0 && !file.Fetch(offset, length)) return false;
        }
    }
    return hasGlyf;
}

TrueTypeFontParser::TrueTypeFontParser(Font& font, int32_t, int32_t) : Parser(font) {}

TrueTypeFontParser::~TrueTypeFontParser() = default;

void TrueTypeFontParser::Parse(const char* filePath, bool deferConversion) {
    (void)deferConversion;
    // A text's subset of a large font needs a small part of the file.
    if (font.hasCodeList) {
        text::detail::PartialFontFile file;
        if (file.Open(filePath, size_t(kMaxFontFileSize)) && FetchSfntTables(file)) {
            partialFile = &file;
            (void)ParseData(file.Data(), file.Size());
            partialFile = nullptr;
            return;
        }
    }
    text::detail::FontFileBuffer bytes;
    if (text::detail::ReadFontFileBytes(filePath, size_t(kMaxFontFileSize), bytes) ==
        text::detail::FontFileRead::kTooLarge) {
        ReportError(kNotSfnt);
        return;
    }
    if (bytes.empty()) {
        ReportError(kUnreadableFile);
        return;
    }
    (void)ParseData(bytes.data(), uint32_t(bytes.size()));
}

bool TrueTypeFontParser::ParseData(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        ReportError(kUnreadableFile);
        return false;
    }
    FontData file(data, size);
    firstRecord = font.glyphs.Count();
    const bool ok = ParseSfnt(file);
    if (!ok && font.errorCode == 0) ReportError(kBadDirectory);
    return ok;
}

// ---- Table directory -----------------------------------------------------------------

static bool IsSfntVersion(uint32_t tag) {
    return tag == kTrueTypeVersion || tag == kAppleTrueTypeVersion || tag == kCffVersion;
}

bool TrueTypeFontParser::ParseSfnt(FontData& file) {
    uint32_t tag = 0;
    if (!file.ReadU32(tag)) {
        ReportError(kNotSfnt);
        return false;
    }
    if (tag == kCollectionTag) {
        if (!ChooseCollectionFace(file)) return false;
        if (!file.ReadU32(tag)) {
            ReportError(kBadDirectory);
            return false;
        }
    }
    if (!IsSfntVersion(tag)) {
        ReportError(kNotSfnt);
        return false;
    }
    FontParseTrace(this, "sfnt version: %08x\n", tag);
    uint16_t numTables = 0;
    if (!file.ReadU16(numTables) || numTables > kMaxSfntTables || !file.Skip(6) ||
        uint32_t(numTables) * 16 > file.Remaining()) {
        ReportError(kBadDirectory);
        return false;
    }
    tables.Clear();
    tables.Reserve(numTables);
    FontParseTrace(this, "Building font table directory:\n");
    for (uint16_t i = 0; i < numTables; ++i) {
        SfntTableRecord record;
        for (char& c : record.tag) {
            uint8_t b = 0;
            file.ReadU8(b);
            c = char(b);
        }
        file.Skip(4);
        file.ReadU32(record.offset);
        file.ReadU32(record.length);
        // A table that does not lie inside the file means a truncated or damaged file,
        // whether or not we read that table.
        if (!file.Contains(record.offset, record.length)) {
            ReportError(kBadDirectory);
            return false;
        }
        FontParseTrace(this, "  %.4s @ %u, len: %u\n", record.tag, record.offset, record.length);
        tables.Append(record);
    }

    FontData table;
    if (!OpenTable(file, "name", table) || !ReadNameTable(table)) return false;
    if (!OpenTable(file, "maxp", table) || !ReadMaxp(table)) return false;
    if (!OpenTable(file, "cmap", table) || !ReadCmap(table)) return false;
    if (!OpenTable(file, "head", table) || !ReadHead(table)) return false;
    if (!OpenTable(file, "hhea", table) || !ReadHhea(table)) return false;
    if (const SfntTableRecord* cff = FindTable("CFF ")) {
        FontData cffData;
        file.Sub(cff->offset, cff->length, cffData);
        FontParseTrace(this, "Parsing '%s' table:\n", "CFF ");
        CffParser cffParser(*this);
        if (!cffParser.ReadFontSetup(cffData) || !cffParser.ReadAllGlyphs()) return false;
    } else {
        FontData glyf;
        if (!OpenTable(file, "glyf", glyf)) return false;
        if (!OpenTable(file, "loca", table) || !ReadLoca(table, glyf.Size())) return false;
        if (!ReadGlyf(glyf)) return false;
    }
    // Without 'hmtx' the glyphs keep advances of 0.
    if (FindTable("hmtx") == nullptr) return true;
    OpenTable(file, "hmtx", table);
    return ReadHmtx(table);
}

const SfntTableRecord* TrueTypeFontParser::FindTable(const char* tag) const {
    for (const SfntTableRecord& record : tables) {
        if (std::memcmp(record.tag, tag, 4) == 0) return &record;
    }
    return nullptr;
}

bool TrueTypeFontParser::OpenTable(const FontData& file, const char* tag, FontData& out) {
    const SfntTableRecord* record = FindTable(tag);
    if (record == nullptr) {
        ReportError(MessagesFor(tag).missing);
        return false;
    }
    FontParseTrace(this, "Parsing '%s' table:\n", tag);
    if (!file.Sub(record->offset, record->length, out)) {
        ReportError(kBadDirectory);
        return false;
    }
    return true;
}

// ---- Collections ---------------------------------------------------------------------

/// The text of a name record: UTF-16 names (platforms 0 and 3) keep the low byte of each
/// unit, others are taken byte by byte.
static bool ReadNameString(FontData& table, uint32_t offset, uint16_t length, uint16_t platform,
                           std::string& out) {
    out.clear();
    if (!table.Contains(offset, length)) return false;
    const uint8_t* p = table.Bytes() + offset;
    if (platform == 0 || platform == 3) {
        for (uint16_t i = 0; i + 1 < length; i += 2) out.push_back(char(p[i + 1]));
    } else {
        out.assign(reinterpret_cast<const char*>(p), length);
    }
    return true;
}

/// The first English full name (name id 4) of the face whose table directory starts at
/// faceOffset; empty when it has none.
static bool FaceFullName(const FontData& file, uint32_t faceOffset, std::string& outName) {
    outName.clear();
    FontData face;
    if (!file.Sub(faceOffset, file.Size() - std::min(faceOffset, file.Size()), face)) return false;
    uint16_t numTables = 0;
    if (!face.Skip(4) || !face.ReadU16(numTables) || !face.Skip(6)) return false;
    for (uint16_t i = 0; i < numTables; ++i) {
        uint32_t tag = 0, offset = 0, length = 0;
        if (!face.ReadU32(tag) || !face.Skip(4) || !face.ReadU32(offset) || !face.ReadU32(length))
            return false;
        if (tag != kNameTableTag) continue;
        FontData table;
        if (!file.Sub(offset, length, table)) return false;
        uint16_t count = 0, stringOffset = 0;
        if (!table.Skip(2) || !table.ReadU16(count) || !table.ReadU16(stringOffset)) return false;
        for (uint16_t r = 0; r < count; ++r) {
            uint16_t platform = 0, encoding = 0, language = 0, nameId = 0, nameLength = 0, nameOffset = 0;
            if (!table.ReadU16(platform) || !table.ReadU16(encoding) || !table.ReadU16(language) ||
                !table.ReadU16(nameId) || !table.ReadU16(nameLength) || !table.ReadU16(nameOffset))
                return false;
            if (platform > kLastNamePlatform || nameLength > kMaxNameLength || nameId != kFullFontNameId) continue;
            const bool english =
                (platform == kMacintoshPlatform && language == kMacEnglish) || language == kWindowsEnglishUs;
            // Faces of one collection list their full names in several languages, in
            // language order, which may put another language first: the English one counts.
            if (!english) continue;
            return ReadNameString(table, uint32_t(stringOffset) + nameOffset, nameLength, platform, outName);
        }
        return true;
    }
    return true;
}

bool TrueTypeFontParser::ChooseCollectionFace(FontData& file) {
    uint32_t faceCount = 0;
    if (!file.Skip(4) || !file.ReadU32(faceCount) || faceCount > kMaxCollectionFaces ||
        faceCount * 4 > file.Remaining()) {
        ReportError(kBadDirectory);
        return false;
    }
    std::vector<uint32_t> offsets(faceCount);
    for (uint32_t& offset : offsets) file.ReadU32(offset);
    std::vector<std::pair<std::string, uint32_t>> candidates;
    const std::string wanted = font.name;
    for (uint32_t offset : offsets) {
        std::string fullName;
        if (!FaceFullName(file, offset, fullName)) {
            ReportError(kBadDirectory);
            return false;
        }
        if (fullName.empty()) continue;
        if (fullName == wanted) return file.Seek(offset);
        candidates.emplace_back(fullName, offset);
    }
    // Font lists name some faces without the style word their files give them.
    auto pickLast = [&](const std::string& name) -> bool {
        bool chosen = false;
        for (const auto& [candidate, offset] : candidates) {
            if (candidate == name) chosen = file.Seek(offset);
        }
        return chosen;
    };
    if (pickLast(wanted + " Medium")) return true;
    const std::string bold = " Bold";
    if (wanted.size() > bold.size() && wanted.compare(wanted.size() - bold.size(), bold.size(), bold) == 0 &&
        pickLast(wanted.substr(0, wanted.size() - bold.size()) + " ExtraBold"))
        return true;
    ReportError(kNoFace);
    return false;
}

// ---- Small tables ----------------------------------------------------------------------

bool TrueTypeFontParser::ReadNameTable(FontData& table) {
    uint16_t count = 0, stringOffset = 0;
    if (!table.Skip(2) || !table.ReadU16(count) || !table.ReadU16(stringOffset) ||
        uint32_t(count) * 12 > table.Remaining()) {
        ReportError(MessagesFor("name").damaged);
        return false;
    }
    if (fontParseTraceOn) {
        for (uint16_t r = 0; r < count; ++r) {
            uint16_t platform = 0, encoding = 0, language = 0, nameId = 0, length = 0, offset = 0;
            table.ReadU16(platform);
            table.ReadU16(encoding);
            table.ReadU16(language);
            table.ReadU16(nameId);
            table.ReadU16(length);
            table.ReadU16(offset);
            std::string text;
            if (platform <= kLastNamePlatform && length <= kMaxNameLength &&
                ReadNameString(table, uint32_t(stringOffset) + offset, length, platform, text))
                FontParseTrace(this, "  %s\n", text.c_str());
        }
    }
    return true;
}

bool TrueTypeFontParser::ReadMaxp(FontData& table) {
    uint16_t numGlyphs = 0;
    if (!table.Skip(4) || !table.ReadU16(numGlyphs) || numGlyphs == 0) {
        ReportError(MessagesFor("maxp").damaged);
        return false;
    }
    glyphCount = numGlyphs;
    FontParseTrace(this, "  num glyphs: %d\n", glyphCount);
    return true;
}

bool TrueTypeFontParser::ReadHead(FontData& table) {
    uint16_t upem = 0;
    int16_t box[4] = {};
    int16_t locFormat = 0;
    if (!table.Skip(18) || !table.ReadU16(upem) || !table.Skip(16) || !table.ReadI16(box[0]) ||
        !table.ReadI16(box[1]) || !table.ReadI16(box[2]) || !table.ReadI16(box[3]) || !table.Skip(6) ||
        !table.ReadI16(locFormat) || upem == 0) {
        ReportError(MessagesFor("head").damaged);
        return false;
    }
    font.unitsPerEm = upem;
    font.xMin = box[0];
    font.yMin = box[1];
    font.xMax = box[2];
    font.yMax = box[3];
    longLoca = locFormat != 0 ? 1 : 0;
    FontParseTrace(this, "  units per em: %d\n", int(upem));
    FontParseTrace(this, "  location table format: %d\n", int(locFormat));
    return true;
}

bool TrueTypeFontParser::ReadHhea(FontData& table) {
    uint16_t metrics = 0;
    if (!table.Skip(34) || !table.ReadU16(metrics)) {
        ReportError(MessagesFor("hhea").damaged);
        return false;
    }
    hMetricCount = metrics;
    FontParseTrace(this, "  num horizontal metrics: %d\n", hMetricCount);
    return true;
}

// ---- Character maps ---------------------------------------------------------------------

namespace {

/// One checked cmap subtable of a format we read (0, 2, 4 or 6).
struct CmapSubtable {
    uint16_t format = 0;
    FontData data;  ///< the subtable, its length clamped to the table
    uint16_t segCount = 0;

    /// The glyph of a code; 0 when unmapped.
    uint32_t Lookup(uint32_t code) const {
        FontData d = data;
        if (format == kByteMapFormat) {
            if (code > 255) return 0;
            return d.At(6 + code);
        }
        if (format == kHighByteMapFormat) return LookupHighByte(code);
        if (format == kTrimmedMapFormat) {
            uint16_t first = 0, count = 0;
            d.Seek(6);
            d.ReadU16(first);
            d.ReadU16(count);
            if (code < first || code - first >= count) return 0;
            uint16_t glyph = 0;
            d.Seek(10 + 2 * (code - first));
            d.ReadU16(glyph);
            return glyph;
        }
        // Format 4: segments sorted by end code; find the first that ends at or after it.
        const uint32_t ends = 14;
        const uint32_t starts = ends + 2u * segCount + 2;
        const uint32_t deltas = starts + 2u * segCount;
        const uint32_t rangeOffsets = deltas + 2u * segCount;
        uint32_t low = 0, high = segCount;
        while (low < high) {
            const uint32_t mid = (low + high) / 2;
            uint16_t end = 0;
            d.Seek(ends + 2 * mid);
            d.ReadU16(end);
            if (end < code)
                low = mid + 1;
            else
                high = mid;
        }
        if (low >= segCount) return 0;
        uint16_t start = 0, delta = 0, rangeOffset = 0;
        d.Seek(starts + 2 * low);
        d.ReadU16(start);
        d.Seek(deltas + 2 * low);
        d.ReadU16(delta);
        d.Seek(rangeOffsets + 2 * low);
        d.ReadU16(rangeOffset);
        if (code < start) return 0;
        if (rangeOffset == 0) return (code + delta) & 0xFFFFu;
        const uint32_t at = rangeOffsets + 2 * low + rangeOffset + 2 * (code - start);
        uint16_t glyph = 0;
        if (!d.Seek(at) || !d.ReadU16(glyph) || glyph == 0) return 0;
        return (glyph + delta) & 0xFFFFu;
    }

    /// Format 2, the high-byte map of the East Asian double-byte encodings: a byte whose
    /// sub-header key is 0 is a character of its own (through sub-header 0), any other
    /// byte leads a two-byte code whose low byte its sub-header maps.
    uint32_t LookupHighByte(uint32_t code) const {
        constexpr uint32_t kKeys = 6;
        constexpr uint32_t kSubHeaders = kKeys + 2 * 256;
        FontData d = data;
        if (code > 0xFFFF) return 0;
        const uint32_t high = code >> 8;
        const uint32_t low = code & 0xFF;
        uint16_t key = 0;
        if (!d.Seek(kKeys + 2 * (high == 0 ? low : high)) || !d.ReadU16(key)) return 0;
        // A single byte that leads two-byte codes has no glyph; a two-byte code needs a lead.
        if ((high == 0) != (key == 0)) return 0;
        const uint32_t subHeader = kSubHeaders + key;  // keys are sub-header index x 8
        uint16_t firstCode = 0, entryCount = 0, delta = 0, rangeOffset = 0;
        if (!d.Seek(subHeader) || !d.ReadU16(firstCode) || !d.ReadU16(entryCount) || !d.ReadU16(delta) ||
            !d.ReadU16(rangeOffset))
            return 0;
        if (low < firstCode || low - firstCode >= entryCount) return 0;
        // The range offset counts from its own field, 6 bytes into the sub-header.
        const uint32_t at = subHeader + 6 + rangeOffset + 2 * (low - firstCode);
        uint16_t glyph = 0;
        if (!d.Seek(at) || !d.ReadU16(glyph) || glyph == 0) return 0;
        return (glyph + delta) & 0xFFFFu;
    }
};

}  // namespace

/// Checks a subtable at offset of the cmap; false for a damaged one. A format we do not
/// read gives true with format left at kNoMapFormat.
static bool OpenCmapSubtable(const FontData& cmap, uint32_t offset, CmapSubtable& out) {
    out = CmapSubtable();
    out.format = kNoMapFormat;
    FontData d;
    if (!cmap.Sub(offset, cmap.Size() - std::min(offset, cmap.Size()), d)) return false;
    uint16_t format = 0, length = 0;
    if (!d.ReadU16(format)) return false;
    if (format != kByteMapFormat && format != kHighByteMapFormat && format != kSegmentMapFormat &&
        format != kTrimmedMapFormat)
        return true;
    if (!d.ReadU16(length)) return false;
    // Some fonts give a format 4 length that runs past the table (it is only 16 bits
    // wide); the data that is there is what we can use.
    const uint32_t usable = std::min<uint32_t>(length, d.Size());
    if (format != kSegmentMapFormat && length > d.Size()) return false;
    FontData sub;
    d.Sub(0, usable, sub);
    out.data = sub;
    out.format = format;
    if (format == kByteMapFormat) return usable >= 6 + 256;
    if (format == kHighByteMapFormat) return usable >= 6 + 2 * 256 + 8;  // the keys and sub-header 0
    if (format == kTrimmedMapFormat) {
        uint16_t first = 0, count = 0;
        sub.Seek(6);
        if (!sub.ReadU16(first) || !sub.ReadU16(count)) return false;
        return uint32_t(count) * 2 <= sub.Remaining();
    }
    uint16_t segCountX2 = 0;
    sub.Seek(6);
    if (!sub.ReadU16(segCountX2) || segCountX2 == 0 || segCountX2 % 2 != 0) return false;
    out.segCount = segCountX2 / 2;
    // Four arrays of segCount entries and the reserved pad after the 14-byte header.
    return 14u + 8u * out.segCount + 2u <= usable;
}

bool TrueTypeFontParser::ReadCmap(FontData& table) {
    const char* damaged = MessagesFor("cmap").damaged;
    uint16_t count = 0;
    if (!table.Skip(2) || !table.ReadU16(count) || uint32_t(count) * 8 > table.Remaining()) {
        ReportError(damaged);
        return false;
    }
    // Maps are ranked by what they can tell us: Unicode, then Mac OS Roman, then symbol,
    // then any other we can read. A damaged map is an error only when it would have
    // been chosen; others are passed over, as they are never read.
    enum Rank { kUnicodeMap, kMacRomanMap, kSymbolMap, kOtherMap, kNoMap };
    CmapSubtable chosen[kNoMap];
    bool present[kNoMap] = {};
    int damagedRank = kNoMap;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t platform = 0, encoding = 0;
        uint32_t offset = 0;
        table.ReadU16(platform);
        table.ReadU16(encoding);
        table.ReadU32(offset);
        int rank = kOtherMap;
        if (platform == kUnicodePlatform ||
            (platform == kWindowsPlatform &&
             (encoding == kWindowsUnicodeBmpEncoding || encoding == kWindowsUnicodeFullEncoding)))
            rank = kUnicodeMap;
        else if (platform == kMacintoshPlatform && encoding == kMacRomanEncoding)
            rank = kMacRomanMap;
        else if (platform == kWindowsPlatform && encoding == kWindowsSymbolEncoding)
            rank = kSymbolMap;
        CmapSubtable sub;
        if (!OpenCmapSubtable(table, offset, sub)) {
            damagedRank = std::min(damagedRank, rank);
            continue;
        }
        if (sub.format == kNoMapFormat) continue;
        FontParseTrace(this, "  format %d: platform %d, encoding %d\n", sub.format, platform, encoding);
        if (!present[rank]) {
            chosen[rank] = sub;
            present[rank] = true;
        }
        if (!present[kOtherMap]) {
            chosen[kOtherMap] = sub;
            present[kOtherMap] = true;
        }
    }
    int best = kUnicodeMap;
    while (best < kNoMap && !present[best]) ++best;
    if (damagedRank <= best && damagedRank < kNoMap) {
        ReportError(damaged);
        return false;
    }
    if (best == kNoMap) {
        ReportError(kNoCharacterMap);
        return false;
    }

    // Every slot gets the glyph of its own character: through the Unicode map when the
    // font has one, else through its Mac OS Roman map, else a symbol map (whose codes
    // sit at U+F000 + byte), else the first map we can read, by the raw code.
    const int32_t slots = font.hasCodeList ? font.codes.Count() : 256;
    charToGlyph.Clear();
    charToGlyph.Reserve(slots);
    for (int32_t i = 0; i < slots; ++i) {
        const uint32_t code = font.hasCodeList ? font.codes[i] : uint32_t(i);
        const uint32_t character = text::detail::Windows1252ToUnicode(code);
        uint32_t glyph = 0;
        const CmapSubtable& map = chosen[best];
        if (best == kUnicodeMap) {
            glyph = map.Lookup(character);
        } else if (best == kMacRomanMap) {
            const int32_t mac = text::detail::UnicodeToMacRoman(character);
            glyph = mac >= 0 ? map.Lookup(uint32_t(mac)) : 0;
        } else if (best == kSymbolMap) {
            glyph = map.Lookup(code);
            if (glyph == 0 && code < 256) glyph = map.Lookup(kSymbolCodeBase + code);
        } else {
            glyph = map.Lookup(code);
        }
        charToGlyph.Append(int32_t(glyph));
    }
    return true;
}

// ---- Glyph locations and outlines -----------------------------------------------------

bool TrueTypeFontParser::ReadLoca(FontData& table, uint32_t glyfSize) {
    const uint32_t entrySize = longLoca ? 4 : 2;
    if ((uint32_t(glyphCount) + 1) * entrySize > table.Size()) {
        ReportError(MessagesFor("loca").damaged);
        return false;
    }
    locaBytes = table.Bytes();
    glyfLength = glyfSize;
    return true;
}

GlyphLocation TrueTypeFontParser::LocationOf(int32_t g) const {
    if (locaBytes == nullptr || g < 0 || g >= glyphCount) return GlyphLocation{0, -1};
    // ReadLoca checked that entries g and g + 1 lie in the table.
    auto entry = [&](int32_t i) -> uint32_t {
        if (longLoca) {
            const uint8_t* p = locaBytes + 4 * size_t(i);
            return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        }
        const uint8_t* p = locaBytes + 2 * size_t(i);
        return ((uint32_t(p[0]) << 8) | p[1]) * 2;
    };
    const uint32_t start = entry(g);
    const uint32_t end = entry(g + 1);
    if (end < start || end > glyfLength) return GlyphLocation{0, -1};
    return GlyphLocation{int32_t(start), int32_t(end - start)};
}

static int32_t ClampToInt32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

namespace {

/// Reads 'glyf' glyphs on demand into a glyph store, each once (codes that share a glyph
/// share its contours), composites resolved recursively with their depth bounded and
/// cycles refused.
class GlyfReader {
public:
    /// file: the partly read file that holds glyf, whose glyphs are fetched before they
    /// are read (null when all of it is in memory).
    GlyfReader(const FontData& glyf, const TrueTypeFontParser& locations, int32_t glyphCount,
               GlyphStore& store, text::detail::PartialFontFile* file)
        : glyf(glyf),
          file(file),
          locations(locations),
          glyphCount(glyphCount),
          store(store),
          states(std::exchange(KeptStates(), {})) {
        if (states.entries.size() < size_t(glyphCount)) states.entries.resize(size_t(glyphCount));
    }
    GlyfReader(const GlyfReader&) = delete;
    GlyfReader& operator=(const GlyfReader&) = delete;
    /// Puts back the states it changed and keeps the lists for the next reader.
    ~GlyfReader() {
        for (int32_t g : states.touched) states.entries[size_t(g)] = Entry{};
        states.touched.clear();
        KeptStates() = std::move(states);
    }

    /// Reads glyph g (in range); false when its data is damaged.
    bool Load(int32_t g, int depth);
    /// The first contour and the count of contours of a glyph `Load` has read (none for
    /// a damaged one).
    int32_t FirstContour(int32_t g) const { return states.entries[size_t(g)].first; }
    int32_t ContourCount(int32_t g) const { return states.entries[size_t(g)].count; }

private:
    struct Entry {
        enum State : uint8_t { Unread, Reading, Done } state = Unread;
        int32_t first = 0;
        int32_t count = 0;
    };
    /// The reading state of every glyph, all Unread between readers, and the glyphs whose
    /// state a reader changed. The lists stay with the thread from one reader to the
    /// next: a subset load that reads a few hundred glyphs of a large font then neither
    /// allocates nor fills a state for each of its glyphs. A reader made while another
    /// holds them (none is) would start from empty lists.
    struct States {
        std::vector<Entry> entries;
        std::vector<int32_t> touched;
    };
    static States& KeptStates() {
        thread_local States kept;
        return kept;
    }
    /// One component of a composite glyph, with its offsets or matched points and its
    /// 16.16 transform.
    struct Component {
        uint16_t flags = 0;
        uint16_t glyph = 0;
        int32_t arg1 = 0;
        int32_t arg2 = 0;
        int64_t xScale = kFixedOne, scale01 = 0, scale10 = 0, yScale = kFixedOne;
    };

    bool ReadSimple(FontData& d, int32_t contourCount);
    bool ReadComposite(FontData& d, int depth);
    bool CopyComponents(size_t firstComponent, int32_t firstContour);

    FontData glyf;
    text::detail::PartialFontFile* file;
    const TrueTypeFontParser& locations;  ///< for `LocationOf`
    int32_t glyphCount;
    GlyphStore& store;
    States states;
    // Scratch of `ReadSimple`, which never runs inside itself.
    std::vector<uint16_t> scratchEnds;
    std::vector<uint8_t> scratchFlags;
    // The components of the composites being read, outer ones first.
    std::vector<Component> components;
};

}  // namespace

bool GlyfReader::Load(int32_t g, int depth) {
    Entry& entry = states.entries[size_t(g)];
    if (entry.state == Entry::Done) return true;
    // A glyph met again while it is being read refers to itself.
    if (entry.state == Entry::Reading || depth > kMaxComponentDepth) return false;
    states.touched.push_back(g);
    entry.state = Entry::Reading;
    const GlyphLocation location = locations.LocationOf(g);
    // A glyph's contours follow those of its components, which are read first.
    int32_t first = store.ContourCount();
    bool ok = true;
    if (location.length < 0) {
        ok = false;
    } else if (location.length > 0) {
        FontData d;
        int16_t contourCount = 0;
        if (!glyf.Sub(uint32_t(location.offset), uint32_t(location.length), d) ||
            (file != nullptr && !file->Fetch(uint32_t(d.Bytes() - file->Data()), d.Size())) ||
            !d.ReadI16(contourCount) || !d.Skip(8)) {
            ok = false;
        } else if (contourCount > 0) {
            ok = ReadSimple(d, contourCount);
        } else if (contourCount == -1) {
            const size_t firstComponent = components.size();
            ok = ReadComposite(d, depth);
            first = store.ContourCount();
            ok = ok && CopyComponents(firstComponent, first);
            components.resize(firstComponent);
        }
    }
    if (!ok) {
        store.Truncate(first);
        entry.state = Entry::Unread;
        return false;
    }
    entry.first = first;
    entry.count = store.ContourCount() - first;
    entry.state = Entry::Done;
    return true;
}

bool GlyfReader::ReadSimple(FontData& d, int32_t contourCount) {
    if (uint32_t(contourCount) * 2 + 2 > d.Remaining()) return false;
    std::vector<uint16_t>& ends = scratchEnds;
    ends.resize(static_cast<size_t>(contourCount));
    for (int32_t c = 0; c < contourCount; ++c) {
        d.ReadU16(ends[size_t(c)]);
        if (c > 0 && ends[size_t(c)] <= ends[size_t(c - 1)]) return false;
    }
    uint16_t instructionLength = 0;
    if (!d.ReadU16(instructionLength) || !d.Skip(instructionLength)) return false;
    const uint32_t pointCount = uint32_t(ends.back()) + 1;
    // Each point needs at least one flag byte (or a share of a repeat).
    std::vector<uint8_t>& flags = scratchFlags;
    if (flags.size() < pointCount) flags.resize(pointCount);
    for (uint32_t i = 0; i < pointCount;) {
        uint8_t flag = 0;
        if (!d.ReadU8(flag)) return false;
        flags[i++] = flag;
        if (flag & kRepeatFlag) {
            uint8_t repeat = 0;
            if (!d.ReadU8(repeat) || i + repeat > pointCount) return false;
            std::fill_n(flags.begin() + i, repeat, flag);
            i += repeat;
        }
    }
    // The points are decoded straight into the store: each contour's points, then a
    // copy of its first (every contour returns to its first point; the outline
    // conversion relies on it), so point i of the glyph lands c places further on, c
    // being its contour. A damaged glyph's contours are dropped by the caller.
    if (store.WouldOverflow(int64_t(pointCount) + contourCount)) return false;
    store.Reserve(int32_t(pointCount) + contourCount, contourCount);
    const int32_t base = store.PointCount();
    for (int32_t c = 0; c < contourCount; ++c) {
        store.StartContour();
        const uint32_t start = c > 0 ? uint32_t(ends[size_t(c - 1)]) + 1 : 0;
        store.AddPointSlots(int32_t(ends[size_t(c)] + 2 - start));
    }
    GlyphPoint* points = &store.Point(base);
    // One axis: a delta per point (a byte, a word, or none for the same value), summed.
    // At most 65,536 deltas of at most 32,768 each, so the sums stay inside int32. Each
    // contour's closing copy of its first point gets that point's value as well.
    auto decodeAxis = [&](uint8_t shortBit, uint8_t sameOrPositiveBit, auto write) {
        int32_t value = 0;
        // Adds the delta of a point with this flag to value; false when the glyph ends first.
        auto step = [&](uint8_t flag) {
            if (flag & shortBit) {
                uint8_t delta = 0;
                if (!d.ReadU8(delta)) return false;
                value += (flag & sameOrPositiveBit) ? int32_t(delta) : -int32_t(delta);
            } else if (!(flag & sameOrPositiveBit)) {
                int16_t delta = 0;
                if (!d.ReadI16(delta)) return false;
                value += delta;
            }
            return true;
        };
        uint32_t i = 0;
        for (int32_t c = 0; c < contourCount; ++c) {
            GlyphPoint* contourPoints = points + c;  // point i of contour c lands at i + c
            const uint8_t firstFlag = flags[i];
            if (!step(firstFlag)) return false;
            const int32_t firstValue = value;
            write(contourPoints[i], value, firstFlag);
            for (const uint32_t last = ends[size_t(c)]; ++i <= last;) {
                const uint8_t flag = flags[i];
                if (!step(flag)) return false;
                write(contourPoints[i], value, flag);
            }
            write(contourPoints[i], firstValue, firstFlag);
        }
        return true;
    };
    const bool decoded =
        decodeAxis(kXShortVector, kXSameOrPositive,
                   [](GlyphPoint& p, int32_t x, uint8_t flag) {
                       p.x = x;
                       p.onCurve = (flag & kOnCurvePoint) != 0;
                   }) &&
        decodeAxis(kYShortVector, kYSameOrPositive, [](GlyphPoint& p, int32_t y, uint8_t) { p.y = y; });
    return decoded;
}

/// The 16.16 product of a scale and a coordinate, rounded half away from zero.
static int64_t FixedMultiply(int64_t a, int64_t b) {
    const int64_t product = (a < 0 ? -a : a) * (b < 0 ? -b : b);
    const int64_t rounded = (product + kFixedHalf) >> 16;
    return ((a < 0) != (b < 0)) ? -rounded : rounded;
}

/// Point n of count contours of the store from contour first, counting each contour's
/// points once (its closing copy of the first point left out); false when there is no
/// such point.
static bool NthPoint(const GlyphStore& store, int32_t first, int32_t count, uint32_t n, GlyphPoint& out) {
    for (int32_t c = first; c < first + count; ++c) {
        const GlyphContour contour = store.Contour(c);
        const uint32_t own = contour.Count() > 0 ? uint32_t(contour.Count() - 1) : 0;
        if (n < own) {
            out = contour[int32_t(n)];
            return true;
        }
        n -= own;
    }
    return false;
}

bool GlyfReader::ReadComposite(FontData& d, int depth) {
    const size_t firstComponent = components.size();
    uint16_t flags = 0;
    do {
        Component c;
        if (!d.ReadU16(flags) || !d.ReadU16(c.glyph)) return false;
        c.flags = flags;
        if (flags & kArgsAreWords) {
            uint16_t a = 0, b = 0;
            if (!d.ReadU16(a) || !d.ReadU16(b)) return false;
            c.arg1 = (flags & kArgsAreXY) ? int16_t(a) : int32_t(a);
            c.arg2 = (flags & kArgsAreXY) ? int16_t(b) : int32_t(b);
        } else {
            uint8_t a = 0, b = 0;
            if (!d.ReadU8(a) || !d.ReadU8(b)) return false;
            c.arg1 = (flags & kArgsAreXY) ? int8_t(a) : int32_t(a);
            c.arg2 = (flags & kArgsAreXY) ? int8_t(b) : int32_t(b);
        }
        // 16.16 scales from F2Dot14 values.
        int16_t v[4] = {};
        if (flags & kHaveScale) {
            if (!d.ReadI16(v[0])) return false;
            c.xScale = c.yScale = int64_t(v[0]) * 4;
        } else if (flags & kHaveXYScale) {
            if (!d.ReadI16(v[0]) || !d.ReadI16(v[1])) return false;
            c.xScale = int64_t(v[0]) * 4;
            c.yScale = int64_t(v[1]) * 4;
        } else if (flags & kHaveTwoByTwo) {
            if (!d.ReadI16(v[0]) || !d.ReadI16(v[1]) || !d.ReadI16(v[2]) || !d.ReadI16(v[3])) return false;
            c.xScale = int64_t(v[0]) * 4;
            c.scale01 = int64_t(v[1]) * 4;
            c.scale10 = int64_t(v[2]) * 4;
            c.yScale = int64_t(v[3]) * 4;
        }
        // Components outside the font are passed over.
        if (c.glyph >= glyphCount) continue;
        components.push_back(c);
    } while (flags & kMoreComponents);
    // Every component is read before the copies start, so that the composite's own
    // contours follow each other in the store.
    for (size_t k = firstComponent; k < components.size(); ++k) {
        if (!Load(components[k].glyph, depth + 1)) return false;
    }
    return true;
}

bool GlyfReader::CopyComponents(size_t firstComponent, int32_t firstContour) {
    int64_t totalPoints = 0;
    for (size_t k = firstComponent; k < components.size(); ++k) {
        const Component c = components[k];
        const bool transformed = (c.flags & (kHaveScale | kHaveXYScale | kHaveTwoByTwo)) != 0;
        auto transform = [&](const GlyphPoint& p) {
            GlyphPoint q = p;
            if (transformed) {
                q.x = ClampToInt32(FixedMultiply(c.xScale, p.x) + FixedMultiply(c.scale10, p.y));
                q.y = ClampToInt32(FixedMultiply(c.scale01, p.x) + FixedMultiply(c.yScale, p.y));
            }
            return q;
        };
        const int32_t sourceFirst = FirstContour(c.glyph);
        const int32_t sourceCount = ContourCount(c.glyph);
        int64_t dx = c.arg1, dy = c.arg2;
        if (!(c.flags & kArgsAreXY)) {
            // Point matching: the component moves so that its point arg2 lands on point
            // arg1 of the glyph built so far.
            GlyphPoint anchor, matched;
            if (!NthPoint(store, firstContour, store.ContourCount() - firstContour, uint32_t(c.arg1),
                          anchor) ||
                !NthPoint(store, sourceFirst, sourceCount, uint32_t(c.arg2), matched))
                return false;
            const GlyphPoint moved = transform(matched);
            dx = int64_t(anchor.x) - moved.x;
            dy = int64_t(anchor.y) - moved.y;
        }
        for (int32_t s = sourceFirst; s < sourceFirst + sourceCount; ++s) {
            const int32_t count = store.Contour(s).Count();
            totalPoints += count;
            if (totalPoints > kMaxCompositePoints || store.WouldOverflow(count)) return false;
            // Room first: the source contour lies in the same store.
            store.Reserve(count, 1);
            const GlyphContour contour = store.Contour(s);
            store.StartContour();
            GlyphPoint* to = store.AddPointSlots(count);
            for (const GlyphPoint& p : contour) {
                // Field by field: a whole point assembled on the stack and copied
                // stalled on every point.
                const GlyphPoint q = transform(p);
                to->x = ClampToInt32(q.x + dx);
                to->y = ClampToInt32(q.y + dy);
                to->onCurve = q.onCurve;
                ++to;
            }
        }
    }
    return true;
}

/// Fetches the glyphs of a partly read file that the character map names, in a few reads
/// of neighbouring glyphs rather than one per glyph (their components are fetched as
/// they are met). A range that cannot be read is left to the glyph's own fetch.
static void FetchMappedGlyphs(text::detail::PartialFontFile& file, const FontData& glyf,
                              const TrueTypeFontParser& locations, const IntArray& charToGlyph) {
    // Glyphs closer than this are read together with the bytes between them.
    constexpr int32_t kJoinGap = 4096;
    std::vector<GlyphLocation> wanted;
    wanted.reserve(size_t(charToGlyph.Count()));
    for (int32_t i = 0; i < charToGlyph.Count(); ++i) {
        const int32_t g = charToGlyph[i];
        const GlyphLocation location = locations.LocationOf(g);
        if (location.length > 0 && glyf.Contains(uint32_t(location.offset), uint32_t(location.length)))
            wanted.push_back(location);
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const GlyphLocation& a, const GlyphLocation& b) { return a.offset < b.offset; });
    const uint32_t glyfStart = uint32_t(glyf.Bytes() - file.Data());
    for (size_t i = 0; i < wanted.size();) {
        const int32_t start = wanted[i].offset;
        int32_t end = start + wanted[i].length;
        for (++i; i < wanted.size() && wanted[i].offset - end <= kJoinGap; ++i)
            end = std::max(end, wanted[i].offset + wanted[i].length);
        (void)file.Fetch(glyfStart + uint32_t(start), uint32_t(end - start));
    }
}

bool TrueTypeFontParser::ReadGlyf(FontData& table) {
    BusyCursor cursor;
    if (partialFile != nullptr) FetchMappedGlyphs(*partialFile, table, *this, charToGlyph);
    GlyfReader reader(table, *this, glyphCount, font.glyphStore, partialFile);
    // The store sized once from the glyphs' bytes: about a point per two bytes and a
    // contour per 32, which most fonts stay under; the store grows for the rest. Capped
    // by the table and at kMaxReservedPoints, so that a hostile map or table cannot make
    // the guess itself large.
    uint32_t glyphBytes = 0;
    for (int32_t i = 0; i < charToGlyph.Count() && glyphBytes < table.Size(); ++i) {
        const GlyphLocation location = LocationOf(charToGlyph[i]);
        if (location.length > 0) glyphBytes += uint32_t(location.length);
    }
    glyphBytes = std::min(glyphBytes, table.Size());
    constexpr uint32_t kMaxReservedPoints = 1u << 22;
    font.glyphStore.Reserve(int32_t(std::min(glyphBytes / 2, kMaxReservedPoints)),
                            int32_t(std::min(glyphBytes, kMaxReservedPoints) / 32));
    // First every glyph the map needs (composites resolved through the reader), then
    // the records, which share the contours of a glyph used by several codes.
    // A damaged glyph is refused on its own: its codes get no outline and the rest of the
    // font stays usable. Only a font of which no outline asked for can be read is refused.
    int32_t damaged = 0;
    bool anyOutline = false;
    for (int32_t i = 0; i < charToGlyph.Count(); ++i) {
        if (i % 100 == 0) cursor.Step();
        int32_t& g = charToGlyph[i];
        if (g < 0 || g >= glyphCount) g = 0;
        if (!reader.Load(g, 0))
            ++damaged;
        else
            anyOutline = anyOutline || reader.ContourCount(g) > 0;
    }
    if (damaged > 0 && !anyOutline) {
        ReportError(kBadGlyph);
        return false;
    }
    if (damaged > 0) ReportDiagnostic("%s: %d characters with damaged outlines left empty.\n", font.name, int(damaged));
    font.glyphs.Reserve(font.glyphs.Count() + charToGlyph.Count());
    for (int32_t i = 0; i < charToGlyph.Count(); ++i) {
        const int32_t g = charToGlyph[i];
        font.AddGlyph(font.hasCodeList ? font.codes[i] : i, reader.FirstContour(g), reader.ContourCount(g));
    }
    return true;
}

// ---- Horizontal metrics ---------------------------------------------------------------------

bool TrueTypeFontParser::ReadHmtx(FontData& table) {
    const int32_t records = font.glyphs.Count() - firstRecord;
    if (records <= 0) return true;
    const int32_t longCount = std::min(hMetricCount, glyphCount);
    if (uint32_t(longCount) * 4 > table.Size()) {
        ReportError(MessagesFor("hmtx").damaged);
        return false;
    }
    for (int32_t k = 0; k < records && k < charToGlyph.Count(); ++k) {
        int32_t g = charToGlyph[k];
        if (g < 0 || g >= glyphCount) g = 0;
        uint16_t advance = 0;
        int16_t lsb = 0;
        if (longCount > 0) {
            // Glyphs past the long metrics repeat the last advance; their side bearings
            // follow, and fonts that cut that list short give 0.
            table.Seek(uint32_t(std::min(g, longCount - 1)) * 4);
            table.ReadU16(advance);
            if (g < longCount) {
                table.ReadI16(lsb);
            } else if (table.Seek(uint32_t(longCount) * 4 + uint32_t(g - longCount) * 2)) {
                table.ReadI16(lsb);
            }
        }
        GlyphRecord& record = font.glyphs[firstRecord + k];
        record.advanceWidth = advance;
        record.leftSideBearing = lsb;
    }
    // Fonts that give the space no advance of its own lend it the carriage return's.
    GlyphRecord* space = nullptr;
    GlyphRecord* carriageReturn = nullptr;
    for (int32_t k = firstRecord; k < font.glyphs.Count(); ++k) {
        GlyphRecord& record = font.glyphs[k];
        if (record.code == 32 && space == nullptr) space = &record;
        if (record.code == 13 && carriageReturn == nullptr) carriageReturn = &record;
    }
    if (space != nullptr && space->advanceWidth == 0 && carriageReturn != nullptr)
        space->advanceWidth = carriageReturn->advanceWidth;
    return true;
}

}  // namespace tolbrane
