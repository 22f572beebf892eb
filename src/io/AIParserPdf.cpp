#include "io/AIParser.h"

#include "io/internal/Bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The Illustrator private data of a PDF-based file: the page's "Illustrator" dictionary
// names a "Private" dictionary whose "/AIPrivateData<n>" keys refer to streams holding the
// same line format as a PostScript-based file, in order. Every offset, number and length
// comes from the file and is checked against it before use.

namespace {

struct XrefEntry {
    int32_t number = 0;
    int32_t generation = 0;
    int64_t offset = 0;
};

/// The inflated text of all streams is bounded: a small file must not expand without end.
constexpr size_t kMaxPrivateText = size_t(256) << 20;
constexpr size_t kMaxXrefEntries = 1 << 22;

class PdfWalker {
public:
    explicit PdfWalker(const std::string& file) : file(file) {}

    /// The position behind the first occurrence of key within range bytes of from (or of
    /// its start with atStart); npos when it is not there.
    size_t Find(const char* key, size_t from, size_t range, bool atStart = false) const {
        if (from >= file.size()) return std::string::npos;
        const size_t length = std::strlen(key);
        const size_t end = std::min(file.size(), from + range + length);
        const auto it = std::search(file.begin() + long(from), file.begin() + long(end), key, key + length);
        if (it == file.begin() + long(end)) return std::string::npos;
        const size_t at = size_t(it - file.begin());
        return atStart ? at : at + length;
    }

    size_t SkipLine(size_t at) const {
        while (at < file.size() && file[at] != '\r' && file[at] != '\n') ++at;
        while (at < file.size() && (file[at] == '\r' || file[at] == '\n')) ++at;
        return at;
    }

    size_t SkipSpace(size_t at) const {
        while (at < file.size() && std::isspace(static_cast<unsigned char>(file[at]))) ++at;
        return at;
    }

    /// A non-negative decimal integer at the position (after white space).
    bool Integer(size_t& at, int64_t& out) const {
        at = SkipSpace(at);
        if (at >= file.size() || !std::isdigit(static_cast<unsigned char>(file[at]))) return false;
        int64_t value = 0;
        while (at < file.size() && std::isdigit(static_cast<unsigned char>(file[at]))) {
            value = value * 10 + (file[at++] - '0');
            if (value > INT32_MAX) return false;
        }
        out = value;
        return true;
    }

    /// "number generation R" at the position.
    bool Reference(size_t& at, int32_t& number, int32_t& generation) const {
        int64_t a = 0, b = 0;
        if (!Integer(at, a) || !Integer(at, b)) return false;
        at = SkipSpace(at);
        if (at >= file.size() || file[at] != 'R') return false;
        ++at;
        number = int32_t(a);
        generation = int32_t(b);
        return true;
    }

    bool ReadXref() {
        const size_t tailStart = file.size() > 1024 ? file.size() - 1024 : 0;
        const size_t key = file.rfind("startxref");
        if (key == std::string::npos || key < tailStart) return false;
        size_t at = key + 9;
        int64_t offset = 0;
        if (!Integer(at, offset) || size_t(offset) >= file.size()) return false;
        xrefOffset = size_t(offset);
        size_t table = Find("xref", xrefOffset, 5);
        if (table == std::string::npos) table = Find("xref", xrefOffset >= 64 ? xrefOffset - 64 : 0, 69);
        if (table == std::string::npos) return false;
        at = SkipLine(table);
        // Subsections follow one another until the trailer.
        while (true) {
            size_t header = at;
            int64_t first = 0, count = 0;
            if (!Integer(header, first) || !Integer(header, count)) break;
            at = SkipLine(header);
            if (size_t(count) > (file.size() - std::min(at, file.size())) / 18 + 1 ||
                entries.size() + size_t(count) > kMaxXrefEntries)
                return false;
            for (int64_t i = 0; i < count; ++i) {
                size_t p = at;
                int64_t entryOffset = 0, generation = 0;
                if (!Integer(p, entryOffset) || !Integer(p, generation)) return false;
                p = SkipSpace(p);
                if (p >= file.size()) return false;
                if (file[p] == 'n') entries.push_back({int32_t(first + i), int32_t(generation), entryOffset});
                at = SkipLine(p);
            }
        }
        trailer = at;
        return !entries.empty();
    }

    /// The file offset of the object; npos when the table does not name it within the file.
    size_t Object(int32_t number, int32_t generation) const {
        for (const XrefEntry& e : entries) {
            if (e.number == number && e.generation == generation && size_t(e.offset) < file.size())
                return size_t(e.offset);
        }
        return std::string::npos;
    }

    /// Finds the key within range of from and loads the object it refers to.
    size_t Follow(const char* key, size_t from, size_t range) const {
        size_t at = Find(key, from, range);
        int32_t number = 0, generation = 0;
        if (at == std::string::npos || !Reference(at, number, generation)) return std::string::npos;
        return Object(number, generation);
    }

    /// The bytes of one stream object, inflated when it is compressed; false when the
    /// object cannot be followed.
    bool StreamData(size_t object, std::string& out) const {
        const size_t dictionary = Find("<", object, 2048, true);
        const size_t streamKey = dictionary != std::string::npos ? Find("stream", dictionary, 4096, true) : std::string::npos;
        if (streamKey == std::string::npos) return false;
        const size_t filter = Find("/Filter", dictionary, streamKey - dictionary, true);
        const bool compressed = filter != std::string::npos && filter < streamKey;
        size_t at = Find("Length", dictionary, streamKey - dictionary);
        if (at == std::string::npos) return false;
        int64_t length = 0;
        size_t referenceAt = at;
        int32_t number = 0, generation = 0;
        if (Reference(referenceAt, number, generation)) {
            // The length is an object of its own: "n g obj <length> endobj".
            size_t lengthObject = Object(number, generation);
            size_t value = lengthObject != std::string::npos ? Find("obj", lengthObject, 12) : std::string::npos;
            if (value == std::string::npos || !Integer(value, length)) return false;
        } else if (!Integer(at, length)) {
            return false;
        }
        size_t data = streamKey + 6;
        if (data < file.size() && file[data] == '\r') ++data;
        if (data < file.size() && file[data] == '\n') ++data;
        if (data > file.size() || size_t(length) > file.size() - data) return false;
        if (!compressed) {
            out.append(file, data, size_t(length));
            return out.size() <= kMaxPrivateText;
        }
        return Inflate(reinterpret_cast<const unsigned char*>(file.data() + data), size_t(length), out);
    }

    /// Inflates the bytes and appends the result; an inflation error ends the stream as if
    /// its data had ended there.
    static bool Inflate(const unsigned char* data, size_t size, std::string& out) {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK) return false;
        stream.next_in = const_cast<unsigned char*>(data);
        stream.avail_in = uInt(std::min<size_t>(size, UINT32_MAX));
        unsigned char buffer[16384];
        int result = Z_OK;
        while (result == Z_OK && out.size() <= kMaxPrivateText) {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            result = inflate(&stream, Z_SYNC_FLUSH);
            out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - stream.avail_out);
            if (result == Z_BUF_ERROR && stream.avail_in == 0) break;
        }
        inflateEnd(&stream);
        return out.size() <= kMaxPrivateText;
    }

    const std::string& file;
    std::vector<XrefEntry> entries;
    size_t xrefOffset = 0;
    size_t trailer = 0;
};

}  // namespace

bool AIParser::LocatePrivateData() {
    const std::string file = std::move(text);
    text.clear();
    PdfWalker pdf(file);
    if (!pdf.ReadXref()) return false;
    const size_t root = pdf.Follow("Root", pdf.trailer, file.size());
    if (root == std::string::npos) return false;
    const size_t pages = pdf.Follow("Pages", root, 256);
    if (pages == std::string::npos) return false;
    size_t kids = pdf.Find("Kids [", pages, 256);
    if (kids == std::string::npos) kids = pdf.Find("Kids[", pages, 256);
    int32_t number = 0, generation = 0;
    if (kids == std::string::npos || !pdf.Reference(kids, number, generation)) return false;
    const size_t page = pdf.Object(number, generation);
    if (page == std::string::npos) return false;
    const size_t illustrator = pdf.Follow("Illustrator", page, 2048);
    if (illustrator == std::string::npos) return false;
    const size_t privateDict = pdf.Follow("Private", illustrator, 1024);
    if (privateDict == std::string::npos) return false;

    // The streams are listed as "/AIPrivateData<n> <number> <generation> R" up to the end
    // of the dictionary, in order.
    const size_t end = pdf.Find(">>", privateDict, file.size());
    size_t at = pdf.Find("/AIPrivateData", privateDict, (end == std::string::npos ? file.size() : end) - privateDict, true);
    std::vector<std::pair<int32_t, int32_t>> streams;
    while (at != std::string::npos && (end == std::string::npos || at < end)) {
        size_t p = at + 14;
        while (p < file.size() && std::isdigit(static_cast<unsigned char>(file[p]))) ++p;
        int32_t n = 0, g = 0;
        if (pdf.Reference(p, n, g)) streams.emplace_back(n, g);
        at = pdf.Find("/AIPrivateData", p, (end == std::string::npos ? file.size() : end) - std::min(p, end), true);
    }
    if (streams.empty()) return false;
    for (const auto& [n, g] : streams) {
        const size_t object = pdf.Object(n, g);
        if (object == std::string::npos || !pdf.StreamData(object, text)) return false;
    }
    return true;
}
