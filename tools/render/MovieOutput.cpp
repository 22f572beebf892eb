/*
 * Turns a host's rendered output into an AVI movie, one frame per call. Open starts the movie
 * under a temporary name, Add converts and appends the current image, and Close finishes the file
 * and renames it to the requested path. The temporary name stays registered for removal on
 * interruption until the movie is renamed or deleted. Add and Close use the writer's handle
 * unchecked, so they need a successful Open first.
 */
#include "MovieOutput.h"

#include "FileOutput.h"

#include "io/AviMovie.h"

#include "platform/StandInHost.h"

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

MovieOutput::~MovieOutput() {
    // The handle is null after Close, even a failed one, so only a movie left open is discarded
    // here.
    if (movie == nullptr) return;
    (void)aviClose(movie);
    ::unlink(tempPath.c_str());
    EndPendingFile();
}

bool MovieOutput::Open(const std::string& path, double framesPerSecond, std::string& outError) {
    finalPath = path;
    tempPath = TemporaryNameFor(path);
    // Registered before the file is created, so an interruption in between leaves nothing behind.
    if (!BeginPendingFile(tempPath, outError)) return false;
    // The writer says only that it could not open the file: a first opening here keeps the
    // system's reason (a folder that is missing or not writable).
    const int probe = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (probe < 0) {
        outError = SystemError("cannot write the movie " + finalPath);
        EndPendingFile();
        return false;
    }
    ::close(probe);
    movie = aviOpen(tempPath.c_str(), framesPerSecond, nullptr);
    if (movie == nullptr) {
        ::unlink(tempPath.c_str());
        EndPendingFile();
        outError = "cannot write the movie " + finalPath;
        return false;
    }
    return true;
}

bool MovieOutput::Add(const StandInHost& host, std::string& outError) {
    const HostWorld& world = host.Output();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = world.width;
    info.bmiHeader.biHeight = world.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* memory = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, 0, &memory, nullptr, 0);
    if (bitmap == nullptr || memory == nullptr) {
        outError = "out of memory for a movie frame";
        return false;
    }
    // Rows of 3-byte pixels padded to 4 bytes, bottom row first, blue first.
    const size_t stride = (size_t(world.width) * 3 + 3) & ~size_t(3);
    auto* bits = static_cast<uint8_t*>(memory);
    // Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and NaN fails both
    // comparisons and gives 0.
    auto unit = [](float v) { return uint8_t((v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f)) * 255.0f + 0.5f); };
    for (int32_t y = 0; y < world.height; ++y) {
        uint8_t* row = bits + size_t(world.height - 1 - y) * stride;
        for (int32_t x = 0; x < world.width; ++x) {
            const FloatColor c = host.OutputPixel(x, y);
            row[x * 3] = unit(c.blue);
            row[x * 3 + 1] = unit(c.green);
            row[x * 3 + 2] = unit(c.red);
        }
    }
    const HRESULT result = aviAddFrame(movie, bitmap);
    DeleteObject(bitmap);
    // Fail returns false, so the right side both fills in the message and gives the result.
    return result == AVIERR_OK || Fail(result, outError);
}

bool MovieOutput::Close(std::string& outError) {
    const HRESULT result = aviClose(movie);
    // Cleared whatever the result, so the destructor cannot close the handle twice.
    movie = nullptr;
    bool ok = result == AVIERR_OK || Fail(result, outError);
    if (ok && ::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        outError = SystemError("cannot write the movie " + finalPath);
        ok = false;
    }
    if (!ok) ::unlink(tempPath.c_str());
    EndPendingFile();
    return ok;
}

bool MovieOutput::Fail(long result, std::string& outError) {
    char text[256];
    aviErrorText(HRESULT(result), text, sizeof text);
    outError = "cannot write the movie " + finalPath + ": " + text;
    return false;
}
