// The Set-Up Window opened through the host's dialog command from instance data with
// damaged or dangling stored records: the frame fits the screen whatever the stored size
// and screen size say, and what the window keeps of its panels comes back as it was read.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameWindow.h"

#include "platform/StandInHost.h"
#include "platform/Win32Screen.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The project text with the frame manager's two place lines replaced.
std::string WithPlaceLines(std::string text, const std::string& lines) {
    const size_t begin = text.find("OrigScreenSize");
    const size_t locationLine = text.find("WindowLocation", begin);
    if (begin == std::string::npos || locationLine == std::string::npos) return {};
    const size_t end = text.find('\n', locationLine);
    return text.replace(begin, end - begin, lines);
}

}  // namespace

TEST_F(SetupWindowSession, DamagedStoredPlacesOpenAFrameThatFitsTheScreen) {
    const std::vector<uint8_t> flat = FlattenAndReload();
    ASSERT_GT(flat.size(), 8u);
    const std::string project(flat.begin() + 8, flat.end());
    ASSERT_NE(project.find("WindowLocation"), std::string::npos) << "the instance keeps the window's place";
    const int32_t screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int32_t screenHeight = GetSystemMetrics(SM_CYSCREEN);

    struct Case {
        const char* name;
        const char* lines;
        const char* picture;  // written for a look, or null
    };
    const Case cases[] = {
        {"a one-pixel stored screen", "OrigScreenSize 1 1\n  WindowLocation 25 25 825 625", "stored-place-1x1.png"},
        {"10000 x 10000", "OrigScreenSize 1920 1080\n  WindowLocation 0 0 10000 10000", nullptr},
        {"100000 x 100000", "OrigScreenSize 1920 1080\n  WindowLocation 0 0 100000 100000", nullptr},
        {"2e9 x 2e9", "OrigScreenSize 1920 1080\n  WindowLocation 0 0 2000000000 2000000000",
         "stored-place-2e9.png"},
        {"edges two billion either side", "OrigScreenSize 1920 1080\n  WindowLocation -2000000000 0 2000000000 1",
         nullptr},
    };
    const std::filesystem::path pictures = std::filesystem::temp_directory_path() / "tolbrane-view-tests";
    std::filesystem::create_directories(pictures);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = WithPlaceLines(project, c.lines);
        ASSERT_FALSE(damaged.empty());
        // The instance gives up its scene to the host before the host hands it other data.
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(FlatRecordOfProject(damaged));
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        int32_t left = 0, top = 0, width = 0, height = 0;
        bool ran = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            ran = true;
            frame.GetScreenPosition(left, top);
            frame.GetScreenSize(width, height);
            if (c.picture != nullptr)
                EXPECT_TRUE(SaveWindowScreenshot(frame.GetNativeHandle(), (pictures / c.picture).string()));
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ClearSetupWindowScripts();
        ASSERT_TRUE(ran) << "the window opened";
        EXPECT_GT(width, 100);
        EXPECT_GT(height, 100);
        EXPECT_LE(width, screenWidth);
        EXPECT_LE(height, screenHeight);
        EXPECT_GE(left, 0);
        EXPECT_GE(top, 0);
        EXPECT_LE(left + width, screenWidth);
        EXPECT_LE(top + height, screenHeight);
    }
}

// A view set of the object list naming an object the scene does not have (deleted in
// another program, or renamed by hand) keeps the name through a session, so that the
// instance data saved after OK holds what it held before.
TEST_F(SetupWindowSession, AViewSetEntryOfAMissingObjectKeepsItsName) {
    const std::vector<uint8_t> flat = FlattenAndReload();
    ASSERT_GT(flat.size(), 8u);
    std::string project(flat.begin() + 8, flat.end());
    const size_t end = project.find("end DravObjectListPanelUIState");
    ASSERT_NE(end, std::string::npos) << "the instance keeps the object list's record";
    const size_t lineStart = project.rfind('\n', end) + 1;
    project.insert(lineStart,
                   "  ViewSet 0\n  begin DravViewSetFlat\n   Name \"Front\"\n   SetItem \"Gone Object\" 16\n"
                   "  end DravViewSetFlat\n");
    ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
    host.SetSequenceBytes(FlatRecordOfProject(project));
    ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });  // OK
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ClearSetupWindowScripts();
    const std::vector<uint8_t> after = FlattenAndReload();
    const std::string saved(after.begin() + 8, after.end());
    EXPECT_NE(saved.find("SetItem \"Gone Object\" 16"), std::string::npos);
    // Saved again after another session, the record is the same.
    QueueSetupWindowScript([](DravFrameWindow& frame) { frame.PostNotify(0, 0, qvEvent::kOther); });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ClearSetupWindowScripts();
    const std::vector<uint8_t> again = FlattenAndReload();
    const std::string savedAgain(again.begin() + 8, again.end());
    const auto record = [](const std::string& text) {
        const size_t from = text.find("begin DravObjectListPanelUIState");
        return from == std::string::npos ? std::string() : text.substr(from, text.find("end DravObjectListPanelUIState", from) - from);
    };
    EXPECT_EQ(record(savedAgain), record(saved));
}
