/*
 * Checks the conversions between float images and 8-bit pictures: from a bitmap resource to an
 * image, from an image to a picture and back, and from an image to a DIB section. Most tests start
 * from one small sample image whose pixels are known, convert it and read raw bytes, which lie in
 * blue, green, red order. Converting to a picture can also change the source image, since
 * transparent pixels lose their colour, so tests build a new sample instead of sharing one.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvPicture.h"
#include "render/ImageBuffer.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"
#include "platform/BitmapResources.h"

#include <cstring>
#include <memory>

namespace {

using ImagePictures = tolbtest::WindowTest;

// A 3 × 2 float image whose pixels differ in every channel.
std::unique_ptr<ImageBuffer> SampleImage() {
    auto image = std::make_unique<ImageBuffer>(3, 2, kPixelFloat);
    const FloatColor colors[6] = {{1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},
                                  {0.2f, 0.4f, 0.6f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.0f}};
    // Fills row by row: i = 3 lands at column 0 of row 1, and i = 5 at (2, 1), the only
    // transparent pixel.
    for (int32_t i = 0; i < 6; ++i) image->SetPixel(i % 3, i / 3, colors[i]);
    return image;
}

TEST_F(ImagePictures, ResourcePictureBecomesAnImageRowForRow) {
    BitmapResource resource;
    ASSERT_TRUE(FindBitmapResource(1080, resource));
    const auto image = ImageBuffer::ImageBufferFromPicture(1080, false);
    ASSERT_EQ(image->GetWidth(), resource.width);
    ASSERT_EQ(image->GetHeight(), resource.height);
    EXPECT_EQ(image->PixelFormat(), kPixelFloat);
    const qvPicture picture(1080);
    // The first, middle and last rows are enough to show an image that is upside down or shifted
    // by a row.
    for (int32_t y : {0, resource.height / 2, resource.height - 1}) {
        for (int32_t x = 0; x < resource.width; ++x) {
            const uint8_t* p = picture.PixelAddress(x, y);
            const FloatColor c = image->GetPixel(x, y);
            ASSERT_NEAR(c.red, p[2] / 255.0f, 1e-6f) << x << "," << y;
            ASSERT_NEAR(c.green, p[1] / 255.0f, 1e-6f);
            ASSERT_NEAR(c.blue, p[0] / 255.0f, 1e-6f);
            ASSERT_EQ(c.alpha, 1.0f);
        }
    }
    // With alpha from red every pixel is white carrying its red as alpha.
    const auto mask = ImageBuffer::ImageBufferFromPicture(1080, true);
    // The resource has to be at least 4 pixels wide and 5 high for this position to exist.
    const FloatColor m = mask->GetPixel(3, 4);
    EXPECT_EQ(m.red, 1.0f);
    EXPECT_EQ(m.blue, 1.0f);
    EXPECT_NEAR(m.alpha, image->GetPixel(3, 4).red, 1e-6f);
}

TEST_F(ImagePictures, MissingResourceIsReportedAndRaisesTheFailure) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    EXPECT_THROW((void)ImageBuffer::ImageBufferFromPicture(3, false), SystemFailure);
    // The message is recorded before the exception leaves the call, so it can still be read here.
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_NE(ui.Messages()[0].text.find("ERROR: Missing resource #3"), std::string::npos);
}

TEST_F(ImagePictures, ImageToPictureAndBackRoundTrips) {
    auto image = SampleImage();
    std::unique_ptr<qvPicture> picture = image->ToPicture(nullptr, false, 0, 0);
    ASSERT_EQ(picture->GetWidth(), 3);
    ASSERT_EQ(picture->GetHeight(), 2);
    EXPECT_EQ(picture->BitCount(), 24);
    // Row i of the image is row i of the picture from the top; bytes are blue, green, red.
    const uint8_t* p = picture->PixelAddress(0, 1);
    EXPECT_EQ(p[0], 153);  // 0.6 × 255 truncated
    EXPECT_EQ(p[1], 102);
    EXPECT_EQ(p[2], 51);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) {
            const FloatColor back = picture->GetPixel(x, y);
            // Read after the conversion on purpose: pixel (2, 1) was 0.5 grey and is now cleared
            // to 0, so values saved beforehand would not match. The tolerance is one 8-bit step,
            // because truncation loses less than that.
            const FloatColor original = image->GetPixel(x, y);
            EXPECT_NEAR(back.red, original.red, 1.0f / 255.0f) << x << "," << y;
            EXPECT_NEAR(back.green, original.green, 1.0f / 255.0f);
            EXPECT_NEAR(back.blue, original.blue, 1.0f / 255.0f);
        }
    }
    // A transparent pixel has its colour cleared in the image itself and comes out black.
    EXPECT_EQ(image->GetPixel(2, 1).red, 0.0f);
    EXPECT_EQ(picture->GetPixel(2, 1).red, 0.0f);
}

TEST_F(ImagePictures, PicturePaddingBorderAndBackground) {
    struct Case {
        const char* name;
        int32_t padX, padY;
        bool blankBorder;
        bool withBackground;
        // Image pixel (0, 0) lands at (padX, padY). With padding 2 and 1 the 3 × 2 image gives a 7
        // × 4 picture with the image in columns 2 to 4, so columns 0 and 6 are padding.
        int32_t x, y;  // picture pixel looked at
        uint8_t red;
    };
    const Case cases[] = {
        {"left pad column", 2, 1, false, false, 0, 1, 0},
        {"right pad column", 2, 1, false, false, 6, 1, 0},
        {"first image pixel after padding", 2, 1, false, false, 2, 1, 255},
        {"top pad row", 0, 1, false, false, 1, 0, 0},
        {"image under top pad", 0, 1, false, false, 0, 1, 255},
        {"blank border", 0, 0, true, false, 0, 0, 0},
        // A transparent pixel over a background shows the background.
        {"background through transparency", 0, 0, false, true, 2, 1, 255},
        {"opaque over background", 0, 0, false, true, 1, 0, 0},
    };
    // The same size as the sample and all white, so a red byte of 255 at the transparent pixel can
    // only come from here.
    ImageBuffer background(3, 2, kPixelFloat);
    background.Fill(FloatColor{1.0f, 1.0f, 1.0f, 1.0f});
    for (const Case& c : cases) {
        auto image = SampleImage();
        // Start from a white picture so that the pad is shown to be written.
        qvPicture picture(3 + 2 * c.padX, 2 + 2 * c.padY, 24);
        picture.FillRGB(1.0, 1.0, 1.0);
        image->ToPicture(c.withBackground ? &background : nullptr, c.blankBorder, c.padX, c.padY, picture);
        const uint8_t* p = picture.PixelAddress(c.x, c.y);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p[2], c.red) << c.name;
    }
    // A picture smaller than the image takes what fits and nothing beyond.
    auto image = SampleImage();
    // Only image pixel (0, 0) fits, and it is red.
    qvPicture small(1, 1, 24);
    image->ToPicture(nullptr, false, 0, 0, small);
    EXPECT_EQ(small.PixelAddress(0, 0)[2], 255);
}

TEST_F(ImagePictures, DibSectionHoldsTheImageTopDownOrFlipped) {
    auto image = SampleImage();
    image->SetPixel(0, 0, FloatColor{1.5f, -0.5f, 0.0f, 1.0f});  // out-of-range channels are held
    for (bool flip : {false, true}) {
        // Drops the section of the previous pass so that the flipped one is built anew. On the
        // first pass there is none yet, and the call is still allowed.
        image->DeleteDIBSection();
        HBITMAP section = image->ToDIBSection(flip);
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(image->DIBSection(), section);
        const uint8_t* bits = image->DIBBits();
        ASSERT_NE(bits, nullptr);
        // A row takes 3 pixels of 4 bytes, 12 in all. Flipping swaps the two rows, so image row 0
        // starts at byte 12 instead of 0, and row 1 the other way round.
        const uint8_t* first = bits + (flip ? 1 : 0) * 3 * 4;
        EXPECT_EQ(first[2], 255) << flip;
        EXPECT_EQ(first[1], 0);
        const uint8_t* second = bits + (flip ? 0 : 1) * 3 * 4;
        EXPECT_EQ(second[0], 153);
        EXPECT_EQ(second[1], 102);
        EXPECT_EQ(second[2], 51);
        EXPECT_EQ(second[3], 255);
        // Byte 11 of the row is the fourth byte of its third pixel.
        EXPECT_EQ(second[4 * 2 + 3], 0);  // the transparent pixel keeps alpha 0
    }
    image->DeleteDIBSection();
    EXPECT_EQ(image->DIBSection(), nullptr);
    EXPECT_EQ(image->DIBBits(), nullptr);
    // An image without a size gives no section and returns null instead of raising a failure.
    ImageBuffer empty;
    EXPECT_EQ(empty.ToDIBSection(false), nullptr);
}

}  // namespace
