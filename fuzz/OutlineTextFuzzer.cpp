// Outline text and custom-geometry text. The first byte picks the reader: an outline set
// (then edited and written back) or a custom mesh block into a packed mesh.

#include "objects/GeometryCmd.h"
#include "mesh/PackedObjDB.h"
#include "geometry2d/InputProfile2.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tolbfuzz::AtCommandBoundary([&] {
        if (size == 0) return;
        const bool mesh = (data[0] & 1) != 0;
        ++data;
        --size;
        if (mesh) {
            PackedObjDB db;
            GeometryCmd cmd(&db);
            tolbfuzz::ReadBlockFromMemory(data, size, cmd);
            tolbfuzz::WriteToMemory(cmd);
            return;
        }
        InputProfile2 outlines;
        tolbfuzz::ReadBlockFromMemory(data, size, outlines);
        outlines.NormalizeDirection();
        outlines.MakeRunUpward();
        tolbfuzz::WriteToMemory(outlines);
    });
}
