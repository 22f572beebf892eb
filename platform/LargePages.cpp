#include "platform/LargePages.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__linux__)
/// The large page size the mapping is aligned to.
static constexpr std::size_t kLargePage = std::size_t{2} << 20;

static std::size_t RoundUpToLargePage(std::size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }

void* AllocateLargePages(std::size_t bytes) {
    const std::size_t size = RoundUpToLargePage(bytes);
    if (size < bytes) return nullptr;
    // One large page more than needed, so an aligned start lies inside; the ends beyond
    // it are given back at once.
    const std::size_t mapped = size + kLargePage;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start) munmap(base, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without large pages the block still works with ordinary ones.
    (void)madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void FreeLargePages(void* block, std::size_t bytes) {
    if (block != nullptr) munmap(block, RoundUpToLargePage(bytes));
}
#else
void* AllocateLargePages(std::size_t bytes) { return std::malloc(bytes); }

void FreeLargePages(void* block, std::size_t /*bytes*/) { std::free(block); }
#endif
