/*
 * Passes one polygon's part and index lists to the target in a single call; Emit clears nothing,
 * so without Reset the next polygon's indices pile up behind the old ones.
 */
#include "mesh/PolygonBuilder.h"

#include "geometry2d/Geo2Interface.h"

PolygonBuilder::PolygonBuilder(Geo2Interface* target, int32_t kind) : target(target), kind(kind) {}

void PolygonBuilder::Reset() {
    part = -1;
    vertexIndices.Resize(0);
    texCoordIndices.Resize(0);
    normalIndices.Resize(0);
}

int32_t PolygonBuilder::Emit() {
    if (target == nullptr) return -1;
    return target->AddPolygon(kind, part, vertexIndices.Count(), vertexIndices.Data(),
                              texCoordIndices.Count(), texCoordIndices.Data(), normalIndices.Count(),
                              normalIndices.Data());
}
