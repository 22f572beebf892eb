#pragma once

#include <cstdint>

class GeometryInterface;

/// Copies the source's vertices, texture coordinates and normals to target unchanged and
/// splits every face into a fan around its first corner of pieces of at most `sides`
/// corners (extra -1). Reports "quadrangulating to %d sides.\n" as a diagnostic. The
/// target is not cleared. Returns 0.
int Quadrangulate(const GeometryInterface& source, GeometryInterface& target, int32_t sides);

/// Copies the faces of one part (as part 0, with their extra values) and only the
/// vertices, texture coordinates and normals they use, in order of first use. Faces with
/// indices outside the source's lists are skipped. The target is not cleared. Returns 0.
int ExtractMeshPart(const GeometryInterface& source, GeometryInterface& target, int32_t part);
