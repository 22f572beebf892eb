/*
 * Holds the in-data record of the command under way in one static pointer and asks that record's
 * callbacks for the plug-in's path. It also supplies handle callbacks over malloc and free: a
 * handle points to a small record that carries the byte block, its size and its lock count, and a
 * counter tells how many handles are still open. The pointer, the counter and the lock counts are
 * plain variables without locking, so calls must come from one thread at a time.
 */
#include "platform/HostInData.h"

#include "foundation/TextEncoding.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static HostInData* currentInData = nullptr;

HostInData* CurrentHostInData() { return currentInData; }

HostInData* SetCurrentHostInData(HostInData* inData) {
    HostInData* previous = currentInData;
    currentInData = inData;
    return previous;
}

// Hosts from effect-API version 13.2 on give the module path as UTF-16.
static bool HostGivesWidePath(const HostInData& inData) {
    // The two numbers are compared as integers, not as a decimal: 13.28 passes since 28 >= 2, 14.0
    // passes by its major number, and 13.1 or 12.9 does not.
    return inData.versionMajor > 13 || (inData.versionMajor == 13 && inData.versionMinor >= 2);
}

void GetPluginFilePath(const HostInData* inData, char* output, bool fullPath) {
    constexpr int kPathBytes = 260;
    if (output == nullptr) return;
    // Emptied first, so the early returns below leave a valid empty string.
    output[0] = '\0';
    // The callbacks and the effect reference come from the current record, while the record passed
    // in decides the version test, so both must be non-null.
    const HostInData* query = CurrentHostInData();
    if (inData == nullptr || query == nullptr || query->utils == nullptr ||
        query->utils->getPlatformData == nullptr)
        return;

    char path[kPathBytes] = {};
    if (HostGivesWidePath(*inData)) {
        char16_t wide[kPathBytes] = {};
        if (query->utils->getPlatformData(query->effectRef, HostPlatformData::PluginFilePathWide, wide) !=
            kHostErrNone)
            return;
        wide[kPathBytes - 1] = 0;
        const char16_t* source = wide;
        const char16_t* sourceEnd = wide;
        while (*sourceEnd != 0) ++sourceEnd;
        auto* target = reinterpret_cast<std::uint8_t*>(path);
        // Whole characters only, 259 bytes at most; an unpaired surrogate passes on.
        Utf16ToUtf8(source, sourceEnd, target, target + (kPathBytes - 1), UtfMode::Lenient);
        *target = 0;
    } else {
        if (query->utils->getPlatformData(query->effectRef, HostPlatformData::PluginFilePath, path) !=
            kHostErrNone)
            return;
        path[kPathBytes - 1] = '\0';
    }

    const char* copyFrom = path;
    if (!fullPath) {
        // Cuts at the last backslash: C:\fx\glow.aex gives glow.aex, and a path without one is
        // copied whole.
        const char* lastSlash = std::strrchr(path, '\\');
        if (lastSlash != nullptr) copyFrom = lastSlash + 1;
    }
    std::memmove(output, copyFrom, std::strlen(copyFrom) + 1);
}

void GetPluginFilePath(char* output, bool fullPath) {
    GetPluginFilePath(CurrentHostInData(), output, fullPath);
}

// The C-heap handles: a header in front of the bytes.
struct HostHandleRecord {
    unsigned char* bytes;
    uint64_t size;
    int lockCount;
};

static int liveHandles = 0;

static HostHandle HeapNewHandle(uint64_t size) {
    auto* record = static_cast<HostHandleRecord*>(std::malloc(sizeof(HostHandleRecord)));
    if (record == nullptr) return nullptr;
    // A size of 0 still asks for one byte, because malloc(0) may return null and that would read
    // as out of memory.
    record->bytes = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
    if (record->bytes == nullptr) {
        std::free(record);
        return nullptr;
    }
    record->size = size;
    record->lockCount = 0;
    ++liveHandles;
    return record;
}

static void* HeapLockHandle(HostHandle handle) {
    if (handle == nullptr) return nullptr;
    ++handle->lockCount;
    return handle->bytes;
}

static void HeapUnlockHandle(HostHandle handle) {
    if (handle != nullptr && handle->lockCount > 0) --handle->lockCount;
}

static void HeapDisposeHandle(HostHandle handle) {
    if (handle == nullptr) return;
    std::free(handle->bytes);
    std::free(handle);
    --liveHandles;
}

static uint64_t HeapGetHandleSize(HostHandle handle) { return handle == nullptr ? 0 : handle->size; }

static HostError HeapResizeHandle(uint64_t newSize, HostHandle* handle) {
    if (handle == nullptr || *handle == nullptr || (*handle)->lockCount > 0) return kHostErrBadCallbackParam;
    HostHandleRecord* record = *handle;
    // Always move, so that an address kept across a resize is a detectable fault.
    auto* bytes = static_cast<unsigned char*>(std::malloc(newSize == 0 ? 1 : newSize));
    // The old block is still in place here, so a failed resize leaves the handle usable with its
    // former bytes and size.
    if (bytes == nullptr) return kHostErrOutOfMemory;
    // Copies the smaller of the two sizes: going from 100 to 40 bytes keeps 40, going from 40 to
    // 100 keeps 40 and leaves the other 60 undefined.
    std::memcpy(bytes, record->bytes, record->size < newSize ? record->size : newSize);
    std::free(record->bytes);
    record->bytes = bytes;
    record->size = newSize;
    return kHostErrNone;
}

static HostError HeapGetPlatformData(void*, HostPlatformData, void*) { return kHostErrBadCallbackParam; }

namespace HeapHostMemory {

const HostUtilityCallbacks* Callbacks() {
    static const HostUtilityCallbacks callbacks = {HeapNewHandle,      HeapLockHandle,    HeapUnlockHandle,
                                                   HeapDisposeHandle,  HeapGetHandleSize, HeapResizeHandle,
                                                   HeapGetPlatformData};
    return &callbacks;
}

int LiveHandleCount() { return liveHandles; }

int LockCount(HostHandle handle) { return handle == nullptr ? 0 : handle->lockCount; }

}  // namespace HeapHostMemory
