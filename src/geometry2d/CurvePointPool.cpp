#include "geometry2d/CurvePointPool.h"

#include "foundation/Failure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

static_assert(sizeof(CurvePoint) % alignof(CurvePoint) == 0 && alignof(CurvePoint) <= alignof(std::max_align_t));

// The points start one CurvePoint into the block, which keeps them aligned; the header
// takes the front of that first slot.
static_assert(sizeof(void*) <= sizeof(CurvePoint));

CurvePoint* CurvePointPool::Take(int32_t n, int32_t minimumBlock) {
    if (n <= 0) return nullptr;
    if (n > left) {
        const int32_t slots = std::max(n, minimumBlock);
        void* block = std::malloc((size_t(slots) + 1) * sizeof(CurvePoint));
        if (block == nullptr) RaiseFailure();
        auto* header = static_cast<BlockHeader*>(block);
        header->previous = last;
        last = header;
        next = static_cast<CurvePoint*>(block) + 1;
        left = slots;
    }
    CurvePoint* taken = next;
    next += n;
    left -= n;
    // Zero-filled as a point array's fresh storage is; the rest of the block is not
    // touched until it is taken, so a generous block costs little.
    std::memset(static_cast<void*>(taken), 0, size_t(n) * sizeof(CurvePoint));
    return taken;
}

void CurvePointPool::Release() {
    while (last != nullptr) {
        BlockHeader* previous = last->previous;
        std::free(last);
        last = previous;
    }
    next = nullptr;
    left = 0;
}
