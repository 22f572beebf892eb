// Scene text (projects, sequence data, objects files) read through the memory stream into
// a new scene, then written back. What was written is read into another new scene and
// written once more, and must give the same bytes: a scene saves the same from its first
// save on.

#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "foundation/MemCmdIO.h"

#include "FuzzSupport.h"

#include <memory>
#include <string>

// Reads the text into a new scene and writes the scene back; "" when the read gave no scene
// or the write failed.
static std::string ReadAndWrite(const uint8_t* data, size_t size) {
    tolbfuzz::BytesHandle bytes(data, size);
    MemCmdIO reader(nullptr);
    if (reader.AttachForReading(bytes.Get(), 0) != 0) return {};
    std::unique_ptr<SceneX> scene(LoadScene(reader, nullptr, "fuzz.scene"));
    return scene != nullptr ? tolbfuzz::WriteToMemory(*scene) : std::string();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        const std::string first = ReadAndWrite(data, size);
        if (first.empty()) return;
        const std::string second = ReadAndWrite(reinterpret_cast<const uint8_t*>(first.data()), first.size());
        tolbfuzz::ExpectSameSave(first, second, "scene");
    });
}
