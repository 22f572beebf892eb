/*
 * Checks a cellular noise shader from its settings to the colours it returns. Settings are applied
 * as a whole through SetSettings, or read from scene text, and the shader derives from them the
 * noise values that Evaluate works with. The tests compare samples with reference distances, try
 * each type and method, and write settings out and read them back. They also feed in extreme
 * stored values, and check that clones and assigned shaders give the same samples as their source.
 */
#include "materials/ShaderBlock.h"
#include "materials/ShaderNoiseWorley.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

using tolbtest::ReadBlockInto;
using tolbtest::WriteText;
using tolbtest::kDepthIndented;

namespace {

// Passes u and v for both coordinate pairs and returns the colour by value, starting from zero so
// that no sample depends on an earlier one.
FloatColor Sample(ShaderNoiseWorley& shader, double u, double v, bool alphaMode = false) {
    FloatColor out{};
    shader.Evaluate(out, alphaMode, u, v, u, v, 0.0, true);
    return out;
}

// Edits a copy of the default settings and hands it back through SetSettings, so the noise values
// derived from them follow the edit. The parameter is a plain function pointer, so a lambda passed
// here cannot capture anything.
std::unique_ptr<ShaderNoiseWorley> WithSettings(void (*edit)(WorleyNoiseSettings&)) {
    auto shader = std::make_unique<ShaderNoiseWorley>();
    WorleyNoiseSettings s = shader->Settings();
    edit(s);
    shader->SetSettings(s);
    return shader;
}

}  // namespace

TEST(ShaderNoiseWorley, DefaultsAtReferencePoints) {
    auto shader = std::make_unique<ShaderNoiseWorley>();
    EXPECT_EQ(shader->Kind(), Shader::kKindNoiseWorley);
    EXPECT_STREQ(shader->ClassName(), "ShaderNoiseWorley");
    EXPECT_FALSE(shader->HasTransparency());
    // Reference: nearest feature-point distance for seed 50 at five cells per unit, by a
    // brute-force script over 125 cells; black to white, so the grey is the distance.
    struct Case {
        double u, v;
        float grey;
    };
    const Case kCases[] = {{0.3, 0.4, 0.2588537633f}, {0.71, 0.13, 0.4087436795f}};
    for (const Case& c : kCases) {
        const FloatColor out = Sample(*shader, c.u, c.v);
        EXPECT_NEAR(out.red, c.grey, 1e-6f);
        EXPECT_EQ(out.red, out.green);
        EXPECT_EQ(out.alpha, 1.0f);
    }
    // Dark at feature points: straight above the nearest one the value is that point's
    // height over the sampled plane z = 0.
    const double cellSize = shader->Noise().cellSize;
    WorleyNoise probe = shader->Noise();
    // The noise works in cell units: with a cell size of 0.2, the point (0.3, 0.4) becomes (1.5,
    // 2.0). Offsets come back in the same units and are scaled by cellSize again before sampling.
    const double start[3] = {0.3 / cellSize, 0.4 / cellSize, 0.0};
    double offsets[3];
    probe.NearestOffsets(start, 1, WorleyNoise::kDensity, offsets);
    // Moving by the x and y offsets leaves just the z offset between the sample and the feature
    // point, so the distance is its absolute value.
    const FloatColor above =
        Sample(*shader, (start[0] + offsets[0]) * cellSize, (start[1] + offsets[1]) * cellSize);
    EXPECT_NEAR(above.red, std::fabs(offsets[2]), 1e-5);
}

TEST(ShaderNoiseWorley, KindsAndMethods) {
    // Hard is 0 (color1) on cell borders and never negative; Flat gives one value per
    // cell; every type and method stays in [0, 1] after shaping.
    for (int type = 1; type <= 4; ++type) {
        for (int method = 1; method <= 4; ++method) {
            // The trace packs both numbers into one: 23 means type 2 with method 3.
            SCOPED_TRACE(type * 10 + method);
            auto shader = std::make_unique<ShaderNoiseWorley>();
            WorleyNoiseSettings s = shader->Settings();
            s.type = type;
            s.method = method;
            shader->SetSettings(s);
            // u runs from -0.3 to about 0.70 and v from 0.5 to about 1.27, so the samples cross
            // zero and the unit border and pass through several cells.
            for (int i = 0; i < 60; ++i) {
                const FloatColor out = Sample(*shader, 0.017 * i - 0.3, 0.5 + 0.013 * i);
                ASSERT_GE(out.red, 0.0f);
                ASSERT_LE(out.red, 1.0f);
            }
        }
    }
    // "Starry Size" 0 and 10 give Minkowski exponents 0.3 and 0.8.
    EXPECT_FLOAT_EQ(WithSettings([](WorleyNoiseSettings& s) { s.exponent = 0; })->Noise().minkowskiExponent,
                    0.3f);
    EXPECT_FLOAT_EQ(WithSettings([](WorleyNoiseSettings& s) { s.exponent = 10; })->Noise().minkowskiExponent,
                    0.8f);
    // Five cells per unit: the cell size is 1 / size.
    EXPECT_FLOAT_EQ(std::make_unique<ShaderNoiseWorley>()->Noise().cellSize, 0.2f);
}

TEST(ShaderNoiseWorley, ColoursAndAlphaMode) {
    auto shader = WithSettings([](WorleyNoiseSettings& s) {
        s.SetColor1({1.0f, 0.0f, 0.0f, 0.5f});
        s.SetColor2({0.0f, 0.0f, 1.0f, 1.0f});
        // A black point above every distance makes the value 0: pure color1.
        s.blackPoint = 50;
        s.whitePoint = 60;
    });
    // The defaults report no transparency; here color1 has an alpha of 0.5.
    EXPECT_TRUE(shader->HasTransparency());
    // Without alpha mode the colour is not premultiplied: red stays 1.0 beside an alpha of 0.5.
    const FloatColor straight = Sample(*shader, 0.3, 0.4);
    EXPECT_FLOAT_EQ(straight.red, 1.0f);
    EXPECT_FLOAT_EQ(straight.alpha, 0.5f);
    // Alpha mode: the luminance of the premultiplied colour (0.5, 0, 0), alpha kept.
    const FloatColor grey = Sample(*shader, 0.3, 0.4, true);
    // Premultiplying turns red 1.0 into 0.5, and the red weight 0.37333333 makes that about 0.1867
    // in each channel checked.
    EXPECT_FLOAT_EQ(grey.red, 0.37333333f * 0.5f);
    EXPECT_FLOAT_EQ(grey.blue, grey.red);
    EXPECT_FLOAT_EQ(grey.alpha, 0.5f);
}

TEST(ShaderNoiseWorley, SceneTextRoundTrip) {
    auto plain = std::make_unique<ShaderNoiseWorley>();
    // Values away from the defaults, such as seed 123 instead of 50, make a field lost in writing
    // or reading show up. The plain shader covers the text written for untouched settings.
    auto custom = WithSettings([](WorleyNoiseSettings& s) {
        s.type = 3;
        s.method = 3;
        s.SetColor1({0.0f, 0.0f, 1.0f, 1.0f});
        s.SetColor2({1.0f, 1.0f, 0.0f, 0.25f});
        s.size = 4;
        s.stretch = 2.5;
        s.gamma = -0.75;
        s.blackPoint = 0.5;
        s.whitePoint = 0.9;
        s.pointSmooth = 0.6;
        s.seed = 123;
        s.ringComplexity = 20;
        s.exponent = 2;
        s.flatQuality = 3;
    });
    // Text to shader to text must reproduce itself. Equal text alone would miss a field that is
    // never written, so the settings are compared with Equals, and a sample shows that the derived
    // noise was rebuilt after reading.
    for (ShaderNoiseWorley* original : {plain.get(), custom.get()}) {
        const std::string first = WriteText(kDepthIndented, *original);
        auto read = std::make_unique<ShaderNoiseWorley>();
        ASSERT_EQ(ReadBlockInto(first, *read), 0) << first;
        EXPECT_EQ(WriteText(kDepthIndented, *read), first);
        EXPECT_TRUE(read->Equals(*original)) << first;
        EXPECT_EQ(Sample(*read, 0.37, 0.59).red, Sample(*original, 0.37, 0.59).red);
    }
    const std::string text = WriteText(kDepthIndented, *custom);
    // Type and method are numbers in the settings but words in the text: 3 is written as Rings for
    // the type and as Chebyshev for the method.
    EXPECT_NE(text.find("Type \"Rings\""), std::string::npos) << text;
    EXPECT_NE(text.find("Method \"Chebyshev\""), std::string::npos) << text;
    EXPECT_NE(text.find("RingComplexity 20"), std::string::npos) << text;

    // The factory takes the same name that stands on the begin line of the text.
    std::unique_ptr<Shader> made = ShaderBlock::CreateShaderByClassName("ShaderNoiseWorley");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Kind(), Shader::kKindNoiseWorley);
}

TEST(ShaderNoiseWorley, ReadingOddValues) {
    struct Case {
        const char* name;
        const char* line;
        int32_t type;
        int32_t method;
        int32_t ringComplexity;
    };
    // Unknown words leave type and method at 1. A word without quotes is accepted, and on and off
    // are read as the numbers 1 and 0 where a count is expected.
    const Case kCases[] = {
        {"unknown type", "Type \"Voronoi\"", 1, 1, 5},
        {"unknown method", "Method \"Taxicab\"", 1, 1, 5},
        {"flat", "Type Flat", 4, 1, 5},
        {"minkowski spelling", "Method \"Minkovsky\"", 1, 4, 5},
        {"rings on", "RingComplexity on", 1, 1, 1},
        {"rings off", "RingComplexity off", 1, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto shader = std::make_unique<ShaderNoiseWorley>();
        const std::string text =
            std::string("begin ShaderNoiseWorley\n") + c.line + "\nend ShaderNoiseWorley\n";
        // The block must read without error in each case, so one unknown word does not cost the
        // rest of a scene.
        ASSERT_EQ(ReadBlockInto(text, *shader), 0);
        EXPECT_EQ(shader->Settings().type, c.type);
        EXPECT_EQ(shader->Settings().method, c.method);
        EXPECT_EQ(shader->Settings().ringComplexity, c.ringComplexity);
    }
}

TEST(ShaderNoiseWorley, HostileStoredValuesStayBounded) {
    struct Case {
        const char* name;
        const char* lines;
    };
    // Each would divide by zero, overflow a conversion or search without end per sample.
    const Case kCases[] = {
        {"zero size", "Size 0"},
        {"huge size", "Size 1e300"},
        {"tiny size", "Size 1e-300"},
        {"huge flat quality", "Type Flat\nFlatQuality 2000000000"},
        {"huge ring complexity", "Type Rings\nRingComplexity 2000000000"},
        {"negative exponent", "Method Minkovsky\nExponent -100"},
        {"huge exponent", "Method Minkovsky\nExponent 1e300"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto shader = std::make_unique<ShaderNoiseWorley>();
        const std::string text =
            std::string("begin ShaderNoiseWorley\n") + c.lines + "\nend ShaderNoiseWorley\n";
        ASSERT_EQ(ReadBlockInto(text, *shader), 0);
        // The clock starts after reading, so the limit covers sampling and whatever the shader
        // builds on its first sample.
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) {
            const FloatColor out = Sample(*shader, 0.013 * i + 0.1, 0.7 - 0.011 * i);
            // Alpha is checked for being finite, while red must also stay within the colour range.
            ASSERT_TRUE(std::isfinite(out.red) && std::isfinite(out.alpha));
            ASSERT_GE(out.red, 0.0f);
            ASSERT_LE(out.red, 1.0f);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    }
    // The type stays at its default of 1 here, not Flat, which is 4: the sample count is limited
    // when the noise is derived, whether or not the type uses it.
    auto flat = std::make_unique<ShaderNoiseWorley>();
    ASSERT_EQ(
        ReadBlockInto("begin ShaderNoiseWorley\nFlatQuality 2000000000\nend ShaderNoiseWorley\n", *flat), 0);
    EXPECT_EQ(flat->Noise().flatSamples, WorleyNoise::kMaxFlatSamples);
}

TEST(ShaderNoiseWorley, CloneAssignAndPresets) {
    auto shader = WithSettings([](WorleyNoiseSettings& s) {
        s.type = 3;
        s.seed = 9;
    });
    Sample(*shader, 0.2, 0.2);  // builds the ring tables
    std::unique_ptr<Shader> clone = shader->Clone();
    ASSERT_TRUE(clone->Equals(*shader));
    auto other = std::make_unique<ShaderNoiseWorley>();
    // Shows that the two differ beforehand; otherwise the comparison after the assignment would
    // prove nothing.
    EXPECT_FALSE(other->Equals(*shader));
    other->AssignSameClass(*shader);
    EXPECT_TRUE(other->Equals(*shader));
    // The three shaders must agree exactly, with no tolerance, because equal settings must lead to
    // the same arithmetic. The source already has its ring tables at this point, while the
    // assigned shader has not been sampled yet.
    for (int i = 0; i < 20; ++i) {
        FloatColor a{}, b{}, c{};
        clone->Evaluate(a, false, 0.05 * i, 0.3, 0.05 * i, 0.3, 0.0, true);
        shader->Evaluate(b, false, 0.05 * i, 0.3, 0.05 * i, 0.3, 0.0, true);
        other->Evaluate(c, false, 0.05 * i, 0.3, 0.05 * i, 0.3, 0.0, true);
        ASSERT_EQ(a.red, b.red);
        ASSERT_EQ(c.red, b.red);
    }
    // The positions matter as well as the names: the first and last entries are checked by index.
    const GrowArray<WorleyNoiseSettings>& presets = ShaderNoiseWorley::Presets();
    ASSERT_EQ(presets.Count(), 8);
    EXPECT_STREQ(presets[0].name.CStr(), "Cellular");
    EXPECT_STREQ(presets[7].name.CStr(), "Starry Night");
    EXPECT_EQ(presets[7].method, 4);
    // An exact comparison works because -0.75 has an exact binary form.
    EXPECT_EQ(presets[7].gamma, -0.75);
}
