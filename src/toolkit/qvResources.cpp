/*
 * Locks memory or resource handles for a scope and reads string resources into fixed buffers. A
 * qvResString has its text filled during construction by a qvResourceFile, which must still hold
 * its module then.
 */
#include "toolkit/qvResources.h"

#include "foundation/SystemUtilities.h"

qvHandleLocker::qvHandleLocker(HGLOBAL handle, bool isResource) : handle(handle), isResource(isResource) {
    if (handle != nullptr) Lock();
}

qvHandleLocker::~qvHandleLocker() { Unlock(); }

void qvHandleLocker::Init() {
    handle = nullptr;
    pointer = nullptr;
    isResource = false;
}

void* qvHandleLocker::Lock() {
    if (handle == nullptr) return nullptr;
    pointer = isResource ? LockResource(handle) : GlobalLock(handle);
    return pointer;
}

void qvHandleLocker::Unlock() {
    // LockResource has no unlocking counterpart, so a resource only loses its pointer.
    if (handle != nullptr && pointer != nullptr && !isResource) GlobalUnlock(handle);
    pointer = nullptr;
}

qvResourceFile::qvResourceFile() : module(GetModuleInstance()) {}

int32_t qvResourceFile::LoadText(int32_t id, char* buffer) {
    if (module == nullptr) return -1;
    LoadStringA(module, static_cast<unsigned>(id), buffer, kTextSize);
    return 0;
}

qvResString::qvResString(qvResourceFile& file, int32_t id) { file.LoadText(id, text); }
