#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class GeometryInterface;

/// A key that can be ordered against another key of the same class.
class Comparable {
public:
    /// 1 when this key sorts after other, -1 when before, 0 when equal.
    virtual int Compare(const Comparable& other) const = 0;

protected:
    Comparable() = default;
    Comparable(const Comparable&) = default;
    Comparable& operator=(const Comparable&) = default;
    ~Comparable() = default;
};

/// The key of one face corner: indices into the source's vertex, texture-coordinate and
/// normal lists (-1 for none). Ordered by vertex, then texture coordinate, then normal;
/// equal only when all three agree (no positional tolerance).
class UnifiedVertex final : public Comparable {
public:
    UnifiedVertex() = default;
    UnifiedVertex(int32_t vertex, int32_t texCoord, int32_t normal)
        : vertex(vertex), texCoord(texCoord), normal(normal) {}

    int Compare(const Comparable& other) const override;

    int32_t vertex = -1;
    int32_t texCoord = -1;
    int32_t normal = -1;
};

/// The distinct keys of a list of `Comparable`s: one representative per key in ascending
/// order, and for each input position the index of its key.
class UniqueSet {
public:
    /// Builds the set from a list of `Comparable` pointers (all of one class) and frees the
    /// list's storage. An empty list gives an empty set.
    void Build(PointerArray& list);

    /// Representatives (not owned), ascending.
    const PointerArray& Items() const { return items; }
    const IntArray& IndexMap() const { return indexMap; }

private:
    PointerArray items{10};
    IntArray indexMap{10};
};

/// Appends to target one vertex, texture coordinate and normal per distinct (vertex,
/// texture coordinate, normal) triple used by the source's polygons (ascending key order)
/// and the polygons over them with one index list serving all three. Lines, points and
/// polygons of fewer than three corners are dropped, as are polygons whose indices do not
/// name items of the source. Returns 0.
int UnifyMeshVertices(const GeometryInterface& source, GeometryInterface& target);
