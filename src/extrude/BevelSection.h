#pragma once

#include "extrude/ObjectX.h"
#include "extrude/OutlineOffsets.h"
#include "extrude/ProfileProperty.h"

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>

class ProfileGeometry;

/// One bevel cross-section, swept along a face loop: per point the position (x outward
/// offset, y along the depth; in units of the depth for the standard extrusion, in face
/// units for a lathe), the v coordinate (1 at the section's start, 0 at its end) and the
/// material index of the segment that starts at the point.
struct BevelSection {
    Point2Array points{10};
    DoubleArray v{10};
    IntArray materials{10};

    int32_t Count() const { return points.Count(); }
    void Clear();
    void Append(const Point2& point, double vCoordinate, int32_t material);
};
using BevelSectionArray = GrowArray<BevelSection>;

/// What shapes a section besides the flattened outline.
struct BevelSectionOptions {
    bool lathe = false;
    bool meshingOn = false;
    /// Longest segment (in extrusion units) that edge meshing leaves undivided.
    double edgeMeshing = 10.0;
    double depth = 0.0;
    double xScale = 1.0;
    /// x of the unit direction in which the bevel's first curve leaves its start, and in
    /// which its last curve arrives at its end (0 when unknown).
    double startDirectionX = 0.0;
    double endDirectionX = 0.0;
    /// The material intervals of the section (null: every point gets material 0) and the
    /// interval whose end the bevel editor is dragging (-1 for none).
    const MaterialInterval* intervals = nullptr;
    int32_t intervalCount = 0;
    int32_t dragBoundary = -1;
};

/// A polygon record of more indices than this is read as empty.
inline constexpr int32_t kMaxSectionIndices = 4096;
/// Edge meshing never adds more points than this to one section, whatever length a file
/// gives.
inline constexpr int32_t kMaxEdgeMeshPoints = 4096;

/// Builds the section of one outline of a flattened bevel profile into out (emptied
/// first). 0; -1 when the outline index is not an outline of the geometry, the outline
/// names a missing vertex or holds a non-finite one, or a point lies beyond the last
/// material interval (the points appended before it stay).
int BuildBevelSection(const ProfileGeometry& geometry, int32_t outlineIndex, const BevelSectionOptions& options,
                      BevelSection& out);

/// The section of outline outlineIndex of the style's perimeter (perimeter set) or hole
/// bevel profile, pulled through the geometry port's flattened-profile inputs. 0, or -1
/// (with "bad sweep profile (1)!" when the profile gives no geometry).
int PrepareBevelSection(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings, bool perimeter,
                        int32_t outlineIndex, BevelSection& out, double xScale, bool lathe);

/// The flattening request both bevel-profile inputs of the geometry port get before a pull.
void RequestBevelFlattening(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                            bool applyPointModifications);
