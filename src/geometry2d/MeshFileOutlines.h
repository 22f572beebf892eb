#pragma once

#include "foundation/Point2.h"

#include <vector>

// The outline text's "infileObj" key takes its outlines from a mesh text file. Mesh files
// are read above the outline kernel: this header declares the reader, and the mesh text
// reader (io/MeshText.cpp) defines it, so the kernel includes no mesh or file-format code.

namespace geometry2d {

/// Reads the mesh text file at `path` as plain polygons: one point list per element, the
/// x and y of its positions in order. -1 when the file cannot be read, else 0.
int ReadMeshFilePolygons(const char* path, std::vector<std::vector<Point2>>& out);

}  // namespace geometry2d
