// Every printable ASCII character of a real font, extruded the way a new text object
// extrudes it (the default style of a new scene, with its library bevel), must come out as
// a closed, consistently oriented solid of positive volume. A second bevel, a 45-degree
// chamfer that pushes the outline out, exercises the offsets on the glyphs' curves.

#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/PolyShape2.h"
#include "mesh/PackedObjDB.h"
#include "objects/Profile.h"
#include "scene/DAGNode.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"

#include "GlyphSolidChecks.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

// The solid check of ExtrusionSolidsTest.cpp (same test program): "" when the mesh is a
// closed, consistently oriented solid of positive volume after welding, else what is wrong.
namespace extrudetest {
std::string SolidProblems(const PackedObjDB& mesh, double weldTolerance, double& outVolume);
}  // namespace extrudetest

namespace {

using extrudetest::CapCover;
using extrudetest::FirstCrossing;
using extrudetest::MeasureCap;
using extrudetest::MeasureFaceOutline;
using extrudetest::OutlineMeasure;

using tolbtest::fonts::kDejaVuSans;
// Glyph outlines come in ems; a text object scales them by its size in points (72 by
// default) before they become a character's face.
constexpr double kTextSize = 72.0;
constexpr uint16_t kFirstPrintable = 32;
constexpr uint16_t kLastPrintable = 126;

const tolbrane::Font& AsciiFont() {
    static const std::unique_ptr<tolbrane::Font> font = [] {
        tolbrane::CodeList codes;
        for (uint16_t code = kFirstPrintable; code <= kLastPrintable; ++code) codes.Append(code);
        return std::make_unique<tolbrane::Font>(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans,
                                                &codes);
    }();
    return *font;
}

enum class Bevel { LibraryDefault, Chamfer45 };

struct GlyphCase {
    uint16_t code;
    int mode;
    Bevel bevel;
};

std::string CaseName(const testing::TestParamInfo<GlyphCase>& info) {
    const GlyphCase& c = info.param;
    std::string name = "code" + std::to_string(c.code);
    if ((c.code >= '0' && c.code <= '9') || (c.code >= 'A' && c.code <= 'Z') ||
        (c.code >= 'a' && c.code <= 'z'))
        name += std::string("_") + char(c.code);
    name += c.mode == DAGNode::kModePreview ? "_Preview" : "_Render";
    name += c.bevel == Bevel::LibraryDefault ? "_DefaultBevel" : "_Chamfer";
    return name;
}

std::vector<GlyphCase> AllCases() {
    std::vector<GlyphCase> cases;
    for (Bevel bevel : {Bevel::LibraryDefault, Bevel::Chamfer45})
        for (int mode : {DAGNode::kModePreview, DAGNode::kModeRender})
            for (uint16_t code = kFirstPrintable; code <= kLastPrintable; ++code)
                cases.push_back({code, mode, bevel});
    return cases;
}

// How far the style's perimeter bevel pushes the outline out at most: its largest x in
// hundredths of the depth, scaled.
double LargestBevelOffset(ObjectXStyle& style) {
    double largest = 0.0;
    Profile* profile = style.PerimProfile();
    if (profile == nullptr || profile->Outline() == nullptr) return 0.0;
    for (const CompositeCurve2& path : profile->Outline()->outlines)
        for (const Curve2& curve : path.curves)
            for (int32_t k = 0; k < curve.PointCount(); ++k) largest = std::max(largest, curve.PointAt(k).x);
    return style.depth * style.perimXScale * largest / 100.0;
}

class GlyphExtrusion : public testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphExtrusion, IsAClosedOrientedSolid) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    const GlyphCase& c = GetParam();
    const tolbrane::Font& font = AsciiFont();
    ASSERT_EQ(font.errorCode, 0) << (font.errorMessage != nullptr ? font.errorMessage : "");

    std::unique_ptr<SceneX> scene = NewDefaultScene("glyphs", true);
    ASSERT_NE(scene, nullptr);
    ObjectXStyle* style = scene->FindObjectStyle(ObjectX::kDefaultStyleName);
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->PerimProfile(), nullptr) << "the default style of a new scene has no bevel profile";
    if (c.bevel == Bevel::Chamfer45) {
        // Out by a tenth of the depth over the first and last tenth of it.
        Curve2 curve;
        curve.type = Curve2::Linear;
        for (const Point2& p : {Point2{0, 0}, Point2{10, 10}, Point2{10, 90}, Point2{0, 100}})
            curve.points.Append(CurvePoint::FromPoint(p));
        curve.UpdateLength();
        CompositeCurve2 path;
        path.closed = 0;
        path.curves.Append(curve);
        InputProfile2 section;
        section.outlines.Append(path);
        auto* chamfer = new ProfileT(*scene, "chamfer", nullptr, 0);  // the scene owns it
        chamfer->SetOutline(section);
        style->SetPerimProfile("chamfer");
    }

    InputProfile2 outline = font.GlyphOutline(c.code);
    outline.Scale(kTextSize, kTextSize);
    auto* glyph = new ProfileT(*scene, "glyph", nullptr, 0);  // the scene owns it
    glyph->SetOutline(outline);
    auto* object = new ObjectX(*scene, "character");  // the scene owns it
    object->SetFace("glyph");
    object->SetStyle(ObjectX::kDefaultStyleName);

    const PackedObjDB* mesh = object->MeshForMode(c.mode);
    if (outline.outlines.Count() == 0) {
        // The space: nothing to extrude.
        EXPECT_TRUE(mesh == nullptr || mesh->faces.Count() == 0);
        return;
    }
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->faces.Count(), 0);
    // 1e-3: the front and back faces are built from the face outline with its points
    // welded within 0.001, the walls from the outline as it is.
    double volume = 0.0;
    EXPECT_EQ(extrudetest::SolidProblems(*mesh, 1e-3, volume), "");

    // The bevels only push the outline out, by at most r: the solid holds at least the
    // prism of the face and at most the prism of the face grown by r, whose area is at
    // most A + P r + pi r^2 (P the perimeter). 1e-3 relative: float coordinates.
    const double depth = style->depth;
    const double r = LargestBevelOffset(*style);
    const OutlineMeasure face = MeasureFaceOutline(*object, c.mode);
    EXPECT_GT(face.area, 0.0);
    // The face outline is a set of simple, disjoint loops, and the front and back faces
    // cover exactly its area, every polygon facing out (1e-3 relative: float corners).
    EXPECT_EQ(FirstCrossing(*object, c.mode), "");
    for (const double facing : {1.0, -1.0}) {
        SCOPED_TRACE(facing > 0 ? "front face" : "back face");
        const CapCover cap = MeasureCap(*mesh, facing * depth / 2, facing);
        EXPECT_NEAR(cap.signedArea, face.area, 1e-3 * face.area);
        EXPECT_LT(cap.reversedArea, 1e-3 * face.area);
    }
    EXPECT_GT(volume, face.area * depth * (1.0 - 1e-3));
    EXPECT_LT(volume, (face.area + face.perimeter * r + M_PI * r * r) * depth * (1.0 + 1e-3));
}

INSTANTIATE_TEST_SUITE_P(DejaVuSans, GlyphExtrusion, testing::ValuesIn(AllCases()), CaseName);

}  // namespace
