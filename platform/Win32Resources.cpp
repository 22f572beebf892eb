/*
 * A global memory handle is the address of a small heap record holding the lock count, the size
 * and a pointer to the separately allocated bytes, which callers reach through GlobalLock.
 * LockResource instead treats its handle as the data's own address.
 */
#include "platform/Win32Resources.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {
struct GlobalBlock {
    int locks = 0;
    std::size_t size = 0;
    unsigned char* bytes = nullptr;
};
}  // namespace

HGLOBAL GlobalAlloc(unsigned /*flags*/, std::size_t bytes) {
    auto* block = new (std::nothrow) GlobalBlock;
    if (block == nullptr) return nullptr;
    // Zero bytes still allocates one, since calloc may answer null for 0 and that would read as
    // failure; the recorded size stays 0.
    block->bytes = static_cast<unsigned char*>(std::calloc(bytes == 0 ? 1 : bytes, 1));
    if (block->bytes == nullptr) {
        delete block;
        return nullptr;
    }
    block->size = bytes;
    return block;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    auto* block = static_cast<GlobalBlock*>(handle);
    if (block == nullptr) return nullptr;
    std::free(block->bytes);
    delete block;
    return nullptr;
}

void* GlobalLock(HGLOBAL handle) {
    auto* block = static_cast<GlobalBlock*>(handle);
    if (block == nullptr) return nullptr;
    ++block->locks;
    return block->bytes;
}

int GlobalUnlock(HGLOBAL handle) {
    auto* block = static_cast<GlobalBlock*>(handle);
    // The count never drops below zero; after two locks, successive unlocks answer 1, 0 and 0.
    if (block == nullptr || block->locks == 0) return 0;
    return --block->locks;
}

std::size_t GlobalSize(HGLOBAL handle) {
    auto* block = static_cast<GlobalBlock*>(handle);
    return block != nullptr ? block->size : 0;
}

int GlobalLockCount(HGLOBAL handle) {
    auto* block = static_cast<GlobalBlock*>(handle);
    return block != nullptr ? block->locks : 0;
}

void* LockResource(HGLOBAL resource) { return resource; }

int LoadStringA(HINSTANCE /*module*/, unsigned /*id*/, char* buffer, int bufferSize) {
    if (buffer != nullptr && bufferSize > 0) buffer[0] = '\0';
    return 0;
}
