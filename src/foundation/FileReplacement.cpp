/*
 * Gives a caller a descriptor to write to, then either commits or discards the result. Open picks
 * the route: ordinary and new files go through a temporary sibling, other existing kinds are
 * written directly. The caller writes to the descriptor and ends with Finish or Abandon, both of
 * which reset fd to -1. ReplaceFileWith runs that whole sequence for a block of memory and turns
 * errno into a message.
 */
#include "foundation/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

FileReplacement::~FileReplacement() { Abandon(); }

// Hidden, beside the target, unique within the process and (through the process id)
// between processes writing the same folder.
static std::string HiddenNameBeside(const std::string& target) {
    // The atomic counter gives threads different names: for "a/b.txt" in process 7 the first is
    // "a/.b.txt.7.0.part", the next use ends in ".7.1.part".
    static std::atomic<uint32_t> counter{0};
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".part";
}

int FileReplacement::Open(const char* path, void (*onHidden)(const char* hiddenPath)) {
    Abandon();
    if (path == nullptr || path[0] == '\0') {
        errno = ENOENT;
        return -1;
    }
    target = path;
    struct stat info;
    const bool exists = ::stat(path, &info) == 0;
    // A path that does not exist yet counts as replaceable, so a new file also appears only at the
    // rename.
    inPlace = exists && !S_ISREG(info.st_mode);
    if (inPlace) {
        fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd;
    }
    struct stat linkInfo;
    if (exists && ::lstat(path, &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        std::error_code error;
        const std::filesystem::path real = std::filesystem::canonical(path, error);
        // Renaming onto the link itself would replace the link, so the hidden file goes beside the
        // file it leads to.
        if (!error) target = real.string();
    }
    // O_EXCL refuses a name already taken, and each retry draws a new one; any other error ends
    // the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = HiddenNameBeside(target);
        if (onHidden != nullptr) onHidden(temporary.c_str());
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) {
        // The callback and the clearing may change errno, so it is kept for the caller.
        const int openErrno = errno;
        if (onHidden != nullptr) onHidden(nullptr);
        temporary.clear();
        errno = openErrno;
        return -1;
    }
    // The replacement keeps what the user allowed on the old file.
    if (exists) (void)::fchmod(fd, info.st_mode & 07777);
    return fd;
}

bool FileReplacement::Finish(bool written) {
    if (fd < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = written;
    int savedErrno = written ? 0 : EIO;
    // Some file systems report a full disk only when the data reaches them.
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        savedErrno = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    fd = -1;
    if (!inPlace) {
        if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
            ok = false;
            savedErrno = errno;
        }
        // Reached also when the caller passed false or the flush or close failed; the target has
        // not been touched then.
        if (!ok) ::unlink(temporary.c_str());
        temporary.clear();
    }
    if (!ok) errno = savedErrno;
    return ok;
}

void FileReplacement::Abandon() {
    if (fd < 0) return;
    ::close(fd);
    fd = -1;
    if (!inPlace && !temporary.empty()) ::unlink(temporary.c_str());
    temporary.clear();
}

bool ReplaceFileWith(const std::string& path, const void* bytes, size_t size, std::string& outError,
                     void (*onHidden)(const char* hiddenPath)) {
    FileReplacement file;
    const int fd = file.Open(path.c_str(), onHidden);
    if (fd < 0) {
        outError = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Asked before Finish, which clears the temporary path.
    const bool hidden = onHidden != nullptr && !file.TemporaryPath().empty();
    const auto* next = static_cast<const uint8_t*>(bytes);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        // An interrupted write has taken no bytes, so the same range is tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        next += written;
        left -= size_t(written);
    }
    // Finish(false) sets errno to EIO, so the reason the write failed is saved first; Finish's own
    // errno counts only when all writes succeeded.
    int writeErrno = errno;
    const bool finished = file.Finish(ok);
    if (ok && !finished) writeErrno = errno;
    if (hidden) onHidden(nullptr);
    if (!finished) {
        outError = "cannot write " + path + ": " + std::strerror(writeErrno);
        return false;
    }
    return true;
}
