// Image files read through our glue against FreeImage's own conversion to 32-bit RGBA,
// and damaged files. The files are made by the test with FreeImage.

#include "io/ImageFileIO.h"

#include "render/ImageBuffer.h"

#include "support/TestSupport.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>

namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 9;

// Fills the bitmap's bytes with a repeatable pattern (palette indices, packed colour or
// channels, whatever the depth holds).
void FillPattern(FIBITMAP* bitmap, uint32_t seed) {
    std::mt19937 random(seed);
    const unsigned pitch = FreeImage_GetLine(bitmap);
    for (unsigned y = 0; y < FreeImage_GetHeight(bitmap); ++y) {
        uint8_t* line = FreeImage_GetScanLine(bitmap, int(y));
        for (unsigned i = 0; i < pitch; ++i) line[i] = uint8_t(random());
    }
}

FIBITMAP* MakeBitmap(int bpp, bool colourPalette, unsigned red = 0, unsigned green = 0, unsigned blue = 0) {
    FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, bpp, red, green, blue);
    FillPattern(bitmap, unsigned(bpp) * 31u + (colourPalette ? 1u : 0u));
    if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 256; ++i) {
            const auto v = uint8_t(i);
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
};

const FileCase kFiles[] = {
    {"PNG 24-bit", "rgb.png", FIF_PNG, 24, false, {0, 0, 0}, false},
    {"PNG 32-bit", "rgba.png", FIF_PNG, 32, false, {0, 0, 0}, true},
    {"PNG grey", "grey.png", FIF_PNG, 8, false, {0, 0, 0}, false},
    {"PNG palette", "palette.png", FIF_PNG, 8, true, {0, 0, 0}, false},
    {"BMP 24-bit", "rgb.bmp", FIF_BMP, 24, false, {0, 0, 0}, false},
    {"BMP 32-bit", "rgba.bmp", FIF_BMP, 32, false, {0, 0, 0}, true},
    {"BMP palette", "palette.bmp", FIF_BMP, 8, true, {0, 0, 0}, false},
    {"BMP 16-bit 565", "rgb565.bmp", FIF_BMP, 16, false, {FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK}, false},
    {"BMP 16-bit 555", "rgb555.bmp", FIF_BMP, 16, false, {FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK}, false},
    {"TGA 32-bit", "rgba.tga", FIF_TARGA, 32, false, {0, 0, 0}, true},
    {"TGA 24-bit", "rgb.tga", FIF_TARGA, 24, false, {0, 0, 0}, false},
    {"JPEG", "rgb.jpg", FIF_JPEG, 24, false, {0, 0, 0}, false},
};

std::string SaveCase(const tolbtest::TempDir& dir, const FileCase& c) {
    FIBITMAP* bitmap = MakeBitmap(c.bpp, c.colourPalette, c.masks[0], c.masks[1], c.masks[2]);
    const std::string path = dir.File(c.file);
    EXPECT_TRUE(FreeImage_Save(c.format, bitmap, path.c_str(), 0)) << path;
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
    const std::string misnamed = dir.File("really_png.jpg");
    ASSERT_TRUE(FreeImage_Save(FIF_PNG, bitmap, misnamed.c_str(), 0));
    FreeImage_Unload(bitmap);
    ImageBuffer image;
    EXPECT_EQ(LoadImageFile(image, misnamed.c_str()), 0);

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
    EXPECT_NEAR(back.GetPixel(0, 1).alpha, 127 / 255.0, 1e-6);
    EXPECT_TRUE(back.HasPartialAlpha());
}

TEST(ImageFileIO, DamagedFilesGiveAnError) {
    tolbtest::TempDir dir;
    std::mt19937 random(99);
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        const std::string path = SaveCase(dir, c);
        const std::string bytes = tolbtest::ReadWholeFile(path);
        const std::string damaged = dir.File(std::string("damaged_") + c.file);
        for (size_t cut : {size_t(0), size_t(1), size_t(8), bytes.size() / 3, bytes.size() / 2, bytes.size() - 1}) {
            ASSERT_TRUE(tolbtest::WriteWholeFile(damaged, bytes.substr(0, cut)));
            ImageBuffer image;
            const int32_t result = LoadImageFile(image, damaged.c_str());
            EXPECT_TRUE(result == -1 || (result == 0 && image.GetWidth() > 0));
        }
        for (int trial = 0; trial < 8; ++trial) {
            std::string flipped = bytes;
            for (int k = 0; k < 6; ++k) flipped[random() % flipped.size()] = char(random());
            ASSERT_TRUE(tolbtest::WriteWholeFile(damaged, flipped));
            ImageBuffer image;
            (void)LoadImageFile(image, damaged.c_str());
        }
    }
}

}  // namespace
