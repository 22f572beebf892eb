#pragma once

class PackedObjDB;

/// Copies source into target with every polygon that is not strictly convex, and with
/// handleCutFaces every cut face of several loops (`sliceFlag` and `sliceFlag2` set), cut
/// into convex pieces by the polygon kernel; other polygons are copied index for index.
/// Returns false, leaving target untouched, when no element needs that (no non-convex
/// polygon, and no cut face when handleCutFaces is set). Otherwise target receives a copy
/// of the packed vertices (after any it already holds) and the rebuilt polygons, all of
/// kind 0 with their part and extra, and the result is true. Lines, points, polygons of
/// fewer than three or more than `kMaxFaceCorners` corners, polygons without a plane (zero
/// normal, coordinates that are not finite) and elements whose corners name no vertex
/// are left out. Target's bounds, flags and caches are not touched.
/// Source and target must be different meshes (false otherwise).
bool TriangulateConcaveFaces(const PackedObjDB& source, PackedObjDB& target, bool handleCutFaces);
