#include "toolkit/controls/ControlTestSupport.h"
#include "toolkit/controls/ControlGallery.h"

#include "platform/win/WindowPresentation.h"

#include <cstdint>
#include <filesystem>
#include <set>

namespace tolbtest {
namespace {

using Gallery = ControlsTest;

// One of every control in its usual states, drawn headless and written as a screenshot.
TEST_F(Gallery, EveryControlDrawsIntoOneCoherentWindow) {
    ControlGallery gallery(top.get());
    PumpAll();
    top->RedrawDirty(true);
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CaptureWindowPixels(top->GetNativeHandle(), pixels, width, height));
    ASSERT_EQ(width, 640);
    // The controls put many colours on the panel grey, not one flat fill.
    std::set<uint32_t> colours(pixels.begin(), pixels.end());
    EXPECT_GT(colours.size(), 20u);
    const std::string path = (std::filesystem::current_path() / "controls_gallery.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(top->GetNativeHandle(), path));
    std::printf("gallery screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
