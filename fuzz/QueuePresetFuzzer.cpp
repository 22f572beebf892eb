// Records the user keeps in files of their own, read through the memory stream and written
// back; the first byte picks one:
//   0  an item of the batch render queue ("RenderItemUnit")
//   1  a gradient preset ("DravPresetStyle" holding a gradient, its thumbnail included)

#include "app/RenderItemUnit.h"
#include "managers/swatches/DravPresetStyle.h"
#include "materials/Gradient.h"

#include "FuzzSupport.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0] % 2;
    ++data;
    --size;
    return tolbfuzz::AtCommandBoundary([&] {
        if (pick == 0) {
            RenderItemUnit item;
            tolbfuzz::ReadBlockFromMemory(data, size, item);
            tolbfuzz::WriteToMemory(item);
            return;
        }
        DravPresetStyle preset("Preset", std::make_unique<Gradient>());
        tolbfuzz::ReadBlockFromMemory(data, size, preset);
        tolbfuzz::WriteToMemory(preset);
    });
}
