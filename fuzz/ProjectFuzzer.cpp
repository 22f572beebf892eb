// Projects (a host's saved sequence data) read from memory through the application's scene
// manager, which also evaluates the scene (flags, tracks, cameras), then written back. What
// was written is read and written once more and must give the same bytes: a project saves
// the same from its first save on.

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "FuzzApp.h"
#include "FuzzSupport.h"

#include <string>

using tolbfuzz::FuzzApp;

// The application is made before the first input, so that what it keeps for the process
// is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApp();
    return 0;
}

// Reads the project and writes it back; "" when the read refused it or the write failed.
static std::string ReadAndWrite(DravSceneManager& manager, const uint8_t* data, size_t size) {
    tolbfuzz::BytesHandle bytes(data, size);
    if (manager.ReadProjectFromMemory(bytes.Get(), false, 0, false, nullptr, true) != 0) return {};
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    HostHandle out = utils->newHandle(4096);
    if (out == nullptr) return {};
    int64_t written = 0;
    std::string text;
    if (manager.WriteToMemory(out, 0, &written, false, true, false) == 0) text = tolbfuzz::TextOfHandle(out);
    utils->disposeHandle(out);
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TolbraneApp& app = FuzzApp();
    return tolbfuzz::AtCommandBoundary([&] {
        DravSceneManager* manager = app.GetSceneManager();
        if (manager == nullptr) return;
        const std::string first = ReadAndWrite(*manager, data, size);
        if (first.empty()) return;
        const std::string second =
            ReadAndWrite(*manager, reinterpret_cast<const uint8_t*>(first.data()), first.size());
        tolbfuzz::ExpectSameSave(first, second, "project");
    });
}
