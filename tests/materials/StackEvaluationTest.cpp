// Stack items evaluated through their materials: seams, clipping, baking, the composite,
// copying between scenes and several ambient lights.

#include "materials/MaterialStack.h"

#include "materials/MaterialX.h"
#include "materials/ShaderColor.h"
#include "materials/ShadingSample.h"

#include "render/ImageBuffer.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

/// A colour shader that answers the footprint's lower u corner as red and counts its
/// calls, so a test sees where and how often the material was shaded.
class FootprintShader : public ShaderColor {
public:
    FloatColor& Evaluate(FloatColor& out, bool, double uMin, double, double, double, double, bool) override {
        ++calls;
        out = FloatColor{float(uMin), 0.0f, 0.0f, 1.0f};
        return out;
    }
    std::unique_ptr<Shader> Clone() const override { return std::make_unique<FootprintShader>(*this); }
    static inline int calls = 0;
};

struct StackScene {
    SceneX scene;
    MaterialX* material = new MaterialX(scene, "m");  // the scene owns it
    MaterialStack stack;
    StackScene() {
        material->SetStyle(kStyleAbsolute);
        ShaderBlock* block = material->ColorChannel(true)->AddBlock(nullptr);
        block->SetRgbShader(std::make_unique<FootprintShader>());
        stack.AppendDefaultItem().SetMaterial(material->GetNameRef());
    }
};

ShadingSample SurfaceSample(double u0, double u1) {
    ShadingSample sample;
    sample.surfaceFootprint[0] = {u0, 0.5, 0};
    sample.surfaceFootprint[1] = {u1, 0.5, 0};
    return sample;
}

TEST(StackEvaluation, RepeatFootprintAcrossASeamIsSplitThere) {
    StackScene s;
    MaterialStackItem& item = *s.stack.FirstItem();
    item.mappingStyle = kMappingUV;
    item.tilingStyle = kTilingRepeat;
    // 0.9 to 1.1 crosses the seam at 1: two pieces of equal width, [0.9, 1] and [1, 1.1],
    // not one footprint over 0.1 to 0.9.
    FootprintShader::calls = 0;
    ShadingSample sample = SurfaceSample(0.9, 1.1);
    const FloatColor c = item.Evaluate(sample, false, -1, 0, nullptr, false);
    EXPECT_EQ(FootprintShader::calls, 2);
    EXPECT_NEAR(c.red, 0.5 * 0.9 + 0.5 * 1.0, 1e-6);
    // A footprint inside one tile is shaded once.
    FootprintShader::calls = 0;
    ShadingSample inside = SurfaceSample(1.2, 1.4);
    EXPECT_NEAR(item.Evaluate(inside, false, -1, 0, nullptr, false).red, 0.2, 1e-6);
    EXPECT_EQ(FootprintShader::calls, 1);

    // NoneClip: outside the texture nothing; across its edge cut to it.
    item.tilingStyle = kTilingNoneClip;
    ShadingSample outside = SurfaceSample(1.2, 1.4);
    EXPECT_EQ(item.Evaluate(outside, false, -1, 0, nullptr, false).alpha, 0.0f);
    FootprintShader::calls = 0;
    ShadingSample edge = SurfaceSample(0.8, 1.3);
    EXPECT_NEAR(item.Evaluate(edge, false, -1, 0, nullptr, false).red, 0.8, 1e-6);
    EXPECT_EQ(FootprintShader::calls, 2);  // [0.8, 1] with weight 1 and [1, 1] with 0

    // Two tiles across the surface: 0.3 maps to 0.6.
    item.tilingStyle = kTilingRepeat;
    item.tilingX = 2.0;
    ShadingSample tiled = SurfaceSample(0.3, 0.4);
    EXPECT_NEAR(item.Evaluate(tiled, false, -1, 0, nullptr, false).red, 0.6, 1e-6);
    item.tilingX = 1.0;

    // Huge and infinite coordinates wrap without looping.
    for (double far : {1e300, -1e300, HUGE_VAL}) {
        ShadingSample huge = SurfaceSample(far, far);
        (void)item.Evaluate(huge, false, -1, 0, nullptr, false);
    }
}

// Where a footprint is split, by the seam rule: at 0 when it runs from below 0 to 0 or
// above, else at a whole number between the truncations of its ends. Baking takes the
// surface footprint as it is (unwrapped, its ends in either order).
TEST(StackEvaluation, FootprintsSplitAtWholeNumbersBetweenTheirEnds) {
    StackScene s;
    MaterialStackItem& item = *s.stack.FirstItem();
    item.mappingStyle = kMappingUV;
    item.tilingStyle = kTilingRepeat;
    struct Case {
        const char* name;
        double u0;
        double u1;
        bool bake;
        int shades;
    };
    const Case kCases[] = {
        {"from 0 inside the tile", 0.0, 0.5, false, 1},
        {"up to 1 touches the next tile", 0.5, 1.0, false, 2},
        {"just below 1", 0.25, 0.9999999999999999, false, 1},
        {"baked, inside", 0.2, 0.7, true, 1},
        {"baked, reversed inside", 0.7, 0.2, true, 1},
        {"baked, down to just below 0", 0.5, -0.5, true, 1},
        {"baked, down past -1", 0.5, -1.5, true, 2},
        {"baked, across 0", -0.5, 0.5, true, 2},
        {"baked, up to 1", 0.5, 1.0, true, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FootprintShader::calls = 0;
        ShadingSample sample = SurfaceSample(c.u0, c.u1);
        (void)item.Evaluate(sample, false, -1, 0, nullptr, c.bake);
        EXPECT_EQ(FootprintShader::calls, c.shades);
    }
}

// The material reads the footprint with its lower corner first, whether the footprint lies
// inside the first tile (the usual case, taken without wrapping) or is wrapped into it.
TEST(StackEvaluation, MaterialSeesTheFootprintsLowerCorner) {
    StackScene s;
    MaterialStackItem& item = *s.stack.FirstItem();
    item.mappingStyle = kMappingUV;
    item.tilingStyle = kTilingRepeat;
    struct Case {
        const char* name;
        double u0;
        double u1;
        float lower;
    };
    const Case kCases[] = {
        {"inside", 0.25, 0.75, 0.25f},
        {"reversed inside", 0.75, 0.25, 0.25f},
        {"reversed in the next tile", 1.75, 1.25, 0.25f},
        {"from 0", 0.0, 0.5, 0.0f},
        {"reversed, from below 0", 0.5, -0.0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FootprintShader::calls = 0;
        ShadingSample sample = SurfaceSample(c.u0, c.u1);
        EXPECT_EQ(item.Evaluate(sample, false, -1, 0, nullptr, false).red, c.lower);
        EXPECT_EQ(FootprintShader::calls, 1);
    }
}

// Corners wrapped into the unit tile, by hand: points wrap alone (whole numbers below 0
// become 0, above 1 become 1), footprints move by one whole number; values far beyond
// 2^52, where every double is whole, and values just inside it.
TEST(StackEvaluation, WrapFootprintTable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double a, b;
        double wrappedA, wrappedB;
    };
    const Case kCases[] = {
        {"inside", 0.25, 0.25, 0.25, 0.25},
        {"zero and one stay", 0.0, 1.0, 0.0, 1.0},
        {"below zero", -0.25, -0.25, 0.75, 0.75},
        {"whole below zero", -3.0, -3.0, 0.0, 0.0},
        {"above one", 2.5, 2.5, 0.5, 0.5},
        {"whole above one", 3.0, 3.0, 1.0, 1.0},
        {"just inside 2^52 below", -4503599627370495.5, -4503599627370495.5, 0.5, 0.5},
        {"just inside 2^52 above", 4503599627370495.5, 4503599627370495.5, 0.5, 0.5},
        {"whole beyond 2^52 below", -4503599627370497.0, -4503599627370497.0, 0.0, 0.0},
        {"whole beyond 2^52 above", 4503599627370497.0, 4503599627370497.0, 1.0, 1.0},
        {"huge above", 1e300, 1e300, 1.0, 1.0},
        {"huge below", -1e300, -1e300, 0.0, 0.0},
        {"not finite", inf, std::nan(""), 0.0, 0.0},
        {"extent inside", 0.25, 0.75, 0.25, 0.75},
        {"extent from zero", 0.0, 0.5, 0.0, 0.5},
        {"extent from minus zero", -0.0, 0.5, 0.0, 0.5},
        {"extent to infinity", 0.5, inf, 0.5, 0.0},
        {"extent to NaN", 0.5, std::nan(""), 0.5, 0.0},
        {"extent across zero", -0.25, 0.5, 0.75, 1.5},
        {"extent above one", 2.5, 3.25, 0.5, 1.25},
        {"extent reversed", 3.25, 2.5, 1.25, 0.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Point3 corners[2] = {{c.a, c.a, 0.0}, {c.b, c.b, 0.0}};
        WrapFootprint(corners);
        EXPECT_EQ(corners[0].x, c.wrappedA);
        EXPECT_EQ(corners[1].x, c.wrappedB);
        EXPECT_EQ(corners[0].y, c.wrappedA);
        EXPECT_EQ(corners[1].y, c.wrappedB);
    }
}

TEST(StackEvaluation, BakedRedChannelIsUniform) {
    SceneX scene;
    auto* material = new MaterialX(scene, "red");  // the scene owns it
    material->SetBaseColor(FloatColor{1.0f, 0.0f, 0.0f, 1.0f});
    MaterialStack stack;
    stack.AppendDefaultItem().SetMaterial(material->GetNameRef());
    std::unique_ptr<ImageBuffer> image = stack.FirstItem()->BakeToImage(8, 6, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->PixelFormat(), kPixelBytes);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const uint8_t* p = image->PixelData() + (y * 8 + x) * 4;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], 0);
            EXPECT_EQ(p[2], 0);
            EXPECT_EQ(p[3], 255);
        }
    EXPECT_FALSE(image->HasPartialAlpha());
    EXPECT_EQ(stack.FirstItem()->BakeToImage(1, 6, 0), nullptr);
    std::unique_ptr<ImageBuffer> whole = stack.BakeToImage(4, 4);
    ASSERT_NE(whole, nullptr);
}

TEST(StackEvaluation, CompositeFirstItemOnTop) {
    SceneX scene;
    auto* red = new MaterialX(scene, "red");    // the scene owns it
    auto* blue = new MaterialX(scene, "blue");  // the scene owns it
    red->SetStyle(kStyleAbsolute);
    blue->SetStyle(kStyleAbsolute);
    red->SetBaseColor(FloatColor{1, 0, 0, 1});
    blue->SetBaseColor(FloatColor{0, 0, 1, 1});
    MaterialStack stack;
    MaterialStackItem& top = stack.AppendDefaultItem();
    top.SetMaterial(red->GetNameRef());
    top.blendingAmount = 0.25;
    stack.AppendDefaultItem().SetMaterial(blue->GetNameRef());
    ShadingSample sample;
    const FloatColor c = stack.EvaluateAt(sample, false, -1, 0);
    EXPECT_NEAR(c.red, 0.25, 1e-6);
    EXPECT_NEAR(c.blue, 0.75, 1e-6);
    EXPECT_NEAR(c.alpha, 1.0, 1e-6);

    EXPECT_TRUE(stack.UsesMaterialStyle(kStyleAbsolute));
    EXPECT_FALSE(stack.UsesMaterialStyle(kStyleCartoon));
    EXPECT_TRUE(stack.NeedsBlending(false, nullptr));  // an amount below 1
    MaterialStack empty;
    ShadingSample none;
    EXPECT_EQ(MaterialStackItem().Evaluate(none, false, -1, 0, nullptr, false).alpha, 0.0f);
}

TEST(StackEvaluation, CopyToSceneKeepsOrCopiesMaterials) {
    SceneX scene;
    auto* gold = new MaterialX(scene, "Gold.2");         // the scene owns it
    auto* fallback = new MaterialX(scene, "defaultMtl");  // the scene owns it
    MaterialStack stack;
    stack.AppendDefaultItem().SetMaterial(gold->GetNameRef());
    stack.AppendDefaultItem().SetMaterial(fallback->GetNameRef());

    MaterialStack same;
    same.CopyToScene(scene, stack, 0);
    EXPECT_EQ(same.GetItem(0)->GetMaterial(), gold);
    EXPECT_EQ(same.GetItem(1)->GetMaterial(), fallback);

    MaterialStack copied;
    copied.CopyToScene(scene, stack, 2);
    EXPECT_NE(copied.GetItem(0)->GetMaterial(), gold);
    EXPECT_NE(copied.GetItem(0)->GetMaterial(), nullptr);
    EXPECT_EQ(copied.GetItem(1)->GetMaterial(), fallback);  // "defaultMtl" is never duplicated

    MaterialStackItem a, b;
    NameTable& names = scene.GetNameTable();
    a.material.Adopt(&names, names.Intern("Gold.17", nullptr));
    b.material.Assign(gold->GetNameRef());
    EXPECT_TRUE(a.SameMaterialBaseName(b));
}

TEST(StackEvaluation, SeveralAmbientLightsAddUp) {
    SceneX scene;
    for (const char* name : {"a1", "a2"}) {
        auto* ambient = new LightX(scene, name);  // the scene owns it
        ambient->SetType(LightType::Ambient);
        ambient->SetIntensity(0.2);
    }
    MaterialX material(scene, "m");
    material.SetBaseColor(FloatColor{0.5f, 0.5f, 0.5f, 1.0f});
    ShadingSample sample;
    sample.normal = {0, 0, 1};
    sample.eye = {0, 0, 5};
    // Nothing but ambient light: (0.2 + 0.2) × 0.5, the colour applied once.
    const FloatColor c = material.ShadeSample(sample, false, -1, 0, 0, nullptr, false);
    EXPECT_NEAR(c.red, 0.2, 1e-6);
}

}  // namespace

#include "objects/ObjectP.h"

namespace {

TEST(StackEvaluation, PartsReportTheirDrawingStyles) {
    SceneX scene;
    auto* cartoon = new MaterialX(scene, "toon");  // the scene owns it
    cartoon->SetStyle(kStyleCartoon);
    ObjectP* ball = CreateSpherePrimitive(scene, "ball", 10.0);
    EXPECT_EQ(ball->MaterialStyleOfPart(0), -1);
    const MaterialStack stack = Object::MakeSingleMaterialStack(*cartoon);
    ball->SetAppliedMaterialStackAt(0, &stack, true);
    EXPECT_EQ(ball->MaterialStyleOfPart(0), kStyleCartoon);
    EXPECT_EQ(ball->MaterialStyleOfPart(9), -1);
}

}  // namespace
