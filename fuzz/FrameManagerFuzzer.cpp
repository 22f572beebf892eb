// The Set-Up Window's stored records, read through the frame manager of one application
// whose panels' saved-state records are those of the Set-Up Window; the first byte picks:
//   0      the frame manager's block (window location, panel locations, the current layout
//          tree, every panel's saved state, the object list's view sets), written back and
//          its window place fitted to a screen, then what was written read and written
//          again, which must give the same bytes
//   1 .. 3 a workspace file (system, user, buttons), loaded, its first layout applied and
//          the file saved, then loaded, applied and saved again with the same bytes

#include "managers/DravFrameManager.h"
#include "ui/SetupWindowHooksImpl.h"
#include "app/TolbraneApp.h"
#include "toolkit/qvFrameTree.h"

#include "platform/UIServices.h"

#include "FuzzApp.h"
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using tolbfuzz::FuzzApp;

// The records of the panels are registered before the application makes its frame manager
// (and before each input makes its own); the application is made before the first input, so
// that what it keeps for the process is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto hooks = std::make_unique<SetupWindowHooksImpl>();
    FuzzApp().SetSetupWindowHooks(std::move(hooks));
    return 0;
}

// Reads the block into the frame manager as the settings file does, from a clean slate
// (no workspaces, no current layout), and writes it back.
static std::string ReadAndWriteFrameBlock(DravFrameManager& frames, const uint8_t* data, size_t size) {
    frames.ClearWorkspaces();
    frames.SetCurrentLayout(nullptr);
    tolbfuzz::ReadBlockFromMemory(data, size, frames);
    return tolbfuzz::WriteToMemory(frames);
}

static void ReadFrameBlock(DravFrameManager& frames, const uint8_t* data, size_t size) {
    const std::string first = ReadAndWriteFrameBlock(frames, data, size);
    int32_t left = 0, top = 0, width = 0, height = 0;
    frames.GetWindowLocation(left, top, width, height);
    // Any stored screen size: the read size stands for one.
    const qvRect place = DravFrameManager::FramePlaceOnScreen(left, top, width, height, width, height, 1920, 1080);
    if (place.GetWidth() > 1920 || place.GetHeight() > 1080) std::abort();
    // The layout read becomes the current one through a copy, as applying a workspace does.
    if (qvFrameTree* layout = frames.CurrentLayout(); layout != nullptr) {
        qvFrameTree copy(*layout, 1.5, 0.5, layout->root != nullptr ? layout->root->frameRect : qvRect());
        (void)tolbfuzz::WriteToMemory(copy);
    }
    // The settings file saved at the end of a session is read at the start of the next.
    const std::string second =
        ReadAndWriteFrameBlock(frames, reinterpret_cast<const uint8_t*>(first.data()), first.size());
    tolbfuzz::ExpectSameSave(first, second, "frame manager block");
}

static std::string FileText(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Loads the folder's file, applies the first workspaces and saves the folder; the text saved.
static std::string LoadApplyAndSave(DravFrameManager& frames, int32_t folder, const std::string& path) {
    (void)frames.LoadWorkspaceFolder(folder);
    frames.ApplySystemWorkspace(0);
    frames.ApplyUserWorkspace(0);
    if (frames.SaveWorkspaceFolder(folder) != 0) return {};
    return FileText(path);
}

static void ReadWorkspaceFile(DravFrameManager& frames, int32_t folder, const uint8_t* data, size_t size) {
    std::string path;
    DravFrameManager::WorkspaceFilePath(folder, path);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    const std::string first = LoadApplyAndSave(frames, folder, path);
    const std::string second = LoadApplyAndSave(frames, folder, path);
    tolbfuzz::ExpectSameSave(first, second, "workspace file");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t pick = 0;
    if (!tolbfuzz::TakePick(data, size, 4, pick)) return 0;
    (void)FuzzApp();
    // Every input starts as the application's first start does: a frame manager of its own
    // (window and panel places, panel states and workspaces as made) and no workspace file
    // left by an earlier input, so that a case found reproduces on its own.
    for (int32_t folder = 0; folder < 3; ++folder) {
        std::string path;
        DravFrameManager::WorkspaceFilePath(folder, path);
        if (!path.empty()) std::remove(path.c_str());
    }
    DravFrameManager frames;
    tolbfuzz::AtCommandBoundary([&] {
        // The warnings of damaged files are recorded by the services: one input's only.
        DefaultHeadlessUIServices().Reset();
        if (pick == 0)
            ReadFrameBlock(frames, data, size);
        else
            ReadWorkspaceFile(frames, pick - 1, data, size);
    });
    return 0;
}
