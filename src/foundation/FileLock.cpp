/*
 * Ties a lock to one open descriptor: a non-negative fd means locked, and path is filled and
 * cleared along with it.
 */
#include "foundation/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

FileLock::Result FileLock::Acquire(const char* lockPath) {
    Release();
    if (lockPath == nullptr || lockPath[0] == '\0') return kCannotOpen;
    // Close-on-exec keeps a program started by this process from inheriting the descriptor and
    // prolonging the lock.
    const int opened = open(lockPath, O_RDONLY | O_CLOEXEC);
    if (opened < 0) return kCannotOpen;
    int status;
    do {
        status = flock(opened, LOCK_EX | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        // Read errno before close, which may change it.
        const bool busy = errno == EWOULDBLOCK;
        close(opened);
        return busy ? kHeldElsewhere : kCannotOpen;
    }
    fd = opened;
    path = lockPath;
    return kLocked;
}

void FileLock::Release() {
    if (fd >= 0) close(fd);  // closing the only descriptor ends the lock
    fd = -1;
    path.clear();
}

bool FileLock::Covers(const char* otherPath) const {
    if (fd < 0 || otherPath == nullptr) return false;
    struct stat held {};
    struct stat other {};
    if (fstat(fd, &held) != 0 || stat(otherPath, &other) != 0) return false;
    // Device and inode identify the file itself, so a hard link or symbolic link to it also
    // matches.
    return held.st_dev == other.st_dev && held.st_ino == other.st_ino;
}

void FileLock::Swap(FileLock& other) {
    std::swap(fd, other.fd);
    std::swap(path, other.path);
}
