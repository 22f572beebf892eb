#pragma once

#include "platform/HostInData.h"

#include <cstdint>

/// One block of memory taken from the host through its handle callbacks instead of the C
/// heap, so that large pixel memory is allocated where the host accounts for it. The
/// handle stays locked from `Allocate` until `Release`. The host is reached through the
/// command being served (`CurrentHostInData`), so blocks are allocated and released only
/// while the host is calling the effect.
class HostMemoryBlock {
public:
    HostMemoryBlock() = default;
    /// Gives the handle back when one is still held.
    ~HostMemoryBlock();
    HostMemoryBlock(const HostMemoryBlock&) = delete;
    HostMemoryBlock& operator=(const HostMemoryBlock&) = delete;

    /// Gives back a handle held before, takes a new handle of n bytes and returns its
    /// locked address; null when the host gives no handle or no address.
    void* Allocate(uint64_t n);
    /// As `Allocate` (count × size bytes), filled with zeros; null also when the product
    /// overflows.
    void* AllocateZeroed(uint64_t count, uint64_t size);
    /// Gives the handle back (disposed while locked, as the host allows).
    void Release();

    HostHandle Handle() const { return hostHandle; }

private:
    HostHandle hostHandle = nullptr;
};
