// Scene text (projects, sequence data, objects files) read through the memory stream into
// a new scene, then written back.

#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "foundation/MemCmdIO.h"

#include "FuzzSupport.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        tolbfuzz::BytesHandle bytes(data, size);
        MemCmdIO reader(nullptr);
        if (reader.AttachForReading(bytes.Get(), 0) != 0) return;
        std::unique_ptr<SceneX> scene(LoadScene(reader, nullptr, "fuzz.scene"));
        if (scene != nullptr) tolbfuzz::WriteToMemory(*scene);
    });
}
