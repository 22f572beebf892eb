// Outline text and custom-geometry text. The first byte picks the reader: an outline set
// (then edited and written back) or a custom mesh block into a packed mesh. What was
// written is read (and edited) once more and must write the same bytes.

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

static std::string OutlineRoundTrip(const uint8_t* data, size_t size) {
    InputProfile2 outlines;
    tolbfuzz::ReadBlockFromMemory(data, size, outlines);
    outlines.NormalizeDirection();
    outlines.MakeRunUpward();
    return tolbfuzz::WriteToMemory(outlines);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size == 0) return;
        const bool mesh = (data[0] & 1) != 0;
        ++data;
        --size;
        auto roundTrip = mesh ? &MeshRoundTrip : &OutlineRoundTrip;
        const std::string first = roundTrip(data, size);
        const std::string second = roundTrip(reinterpret_cast<const uint8_t*>(first.data()), first.size());
        tolbfuzz::ExpectSameSave(first, second, mesh ? "custom mesh" : "outline set");
    });
}
