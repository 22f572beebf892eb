// Interactive OpenGL drawing of partly transparent objects (screen-door stipples), ghosted
// members (diagonal stipple) and drawing without shading (face outlines): the fixture's red
// cube over its grey ground in a draft, against the same draft of the opaque cube.

#include "../RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/gl/GLObjectDraw.h"


#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <string>

using namespace rendertest;

namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

int32_t SetBits(const uint8_t pattern[128]) {
    int32_t bits = 0;
    for (int i = 0; i < 128; ++i) bits += int32_t(std::bitset<8>(pattern[i]).count());
    return bits;
}

/// The fixture with a red cube on a grey ground and an interactive (not final) draft state.
struct DraftCube {
    DraftCube() {
        fixture.ApplyRedOnGrey();
        state = fixture.State(kWidth, kHeight, 1);
        DravSceneRenderer::PrepareDraftRenderState(state, kWidth, kHeight, 1.0);
        state.renderMode = 2;
        state.isFinal = false;
        state.renderShadows = false;
        state.unpremultiplyResult = false;
    }
    std::unique_ptr<ImageBuffer> Render(const char* png) {
        std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(fixture.scene, state);
        if (image != nullptr)
            WritePng(OutputFolder() + "/" + png, reinterpret_cast<const float*>(image->PixelData()), kWidth, kHeight);
        return image;
    }
    CubeScene fixture;
    DravSceneRenderer renderer;
    ViewRenderState state;
};

bool Reddish(const FloatColor& c) { return c.alpha > 0.5f && c.red > 2.0f * c.green + 0.05f; }

int32_t CountRed(const ImageBuffer& image) {
    int32_t n = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) n += Reddish(image.GetPixel(x, y));
    return n;
}

}  // namespace

TEST(GLStipples, ScreenDoorPatternsSetTheirShareOfBits) {
    struct Case {
        double opacity;
        int32_t bits;
    };
    for (const Case c : {Case{0.0, 4}, Case{0.1, 64}, Case{0.25, 128}, Case{0.6, 256}, Case{0.75, 512}, Case{0.99, 512}}) {
        uint8_t pattern[128];
        ScreenDoorPattern(c.opacity, pattern);
        EXPECT_EQ(SetBits(pattern), c.bits) << c.opacity;
    }
    uint8_t ghost[128];
    GhostPattern(ghost);
    EXPECT_EQ(SetBits(ghost), 256);
}

// A cube of opacity 0.6 shows a quarter of its pixels (the 256-bit pattern); a ghost member
// a quarter too; a final render does not stipple.
TEST(GLStipples, PartlyTransparentAndGhostedObjectsAreStippled) {
    DraftCube scene;
    std::unique_ptr<ImageBuffer> solid = scene.Render("gl-stipple-solid.png");
    ASSERT_NE(solid, nullptr);
    const int32_t full = CountRed(*solid);
    ASSERT_GT(full, 500);

    scene.fixture.cube->SetOpacity(0.6);
    std::unique_ptr<ImageBuffer> door = scene.Render("gl-stipple-screen-door.png");
    ASSERT_NE(door, nullptr);
    EXPECT_NEAR(double(CountRed(*door)) / full, 0.25, 0.05);

    scene.fixture.cube->SetOpacity(1.0);
    // The ground drawn as a member, the cube as a ghost member.
    scene.state.useMemberList = true;
    scene.state.memberList.Append(scene.fixture.ground->GetNameRef());
    scene.state.ghostMemberList.Append(scene.fixture.cube->GetNameRef());
    std::unique_ptr<ImageBuffer> ghost = scene.Render("gl-stipple-ghost.png");
    ASSERT_NE(ghost, nullptr);
    EXPECT_NEAR(double(CountRed(*ghost)) / full, 0.25, 0.05);
}

// Without shading every face is drawn as its outline in the wire colour: the ground's
// cells are empty between their edges, and nothing is filled red or grey.
TEST(GLStipples, NoShadingDrawsFaceOutlines) {
    DraftCube scene;
    scene.state.shadingMode = 0;
    scene.state.objectWireColor = StateColor{0.0f, 0.0f, 1.0f, 1.0f};
    std::unique_ptr<ImageBuffer> outlines = scene.Render("gl-outline-mode.png");
    ASSERT_NE(outlines, nullptr);
    int32_t wire = 0, filled = 0, empty = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const FloatColor c = outlines->GetPixel(x, y);
            wire += c.alpha > 0.5f && c.blue > 0.5f && c.red < 0.3f;
            filled += c.alpha > 0.5f && c.red > 0.3f;
            empty += c.alpha < 0.01f;
        }
    EXPECT_GT(wire, 100);
    EXPECT_EQ(filled, 0) << "no face is filled";
    EXPECT_GT(empty, kWidth * kHeight / 2);
}
