#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Allocations still to go before the one that fails; 0 when nothing is to fail.
std::atomic<long> countdown{0};
std::atomic<bool> failed{false};

void* Allocate(std::size_t bytes) {
    if (countdown.load() > 0 && countdown.fetch_sub(1) == 1) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t bytes) noexcept {
    try {
        return Allocate(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

FailingAllocation::FailingAllocation(long failing) {
    failed = false;
    countdown = failing;
}

FailingAllocation::~FailingAllocation() { countdown = 0; }

bool FailingAllocation::Failed() const { return failed; }

// Every unaligned form, so that blocks are taken and given back by one pair (the
// sanitizer checks that they match); the aligned forms keep the runtime's own pair.
void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return AllocateOrNull(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return AllocateOrNull(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
