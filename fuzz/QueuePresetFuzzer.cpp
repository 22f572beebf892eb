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
    uint8_t pick = 0;
    if (!tolbfuzz::TakePick(data, size, 2, pick)) return 0;
    return tolbfuzz::AtCommandBoundary([&] {
        if (pick == 0) {
            RenderItemUnit item;
            tolbfuzz::ReadAndWriteBack(data, size, item);
        } else {
            DravPresetStyle preset("Preset", std::make_unique<Gradient>());
            tolbfuzz::ReadAndWriteBack(data, size, preset);
        }
    });
}
