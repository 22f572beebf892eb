#pragma once

#include <cstddef>
#include <new>

/// Memory for large arrays that are filled once and read many times (a ray tree and the
/// arrays of its build). Blocks of at least `kLargePageBlock` bytes come from whole pages
/// the system may back with large pages, so filling them takes a few page faults instead
/// of one per 4 KB page (on a virtual machine each fault costs tens of microseconds);
/// smaller blocks come from the ordinary heap.
inline constexpr std::size_t kLargePageBlock = std::size_t{1} << 20;

/// A block of `bytes` bytes, aligned to the large page size
/// where the system has one; null when no memory is left.
void* AllocateLargePages(std::size_t bytes);
/// Gives back a block of AllocateLargePages with the same byte count.
void FreeLargePages(void* block, std::size_t bytes);

/// The standard allocator interface over the blocks above (std::vector<T, LargePageAllocator<T>>).
/// Blocks from MinBytes on (at least kLargePageBlock by default) take large pages; arrays
/// that live only while something is built may set a smaller MinBytes, trading a little
/// memory for fewer faults.
template <typename T, std::size_t MinBytes = kLargePageBlock>
struct LargePageAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = LargePageAllocator<U, MinBytes>;
    };

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U, MinBytes>&) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes < MinBytes) return static_cast<T*>(::operator new(bytes));
        void* block = AllocateLargePages(bytes);
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* pointer, std::size_t count) {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < MinBytes) {
            ::operator delete(pointer);
            return;
        }
        FreeLargePages(pointer, bytes);
    }

    template <typename U>
    bool operator==(const LargePageAllocator<U, MinBytes>&) const {
        return true;
    }
};
