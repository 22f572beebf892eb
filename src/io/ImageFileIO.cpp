#include "io/ImageFileIO.h"

#include "render/ImageBuffer.h"
#include "foundation/FileReplacement.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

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

// The size a Targa file's header claims: the format has no header-only load in the
// library, which would otherwise allocate the whole claimed picture before finding the
// file short. False when the file is shorter than the header.
static bool TargaHeaderSize(const char* path, uint64_t& outWidth, uint64_t& outHeight) {
    constexpr size_t kHeaderBytes = 18;
    uint8_t header[kHeaderBytes];
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const size_t got = std::fread(header, 1, kHeaderBytes, file);
    std::fclose(file);
    if (got != kHeaderBytes) return false;
    outWidth = uint64_t(header[12]) | uint64_t(header[13]) << 8;
    outHeight = uint64_t(header[14]) | uint64_t(header[15]) << 8;
    return true;
}

int32_t LoadImageFile(ImageBuffer& image, const char* path) {
    const FREE_IMAGE_FORMAT format = ReadableFormat(path);
    if (format == FIF_UNKNOWN) return -1;
    std::error_code error;
    const uint64_t fileBytes = std::filesystem::file_size(path, error);
    if (error) return -1;
    if (format == FIF_TARGA) {
        uint64_t width = 0;
        uint64_t height = 0;
        if (!TargaHeaderSize(path, width, height) || !PlausibleSize(width, height, fileBytes)) return -1;
    } else if (FreeImage_FIFSupportsNoPixels(format)) {
        BitmapPtr header(FreeImage_Load(format, path, FIF_LOAD_NOPIXELS));
        if (!header || !PlausibleSize(FreeImage_GetWidth(header.get()), FreeImage_GetHeight(header.get()), fileBytes))
            return -1;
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
