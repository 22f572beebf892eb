#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class Geo2Interface;

/// The 2D twin of `FaceBuilder`: collects one polygon at a time and hands it to a
/// `Geo2Interface` through `AddPolygon`. Kinds 0 to 3. The target is not owned.
class PolygonBuilder {
public:
    PolygonBuilder(Geo2Interface* target, int32_t kind);

    /// Builders of a fixed kind.
    static PolygonBuilder Kind0(Geo2Interface* target) { return PolygonBuilder(target, 0); }
    static PolygonBuilder Kind1(Geo2Interface* target) { return PolygonBuilder(target, 1); }
    static PolygonBuilder Kind2(Geo2Interface* target) { return PolygonBuilder(target, 2); }
    static PolygonBuilder Kind3(Geo2Interface* target) { return PolygonBuilder(target, 3); }

    void SetKind(int32_t newKind) { kind = newKind; }
    void SetPart(int32_t newPart) { part = newPart; }
    void AddVertexIndex(int32_t index) { vertexIndices.Append(index); }
    void AddTexCoordIndex(int32_t index) { texCoordIndices.Append(index); }
    void AddNormalIndex(int32_t index) { normalIndices.Append(index); }
    /// Part back to -1 and the lists emptied; the kind stays.
    void Reset();
    /// Adds the polygon to the target; returns its index, or -1 (also without a target).
    int32_t Emit();

private:
    Geo2Interface* target;
    int32_t kind;
    int32_t part = -1;
    IntArray vertexIndices{10};
    IntArray texCoordIndices{10};
    IntArray normalIndices{10};
};
