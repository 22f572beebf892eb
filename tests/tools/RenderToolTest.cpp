// tolbrane-render run as a user runs it: a process with options, frames read back from
// the files it writes.
#include "TextSource.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/StyleList.h"
#include "materials/MaterialX.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"

#include "platform/FontCatalog.h"
#include "platform/UIServices.h"

#include "support/FactoryInstall.h"
#include "support/TestSupport.h"
#include "support/TextEdits.h"
#include "support/TestFonts.h"
#include "text/FreeTypeReference.h"
#include "text/SfntBuilder.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

/// Standard error and output together.
using ToolRun = tolbtest::ShellRun;
using tolbtest::ShellQuoted;

/// Runs the tool with the arguments; `prefix` goes before it on the shell's line (variables,
/// a limit). The home folder is the test's own, so no settings file of the user's is read.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + " " + ShellQuoted(TOLB_RENDER_TOOL);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    return tolbtest::RunShell(command + " 2>&1");
}

/// A PNG frame as RGBA bytes, row 0 at the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::array<uint8_t, 4>> pixels;
    const std::array<uint8_t, 4>& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Picture ReadPng(const std::string& path) {
    Picture picture;
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    if (loaded == nullptr) return picture;
    FIBITMAP* rgba = FreeImage_ConvertTo32Bits(loaded);
    FreeImage_Unload(loaded);
    picture.width = int(FreeImage_GetWidth(rgba));
    picture.height = int(FreeImage_GetHeight(rgba));
    for (int y = 0; y < picture.height; ++y) {
        const BYTE* line = FreeImage_GetScanLine(rgba, picture.height - 1 - y);
        for (int x = 0; x < picture.width; ++x) {
            const BYTE* p = line + 4 * x;
            picture.pixels.push_back({p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE], p[FI_RGBA_ALPHA]});
        }
    }
    FreeImage_Unload(rgba);
    return picture;
}

/// Rows whose alpha is set somewhere, as runs of consecutive rows (lines of text).
int CountRowBands(const Picture& picture) {
    int bands = 0;
    bool inside = false;
    for (int y = 0; y < picture.height; ++y) {
        bool any = false;
        for (int x = 0; x < picture.width && !any; ++x) any = picture.At(x, y)[3] > 32;
        if (any && !inside) ++bands;
        inside = any;
    }
    return bands;
}

/// The pixels whose alpha is mostly set.
int CoveredPixels(const Picture& picture) {
    int covered = 0;
    for (const auto& p : picture.pixels) covered += p[3] > 128;
    return covered;
}

/// The nearly opaque pixels of a picture, and those of them that are clearly red.
struct RedCount {
    int covered = 0, red = 0;
};
RedCount CountRed(const Picture& picture) {
    RedCount count;
    for (const auto& p : picture.pixels) {
        if (p[3] < 200) continue;
        ++count.covered;
        count.red += p[0] > p[1] + 60 && p[0] > p[2] + 60;
    }
    return count;
}

/// The topmost covered row of each column (the picture's height where none is covered).
std::vector<int> ColumnTops(const Picture& picture) {
    std::vector<int> tops(size_t(picture.width), picture.height);
    for (int x = 0; x < picture.width; ++x)
        for (int y = 0; y < picture.height; ++y)
            if (picture.At(x, y)[3] > 128) {
                tops[size_t(x)] = y;
                break;
            }
    return tops;
}

/// The character codes of the project's text block, in order ("Char <n>" lines).
std::vector<int> ProjectChars(const std::string& projectText) {
    std::vector<int> codes;
    size_t at = 0;
    // The editor block repeats the characters; the first block is the text's own.
    const size_t end = projectText.find("end TextBlock");
    while ((at = projectText.find("\n", at)) != std::string::npos && at < end) {
        ++at;
        size_t first = projectText.find_first_not_of(" \t", at);
        if (first == std::string::npos || projectText.compare(first, 5, "Char ") != 0) continue;
        codes.push_back(std::atoi(projectText.c_str() + first + 5));
    }
    return codes;
}

/// A font file with a word of its names replaced by another of the same length, in ASCII
/// and in UTF-16, so that no installed font shares the name of the copy.
std::string RenamedFont(const char* file, const std::string& from, const std::string& to) {
    auto wide = [](const std::string& text) {
        std::string out;
        for (char c : text) out += std::string(1, '\0') + c;
        return out;
    };
    std::string font = tolbtest::ReadWholeFile(file);
    for (const auto& [a, b] : {std::pair{from, to}, std::pair{wide(from), wide(to)}}) {
        for (size_t at = font.find(a); at != std::string::npos; at = font.find(a, at + 1)) font.replace(at, b.size(), b);
    }
    return font;
}

/// DejaVu Sans renamed "Broken Sans", so that no installed font shares the name of a
/// damaged copy.
std::string RenamedDejaVuSans() { return RenamedFont(tolbtest::fonts::kDejaVuSans, "DejaVu", "Broken"); }

/// The big-endian value of n bytes at a place of the file.
uint32_t BigEndian(const std::string& bytes, size_t at, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | uint8_t(bytes[at + size_t(i)]);
    return value;
}

/// Where the directory of an sfnt file puts a table (0 when it has none).
size_t TableOffset(const std::string& bytes, const char* tag) {
    const uint32_t tables = BigEndian(bytes, 4, 2);
    for (uint32_t i = 0; i < tables; ++i)
        if (bytes.compare(12 + 16 * size_t(i), 4, tag) == 0) return BigEndian(bytes, 12 + 16 * size_t(i) + 8, 4);
    return 0;
}

/// Each character's glyph as the text model reads it from the font is FreeType's glyph of
/// that character (spaces aside).
void ExpectFreeTypeGlyphs(const FontCatalogEntry& font, std::u16string_view text) {
    tolbrane::CodeList list;
    std::vector<uint16_t> sorted(text.begin(), text.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (uint16_t code : sorted) list.Append(code);
    tolbrane::Font model(true, font.kind, font.name.c_str(), font.filePath.c_str(), &list);
    ASSERT_EQ(model.errorCode, 0);
    fttest::FreeTypeFace reference(font.filePath, font.faceIndex);
    ASSERT_TRUE(reference.Ok());
    for (uint16_t code : sorted) {
        if (code == ' ') continue;
        SCOPED_TRACE("code " + std::to_string(code));
        const tolbrane::GlyphRecord* record = nullptr;
        for (const tolbrane::GlyphRecord& r : model.glyphs)
            if (r.code == code) record = &r;
        ASSERT_NE(record, nullptr);
        ASSERT_NE(FT_Get_Char_Index(reference.Face(), UnicodeOfTextCode(code)), 0u);
        fttest::ExpectSameGlyph(*record, reference.Load(UnicodeOfTextCode(code)));
    }
}

std::vector<std::string> SmallJob(const tolbtest::TempDir& dir, const std::string& stem) {
    return {"--resolution", "64x36", "--output", dir.File("out"), "--name", stem};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    return names;
}

/// The wholly covered pixels of a float RGBA OpenEXR frame (none when it is not one).
std::vector<FIRGBAF> CoveredFloatPixels(const std::string& path) {
    std::vector<FIRGBAF> pixels;
    FIBITMAP* image = FreeImage_Load(FIF_EXR, path.c_str(), 0);
    if (image == nullptr) return pixels;
    if (FreeImage_GetImageType(image) == FIT_RGBAF)
        for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
            const auto* line = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(image, int(y)));
            for (unsigned x = 0; x < FreeImage_GetWidth(image); ++x)
                if (line[x].alpha >= 0.99f) pixels.push_back(line[x]);
        }
    FreeImage_Unload(image);
    return pixels;
}

/// Some highlight is brighter than white.
void ExpectAboveWhite(const std::vector<FIRGBAF>& pixels) {
    float brightest = 0.0f;
    for (const FIRGBAF& pixel : pixels) brightest = std::max({brightest, pixel.red, pixel.green, pixel.blue});
    EXPECT_GT(brightest, 1.05f);
}

/// The compression tag (259) of a little-endian TIFF file's first image, or -1.
int TiffCompression(const std::string& bytes) {
    auto u16 = [&](size_t at) { return at + 2 <= bytes.size() ? int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : -1; };
    auto u32 = [&](size_t at) {
        return at + 4 <= bytes.size() ? size_t(uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16) : size_t(-1);
    };
    if (bytes.compare(0, 2, "II") != 0) return -1;
    const size_t directory = u32(4);
    const int count = u16(directory);
    for (int i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        if (u16(entry) == 259) return u16(entry + 8);
    }
    return -1;
}

}  // namespace

TEST(RenderToolText, Utf8DecodingTable) {
    struct Case {
        const char* name;
        std::string utf8;
        bool ok;
        std::u16string codes;
        std::vector<uint32_t> left;
    };
    // Up to 255 the codes are code page 1252's; above, the characters themselves.
    const Case kCases[] = {
        {"accents", "\xC3\x87" "a d\xC3\xA9j\xC3\xA0", true, u"\u00C7a d\u00E9j\u00E0", {}},
        {"code page high range", "\xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D", true, u"\u0080 \u0093q\u0094", {}},
        {"line breaks", "a\nb\r\nc\rd", true, u"a\rb\rc\rd", {}},
        {"Greek and Polish", "\xCE\x9A\xCE\xB1 \xC5\x82\xC4\x85", true, u"\u039A\u03B1 \u0142\u0105", {}},
        {"beyond the 16-bit codes", "a\xE2\x98\x83" "b\xF0\x9F\x98\x80", true, u"a\u2603b", {0x1F600}},
        {"C1 control", "a\xC2\x85", true, u"a", {0x85}},
        {"lone continuation byte", "a\x80", false, u"", {}},
        {"overlong slash", "\xC0\xAF", false, u"", {}},
        {"surrogate", "\xED\xA0\x80", false, u"", {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, u"", {}},
        {"cut sequence", "ab\xE2\x82", false, u"", {}},
        {"control character", std::string("a\x01", 2), false, u"", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextCodes out;
        std::string error;
        EXPECT_EQ(DecodeUtf8Text(c.utf8, out, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(out.codes, c.codes);
        EXPECT_EQ(out.unrepresentable, c.left);
    }
}

// UTF-8 from a file: the letters are the code page's own (no mojibake), the line break
// makes two lines. A character the font lacks, or one the text cannot hold, stops the
// render with its name and no frame.
TEST(RenderTool, Utf8TextFileWithLineBreakAndMissingCharacter) {
    tolbtest::TempDir dir;
    const std::string textFile = dir.File("text.txt");
    std::ofstream(textFile) << "\xC3\x87" "a\nd\xC3\xA9j\xC3\xA0";
    const ToolRun run = RunTool(SmallJob(dir, "utf") + std::vector<std::string>{"--text-file", textFile, "--view", "0",
                                                                                "--save-project", dir.File("p.qvp")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string project = tolbtest::ReadWholeFile(dir.File("p.qvp"));
    EXPECT_EQ(ProjectChars(project), (std::vector<int>{0xC7, 'a', 13, 'd', 0xE9, 'j', 0xE0}));
    EXPECT_NE(project.find("UniCode 0"), std::string::npos);
    const Picture frame = ReadPng(dir.File("out/utf_0000.png"));
    ASSERT_EQ(frame.width, 64);
    EXPECT_EQ(CountRowBands(frame), 2);

    struct Case {
        const char* text;
        const char* named;
    };
    const Case kMissing[] = {{"d\xC3\xA9j\xC3\xA0 \xE4\xB8\xAD", "U+4E2D"}, {"a\xF0\x9F\x98\x80", "U+1F600"}};
    for (const Case& c : kMissing) {
        SCOPED_TRACE(c.named);
        const ToolRun missing = RunTool(SmallJob(dir, "missing") + std::vector<std::string>{"--text", c.text});
        EXPECT_NE(missing.exitCode, 0);
        EXPECT_NE(missing.output.find(c.named), std::string::npos) << missing.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out/missing_0000.png")));
    }

    const ToolRun invalid = RunTool(SmallJob(dir, "bad") + std::vector<std::string>{"--text", "a\xC0\xAF"});
    EXPECT_NE(invalid.exitCode, 0);
    EXPECT_NE(invalid.output.find("UTF-8"), std::string::npos) << invalid.output;
}

// Text in the scripts of fonts that have them, through the tool: every character becomes
// its code (the code page's up to 255, the character itself above), the block says so,
// the frame shows the line, and each letter's outline as the text model reads it from the
// font is FreeType's glyph of that character.
TEST(RenderTool, ScriptsRenderTheFontsGlyphs) {
    struct Case {
        const char* script;
        const char* font;
        const char* text;
    };
    const Case kCases[] = {
        {"Greek", "DejaVu Sans", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"},
        {"Cyrillic", "DejaVu Sans", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80"},
        {"Polish", "DejaVu Sans",
         "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"},
        {"Vietnamese", "DejaVu Sans", "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t \xC4\x91\xC6\xB0\xE1\xBB\xA3" "c"},
        {"Cyrillic, PostScript outlines", "C059", "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C \xE2\x82\xAC"},
        {"CJK, a face of a collection", "WenQuanYi Micro Hei", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97"},
        {"CJK, the other face of the collection", "WenQuanYi Micro Hei Mono", "\xE6\xBC\xA2\xE5\xAD\x97"},
        {"CJK, a Traditional Chinese face", "Noto Sans CJK TC", "\xE7\xB9\x81\xE9\xAB\x94"},
    };
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        std::string error;
        const FontCatalogEntry* font = FindInstalledFont(c.font, error);
        if (font == nullptr) {
            std::printf("[  SKIPPED ] %s: %s\n", c.script, error.c_str());
            continue;
        }
        TextCodes codes;
        ASSERT_TRUE(DecodeUtf8Text(c.text, codes, error)) << error;
        ASSERT_TRUE(codes.unrepresentable.empty());
        const ToolRun run = RunTool({"--text", c.text, "--font", c.font, "--resolution", "96x32", "--view", "0",
                                     "--output", dir.File("out"), "--name", "script",
                                     "--save-project", dir.File("script.qvp")});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string project = tolbtest::ReadWholeFile(dir.File("script.qvp"));
        EXPECT_EQ(ProjectChars(project), std::vector<int>(codes.codes.begin(), codes.codes.end()));
        EXPECT_NE(project.find("UniCode 1"), std::string::npos);
        const Picture frame = ReadPng(dir.File("out/script_0000.png"));
        ASSERT_EQ(frame.width, 96);
        EXPECT_EQ(CountRowBands(frame), 1);

        ExpectFreeTypeGlyphs(*font, codes.codes);
    }
}

// A Type 1 font names its glyphs: characters beyond the code page reach the letters by
// those names, each FreeType's glyph of the character, and a character the font has no
// glyph name for stops the render, named.
TEST(RenderTool, Type1FontGivesCharactersBeyondTheCodePageByName) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kNimbusSansT1);
    tolbtest::TempDir dir;
    // A renamed copy: the family's OpenType edition would be taken by its name.
    FontCatalogEntry font;
    font.kind = tolbrane::Font::kType1;
    font.filePath = dir.File("named.t1");
    ASSERT_TRUE(tolbtest::WriteWholeFile(font.filePath, RenamedFont(tolbtest::fonts::kNimbusSansT1, "Nimbus", "Namely")));
    // Polish, Greek and Cyrillic letters the font names "zdotaccent", "Kappa", "afii10024".
    const char* text = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xAE "
                       "\xD0\x96\xD0\xB8\xD0\xB7\xD0\xBD\xD1\x8C";
    const ToolRun run = RunTool({"--text", text, "--font", font.filePath, "--resolution", "96x32", "--view", "0",
                                 "--output", dir.File("out"), "--name", "named", "--save-project", dir.File("named.qvp")});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(CountRowBands(ReadPng(dir.File("out/named_0000.png"))), 1);
    TextCodes codes;
    std::string error;
    ASSERT_TRUE(DecodeUtf8Text(text, codes, error)) << error;
    EXPECT_EQ(ProjectChars(tolbtest::ReadWholeFile(dir.File("named.qvp"))),
              std::vector<int>(codes.codes.begin(), codes.codes.end()));
    ExpectFreeTypeGlyphs(font, codes.codes);

    // The font has no Vietnamese e with circumflex and dot below.
    const ToolRun missing = RunTool(SmallJob(dir, "missing") +
                                    std::vector<std::string>{"--text", "Vi\xE1\xBB\x87t", "--font", font.filePath});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("U+1EC7"), std::string::npos) << missing.output;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/missing_0000.png")));
}

// A glyph whose contours nest running the same way (a degree sign drawn so) is filled by
// the non-zero rule: it covers what the outer contour alone covers, in the frame made from
// the text and in the frame of the project saved from it.
TEST(RenderTool, SameWayNestedContoursStayFilledThroughTheProject) {
    tolbtest::TempDir dir;
    auto square = [](int x0, int y0, int x1, int y1) {
        // Clockwise: a TrueType outer contour.
        return sfnttest::Contour{{x0, y0, true}, {x0, y1, true}, {x1, y1, true}, {x1, y0, true}};
    };
    sfnttest::TestFont font;
    font.fullName = "Nested Same Way";
    font.glyphs = {sfnttest::SimpleGlyph({}),
                   sfnttest::SimpleGlyph({square(100, 100, 900, 900), square(300, 300, 700, 700)}),
                   sfnttest::SimpleGlyph({square(100, 100, 900, 900)})};
    font.metrics = {{1000, 0}, {1000, 100}, {1000, 100}};
    font.cmap = {{3, 1, sfnttest::CmapFormat4({{'E', 1}, {'F', 2}})}};
    const std::string fontFile = dir.File("nested.ttf");
    ASSERT_TRUE(tolbtest::WriteWholeFile(fontFile, sfnttest::BuildTrueTypeFont(font)));

    auto covered = [&](const std::vector<std::string>& source, const std::string& stem) {
        const ToolRun run = RunTool(source + std::vector<std::string>{"--view", "0", "--resolution", "64x64",
                                                                      "--output", dir.File("out"), "--name", stem});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const Picture frame = ReadPng(dir.File("out/" + stem + "_0000.png"));
        EXPECT_EQ(frame.width, 64);
        return CoveredPixels(frame);
    };
    const int solid = covered({"--text", "F", "--font", fontFile}, "solid");
    const int nested =
        covered({"--text", "E", "--font", fontFile, "--save-project", dir.File("nested.qvp")}, "nested");
    const int reloaded = covered({"--project", dir.File("nested.qvp")}, "reloaded");
    // Kept for a look: the nested square read back from the project.
    const std::filesystem::path shown = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shown);
    tolbtest::WriteWholeFile(shown / "render-tool-nested-same-way.png",
                             tolbtest::ReadWholeFile(dir.File("out/reloaded_0000.png")));
    ASSERT_GT(solid, 400);
    // The same square: at most its rim's pixels may round apart.
    EXPECT_NEAR(nested, solid, solid / 50);
    EXPECT_NEAR(reloaded, solid, solid / 50);
}

// Every family installed renders "Abc" by its name, or the tool says that the family has
// no such letters (a symbol font): no family is refused for its files (a family in
// OpenType and Type 1 files alike, the faces of a collection). The renders run four at a
// time. CI takes a sample, each render costing seconds there: every family kept in a
// collection or also in Type 1 files (the ones refused before), and every third other
// one; TOLB_FONT_SWEEP=all takes every family.
TEST(RenderTool, EveryInstalledFamilyRendersByName) {
    const char* sweep = std::getenv("TOLB_FONT_SWEEP");
    const bool all = sweep != nullptr && std::string(sweep) == "all";
    std::vector<std::string> families;
    std::vector<std::string> special;  // families in collections or in Type 1 files
    FILE* list = ::popen("fc-list : file family", "r");
    ASSERT_NE(list, nullptr);
    std::array<char, 1024> line{};
    while (std::fgets(line.data(), int(line.size()), list) != nullptr) {
        // "FILE: FAMILY[,OTHER NAMES]"
        const std::string text = line.data();
        const size_t colon = text.find(": ");
        if (colon == std::string::npos) continue;
        const std::string file = text.substr(0, colon);
        std::string family = text.substr(colon + 2);
        family = family.substr(0, family.find_first_of(",\n"));
        if (family.empty()) continue;
        if (std::find(families.begin(), families.end(), family) == families.end()) families.push_back(family);
        const std::string ending = file.substr(file.rfind('.') + 1);
        if (ending == "ttc" || ending == "t1" || ending == "pfb" || ending == "pfa") special.push_back(family);
    }
    ::pclose(list);
    std::sort(families.begin(), families.end());
    std::vector<std::string> sampled;
    for (size_t i = 0; i < families.size(); ++i)
        if (all || i % 3 == 0 || std::find(special.begin(), special.end(), families[i]) != special.end())
            sampled.push_back(families[i]);
    families = sampled;
    ASSERT_FALSE(families.empty());
    tolbtest::TempDir dir;
    constexpr size_t kAtOnce = 4;
    for (size_t first = 0; first < families.size(); first += kAtOnce) {
        std::vector<std::pair<std::string, FILE*>> running;
        for (size_t i = first; i < std::min(families.size(), first + kAtOnce); ++i) {
            const std::string stem = "family" + std::to_string(i);
            std::string command = ShellQuoted(TOLB_RENDER_TOOL);
            for (const std::string& arg : {std::string("--text"), std::string("Abc"), std::string("--font"), families[i],
                                           std::string("--resolution"), std::string("24x12"), std::string("--output"),
                                           dir.File("out"), std::string("--name"), stem})
                command += " " + ShellQuoted(arg);
            running.emplace_back(families[i], ::popen((command + " 2>&1").c_str(), "r"));
        }
        for (auto& [family, pipe] : running) {
            SCOPED_TRACE(family);
            ASSERT_NE(pipe, nullptr);
            std::string output;
            std::array<char, 4096> buffer{};
            while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
            const int status = ::pclose(pipe);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
            // Only a family without the letters may fail, and it must say so.
            EXPECT_NE(output.find("has no glyph for"), std::string::npos) << output;
        }
    }
}

// One face by its family (any case), "Family Style", full and PostScript names, and file.
TEST(RenderTool, FontNamesAndFileSelectTheSameFace) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    tolbtest::TempDir dir;
    const char* kRequests[] = {"dejavu sans", "DejaVu Sans Book", "DejaVuSans", tolbtest::fonts::kDejaVuSans};
    std::string first;
    for (const char* request : kRequests) {
        SCOPED_TRACE(request);
        const ToolRun run = RunTool({"--text", "A", "--font", request, "--resolution", "8x8", "--output",
                                     dir.File("out"), "--save-project", dir.File("font.qvp")});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string project = tolbtest::ReadWholeFile(dir.File("font.qvp"));
        const size_t name = project.find("begin TextAttr");
        ASSERT_NE(name, std::string::npos);
        const std::string attr = project.substr(name, project.find("end TextAttr", name) - name);
        if (first.empty()) first = attr;
        EXPECT_EQ(attr, first);
    }
    const ToolRun missing = RunTool({"--text", "A", "--font", "No Such Family", "--output", dir.File("out")});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("No Such Family"), std::string::npos) << missing.output;
}

// A long sentence stays on one line and whole inside the frame of the three-quarter view.
TEST(RenderTool, LongSentenceIsWholeInsideTheFrame) {
    tolbtest::TempDir dir;
    const ToolRun run = RunTool({"--text", "The quick brown fox jumps over the lazy dog today", "--resolution", "160x90",
                                 "--output", dir.File("out"), "--name", "long"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture frame = ReadPng(dir.File("out/long_0000.png"));
    ASSERT_EQ(frame.width, 160);
    int left = frame.width, right = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const bool border = x == 0 || y == 0 || x == frame.width - 1 || y == frame.height - 1;
            if (border) {
                EXPECT_EQ(frame.At(x, y)[3], 0) << x << "," << y;
            }
            if (frame.At(x, y)[3] > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // Framed, not lost in the middle: the line spans most of the width, about centred.
    EXPECT_GT(right - left, frame.width * 6 / 10);
    EXPECT_NEAR((left + right) * 0.5, frame.width * 0.5, frame.width * 0.08);
    EXPECT_EQ(CountRowBands(frame), 1);
}

// A farm splits a job into ranges: each frame's file is the same byte for byte as from
// one whole run, and a settings file in the user's home changes nothing. The pieces render
// the project the whole run saved, so the project also keeps its animation and camera.
TEST(RenderTool, SplitJobAndSettingsFileGiveTheSameBytes) {
    tolbtest::TempDir dir;
    const std::vector<std::string> common = {"--resolution", "48x27", "--orbit", "40", "--fps", "24"};
    const ToolRun whole =
        RunTool(common + std::vector<std::string>{"--text", "Hi", "--fly-in", "1-4", "--frames", "0-5", "--output",
                                                  dir.File("whole"), "--save-project", dir.File("hi.qvp")});
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    // A settings file with other render settings in a home of its own.
    const std::string home = dir.File("home");
    const std::string prefsFolder = home + "/.local/share/Tolbrane";
    std::filesystem::create_directories(prefsFolder);
    std::ofstream(prefsFolder + "/Tolbrane 3D Dravonel Zoruzod 6 Prefs")
        << " AntiAliasLevel \"0\"\n BackgroundColor 1 0 0\n HardShadingAngle \"5\"\n";
    const char* kPieces[] = {"0-1", "2-3", "4-5"};
    for (const char* piece : kPieces) {
        const ToolRun run = RunTool(common + std::vector<std::string>{"--project", dir.File("hi.qvp"), "--frames", piece,
                                                                      "--output", dir.File("split")},
                                    "env HOME=" + ShellQuoted(home) + " XDG_DATA_HOME=" + ShellQuoted(home + "/.local/share"));
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    for (int frame = 0; frame <= 5; ++frame) {
        SCOPED_TRACE(frame);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04d.png", frame);
        const std::string a = tolbtest::ReadWholeFile(dir.File("whole/") + name);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == tolbtest::ReadWholeFile(dir.File("split/") + name));
    }
    // The camera turns and the letters fly: the frames differ from each other.
    EXPECT_NE(tolbtest::ReadWholeFile(dir.File("whole/frame_0000.png")),
              tolbtest::ReadWholeFile(dir.File("whole/frame_0005.png")));
}

// Members of a project renamed by hand, every mention with them: with a backslash (the
// read renames them) and with code-page characters (kept). The letters keep their text,
// parent, materials and animation, so the frame is the unrenamed project's to the byte.
TEST(RenderTool, ProjectWithRenamedMembersRendersAlike) {
    tolbtest::TempDir dir;
    const std::string project = tolbtest::ReadWholeFile(TOLB_DEMO_PROJECT);
    ASSERT_FALSE(project.empty());
    const char* const kNames[] = {"Shiny Red", "TextBlock.1", "TextBlock.1 Block.1", "Object Track.1", "ProfileT.1"};
    auto renamed = [&](const std::string& suffix) {
        std::string text = project;
        for (const char* name : kNames) text = tolbtest::RenameQuoted(text, name, name + suffix);
        return text;
    };
    // Groups read first under backslash names whose ruled forms are the members' names: the
    // members keep their names, and the references read before them (the letters' faces,
    // the text block's editor block, the text object's parent) still find them.
    auto heldFirst = [&]() {
        std::string text = renamed("_x");
        const size_t first = text.find("  begin CameraX\n");
        for (const char* name : kNames)
            text.insert(first, "  begin Group\n   name \"" + std::string(name) + "\\x\"\n  end Group\n");
        return text;
    };
    struct Case {
        const char* name;
        std::string project;
    };
    const Case kCases[] = {
        {"as made", project},
        {"backslash", renamed("\\x")},
        {"code page", renamed(" \xE9t\xE9")},
        {"backslash names of groups read first", heldFirst()},
    };
    std::string first;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(&c == kCases || c.project != project) << "the renames apply";
        const std::string path = dir.File(std::string(c.name) + ".qvp");
        std::ofstream(path, std::ios::binary) << c.project;
        const ToolRun run = RunTool({"--project", path, "--resolution", "160x90", "--frames", "60", "--output",
                                     dir.File(c.name)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string frame = tolbtest::ReadWholeFile(dir.File(std::string(c.name) + "/frame_0060.png"));
        ASSERT_FALSE(frame.empty());
        if (first.empty())
            first = frame;
        else
            EXPECT_TRUE(frame == first) << "the renamed project renders otherwise";
    }
}

// Failures exit non-zero with a message and leave no file under a final name.
TEST(RenderTool, FailuresAreReportedAndLeaveNoPartialFile) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    tolbtest::TempDir dir;
    // A project cut in half.
    const std::string project = tolbtest::ReadWholeFile(TOLB_DEMO_PROJECT);
    ASSERT_FALSE(project.empty());
    std::ofstream(dir.File("cut.qvp"), std::ios::binary) << project.substr(0, project.size() / 2);
    // A font whose glyph data is damaged.
    std::string font = RenamedDejaVuSans();
    ASSERT_FALSE(font.empty());
    const size_t glyf = font.find("glyf");
    ASSERT_NE(glyf, std::string::npos);
    const uint32_t glyfOffset = (uint8_t(font[glyf + 8]) << 24) | (uint8_t(font[glyf + 9]) << 16) |
                                (uint8_t(font[glyf + 10]) << 8) | uint8_t(font[glyf + 11]);
    for (size_t i = glyfOffset; i < font.size() && i < glyfOffset + 600000; i += 7) font[i] = char(0xFF);
    std::ofstream(dir.File("damaged.ttf"), std::ios::binary) << font;

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* prefix;
        const char* message;
    };
    const std::string out = dir.File("out");
    const Case kCases[] = {
        {"cut project", {"--project", dir.File("cut.qvp")}, "", "cut short"},
        {"not a number", {"--orbit", "nan"}, "", "bad value"},
        {"infinite size", {"--size", "inf"}, "", "bad value"},
        {"impossible frame size", {"--resolution", "100000x10"}, "", "impossible frame size"},
        {"float frames as PNG", {"--depth", "32", "--format", "png"}, "", "EXR or TIFF"},
        {"damaged font", {"--text", "Tg", "--font", dir.File("damaged.ttf")}, "", "cannot"},
        {"full device", {"--text", "T", "--save-project", "/dev/full"}, "", "No space left"},
        {"file size limit", {"--project", TOLB_DEMO_PROJECT, "--resolution", "160x90"}, "ulimit -f 1;", "File too large"},
        {"unknown parameter", {"--param", "No Such Knob=1"}, "", "No Such Knob"},
        {"refused parameter value", {"--param", "Light 1 Intensity=-5"}, "", "does not take"},
        {"frame past the animation", {"--project", TOLB_DEMO_PROJECT, "--frames", "500"}, "", "past the end"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(std::vector<std::string>{"--resolution", "8x8", "--output", out} + c.args, c.prefix);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_LT(run.exitCode, 100) << run.output;  // reported, not a crash or an abort
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(FilesIn(out).empty()) << FilesIn(out).front();
    }
}

// A font with one damaged glyph: that letter is left out with a diagnostic, the others are
// rendered and the job succeeds.
TEST(RenderTool, DamagedGlyphLeavesOnlyItsLetterOut) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    tolbtest::TempDir dir;
    std::string font = RenamedDejaVuSans();
    ASSERT_FALSE(font.empty());
    // Glyph 74 is the 'g': its contour count set so high that its data cannot hold it.
    constexpr uint32_t kGlyphOfG = 74;
    const size_t head = TableOffset(font, "head");
    const size_t loca = TableOffset(font, "loca");
    const size_t glyf = TableOffset(font, "glyf");
    ASSERT_TRUE(head != 0 && loca != 0 && glyf != 0);
    const bool longOffsets = BigEndian(font, head + 50, 2) != 0;
    const size_t g = glyf + (longOffsets ? BigEndian(font, loca + 4 * kGlyphOfG, 4)
                                         : 2 * size_t(BigEndian(font, loca + 2 * kGlyphOfG, 2)));
    font[g] = char(0x7F);
    font[g + 1] = char(0xFF);
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("partly.ttf"), font));

    const ToolRun run = RunTool(SmallJob(dir, "partly") +
                                std::vector<std::string>{"--text", "TgT", "--font", dir.File("partly.ttf"), "--view", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("damaged outlines"), std::string::npos) << run.output;
    // Two letters T apart, with the empty place of the 'g' between them.
    const Picture frame = ReadPng(dir.File("out/partly_0000.png"));
    ASSERT_EQ(frame.width, 64);
    int columnBands = 0;
    bool inside = false;
    for (int x = 0; x < frame.width; ++x) {
        bool any = false;
        for (int y = 0; y < frame.height && !any; ++y) any = frame.At(x, y)[3] > 32;
        if (any && !inside) ++columnBands;
        inside = any;
    }
    EXPECT_EQ(columnBands, 2);
}

// The CFF and the Type 1 edition of one typeface draw the same letters: their renders
// differ by no more than the rounding of the two outlines to whole font units.
TEST(RenderTool, CffAndType1EditionsOfOneFaceRenderAlike) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kNimbusSansOtf);
    TOLB_REQUIRE_FONT(tolbtest::fonts::kNimbusSansT1);
    tolbtest::TempDir dir;
    // Renamed copies: the tool refuses a file named like an installed font.
    const struct {
        const char* stem;
        const char* file;
        const char* name;
        const char* copy;
    } kEditions[] = {{"cff", tolbtest::fonts::kNimbusSansOtf, "Cfface", "cff.otf"},
                     {"type1", tolbtest::fonts::kNimbusSansT1, "Tyface", "type1.t1"}};
    Picture frames[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File(kEditions[i].copy),
                                             RenamedFont(kEditions[i].file, "Nimbus", kEditions[i].name)));
        const ToolRun run = RunTool({"--text", "Rg&8", "--font", dir.File(kEditions[i].copy), "--view", "0",
                                     "--resolution", "160x90", "--output", dir.File("out"), "--name", kEditions[i].stem});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        frames[i] = ReadPng(dir.File(std::string("out/") + kEditions[i].stem + "_0000.png"));
        ASSERT_EQ(frames[i].width, 160);
    }
    // Kept for a look: the letters of the CFF edition.
    const std::filesystem::path shown = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shown);
    tolbtest::WriteWholeFile(shown / "render-tool-cff-edition.png", tolbtest::ReadWholeFile(dir.File("out/cff_0000.png")));
    int covered = 0, differing = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 160; ++x) {
            const int a = frames[0].At(x, y)[3], b = frames[1].At(x, y)[3];
            covered += a > 128;
            differing += std::abs(a - b) > 64;
        }
    EXPECT_GT(covered, 500);
    EXPECT_LT(differing, covered / 50) << covered;
}

// A float render read back as 32-bit float (OpenEXR, and TIFF when asked): its shades are
// finer than 8 bits could hold, and a very bright light leaves highlights above white.
TEST(RenderTool, FloatRenderWrittenAsOpenExrReadsBackAsFloat) {
    tolbtest::TempDir dir;
    const ToolRun run = RunTool(SmallJob(dir, "hdr") + std::vector<std::string>{"--text", "O", "--depth", "32",
                                                                                "--param", "Light 1 Intensity=300"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<FIRGBAF> covered = CoveredFloatPixels(dir.File("out/hdr_0000.exr"));
    int fine = 0;
    for (const FIRGBAF& pixel : covered) {
        const float step = pixel.red * 255.0f;
        if (std::abs(step - std::round(step)) > 0.01f) ++fine;
    }
    EXPECT_GT(covered.size(), 20u);
    EXPECT_GT(fine, int(covered.size()) / 2);
    ExpectAboveWhite(covered);

    const ToolRun tiff = RunTool(SmallJob(dir, "tif") + std::vector<std::string>{"--text", "O", "--depth", "32",
                                                                                 "--format", "tiff"});
    ASSERT_EQ(tiff.exitCode, 0) << tiff.output;
    // The current Deflate codec (compression tag 8), not the legacy one libtiff warns of.
    EXPECT_EQ(tiff.output.find("Deflate"), std::string::npos) << tiff.output;
    const std::string tiffBytes = tolbtest::ReadWholeFile(dir.File("out/tif_0000.tif"));
    ASSERT_GT(tiffBytes.size(), 8u);
    EXPECT_EQ(TiffCompression(tiffBytes), 8);
    FIBITMAP* floatTiff = FreeImage_Load(FIF_TIFF, dir.File("out/tif_0000.tif").c_str(), 0);
    ASSERT_NE(floatTiff, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(floatTiff), FIT_RGBAF);
    FreeImage_Unload(floatTiff);
}

// A movie at 29.97 frames per second, read by an outside tool.
TEST(RenderTool, AviMovieOpensWithItsFrameCountAndRate) {
    tolbtest::TempDir dir;
    const std::string movie = dir.File("take.avi");
    const ToolRun run = RunTool({"--text", "Go", "--resolution", "32x18", "--frames", "0-2", "--fps", "29.97",
                                 "--movie", movie});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string command = std::string(TOLB_FFPROBE) +
                                " -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=nb_read_frames,r_frame_rate,width,height -of default=noprint_wrappers=1 " +
                                ShellQuoted(movie);
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string probe;
    std::array<char, 512> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) probe.append(buffer.data(), n);
    EXPECT_EQ(::pclose(pipe), 0) << probe;
    EXPECT_NE(probe.find("width=32"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=18"), std::string::npos) << probe;
    EXPECT_NE(probe.find("r_frame_rate=30000/1001"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;

    // The writer makes AVI only: a movie named for another container is refused, and
    // nothing is written under that name.
    for (const char* name : {"take.mp4", "take.MOV", "take"}) {
        SCOPED_TRACE(name);
        const ToolRun other = RunTool({"--text", "Go", "--resolution", "32x18", "--movie", dir.File(name)});
        EXPECT_NE(other.exitCode, 0);
        EXPECT_NE(other.output.find("AVI"), std::string::npos) << other.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
    }
}

// An animation preset saved by the track manager into the user's preset folders is found by
// its name: the letters rise over the preset's frames. An unknown name lists the presets.
TEST(RenderTool, AnimationPresetByName) {
    tolbtest::TempDir dir;
    const std::string documents = dir.File("Documents");
    std::filesystem::create_directories(documents);
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    {
        std::unique_ptr<SceneX> scene(NewDefaultScene("preset", false));
        DefaultHeadlessUIServices().Reset();
        DravObjectManager objects;
        DravTrackManager tracks;
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        ASSERT_NE(objects.MakeTextObjects("Hi", "DejaVu Sans", 72.0), nullptr);
        ASSERT_EQ(tracks.InsertPose(0, 40, 49, -1, false), 0);
        tracks.GoToFrame(40, true, false, true);
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
            Object* letter = scene->GetObject(i);
            if (!TextBlock::IsTextCharObject(letter)) continue;
            NodeTransform& t = letter->GetLocalTransform();
            t.SetTranslate(t.GetTranslate() + Point3{0.0, 20.0, 0.0});
        }
        ASSERT_EQ(tracks.StoreTransformsAtCurrentPose(false, true, true, nullptr, nullptr, false), 0);
        ASSERT_EQ(tracks.InsertTransition(0, 30, 39, nullptr), 0);
        tracks.GetTrack(0)->SetSelected(true);
        DravPrefs prefs;
        char path[DravPrefs::kRecentPathSize];
        prefs.GetAnimatorPresetPath("Test Moves", nullptr, path);
        std::filesystem::create_directories(path);
        prefs.GetAnimatorPresetPath("Test Moves", "Rise", path);
        DefaultHeadlessUIServices().QueueAlertAnswer(1);  // the entire track
        ASSERT_EQ(tracks.SaveAnimationPreset(path), 0);
    }
    const std::string env = "env XDG_DOCUMENTS_DIR=" + ShellQuoted(documents);
    const ToolRun run = RunTool(SmallJob(dir, "rise") + std::vector<std::string>{"--text", "Hi", "--frames", "0-45",
                                                                                  "--step", "45", "--animation-preset",
                                                                                  "Rise"},
                                env);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The highest row the letters cover, at rest and risen.
    auto top = [](const Picture& picture) {
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                if (picture.At(x, y)[3] > 32) return y;
        return picture.height;
    };
    const Picture rest = ReadPng(dir.File("out/rise_0000.png"));
    const Picture risen = ReadPng(dir.File("out/rise_0045.png"));
    ASSERT_GT(rest.width, 0);
    ASSERT_GT(risen.width, 0);
    EXPECT_LT(top(risen), top(rest));

    const ToolRun unknown = RunTool(SmallJob(dir, "none") + std::vector<std::string>{"--animation-preset", "Fall"}, env);
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_NE(unknown.output.find("Fall"), std::string::npos) << unknown.output;
    EXPECT_NE(unknown.output.find("Test Moves/Rise"), std::string::npos) << unknown.output;
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

// A material saved into the user's swatch library is given to the text by its name: the
// letters take its colour, and in a float render its highlights stay above white. An
// unknown name lists the swatches there are.
TEST(RenderTool, StyleByNameFromTheSwatchLibrary) {
    tolbtest::TempDir dir;
    const std::string documents = dir.File("Documents");
    std::filesystem::create_directories(documents);
    ::setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    {
        TolbraneApp* saved = GetApp();
        TolbraneApp app;
        SetCurrentApp(&app);
        app.Initialise(false);
        app.GetSceneManager()->EnsureSceneBasics();
        auto* shiny = new MaterialX(*app.GetSceneManager()->GetScene(), "Shiny Red");  // the scene owns it
        shiny->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
        shiny->SetSpecular(0.3, 1.0);
        DravMaterialStyle* record = app.GetMaterialManager()->AddStyleForMaterial(*shiny);
        ASSERT_NE(record, nullptr);
        app.GetMaterialManager()->Styles().AddAt(record, -2, -2);  // into the bin's first free cell
        app.GetSceneManager()->WriteMaterialSwatchIndex(record, false);
        SetCurrentApp(saved);
    }
    const std::string env = "env XDG_DOCUMENTS_DIR=" + ShellQuoted(documents);
    const ToolRun run = RunTool(SmallJob(dir, "red") + std::vector<std::string>{"--text", "O", "--depth", "32",
                                                                                 "--style", "Shiny Red"},
                                env);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<FIRGBAF> covered = CoveredFloatPixels(dir.File("out/red_0000.exr"));
    int red = 0;
    for (const FIRGBAF& pixel : covered) red += pixel.red > pixel.green + 0.3f;
    EXPECT_GT(covered.size(), 20u);
    EXPECT_GT(red, int(covered.size()) / 2);
    ExpectAboveWhite(covered);

    const ToolRun unknown = RunTool(SmallJob(dir, "none") + std::vector<std::string>{"--style", "Matte Blue"}, env);
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_NE(unknown.output.find("Matte Blue"), std::string::npos) << unknown.output;
    EXPECT_NE(unknown.output.find("Shiny Red"), std::string::npos) << unknown.output;
    ::unsetenv("XDG_DOCUMENTS_DIR");
}

// The key light's shadow through the effect: with --shadows the letters' shadow falls on
// the wall behind them, where the light gives what its shadow darkness (0.8) leaves, a
// fifth of what it gives the lit wall.
TEST(RenderTool, KeyLightShadowFallsOnTheWall) {
    tolbtest::TempDir dir;
    const std::vector<std::string> job = {"--text", "Tb", "--shadows", "1", "--view", "0", "--resolution", "160x90",
                                          "--output", dir.File("out")};
    ASSERT_EQ(RunTool(job + std::vector<std::string>{"--name", "lit"}).exitCode, 0);
    ASSERT_EQ(RunTool(job + std::vector<std::string>{"--name", "dark", "--param", "Light 1 Intensity=0"}).exitCode, 0);
    const Picture lit = ReadPng(dir.File("out/lit_0000.png"));
    const Picture dark = ReadPng(dir.File("out/dark_0000.png"));
    ASSERT_EQ(lit.width, 160);
    ASSERT_EQ(dark.width, 160);
    // What the key light adds to each pixel's green; the most common value is the lit wall's.
    std::vector<int> added;
    std::array<int, 256> counts{};
    for (int y = 0; y < lit.height; ++y)
        for (int x = 0; x < lit.width; ++x) {
            added.push_back(int(lit.At(x, y)[1]) - int(dark.At(x, y)[1]));
            if (added.back() >= 0) ++counts[size_t(added.back())];
        }
    const int wall = int(std::max_element(counts.begin() + 1, counts.end()) - counts.begin());
    ASSERT_GT(wall, 40) << "the key light lights the wall";
    const auto shadowed = std::count_if(added.begin(), added.end(), [&](int d) { return std::abs(d - wall / 5) <= 3; });
    EXPECT_GT(shadowed, 300) << "of " << added.size() << ", the lit wall gains " << wall;
}

// A first render of a text without a style, on a new user's home and on one whose swatch
// folders an older build made empty: the four swatch libraries hold the factory swatches
// afterwards, a style of them renders by name, and the first frame is the frame every
// later run gives (its scene is made from the full libraries too).
TEST(RenderTool, AFirstRenderWithoutAStyleFillsTheLibraries) {
    struct Case {
        const char* name;
        bool emptyFoldersBefore;
    };
    const Case kCases[] = {{"new home", false}, {"swatch folders made empty", true}};
    const char* const kKinds[] = {"Material Swatches", "Object Style Swatches", "Light Swatches",
                                  "Lighting Style Swatches"};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tolbtest::TempDir dir;
        std::string env;
        std::vector<std::string> module;
        {
            tolbtest::FactoryInstall install;
            std::filesystem::copy(install.Folder(), dir.File("install"),
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
            env = "env -u XDG_DOCUMENTS_DIR HOME=" + ShellQuoted(dir.File("home")) +
                  " XDG_DATA_HOME=" + ShellQuoted(dir.File("home/.local/share"));
            module = {"--module", dir.File("install/Tolbrane3D.so")};
        }
        const std::filesystem::path swatches =
            dir.File("home/Documents/Tolbrane/3D Dravonel Zoruzod AE 6/Tolbrane Swatches");
        std::filesystem::create_directories(dir.File("home"));
        if (c.emptyFoldersBefore)
            for (const char* kind : kKinds) std::filesystem::create_directories(swatches / kind);
        const std::vector<std::string> job = SmallJob(dir, "first") + module + std::vector<std::string>{"--text", "Hi"};
        const ToolRun first = RunTool(job, env);
        ASSERT_EQ(first.exitCode, 0) << first.output;
        for (const char* kind : kKinds) {
            SCOPED_TRACE(kind);
            EXPECT_GE(FilesIn((swatches / kind).string()).size(), 8u);
        }
        const ToolRun again = RunTool(SmallJob(dir, "again") + module + std::vector<std::string>{"--text", "Hi"}, env);
        ASSERT_EQ(again.exitCode, 0) << again.output;
        EXPECT_EQ(tolbtest::ReadWholeFile(dir.File("out/first_0000.png")),
                  tolbtest::ReadWholeFile(dir.File("out/again_0000.png")));
        const ToolRun red = RunTool(SmallJob(dir, "red") + module +
                                        std::vector<std::string>{"--text", "O", "--style", "Shiny Red"},
                                    env);
        ASSERT_EQ(red.exitCode, 0) << red.output;
        const RedCount frame = CountRed(ReadPng(dir.File("out/red_0000.png")));
        EXPECT_GT(frame.covered, 20);
        EXPECT_GT(frame.red, frame.covered / 2);
    }
}

// The README's example on a new user's home: the effect's first set-up installs the factory
// libraries, the text takes the "Shiny Red" material and the "Rise" preset is applied; a
// name the libraries lack lists what they hold.
TEST(RenderTool, ReadmeExampleOnAFreshHome) {
    tolbtest::TempDir dir;
    std::string env;
    std::vector<std::string> module;
    {
        tolbtest::FactoryInstall install;
        std::filesystem::copy(install.Folder(), dir.File("install"), std::filesystem::copy_options::recursive |
                                                                        std::filesystem::copy_options::copy_symlinks);
        std::filesystem::create_directories(dir.File("home"));
        env = "env -u XDG_DOCUMENTS_DIR HOME=" + ShellQuoted(dir.File("home")) +
              " XDG_DATA_HOME=" + ShellQuoted(dir.File("home/.local/share"));
        module = {"--module", dir.File("install/Tolbrane3D.so")};
    }
    const std::vector<std::string> job = {"--text", "Hello", "--resolution", "320x180", "--output", dir.File("out")};
    const ToolRun run = RunTool(job + module + std::vector<std::string>{"--name", "hello", "--style", "Shiny Red",
                                                                         "--animation-preset", "Rise", "--frames",
                                                                         "0-59", "--step", "8"},
                                env);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::vector<Picture> frames;
    for (int frame = 0; frame <= 56; frame += 8) {
        char name[32];
        std::snprintf(name, sizeof name, "out/hello_%04d.png", frame);
        frames.push_back(ReadPng(dir.File(name)));
        ASSERT_GT(frames.back().width, 0) << name;
    }
    const Picture& last = frames.back();
    const RedCount red = CountRed(last);
    EXPECT_GT(red.covered, 100);
    EXPECT_GT(red.red, red.covered / 2);
    // The letters rise into the picture from below to where they come to rest: on the way
    // each column's top is never above where it ends, and in some frame well below it.
    const std::vector<int> rest = ColumnTops(last);
    double deepest = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const std::vector<int> tops = ColumnTops(frames[i]);
        int above = 0;
        double below = 0;
        int columns = 0;
        for (size_t x = 0; x < rest.size(); ++x) {
            if (rest[x] >= last.height) continue;
            ++columns;
            above += tops[x] < rest[x] - 3;
            below += tops[x] - rest[x];
        }
        EXPECT_LE(above, columns / 50) << "frame " << i * 8 << ": columns above their rest";
        if (columns > 0) deepest = std::max(deepest, below / columns);
    }
    EXPECT_GT(deepest, last.height / 10.0) << "the letters do not rise";
    // Every letter arrives: the last frame covers what the same text without the
    // animation covers.
    const ToolRun still = RunTool(job + module + std::vector<std::string>{"--style", "Shiny Red", "--name", "still"}, env);
    ASSERT_EQ(still.exitCode, 0) << still.output;
    const int stillCovered = CoveredPixels(ReadPng(dir.File("out/still_0000.png")));
    EXPECT_NEAR(CoveredPixels(last), stillCovered, stillCovered / 20);

    const ToolRun style = RunTool(job + module + std::vector<std::string>{"--style", "Shiny Purple"}, env);
    EXPECT_NE(style.exitCode, 0);
    EXPECT_NE(style.output.find("Shiny Red (Material Swatches)"), std::string::npos) << style.output;
    EXPECT_NE(style.output.find("Gold Rim (Object Style Swatches)"), std::string::npos) << style.output;
    const ToolRun preset = RunTool(job + module + std::vector<std::string>{"--animation-preset", "Sink"}, env);
    EXPECT_NE(preset.exitCode, 0);
    EXPECT_NE(preset.output.find("Entrances/Rise"), std::string::npos) << preset.output;
    const ToolRun lighting = RunTool(job + module + std::vector<std::string>{"--lighting-style", "Gloom"}, env);
    EXPECT_NE(lighting.exitCode, 0);
    EXPECT_NE(lighting.output.find("Three Point (Lighting Style Swatches)"), std::string::npos) << lighting.output;
}
