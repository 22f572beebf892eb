// A glyph extrudes to the ground its font fills by the non-zero rule: a letter inside a
// ring keeps the counter between them empty however close it comes to the rim, and
// contours nested running the same way fill what lies between them. Small TrueType fonts
// hold the cases; FreeType reads each glyph back as the reference.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "scene/DAGNode.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"

#include "GlyphSolidChecks.h"
#include "text/SfntBuilder.h"

#include <clipper.hpp>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace extrudetest {
std::string SolidProblems(const PackedObjDB& mesh, double weldTolerance, double& outVolume);
}  // namespace extrudetest

namespace {

using sfnttest::Contour;

constexpr double kUnitsPerEm = 1000.0;
// The least face offset: every face grows by it.
constexpr double kFaceGrowth = 0.03;

// A closed polygon of on-curve points, turned the way asked (TrueType fills clockwise
// outer contours).
Contour Polygon(std::vector<std::pair<int, int>> points, bool clockwise) {
    double area = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[(i + 1) % points.size()];
        area += double(a.first) * b.second - double(b.first) * a.second;
    }
    if ((area < 0.0) != clockwise) std::reverse(points.begin(), points.end());
    Contour contour;
    for (const auto& [x, y] : points) contour.push_back({x, y, true});
    return contour;
}

Contour Square(int x0, int y0, int x1, int y1, bool clockwise) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, clockwise);
}

// A "C" whose back stands at x = left, inside the ring's counter (150 .. 850).
Contour LetterC(int left) {
    return Polygon({{left, 300}, {700, 300}, {700, 400}, {left + 100, 400}, {left + 100, 600}, {700, 600},
                    {700, 700}, {left, 700}},
                   true);
}

// The ring: outer contour clockwise, counter anticlockwise.
std::vector<Contour> Ring() { return {Square(50, 50, 950, 950, true), Square(150, 150, 850, 850, false)}; }

std::vector<Contour> RingAround(std::vector<Contour> letter) {
    std::vector<Contour> contours = Ring();
    contours.insert(contours.end(), letter.begin(), letter.end());
    return contours;
}

struct FillCase {
    const char* name;
    uint16_t code;
    double size;  ///< points
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

// The characters of the fixture font and their contours.
const std::vector<std::pair<uint16_t, std::vector<Contour>>>& Glyphs() {
    static const std::vector<std::pair<uint16_t, std::vector<Contour>>> glyphs = {
        // A letter well clear of the rim.
        {'A', RingAround({LetterC(300)})},
        // Two units from the rim: the grown faces meet at small sizes.
        {'B', RingAround({LetterC(152)})},
        // Standing on the rim.
        {'C', RingAround({LetterC(150)})},
        // A letter of two overlapping strokes.
        {'D', RingAround({Square(300, 300, 700, 400, true), Square(450, 250, 550, 750, true)})},
        // A degree sign drawn as two squares running the same way: the non-zero rule fills
        // the inner one too.
        {'E', {Square(100, 400, 500, 800, true), Square(200, 500, 400, 700, true)}},
        // Its letter-in-ring form drawn the same way.
        {'F', {Square(50, 50, 950, 950, true), Square(150, 150, 850, 850, true), LetterC(300)}},
    };
    return glyphs;
}

const FillCase kCases[] = {
    {"LetterClearOfTheRim", 'A', 72.0},      {"LetterClearOfTheRimSmall", 'A', 12.0},
    {"LetterNearTheRimSmall", 'B', 12.0},    {"LetterNearTheRim", 'B', 72.0},
    {"LetterOnTheRim", 'C', 72.0},           {"LetterOnTheRimSmall", 'C', 12.0},
    {"OverlappingStrokesInARing", 'D', 72.0}, {"SameWayNestedSquares", 'E', 72.0},
    {"SameWayRingAroundALetter", 'F', 72.0},
};

// The fixture font, written once to the test folder.
const std::string& FontPath() {
    static const std::string path = [] {
        sfnttest::TestFont font;
        font.fullName = "Fill Rule Test";
        font.glyphs.push_back(sfnttest::SimpleGlyph({}));
        font.metrics.push_back({1000, 0});
        std::map<uint32_t, uint32_t> cmap;
        for (const auto& [code, contours] : Glyphs()) {
            cmap[code] = uint32_t(font.glyphs.size());
            font.glyphs.push_back(sfnttest::SimpleGlyph(contours));
            font.metrics.push_back({1000, 50});
        }
        font.cmap = {{3, 1, sfnttest::CmapFormat4(cmap)}};
        const std::string file = testing::TempDir() + "fill-rule-test.ttf";
        std::ofstream(file, std::ios::binary) << sfnttest::BuildTrueTypeFont(font);
        return file;
    }();
    return path;
}

// The area FreeType's outline of the character covers by the rule the outline asks for,
// scaled to the size and grown by the face offset (Clipper does the filling and growing).
double ReferenceArea(uint16_t code, double size) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double area = -1.0;
    if (FT_Init_FreeType(&library) != 0) return area;
    if (FT_New_Face(library, FontPath().c_str(), 0, &face) == 0 &&
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        constexpr double kScale = 1 << 20;
        const double toText = size / kUnitsPerEm;
        const FT_Outline& outline = face->glyph->outline;
        ClipperLib::Paths paths;
        int first = 0;
        for (int c = 0; c < outline.n_contours; ++c) {
            ClipperLib::Path path;
            for (int i = first; i <= outline.contours[c]; ++i)
                path.push_back({ClipperLib::cInt(std::llround(outline.points[i].x * toText * kScale)),
                                ClipperLib::cInt(std::llround(outline.points[i].y * toText * kScale))});
            paths.push_back(path);
            first = outline.contours[c] + 1;
        }
        const ClipperLib::PolyFillType rule =
            (outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0 ? ClipperLib::pftEvenOdd : ClipperLib::pftNonZero;
        ClipperLib::Clipper clipper;
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        ClipperLib::Paths filled;
        clipper.Execute(ClipperLib::ctUnion, filled, rule, rule);
        ClipperLib::ClipperOffset offset(4.0);
        offset.AddPaths(filled, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        ClipperLib::Paths grown;
        offset.Execute(grown, kFaceGrowth * kScale);
        area = 0.0;
        for (const ClipperLib::Path& path : grown) area += ClipperLib::Area(path);
        area /= kScale * kScale;
    }
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return area;
}

class GlyphFillRule : public testing::TestWithParam<FillCase> {};

TEST_P(GlyphFillRule, FrontFaceCoversWhatTheFontFills) {
    const FillCase& c = GetParam();
    tolbrane::CodeList codes;
    codes.Append(c.code);
    const tolbrane::Font font(false, tolbrane::Font::kTrueType, "Fill Rule Test", FontPath().c_str(), &codes);
    ASSERT_EQ(font.errorCode, 0) << (font.errorMessage != nullptr ? font.errorMessage : "");
    const double expected = ReferenceArea(c.code, c.size);
    ASSERT_GT(expected, 0.0);

    std::unique_ptr<SceneX> scene = NewDefaultScene("fill", true);
    ASSERT_NE(scene, nullptr);
    ObjectXStyle* style = scene->FindObjectStyle(ObjectX::kDefaultStyleName);
    ASSERT_NE(style, nullptr);
    InputProfile2 outline = font.GlyphOutline(c.code);
    outline.Scale(c.size, c.size);
    auto* glyph = new ProfileT(*scene, "glyph", nullptr, 0);  // the scene owns it
    glyph->SetOutline(outline);
    auto* object = new ObjectX(*scene, "character");
    object->SetFace("glyph");
    object->SetStyle(ObjectX::kDefaultStyleName);

    for (const int mode : {DAGNode::kModePreview, DAGNode::kModeRender}) {
        SCOPED_TRACE(mode == DAGNode::kModePreview ? "preview" : "render");
        const PackedObjDB* mesh = object->MeshForMode(mode);
        ASSERT_NE(mesh, nullptr);
        double volume = 0.0;
        EXPECT_EQ(extrudetest::SolidProblems(*mesh, 1e-3, volume), "");
        EXPECT_EQ(extrudetest::FirstCrossing(*object, mode), "");
        for (const double facing : {1.0, -1.0}) {
            SCOPED_TRACE(facing > 0 ? "front face" : "back face");
            const extrudetest::CapCover cap = extrudetest::MeasureCap(*mesh, facing * style->depth / 2, facing);
            EXPECT_NEAR(cap.signedArea, expected, 5e-3 * expected);
            EXPECT_LT(cap.reversedArea, 1e-3 * expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GlyphFillRule, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

}  // namespace
