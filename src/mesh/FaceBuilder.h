#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class GeometryInterface;

/// Collects one element at a time (kind, part, three index lists) and hands it to any
/// `GeometryInterface` through `AddFace`. One builder per producer, reused for every
/// element: Reset, SetPart, the appends in corner order, Emit. The target is not owned.
class FaceBuilder {
public:
    FaceBuilder(GeometryInterface* target, int32_t kind);

    /// Retarget with kind polygon, line or point; part -1 and empty lists.
    void InitAsPolygon(GeometryInterface* target);
    void InitAsLine(GeometryInterface* target);
    void InitAsPoint(GeometryInterface* target);

    void SetKind(int32_t newKind) { kind = newKind; }
    void SetPart(int32_t newPart) { part = newPart; }
    void AddVertexIndex(int32_t index) { vertexIndices.Append(index); }
    void AddTexCoordIndex(int32_t index) { texCoordIndices.Append(index); }
    void AddNormalIndex(int32_t index) { normalIndices.Append(index); }
    /// Part back to -1 and the lists emptied (storage kept); the kind stays.
    void Reset();
    /// Adds the element to the target (extra -1) and returns what `AddFace` returns: the
    /// element's index, or -1 when the target refused it (or there is no target). The
    /// lists are not cleared.
    int32_t Emit();

    GeometryInterface* Target() const { return target; }
    int32_t Kind() const { return kind; }
    int32_t Part() const { return part; }
    const IntArray& VertexIndices() const { return vertexIndices; }
    const IntArray& TexCoordIndices() const { return texCoordIndices; }
    const IntArray& NormalIndices() const { return normalIndices; }

private:
    void Init(GeometryInterface* newTarget, int32_t newKind);

    GeometryInterface* target;
    int32_t kind;
    int32_t part = -1;
    IntArray vertexIndices{10};
    IntArray texCoordIndices{10};
    IntArray normalIndices{10};
};
