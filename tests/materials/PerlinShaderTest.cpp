#include "materials/ShaderBlock.h"
#include "materials/ShaderNoisePerlin.h"

#include "scene/NodeTransform.h"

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

FloatColor Sample(ShaderNoisePerlin& shader, double u, double v, bool alphaMode = false) {
    FloatColor out{};
    shader.Evaluate(out, alphaMode, u, v, u, v, 0.0, true);
    return out;
}

void ExpectColor(const FloatColor& c, float r, float g, float b, float a, float tolerance) {
    EXPECT_NEAR(c.red, r, tolerance);
    EXPECT_NEAR(c.green, g, tolerance);
    EXPECT_NEAR(c.blue, b, tolerance);
    EXPECT_NEAR(c.alpha, a, tolerance);
}

// Float colours and the noise sum are single precision.
constexpr float kFloatTolerance = 1e-6f;

}  // namespace

TEST(ShaderNoisePerlin, DefaultsAtReferencePoints) {
    auto shader = std::make_unique<ShaderNoisePerlin>();
    EXPECT_EQ(shader->Kind(), Shader::kKindNoisePerlin);
    EXPECT_STREQ(shader->ClassName(), "ShaderNoise");
    // Every octave is 0 on the lattice point at the origin: n = (0 + 1) / 2.
    const FloatColor origin = Sample(*shader, 0.0, 0.0);
    EXPECT_EQ(origin.red, 0.5f);
    EXPECT_EQ(origin.green, 0.5f);
    EXPECT_EQ(origin.blue, 0.5f);
    EXPECT_EQ(origin.alpha, 1.0f);
    // Reference: the five-octave sum at frequency 5 for seed 50, from an independent script.
    ExpectColor(Sample(*shader, 0.3, 0.4), 0.5028417f, 0.5028417f, 0.5028417f, 1.0f, kFloatTolerance);

    // Greys between black and white, the same on every run.
    auto again = std::make_unique<ShaderNoisePerlin>();
    for (int i = 0; i < 200; ++i) {
        const double u = i * 0.0137 - 1.0;
        const double v = i * 0.0091 + 0.3;
        const FloatColor c = Sample(*shader, u, v);
        ASSERT_GE(c.red, 0.0f);
        ASSERT_LE(c.red, 1.0f);
        ASSERT_EQ(c.red, c.blue);
        ASSERT_EQ(c.red, Sample(*again, u, v).red);
    }
}

TEST(ShaderNoisePerlin, ShapingAtTheOrigin) {
    // At (0, 0) the raw value is exactly 0.5, so each row's result is a hand computation
    // of the shaping steps alone.
    struct Case {
        const char* name;
        double blackPoint, whitePoint, pointSmooth, gamma;
        float expected;
    };
    const Case kCases[] = {
        {"plain", 0, 1, 0, 0, 0.5f},
        {"narrowed ramp", 0.4, 0.6, 0, 0, 0.5f},
        // Equal points: divisor 1e-5, so 0.5 at the point gives 0 ...
        {"step at the value", 0.5, 0.5, 0, 0, 0.0f},
        // ... and a value 0.1 above it gives 10000, clamped to 1.
        {"step below the value", 0.4, 0.4, 0, 0, 1.0f},
        // Black above white inverts: (0.5 - 0.7) / (0.2 - 0.7) = 0.4.
        {"inverted ramp", 0.7, 0.2, 0, 0, 0.4f},
        // n = 0.5 / 0.625 = 0.8; smooth(0.8) = 3(0.64) - 2(0.512) = 0.896.
        {"smooth 0.5", 0, 0.625, 0.5, 0, 0.896f},
        // 0.25: smooth(0.8) * 0.5 + 0.5 * 0.8 = 0.848.
        {"smooth 0.25", 0, 0.625, 0.25, 0, 0.848f},
        // 1: 1 - smooth(0.2^1.5) * 1.75 = 1 - 0.0225689165 * 1.75.
        {"smooth 1", 0, 0.625, 1, 0, 0.9605043961f},
        // Gamma g: y = g n^3 - 3g n^2 + (1 + 2g) n; for g < 0, h n^3 + (1 - h) n.
        {"gamma 1", 0, 1, 0, 1, 0.875f},
        {"gamma 0.5", 0, 1, 0, 0.5, 0.6875f},
        {"gamma -1", 0, 1, 0, -1, 0.125f},
        {"gamma -0.5", 0, 1, 0, -0.5, 0.3125f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto shader = std::make_unique<ShaderNoisePerlin>();
        PerlinNoiseSettings s = shader->Settings();
        s.blackPoint = c.blackPoint;
        s.whitePoint = c.whitePoint;
        s.pointSmooth = c.pointSmooth;
        s.gamma = c.gamma;
        shader->SetSettings(s);
        EXPECT_NEAR(Sample(*shader, 0.0, 0.0).red, c.expected, 1e-6f);
    }
}

TEST(ShaderNoisePerlin, ColoursAndAlphaMode) {
    auto shader = std::make_unique<ShaderNoisePerlin>();
    PerlinNoiseSettings s = shader->Settings();
    s.SetColor1({1.0f, 0.0f, 0.0f, 0.5f});
    s.SetColor2({0.0f, 0.0f, 1.0f, 1.0f});
    shader->SetSettings(s);
    EXPECT_TRUE(shader->HasTransparency());
    // Premultiplied (0.5, 0, 0, 0.5) and (0, 0, 1, 1) mixed half and half:
    // (0.25, 0, 0.5, 0.75), un-premultiplied (1/3, 0, 2/3, 0.75).
    ExpectColor(Sample(*shader, 0.0, 0.0), 1.0f / 3.0f, 0.0f, 2.0f / 3.0f, 0.75f, kFloatTolerance);
    // Alpha mode: the luminance of the premultiplied mix, alpha kept:
    // 0.37333333 × 0.25 + 0.30666667 × 0.5.
    const float grey = 0.37333333f * 0.25f + 0.30666667f * 0.5f;
    ExpectColor(Sample(*shader, 0.0, 0.0, true), grey, grey, grey, 0.75f, kFloatTolerance);

    auto opaque = std::make_unique<ShaderNoisePerlin>();
    EXPECT_FALSE(opaque->HasTransparency());
}

TEST(ShaderNoisePerlin, StretchScalesOneAxis) {
    auto plain = std::make_unique<ShaderNoisePerlin>();
    auto stretched = std::make_unique<ShaderNoisePerlin>();
    struct Case {
        const char* name;
        double stretch;
        double u, v;
        double plainU, plainV;
    };
    const Case kCases[] = {
        {"none", 0.0, 0.31, 0.47, 0.31, 0.47},
        {"two along v", 2.0, 0.31, 0.47, 0.31, 0.235},
        {"minus two along u", -2.0, 0.31, 0.47, -0.155, 0.47},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PerlinNoiseSettings s = stretched->Settings();
        s.stretch = c.stretch;
        stretched->SetSettings(s);
        EXPECT_EQ(Sample(*stretched, c.u, c.v).red, Sample(*plain, c.plainU, c.plainV).red);
    }
}

TEST(ShaderNoisePerlin, MarbleStripes) {
    // Size 5 puts u = 0.2k on lattice points with v = 0, so n = 0.5 there and
    // t = sin(2π u) × narrow / 4 + 5u is a hand computation.
    struct Case {
        const char* name;
        double size;
        double narrow;
        double u;
        float expected;
    };
    const Case kCases[] = {
        // t = 0 on a stripe's centre line: color2.
        {"centre line", 5, 1, 0.0, 1.0f},
        // t = 1.2377641; r = 0.2377641 < 0.5: |cos(r / 0.5 × π/2)|.
        {"inside stripe", 5, 1, 0.2, 0.7337590f},
        // t = 2.1469463; r = 0.1469463.
        {"inside next stripe", 5, 1, 0.4, 0.8953208f},
        // Negative t: r = -0.2377641 takes the cosine branch too.
        {"negative t", 5, 1, -0.2, 0.7337590f},
        // Stripe width 0.3 (w = 0.15), u = 0.6: t = 2.9559161; (i + 1) - t = 0.0440839 < w,
        // e = -0.0440839, e / w = -0.2938926.
        {"before the next stripe", 5, 0.3, 0.6, 0.8953208f},
        // Size 10, u = 0.1: t = 0.5440839, 0.544 from either stripe: color1.
        {"between stripes", 10, 0.3, 0.1, 0.0f},
        // A stripe width of 0 has no stripes at all.
        {"zero width", 5, 0, 0.2, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto shader = std::make_unique<ShaderNoisePerlin>();
        PerlinNoiseSettings s = shader->Settings();
        s.type = PerlinNoiseSettings::kMarble;
        s.size = c.size;
        s.narrow = c.narrow;
        shader->SetSettings(s);
        EXPECT_NEAR(Sample(*shader, c.u, 0.0).red, c.expected, 1e-6f);
    }
}

TEST(ShaderNoisePerlin, SceneTextRoundTrip) {
    auto plain = std::make_unique<ShaderNoisePerlin>();
    auto custom = std::make_unique<ShaderNoisePerlin>();
    PerlinNoiseSettings s = custom->Settings();
    s.type = PerlinNoiseSettings::kLava;
    s.SetColor1({0.125f, 0.25f, 0.5f, 0.75f});
    s.SetColor2({0.9f, 0.8f, 0.7f, 1.0f});
    s.size = 12.5;
    s.complexity = 7;
    s.stretch = -3.25;
    s.persistence = 0.65;
    s.gamma = -0.4;
    s.blackPoint = 0.2;
    s.whitePoint = 0.9;
    s.pointSmooth = 0.3;
    s.narrow = 0.45;
    s.numStripes = 17;
    s.seed = 4000000000u;
    custom->SetSettings(s);
    NodeTransform placement("trs", "xyz");
    placement.SetTranslate({0.25, -0.5, 0.0});
    placement.SetRotate({0.0, 0.0, 30.0});
    custom->SetTransform(placement);

    for (ShaderNoisePerlin* original : {plain.get(), custom.get()}) {
        const std::string first = WriteText(kDepthIndented, *original);
        auto read = std::make_unique<ShaderNoisePerlin>();
        ASSERT_EQ(ReadBlockInto(first, *read), 0) << first;
        EXPECT_EQ(WriteText(kDepthIndented, *read), first);
        EXPECT_TRUE(read->Equals(*original)) << first;
        EXPECT_EQ(Sample(*read, 0.37, 0.59).red, Sample(*original, 0.37, 0.59).red);
    }
    const std::string text = WriteText(kDepthIndented, *custom);
    EXPECT_NE(text.find("Type \"Lava\""), std::string::npos) << text;
    EXPECT_NE(text.find("Seed 4000000000"), std::string::npos) << text;
    EXPECT_NE(text.find("NumStripes 17"), std::string::npos) << text;
}

TEST(ShaderNoisePerlin, ReadingOddValues) {
    struct Case {
        const char* name;
        const char* line;
        int32_t type;
        double pointSmooth;
    };
    const Case kCases[] = {
        {"unknown type", "Type \"Swirl\"", PerlinNoiseSettings::kCloud, 0},
        {"marble", "Type Marble", PerlinNoiseSettings::kMarble, 0},
        {"smoothing value", "PointSmooth 0.25", PerlinNoiseSettings::kCloud, 0.25},
        // Only a leading digit reads as a number; anything else is 1.
        {"leading dot", "PointSmooth .5", PerlinNoiseSettings::kCloud, 1},
        {"negative", "PointSmooth -1", PerlinNoiseSettings::kCloud, 1},
        {"word Linear", "PointSmooth Linear", PerlinNoiseSettings::kCloud, 1},
        {"word Smooth", "PointSmooth \"Smooth\"", PerlinNoiseSettings::kCloud, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto shader = std::make_unique<ShaderNoisePerlin>();
        const std::string text = std::string("begin ShaderNoise\n") + c.line + "\nend ShaderNoise\n";
        ASSERT_EQ(ReadBlockInto(text, *shader), 0);
        EXPECT_EQ(shader->Settings().type, c.type);
        EXPECT_EQ(shader->Settings().pointSmooth, c.pointSmooth);
    }
    // A number that cannot be read fails its line; the end line must name the class.
    auto shader = std::make_unique<ShaderNoisePerlin>();
    EXPECT_NE(ReadBlockInto("begin ShaderNoise\nSize big\nend ShaderNoise\n", *shader), 0);
    EXPECT_NE(ReadBlockInto("begin ShaderNoise\nend ShaderGrid\n", *shader), 0);
}

TEST(ShaderNoisePerlin, HostileStoredValuesStayBounded) {
    struct Case {
        const char* name;
        const char* line;
    };
    // Each would divide by zero, overflow a conversion or loop for a very long time.
    const Case kCases[] = {
        {"huge complexity", "Complexity 1e300"},
        {"negative complexity", "Complexity -5"},
        {"zero size", "Size 0"},
        {"huge size", "Size 1e300"},
        {"zero persistence", "Persistence 0"},
        {"huge stripes", "Type Marble\nNumStripes 1e300"},
        {"zero narrow", "Type Marble\nNarrow 0"},
        {"huge stretch", "Stretch 1e-300"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto shader = std::make_unique<ShaderNoisePerlin>();
        const std::string text = std::string("begin ShaderNoise\n") + c.line + "\nend ShaderNoise\n";
        ASSERT_EQ(ReadBlockInto(text, *shader), 0);
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i) {
            const FloatColor out = Sample(*shader, 0.013 * i + 0.1, 0.7 - 0.011 * i);
            ASSERT_TRUE(std::isfinite(out.red) && std::isfinite(out.alpha));
            ASSERT_GE(out.red, 0.0f);
            ASSERT_LE(out.red, 1.0f);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
}

TEST(ShaderNoisePerlin, CloneAssignAndPresets) {
    auto shader = std::make_unique<ShaderNoisePerlin>();
    PerlinNoiseSettings s = shader->Settings();
    s.seed = 77;
    s.gamma = 0.3;
    shader->SetSettings(s);
    Sample(*shader, 0.1, 0.1);  // builds the tables
    std::unique_ptr<Shader> clone = shader->Clone();
    ASSERT_TRUE(clone->Equals(*shader));
    auto other = std::make_unique<ShaderNoisePerlin>();
    EXPECT_FALSE(other->Equals(*shader));
    other->AssignSameClass(*shader);
    EXPECT_TRUE(other->Equals(*shader));
    for (int i = 0; i < 20; ++i) {
        FloatColor a{}, b{}, c{};
        clone->Evaluate(a, false, 0.05 * i, 0.3, 0.05 * i, 0.3, 0.0, true);
        shader->Evaluate(b, false, 0.05 * i, 0.3, 0.05 * i, 0.3, 0.0, true);
        other->Evaluate(c, false, 0.05 * i, 0.3, 0.05 * i, 0.3, 0.0, true);
        ASSERT_EQ(a.red, b.red);
        ASSERT_EQ(c.red, b.red);
    }

    const GrowArray<PerlinNoiseSettings>& presets = ShaderNoisePerlin::Presets();
    ASSERT_EQ(presets.Count(), 20);
    EXPECT_STREQ(presets[0].name.CStr(), "Anxiety");
    EXPECT_STREQ(presets[19].name.CStr(), "Torn Frosting");
    EXPECT_EQ(presets[8].type, PerlinNoiseSettings::kMarble);
    EXPECT_EQ(presets[8].color2.green, 0.901961f);

    // The block reader creates the Perlin shader under its earlier name too.
    for (const char* name : {"ShaderNoise", "ShaderNoisePerlin"}) {
        std::unique_ptr<Shader> made = ShaderBlock::CreateShaderByClassName(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->Kind(), Shader::kKindNoisePerlin);
    }
}
