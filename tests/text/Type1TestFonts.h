/*
 * Turns a FontSpec into the bytes of a complete font. Cs encodes each glyph or subroutine program,
 * PrivatePlain encrypts those one by one and sets them between PostScript text, and Build encrypts
 * that whole block again and puts clear text and trailer around it. The resulting Parts, or those
 * SplitBinaryFont cuts from an existing file, go to ToPfb, ToPfa or ToBinaryPfa, which differ only
 * in how they wrap the same three pieces. The functions share no state, so equal specs give equal
 * bytes.
 */
#pragma once

// Builds Type 1 font files for the tests from the format's published layout (Adobe Type 1
// Font Format): charstring numbers and commands, the two encryption layers, the PFA and
// PFB forms. Independent of the parser under test.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace t1test {

using Bytes = std::vector<uint8_t>;

/// A charstring number.
inline Bytes Num(int32_t v) {
    // One byte: -107 becomes 32 and 107 becomes 246.
    if (v >= -107 && v <= 107) return {uint8_t(v + 139)};
    if (v >= 108 && v <= 1131) {
        // Two bytes, the first from 247 to 250: 600 leaves w = 492, giving 248 and 236.
        const int32_t w = v - 108;
        return {uint8_t(247 + w / 256), uint8_t(w % 256)};
    }
    if (v >= -1131 && v <= -108) {
        // The mirror range, first byte 251 to 254: -300 leaves w = 192, giving 251 and 192.
        const int32_t w = -v - 108;
        return {uint8_t(251 + w / 256), uint8_t(w % 256)};
    }
    // Everything else takes the prefix 255 and four bytes, highest first: 3000 gives 255 0 0 11
    // 184. The unsigned copy carries negative values over as two's complement.
    const uint32_t u = uint32_t(v);
    return {255, uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
}

/// Charstring text: numbers and commands written as "50 3000 7 div hsbw" are encoded.
inline Bytes Cs(const std::string& program) {
    struct Op {
        const char* name;
        int code;
        // The second byte of a command that starts with 12, or -1 for a one-byte command.
        int escape;
    };
    static const Op kOps[] = {
        {"hstem", 1, -1},
        {"vstem", 3, -1},
        {"vmoveto", 4, -1},
        {"rlineto", 5, -1},
        {"hlineto", 6, -1},
        {"vlineto", 7, -1},
        {"rrcurveto", 8, -1},
        {"closepath", 9, -1},
        {"callsubr", 10, -1},
        {"return", 11, -1},
        {"hsbw", 13, -1},
        {"endchar", 14, -1},
        {"rmoveto", 21, -1},
        {"hmoveto", 22, -1},
        {"vhcurveto", 30, -1},
        {"hvcurveto", 31, -1},
        {"dotsection", 12, 0},
        {"vstem3", 12, 1},
        {"hstem3", 12, 2},
        {"seac", 12, 6},
        {"sbw", 12, 7},
        {"div", 12, 12},
        {"callothersubr", 12, 16},
        {"pop", 12, 17},
        {"setcurrentpoint", 12, 33},
    };
    Bytes out;
    size_t p = 0;
    while (p < program.size()) {
        while (p < program.size() && program[p] == ' ') ++p;
        const size_t start = p;
        while (p < program.size() && program[p] != ' ') ++p;
        const std::string word = program.substr(start, p - start);
        // Trailing spaces leave an empty word, which must end the loop before std::stoi sees it.
        if (word.empty()) break;
        bool found = false;
        for (const Op& op : kOps) {
            if (word == op.name) {
                out.push_back(uint8_t(op.code));
                if (op.escape >= 0) out.push_back(uint8_t(op.escape));
                found = true;
            }
        }
        // A word outside the table has to be a number; a misspelt command makes std::stoi throw.
        if (!found) {
            const Bytes n = Num(std::stoi(word));
            out.insert(out.end(), n.begin(), n.end());
        }
    }
    return out;
}

// Each cipher byte feeds the key for the next one, so a byte depends only on the plain bytes up to
// it. Length and offsets are kept, which lets a position found in PrivatePlain serve as a position
// in the cipher.
inline Bytes Encrypt(const Bytes& plain, uint16_t key) {
    Bytes out;
    out.reserve(plain.size());
    for (uint8_t p : plain) {
        const uint8_t c = uint8_t(p ^ (key >> 8));
        // The unsigned constants matter: the product can exceed a signed 32-bit int. Only the low
        // 16 bits are kept.
        key = uint16_t((c + key) * 52845u + 22719u);
        out.push_back(c);
    }
    return out;
}

struct Glyph {
    std::string name;
    Bytes program;
};

/// The standard flex and hint-replacement subroutines 0 to 3 that a real interpreter runs.
inline std::vector<Bytes> StandardSubrs() {
    // Position is the subroutine number, so what a test appends starts at 4. Before callothersubr
    // come the argument count and then the routine: "3 0" passes three arguments to routine 0.
    return {Cs("3 0 callothersubr pop pop setcurrentpoint return"), Cs("0 1 callothersubr return"),
            Cs("0 2 callothersubr return"), Cs("return")};
}

struct FontSpec {
    std::string fontMatrix = "[0.001 0 0 0.001 0 0]";
    /// The text after "/Encoding ": "StandardEncoding def" or a whole vector definition.
    std::string encoding = "StandardEncoding def";
    // Number of lead-in bytes before each charstring; a negative value leaves charstrings
    // unencrypted.
    int lenIV = 4;
    std::vector<Bytes> subrs = StandardSubrs();
    std::vector<Glyph> glyphs;
};

/// The clear text, up to and including "eexec" and its line end.
inline std::string ClearText(const FontSpec& spec) {
    return "%!PS-AdobeFont-1.0: TestFont 001.000\n"
           "11 dict begin\n"
           "/FontInfo 2 dict dup begin\n/FullName (Test Font) readonly def\n/FamilyName (Test) readonly def\n"
           "end readonly def\n"
           "/FontName /TestFont def\n/PaintType 0 def\n/FontType 1 def\n"
           "/FontMatrix " +
           spec.fontMatrix +
           " readonly def\n"
           "/FontBBox {-100 -300 1200 1200} readonly def\n"
           "/Encoding " +
           spec.encoding +
           "\n"
           "currentdict end\ncurrentfile eexec\n";
}

inline void AppendText(Bytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

inline Bytes EncryptCharString(const FontSpec& spec, const Bytes& program) {
    // Zero still encrypts, just without lead-in bytes. The key starts afresh for each charstring,
    // so each can be decrypted alone.
    if (spec.lenIV < 0) return program;
    Bytes plain(size_t(spec.lenIV), 0);
    plain.insert(plain.end(), program.begin(), program.end());
    return Encrypt(plain, 4330);
}

/// The eexec part before encryption, its four lead-in bytes included.
inline Bytes PrivatePlain(const FontSpec& spec) {
    // With the key Build uses, 'a' encrypts to 0xB8, which is no hexadecimal digit, so the binary
    // form cannot be mistaken for the hexadecimal one.
    Bytes out = {'a', 'b', 'c', 'd'};
    AppendText(out,
               "dup /Private 9 dict dup begin\n"
               "/RD{string currentfile exch readstring pop}executeonly def\n"
               "/ND{noaccess def}executeonly def\n"
               "/NP{noaccess put}executeonly def\n"
               "/BlueValues [-20 0 700 720] def\n/MinFeature{16 16}def\n/password 5839 def\n");
    // 4 is the format's default, so the entry is written only for other values.
    if (spec.lenIV != 4) AppendText(out, "/lenIV " + std::to_string(spec.lenIV) + " def\n");
    AppendText(out, "/Subrs " + std::to_string(spec.subrs.size()) + " array\n");
    for (size_t i = 0; i < spec.subrs.size(); ++i) {
        const Bytes cs = EncryptCharString(spec, spec.subrs[i]);
        // The size counts the lead-in bytes too: a lone "return" with lenIV 4 is written as 5.
        // Exactly one space separates RD from the data, because the bytes after it are taken as
        // they are.
        AppendText(out, "dup " + std::to_string(i) + " " + std::to_string(cs.size()) + " RD ");
        out.insert(out.end(), cs.begin(), cs.end());
        AppendText(out, " NP\n");
    }
    AppendText(out,
               "ND\n2 index /CharStrings " + std::to_string(spec.glyphs.size() + 1) + " dict dup begin\n");
    // .notdef is added here, hence the count plus one above; a spec that lists its own would
    // define it twice.
    std::vector<Glyph> glyphs = {{".notdef", Cs("0 500 hsbw endchar")}};
    glyphs.insert(glyphs.end(), spec.glyphs.begin(), spec.glyphs.end());
    for (const Glyph& glyph : glyphs) {
        const Bytes cs = EncryptCharString(spec, glyph.program);
        AppendText(out, "/" + glyph.name + " " + std::to_string(cs.size()) + " RD ");
        out.insert(out.end(), cs.begin(), cs.end());
        AppendText(out, " ND\n");
    }
    // The first "end" closes CharStrings, the second Private. The fuzz test finds the end of the
    // last glyph by searching for " ND" followed by these two lines, so the texts must change
    // together.
    AppendText(out,
               "end\nend\nreadonly put\nnoaccess put\ndup/FontName get exch definefont pop\n"
               "mark currentfile closefile\n");
    return out;
}

inline std::string Trailer() {
    std::string out;
    // 512 zeros in eight lines, which cleartomark discards together with the mark set before
    // closefile.
    for (int i = 0; i < 8; ++i) out += std::string(64, '0') + "\n";
    return out + "cleartomark\n";
}

/// The three parts of a font file: clear text, binary eexec part, trailer.
struct Parts {
    std::string clear;
    Bytes cipher;
    std::string trailer;
};

inline Parts Build(const FontSpec& spec) {
    // The charstrings are already encrypted at this point; this adds the outer layer with its own
    // key.
    return {ClearText(spec), Encrypt(PrivatePlain(spec), 55665), Trailer()};
}

/// Splits a font file whose eexec part is binary (such as the ".t1" files) into its parts.
inline bool SplitBinaryFont(const std::string& file, Parts& out) {
    // The first "eexec" and the last "cleartomark" are taken, as the binary bytes between them
    // could spell either word. On failure out stays untouched.
    const size_t eexec = file.find("eexec");
    const size_t mark = file.rfind("cleartomark");
    if (eexec == std::string::npos || mark == std::string::npos || mark < eexec) return false;
    size_t cipherStart = eexec + 5;
    // Accepts CR, LF or both as the line end, which stays with the clear text.
    if (file[cipherStart] == '\r') ++cipherStart;
    if (file[cipherStart] == '\n') ++cipherStart;
    size_t trailerStart = mark;
    // Walks back over zeros and line ends, at most to cipherStart. The three parts joined again
    // give the file byte for byte.
    while (trailerStart > cipherStart && (file[trailerStart - 1] == '0' || file[trailerStart - 1] == '\n' ||
                                          file[trailerStart - 1] == '\r'))
        --trailerStart;
    out.clear = file.substr(0, cipherStart);
    out.cipher.assign(file.begin() + long(cipherStart), file.begin() + long(trailerStart));
    out.trailer = file.substr(trailerStart);
    return true;
}

inline void AppendSegment(Bytes& out, uint8_t type, const uint8_t* data, size_t size) {
    out.push_back(0x80);
    out.push_back(type);
    // The length goes lowest byte first: 300 is written as 2C 01 00 00. With marker and type the
    // header takes 6 bytes, a figure the fuzz test's offsets rely on.
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), data, data + size);
}

/// PFB: ASCII, binary (split in binarySegments pieces), ASCII trailer, end of file.
inline Bytes ToPfb(const Parts& parts, int binarySegments = 1) {
    Bytes out;
    AppendSegment(out, 1, reinterpret_cast<const uint8_t*>(parts.clear.data()), parts.clear.size());
    // The added one keeps the number of pieces within binarySegments: 1000 bytes in 3 segments
    // give 334, 334 and 332. A very short cipher may need fewer. binarySegments must not be zero.
    const size_t piece = parts.cipher.size() / size_t(binarySegments) + 1;
    for (size_t at = 0; at < parts.cipher.size(); at += piece)
        AppendSegment(out, 2, parts.cipher.data() + at, std::min(piece, parts.cipher.size() - at));
    AppendSegment(out, 1, reinterpret_cast<const uint8_t*>(parts.trailer.data()), parts.trailer.size());
    // The end marker has no length field.
    out.push_back(0x80);
    out.push_back(3);
    return out;
}

/// PFA: the eexec part in hexadecimal, 64 digits a line, in upper or lower case.
inline Bytes ToPfa(const Parts& parts, bool upperCase) {
    Bytes out(parts.clear.begin(), parts.clear.end());
    char digits[3];
    for (size_t i = 0; i < parts.cipher.size(); ++i) {
        std::snprintf(digits, sizeof digits, upperCase ? "%02X" : "%02x", parts.cipher[i]);
        out.push_back(uint8_t(digits[0]));
        out.push_back(uint8_t(digits[1]));
        // The digits of byte k start 2k + k/32 after the clear text, so byte 32 starts at 65.
        if (i % 32 == 31) out.push_back('\n');
    }
    out.push_back('\n');
    out.insert(out.end(), parts.trailer.begin(), parts.trailer.end());
    return out;
}

/// The clear text and binary eexec part as one file (the ".t1" layout).
inline Bytes ToBinaryPfa(const Parts& parts) {
    // No lengths are stored here, so a reader has to find the end of the binary part from its
    // content.
    Bytes out(parts.clear.begin(), parts.clear.end());
    out.insert(out.end(), parts.cipher.begin(), parts.cipher.end());
    out.insert(out.end(), parts.trailer.begin(), parts.trailer.end());
    return out;
}

}  // namespace t1test
