/*
 * Tests the solid colour and gradient shaders: their texture transform, the values they return,
 * equality, and their scene text. Gradients are checked with a ramp whose grey equals its
 * position, so a returned colour tells where on the ramp the shader sampled. The text tests write
 * a shader, read it into a neutral one of the same class and compare both the objects and the
 * text.
 */
#include "materials/ShaderColor.h"
#include "materials/ShaderGradient.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets all four parts of a transform. An empty brace list stands for zeros, so a scale must be
// spelled out as ones when none is wanted.
NodeTransform MakeTransform(Point3 pivot, Point3 translate, Point3 rotate, Point3 scale) {
    NodeTransform t("trs", "xyz");
    t.SetOrigin(pivot);
    t.SetTranslate(translate);
    t.SetRotate(rotate);
    t.SetScale(scale);
    return t;
}

// A gradient shader whose ramp is black at 0 to white at 1, linear in RGB, fully opaque:
// the grey it shows is the ramp position.
ShaderGradient GreyRampShader(int32_t type) {
    ShaderGradient shader;
    Gradient& g = shader.GetGradientUnit().GetGradient();
    // The default stops have to go first, or they would mix with the ones appended below.
    g.Clear();
    g.type = type;
    g.interpType = Gradient::kInterpRGB;
    g.interpSmoothness = 0.0;
    g.colorStops.Append(ColorStop(0.0, 0, 0, 0));
    g.colorStops.Append(ColorStop(1.0, 65535, 65535, 65535));
    // A single opacity stop holds for the whole ramp, which makes the gradient opaque throughout.
    g.opacityStops.Append(ColorStop(0.0, 65535, 65535, 65535));
    return shader;
}

// Expected grey at a ramp position from 0 to 1, cut down to a 16-bit level as the ramp does it.
// Position 0.5 gives 32767.5, cut to 32767, so the result is slightly below 0.5.
float Grey(double position) {
    return static_cast<float>(static_cast<uint16_t>(65535.0 * position) / 65535.0);
}

}  // namespace

// Rotation and scale act about the texture centre (0.5, 0.5), not the origin. In the scale row v =
// 1 lies 0.5 above the centre, and a factor of 3 takes it to 0.5 + 1.5 = 2.
TEST(ShaderTransform, MatrixAboutTheTextureCentre) {
    struct Case {
        const char* name;
        NodeTransform transform;
        double u, v;
        double expectU, expectV;
        bool hasTransform;
    };
    const Case kCases[] = {
        {"pivot only stays identity", MakeTransform({3, 4, 5}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}), 0.2, 0.7, 0.2, 0.7,
         false},
        {"translate", MakeTransform({}, {0.25, -0.5, 0}, {0, 0, 0}, {1, 1, 1}), 0.0, 0.0, 0.25, -0.5, true},
        // Scaling about (0.5, 0.5): 0 -> 0.5 - 0.5 * 2.
        {"scale", MakeTransform({}, {0, 0, 0}, {0, 0, 0}, {2, 3, 1}), 0.0, 1.0, -0.5, 2.0, true},
        // A half turn about z mirrors both axes through the centre, whatever its sense.
        {"half turn", MakeTransform({}, {0, 0, 0}, {0, 0, 180}, {1, 1, 1}), 0.1, 0.7, 0.9, 0.3, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShaderColor shader;
        shader.SetTransform(c.transform);
        // A pivot without rotation or scale moves nothing, so it doesn't count as a transform.
        EXPECT_EQ(shader.HasTransform(), c.hasTransform);
        Point3 p;
        TransformPoint3(p, shader.TextureMatrix(), Point3{c.u, c.v, 0});
        // Matrix4 turns degrees into radians with a single-precision factor.
        EXPECT_NEAR(p.x, c.expectU, 1e-7);
        EXPECT_NEAR(p.y, c.expectV, 1e-7);
    }
}

TEST(ShaderColorTest, ValuesTransparencyAndEquality) {
    ShaderColor shader(FloatColor{1.0f, 0.0f, 0.0f, 0.5f});
    // The alpha of 0.5 doesn't make a solid colour report transparency.
    EXPECT_FALSE(shader.HasTransparency());
    FloatColor out{};
    // The footprint from 5 to 6 lies outside the texture; a solid colour returns the same value
    // there.
    shader.Evaluate(out, false, 5, 5, 6, 6, 0, false);
    EXPECT_EQ(out.red, 1.0f);
    EXPECT_EQ(out.alpha, 0.5f);
    // Alpha mode returns one value, read here from red, and sets alpha to 1 instead of the
    // colour's 0.5.
    shader.Evaluate(out, true, 0, 0, 0, 0, 0, true);
    EXPECT_NEAR(out.red, 0.37333333f, 1e-7);
    EXPECT_EQ(out.alpha, 1.0f);

    struct Case {
        const char* name;
        float delta;
        bool equal;
    };
    // Colours compare with a tolerance that lies between 0.0005 and 0.002 in a component.
    const Case kCases[] = {{"same", 0.0f, true}, {"0.0005 apart", 0.0005f, true}, {"0.002 apart", 0.002f, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShaderColor other(FloatColor{0.5f + c.delta, 0.5f, 0.5f, 1.0f});
        EXPECT_EQ(ShaderColor(FloatColor{0.5f, 0.5f, 0.5f, 1.0f}).Equals(other), c.equal);
    }
    ShaderColor moved;
    // Both shaders have the default colour, so the transform alone makes them unequal.
    moved.SetTransform(MakeTransform({}, {0.1, 0, 0}, {}, {1, 1, 1}));
    EXPECT_FALSE(moved.Equals(ShaderColor()));

    // The picker's full white lands just below 1, and alpha becomes 1.
    shader.ApplyPickedColor(255, 255, 0);
    // 255 * 256 = 65280, and 65280 / 65535 is about 0.9961.
    EXPECT_FLOAT_EQ(shader.GetColor().red, 255.0f * 256.0f / 65535.0f);
    EXPECT_LT(shader.GetColor().red, 1.0f);
    EXPECT_EQ(shader.GetColor().alpha, 1.0f);
}

// Shows which point of a footprint a gradient samples and how each type turns it into a ramp
// position. The grey expected in a row is that position.
TEST(ShaderGradientTest, SamplePointsByType) {
    struct Case {
        const char* name;
        int32_t type;
        double uMin, vMin, uMax, vMax;
        float grey;
    };
    // A footprint inside the texture is sampled at its lower corner: v from 0.1 to 0.3 gives 1 -
    // 0.1 = 0.9. For the square type v = 0.75 is half way from the centre to the edge, hence 0.5.
    const Case kCases[] = {
        // Linear: position 1 - v, so v = 0 is the end of the ramp (wrapped to 0.9999).
        {"linear at v 0", Gradient::kLinear, 0.3, 0.0, 0.3, 0.0, Grey(0.9999)},
        {"linear at v 1", Gradient::kLinear, 0.3, 1.0, 0.3, 1.0, 0.0f},
        {"linear inside", Gradient::kLinear, 0.3, 0.1, 0.6, 0.3, Grey(0.9)},
        {"footprint across 0 samples 0", Gradient::kLinear, 0, -0.2, 0, 0.3, Grey(0.9999)},
        {"footprint across 1 samples 1", Gradient::kLinear, 0, 0.8, 0, 1.3, 0.0f},
        // Corner (0, 0) lies sqrt(2) from the centre: the ramp repeats, at 0.41421.
        {"circle at a corner", Gradient::kCircle, 0, 0, 0, 0, Grey(std::sqrt(2.0) - 1.0)},
        {"circle at the centre", Gradient::kCircle, 0.5, 0.5, 0.5, 0.5, 0.0f},
        {"square", Gradient::kSquare, 0.5, 0.75, 0.5, 0.75, Grey(0.5)},
        // u = 1 gives x = -1: straight left of the centre is 270 degrees.
        {"radial", Gradient::kRadial, 1.0, 0.5, 1.0, 0.5, Grey(0.75)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ShaderGradient shader = GreyRampShader(c.type);
        FloatColor out{};
        shader.Evaluate(out, false, c.uMin, c.vMin, c.uMax, c.vMax, 0, false);
        // The tolerance is finer than one grey level, so the sample must hit the exact level.
        EXPECT_NEAR(out.red, c.grey, 1e-6);  // grey levels are 16-bit steps (1.5e-5)
        EXPECT_EQ(out.alpha, 1.0f);
    }
}

TEST(ShaderGradientTest, AlphaModeAndTransparency) {
    ShaderGradient shader = GreyRampShader(Gradient::kLinear);
    EXPECT_FALSE(shader.HasTransparency());
    FloatColor out{};
    // All opaque: the single value is the luminance of the grey, the grey itself.
    shader.Evaluate(out, true, 0.5, 0.5, 0.5, 0.5, 0, false);
    EXPECT_NEAR(out.red, Grey(0.5), 1e-6);
    EXPECT_EQ(out.alpha, 1.0f);

    Gradient& g = shader.GetGradientUnit().GetGradient();
    // Black in an opacity stop means transparent. With the opaque stop appended next, opacity
    // rises from 0 to 1 along the ramp.
    g.opacityStops[0].color.SetRGB(0, 0, 0);
    g.opacityStops.Append(ColorStop(1.0, 65535, 65535, 65535));
    // Edits made directly to the ramp count at once, with no call needed to announce them.
    EXPECT_TRUE(shader.HasTransparency());
    // A linear ramp runs against v, so v = 0.25 samples position 0.75.
    shader.Evaluate(out, true, 0.5, 0.25, 0.5, 0.25, 0, false);
    EXPECT_NEAR(out.red, Grey(0.75), 1e-6);  // the opacity at ramp position 0.75
}

TEST(ShaderGradientTest, DifferentRampsDiffer) {
    ShaderGradient a;
    ShaderGradient b;
    EXPECT_TRUE(a.Equals(b));
    // Changing the colour of one stop, with its position left alone, is enough to make two
    // gradients differ.
    b.GetGradientUnit().GetGradient().colorStops[0].color.SetRGB(1, 2, 3);
    EXPECT_FALSE(a.Equals(b));
    std::unique_ptr<Shader> copy = b.Clone();
    EXPECT_TRUE(copy->Equals(b));
    // Assigning carries the ramp over into an existing shader, where Clone makes a new one.
    a.AssignSameClass(b);
    EXPECT_TRUE(a.Equals(b));
    a.ResetToDefaults();
    EXPECT_TRUE(a.Equals(ShaderGradient()));
}

TEST(ShaderSceneText, RoundTrips) {
    ShaderColor color(FloatColor{0.25f, 0.5f, 0.75f, 0.125f});
    ShaderColor placed;
    placed.SetTransform(MakeTransform({1, 2, 3}, {0.5, -0.25, 0}, {10, 20, 30}, {2, 0.5, 1}));
    ShaderGradient gradient = GreyRampShader(Gradient::kSquare);
    gradient.SetTransform(MakeTransform({}, {0, 0, 0}, {0, 0, 45}, {1, 1, 1}));

    struct Case {
        const char* name;
        Shader* shader;
    };
    // The rows point at the shaders above, which must outlive the loop.
    const Case kCases[] = {{"colour", &color}, {"colour with transform", &placed}, {"gradient", &gradient}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, *c.shader);
        // Cloning gives a shader of the right class to read into. Its values are then wiped, so
        // that a match can't come from the clone itself.
        std::unique_ptr<Shader> back = c.shader->Clone();
        back->ResetToDefaults();
        // A plain reset could leave the very colour that was written, as with the transformed
        // shader of default colour. Zeros make a missing colour line visible.
        if (auto* asColor = dynamic_cast<ShaderColor*>(back.get()))
            asColor->SetColor(FloatColor{0, 0, 0, 0});
        back->SetTransform(NodeTransform("trs", "xyz"));
        ASSERT_EQ(tolbtest::ReadBlockInto(text, *back), 0);
        EXPECT_TRUE(back->Equals(*c.shader));
        EXPECT_EQ(tolbtest::WriteText(tolbtest::kDepthIndented, *back), text);
    }
}

// The pivot (7, 8, 9) has no effect by itself, so no transform line is written and the pivot reads
// back as 0.
TEST(ShaderSceneText, PivotOnlyTransformIsNotStored) {
    ShaderColor shader;
    shader.SetTransform(MakeTransform({7, 8, 9}, {}, {}, {1, 1, 1}));
    const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, shader);
    EXPECT_EQ(text.find("transform"), std::string::npos);
    ShaderColor back;
    ASSERT_EQ(tolbtest::ReadBlockInto(text, back), 0);
    NodeTransform read = back.GetTransform();
    EXPECT_EQ(read.GetOrigin().x, 0.0);
}

// Reading must return -1 for a line with too few numbers, an end line for another class or a child
// block of the wrong class.
TEST(ShaderSceneText, BadLinesFail) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case kCases[] = {
        {"short colour", "begin ShaderColor\ncolor 1 2 3\n"},
        {"end of another class", "begin ShaderColor\nend ShaderGradient\n"},
        {"short transform", "begin ShaderColor\ntransform 0 0 0 1 1 1\n"},
        {"gradient child not a unit", "begin ShaderGradient\nbegin Gradient\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Shader> shader;
        // "begin " is six characters long, so a match at 6 means that the first line opens a
        // gradient. In the second row the name stands further on, in the end line, and a colour
        // shader is used.
        if (std::string(c.text).find("ShaderGradient\n") == 6)
            shader = std::make_unique<ShaderGradient>();
        else
            shader = std::make_unique<ShaderColor>();
        EXPECT_EQ(tolbtest::ReadBlockInto(c.text, *shader), -1);
    }
}
