// Swatch thumbnails rendered through the application's renderer: a preview scene of its
// own leaves the working scene's animation alone; a thumbnail of the working scene shows
// it as scene time evaluates it.
#include "AppTestSupport.h"

#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravStyle.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "app/DefaultScene.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "foundation/SceneTime.h"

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

}  // namespace
