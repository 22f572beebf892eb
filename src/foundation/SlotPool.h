#pragma once

#include "foundation/Failure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

/// The blocks every `SlotPool` is made of, kept for reuse by the thread that freed them
/// (up to `kMaxKeptBlocks`). A font load fills pools with tens of megabytes and its
/// font gives them back in one go: handed to the C heap, such a run at the top of the
/// heap is returned to the system and the next load has every page of it faulted in and
/// zeroed anew, which cost more than the load's own work.
class SlotPoolBlocks {
public:
    static constexpr size_t kBlockBytes = size_t(64) << 10;
    static constexpr int32_t kMaxKeptBlocks = 512;  ///< 32 MB

    /// A block of kBlockBytes, kept or new; raises SystemFailure when none can be had.
    static void* Take();
    /// Keeps a block from Take for the next one, or frees it when enough are kept.
    static void Give(void* block);
};

/// Blocks of array slots that many small `GrowArray`s borrow (`GrowArray::UseStorage`),
/// so that building many small arrays costs no allocation each, and their elements lie
/// side by side. Slots are handed out front to back, zero-filled for plain values (or,
/// by `TakeUnfilled`, as the block held them) and default-constructed otherwise, and
/// released all together: the pool destroys every element it constructed and gives its
/// blocks back. The pool's owner releases it only once no array borrows from it any more.
template <typename T>
class SlotPool {
public:
    SlotPool() = default;
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;
    ~SlotPool() { Release(); }

    /// n fresh slots side by side; null when n is not positive.
    T* Take(int32_t n) {
        if (n <= 0) return nullptr;
        if (last == nullptr || n > last->capacity - last->used) AddBlock(n);
        return FillNext(n);
    }

    /// n plain slots side by side as the block held them (blocks are reused, so they may
    /// hold an earlier borrower's values); null when n is not positive. The caller writes
    /// or zeroes every slot before an array can show it: a large run of slots that is
    /// about to be written anyway is then not written twice.
    T* TakeUnfilled(int32_t n) {
        static_assert(kPlain, "constructed slots are always constructed");
        if (n <= 0) return nullptr;
        if (last == nullptr || n > last->capacity - last->used) AddBlock(n);
        T* taken = SlotsOf(last) + last->used;
        last->used += n;
        return taken;
    }

    /// Grows the run of `slots` slots at run by `more` in place, filled as `Take` fills
    /// them, when the run is the last one handed out and its block has room; false (the
    /// pool unchanged) otherwise. A list that does not know its length beforehand then
    /// grows without moving.
    bool Extend(T* run, int32_t slots, int32_t more) {
        if (more <= 0 || !EndsLastRun(run, slots) || more > last->capacity - last->used) return false;
        FillNext(more);
        return true;
    }

    /// Gives the slots of the run of `slots` slots at run from `keep` on back, destroyed,
    /// when the run is the last one handed out; false (the pool unchanged) otherwise.
    bool Shrink(T* run, int32_t slots, int32_t keep) {
        if (keep < 0 || keep > slots || !EndsLastRun(run, slots)) return false;
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (int32_t i = keep; i < slots; ++i) run[i].~T();
        }
        last->used -= slots - keep;
        return true;
    }

    /// Destroys the elements and gives every block back.
    void Release() {
        while (last != nullptr) {
            Block* previous = last->previous;
            if constexpr (!std::is_trivially_destructible_v<T>) {
                T* slots = SlotsOf(last);
                for (int32_t i = 0; i < last->used; ++i) slots[i].~T();
            }
            if (last->capacity == kStandardSlots)
                SlotPoolBlocks::Give(last);
            else
                std::free(last);
            last = previous;
        }
    }

    /// Whether the pool holds a block.
    bool InUse() const { return last != nullptr; }

private:
    static constexpr bool kPlain = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

    /// Each block starts with its header; its slots follow at the first aligned offset.
    struct Block {
        Block* previous;
        int32_t used;
        int32_t capacity;
    };
    static_assert(alignof(T) <= alignof(std::max_align_t), "slots are aligned as malloc aligns");
    static constexpr size_t kSlotsOffset = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);
    /// Slots of a standard block; a larger take gets a block of its own size.
    static constexpr int32_t kStandardSlots = int32_t((SlotPoolBlocks::kBlockBytes - kSlotsOffset) / sizeof(T));
    static_assert(kStandardSlots >= 16, "a standard block holds a few slots");

    /// Hands out the last block's next n slots (there is room), zero-filled for plain
    /// values and default-constructed otherwise.
    T* FillNext(int32_t n) {
        T* slots = SlotsOf(last) + last->used;
        if constexpr (kPlain) {
            std::memset(static_cast<void*>(slots), 0, size_t(n) * sizeof(T));
            last->used += n;
        } else {
            // Counted one by one, so that a constructor that raises leaves only
            // constructed slots for Release to destroy.
            for (int32_t i = 0; i < n; ++i) {
                new (slots + i) T();
                ++last->used;
            }
        }
        return slots;
    }

    /// Whether the run of slots at run ends where the last block's taken slots end.
    bool EndsLastRun(const T* run, int32_t slots) const {
        if (last == nullptr || run == nullptr || slots < 0 || slots > last->used) return false;
        return run == SlotsOf(last) + (last->used - slots);
    }

    static T* SlotsOf(Block* block) {
        return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block) + kSlotsOffset);
    }

    void AddBlock(int32_t n) {
        const int32_t slots = n > kStandardSlots ? n : kStandardSlots;
        void* memory = nullptr;
        if (slots == kStandardSlots) {
            memory = SlotPoolBlocks::Take();
        } else {
            memory = std::malloc(kSlotsOffset + size_t(slots) * sizeof(T));
            if (memory == nullptr) RaiseFailure();
        }
        Block* block = static_cast<Block*>(memory);
        block->previous = last;
        block->used = 0;
        block->capacity = slots;
        last = block;
    }

    Block* last = nullptr;
};
