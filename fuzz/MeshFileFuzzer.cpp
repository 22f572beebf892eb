// The mesh readers (OBJ, 3DS, LWO, DXF, C4D, FACT) and the mesh text behind "infileObj":
// the first byte chooses the reader, the rest is the file.

#include "io/C4dFile.h"
#include "io/DxfFile.h"
#include "io/FactFile.h"
#include "io/LwoFile.h"
#include "io/MeshText.h"
#include "io/ObjFile.h"
#include "io/ThreeDsFile.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "mesh/ObjDB.h"
#include "foundation/GrowArray.h"

#include "FuzzSupport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without this check data[0] would be read past the end and size - 1 would wrap to a huge
    // length.
    if (size == 0) return 0;
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        // A first byte of 13 gives 6, the mesh text reader, which fills a bare ObjDB and returns
        // before a scene is made.
        const int reader = data[0] % 7;
        const std::string path = tolbfuzz::WriteScratchFile("mesh", data + 1, size - 1);
        if (path.empty()) return;
        if (reader == 6) {
            ObjDB mesh;
            (void)ReadMeshText(mesh, path.c_str());
            return;
        }
        SceneX scene;
        // Declared after the scene, so the list is destroyed before it.
        PointerArray created;
        SceneMember& parent = *scene.GetRoot();
        switch (reader) {
            case 0: (void)read_obj(path.c_str(), parent, created); break;
            case 1: (void)read_3ds(path.c_str(), parent, created, nullptr); break;
            case 2: (void)read_lwo(path.c_str(), parent, created, nullptr); break;
            case 3: (void)read_dxf(path.c_str(), parent, created); break;
            case 4: (void)read_c4d(path.c_str(), parent, created); break;
            // Only 5 arrives here, since the remainder is below 7 and 6 has already returned.
            default: (void)read_fact(path.c_str(), parent, created); break;
        }
    });
}
