#include "toolkit/controls/ControlTestSupport.h"
#include "toolkit/controls/ControlGallery.h"

#include "platform/win/WindowPresentation.h"

#include <cstdint>
#include <filesystem>
#include <algorithm>

namespace tolbtest {
namespace {

using Gallery = ControlsTest;

// One of every control in its usual states, drawn headless and written as a screenshot.
TEST_F(Gallery, EveryControlDrawsIntoOneCoherentWindow) {
    NotifyRecorder window(qvRect(0, 0, 960, 600), nullptr, "Gallery", true, true);
    window.Create();
    ControlGallery gallery(&window);
    PumpAll();
    // Input gives the states: focus in a field and the pointer over a picture button.
    SetKeyboardFocusTo(gallery.focusedField);
    MoveTo(*gallery.hoveredButton, 10, 10);
    EXPECT_TRUE(gallery.hoveredButton->IsHighlighted());
    EXPECT_TRUE(gallery.pressedButton->IsPressed());
    EXPECT_TRUE(gallery.focusedField->HasFocus());
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(CaptureWindowPixels(window.GetNativeHandle(), pixels, width, height));
    ASSERT_EQ(width, 960);
    // The controls put many colours on the panel grey, not one flat fill.
    std::vector<uint32_t> colours(pixels.begin(), pixels.end());
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 20);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "controls_gallery.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(window.GetNativeHandle(), path));
    std::printf("gallery screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
