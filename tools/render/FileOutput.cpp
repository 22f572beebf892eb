#include "FileOutput.h"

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

bool WriteFileWhole(const std::string& path, const void* bytes, size_t size, std::string& outError) {
    // A device or a pipe ("/dev/stdout") is written in place: it cannot be replaced.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    const bool inPlace = !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    const std::string temp = inPlace ? path : TemporaryNameFor(path);
    if (!inPlace && !BeginPendingFile(temp, outError)) return false;
    const int file = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) {
        outError = SystemError("cannot write " + path);
        if (!inPlace) EndPendingFile();
        return false;
    }
    const auto* next = static_cast<const uint8_t*>(bytes);
    size_t left = size;
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(file, next, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        next += written;
        left -= size_t(written);
    }
    // Some file systems report a full disk only when the data reaches them.
    if (ok && ::fsync(file) != 0 && errno != EINVAL && errno != EROFS) ok = false;
    if (!ok) outError = SystemError("cannot write " + path);
    if (::close(file) != 0 && ok) {
        outError = SystemError("cannot write " + path);
        ok = false;
    }
    if (inPlace) return ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        outError = SystemError("cannot write " + path);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    EndPendingFile();
    return ok;
}
