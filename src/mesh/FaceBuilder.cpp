/*
 * Gathers one mesh element's indices in lists reused from element to element, then passes them to
 * the target in a single call.
 */
#include "mesh/FaceBuilder.h"

#include "mesh/GeometryInterface.h"

FaceBuilder::FaceBuilder(GeometryInterface* target, int32_t kind) : target(target), kind(kind) {}

void FaceBuilder::Init(GeometryInterface* newTarget, int32_t newKind) {
    target = newTarget;
    kind = newKind;
    // Indices gathered for the old target would point into the wrong lists of the new one.
    Reset();
}

void FaceBuilder::InitAsPolygon(GeometryInterface* newTarget) { Init(newTarget, kMeshPolygon); }
void FaceBuilder::InitAsLine(GeometryInterface* newTarget) { Init(newTarget, kMeshLine); }
void FaceBuilder::InitAsPoint(GeometryInterface* newTarget) { Init(newTarget, kMeshPoint); }

void FaceBuilder::Reset() {
    part = -1;
    vertexIndices.Resize(0);
    texCoordIndices.Resize(0);
    normalIndices.Resize(0);
}

int32_t FaceBuilder::Emit() {
    if (target == nullptr) return -1;
    // Counts go over unchecked: four vertex indices without texture coordinates or normals arrive
    // as 4, 0, 0.
    return target->AddFace(kind, part, vertexIndices.Count(), vertexIndices.Data(), texCoordIndices.Count(),
                           texCoordIndices.Data(), normalIndices.Count(), normalIndices.Data(), -1);
}
