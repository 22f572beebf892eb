// Wireframe and HiddenLine materials in the OpenGL draft (Mesa's software driver,
// off-screen) against the software renderer's pictures of the same frame: both draw the
// faces' edges, the hidden-line fill hides the edges behind it and paints its fill colour.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"

#include "managers/DravObjectManager.h"
#include "materials/MaterialX.h"
#include "objects/Object.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "app/DefaultScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

using Mask = std::vector<bool>;

template <class Inside>
Mask MaskOf(const ImageBuffer& image, Inside inside) {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    Mask mask(size_t(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) mask[size_t(y) * width + x] = inside(image.GetPixel(x, y));
    return mask;
}

int32_t Count(const Mask& mask) { return int32_t(std::count(mask.begin(), mask.end(), true)); }

/// The pixels of a that have no pixel of b within `reach` pixels; both masks are `width`
/// pixels a row.
Mask FarFrom(const Mask& a, const Mask& b, int32_t reach, int32_t width = kWidth) {
    const int32_t height = int32_t(a.size() / size_t(width));
    Mask far(a.size(), false);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (!a[size_t(y) * width + x]) continue;
            bool found = false;
            for (int32_t dy = -reach; dy <= reach && !found; ++dy)
                for (int32_t dx = -reach; dx <= reach && !found; ++dx) {
                    const int32_t u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < width && v < height && b[size_t(v) * width + u];
                }
            far[size_t(y) * width + x] = !found;
        }
    }
    return far;
}

/// The share of a's pixels that have a pixel of b within `reach` pixels (1 when a is empty);
/// both masks are `width` pixels a row.
double ShareNear(const Mask& a, const Mask& b, int32_t reach, int32_t width = kWidth) {
    const int32_t total = Count(a);
    return total > 0 ? 1.0 - double(Count(FarFrom(a, b, reach, width))) / total : 1.0;
}

double Iou(const Mask& a, const Mask& b) {
    int32_t both = 0, either = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        both += a[i] && b[i];
        either += a[i] || b[i];
    }
    return either > 0 ? double(both) / either : 1.0;
}

/// A pixel of the cube in the fixture's light: its red lit sides or its dark sides (the grey
/// ground, the white clear colour and the blue fill are none of them).
bool Cube(const FloatColor& c) {
    return c.alpha > 0.5f && (c.red > 2.0f * c.green + 0.05f || std::max({c.red, c.green, c.blue}) < 0.25f);
}
bool Blue(const FloatColor& c) { return c.alpha > 0.5f && c.blue > 0.5f && c.red < 0.2f && c.green < 0.2f; }

const float* Pixels(const ImageBuffer& image) { return reinterpret_cast<const float*>(image.PixelData()); }

/// The mask as an opaque picture: white where it holds, black elsewhere.
std::vector<float> MaskPixels(const Mask& mask) {
    std::vector<float> rgba(mask.size() * 4u, 1.0f);
    for (size_t i = 0; i < mask.size(); ++i) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = mask[i] ? 1.0f : 0.0f;
    return rgba;
}

/// The fixture's cube in one red material of the given style over the grey ground.
struct StyledCube {
    explicit StyledCube(int32_t style, bool hiddenFill) {
        auto* red = new MaterialX(fixture.scene, "red");  // the scene owns it
        red->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
        red->SetSpecular(10.0, 0.0);
        red->SetStyle(style);
        red->SetLineWidth(2.0);
        red->SetUseHiddenFillMaterial(hiddenFill);
        red->SetHiddenFillColor(FloatColor{0.1f, 0.1f, 0.9f, 1.0f});
        auto* grey = new MaterialX(fixture.scene, "grey");
        grey->SetBaseColor(FloatColor{0.8f, 0.8f, 0.8f, 1.0f});
        grey->SetSpecular(10.0, 0.0);
        fixture.ApplyMaterials(*red, *grey);
    }
    std::unique_ptr<ImageBuffer> Software() {
        ViewRenderState state = fixture.State(kWidth, kHeight, 3);
        state.unpremultiplyResult = false;
        state.renderShadows = false;
        return renderer.RenderSceneToImage(fixture.scene, state);
    }
    std::unique_ptr<ImageBuffer> Draft() {
        ViewRenderState state = fixture.State(kWidth, kHeight, 1);
        DravSceneRenderer::PrepareDraftRenderState(state, kWidth, kHeight, 1.0);
        state.renderMode = 2;
        state.antiAliasLevel = 3;
        state.unpremultiplyResult = false;
        state.renderShadows = false;
        return renderer.RenderSceneToImage(fixture.scene, state);
    }
    CubeScene fixture;
    DravSceneRenderer renderer;
};

}  // namespace

TEST(GLLineStyles, EdgesAndFillsFollowTheSoftwareRender) {
    // The pixels of a solid cube bound how many an edge drawing may have.
    StyledCube solid(kStyleStandard, false);
    std::unique_ptr<ImageBuffer> solidDraft = solid.Draft();
    ASSERT_NE(solidDraft, nullptr);
    const int32_t solidCube = Count(MaskOf(*solidDraft, Cube));
    ASSERT_GT(solidCube, 800);

    struct Case {
        const char* name;
        int32_t style;
        bool hiddenFill;
    };
    const Case cases[] = {
        {"wireframe", kStyleWireframe, false},
        {"hiddenline", kStyleHiddenLine, false},
        {"hiddenline-fill", kStyleHiddenLine, true},
    };
    int32_t wireframeEdges = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyledCube cube(c.style, c.hiddenFill);
        std::unique_ptr<ImageBuffer> soft = cube.Software();
        std::unique_ptr<ImageBuffer> draft = cube.Draft();
        ASSERT_NE(soft, nullptr);
        ASSERT_NE(draft, nullptr);
        WritePng(OutputFolder() + "/gl-" + c.name + "-software.png", Pixels(*soft), kWidth, kHeight);
        WritePng(OutputFolder() + "/gl-" + c.name + "-draft.png", Pixels(*draft), kWidth, kHeight);

        const Mask softEdges = MaskOf(*soft, Cube);
        const Mask draftEdges = MaskOf(*draft, Cube);
        const int32_t edges = Count(draftEdges);
        RecordProperty(std::string(c.name) + "-edges", std::to_string(edges));
        // Edges, not faces: some red, far less than the solid cube's.
        EXPECT_GT(edges, 60);
        EXPECT_LT(edges, solidCube / 2);
        // The same edges in both pictures, give or take the lines' anti-aliased width.
        EXPECT_GE(ShareNear(draftEdges, softEdges, 2), 0.9);
        EXPECT_GE(ShareNear(softEdges, draftEdges, 2), 0.9);
        if (c.style == kStyleWireframe) wireframeEdges = edges;
        // The hidden-line fill hides the cube's back edges.
        if (c.style == kStyleHiddenLine) {
            EXPECT_LT(edges, wireframeEdges);
        }

        const Mask softBlue = MaskOf(*soft, Blue);
        const Mask draftBlue = MaskOf(*draft, Blue);
        if (c.hiddenFill) {
            EXPECT_GT(Count(draftBlue), solidCube / 2);
            EXPECT_GE(Iou(softBlue, draftBlue), 0.9);
        } else {
            EXPECT_EQ(Count(draftBlue), 0);
        }
    }
}

namespace {

/// Bevelled letters in one red material of a line style, seen a little from the side and
/// above, over a clear background.
struct StyledLetters {
    StyledLetters(const char* letters, int32_t style, double aspect) {
        scene = NewDefaultScene("letters", true);
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects(letters, "DejaVu Sans", 72.0);
        if (text == nullptr) return;
        auto* red = new MaterialX(*scene, "red");  // the scene owns it
        red->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
        red->SetSpecular(10.0, 0.0);
        red->SetStyle(style);
        red->SetLineWidth(2.0);
        const MaterialStack stack = Object::MakeSingleMaterialStack(*red);
        for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
            Object* object = scene->GetObject(i);
            if (object == nullptr) continue;
            for (int32_t part = 0; part < Object::kMaxMaterialParts; ++part) object->SetMaterialStackAt(part, &stack, true);
            object->SyncMaterialStacks();
        }
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        camera = scene->FindCamera("dflt_cam");
        if (camera == nullptr) return;
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
        const double span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{0.35 * span, 0.3 * span, 1.3 * span});
        camera->SetAspect(aspect);
    }
    ~StyledLetters() { manager.SetScene(nullptr); }
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    CameraX* camera = nullptr;
};

bool Covered(const FloatColor& c) { return c.alpha > 0.5f; }
bool Inked(const FloatColor& c) { return c.alpha > 0.02f; }

/// The pixels of the mask that lie in runs of at least `length` down a column.
Mask ColumnRuns(const Mask& mask, int32_t length, int32_t width) {
    const int32_t height = int32_t(mask.size() / size_t(width));
    Mask runs(mask.size(), false);
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height;) {
            int32_t n = 0;
            while (y + n < height && mask[size_t(y + n) * width + x]) ++n;
            for (int32_t k = 0; n >= length && k < n; ++k) runs[size_t(y + k) * width + x] = true;
            y += std::max(n, 1);
        }
    }
    return runs;
}

}  // namespace

// On letters, whose faces are cut into many triangles, both renderers draw the edges the
// display geometry gives (the parts' outlines), not the triangles' sides (which drew fans of
// lines across the software picture's faces, half as many pixels again as OpenGL's). The
// software renderer draws an edge whole, also past the faces it lies on (a silhouette line
// was half as wide as OpenGL's), and only at the depth of those faces: the edges behind the
// faces a hidden-line render shows stay hidden in both (they were drawn onto the faces in
// front, at those faces' depth). The lines' ink is the pictures' summed coverage: OpenGL's
// multisampling leaves many pixels along a line exactly half covered. The lines keep their
// width in pixels at every size, so the ink is held at the sizes users render too.
TEST(GLLineStyles, LetterEdgesAreTheDisplayGeometrysEdges) {
    struct Case {
        const char* name;
        const char* letters;
        int32_t style;
        int32_t width;
        int32_t height;
    };
    // A long word's letters are smaller on screen: their bevels' edges lie closer together.
    const Case cases[] = {{"letters-wireframe", "BOX", kStyleWireframe, kWidth, kHeight},
                          {"letters-hiddenline", "BOX", kStyleHiddenLine, kWidth, kHeight},
                          {"letters-wireframe-720p", "BOX", kStyleWireframe, 1280, 720},
                          {"letters-hiddenline-720p", "BOX", kStyleHiddenLine, 1280, 720},
                          {"letters-wireframe-1080p", "BOX", kStyleWireframe, 1920, 1080},
                          {"letters-hiddenline-1080p", "BOX", kStyleHiddenLine, 1920, 1080},
                          {"word-hiddenline-720p", "Tolbrane", kStyleHiddenLine, 1280, 720},
                          {"word-hiddenline-1080p", "Tolbrane", kStyleHiddenLine, 1920, 1080}};
    double softwareInk[std::size(cases)] = {};
    auto ink = [](const ImageBuffer& image) {
        double sum = 0.0;
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x) sum += image.GetPixel(x, y).alpha;
        return sum;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyledLetters letters(c.letters, c.style, double(c.width) / c.height);
        ASSERT_NE(letters.camera, nullptr);
        DravSceneRenderer renderer;
        ViewRenderState softState = CameraViewState(RenderKind::Final, c.width, c.height, "dflt_cam", 3);
        std::unique_ptr<ImageBuffer> soft = renderer.RenderSceneToImage(*letters.scene, softState);
        ViewRenderState draftState = CameraViewState(RenderKind::Draft, c.width, c.height, "dflt_cam", 3);
        std::unique_ptr<ImageBuffer> draft = renderer.RenderSceneToImage(*letters.scene, draftState);
        ASSERT_NE(soft, nullptr);
        ASSERT_NE(draft, nullptr);
        WritePng(OutputFolder() + "/gl-" + c.name + "-software.png", Pixels(*soft), c.width, c.height);
        WritePng(OutputFolder() + "/gl-" + c.name + "-draft.png", Pixels(*draft), c.width, c.height);
        const Mask softLines = MaskOf(*soft, Covered);
        const Mask draftLines = MaskOf(*draft, Covered);
        const double softInk = ink(*soft), draftInk = ink(*draft);
        RecordProperty(std::string(c.name) + "-software", std::to_string(softInk));
        RecordProperty(std::string(c.name) + "-draft", std::to_string(draftInk));
        softwareInk[&c - cases] = softInk;
        ASSERT_GT(Count(draftLines), 500);
        EXPECT_NEAR(softInk, draftInk, 0.05 * draftInk) << "software " << softInk << ", OpenGL " << draftInk;
        EXPECT_GE(ShareNear(draftLines, softLines, 2, c.width), 0.85);
        EXPECT_GE(ShareNear(softLines, draftLines, 2, c.width), 0.85);
        // Where the ink is, faint ink too: no software line runs where the draft draws none
        // within a pixel, as a hidden edge drawn over the face in front of it would (the
        // inner edge of the "r"'s stem showed across the arm's front as a faint broken line,
        // too little ink for the sums above). Lines the two draw a pixel apart leave stray
        // pixels beside each other along the near-level edges this view has, in rows; a
        // line of them down a column is a line the draft does not draw.
        const Mask strayInk = FarFrom(MaskOf(*soft, Inked), MaskOf(*draft, Inked), 1, c.width);
        const Mask strayLines = ColumnRuns(strayInk, 4, c.width);
        WritePng(OutputFolder() + "/gl-" + c.name + "-software-stray.png", MaskPixels(strayLines).data(), c.width,
                 c.height);
        EXPECT_EQ(Count(strayLines), 0) << "software line pixels down a column with no OpenGL line near them";
    }
    // The letters' back outlines and far walls lie behind their faces: hidden-line leaves
    // them out, as OpenGL's does (over a quarter of its wireframe's ink).
    for (size_t i = 0; i + 1 < std::size(cases); ++i) {
        const Case& wireframe = cases[i];
        const Case& hidden = cases[i + 1];
        if (wireframe.style != kStyleWireframe || hidden.style != kStyleHiddenLine) continue;
        SCOPED_TRACE(hidden.name);
        EXPECT_LT(softwareInk[i + 1], 0.85 * softwareInk[i]);
    }
}
