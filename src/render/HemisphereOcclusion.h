#pragma once

#include "foundation/Point3.h"

#include <cstdint>

class Object;

/// How open the hemisphere above a surface point is, from a fixed table of rays cast
/// into the scene's kd-tree: 1 fully open, 0 fully occluded. The mean ray visibility
/// (h / distance for a ray that meets something at h, else 1) is squared. A ray count
/// other than 4, 16, 36, 64, 144 or 256 uses 16. faceIndex -1 lets every face of the
/// object occlude the point; otherwise a hit on that same face does not. Answers 1 while
/// the program-wide "RenderShadows" switch is off; with a null object only builds the
/// tables and answers 0.
double SampleHemisphereOcclusion(int32_t rayCount, double distance, Object* object, const Point3& point,
                                 const Point3& normal, int32_t faceIndex);

/// Fills the render mesh's per-vertex occlusion list (one visibility per vertex) when
/// enabled, or empties it; nothing for an object without a render mesh or vertices.
void ComputeVertexOcclusion(bool enabled, Object& object, int32_t rayCount, double distance);
