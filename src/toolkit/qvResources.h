#pragma once

#include "platform/Win32Resources.h"

#include <cstdint>

/// Keeps a memory or resource handle locked for the lifetime of a scope.
class qvHandleLocker {
public:
    /// Stores both and, with a handle, locks it at once (a resource with LockResource,
    /// any other handle with GlobalLock). A null handle locks nothing.
    explicit qvHandleLocker(HGLOBAL handle = nullptr, bool isResource = false);
    /// Unlocks.
    virtual ~qvHandleLocker();
    qvHandleLocker(const qvHandleLocker&) = delete;
    qvHandleLocker& operator=(const qvHandleLocker&) = delete;

    /// Clears the handle, the pointer and the resource flag.
    virtual void Init();
    /// Locks the handle (again); the locked pointer, null without a handle.
    virtual void* Lock();
    /// Unlocks a locked handle (GlobalUnlock unless it is a resource) and forgets the pointer.
    virtual void Unlock();

    void* Pointer() const { return pointer; }

private:
    HGLOBAL handle = nullptr;
    void* pointer = nullptr;
    bool isResource = false;
};

/// Reads string resources of the program's own module.
class qvResourceFile {
public:
    /// Size of the text buffers `LoadText` fills.
    static constexpr int kTextSize = 260;

    qvResourceFile();
    virtual ~qvResourceFile() = default;

    virtual int Open() { return 0; }
    /// Loads string `id` into the buffer (260 characters); 0, or -1 without a module.
    virtual int32_t LoadText(int32_t id, char* buffer);
    /// Forgets the module handle.
    virtual void Close() { module = nullptr; }

private:
    HINSTANCE module = nullptr;
};

/// One string resource, loaded when made.
class qvResString {
public:
    qvResString(qvResourceFile& file, int32_t id);
    virtual ~qvResString() = default;

    virtual void ClearText() { text[0] = '\0'; }
    const char* Text() const { return text; }

private:
    char text[qvResourceFile::kTextSize] = {};
};
