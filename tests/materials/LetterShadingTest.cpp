// The letter "A" of DejaVu Sans, extruded in a default scene and shaded sample by sample
// through `SurfaceHit::Shade`: lit against shadowed, and an image map's texels. The shaded
// samples are also written as a picture (letter_A.png in the test's temporary folder).

#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"

#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "render/SceneShaderMedia.h"
#include "extrude/ObjectX.h"
#include "extrude/ProfileT.h"
#include "geometry2d/InputProfile2.h"
#include "objects/ObjectP.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "text/Font.h"

#include "support/TestSupport.h"

#include "support/SceneRays.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using tolbtest::fonts::kDejaVuSans;
constexpr int kRender = DAGNode::kModeRender;


struct LetterScene {
    std::unique_ptr<SceneX> scene;
    ObjectX* letter = nullptr;
    LightX* sun = nullptr;
    BoundingBox bounds;
};

LetterScene MakeLetterScene() {
    LetterScene s;
    s.scene = NewDefaultScene("letter", true);
    for (int32_t i = 0; i < s.scene->LightCount(); ++i) s.scene->GetLight(i)->SetVisible(false);
    s.sun = new LightX(*s.scene, "sun");  // the scene owns it
    s.sun->SetType(LightType::Directional);
    s.sun->SetCastsShadow(true);
    s.sun->UpdateLightDirection();

    tolbrane::CodeList codes;
    codes.Append(uint16_t('A'));
    tolbrane::Font font(false, tolbrane::Font::kTrueType, "DejaVu Sans", kDejaVuSans, &codes);
    EXPECT_EQ(font.errorCode, 0);
    InputProfile2 outline = font.GlyphOutline('A');
    outline.Scale(72.0, 72.0);
    auto* glyph = new ProfileT(*s.scene, "glyph", nullptr, 0);  // the scene owns it
    glyph->SetOutline(outline);
    s.letter = new ObjectX(*s.scene, "A");  // the scene owns it
    s.letter->SetFace("glyph");
    s.letter->SetStyle(ObjectX::kDefaultStyleName);
    s.letter->MeshForMode(kRender);
    s.bounds = s.letter->WorldBoundingBox(kRender);
    return s;
}

// Front-face hits of rays straight down -z on a grid over the letter's box.
std::vector<SurfaceHit> FrontHits(LetterScene& s, int columns, int rows) {
    std::vector<SurfaceHit> hits;
    const BoundingBox& b = s.bounds;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            Ray ray;
            ray.origin = {b.minX + (i + 0.5) * (b.maxX - b.minX) / columns,
                          b.minY + (j + 0.5) * (b.maxY - b.minY) / rows, b.maxZ + 500.0};
            ray.direction = {0, 0, -1};
            ray.ClearHit();
            SurfaceHit hit;
            if (ray.CastThroughScene(*s.scene, 0.0) && ray.hitObject == s.letter) {
                hit = SurfaceHit::FromRay(ray);
                if (hit.normal.z < 0.9) hit.object = nullptr;
            }
            hits.push_back(hit);
        }
    }
    return hits;
}

TEST(LetterShading, LitFrontIsBrighterThanShadowedFront) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    LetterScene s = MakeLetterScene();
    // No highlight and a full shadow, so that both values are known by hand.
    s.scene->FindMaterial<MaterialX>("defaultMtl")->SetSpecular(80.0, 0.0);
    s.sun->SetShadowDarkness(1.0);
    tolbtest::PrepareSceneForRays(*s.scene);
    const int columns = 48, rows = 48;
    std::vector<SurfaceHit> hits = FrontHits(s, columns, rows);

    // A wall over the left half of the letter, between it and the light.
    const BoundingBox& b = s.bounds;
    const double middle = 0.5 * (b.minX + b.maxX);
    ObjectP* wall = CreateCubePrimitive(*s.scene, "wall", 400, 400, 5);
    wall->GetLocalTransform().SetTranslate({middle - 200.0, 0.5 * (b.minY + b.maxY), b.maxZ + 100.0});
    tolbtest::PrepareSceneForRays(*s.scene);
    LightShadowSettings& shadows = ShadowSettings();
    const LightShadowSettings saved = shadows;
    shadows.renderShadows = true;
    shadows.rayTraceShadows = true;

    ImageBuffer picture(columns, rows, kPixelFloat);
    picture.Fill(FloatColor{0.1f, 0.1f, 0.3f, 1.0f});
    double lit = -1.0, shadowed = 2.0;
    int litCount = 0, shadowedCount = 0;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            SurfaceHit& hit = hits[size_t(j * columns + i)];
            if (hit.object == nullptr) continue;
            const FloatColor c = SurfaceHit::Shade(hit);
            picture.SetPixel(i, j, c);
            const double x = hit.point.x;
            if (x > middle + 3.0) {
                lit = std::max(lit, double(c.red));
                ++litCount;
            } else if (x < middle - 3.0) {
                shadowed = std::min(shadowed, double(c.red));
                ++shadowedCount;
            }
        }
    }
    shadows = saved;
    ASSERT_GT(litCount, 10);
    ASSERT_GT(shadowedCount, 10);
    EXPECT_NEAR(lit, 0.8, 1e-3);  // defaultMtl's grey, facing the light
    EXPECT_NEAR(shadowed, 0.0, 1e-3);
    EXPECT_GT(lit, shadowed);

    const std::string path = testing::TempDir() + "letter_A.png";
    picture.FlipVertical();  // row 0 was the bottom of the letter; saved pictures start at the top
    EXPECT_EQ(picture.SaveToFile(path.c_str(), false), 0);
    std::printf("shaded letter written to %s\n", path.c_str());
}

TEST(LetterShading, ImageMapShowsItsTexels) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    tolbtest::TempDir dir;
    // Four quadrants of a 4 × 4 picture (row 0 of the file is its top).
    ImageBuffer quadrants(4, 4, kPixelFloat);
    const FloatColor colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) quadrants.SetPixel(x, y, colours[(y / 2) * 2 + x / 2]);
    const std::string file = dir.File("quadrants.png");
    ASSERT_EQ(quadrants.SaveToFile(file.c_str(), false), 0);

    LetterScene s = MakeLetterScene();
    MediaCache cache;
    SetMediaCache(&cache);
    SceneShaderMedia media(&cache);
    media.SetCurrentScene(s.scene.get());
    SetShaderMedia(&media);

    auto* map = new ImageMap(*s.scene, "quadrantsMap");  // the scene owns it
    map->SetImagePath(file.c_str());
    auto* material = s.scene->FindMaterial<MaterialX>("defaultMtl");
    ASSERT_NE(material, nullptr);
    material->SetStyle(kStyleAbsolute);
    material->SetChannelMap(0, "quadrantsMap", 0.0, true, true);
    tolbtest::PrepareSceneForRays(*s.scene);

    int checked = 0;
    for (SurfaceHit& hit : FrontHits(s, 32, 32)) {
        if (hit.object == nullptr) continue;
        const double u = hit.uvw.x, v = hit.uvw.y;
        // The map puts u on (width - 1) u pixels, so pixel i's centre is at u = (i + 0.5) / 3:
        // below u = 0.5 (1.5 pixels) the lookup sees the left quadrant only, above 0.833
        // the right one. The file's top row is row 3 of the loaded image (v = 1).
        const bool left = u < 0.45, right = u > 0.87, low = v < 0.45, high = v > 0.87;
        if (!(left || right) || !(low || high)) continue;
        const FloatColor expected = colours[(high ? 0 : 2) + (right ? 1 : 0)];
        const FloatColor c = SurfaceHit::Shade(hit);
        EXPECT_NEAR(c.red, expected.red, 1e-5) << u << " " << v;
        EXPECT_NEAR(c.green, expected.green, 1e-5) << u << " " << v;
        EXPECT_NEAR(c.blue, expected.blue, 1e-5) << u << " " << v;
        ++checked;
    }
    EXPECT_GT(checked, 4);
    SetShaderMedia(nullptr);
    s.scene.reset();  // image files release their entries while the cache lives
    SetMediaCache(nullptr);
}

}  // namespace
