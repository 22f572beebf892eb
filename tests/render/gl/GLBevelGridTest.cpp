// The bevel editor's grid through the OpenGL scene pass: a view in profile edit mode with
// its hole profile shown draws the face lines and leaves the band between the profiles
// clear of grid lines; without the hole profile it draws the plain orthographic grid. Its
// labels shrink once the view is zoomed out so far that the profile band is narrow.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/gl/GLProfileViews.h"
#include "render/gl/GLViewText.h"
#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"

#include "scene/CameraX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace rendertest;

namespace {

constexpr int32_t kSize = 200;

// A 200-pixel view of 200 units around (0, 50): one unit a pixel, the faces at y 0 and 100.
std::unique_ptr<ImageBuffer> RenderBevelView(bool holeProfile) {
    SceneX scene;
    CameraX camera(scene, "Bevel");
    camera.SetMode(CameraMode::LookAt);
    camera.SetEye({0, 50, 1000});
    camera.SetTarget({0, 50, 0});
    camera.SetProjection(CameraProjection::Orthographic);
    camera.SetOrthoWidth(200.0);
    camera.SetClip(1.0, 5000.0);
    ViewRenderState state;
    DravSceneRenderer::PrepareDraftRenderState(state, kSize, kSize, 1.0);
    state.cameraName.AssignCString("Bevel");
    state.renderMode = 2;
    state.renderShadows = false;
    state.unpremultiplyResult = false;
    state.showEditorGrid = true;
    state.profileEditMode = true;
    state.profileVertical = true;
    state.showHoleProfile = holeProfile;
    state.editorGridSpacing = 20.0;
    state.editorGridAlpha = 1.0;
    state.gridLineColor = StateColor{0.0f, 1.0f, 0.0f, 1.0f};
    state.gridAxesColor = StateColor{1.0f, 0.0f, 0.0f, 1.0f};
    DravSceneRenderer renderer;
    return renderer.RenderSceneToImage(scene, state);
}

bool Red(const FloatColor& c) { return c.red > 0.5f && c.green < 0.3f && c.blue < 0.3f; }
bool Green(const FloatColor& c) { return c.green > 0.5f && c.red < 0.3f && c.blue < 0.3f; }

TEST(GLBevelGrid, FaceLinesAndAClearBandBetweenTheProfiles) {
    struct Probe {
        const char* name;
        double x, y;  // scene point
        bool (*test)(const FloatColor&);
        bool expected;
    };
    struct Case {
        bool holeProfile;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {true,
         {{"front face line", 0, 0, Red, true},
          {"back face line", 10, 100, Red, true},
          {"no grid line in the band", 0, 30, Green, false},
          {"no grid row across the band", 10, 40, Green, false},
          {"no axis in the band", 0, 30, Red, false},
          {"grid right of the band", 40, 30, Green, true},
          {"grid left of the band", -60, 30, Green, true}}},
        {false,
         {{"vertical axis", 0, 30, Red, true}, {"grid rows across the middle", 10, 40, Green, true}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ImageBuffer> image = RenderBevelView(c.holeProfile);
        ASSERT_NE(image, nullptr);
        if (c.holeProfile)
            WritePng(OutputFolder() + "/bevel-editor-grid.png", reinterpret_cast<const float*>(image->PixelData()),
                     kSize, kSize);
        for (const Probe& p : c.probes) {
            // The faces lie symmetrically about the view's middle row, so the picture's row
            // order does not matter for them; other probes look in both rows.
            const int32_t x = int32_t(p.x + 100.0);
            const int32_t row = int32_t(50.0 - p.y + 100.0), mirrored = kSize - 1 - row;
            bool found = false;
            for (int32_t y : {row, mirrored})
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) {
                        const int32_t px = x + dx, py = y + dy;
                        if (px >= 0 && py >= 0 && px < kSize && py < kSize && p.test(image->GetPixel(px, py)))
                            found = true;
                    }
            EXPECT_EQ(found, p.expected) << p.name << (c.holeProfile ? " (hole profile shown)" : "");
        }
    }
}

TEST(GLBevelGrid, LabelsShrinkWithANarrowProfileBand) {
    struct Case {
        double unitsPerPixel, scale;
    };
    const Case cases[] = {{0.25, 1.0}, {40.0 / 75.0, 1.0}, {1.0, 40.0 / 75.0}, {2.0, 20.0 / 75.0}};
    for (const Case& c : cases) EXPECT_NEAR(BevelGridLabelScale(c.unitsPerPixel), c.scale, 1e-12) << c.unitsPerPixel;

    // Zoomed out to 2 units a pixel, the labels take 20/75 of their size and keep their
    // places at that size: FRONT and BACK centred on the band just inside the faces, OUTSIDE
    // and HOLES stacked down the band's edges; horizontal layout alike.
    ViewRenderState state;
    state.orthoUnitsPerPixel = 2.0;
    const double o = 20.0 / 75.0, l = 32.0;
    struct Place {
        const char* text;
        double x, y;  // the first glyph's bottom left corner (x: the centre for centred labels)
        bool vertical, centred;
    };
    const Place vertical[] = {{"OUTSIDE", -20.0, 1.8 * l * o + 50.0 - l * o, true, false},
                              {"HOLES", 20.0 - 1.1 * l * o, 50.0, true, false},
                              {"FRONT", 0.0, -0.1 * l * o, false, true},
                              {"BACK", 0.0, 100.0 - 1.1 * l * o, false, true}};
    const Place horizontal[] = {{"OUTSIDE", 50.0 - 4.0 * l, 20.0 + 1.1 * l, false, false},
                                {"HOLES", 50.0 - 3.0 * l, -20.0 - 1.1 * l, false, false},
                                {"FRONT", 0.1 * l, l - l * o, true, false},
                                {"BACK", 100.0 - 1.1 * l, 0.6 * l - l * o, true, false}};
    for (const bool upright : {true, false}) {
        state.profileVertical = upright;
        const std::vector<BevelGridLabel> labels = BevelGridLabels(state);
        ASSERT_EQ(labels.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const Place& p = upright ? vertical[i] : horizontal[i];
            SCOPED_TRACE(std::string(p.text) + (upright ? " (vertical layout)" : " (horizontal layout)"));
            EXPECT_STREQ(labels[i].text, p.text);
            EXPECT_DOUBLE_EQ(labels[i].scale, o);
            EXPECT_EQ(labels[i].vertical, p.vertical);
            const double half = p.centred ? MeasureViewText(state, p.text, true) * o / 2.0 : 0.0;
            EXPECT_NEAR(labels[i].point.x + half, p.x, 1e-9);
            EXPECT_NEAR(labels[i].point.y, p.y, 1e-9);
            EXPECT_EQ(labels[i].point.z, -1000.0);
        }
    }
}

}  // namespace
