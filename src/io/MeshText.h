#pragma once

class GeometryInterface;

/// Reads OBJ-style mesh text ("v", "vt", "vn", "f", "l", "p"; every other line ignored)
/// into the mesh. Numbers in element lines count from 1 over this file's own items; a
/// corner that names no item read so far is left out of its element (an element left with
/// no corner is not added). All elements get part -1. Returns 0 when the file was read to
/// its end, -1 when it cannot be opened (the mesh is then unchanged).
[[nodiscard]] int ReadMeshText(GeometryInterface& mesh, const char* path);
