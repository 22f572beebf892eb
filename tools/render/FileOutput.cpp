#include "FileOutput.h"

#include "foundation/FileReplacement.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

// A signal handler may only read a plain buffer.
static char pendingFile[4096];

static void RemovePendingFileAndExit(int signal) {
    if (pendingFile[0] != '\0') ::unlink(pendingFile);
    ::_exit(128 + signal);
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string TemporaryNameFor(const std::string& path) {
    const std::filesystem::path target(path);
    return (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".part"))
        .string();
}

bool BeginPendingFile(const std::string& tempPath, std::string& outError) {
    static bool watching = false;
    if (!watching) {
        watching = true;
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemovePendingFileAndExit);
        // Past a file size limit the write fails and is reported, instead of ending the
        // program with a half-written file.
        std::signal(SIGXFSZ, SIG_IGN);
    }
    if (tempPath.size() >= sizeof pendingFile) {
        outError = "the path " + tempPath + " is too long";
        return false;
    }
    std::memcpy(pendingFile, tempPath.c_str(), tempPath.size() + 1);
    return true;
}

void EndPendingFile() { pendingFile[0] = '\0'; }

// A hidden file being written is removed when the program is interrupted.
static void TrackHiddenFile(const char* hiddenPath) {
    std::string unused;
    if (hiddenPath == nullptr || !BeginPendingFile(hiddenPath, unused)) EndPendingFile();
}

bool WriteFileWhole(const std::string& path, const void* bytes, size_t size, std::string& outError) {
    return ReplaceFileWith(path, bytes, size, outError, TrackHiddenFile);
}
