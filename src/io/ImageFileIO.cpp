#include "io/ImageFileIO.h"

#include "render/ImageBuffer.h"
#include "foundation/FileReplacement.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>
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
// icon of 20481 x 14592): sizes are checked against the file before pixels are stored.
// No format packs more than 65,536 pixels into one byte of file (one-bit pictures under
// deflate stay far below), and no picture is larger than 2^27 pixels (2 GB as floats).
static bool PlausibleSize(uint64_t width, uint64_t height, uint64_t fileBytes) {
    constexpr uint64_t kMaxPixels = uint64_t(1) << 27;
    constexpr uint64_t kMaxPixelsPerFileByte = uint64_t(1) << 16;
    if (width == 0 || height == 0 || width > kMaxPixels || height > kMaxPixels) return false;
    const uint64_t pixels = width * height;
    return pixels <= kMaxPixels && pixels <= fileBytes * kMaxPixelsPerFileByte;
}

// The first bytes of the file, where every header below lies (at most `limit`).
static std::vector<uint8_t> FileHead(const char* path, size_t limit) {
    std::vector<uint8_t> head(limit);
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return {};
    head.resize(std::fread(head.data(), 1, limit, file));
    std::fclose(file);
    return head;
}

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

int32_t LoadImageFile(ImageBuffer& image, const char* path) {
    const FREE_IMAGE_FORMAT format = ReadableFormat(path);
    if (format == FIF_UNKNOWN) return -1;
    std::error_code error;
    const uint64_t fileBytes = std::filesystem::file_size(path, error);
    if (error) return -1;
    // Sizes are checked before the library allocates anything for the pixels: from its
    // header-only load where it has one and reads the header itself first, else from the
    // header as read here.
    if (format != FIF_TARGA && FreeImage_FIFSupportsNoPixels(format)) {
        BitmapPtr header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
        if (!header || !PlausibleSize(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), fileBytes))
            return -1;
    } else {
        DeclaredPicture declared;
        if (!DeclaredSize(format, path, fileBytes, declared) ||
            !PlausibleSize(declared.width, declared.height, fileBytes))
            return -1;
        if (declared.width * declared.height > declared.mostPixels) return -1;
    }
    BitmapPtr bitmap(FreeImage_Load(format, path, 0));
    if (!bitmap || FreeImage_GetBits(bitmap.get()) == nullptr) return -1;
    if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP) return -1;
    if (!PlausibleSize(FreeImage_GetWidth(bitmap.get()), FreeImage_GetHeight(bitmap.get()), fileBytes)) return -1;
    const int32_t width = int32_t(FreeImage_GetWidth(bitmap.get()));
    const int32_t height = int32_t(FreeImage_GetHeight(bitmap.get()));
    const unsigned bpp = FreeImage_GetBPP(bitmap.get());
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return -1;

    // A palette or 16-bit packed colour holds no grey values: let the library expand it
    // (palette transparency included) to 32 bits instead of reading indices as grey. A
    // grey picture with a transparency table goes the same way, to keep its alpha.
    bool hasAlpha = bpp == 32;
    const bool grey8 = bpp == 8 && FreeImage_GetColorType(bitmap.get()) == FIC_MINISBLACK &&
                       !FreeImage_IsTransparent(bitmap.get());
    if ((bpp == 8 && !grey8) || bpp == 16) {
        hasAlpha = FreeImage_IsTransparent(bitmap.get()) != 0;
        BitmapPtr converted(FreeImage_ConvertTo32Bits(bitmap.get()));
        if (!converted || FreeImage_GetBits(converted.get()) == nullptr) return -1;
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
