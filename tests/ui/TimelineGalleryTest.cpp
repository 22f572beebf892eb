// The timeline as a person sees it: three tracks of poses and transitions (an object track
// with a selected run, a second object track and a warp track with its marker) under the time
// ruler, and a camera track that the composition's camera took over, written as a screenshot.

#include "TimelineWorld.h"

#include "toolkit/WindowTestSupport.h"

#include "effects/WarpInstance.h"

#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tolbtest {
namespace {

using TimelineGallery = WindowTest;

TEST_F(TimelineGallery, ThreeTracksWithPosesAndTransitions) {
    TimelineWorld world({"P0-44 T45-89 P90-149 T150-209 P210-299", "P0-59 T60-119 P120-179 T180-239 P240-299",
                         "P0-99 T100-159 P160-299", "P0-299"},
                        false, qvRect(0, 0, 900, 140));
    DravTrackManager& tracks = world.tracks;
    tracks.SetFrameStart(0);
    tracks.SetFrameEnd(300);
    tracks.SetVisibleFrameStart(0);
    tracks.SetVisibleFrameEnd(300);
    tracks.SetCurrentFrame(120);
    const char* names[3][5] = {{"Letters up", "Fly in", "Hold", "Turn", "Rest"},
                               {"Start", "Drift", "Spin", "Settle", "End"},
                               {"Flat", "Bend", "Bent"}};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < world.Row(r).GetSegmentCount(); ++i) world.Segment(r, i).SetDescription(names[r][i]);
    AnimTrack& warpTrack = world.Track(2);
    warpTrack.SetTrackType(DravTrackManager::kWarpTrack);
    auto warp = std::make_unique<WarpInstance>();
    warp->warpTargetFrame = 200;
    warpTrack.SetWarpInstance(std::move(warp));
    // A camera track taken over by the composition's camera shows the notice instead.
    world.Track(3).SetTrackType(DravTrackManager::kCameraTrack);
    world.Track(3).SetLockState(2);
    tracks.SetHostCameraActive(true);
    tracks.SelectSegmentControl(&world.Segment(0, 1), true, false, true);
    tracks.SelectSegmentControl(&world.Segment(0, 2), true, true, true);
    world.timeline->LayOut(false);
    world.timeline->UpdateScrollRanges();
    PumpAll();

    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(world.window->GetNativeHandle(), pixels, width, height));
    ASSERT_EQ(width, 900);
    // The pose and transition fills of object and warp tracks are all there.
    for (uint32_t fill : {0x607191u, 0x9FA9C2u, 0x785884u, 0xA991B1u}) {
        SCOPED_TRACE(fill);
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), fill), 100);
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "timeline_gallery.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(world.window->GetNativeHandle(), path));
    std::printf("timeline screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
