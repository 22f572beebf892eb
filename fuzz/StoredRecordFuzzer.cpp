// Records read from the user's files outside the scene: the first byte picks one.
//   0  a layout tree (workspaces, the settings file's and projects' frame layouts), read
//      through the memory stream and written back
//   1  the lines of a text-variable file, split into fields

#include "app/TextVariables.h"
#include "toolkit/qvFrameTree.h"

#include "FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t pick = data[0] % 2;
    ++data;
    --size;
    return tolbfuzz::AtCommandBoundary([&] {
        if (pick == 0) {
            qvFrameTree tree;
            tolbfuzz::ReadBlockFromMemory(data, size, tree);
            tolbfuzz::WriteToMemory(tree);
            return;
        }
        const auto* text = reinterpret_cast<const char*>(data);
        size_t start = 0;
        std::vector<std::string> row;
        for (size_t i = 0; i <= size; ++i) {
            if (i < size && text[i] != '\n') continue;
            row.clear();
            (void)ParseTextVariableLine(text + start, i - start, row);
            start = i + 1;
        }
    });
}
