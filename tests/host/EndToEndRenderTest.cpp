// 3D text rendered through the effect module's entry as a host drives it: the render job
// makes the scene, the stand-in host sets the effect up from it and renders two frames of
// a camera move; the letters cover the picture's middle and move between the frames.
#include "EffectModuleFixture.h"

#include "RenderJob.h"

#include <FreeImage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Coverage {
    double total = 0;     // sum of alpha
    double centreX = 0;   // alpha-weighted centre
    double centreY = 0;
    int32_t covered = 0;  // pixels with alpha above one half
};

Coverage Measure(const StandInHost& host) {
    Coverage c;
    const HostWorld& world = host.Output();
    for (int32_t y = 0; y < world.height; ++y)
        for (int32_t x = 0; x < world.width; ++x) {
            const float a = host.OutputPixel(x, y).alpha;
            c.total += a;
            c.centreX += a * x;
            c.centreY += a * y;
            if (a > 0.5f) ++c.covered;
        }
    if (c.total > 0) {
        c.centreX /= c.total;
        c.centreY /= c.total;
    }
    return c;
}

TEST(EndToEndRender, AnimatedTextThroughTheEffectEntry) {
    auto host = LoadEffectHost();
    RenderJob job;
    job.text = "Tolbrane";
    job.fontName = "DejaVu Sans";
    job.firstFrame = 0;
    job.lastFrame = 15;
    job.width = 320;
    job.height = 180;
    job.orbitDegrees = 60;
    job.outputFolder = EffectUserFolder().File("frames");

    job.frameStep = 15;  // frames 0 and 15; the host's camera keys span the range

    std::vector<Coverage> frames;
    std::string error;
    bool ok = RunRenderJobOnHost(
        *host, job, false,
        [&](int32_t frame, int32_t, int32_t, double) {
            frames.push_back(Measure(*host));
            std::string pngError;
            EXPECT_TRUE(WriteOutputPng(*host, EffectUserFolder().File("end-to-end-" + std::to_string(frame) + ".png"),
                                       pngError))
                << pngError;
        },
        error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(frames.size(), 2u);
    for (const Coverage& c : frames) {
        // The letters cover a good part of the frame, around its middle.
        EXPECT_GT(c.covered, 320 * 180 / 50);
        EXPECT_LT(c.covered, 320 * 180 / 2);
        EXPECT_NEAR(c.centreX, 160, 80);
        EXPECT_NEAR(c.centreY, 90, 60);
    }
    // The camera turned: the letters moved.
    const double moved = std::abs(frames[0].centreX - frames[1].centreX) + std::abs(frames[0].centreY - frames[1].centreY);
    EXPECT_GT(moved, 3.0);
}

}  // namespace
