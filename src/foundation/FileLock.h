#pragma once

#include <string>

/// An advisory, exclusive lock on a file, held from `Acquire` until `Release` or the
/// object's end. Another holder (another process, or another open of the file in this
/// one) cannot take it meanwhile; the file itself stays readable and writable. The lock
/// ends with the process, so a crash leaves no stale lock behind.
class FileLock {
public:
    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    enum Result { kLocked = 0, kHeldElsewhere = 1, kCannotOpen = -1 };
    /// Releases any lock held, then locks the existing file at path without waiting.
    Result Acquire(const char* path);
    void Release();
    bool Held() const { return fd >= 0; }
    /// The locked file's path; empty when none is held.
    const std::string& Path() const { return path; }
    /// True when a lock is held on the file at path (under any name for it).
    bool Covers(const char* path) const;
    void Swap(FileLock& other);

private:
    int fd = -1;
    std::string path;
};
