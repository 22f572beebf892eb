// Projects (a host's saved sequence data) read through the application's scene manager,
// which also evaluates the scene (flags, tracks, cameras), then written back, in both of
// the product's roads: from host memory into host memory (the effect's sequence data), and
// opened from a file and saved to a file (the Set-Up Window, the command-line renderer).
// In each, what was written is read and written once more and must give the same bytes: a
// project saves the same from its first save on.
//
// Besides libFuzzer's byte edits, the inputs are edited as projects are damaged: member
// blocks moved up or after their users, blocks inside a member moved among their siblings,
// blocks dropped or doubled, end lines dropped, members renamed (like a neighbour too),
// parent lines re-pointed (at the node's own child or a camera too), records and tracks'
// member lists re-pointed, numbers replaced, the text cut short (ProjectMutator.h).

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "FuzzApp.h"
#include "FuzzSupport.h"
#include "ProjectMutator.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

using tolbfuzz::FuzzApp;

// The application is made before the first input, so that what it keeps for the process
// is not taken for a leak of that input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzApp();
    return 0;
}

// Reads the project from memory and writes it back; "" when the read refused it or the
// write failed.
static std::string ReadAndWriteMemory(DravSceneManager& manager, const uint8_t* data, size_t size) {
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

// Opens the project from a file and saves it to another; "" when the open refused it or
// the save failed.
static std::string OpenAndSaveFile(DravSceneManager& manager, const uint8_t* data, size_t size, const char* name) {
    const std::string in = tolbfuzz::WriteScratchFile(name, data, size);
    if (in.empty()) return {};
    const std::string out = in + "-saved.qvp";
    std::string text;
    if (manager.OpenProject(in.c_str(), false, true, false, true, true, false) == 0 &&
        manager.SaveProject(out.c_str(), true) == 0) {
        std::ifstream file(out, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(in.c_str());
    std::remove(out.c_str());
    return text;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TolbraneApp& app = FuzzApp();
    return tolbfuzz::AtCommandBoundary([&] {
        DravSceneManager* manager = app.GetSceneManager();
        if (manager == nullptr) return;
        auto bytesOf = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
        const std::string first = ReadAndWriteMemory(*manager, data, size);
        if (!first.empty())
            tolbfuzz::ExpectSameSave(first, ReadAndWriteMemory(*manager, bytesOf(first), first.size()),
                                     "project (memory)");
        const std::string firstFile = OpenAndSaveFile(*manager, data, size, "project.qvp");
        if (!firstFile.empty())
            tolbfuzz::ExpectSameSave(firstFile,
                                     OpenAndSaveFile(*manager, bytesOf(firstFile), firstFile.size(), "project-2.qvp"),
                                     "project (file)");
    });
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// Two inputs in three get a structural edit, the rest libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    if (seed % 3 == 0) return LLVMFuzzerMutate(data, size, maxSize);
    std::string text(reinterpret_cast<const char*>(data), size);
    tolbfuzz::ProjectMutator mutator(seed);
    if (!mutator.Mutate(text)) return LLVMFuzzerMutate(data, size, maxSize);
    if (text.size() > maxSize) text.resize(maxSize);
    std::memcpy(data, text.data(), text.size());
    return text.size();
}
