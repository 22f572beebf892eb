// Swatch thumbnails rendered through the application's renderer: a preview scene of its
// own leaves the working scene's animation alone; a thumbnail of the working scene shows
// it as scene time evaluates it.
#include "AppTestSupport.h"

#include "app/DefaultScene.h"
#include "foundation/SceneTime.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravStyle.h"
#include "materials/MaterialX.h"
#include "objects/Object.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include "toolkit/qvPicture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ThumbnailRender : public apptest::AppFixture {
protected:
    // Text on its track in a new working scene; the text's node.
    Object* AnimatedText() {
        OpenNewScene();
        return app->GetObjectManager()->MakeTextObjects("Hi", "Liberation Serif", 72.0);
    }
};

TEST_F(ThumbnailRender, APreviewSceneLeavesTheWorkingScenesAnimationAlone) {
    Object* text = AnimatedText();
    ASSERT_NE(text, nullptr);
    DravTrackManager& tracks = *app->GetTrackManager();
    tracks.GoToFrame(12, true, false, true);
    // A move not yet stored into the pose stays while a swatch draws its thumbnail.
    text->GetLocalTransform().SetTranslate({40.0, 25.0, 0.0});
    const double seconds = CurrentSceneTime();

    std::unique_ptr<SceneX> preview = NewDefaultScene("preview", false);
    ViewRenderState state;
    DravSceneRenderer::PrepareThumbnailState(state, 32, 24);
    state.motionBlurPasses = 3;
    state.motionBlurShutter = 0.5;
    const std::unique_ptr<ImageBuffer> image = RenderThumbnailScene(*preview, state);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 32);
    EXPECT_EQ(text->GetLocalTransform().GetTranslate().x, 40.0);
    EXPECT_EQ(text->GetLocalTransform().GetTranslate().y, 25.0);
    EXPECT_EQ(tracks.GetCurrentFrame(), 12.0);
    EXPECT_EQ(CurrentSceneTime(), seconds);
}

TEST_F(ThumbnailRender, TheWorkingScenesThumbnailShowsItAtTheCurrentFrame) {
    ASSERT_NE(AnimatedText(), nullptr);
    DravTrackManager& tracks = *app->GetTrackManager();
    tracks.GoToFrame(0, true, false, true);
    tracks.SetCurrentFrame(15.0);  // stored only: nothing evaluated yet
    SceneX* working = Manager().GetScene();
    DravLightingStyle style(working, working);  // renders its thumbnail of the working scene
    EXPECT_DOUBLE_EQ(CurrentSceneTime(), 15.0 / tracks.GetFramesPerSecond());
}

// Pixels of a picture that are plainly red (the mark of a picture that could not be found).
static int32_t RedPixels(const qvPicture& picture) {
    int32_t red = 0;
    for (int32_t y = 0; y < picture.GetHeight(); ++y) {
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const FloatColor c = picture.GetPixel(x, y);
            red += c.red > 0.4f && c.red > 2.0f * c.green && c.red > 2.0f * c.blue;
        }
    }
    return red;
}

// A material swatch's thumbnail shows a blue ball before the grey preview picture, also
// after the media of the working scene were cleared by opening a new one: nothing in it
// is red.
TEST_F(ThumbnailRender, AMaterialThumbnailsBackdropShowsThePreviewPicture) {
    for (const char* when : {"first scene", "after a new scene"}) {
        SCOPED_TRACE(when);
        OpenNewScene();
        auto* material = new MaterialX(*Manager().GetScene(), "Matte Blue");  // the scene owns it
        material->SetBaseColor(FloatColor{0.1f, 0.2f, 0.8f, 1.0f});
        DravMaterialStyle* style = app->GetMaterialManager()->AddStyleForMaterial(*material);
        ASSERT_NE(style, nullptr);
        const qvPicture* thumbnail = style->RenderThumbnail(50, 50);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(RedPixels(*thumbnail), 0);
        // The corners show the backdrop: grey, as light as the picture's squares.
        const FloatColor corner = thumbnail->GetPixel(1, 1);
        EXPECT_NEAR(corner.red, corner.blue, 0.1);
        EXPECT_GT(corner.red, 0.2f);
    }
}

}  // namespace
