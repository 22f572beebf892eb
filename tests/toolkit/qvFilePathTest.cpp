/*
 * Builds small Illustrator files in memory and checks the picture decoded from their embedded
 * thumbnail, then checks how a path object shortens, splits and clears paths. Palette and
 * RleIndices supply raw bytes, Joined puts them together, and FileWith turns them into hex lines
 * between a data header and an end marker. Grid reads the decoded picture back as one character a
 * pixel, so an expected picture fits in a short string. Damaged input must give a result code and
 * no picture.
 */
#include "toolkit/qvFilePath.h"
#include "toolkit/qvPicture.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    // Room for two digits and the terminating zero that snprintf writes.
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += pair;
    }
    return out;
}

// The palette of the fixture: index 1 red, 7 blue, 0xFD a dark grey, the rest black.
std::vector<uint8_t> Palette() {
    // 256 entries of three bytes in the order red, green, blue: index 7 starts at byte 21, so its
    // blue is byte 23.
    std::vector<uint8_t> palette(768, 0);
    palette[3 * 1 + 0] = 255;
    palette[3 * 7 + 2] = 255;
    palette[3 * 0xFD + 0] = 1;
    palette[3 * 0xFD + 1] = 2;
    palette[3 * 0xFD + 2] = 3;
    return palette;
}

// 4 × 2 indices: 1 1 1 FD / 7 0 0 7, run-length coded with a run, the escaped escape
// byte and a literal.
std::vector<uint8_t> RleIndices() {
    // Expands to eight indices: FD 3 1 gives 1 1 1, FD FD gives one FD, 7 stands for itself, FD 2
    // 0 gives 0 0, and the last 7 is again a literal.
    return {'R', 'L', 'E', 0xFD, 3, 1, 0xFD, 0xFD, 7, 0xFD, 2, 0, 7};
}

// An Illustrator file's text around a thumbnail: hex lines of 64 digits after a "%",
// lines ending in carriage returns unless told.
std::string FileWith(const std::string& header, const std::vector<uint8_t>& data, long count = -1,
                     const char* lineEnd = "\r", bool endData = true, const std::string& extraHex = "") {
    // The extra digits join the body but are left out of the count below, so they lie past the
    // length that the data header declares.
    const std::string hex = Hex(data) + extraHex;
    std::string out = "%!PS-Adobe-3.0" + std::string(lineEnd) + "%%Creator: test" + lineEnd;
    out += header + lineEnd;
    // A negative count asks for the true number of digits, two a byte: the palette and the coded
    // indices are 781 bytes, so 1562. Zero or more is written as given, even when it does not fit
    // the data.
    out += "%%BeginData: " + std::to_string(count >= 0 ? count : long(Hex(data).size())) + " Hex Bytes" + lineEnd;
    for (size_t i = 0; i < hex.size(); i += 64) out += "%" + hex.substr(i, 64) + lineEnd;
    if (endData) out += std::string("%%EndData") + lineEnd;
    out += "%%EndComments";
    return out;
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The picture as palette-index names, rows from the top.
std::string Grid(const qvPicture& picture) {
    std::string out;
    for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const uint8_t* p = picture.PixelAddress(x, y);
            // A pixel's bytes are taken as blue, green, red. The palette entry 1, 2, 3 must
            // therefore arrive as 3, 2, 1, which makes 0x030201 and prints as g.
            const uint32_t bgr = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            out += bgr == 0x0000FFu ? 'R' : bgr == 0xFF0000u ? 'B' : bgr == 0x030201u ? 'g' : bgr == 0 ? '.' : '?';
        }
        out += '/';
    }
    return out;
}

TEST(IllustratorThumbnail, DecodesRunLengthAndPlainIndices) {
    struct Case {
        const char* name;
        std::string file;
        std::string grid;
    };
    // The indices that RleIndices expands to, without the RLE prefix, so both forms must give the
    // same grid.
    const std::vector<uint8_t> plain = {1, 1, 1, 0xFD, 7, 0, 0, 7};
    // The run of 200 in a 2 by 1 picture fills two pixels and the rest is dropped. The depth 24
    // case carries nine bytes and no palette, yet still counts as a success.
    const Case cases[] = {
        {"run-length coded", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), RleIndices())), "RRRg/B..B/"},
        {"plain indices", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), plain)), "RRRg/B..B/"},
        {"line feeds end lines too", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), plain), -1, "\r\n"),
         "RRRg/B..B/"},
        {"hex beyond the declared count is not read",
         FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), plain), -1, "\r", true, "FFFFFFFF"), "RRRg/B..B/"},
        {"a run longer than the picture stops at its end",
         FileWith("%AI7_Thumbnail: 2 1 8", Joined(Palette(), {'R', 'L', 'E', 0xFD, 200, 7})), "BB/"},
        {"other depths give a black picture of the size",
         FileWith("%AI7_Thumbnail: 3 1 24", {1, 2, 3, 4, 5, 6, 7, 8, 9}), ".../"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<qvPicture> picture;
        ASSERT_EQ(DecodeIllustratorThumbnail(c.file, picture), ThumbnailResult::Ok);
        // Fatal, because Grid dereferences the picture.
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(Grid(*picture), c.grid);
    }
}

TEST(IllustratorThumbnail, CorruptThumbnailsAreRefused) {
    struct Case {
        const char* name;
        std::string file;
        ThumbnailResult result;
    };
    const std::vector<uint8_t> good = Joined(Palette(), RleIndices());
    // The short inputs fail at different points: 100 bytes do not fill the 768 of the palette, FD
    // 3 lacks the value to repeat, and a run of three covers only three of the eight pixels.
    const Case cases[] = {
        {"no thumbnail", "%!PS-Adobe-3.0\r%%EndComments\r", ThumbnailResult::NoThumbnail},
        {"negative width", FileWith("%AI7_Thumbnail: -4 2 8", good), ThumbnailResult::Malformed},
        {"zero height", FileWith("%AI7_Thumbnail: 4 0 8", good), ThumbnailResult::Malformed},
        {"huge size", FileWith("%AI7_Thumbnail: 100000 100000 8", good), ThumbnailResult::Malformed},
        {"missing depth", FileWith("%AI7_Thumbnail: 4 2", good), ThumbnailResult::Malformed},
        {"count beyond the file", FileWith("%AI7_Thumbnail: 4 2 8", good, 99999999), ThumbnailResult::Malformed},
        {"palette cut short", FileWith("%AI7_Thumbnail: 4 2 8", std::vector<uint8_t>(100, 1)),
         ThumbnailResult::Malformed},
        {"run without its value", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), {'R', 'L', 'E', 1, 0xFD, 3})),
         ThumbnailResult::Malformed},
        {"escape at the very end", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), {'R', 'L', 'E', 1, 0xFD})),
         ThumbnailResult::Malformed},
        {"fewer runs than pixels", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), {'R', 'L', 'E', 0xFD, 3, 1})),
         ThumbnailResult::Malformed},
        {"fewer indices than pixels", FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), {1, 2, 3})),
         ThumbnailResult::Malformed},
        {"no end of data", FileWith("%AI7_Thumbnail: 4 2 8", good, -1, "\r", false), ThumbnailResult::Malformed},
        {"not hex", "%AI7_Thumbnail: 1 1 8\r%%BeginData: 4\r%ZZ11\r%%EndData\r", ThumbnailResult::Malformed},
        {"no data line", "%AI7_Thumbnail: 1 1 8\r%%EndData\r", ThumbnailResult::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<qvPicture> picture;
        EXPECT_EQ(DecodeIllustratorThumbnail(c.file, picture), c.result);
        // The pointer starts out null in each case, so a half-decoded picture handed out beside an
        // error fails here.
        EXPECT_EQ(picture != nullptr, c.result == ThumbnailResult::Ok);
    }
    // A count below zero in the file itself.
    std::unique_ptr<qvPicture> picture;
    // Spelled out by hand, since FileWith replaces a negative count with the true one and could
    // not write -2.
    EXPECT_EQ(DecodeIllustratorThumbnail("%AI7_Thumbnail: 1 1 8\r%%BeginData: -2\r%%EndData\r", picture),
              ThumbnailResult::Malformed);
}

TEST(IllustratorThumbnail, ReadsFromAFile) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("art.ai");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, FileWith("%AI7_Thumbnail: 4 2 8", Joined(Palette(), RleIndices()))));
    std::unique_ptr<qvPicture> picture = ReadIllustratorThumbnail(path.c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Grid(*picture), "RRRg/B..B/");
    // This call returns no result code; a file that does not exist shows only as a null picture.
    EXPECT_EQ(ReadIllustratorThumbnail(dir.File("missing.ai").c_str()), nullptr);
}

TEST(qvFileSpec, PathsNamesAndExtensions) {
    // 303 characters, of which the path object keeps the first 259.
    const std::string longPath = "/a/" + std::string(300, 'x');
    const qvFileSpec cut(longPath.c_str());
    EXPECT_EQ(std::string(cut.GetPath()).size(), 259u);
    qvFileSpec spec("/work/projects/scene.qvp");
    EXPECT_STREQ(spec.GetFileName(), "scene.qvp");
    const struct {
        int code;
        const char* extension;
    } kExtensions[] = {{1, ".bmp"}, {14, ".ai"}, {34, ".*"}, {2, "unchanged"}};
    for (const auto& e : kExtensions) {
        // Refilled for each code, so that code 2, which has no extension, can be seen to leave the
        // caller's buffer alone.
        char text[16] = "unchanged";
        spec.GetExtensionForType(e.code, text);
        EXPECT_STREQ(text, e.extension) << e.code;
    }
    // A cleared path gives empty strings, not null pointers, which EXPECT_STREQ would tell apart.
    spec.Clear();
    EXPECT_STREQ(spec.GetPath(), "");
    EXPECT_STREQ(spec.GetFileName(), "");
    EXPECT_FALSE(spec.Exists());
}

}  // namespace
