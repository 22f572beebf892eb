#include "FileOutput.h"

#include "foundation/FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// A signal handler may only read plain buffers. The file's path is written into the buffer
// the handler is not reading and then made the one it reads, so a signal arriving while a
// path is copied finds the whole of the last one or of the new one.
static char pendingFiles[2][4096];
static volatile sig_atomic_t pendingFileAt = -1;  // the buffer in force, or -1
static char pendingFolder[4096];

// Removes a file, or a folder and everything in it, with only the calls a signal handler
// may make: no allocation, no stdio, no directory streams. Entries removed while a folder is
// read may shift the reading, so it is read again from the start until a pass removes
// nothing. True when the name is gone.
static bool RemoveTreeAt(int parent, const char* name, int depth) {
    constexpr int kMaxDepth = 16;
    const int folder = depth < kMaxDepth ? ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (folder < 0) return ::unlinkat(parent, name, 0) == 0;
    alignas(struct dirent64) char entries[2048];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(folder, 0, SEEK_SET) != 0) break;
        ssize_t count = 0;
        while ((count = ::getdents64(folder, entries, sizeof entries)) > 0) {
            for (ssize_t at = 0; at < count;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* child = entry->d_name;
                if (child[0] == '.' && (child[1] == '\0' || (child[1] == '.' && child[2] == '\0'))) continue;
                // Some file systems leave the kind unknown: the folder's opening tells.
                const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
                if (maybeFolder ? RemoveTreeAt(folder, child, depth + 1) : ::unlinkat(folder, child, 0) == 0)
                    removed = true;
            }
        }
    }
    ::close(folder);
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

static void RemovePendingFileAndExit(int signal) {
    const int at = pendingFileAt;
    if (at >= 0) ::unlink(pendingFiles[at]);
    if (pendingFolder[0] != '\0') (void)RemoveTreeAt(AT_FDCWD, pendingFolder, 0);
    ::_exit(128 + signal);
}

static void WatchInterrupts() {
    static bool watching = false;
    if (watching) return;
    watching = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemovePendingFileAndExit);
    // Past a file size limit the write fails and is reported, instead of ending the
    // program with a half-written file.
    std::signal(SIGXFSZ, SIG_IGN);
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string TemporaryNameFor(const std::string& path) {
    const std::filesystem::path target(path);
    return (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".part"))
        .string();
}

bool BeginPendingFile(const std::string& tempPath, std::string& outError) {
    WatchInterrupts();
    if (tempPath.size() >= sizeof pendingFiles[0]) {
        outError = "the path " + tempPath + " is too long";
        return false;
    }
    const int next = pendingFileAt == 0 ? 1 : 0;
    std::memcpy(pendingFiles[next], tempPath.c_str(), tempPath.size() + 1);
    pendingFileAt = next;
    return true;
}

void EndPendingFile() { pendingFileAt = -1; }

bool BeginPendingFolder(const std::string& folder, std::string& outError) {
    WatchInterrupts();
    if (folder.empty() || folder.size() >= sizeof pendingFolder) {
        outError = "the path " + folder + " cannot be kept for removal";
        return false;
    }
    std::memcpy(pendingFolder, folder.c_str(), folder.size() + 1);
    return true;
}

void EndPendingFolder() { pendingFolder[0] = '\0'; }

// A hidden file being written is removed when the program is interrupted: it is known
// before it is made, so an interruption at any moment of its life leaves nothing behind.
static void TrackHiddenFile(const char* hiddenPath) {
    std::string unused;
    if (hiddenPath == nullptr || !BeginPendingFile(hiddenPath, unused)) EndPendingFile();
}

bool WriteFileWhole(const std::string& path, const void* bytes, size_t size, std::string& outError) {
    return ReplaceFileWith(path, bytes, size, outError, TrackHiddenFile);
}
