#pragma once

// Shared pieces of the fuzz harnesses: the host memory the memory stream reads from, a
// bounded reading loop, and a scratch file per process for the readers that take a path.

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/MemCmdIO.h"

#include "platform/HostInData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace tolbfuzz {

/// Runs one input as a command boundary does: the system's failure exception (raised for a
/// failed allocation or a broken command) ends the command and is reported, not a fault.
template <class Body>
int AtCommandBoundary(Body body) {
    try {
        body();
    } catch (const SystemFailure&) {
    }
    return 0;
}

/// Makes the heap-backed host callbacks current for the whole run (the memory stream and
/// the scene allocate through them).
inline void InstallHost() {
    static HostInData inData;
    static ScopedHostInData* scope = nullptr;
    if (scope != nullptr) return;
    inData.utils = HeapHostMemory::Callbacks();
    scope = new ScopedHostInData(&inData);  // lives for the process
}

/// An exact-size host handle holding the bytes (so that ASan sees any read past the end).
class BytesHandle {
public:
    BytesHandle(const uint8_t* data, size_t size) {
        const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
        handle = utils->newHandle(size);
        if (handle != nullptr && size > 0) std::memcpy(utils->lockHandle(handle), data, size);
        if (handle != nullptr) utils->unlockHandle(handle);
    }
    ~BytesHandle() {
        if (handle != nullptr) HeapHostMemory::Callbacks()->disposeHandle(handle);
    }
    BytesHandle(const BytesHandle&) = delete;
    BytesHandle& operator=(const BytesHandle&) = delete;
    HostHandle Get() const { return handle; }

private:
    HostHandle handle = nullptr;
};

/// The loaders' loop with a bound: every command consumes at least one token, so more
/// commands than bytes means the reader stopped making progress (a hang): abort so that
/// libFuzzer keeps the input.
inline void ReadBounded(CommandIO& io, CommandEnabler& receiver, size_t byteCount) {
    const int depth = io.StackDepth();
    io.PushObject(&receiver);
    size_t commands = 0;
    while (io.HasInput() && io.StackDepth() > depth) {
        const int result = io.ProcessNextCommand();
        if (result == kCommandEndOfInput) break;
        if (++commands > byteCount + 2) {
            std::fprintf(stderr, "reader makes no progress\n");
            std::abort();
        }
    }
    while (io.StackDepth() > depth) io.PopObject();
}

/// Reads one block into receiver through the memory stream. A first line "begin <class>"
/// belongs to the receiver and is passed over, as the loaders do.
inline void ReadBlockFromMemory(const uint8_t* data, size_t size, CommandEnabler& receiver) {
    InstallHost();
    size_t start = 0;
    while (start < size && (data[start] == ' ' || data[start] == '\t')) ++start;
    if (size - start >= 6 && std::memcmp(data + start, "begin ", 6) == 0) {
        while (start < size && data[start] != '\n') ++start;
        data += start;
        size -= start;
    }
    BytesHandle bytes(data, size);
    MemCmdIO io(nullptr);
    if (io.AttachForReading(bytes.Get(), 0) != 0) return;
    ReadBounded(io, receiver, size);
}

/// The text a host handle holds, up to its first zero.
inline std::string TextOfHandle(HostHandle handle) {
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    const auto* bytes = static_cast<const char*>(utils->lockHandle(handle));
    std::string text(bytes, strnlen(bytes, static_cast<size_t>(utils->getHandleSize(handle))));
    utils->unlockHandle(handle);
    return text;
}

/// Writes the object's block into a fresh memory stream (the writers must survive
/// whatever the readers accepted) and answers the text written ("" when writing failed).
inline std::string WriteToMemory(CommandEnabler& object) {
    InstallHost();
    const HostUtilityCallbacks* utils = HeapHostMemory::Callbacks();
    // The stream grows a handle by its first free size, so it starts with some room.
    HostHandle handle = utils->newHandle(4096);
    if (handle == nullptr) return {};
    std::string text;
    {
        MemCmdIO io(nullptr);
        if (io.AttachForWriting(handle, 0) == 0) {
            const bool written = object.WriteBlock(io) == 0;
            if (io.FinishWriting() == 0 && written) text = TextOfHandle(handle);
        }
    }
    utils->disposeHandle(handle);
    return text;
}

/// A save that reads back must save again with the same bytes: what the system wrote is
/// what it reads. On a difference the two lines where the texts part are printed and the
/// run aborts, so that libFuzzer keeps the input. Nothing is compared when either side is
/// empty (a write that failed, or a read that refused what was written, is the reader's
/// concern, not this check's).
inline void ExpectSameSave(const std::string& first, const std::string& second, const char* what) {
    if (first.empty() || second.empty() || first == second) return;
    size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    const size_t lineStart = first.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = lineStart == std::string::npos || at == 0 ? 0 : lineStart + 1;
    auto lineOf = [from](const std::string& text) {
        const size_t end = text.find('\n', from);
        return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    };
    std::fprintf(stderr, "%s saved differently once read back, at byte %zu:\n  first:  %s\n  second: %s\n", what,
                 at, lineOf(first).c_str(), lineOf(second).c_str());
    std::abort();
}

/// Splits the first byte off as the choice among count readers; false for an empty input.
inline bool TakePick(const uint8_t*& data, size_t& size, uint8_t count, uint8_t& outPick) {
    if (size == 0) return false;
    outPick = data[0] % count;
    ++data;
    --size;
    return true;
}

/// Reads one block into the record, then writes the record back.
inline void ReadAndWriteBack(const uint8_t* data, size_t size, CommandEnabler& record) {
    ReadBlockFromMemory(data, size, record);
    (void)WriteToMemory(record);
}

/// A scratch file of this process with the bytes in it, for readers that take a path.
inline std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/tolb-fuzz-" + std::to_string(getpid()) + "-" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return {};
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    return path;
}

}  // namespace tolbfuzz
