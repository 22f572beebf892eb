// OpenGL's shadows held against the software renderer's on the benchmark's scene: bevelled
// letters standing on a floor, lit by the default rig's two first lights casting shadows (one
// above the floor, one under it, whose light the floor must stop), seen three-quarter from
// above and edge-on along the line of letters. The software renderer's shadows are the
// reference (they agree with an outside ray tracer's); the draft and the final OpenGL render
// must put the same shadows in the same place and, in the draft, the same colours.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLRenderContext.h"
#include "render/gl/GLSLProgram.h"

#include "app/DefaultScene.h"
#include "managers/DravObjectManager.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 270;

enum class View { ThreeQuarter, EdgeOn };

struct LetterFloorScene {
    explicit LetterFloorScene(View view) {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("letters", true);  // the default style with its bevel
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane", "DejaVu Sans", 72.0);
        if (text == nullptr) return;
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        floor = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        int32_t shadowing = 0;
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            auto* light = dynamic_cast<LightX*>(scene->GetLight(i));
            if (light == nullptr || light->GetLightType() != LightType::Directional ||
                !light->IsVisibleWithParents())
                continue;
            light->SetCastsShadow(shadowing < 2);
            shadowing += 1;
        }
        camera = scene->FindCamera("dflt_cam");
        if (camera == nullptr) return;
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
        const double span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + (view == View::ThreeQuarter ? Point3{-0.25 * span, 0.5 * span, 1.15 * span}
                                                            : Point3{-1.1 * span, 0.18 * span, 0.3 * span}));
        camera->SetAspect(double(kWidth) / kHeight);
    }
    ~LetterFloorScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    CameraX* camera = nullptr;
    ObjectP* floor = nullptr;
};

ViewRenderState SoftwareState(bool shadows, int32_t width = kWidth, int32_t height = kHeight) {
    ViewRenderState state = CameraViewState(RenderKind::Final, width, height, "dflt_cam", 2);
    state.renderShadows = shadows;
    state.shadowMapSize = 1024;
    return state;
}

ViewRenderState DraftState(bool shadows, int32_t width = kWidth, int32_t height = kHeight) {
    ViewRenderState state = CameraViewState(RenderKind::Draft, width, height, "dflt_cam", 3);
    state.renderShadows = shadows;
    state.shadowMapSize = 1024;
    return state;
}

double Luminance(const FloatColor& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue; }

/// The pixels a render's shadows darken: darker with shadows than without by more than a
/// soft edge's faint start.
std::vector<bool> ShadowMask(const ImageBuffer& shadowed, const ImageBuffer& plain) {
    std::vector<bool> mask(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor a = shadowed.GetPixel(x, y), b = plain.GetPixel(x, y);
            mask[size_t(y) * kWidth + size_t(x)] =
                a.alpha > 0.5f && b.alpha > 0.5f && Luminance(b) - Luminance(a) > 0.04;
        }
    return mask;
}

struct MaskAgreement {
    double iou = 0.0;
    /// Distance between the two masks' centroids in pixels.
    double centroidDistance = 0.0;
    int32_t referencePixels = 0;
};

MaskAgreement CompareMasks(const std::vector<bool>& reference, const std::vector<bool>& mask) {
    MaskAgreement result;
    int32_t both = 0, either = 0, count[2] = {0, 0};
    double sx[2] = {0, 0}, sy[2] = {0, 0};
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const size_t i = size_t(y) * kWidth + size_t(x);
            both += reference[i] && mask[i];
            either += reference[i] || mask[i];
            const bool in[2] = {reference[i], mask[i]};
            for (int k = 0; k < 2; ++k)
                if (in[k]) ++count[k], sx[k] += x, sy[k] += y;
        }
    result.referencePixels = count[0];
    result.iou = either > 0 ? double(both) / either : 1.0;
    if (count[0] > 0 && count[1] > 0)
        result.centroidDistance =
            std::hypot(sx[0] / count[0] - sx[1] / count[1], sy[0] / count[0] - sy[1] / count[1]);
    else
        result.centroidDistance = 1e9;
    return result;
}

/// Mean difference of the colour channels over the pixels both pictures cover fully.
double ColourDifference(const ImageBuffer& a, const ImageBuffer& b) {
    double sum = 0.0;
    int64_t count = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (p.alpha < 0.999f || q.alpha < 0.999f) continue;
            sum += std::fabs(p.red - q.red) + std::fabs(p.green - q.green) + std::fabs(p.blue - q.blue);
            count += 3;
        }
    return count > 0 ? sum / double(count) : 1.0;
}

void WriteMask(const std::string& name, const std::vector<bool>& mask, int32_t width = kWidth,
               int32_t height = kHeight) {
    std::vector<float> rgba(mask.size() * 4u);
    for (size_t i = 0; i < mask.size(); ++i) {
        const float v = mask[i] ? 1.0f : 0.0f;
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = v;
        rgba[i * 4 + 3] = 1.0f;
    }
    WritePng(OutputFolder() + "/" + name, rgba.data(), width, height);
}

const float* Pixels(const ImageBuffer& image) { return reinterpret_cast<const float*>(image.PixelData()); }

struct DraftShadowsOn {
    DraftShadowsOn() : saved(GLSL().draftGLShaderShadows) { GLSL().draftGLShaderShadows = true; }
    ~DraftShadowsOn() { GLSL().draftGLShaderShadows = saved; }
    bool saved;
};

/// The pixels of the letters alone: covered with the floor hidden.
std::vector<bool> LetterMask(DravSceneRenderer& renderer, LetterFloorScene& letters, int32_t width, int32_t height) {
    ObjectP* floor = letters.floor;
    std::vector<bool> mask(size_t(width) * height, false);
    if (floor == nullptr) return mask;
    floor->SetVisible(false);
    ViewRenderState state = SoftwareState(false, width, height);
    const std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*letters.scene, state);
    floor->SetVisible(true);
    if (image == nullptr) return mask;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) mask[size_t(y) * width + size_t(x)] = image->GetPixel(x, y).alpha > 0.5f;
    return mask;
}


}  // namespace

class GLShadowParity : public ::testing::TestWithParam<View> {};

TEST_P(GLShadowParity, DraftAndFinalShadowsAreTheSoftwareRenders) {
    const View view = GetParam();
    const std::string tag = view == View::ThreeQuarter ? "three-quarter" : "edge-on";
    LetterFloorScene letters(view);
    ASSERT_NE(letters.camera, nullptr);
    SceneX& scene = *letters.scene;
    DravSceneRenderer renderer;
    DraftShadowsOn draftShadows;

    ViewRenderState state = SoftwareState(true);
    std::unique_ptr<ImageBuffer> software = renderer.RenderSceneToImage(scene, state);
    state = SoftwareState(false);
    std::unique_ptr<ImageBuffer> softwarePlain = renderer.RenderSceneToImage(scene, state);
    state = DraftState(true);
    std::unique_ptr<ImageBuffer> draft = renderer.RenderSceneToImage(scene, state);
    state = DraftState(false);
    std::unique_ptr<ImageBuffer> draftPlain = renderer.RenderSceneToImage(scene, state);
    ASSERT_TRUE(software && softwarePlain && draft && draftPlain);
    // The final OpenGL render, as a view's final-quality preview draws it.
    GLRenderContext context;
    ImageBuffer final(kWidth, kHeight, kPixelFloat), finalPlain(kWidth, kHeight, kPixelFloat);
    state = SoftwareState(true);
    state.renderMode = 2;
    ASSERT_EQ(context.RenderToImage(final, scene, state), 0);
    state = SoftwareState(false);
    state.renderMode = 2;
    ASSERT_EQ(context.RenderToImage(finalPlain, scene, state), 0);

    WritePng(OutputFolder() + "/shadow-parity-" + tag + "-software.png", Pixels(*software), kWidth, kHeight);
    WritePng(OutputFolder() + "/shadow-parity-" + tag + "-draft.png", Pixels(*draft), kWidth, kHeight);
    WritePng(OutputFolder() + "/shadow-parity-" + tag + "-final.png", Pixels(final), kWidth, kHeight);
    const std::vector<bool> reference = ShadowMask(*software, *softwarePlain);
    const std::vector<bool> draftMask = ShadowMask(*draft, *draftPlain);
    const std::vector<bool> finalMask = ShadowMask(final, finalPlain);
    WriteMask("shadow-parity-" + tag + "-software-mask.png", reference);
    WriteMask("shadow-parity-" + tag + "-draft-mask.png", draftMask);
    WriteMask("shadow-parity-" + tag + "-final-mask.png", finalMask);

    const MaskAgreement fromDraft = CompareMasks(reference, draftMask);
    const MaskAgreement fromFinal = CompareMasks(reference, finalMask);
    const double colour = ColourDifference(*software, *draft);
    RecordProperty("draft-iou", std::to_string(fromDraft.iou));
    RecordProperty("final-iou", std::to_string(fromFinal.iou));
    RecordProperty("draft-colour-difference", std::to_string(colour));
    RecordProperty("draft-centroid", std::to_string(fromDraft.centroidDistance));
    RecordProperty("final-centroid", std::to_string(fromFinal.centroidDistance));
    ASSERT_GT(fromDraft.referencePixels, 2000) << "the letters' shadows should be in view";
    // The walls inside the letters' bowls, which the edge-on view looks into, are lit along
    // their whole curve in both (no stripes facet by facet).
    EXPECT_GE(fromDraft.iou, 0.85);
    EXPECT_LE(fromDraft.centroidDistance, 3.0);
    EXPECT_GE(fromFinal.iou, 0.85);
    EXPECT_LE(fromFinal.centroidDistance, 3.0);
    EXPECT_LE(colour, 0.02);

    // The letters' faces the software renderer lights stay lit in OpenGL too, also those the
    // edge-on view sees at a grazing angle.
    const std::vector<bool> letterPixels = LetterMask(renderer, letters, kWidth, kHeight);
    for (const auto& [name, mask] : {std::pair{"draft", &draftMask}, std::pair{"final", &finalMask}}) {
        SCOPED_TRACE(name);
        int32_t lit = 0, darkened = 0;
        for (size_t i = 0; i < letterPixels.size(); ++i) {
            if (!letterPixels[i] || reference[i]) continue;
            ++lit;
            darkened += (*mask)[i];
        }
        ASSERT_GT(lit, 2000);
        RecordProperty(std::string(name) + "-darkened-letter-pixels", std::to_string(darkened));
        // The soft edges of the shadows on the letters fall a pixel apart here and there
        // (the two renderers filter their maps differently): about one lit letter pixel in a
        // hundred.
        EXPECT_LE(darkened, lit * 3 / 200) << darkened << " of " << lit << " lit letter pixels darkened";
    }
}


// The rig's second shadow-casting light shines up from under the floor, which stops all of
// it: lit by that light alone, its shadows wholly dark, the letters are as dark as with no
// light at all in the draft and the final OpenGL render, along their feet too, where they
// stand half a unit above the floor (the slack that keeps a face from shadowing itself let
// the light through there), and in the software render at 960x540 and, edge-on, at the
// benchmark's 1920x1080 with its anti-alias level, where the round letters' feet meet the
// light at a grazing angle (a broken line of faintly lit pixels under the "o", "a", "e" and
// "n" before), but for the few pixels counted below.
TEST_P(GLShadowParity, NoLightFromUnderTheFloorReachesTheLetters) {
    const View view = GetParam();
    const std::string tag = view == View::ThreeQuarter ? "three-quarter" : "edge-on";
    LetterFloorScene letters(view);
    ASSERT_NE(letters.camera, nullptr);
    SceneX& scene = *letters.scene;
    DravSceneRenderer renderer;
    DraftShadowsOn draftShadows;

    // Only the light under the floor shows; then none.
    std::vector<LightX*> shown;
    LightX* under = nullptr;
    for (int32_t i = 0; i < scene.LightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(scene.GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents()) continue;
        shown.push_back(light);
        if (light->CastsShadow()) under = light;  // the second of the two
    }
    ASSERT_NE(under, nullptr);
    // Wholly dark in its shadow: whatever the letters take from it went past the floor.
    under->SetShadowDarkness(1.0);

    // A preview's size and a render's: the feet are a line of pixels at either.
    enum class Road { Draft, Final, Software };
    std::vector<int32_t> scales = {1, 2};
    if (view == View::EdgeOn) scales.push_back(4);
    for (const int32_t scale : scales) {
        const int32_t width = scale * kWidth, height = scale * kHeight;
        for (LightX* light : shown) light->SetVisible(true);
        const std::vector<bool> letterPixels = LetterMask(renderer, letters, width, height);
        ASSERT_GT(std::count(letterPixels.begin(), letterPixels.end(), true), 5000 * scale * scale);
        for (LightX* light : shown) light->SetVisible(light == under);
        std::vector<Road> roads;
        if (scale <= 2) roads = {Road::Draft, Road::Final};
        if (scale >= 2) roads.push_back(Road::Software);
        for (const Road road : roads) {
            const bool final = road == Road::Final;
            const std::string name = std::string(road == Road::Software ? "software" : final ? "final" : "draft") +
                                     "-" + std::to_string(width);
            SCOPED_TRACE(name);
            auto render = [&](bool lit) {
                under->SetVisible(lit);
                if (road == Road::Software) {
                    ViewRenderState state = CameraViewState(RenderKind::Final, width, height, "dflt_cam", 3);
                    state.renderShadows = true;
                    state.shadowMapSize = 1024;
                    return renderer.RenderSceneToImage(scene, state);
                }
                if (!final) {
                    ViewRenderState state = DraftState(true, width, height);
                    return renderer.RenderSceneToImage(scene, state);
                }
                // As a view's final-quality preview draws it.
                ViewRenderState state = SoftwareState(true, width, height);
                state.renderMode = 2;
                auto image = std::make_unique<ImageBuffer>(width, height, kPixelFloat);
                GLRenderContext context;
                EXPECT_EQ(context.RenderToImage(*image, scene, state), 0);
                return image;
            };
            const std::unique_ptr<ImageBuffer> lit = render(true);
            const std::unique_ptr<ImageBuffer> dark = render(false);
            ASSERT_TRUE(lit && dark);
            WritePng(OutputFolder() + "/under-floor-" + tag + "-" + name + ".png", Pixels(*lit), width, height);
            std::vector<bool> reached(letterPixels.size(), false);
            int32_t count = 0;
            double most = 0.0;
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    const size_t i = size_t(y) * width + size_t(x);
                    if (!letterPixels[i]) continue;
                    const double more = Luminance(lit->GetPixel(x, y)) - Luminance(dark->GetPixel(x, y));
                    most = std::max(most, more);
                    // Well above the float store's rounding, well below a lit pixel's share.
                    reached[i] = more > 0.01;
                    count += reached[i];
                }
            WriteMask("under-floor-" + tag + "-" + name + "-reached.png", reached, width, height);
            // The software render's soft taps a few texels off a foot, which expect it there at
            // its own depth, still find the floor farther from the light than that in a few
            // pixels: edge-on at the full size (23 by up to 0.022 before its lookups tested
            // the four texels around their point, 3 by up to 0.011 after) and three-quarter
            // at 960x540 (5 by up to 0.017 either way).
            int32_t allowed = 0;
            if (road == Road::Software) allowed = view == View::EdgeOn ? (scale == 4 ? 3 : 0) : 5;
            EXPECT_LE(count, allowed) << "letter pixels lit from under the floor, by up to " << most;
        }
    }
    for (LightX* light : shown) light->SetVisible(true);
}

namespace {

/// Whether pixel (x, y) is a speck: its eight neighbours agree with each other (their
/// luminances lie within `agree`) and it differs from every one of them by more than
/// `differ`.
bool IsSpeck(const ImageBuffer& image, int32_t x, int32_t y, double agree, double differ) {
    double low = 1e9, high = -1e9;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            const double l = Luminance(image.GetPixel(x + dx, y + dy));
            low = std::min(low, l);
            high = std::max(high, l);
        }
    if (high - low > agree) return false;
    const double own = Luminance(image.GetPixel(x, y));
    return own < low - differ || own > high + differ;
}

}  // namespace

// Where the light grazes a curved wall (the insides of the letters' bowls, the edge-on
// view looks into them) the shadows fall off smoothly in every renderer: no pixel of the
// picture stands out alone from eight neighbours that agree. At the size and level of the
// renders users make: the software renderer's, the OpenGL draft and the final OpenGL render
// as a view's final-quality preview draws it at 960x540, and edge-on also the software
// renderer's and the draft at the benchmark's 1920x1080, where the lookups fall elsewhere
// in their texels (the final render, which shares the draft's lookup, takes as long there
// as the other two together). A pixel that stands out as much without the shadows is the
// geometry's, not theirs: the tip of a sliver of bevel, which two samples of a draft pixel
// either meet or miss.
TEST_P(GLShadowParity, NoSpecksWhereTheLightGrazesTheWalls) {
    const View view = GetParam();
    const std::string tag = view == View::ThreeQuarter ? "three-quarter" : "edge-on";
    LetterFloorScene letters(view);
    ASSERT_NE(letters.camera, nullptr);
    DravSceneRenderer renderer;
    DraftShadowsOn draftShadows;
    enum class Road { Software, Draft, Final };
    struct Case {
        Road road;
        const char* name;
        int32_t width;
        int32_t height;
    };
    std::vector<Case> cases = {{Road::Software, "software", 2 * kWidth, 2 * kHeight},
                               {Road::Draft, "draft", 2 * kWidth, 2 * kHeight},
                               {Road::Final, "final", 2 * kWidth, 2 * kHeight}};
    if (view == View::EdgeOn) {
        cases.push_back({Road::Software, "software", 4 * kWidth, 4 * kHeight});
        cases.push_back({Road::Draft, "draft", 4 * kWidth, 4 * kHeight});
    }
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + "-" + std::to_string(c.width);
        SCOPED_TRACE(name);
        auto render = [&](bool shadows) -> std::unique_ptr<ImageBuffer> {
            ViewRenderState state = CameraViewState(c.road == Road::Draft ? RenderKind::Draft : RenderKind::Final,
                                                    c.width, c.height, "dflt_cam", 3);
            state.renderShadows = shadows;
            state.shadowMapSize = 1024;
            if (c.road != Road::Final) return renderer.RenderSceneToImage(*letters.scene, state);
            state.renderMode = 2;
            auto image = std::make_unique<ImageBuffer>(c.width, c.height, kPixelFloat);
            GLRenderContext context;
            if (context.RenderToImage(*image, *letters.scene, state) != 0) return nullptr;
            return image;
        };
        const std::unique_ptr<ImageBuffer> image = render(true);
        ASSERT_NE(image, nullptr);
        WritePng(OutputFolder() + "/specks-" + tag + "-" + name + ".png", Pixels(*image), c.width, c.height);
        // Neighbours within a fiftieth of white of each other; a speck twice as far from all
        // of them (those along the walls were a tenth and more).
        auto specksOf = [&](const ImageBuffer& picture) {
            std::vector<std::pair<int32_t, int32_t>> found;
            for (int32_t y = 1; y + 1 < c.height; ++y)
                for (int32_t x = 1; x + 1 < c.width; ++x)
                    if (IsSpeck(picture, x, y, 0.02, 0.04)) found.emplace_back(x, y);
            return found;
        };
        std::vector<std::pair<int32_t, int32_t>> specks = specksOf(*image);
        if (!specks.empty()) {
            const std::unique_ptr<ImageBuffer> plain = render(false);
            ASSERT_NE(plain, nullptr);
            std::erase_if(specks, [&](const std::pair<int32_t, int32_t>& at) {
                return IsSpeck(*plain, at.first, at.second, 0.02, 0.04);
            });
        }
        EXPECT_EQ(specks.size(), 0u);
        for (size_t i = 0; i < std::min<size_t>(specks.size(), 10); ++i)
            ADD_FAILURE() << "speck at " << specks[i].first << "," << specks[i].second;
    }
}

INSTANTIATE_TEST_SUITE_P(Views, GLShadowParity, ::testing::Values(View::ThreeQuarter, View::EdgeOn),
                         [](const ::testing::TestParamInfo<View>& info) {
                             return info.param == View::ThreeQuarter ? "ThreeQuarter" : "EdgeOn";
                         });
