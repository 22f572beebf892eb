#pragma once

#include "foundation/Point3.h"
#include "geometry2d/DicePolygon.h"

#include <cstdint>
#include <functional>

class Matrix4;
class ObjDB;
class PackedObjDB;

/// One polygon while it is cut along the display grid: `tags[0]` is its part, `tags[1]`
/// its extra value; positions, texture coordinates (u, v, w) and normals run in parallel
/// and grow with the polygon, so a polygon of any size and every point the cutting adds
/// fit.
using PolygonPiece = DicePolygon;

/// Material styles the display geometry looks at.
constexpr int32_t kMaterialStyleCartoon = 2;
constexpr int32_t kMaterialStyleWireframe = 5;
constexpr int32_t kMaterialStyleHiddenLine = 6;

/// The style of the material stack that shades a part, or -1 when the part has none. The
/// object that owns the mesh answers it (creating the part's stack where it does so).
using PartStyleQuery = std::function<int32_t(int32_t part)>;

/// The cartoon shading coordinate (k, k) of a normal: the normal taken through the upper
/// left 3 x 3 part of normalMatrix (identity when null) and made unit, dotted with the
/// light direction and clamped to 0.01 .. 0.99.
Point3 CartoonTexCoord(const Point3& normal, const Point3& lightDirection, const Matrix4* normalMatrix);

/// Rebuilds target from the polygons of source, each cut along the grid of cellSize from
/// gridOrigin (an axis of size 0 is not cut; parts whose style is wireframe or hidden line
/// are never cut) and welded, so the pieces of one polygon share their corners along the
/// cuts. A cell size that is not finite leaves its axis uncut, a negative one counts by its
/// magnitude, and one that would give more than 1024 slabs across the mesh is enlarged to
/// 1024 slabs, and to 0.1 at least (thinner slabs would fall below the cutter's point
/// tolerance). Lines, points and polygons with a position that is not finite are left out. With
/// a light direction, corners of cartoon-styled parts get cartoon coordinates; returns
/// true when some corner did. Target must be another mesh than source (false otherwise).
bool BuildDisplayMesh(PackedObjDB& target, const PackedObjDB& source, const Point3& cellSize,
                      const Point3& gridOrigin, const PartStyleQuery& partStyle, const Point3* lightDirection,
                      const Matrix4* normalMatrix);
/// As `BuildDisplayMesh` from an unpacked mesh; faces whose indices name no item are left
/// out.
bool BuildDisplayMeshFromObjDB(PackedObjDB& target, const ObjDB& source, const Point3& cellSize,
                               const Point3& gridOrigin, const PartStyleQuery& partStyle,
                               const Point3* lightDirection, const Matrix4* normalMatrix);

/// Adds the piece to target as one polygon whose corners are welded vertices (the flat
/// normal of its first three points where it has no normals, (0, 0) where it has no
/// texture coordinates). Corners that weld onto the corner before them are dropped; a piece
/// left with two corners or fewer adds no polygon.
void AddPolygonPiece(PackedObjDB& target, const PolygonPiece& piece);

/// Gives every corner of the elements of cartoon-styled parts the cartoon coordinate of
/// its normal (a packed vertex shared with another part changes as well). Returns true.
bool ApplyCartoonTexCoords(PackedObjDB& mesh, const PartStyleQuery& partStyle, const Point3& lightDirection,
                           const Matrix4& normalMatrix);

/// Reorders the elements by decreasing distance of their centres from the eye point,
/// given in the space that matrix maps the mesh into (a singular matrix counts as the
/// identity). Elements at equal distance keep their order; the index pool is not touched.
void SortFacesBackToFront(PackedObjDB& mesh, const Point3& eye, const Matrix4& matrix);
