// Writes the table of the scripts whose text the text model cannot lay out, from the Unicode
// Character Database as Debian's unicode-data installs it. The text model sets one glyph per
// character from left to right; a script is out of its reach when any of its characters
//   - is written right to left (bidirectional class R or AL in UnicodeData.txt),
//   - joins its neighbours (joining type D, R, L or C in ArabicShaping.txt), or
//   - takes part in syllable shaping: a virama, an invisible stacker, a pure killer or a
//     dependent vowel sign (IndicSyllabicCategory.txt), whose glyph is reordered, stacked or
//     attached by a shaping engine.
// The script of a character is its Script property (Scripts.txt); Common and Inherited
// characters (punctuation, digits, combining marks shared by many scripts) are never refused.
//
// With --compositions, a source of the core library instead: the pairs of a character and a
// combining mark that compose into one character of the Basic Multilingual Plane (a two-character canonical decomposition
// in UnicodeData.txt, whose first character is a starter, less CompositionExclusions.txt), so
// that a text typed apart is set with the precomposed letter's glyph.
//
// usage: tolbrane-make-script-table [--compositions] UNICODE_FOLDER OUTPUT_FILE
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLastCodePoint = 0x10FFFF;

enum Need : unsigned { kRightToLeft = 1, kJoining = 2, kShaping = 4 };

struct Range {
    uint32_t first = 0;
    uint32_t last = 0;
    std::string value;
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::optional<uint32_t> ParseCodePoint(const std::string& text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + uint32_t(digit);
    }
    if (value > kLastCodePoint) return std::nullopt;
    return value;
}

// The fields of a data line, its comment cut off; empty for a comment or blank line.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    const std::string data = line.substr(0, line.find('#'));
    if (Trimmed(data).empty()) return fields;
    std::istringstream in(data);
    std::string field;
    while (std::getline(in, field, ';')) fields.push_back(Trimmed(field));
    return fields;
}

// "0041..005A" or "00AA".
bool ParseRange(const std::string& text, Range& out) {
    const size_t dots = text.find("..");
    const auto first = ParseCodePoint(text.substr(0, dots));
    const auto last = dots == std::string::npos ? first : ParseCodePoint(text.substr(dots + 2));
    if (!first || !last || *last < *first) return false;
    out.first = *first;
    out.last = *last;
    return true;
}

// The ranges of a property file: code points or ranges in the first field, the value in
// the field given.
bool ReadRanges(const std::string& path, size_t valueField, std::vector<Range>& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "tolbrane-make-script-table: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::vector<std::string> fields = Fields(line);
        if (fields.empty()) continue;
        Range range;
        if (fields.size() <= valueField || !ParseRange(fields[0], range) || fields[valueField].empty()) {
            std::fprintf(stderr, "tolbrane-make-script-table: %s line %d is not understood\n", path.c_str(), number);
            return false;
        }
        range.value = fields[valueField];
        out.push_back(range);
    }
    if (out.empty()) {
        std::fprintf(stderr, "tolbrane-make-script-table: %s holds no data\n", path.c_str());
        return false;
    }
    return true;
}

struct Composition {
    uint32_t first, second, composed;
};

// The canonical compositions within the Basic Multilingual Plane, sorted by their pair.
bool ReadCompositions(const std::string& folder, std::vector<Composition>& out) {
    std::vector<Range> excluded;
    // The file lists code points only: the first field is read as their value too.
    if (!ReadRanges(folder + "/CompositionExclusions.txt", 0, excluded)) return false;
    std::ifstream in(folder + "/UnicodeData.txt");
    std::map<uint32_t, std::string> combiningClass;
    std::vector<std::pair<uint32_t, std::string>> decompositions;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() < 6) continue;
        const auto code = ParseCodePoint(fields[0]);
        if (!code) continue;
        combiningClass[*code] = fields[3];
        if (!fields[5].empty() && fields[5][0] != '<') decompositions.emplace_back(*code, fields[5]);
    }
    for (const auto& [code, decomposition] : decompositions) {
        std::istringstream parts(decomposition);
        std::string a, b, rest;
        if (!(parts >> a >> b) || (parts >> rest)) continue;
        const auto first = ParseCodePoint(a), second = ParseCodePoint(b);
        if (!first || !second || code > 0xFFFF || *first > 0xFFFF || *second > 0xFFFF) continue;
        if (combiningClass[code] != "0" || combiningClass[*first] != "0") continue;
        if (std::any_of(excluded.begin(), excluded.end(),
                        [c = code](const Range& r) { return c >= r.first && c <= r.last; }))
            continue;
        out.push_back({*first, *second, code});
    }
    std::sort(out.begin(), out.end(), [](const Composition& x, const Composition& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    if (out.empty()) {
        std::fprintf(stderr, "tolbrane-make-script-table: no composition found in %s\n", folder.c_str());
        return false;
    }
    return true;
}

// Writes the text whole; false, said on standard error, when it cannot.
bool WriteOutput(const char* path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!(file << text) || !file.flush()) {
        std::fprintf(stderr, "tolbrane-make-script-table: cannot write %s\n", path);
        return false;
    }
    return true;
}

// The core library's source of the compositions: the table and its look-up.
int WriteCompositions(const std::string& folder, const char* path) {
    std::vector<Composition> compositions;
    if (!ReadCompositions(folder, compositions)) return 1;
    std::ostringstream out;
    out << "// Generated at build time by tolbrane-make-script-table from the Unicode Character Database\n"
           "// (Debian's unicode-data); do not edit.\n"
           "#include \"text/CanonicalComposition.h\"\n\n"
           "#include <algorithm>\n#include <iterator>\n\n"
           "namespace {\n\n"
           "struct CanonicalPair {\n    uint16_t first;\n    uint16_t second;\n    uint16_t composed;\n};\n\n"
           "constexpr CanonicalPair kCanonicalCompositions[] = {\n";
    for (const Composition& c : compositions) {
        char text[64];
        std::snprintf(text, sizeof text, "    {0x%04X, 0x%04X, 0x%04X},\n", unsigned(c.first), unsigned(c.second),
                      unsigned(c.composed));
        out << text;
    }
    out << "};\n\n"
           "// The marks that compose with some letter, in ascending order.\n"
           "constexpr uint16_t kComposingMarks[] = {\n";
    std::vector<uint32_t> marks;
    for (const Composition& c : compositions) marks.push_back(c.second);
    std::sort(marks.begin(), marks.end());
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    for (uint32_t mark : marks) {
        char text[32];
        std::snprintf(text, sizeof text, "    0x%04X,\n", unsigned(mark));
        out << text;
    }
    out << "};\n\n}  // namespace\n\n"
           "bool IsComposingMark(uint32_t code) {\n"
           "    return code <= 0xFFFF && std::binary_search(std::begin(kComposingMarks), std::end(kComposingMarks), "
           "uint16_t(code));\n"
           "}\n\n"
           "uint32_t CanonicalCompositionOf(uint32_t first, uint32_t second) {\n"
           "    if (first > 0xFFFF || second > 0xFFFF) return 0;\n"
           "    const auto* end = std::end(kCanonicalCompositions);\n"
           "    const auto* at = std::lower_bound(std::begin(kCanonicalCompositions), end, CanonicalPair{uint16_t(first), "
           "uint16_t(second), 0},\n"
           "                                      [](const CanonicalPair& a, const CanonicalPair& b) {\n"
           "                                          return a.first != b.first ? a.first < b.first : a.second < b.second;\n"
           "                                      });\n"
           "    return at != end && at->first == first && at->second == second ? at->composed : 0;\n"
           "}\n";
    return WriteOutput(path, out.str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--compositions") return WriteCompositions(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tolbrane-make-script-table [--compositions] UNICODE_FOLDER OUTPUT_FILE\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::vector<Range> scripts, bidi, joining, syllabic;
    // UnicodeData.txt lists one code point a line (ranges of ideographs as First/Last pairs,
    // none of them right to left); its bidirectional class is field 4.
    if (!ReadRanges(folder + "/Scripts.txt", 1, scripts) || !ReadRanges(folder + "/UnicodeData.txt", 4, bidi) ||
        !ReadRanges(folder + "/ArabicShaping.txt", 2, joining) ||
        !ReadRanges(folder + "/IndicSyllabicCategory.txt", 1, syllabic))
        return 1;

    std::vector<uint16_t> scriptOf(kLastCodePoint + 1, 0);
    std::vector<std::string> names{""};
    std::map<std::string, uint16_t> index;
    for (const Range& range : scripts) {
        auto [at, added] = index.emplace(range.value, uint16_t(names.size()));
        if (added) names.push_back(range.value);
        for (uint32_t c = range.first; c <= range.last; ++c) scriptOf[c] = at->second;
    }
    std::vector<unsigned> needs(names.size(), 0);
    auto mark = [&](const std::vector<Range>& ranges, auto&& test, Need need) {
        for (const Range& range : ranges) {
            if (!test(range.value)) continue;
            for (uint32_t c = range.first; c <= range.last; ++c) needs[scriptOf[c]] |= need;
        }
    };
    mark(bidi, [](const std::string& v) { return v == "R" || v == "AL"; }, kRightToLeft);
    mark(joining, [](const std::string& v) { return v == "D" || v == "R" || v == "L" || v == "C"; }, kJoining);
    mark(syllabic,
         [](const std::string& v) {
             return v == "Virama" || v == "Invisible_Stacker" || v == "Pure_Killer" || v == "Vowel_Dependent";
         },
         kShaping);
    needs[0] = 0;
    for (const char* shared : {"Common", "Inherited"})
        if (auto at = index.find(shared); at != index.end()) needs[at->second] = 0;

    // The refused scripts, numbered in name order, and their code points as merged ranges.
    std::vector<uint16_t> order;
    for (uint16_t i = 1; i < names.size(); ++i)
        if (needs[i] != 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) { return names[a] < names[b]; });
    std::vector<int> number(names.size(), -1);
    for (size_t i = 0; i < order.size(); ++i) number[order[i]] = int(i);

    std::ostringstream out;
    out << "// Generated at build time by tolbrane-make-script-table from the Unicode Character Database\n"
           "// (Debian's unicode-data); do not edit.\n"
           "static constexpr UnlaidScript kUnlaidScripts[] = {\n";
    for (uint16_t i : order) {
        std::string name = names[i];
        std::replace(name.begin(), name.end(), '_', ' ');
        // The property's values are identifiers; a few scripts are written otherwise in
        // the standard's own text.
        if (name == "Nko") name = "N'Ko";
        if (name == "Phags Pa") name = "Phags-pa";
        out << "    {\"" << name << "\", " << needs[i] << "u},\n";
    }
    out << "};\n\nstatic constexpr UnlaidRange kUnlaidRanges[] = {\n";
    size_t rangeCount = 0;
    for (uint32_t c = 0; c <= kLastCodePoint;) {
        const int script = number[scriptOf[c]];
        uint32_t last = c;
        while (last < kLastCodePoint && number[scriptOf[last + 1]] == script) ++last;
        if (script >= 0) {
            char line[64];
            std::snprintf(line, sizeof line, "    {0x%04X, 0x%04X, %d},\n", unsigned(c), unsigned(last), script);
            out << line;
            ++rangeCount;
        }
        c = last + 1;
    }
    out << "};\n";
    if (order.empty() || rangeCount == 0) {
        std::fprintf(stderr, "tolbrane-make-script-table: no script found to refuse in %s\n", folder.c_str());
        return 1;
    }
    return WriteOutput(argv[2], out.str()) ? 0 : 1;
}
