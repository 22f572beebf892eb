/*
 * Stores a file's path and name in two fixed buffers and decodes the thumbnail in an Illustrator
 * file's comments. ReadIllustratorThumbnail loads the file and passes it to
 * DecodeIllustratorThumbnail, which finds the tag line, checks the sizes, turns the hex lines into
 * bytes and maps palette indices to a 24-bit picture. Counts and sizes from the file are checked
 * before they are used for allocation or indexing, and this order must be kept.
 */
#include "toolkit/qvFilePath.h"

#include "toolkit/qvPicture.h"

#include "foundation/FilePaths.h"
#include "foundation/PathString.h"

#include <sys/stat.h>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

qvFileSpec::qvFileSpec() { Clear(); }

// A path longer than kPathSize - 1 is cut. strncpy writes no zero in that case, hence the explicit
// one; the file name is then taken from the stored path, not from the source.
qvFileSpec::qvFileSpec(const char* source) {
    Clear();
    if (source == nullptr) return;
    std::strncpy(path, source, kPathSize - 1);
    path[kPathSize - 1] = '\0';
    GetFileNameOfPath(path, fileName, sizeof fileName);
}

// True for folders as well, since stat does not distinguish them here. An empty path never exists.
bool qvFileSpec::Exists() const {
    struct stat info;
    return path[0] != '\0' && stat(path, &info) == 0;
}

// The name is stored as given and not checked against the path. Overlong texts are cut, and
// neither argument may point into this object's own buffers, because snprintf does not allow
// overlap.
void qvFileSpec::Set(const char* newPath, const char* newFileName) {
    std::snprintf(path, kPathSize, "%s", newPath != nullptr ? newPath : "");
    std::snprintf(fileName, kPathSize, "%s", newFileName != nullptr ? newFileName : "");
}

void qvFileSpec::Clear() {
    path[0] = '\0';
    fileName[0] = '\0';
}

// An unknown code leaves outText untouched, so the caller should initialise it. The buffer needs
// at least 5 characters, for ".bmp" and its zero.
void qvFileSpec::GetExtensionForType(int32_t code, char* outText) const {
    if (outText == nullptr) return;
    const char* extension = code == 1 ? ".bmp" : code == 14 ? ".ai" : code == 34 ? ".*" : nullptr;
    if (extension != nullptr) std::strcpy(outText, extension);
}

void qvFileSpec::CopyPathTo(PathString& out) const { ToInternalPath(out, path, PathSource::Internal); }

// ---- Illustrator thumbnails ------------------------------------------------------------

namespace {

constexpr std::string_view kThumbnailTag = "%AI7_Thumbnail";
constexpr size_t kTagFieldLength = 15;  // "%AI7_Thumbnail:" and the values after it
constexpr std::string_view kBeginData = "%%BeginData: ";
constexpr std::string_view kEndData = "%%EndData";
// 256 colours of 3 bytes each, in the order red, green, blue.
constexpr size_t kPaletteBytes = 768;
constexpr uint8_t kRunEscape = 0xFD;
// A thumbnail is a preview of at most a few hundred pixels a side; a size from the file
// must not make the reader allocate without bound.
constexpr int64_t kMaxSide = 4096;
// A file is read up to this size: the thumbnail lies in the comments at its start.
constexpr std::streamsize kMaxFileBytes = 64 << 20;

// The file's lines; a line ends at a carriage return, a line feed or both.
std::vector<std::string_view> LinesOf(std::string_view file) {
    // The views point into `file`, which must outlive them. Empty lines are kept, but a line end
    // at the very end of the file adds no further line.
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = file.size();
        lines.push_back(file.substr(start, end - start));
        start = end + 1;
        // Only a return followed by a feed is one line end; two returns in a row enclose an empty
        // line.
        if (end < file.size() && file[end] == '\r' && start < file.size() && file[start] == '\n') ++start;
    }
    return lines;
}

// Reads whitespace-separated integers from `text`; false when one is missing or malformed.
bool ReadIntegers(std::string_view text, int64_t* out, int count) {
    // from_chars skips no blanks itself, so they are passed over first. A value too large for 64
    // bits counts as malformed, and text after the last integer is ignored.
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
        const char* first = text.data() + pos;
        const char* last = text.data() + text.size();
        const auto [next, error] = std::from_chars(first, last, out[i]);
        if (error != std::errc() || next == first) return false;
        pos = size_t(next - text.data());
    }
    return true;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// outPicture is emptied first and set only together with Ok, so a failure never leaves an old or
// half-filled picture.
ThumbnailResult DecodeIllustratorThumbnail(std::string_view file, std::unique_ptr<qvPicture>& outPicture) {
    outPicture.reset();
    const std::vector<std::string_view> lines = LinesOf(file);
    size_t tagLine = 0;
    while (tagLine < lines.size() && lines[tagLine].substr(0, kThumbnailTag.size()) != kThumbnailTag) ++tagLine;
    if (tagLine == lines.size()) return ThumbnailResult::NoThumbnail;

    // Width, height and bits per pixel, each at least 1 and the sides within bounds.
    const std::string_view header = lines[tagLine];
    // The later casts to int32_t and the product of the sides rely on the bounds checked here: the
    // largest picture has 4096 * 4096 = 16,777,216 pixels.
    int64_t size[3] = {0, 0, 0};
    if (header.size() <= kTagFieldLength || !ReadIntegers(header.substr(kTagFieldLength), size, 3))
        return ThumbnailResult::Malformed;
    const int64_t width = size[0];
    const int64_t height = size[1];
    const int64_t bitsPerPixel = size[2];
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || bitsPerPixel < 1 || bitsPerPixel > 32)
        return ThumbnailResult::Malformed;

    // "%%BeginData: count": the data holds count / 2 bytes as hex text, which the file
    // must have room for.
    if (tagLine + 1 >= lines.size() || lines[tagLine + 1].substr(0, kBeginData.size()) != kBeginData)
        return ThumbnailResult::Malformed;
    // Each hex digit takes a character of the file, so a count above the file size cannot be true
    // and is refused before the reserve below. An odd count is rounded down: 5 gives 2 bytes.
    int64_t hexCount = 0;
    if (!ReadIntegers(lines[tagLine + 1].substr(kBeginData.size()), &hexCount, 1) || hexCount < 0 ||
        uint64_t(hexCount) > file.size())
        return ThumbnailResult::Malformed;
    const size_t dataBytes = size_t(hexCount / 2);

    std::vector<uint8_t> data;
    data.reserve(dataBytes);
    size_t line = tagLine + 2;
    for (; line < lines.size() && lines[line].substr(0, kEndData.size()) != kEndData; ++line) {
        // Drops the first character, the "%" that makes the line a comment. Pairs do not run
        // across lines, and a single digit left at the end of a line is ignored.
        const std::string_view text = lines[line].empty() ? lines[line] : lines[line].substr(1);
        for (size_t i = 0; i + 1 < text.size(); i += 2) {
            const int high = HexValue(text[i]);
            const int low = HexValue(text[i + 1]);
            if (high < 0 || low < 0) return ThumbnailResult::Malformed;
            // Hex text beyond the declared count is not the thumbnail's.
            if (data.size() == dataBytes) break;
            data.push_back(uint8_t(high * 16 + low));
        }
    }
    if (line == lines.size()) return ThumbnailResult::Malformed;  // no "%%EndData"

    // Rows and columns of the picture are the thumbnail's own; a picture without pixels is
    // reported as malformed.
    auto picture = std::make_unique<qvPicture>(int32_t(width), int32_t(height), 24);
    if (!picture->HasPixels()) return ThumbnailResult::Malformed;
    // Only 8-bit data is decoded. Other depths return Ok with a picture of the stated size, in
    // which no pixel is set here.
    if (bitsPerPixel != 8) {
        outPicture = std::move(picture);
        return ThumbnailResult::Ok;
    }

    if (data.size() < kPaletteBytes) return ThumbnailResult::Malformed;
    const uint8_t* palette = data.data();
    const size_t pixelCount = size_t(width) * size_t(height);
    std::vector<uint8_t> indices;
    indices.reserve(pixelCount);
    size_t pos = kPaletteBytes;
    // The subtraction cannot wrap, because at least kPaletteBytes are present. Data without the
    // "RLE" mark holds one plain index byte per pixel.
    if (data.size() - pos >= 3 && std::memcmp(data.data() + pos, "RLE", 3) == 0) {
        pos += 3;
        // 0xFD 0xFD is one 0xFD; 0xFD count value repeats value count times.
        while (indices.size() < pixelCount) {
            if (pos >= data.size()) return ThumbnailResult::Malformed;
            const uint8_t byte = data[pos++];
            // For example 05 FD 03 07 FD FD yields 5, 7, 7, 7, 253.
            if (byte != kRunEscape) {
                indices.push_back(byte);
                continue;
            }
            if (pos >= data.size()) return ThumbnailResult::Malformed;
            if (data[pos] == kRunEscape) {
                indices.push_back(kRunEscape);
                ++pos;
                continue;
            }
            if (data.size() - pos < 2) return ThumbnailResult::Malformed;
            // A run that goes past the picture is cut: with 10 pixels left, a count of 200 adds
            // 10. A count of 0 adds nothing but still consumes its bytes, so the loop always moves
            // on.
            const size_t count = std::min<size_t>(data[pos], pixelCount - indices.size());
            indices.insert(indices.end(), count, data[pos + 1]);
            pos += 2;
        }
    } else {
        if (data.size() - pos < pixelCount) return ThumbnailResult::Malformed;
        indices.assign(data.begin() + ptrdiff_t(pos), data.begin() + ptrdiff_t(pos + pixelCount));
    }

    // There is exactly one index per pixel by now. The largest index, 255, starts at byte 765 and
    // ends at 767, so the lookup stays inside the palette. The picture stores blue first, hence
    // the swapped order.
    for (int32_t y = 0; y < int32_t(height); ++y) {
        for (int32_t x = 0; x < int32_t(width); ++x) {
            const uint8_t* rgb = palette + 3 * size_t(indices[size_t(y) * size_t(width) + size_t(x)]);
            uint8_t* pixel = picture->PixelAddress(x, y);
            pixel[0] = rgb[2];
            pixel[1] = rgb[1];
            pixel[2] = rgb[0];
        }
    }
    outPicture = std::move(picture);
    return ThumbnailResult::Ok;
}

// Each failure, from a null path to a malformed thumbnail, gives null, so the caller cannot tell
// them apart.
std::unique_ptr<qvPicture> ReadIllustratorThumbnail(const char* path) {
    if (path == nullptr) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which the test for size <= 0 catches before the string is
    // allocated.
    const std::streamsize size = std::min<std::streamsize>(in.tellg(), kMaxFileBytes);
    in.seekg(0, std::ios::beg);
    if (size <= 0) return nullptr;
    std::string file(size_t(size), '\0');
    in.read(file.data(), size);
    // Fewer bytes than announced may arrive; the unread rest is cut off so that it is not parsed
    // as data.
    file.resize(size_t(in.gcount()));
    std::unique_ptr<qvPicture> picture;
    if (DecodeIllustratorThumbnail(file, picture) != ThumbnailResult::Ok) return nullptr;
    return picture;
}
