#pragma once

#include "geometry2d/CurvePoint.h"

#include <cstdint>

/// Blocks of curve points that the curves of one outline set borrow (see
/// `GrowArray::UseStorage`), so that building many small curves costs a few allocations
/// instead of one per curve. Slots are handed out front to back and freed all together;
/// the pool's owner frees them only once no curve borrows them any more.
class CurvePointPool {
public:
    CurvePointPool() = default;
    CurvePointPool(const CurvePointPool&) = delete;
    CurvePointPool& operator=(const CurvePointPool&) = delete;
    ~CurvePointPool() { Release(); }

    /// n zero-filled slots, from a new block of at least minimumBlock slots when the
    /// current one has not that many left.
    CurvePoint* Take(int32_t n, int32_t minimumBlock);
    /// Frees every block.
    void Release();
    /// Whether the pool holds a block.
    bool InUse() const { return last != nullptr; }

private:
    /// Each block starts with the link to the block before it; its points follow.
    struct BlockHeader {
        BlockHeader* previous;
    };

    BlockHeader* last = nullptr;
    CurvePoint* next = nullptr;  ///< first free slot of the last block
    int32_t left = 0;            ///< free slots of the last block
};
