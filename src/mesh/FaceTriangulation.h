#pragma once

class GeometryInterface;

/// Appends source to target so that every face is strictly convex: all vertices, texture
/// coordinates and normals are copied in order (indices stay valid), strictly convex faces
/// are added unchanged, and other faces are cut into convex pieces by the polygon kernel.
/// Every face added is a polygon with the source face's part and extra -1. Faces of fewer
/// than three corners and faces whose corners are collinear are dropped.
/// Returns 0; -1 when some face was dropped as malformed (a vertex index that names no
/// vertex, or a position that is not finite) - the other faces are still copied.
int TriangulateMeshFaces(const GeometryInterface& source, GeometryInterface& target);
