/*
 * Takes blocks of memory from the host's handle functions, looked up anew through the current
 * command at allocation and at release.
 */
#include "foundation/HostMemoryBlock.h"

#include <cstring>

static const HostUtilityCallbacks* HostUtils() {
    const HostInData* inData = CurrentHostInData();
    return inData != nullptr ? inData->utils : nullptr;
}

HostMemoryBlock::~HostMemoryBlock() { Release(); }

void* HostMemoryBlock::Allocate(uint64_t n) {
    const HostUtilityCallbacks* utils = HostUtils();
    if (utils == nullptr) return nullptr;
    if (hostHandle != nullptr) {
        utils->unlockHandle(hostHandle);
        utils->disposeHandle(hostHandle);
        // Cleared before the new request, so that a refused one leaves no disposed handle behind.
        hostHandle = nullptr;
    }
    hostHandle = utils->newHandle(n);
    if (hostHandle == nullptr) return nullptr;
    return utils->lockHandle(hostHandle);
}

void* HostMemoryBlock::AllocateZeroed(uint64_t count, uint64_t size) {
    // A size of 0 is ruled out before the division; 2^32 × 2^32 would wrap to 0 bytes.
    if (size != 0 && count > UINT64_MAX / size) return nullptr;
    uint64_t bytes = count * size;
    void* address = Allocate(bytes);
    if (address != nullptr) std::memset(address, 0, static_cast<size_t>(bytes));
    return address;
}

void HostMemoryBlock::Release() {
    if (hostHandle == nullptr) return;
    const HostUtilityCallbacks* utils = HostUtils();
    if (utils != nullptr) utils->disposeHandle(hostHandle);
    hostHandle = nullptr;
}
