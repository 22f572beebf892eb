#pragma once

// The application the harnesses that read through the managers share: one for the whole
// run, over a settings folder of this process.

#include "app/TolbraneApp.h"

#include "FuzzSupport.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tolbfuzz {

/// A folder of this process for the application's settings and scratch files.
inline std::string AppHome() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/tolb-fuzz-home-" + std::to_string(getpid());
}

/// Made on the first call (call it from LLVMFuzzerInitialize, so that what the application
/// keeps for the process is not taken for a leak of the first input).
inline TolbraneApp& FuzzApp() {
    static TolbraneApp* app = [] {
        const std::string home = AppHome();
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        InstallHost();
        auto* made = new TolbraneApp();  // lives for the process
        made->Initialise(false);
        return made;
    }();
    return *app;
}

}  // namespace tolbfuzz
