#pragma once

#include <cstdint>
#include <vector>

class PackedObjDB;
struct PackedVertex;

namespace mesh::detail {

/// The weld table of the packed mesh being built: which packed vertices of that mesh hold
/// which values, so that a welded insertion finds an equal vertex in constant time. One
/// table serves the process (one building pass at a time); it remembers the mesh it
/// describes and starts afresh when another mesh uses it.
///
/// Open addressing with linear probing over a power-of-two slot array that doubles at
/// half load; each slot keeps the vertex's full hash so that probes rarely touch the
/// vertices. Which vertex a lookup finds does not depend on the table's size: equal
/// vertices are never both in the table.
class VertexWeldTable {
public:
    static VertexWeldTable& Instance();

    /// Makes the table describe mesh, emptying it when it described another mesh.
    void Attach(const PackedObjDB* mesh);
    /// Empties the table when it describes mesh (a mesh going away).
    void Forget(const PackedObjDB* mesh);
    /// Drops every entry; a table grown large gives its storage back.
    void Clear();

    /// The index of a vertex equal to value among the entries (vertices holds the mesh's
    /// packed vertices, count of them), or -1.
    int32_t Find(const PackedVertex* vertices, int32_t count, const PackedVertex& value, uint32_t hash) const;
    /// Adds vertex index with its hash.
    void Insert(int32_t index, uint32_t hash);

    int32_t Size() const { return used; }

    /// A hash of the eight values' bits that gives equal vertices equal hashes (-0.0 is
    /// taken as 0.0).
    static uint32_t Hash(const PackedVertex& value);

private:
    struct Slot {
        int32_t index;
        uint32_t hash;
    };
    static constexpr int32_t kInitialSlots = 4096;

    void Grow();

    std::vector<Slot> slots;
    int32_t used = 0;
    const PackedObjDB* owner = nullptr;
};

}  // namespace mesh::detail
