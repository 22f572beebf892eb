// Every printable Windows-1252 character of every installed font (as the application's
// font list finds them), extruded with the default style at Render quality, must come out
// as a clean solid: no open edge, no edge of more than two faces, no front or back polygon
// facing into the solid, face outline loops that do not cross (the walls are swept along
// them), and a front face covering the glyph's non-zero fill. A table of characters with
// thin strokes goes through every library bevel as well.
//
// CI runs a sample: one font file of each family in each font folder (every format and
// file form the readers take), each extruding a different stride of the characters, so
// that together they cover every code once, and every third library bevel on one
// character of the thin-stroke table each, in turn. TOLB_FONT_SWEEP=all runs every
// character of every font, and every library bevel on the thin-stroke table of every font
// that has it.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileL.h"
#include "extrude/ProfileT.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "objects/Profile.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/DAGNode.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"
#include "platform/FontCatalog.h"

#include "FactoryRecipes.h"
#include "GlyphSolidChecks.h"
#include "support/FreeTypeCharacters.h"
#include "support/SceneTextStream.h"
#include "support/TestFonts.h"

#include <clipper.hpp>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace extrudetest {
std::string SolidProblems(const PackedObjDB& mesh, double weldTolerance, double& outVolume);
int32_t CrowdedEdgeCount(const PackedObjDB& mesh, double weldTolerance);
/// The edges left open when each vertex joins the first place within the tolerance, never
/// two places through a third (as exporters and readers weld).
int32_t PairwiseWeldOpenEdges(const PackedObjDB& mesh, double weldTolerance);
}  // namespace extrudetest

namespace {

constexpr double kTextSize = 72.0;

bool FullSweep() {
    const char* value = std::getenv("TOLB_FONT_SWEEP");
    return value != nullptr && std::strcmp(value, "all") == 0;
}

// The printable characters of code page 1252: ASCII from "!", the defined codes of
// 0x80 .. 0x9F, and 0xA1 .. 0xFF but the soft hyphen.
std::vector<uint16_t> PrintableCodes() {
    std::vector<uint16_t> codes;
    for (uint16_t code = 0x21; code <= 0xFF; ++code) {
        if (code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D ||
            code == 0xA0 || code == 0xAD)
            continue;
        codes.push_back(code);
    }
    return codes;
}

struct FontCase {
    FontCatalogEntry entry;
    size_t index = 0;
    size_t count = 0;  ///< fonts in the sweep
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.entry.filePath; }

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

std::vector<FontCase> InstalledFonts() {
    std::vector<FontCase> cases;
    std::set<std::pair<std::string, std::string>> sampled;  // (folder, family) in the sample
    for (const FontCatalogEntry& entry : FontCatalog::ListInstalledFonts()) {
        if (entry.faceIndex != 0) continue;  // collections: their first face stands for them
        if (!FullSweep() && !sampled.insert({FolderOf(entry.filePath), entry.faceName}).second) continue;
        cases.push_back({entry, cases.size()});
    }
    for (FontCase& c : cases) c.count = cases.size();
    return cases;
}

std::string FontCaseName(const testing::TestParamInfo<FontCase>& info) {
    std::string name = std::to_string(info.param.index) + "_";
    for (char c : info.param.entry.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

std::unique_ptr<tolbrane::Font> LoadFont(const FontCatalogEntry& entry, const std::vector<uint16_t>& wanted) {
    tolbrane::CodeList codes;
    for (uint16_t code : wanted) codes.Append(code);
    return std::make_unique<tolbrane::Font>(false, entry.kind, entry.name.c_str(), entry.filePath.c_str(), &codes);
}

// The area the glyph's flattened polygons fill by the non-zero rule, grown by the face
// offset, by Clipper.
double NonZeroFillArea(ProfileGeometry& flattened, double grow) {
    constexpr double kScale = 1 << 20;
    ClipperLib::Paths paths;
    IntArray vertices, texCoords, normals;
    for (int32_t p = 0; p < flattened.PolygonCount(); ++p) {
        int32_t kind = 0, part = 0;
        flattened.GetPolygon(p, kind, part, vertices, texCoords, normals);
        ClipperLib::Path path;
        for (int32_t v : vertices) {
            const Point2& point = flattened.Vertex(v);
            path.push_back({ClipperLib::cInt(std::llround(point.x * kScale)),
                            ClipperLib::cInt(std::llround(point.y * kScale))});
        }
        paths.push_back(path);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths united;
    clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    ClipperLib::ClipperOffset offset(4.0);
    offset.AddPaths(united, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
    ClipperLib::Paths grown;
    offset.Execute(grown, grow * kScale);
    double area = 0.0;
    for (const ClipperLib::Path& path : grown) area += ClipperLib::Area(path);
    return area / (kScale * kScale);
}

// One character of a font in a scene of its own, extruded with the default style or with
// the library bevel of that index; null members when the scene could not be set up.
struct ExtrudedLetter {
    std::unique_ptr<SceneX> scene;
    ObjectXStyle* style = nullptr;
    ObjectX* object = nullptr;  ///< the scene owns it
};

ExtrudedLetter ExtrudeLetter(const InputProfile2& outline, int32_t libraryBevel) {
    ExtrudedLetter letter;
    letter.scene = NewDefaultScene("sweep", true);
    if (letter.scene == nullptr) return letter;
    ObjectXStyle* style = letter.scene->FindObjectStyle(ObjectX::kDefaultStyleName);
    if (style == nullptr) return letter;
    if (libraryBevel >= 0) {
        Profile* bevel = GetOrCopyBuiltinBevel(letter.scene.get(), libraryBevel);
        if (bevel == nullptr) return letter;
        style->SetPerimProfile(bevel->GetName());
        style->SetHoleProfile(bevel->GetName());
    }
    auto* glyph = new ProfileT(*letter.scene, "glyph", nullptr, 0);  // the scene owns it
    glyph->SetOutline(outline);
    letter.object = new ObjectX(*letter.scene, "character");
    letter.object->SetFace("glyph");
    letter.object->SetStyle(ObjectX::kDefaultStyleName);
    letter.style = style;
    return letter;
}

// Extrudes one character of the font with the style's bevel (or the library bevel of that
// index) at Render quality and reports every way it falls short of a clean solid.
void ExpectCleanSolid(const tolbrane::Font& font, uint16_t code, int32_t libraryBevel) {
    SCOPED_TRACE("code " + std::to_string(code));
    InputProfile2 outline = font.GlyphOutline(code);
    if (font.SlotForCode(code, false) < 0 || outline.outlines.Count() == 0) return;
    outline.Scale(kTextSize, kTextSize);

    const ExtrudedLetter letter = ExtrudeLetter(outline, libraryBevel);
    ASSERT_NE(letter.object, nullptr);
    ObjectX* object = letter.object;
    ObjectXStyle* style = letter.style;

    constexpr int kMode = DAGNode::kModeRender;
    testing::internal::CaptureStdout();
    const PackedObjDB* mesh = object->MeshForMode(kMode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the extrusion printed";
    // The flattening the face was built from.
    auto* flattened =
        static_cast<ProfileGeometry*>(object->FacePortFor(kMode).flattenedProfileInput.GetSourceValue());
    ASSERT_NE(flattened, nullptr);
    const double fill = NonZeroFillArea(*flattened, 0.03);
    if (fill <= 0.0) return;  // nothing to extrude
    ASSERT_NE(mesh, nullptr);

    double volume = 0.0;
    EXPECT_EQ(extrudetest::SolidProblems(*mesh, 1e-3, volume), "");
    EXPECT_EQ(extrudetest::FirstCrossing(*object, kMode), "");
    const double depth = style->depth;
    for (const double facing : {1.0, -1.0}) {
        SCOPED_TRACE(facing > 0 ? "front face" : "back face");
        const extrudetest::CapCover cap = extrudetest::MeasureCap(*mesh, facing * depth / 2, facing);
        EXPECT_LT(cap.reversedArea, 1e-3 * fill);
        if (libraryBevel < 0) {
            EXPECT_NEAR(cap.signedArea, fill, 5e-3 * fill);
        }
    }
}

class FontSweep : public testing::TestWithParam<FontCase> {};

TEST_P(FontSweep, EveryCharacterIsACleanSolid) {
    const FontCase& c = GetParam();
    SCOPED_TRACE(c.entry.filePath);
    const std::vector<uint16_t> all = PrintableCodes();
    std::vector<uint16_t> codes;
    // In the sample each font takes every count-th code from its own place.
    for (size_t k = FullSweep() ? 0 : c.index; k < all.size(); k += FullSweep() ? 1 : c.count)
        codes.push_back(all[k]);
    const std::unique_ptr<tolbrane::Font> font = LoadFont(c.entry, codes);
    const char* refusal = font->errorMessage != nullptr ? font->errorMessage : "";
    // A font of bitmaps only (Debian's colour emoji font) is refused with a reason, and
    // rightly: it holds nothing to extrude. Any other refusal is a fault.
    if (font->errorCode != 0 && !tolbtest::FreeTypeHasOutlineGlyphs(c.entry.filePath.c_str(), c.entry.faceIndex))
        GTEST_SKIP() << "refused, and FreeType finds no outline glyph in it either: " << refusal;
    ASSERT_EQ(font->errorCode, 0) << refusal;
    for (uint16_t code : codes) ExpectCleanSolid(*font, code, -1);
}

INSTANTIATE_TEST_SUITE_P(Installed, FontSweep, testing::ValuesIn(InstalledFonts()), FontCaseName);
// A machine without fonts has nothing to sweep.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FontSweep);

// Thin strokes, hairline serifs and italics: the library bevels push such outlines in and
// out by more than a stroke's width.
struct ThinStrokeCase {
    const char* file;
    const char* characters;
};

const ThinStrokeCase kThinStrokes[] = {
    {tolbtest::fonts::kDejaVuSansExtraLight, "le"},
    {tolbtest::fonts::kNimbusRomanItalicOtf, "fM"},
    {tolbtest::fonts::kZ003T1, "a"},
};
constexpr int32_t kThinStrokeCount = 5;  // characters in the table

// Fonts load once for all bevels.
const tolbrane::Font& ThinStrokeFont(size_t index) {
    static std::vector<std::unique_ptr<tolbrane::Font>> fonts = [] {
        std::vector<std::unique_ptr<tolbrane::Font>> loaded;
        for (const ThinStrokeCase& c : kThinStrokes) {
            FontCatalogEntry entry;
            entry.filePath = c.file;
            entry.name = c.file;
            const char* extension = std::strrchr(c.file, '.');
            entry.kind = std::strcmp(extension, ".t1") == 0    ? tolbrane::Font::kType1
                         : std::strcmp(extension, ".otf") == 0 ? tolbrane::Font::kOpenType
                                                               : tolbrane::Font::kTrueType;
            std::vector<uint16_t> codes;
            for (const char* p = c.characters; *p != '\0'; ++p) codes.push_back(uint8_t(*p));
            loaded.push_back(LoadFont(entry, codes));
        }
        return loaded;
    }();
    return *fonts[index];
}

// The library's size; BevelLibraryExtrusionTest checks it against the built scene.
constexpr int32_t kLibraryBevels = 107;

class LibraryBevelSweep : public testing::TestWithParam<int32_t> {
protected:
    static void SetUpTestSuite() { (void)BuildBuiltinBevelScene(); }
    static void TearDownTestSuite() { BuiltinBevelScene::Free(); }
};

// CI takes every third bevel and one character of the table per bevel, in turn; the full
// sweep takes every bevel and every character.
TEST_P(LibraryBevelSweep, ThinStrokesStayCleanSolids) {
    const int32_t bevel = GetParam();
    for (const ThinStrokeCase& c : kThinStrokes) TOLB_REQUIRE_FONT(c.file);
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    SCOPED_TRACE(BuiltinBevelScene::NameAt(bevel));
    int32_t place = 0;
    for (size_t f = 0; f < std::size(kThinStrokes); ++f) {
        const tolbrane::Font& font = ThinStrokeFont(f);
        ASSERT_EQ(font.errorCode, 0) << kThinStrokes[f].file;
        SCOPED_TRACE(kThinStrokes[f].file);
        for (const char* p = kThinStrokes[f].characters; *p != '\0'; ++p, ++place) {
            if (FullSweep() || place == bevel % kThinStrokeCount) ExpectCleanSolid(font, uint8_t(*p), bevel);
        }
    }
}

std::vector<int32_t> SweptBevels() {
    constexpr int32_t kSampleStride = 3;
    std::vector<int32_t> bevels;
    for (int32_t bevel = 0; bevel < kLibraryBevels; bevel += FullSweep() ? 1 : kSampleStride) bevels.push_back(bevel);
    return bevels;
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryBevelSweep, testing::ValuesIn(SweptBevels()));

// Recorded outlines of letters (at the sweep's text size) that once came out of a library
// bevel with faults in their walls. Edges of more than two faces: a ring point left
// between two neighbours the offset gathered to one place, and blended rings that shrink a
// sharp corner of the loop below the weld tolerance toward such a place, made spikes of no
// width along which the walls lay on each other. Walls passing through each other: two
// edges of a ring passed each other on the way out and parted again at the offset the
// sweep blends its inner rings toward, or two edges in line moved over each other.
// A recorded outline of data/glyphs, held by a scene of its own; no outline when the file
// cannot be read.
struct RecordedOutline {
    std::unique_ptr<SceneX> holder;
    const InputProfile2* outline = nullptr;
};

RecordedOutline ReadRecordedOutline(const char* name) {
    RecordedOutline recorded;
    std::ifstream file(std::string(TOLB_TEST_DATA_DIR) + "/glyphs/" + name);
    if (!file.is_open()) return recorded;
    std::stringstream text;
    text << file.rdbuf();
    recorded.holder = std::make_unique<SceneX>("recorded");
    auto* profile = new ProfileT(*recorded.holder, "recorded", nullptr, 0);  // the scene owns it
    if (tolbtest::ReadBlockInto(text.str(), *profile) == 0) recorded.outline = profile->Outline();
    return recorded;
}

struct RecordedGlyphCase {
    const char* file;   ///< in data/glyphs
    const char* bevel;  ///< library bevel name
    bool wallsApart;    ///< no two walls pass through each other
};

void PrintTo(const RecordedGlyphCase& c, std::ostream* os) { *os << c.file << " / " << c.bevel; }

class RecordedGlyphSolids : public testing::TestWithParam<RecordedGlyphCase> {
protected:
    static void SetUpTestSuite() { (void)BuildBuiltinBevelScene(); }
    static void TearDownTestSuite() { BuiltinBevelScene::Free(); }
};

TEST_P(RecordedGlyphSolids, ComeOutAsCleanSolids) {
    const RecordedGlyphCase& c = GetParam();
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    int32_t bevel = -1;
    for (int32_t i = 0; i < BuiltinBevelScene::Count() && bevel < 0; ++i)
        if (std::strcmp(BuiltinBevelScene::NameAt(i), c.bevel) == 0) bevel = i;
    ASSERT_GE(bevel, 0) << c.bevel;
    const RecordedOutline recorded = ReadRecordedOutline(c.file);
    ASSERT_NE(recorded.outline, nullptr) << c.file;

    const ExtrudedLetter letter = ExtrudeLetter(*recorded.outline, bevel);
    ASSERT_NE(letter.object, nullptr);
    testing::internal::CaptureStdout();
    const PackedObjDB* mesh = letter.object->MeshForMode(DAGNode::kModeRender);
    (void)testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->faces.Count(), 0);
    double volume = 0.0;
    EXPECT_EQ(extrudetest::SolidProblems(*mesh, 1e-3, volume), "");
    if (c.wallsApart) EXPECT_FALSE(extrudetest::WallsCross(*mesh, 1e-4));
}

const RecordedGlyphCase kRecordedGlyphs[] = {
    {"dingbat_minus.txt", "Tongue, Beveled", true},          // a thin hole's ring gathered but for one point
    {"dingbat_grave.txt", "VexCave, Pouting", true},         // a zigzag of blended points near a gathered one
    {"mono_cube.txt", "Semicircle, 6 Stripe", true},         // sharp corners of a superscript three
    {"italic_trademark.txt", "Semicircle, 6 Stripe", false}, // an italic's sharp corner
    {"narrow_a_acute.txt", "Round, Mushroom Cap", true},     // the apex of a narrow A's counter
    {"bookman_x.txt", "Semicircle", true},                   // a serif's inner corner
    {"bookman_ae.txt", "Round, Mushroom Cap", true},         // where the ligature's bowls meet
    {"bookman_a_ring.txt", "Tiers, Rounded", true},          // a ring above its bowl
    {"bookman_y.txt", "Round Edges, Large", true},           // serif tops in line across a gap
    {"libertine_l.txt", "Pipe, Full", true},                 // a serif's tip, reported with slivers
};

INSTANTIATE_TEST_SUITE_P(Library, RecordedGlyphSolids, testing::ValuesIn(kRecordedGlyphs));

// Letters of the installed fonts under the default style and every library bevel: none may
// have an edge of more than two faces, and few may have walls passing through each other
// (bevels offset past thin strokes or into a neighbouring contour). CI takes one character
// for every fourth bevel from the build's own fonts; the full sweep takes every printable character of every font
// under every bevel and prints the letters whose walls cross.
class FontBevelSweep : public testing::Test {
protected:
    static void SetUpTestSuite() { (void)BuildBuiltinBevelScene(); }
    static void TearDownTestSuite() { BuiltinBevelScene::Free(); }
};

// Letters with crossing walls in the sample: none.
constexpr int32_t kCrossingLettersInSample = 0;

// The sample's fonts: those of the font packages the build installs (build.sh), so that
// which letters it meets does not move with whatever other fonts a machine has. The full
// sweep takes every installed font.
std::vector<FontCase> SampledBevelFonts() {
    if (FullSweep()) return InstalledFonts();
    static const char* const kBuildPackageFolders[] = {
        "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/liberation/",
        "/usr/share/fonts/opentype/urw-base35/", "/usr/share/fonts/type1/urw-base35/",
        "/usr/share/fonts/truetype/wqy/"};
    std::vector<FontCase> fonts;
    for (const FontCase& c : InstalledFonts()) {
        for (const char* folder : kBuildPackageFolders) {
            if (c.entry.filePath.rfind(folder, 0) == 0) {
                fonts.push_back(c);
                break;
            }
        }
    }
    return fonts;
}

TEST_F(FontBevelSweep, LettersStayManifoldAndFewWallsCross) {
    const std::vector<FontCase> fonts = SampledBevelFonts();
    if (fonts.empty()) GTEST_SKIP() << "no fonts installed";
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<uint16_t> all = PrintableCodes();
    // What each bevel extrudes: (font, code) pairs; each font loads once with all its codes.
    std::vector<std::vector<std::pair<size_t, uint16_t>>> picks(size_t(kLibraryBevels + 1));
    std::vector<std::vector<uint16_t>> codesOfFont(fonts.size());
    for (int32_t bevel = -1; bevel < kLibraryBevels; ++bevel) {
        for (size_t f = 0; f < fonts.size(); ++f) {
            for (size_t k = 0; k < all.size(); ++k) {
                const size_t place = size_t(bevel + 1);
                // The sample: one character for every fourth bevel (the default style
                // first), from the next font in turn; the thin-stroke sweep above covers
                // the bevels between.
                constexpr size_t kBevelStride = 4;
                if (!FullSweep() && (place % kBevelStride != 0 || f != (place / kBevelStride) % fonts.size() ||
                                     k != (place * 37) % all.size()))
                    continue;
                picks[size_t(bevel + 1)].push_back({f, all[k]});
                codesOfFont[f].push_back(all[k]);
            }
        }
    }
    std::vector<std::unique_ptr<tolbrane::Font>> loaded(fonts.size());
    for (size_t f = 0; f < fonts.size(); ++f)
        if (!codesOfFont[f].empty()) loaded[f] = LoadFont(fonts[f].entry, codesOfFont[f]);

    int32_t letters = 0;
    int32_t crossingCount = 0;
    std::string nonManifold, crossing;
    for (int32_t bevel = -1; bevel < kLibraryBevels; ++bevel) {
        for (const auto& [f, code] : picks[size_t(bevel + 1)]) {
            const tolbrane::Font& font = *loaded[f];
            if (font.errorCode != 0) continue;
            InputProfile2 outline = font.GlyphOutline(code);
            if (font.SlotForCode(code, false) < 0 || outline.outlines.Count() == 0) continue;
            outline.Scale(kTextSize, kTextSize);
            const ExtrudedLetter letter = ExtrudeLetter(outline, bevel);
            ASSERT_NE(letter.object, nullptr);
            testing::internal::CaptureStdout();
            const PackedObjDB* mesh = letter.object->MeshForMode(DAGNode::kModeRender);
            (void)testing::internal::GetCapturedStdout();
            if (mesh == nullptr || mesh->faces.Count() == 0) continue;
            ++letters;
            const std::string name = fonts[f].entry.name + " code " + std::to_string(code) + " bevel " +
                                     (bevel < 0 ? std::string("default") : BuiltinBevelScene::NameAt(bevel)) + "\n";
            if (extrudetest::CrowdedEdgeCount(*mesh, 1e-3) > 0) nonManifold += name;
            if (extrudetest::WallsCross(*mesh, 1e-4)) {
                ++crossingCount;
                crossing += name;
            }
        }
    }
    RecordProperty("letters", letters);
    RecordProperty("crossing", crossingCount);
    EXPECT_EQ(nonManifold, "") << "letters with edges of more than two faces";
    if (FullSweep()) {
        std::printf("%d letters, %d with crossing walls:\n%s", letters, crossingCount, crossing.c_str());
    } else {
        EXPECT_LE(crossingCount, kCrossingLettersInSample) << "of " << letters << " letters:\n" << crossing;
    }
}

// ---- Every shipped object style and every library bevel ----------------------------------
//
// Letters of the installed fonts under the default style, under every object style of the
// factory library (its bevel, depth and bevel scale, as the factory content makes it) and
// under every library bevel with the default depth: each must be a clean solid (no open
// edge, no edge of more than two faces, no polygon without area, no corner that is not a
// number, none turned inside out, no front or back polygon facing into the solid), and
// few may have walls passing through each other. The figures per style are printed. CI
// takes a sample: each style its own letters, from the fonts in turn; TOLB_FONT_SWEEP=all
// takes every printable character of every font under the default and the factory styles,
// and shares the same letters out among the library bevels.

// One style of the sweep: the default style, a factory object style, or the default style
// with a library bevel.
struct SweptStyle {
    std::string name;
    const ObjectStyleRecipe* recipe = nullptr;
    int32_t bevel = -1;  ///< library bevel for the default style; -1 keeps its own
};

std::vector<SweptStyle> SweptStyles() {
    std::vector<SweptStyle> styles{{"default", nullptr, -1}};
    for (const ObjectStyleRecipe& recipe : ObjectStyleRecipes()) styles.push_back({recipe.name, &recipe, -1});
    for (int32_t bevel = 0; bevel < BuiltinBevelScene::Count(); ++bevel)
        styles.push_back({std::string("bevel ") + BuiltinBevelScene::NameAt(bevel), nullptr, bevel});
    return styles;
}

// The letter in a scene of its own with the style as the factory content makes it.
ExtrudedLetter ExtrudeLetterInStyle(const InputProfile2& outline, const SweptStyle& swept) {
    if (swept.recipe == nullptr) return ExtrudeLetter(outline, swept.bevel);
    ExtrudedLetter letter = ExtrudeLetter(outline, -1);
    if (letter.object == nullptr) return letter;
    const ObjectStyleRecipe& recipe = *swept.recipe;
    auto* style = new ObjectXStyle(*letter.scene, recipe.name, recipe.parts);  // the scene owns it
    const int32_t index = FindBuiltinBevelIndex(recipe.bevel);
    Profile* bevel = index >= 0 ? GetOrCopyBuiltinBevel(letter.scene.get(), index) : nullptr;
    if (bevel == nullptr) {
        letter.object = nullptr;
        return letter;
    }
    ShapeObjectStyle(recipe, bevel, *style);
    style->Rebuild();
    letter.object->SetStyle(recipe.name);
    letter.style = style;
    return letter;
}

// What one style did to the letters it extruded.
struct StyleFigures {
    int32_t letters = 0;
    int32_t zeroArea = 0;     ///< letters with a polygon without area
    int32_t nonManifold = 0;  ///< with an edge of more than two faces
    int32_t open = 0;         ///< with an open edge
    int32_t reversed = 0;     ///< with an edge run twice one way or a piece of negative volume
    int32_t notANumber = 0;
    int32_t reversedCap = 0;  ///< with front or back polygons facing into the solid
    int32_t crossing = 0;     ///< with walls passing through each other
    int64_t crossingPairs = 0;  ///< pairs of wall polygons passing through each other
    std::string faults;       ///< the letters of the counts above but crossing, one a line
    std::string crossingLetters;
};

void MeasureLetter(ObjectX& object, double depth, const std::string& name, StyleFigures& figures) {
    constexpr int kMode = DAGNode::kModeRender;
    testing::internal::CaptureStdout();
    const PackedObjDB* mesh = object.MeshForMode(kMode);
    (void)testing::internal::GetCapturedStdout();
    if (mesh == nullptr || mesh->faces.Count() == 0) return;
    auto* flattened =
        static_cast<ProfileGeometry*>(object.FacePortFor(kMode).flattenedProfileInput.GetSourceValue());
    const double fill = flattened != nullptr ? NonZeroFillArea(*flattened, 0.03) : 0.0;
    ++figures.letters;
    const extrudetest::SolidReport report = extrudetest::AnalyzeSolid(*mesh, 1e-3);
    double capReversed = 0.0;
    for (const double facing : {1.0, -1.0})
        capReversed = std::fmax(capReversed, extrudetest::MeasureCap(*mesh, facing * depth / 2, facing).reversedArea);
    const bool reversedCap = capReversed >= 1e-3 * fill;
    figures.zeroArea += report.zeroAreaFaces > 0;
    figures.nonManifold += report.crowdedEdges > 0;
    figures.open += report.openEdges > 0;
    figures.reversed += report.flippedEdges > 0 || report.negativeComponents > 0;
    figures.notANumber += report.nonFiniteVertices > 0;
    figures.reversedCap += reversedCap;
    if (extrudetest::WallsCross(*mesh, 1e-4)) {
        const int64_t pairs = extrudetest::CrossingWallPairs(*mesh, 1e-4, INT64_MAX);
        ++figures.crossing;
        figures.crossingPairs += pairs;
        figures.crossingLetters += name + " (" + std::to_string(pairs) + " pairs)\n";
    }
    if (!report.IsClosedAndOriented() || reversedCap)
        figures.faults += name + ": " + report.Describe() + (reversedCap ? "; cap reversed" : "") + "\n";
}

void PrintFiguresHeading() {
    std::printf("%-40s %7s %9s %9s %5s %8s %4s %9s %8s %8s\n", "style", "letters", "zero-area", "crowded", "open",
                "reversed", "NaN", "cap-inside", "crossing", "pairs");
}

void PrintFigures(const std::string& style, const StyleFigures& g) {
    std::printf("%-40s %7d %9d %9d %5d %8d %4d %9d %8d %8lld\n", style.c_str(), g.letters, g.zeroArea, g.nonManifold,
                g.open, g.reversed, g.notANumber, g.reversedCap, g.crossing, static_cast<long long>(g.crossingPairs));
}

class ShippedStyleSweep : public testing::Test {
protected:
    static void SetUpTestSuite() { (void)BuildBuiltinBevelScene(); }
    static void TearDownTestSuite() { BuiltinBevelScene::Free(); }
};

// Characters whose outlines the bevels find hardest: a spiral with a channel narrower than
// a deep bevel, a ligature of crossing strokes, hairline serifs, a fraction's small parts.
constexpr char kHardCharacters[] = "@&gM";

// Letters with walls passing through each other in the CI sample (each style's letters from
// the fonts the build installs): at most a quarter of what they were before the spiral's
// channels and the rings' pinches were resolved. Measured on this sample then, of 15 or 16
// letters a style: Chrome Round, Steel Slab, Copper Pipe and Oak Block 2 each; Gold Rim,
// Glass Block, Marble Tiers, Rubber Stamp and Candy Star 1 each; every other style and
// every library bevel none. A quarter of that is none.
constexpr int32_t kCrossingLettersPerStyle = 0;

TEST_F(ShippedStyleSweep, LettersAreCleanSolidsUnderEveryStyle) {
    const std::vector<FontCase> fonts = SampledBevelFonts();
    if (fonts.empty()) GTEST_SKIP() << "no fonts installed";
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<SweptStyle> styles = SweptStyles();
    const std::vector<uint16_t> all = PrintableCodes();
    const size_t namedStyles = ObjectStyleRecipes().size() + 1;  // the default style first
    // What each style extrudes: (font, code) pairs; each font loads once with all its codes.
    std::vector<std::vector<std::pair<size_t, uint16_t>>> picks(styles.size());
    std::vector<std::set<uint16_t>> codesOfFont(fonts.size());
    const auto pick = [&](size_t style, size_t font, uint16_t code) {
        picks[style].push_back({font, code});
        codesOfFont[font].insert(code);
    };
    if (FullSweep()) {
        // Every code of every font under the default and the factory styles; the library
        // bevels share them, one bevel per letter in turn.
        size_t turn = 0;
        for (size_t f = 0; f < fonts.size(); ++f) {
            for (uint16_t code : all) {
                for (size_t s = 0; s < namedStyles; ++s) pick(s, f, code);
                pick(namedStyles + turn++ % (styles.size() - namedStyles), f, code);
            }
        }
    } else {
        // The sample: the default and the factory styles take a dozen letters at codes
        // spread over the table and the hard characters, the library bevels two letters,
        // each from the next fonts in turn.
        size_t turn = 0;
        for (size_t s = 0; s < styles.size(); ++s) {
            const bool named = s < namedStyles;
            for (size_t k = 0; k < (named ? 12u : 2u); ++k, ++turn) pick(s, turn % fonts.size(), all[(turn * 37) % all.size()]);
            if (!named) continue;
            for (const char* c = kHardCharacters; *c != '\0'; ++c, ++turn) pick(s, turn % fonts.size(), uint8_t(*c));
        }
    }
    std::vector<std::unique_ptr<tolbrane::Font>> loaded(fonts.size());
    for (size_t f = 0; f < fonts.size(); ++f)
        if (!codesOfFont[f].empty())
            loaded[f] = LoadFont(fonts[f].entry, std::vector<uint16_t>(codesOfFont[f].begin(), codesOfFont[f].end()));

    std::vector<StyleFigures> figures(styles.size());
    for (size_t s = 0; s < styles.size(); ++s) {
        for (const auto& [f, code] : picks[s]) {
            const tolbrane::Font& font = *loaded[f];
            if (font.errorCode != 0) continue;
            InputProfile2 outline = font.GlyphOutline(code);
            if (font.SlotForCode(code, false) < 0 || outline.outlines.Count() == 0) continue;
            outline.Scale(kTextSize, kTextSize);
            const ExtrudedLetter letter = ExtrudeLetterInStyle(outline, styles[s]);
            ASSERT_NE(letter.object, nullptr) << styles[s].name;
            MeasureLetter(*letter.object, letter.style->depth,
                          fonts[f].entry.name + " code " + std::to_string(code), figures[s]);
        }
    }
    PrintFiguresHeading();
    for (size_t s = 0; s < styles.size(); ++s) {
        const StyleFigures& g = figures[s];
        PrintFigures(styles[s].name, g);
        SCOPED_TRACE(styles[s].name);
        if (FullSweep()) {
            EXPECT_EQ(g.faults, "");
            continue;
        }
        EXPECT_EQ(g.faults, "");
        EXPECT_LE(g.crossing, kCrossingLettersPerStyle) << "of " << g.letters << " letters:\n" << g.crossingLetters;
    }
}


// Recorded outlines of letters (at the sweep's text size) that once came out of a factory
// style or the default style with faults. The @ of a spiral form: its inner turn is a
// channel narrower than twice the bevel, whose ring points were gathered at its mouth
// round the bend, so that the rings were swept across the letter the wrong way round
// (a front and back partly facing into the solid, walls through each other), and whose
// sides, once stopped in its middle, met at the tail in one point (an edge of four faces).
// The Mono Italic M and the b: the cut of the front left a piece of three nearly collinear
// corners, a polygon without area. The others:
// - a run of ring points gathered along a thin stroke or round a bend (the inner turn of an
//   @, the mouthpiece of a telephone, the a of an a-tilde narrower than a deep flat bevel)
//   was pulled back as one point to where only one of its members' ways led: the ring's
//   chord to that point cut across the stroke, a neighbouring counter or the loop itself,
//   and the walls swept there passed through the letter, or the flat lip next to the front
//   folded over it (the front facing into the solid);
// - two parts of a ring pulled back from each other across a channel crossed again as their
//   neighbours moved, more often than the few rounds of the pull-back settled;
// - two ring edges passed each other between the shares the ring was looked at (a pipe's
//   rings at nine tenths of the way out), and two loops' rings, each clear of the other
//   loop, crossed each other in the gap between them;
// - a ring pulled back next to the loop barely left it at the first step of a bevel that
//   starts flat, a quad without area along the front;
// - the thin triangular holes of a dingbat, offset by fins deeper than their width, closed
//   to one point each, so that the fins sealed pockets of air whose walls enclose a
//   negative volume apart from the letter.
// The italic B and the double dagger: outline edges of two loops (the stem's inner side
// between the B's counters) or of two strokes lie on one line, and the cut of the front
// left pieces without area in a row along it, of which only the first was merged into
// its neighbour.
// The Mono Italic M under a deep flat bevel and the one quarter under a round one: where
// the bevel ends flat at the back, ring points gathered into one place next to the loop
// were left where they were, as moving them onto the loop would have parted the corner the
// quads before them shared; the quads after them kept a width below the weld tolerance
// (open edges once welded, or slivers without area).
// The n of a light bold mono face and the inverted question mark of a slanted one: the
// offsets of two sides of a bend (the n's shoulder, the hook's inside) came round onto each
// other with every point at its corner's offset, and only points pulled back were looked
// at for such pinches: the walls there shared an edge.
// The C cedilla: the bevel's ring next to the front, repeated for a hard edge, must keep
// the places of the ring it repeats; the loop's corner doubled where the cedilla meets the
// C is no gathered place whose fan may be collapsed.
// The dingbat arrow: of two ring points at one place next to the loop where a round
// bevel ends, only one moved onto the loop; the ring edge between them, shorter than the
// weld tolerance, left a triangle without area toward the ring before.
// The h under a deep flat bevel that ends in two flat steps at the back, the first ring
// repeated for a hard edge: the step's ring moved onto the one after it where their quads
// were slivers, but its repeat stayed, and the quads between the two lay in line.
// The double dagger of an oblique face: its two parts are a hundredth apart, and their
// rings, each stopped short of the midline by the margin only, came within the weld
// tolerance of each other (an edge of four faces).
// The one half of a schoolbook face, the 3 of a bold book face and the ring A of a light
// typewriter face under the default style were reported with edges of four faces (the
// half) and walls passing through each other (the 3 and the A) by a sweep measured
// outside this suite; these checks find them clean, and they stay recorded so that they
// stay so.
// The superscript three of a bold display serif face under a pipe: a sharp tip of the loop,
// shrunk toward a gathered place in the ring next to it, ended in a ring edge shorter than
// the weld tolerance; the fan's sliver on it collapsed, and the tip's two sides came closer
// than the weld tolerance without folding (an edge of four faces).
// The one half of the schoolbook face and that superscript three also held two and four
// wall polygons whose corners weld into fewer than three (collapsed to a line, their edges
// on their neighbours' once welded), which the check used to pass over.
// The E of a calligraphic italic under a bevel that ends in a flat step at the back: the
// ways out of a concave corner and of the sharp spur after it cross, so that the quads
// between the step's two rings folded over each other (a piece of the back facing into the
// solid).
// The registered sign of a bold book face and the K of an italic one: the face's own
// outline, grown by the face offset, crossed itself where a corner of the R's leg reached
// across the narrow gap to the long edge of the ring's inside, and where the K's stem
// meets its arm after a short step back. The walls swept along it passed through each
// other under every style.
// Grown, that registered sign keeps two sharp tips a hair apart where the gap closed. Under
// the chamfered styles the bevel's ring, pulled back into the narrower tip, ran up it along
// one side and back a few thousandths beside itself; the walls swept to it from the tip's
// two sides passed through each other (one pair under each of five styles).
// A ring point held back short of its corner's offset (the tip of the EB Garamond 12 Bold
// three quarters' 4 and of the condensed faces' fractions under the chamfered styles, the
// thin spike where the extra condensed italic K's arm leaves its stem under "Copper Pipe")
// had a neighbour whose way crossed the held point's way just beyond where it stopped: the
// walls swept between two blended rings folded across each other there (1 to 10 pairs).
// The yen signs of two typewriter faces: the small triangular counter between the upper
// bar and the V, offset by a chamfer far deeper than the circle that fits in it, came out
// whole on the far side of where its sides meet, every point clear of the counter's
// sides; the hole's ring was the counter turned inside out, and its walls passed through
// each other (2 and 6 pairs).
// The registered sign of the bold book face under bevels that go in and come back out
// (an in-point, fins, grooves): the small counter of the R's bowl closed to one place at
// the bevel's deepest inset and opened again where the bevel turned back, sealing pockets
// of air whose walls made pieces of negative volume apart from the letter (1 to 3 each).
// The fractions of that face under a bevel whose walls first bulge a little into the letter
// before they swell out of it: the rings on that side of the loops were plain mitres, kept
// clear of nothing, and where the slash meets a numeral a hole a tenth of a unit from the
// outer loop left them a sliver of letter to pass each other in (12 to 28 pairs of walls
// through each other). The K of a bold italic book face under that bevel: the plain mitres
// in the notch between the arm and the stem passed each other there.
// The pound sign of a caps face and its oblique under bevels that start flat and deep
// ("Scoop, Full", "Scoop, Half", "Tiers, Rounded"): near the top right of the sign a ring
// just short of the full inset had neighbours folded to one place, and a ring that moved
// to close its slivers gathered points it had kept apart; the fans from those places to
// the ring before left a triangle without area each (one or two per letter).
// The upright pound sign under "Scoop, Full": there the flat front step's rings, pulled
// onto the loop at a sharp spur, were the loop's own corners, and the ring behind them
// gathered three points at one place in line with the spur's end edge: a wall triangle
// 0.0008 across and 3.9 long that no corner could move to close (the loop's stay where the
// front meets them).
// The yen sign of an italic typewriter face under "VexCave, Pouting": a ring a hair short of
// the deepest inset spread a spur of the ring there, gathered to one place, by less than
// the weld tolerance; closing a fan sliver there moved a corner across its neighbour's
// edge, the ring crossed itself and its walls passed through each other (6 pairs).
struct RecordedStyleCase {
    const char* file;   ///< in data/glyphs
    const char* style;  ///< a name of `SweptStyles`
};

void PrintTo(const RecordedStyleCase& c, std::ostream* os) { *os << c.file << " / " << c.style; }

class RecordedStyleLetters : public testing::TestWithParam<RecordedStyleCase> {
protected:
    static void SetUpTestSuite() { (void)BuildBuiltinBevelScene(); }
    static void TearDownTestSuite() { BuiltinBevelScene::Free(); }
};

TEST_P(RecordedStyleLetters, ComeOutAsCleanSolids) {
    const RecordedStyleCase& c = GetParam();
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<SweptStyle> styles = SweptStyles();
    const auto swept = std::find_if(styles.begin(), styles.end(), [&](const SweptStyle& s) { return s.name == c.style; });
    ASSERT_NE(swept, styles.end()) << c.style;
    const RecordedOutline recorded = ReadRecordedOutline(c.file);
    ASSERT_NE(recorded.outline, nullptr) << c.file;

    const ExtrudedLetter letter = ExtrudeLetterInStyle(*recorded.outline, *swept);
    ASSERT_NE(letter.object, nullptr);
    StyleFigures figures;
    MeasureLetter(*letter.object, letter.style->depth, c.file, figures);
    EXPECT_EQ(figures.letters, 1);
    EXPECT_EQ(figures.faults, "");
    EXPECT_EQ(figures.crossing, 0);
}

const RecordedStyleCase kRecordedStyleLetters[] = {
    {"latin_modern_at.txt", "Glass Block"},
    {"latin_modern_at.txt", "Copper Pipe"},
    {"latin_modern_at.txt", "Oak Block"},
    {"latin_modern_at.txt", "Chrome Round"},
    {"latin_modern_mono_italic_m.txt", "default"},
    {"dejavu_sans_b.txt", "default"},
    {"dingbat_writing_hand.txt", "Gold Rim"},
    {"dingbat_telephone.txt", "Chrome Round"},
    {"dingbat_telephone.txt", "Oak Block"},
    {"dingbat_telephone.txt", "Candy Star"},
    {"bookman_demi_at.txt", "Steel Slab"},
    {"liberation_sans_narrow_at.txt", "Copper Pipe"},
    {"liberation_sans_narrow_at.txt", "Rubber Stamp"},
    {"nimbus_sans_at.txt", "Copper Pipe"},
    {"wqy_microhei_a_tilde.txt", "Glass Block"},
    {"dingbat_diamond.txt", "bevel Fins, Thin"},
    {"eb_garamond_08_italic_b.txt", "default"},
    {"wqy_microhei_double_dagger.txt", "default"},
    {"latin_modern_mono_italic_m.txt", "Oak Block"},
    {"noto_sans_bold_one_quarter.txt", "Chrome Round"},
    {"latin_modern_mono_light_bold_n.txt", "Red Plastic Bevel"},
    {"latin_modern_mono_slanted_inverted_question.txt", "Steel Slab"},
    {"liberation_serif_c_cedilla.txt", "Gold Rim"},
    {"dingbat_arrow_244.txt", "Chrome Round"},
    {"dejavu_math_tex_gyre_h.txt", "Oak Block"},
    {"latin_modern_dunhill_oblique_double_dagger.txt", "Flat Print"},
    {"schola_one_half.txt", "default"},
    {"eb_garamond_12_bold_3.txt", "default"},
    {"latin_modern_vtl_a_ring.txt", "default"},
    {"noto_serif_display_bold_superscript_three.txt", "Copper Pipe"},
    {"z003_medium_italic_e.txt", "Oak Block"},
    {"eb_garamond_12_bold_registered.txt", "default"},
    {"eb_garamond_12_bold_registered.txt", "Copper Pipe"},
    {"eb_garamond_12_bold_registered.txt", "Red Plastic Bevel"},
    {"eb_garamond_12_bold_registered.txt", "Gold Rim"},
    {"eb_garamond_12_bold_registered.txt", "Steel Slab"},
    {"eb_garamond_12_bold_registered.txt", "Rubber Stamp"},
    {"eb_garamond_12_bold_registered.txt", "Carbon Racing"},
    {"libertine_italic_k.txt", "default"},
    {"libertine_italic_k.txt", "Copper Pipe"},
    {"eb_garamond_12_bold_three_quarters.txt", "Red Plastic Bevel"},
    {"eb_garamond_12_bold_three_quarters.txt", "Steel Slab"},
    {"eb_garamond_12_bold_three_quarters.txt", "Rubber Stamp"},
    {"eb_garamond_12_bold_three_quarters.txt", "Carbon Racing"},
    {"eb_garamond_12_bold_three_quarters.txt", "Candy Star"},
    {"noto_sans_display_extra_condensed_extra_bold_italic_k.txt", "Copper Pipe"},
    {"noto_sans_mono_condensed_medium_one_quarter.txt", "Glass Block"},
    {"noto_serif_extra_condensed_medium_three_quarters.txt", "Glass Block"},
    {"latin_modern_mono_prop_yen.txt", "Carbon Racing"},
    {"latin_modern_mono_light_bold_yen.txt", "Candy Star"},
    {"eb_garamond_12_bold_registered.txt", "bevel Bevel with In-Point"},
    {"eb_garamond_12_bold_registered.txt", "bevel Constructionist 2"},
    {"eb_garamond_12_bold_registered.txt", "bevel Fins, Thin"},
    {"eb_garamond_12_bold_registered.txt", "bevel Fins, Medium"},
    {"eb_garamond_12_bold_registered.txt", "bevel Fins, Large"},
    {"eb_garamond_12_bold_registered.txt", "bevel Grooves, Beveled"},
    {"eb_garamond_12_bold_registered.txt", "bevel Grooves, Large"},
    {"eb_garamond_12_bold_registered.txt", "bevel Round & Grooved"},
    {"eb_garamond_12_bold_registered.txt", "bevel Round Edges + 3 Grooves"},
    {"eb_garamond_12_bold_one_quarter.txt", "bevel VexCave, Pouting"},
    {"eb_garamond_12_bold_one_half.txt", "bevel VexCave, Pouting"},
    {"eb_garamond_12_bold_three_quarters.txt", "bevel VexCave, Pouting"},
    {"tex_gyre_termes_bold_italic_k.txt", "bevel VexCave, Pouting"},
    {"latin_modern_roman_caps_oblique_pound.txt", "bevel Scoop, Full"},
    {"latin_modern_roman_caps_oblique_pound.txt", "bevel Tiers, Rounded"},
    {"latin_modern_roman_caps_pound.txt", "bevel Scoop, Half"},
    {"latin_modern_roman_caps_pound.txt", "bevel Tiers, Rounded"},
    {"latin_modern_roman_caps_pound.txt", "bevel Scoop, Full"},
    {"tex_gyre_cursor_italic_yen.txt", "bevel VexCave, Pouting"},
};

INSTANTIATE_TEST_SUITE_P(Shipped, RecordedStyleLetters, testing::ValuesIn(kRecordedStyleLetters));

// The installed font file of that name (the first face of a collection), or an entry
// with no path.
FontCatalogEntry InstalledFontFile(const std::string& fileName) {
    for (const FontCatalogEntry& entry : FontCatalog::ListInstalledFonts())
        if (entry.faceIndex == 0 && entry.filePath.size() > fileName.size() &&
            entry.filePath.compare(entry.filePath.size() - fileName.size() - 1, std::string::npos, "/" + fileName) == 0)
            return entry;
    return FontCatalogEntry{};
}

// The character of the installed font, at the sweep's size, under each named style: it
// comes out as a clean solid with no walls through each other.
void ExpectCleanUnderStyles(const FontCatalogEntry& installed, uint16_t code, const std::vector<std::string>& names) {
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::unique_ptr<tolbrane::Font> font = LoadFont(installed, {code});
    ASSERT_EQ(font->errorCode, 0);
    InputProfile2 outline = font->GlyphOutline(code);
    ASSERT_GT(outline.outlines.Count(), 0);
    outline.Scale(kTextSize, kTextSize);
    const std::vector<SweptStyle> styles = SweptStyles();
    for (const std::string& name : names) {
        SCOPED_TRACE(installed.filePath + ", code " + std::to_string(code) + ", " + name);
        const auto swept = std::find_if(styles.begin(), styles.end(), [&](const SweptStyle& s) { return s.name == name; });
        ASSERT_NE(swept, styles.end()) << name;
        const ExtrudedLetter letter = ExtrudeLetterInStyle(outline, *swept);
        ASSERT_NE(letter.object, nullptr);
        StyleFigures figures;
        MeasureLetter(*letter.object, letter.style->depth, name, figures);
        EXPECT_EQ(figures.letters, 1);
        EXPECT_EQ(figures.faults, "");
        EXPECT_EQ(figures.crossingLetters, "");
    }
}

// The installed bold book face itself: its registered sign comes out clean under those
// chamfered styles.
TEST_F(RecordedStyleLetters, BoldBookFaceSignsUnderChamferedStyles) {
    const FontCatalogEntry installed = InstalledFontFile("EBGaramond12-Bold.otf");
    if (installed.filePath.empty()) GTEST_SKIP() << "EB Garamond 12 Bold is not installed";
    ExpectCleanUnderStyles(installed, 0xAE, {"Red Plastic Bevel", "Gold Rim", "Steel Slab", "Rubber Stamp", "Carbon Racing"});
}

// Installed letters with a ring point held back at a notch or a tip whose neighbour's way
// crossed the held point's way just beyond its stop: the trade mark signs of oblique and
// condensed sans faces (the notch between the M's middle and its feet), and the letters
// recorded above, from the fonts themselves. Each walls passed through each other under
// the styles named (one pair each but the K's ten and Candy Star's three).
TEST_F(RecordedStyleLetters, InstalledLettersHeldBackAtANotch) {
    struct InstalledCase {
        const char* file;
        uint16_t code;
        std::vector<std::string> styles;
    };
    const InstalledCase cases[] = {
        {"NotoSans-Condensed.ttf", 0x99, {"Gold Rim"}},
        {"NotoSans-SemiCondensedItalic.ttf", 0x99, {"Gold Rim"}},
        {"NotoSansDisplay-MediumItalic.ttf", 0x99, {"Gold Rim"}},
        {"NotoSansDisplay-CondensedMediumItalic.ttf", 0x99, {"Steel Slab"}},
        {"FreeSansBoldOblique.otf", 0x99, {"Steel Slab"}},
        {"NimbusSans-Regular.otf", 0x99, {"Oak Block"}},
        {"NimbusSans-BoldItalic.otf", 0x99, {"Steel Slab"}},
        {"texgyreheros-regular.otf", 0x99, {"Oak Block"}},
        {"texgyreadventor-bolditalic.otf", 0x99, {"Glass Block", "Marble Tiers"}},
        {"texgyreadventor-italic.otf", 0x99, {"Oak Block"}},
        {"EBGaramond12-Bold.otf", 0xBE,
         {"Red Plastic Bevel", "Steel Slab", "Rubber Stamp", "Carbon Racing", "Candy Star"}},
        {"NotoSansDisplay-ExtraCondensedExtraBoldItalic.ttf", 'K', {"Copper Pipe"}},
        {"NotoSansMono-CondensedMedium.ttf", 0xBC, {"Glass Block"}},
        {"NotoSerif-ExtraCondensedMedium.ttf", 0xBC, {"Glass Block"}},
        {"NotoSerif-ExtraCondensedMedium.ttf", 0xBE, {"Glass Block"}},
    };
    int found = 0;
    for (const InstalledCase& c : cases) {
        const FontCatalogEntry installed = InstalledFontFile(c.file);
        if (installed.filePath.empty()) continue;
        ++found;
        ExpectCleanUnderStyles(installed, c.code, c.styles);
    }
    if (found == 0) GTEST_SKIP() << "none of the fonts is installed";
}

// The M of an oblique sans trade mark sign as straight lines: a notch narrower at its
// mouth than twice the bevel's width runs up between the middle and the right foot. Under
// "Gold Rim" the notch's closed end was held back on its way, a neighbour's way crossed
// that way just beyond the stop, and two walls beside the notch passed through each other.
// Every style keeps it a clean solid.
TEST_F(RecordedStyleLetters, ObliqueMWithANotchUnderEveryStyle) {
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    Curve2 curve;
    curve.type = Curve2::Linear;
    curve.flags = Curve2::kClosed;
    const Point2 corners[] = {{34.45194, 22.074},   {42.43295, 22.074},   {45.93822, 40.95957}, {50.01579, 22.074},
                              {56.24918, 22.074},   {67.11535, 40.58939}, {63.68393, 22.074},   {71.66496, 22.074},
                              {77.43607, 53.238},   {67.30291, 53.238},   {54.87664, 32.26418}, {50.13598, 53.238},
                              {40.22305, 53.238},   {34.45194, 22.074}};
    for (const Point2& p : corners) curve.points.Append(CurvePoint::FromPoint(p));
    curve.UpdateLength();
    CompositeCurve2 loop;
    loop.closed = 1;
    loop.curves.Append(curve);
    InputProfile2 outline;
    outline.outlines.Append(loop);
    const std::vector<SweptStyle> styles = SweptStyles();
    for (size_t s = 0; s <= ObjectStyleRecipes().size(); ++s) {
        SCOPED_TRACE(styles[s].name);
        const ExtrudedLetter letter = ExtrudeLetterInStyle(outline, styles[s]);
        ASSERT_NE(letter.object, nullptr);
        StyleFigures figures;
        MeasureLetter(*letter.object, letter.style->depth, styles[s].name, figures);
        EXPECT_EQ(figures.letters, 1);
        EXPECT_EQ(figures.faults, "");
        EXPECT_EQ(figures.crossingLetters, "");
    }
}

// Installed letters whose walls held polygons without area under a rounded or chamfered
// style. The registered signs of two condensed mono faces and of a black display face:
// where a bevel starts or ends flat, a run of ring points at one place moved onto the loop
// with its quad's sliver, but its other members followed only after the last look, and the
// quad beyond them, which became a sliver once they followed, stayed. The one half of a
// sans face and the C cedillas of an oblique sans and an italic serif: two ring points a
// hair over the weld tolerance apart, next to a ring where they lie closer still, made a
// needle along the wall narrower than the tolerance.
struct InstalledSliverCase {
    const char* file;  ///< the font file's name
    uint16_t code;
    const char* style;  ///< a name of `SweptStyles`
};

// Each case's letter of its installed font file, at the sweep's size, extruded in its style,
// measured and handed to `check`; a case whose file is not installed is passed over, and the
// test is skipped when none is.
void CheckInstalledLetters(std::span<const InstalledSliverCase> cases,
                           const std::function<void(const ExtrudedLetter&, const StyleFigures&)>& check) {
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<SweptStyle> styles = SweptStyles();
    int32_t checked = 0;
    for (const InstalledSliverCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " code " + std::to_string(c.code) + " / " + c.style);
        const FontCatalogEntry entry = InstalledFontFile(c.file);
        if (entry.filePath.empty()) continue;
        const auto swept =
            std::find_if(styles.begin(), styles.end(), [&](const SweptStyle& s) { return s.name == c.style; });
        ASSERT_NE(swept, styles.end());
        const std::unique_ptr<tolbrane::Font> font = LoadFont(entry, {c.code});
        ASSERT_EQ(font->errorCode, 0);
        InputProfile2 outline = font->GlyphOutline(c.code);
        ASSERT_GT(outline.outlines.Count(), 0);
        outline.Scale(kTextSize, kTextSize);
        const ExtrudedLetter letter = ExtrudeLetterInStyle(outline, *swept);
        ASSERT_NE(letter.object, nullptr);
        StyleFigures figures;
        MeasureLetter(*letter.object, letter.style->depth, c.file, figures);
        check(letter, figures);
        if (::testing::Test::HasFatalFailure()) return;
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of the font files is installed";
}

TEST_F(RecordedStyleLetters, InstalledLettersLeaveNoSliversInTheirWalls) {
    const InstalledSliverCase cases[] = {
        {"NotoSansMono-CondensedBold.ttf", 0xAE, "Chrome Round"},
        {"NotoSansMono-CondensedBold.ttf", 0xAE, "Copper Pipe"},
        {"NotoSansMono-SemiCondensedSemiBold.ttf", 0xAE, "Chrome Round"},
        {"NotoSansMono-SemiCondensedSemiBold.ttf", 0xAE, "Copper Pipe"},
        {"NotoSansDisplay-ExtraBold.ttf", 0xAE, "Oak Block"},
        {"lmsans17-regular.otf", 0xBD, "Chrome Round"},
        {"lmsans17-regular.otf", 0xBD, "Copper Pipe"},
        {"lmsans17-regular.otf", 0xBD, "Neon Tube"},
        {"DejaVuSansCondensed-BoldOblique.ttf", 0xC7, "Copper Pipe"},
        {"DejaVuSerif-Italic.ttf", 0xC7, "bevel Halo"},
    };
    CheckInstalledLetters(cases, [](const ExtrudedLetter&, const StyleFigures& figures) {
        EXPECT_EQ(figures.letters, 1);
        EXPECT_EQ(figures.zeroArea, 0);
        EXPECT_EQ(figures.faults, "");
        EXPECT_EQ(figures.crossingLetters, "");
    });
}

// Installed letters whose bevel rings kept three points a hair over the weld tolerance
// apart in a row, the wall running from the first to the third and the bevel keeping the
// middle one just off that edge: the mesh closed only when all three welded into one
// place through the middle one. A tool that welds two points at a time saw holes there.
TEST_F(RecordedStyleLetters, InstalledLettersCloseUnderAPairwiseWeld) {
    const InstalledSliverCase cases[] = {
        {"lmroman17-regular.otf", 0xDD, "Oak Block"},
        {"lmroman17-regular.otf", 0xDE, "Chrome Round"},
        {"P052-Bold.otf", 0x99, "Blue Racer"},
    };
    CheckInstalledLetters(cases, [](const ExtrudedLetter& letter, const StyleFigures& figures) {
        EXPECT_EQ(figures.faults, "");
        const PackedObjDB* mesh = letter.object->MeshForMode(DAGNode::kModeRender);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(extrudetest::PairwiseWeldOpenEdges(*mesh, 1e-3), 0);
    });
}

// The ordinal a of a bold italic serif face under "Tiers, Rounded": the bevel's last step,
// flat at the back, barely leaves the loop where a run of ring points was gathered into one
// place. The quads before that ring had dropped the corners the run's points shared, and
// parting those points onto the loop to close the slivers opened the quads. At one of the
// tiers the ring gathered into that place is joined to the next by a fan, a shrunken copy
// of the loop's stretch seen from there, and an edge of the stretch pointing at it made a
// triangle without area.
TEST_F(RecordedStyleLetters, GatheredRingPointsStayTogetherWhereTheWallsCloseOnTheLoop) {
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<SweptStyle> styles = SweptStyles();
    const auto swept =
        std::find_if(styles.begin(), styles.end(), [](const SweptStyle& s) { return s.name == "bevel Tiers, Rounded"; });
    ASSERT_NE(swept, styles.end());
    const RecordedOutline recorded = ReadRecordedOutline("c059_bold_italic_ordfeminine.txt");
    ASSERT_NE(recorded.outline, nullptr);
    const ExtrudedLetter letter = ExtrudeLetterInStyle(*recorded.outline, *swept);
    ASSERT_NE(letter.object, nullptr);
    testing::internal::CaptureStdout();
    const PackedObjDB* mesh = letter.object->MeshForMode(DAGNode::kModeRender);
    (void)testing::internal::GetCapturedStdout();
    ASSERT_NE(mesh, nullptr);
    const extrudetest::SolidReport report = extrudetest::AnalyzeSolid(*mesh, 1e-3);
    SCOPED_TRACE(report.Describe());
    EXPECT_EQ(report.openEdges, 0);
    EXPECT_EQ(report.crowdedEdges, 0);
    EXPECT_EQ(report.flippedEdges, 0);
    EXPECT_EQ(report.negativeComponents, 0);
    EXPECT_EQ(report.zeroAreaFaces, 0);
    EXPECT_FALSE(extrudetest::WallsCross(*mesh, 1e-4));
}

// By hand, not in CI (minutes per style in a Release build): one font file of each family
// in each font folder, every printable character, under the default style, each factory
// style and each library bevel; the library bevels share the letters out, each taking every
// library-size-th letter in turn. One test per style, so that the sharding of the test
// program splits the sweep among processes:
//   GTEST_TOTAL_SHARDS=3 GTEST_SHARD_INDEX=0 extrude_tests --gtest_also_run_disabled_tests \
//     --gtest_filter='Installed/WideStyleSweep.*'
// Each prints its style's figures, then the letters behind them.
class WideStyleSweep : public testing::TestWithParam<int32_t> {
protected:
    static void SetUpTestSuite() { (void)BuildBuiltinBevelScene(); }
    static void TearDownTestSuite() { BuiltinBevelScene::Free(); }
};

TEST_P(WideStyleSweep, DISABLED_LettersOfEveryFamily) {
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<SweptStyle> styles = SweptStyles();
    ASSERT_LT(size_t(GetParam()), styles.size());
    const SweptStyle& style = styles[size_t(GetParam())];
    const std::vector<uint16_t> all = PrintableCodes();
    const int32_t bevelShare = style.recipe == nullptr && style.bevel >= 0 ? kLibraryBevels : 1;
    StyleFigures figures;
    int64_t letter = 0;
    for (const FontCase& c : InstalledFonts()) {
        std::vector<uint16_t> codes;
        for (uint16_t code : all)
            if (letter++ % bevelShare == (bevelShare > 1 ? style.bevel : 0)) codes.push_back(code);
        if (codes.empty()) continue;
        const std::unique_ptr<tolbrane::Font> font = LoadFont(c.entry, codes);
        if (font->errorCode != 0) continue;
        for (uint16_t code : codes) {
            InputProfile2 outline = font->GlyphOutline(code);
            if (font->SlotForCode(code, false) < 0 || outline.outlines.Count() == 0) continue;
            outline.Scale(kTextSize, kTextSize);
            const ExtrudedLetter extruded = ExtrudeLetterInStyle(outline, style);
            ASSERT_NE(extruded.object, nullptr);
            MeasureLetter(*extruded.object, extruded.style->depth, c.entry.filePath + " code " + std::to_string(code),
                          figures);
        }
    }
    PrintFiguresHeading();
    PrintFigures(style.name, figures);
    std::printf("%s%s", figures.faults.c_str(), figures.crossingLetters.c_str());
    EXPECT_EQ(figures.faults, "");
}

INSTANTIATE_TEST_SUITE_P(Installed, WideStyleSweep,
                         testing::Range(int32_t(0), int32_t(1 + ObjectStyleRecipes().size()) + kLibraryBevels));

// By hand, not in CI: every installed font file (each collection's first face), one after
// the other, each letter under the default style, each factory style and each library
// bevel. The files are those fontconfig finds, every one of them (the font list keeps one
// file of a face installed twice, its OpenType file before its Type 1 file, and so lists
// none of the Type 1 files whose faces are installed as OpenType too), and the font files
// of the TeX and groff folders, which fontconfig does not look in (the Type 1 files of
// Latin Modern among them). A file whose bytes are an earlier file's is not read again,
// and a letter whose outline is exactly one already swept (fonts drawn from one another
// share many) is not extruded again: what was found in it is printed once. Each font
// file's line and every letter with a fault or with walls through each other are printed
// as they are found, so that a run stopped early still says how far it got; the figures
// per style follow at the end, the library bevels whose profile turns back toward the
// front marked: their walls pass through each other where they must (see the README),
// and they are left out of the verdict.
//   TOLB_SWEEP_CODES: the character codes, e.g. "174,188,190,64" for "®¼¾@", or "all" for
//     every printable character; by default the characters the bevels find hardest;
//   TOLB_SWEEP_FIRST: the number of the font file to start from;
//   TOLB_SWEEP_FILES: only these font files, separated by colons;
//   TOLB_SWEEP_SHARD: "k/n" (k from 0) takes the k-th of n shares of the font files, so that
//     n processes share them out; the files of one name but for folder and extension (a
//     font installed as Type 1 and as OpenType) fall to one share, whose process then
//     extrudes their letters once;
//   TOLB_SWEEP_SKIP: a file listing font files not to sweep (those swept already), one
//     path a line.
//   extrude_tests --gtest_also_run_disabled_tests --gtest_filter='FontFileSweep.*'

// Characters whose outlines the bevels find hardest: small counters (¥ ¢ £ $ % & Q), notches
// and crossing strokes (W M K x ™), fractions' small parts close to their slash (¼ ½ ¾), a
// letter inside a ring (®), accents and open bowls close to the letter (Ý Þ).
constexpr uint16_t kHardCodes[] = {0xA5, 0xA2, 0xA3, '$',  '%',  '&',  'Q',  'W',  'M',
                                   0xBC, 0xBD, 0xBE, 0xAE, 'K', 0xDD, 0xDE, 0x99, 'x'};

std::vector<uint16_t> SweptCharacters() {
    const char* wanted = std::getenv("TOLB_SWEEP_CODES");
    if (wanted == nullptr || *wanted == '\0') return std::vector<uint16_t>(std::begin(kHardCodes), std::end(kHardCodes));
    if (std::strcmp(wanted, "all") == 0) return PrintableCodes();
    std::vector<uint16_t> codes;
    for (char* end = nullptr;; wanted = end + (*end == ',')) {
        const long code = std::strtol(wanted, &end, 10);
        if (end == wanted) break;
        codes.push_back(uint16_t(code));
    }
    return codes;
}

// Folders of font files that fontconfig's configuration does not name.
const char* const kUnlistedFontFolders[] = {"/usr/share/texmf/fonts", "/usr/share/texlive/texmf-dist/fonts",
                                            "/usr/share/groff"};

bool IsFontFileName(const std::string& path) {
    static const char* const kExtensions[] = {".ttf", ".otf", ".ttc", ".pfb", ".pfa", ".t1"};
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string extension = path.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return std::find_if(std::begin(kExtensions), std::end(kExtensions),
                        [&](const char* e) { return extension == e; }) != std::end(kExtensions);
}

// Every installed font file once (by its real path, so that a folder of links to another
// adds nothing), sorted. Only the paths: what each file holds is read when it is swept.
std::vector<std::string> EveryInstalledFontFile() {
    std::set<std::string> paths;
    const auto add = [&](const std::string& path) {
        std::error_code error;
        const std::filesystem::path real = std::filesystem::canonical(path, error);
        if (!error && IsFontFileName(real.string())) paths.insert(real.string());
    };
    if (const std::shared_ptr<FcConfig> config = FontCatalog::Configuration()) {
        std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
        std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FILE, nullptr),
                                                                             FcObjectSetDestroy);
        std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
            FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
        for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
                add(reinterpret_cast<const char*>(file));
        }
    }
    for (const char* folder : kUnlistedFontFolders) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator at(folder, error), end; !error && at != end;
             at.increment(error))
            if (at->is_regular_file(error)) add(at->path().string());
    }
    return std::vector<std::string>(paths.begin(), paths.end());
}

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The files whose bytes are those of an earlier file in the list (the URW Type 1 files,
// for one, are installed twice), each with the earlier one, by index.
std::vector<size_t> SameBytesAsEarlier(const std::vector<std::string>& paths) {
    std::vector<size_t> earlier(paths.size(), SIZE_MAX);
    std::map<std::pair<uintmax_t, size_t>, std::vector<size_t>> bySizeAndHash;
    for (size_t f = 0; f < paths.size(); ++f) {
        const std::string bytes = FileBytes(paths[f]);
        std::vector<size_t>& alike = bySizeAndHash[{bytes.size(), std::hash<std::string>()(bytes)}];
        for (const size_t e : alike)
            if (FileBytes(paths[e]) == bytes) earlier[f] = e;
        if (earlier[f] == SIZE_MAX) alike.push_back(f);
    }
    return earlier;
}

// The paths a file lists, one a line (those of files already swept); none when it names no
// file.
std::set<std::string> ListedPaths(const char* listFile) {
    std::set<std::string> paths;
    if (listFile == nullptr || *listFile == '\0') return paths;
    std::ifstream file(listFile);
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) paths.insert(line);
    return paths;
}

// Every number and switch of an outline, exactly, as bytes: letters of equal keys extrude
// to the same solid under every style.
std::string OutlineKey(const InputProfile2& outline) {
    std::string key;
    const auto put = [&](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(outline.autoHandle), put(outline.pointModification), put(outline.mirror), put(outline.rotAngle);
    put(outline.originalOffset.x), put(outline.originalOffset.y), put(outline.fillRule);
    for (const CompositeCurve2& loop : outline.outlines) {
        put(loop.closed), put(loop.shapeType), put(loop.shapeX), put(loop.shapeY), put(loop.shapeWidth);
        put(loop.shapeHeight), put(loop.pointModification), put(loop.mirror), put(loop.rotAngle);
        for (const Curve2Array* curves : {&loop.curves, &loop.modifiedCurves, &loop.mirroredCurves}) {
            put(curves->Count());
            for (const Curve2& curve : *curves) {
                put(curve.flags), put(curve.type), put(curve.points.Count());
                for (const CurvePoint& point : curve.points) {
                    put(point.x), put(point.y), put(point.pType), put(point.pCornerType);
                    put(point.pCornerRadius), put(point.pPointTightness);
                }
            }
        }
    }
    return key;
}

// Whether the bevel's section runs back toward the front anywhere along it (its depth, the
// profile's y from 0 at the front to 100 at the back, goes down), its curves sampled.
bool TurnsBackTowardTheFront(const Profile& bevel) {
    const InputProfile2* outline = const_cast<Profile&>(bevel).Outline();
    if (outline == nullptr) return false;
    constexpr double kStep = 0.01;  // of the profile's 100 units of depth
    for (const CompositeCurve2& section : outline->outlines) {
        double deepest = -1e300;
        const auto reach = [&](double y) {
            if (y < deepest - kStep) return true;
            deepest = std::fmax(deepest, y);
            return false;
        };
        for (const Curve2& curve : section.curves) {
            const int32_t n = curve.points.Count();
            if (curve.type != Curve2::Bezier) {
                for (int32_t k = 0; k < n; ++k)
                    if (reach(curve.points[k].y)) return true;
                continue;
            }
            for (int32_t k = 0; k + 3 < n; k += 3) {
                const double y0 = curve.points[k].y, y1 = curve.points[k + 1].y, y2 = curve.points[k + 2].y,
                             y3 = curve.points[k + 3].y;
                for (int step = 0; step <= 32; ++step) {
                    const double t = step / 32.0, u = 1.0 - t;
                    if (reach(u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3)) return true;
                }
            }
        }
    }
    return false;
}

TEST(FontFileSweep, DISABLED_EveryFontFileUnderEveryStyle) {
    (void)BuildBuiltinBevelScene();
    ASSERT_NE(BuiltinBevelScene::Scene(), nullptr);
    const std::vector<SweptStyle> styles = SweptStyles();
    const size_t namedStyles = ObjectStyleRecipes().size() + 1;
    std::vector<uint8_t> turnsBack(styles.size(), 0);
    for (size_t s = namedStyles; s < styles.size(); ++s) {
        const Profile* bevel = GetOrCopyBuiltinBevel(BuiltinBevelScene::Scene(), styles[s].bevel);
        turnsBack[s] = bevel != nullptr && TurnsBackTowardTheFront(*bevel);
    }
    const std::vector<uint16_t> codes = SweptCharacters();
    const char* first = std::getenv("TOLB_SWEEP_FIRST");
    const char* shard = std::getenv("TOLB_SWEEP_SHARD");
    size_t shardIndex = 0, shardCount = 1;
    if (shard != nullptr && std::sscanf(shard, "%zu/%zu", &shardIndex, &shardCount) != 2) shardCount = 1;
    if (shardCount == 0 || shardIndex >= shardCount) shardIndex = 0, shardCount = 1;
    const char* files = std::getenv("TOLB_SWEEP_FILES");
    const std::string only = files != nullptr ? std::string(":") + files + ":" : std::string();
    std::vector<std::string> paths;
    for (const std::string& path : EveryInstalledFontFile())
        if (only.empty() || only.find(":" + path + ":") != std::string::npos) paths.push_back(path);
    const std::set<std::string> skipped = ListedPaths(std::getenv("TOLB_SWEEP_SKIP"));
    const std::vector<size_t> sameBytes = SameBytesAsEarlier(paths);
    // The letters swept so far by their outlines, each with where it was first met and
    // whether anything was found in it.
    struct SweptLetter {
        std::string where;
        bool found = false;
    };
    std::map<std::string, SweptLetter> swept;
    std::vector<StyleFigures> figures(styles.size());
    for (size_t f = first != nullptr ? size_t(std::atol(first)) : 0; f < paths.size(); ++f) {
        const std::string& path = paths[f];
        if (std::hash<std::string>()(std::filesystem::path(path).stem().string()) % shardCount != shardIndex) continue;
        if (sameBytes[f] != SIZE_MAX) {
            std::printf("font %zu of %zu: %s, the bytes of %s\n", f + 1, paths.size(), path.c_str(),
                        paths[sameBytes[f]].c_str());
            continue;
        }
        if (skipped.count(path) != 0) continue;
        const auto started = std::chrono::steady_clock::now();
        const std::vector<FontCatalogEntry> faces = FontCatalog::FacesOfFile(path);
        const auto face =
            std::find_if(faces.begin(), faces.end(), [](const FontCatalogEntry& e) { return e.faceIndex == 0; });
        if (face == faces.end()) {
            std::printf("font %zu of %zu: %s, no face the list takes\n", f + 1, paths.size(), path.c_str());
            continue;
        }
        const std::unique_ptr<tolbrane::Font> font = LoadFont(*face, codes);
        int32_t letters = 0, repeated = 0;
        for (const uint16_t code : codes) {
            if (font->errorCode != 0) break;
            InputProfile2 outline = font->GlyphOutline(code);
            if (font->SlotForCode(code, false) < 0 || outline.outlines.Count() == 0) continue;
            outline.Scale(kTextSize, kTextSize);
            ++letters;
            const std::string where = path + " code " + std::to_string(code);
            const auto [known, added] = swept.emplace(OutlineKey(outline), SweptLetter{where});
            if (!added) {
                // The same outline gives the same solid: what was found in it is above.
                ++repeated;
                if (known->second.found) std::printf("%s: the outline of %s\n", where.c_str(), known->second.where.c_str());
                continue;
            }
            for (size_t s = 0; s < styles.size(); ++s) {
                const ExtrudedLetter letter = ExtrudeLetterInStyle(outline, styles[s]);
                ASSERT_NE(letter.object, nullptr) << styles[s].name;
                StyleFigures& g = figures[s];
                const size_t faults = g.faults.size(), crossing = g.crossingLetters.size();
                MeasureLetter(*letter.object, letter.style->depth, styles[s].name + ": " + where, g);
                known->second.found = known->second.found || g.faults.size() != faults || g.crossingLetters.size() != crossing;
                std::printf("%s%s", g.faults.c_str() + faults, g.crossingLetters.c_str() + crossing);
            }
        }
        std::printf("font %zu of %zu: %s, %d letters%s, %d of them met before, %.0f s\n", f + 1, paths.size(),
                    path.c_str(), letters, font->errorCode != 0 ? " (refused)" : "", repeated,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        std::fflush(stdout);
    }
    PrintFiguresHeading();
    std::string faults, crossing;
    for (size_t s = 0; s < styles.size(); ++s) {
        PrintFigures(styles[s].name + (turnsBack[s] ? " (turns back)" : ""), figures[s]);
        faults += figures[s].faults;
        if (!turnsBack[s]) crossing += figures[s].crossingLetters;
    }
    EXPECT_EQ(faults, "");
    EXPECT_EQ(crossing, "") << "walls through each other but under bevels that turn back toward the front";
}

}  // namespace
