/*
 * Exercises ShaderBlock, which pairs an RGB shader with an alpha shader, and MaterialChannelColor,
 * which composites such blocks over a base. The tests move shaders into a block, evaluate a
 * footprint in texture coordinates and compare the colour that comes out. Where the colour alone
 * can't show what happened, a recording shader logs the footprints the block passed on. The later
 * tests copy blocks, compare them and send them through scene text and back.
 */
#include "materials/ShaderBlock.h"

#include "materials/MaterialChannel.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderGradient.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records every footprint it is asked for and answers a fixed colour.
class RecordingShader : public Shader {
public:
    // One logged evaluation. The footprint is stored as the shader received it, after the block
    // has applied blur offsets and the shader's matrix.
    struct Call {
        bool alphaMode;
        double uMin, vMin, uMax, vMax;
        bool pointSample;
    };
    // The aspect matters to the blur test, where a block stretches its vertical tap step by it;
    // the default of 1 leaves both steps equal.
    explicit RecordingShader(FloatColor answer = {1, 1, 1, 1}, double aspect = 1.0) : answer(answer), aspect(aspect) {}

    NameTable* CommandTable() const override { return nullptr; }
    std::unique_ptr<Shader> Clone() const override { return std::make_unique<RecordingShader>(*this); }
    const char* ShortName() const override { return "Rec"; }
    const char* MenuName() const override { return "Rec"; }
    const char* ToolTip() const override { return ""; }
    bool IsEditable() const override { return false; }
    bool HasTransparency() const override { return true; }
    double AspectRatio() const override { return aspect; }
    FloatColor& Evaluate(FloatColor& out, bool alphaMode, double uMin, double vMin, double uMax, double vMax, double,
                         bool pointSample) override {
        // Logged before answering, so the order of the log is the order in which the block took
        // its samples.
        calls->push_back({alphaMode, uMin, vMin, uMax, vMax, pointSample});
        out = answer;
        return out;
    }

    // Held by shared_ptr so that a test can keep the log after the shader itself has moved into a
    // block. Clone copies the pointer, so a clone writes to the same log.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    FloatColor answer;
    double aspect;
};

std::unique_ptr<ShaderColor> Color(float r, float g, float b, float a) {
    return std::make_unique<ShaderColor>(FloatColor{r, g, b, a});
}

}  // namespace

// Kernel sizes follow 2 * ceil(blur) + 1 taps per axis, up to 201: blur 1.01 rounds up to 2 and
// gives 5, blur 2.5 gives 7. Zero, negative and NaN radii give 0, meaning no blur. RGB and alpha
// blur obey the same rule.
TEST(ShaderBlockBlur, RadiiToKernelSizes) {
    struct Case {
        double blur;
        int32_t taps;
    };
    const Case kCases[] = {{0.0, 0}, {-1.0, 0}, {std::nan(""), 0}, {0.3, 3}, {1.0, 3}, {1.01, 5},
                           {2.0, 5}, {2.5, 7}, {1e12, 201}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "blur " << c.blur);
        ShaderBlock block;
        block.SetRgbBlur(c.blur);
        block.SetAlphaBlur(c.blur);
        EXPECT_EQ(block.RgbKernelSize(), c.taps);
        EXPECT_EQ(block.AlphaKernelSize(), c.taps);
        // Without taps there are no weights to add up, so the sum is checked for real kernels
        // alone.
        if (c.taps == 0)
            continue;
        double sum = 0.0;
        // The kernel is a flat array of taps * taps weights. They must add up to 1, or blurring
        // would brighten or darken the texture.
        for (int32_t i = 0; i < c.taps * c.taps; ++i)
            sum += block.RgbKernel()[i];
        EXPECT_NEAR(sum, 1.0, 1e-5);  // float weights
    }
    // 3 x 3: corners 2^-4, edges 2^-2, centre 1, over their sum 2.25.
    ShaderBlock block;
    block.SetRgbBlur(1.0);
    // Indices 0, 1 and 4 of the nine weights are a corner, an edge and the centre. Four corners,
    // four edges and the centre make 0.25 + 1 + 1 = 2.25, the divisor used here.
    EXPECT_NEAR(block.RgbKernel()[0], 0.0625 / 2.25, 1e-7);
    EXPECT_NEAR(block.RgbKernel()[1], 0.25 / 2.25, 1e-7);
    EXPECT_NEAR(block.RgbKernel()[4], 1.0 / 2.25, 1e-7);
}

TEST(ShaderBlockBlur, TapsAroundTheFootprint) {
    ShaderBlock block;
    auto shader = std::make_unique<RecordingShader>(FloatColor{0.5f, 0.5f, 0.5f, 1.0f}, 2.0);
    // Take the log before the move below, which leaves the local shader pointer null.
    auto calls = shader->calls;
    block.SetRgbShader(std::move(shader));
    block.SetRgbBlur(0.5);  // 3 taps per axis, step 1/200, the vertical step doubled by the aspect
    FloatColor out{};
    block.evaluateShaderBlock(out, false, 0.5, 0.5, 0.5, 0.5, 0, false, false, true);
    // An assertion rather than an expectation, because the loops below index nine entries.
    ASSERT_EQ(calls->size(), 9u);
    // In steps of 0.005 these are -1.5, -0.5 and +0.5. Vertically the aspect of 2 doubles them to
    // -0.015, -0.005 and 0.005.
    const double offsets[3] = {-0.0075, -0.0025, 0.0025};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The horizontal tap runs fastest: entry 5 is row 1, column 2, at u = 0.5025 and v =
            // 0.495.
            const auto& call = (*calls)[i * 3 + j];
            EXPECT_NEAR(call.uMin, 0.5 + offsets[j], 1e-7);  // offsets summed in floats
            EXPECT_NEAR(call.vMin, 0.5 + 2 * offsets[i], 1e-7);
            EXPECT_TRUE(call.pointSample);
        }
    }
    // A constant colour blurs to itself.
    EXPECT_NEAR(out.red, 0.5f, 1e-6);
    // Alpha goes through the same weighted sum as the colour, so weights that add up to 1 keep it
    // at 1.
    EXPECT_NEAR(out.alpha, 1.0f, 1e-6);
}

// Each row sets the block's flags, evaluates a single point at (u, 0.5) and gives the finished
// colour. Rows with u = -0.1 lie outside the texture and show what the repeat flags and
// ignoreBounds decide.
TEST(ShaderBlockEvaluation, Cases) {
    struct Case {
        const char* name;
        std::unique_ptr<Shader> rgb;
        std::unique_ptr<Shader> alpha;
        bool rgbRepeat, alphaRepeat, rgbInverted, alphaInverted;
        bool alphaMode, lumAlpha, ignoreBounds;
        double u;
        FloatColor expected;
    };
    // Case holds unique_ptrs and so can be moved but not copied. A vector's brace list would need
    // copies, hence the rows are pushed one at a time.
    std::vector<Case> cases;
    // The seven flags follow the order of the struct: RGB repeat, alpha repeat, RGB inverted,
    // alpha inverted, alpha mode, luminance as alpha, ignore bounds.
    cases.push_back({"no shaders: white", nullptr, nullptr, true, true, false, false, false, false, false, 0.5,
                     {1, 1, 1, 1}});
    cases.push_back({"non-repeating RGB outside stays white", Color(0.2f, 0.4f, 0.6f, 1), nullptr, false, true, false,
                     false, false, false, false, -0.1, {1, 1, 1, 1}});
    cases.push_back({"ignoring bounds evaluates outside", Color(0.2f, 0.4f, 0.6f, 1), nullptr, false, true, false,
                     false, false, false, true, -0.1, {0.2f, 0.4f, 0.6f, 1}});
    // RGB repeats and keeps its colour at u = -0.1, while alpha does not repeat and falls to 0:
    // the two bounds checks are independent.
    cases.push_back({"non-repeating alpha outside is 0", Color(0.2f, 0.4f, 0.6f, 1), Color(0.8f, 0.8f, 0.8f, 1), true,
                     false, false, false, false, false, false, -0.1, {0.2f, 0.4f, 0.6f, 0}});
    // The alpha shader's grey of 0.8 scales the 0.5 that came with the RGB colour, giving 0.4.
    cases.push_back({"alpha times the RGB alpha", Color(1, 1, 1, 0.5f), Color(0.8f, 0.8f, 0.8f, 1), true, true, false,
                     false, false, false, false, 0.5, {1, 1, 1, 0.4f}});
    cases.push_back({"alpha shader alone", nullptr, Color(0.8f, 0.8f, 0.8f, 1), true, true, false, false, false, false,
                     false, 0.5, {1, 1, 1, 0.8f}});
    // Inversion takes 1 minus each colour component, so 0.2 becomes 0.8; the alpha of 1 is left
    // alone.
    cases.push_back({"inverted RGB", Color(0.2f, 0.4f, 0.6f, 1), nullptr, true, true, true, false, false, false, false,
                     0.5, {0.8f, 0.6f, 0.4f, 1}});
    // In alpha mode the result is one value spread over all four components: the grey 0.2 inverted
    // to 0.8.
    cases.push_back({"inverted in alpha mode", Color(0.2f, 0.2f, 0.2f, 1), nullptr, true, true, true, false, true,
                     false, false, 0.5, {0.8f, 0.8f, 0.8f, 0.8f}});
    // The luminance of the grey, 0.5, replaces the shader's own alpha of 1.
    cases.push_back({"luminance as alpha", Color(0.5f, 0.5f, 0.5f, 1), nullptr, true, true, false, false, false, true,
                     false, 0.5, {0.5f, 0.5f, 0.5f, 0.5f}});
    // Alpha inversion works without an alpha shader too: the RGB shader's 0.25 becomes 0.75.
    cases.push_back({"inverted alpha", Color(1, 1, 1, 0.25f), nullptr, true, true, false, true, false, false, false,
                     0.5, {1, 1, 1, 0.75f}});
    // Not const, because the shaders are moved out of the row; a row can be evaluated once.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShaderBlock block;
        block.SetRgbShader(std::move(c.rgb));
        block.SetAlphaShader(std::move(c.alpha));
        block.rgbRepeat = c.rgbRepeat;
        block.alphaRepeat = c.alphaRepeat;
        block.rgbInverted = c.rgbInverted;
        block.alphaInverted = c.alphaInverted;
        FloatColor out{};
        block.evaluateShaderBlock(out, c.alphaMode, c.u, 0.5, c.u, 0.5, 0, c.lumAlpha, c.ignoreBounds, false);
        EXPECT_NEAR(out.red, c.expected.red, 1e-6);  // single-precision arithmetic
        EXPECT_NEAR(out.green, c.expected.green, 1e-6);
        EXPECT_NEAR(out.blue, c.expected.blue, 1e-6);
        EXPECT_NEAR(out.alpha, c.expected.alpha, 1e-6);
    }
}

// Both shaders get the same footprint from the block, but each is mapped by its own transform, so
// mirroring the RGB shader must not disturb the alpha shader.
TEST(ShaderBlockEvaluation, FootprintGoesThroughEachShadersMatrix) {
    ShaderBlock block;
    auto rgb = std::make_unique<RecordingShader>();
    auto alpha = std::make_unique<RecordingShader>();
    NodeTransform mirrored("trs", "xyz");
    mirrored.SetScale({-1, 1, 1});
    rgb->SetTransform(mirrored);
    // Both logs are fetched before the shaders move into the block.
    auto rgbCalls = rgb->calls;
    auto alphaCalls = alpha->calls;
    block.SetRgbShader(std::move(rgb));
    block.SetAlphaShader(std::move(alpha));
    FloatColor out{};
    block.evaluateShaderBlock(out, false, 0.1, 0.2, 0.3, 0.4, 0, false, false, true);
    ASSERT_EQ(rgbCalls->size(), 1u);
    // Mirrored about u = 0.5, then ordered again: 0.7 .. 0.9.
    EXPECT_NEAR((*rgbCalls)[0].uMin, 0.7, 1e-12);
    EXPECT_NEAR((*rgbCalls)[0].uMax, 0.9, 1e-12);
    ASSERT_EQ(alphaCalls->size(), 1u);
    // Without a transform the footprint passes through unchanged, which allows an exact
    // comparison.
    EXPECT_EQ((*alphaCalls)[0].uMin, 0.1);
    // The block itself was evaluated with alpha mode off; it turns the mode on for its alpha
    // shader.
    EXPECT_TRUE((*alphaCalls)[0].alphaMode);
    EXPECT_FALSE((*alphaCalls)[0].pointSample);  // a single alpha evaluation is an area sample
}

// A channel with no active block gives its base (or transparent black) finished as a
// composite is: a colour premultiplied by an alpha of at most 1, a grey value as the
// luminance in alpha; a channel whose only block is switched off gives the same.
TEST(ChannelComposite, WithoutActiveBlocksGivesTheFinishedBase) {
    struct Case {
        const char* name;
        bool grey;
        bool lumForAlpha;
        FloatColor base;
        bool withBase;
        FloatColor expected;
    };
    // The colour row multiplies by alpha: 0.5 * 0.5 = 0.25. An alpha of 2 counts as 1, which
    // leaves the colour as it was. With luminance for alpha the base comes back unmultiplied.
    const Case kCases[] = {
        {"colour", false, false, {0.5f, 0.4f, 0.2f, 0.5f}, true, {0.25f, 0.2f, 0.1f, 0.5f}},
        {"alpha above one", false, false, {0.8f, 0.6f, 0.4f, 2.0f}, true, {0.8f, 0.6f, 0.4f, 1.0f}},
        {"colour above its alpha", false, false, {0.9f, 0.1f, 0.1f, 0.5f}, true, {0.45f, 0.05f, 0.05f, 0.5f}},
        {"no base", false, false, {}, false, {0.0f, 0.0f, 0.0f, 0.0f}},
        {"luminance for alpha", false, true, {0.9f, 0.1f, 0.1f, 0.5f}, true, {0.9f, 0.1f, 0.1f, 0.5f}},
        // Grey 0.5 at alpha 0.5 is 0.25 premultiplied; the weights add up to 1.
        {"grey", true, false, {0.5f, 0.5f, 0.5f, 0.5f}, true, {0.25f, 0.25f, 0.25f, 0.25f}},
    };
    // The table runs twice, first on an empty channel and then on one holding an inactive block,
    // with the same expected values.
    for (const bool switchedOffBlock : {false, true}) {
        MaterialChannelColor channel;
        if (switchedOffBlock) {
            ShaderBlock* block = channel.AddBlock(nullptr);
            // Opaque red would change the expected colours if the inactive block still took part.
            block->SetRgbShader(Color(1.0f, 0.0f, 0.0f, 1.0f));
            block->active = false;
        }
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (switchedOffBlock ? ", block switched off" : ""));
            // Starts at -1, a value no row expects, so a component that is left unwritten fails
            // the comparison.
            FloatColor out{-1.0f, -1.0f, -1.0f, -1.0f};
            channel.EvaluateBlocks(out, c.grey, 0.25, 0.25, 0.5, 0.5, 0.0, c.withBase ? &c.base : nullptr,
                                   c.lumForAlpha, false, false);
            EXPECT_FLOAT_EQ(out.red, c.expected.red);
            EXPECT_FLOAT_EQ(out.green, c.expected.green);
            EXPECT_FLOAT_EQ(out.blue, c.expected.blue);
            EXPECT_FLOAT_EQ(out.alpha, c.expected.alpha);
        }
    }
}

// A copy owns its shaders and kernels. The steps build on each other: blending is changed while
// the textures still match, then the ramp is changed, and the copy is cleared last.
TEST(ShaderBlockCopies, DeepCopiesAndComparisons) {
    ShaderBlock block;
    block.SetRgbShader(Color(0.1f, 0.2f, 0.3f, 1));
    block.SetAlphaShader(std::make_unique<ShaderGradient>());
    block.SetRgbBlur(2.0);
    block.blendingStyle = 3;

    ShaderBlock copy(block);
    EXPECT_NE(copy.GetRgbShader(), block.GetRgbShader());
    EXPECT_TRUE(copy.EqualsTexture(block));
    EXPECT_TRUE(copy.EqualsSettings(block));
    // The kernel comes along with the blur: radius 2 gives 2 * 2 + 1 = 5 taps.
    EXPECT_EQ(copy.RgbKernelSize(), 5);
    EXPECT_NE(copy.RgbKernel(), block.RgbKernel());

    // Blending is not part of the texture; a different ramp is.
    copy.blendingStyle = 2;
    EXPECT_TRUE(copy.EqualsTexture(block));
    EXPECT_FALSE(copy.EqualsSettings(block));
    // The cast holds because the copied alpha shader keeps the class set above. The edit reaches
    // the copy's ramp alone, so the two blocks now differ.
    static_cast<ShaderGradient*>(copy.GetAlphaShader())->GetGradientUnit().GetGradient().colorStops[0].position = 0.3;
    EXPECT_FALSE(copy.EqualsTexture(block));

    copy.useLumForAlpha = true;
    // Clearing drops the shaders and the blur but keeps the useLumForAlpha setting.
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.RgbKernelSize(), 0);
    EXPECT_TRUE(copy.useLumForAlpha);

    int32_t width = 0, height = 0;
    // Neither a plain colour nor a gradient has pixels of its own, so the block reports no limit.
    block.NativeResolution(width, height);
    EXPECT_EQ(width, Shader::kUnlimitedResolution);
}

// Values are set away from those of a fresh block, so that a line lost in writing or reading shows
// up as a difference.
TEST(ShaderBlockSceneText, RoundTrip) {
    ShaderBlock block;
    block.blendingStyle = 5;
    block.blendingAmount = 0.75;
    block.SetRgbBlur(1.5);
    block.alphaInverted = true;
    block.rgbRepeat = false;
    block.useLumForAlpha = true;
    auto color = Color(0.25f, 0.5f, 0.75f, 1.0f);
    NodeTransform placed("trs", "xyz");
    placed.SetTranslate({0.125, 0.25, 0});
    color->SetTransform(placed);
    block.SetRgbShader(std::move(color));
    block.SetAlphaShader(std::make_unique<ShaderGradient>());

    const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, block);
    // The style is stored by name, not as the number 5.
    EXPECT_NE(text.find("blendingStyle \"SoftLight\""), std::string::npos);
    // The alpha blur was not set, and its line is left out.
    EXPECT_EQ(text.find("alphaBlur"), std::string::npos);
    ShaderBlock back;
    ASSERT_EQ(tolbtest::ReadBlockInto(text, back), 0);
    EXPECT_EQ(back.blendingStyle, 5);
    // Radius 1.5 rounds up to 2 and gives 5 taps, so reading rebuilds the kernel as well.
    EXPECT_EQ(back.RgbKernelSize(), 5);
    EXPECT_TRUE(back.EqualsTexture(block));
    EXPECT_TRUE(back.EqualsSettings(block));
    // Writing the block again must give the same text, which also covers values that the
    // comparisons above might not look at.
    EXPECT_EQ(tolbtest::WriteText(tolbtest::kDepthIndented, back), text);
}

// The number after a shader's class name picks its slot in the block. Reading returns 0 on success
// and -1 on a malformed or unknown line.
TEST(ShaderBlockSceneText, ShaderIndicesAndNames) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        bool hasRgb, hasAlpha;
    };
    // Rows 2 and 3 are also read by index after the loop, so inserting or reordering rows means
    // changing those indices.
    const Case kCases[] = {
        {"index 0 is RGB", "begin ShaderBlock\nbegin ShaderColor 0\ncolor 1 0 0 1\nend ShaderColor\nend ShaderBlock\n",
         0, true, false},
        {"index 1 is alpha", "begin ShaderBlock\nbegin ShaderColor 1\nend ShaderColor\nend ShaderBlock\n", 0, false, true},
        {"index 2 is read and dropped",
         "begin ShaderBlock\nbegin ShaderColor 2\ncolor 1 0 0 1\nend ShaderColor\nactive 0\nend ShaderBlock\n", 0, false,
         false},
        {"old Perlin name", "begin ShaderBlock\nbegin ShaderNoise 0\nend ShaderNoise\nend ShaderBlock\n", 0, true,
         false},
        {"unknown class fails", "begin ShaderBlock\nbegin ShaderMarble 0\nend ShaderBlock\n", -1, false, false},
        {"class without index fails", "begin ShaderBlock\nbegin ShaderColor\n", -1, false, false},
        {"end of another class fails", "begin ShaderBlock\nend ShaderColor\n", -1, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShaderBlock block;
        EXPECT_EQ(tolbtest::ReadBlockInto(c.text, block), c.result);
        EXPECT_EQ(block.GetRgbShader() != nullptr, c.hasRgb);
        EXPECT_EQ(block.GetAlphaShader() != nullptr, c.hasAlpha);
    }
    ShaderBlock perlin;
    ASSERT_EQ(tolbtest::ReadBlockInto(kCases[3].text, perlin), 0);
    // The name ShaderNoise in scene text creates the Perlin noise shader.
    EXPECT_EQ(perlin.GetRgbShader()->Kind(), Shader::kKindNoisePerlin);
    ShaderBlock dropped;
    ASSERT_EQ(tolbtest::ReadBlockInto(kCases[2].text, dropped), 0);
    EXPECT_FALSE(dropped.active);  // the lines after the dropped shader reach the block
}
