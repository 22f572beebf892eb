/*
 * Reads and writes a command stream held in a host handle. Output is gathered in a growing buffer
 * and copied to the handle by FinishWriting in one go, after AttachForWriting has set the handle
 * and the offset. Input is parsed in place in the locked handle: FetchLine finds a line, and
 * NextToken cuts tokens from it until it is used up. readPosition stands at the next unread line
 * while current walks through the line at hand.
 */
#include "foundation/MemCmdIO.h"

#include "foundation/Failure.h"

#include "foundation/internal/LineTokenizer.h"

#include <algorithm>
#include <cstring>
#include <new>

static const HostUtilityCallbacks* HostUtils() {
    const HostInData* inData = CurrentHostInData();
    return inData != nullptr ? inData->utils : nullptr;
}

static constexpr int64_t kMaxHandleSize = 0x7fffffff;
static constexpr char kEndOfStreamToken[] = "**EndOfStream**";

MemCmdIO::MemCmdIO(CommandEnabler* root) : CommandIO(root, 0) {}

// The write buffer shared by the streams of the process: its pages stay mapped between
// writes, so a flatten after the first one touches no fresh memory while it writes.
static MemCmdIO::WriteBuffer sharedWriteBuffer;
// Set while a stream holds the shared buffer; a second stream alive at the same time falls back to
// its own.
static bool sharedWriteBufferInUse = false;

MemCmdIO::~MemCmdIO() {
    if (holdsSharedBuffer) sharedWriteBufferInUse = false;
    const HostUtilityCallbacks* utils = HostUtils();
    if (utils == nullptr) return;
    if (readAddress != nullptr) utils->unlockHandle(readHandle);
}

int MemCmdIO::AttachForReading(HostHandle handle, int start) {
    const HostUtilityCallbacks* utils = HostUtils();
    // The old handle is unlocked before its fields are overwritten. The new one stays locked until
    // the next attach or the destructor, since tokens are read straight from its address.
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
    writeHandle = nullptr;
    writeOffset = 0;
    written = 0;
    if (writeBuffer == nullptr) {
        holdsSharedBuffer = !sharedWriteBufferInUse;
        if (holdsSharedBuffer) sharedWriteBufferInUse = true;
        writeBuffer = holdsSharedBuffer ? &sharedWriteBuffer : &ownBuffer;
    }
    if (utils == nullptr || handle == nullptr) return kCommandFailed;
    // A trial lock: it shows early whether the host can give an address. The handle is not kept
    // locked, as FinishWriting may resize it.
    if (utils->lockHandle(handle) == nullptr) return kCommandFailed;
    utils->unlockHandle(handle);
    int64_t size = static_cast<int64_t>(utils->getHandleSize(handle));
    if (size > kMaxHandleSize) size = kMaxHandleSize;
    if (offset < 0) offset = 0;
    // An offset of 500 in a handle of 200 bytes becomes 200, so no gap of unset bytes arises
    // before the output.
    if (offset > size) offset = static_cast<int>(size);
    writeHandle = handle;
    writeOffset = offset;
    return kCommandOk;
}

int MemCmdIO::BytesWritten() const { return static_cast<int>(written); }

char* MemCmdIO::AppendRoom(size_t n) {
    // One byte is held back for the zero that FinishWriting appends.
    if (writeBuffer == nullptr || written + n > static_cast<size_t>(kMaxHandleSize - writeOffset - 1)) RaiseFailure();
    if (writeBuffer->capacity < written + n) {
        // Doubling keeps copying rare over many small lines: a small first request takes 65536
        // bytes, the first beyond that 131072.
        const size_t capacity = std::max({written + n, writeBuffer->capacity * 2, size_t{1} << 16});
        std::unique_ptr<char[]> grown(new (std::nothrow) char[capacity]);
        if (!grown) RaiseFailure();
        if (written > 0) std::memcpy(grown.get(), writeBuffer->bytes.get(), written);
        writeBuffer->bytes = std::move(grown);
        writeBuffer->capacity = capacity;
    }
    char* room = writeBuffer->bytes.get() + written;
    // Counted at once, so the caller has to fill the n bytes, and before the next call, which may
    // move the buffer.
    written += n;
    return room;
}

int MemCmdIO::WriteLine() {
    const char* line = LineBuffer();
    size_t length = strnlen(line, LineBufferSize() - 1);
    size_t depth = static_cast<size_t>(StackDepth());
    // A line that brings its own line end gets no second one.
    const bool ended = length > 0 && line[length - 1] == '\n';
    char* out = AppendRoom(depth + length + (ended ? 0 : 1));
    std::memset(out, ' ', depth);
    std::memcpy(out + depth, line, length);
    if (!ended) out[depth + length] = '\n';
    return kCommandOk;
}

int MemCmdIO::WriteBytes(const void* bytes, int count) {
    if (count <= 0) return kCommandOk;
    // Raw bytes get neither indentation nor line end, so the reader has to know their count.
    std::memcpy(AppendRoom(static_cast<size_t>(count)), bytes, static_cast<size_t>(count));
    return kCommandOk;
}

int MemCmdIO::FinishWriting() {
    // The mark goes in before the total is formed, so written includes its line. It overwrites the
    // line buffer.
    std::memcpy(LineBuffer(), kEndOfStreamToken, sizeof kEndOfStreamToken);
    WriteLine();
    const HostUtilityCallbacks* utils = HostUtils();
    if (utils == nullptr || writeHandle == nullptr) return kCommandOk;
    // Offset 100 and 50 bytes written make 151, with the closing zero at index 150.
    const uint64_t total = static_cast<uint64_t>(writeOffset) + written + 1;
    HostHandle handle = writeHandle;
    if (utils->getHandleSize(handle) != total && utils->resizeHandle(total, &handle) != kHostErrNone)
        return kCommandFailed;
    writeHandle = handle;
    auto* base = static_cast<char*>(utils->lockHandle(writeHandle));
    if (base == nullptr) return kCommandFailed;
    if (written > 0) std::memcpy(base + writeOffset, writeBuffer->bytes.get(), written);
    base[writeOffset + written] = '\0';
    utils->unlockHandle(writeHandle);
    return kCommandOk;
}

bool MemCmdIO::HasInput() {
    if (readAddress == nullptr) return false;
    // May be true with nothing but blank lines or comments left, so NextToken can still report the
    // end.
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
        // Moves past the whole line and its feed before the text is cut at a zero byte, so what
        // follows the zero is skipped.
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
        // A # opens a comment where a token would start; inside a token it is an ordinary
        // character.
        if (p >= lineEnd || *p == '#') {
            current = nullptr;
            continue;
        }
        const char* first = p;
        const char* last = nullptr;
        const bool quoted = *p == '"';
        if (quoted) {
            // To the closing quote or the end of the line. Before a quote, each pair of
            // backslashes stands for one and an odd one left makes the quote part of the
            // token; other backslashes stand for themselves.
            ++p;
            int length = 0;
            // One place is kept for the terminator. A longer token is cut, yet read to its end, so
            // the next call starts at the following token.
            int room = out != nullptr && size > 0 ? size - 1 : 0;
            auto append = [&](char c, int count) {
                for (; count > 0 && length < room; --count) out[length++] = c;
            };
            bool closed = false;
            while (p < lineEnd) {
                if (*p == '\\') {
                    const char* runEnd = p;
                    while (runEnd < lineEnd && *runEnd == '\\') ++runEnd;
                    int run = static_cast<int>(runEnd - p);
                    p = runEnd;
                    if (p == lineEnd || *p != '"') {
                        append('\\', run);
                        continue;
                    }
                    // Three backslashes before a quote give one backslash and a quote, and the
                    // token goes on; two give one backslash, and the quote, left unread here,
                    // closes the token on the next pass.
                    append('\\', run / 2);
                    if (run % 2 == 0) continue;  // the quote closes the token
                    append('"', 1);
                    ++p;
                    continue;
                }
                if (*p == '"') {
                    ++p;
                    closed = true;
                    break;
                }
                append(*p, 1);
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
        // Only the bare mark ends the stream: a quoted value that reads the same (a name,
        // a text) is data.
        if (!quoted && first != nullptr && static_cast<size_t>(last - first) == sizeof kEndOfStreamToken - 1 &&
            std::memcmp(first, kEndOfStreamToken, sizeof kEndOfStreamToken - 1) == 0) {
            // Whatever follows the mark is given up, so later calls report the end as well.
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
    // Also undoes the jump made at the end mark. If no line was half read before, the next
    // NextToken gives the same token again.
    readPosition = savedPosition;
    current = lineEnd = nullptr;
    return result;
}

int MemCmdIO::ReadBytes(void* buffer, int count) {
    // A rest that is too short fails as a whole and moves nothing. Reading begins at readPosition,
    // which after a fetched line is right behind its feed.
    if (readAddress == nullptr || count < 0 || readSize - readPosition < count) return kCommandEndOfInput;
    if (buffer != nullptr && count > 0)
        std::memcpy(buffer, readAddress + readPosition, static_cast<size_t>(count));
    readPosition += count;
    return kCommandOk;
}
