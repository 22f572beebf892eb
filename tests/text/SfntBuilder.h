#pragma once

// Builds small sfnt fonts byte by byte from the published table layouts, so that tests
// can make fonts with exactly the structures (and damage) they need.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sfnttest {

inline void PutU8(std::string& s, uint32_t v) { s.push_back(char(v & 0xFF)); }
inline void PutU16(std::string& s, uint32_t v) {
    PutU8(s, v >> 8);
    PutU8(s, v);
}
inline void PutU32(std::string& s, uint32_t v) {
    PutU16(s, v >> 16);
    PutU16(s, v);
}
inline void SetU16(std::string& s, size_t at, uint32_t v) {
    s[at] = char((v >> 8) & 0xFF);
    s[at + 1] = char(v & 0xFF);
}
inline void SetU32(std::string& s, size_t at, uint32_t v) {
    SetU16(s, at, v >> 16);
    SetU16(s, at + 2, v);
}

/// An sfnt file from its tables (tag -> bytes), tables in tag order, 4-byte aligned.
inline std::string BuildSfnt(uint32_t version, const std::map<std::string, std::string>& tables) {
    std::string out;
    PutU32(out, version);
    PutU16(out, uint32_t(tables.size()));
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, 0);
    size_t offset = 12 + 16 * tables.size();
    std::string data;
    for (const auto& [tag, bytes] : tables) {
        out += tag.substr(0, 4);
        PutU32(out, 0);
        PutU32(out, uint32_t(offset + data.size()));
        PutU32(out, uint32_t(bytes.size()));
        data += bytes;
        while (data.size() % 4 != 0) data.push_back('\0');
    }
    return out + data;
}

struct Point {
    int x;
    int y;
    bool on;
};
using Contour = std::vector<Point>;

/// A simple glyph with every coordinate as a 16-bit delta.
inline std::string SimpleGlyph(const std::vector<Contour>& contours) {
    std::string g;
    PutU16(g, uint32_t(contours.size()));
    for (int i = 0; i < 4; ++i) PutU16(g, 0);
    int end = -1;
    for (const Contour& c : contours) {
        end += int(c.size());
        PutU16(g, uint32_t(end));
    }
    PutU16(g, 0);  // no instructions
    for (const Contour& c : contours)
        for (const Point& p : c) PutU8(g, p.on ? 1 : 0);
    int last = 0;
    for (const Contour& c : contours)
        for (const Point& p : c) {
            PutU16(g, uint32_t(uint16_t(int16_t(p.x - last))));
            last = p.x;
        }
    last = 0;
    for (const Contour& c : contours)
        for (const Point& p : c) {
            PutU16(g, uint32_t(uint16_t(int16_t(p.y - last))));
            last = p.y;
        }
    return g;
}

struct Component {
    uint16_t glyph;
    int dx;
    int dy;
    int16_t scale = 0;  ///< F2Dot14; 0 for none
    uint16_t extraFlags = 0;
};

/// A composite glyph of components placed by (dx, dy) word offsets.
inline std::string CompositeGlyph(const std::vector<Component>& parts) {
    std::string g;
    PutU16(g, 0xFFFF);
    for (int i = 0; i < 4; ++i) PutU16(g, 0);
    for (size_t i = 0; i < parts.size(); ++i) {
        uint16_t flags = 0x0001 | 0x0002 | parts[i].extraFlags;
        if (parts[i].scale != 0) flags |= 0x0008;
        if (i + 1 < parts.size()) flags |= 0x0020;
        PutU16(g, flags);
        PutU16(g, parts[i].glyph);
        PutU16(g, uint32_t(uint16_t(int16_t(parts[i].dx))));
        PutU16(g, uint32_t(uint16_t(int16_t(parts[i].dy))));
        if (parts[i].scale != 0) PutU16(g, uint32_t(uint16_t(parts[i].scale)));
    }
    return g;
}

/// A format 0 subtable (codes 0 to 255).
inline std::string CmapFormat0(const std::map<uint32_t, uint32_t>& map) {
    std::string s;
    PutU16(s, 0);
    PutU16(s, 262);
    PutU16(s, 0);
    for (uint32_t c = 0; c < 256; ++c) {
        auto it = map.find(c);
        PutU8(s, it == map.end() ? 0 : it->second);
    }
    return s;
}

/// A format 4 subtable with one segment per mapped code (idDelta form) and the final
/// 0xFFFF segment.
inline std::string CmapFormat4(const std::map<uint32_t, uint32_t>& map) {
    const uint32_t segCount = uint32_t(map.size()) + 1;
    std::string s;
    PutU16(s, 4);
    PutU16(s, 16 + 8 * segCount);
    PutU16(s, 0);
    PutU16(s, segCount * 2);
    PutU16(s, 0);
    PutU16(s, 0);
    PutU16(s, 0);
    for (const auto& [code, glyph] : map) PutU16(s, code);
    PutU16(s, 0xFFFF);
    PutU16(s, 0);
    for (const auto& [code, glyph] : map) PutU16(s, code);
    PutU16(s, 0xFFFF);
    for (const auto& [code, glyph] : map) PutU16(s, (glyph - code) & 0xFFFF);
    PutU16(s, 1);
    for (uint32_t i = 0; i < segCount; ++i) PutU16(s, 0);
    return s;
}

/// A format 2 subtable: the single bytes 0x41 and 0x42 map to the glyph indices 1 and 2
/// (plus delta), the byte 0x81 leads the two-byte code 0x8140, mapped to glyph 1.
inline std::string CmapFormat2(uint16_t delta) {
    std::string s;
    PutU16(s, 2);
    PutU16(s, 6 + 512 + 16 + 6);
    PutU16(s, 0);
    for (uint32_t b = 0; b < 256; ++b) PutU16(s, b == 0x81 ? 8 : 0);
    // Sub-header 0 (single bytes), then 1 (lead byte 0x81); the range offsets count from
    // their own field to the glyph index array after the sub-headers.
    PutU16(s, 0x41);
    PutU16(s, 2);
    PutU16(s, delta);
    PutU16(s, 10);
    PutU16(s, 0x40);
    PutU16(s, 1);
    PutU16(s, 0);
    PutU16(s, 6);
    PutU16(s, 1);
    PutU16(s, 2);
    PutU16(s, 1);
    return s;
}

/// A format 6 subtable: glyphs for the codes first, first + 1, ...
inline std::string CmapFormat6(uint16_t first, const std::vector<uint16_t>& glyphs) {
    std::string s;
    PutU16(s, 6);
    PutU16(s, 10 + 2 * uint32_t(glyphs.size()));
    PutU16(s, 0);
    PutU16(s, first);
    PutU16(s, uint32_t(glyphs.size()));
    for (uint16_t g : glyphs) PutU16(s, g);
    return s;
}

struct CmapSubtable {
    uint16_t platform;
    uint16_t encoding;
    std::string bytes;
};

inline std::string BuildCmap(const std::vector<CmapSubtable>& subtables) {
    std::string s;
    PutU16(s, 0);
    PutU16(s, uint32_t(subtables.size()));
    uint32_t offset = 4 + 8 * uint32_t(subtables.size());
    for (const CmapSubtable& t : subtables) {
        PutU16(s, t.platform);
        PutU16(s, t.encoding);
        PutU32(s, offset);
        offset += uint32_t(t.bytes.size());
    }
    for (const CmapSubtable& t : subtables) s += t.bytes;
    return s;
}

inline std::string HeadTable(uint16_t unitsPerEm, bool longLoca) {
    std::string s;
    PutU32(s, 0x00010000);
    PutU32(s, 0x00010000);
    PutU32(s, 0);
    PutU32(s, 0x5F0F3CF5);
    PutU16(s, 0);
    PutU16(s, unitsPerEm);
    for (int i = 0; i < 16; ++i) PutU8(s, 0);
    PutU16(s, uint32_t(uint16_t(int16_t(-100))));
    PutU16(s, uint32_t(uint16_t(int16_t(-200))));
    PutU16(s, 1000);
    PutU16(s, 900);
    PutU16(s, 0);
    PutU16(s, 8);
    PutU16(s, 2);
    PutU16(s, longLoca ? 1 : 0);
    PutU16(s, 0);
    return s;
}

inline std::string HheaTable(uint16_t metricCount) {
    std::string s;
    PutU32(s, 0x00010000);
    for (int i = 0; i < 15; ++i) PutU16(s, 0);
    PutU16(s, metricCount);
    return s;
}

inline std::string MaxpTable(uint16_t glyphs) {
    std::string s;
    PutU32(s, 0x00005000);
    PutU16(s, glyphs);
    return s;
}

/// A 'name' table with one English full name (Windows platform, UTF-16); with a local
/// name, a full name in Traditional Chinese (language 0x404) comes before it, as the
/// records of a face for Taiwan sort.
inline std::string NameTable(const std::string& fullName, const std::string& localName = {}) {
    std::vector<std::pair<uint16_t, std::string>> records;
    if (!localName.empty()) records.emplace_back(0x404, localName);
    records.emplace_back(0x409, fullName);
    std::string s;
    PutU16(s, 0);
    PutU16(s, uint32_t(records.size()));
    PutU16(s, uint32_t(6 + 12 * records.size()));
    uint32_t offset = 0;
    for (const auto& [language, text] : records) {
        PutU16(s, 3);
        PutU16(s, 1);
        PutU16(s, language);
        PutU16(s, 4);
        PutU16(s, uint32_t(text.size() * 2));
        PutU16(s, offset);
        offset += uint32_t(text.size() * 2);
    }
    for (const auto& record : records)
        for (char c : record.second) {
            PutU8(s, 0);
            PutU8(s, uint8_t(c));
        }
    return s;
}

struct TestFont {
    std::vector<std::string> glyphs;                    ///< glyf data per glyph
    std::vector<std::pair<uint16_t, int16_t>> metrics;  ///< advance, lsb per glyph
    std::vector<CmapSubtable> cmap;
    uint16_t unitsPerEm = 1000;
    std::string fullName = "Test Font";
    std::string localName;  ///< a full name in another language, listed first
};

/// The tables of a TrueType font (long 'loca').
inline std::map<std::string, std::string> TrueTypeTables(const TestFont& f) {
    std::map<std::string, std::string> t;
    std::string glyf, loca, hmtx;
    PutU32(loca, 0);
    for (const std::string& g : f.glyphs) {
        glyf += g;
        while (glyf.size() % 2 != 0) glyf.push_back('\0');
        PutU32(loca, uint32_t(glyf.size()));
    }
    for (const auto& [advance, lsb] : f.metrics) {
        PutU16(hmtx, advance);
        PutU16(hmtx, uint32_t(uint16_t(lsb)));
    }
    t["glyf"] = glyf;
    t["loca"] = loca;
    t["hmtx"] = hmtx;
    t["head"] = HeadTable(f.unitsPerEm, true);
    t["hhea"] = HheaTable(uint16_t(f.metrics.size()));
    t["maxp"] = MaxpTable(uint16_t(f.glyphs.size()));
    t["name"] = NameTable(f.fullName, f.localName);
    t["cmap"] = BuildCmap(f.cmap);
    return t;
}

inline std::string BuildTrueTypeFont(const TestFont& f) { return BuildSfnt(0x00010000, TrueTypeTables(f)); }

/// A TrueType collection of whole sfnt files (their table offsets moved to the file).
inline std::string BuildCollection(const std::vector<std::string>& faces) {
    auto relocate = [](std::string face, uint32_t by) {
        const uint32_t tables = (uint32_t(uint8_t(face[4])) << 8) | uint8_t(face[5]);
        for (uint32_t i = 0; i < tables; ++i) {
            const size_t at = 12 + 16 * i + 8;
            const uint32_t offset = (uint32_t(uint8_t(face[at])) << 24) |
                                    (uint32_t(uint8_t(face[at + 1])) << 16) |
                                    (uint32_t(uint8_t(face[at + 2])) << 8) | uint8_t(face[at + 3]);
            SetU32(face, at, offset + by);
        }
        return face;
    };
    const uint32_t header = 12 + 4 * uint32_t(faces.size());
    std::string out = "ttcf";
    PutU32(out, 0x00010000);
    PutU32(out, uint32_t(faces.size()));
    uint32_t at = header;
    for (const std::string& face : faces) {
        PutU32(out, at);
        at += uint32_t(face.size());
    }
    at = header;
    for (const std::string& face : faces) {
        out += relocate(face, at);
        at += uint32_t(face.size());
    }
    return out;
}

}  // namespace sfnttest

namespace sfnttest {

/// A CFF INDEX with 4-byte offsets.
inline std::string CffIndexBytes(const std::vector<std::string>& objects) {
    std::string s;
    PutU16(s, uint32_t(objects.size()));
    if (objects.empty()) return s;
    PutU8(s, 4);
    uint32_t offset = 1;
    PutU32(s, offset);
    for (const std::string& o : objects) {
        offset += uint32_t(o.size());
        PutU32(s, offset);
    }
    for (const std::string& o : objects) s += o;
    return s;
}

/// A DICT integer in its fixed five-byte form.
inline std::string DictInt(int32_t v) {
    std::string s;
    PutU8(s, 29);
    PutU32(s, uint32_t(v));
    return s;
}

/// A DICT real from its decimal text.
inline std::string DictReal(const std::string& text) {
    std::vector<int> nibbles;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9')
            nibbles.push_back(c - '0');
        else if (c == '.')
            nibbles.push_back(0xA);
        else if (c == '-')
            nibbles.push_back(0xE);
        else if (c == 'E' && i + 1 < text.size() && text[i + 1] == '-') {
            nibbles.push_back(0xC);
            ++i;
        } else if (c == 'E')
            nibbles.push_back(0xB);
    }
    nibbles.push_back(0xF);
    if (nibbles.size() % 2 != 0) nibbles.push_back(0xF);
    std::string s;
    PutU8(s, 30);
    for (size_t i = 0; i < nibbles.size(); i += 2) PutU8(s, uint32_t(nibbles[i] << 4 | nibbles[i + 1]));
    return s;
}

/// A Type 2 charstring number.
inline std::string Cs(int v) {
    std::string s;
    if (v >= -107 && v <= 107) {
        PutU8(s, uint32_t(v + 139));
    } else {
        PutU8(s, 28);
        PutU16(s, uint32_t(uint16_t(int16_t(v))));
    }
    return s;
}
inline std::string Op(int op) { return std::string(1, char(op)); }
inline std::string Esc(int op) { return std::string(1, char(12)) + char(op); }

struct CffSpec {
    CffSpec() = default;
    CffSpec(std::vector<std::string> charStrings, std::vector<std::string> globalSubrs = {},
            std::vector<std::string> localSubrs = {}, std::string topDictExtra = {})
        : charStrings(std::move(charStrings)),
          globalSubrs(std::move(globalSubrs)),
          localSubrs(std::move(localSubrs)),
          topDictExtra(std::move(topDictExtra)) {}

    std::vector<std::string> charStrings;
    std::vector<std::string> globalSubrs;
    std::vector<std::string> localSubrs;
    std::string topDictExtra;  ///< further Top DICT entries (a FontMatrix, ...)
    /// CID-keyed: the FDSelect bytes (format first) and the local subroutines of each
    /// font DICT; empty for a name-keyed font.
    std::string fdSelect;
    std::vector<std::vector<std::string>> fdLocalSubrs;
};

/// A CFF table: header, Name INDEX ("Test"), Top DICT INDEX, empty String INDEX,
/// Global Subr INDEX, CharStrings INDEX, then the Private DICT(s) with their local
/// subroutines, and for CID-keyed fonts the FDArray and FDSelect.
inline std::string BuildCff(const CffSpec& spec) {
    const bool cid = !spec.fdSelect.empty();
    const std::string header = std::string("\x01\x00\x04\x04", 4);
    const std::string names = CffIndexBytes({"Test"});
    const std::string strings = CffIndexBytes({});
    const std::string globals = CffIndexBytes(spec.globalSubrs);
    const std::string charStrings = CffIndexBytes(spec.charStrings);
    auto privateDict = [](const std::vector<std::string>& subrs) {
        // Subrs follow the Private DICT, whose size is fixed: 5 + 1 bytes.
        std::string p;
        if (!subrs.empty()) p = DictInt(6) + Op(19);
        return p;
    };
    auto topDict = [&](uint32_t charStringsAt, uint32_t privateSize, uint32_t privateAt, uint32_t fdArrayAt,
                       uint32_t fdSelectAt) {
        std::string d;
        if (cid) d += DictInt(0) + DictInt(0) + DictInt(0) + Esc(30);
        d += DictInt(int32_t(charStringsAt)) + Op(17);
        if (!cid)
            d += DictInt(int32_t(privateSize)) + DictInt(int32_t(privateAt)) + Op(18);
        else
            d += DictInt(int32_t(fdArrayAt)) + Esc(36) + DictInt(int32_t(fdSelectAt)) + Esc(37);
        return d + spec.topDictExtra;
    };
    const uint32_t topSize = uint32_t(CffIndexBytes({topDict(0, 0, 0, 0, 0)}).size());
    const uint32_t charStringsAt =
        uint32_t(header.size() + names.size() + topSize + strings.size() + globals.size());
    uint32_t at = charStringsAt + uint32_t(charStrings.size());
    std::string tail;
    uint32_t privateAt = 0, privateSize = 0, fdArrayAt = 0, fdSelectAt = 0;
    if (!cid) {
        const std::string p = privateDict(spec.localSubrs);
        privateAt = at;
        privateSize = uint32_t(p.size());
        tail += p;
        if (!spec.localSubrs.empty()) tail += CffIndexBytes(spec.localSubrs);
    } else {
        std::vector<std::string> fontDicts;
        std::vector<uint32_t> privates;
        for (const auto& subrs : spec.fdLocalSubrs) {
            const std::string p = privateDict(subrs);
            privates.push_back(at + uint32_t(tail.size()));
            tail += p;
            if (!subrs.empty()) tail += CffIndexBytes(subrs);
            fontDicts.push_back(DictInt(int32_t(p.size())) + DictInt(int32_t(privates.back())) + Op(18));
        }
        fdArrayAt = at + uint32_t(tail.size());
        tail += CffIndexBytes(fontDicts);
        fdSelectAt = at + uint32_t(tail.size());
        tail += spec.fdSelect;
    }
    const std::string top =
        CffIndexBytes({topDict(charStringsAt, privateSize, privateAt, fdArrayAt, fdSelectAt)});
    return header + names + top + strings + globals + charStrings + tail;
}

/// An OpenType font with CFF outlines: 'A' (65) is glyph 1, 'B' (66) glyph 2, and so on
/// for every charstring after the first.
inline std::string BuildCffFont(const std::string& cff, uint32_t glyphCount, uint16_t unitsPerEm = 1000) {
    std::map<uint32_t, uint32_t> map;
    for (uint32_t g = 1; g < glyphCount; ++g) map[64 + g] = g;
    std::map<std::string, std::string> t;
    t["CFF "] = cff;
    t["cmap"] = BuildCmap({{3, 1, CmapFormat4(map)}});
    t["head"] = HeadTable(unitsPerEm, false);
    t["hhea"] = HheaTable(uint16_t(glyphCount));
    std::string hmtx;
    for (uint32_t g = 0; g < glyphCount; ++g) {
        PutU16(hmtx, 500 + 10 * g);
        PutU16(hmtx, 0);
    }
    t["hmtx"] = hmtx;
    t["maxp"] = MaxpTable(uint16_t(glyphCount));
    t["name"] = NameTable("Test");
    return BuildSfnt(0x4F54544F, t);
}

}  // namespace sfnttest
