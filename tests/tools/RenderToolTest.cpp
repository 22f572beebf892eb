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

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

/// Every pixel of a float RGBA frame, bottom row first (none when it is not one).
std::vector<FIRGBAF> FloatPixels(const std::string& path, FREE_IMAGE_FORMAT format) {
    std::vector<FIRGBAF> pixels;
    FIBITMAP* image = FreeImage_Load(format, path.c_str(), 0);
    if (image == nullptr) return pixels;
    if (FreeImage_GetImageType(image) == FIT_RGBAF)
        for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
            const auto* line = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(image, int(y)));
            pixels.insert(pixels.end(), line, line + FreeImage_GetWidth(image));
        }
    FreeImage_Unload(image);
    return pixels;
}

/// The wholly covered pixels of a float RGBA OpenEXR frame (none when it is not one).
std::vector<FIRGBAF> CoveredFloatPixels(const std::string& path) {
    std::vector<FIRGBAF> pixels = FloatPixels(path, FIF_EXR);
    pixels.erase(std::remove_if(pixels.begin(), pixels.end(), [](const FIRGBAF& p) { return p.alpha < 0.99f; }),
                 pixels.end());
    return pixels;
}

/// Some highlight is brighter than white.
void ExpectAboveWhite(const std::vector<FIRGBAF>& pixels) {
    float brightest = 0.0f;
    for (const FIRGBAF& pixel : pixels) brightest = std::max({brightest, pixel.red, pixel.green, pixel.blue});
    EXPECT_GT(brightest, 1.05f);
}

/// The value of a one-value tag of a little-endian TIFF file's first image (259: its
/// compression, 338: what its extra samples are), or -1.
int TiffTag(const std::string& bytes, int tag) {
    auto u16 = [&](size_t at) { return at + 2 <= bytes.size() ? int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8) : -1; };
    auto u32 = [&](size_t at) {
        return at + 4 <= bytes.size() ? size_t(uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16) : size_t(-1);
    };
    if (bytes.compare(0, 2, "II") != 0) return -1;
    const size_t directory = u32(4);
    const int count = u16(directory);
    for (int i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + 12 * size_t(i);
        if (u16(entry) == tag) return u16(entry + 8);
    }
    return -1;
}

/// A new user of an install of the effect, in folders of the test's: the tool runs with
/// `env` before it on the shell's line and `module` among its options.
struct NewUser {
    explicit NewUser(const tolbtest::TempDir& dir) {
        tolbtest::FactoryInstall install;
        std::filesystem::copy(install.Folder(), dir.File("install"), std::filesystem::copy_options::recursive |
                                                                        std::filesystem::copy_options::copy_symlinks);
        std::filesystem::create_directories(dir.File("home"));
        env = "env -u XDG_DOCUMENTS_DIR HOME=" + ShellQuoted(dir.File("home")) +
              " XDG_DATA_HOME=" + ShellQuoted(dir.File("home/.local/share"));
        module = {"--module", dir.File("install/Tolbrane3D.so")};
    }
    std::string env;
    std::vector<std::string> module;
};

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
        // A tab reaches the next stop of every eight characters; the line and paragraph
        // separators break the line; a soft hyphen is not drawn.
        {"tab to the next stop", "ab\tc\td\n\te", true, u"ab      c       d\r        e", {}},
        {"tab on a stop", "abcdefgh\ti", true, u"abcdefgh        i", {}},
        {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", true, u"a\rb\rc", {}},
        {"soft hyphen", "Kilo\xC2\xADgramm", true, u"Kilogramm", {}},
        // Marks typed after their letter are set as the precomposed letter where one exists.
        {"two marks above composed", "A\xCC\x82\xCC\x81", true, u"\u1EA4", {}},
        {"mark below, then above, composed", "a\xCC\xA3\xCC\x82", true, u"\u1EAD", {}},
        {"mark without a precomposed letter", "q\xCC\x82", true, u"q\u0302", {}},
        // A letter whose marks do not all compose keeps them all, to be stacked over it.
        {"two marks, not composing whole", "a\xCC\x83\xCC\x81" "b", true, u"a\u0303\u0301b", {}},
        {"composed letter takes one tab column", "A\xCC\x82\xCC\x81\tb", true, u"\u1EA4       b", {}},
        {"mark after a line break", "e\n\xCC\x81", true, u"e\r\u0301", {}},
        {"mark after a left-out character", "\xF0\x9F\x98\x80\xCC\x81", true, u"\u0301", {0x1F600}},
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

// A text file's tab, line and paragraph separators and soft hyphen are laid out as a
// reader shows them: the tab as blank room (no box over the next letter), the separators
// as a second line, the soft hyphen as nothing.
TEST(RenderTool, TabsSeparatorsAndSoftHyphensAreLaidOutAsTheyShow) {
    tolbtest::TempDir dir;
    auto render = [&](const std::string& stem, const std::string& text) {
        const std::string file = dir.File(stem + ".txt");
        EXPECT_TRUE(tolbtest::WriteWholeFile(file, text));
        const ToolRun run = RunTool({"--text-file", file, "--view", "0", "--resolution", "320x90", "--output",
                                     dir.File("out"), "--name", stem});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return ReadPng(dir.File("out/" + stem + "_0000.png"));
    };
    // The covered columns' runs from left to right, as (first, last).
    auto columnRuns = [](const Picture& picture) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < picture.width; ++x) {
            bool any = false;
            for (int y = 0; y < picture.height && !any; ++y) any = picture.At(x, y)[3] > 128;
            if (!any) continue;
            if (runs.empty() || runs.back().second != x - 1) runs.emplace_back(x, x);
            runs.back().second = x;
        }
        return runs;
    };
    const Picture tabbed = render("tab", "I\tI");
    const Picture spaced = render("spaces", "I       I");
    ASSERT_GT(tabbed.width, 0);
    EXPECT_TRUE(tabbed.pixels == spaced.pixels) << "a tab is not the room of the spaces to its stop";
    const auto runs = columnRuns(tabbed);
    EXPECT_EQ(runs.size(), 2u) << "something is drawn between the letters";
    for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        SCOPED_TRACE(separator);
        EXPECT_EQ(CountRowBands(render("separated", std::string("Ab") + separator + "Cd")), 2);
    }
    const Picture hyphenated = render("soft", "Ab\xC2\xAD" "cd");
    const Picture plain = render("plain", "Abcd");
    ASSERT_GT(plain.width, 0);
    EXPECT_TRUE(hyphenated.pixels == plain.pixels) << "the soft hyphen is drawn";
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
        {"Armenian", "DejaVu Sans", "\xD4\xB2\xD5\xA1\xD6\x80\xD5\xA5\xD6\x82"},
        {"Georgian", "DejaVu Sans", "\xE1\x83\xA5\xE1\x83\x90\xE1\x83\xA0\xE1\x83\x97\xE1\x83\xA3\xE1\x83\x9A\xE1\x83\x98"},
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

// The text model sets one glyph per character from left to right: a text holding a letter
// of a script written right to left, with joined letters or shaped syllables, is refused
// before anything is rendered, naming the first such character and its script, whatever
// the font holds; so is a character above U+FFFF, which the model cannot hold, with that
// reason rather than a missing glyph. Punctuation many scripts share does not count.
TEST(RenderTool, TextsTheModelCannotLayOutAreRefusedNamingTheScript) {
    struct Case {
        const char* name;
        const char* font;
        const char* text;
        const char* message;  ///< nullptr: the text renders
    };
    const Case kCases[] = {
        {"Hebrew", "DejaVu Sans", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", "U+05E9 (\xD7\xA9) of the Hebrew script"},
        {"Arabic", "DejaVu Sans", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "U+0633 (\xD8\xB3) of the Arabic script"},
        {"Syriac", "DejaVu Sans", "\xDC\xAB\xDC\xA0\xDC\xA1", "of the Syriac script"},
        {"Thaana", "DejaVu Sans", "\xDE\x8B\xDE\xA8", "of the Thaana script"},
        {"N'Ko", "DejaVu Sans", "\xDF\x92\xDF\x9E", "U+07D2 (\xDF\x92) of the N'Ko script"},
        {"Devanagari with a vowel sign", "DejaVu Sans", "\xE0\xA4\xB8\xE0\xA5\x87", "U+0938"},
        {"Bengali", "DejaVu Sans", "\xE0\xA6\x95", "of the Bengali script"},
        {"Tamil", "DejaVu Sans", "\xE0\xAE\xA4", "of the Tamil script"},
        {"Thai", "DejaVu Sans", "\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", "of the Thai script"},
        {"Lao", "DejaVu Sans", "\xE0\xBA\xA5\xE0\xBA\xB2\xE0\xBA\xA7", "of the Lao script"},
        {"Khmer", "DejaVu Sans", "\xE1\x9E\x81", "of the Khmer script"},
        {"Myanmar", "DejaVu Sans", "\xE1\x80\x99", "of the Myanmar script"},
        {"Tibetan", "DejaVu Sans", "\xE0\xBD\x96\xE0\xBD\xBC", "of the Tibetan script"},
        {"Mongolian", "DejaVu Sans", "\xE1\xA0\xAE\xE1\xA0\xA3", "of the Mongolian script"},
        {"first such letter after Latin", "DejaVu Sans", "Shalom \xD7\xA0\xD7\xA9", "U+05E0"},
        {"right to left", "DejaVu Sans", "\xD7\xA9", "written right to left"},
        {"joined", "DejaVu Sans", "\xD8\xB3", "right to left with joined letters"},
        {"shaped", "DejaVu Sans", "\xE0\xB8\x97", "syllables shaped"},
        {"emoji above U+FFFF", "DejaVu Sans", "a\xF0\x9F\x98\x80", "up to U+FFFF only, not U+1F600"},
        {"mathematical letter above U+FFFF", "DejaVu Math TeX Gyre", "\xF0\x9D\x90\x80",
         "up to U+FFFF only, not U+1D400"},
        {"C1 control", "DejaVu Sans", "a\xC2\x85", "control character U+0085"},
        {"Latin with shared punctuation", "DejaVu Sans", "\xC2\xBF Hola, 1\xE2\x80\x93" "2 \xC2\xAB!\xC2\xBB", nullptr},
    };
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(SmallJob(dir, "script") + std::vector<std::string>{"--text", c.text, "--font", c.font});
        if (c.message == nullptr) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_GT(CoveredPixels(ReadPng(dir.File("out/script_0000.png"))), 20);
            continue;
        }
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_LT(run.exitCode, 100) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("has no glyph"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out/script_0000.png")));
    }
}

// A combining mark has an outline and no advance of its own: it renders as its glyph over
// the letter before it, not as a missing glyph's box squeezed to no width, which the
// framing then shrank the whole text around. The letter with its mark covers what the
// font's own precomposed letter does (their placement differs by a few units).
TEST(RenderTool, CombiningMarksRenderTheirGlyphs) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    struct Case {
        const char* name;
        const char* combined;
        const char* precomposed;
    };
    const Case kCases[] = {
        {"acute above", "e\xCC\x81", "\xC3\xA9"},
        {"dieresis above", "a\xCC\x88", "\xC3\xA4"},
        {"dot below", "a\xCC\xA3", "\xE1\xBA\xA1"},
        {"circumflex and acute above", "A\xCC\x82\xCC\x81", "\xE1\xBA\xA4"},
    };
    tolbtest::TempDir dir;
    const std::filesystem::path shown = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shown);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int covered[2] = {};
        int top[2] = {};
        for (int k = 0; k < 2; ++k) {
            const ToolRun run = RunTool({"--text", k == 0 ? c.combined : c.precomposed, "--font",
                                         tolbtest::fonts::kDejaVuSans, "--view", "0", "--resolution", "96x96",
                                         "--output", dir.File("out"), "--name", "mark"});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const Picture frame = ReadPng(dir.File("out/mark_0000.png"));
            ASSERT_EQ(frame.width, 96);
            covered[k] = CoveredPixels(frame);
            top[k] = frame.height;
            for (int y = frame.height - 1; y >= 0; --y)
                for (int x = 0; x < frame.width; ++x)
                    if (frame.At(x, y)[3] > 128) top[k] = y;
            if (k == 0)
                tolbtest::WriteWholeFile(shown / (std::string("render-tool-mark-") + c.name + ".png"),
                                         tolbtest::ReadWholeFile(dir.File("out/mark_0000.png")));
        }
        // The precomposed letter fills about a third of the frame, its marks no higher
        // and no lower than those typed apart (two marks stack, not one on the other).
        ASSERT_GT(covered[1], 96 * 96 / 5);
        EXPECT_NEAR(covered[0], covered[1], covered[1] / 20);
        EXPECT_NEAR(top[0], top[1], 1);
    }
}

/// The box of each letter's outline in a saved project, by its character's index: x and y
/// of its points, least and greatest.
struct OutlineBox {
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
};
std::map<int, OutlineBox> ProjectOutlineBoxes(const std::string& projectText) {
    std::map<int, OutlineBox> boxes;
    std::istringstream lines(projectText);
    std::string line;
    OutlineBox* box = nullptr;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "end") box = nullptr;
        if (key == "charIndex") {
            int index = -1;
            words >> index;
            box = &boxes[index];
        }
        double point = 0.0, x = 0.0, y = 0.0;
        if (key != "p" || box == nullptr || !(words >> point >> x >> y)) continue;
        box->minX = std::min(box->minX, x);
        box->maxX = std::max(box->maxX, x);
        box->minY = std::min(box->minY, y);
        box->maxY = std::max(box->maxY, y);
    }
    return boxes;
}

// Two marks above a letter that Unicode has no precomposed form of are drawn one above the
// other: the second lifted clear of the first, which stays where the font puts it, as a
// lone mark does. The picture shows the letter and each mark as a band of rows of its own.
TEST(RenderTool, MarksOverALetterStackOneAboveTheOther) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    struct Case {
        const char* name;
        const char* stacked;  ///< a letter and two marks above it
        const char* single;   ///< the letter with the first mark alone; nullptr where it composes
    };
    const Case kCases[] = {
        {"Lithuanian i with dot and tilde", "i\xCC\x87\xCC\x83", "i\xCC\x87"},
        {"a with tilde and acute", "a\xCC\x83\xCC\x81", nullptr},
        {"q with tilde and acute", "q\xCC\x83\xCC\x81", "q\xCC\x83"},
    };
    tolbtest::TempDir dir;
    const std::filesystem::path shown = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shown);
    auto render = [&](const std::string& text, Picture& outFrame) {
        const ToolRun run = RunTool({"--text", text, "--font", tolbtest::fonts::kDejaVuSans, "--view", "0",
                                     "--resolution", "96x96", "--output", dir.File("out"), "--name", "marks",
                                     "--save-project", dir.File("marks.qvp")});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        outFrame = ReadPng(dir.File("out/marks_0000.png"));
        return ProjectOutlineBoxes(tolbtest::ReadWholeFile(dir.File("marks.qvp")));
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Picture frame;
        const std::map<int, OutlineBox> boxes = render(c.stacked, frame);
        tolbtest::WriteWholeFile(shown / (std::string("render-tool-stacked-") + c.name + ".png"),
                                 tolbtest::ReadWholeFile(dir.File("out/marks_0000.png")));
        ASSERT_EQ(boxes.size(), 3u) << "the letter and both marks, none composed";
        const OutlineBox& letter = boxes.at(0);
        const OutlineBox& first = boxes.at(1);
        const OutlineBox& second = boxes.at(2);
        EXPECT_GT(first.minY, letter.minY);
        EXPECT_GT(second.minY, first.maxY) << "the second mark lies clear above the first";
        // Over the same letter: their boxes share columns.
        EXPECT_LT(std::max(first.minX, second.minX), std::min(first.maxX, second.maxX));
        EXPECT_EQ(CountRowBands(frame), 3) << "the letter, the first mark and the second mark";
        if (c.single == nullptr) continue;
        Picture alone;
        const std::map<int, OutlineBox> single = render(c.single, alone);
        ASSERT_EQ(single.size(), 2u);
        // The lone mark stands over its letter where the first of the two does (the text
        // may be centred elsewhere).
        EXPECT_NEAR(single.at(1).minY - single.at(0).minY, first.minY - letter.minY, 1e-3);
        EXPECT_NEAR(single.at(1).maxY - single.at(0).minY, first.maxY - letter.minY, 1e-3);
        EXPECT_NEAR(single.at(1).minX - single.at(0).minX, first.minX - letter.minX, 1e-3);
    }
}

// The marks of scripts the text model lays out one glyph per character without shaping
// (Devanagari's virama and vowel signs, Thai's tone marks) are read from the font as
// FreeType reads them, like every other glyph.
TEST(RenderTool, MarkGlyphsAreTheFontsOwn) {
    struct Case {
        const char* family;
        std::u16string codes;
    };
    const Case kCases[] = {
        {"Noto Sans Devanagari", u"\u0938\u094D\u0947\u0948\u093F\u0940\u0902"},
        {"Noto Sans Thai", u"\u0E01\u0E48\u0E49\u0E34\u0E31\u0E47"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.family);
        std::string error;
        const FontCatalogEntry* font = FindInstalledFont(c.family, error);
        if (font == nullptr) {
            std::printf("[  SKIPPED ] %s: %s\n", c.family, error.c_str());
            continue;
        }
        ExpectFreeTypeGlyphs(*font, c.codes);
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

// Type 1 glyphs are found by the rules for PostScript glyph names (the Adobe Glyph List,
// "uniXXXX" and "uXXXX" names): Latin Modern's partial differential and Vietnamese letters,
// the cedilla glyphs of T and t where a font also has comma-below ones, and the URW
// faces' primes and arrows render, each FreeType's glyph of the character.
TEST(RenderTool, Type1GlyphsByTheirPostScriptNames) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
    };
    const Case kCases[] = {
        {"partial differential", tolbtest::fonts::kLmMathItalic10Pfb, "\xE2\x88\x82x"},
        {"Vietnamese", tolbtest::fonts::kLmRoman10Pfb,
         "Ti\xE1\xBA\xBFng Vi\xE1\xBB\x87t \xC4\x91\xE1\xBA\xB9p \xE1\xBB\x9D\xE1\xBB\xB1"},
        {"T and t with cedilla", tolbtest::fonts::kLmRoman10Pfb, "\xC5\xA2\xC5\xA3"},
        {"primes and arrows", tolbtest::fonts::kNimbusSansT1,
         "\xE2\x80\xB2\xE2\x80\xB3\xE2\x86\x90\xE2\x86\x92"},
        // Every glyph of the font carries a suffix, and its own encoding leaves the euro's
        // code empty: the sign is found by its name, "Euro.symbol".
        {"euro named with a suffix", tolbtest::fonts::kFreeEuroPfa, "\xE2\x82\xAC"},
    };
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (tolbtest::fonts::Missing(c.file)) {
            std::printf("[  SKIPPED ] %s: the font is not installed\n", c.name);
            continue;
        }
        const ToolRun run = RunTool({"--text", c.text, "--font", c.file, "--view", "0", "--resolution",
                                     "160x48", "--output", dir.File("out"), "--name", "named"});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(CountRowBands(ReadPng(dir.File("out/named_0000.png"))), 1);
        const std::vector<FontCatalogEntry> faces = FontCatalog::FacesOfFile(c.file);
        ASSERT_EQ(faces.size(), 1u);
        TextCodes codes;
        std::string error;
        ASSERT_TRUE(DecodeUtf8Text(c.text, codes, error)) << error;
        ExpectFreeTypeGlyphs(faces[0], codes.codes);
    }
}

// groff's euro font names no glyph at the euro's code of its own encoding: the text finds
// the sign by its glyph name, and the letter drawn is the font's euro, not a box. The
// frame's silhouette, fitted to its bounds, is FreeType's rendering of the glyph.
TEST(RenderTool, EuroOfAFontWithoutItsCodeIsTheFontsEuro) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kFreeEuroPfa);
    tolbtest::TempDir dir;
    const ToolRun run = RunTool({"--text", "\xE2\x82\xAC", "--font", tolbtest::fonts::kFreeEuroPfa, "--view", "0",
                                 "--resolution", "160x160", "--output", dir.File("out"), "--name", "euro"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Picture frame = ReadPng(dir.File("out/euro_0000.png"));
    ASSERT_GT(frame.width, 0);
    int minX = frame.width, maxX = -1, minY = frame.height, maxY = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (frame.At(x, y)[3] > 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GT(maxX - minX, 20);
    ASSERT_GT(maxY - minY, 20);
    fttest::FreeTypeFace reference(tolbtest::fonts::kFreeEuroPfa);
    ASSERT_TRUE(reference.Ok());
    FT_Face face = reference.Face();
    ASSERT_NE(FT_Get_Char_Index(face, 0x20AC), 0u);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, FT_UInt(3 * (maxY - minY))), 0);
    ASSERT_EQ(FT_Load_Char(face, 0x20AC, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    ASSERT_GT(bitmap.width, 0u);
    // Both silhouettes on one grid over their own bounds.
    constexpr int kGrid = 24;
    int agree = 0, inked = 0;
    for (int gy = 0; gy < kGrid; ++gy)
        for (int gx = 0; gx < kGrid; ++gx) {
            const double u = (gx + 0.5) / kGrid, v = (gy + 0.5) / kGrid;
            const bool ours = frame.At(minX + int(u * (maxX - minX + 1)), minY + int(v * (maxY - minY + 1)))[3] > 128;
            const bool theirs = bitmap.buffer[size_t(int(v * bitmap.rows)) * size_t(std::abs(bitmap.pitch)) +
                                              size_t(int(u * bitmap.width))] > 128;
            agree += ours == theirs;
            inked += theirs;
        }
    EXPECT_GT(inked, kGrid * kGrid / 6);
    // The bevel thickens every stroke by about a cell of the grid: three in four cells
    // agree (four in five here), where a box's outline, inked about as much, agrees with
    // little more than half.
    EXPECT_GE(agree, kGrid * kGrid * 3 / 4) << "the letter drawn is not the font's euro";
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

// Every family name installed (each of the names fontconfig gives a face) renders "Abc" by
// that name, or the tool says that the family has no such letters (a symbol font): no
// family is refused for its files (a family in OpenType and Type 1 files alike, the faces
// of a collection). The renders run four at a time. CI takes a sample, each render costing
// seconds there: every family kept in a collection or also in Type 1 files and every
// face's second names (the ones refused before), and every third other one, at most 160
// whatever the machine has installed; TOLB_FONT_SWEEP=all takes every family.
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
        const std::string names = text.substr(colon + 2, text.find('\n', colon) - colon - 2);
        const std::string ending = file.substr(file.rfind('.') + 1);
        for (size_t start = 0, k = 0; start <= names.size(); ++k) {
            const size_t comma = std::min(names.find(',', start), names.size());
            const std::string family = names.substr(start, comma - start);
            start = comma + 1;
            if (family.empty()) continue;
            if (std::find(families.begin(), families.end(), family) == families.end())
                families.push_back(family);
            if (k > 0 || ending == "ttc" || ending == "t1" || ending == "pfb" || ending == "pfa")
                special.push_back(family);
        }
    }
    ::pclose(list);
    std::sort(families.begin(), families.end());
    std::vector<std::string> sampled;
    for (size_t i = 0; i < families.size(); ++i)
        if (all || i % 3 == 0 || std::find(special.begin(), special.end(), families[i]) != special.end())
            sampled.push_back(families[i]);
    // The sample does not grow with the fonts a machine has: the CJK collections alone give
    // over a thousand localised names, a shard of an hour. Past kMost, families spread evenly
    // over the sorted sample stand for it.
    constexpr size_t kMost = 160;
    if (!all && sampled.size() > kMost) {
        std::vector<std::string> spread;
        for (size_t k = 0; k < kMost; ++k) spread.push_back(sampled[k * sampled.size() / kMost]);
        sampled = spread;
    }
    families = sampled;
    ASSERT_FALSE(families.empty());
    tolbtest::TempDir dir;
    // Each family at a small frame, four at once; a family whose lines stand so tall (a math
    // font's) that "Abc" would be too small to read there is rendered again at a larger one.
    std::vector<std::string> tooSmall;
    const auto renderAll = [&](const std::vector<std::string>& asked, const std::string& resolution) {
        constexpr size_t kAtOnce = 4;
        for (size_t first = 0; first < asked.size(); first += kAtOnce) {
            std::vector<std::pair<std::string, FILE*>> running;
            for (size_t i = first; i < std::min(asked.size(), first + kAtOnce); ++i) {
                const std::string stem = "family" + std::to_string(i);
                std::string command = ShellQuoted(TOLB_RENDER_TOOL);
                for (const std::string& arg : {std::string("--text"), std::string("Abc"), std::string("--font"), asked[i],
                                               std::string("--resolution"), resolution, std::string("--output"),
                                               dir.File("out"), std::string("--name"), stem})
                    command += " " + ShellQuoted(arg);
                running.emplace_back(asked[i], ::popen((command + " 2>&1").c_str(), "r"));
            }
            for (auto& [family, pipe] : running) {
                SCOPED_TRACE(family + " at " + resolution);
                ASSERT_NE(pipe, nullptr);
                std::string output;
                std::array<char, 4096> buffer{};
                while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
                const int status = ::pclose(pipe);
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0) continue;
                if (resolution == "24x12" && output.find("too small to read") != std::string::npos) {
                    tooSmall.push_back(family);
                    continue;
                }
                // Only a family without the letters may fail, and it must say so.
                EXPECT_NE(output.find("has no glyph for"), std::string::npos) << output;
            }
        }
    };
    renderAll(families, "24x12");
    const std::vector<std::string> again = tooSmall;
    renderAll(again, "160x80");
}

// The tool writes the scene through a file of its own that is gone the moment it is read:
// that file never reaches the user's recent scenes or settings, whether the run renders or
// saves a project.
TEST(RenderTool, ItsPassingProjectFileStaysOutOfTheUsersSettings) {
    tolbtest::TempDir dir;
    NewUser user(dir);
    const std::vector<std::vector<std::string>> kRuns = {
        {"--text", "Hi", "--frames", "0", "--resolution", "64x36", "--output", dir.File("out")},
        {"--text", "Hi", "--frames", "0", "--output", dir.File("out"), "--save-project", dir.File("saved.qvp")},
    };
    for (std::vector<std::string> args : kRuns) {
        args.insert(args.end(), user.module.begin(), user.module.end());
        const ToolRun run = RunTool(args, user.env);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    ASSERT_TRUE(std::filesystem::exists(dir.File("saved.qvp")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.File("home"))) {
        if (!entry.is_regular_file() || entry.file_size() > 4 * 1024 * 1024) continue;
        EXPECT_EQ(tolbtest::ReadWholeFile(entry.path().string()).find("tolbrane-render-"), std::string::npos)
            << entry.path();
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

// A font file given by its path is the file read, also where the same face is installed
// elsewhere (its OpenType edition, a copy in another folder) or where the system's
// configuration leaves the file out (TeX's Type 1 editions): the tool's list of fonts
// leads the face's names to that file, "Abc" renders from it, the project names the face,
// and each letter is FreeType's glyph of the file.
TEST(RenderTool, FontFileByPathIsTheFileRead) {
    tolbtest::TempDir dir;
    std::string copy;
    if (!tolbtest::fonts::Missing(tolbtest::fonts::kDejaVuSans)) {
        std::filesystem::create_directories(dir.File("copies"));
        copy = dir.File("copies/DejaVuSans.ttf");
        ASSERT_TRUE(tolbtest::WriteWholeFile(copy, tolbtest::ReadWholeFile(tolbtest::fonts::kDejaVuSans)));
    }
    struct Case {
        const char* name;
        std::string file;
    };
    const Case kCases[] = {
        {"Type 1 .pfb of a face installed as OpenType", tolbtest::fonts::kNimbusSansPfb},
        {"Type 1 .t1 of a face installed as OpenType", tolbtest::fonts::kNimbusSansT1},
        {"another Type 1 .pfb", tolbtest::fonts::kC059RomanPfb},
        {"TeX's Type 1 file the configuration leaves out", tolbtest::fonts::kLmRoman10Pfb},
        {"a copy of an installed TrueType file", copy},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) {
            std::printf("[  SKIPPED ] %s: the font is not installed\n", c.name);
            continue;
        }
        const std::vector<FontCatalogEntry> faces = FontCatalog::FacesOfFile(c.file);
        ASSERT_EQ(faces.size(), 1u);
        // "full name, family, style, PostScript name, file" lines: the file's own line.
        const ToolRun list = RunTool({"--font", c.file, "--list-fonts"});
        ASSERT_EQ(list.exitCode, 0) << list.output;
        const std::string lines = "\n" + list.output;
        const size_t at = lines.find("\n" + faces[0].name + "\t");
        ASSERT_NE(at, std::string::npos) << list.output;
        const std::string listed = lines.substr(at + 1, lines.find('\n', at + 1) - at - 1);
        EXPECT_EQ(listed.substr(listed.rfind('\t') + 1),
                  std::filesystem::absolute(c.file).lexically_normal().string());

        const ToolRun run =
            RunTool({"--text", "Abc", "--font", c.file, "--view", "0", "--resolution", "96x32", "--output",
                     dir.File("out"), "--name", "byfile", "--save-project", dir.File("byfile.qvp")});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_GT(CoveredPixels(ReadPng(dir.File("out/byfile_0000.png"))), 96 * 32 / 10);
        EXPECT_NE(tolbtest::ReadWholeFile(dir.File("byfile.qvp")).find("fontName \"" + faces[0].name + "\""),
                  std::string::npos);
        ExpectFreeTypeGlyphs(faces[0], u"Abc");
    }
}

// A family name picks the family's regular face as fontconfig matches it, at normal width,
// weight and slope: not a condensed face of the family, nor a bold face that claims the
// regular weight. Every family name fontconfig gives a face answers to it, the second
// names of a face too. Families whose letters the tool renders are asked for through it
// (the project names the face); the rest by the tool's own lookup.
TEST(RenderTool, FamilyNamePicksTheRegularFace) {
    struct Case {
        const char* family;
        const char* face;  // the full name of the face expected
        bool render;
    };
    const Case kCases[] = {
        {"Noto Sans", "Noto Sans Regular", true},
        {"noto serif", "Noto Serif Regular", true},
        {"Noto Nastaliq Urdu", "Noto Nastaliq Urdu Regular", false},
        {"DejaVu Sans", "DejaVu Sans", true},
        {"DejaVu Sans Light", "DejaVu Sans ExtraLight", true},
        {"LM Roman 10", "Latin Modern Roman 10 Regular", true},
        {"EB Garamond 12", "EB Garamond 12 Regular", true},
    };
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.family);
        const std::string installed =
            tolbtest::RunShell("fc-list " + ShellQuoted(std::string(c.family) + ":fullname=" + c.face) +
                               " file")
                .output;
        if (installed.empty()) {
            std::printf("[  SKIPPED ] %s: not installed\n", c.face);
            continue;
        }
        std::string error;
        const FontCatalogEntry* font = FindInstalledFont(c.family, error);
        ASSERT_NE(font, nullptr) << error;
        EXPECT_EQ(font->name, c.face);
        if (!c.render) continue;
        const ToolRun run =
            RunTool({"--text", "Abc", "--font", c.family, "--resolution", "48x16", "--output",
                     dir.File("out"), "--name", "family", "--save-project", dir.File("family.qvp")});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(
            tolbtest::ReadWholeFile(dir.File("family.qvp")).find(std::string("fontName \"") + c.face + "\""),
            std::string::npos);
    }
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

// Tall and long texts are framed whole: the camera backs off as far as the text needs and
// its clip planes take the whole text in, whatever its size; the ink reaches across the
// frame along the text's long side and stays inside its border, and some of it is solid.
// A text whose letters the frame could only show too small to read is refused, saying
// so. The frames are kept for a look.
TEST(RenderTool, TallAndLongTextsAreFramedWholeOrRefused) {
    auto lines = [](int count, const std::string& line) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i > 0 ? "\n" : "") + line;
        return text;
    };
    std::string words;
    const std::string sentence = "The quick brown fox jumps over the lazy dog while five wizards box. ";
    while (words.size() < 20000) words += (words.empty() ? "" : "\n") + sentence;
    words.resize(20000);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        bool tall;            ///< the text's long side is its height
        const char* refusal;  ///< nullptr: the text renders
    };
    const std::vector<std::string> large = {"--resolution", "1280x720"};
    // At 1280x720 the letters of 100 lines are some 6 pixels to the em, of 140 lines some 4,
    // below the 5 they need to be read; 200 lines at 640x360 came out a faint dotted line.
    const Case kCases[] = {
        {"100 lines at size 10", lines(100, "a"), large + std::vector<std::string>{"--size", "10"}, true, nullptr},
        {"100 lines at size 72", lines(100, "a"), large, true, nullptr},
        {"100 lines at size 400", lines(100, "a"), large + std::vector<std::string>{"--size", "400"}, true, nullptr},
        // Its lines' box, framed before the letters are built, gives an em just under 5
        // pixels; the letters' ink, a little smaller, is framed at just over 5.
        {"119 lines, just big enough", lines(119, "a"), large, true, nullptr},
        {"140 lines", lines(140, "a"), large, true, "pixels high, too small to read (5 at least"},
        {"200 lines", lines(200, "a"), {"--resolution", "640x360"}, true, "too large for a 640x360 frame"},
        {"200 lines in a small frame", lines(200, "a"), {"--resolution", "160x90"}, true,
         "too large for a 160x90 frame"},
        // Seen from the front in a wide frame; turned, its far end would shrink to nothing.
        {"a line of 1500 letters", std::string(1500, 'a'), {"--resolution", "8000x100", "--view", "0"}, false, nullptr},
        {"a line of 1500 letters turned", std::string(1500, 'a'), {"--resolution", "8000x100"}, false,
         "letters would be about 0."},
        {"20000 letters", words, {}, true, "too large for a 640x360 frame"},
    };
    tolbtest::TempDir dir;
    const std::filesystem::path shown = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shown);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string textFile = dir.File("text.txt");
        ASSERT_TRUE(tolbtest::WriteWholeFile(textFile, c.text));
        const std::string frameFile = dir.File("out/tall_0000.png");
        std::filesystem::remove(frameFile);
        const ToolRun run = RunTool(
            std::vector<std::string>{"--text-file", textFile, "--output", dir.File("out"), "--name", "tall"} + c.options);
        if (c.refusal != nullptr) {
            EXPECT_NE(run.exitCode, 0) << run.output;
            EXPECT_NE(run.output.find(c.refusal), std::string::npos) << run.output;
            EXPECT_FALSE(std::filesystem::exists(frameFile));
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::string kept = std::string("render-tool-") + c.name + ".png";
        std::replace(kept.begin(), kept.end(), ' ', '-');
        tolbtest::WriteWholeFile(shown / kept, tolbtest::ReadWholeFile(frameFile));
        const Picture frame = ReadPng(frameFile);
        ASSERT_GT(frame.width, 0);
        int left = frame.width, right = -1, top = frame.height, bottom = -1, solidest = 0;
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                solidest = std::max(solidest, int(frame.At(x, y)[3]));
                if (frame.At(x, y)[3] <= 32) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, 0) << "an empty frame";
        // Letters big enough to read cover some pixels nearly whole; the faint dotted line
        // of letters at one and a half pixels to the em reached 85 of 255.
        EXPECT_GE(solidest, 160);
        // Inside the border: the framing leaves a margin on every side.
        EXPECT_GT(left, 0);
        EXPECT_GT(top, 0);
        EXPECT_LT(right, frame.width - 1);
        EXPECT_LT(bottom, frame.height - 1);
        // The first and the last line (or letter) are there: the ink spans the frame's
        // side that the text fills, less the margin.
        if (c.tall)
            EXPECT_GT(bottom - top, frame.height * 8 / 10);
        else
            EXPECT_GT(right - left, frame.width * 8 / 10);
    }
}

// A text too large for its frame is refused from its laid-out lines, before its letters
// are built (which takes minutes and gigabytes for a long text): 20,000 letters on one
// line, or wrapped into lines of words, at 640x360 within seconds, even under the
// sanitizers; also when the block is only a little too small to read (wrapped at 6000, its
// letters some 1.8 pixels high, were refused only after 30 seconds of building them).
TEST(RenderTool, FarTooLargeTextIsRefusedBeforeItsLettersAreBuilt) {
    std::string words;
    while (words.size() < 20000) words += "The quick brown fox jumps over the lazy dog while five wizards box. ";
    words.resize(20000);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        const char* size;  ///< how high its letters would be, as the refusal says
    };
    const Case kCases[] = {
        {"one line", std::string(20000, 'a'), {}, "about 0."},
        {"words wrapped", words, {"--wrap", "600"}, "about 0."},
        {"words wrapped a little too small", words, {"--wrap", "6000"}, "about 2.2 "},
        {"words wrapped a little too small, turning", words, {"--wrap", "6000", "--orbit", "40"}, "about 2.1 "},
        {"words in longer lines", words, {"--wrap", "12000"}, "about 3.4 "},
    };
    // The tool's own processor time, not the wall clock: the test shards share the machine.
    // Building the letters first took minutes; the refusal from the layout takes a few
    // seconds even in the sanitizer build.
    const auto processorSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    };
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string textFile = dir.File("long.txt");
        ASSERT_TRUE(tolbtest::WriteWholeFile(textFile, c.text));
        const double before = processorSeconds();
        const ToolRun run = RunTool(
            std::vector<std::string>{"--text-file", textFile, "--resolution", "640x360", "--output", dir.File("out")} +
            c.options);
        const double seconds = processorSeconds() - before;
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("too large for a 640x360 frame: framed whole, its letters would be ") +
                                  c.size),
                  std::string::npos)
            << run.output;
        EXPECT_LT(seconds, 20.0);
        EXPECT_TRUE(FilesIn(dir.File("out")).empty());
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define TOLB_RENDER_TOOL_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLB_RENDER_TOOL_UNDER_ASAN 1
#endif
#endif

/// One run of the tool: its exit code, what it wrote to its output and error, and its own
/// peak resident size.
struct MeasuredRun {
    int exitCode = -1;
    std::string output;
    double peakKilobytes = 0.0;
};

/// Runs the tool itself (no shell between) and takes its peak resident size from its own
/// resource usage, apart from every other child the test process ran.
MeasuredRun RunToolMeasured(const std::vector<std::string>& args, const std::string& logFile) {
    MeasuredRun run;
    std::vector<std::string> words{TOLB_RENDER_TOOL};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = tolbtest::ReadWholeFile(logFile);
    run.peakKilobytes = double(usage.ru_maxrss);
    return run;
}

// A long text's memory through the tool as a person runs it: words wrapped into a block
// at the default 640x360 frame, one process from the typed characters to the written
// frame. The tool's own code and fixed tables come out of the difference between 500 and
// 5,000 letters, which must grow with the letters only (about 34 KB a letter today; a
// copy of the scene's project kept through the render, a letter's mesh kept twice, or
// every letter's triangles held in the renderer's tiles at once, takes it past the
// bound). Where the tool is optimised the 5,000 letters peak under the goal, also with
// the key light's shadows on a wall behind them (the light's map held through the frame,
// and its pass's triangles band by band). The figures are the peak resident kilobytes in
// thousands, as `/usr/bin/time -v` shows them. The sanitizer build's allocator keeps freed
// memory quarantined and pads every block, so the figures mean nothing there.
TEST(RenderTool, LongTextPeakMemoryGrowsOnlyWithItsLetters) {
#ifdef TOLB_RENDER_TOOL_UNDER_ASAN
    GTEST_SKIP() << "peak memory is measured only in builds without the address sanitizer";
#else
    constexpr double kBoundKilobytesPerLetter = 36.5;
    constexpr double kGoalMegabytes = 240.0;
    const std::string words = "The quick brown fox jumps over the lazy dog while five wizards box. ";
    tolbtest::TempDir dir;
    struct Run {
        int letters;
        bool shadows;
        double peakKilobytes = 0.0;
    };
    Run runs[] = {{500, false}, {5000, false}, {5000, true}};
    for (Run& r : runs) {
        SCOPED_TRACE(std::to_string(r.letters) + (r.shadows ? " letters with shadows" : " letters"));
        std::string text;
        for (int made = 0; made < r.letters;)
            for (char c : words)
                if (made < r.letters) {
                    text += c;
                    made += c != ' ';
                }
        const std::string textFile = dir.File("letters.txt");
        ASSERT_TRUE(tolbtest::WriteWholeFile(textFile, text));
        const std::string out = dir.File("out");
        std::filesystem::remove_all(out);
        const MeasuredRun run = RunToolMeasured(
            {"--text-file", textFile, "--wrap", "6000", "--shadows", r.shadows ? "1" : "0", "--output", out},
            dir.File("log.txt"));
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // A frame of the whole block: most of its rows hold letters.
        const Picture frame = ReadPng(out + "/frame_0000.png");
        ASSERT_EQ(frame.width, 640);
        EXPECT_GT(CoveredPixels(frame), r.letters == 500 ? 1500 : 15000);
        r.peakKilobytes = run.peakKilobytes;
        EXPECT_GT(r.peakKilobytes, 0.0);
    }
    const double perLetter = (runs[1].peakKilobytes - runs[0].peakKilobytes) / double(runs[1].letters - runs[0].letters);
    std::printf("[ memory ] 500 letters peak at %.1f MB, 5,000 at %.1f MB, with shadows %.1f MB (goal %.0f MB): "
                "%.1f KB a letter\n",
                runs[0].peakKilobytes / 1000.0, runs[1].peakKilobytes / 1000.0, runs[2].peakKilobytes / 1000.0,
                kGoalMegabytes, perLetter);
    EXPECT_LT(perLetter, kBoundKilobytesPerLetter);
#if (defined(NDEBUG) && defined(__OPTIMIZE__)) || defined(TOLB_RENDER_TOOL_OPTIMISED)
    EXPECT_LE(runs[1].peakKilobytes / 1000.0, kGoalMegabytes);
    EXPECT_LE(runs[2].peakKilobytes / 1000.0, kGoalMegabytes) << "with the key light's shadows";
#endif
#endif
}

// The project with the first value of the first line that starts with `key` replaced;
// the project as it was when no line does.
std::string WithFirstValueReplaced(const std::string& project, const std::string& key, const std::string& value) {
    std::string changed = project;
    const std::string start = key + " ";
    for (size_t at = 0; at < changed.size();) {
        const size_t first = changed.find_first_not_of(' ', at);
        if (first == std::string::npos) break;
        if (changed.compare(first, start.size(), start) == 0) {
            const size_t from = first + start.size();
            return changed.replace(from, changed.find_first_of(" \n", from) - from, value);
        }
        const size_t next = changed.find('\n', at);
        at = next == std::string::npos ? changed.size() : next + 1;
    }
    return changed;
}

// The project of "Hello" rendered at 64x36 as out/made_0000.png and saved; empty when
// the render failed.
std::string SavedHelloProject(tolbtest::TempDir& dir) {
    const ToolRun made = RunTool({"--text", "Hello", "--resolution", "64x36", "--output", dir.File("out"), "--name",
                                  "made", "--save-project", dir.File("hello.qvp")});
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return made.exitCode == 0 ? tolbtest::ReadWholeFile(dir.File("hello.qvp")) : std::string();
}

// A project whose number is not one (NaN, infinite) is refused, naming the line and the
// value: never half the scene drawn, never an abort.
TEST(RenderTool, ProjectNumberThatIsNotFiniteIsRefusedNamingIt) {
    tolbtest::TempDir dir;
    const std::string project = SavedHelloProject(dir);
    ASSERT_FALSE(project.empty());
    struct Case {
        const char* key;    ///< the first line with this key has its first value replaced
        const char* value;
    };
    const Case kCases[] = {{"depth", "nan"}, {"depth", "-inf"}, {"translate", "NaN"}, {"perimXScale", "infinity"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        const std::string damaged = WithFirstValueReplaced(project, c.key, c.value);
        ASSERT_NE(damaged, project);
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("damaged.qvp"), damaged));
        const ToolRun run = RunTool({"--project", dir.File("damaged.qvp"), "--resolution", "64x36", "--output",
                                     dir.File("out"), "--name", "damaged"});
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_LT(run.exitCode, 100) << run.output;
        EXPECT_NE(run.output.find(std::string(c.key) + " " + c.value), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("not a finite number"), std::string::npos) << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out/damaged_0000.png")));
    }
}

// A finite number a project's field cannot hold (a count past the largest integer, a tiny
// fraction where a whole number belongs) or that lies outside what the scene can be drawn
// with (a depth past 10000, a bevel scale past ten times, a scene ending before it starts
// or playing too slowly for its rate to be saved, a lens or film width no camera projects
// with), and a letter whose outline the project lacks, are refused naming the line and
// value; numbers the reader holds within their ranges (a huge text size, a depth below the
// smallest float) still draw the whole text.
TEST(RenderTool, ProjectNumberOutOfItsRangeIsRefusedNamingItsLine) {
    tolbtest::TempDir dir;
    const std::string project = SavedHelloProject(dir);
    ASSERT_FALSE(project.empty());
    const int madeInk = CoveredPixels(ReadPng(dir.File("out/made_0000.png")));
    ASSERT_GT(madeInk, 50);
    struct Case {
        const char* key;  ///< the first line with this key has its first value replaced
        const char* value;
        bool refused;
    };
    const Case kCases[] = {
        {"NumberUndos", "4294967295", true}, {"MaxBounces", "1e308", true},
        {"MotionBlurPasses", "1e-320", true}, {"TextDialogSize", "-1e308", true},
        {"depth", "1e308", true},            {"depth", "-1e308", true},
        {"depth", "-2147483648", true},      {"depth", "4294967295", true},
        {"perimXScale", "-2147483648", true}, {"frameEnd", "-5", true},
        {"lens", "1e-300", true},            {"lens", "1e308", true},
        {"lens", "4294967295", true},        {"lens", "1e-7", true},
        {"aperture", "1e-7", true},          {"aperture", "1e308", true},
        {"framesPerSecond", "1e-7", true},
        {"face", "\"No Such Outline\"", true}, {"depth", "1e-320", false},
        {"Size", "1e308", false},            {"MotionBlurPasses", "-2147483648", false},
        // The render settings, read by the settings' own reader.
        {"AntiAliasLevel", "4294967295", true}, {"NumShadowRays", "4294967295", true},
        {"ShadowQuality", "4294967295", true},
    };
    for (const Case& c : kCases) {
        const std::string line = std::string(c.key) + " " + c.value;
        SCOPED_TRACE(line);
        const std::string damaged = WithFirstValueReplaced(project, c.key, c.value);
        ASSERT_NE(damaged, project);
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("damaged.qvp"), damaged));
        std::filesystem::remove(dir.File("out/damaged_0000.png"));
        const ToolRun run = RunTool({"--project", dir.File("damaged.qvp"), "--resolution", "64x36", "--output",
                                     dir.File("out"), "--name", "damaged"});
        if (!c.refused) {
            EXPECT_EQ(run.exitCode, 0) << run.output;
            EXPECT_GT(CoveredPixels(ReadPng(dir.File("out/damaged_0000.png"))), madeInk / 2);
            continue;
        }
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_LT(run.exitCode, 100) << run.output;
        const size_t lineNumber = size_t(std::count(damaged.begin(), damaged.begin() + std::ptrdiff_t(damaged.find(line)), '\n')) + 1;
        EXPECT_NE(run.output.find("line " + std::to_string(lineNumber) + ", \"" + line), std::string::npos)
            << run.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File("out/damaged_0000.png")));
    }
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
    std::ofstream(dir.File("a file"), std::ios::binary) << "not a folder";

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
        {"fly-in from frame 0", {"--fly-in", "0-3"}, "", "the first frame must be 1 or more"},
        {"fly-in backwards", {"--fly-in", "9-3"}, "", "the last frame must not come before the first"},
        {"16-bit movie", {"--depth", "16", "--movie", dir.File("out/deep.avi")}, "", "8 bits per channel"},
        {"float movie", {"--depth", "32", "--movie", dir.File("out/deep.avi")}, "", "8 bits per channel"},
        {"movie in a missing folder", {"--movie", dir.File("out/none/take.avi")}, "", "No such file or directory"},
        {"movie in a folder no one may write", {"--movie", "/sys/take.avi"}, "", "Permission denied"},
        {"output folder is a file", {"--output", dir.File("a file")}, "", "a file of that name is in the way"},
        {"output folder no one may make", {"--output", "/sys/frames"}, "", "/sys/frames: Operation not permitted"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The default text's letters are big enough to read in 32x32, which renders at once.
        const ToolRun run = RunTool(std::vector<std::string>{"--resolution", "32x32", "--output", out} + c.args, c.prefix);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_LT(run.exitCode, 100) << run.output;  // reported, not a crash or an abort
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_TRUE(FilesIn(out).empty()) << FilesIn(out).front();
    }
}

// A font with one damaged glyph: that letter, or that combining mark, is left empty with a
// warning, the others are rendered and the job succeeds. The damaged font is a plain copy
// of an installed one, which the tool reads because it is named by its path.
TEST(RenderTool, DamagedGlyphLeavesOnlyItsLetterOut) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    struct Case {
        const char* name;
        uint32_t damaged;  // the character whose glyph is damaged
        const char* text;
        const char* intact;  // the text without that character
        bool keepsRoom;      // an empty letter keeps its advance, an empty mark has none
    };
    const Case kCases[] = {
        {"a letter", 'g', "TgT", "TT", true},
        // No letter "q" with an acute exists ready-made: the mark stays a glyph of its own.
        {"a combining mark", 0x0301, "Tq\xCC\x81T", "TqT", false},
    };
    fttest::FreeTypeFace reference(tolbtest::fonts::kDejaVuSans);
    ASSERT_TRUE(reference.Ok());
    auto columnBands = [](const Picture& frame) {
        int bands = 0;
        bool inside = false;
        for (int x = 0; x < frame.width; ++x) {
            bool any = false;
            for (int y = 0; y < frame.height && !any; ++y) any = frame.At(x, y)[3] > 32;
            if (any && !inside) ++bands;
            inside = any;
        }
        return bands;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tolbtest::TempDir dir;
        std::string font = tolbtest::ReadWholeFile(tolbtest::fonts::kDejaVuSans);
        ASSERT_FALSE(font.empty());
        // The glyph's contour count set so high that its data cannot hold it.
        const uint32_t glyph = FT_Get_Char_Index(reference.Face(), c.damaged);
        ASSERT_NE(glyph, 0u);
        const size_t head = TableOffset(font, "head");
        const size_t loca = TableOffset(font, "loca");
        const size_t glyf = TableOffset(font, "glyf");
        ASSERT_TRUE(head != 0 && loca != 0 && glyf != 0);
        const bool longOffsets = BigEndian(font, head + 50, 2) != 0;
        const size_t g = glyf + (longOffsets ? BigEndian(font, loca + 4 * glyph, 4)
                                             : 2 * size_t(BigEndian(font, loca + 2 * glyph, 2)));
        font[g] = char(0x7F);
        font[g + 1] = char(0xFF);
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("DejaVuSans.ttf"), font));

        Picture frames[2];
        for (int k = 0; k < 2; ++k) {
            const ToolRun run =
                RunTool(SmallJob(dir, "partly") +
                        std::vector<std::string>{"--text", k == 0 ? c.text : c.intact, "--font",
                                                 dir.File("DejaVuSans.ttf"), "--view", "0"});
            ASSERT_EQ(run.exitCode, 0) << run.output;
            const bool warned =
                run.output.find(
                    "tolbrane-render: warning: DejaVu Sans: 1 characters with damaged outlines left empty") !=
                std::string::npos;
            EXPECT_EQ(warned, k == 0) << run.output;
            frames[k] = ReadPng(dir.File("out/partly_0000.png"));
            ASSERT_EQ(frames[k].width, 64);
        }
        // The damaged glyph's place is empty: two letters T apart with the room of the
        // empty letter between them, or the picture of the text without the mark (not a
        // box squeezed to a sliver that the framing shrinks the text around).
        if (c.keepsRoom) {
            EXPECT_EQ(columnBands(frames[0]), 2);
            EXPECT_GT(CoveredPixels(frames[0]), CoveredPixels(frames[1]) / 2);
        } else {
            // Within a tenth: the empty mark still stands in the text's layout, which the
            // framing reads (a sliver shrank the text to a small part of the frame).
            EXPECT_NEAR(CoveredPixels(frames[0]), CoveredPixels(frames[1]), CoveredPixels(frames[1]) / 10);
        }
    }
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
    EXPECT_EQ(TiffTag(tiffBytes, 259), 8);
    // The fourth sample is marked as alpha, not multiplied into the colours.
    EXPECT_EQ(TiffTag(tiffBytes, 338), 2);
    FIBITMAP* floatTiff = FreeImage_Load(FIF_TIFF, dir.File("out/tif_0000.tif").c_str(), 0);
    ASSERT_NE(floatTiff, nullptr);
    EXPECT_EQ(FreeImage_GetImageType(floatTiff), FIT_RGBAF);
    // The same frame as the OpenEXR one: as many pixels wholly covered.
    int tiffCovered = 0;
    if (FreeImage_GetImageType(floatTiff) == FIT_RGBAF)
        for (unsigned y = 0; y < FreeImage_GetHeight(floatTiff); ++y) {
            const auto* line = reinterpret_cast<const FIRGBAF*>(FreeImage_GetScanLine(floatTiff, int(y)));
            for (unsigned x = 0; x < FreeImage_GetWidth(floatTiff); ++x) tiffCovered += line[x].alpha >= 0.99f;
        }
    EXPECT_NEAR(tiffCovered, int(covered.size()), int(covered.size()) / 20 + 1);
    FreeImage_Unload(floatTiff);

    // OpenEXR holds its colour premultiplied by alpha, as its readers take it; the TIFF of
    // the same frame holds it straight. Along the letter's edge they differ by the alpha.
    const ToolRun straight = RunTool(SmallJob(dir, "hdr") + std::vector<std::string>{"--text", "O", "--depth", "32",
                                                                                     "--param", "Light 1 Intensity=300",
                                                                                     "--format", "tiff"});
    ASSERT_EQ(straight.exitCode, 0) << straight.output;
    const std::vector<FIRGBAF> exr = FloatPixels(dir.File("out/hdr_0000.exr"), FIF_EXR);
    const std::vector<FIRGBAF> tif = FloatPixels(dir.File("out/hdr_0000.tif"), FIF_TIFF);
    ASSERT_EQ(exr.size(), tif.size());
    int edge = 0;
    for (size_t i = 0; i < exr.size(); ++i) {
        if (!(tif[i].alpha > 0.05f && tif[i].alpha < 0.95f) || tif[i].green < 0.05f) continue;
        ++edge;
        EXPECT_NEAR(exr[i].alpha, tif[i].alpha, 1e-6f);
        EXPECT_NEAR(exr[i].green, tif[i].green * tif[i].alpha, 1e-4f) << i;  // float rounding of one product
    }
    EXPECT_GT(edge, 5);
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

// The frames of one run render each light's shadow pass again only where what the light
// sees changed. The letter flies in from above the view over frames 1 to 6: at frame 6 only
// its shadow on the wall shows, at 7 it has landed, and 8 stands still. Each frame of the
// run is the frame a run of that frame alone gives, byte for byte.
TEST(RenderTool, ShadowsOfARunFollowTheLettersAsFramesAlone) {
    tolbtest::TempDir dir;
    const std::vector<std::string> job = {"--text", "T", "--shadows", "1", "--view", "0", "--resolution", "96x54",
                                          "--fly-in", "1-6"};
    const ToolRun whole = RunTool(job + std::vector<std::string>{"--frames", "5-8", "--output", dir.File("whole")});
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    for (const char* frame : {"6", "8"}) {
        const ToolRun alone = RunTool(job + std::vector<std::string>{"--frames", frame, "--output", dir.File("alone")});
        ASSERT_EQ(alone.exitCode, 0) << alone.output;
    }
    auto frameFile = [&](const char* folder, int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%04d.png", frame);
        return tolbtest::ReadWholeFile(dir.File(folder) + name);
    };
    for (const int frame : {6, 8}) {
        SCOPED_TRACE(frame);
        const std::string ran = frameFile("whole", frame);
        ASSERT_FALSE(ran.empty());
        EXPECT_TRUE(ran == frameFile("alone", frame));
    }
    // The shadow moved from frame to frame until the letter landed.
    EXPECT_TRUE(frameFile("whole", 5) != frameFile("whole", 6));
    EXPECT_TRUE(frameFile("whole", 6) != frameFile("whole", 7));
    EXPECT_TRUE(frameFile("whole", 7) == frameFile("whole", 8));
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
    const NewUser user(dir);
    const std::string& env = user.env;
    const std::vector<std::string>& module = user.module;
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

// The README's saved project keeps the job's parameters: rendered later, it gives the
// frame the job gave (the warm light), not the untinted one. A parameter the host keeps
// for itself cannot go into a project, and saying so beats dropping it.
TEST(RenderTool, SavedProjectKeepsTheParameters) {
    tolbtest::TempDir dir;
    const std::vector<std::string> job = {"--resolution", "96x54", "--output", dir.File("out"), "--frames", "0-29",
                                          "--step", "29"};
    const std::vector<std::string> warm = {"--param", "Light 1 Intensity=150", "--param", "Light 1 Color=255,200,160"};
    const ToolRun saving = RunTool(job + warm + std::vector<std::string>{"--text", "Hello", "--name", "warm",
                                                                          "--save-project", dir.File("hello.qvp")});
    ASSERT_EQ(saving.exitCode, 0) << saving.output;
    const ToolRun later =
        RunTool(job + std::vector<std::string>{"--project", dir.File("hello.qvp"), "--name", "later"});
    ASSERT_EQ(later.exitCode, 0) << later.output;
    const ToolRun plain = RunTool(job + std::vector<std::string>{"--text", "Hello", "--name", "plain"});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    // The red above the blue of the covered pixels, summed.
    auto warmth = [](const Picture& picture) {
        long sum = 0;
        for (const auto& p : picture.pixels)
            if (p[3] > 200) sum += int(p[0]) - int(p[2]);
        return sum;
    };
    for (const char* frame : {"_0000.png", "_0029.png"}) {
        SCOPED_TRACE(frame);
        const Picture made = ReadPng(dir.File(std::string("out/warm") + frame));
        const Picture reread = ReadPng(dir.File(std::string("out/later") + frame));
        const Picture untinted = ReadPng(dir.File(std::string("out/plain") + frame));
        ASSERT_GT(made.width, 0);
        ASSERT_EQ(reread.pixels.size(), made.pixels.size());
        EXPECT_GT(warmth(made), warmth(untinted) + 2000) << "the light is not warm";
        int differing = 0;
        for (size_t i = 0; i < made.pixels.size(); ++i)
            for (int k = 0; k < 4; ++k) differing += std::abs(int(made.pixels[i][size_t(k)]) - int(reread.pixels[i][size_t(k)])) > 2;
        EXPECT_EQ(differing, 0) << "the saved project renders another frame";
    }
    const ToolRun hostOnly = RunTool(job + std::vector<std::string>{"--text", "Hello", "--param", "Use Comp Lights=on",
                                                                     "--save-project", dir.File("comp.qvp")});
    EXPECT_NE(hostOnly.exitCode, 0);
    EXPECT_NE(hostOnly.output.find("\"Use Comp Lights\""), std::string::npos) << hostOnly.output;
    EXPECT_FALSE(std::filesystem::exists(dir.File("comp.qvp")));
}

// A project whose style maps a picture of its user's library renders on another machine:
// the picture that is not where the project says is found by its name in that machine's
// library, or beside the project in its "Tolbrane Files"; one found nowhere stops the job
// naming it, and one that is there but cannot be read (cut short, a header with no
// pixels) says so with the reason.
TEST(RenderTool, ProjectMapsTravelWithTheProject) {
    tolbtest::TempDir dir;
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    tolbtest::TempDir other;
    const NewUser maker(dir), renderer(other);
    const std::vector<std::string> job = {"--resolution", "96x54", "--output", dir.File("out"), "--view", "0"};
    const std::string project = dir.File("a/cf.qvp");
    const ToolRun saving = RunTool(job + maker.module + std::vector<std::string>{"--text", "Ab", "--style",
                                                                                  "Carbon Fibre", "--name", "made",
                                                                                  "--save-project", project},
                                   maker.env);
    ASSERT_EQ(saving.exitCode, 0) << saving.output;
    const std::string text = tolbtest::ReadWholeFile(project);
    const std::string library = dir.File("home");
    ASSERT_NE(text.find("Carbon Weave.png"), std::string::npos);
    ASSERT_NE(text.find(library), std::string::npos) << "the map is not named in the maker's home";
    const Picture made = ReadPng(dir.File("out/made_0000.png"));
    ASSERT_GT(made.width, 0);
    auto render = [&](const std::string& file, const std::string& stem) {
        return RunTool(job + renderer.module + std::vector<std::string>{"--project", file, "--name", stem},
                       renderer.env);
    };
    // The maker's home is not on this machine: the picture comes from this user's library.
    std::filesystem::rename(library, dir.File("gone"));
    const ToolRun elsewhere = render(project, "elsewhere");
    ASSERT_EQ(elsewhere.exitCode, 0) << elsewhere.output;
    EXPECT_TRUE(ReadPng(dir.File("out/elsewhere_0000.png")).pixels == made.pixels);

    // A picture of no library, collected beside the project.
    std::string renamed = text;
    for (size_t at = renamed.find("Carbon Weave.png"); at != std::string::npos;
         at = renamed.find("Carbon Weave.png", at + 1))
        renamed.replace(at, 16, "Woven Cloth.png");
    ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("b/cf.qvp"), renamed));
    const ToolRun nowhere = render(dir.File("b/cf.qvp"), "nowhere");
    EXPECT_NE(nowhere.exitCode, 0);
    EXPECT_NE(nowhere.output.find("cannot be found"), std::string::npos) << nowhere.output;
    EXPECT_NE(nowhere.output.find("Woven Cloth.png"), std::string::npos) << nowhere.output;
    std::filesystem::create_directories(dir.File("b/Tolbrane Files"));
    const std::string collected = dir.File("b/Tolbrane Files/Woven Cloth.png");
    std::string libraryMap;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.File("gone")))
        if (entry.path().filename() == "Carbon Weave.png") libraryMap = entry.path().string();
    ASSERT_FALSE(libraryMap.empty());
    std::filesystem::copy_file(libraryMap, collected);
    const ToolRun beside = render(dir.File("b/cf.qvp"), "beside");
    ASSERT_EQ(beside.exitCode, 0) << beside.output;
    EXPECT_TRUE(ReadPng(dir.File("out/beside_0000.png")).pixels == made.pixels);

    // The collected picture damaged: cut short, or a GIF header with no pixels after it.
    const std::string whole = tolbtest::ReadWholeFile(collected);
    ASSERT_TRUE(tolbtest::WriteWholeFile(collected, whole.substr(0, whole.size() / 2)));
    const ToolRun cut = render(dir.File("b/cf.qvp"), "cut");
    EXPECT_NE(cut.exitCode, 0);
    EXPECT_NE(cut.output.find("Woven Cloth.png\" cannot be read"), std::string::npos) << cut.output;
    // 1472 x 1472 pixels, a comment making the file large enough to hold them in LZW codes.
    std::string gif = std::string("GIF89a") + '\xC0' + '\x05' + '\xC0' + '\x05' + '\x80' + '\0' + '\0';
    gif += std::string(6, '\0') + '!' + '\xFE';
    for (int block = 0; block < 4; ++block) gif += '\xC8' + std::string(200, 'x');
    gif += std::string(1, '\0') + ',' + std::string(4, '\0') + '\xC0' + '\x05' + '\xC0' + '\x05' + '\0' + '\x02' +
           '\0' + ';';
    // An 8-bit grey TIFF of 783 x 783 pixels, LZW, whose one strip holds no bytes, padded
    // with zeros to as many bytes as its LZW codes could hold the pixels in.
    auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int k = 0; k < bytes; ++k) out += char((value >> (8 * k)) & 0xFF);
        return out;
    };
    const uint32_t tags[][3] = {{256, 3, 783}, {257, 3, 783}, {258, 3, 8}, {259, 3, 5},  {262, 3, 1},
                                {273, 4, 256}, {277, 3, 1},   {278, 3, 783}, {279, 4, 0}};
    std::string tiff = "II" + le(42, 2) + le(8, 4) + le(uint32_t(std::size(tags)), 2);
    for (const auto& t : tags) tiff += le(t[0], 2) + le(t[1], 2) + le(1, 4) + le(t[2], 4);
    tiff += le(0, 4);
    tiff.resize(256, '\0');
    for (const auto& [extension, bytes] : {std::pair{"gif", gif}, std::pair{"tif", tiff}}) {
        SCOPED_TRACE(extension);
        const std::string file = std::string("Woven Cloth.") + extension;
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("b/Tolbrane Files/" + file), bytes));
        std::string headerOnly = renamed;
        for (size_t at = headerOnly.find("Woven Cloth.png"); at != std::string::npos;
             at = headerOnly.find("Woven Cloth.png", at + 1))
            headerOnly.replace(at, 15, file);
        ASSERT_TRUE(tolbtest::WriteWholeFile(dir.File("b/header-only.qvp"), headerOnly));
        const ToolRun empty = render(dir.File("b/header-only.qvp"), extension);
        EXPECT_NE(empty.exitCode, 0);
        EXPECT_NE(empty.output.find("its pixel data ends before its picture does"), std::string::npos)
            << empty.output;
        EXPECT_FALSE(std::filesystem::exists(dir.File(std::string("out/") + extension + "_0000.png")));
    }
}

// The small things a person types wrong are told in their words: a font folder is a
// folder, an option the tool does not know is unknown even as the last word.
TEST(RenderTool, MistypedOptionsAreToldAsTheyAre) {
    tolbtest::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* said;
    };
    const Case kCases[] = {
        {"font folder", {"--text", "Hi", "--font", dir.Path().string() + "/"}, "is a folder"},
        {"missing font file", {"--text", "Hi", "--font", dir.File("none.ttf")}, "does not exist"},
        {"unknown last option", {"--text", "Hi", "--bogus"}, "unknown option --bogus"},
        {"unknown option with value", {"--bogus", "1", "--text", "Hi"}, "unknown option --bogus"},
        {"option without its value", {"--text", "Hi", "--frames"}, "--frames needs a value"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(SmallJob(dir, "mistyped") + c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/mistyped_0000.png")));
}

// Every object style the install ships is given to the text by its name on a new user's
// home: the letters take that style (the saved scene says so) and the frame shows them in
// its look, unlike the default one.
TEST(RenderTool, EveryShippedObjectStyleRendersByName) {
    tolbtest::TempDir dir;
    const NewUser user(dir);
    const std::string& env = user.env;
    const std::vector<std::string>& module = user.module;
    const std::vector<std::string> job = std::vector<std::string>{"--text", "Ab", "--view", "0", "--resolution",
                                                                  "96x54", "--output", dir.File("out")} +
                                         module;
    // The names the libraries hold, as an unknown name lists them.
    const ToolRun listing = RunTool(job + std::vector<std::string>{"--style", "No Such Style"}, env);
    EXPECT_NE(listing.exitCode, 0);
    std::vector<std::string> styles;
    const std::string marker = " (Object Style Swatches)";
    for (size_t end = listing.output.find(marker); end != std::string::npos;
         end = listing.output.find(marker, end + 1)) {
        const size_t start = listing.output.rfind("\n  ", end) + 3;
        styles.push_back(listing.output.substr(start, end - start));
    }
    ASSERT_FALSE(styles.empty()) << listing.output;

    const ToolRun plain = RunTool(job + std::vector<std::string>{"--name", "plain"}, env);
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    const Picture unstyled = ReadPng(dir.File("out/plain_0000.png"));
    for (const std::string& style : styles) {
        SCOPED_TRACE(style);
        const std::string project = dir.File("styled.qvp");
        const ToolRun run =
            RunTool(job + std::vector<std::string>{"--style", style, "--name", "styled", "--save-project", project}, env);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string scene = tolbtest::ReadWholeFile(project);
        EXPECT_NE(scene.find("style \"" + style + "\""), std::string::npos);
        const Picture frame = ReadPng(dir.File("out/styled_0000.png"));
        ASSERT_EQ(frame.width, unstyled.width);
        EXPECT_GT(CoveredPixels(frame), 200);
        int changed = 0;
        for (size_t i = 0; i < frame.pixels.size(); ++i)
            for (int k = 0; k < 3; ++k) changed += std::abs(frame.pixels[i][k] - unstyled.pixels[i][k]) > 24;
        EXPECT_GT(changed, 200) << "the letters keep the default look";
    }
}

/// What the covered pixels of a frame (alpha above 200) hold, as fractions of them, and
/// their mean colour.
struct LookOfFrame {
    int covered = 0;
    double dark = 0, bright = 0, red = 0, gold = 0;
    double meanRed = 0, meanGreen = 0, meanBlue = 0;
};

LookOfFrame LookOf(const Picture& picture) {
    LookOfFrame look;
    for (const auto& p : picture.pixels) {
        if (p[3] <= 200) continue;
        ++look.covered;
        const int r = p[0], g = p[1], b = p[2];
        const double luma = 0.3 * r + 0.59 * g + 0.11 * b;
        look.dark += luma < 60;
        look.bright += luma > 130;
        look.red += r > g + 60 && r > b + 60;
        look.gold += r >= g && g > b + 25 && r > b + 60 && luma > 50;
        look.meanRed += r;
        look.meanGreen += g;
        look.meanBlue += b;
    }
    if (look.covered > 0)
        for (double* value : {&look.dark, &look.bright, &look.red, &look.gold, &look.meanRed, &look.meanGreen,
                              &look.meanBlue})
            *value /= look.covered;
    return look;
}

// Shipped swatches whose names promise a look render with it on a new user's home: a
// material or object style with a picture shows the picture's own colours on the letters
// (the missing-picture placeholder is a grey checker with red diagonals), gold is gold,
// and a lighting style's colour falls on white letters. A picture gone from the library
// stops the render, naming it. The frames are kept for a look.
TEST(RenderTool, ShippedSwatchesLookAsTheirNamesSay) {
    tolbtest::TempDir dir;
    const NewUser user(dir);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        bool (*holds)(const LookOfFrame&);
        const char* promise;
    };
    const std::vector<std::string> front = {"--view", "0"};
    const Case kCases[] = {
        {"Checker Tiles", front + std::vector<std::string>{"--style", "Checker Tiles"},
         [](const LookOfFrame& l) { return l.dark > 0.15 && l.bright > 0.15 && l.red < 0.01; }, "dark and light tiles"},
        {"Carbon Fibre", front + std::vector<std::string>{"--style", "Carbon Fibre"},
         [](const LookOfFrame& l) { return l.dark > 0.5 && l.red < 0.01; }, "a dark weave"},
        {"Candy Stripes", front + std::vector<std::string>{"--style", "Candy Stripes"},
         [](const LookOfFrame& l) { return l.red > 0.15 && l.bright > 0.15; }, "red and white stripes"},
        {"Carbon Racing", front + std::vector<std::string>{"--style", "Carbon Racing"},
         [](const LookOfFrame& l) { return l.dark > 0.3 && l.red > 0.03; }, "dark faces in a red rim"},
        {"Candy Star", front + std::vector<std::string>{"--style", "Candy Star"},
         [](const LookOfFrame& l) { return l.red > 0.15 && l.bright > 0.1; }, "red and white stripes"},
        {"Gold Rim", {"--style", "Gold Rim"}, [](const LookOfFrame& l) { return l.gold > 0.1; }, "gold"},
        {"Sunset", {"--style", "Shiny White", "--lighting-style", "Sunset"},
         [](const LookOfFrame& l) { return l.meanRed > l.meanBlue + 30; }, "warm light"},
        {"Night Blue", {"--style", "Shiny White", "--lighting-style", "Night Blue"},
         [](const LookOfFrame& l) { return l.meanBlue > l.meanRed + 30; }, "blue light"},
    };
    const std::filesystem::path shown = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shown);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(std::vector<std::string>{"--text", "Ab", "--resolution", "160x90", "--output",
                                                             dir.File("out"), "--name", "look"} +
                                        user.module + c.options,
                                    user.env);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::string kept = std::string("render-tool-swatch-") + c.name + ".png";
        std::replace(kept.begin(), kept.end(), ' ', '-');
        tolbtest::WriteWholeFile(shown / kept, tolbtest::ReadWholeFile(dir.File("out/look_0000.png")));
        const LookOfFrame look = LookOf(ReadPng(dir.File("out/look_0000.png")));
        ASSERT_GT(look.covered, 300);
        EXPECT_TRUE(c.holds(look)) << c.promise << ": dark " << look.dark << ", bright " << look.bright << ", red "
                                   << look.red << ", gold " << look.gold << ", mean " << look.meanRed << " "
                                   << look.meanGreen << " " << look.meanBlue;
    }

    std::filesystem::remove(dir.File("home/Documents/Tolbrane/3D Dravonel Zoruzod AE 6/Tolbrane Maps/Carbon Weave.png"));
    std::filesystem::remove(dir.File("out/gone_0000.png"));
    const ToolRun gone = RunTool(std::vector<std::string>{"--text", "Ab", "--resolution", "64x36", "--output",
                                                          dir.File("out"), "--name", "gone", "--style", "Carbon Fibre"} +
                                     user.module,
                                 user.env);
    EXPECT_NE(gone.exitCode, 0) << gone.output;
    EXPECT_NE(gone.output.find("missing-picture placeholder for \"Carbon Weave.png\""), std::string::npos)
        << gone.output;
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/gone_0000.png")));
}

// Every shipped animation preset does what its name says, applied to a text on a new
// user's home: an entrance ends with the text whole and starts otherwise (a fade-in or a
// fly-in from a side with nothing in the frame), an exit starts with the text whole and
// ends with nothing in the frame, and a wave moves the letters from frame to frame. On
// their way the letters are seen moving the way the name says, flying apart, one after
// the other, larger than at rest (a zoom), turned (a spin, a flip, a swing) or fading.
// At rest every preset shows the same whole text.
TEST(RenderTool, EveryShippedAnimationPresetDoesWhatItsNameSays) {
    tolbtest::TempDir dir;
    const NewUser user(dir);
    enum Kind { kEntrance, kExit };
    // How the letters move while they are seen: along the picture's x or y (1 right or
    // down, -1 left or up, 0 not along it), spreading apart, one letter after the other.
    struct Case {
        const char* name;
        Kind kind;
        bool startsEmpty;  ///< an entrance whose first frame shows nothing
        int moveX = 0, moveY = 0;
        bool spreads = false;
        bool letterByLetter = false;
        /// How the letters look while they are seen, besides where they are: larger than at
        /// rest (coming from in front of it), turned (their box of another shape), fading
        /// (the same box, its ink rising or falling frame by frame).
        enum Shape { kAsAtRest, kLarger, kTurned, kFading } shape = kAsAtRest;
    };
    const Case kCases[] = {
        {"Entrances/Rise", kEntrance, false, 0, -1},
        {"Entrances/Drop In", kEntrance, true, 0, 1},
        {"Entrances/Fly In From Left", kEntrance, true, 1, 0},
        {"Entrances/Fly In From Right", kEntrance, true, -1, 0},
        {"Entrances/Fly In From Top", kEntrance, true, 0, 1},
        {"Entrances/Fly In From Bottom", kEntrance, true, 0, -1},
        {"Entrances/Fly In From Front", kEntrance, true},
        {"Entrances/Spin In", kEntrance, true, 0, 0, false, false, Case::kTurned},
        {"Entrances/Flip In", kEntrance, false, 0, 0, false, false, Case::kTurned},
        {"Entrances/Zoom In", kEntrance, true, 0, 0, false, false, Case::kLarger},
        {"Entrances/Fade In", kEntrance, true, 0, 0, false, false, Case::kFading},
        {"Entrances/Typewriter", kEntrance, true, 0, 0, false, true},
        {"Entrances/Wave", kEntrance, false},
        {"Entrances/Scatter In", kEntrance, true, 0, 0, true},
        {"Entrances/Swing In", kEntrance, false, 0, 0, false, false, Case::kTurned},
        {"Entrances/Tumble In", kEntrance, true, 0, 1},
        {"Exits/Explode", kExit, false, 0, 0, true},
        {"Exits/Fade Out", kExit, false, 0, 0, false, false, Case::kFading},
        {"Exits/Fall Away", kExit, false, 0, 1},
        {"Exits/Fly Out To Right", kExit, false, 1, 0},
    };
    const std::vector<std::string> job = std::vector<std::string>{"--text", "Ab", "--view", "0", "--resolution",
                                                                  "96x54", "--output", dir.File("out")} +
                                         user.module;
    // The presets the libraries hold, as an unknown name lists them: each is in the table.
    const ToolRun listing = RunTool(job + std::vector<std::string>{"--animation-preset", "No Such Move"}, user.env);
    EXPECT_NE(listing.exitCode, 0);
    size_t listed = 0;
    for (size_t at = listing.output.find("\n  "); at != std::string::npos; at = listing.output.find("\n  ", at + 1)) {
        const size_t end = listing.output.find('\n', at + 1);
        const std::string name = listing.output.substr(at + 3, end == std::string::npos ? end : end - at - 3);
        if (name.find('/') == std::string::npos || name.find("Segment") != std::string::npos) continue;
        ++listed;
        EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const Case& c) { return name == c.name; }))
            << name << " is not in the table";
    }
    EXPECT_GE(listed, std::size(kCases)) << listing.output;

    // The covered pixels of the text at rest (an entrance's end, an exit's start), by preset.
    std::vector<std::pair<std::string, int>> atRest;
    constexpr int kLast = 52, kStep = 4;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string stem = c.name;
        std::replace(stem.begin(), stem.end(), '/', '-');
        std::replace(stem.begin(), stem.end(), ' ', '-');
        const ToolRun run = RunTool(job + std::vector<std::string>{"--animation-preset", c.name, "--name", stem,
                                                                   "--frames", "0-" + std::to_string(kLast), "--step",
                                                                   std::to_string(kStep)},
                                    user.env);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        std::vector<Picture> frames;
        for (int frame = 0; frame <= kLast; frame += kStep) {
            char name[16];
            std::snprintf(name, sizeof name, "_%04d.png", frame);
            frames.push_back(ReadPng(dir.File("out/" + stem + name)));
            ASSERT_EQ(frames.back().width, 96) << frame;
        }
        const int first = CoveredPixels(frames.front()), last = CoveredPixels(frames.back());
        EXPECT_TRUE(frames.front().pixels != frames.back().pixels) << "nothing happens";
        if (c.kind == kEntrance) {
            atRest.emplace_back(c.name, last);
            if (c.startsEmpty) EXPECT_EQ(first, 0) << "the text shows before it enters";
        } else {
            atRest.emplace_back(c.name, first);
            EXPECT_EQ(last, 0) << "the text is still there at the end";
        }
        // Where the letters are seen between the ends, frame by frame.
        struct Look {
            int covered = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
            double x = 0, y = 0;
            double ink = 0;  ///< the frame's alpha summed, in wholly covered pixels
        };
        auto look = [](const Picture& picture) {
            Look l;
            l.minX = picture.width;
            l.minY = picture.height;
            for (int y = 0; y < picture.height; ++y)
                for (int x = 0; x < picture.width; ++x) {
                    l.ink += picture.At(x, y)[3] / 255.0;
                    if (picture.At(x, y)[3] <= 128) continue;
                    ++l.covered;
                    l.x += x;
                    l.y += y;
                    l.minX = std::min(l.minX, x);
                    l.maxX = std::max(l.maxX, x);
                    l.minY = std::min(l.minY, y);
                    l.maxY = std::max(l.maxY, y);
                }
            if (l.covered > 0) {
                l.x /= l.covered;
                l.y /= l.covered;
            }
            return l;
        };
        const Look rest = look(c.kind == kEntrance ? frames.back() : frames.front());
        ASSERT_GT(rest.covered, 0);
        std::vector<Look> seen;  // the frames that show a part of a letter or more
        for (const Picture& frame : frames)
            if (Look l = look(frame); l.covered > rest.covered / 20) seen.push_back(l);
        // How far the letters seen stand from their rest along a way, by the edges of what
        // they cover (the letters go one after the other, so one edge may still rest).
        auto along = [&rest](const Look& l, int wayX, int wayY) {
            return std::max({wayX * (l.minX - rest.minX), wayX * (l.maxX - rest.maxX), wayY * (l.minY - rest.minY),
                             wayY * (l.maxY - rest.maxY)});
        };
        if (c.moveX != 0 || c.moveY != 0) {
            // An exit's letters are seen on their way from their rest, an entrance's on
            // theirs to it, the way the name says.
            const int sign = c.kind == kExit ? 1 : -1;
            int farthest = 0;
            for (const Look& l : seen) farthest = std::max(farthest, along(l, sign * c.moveX, sign * c.moveY));
            EXPECT_GT(farthest, 3) << "the letters are not seen moving the way the name says";
        }
        if (c.spreads) {
            int farthest = 0;
            for (const Look& l : seen)
                farthest = std::max({farthest, along(l, 1, 0), along(l, -1, 0), along(l, 0, 1), along(l, 0, -1)});
            EXPECT_GT(farthest, 3) << "the letters are not seen flying apart";
        }
        // How the letters look on their way: larger than at rest (covering more than the
        // whole text does there), or turned (their box of another shape than at rest, and
        // not the box of letters come to rest before the others: inside the text's at rest
        // with its first or last letter's side there), or fading where they rest (their ink
        // rising frame by frame into the text at rest, or falling from it, through partly
        // clear letters).
        if (c.shape == Case::kLarger) {
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const Look& l) { return l.covered > rest.covered; }))
                << "the letters are not seen larger than at rest";
        }
        if (c.shape == Case::kTurned) {
            const double restAspect = double(rest.maxX - rest.minX + 1) / double(rest.maxY - rest.minY + 1);
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const Look& l) {
                const double aspect = double(l.maxX - l.minX + 1) / double(l.maxY - l.minY + 1);
                const bool inside = l.minX >= rest.minX - 1 && l.maxX <= rest.maxX + 1 && l.minY >= rest.minY - 1 &&
                                    l.maxY <= rest.maxY + 1;
                const bool restingSide = std::abs(l.minX - rest.minX) <= 1 || std::abs(l.maxX - rest.maxX) <= 1;
                return std::fabs(aspect / restAspect - 1.0) > 0.2 && !(inside && restingSide);
            })) << "the letters are not seen turned";
        }
        if (c.shape == Case::kFading) {
            std::vector<Look> looks;
            for (const Picture& frame : frames) looks.push_back(look(frame));
            if (c.kind == kExit) std::reverse(looks.begin(), looks.end());
            bool partlyClear = false;
            for (size_t k = 0; k < looks.size(); ++k) {
                const Look& l = looks[k];
                if (k > 0) EXPECT_GE(l.ink, looks[k - 1].ink - rest.ink / 100) << "frame " << k << " of the fade";
                EXPECT_TRUE(l.covered == 0 || (l.minX >= rest.minX - 1 && l.maxX <= rest.maxX + 1 &&
                                               l.minY >= rest.minY - 1 && l.maxY <= rest.maxY + 1))
                    << "frame " << k << " of the fade shows the letters away from their rest";
                partlyClear = partlyClear || std::fabs(l.ink - l.covered) > rest.ink / 20;
            }
            EXPECT_TRUE(partlyClear) << "no frame shows the letters partly clear";
        }
        if (c.kind == kExit) {
            // The letters leave over the transition, not all at once at its end.
            std::set<std::vector<std::array<uint8_t, 4>>> shown;
            for (const Picture& frame : frames)
                if (CoveredPixels(frame) > 0) shown.insert(frame.pixels);
            EXPECT_GE(shown.size(), 4u) << "the text stands still until it is gone";
        }
        if (c.letterByLetter) {
            // A frame shows the first letter and not yet the second: the covered pixels lie
            // in the left part of where the text comes to rest.
            const int middle = (rest.minX + rest.maxX) / 2;
            bool firstAlone = false;
            for (const Picture& frame : frames) {
                int left = 0, right = 0;
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width; ++x)
                        if (frame.At(x, y)[3] > 128) (x <= middle ? left : right) += 1;
                firstAlone = firstAlone || (left > rest.covered / 4 && right < rest.covered / 20);
            }
            EXPECT_TRUE(firstAlone) << "the letters do not appear one after the other";
        }
        // The letters rise one after the other: the move passes through several pictures
        // between the empty start and the text at rest, not one jump.
        if (std::string(c.name) == "Entrances/Wave") {
            std::set<std::vector<std::array<uint8_t, 4>>> between;
            for (const Picture& frame : frames)
                if (frame.pixels != frames.front().pixels && frame.pixels != frames.back().pixels)
                    between.insert(frame.pixels);
            EXPECT_GE(between.size(), 3u) << "the letters do not rise one after the other";
        }
    }
    // At rest every preset shows the whole text, framed alike.
    std::vector<int> covered;
    for (const auto& [name, pixels] : atRest) covered.push_back(pixels);
    std::nth_element(covered.begin(), covered.begin() + std::ptrdiff_t(covered.size() / 2), covered.end());
    const int median = covered[covered.size() / 2];
    EXPECT_GT(median, 200);
    for (const auto& [name, pixels] : atRest) EXPECT_NEAR(pixels, median, median / 10) << name << ": not whole at rest";
}

// Ctrl-C in the middle of a render ends the program at once, leaving neither the folder of
// its own it keeps under the temporary folder nor a frame written half-way.
TEST(RenderTool, InterruptedRenderLeavesNoTemporaryFiles) {
    tolbtest::TempDir dir;
    const std::string temp = dir.File("tmp");
    const std::string out = dir.File("out");
    std::filesystem::create_directories(temp);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", temp.c_str(), 1);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execl(TOLB_RENDER_TOOL, TOLB_RENDER_TOOL, "--text", "Go", "--frames", "0-300", "--resolution", "160x90",
                "--output", out.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Interrupted once the frames are being written.
    bool rendering = false;
    int status = 0;
    pid_t ended = 0;
    for (int wait = 0; wait < 1200 && !rendering && ended == 0; ++wait) {
        rendering = std::filesystem::exists(out + "/frame_0001.png");
        if (!rendering) ::usleep(100000);
        ended = ::waitpid(child, &status, WNOHANG);
    }
    ASSERT_EQ(ended, 0) << "the render ended before it was interrupted";
    EXPECT_TRUE(rendering);
    EXPECT_FALSE(FilesIn(temp).empty()) << "the program keeps a folder of its own while it runs";
    ::kill(child, SIGINT);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_TRUE(FilesIn(temp).empty()) << FilesIn(temp).front();
    for (const std::string& name : FilesIn(out)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}
