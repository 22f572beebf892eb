#include "extrude/internal/MeshStorage.h"

#include "mesh/PackedObjDB.h"
#include "foundation/GrowArray.h"

namespace extrude::detail {

// A reserve of exactly the count gives the list that capacity (the heap shrinks the block
// in place); an empty list gives up its block.
template <typename T>
static void Trim(GrowArray<T>& list) {
    list.Reserve(list.Count());
}

void TrimBuiltMesh(PackedObjDB& mesh) {
    mesh.ClearSources();
    Trim(mesh.sourcePositions);
    Trim(mesh.sourceNormals);
    Trim(mesh.sourceTexCoords);
    Trim(mesh.weldHeads);
    Trim(mesh.weldLinks);
    Trim(mesh.vertices);
    Trim(mesh.indices);
    Trim(mesh.faces);
    for (Float3Array& list : mesh.partTexCoords) Trim(list);
}

}  // namespace extrude::detail
