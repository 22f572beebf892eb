// Image files with their thumbnail block, and the material, image-map and image-file
// blocks of scene text under truncated and random input.

#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"

#include "render/ImageBuffer.h"
#include "scene/SceneX.h"
#include "toolkit/qvPicture.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

/// A scene-command stream over a string that also moves raw bytes, as a file does:
/// tokens are separated by blanks and line ends, raw bytes follow the one delimiter after
/// the last token.
class RawStream : public CommandIO {
public:
    RawStream() : CommandIO(nullptr, 0) {}
    std::string output;

    void SetInput(std::string text) {
        input = std::move(text);
        position = 0;
    }
    int WriteLine() override {
        output += LineBuffer();
        return 0;
    }
    int WriteBytes(const void* bytes, int count) override {
        output.append(static_cast<const char*>(bytes), size_t(count));
        return 0;
    }
    int BytePosition() override { return int(position); }
    bool HasInput() override { return position < input.size(); }
    int NextToken(char* buffer, int size) override {
        buffer[0] = '\0';
        while (position < input.size() && (input[position] == ' ' || input[position] == '\n')) ++position;
        if (position >= input.size()) return kCommandEndOfInput;
        const size_t start = position;
        while (position < input.size() && input[position] != ' ' && input[position] != '\n') ++position;
        const size_t n = std::min(position - start, size_t(size - 1));
        std::memcpy(buffer, input.data() + start, n);
        buffer[n] = '\0';
        if (position < input.size()) ++position;  // the one delimiter
        return kCommandOk;
    }
    int ReadBytes(void* buffer, int count) override {
        if (count < 0 || position + size_t(count) > input.size()) return -1;
        std::memcpy(buffer, input.data() + position, size_t(count));
        position += size_t(count);
        return 0;
    }

private:
    std::string input;
    size_t position = 0;
};

qvPicture Gradient(int32_t w, int32_t h) {
    qvPicture picture(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            picture.SetPixel(x, y, FloatColor{float(x) / w, float(y) / h, 0.5f, 1.0f});
    return picture;
}

TEST(Thumbnail, RawAndTextFormsRoundTrip) {
    const qvPicture source = Gradient(37, 32);
    for (bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw" : "text");
        RawStream out;
        ASSERT_EQ(source.WriteThumbnail(out, raw), 0);
        RawStream in;
        in.SetInput(out.output);
        char token[64];
        ASSERT_EQ(in.NextToken(token, sizeof token), 0);
        EXPECT_STREQ(token, "ThumbnailSize");
        int w = 0, h = 0;
        ASSERT_EQ(in.ReadSwitch(&w), 0);
        ASSERT_EQ(in.ReadSwitch(&h), 0);
        EXPECT_EQ(w, 37);
        EXPECT_EQ(h, 32);
        ASSERT_EQ(in.NextToken(token, sizeof token), 0);
        EXPECT_STREQ(token, raw ? "JPEGBinaryThumbnail" : "JPEGThumbnail");
        qvPicture read(w, h, 24);
        ASSERT_EQ(read.ReadThumbnail(in, raw), 0);
        // Quality 100: within a few levels of the source everywhere.
        for (int32_t y = 0; y < h; y += 5)
            for (int32_t x = 0; x < w; x += 5) EXPECT_NEAR(read.GetPixel(x, y).red, source.GetPixel(x, y).red, 0.05);
    }
    qvPicture empty;
    RawStream none;
    EXPECT_EQ(empty.WriteThumbnail(none, true), -1);
    EXPECT_TRUE(none.output.empty());
    qvPicture resource(ImageFile::kPlaceholderResource);
    EXPECT_EQ(resource.GetWidth(), 37);
    EXPECT_EQ(resource.WriteThumbnail(none, true), -1);
}

// The thumbnail of an image file with the pixels of the gradient picture.
ImageThumbnail GradientThumbnail(int32_t w, int32_t h) {
    const qvPicture picture = Gradient(w, h);
    ImageThumbnail thumbnail(w, h);
    for (int32_t y = 0; y < h; ++y) std::memcpy(thumbnail.PixelAddress(0, y), picture.PixelAddress(0, y), size_t(w) * 3u);
    return thumbnail;
}

// Reads past the block's size line and keyword.
void SkipBlockHeader(RawStream& in) {
    char token[64];
    int size = 0;
    ASSERT_EQ(in.NextToken(token, sizeof token), 0);
    ASSERT_EQ(in.ReadSwitch(&size), 0);
    ASSERT_EQ(in.ReadSwitch(&size), 0);
    ASSERT_EQ(in.NextToken(token, sizeof token), 0);
}

// An image file's thumbnail writes the very bytes the toolkit's picture of the same pixels
// writes and reads them back to the same pixels, so that thumbnails look as they did; a
// placeholder's and an empty one write nothing and read nothing.
TEST(Thumbnail, ImageThumbnailsWriteAndReadAsPicturesDo) {
    const qvPicture picture = Gradient(37, 32);
    const ImageThumbnail thumbnail = GradientThumbnail(37, 32);
    for (bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw" : "text");
        RawStream fromPicture;
        RawStream fromThumbnail;
        ASSERT_EQ(picture.WriteThumbnail(fromPicture, raw), 0);
        ASSERT_EQ(thumbnail.WriteBlock(fromThumbnail, raw), 0);
        EXPECT_EQ(fromThumbnail.output, fromPicture.output);

        RawStream inPicture;
        RawStream inThumbnail;
        inPicture.SetInput(fromPicture.output);
        inThumbnail.SetInput(fromPicture.output);
        SkipBlockHeader(inPicture);
        SkipBlockHeader(inThumbnail);
        qvPicture readPicture(37, 32, 24);
        ImageThumbnail readThumbnail(37, 32);
        ASSERT_EQ(readPicture.ReadThumbnail(inPicture, raw), 0);
        ASSERT_EQ(readThumbnail.ReadBlock(inThumbnail, raw), 0);
        for (int32_t y = 0; y < 32; ++y)
            ASSERT_EQ(std::memcmp(readThumbnail.PixelAddress(0, y), readPicture.PixelAddress(0, y), 37 * 3), 0) << y;
    }
    RawStream none;
    EXPECT_EQ(ImageThumbnail().WriteBlock(none, true), -1);
    ImageThumbnail placeholder = ImageThumbnail::FromResource(ImageFile::kPlaceholderResource);
    const qvPicture resource(ImageFile::kPlaceholderResource);
    ASSERT_EQ(placeholder.GetWidth(), resource.GetWidth());
    ASSERT_EQ(placeholder.GetHeight(), resource.GetHeight());
    for (int32_t y = 0; y < placeholder.GetHeight(); ++y)
        ASSERT_EQ(std::memcmp(placeholder.PixelAddress(0, y), resource.PixelAddress(0, y), size_t(resource.GetWidth()) * 3u), 0);
    EXPECT_EQ(placeholder.WriteBlock(none, true), -1);
    EXPECT_EQ(placeholder.ReadBlock(none, true), -1);
    EXPECT_TRUE(none.output.empty());
}

TEST(Thumbnail, CountsAndSizesFromFilesAreChecked) {
    // A count far beyond what the picture can need is refused before anything is read.
    RawStream huge;
    huge.SetInput("2000000000 ");
    qvPicture small(4, 4, 24);
    EXPECT_EQ(small.ReadThumbnail(huge, true), -1);
    RawStream negative;
    negative.SetInput("-5 ");
    EXPECT_EQ(small.ReadThumbnail(negative, true), -1);

    // A JPEG larger than the size line declared decodes into the picture only.
    const qvPicture big = Gradient(64, 48);
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(big.EncodeJPEG(jpeg, 90), 0);
    qvPicture declared(8, 8, 24);
    EXPECT_EQ(declared.DecodeJPEG(jpeg.data(), uint32_t(jpeg.size())), 0);
    EXPECT_NEAR(declared.GetPixel(7, 7).green, big.GetPixel(7, 7).green, 0.05);
    EXPECT_EQ(declared.DecodeJPEG(jpeg.data(), 0), -1);

    SceneX scene;
    ImageFile file(scene, "f");
    tolbtest::ReadText(file, "begin ImageFile\nThumbnailSize 100000 100000\nend ImageFile\n");
    EXPECT_EQ(file.GetThumbnail(), nullptr);
}

// Paths holding double quotes are written escaped and read back whole. (An image map names
// its image file, whose block holds the path; backslashes in a path read as separators.)
TEST(ImageFile, PathsWithQuotesReadBackWhole) {
    for (const char* path : {"/pics/say \"cheese\".png", "/pics/\"quoted\"/x.png", "\""}) {
        SCOPED_TRACE(path);
        SceneX scene;
        ImageFile file(scene, "f");
        file.SetPath(path);
        ImageFile readFile(scene, "g");
        tolbtest::ReadText(readFile, tolbtest::WriteText(file));
        EXPECT_STREQ(readFile.GetPath(), path);
    }
}

TEST(ImageFile, CheckFileStates) {
    tolbtest::TempDir dir;
    SceneX scene;
    ImageFile file(scene, "f");
    file.SetPath(dir.File("gone.png").c_str());
    bool missing = false;
    EXPECT_EQ(file.CheckFile({}, &missing, false), 0);
    EXPECT_TRUE(missing);
    EXPECT_TRUE(file.IsMissing());
    EXPECT_TRUE(file.IsPlaceholderThumbnail());
    missing = false;
    EXPECT_EQ(file.CheckFile({}, &missing, false), 0);  // flagged: nothing is probed
    EXPECT_FALSE(missing);

    ImageFile asked(scene, "g");
    asked.SetPath(dir.File("gone.png").c_str());
    auto stop = [](const char*, char*, std::unique_ptr<ImageThumbnail>&, bool) { return int32_t(-3); };
    EXPECT_EQ(asked.CheckFile(stop, nullptr, true), -3);
    EXPECT_TRUE(asked.IsMissing());

    ImageFile host(scene, "h");
    host.SetPath("|ExtMap2");
    EXPECT_EQ(host.CheckFile({}, &missing, false), 0);
    EXPECT_FALSE(host.IsMissing());
    EXPECT_EQ(host.GetThumbnail(), nullptr);

    ImageFile upper(scene, "i");
    upper.SetPath(dir.File("GONE.png").c_str());
    EXPECT_FALSE(upper.SamePath(file));
    // A file without a thumbnail writes its name and path only.
    EXPECT_EQ(tolbtest::WriteText(upper), "begin ImageFile\n name \"i\"\n image \"" + dir.File("GONE.png") +
                                              "\"\nend ImageFile\n");
}

// Every prefix and random damage of a valid block is read without a crash.
void Survives(const std::string& text, const std::function<CommandEnabler*(SceneX&)>& make) {
    std::mt19937 random(17);
    for (size_t cut = 0; cut <= text.size(); cut += 3) {
        SceneX scene;
        tolbtest::ReadText(*make(scene), text.substr(0, cut));
    }
    for (int trial = 0; trial < 60; ++trial) {
        std::string damaged = text;
        for (int k = 0; k < 4; ++k) damaged[random() % damaged.size()] = char(" 0123456789-.\"ex\nbegin"[random() % 23]);
        SceneX scene;
        tolbtest::ReadText(*make(scene), damaged);
    }
}

TEST(SceneTextFuzz, MaterialImageMapAndImageFileBlocks) {
    SceneX scene;
    auto* material = new MaterialX(scene, "m");  // the scene owns it
    material->SetStyle(kStyleFresnel);
    material->BumpChannel(true)->NoiseBlock()->blendingAmount = 0.5;
    material->ReflectivityChannel(false)->numRays = 9;
    Survives(tolbtest::WriteText(*material), [](SceneX& s) -> CommandEnabler* { return new MaterialX(s, "r"); });

    auto* map = new ImageMap(scene, "map");  // the scene owns it
    map->SetImagePath("/tmp/x.png");
    map->SetDomain(0.1, 0.9, 0.2, 0.8);
    Survives(tolbtest::WriteText(*map), [](SceneX& s) -> CommandEnabler* { return new ImageMap(s, "r"); });

    ImageFile file(scene, "file");
    file.SetPath("/tmp/x.png");
    const ImageThumbnail gradient = GradientThumbnail(6, 5);
    file.SetThumbnail(&gradient);
    ImageFile::SetWriteTextThumbnails(true);
    const std::string text = tolbtest::WriteText(file);
    ImageFile::SetWriteTextThumbnails(false);
    Survives(text, [](SceneX& s) -> CommandEnabler* { return new ImageFile(s, "r"); });
}

}  // namespace
