// Image files read through our glue against FreeImage's own conversion to 32-bit RGBA,
// and damaged files. The files are made by the test with FreeImage.

#include "io/ImageFileIO.h"

#include "render/ImageBuffer.h"

#include "support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <tuple>

namespace {

// Sizes that are odd and different from each other: a 1-bit row ends part way through its second
// byte, a 24-bit row of 39 bytes needs padding, and a swap of width and height shows.
constexpr int kWidth = 13;
constexpr int kHeight = 9;

// Fills the bitmap's bytes with a repeatable pattern (palette indices, packed colour or
// channels, whatever the depth holds).
void FillPattern(FIBITMAP* bitmap, uint32_t seed) {
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on
    // each run.
    std::mt19937 random(seed);
    const unsigned pitch = FreeImage_GetLine(bitmap);
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
        uint8_t* line = FreeImage_GetScanLine(bitmap, int(y));
        for (unsigned i = 0; i < pitch; ++i) line[i] = uint8_t(random());
    }
}

// Returns a bitmap of kWidth by kHeight that the caller must unload. The colour masks matter for
// 16-bit pixels, where they tell 565 from 555.
FIBITMAP* MakeBitmap(int bpp, bool colourPalette, unsigned red = 0, unsigned green = 0, unsigned blue = 0) {
    FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, bpp, red, green, blue);
    FillPattern(bitmap, unsigned(bpp) * 31u + (colourPalette ? 1u : 0u));
    if (bpp <= 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        const int colours = 1 << bpp;
        for (int i = 0; i < colours; ++i) {
            // Spreads the entries over 0 to 255: with 16 colours entry 1 is 17, with 2 colours the
            // entries are 0 and 255. Equal channels make a grey ramp; with colourPalette entry 1
            // of 16 becomes red 238, green 119, blue 8, so swapped channels or a palette mistaken
            // for grey show.
            const auto v = uint8_t(i * 255 / (colours - 1));
            palette[i].rgbRed = colourPalette ? uint8_t(255 - v) : v;
            palette[i].rgbGreen = colourPalette ? uint8_t(v * 7) : v;
            palette[i].rgbBlue = colourPalette ? uint8_t(v / 2) : v;
        }
    }
    return bitmap;
}

struct FileCase {
    const char* name;
    const char* file;
    FREE_IMAGE_FORMAT format;
    int bpp;
    bool colourPalette;
    unsigned masks[3];
    bool alpha;
    int saveFlags = 0;
};

// The order counts: DamagedFilesGiveAnError takes the first 18 rows, up to the GIF, and leaves the
// rest alone. A row added before that point needs kDamaged raised with it.
const FileCase kFiles[] = {
    {"PNG 24-bit", "rgb.png", FIF_PNG, 24, false, {0, 0, 0}, false},
    {"PNG 32-bit", "rgba.png", FIF_PNG, 32, false, {0, 0, 0}, true},
    {"PNG grey", "grey.png", FIF_PNG, 8, false, {0, 0, 0}, false},
    {"PNG palette", "palette.png", FIF_PNG, 8, true, {0, 0, 0}, false},
    {"PNG 1-bit palette", "palette1.png", FIF_PNG, 1, true, {0, 0, 0}, false},
    {"PNG 1-bit black and white", "mono.png", FIF_PNG, 1, false, {0, 0, 0}, false},
    {"PNG 4-bit palette", "palette4.png", FIF_PNG, 4, true, {0, 0, 0}, false},
    {"BMP 24-bit", "rgb.bmp", FIF_BMP, 24, false, {0, 0, 0}, false},
    {"BMP 32-bit", "rgba.bmp", FIF_BMP, 32, false, {0, 0, 0}, true},
    {"BMP palette", "palette.bmp", FIF_BMP, 8, true, {0, 0, 0}, false},
    {"BMP 1-bit palette", "palette1.bmp", FIF_BMP, 1, true, {0, 0, 0}, false},
    {"BMP 4-bit palette", "palette4.bmp", FIF_BMP, 4, true, {0, 0, 0}, false},
    {"BMP 16-bit 565", "rgb565.bmp", FIF_BMP, 16, false, {FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK}, false},
    {"BMP 16-bit 555", "rgb555.bmp", FIF_BMP, 16, false, {FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK}, false},
    {"TGA 32-bit", "rgba.tga", FIF_TARGA, 32, false, {0, 0, 0}, true},
    {"TGA 24-bit", "rgb.tga", FIF_TARGA, 24, false, {0, 0, 0}, false},
    {"JPEG", "rgb.jpg", FIF_JPEG, 24, false, {0, 0, 0}, false},
    // Formats whose library reader has no header-only load: their headers are read here.
    {"GIF palette", "palette.gif", FIF_GIF, 8, true, {0, 0, 0}, false},
    // Each kind of pixel data whose least bytes a pixel bound what its header may claim
    // (not damaged below: the library keeps blocks of some of these readers on damage).
    {"binary PGM", "grey.pgm", FIF_PGMRAW, 8, false, {0, 0, 0}, false},
    {"binary PPM", "rgb.ppm", FIF_PPMRAW, 24, false, {0, 0, 0}, false},
    {"text PGM", "text.pgm", FIF_PGM, 8, false, {0, 0, 0}, false, PNM_SAVE_ASCII},
    {"text PPM", "text.ppm", FIF_PPM, 24, false, {0, 0, 0}, false, PNM_SAVE_ASCII},
    {"TIFF uncompressed", "rgb.tif", FIF_TIFF, 24, false, {0, 0, 0}, false, TIFF_NONE},
    {"TIFF grey PackBits", "grey.tif", FIF_TIFF, 8, false, {0, 0, 0}, false, TIFF_PACKBITS},
    {"TIFF deflate", "zip.tif", FIF_TIFF, 32, false, {0, 0, 0}, true, TIFF_DEFLATE},
    {"TIFF LZW palette", "lzw.tif", FIF_TIFF, 8, true, {0, 0, 0}, false, TIFF_LZW},
    {"JPEG grey", "grey.jpg", FIF_JPEG, 8, false, {0, 0, 0}, false},
};

// Saves the case's picture and returns its path. A failed save is recorded but does not stop here,
// because ASSERT_TRUE needs a function that returns void.
std::string SaveCase(const tolbtest::TempDir& dir, const FileCase& c) {
    FIBITMAP* bitmap = MakeBitmap(c.bpp, c.colourPalette, c.masks[0], c.masks[1], c.masks[2]);
    const std::string path = dir.File(c.file);
    EXPECT_TRUE(FreeImage_Save(c.format, bitmap, path.c_str(), c.saveFlags)) << path;
    FreeImage_Unload(bitmap);
    return path;
}

TEST(ImageFileIO, LoadsLikeFreeImagesOwnConversion) {
    tolbtest::TempDir dir;
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const std::string path = SaveCase(dir, c);
        ASSERT_TRUE(CanReadImageFile(path.c_str()));
        ImageBuffer image;
        ASSERT_EQ(LoadImageFile(image, path.c_str()), 0);
        ASSERT_EQ(image.GetWidth(), kWidth);
        ASSERT_EQ(image.GetHeight(), kHeight);
        EXPECT_EQ(image.HasAlphaChannel(), c.alpha);

        // The reference is decoded from the same saved file, so what JPEG compression loses does
        // not show as a difference.
        FIBITMAP* loaded = FreeImage_Load(FreeImage_GetFileType(path.c_str(), 0), path.c_str(), 0);
        FIBITMAP* reference = FreeImage_ConvertTo32Bits(loaded);
        ASSERT_NE(reference, nullptr);
        int mismatches = 0;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* line = FreeImage_GetScanLine(reference, y);
            for (int x = 0; x < kWidth; ++x) {
                const uint8_t* p = line + x * 4;
                const FloatColor c2 = image.GetPixel(x, y);
                const float expected[4] = {p[FI_RGBA_RED] / 255.0f, p[FI_RGBA_GREEN] / 255.0f,
                                           p[FI_RGBA_BLUE] / 255.0f, p[FI_RGBA_ALPHA] / 255.0f};
                const float got[4] = {c2.red, c2.green, c2.blue, c2.alpha};
                for (int k = 0; k < 4; ++k) mismatches += std::fabs(got[k] - expected[k]) > 1e-6f ? 1 : 0;
            }
        }
        EXPECT_EQ(mismatches, 0);
        FreeImage_Unload(reference);
        FreeImage_Unload(loaded);
    }
}

TEST(ImageFileIO, ContentDecidesThenNameAndOddDepthsAreRefused) {
    tolbtest::TempDir dir;
    FIBITMAP* bitmap = MakeBitmap(24, false);
    // The name says JPEG and the bytes say PNG; the bytes win.
    const std::string misnamed = dir.File("really_png.jpg");
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, misnamed.c_str(), 0));
    FreeImage_Unload(bitmap);
    ImageBuffer image;
    EXPECT_EQ(LoadImageFile(image, misnamed.c_str()), 0);

    // Three 16-bit channels make 48 bits a pixel, a valid PNG that the loader turns down, leaving
    // the buffer empty.
    FIBITMAP* wide = FreeImage_AllocateT(FIT_RGB16, 4, 4, 48);
    const std::string deep = dir.File("deep.png");
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, wide, deep.c_str(), 0));
    FreeImage_Unload(wide);
    ImageBuffer refused;
    EXPECT_EQ(LoadImageFile(refused, deep.c_str()), -1);
    EXPECT_TRUE(refused.IsEmpty());

    EXPECT_FALSE(CanReadImageFile(dir.File("nothing.xyz").c_str()));
    EXPECT_EQ(image.SaveToFile(dir.File("no_extension").c_str(), false), -1);
}

TEST(ImageFileIO, SavesRowZeroAtTheTop) {
    tolbtest::TempDir dir;
    ImageBuffer image(3, 2, kPixelFloat);
    image.Fill(FloatColor{0, 0, 1, 1});
    image.SetPixel(0, 0, FloatColor{1, 0, 0, 0.5f});
    const std::string path = dir.File("saved.png");
    ASSERT_EQ(image.SaveToFile(path.c_str(), true), 0);
    ImageBuffer back;
    ASSERT_EQ(LoadImageFile(back, path.c_str()), 0);
    // Row 0 was written to the top; the reader puts the bottom first.
    EXPECT_NEAR(back.GetPixel(0, 1).red, 1.0, 1e-6);
    // 0.5 x 255 is 127.5, and the stored byte is 127: the fraction is cut off, not rounded up.
    EXPECT_NEAR(back.GetPixel(0, 1).alpha, 127 / 255.0, 1e-6);
    EXPECT_TRUE(back.HasPartialAlpha());
}

TEST(ImageFileIO, DamagedFilesGiveAnError) {
    tolbtest::TempDir dir;
    std::mt19937 random(99);
    constexpr size_t kDamaged = 18;  // the rows before the bounds' own
    for (const FileCase& c : std::span(kFiles, kDamaged)) {
        SCOPED_TRACE(c.name);
        const std::string path = SaveCase(dir, c);
        const std::string bytes = tolbtest::ReadWholeFile(path);
        const std::string damaged = dir.File(std::string("damaged_") + c.file);
        // Keeps 0, 1 or 8 bytes, a third, a half, or everything but the last byte. A decoder may
        // return a partial picture, so success is accepted if it comes with a picture; what may
        // not happen is success with an empty one.
        for (size_t cut : {size_t(0), size_t(1), size_t(8), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            ASSERT_TRUE(tolbtest::WriteWholeFile(damaged, bytes.substr(0, cut)));
            ImageBuffer image;
            const int32_t result = LoadImageFile(image, damaged.c_str());
            EXPECT_TRUE(result == -1 || (result == 0 && image.GetWidth() > 0));
        }
        for (int trial = 0; trial < 8; ++trial) {
            std::string flipped = bytes;
            // Up to six bytes change, as a position may be drawn twice. The damage may or may not
            // matter to the decoder, so the result is ignored; the trial checks that the load
            // returns at all.
            for (int k = 0; k < 6; ++k) flipped[random() % flipped.size()] = char(random());
            ASSERT_TRUE(tolbtest::WriteWholeFile(damaged, flipped));
            ImageBuffer image;
            (void)LoadImageFile(image, damaged.c_str());
        }
    }
}

}  // namespace

namespace {

// Lays out a PNG chunk: the length of the data alone, the 4-letter type, the data, and a CRC over
// type and data. Numbers are stored highest byte first. An IEND chunk has length 0 and its CRC
// covers just the type.
std::string PngChunk(const char* type, const std::string& data) {
    auto u32 = [](uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    const std::string body = std::string(type, 4) + data;
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return u32(uint32_t(data.size())) + body + u32(uint32_t(crc));
}

// An 8-bit greyscale PNG of one row whose transparency chunk makes grey 0 transparent.
std::string GreyPngWithTransparency(const std::string& row) {
    const std::string raw = std::string(1, '\0') + row;  // filter byte: none
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             uLong(raw.size()));
    packed.resize(packedSize);
    const uint32_t width = uint32_t(row.size());
    // Width and height take four bytes each, but the width is filled from its low 16 bits, so a
    // row may have at most 65535 pixels. Then come height 1, depth 8 and colour type 0 for grey.
    const std::string header = {char(0), char(0), char(width >> 8), char(width & 0xFF), 0, 0, 0, 1, 8, 0, 0, 0, 0};
    // The tRNS chunk must stand before IDAT. For grey it holds one 16-bit sample, here 0, the
    // value to treat as transparent.
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("tRNS", std::string(2, '\0')) +
           PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

}  // namespace

// A greyscale picture with a transparency table keeps its alpha.
TEST(ImageFileIO, GreyWithTransparencyKeepsItsAlpha) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("grey.png");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, GreyPngWithTransparency(std::string("\x00\x80\xff", 3))));
    ImageBuffer image;
    ASSERT_EQ(LoadImageFile(image, path.c_str()), 0);
    ASSERT_EQ(image.GetWidth(), 3);
    const auto* pixels = reinterpret_cast<const FloatColor*>(image.PixelData());
    EXPECT_TRUE(image.HasAlphaChannel());
    EXPECT_EQ(pixels[0].alpha, 0.0f);
    EXPECT_EQ(pixels[1].alpha, 1.0f);
    EXPECT_NEAR(pixels[1].red, 128 / 255.0f, 1e-6);
    EXPECT_EQ(pixels[2].alpha, 1.0f);
}

// Headers that claim pictures their files cannot hold are refused before anything is
// allocated for them; small pictures of the same kinds still load.
TEST(ImageFileIO, SizesAreCheckedAgainstTheFile) {
    // An 18-byte TGA header for 24-bit pixels, sizes stored low byte first, followed by however
    // many pixel bytes the case wants.
    auto tga = [](uint16_t width, uint16_t height, size_t pixelBytes) {
        std::string bytes(18, '\0');
        bytes[2] = 2;  // uncompressed true colour
        bytes[12] = char(width & 0xFF);
        bytes[13] = char(width >> 8);
        bytes[14] = char(height & 0xFF);
        bytes[15] = char(height >> 8);
        bytes[16] = 24;
        return bytes + std::string(pixelBytes, '\x40');
    };
    struct Case {
        const char* name;
        std::string bytes;
        int32_t result;
    };
    // 8000 x 6000 pixels of 3 bytes need 144 million bytes where 8 follow the header. 60000 x
    // 60000 needs 10.8 billion, more than 32 bits hold, so a product that wraps could look small.
    // 4 x 3 x 3 is exactly the 36 bytes given, the limit that must still load.
    const Case cases[] = {
        {"26-byte TGA of 8000 x 6000", tga(8000, 6000, 8), -1},
        {"TGA of 60000 x 60000 without pixels", tga(60000, 60000, 0), -1},
        {"13-byte icon", std::string("\0\0\1\0\1\0\x01\x50\0\x39\0\0\0", 13), -1},
        {"whole small TGA", tga(4, 3, 36), 0},
    };
    tolbtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The extension follows from the first letter of the case's name: a name starting with 1
        // is written as an icon.
        const std::string path = dir.File(std::string("in") + (c.name[0] == '1' ? ".ico" : ".tga"));
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.bytes));
        ImageBuffer image;
        EXPECT_EQ(LoadImageFile(image, path.c_str()), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(image.IsEmpty());
        }
    }
}

namespace {

// The peak of the process's resident memory since the last reset, in bytes (the kernel's
// high-water mark, reset through clear_refs), and its resident size now.
size_t StatusBytes(const char* key) {
    // The file holds lines such as VmRSS: 1234 kB. stoull skips the blanks after the key and stops
    // at the unit, and the factor 1024 turns the value into bytes. A key that is not found gives
    // 0.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return size_t(std::stoull(line.substr(std::strlen(key)))) * 1024;
    return 0;
}
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    // Writing 5 sets the kernel's high-water mark back to the present resident size. The flush
    // sends the write now, so that a refusal by the kernel reaches the return value.
    clear << "5";
    return static_cast<bool>(clear.flush());
}

std::string Le16(uint32_t v) { return {char(v & 0xFF), char(v >> 8)}; }
std::string Be16(uint32_t v) { return {char(v >> 8), char(v & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
std::string Be32(uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }

}  // namespace

// Headers of every format the reader takes that claim a picture far beyond what their
// files hold are refused before the library allocates it: the process's memory peak
// stays under 50 MB for each (the largest claims would take gigabytes).
TEST(ImageFileIO, HugeClaimsAreRefusedBeforeAllocating) {
    auto tga = [](uint8_t type, uint16_t width, uint16_t height, uint8_t bits) {
        return std::string(2, '\0') + char(type) + std::string(9, '\0') + Le16(width) + Le16(height) + char(bits) +
               char(0x20) + std::string(8, '\x40');
    };
    const std::string gifScreen = "GIF89a" + Le16(65535) + Le16(65535) + std::string(3, '\0');
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    // The fields are written by hand in each format's own byte order and number form. WBMP, for
    // one, packs 7 bits to a byte: 83 FF 7F is 3 x 16384 + 127 x 128 + 127 = 65535. The last case
    // stops after 11 of the 13 bytes that gifScreen holds.
    const Case cases[] = {
        {"26-byte run-length TGA of 65535 x 26", "rle.tga", tga(10, 65535, 26, 32)},
        {"26-byte TGA of 65535 x 26", "plain.tga", tga(2, 65535, 26, 16)},
        {"26-byte grey TGA of 1300 x 1300", "grey.tga", tga(3, 1300, 1300, 8)},
        {"GIF whose screen is 65535 x 65535", "screen.gif", gifScreen + ";"},
        {"GIF whose image is 65535 x 65535", "image.gif",
         "GIF89a" + Le16(1) + Le16(1) + std::string(3, '\0') + "," + Le16(0) + Le16(0) + Le16(65535) + Le16(65535) +
             std::string("\0\x02\x02\x44\x01\0;", 7)},
        {"DDS of 65535 x 65535", "big.dds",
         "DDS " + Le32(124) + Le32(0x1007) + Le32(65535) + Le32(65535) + std::string(128 - 20, '\0')},
        {"SGI of 65535 x 65535", "big.sgi", Be16(474) + std::string("\0\x01", 2) + Be16(3) + Be16(65535) +
                                                Be16(65535) + Be16(4) + std::string(20, '\0')},
        {"WBMP of 65535 x 65535", "big.wbmp", std::string("\0\0\x83\xff\x7f\x83\xff\x7f", 8) + std::string(8, '\0')},
        {"XBM of 65535 x 65535", "big.xbm", "#define a_width 65535\n#define a_height 65535\nstatic char a_bits[] = {0};\n"},
        {"PICT of 32767 x 32767", "big.pct", std::string(512, '\0') + Be16(0) + Be16(0) + Be16(0) + Be16(32767) +
                                                 Be16(32767) + std::string("\0\x11\x02\xff", 4)},
        {"JPEG 2000 codestream of 60000 x 60000", "big.j2k",
         std::string("\xff\x4f\xff\x51", 4) + Be16(47) + Be16(0) + Be32(60000) + Be32(60000) + Be32(0) + Be32(0) +
             Be32(60000) + Be32(60000) + Be32(0) + Be32(0) + Be16(3) + std::string("\x07\x01\x01", 3) +
             std::string("\x07\x01\x01\x07\x01\x01\xff\xd9", 8)},
        {"GIF cut inside its header", "cut.gif", gifScreen.substr(0, 11)},
    };
    tolbtest::TempDir dir;
    constexpr size_t kMostBytes = size_t(50) << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.bytes));
        // The mark rises until it is reset, so the reset must come right before the load or the
        // peak of an earlier case would count for this one. The resident size read next is the
        // base the growth is measured from.
        ASSERT_TRUE(ResetPeakMemory());
        const size_t before = StatusBytes("VmRSS:");
        // The media cache's loader, as a material's picture or a background is read.
        const std::unique_ptr<ImageBuffer> image = ImageBuffer::ImageBufferFromFile(path.c_str(), false);
        const size_t peak = StatusBytes("VmHWM:");
        EXPECT_TRUE(image->IsEmpty());
        // Taking the smaller of the two keeps the unsigned difference from wrapping when the peak
        // reads below the base; it is then 0.
        EXPECT_LT(peak - std::min(peak, before), kMostBytes);
    }
}

namespace {

// Small headers of the formats whose library reader has a header-only load, each
// declaring a picture its 2 KB file cannot hold (11585 x 11585 unless named otherwise).
constexpr uint32_t kHuge = 11585;

// Grows a short file to 2048 bytes with zeros and leaves a longer one as it is. The expected
// reason names that size, so the headers built below must stay under it.
std::string Padded(std::string bytes) {
    if (bytes.size() < 2048) bytes.resize(2048, '\0');
    return bytes;
}
std::string Bitmap(uint32_t width, uint32_t height, uint16_t bits, uint32_t compression) {
    // The pixels start after the 14-byte file header, the 40-byte info header and, for 8 bits, a
    // palette of 256 entries of 4 bytes: 54 or 1078.
    const uint32_t start = 54 + (bits == 8 ? 1024 : 0);
    return Padded("BM" + Le32(2048) + Le32(0) + Le32(start) + Le32(40) + Le32(width) + Le32(height) + Le16(1) +
                  Le16(bits) + Le32(compression) + Le32(0) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0));
}
// The digit picks the kind and most gives the largest sample; above 255 a sample takes two bytes,
// which makes the picture a 16-bit one.
std::string AnyMap(char magic, uint32_t most) {
    return Padded(std::string("P") + magic + "\n" + std::to_string(kHuge) + " " + std::to_string(kHuge) + "\n" +
                  std::to_string(most) + "\n");
}
// Three channels in RGB mode; the three zero lengths are the empty colour, resource and layer
// sections, after which the compression word begins the pixel data.
std::string Photoshop(uint16_t depth, uint16_t compression) {
    return Padded("8BPS" + Be16(1) + std::string(6, '\0') + Be16(3) + Be32(kHuge) + Be32(kHuge) + Be16(depth) +
                  Be16(3) + Be32(0) + Be32(0) + Be32(0) + Be16(compression));
}
// The header stores the last column and row, not the size, hence the - 1. Bytes per line are
// rounded up to an even number, 14 for a width of 13. The result is the bare 128 bytes, because
// the whole picture built later adds real rows to it.
std::string Pcx(uint8_t planes, uint32_t width, uint32_t height) {
    std::string header = std::string("\x0a\x05\x01\x08", 4) + Le16(0) + Le16(0) + Le16(width - 1) + Le16(height - 1) +
                         Le16(72) + Le16(72) + std::string(48, '\0') + '\0' + char(planes) +
                         Le16(width + (width & 1)) + Le16(1) + Le16(0) + Le16(0);
    header.resize(128, '\0');
    return header;
}
std::string Tiff(uint16_t compression, uint16_t bits) {
    // Rows are tag, type and value, in rising tag order as TIFF asks. The strip is declared at 200
    // with 1800 bytes, which ends at 2000 and so lies inside the 2048: the strip is within the
    // file and it is the claimed picture that is too large.
    const uint32_t entries[][3] = {{256, 4, kHuge}, {257, 4, kHuge}, {258, 3, bits},    {259, 3, compression},
                                   {262, 3, 2},     {273, 4, 200},   {277, 3, 3},       {278, 4, kHuge},
                                   {279, 4, 1800}};
    std::string bytes = "II" + Le16(42) + Le32(8) + Le16(uint32_t(std::size(entries)));
    for (const auto& e : entries)
        bytes += Le16(e[0]) + Le16(e[1]) + Le32(1) + (e[1] == 3 ? Le16(e[2]) + Le16(0) : Le32(e[2]));
    return Padded(bytes + Le32(0));
}
std::string Png(uint8_t depth, uint8_t colour) {
    const std::string header = Be32(kHuge) + Be32(kHuge) + char(depth) + char(colour) + std::string(3, '\0');
    // 64 bytes are enough because 100 zeros shrink to a few bytes; longer or varied data would
    // need compressBound.
    uLongf packedSize = 64;
    std::string packed(packedSize, '\0');
    const std::string zeros(100, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(zeros.data()),
             uLong(zeros.size()));
    packed.resize(packedSize);
    return Padded(std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
                  PngChunk("IEND", ""));
}
// A grey JPEG whose two Huffman tables hold one code each, a single 0 bit for symbol 0, so an 8 x
// 8 block takes two bits. Even 2048 bytes of that could hold at most 8192 blocks, against 1449 x
// 1449, about 2.1 million, in the picture.
std::string Jpeg() {
    std::string bytes = std::string("\xff\xd8\xff\xdb", 4) + Be16(67) + '\0' + std::string(64, '\x01');
    bytes += std::string("\xff\xc0", 2) + Be16(11) + '\x08' + Be16(kHuge) + Be16(kHuge) + std::string("\x01\x01\x11\0", 4);
    for (char table : {'\x00', '\x10'})
        bytes += std::string("\xff\xc4", 2) + Be16(20) + table + '\x01' + std::string(15, '\0') + '\0';
    bytes += std::string("\xff\xda", 2) + Be16(8) + std::string("\x01\x01\x00\x00\x3f\x00", 6);
    return Padded(bytes + std::string(100, '\0') + "\xff\xd9");
}

}  // namespace

// Every format: a header declaring a picture that its file's bytes cannot hold in that
// format is refused with its reason before the library allocates the picture (each
// would take from 128 MB to 1.5 GB), and so is a pixel kind the reader refuses after a
// load (16-bit channels, floats). The memory the process takes for each stays within a
// few MB of what a 1 x 1 picture of the same format takes.
TEST(ImageFileIO, HeadersClaimingMoreThanTheirBytesAreRefusedWithTheReason) {
    const std::string tooLarge = "more than its 2048 bytes can hold";
    const std::string pixelKind = "pixels are of a kind the reader does not take";
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        std::string reason;
    };
    // kHuge squared is 134212225, just under 2 to the 27th, so a picture of one byte a pixel
    // already takes about 128 MB. The 16-bit and float rows are too large for their files as well,
    // yet the reason must name the pixel kind.
    const Case cases[] = {
        {"24-bit BMP", "big.bmp", Bitmap(kHuge, kHuge, 24, 0), tooLarge},
        {"24-bit BMP of 4096 x 4096", "4096.bmp", Bitmap(4096, 4096, 24, 0), tooLarge},
        {"8-bit run-length BMP", "rle.bmp", Bitmap(kHuge, kHuge, 8, 1), tooLarge},
        {"binary PGM", "big.pgm", AnyMap('5', 255), tooLarge},
        {"binary PPM", "big.ppm", AnyMap('6', 255), tooLarge},
        {"text PPM", "text.ppm", AnyMap('3', 255), tooLarge},
        {"16-bit PGM", "deep.pgm", AnyMap('5', 65535), pixelKind},
        {"16-bit PPM", "deep.ppm", AnyMap('6', 65535), pixelKind},
        {"8-bit PSD", "big.psd", Photoshop(8, 0), tooLarge},
        {"8-bit run-length PSD", "rle.psd", Photoshop(8, 1), tooLarge},
        {"16-bit PSD", "deep.psd", Photoshop(16, 0), pixelKind},
        {"8-bit PCX", "big.pcx", Padded(Pcx(1, kHuge, kHuge)), tooLarge},
        {"24-bit PCX", "rgb.pcx", Padded(Pcx(3, kHuge, kHuge)), tooLarge},
        {"uncompressed TIFF", "big.tif", Tiff(1, 8), tooLarge},
        {"deflate TIFF", "zip.tif", Tiff(8, 8), tooLarge},
        {"LZW TIFF", "lzw.tif", Tiff(5, 8), tooLarge},
        {"16-bit TIFF", "deep.tif", Tiff(1, 16), pixelKind},
        {"HDR", "big.hdr",
         Padded("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(kHuge) + " +X " + std::to_string(kHuge) + "\n"),
         pixelKind},
        {"24-bit PNG", "big.png", Png(8, 2), tooLarge},
        {"grey PNG", "grey.png", Png(8, 0), tooLarge},
        {"16-bit PNG", "deep.png", Png(16, 2), pixelKind},
        {"TGA", "big.tga",
         Padded(std::string("\0\0\x02", 3) + std::string(9, '\0') + Le16(kHuge) + Le16(kHuge) + "\x18\x20"), tooLarge},
        {"JPEG", "big.jpg", Jpeg(), tooLarge},
    };
    tolbtest::TempDir dir;
    // What a whole 1 x 1 picture takes: the library's and the reader's own start-up.
    const std::string small = dir.File("small.png");
    {
        ImageBuffer one(1, 1, kPixelFloat);
        one.Fill(FloatColor{1, 0, 0, 1});
        ASSERT_EQ(one.SaveToFile(small.c_str(), false), 0);
    }
    // Loads one file between a reset of the peak and a reading of it, and returns the result with
    // the growth in bytes. It also checks that the buffer is empty exactly when the load fails.
    auto growth = [](const std::string& path, std::string& reason) {
        ImageBuffer image;
        EXPECT_TRUE(ResetPeakMemory());
        const size_t before = StatusBytes("VmRSS:");
        const int32_t result = LoadImageFile(image, path.c_str(), &reason);
        const size_t peak = StatusBytes("VmHWM:");
        EXPECT_EQ(result != 0, image.IsEmpty());
        return std::make_pair(result, peak - std::min(peak, before));
    };
    std::string reason;
    // Measured before the cases, so that memory taken once on a first load counts in the allowance
    // and not against the first case.
    const auto [smallResult, smallBytes] = growth(small, reason);
    ASSERT_EQ(smallResult, 0) << reason;
    // Well below the smallest claim in the table: 4096 x 4096 x 3 bytes is 48 MB, so a picture
    // that was allocated and filled would show.
    constexpr size_t kFewMegabytes = size_t(8) << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.bytes));
        // Otherwise a message left by the case before could satisfy the search.
        reason.clear();
        const auto [result, bytes] = growth(path, reason);
        EXPECT_EQ(result, -1);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_LT(bytes, smallBytes + kFewMegabytes);
    }

    // A whole PCX of 13 x 9 (run-length rows of 14 bytes, the palette at the end) loads.
    std::string pcx = Pcx(1, kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth + 1; ++x) {
            const char index = char(x < kWidth ? (x * 16 + y) & 0xFF : 0);
            // A PCX byte with its two top bits set is a run count, so such an index needs a run of
            // one before it: 200 is 0xC8 and is written C1 C8, while 64 stands alone.
            if ((uint8_t(index) & 0xC0) == 0xC0) pcx += '\xc1';
            pcx += index;
        }
    }
    pcx += '\x0c';
    // Each channel follows a different rule, so a swap shows: entry 200 is (200, 55, 100), the
    // colour checked at the end.
    for (int i = 0; i < 256; ++i) pcx += std::string{char(i), char(255 - i), char(i / 2)};
    const std::string whole = dir.File("whole.pcx");
    ASSERT_TRUE(tolbtest::WriteWholeFile(whole, pcx));
    ImageBuffer image;
    ASSERT_EQ(LoadImageFile(image, whole.c_str(), &reason), 0) << reason;
    ASSERT_EQ(image.GetWidth(), kWidth);
    ASSERT_EQ(image.GetHeight(), kHeight);
    // Row 0 is the bottom: the file's last row, whose pixel 12 is index 12 * 16 + 8.
    const FloatColor last = image.GetPixel(12, 0);
    EXPECT_NEAR(last.red, 200 / 255.0f, 1e-6);
    EXPECT_NEAR(last.green, 55 / 255.0f, 1e-6);
    EXPECT_NEAR(last.blue, 100 / 255.0f, 1e-6);
}

// A GIF or TIFF whose pixel data ends before its picture does (a header and nothing
// after it, or data cut short) is refused: the library pads the missing pixels, so such
// a file would load as a large black picture. The whole files of the same pictures load.
TEST(ImageFileIO, PixelDataEndingBeforeThePictureIsRefused) {
    const std::string endsEarly = "its pixel data ends before its picture does";
    // A GIF of 1472 x 1472 with a comment large enough for its LZW codes to hold them,
    // and its first image's codes: none, or a clear code and the first pixels.
    auto gif = [](const std::string& codes) {
        std::string bytes = std::string("GIF89a") + Le16(1472) + Le16(1472) + '\x80' + '\0' + '\0';
        bytes += std::string(6, '\0') + '!' + '\xFE';
        // Four blocks of 200 bytes bring the file to 839 bytes without codes. That is about 2580
        // pixels a byte, still within what 12-bit LZW codes can expand to, so the size alone does
        // not rule the file out and its pixel data has to be looked at.
        for (int block = 0; block < 4; ++block) bytes += '\xC8' + std::string(200, 'x');
        bytes += std::string(1, '\0') + ',' + Le32(0) + Le16(1472) + Le16(1472) + '\0' + '\x02';
        // A block of length 0 would be the terminator, so with no codes the length byte is left
        // out.
        if (!codes.empty()) bytes += char(codes.size()) + codes;
        return bytes + '\0' + ';';
    };
    // An 8-bit grey TIFF of 783 x 783, LZW, whose one strip holds `stored` bytes at the
    // file's end (none when 0), padded to 2 KB with zeros.
    auto tiff = [](uint32_t stored) {
        const uint32_t entries[][3] = {{256, 3, 783}, {257, 3, 783}, {258, 3, 8},   {259, 3, 5},
                                       {262, 3, 1},   {273, 4, 256}, {277, 3, 1},   {278, 3, 783},
                                       {279, 4, stored}};
        std::string bytes = "II" + Le16(42) + Le32(8) + Le16(uint32_t(std::size(entries)));
        for (const auto& e : entries)
            bytes += Le16(e[0]) + Le16(e[1]) + Le32(1) + (e[1] == 3 ? Le16(e[2]) + Le16(0) : Le32(e[2]));
        bytes += Le32(0);
        // Fills up to the strip offset given in entry 273, so the strip is the end of the file:
        // 256 bytes in total for an empty strip and 272 for one of 16, against 783 x 783 = 613089
        // pixels.
        bytes.resize(256, '\0');
        return bytes + std::string(stored, '\0');
    };
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {
        {"GIF without codes", "empty.gif", gif("")},
        {"GIF cut after its first codes", "cut.gif", gif(std::string("\x04\x01\x00", 3))},
        {"TIFF without strip data", "empty.tif", tiff(0)},
        {"TIFF with a strip of a few bytes", "short.tif", tiff(16)},
    };
    tolbtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, c.bytes));
        ImageBuffer image;
        std::string reason;
        EXPECT_EQ(LoadImageFile(image, path.c_str(), &reason), -1);
        EXPECT_NE(reason.find(endsEarly), std::string::npos) << reason;
        EXPECT_TRUE(image.IsEmpty());
    }
    // The library's own GIF and TIFF of a picture of the same size load whole.
    for (const auto& [format, file, flags] :
         {std::tuple{FIF_GIF, "whole.gif", 0}, std::tuple{FIF_TIFF, "whole.tif", TIFF_LZW}}) {
        SCOPED_TRACE(file);
        FIBITMAP* bitmap = FreeImage_Allocate(783, 783, 8);
        // A noisy picture compresses badly, so these files carry far more code data than the cut
        // ones.
        FillPattern(bitmap, 7);
        const std::string path = dir.File(file);
        ASSERT_TRUE(FreeImage_Save(format, bitmap, path.c_str(), flags));
        FreeImage_Unload(bitmap);
        ImageBuffer image;
        std::string reason;
        ASSERT_EQ(LoadImageFile(image, path.c_str(), &reason), 0) << reason;
        EXPECT_EQ(image.GetWidth(), 783);
        EXPECT_EQ(image.GetHeight(), 783);
    }
}
