#pragma once

// The application the harnesses that read through the managers share: one for the whole
// run, over a settings folder of this process.

#include "app/TolbraneApp.h"

#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace tolbfuzz {

/// A folder of this process for the application's settings, libraries and scratch files.
inline std::string AppHome() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/tolb-fuzz-home-" + std::to_string(getpid());
}

/// Made on the first call (call it from LLVMFuzzerInitialize, so that what the application
/// keeps for the process is not taken for a leak of the first input). The application works
/// in a home of this process: its data, settings and documents folders (where it makes its
/// support folder and libraries) are never the user's, nor another harness's running beside
/// it. The folder goes when the run ends.
inline TolbraneApp& FuzzApp() {
    static TolbraneApp* app = [] {
        const std::string home = AppHome();
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"})
            setenv(variable, home.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(AppHome(), ignored);
        });
        InstallHost();
        auto* made = new TolbraneApp();  // lives for the process
        made->Initialise(false);
        return made;
    }();
    return *app;
}

}  // namespace tolbfuzz
