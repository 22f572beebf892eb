// Projects (a host's saved sequence data) read from memory through the application's scene
// manager, which also evaluates the scene (flags, tracks, cameras), then written back.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "FuzzApp.h"
#include "FuzzSupport.h"

using tolbfuzz::FuzzApp;

// The application is made before the first input, so that what it keeps for the process
// is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TolbraneApp& app = FuzzApp();
    return tolbfuzz::AtCommandBoundary([&] {
        DravSceneManager* manager = app.GetSceneManager();
        if (manager == nullptr) return;
        tolbfuzz::BytesHandle bytes(data, size);
        if (manager->ReadProjectFromMemory(bytes.Get(), false, 0, false, nullptr, true) != 0) return;
        const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
        HostHandle out = utils->newHandle(4096);
        if (out == nullptr) return;
        int64_t written = 0;
        (void)manager->WriteToMemory(out, 0, &written, false, true, false);
        utils->disposeHandle(out);
    });
}
