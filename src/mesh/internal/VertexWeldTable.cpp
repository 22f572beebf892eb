/*
 * Finds already stored vertices by hash while keeping only their indices and hashes; the vertex
 * values stay in the array the caller passes to Find. The same Hash result has to serve both Find
 * and Insert. Insert does not look for an equal vertex itself, so a Find that gave -1 must come
 * first. Attach and Forget use the owner to keep one mesh's entries from answering for another.
 */
#include "mesh/internal/VertexWeldTable.h"

#include "mesh/PackedObjDB.h"

#include <cstring>

namespace mesh::detail {

VertexWeldTable& VertexWeldTable::Instance() {
    // Never destroyed: meshes with static storage may still call Forget while the
    // process exits.
    static VertexWeldTable* const table = new VertexWeldTable;
    return *table;
}

void VertexWeldTable::Attach(const PackedObjDB* mesh) {
    if (owner == mesh) return;
    Clear();
    owner = mesh;
}

void VertexWeldTable::Forget(const PackedObjDB* mesh) {
    if (owner != mesh) return;
    Clear();
    owner = nullptr;
}

void VertexWeldTable::Clear() {
    if (used == 0) return;
    used = 0;
    if (slots.size() > size_t(kInitialSlots)) {
        std::vector<Slot>().swap(slots);
        return;
    }
    for (Slot& slot : slots) slot.index = -1;
}

int32_t VertexWeldTable::Find(const PackedVertex* vertices, int32_t count, const PackedVertex& value,
                              uint32_t hash) const {
    if (slots.empty()) return -1;
    const size_t mask = slots.size() - 1;
    // The walk ends because Insert keeps at least half of the slots empty.
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots[at];
        if (slot.index < 0) return -1;
        // The bound on the index comes before the comparison, so an entry past the end of a
        // shortened vertex array is skipped, not read.
        if (slot.hash == hash && slot.index < count && PackedVertexEquals(vertices[slot.index], value))
            return slot.index;
    }
}

void VertexWeldTable::Insert(int32_t index, uint32_t hash) {
    // With 4096 slots the 2048th entry still fits, as 4096 > 4096 is false; the 2049th doubles the
    // table first.
    if (size_t(used + 1) * 2 > slots.size()) Grow();
    const size_t mask = slots.size() - 1;
    size_t at = hash & mask;
    while (slots[at].index >= 0) at = (at + 1) & mask;
    slots[at] = Slot{index, hash};
    ++used;
}

void VertexWeldTable::Grow() {
    const size_t size = slots.empty() ? size_t(kInitialSlots) : slots.size() * 2;
    std::vector<Slot> fresh(size, Slot{-1, 0});
    const size_t mask = size - 1;
    for (const Slot& slot : slots) {
        if (slot.index < 0) continue;
        size_t at = slot.hash & mask;
        while (fresh[at].index >= 0) at = (at + 1) & mask;
        fresh[at] = slot;
    }
    slots.swap(fresh);
}

uint32_t VertexWeldTable::Hash(const PackedVertex& value) {
    const float values[8] = {value.u, value.v, value.nx, value.ny, value.nz, value.px, value.py, value.pz};
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (float f : values) {
        if (f == 0.0f) f = 0.0f;  // -0.0 welds with 0.0, so both must hash alike
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        h = (h ^ bits) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    h ^= h >> 29;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 32;
    return uint32_t(h);
}

}  // namespace mesh::detail
