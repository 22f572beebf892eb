#include "io/ImageFileIO.h"

#include "render/ImageBuffer.h"
#include "foundation/FileReplacement.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {
struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapDeleter>;
}  // namespace

// Format numbers outside the library's table count as none.
static bool IsKnownFormat(FREE_IMAGE_FORMAT format) { return format >= 0 && format <= 34; }

static FREE_IMAGE_FORMAT ReadableFormat(const char* path) {
    if (path == nullptr || path[0] == '\0') return FIF_UNKNOWN;
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
    if (!IsKnownFormat(format)) format = FreeImage_GetFIFFromFilename(path);
    if (!IsKnownFormat(format)) return FIF_UNKNOWN;
    return FreeImage_FIFSupportsReading(format) ? format : FIF_UNKNOWN;
}

bool CanReadImageFile(const char* path) { return ReadableFormat(path) != FIF_UNKNOWN; }

// A damaged header can claim a picture far larger than its file could hold (a 13-byte
// icon of 20481 x 14592, a 2 KB bitmap of 11585 x 11585): before the library allocates
// the pixels, the declared size is checked against the most pixels the file's bytes can
// hold in its format (`HeaderMostPixels`, `CodecMostPixels`), and no picture is larger than 2^27 pixels (2 GB
// as floats).
static constexpr uint64_t kMaxPixels = uint64_t(1) << 27;

// The most bytes one byte of a compressed stream gives back: deflate's 258-byte matches
// in under two bits, PackBits' 128 bytes from two, and a bound for the codecs whose
// tables or models can do better (LZW's 4096-byte strings in 12-bit codes, JPEG, LZMA).
static constexpr uint64_t kDeflateGain = 1032;
static constexpr uint64_t kPackBitsGain = 64;
static constexpr uint64_t kAnyCodecGain = 4096;

static bool PlausibleSize(uint64_t width, uint64_t height, uint64_t mostPixels) {
    if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels) return false;
    const uint64_t pixels = width * height;
    return pixels <= kMaxPixels && pixels <= mostPixels;
}

// Up to `limit` bytes of the file from offset `at` (fewer at its end, none past it).
static std::vector<uint8_t> FileBytesAt(const char* path, uint64_t at, size_t limit) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return {};
    std::vector<uint8_t> bytes(limit);
    if (at > uint64_t(LONG_MAX) || std::fseek(file, long(at), SEEK_SET) != 0) bytes.clear();
    bytes.resize(bytes.empty() ? 0 : std::fread(bytes.data(), 1, limit, file));
    std::fclose(file);
    return bytes;
}

// The first bytes of the file, where every header below lies (at most `limit`).
static std::vector<uint8_t> FileHead(const char* path, size_t limit) { return FileBytesAt(path, 0, limit); }

static uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
static uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t(b[at]) << 8 | uint32_t(b[at + 1]); }
static uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
static uint32_t Be32(const std::vector<uint8_t>& b, size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }

namespace {
/// What a header declares: the picture's size and, where the format tells, the most
/// pixels its file can hold (else only the general bound of `PlausibleSize` applies).
struct DeclaredPicture {
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t mostPixels = UINT64_MAX;
};
}  // namespace

// A Targa file holds its pixels as they are, or in run-length packets of one count byte
// and one pixel for at most 128 pixels: a header claiming more than the rest of the file
// can hold is refused before the library allocates the claimed picture (it has no
// header-only load, and pads a short file out).
static bool TargaSize(const std::vector<uint8_t>& head, uint64_t fileBytes, DeclaredPicture& out) {
    if (head.size() < 18) return false;
    out.width = Le16(head, 12);
    out.height = Le16(head, 14);
    const uint64_t pixelBytes = std::max<uint64_t>(1, (uint64_t(head[16]) + 7) / 8);
    const uint64_t mapBytes = head[1] != 0 ? uint64_t(Le16(head, 5)) * ((uint64_t(head[7]) + 7) / 8) : 0;
    const uint64_t start = 18 + uint64_t(head[0]) + mapBytes;
    const uint64_t data = fileBytes > start ? fileBytes - start : 0;
    const bool runLength = (head[2] & 8) != 0;
    out.mostPixels = runLength ? data / (1 + pixelBytes) * 128 : data / pixelBytes;
    return true;
}

// A GIF's logical screen and its first image: the library allocates both as declared.
static bool GifSize(const std::vector<uint8_t>& head, DeclaredPicture& out) {
    if (head.size() < 13) return false;
    out.width = Le16(head, 6);
    out.height = Le16(head, 8);
    size_t at = 13;
    if ((head[10] & 0x80) != 0) at += size_t(3) << ((head[10] & 7) + 1);
    while (at < head.size()) {
        if (head[at] == 0x2C) {  // image descriptor
            if (at + 9 > head.size()) return false;
            out.width = std::max<uint64_t>(out.width, Le16(head, at + 5));
            out.height = std::max<uint64_t>(out.height, Le16(head, at + 7));
            return true;
        }
        if (head[at] != 0x21 || at + 2 > head.size()) return false;  // only extensions come before it
        at += 2;
        while (at < head.size() && head[at] != 0) at += size_t(head[at]) + 1;
        ++at;
    }
    return false;
}

// The pixels the LZW codes of a GIF's first image give, counted without decoding them
// (each code gives its table entry, one pixel longer than the entry it extends), up to
// the pixels its descriptor declares; 0 when the file holds no image. The library's
// reader pads an image whose codes end early with its background, so a file of a
// header and no data would load as a picture of any size it declares.
static uint64_t GifDecodedPixels(const std::vector<uint8_t>& file, uint64_t& outDeclared) {
    outDeclared = 0;
    if (file.size() < 13) return 0;
    size_t at = 13;
    if ((file[10] & 0x80) != 0) at += size_t(3) << ((file[10] & 7) + 1);
    auto skipBlocks = [&file](size_t& pos) {
        while (pos < file.size() && file[pos] != 0) pos += size_t(file[pos]) + 1;
        ++pos;
    };
    while (at < file.size() && file[at] == 0x21) {  // extensions before the image
        at += 2;
        skipBlocks(at);
    }
    if (at + 11 > file.size() || file[at] != 0x2C) return 0;
    outDeclared = uint64_t(Le16(file, at + 5)) * Le16(file, at + 7);
    const uint8_t flags = file[at + 9];
    at += 10;
    if ((flags & 0x80) != 0) at += size_t(3) << ((flags & 7) + 1);
    if (at >= file.size()) return 0;
    const uint32_t minCodeSize = file[at++];
    if (minCodeSize < 1 || minCodeSize > 11) return 0;
    const uint32_t clear = 1u << minCodeSize, end = clear + 1;
    std::vector<uint32_t> lengths(4096, 1);
    uint32_t codeSize = minCodeSize + 1, next = clear + 2, bits = 0, bitCount = 0;
    int64_t previous = -1;
    uint64_t pixels = 0;
    while (at < file.size() && file[at] != 0) {
        const size_t blockEnd = std::min(file.size(), at + 1 + file[at]);
        for (++at; at < blockEnd; ++at) {
            bits |= uint32_t(file[at]) << bitCount;
            bitCount += 8;
            while (bitCount >= codeSize) {
                const uint32_t code = bits & ((1u << codeSize) - 1);
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minCodeSize + 1;
                    next = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == end) return pixels;
                if (previous < 0) {
                    if (code > clear) return pixels;  // the first code after a clear is a pixel
                    pixels += 1;
                } else if (code < next) {
                    pixels += lengths[code];
                    if (next < 4096) lengths[next++] = lengths[size_t(previous)] + 1;
                } else if (code == next && next < 4096) {
                    lengths[next] = lengths[size_t(previous)] + 1;
                    pixels += lengths[next++];
                } else {
                    return pixels;  // a code not yet in the table: the reader stops there
                }
                previous = code;
                if (next == (1u << codeSize) && codeSize < 12) ++codeSize;
                if (pixels >= outDeclared) return pixels;
            }
        }
    }
    return pixels;
}

// TIFF: the bytes of the first directory's strips or tiles that lie inside the file. A
// directory whose strips hold nothing still loads as a picture of its declared size.
static uint64_t TiffStoredBytes(const char* path, bool little, const std::vector<uint8_t>& entries,
                                uint64_t fileBytes) {
    auto u16 = [little](const std::vector<uint8_t>& b, size_t at) { return little ? Le16(b, at) : Be16(b, at); };
    auto u32 = [little](const std::vector<uint8_t>& b, size_t at) { return little ? Le32(b, at) : Be32(b, at); };
    // The values of a SHORT or LONG array tag, read where the entry says they are.
    auto values = [&](size_t entry) {
        std::vector<uint64_t> out;
        const uint32_t type = u16(entries, entry + 2), count = u32(entries, entry + 4);
        const size_t size = type == 3 ? 2 : type == 4 ? 4 : 0;
        if (size == 0 || count > fileBytes / size) return out;
        const std::vector<uint8_t> bytes =
            size * count <= 4 ? std::vector<uint8_t>(entries.begin() + std::ptrdiff_t(entry + 8),
                                                     entries.begin() + std::ptrdiff_t(entry + 12))
                              : FileBytesAt(path, u32(entries, entry + 8), size * count);
        for (size_t i = 0; (i + 1) * size <= bytes.size() && i < count; ++i)
            out.push_back(size == 2 ? u16(bytes, i * 2) : u32(bytes, i * 4));
        return out;
    };
    std::vector<uint64_t> offsets, counts;
    for (size_t at = 0; at + 12 <= entries.size(); at += 12) {
        const uint32_t tag = u16(entries, at);
        if (tag == 273 || tag == 324) offsets = values(at);
        if (tag == 279 || tag == 325) counts = values(at);
    }
    uint64_t stored = 0;
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
        if (offsets[i] < fileBytes) stored += std::min(counts[i], fileBytes - offsets[i]);
    return stored;
}

// WBMP: a type and a header byte, then width and height as multi-byte integers (seven bits
// a byte, high bit set on all but the last).
static bool WbmpSize(const std::vector<uint8_t>& head, uint64_t fileBytes, DeclaredPicture& out) {
    size_t at = 2;
    uint64_t values[2] = {0, 0};
    for (uint64_t& value : values) {
        for (int n = 0;; ++n) {
            if (at >= head.size() || n == 5) return false;
            value = value << 7 | (head[at] & 0x7F);
            if ((head[at++] & 0x80) == 0) break;
        }
    }
    out.width = values[0];
    out.height = values[1];
    // One bit a pixel, stored as it is.
    out.mostPixels = fileBytes > at ? (fileBytes - at) * 8 : 0;
    return true;
}

// XBM: "#define <name>_width <n>" and "..._height <n>" lines in text.
static bool XbmSize(const std::vector<uint8_t>& head, DeclaredPicture& out) {
    const std::string text(head.begin(), head.end());
    auto number = [&text](const char* key, uint64_t& value) {
        const size_t at = text.find(key);
        if (at == std::string::npos) return false;
        size_t digit = at + std::strlen(key);
        while (digit < text.size() && (text[digit] == ' ' || text[digit] == '\t')) ++digit;
        value = 0;
        size_t count = 0;
        for (; digit < text.size() && std::isdigit(static_cast<unsigned char>(text[digit])) && count < 10; ++digit, ++count)
            value = value * 10 + uint64_t(text[digit] - '0');
        return count > 0;
    };
    return number("_width", out.width) && number("_height", out.height);
}

// JPEG 2000: the codestream's SIZ segment, alone (J2K) or in the "jp2c" box of a JP2 file,
// whose header box gives the size first ("ihdr": height, then width).
static bool Jpeg2000Size(const std::vector<uint8_t>& head, DeclaredPicture& out) {
    for (size_t at = 0; at + 24 <= head.size(); ++at) {
        if (head[at] == 0xFF && head[at + 1] == 0x51) {  // SIZ: Xsiz, Ysiz, XOsiz, YOsiz
            out.width = Be32(head, at + 6) - std::min(Be32(head, at + 6), Be32(head, at + 14));
            out.height = Be32(head, at + 10) - std::min(Be32(head, at + 10), Be32(head, at + 18));
            return true;
        }
        if (std::memcmp(&head[at], "ihdr", 4) == 0) {
            out.height = Be32(head, at + 4);
            out.width = Be32(head, at + 8);
            return true;
        }
    }
    return false;
}

// The size the header declares, for the formats whose library reader allocates the whole
// picture before reading any pixel. False when the header cannot be read: the file is
// refused rather than handed to a reader that would allocate whatever it claims.
static bool DeclaredSize(FREE_IMAGE_FORMAT format, const char* path, uint64_t fileBytes, DeclaredPicture& out) {
    const std::vector<uint8_t> head = FileHead(path, 1 << 16);
    switch (format) {
        case FIF_TARGA: return TargaSize(head, fileBytes, out);
        case FIF_GIF: return GifSize(head, out);
        case FIF_WBMP: return WbmpSize(head, fileBytes, out);
        case FIF_XBM: return XbmSize(head, out);
        case FIF_J2K:
        case FIF_JP2: return Jpeg2000Size(head, out);
        case FIF_DDS:
            if (head.size() < 20) return false;
            out.height = Le32(head, 12);
            out.width = Le32(head, 16);
            return true;
        case FIF_SGI:
            if (head.size() < 10) return false;
            out.width = Be16(head, 6);
            out.height = Be16(head, 8);
            return true;
        case FIF_PICT: {
            // The frame rectangle (top, left, bottom, right) after a 512-byte preamble,
            // or at the start of a file without it.
            for (size_t at : {size_t(514), size_t(2)}) {
                if (head.size() < at + 8) continue;
                const int32_t top = int16_t(Be16(head, at)), left = int16_t(Be16(head, at + 2));
                const int32_t bottom = int16_t(Be16(head, at + 4)), right = int16_t(Be16(head, at + 6));
                out.width = std::max<uint64_t>(out.width, uint64_t(std::max(0, right - left)));
                out.height = std::max<uint64_t>(out.height, uint64_t(std::max(0, bottom - top)));
            }
            return head.size() >= 10;
        }
        case FIF_IFF: {
            for (size_t at = 12; at + 12 <= head.size(); ++at)
                if (std::memcmp(&head[at], "BMHD", 4) == 0) {
                    out.width = Be16(head, at + 8);
                    out.height = Be16(head, at + 10);
                    return true;
                }
            return false;
        }
        case FIF_MNG:
            if (head.size() < 24) return false;  // MHDR: frame width and height
            out.width = Be32(head, 16);
            out.height = Be32(head, 20);
            return true;
        case FIF_KOALA:
            out.width = 320;  // the format's one size
            out.height = 200;
            return true;
        default: return false;
    }
}

// The most pixels the file can hold for the formats whose header is read here without
// a pixel count of its own: each code of the format's decoder gives back at most so many.
static uint64_t CodecMostPixels(FREE_IMAGE_FORMAT format, uint64_t fileBytes) {
    switch (format) {
        case FIF_GIF: return fileBytes * 2731;  // LZW strings of at most 4096 pixels in 12-bit codes
        case FIF_DDS: return fileBytes * 2;     // DXT1: 16 pixels in 8 bytes
        case FIF_SGI: return fileBytes * kPackBitsGain;
        case FIF_IFF: return fileBytes * kPackBitsGain * 8;  // run-length planes of one bit a pixel
        case FIF_MNG: return fileBytes * kDeflateGain * 8;
        case FIF_XBM: return fileBytes * 2;  // eight pixels in "0x00," at best
        case FIF_KOALA: return fileBytes * 4;
        default: return fileBytes * kAnyCodecGain;
    }
}

// Bits a pixel of a Windows bitmap holds in the file and how it is packed: the most
// pixels its data can give (uncompressed rows, or run-length codes of at most 255
// pixels in two bytes).
static bool BitmapMostPixels(const std::vector<uint8_t>& head, uint64_t fileBytes, uint64_t& out) {
    if (head.size() < 26) return false;
    const uint64_t start = Le32(head, 10);
    const uint64_t data = fileBytes > start ? fileBytes - start : 0;
    const bool core = Le32(head, 14) == 12;  // the old header: no compression field
    if (!core && head.size() < 34) return false;
    const uint64_t bits = std::max<uint32_t>(1, Le16(head, core ? 24 : 28));
    const uint32_t compression = core ? 0 : Le32(head, 30);
    if (compression == 0 || compression == 3 || compression == 6)
        out = data * 8 / bits;
    else if (compression == 1 || compression == 2)
        out = data / 2 * 255;
    else
        out = data * kDeflateGain;
    return true;
}

// Portable any-maps: binary samples of at least a byte (a bit in P4), text samples of
// at least a digit and a separator (P1's digits may stand without one).
static bool AnyMapMostPixels(const std::vector<uint8_t>& head, uint64_t fileBytes, uint64_t& out) {
    if (head.size() < 2 || head[0] != 'P') return false;
    switch (head[1]) {
        case '1': out = fileBytes; return true;
        case '2': out = (fileBytes + 1) / 2; return true;
        case '3': out = (fileBytes + 1) / 6; return true;
        case '4': out = fileBytes * 8; return true;
        case '5': out = fileBytes; return true;
        case '6': out = fileBytes / 3; return true;
        default: return false;
    }
}

// Where a Photoshop file's merged picture starts, past the colour-mode, resource and
// layer sections (skipped by their lengths), and its compression (0 raw planes, 1
// PackBits rows after a table of row lengths, else deflate).
static bool PhotoshopPicture(const char* path, bool large, uint64_t fileBytes, uint64_t& outAt,
                             uint32_t& outCompression) {
    uint64_t at = 26;
    for (int section = 0; section < 3; ++section) {
        const bool wide = large && section == 2;
        const std::vector<uint8_t> length = FileBytesAt(path, at, wide ? 8 : 4);
        if (length.size() < (wide ? 8u : 4u)) return false;
        const uint64_t value = wide ? uint64_t(Be32(length, 0)) << 32 | Be32(length, 4) : Be32(length, 0);
        if (value > fileBytes) return false;
        at += (wide ? 8 : 4) + value;
    }
    const std::vector<uint8_t> compression = FileBytesAt(path, at, 2);
    if (compression.size() < 2) return false;
    outAt = at + 2;
    outCompression = Be16(compression, 0);
    return true;
}

static bool PhotoshopMostPixels(const char* path, const std::vector<uint8_t>& head, uint64_t fileBytes,
                                uint64_t height, uint64_t& out) {
    if (head.size() < 26) return false;
    const bool large = Be16(head, 4) == 2;
    const uint64_t channels = std::max<uint32_t>(1, Be16(head, 12));
    const uint64_t pixelBits = channels * std::max<uint32_t>(1, Be16(head, 22));
    uint64_t at = 0;
    uint32_t compression = 0;
    if (!PhotoshopPicture(path, large, fileBytes, at, compression)) return false;
    uint64_t data = fileBytes > at ? fileBytes - at : 0;
    switch (compression) {
        case 0: out = data * 8 / pixelBits; return true;
        case 1: {
            const uint64_t table = height * channels * (large ? 4 : 2);
            data = data > table ? data - table : 0;
            out = data * kPackBitsGain * 8 / pixelBits;
            return true;
        }
        default: out = data * kDeflateGain * 8 / pixelBits; return true;
    }
}

// The library's PackBits reader reads a row's packets until its line is full, past the
// row's stored bytes when they run short, and copies whatever a damaged packet says:
// every row of every channel is checked to fill its line exactly with the packets of
// its stored bytes first. True for a picture that is not run-length coded.
static bool PhotoshopRowsSound(const char* path, uint64_t fileBytes, uint64_t width, uint64_t height) {
    const std::vector<uint8_t> head = FileHead(path, 26);
    if (head.size() < 26) return false;
    const bool large = Be16(head, 4) == 2;
    uint64_t at = 0;
    uint32_t compression = 0;
    if (!PhotoshopPicture(path, large, fileBytes, at, compression)) return false;
    if (compression != 1) return true;
    const uint64_t rows = height * std::max<uint32_t>(1, Be16(head, 12));
    const uint64_t rowBytes = (width * std::max<uint32_t>(1, Be16(head, 22)) + 7) / 8;
    const size_t entry = large ? 4 : 2;
    if (rows * entry > fileBytes) return false;
    const std::vector<uint8_t> table = FileBytesAt(path, at, size_t(rows * entry));
    if (table.size() != rows * entry) return false;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bool sound = at + rows * entry <= uint64_t(LONG_MAX) && std::fseek(file, long(at + rows * entry), SEEK_SET) == 0;
    std::vector<uint8_t> row;
    for (uint64_t r = 0; sound && r < rows; ++r) {
        const size_t stored = large ? Be32(table, size_t(r) * 4) : Be16(table, size_t(r) * 2);
        row.resize(stored);
        if (stored > 0 && std::fread(row.data(), 1, stored, file) != stored) sound = false;
        uint64_t decoded = 0;
        for (size_t i = 0; sound && i < stored;) {
            const uint8_t code = row[i];
            if (code < 128) {
                sound = i + 1 + code + 1 <= stored && decoded + code + 1 <= rowBytes;
                decoded += code + 1;
                i += size_t(code) + 2;
            } else if (code > 128) {
                sound = i + 2 <= stored && decoded + (257 - code) <= rowBytes;
                decoded += 257 - code;
                i += 2;
            } else {
                ++i;
            }
        }
        // The reader goes on past a row's bytes until its line is full.
        sound = sound && decoded == rowBytes;
    }
    std::fclose(file);
    return sound;
}

// PCX: rows of `planes` scan lines of the header's bytes per line, raw or in runs of at
// most 63 bytes from two.
static bool PcxMostPixels(const std::vector<uint8_t>& head, uint64_t fileBytes, uint64_t width, uint64_t& out) {
    if (head.size() < 128) return false;
    const uint64_t lineBytes = std::max<uint64_t>(Le16(head, 66), (width * std::max<uint8_t>(1, head[3]) + 7) / 8);
    const uint64_t rowBytes = std::max<uint64_t>(1, lineBytes * std::max<uint8_t>(1, head[65]));
    const uint64_t data = fileBytes > 128 ? fileBytes - 128 : 0;
    out = (head[2] == 1 ? data / 2 * 63 : data) / rowBytes * width;
    return true;
}

// TIFF: the first directory's bits per sample, samples per pixel and compression; the
// strips hold raw samples, PackBits or deflate streams, or any other codec's.
static bool TiffMostPixels(const char* path, const std::vector<uint8_t>& head, uint64_t fileBytes, uint64_t& out,
                           bool storedOnly = true) {
    if (head.size() < 8) return false;
    const bool little = head[0] == 'I';
    auto u16 = [little](const std::vector<uint8_t>& b, size_t at) { return little ? Le16(b, at) : Be16(b, at); };
    auto u32 = [little](const std::vector<uint8_t>& b, size_t at) { return little ? Le32(b, at) : Be32(b, at); };
    uint64_t bits = 1, samples = 1, compression = 1, data = fileBytes;
    if (u16(head, 2) == 42) {
        const uint64_t directory = u32(head, 4);
        const std::vector<uint8_t> count = FileBytesAt(path, directory, 2);
        if (count.size() < 2) return false;
        const std::vector<uint8_t> entries = FileBytesAt(path, directory + 2, size_t(u16(count, 0)) * 12);
        if (storedOnly) data = TiffStoredBytes(path, little, entries, fileBytes);
        for (size_t at = 0; at + 12 <= entries.size(); at += 12) {
            const uint32_t tag = u16(entries, at), type = u16(entries, at + 2), values = u32(entries, at + 4);
            const uint32_t value = type == 3 ? u16(entries, at + 8) : u32(entries, at + 8);
            if (tag == 258) {
                bits = value;
                if (values > (type == 3 ? 2u : 1u)) {  // one value a sample, past four bytes: at an offset
                    const std::vector<uint8_t> first = FileBytesAt(path, u32(entries, at + 8), 2);
                    bits = first.size() == 2 ? u16(first, 0) : 1;
                }
            }
            if (tag == 259) compression = value;
            if (tag == 277) samples = value;
        }
    } else {
        compression = 0;  // BigTIFF: any codec
    }
    const uint64_t pixelBits = std::max<uint64_t>(1, std::min<uint64_t>(bits, 64) * std::min<uint64_t>(samples, 64));
    uint64_t gain = kAnyCodecGain;
    if (compression == 1) gain = 1;
    if (compression == 32773) gain = kPackBitsGain;
    if (compression == 8 || compression == 32946) gain = kDeflateGain;
    out = data * gain * 8 / pixelBits;
    return true;
}

// PNG: deflated rows of the header's bit depth and channels.
static bool PngMostPixels(const std::vector<uint8_t>& head, uint64_t fileBytes, uint64_t& out) {
    if (head.size() < 26) return false;
    static constexpr uint64_t kChannels[7] = {1, 1, 3, 1, 2, 1, 4};
    const uint64_t channels = head[25] < 7 ? kChannels[head[25]] : 1;
    out = fileBytes * kDeflateGain * 8 / (std::max<uint8_t>(1, head[24]) * channels);
    return true;
}

// An icon's first picture (the one read): a PNG stream or an uncompressed bitmap.
static bool IconMostPixels(const char* path, const std::vector<uint8_t>& head, uint64_t fileBytes, uint64_t& out) {
    if (head.size() < 22) return false;
    const uint64_t start = Le32(head, 18);
    const std::vector<uint8_t> picture = FileBytesAt(path, start, 32);
    if (picture.size() < 16) return false;
    const uint64_t data = fileBytes > start ? fileBytes - start : 0;
    if (picture[0] == 0x89 && picture[1] == 'P')
        out = data * kDeflateGain;
    else
        out = data * 8 / std::max<uint32_t>(1, Le16(picture, 14));
    return true;
}

// The most pixels the file's bytes can hold, for the formats the library reads with a
// header-only load: from the format's least bytes a pixel, or its decoder's most bytes
// from one byte of a compressed stream. False when the header that tells is unreadable.
static bool HeaderMostPixels(FREE_IMAGE_FORMAT format, const char* path, uint64_t fileBytes, uint64_t width,
                             uint64_t height, uint64_t& out) {
    const std::vector<uint8_t> head = FileHead(path, 1 << 12);
    switch (format) {
        case FIF_BMP: return BitmapMostPixels(head, fileBytes, out);
        case FIF_PBM:
        case FIF_PBMRAW:
        case FIF_PGM:
        case FIF_PGMRAW:
        case FIF_PPM:
        case FIF_PPMRAW: return AnyMapMostPixels(head, fileBytes, out);
        case FIF_PSD: return PhotoshopMostPixels(path, head, fileBytes, height, out);
        case FIF_PCX: return PcxMostPixels(head, fileBytes, width, out);
        case FIF_TIFF: return TiffMostPixels(path, head, fileBytes, out);
        case FIF_PNG: return PngMostPixels(head, fileBytes, out);
        case FIF_ICO: return IconMostPixels(path, head, fileBytes, out);
        case FIF_JPEG:
        case FIF_JNG: out = fileBytes * 512; return true;  // an 8 x 8 block in at least one bit
        case FIF_RAS: {
            if (head.size() < 32) return false;  // depth, type (2: runs of 256 bytes in three)
            const uint64_t gain = Be32(head, 20) == 2 ? 85 : 1;
            out = fileBytes * gain * 8 / std::max<uint32_t>(1, Be32(head, 12));
            return true;
        }
        case FIF_CUT: out = fileBytes * kPackBitsGain; return true;
        case FIF_XPM: out = fileBytes; return true;  // a character a pixel at least
        default: out = fileBytes * kAnyCodecGain; return true;
    }
}

static int32_t Refuse(std::string* whyRefused, const std::string& reason) {
    if (whyRefused != nullptr) *whyRefused = reason;
    return -1;
}

static constexpr char kDataEndsEarly[] = "its pixel data ends before its picture does";

static std::string TooLarge(uint64_t width, uint64_t height, uint64_t fileBytes) {
    return "it declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than its " +
           std::to_string(fileBytes) + " bytes can hold";
}

// Pixels of 1, 4 or 8 bits (palette or grey), 16 (packed colour), 24 or 32; not 16-bit
// channels or floats.
static bool TakesBitsPerPixel(unsigned bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

int32_t LoadImageFile(ImageBuffer& image, const char* path, std::string* whyRefused) {
    const FREE_IMAGE_FORMAT format = ReadableFormat(path);
    if (format == FIF_UNKNOWN) return Refuse(whyRefused, "no image format the reader takes");
    std::error_code error;
    const uint64_t fileBytes = std::filesystem::file_size(path, error);
    if (error) return Refuse(whyRefused, "the file cannot be read");
    // Sizes are checked before the library allocates anything for the pixels: from its
    // header-only load where it has one and reads the header itself first, else from the
    // header as read here. A pixel kind refused after the load (16-bit channels, floats) is
    // refused here too, before the library allocates it.
    uint64_t mostPixels = 0;
    if (format != FIF_TARGA && FreeImage_FIFSupportsNoPixels(format)) {
        BitmapPtr header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
        if (!header) return Refuse(whyRefused, "its header cannot be read");
        const unsigned bpp = FreeImage_GetBPP(header.get());
        if (FreeImage_GetImageType(header.get()) != FIT_BITMAP || !TakesBitsPerPixel(bpp))
            return Refuse(whyRefused, "its pixels are of a kind the reader does not take");
        const uint64_t width = FreeImage_GetWidth(header.get()), height = FreeImage_GetHeight(header.get());
        if (!HeaderMostPixels(format, path, fileBytes, width, height, mostPixels))
            return Refuse(whyRefused, "its header cannot be read");
        if (!PlausibleSize(width, height, mostPixels)) {
            // A size the whole file could hold, but not the strips it stores.
            uint64_t fileMost = 0;
            const bool endsEarly = format == FIF_TIFF &&
                                   TiffMostPixels(path, FileHead(path, 8), fileBytes, fileMost, false) &&
                                   PlausibleSize(width, height, fileMost);
            return Refuse(whyRefused, endsEarly ? std::string(kDataEndsEarly) : TooLarge(width, height, fileBytes));
        }
        if (format == FIF_PSD && !PhotoshopRowsSound(path, fileBytes, width, height))
            return Refuse(whyRefused, "its run-length rows are damaged");
    } else {
        DeclaredPicture declared;
        if (!DeclaredSize(format, path, fileBytes, declared)) return Refuse(whyRefused, "its header cannot be read");
        mostPixels = std::min(declared.mostPixels, CodecMostPixels(format, fileBytes));
        if (!PlausibleSize(declared.width, declared.height, mostPixels))
            return Refuse(whyRefused, TooLarge(declared.width, declared.height, fileBytes));
        if (format == FIF_GIF) {
            uint64_t declaredPixels = 0;
            if (GifDecodedPixels(FileBytesAt(path, 0, size_t(fileBytes)), declaredPixels) < declaredPixels ||
                declaredPixels == 0)
                return Refuse(whyRefused, kDataEndsEarly);
        }
    }
    BitmapPtr bitmap(FreeImage_Load(format, path, 0));
    if (!bitmap || FreeImage_GetBits(bitmap.get()) == nullptr) return Refuse(whyRefused, "its pixels cannot be read");
    if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP)
        return Refuse(whyRefused, "its pixels are of a kind the reader does not take");
    if (!PlausibleSize(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()), mostPixels))
        return Refuse(whyRefused, TooLarge(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()), fileBytes));
    const int32_t width = int32_t(FreeImage_GetWidth(bitmap.get()));
    const int32_t height = int32_t(FreeImage_GetHeight(bitmap.get()));
    const unsigned bpp = FreeImage_GetBPP(bitmap.get());
    if (!TakesBitsPerPixel(bpp)) return Refuse(whyRefused, "its pixels are of a kind the reader does not take");

    // A palette (of 2, 16 or 256 colours) or 16-bit packed colour holds no grey values: let
    // the library expand it (palette transparency included) to 32 bits instead of reading
    // indices as grey. A grey picture with a transparency table goes the same way, to keep
    // its alpha.
    bool hasAlpha = bpp == 32;
    const bool grey8 = bpp == 8 && FreeImage_GetColorType(bitmap.get()) == FIC_MINISBLACK &&
                       !FreeImage_IsTransparent(bitmap.get());
    if (bpp < 8 || (bpp == 8 && !grey8) || bpp == 16) {
        hasAlpha = FreeImage_IsTransparent(bitmap.get()) != 0;
        BitmapPtr converted(FreeImage_ConvertTo32Bits(bitmap.get()));
        if (!converted || FreeImage_GetBits(converted.get()) == nullptr)
            return Refuse(whyRefused, "its pixels cannot be converted");
        bitmap = std::move(converted);
    }
    const unsigned depth = FreeImage_GetBPP(bitmap.get());

    image.Allocate(width, height, kPixelFloat);
    image.SetHasAlphaChannel(hasAlpha);
    image.SetHasPartialAlpha(false);
    auto* rows = reinterpret_cast<FloatColor*>(image.PixelData());
    bool partial = false;
    constexpr float kByte = 1.0f / 255.0f;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = FreeImage_GetScanLine(bitmap.get(), y);
        FloatColor* row = rows + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            FloatColor& c = row[x];
            if (depth == 8) {
                const float g = line[x] * kByte;
                c = FloatColor{g, g, g, 1.0f};
            } else {
                const uint8_t* p = line + size_t(x) * (depth / 8);
                c.red = p[FI_RGBA_RED] * kByte;
                c.green = p[FI_RGBA_GREEN] * kByte;
                c.blue = p[FI_RGBA_BLUE] * kByte;
                c.alpha = depth == 32 ? p[FI_RGBA_ALPHA] * kByte : 1.0f;
                if (c.alpha < 1.0f) partial = true;
            }
        }
    }
    image.SetHasPartialAlpha(hasAlpha && partial);
    return 0;
}

static uint8_t ToByte(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

int32_t SaveImageFile(const ImageBuffer& image, const char* path, bool withAlpha) {
    if (path == nullptr || image.IsEmpty() || image.PixelFormat() != kPixelFloat) return -1;
    const FREE_IMAGE_FORMAT format = FreeImage_GetFIFFromFilename(path);
    if (!IsKnownFormat(format) || !FreeImage_FIFSupportsWriting(format)) return -1;
    const int bpp = withAlpha ? 32 : 24;
    if (!FreeImage_FIFSupportsExportBPP(format, bpp)) return -1;
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    BitmapPtr bitmap(FreeImage_Allocate(width, height, bpp, 0, 0, 0));
    if (!bitmap) return -1;
    const auto* rows = reinterpret_cast<const FloatColor*>(image.PixelData());
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* line = FreeImage_GetScanLine(bitmap.get(), height - 1 - r);
        const FloatColor* row = rows + size_t(r) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = line + size_t(x) * size_t(bpp / 8);
            p[FI_RGBA_RED] = ToByte(row[x].red);
            p[FI_RGBA_GREEN] = ToByte(row[x].green);
            p[FI_RGBA_BLUE] = ToByte(row[x].blue);
            if (withAlpha) p[FI_RGBA_ALPHA] = ToByte(row[x].alpha);
        }
    }
    // The format is chosen by the real name; the bytes go to the hidden file beside it,
    // which replaces an earlier image only once it is whole.
    FileReplacement replacement;
    if (replacement.Open(path) < 0) return -1;
    const std::string& hidden = replacement.TemporaryPath();
    const bool saved = FreeImage_Save(format, bitmap.get(), hidden.empty() ? path : hidden.c_str(), 0) != 0;
    return replacement.Finish(saved) ? 0 : -1;
}
