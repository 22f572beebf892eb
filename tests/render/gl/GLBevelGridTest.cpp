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
#include <cstring>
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
    // An opaque dark background: the labels are white on it.
    state.backgroundColor = state.clearColor = StateColor{0.2f, 0.2f, 0.25f, 1.0f};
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
        if (!c.holeProfile) continue;
        // Each label's white glyphs in the view font, inside its quads (in either row order).
        ViewRenderState state;
        state.orthoUnitsPerPixel = 1.0;
        for (const BevelGridLabel& label : BevelGridLabels(state)) {
            int32_t ink[2] = {0, 0};
            for (const SceneGlyph& glyph :
                 SceneTextGlyphs(state, label.text, label.point, label.vertical, nullptr, label.scale)) {
                const int32_t x0 = int32_t(glyph.corners[0].x + 100.0), x1 = int32_t(glyph.corners[2].x + 100.0);
                const int32_t y0 = int32_t(50.0 - glyph.corners[2].y + 100.0), y1 = int32_t(50.0 - glyph.corners[0].y + 100.0);
                for (int32_t y = std::max(y0, 0); y <= std::min(y1, kSize - 1); ++y)
                    for (int32_t x = std::max(x0, 0); x <= std::min(x1, kSize - 1); ++x)
                        for (int32_t k = 0; k < 2; ++k) {
                            const FloatColor p = image->GetPixel(x, k == 0 ? y : kSize - 1 - y);
                            ink[k] += p.red > 0.6f && p.green > 0.6f && p.blue > 0.6f ? 1 : 0;
                        }
            }
            EXPECT_GE(std::max(ink[0], ink[1]), 2 * int32_t(std::strlen(label.text))) << label.text;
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

// The profile viewer's labels shrink with the gap between the profiles' axes and never run
// into each other, from close up to far out, for a plain bevel and a lathe.
TEST(GLBevelGrid, ProfileViewerLabelsKeepApartAtEveryZoom) {
    struct Scale {
        double unitsPerPixel;
        bool lathe;
        double scale;
    };
    const Scale scales[] = {{0.25, false, 1.0}, {0.44, false, 1.0}, {0.77, false, 33.0 / 0.77 / 75.0},
                            {2.0, false, 33.0 / 2.0 / 75.0}, {0.5, true, 1.0}, {4.0, true, 0.25}};
    for (const Scale& c : scales)
        EXPECT_NEAR(ProfileViewerLabelScale(c.unitsPerPixel, c.lathe, 150.0), c.scale, 1e-12) << c.unitsPerPixel;
    EXPECT_EQ(ProfileViewerLabelScale(4.0, true, 0.0), 1.0) << "a lathe without depth keeps its size";

    struct Box {
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    };
    for (const bool lathe : {false, true}) {
        for (const double u : {0.25, 0.5, 0.77, 1.0, 2.0, 4.0}) {
            SCOPED_TRACE(std::string(lathe ? "lathe" : "bevel") + " at " + std::to_string(u) + " units a pixel");
            ViewRenderState state;
            state.orthoUnitsPerPixel = u;
            const double front = lathe ? -25.0 : 0.0, back = lathe ? 125.0 : 100.0;
            const std::vector<BevelGridLabel> labels = ProfileViewerLabels(state, lathe, front, back);
            ASSERT_EQ(labels.size(), lathe ? 2u : 4u);
            std::vector<Box> boxes;
            for (const BevelGridLabel& label : labels) {
                Box box;
                for (const SceneGlyph& glyph : SceneTextGlyphs(state, label.text, label.point, label.vertical, nullptr,
                                                               label.scale))
                    for (const Point3& p : glyph.corners) {
                        box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
                        box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
                    }
                boxes.push_back(box);
            }
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j) {
                    const bool apart = boxes[i].maxX <= boxes[j].minX || boxes[j].maxX <= boxes[i].minX ||
                                       boxes[i].maxY <= boxes[j].minY || boxes[j].maxY <= boxes[i].minY;
                    EXPECT_TRUE(apart) << labels[i].text << " and " << labels[j].text;
                }
            // FRONT and BACK stay by their faces.
            const size_t f = lathe ? 0 : 2, b = f + 1;
            EXPECT_STREQ(labels[f].text, "FRONT");
            EXPECT_STREQ(labels[b].text, "BACK");
            const double l = 16.0 * u * labels[f].scale;
            EXPECT_NEAR(lathe ? boxes[f].maxY : boxes[f].minY, lathe ? back - 0.1 * l : front - 0.1 * l, 1e-9);
            EXPECT_NEAR(lathe ? boxes[b].minY : boxes[b].maxY, lathe ? front - 0.1 * l : back - 0.1 * l, 1e-9);
        }
    }
}

}  // namespace
