/*
 * Keeps freed pool blocks in a stack per thread: Take reuses the block given back last before it
 * asks malloc, and Give frees a block once the stack is full. A block given back on another thread
 * joins that thread's stack.
 */
#include "foundation/SlotPool.h"

#include <cstdlib>

namespace {

/// The blocks one thread keeps; freed when the thread ends.
class KeptBlocks {
public:
    KeptBlocks() = default;
    KeptBlocks(const KeptBlocks&) = delete;
    KeptBlocks& operator=(const KeptBlocks&) = delete;
    ~KeptBlocks() {
        for (int32_t i = 0; i < count; ++i) std::free(blocks[i]);
    }

    void* Pop() { return count > 0 ? blocks[--count] : nullptr; }
    bool Push(void* block) {
        if (count == SlotPoolBlocks::kMaxKeptBlocks) return false;
        blocks[count++] = block;
        return true;
    }

private:
    void* blocks[SlotPoolBlocks::kMaxKeptBlocks] = {};
    int32_t count = 0;
};

thread_local KeptBlocks keptBlocks;

}  // namespace

void* SlotPoolBlocks::Take() {
    if (void* block = keptBlocks.Pop()) return block;
    void* block = std::malloc(kBlockBytes);
    if (block == nullptr) RaiseFailure();
    return block;
}

void SlotPoolBlocks::Give(void* block) {
    // Push takes ownership only when it answers true; a refused block is freed below.
    if (block == nullptr || keptBlocks.Push(block)) return;
    std::free(block);
}
