#pragma once

class PackedObjDB;

namespace extrude::detail {

/// Gives the lists of a port's finished mesh storage of their exact size and frees its
/// write side, which nothing reads once the mesh is built. A text keeps one such mesh per
/// letter and level, so the building's headroom would stay with every one of them.
void TrimBuiltMesh(PackedObjDB& mesh);

}  // namespace extrude::detail
