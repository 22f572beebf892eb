#include "foundation/GrowArray.h"

#include <cstdlib>

HeapBuffer& HeapBuffer::operator=(HeapBuffer&& other) noexcept {
    if (this == &other) return *this;
    Free();
    data = other.data;
    size = other.size;
    other.Clear();
    return *this;
}

void HeapBuffer::Allocate(uint64_t n) {
    Free();
    if (n == 0) return;
    void* block = std::malloc(size_t(n));
    if (block == nullptr) RaiseFailure();
    data = block;
    size = n;
}

void HeapBuffer::Free() {
    // The block is freed by its pointer, not its recorded size: a Grow(0) records size 0
    // while the block is still held.
    std::free(data);
    Clear();
}

void HeapBuffer::Grow(uint64_t n) {
    if (data == nullptr) {
        if (n == 0) {
            size = 0;
            return;
        }
        Allocate(n);
        return;
    }
    if (size < n) {
        void* block = std::realloc(data, size_t(n));
        if (block == nullptr) {
            Free();
            RaiseFailure();
        }
        data = block;
    }
    size = n;
}
