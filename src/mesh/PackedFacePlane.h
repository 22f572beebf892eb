#pragma once

#include "geometry2d/GeometryHelpers.h"

#include <cstdint>

struct PackedVertex;

/// The plane of a packed-mesh face by Newell's method over the positions its index list
/// names; the zero plane for fewer than three indices, an index outside the vertices or a
/// zero normal.
PlaneEquation PlaneFromPackedFace(const PackedVertex* vertices, int32_t vertexCount, const int32_t* indices,
                                  int32_t indexCount);
