#include "foundation/MemCmdIO.h"

#include "foundation/Failure.h"

#include "foundation/internal/LineTokenizer.h"

#include <cstring>

static const HostUtilityCallbacks* HostUtils() {
    const HostInData* inData = CurrentHostInData();
    return inData != nullptr ? inData->utils : nullptr;
}

static constexpr int64_t kMaxHandleSize = 0x7fffffff;
static constexpr char kEndOfStreamToken[] = "**EndOfStream**";

MemCmdIO::MemCmdIO(CommandEnabler* root) : CommandIO(root, 0) {}

MemCmdIO::~MemCmdIO() {
    const HostUtilityCallbacks* utils = HostUtils();
    if (utils == nullptr) return;
    if (readAddress != nullptr) utils->unlockHandle(readHandle);
    if (writeBase != nullptr) utils->unlockHandle(writeHandle);
}

int MemCmdIO::AttachForReading(HostHandle handle, int start) {
    const HostUtilityCallbacks* utils = HostUtils();
    if (readAddress != nullptr && utils != nullptr) utils->unlockHandle(readHandle);
    readHandle = handle;
    readAddress = nullptr;
    readSize = 0;
    readPosition = 0;
    current = lineEnd = nullptr;
    if (utils == nullptr || handle == nullptr) return kCommandFailed;
    readAddress = static_cast<const char*>(utils->lockHandle(handle));
    if (readAddress == nullptr) return kCommandFailed;
    uint64_t size = utils->getHandleSize(handle);
    readSize = static_cast<int>(size > static_cast<uint64_t>(kMaxHandleSize) ? kMaxHandleSize : size);
    readPosition = start < 0 ? 0 : start;
    return kCommandOk;
}

int MemCmdIO::AttachForWriting(HostHandle handle, int offset) {
    const HostUtilityCallbacks* utils = HostUtils();
    if (writeBase != nullptr && utils != nullptr) utils->unlockHandle(writeHandle);
    writeHandle = handle;
    writeBase = nullptr;
    writeOffset = 0;
    handleSize = 0;
    growthAmount = freeBytes = 0;
    if (utils == nullptr || handle == nullptr) return kCommandFailed;
    writeBase = static_cast<char*>(utils->lockHandle(handle));
    if (writeBase == nullptr) return kCommandFailed;
    handleSize = static_cast<int64_t>(utils->getHandleSize(handle));
    if (handleSize > kMaxHandleSize) handleSize = kMaxHandleSize;
    if (offset < 0) offset = 0;
    if (offset > handleSize) offset = static_cast<int>(handleSize);
    writeOffset = offset;
    freeBytes = growthAmount = static_cast<int>(handleSize - offset);
    return kCommandOk;
}

int MemCmdIO::BytesWritten() const { return static_cast<int>(handleSize - freeBytes - writeOffset); }

// Grows the write handle geometrically (by the first free size, or by what is already
// used when that is more), so a long text costs few resizes. 100 when it cannot grow.
int MemCmdIO::GrowHandle() {
    const HostUtilityCallbacks* utils = HostUtils();
    if (writeHandle == nullptr || growthAmount == 0 || utils == nullptr) return 100;
    if (writeBase != nullptr) {
        utils->unlockHandle(writeHandle);
        writeBase = nullptr;
    }
    int64_t oldSize = static_cast<int64_t>(utils->getHandleSize(writeHandle));
    int64_t used = oldSize - freeBytes;
    int64_t increment = growthAmount > used ? growthAmount : used;
    int64_t newSize = oldSize + increment;
    if (newSize > kMaxHandleSize) newSize = kMaxHandleSize;
    HostHandle handle = writeHandle;
    bool resized =
        newSize > oldSize && utils->resizeHandle(static_cast<uint64_t>(newSize), &handle) == kHostErrNone;
    writeHandle = handle;
    writeBase = static_cast<char*>(utils->lockHandle(writeHandle));
    if (writeBase == nullptr) return 100;
    if (!resized) return 100;
    handleSize = static_cast<int64_t>(utils->getHandleSize(writeHandle));
    freeBytes = static_cast<int>(handleSize - used);
    return 0;
}

int MemCmdIO::WriteLine() {
    const char* line = LineBuffer();
    int length = static_cast<int>(strnlen(line, LineBufferSize() - 1));
    int depth = StackDepth();
    int needed = length + depth + 1;
    while (writeBase == nullptr || freeBytes < needed) {
        if (GrowHandle() != 0) RaiseFailure();
    }
    char* out = writeBase + (handleSize - freeBytes);
    std::memset(out, ' ', static_cast<size_t>(depth));
    std::memcpy(out + depth, line, static_cast<size_t>(length));
    out[depth + length] = '\n';
    freeBytes -= needed;
    return kCommandOk;
}

int MemCmdIO::WriteBytes(const void* bytes, int count) {
    if (count <= 0) return kCommandOk;
    while (writeBase == nullptr || count >= freeBytes) {
        if (GrowHandle() != 0) RaiseFailure();
    }
    std::memcpy(writeBase + (handleSize - freeBytes), bytes, static_cast<size_t>(count));
    freeBytes -= count;
    return kCommandOk;
}

int MemCmdIO::FinishWriting() {
    std::memcpy(LineBuffer(), kEndOfStreamToken, sizeof kEndOfStreamToken);
    WriteLine();
    const HostUtilityCallbacks* utils = HostUtils();
    if (utils == nullptr || writeHandle == nullptr) return kCommandOk;
    int64_t used = handleSize - freeBytes;
    if (freeBytes >= 1) writeBase[used] = '\0';
    if (writeBase != nullptr) {
        utils->unlockHandle(writeHandle);
        writeBase = nullptr;
    }
    HostHandle handle = writeHandle;
    if (utils->resizeHandle(static_cast<uint64_t>(used + 1), &handle) == kHostErrNone) {
        writeHandle = handle;
        handleSize = used + 1;
    }
    writeHandle = handle;
    freeBytes = static_cast<int>(handleSize - used);
    return kCommandOk;
}

bool MemCmdIO::HasInput() {
    if (readAddress == nullptr) return false;
    return readPosition < readSize || current != nullptr;
}

// The next non-empty line from the read position, in place: [current, lineEnd). A zero
// byte ends the line's text as the line buffer's terminator would.
bool MemCmdIO::FetchLine() {
    current = lineEnd = nullptr;
    if (readAddress == nullptr) return false;
    while (readPosition < readSize) {
        const char* start = readAddress + readPosition;
        size_t remaining = static_cast<size_t>(readSize - readPosition);
        const auto* feed = static_cast<const char*>(std::memchr(start, '\n', remaining));
        size_t length = feed != nullptr ? static_cast<size_t>(feed - start) : remaining;
        readPosition += static_cast<int>(length) + (feed != nullptr ? 1 : 0);
        length = strnlen(start, length);
        if (length == 0) continue;
        current = start;
        lineEnd = start + length;
        return true;
    }
    return false;
}

int MemCmdIO::NextToken(char* out, int size) {
    if (!HasInput()) return kCommandEndOfInput;
    for (;;) {
        if (current == nullptr && !FetchLine()) return kCommandEndOfInput;
        const char* p = current;
        while (p < lineEnd && IsTokenSpace(static_cast<unsigned char>(*p))) ++p;
        if (p >= lineEnd || *p == '#') {
            current = nullptr;
            continue;
        }
        const char* first = p;
        const char* last = nullptr;
        if (*p == '"') {
            // To the closing quote or the end of the line; backslash + quote is a quote.
            ++p;
            int length = 0;
            int room = out != nullptr && size > 0 ? size - 1 : 0;
            bool closed = false;
            while (p < lineEnd) {
                char c = *p;
                if (c == '"') {
                    ++p;
                    closed = true;
                    break;
                }
                if (c == '\\' && p + 1 < lineEnd && p[1] == '"') {
                    c = '"';
                    ++p;
                }
                if (length < room) out[length++] = c;
                ++p;
            }
            if (out != nullptr && size > 0) out[length] = '\0';
            current = closed && p < lineEnd ? p : nullptr;
            first = out;
            last = out != nullptr ? out + length : nullptr;
        } else {
            while (p < lineEnd && !IsTokenSpace(static_cast<unsigned char>(*p))) ++p;
            foundation::detail::CopyTokenCut(first, p, out, size);
            current = p < lineEnd ? p + 1 : nullptr;
            last = p;
        }
        if (first != nullptr && static_cast<size_t>(last - first) == sizeof kEndOfStreamToken - 1 &&
            std::memcmp(first, kEndOfStreamToken, sizeof kEndOfStreamToken - 1) == 0) {
            readPosition = readSize;
            current = nullptr;
            return kCommandEndOfInput;
        }
        return kCommandOk;
    }
}

int MemCmdIO::PeekToken(char* out, int size) {
    int savedPosition = readPosition;
    int result = NextToken(out, size);
    readPosition = savedPosition;
    current = lineEnd = nullptr;
    return result;
}

int MemCmdIO::ReadBytes(void* buffer, int count) {
    if (readAddress == nullptr || count < 0 || readSize - readPosition < count) return kCommandEndOfInput;
    if (buffer != nullptr && count > 0)
        std::memcpy(buffer, readAddress + readPosition, static_cast<size_t>(count));
    readPosition += count;
    return kCommandOk;
}
