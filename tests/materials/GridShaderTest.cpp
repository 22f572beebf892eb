#include "materials/ShaderBlock.h"
#include "materials/ShaderGrid.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using tolbtest::ReadBlockInto;
using tolbtest::WriteText;
using tolbtest::kDepthIndented;

namespace {

FloatColor Footprint(ShaderGrid& shader, double u0, double v0, double u1, double v1, bool alphaMode = false) {
    FloatColor out{};
    shader.Evaluate(out, alphaMode, u0, v0, u1, v1, 0.0, false);
    return out;
}

FloatColor Point(ShaderGrid& shader, double u, double v, bool alphaMode = false) {
    return Footprint(shader, u, v, u, v, alphaMode);
}

void ExpectColor(const FloatColor& c, float r, float g, float b, float a) {
    // The compositing runs in single precision.
    constexpr float kTolerance = 1e-6f;
    EXPECT_NEAR(c.red, r, kTolerance);
    EXPECT_NEAR(c.green, g, kTolerance);
    EXPECT_NEAR(c.blue, b, kTolerance);
    EXPECT_NEAR(c.alpha, a, kTolerance);
}

// A grid whose alpha-mode value is the coverage of one line family: only that family
// visible, its colour opaque, the fill transparent (so the value is the opacity).
std::unique_ptr<ShaderGrid> CoverageGrid(int32_t style, bool horizontal,
                                         void (*edit)(GridPreset&) = nullptr) {
    auto shader = std::make_unique<ShaderGrid>();
    GridPreset g = shader->GetRecord();
    g.style = style;
    g.HVisible = horizontal;
    g.VVisible = !horizontal;
    g.FillColor.alpha = 0.0f;
    if (edit != nullptr) edit(g);
    shader->SetFromRecord(g);
    return shader;
}

double Coverage(ShaderGrid& shader, double u0, double v0, double u1, double v1) {
    return Footprint(shader, u0, v0, u1, v1, true).alpha;
}

}  // namespace

TEST(ShaderGrid, DefaultsAtReferencePoints) {
    auto grid = std::make_unique<ShaderGrid>();
    EXPECT_EQ(grid->Kind(), Shader::kKindGrid);
    EXPECT_FALSE(grid->HasTransparency());
    // On both line families at the centre, between the lines a spacing later.
    ExpectColor(Point(*grid, 0.5, 0.5), 0.2f, 0.2f, 0.62f, 1.0f);
    ExpectColor(Point(*grid, 0.55, 0.55), 0.5f, 0.5f, 1.0f, 1.0f);
    // On one vertical line only (0.6 is the next one, 0.005 inside its half width 0.01).
    ExpectColor(Point(*grid, 0.605, 0.55), 0.2f, 0.2f, 0.62f, 1.0f);

    // Alpha mode with every colour opaque: the luminance in all four channels,
    // 0.37333333 × 0.5 + 0.32 × 0.5 + 0.30666667 × 1.
    const float lum = 0.37333333f * 0.5f + 0.32f * 0.5f + 0.30666667f;
    ExpectColor(Point(*grid, 0.55, 0.55, true), lum, lum, lum, lum);
}

TEST(ShaderGrid, FootprintCoverageOfOneLine) {
    // Default vertical lines: width 2, spacing 10 → 0.2 of a cell = 0.02 of the texture,
    // centred on u = 0.5 + 0.1k. The footprint stays between horizontal lines (v = 0.55).
    auto grid = CoverageGrid(GridPreset::kGridPaper, false);
    struct Case {
        const char* name;
        double u0, u1;
        double coverage;
    };
    const Case kCases[] = {
        {"exactly one line width", 0.49, 0.51, 1.0},
        {"twice the line width", 0.48, 0.52, 0.5},
        {"starts on the centre, ends beyond", 0.5, 0.53, 1.0 / 3.0},
        {"starts before, ends on the centre", 0.47, 0.5, 1.0 / 3.0},
        {"point inside", 0.505, 0.505, 1.0},
        {"point outside", 0.52, 0.52, 0.0},
        {"next line", 0.6, 0.6, 1.0},
        {"line left of the centre", 0.395, 0.395, 1.0},
        {"between lines", 0.53, 0.57, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The coverage comes back as a single-precision opacity.
        EXPECT_NEAR(Coverage(*grid, c.u0, 0.55, c.u1, 0.55), c.coverage, 1e-7);
    }
    // Horizontal lines the same way along v.
    auto rows = CoverageGrid(GridPreset::kGridPaper, true);
    EXPECT_NEAR(Coverage(*rows, 0.55, 0.48, 0.55, 0.52), 0.5, 1e-7);
}

TEST(ShaderGrid, PartialCoverageBlendsOverTheFill) {
    auto grid = std::make_unique<ShaderGrid>();
    // Half-covered vertical line (coverage 0.5): the line colour with opacity 0.5 over
    // the fill with opacity 0.5: (0.5 V + 0.25 F) / 0.75, opacity 0.5 + 0.5.
    ExpectColor(Footprint(*grid, 0.48, 0.55, 0.52, 0.55), (0.1f + 0.125f) / 0.75f, (0.1f + 0.125f) / 0.75f,
                (0.31f + 0.25f) / 0.75f, 1.0f);

    // Neither family visible: the fill with its own opacity everywhere.
    GridPreset g = grid->GetRecord();
    g.HVisible = false;
    g.VVisible = false;
    g.FillColor = {0.1f, 0.2f, 0.3f, 0.4f};
    grid->SetFromRecord(g);
    EXPECT_TRUE(grid->HasTransparency());
    for (double u : {0.5, 0.55, 0.6}) {
        ExpectColor(Point(*grid, u, 0.5), 0.1f, 0.2f, 0.3f, 0.4f);
        // With a transparent colour alpha mode gives the opacity in all four channels.
        ExpectColor(Point(*grid, u, 0.5, true), 0.4f, 0.4f, 0.4f, 0.4f);
    }
}

TEST(ShaderGrid, LayoutSettings) {
    struct Case {
        const char* name;
        int32_t style;
        bool horizontal;
        void (*edit)(GridPreset&);
        double u, v;
        double coverage;
    };
    const Case kCases[] = {
        // A width of 0 draws nothing.
        {"zero width", GridPreset::kGridPaper, false, [](GridPreset& g) { g.VWidth = 0; }, 0.5, 0.5, 0.0},
        // Spacing 0: one line per texture width, the width in fractions of it (10 → 0.1).
        {"zero spacing on", GridPreset::kGridPaper, false,
         [](GridPreset& g) {
             g.VLineSpacing = 0;
             g.VWidth = 10;
         },
         0.52, 0.5, 1.0},
        {"zero spacing off", GridPreset::kGridPaper, false,
         [](GridPreset& g) {
             g.VLineSpacing = 0;
             g.VWidth = 10;
         },
         0.56, 0.5, 0.0},
        // A centre offset of 20 % moves the vertical lines to u = 0.7 + 0.1k ...
        {"centre offset", GridPreset::kGridPaper, false, [](GridPreset& g) { g.HCenter = 25; }, 0.75, 0.5,
         1.0},
        // ... and a phase shift of 50 % moves the horizontal lines half a spacing.
        {"phase shift", GridPreset::kGridPaper, true, [](GridPreset& g) { g.HShift = 50; }, 0.5, 0.55, 1.0},
        {"phase shift off", GridPreset::kGridPaper, true, [](GridPreset& g) { g.HShift = 50; }, 0.5, 0.5,
         0.0},
        // Rotation by 90 degrees with spacings 20 (V) and 10 (H): the vertical lines lie
        // horizontally, 20 grid units = 0.2 of the texture apart.
        {"rotated on centre", GridPreset::kGridPaper, false,
         [](GridPreset& g) {
             g.VLineSpacing = 20;
             g.LineRotation = 90;
         },
         0.57, 0.5, 1.0},
        {"rotated next line", GridPreset::kGridPaper, false,
         [](GridPreset& g) {
             g.VLineSpacing = 20;
             g.LineRotation = 90;
         },
         0.5, 0.7, 1.0},
        {"rotated between", GridPreset::kGridPaper, false,
         [](GridPreset& g) {
             g.VLineSpacing = 20;
             g.LineRotation = 90;
         },
         0.5, 0.57, 0.0},
        // Rings every 0.1 of the texture around the centre.
        {"circle ring", GridPreset::kRadialCircles, true, nullptr, 0.6, 0.5, 1.0},
        {"circle diagonal ring", GridPreset::kRadialCircles, true, nullptr, 0.5 + 0.2 / std::sqrt(2.0),
         0.5 + 0.2 / std::sqrt(2.0), 1.0},
        {"between circles", GridPreset::kRadialCircles, true, nullptr, 0.65, 0.5, 0.0},
        // Squares: max(|x|, |y|); the corner (0.6, 0.6) lies on the first square.
        {"square corner", GridPreset::kRadialSquares, true, nullptr, 0.6, 0.6, 1.0},
        {"square side", GridPreset::kRadialSquares, true, nullptr, 0.57, 0.4, 1.0},
        {"inside square", GridPreset::kRadialSquares, true, nullptr, 0.55, 0.45, 0.0},
        // Triangles: max(-2y, y - √3 x, y + √3 x) / 2 in cells; (0, -1) is on level 1 (the
        // flat side below the centre), (0, 1) on level 0.5 (between), (0, 2) on level 1.
        {"triangle base", GridPreset::kRadialTriangles, true, nullptr, 0.5, 0.4, 1.0},
        {"triangle apex side", GridPreset::kRadialTriangles, true, nullptr, 0.5, 0.6, 0.0},
        {"triangle apex", GridPreset::kRadialTriangles, true, nullptr, 0.5, 0.7, 1.0},
        // Spokes every 90 degrees from +v: north, east and west lie on spokes.
        {"spoke north", GridPreset::kRadialSquares, false, [](GridPreset& g) { g.VLineSpacing = 90; }, 0.5,
         0.8, 1.0},
        {"spoke east", GridPreset::kRadialSquares, false, [](GridPreset& g) { g.VLineSpacing = 90; }, 0.8,
         0.5, 1.0},
        {"spoke west", GridPreset::kRadialSquares, false, [](GridPreset& g) { g.VLineSpacing = 90; }, 0.2,
         0.5, 1.0},
        {"off spoke", GridPreset::kRadialSquares, false, [](GridPreset& g) { g.VLineSpacing = 90; }, 0.55,
         0.8, 0.0},
        {"diagonal", GridPreset::kRadialSquares, false, [](GridPreset& g) { g.VLineSpacing = 90; }, 0.8, 0.8,
         0.0},
        // A spoke angle of 0 has no usable spoke: none are drawn.
        {"zero spoke angle", GridPreset::kRadialCircles, false, [](GridPreset& g) { g.VLineSpacing = 0; },
         0.5, 0.8, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto grid = CoverageGrid(c.style, c.horizontal, c.edit);
        EXPECT_NEAR(Coverage(*grid, c.u, c.v, c.u, c.v), c.coverage, 1e-7);
    }
}

TEST(ShaderGrid, DegenerateSizesAndValues) {
    auto grid = std::make_unique<ShaderGrid>();
    GridPreset g = grid->GetRecord();
    g.gridWidth = 0;
    grid->SetFromRecord(g);
    ExpectColor(Point(*grid, 0.5, 0.5), 0.0f, 0.0f, 0.0f, 1.0f);
    g.gridWidth = 100;
    g.gridHeight = -1;
    grid->SetFromRecord(g);
    ExpectColor(Point(*grid, 0.55, 0.55), 0.0f, 0.0f, 0.0f, 1.0f);

    // Stored values that would divide by zero or overflow give finite colours.
    const char* const kLines[] = {"HLineSpacing 0\nVLineSpacing 0\nLineRotation 30",
                                  "Style RadialCircles\nHLineSpacing 0\nVLineSpacing 0\nVShift 50",
                                  "Style RadialTriangles\nHLineSpacing 1e-300\nHWidth 1e300",
                                  "Style RadialSquares\nVLineSpacing 1e-300\nLineRotation 1e300",
                                  "HWidth -5\nVWidth -5"};
    for (const char* lines : kLines) {
        SCOPED_TRACE(lines);
        auto odd = std::make_unique<ShaderGrid>();
        ASSERT_EQ(ReadBlockInto(std::string("begin ShaderGrid\n") + lines + "\nend ShaderGrid\n", *odd), 0);
        for (int i = 0; i < 30; ++i) {
            const FloatColor out = Footprint(*odd, 0.03 * i, 0.5, 0.03 * i + 0.01, 0.52);
            ASSERT_TRUE(std::isfinite(out.red) && std::isfinite(out.green) && std::isfinite(out.blue) &&
                        std::isfinite(out.alpha));
        }
    }
}

TEST(ShaderGrid, SceneTextRoundTrip) {
    auto plain = std::make_unique<ShaderGrid>();
    auto custom = std::make_unique<ShaderGrid>();
    custom->SetFromRecord(ShaderGrid::Presets()[6]);  // "Cross Hair"
    GridPreset g = custom->GetRecord();
    g.HCenter = 12.5;
    g.VCenter = -7;
    g.VShift = 33;
    g.FillColor = {0.25f, 0.5f, 0.75f, 0.5f};
    g.gridWidth = 50;  // not stored: 100 after reading
    custom->SetFromRecord(g);
    for (ShaderGrid* original : {plain.get(), custom.get()}) {
        const std::string first = WriteText(kDepthIndented, *original);
        auto read = std::make_unique<ShaderGrid>();
        ASSERT_EQ(ReadBlockInto(first, *read), 0) << first;
        EXPECT_EQ(WriteText(kDepthIndented, *read), first);
        EXPECT_EQ(read->GetRecord().gridWidth, 100.0);
        EXPECT_EQ(read->GetRecord().style, original->GetRecord().style);
        EXPECT_EQ(read->GetRecord().VShift, original->GetRecord().VShift);
    }
    EXPECT_TRUE(std::make_unique<ShaderGrid>()->Equals(*plain));
    EXPECT_NE(WriteText(kDepthIndented, *custom).find("Style \"RadialSquares\""), std::string::npos);

    // An unknown style word reads as graph paper; switches take on and off.
    auto read = std::make_unique<ShaderGrid>();
    ASSERT_EQ(ReadBlockInto("begin ShaderGrid\nStyle \"Hexagons\"\nHVisible off\nend ShaderGrid\n", *read),
              0);
    EXPECT_EQ(read->GetRecord().style, GridPreset::kGridPaper);
    EXPECT_FALSE(read->GetRecord().HVisible);
    EXPECT_NE(ReadBlockInto("begin ShaderGrid\nHColor 1 0\nend ShaderGrid\n", *read), 0);

    std::unique_ptr<Shader> made = ShaderBlock::CreateShaderByClassName("ShaderGrid");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Kind(), Shader::kKindGrid);
}

TEST(ShaderGrid, CloneAssignAndPresets) {
    const GrowArray<GridPreset>& presets = ShaderGrid::Presets();
    ASSERT_EQ(presets.Count(), 11);
    EXPECT_STREQ(presets[0].name.CStr(), "Default");
    EXPECT_STREQ(presets[10].name.CStr(), "Web");
    // The "Default" preset is the default shader.
    auto fromPreset = std::make_unique<ShaderGrid>();
    fromPreset->SetFromRecord(presets[0]);
    EXPECT_TRUE(fromPreset->Equals(*std::make_unique<ShaderGrid>()));

    auto grid = std::make_unique<ShaderGrid>();
    grid->SetFromRecord(presets[8]);  // "Tetra Grid"
    std::unique_ptr<Shader> clone = grid->Clone();
    EXPECT_TRUE(clone->Equals(*grid));
    auto other = std::make_unique<ShaderGrid>();
    EXPECT_FALSE(other->Equals(*grid));
    other->AssignSameClass(*grid);
    EXPECT_TRUE(other->Equals(*grid));
    // Colours compare within 0.001.
    GridPreset g = other->GetRecord();
    g.HColor.red += 0.0005f;
    other->SetFromRecord(g);
    EXPECT_TRUE(other->Equals(*grid));
    g.HColor.red += 0.002f;
    other->SetFromRecord(g);
    EXPECT_FALSE(other->Equals(*grid));
    for (int i = 0; i < 20; ++i) {
        FloatColor a{}, b{};
        clone->Evaluate(a, false, 0.05 * i, 0.3, 0.05 * i + 0.01, 0.31, 0.0, false);
        grid->Evaluate(b, false, 0.05 * i, 0.3, 0.05 * i + 0.01, 0.31, 0.0, false);
        ASSERT_EQ(a.red, b.red);
        ASSERT_EQ(a.alpha, b.alpha);
    }
}

TEST(ProceduralShadersInBlocks, SceneTextRoundTrip) {
    // Blocks holding every procedural kind as RGB and as alpha shader, the Perlin one under
    // its earlier stored name.
    struct Case {
        const char* rgb;
        const char* alpha;
    };
    const Case kCases[] = {{"ShaderGrid", "ShaderNoiseWorley"},
                           {"ShaderNoise", "ShaderGrid"},
                           {"ShaderNoiseWorley", "ShaderNoisePerlin"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rgb);
        ShaderBlock block;
        block.SetRgbShader(ShaderBlock::CreateShaderByClassName(c.rgb));
        block.SetAlphaShader(ShaderBlock::CreateShaderByClassName(c.alpha));
        ASSERT_NE(block.GetRgbShader(), nullptr);
        ASSERT_NE(block.GetAlphaShader(), nullptr);
        const std::string first = WriteText(kDepthIndented, block);
        ShaderBlock read;
        ASSERT_EQ(ReadBlockInto(first, read), 0) << first;
        EXPECT_EQ(WriteText(kDepthIndented, read), first);
        ASSERT_NE(read.GetRgbShader(), nullptr);
        ASSERT_NE(read.GetAlphaShader(), nullptr);
        EXPECT_TRUE(read.EqualsTexture(block));
        FloatColor a{}, b{};
        block.evaluateShaderBlock(a, false, 0.31, 0.42, 0.32, 0.43, 0.0, false, false, false);
        read.evaluateShaderBlock(b, false, 0.31, 0.42, 0.32, 0.43, 0.0, false, false, false);
        EXPECT_EQ(a.red, b.red);
        EXPECT_EQ(a.alpha, b.alpha);
    }
}
