#pragma once

// The project as OK writes it for the host, and the part of it that is the person's work:
// what Edit > Undo and Redo give back.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "platform/HostInData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace savedwork {

/// The project as OK writes it for the host.
inline std::string SavedText() {
    DravSceneManager& manager = *GetApp()->GetSceneManager();
    const HostInData* in = CurrentHostInData();
    const HostUtilityCallbacks* utils = in != nullptr && in->utils != nullptr ? in->utils : HeapHostMemory::Callbacks();
    HostHandle handle = utils->newHandle(50000);
    int64_t size = 0;
    EXPECT_EQ(manager.WriteToMemory(handle, 0, &size, false, true, false), 0);
    auto* bytes = static_cast<const char*>(utils->lockHandle(handle));
    std::string text(bytes, strnlen(bytes, utils->getHandleSize(handle)));
    utils->unlockHandle(handle);
    utils->disposeHandle(handle);
    return text;
}

/// What a view shows and where the window and its dialogs stand is not the person's work:
/// OK keeps it, but Undo leaves it be. The rest of the saved text: the window's layout and
/// panel records, the views' and editors' cameras (the Object List's preview camera frames
/// whatever it shows, by design, and the drawing window makes and frames its canvas camera as
/// it opens), the shape of every camera (a view showing a camera gives it the view's aspect
/// while the window is open, and the window puts the camera's own back as it closes), the
/// frame the timeline shows, the viewer's settings, and what is selected and which rows are opened (a click selects and a
/// twirl opens without an undo step of their own) are left out, and so are how the views
/// draw the motion paths (an editing aid only the views show) and whether the timeline
/// shows its advanced layout.
inline std::string WorkText(const std::string& text) {
    static const std::set<std::string> kViewKeys = {"ViewerMode", "ViewerTool", "ObjectAxisMode", "GLRenderMode",
                                                    "TextDialogPos", "TextDialogSize", "TextDialogLastFontUsed",
                                                    "GradientEditorPos", "currFrame", "visibleFrameStart",
                                                    "visibleFrameEnd", "selected", "open_hierarchy",
                                                    "DisplayPathType", "AnimationWindowIsAdvanced"};
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::string out;
    std::string skipUntil;  // the end line of a block left out
    bool inCamera = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t first = line.find_first_not_of(' ');
        const std::string trimmed = first == std::string::npos ? "" : line.substr(first);
        if (!skipUntil.empty()) {
            if (line == skipUntil) skipUntil.clear();
            continue;
        }
        if (trimmed == "begin DravFrameManager" || trimmed == "begin DravCameraView") {
            skipUntil = line.substr(0, first) + "end " + trimmed.substr(6);
            continue;
        }
        if (trimmed == "begin CameraX" && i + 1 < lines.size()) {
            const std::string& name = lines[i + 1];
            if (name.find("\"|") != std::string::npos || name.find("\"profile_cam\"") != std::string::npos ||
                name.find("\"lighting_cam\"") != std::string::npos) {
                skipUntil = line.substr(0, first) + "end CameraX";
                continue;
            }
        }
        if (trimmed == "begin CameraX") inCamera = true;
        if (trimmed == "end CameraX") inCamera = false;
        if (kViewKeys.count(trimmed.substr(0, trimmed.find(' '))) != 0) continue;
        if (inCamera && trimmed.compare(0, 7, "aspect ") == 0) continue;
        out += line;
        out += '\n';
    }
    return out;
}

/// Equal texts, or the first line where they part.
inline ::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, la)), moreB = static_cast<bool>(std::getline(b, lb));
        if (!moreA && !moreB) return ::testing::AssertionSuccess();
        if (moreA != moreB || la != lb)
            return ::testing::AssertionFailure() << "line " << line << ": \"" << (moreA ? la : "(end)") << "\" became \""
                                                 << (moreB ? lb : "(end)") << "\"";
    }
}

}  // namespace savedwork
