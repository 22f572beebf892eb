// Outline text and custom-geometry text. The first byte picks the reader: an outline set
// (then edited and written back) or a custom mesh block into a packed mesh. What was
// written is read once more and must write the same bytes.

#include "objects/GeometryCmd.h"
#include "mesh/PackedObjDB.h"
#include "geometry2d/InputProfile2.h"

#include "FuzzSupport.h"

#include <string>

static std::string MeshRoundTrip(const uint8_t* data, size_t size) {
    PackedObjDB db;
    GeometryCmd cmd(&db);
    tolbfuzz::ReadBlockFromMemory(data, size, cmd);
    return tolbfuzz::WriteToMemory(cmd);
}

static std::string OutlineRoundTrip(const uint8_t* data, size_t size, bool edit) {
    InputProfile2 outlines;
    tolbfuzz::ReadBlockFromMemory(data, size, outlines);
    if (edit) {
        outlines.NormalizeDirection();
        outlines.MakeRunUpward();
    }
    return tolbfuzz::WriteToMemory(outlines);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size == 0) return;
        const bool mesh = (data[0] & 1) != 0;
        ++data;
        --size;
        // The second read is not edited: what was written, edits and all, must read back
        // as it was written.
        const auto written = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
        const std::string first = mesh ? MeshRoundTrip(data, size) : OutlineRoundTrip(data, size, true);
        const std::string second = mesh ? MeshRoundTrip(written(first), first.size())
                                        : OutlineRoundTrip(written(first), first.size(), false);
        tolbfuzz::ExpectSameSave(first, second, mesh ? "custom mesh" : "outline set");
    });
}
