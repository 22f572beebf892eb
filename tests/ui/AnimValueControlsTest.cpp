// The animation value controls: a press tells the timeline that an edit began and, with
// timeline sync on, moves the time marker to the primary segment; the direction control shows
// a rendered ball.

#include "ui/controls/DravAnimValueControls.h"

#include "TimelineWorld.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "managers/DravTrackManager.h"
#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "toolkit/qvPicture.h"

#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

namespace tolbtest {
namespace {

// Presses single controls on the fixture's window while a TolbraneApp runs with a default scene,
// and checks what reaches the timeline or the screen. SetUp makes the app current before giving it
// a scene. A test that needs a timeline calls OpenTimeline first, which adds a track, builds the
// control over the app's track manager and leaves the marker away from the primary segment. The
// marker and the sync setting are shared state, so tests set them before they press.
class AnimValueControlsTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
        SetCurrentApp(app.get());
        app->GetSceneManager()->SetScene(NewDefaultScene("values", false));
        // The sync test overwrites this setting, so the value found here is put back in TearDown.
        savedSync = GetProgramSettings().timelineSync;
    }
    void TearDown() override {
        GetProgramSettings().timelineSync = savedSync;
        // The timeline holds on to the app's track manager and is a child of the base fixture's
        // window, so it has to go before both.
        timeline.reset();
        SetCurrentApp(nullptr);
        app.reset();
        ControlsTest::TearDown();
    }
    // A timeline whose one track has its primary pose at 40 .. 69, the marker at 10.
    void OpenTimeline() {
        DravTrackManager& tracks = *app->GetTrackManager();
        SceneX& scene = *tracks.Scene();
        tracks.NewTrack("Track", {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false);
        ReplaceSegments(scene, *tracks.GetTrack(tracks.TrackCount() - 1), "P0-39 P40-69*");
        timeline = std::make_unique<DravMultiTrackControl>("Tracks", qvRect(0, 300, 640, 400), top.get(), 0, tracks);
        timeline->RebuildFromTracks();
        DravTrackControl& row = *timeline->GetRow(timeline->RowCount() - 1);
        // Index 1 is the second pose, 40 to 69. Selecting it gives the sync a segment start to
        // jump to.
        tracks.SelectSegmentControl(row.GetSegment(1), true, false, false);
        // Set after the selection, so that the tests begin at 10 whatever selecting did to the
        // marker; 10 lies outside 40 to 69, so a jump shows.
        tracks.SetCurrentFrame(10);
    }

    std::unique_ptr<TolbraneApp> app;
    std::unique_ptr<DravMultiTrackControl> timeline;
    bool savedSync = true;
};

TEST_F(AnimValueControlsTest, PressMovesTheMarkerToThePrimarySegmentWithSync) {
    OpenTimeline();
    DravSliderControl slider("Amount", qvRect(10, 10, 310, 34), top.get(), 5, {.minimum = 0, .maximum = 100, .value = 50});
    DravTrackManager& tracks = *app->GetTrackManager();
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync);
        GetProgramSettings().timelineSync = sync;
        // Put back on each pass, so a 40 can come from this press alone.
        tracks.SetCurrentFrame(10);
        // The slider is 300 by 24, so this is its middle.
        Press(slider, 150, 12);
        EXPECT_TRUE(timeline->ControlEditInProgress());
        EXPECT_EQ(tracks.GetCurrentFrame(), sync ? 40 : 10);
        Release(slider, 150, 12);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);  // no double click
        EXPECT_FALSE(timeline->ControlEditInProgress());
    }
}

TEST_F(AnimValueControlsTest, WithoutATimelineOnlyTheValueChanges) {
    // OpenTimeline is not called here, so the click has to work with no timeline control at all.
    DravCheckboxControl box(qvRect(10, 10, 150, 28), top.get(), "Fade", 6);
    Click(box, 8, 8);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(Values().back(), 0);
}

TEST_F(AnimValueControlsTest, DirectionControlShowsTheRenderedArrow) {
    DravDirectionControl direction("Direction", qvRect(10, 10, 55, 55), top.get(), 7, 0.0, 90.0, true);
    top->RedrawDirty(false);
    ASSERT_NE(direction.Preview(), nullptr);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(direction.GetNativeHandle(), pixels, width, height));
    // The control spans 10 to 55, which makes 45 pixels.
    EXPECT_EQ(width, 45);
    // The arrow (20 units in a view 125 wide) lies across the checkered background.
    const uint32_t light = pixels[0], dark = pixels[9];
    EXPECT_NE(light, dark);
    EXPECT_GT(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return p != light && p != dark; }), 8);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "direction_control.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(direction.GetNativeHandle(), path));
    std::printf("direction control screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
