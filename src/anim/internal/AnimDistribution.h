#pragma once

#include "scene/BoundingBox.h"

#include "foundation/Point3.h"

#include <cstdint>
#include <vector>

class AnimPoseSettings;
class DAGNode;

namespace anim::detail {

/// One element of a pose layout in layout order: the node whose own transform the shape
/// writes, and what the measure step found for it.
struct LayoutItem {
    DAGNode* node = nullptr;
    BoundingBox box;  ///< layout extent relative to the pivot
    Point3 size;      ///< the box's extents
    Point3 reference; ///< the extent's reference point (its y is used)
};

/// Arranges the items on the settings' distribution shape (the fourth layout step). Data
/// of versions below 4 uses the older line and ring rules. Answers the cylinder radius
/// when the shape is a cylinder, else 0.
double Distribute(const AnimPoseSettings& settings, int32_t versionMajor, std::vector<LayoutItem>& items);

/// Whether the shape measures its elements in the plain form (the line shapes).
bool IsLineShape(int32_t distributeType);

/// The cylinder radius the shape uses for the settings (0 when the size is 0).
double CylinderRadius(const AnimPoseSettings& settings);

}  // namespace anim::detail
