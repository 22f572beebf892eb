/*
 * Reads and writes files through one 64 KB buffer that serves either read-ahead or pending writes,
 * as bufferMode tells. fileOffset follows the descriptor's own offset, and the logical position is
 * worked out from it and the buffer, so switching direction first flushes the writes or gives back
 * the read-ahead. OpenWrite writes to a replacement that Close finishes or Abandon discards, while
 * the other opens work on the file itself. A failed system write is remembered in writeFailed
 * until the next open or Reset, and Flush and Close report it. Big-endian number helpers, a line
 * reader and a few path functions build on this.
 */
#include "foundation/AFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

static constexpr int kFileBufferSize = 64 * 1024;
// Positions are 32-bit signed in the interface.
static constexpr int64_t kMaxFileOffset = 0x7fffffff;

AFile::AFile(const char* path) : path(path) {}

// A destructor cannot report: writers close (and check) before the file goes. A writer left
// by an exception wrote part of its file, which must not replace the whole old one.
AFile::~AFile() {
    // Compares with the count taken at opening, so a file opened and closed normally while another
    // exception is already unwinding (1 then, 1 now) is still finished; 0 then and 1 now means its
    // own writer was cut short.
    if (replacement.IsOpen() && std::uncaught_exceptions() > uncaughtAtOpen) {
        Abandon();
        return;
    }
    (void)Close();
}

int AFile::Reset() {
    replacement.Abandon();  // a half-written replacement never stays behind
    // With a null path, the open calls fail in OpenWith.
    path = nullptr;
    fd = -1;
    seekBase = 0;
    bufferMode = BufferMode::Idle;
    bufferPos = bufferEnd = 0;
    fileOffset = 0;
    writeFailed = false;
    return 0;
}

// Common start of the open calls: closes what was open, clears the state and opens path. Negative
// flags stop after the clearing, which OpenWrite uses before it opens its replacement.
int AFile::OpenWith(int flags, bool mustBeFile) {
    (void)Close();  // a failed write of the file open before was its writer's to check
    // Cleared only after Close, which may set it for the previous file; the new file must not
    // inherit that failure.
    writeFailed = false;
    seekBase = 0;
    fileOffset = 0;
    bufferMode = BufferMode::Idle;
    bufferPos = bufferEnd = 0;
    if (path == nullptr) return -1;
    if (flags < 0) return 0;  // only closed and reset
    int handle = ::open(path, flags | O_CLOEXEC, 0666);
    if (handle < 0) return -1;
    struct stat info;
    // POSIX lets a directory be opened for reading, so a successful open does not prove that this
    // is a file.
    if (mustBeFile && (::fstat(handle, &info) != 0 || S_ISDIR(info.st_mode))) {
        ::close(handle);
        return -1;
    }
    fd = handle;
    return 0;
}

int AFile::OpenRead(const char*, const char*, int) { return OpenWith(O_RDONLY, true) == 0 ? 0 : -1; }

// The file must exist, as O_CREAT is not given. The offset is moved to the end once, at opening,
// and a later Seek can move it elsewhere.
int AFile::OpenAppend(const char*, const char*, int) {
    if (OpenWith(O_WRONLY, true) != 0) return -1;
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        (void)Close();  // nothing written yet
        return -1;
    }
    fileOffset = end;
    return 0;
}

// Returns 1 on failure, as OpenReadWrite does, where OpenRead and OpenAppend return -1; callers
// should test for nonzero.
int AFile::OpenWrite(const char*, const char*, int) {
    if (OpenWith(-1, false) != 0 || path == nullptr) return 1;
    const int handle = replacement.Open(path);
    if (handle < 0) return 1;
    fd = handle;
    uncaughtAtOpen = std::uncaught_exceptions();
    return 0;
}

int AFile::OpenReadWrite(const char*, const char*, int) {
    return OpenWith(O_RDWR | O_CREAT, true) == 0 ? 0 : 1;
}

// Closing a file that is not open returns 0, so a failure is reported by the Close that ends the
// file and not by a second one; Flush still reports it.
int AFile::Close() {
    if (fd < 0) return 0;
    // Must come before Finish, both to get the last bytes out and to let a failure here set
    // writeFailed, which decides whether the replacement is accepted.
    FlushWrites();
    if (replacement.IsOpen()) {
        // The replacement owns its descriptor, so ::close is called only for files opened
        // directly.
        if (!replacement.Finish(!writeFailed)) writeFailed = true;
    } else if (::close(fd) != 0) {
        writeFailed = true;
    }
    fd = -1;
    bufferMode = BufferMode::Idle;
    bufferPos = bufferEnd = 0;
    return writeFailed ? -1 : 0;
}

// Pending bytes are dropped unwritten. A file opened without a replacement has nothing to discard
// and is closed normally, pending bytes included.
void AFile::Abandon() {
    if (!replacement.IsOpen()) {
        (void)Close();
        return;
    }
    replacement.Abandon();
    fd = -1;
    bufferMode = BufferMode::Idle;
    bufferPos = bufferEnd = 0;
}

int AFile::Flush() {
    if (fd >= 0) FlushWrites();
    return writeFailed ? -1 : 0;
}

bool AFile::EnsureBuffer() {
    // Allocated on first use and then kept. If memory runs out, Read goes on without a buffer,
    // while Write returns 0.
    if (!buffer) buffer.reset(new (std::nothrow) unsigned char[kFileBufferSize]);
    return buffer != nullptr;
}

// Writes the pending bytes at the file offset. A failure is remembered in writeFailed.
bool AFile::FlushWrites() {
    // Does nothing in the other modes, so callers may call it without checking the mode first.
    if (bufferMode != BufferMode::Writing) return true;
    int done = 0;
    bool ok = true;
    // write may take only part of the bytes, so the loop goes on from done; an interrupted call is
    // repeated.
    while (done < bufferEnd) {
        ssize_t n = ::write(fd, buffer.get() + done, static_cast<size_t>(bufferEnd - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<int>(n);
    }
    // Counts only the bytes that got out. After a failure the rest is dropped with the buffer, and
    // writeFailed records the loss.
    fileOffset += done;
    if (!ok) writeFailed = true;
    bufferMode = BufferMode::Idle;
    bufferPos = bufferEnd = 0;
    return ok;
}

// Gives back the bytes read ahead: the system's offset returns to the logical position.
void AFile::DropReadAhead() {
    if (bufferMode != BufferMode::Reading) return;
    // With 65536 bytes read and 100 consumed, 65436 are ahead and the offset goes back from 65536
    // to 100. Without this, the next write would land after the read-ahead instead of at the
    // reader's position.
    int ahead = bufferEnd - bufferPos;
    if (ahead > 0) {
        off_t at = ::lseek(fd, static_cast<off_t>(fileOffset - ahead), SEEK_SET);
        if (at >= 0) fileOffset = at;
    }
    bufferMode = BufferMode::Idle;
    bufferPos = bufferEnd = 0;
}

int AFile::Size() {
    if (fd < 0) return 0;
    // Pending bytes are not yet in the file, so fstat would leave them out.
    FlushWrites();
    struct stat info;
    if (::fstat(fd, &info) != 0) return 0;
    return static_cast<int>(info.st_size > kMaxFileOffset ? kMaxFileOffset : info.st_size);
}

int AFile::Tell() {
    if (fd < 0) return -1;
    // After a first fill of 65536 bytes with 100 consumed, the position is 65536 - 65436 = 100;
    // with 40 bytes pending at offset 1000 it is 1040.
    int64_t position = fileOffset;
    if (bufferMode == BufferMode::Reading)
        position -= bufferEnd - bufferPos;
    else if (bufferMode == BufferMode::Writing)
        position += bufferEnd;
    return static_cast<int>(position > kMaxFileOffset ? kMaxFileOffset : position);
}

// Makes the current position the zero point for Seek and ReadAt. Tell is not affected and stays
// absolute.
int AFile::SetSeekBase() {
    if (fd < 0) return -1;
    seekBase = Tell();
    return 0;
}

int AFile::Seek(int offset) {
    if (fd < 0) return -1;
    // Added in 64 bits, so a large base plus a large offset is rejected by the range check instead
    // of overflowing. A negative offset may reach back before the base, down to the start of the
    // file.
    int64_t target = static_cast<int64_t>(seekBase) + offset;
    if (target < 0 || target > kMaxFileOffset) return -1;
    if (bufferMode == BufferMode::Reading) {
        // Within the bytes read ahead: move in the buffer, no system call.
        int64_t bufferStart = fileOffset - bufferEnd;
        if (target >= bufferStart && target <= fileOffset) {
            bufferPos = static_cast<int>(target - bufferStart);
            return 0;
        }
        bufferMode = BufferMode::Idle;
        bufferPos = bufferEnd = 0;
    }
    // Pending bytes belong at the old position, so they go out before the offset moves.
    FlushWrites();
    off_t at = ::lseek(fd, static_cast<off_t>(target), SEEK_SET);
    if (at < 0) return -1;
    fileOffset = at;
    return 0;
}

int AFile::Write(const void* bytes, int count) {
    if (fd < 0 || bytes == nullptr || count <= 0) return 0;
    DropReadAhead();
    if (!EnsureBuffer()) return 0;
    // With 60000 bytes pending, 10000 more would make 70000, over 65536, so the pending ones are
    // written first. This also keeps the order right for large blocks, which bypass the buffer.
    if (bufferMode == BufferMode::Writing && bufferEnd + count > kFileBufferSize) {
        if (!FlushWrites()) return 0;
    }
    const auto* source = static_cast<const unsigned char*>(bytes);
    if (count >= kFileBufferSize) {
        // Large blocks go straight to the file.
        int done = 0;
        while (done < count) {
            ssize_t n = ::write(fd, source + done, static_cast<size_t>(count - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                writeFailed = true;
                // Part of the block may have been written, so the offset still advances by that
                // part although the call returns 0.
                fileOffset += done;
                return 0;
            }
            done += static_cast<int>(n);
        }
        fileOffset += done;
        return count;
    }
    if (bufferMode != BufferMode::Writing) {
        bufferMode = BufferMode::Writing;
        bufferPos = bufferEnd = 0;
    }
    std::memcpy(buffer.get() + bufferEnd, source, static_cast<size_t>(count));
    bufferEnd += count;
    return count;
}

int AFile::Read(void* destination, int count) {
    if (fd < 0 || destination == nullptr || count <= 0) return 0;
    // Read uses the same buffer, so pending writes must leave it first; this also lets the read
    // see them.
    FlushWrites();
    auto* target = static_cast<unsigned char*>(destination);
    int done = 0;
    if (bufferMode == BufferMode::Reading) {
        int available = bufferEnd - bufferPos;
        int take = available < count ? available : count;
        std::memcpy(target, buffer.get() + bufferPos, static_cast<size_t>(take));
        bufferPos += take;
        done = take;
    }
    // Repeats until count bytes are there, so a shorter result means the end of the file or a
    // failed read.
    while (done < count) {
        int wanted = count - done;
        // A remainder of 64 KB or more goes straight to the caller, saving a copy; the same path
        // serves when no buffer can be had.
        if (wanted >= kFileBufferSize || !EnsureBuffer()) {
            ssize_t n = ::read(fd, target + done, static_cast<size_t>(wanted));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            fileOffset += n;
            done += static_cast<int>(n);
            continue;
        }
        ssize_t n = ::read(fd, buffer.get(), kFileBufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bufferMode = BufferMode::Idle;
            bufferPos = bufferEnd = 0;
            break;
        }
        fileOffset += n;
        bufferMode = BufferMode::Reading;
        bufferEnd = static_cast<int>(n);
        int take = bufferEnd < wanted ? bufferEnd : wanted;
        std::memcpy(target + done, buffer.get(), static_cast<size_t>(take));
        bufferPos = take;
        done += take;
    }
    return done;
}

// Reads at a position counted from the seek base without moving the file's own, since pread leaves
// the descriptor's offset alone. Any read-ahead therefore stays valid.
int AFile::ReadAt(int offset, void* destination, int count) {
    if (fd < 0 || destination == nullptr || count <= 0 || offset < 0) return 0;
    // pread sees only what is in the file, so pending bytes must be written first.
    FlushWrites();
    auto* target = static_cast<unsigned char*>(destination);
    const int64_t start = static_cast<int64_t>(seekBase) + offset;
    int done = 0;
    while (done < count) {
        if (start + done > kMaxFileOffset) break;
        ssize_t n = ::pread(fd, target + done, static_cast<size_t>(count - done), static_cast<off_t>(start + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int>(n);
    }
    return done;
}

// The next byte, or -1 at the end or on failure.
int AFile::ReadOneByte() {
    if (bufferMode == BufferMode::Reading && bufferPos < bufferEnd) return buffer[bufferPos++];
    unsigned char byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

// Takes LF or CR as the end of a line and drops it. For "a", an empty line and "b" separated by
// LF, ReadLine gives "a" then "b", while ReadLineKeepEmpty gives "a", " " and "b"; the single
// blank keeps an empty line apart from the 0 returned at the end.
int AFile::ReadLineImpl(char* destination, int count, bool keepEmpty) {
    if (destination == nullptr) return 0;
    if (count < 0) count = 0;
    int stored = 0;
    bool first = true;
    for (;;) {
        int c = ReadOneByte();
        if (c < 0) break;
        if (c == '\n' || c == '\r') {
            if (stored > 0) break;
            if (keepEmpty && first) {
                if (count >= 1) destination[stored++] = ' ';
                break;
            }
            first = false;
            continue;
        }
        first = false;
        destination[stored++] = static_cast<char>(c);
        // A longer line is cut here, and its remainder comes back from the next call.
        if (stored >= count) break;
    }
    // For a count of 1 or more, the terminator can fall at index count, so destination needs count
    // + 1 bytes.
    destination[stored] = '\0';
    return stored;
}

int AFile::ReadLine(char* destination, int count) { return ReadLineImpl(destination, count, false); }

int AFile::ReadLineKeepEmpty(char* destination, int count) { return ReadLineImpl(destination, count, true); }

// Returns 0 whatever Write reports, as the other number writers do; a failed system write shows in
// Flush or Close.
int AFile::WriteByte(int value) {
    unsigned char byte = static_cast<unsigned char>(value & 0xff);
    Write(&byte, 1);
    return 0;
}

int AFile::WriteByte(unsigned value) {
    unsigned char byte = static_cast<unsigned char>(value & 0xffu);
    Write(&byte, 1);
    return 0;
}

// High byte first: 0x1234 is written as 12 34. Bits above the low 16 are dropped.
int AFile::WriteU16BE(uint32_t value) {
    unsigned char bytes[2] = {static_cast<unsigned char>((value >> 8) & 0xff),
                              static_cast<unsigned char>(value & 0xff)};
    Write(bytes, 2);
    return 0;
}

int AFile::WriteI32BE(int32_t value) {
    // Shifted as unsigned, so negative values give their two's complement bytes: -2 becomes FF FF
    // FF FE.
    uint32_t bits = static_cast<uint32_t>(value);
    unsigned char bytes[4] = {
        static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>((bits >> 16) & 0xff),
        static_cast<unsigned char>((bits >> 8) & 0xff), static_cast<unsigned char>(bits & 0xff)};
    Write(bytes, 4);
    return 0;
}

// Copies the bit pattern instead of converting the value, so 1.0f goes out as 3F 80 00 00;
// ReadFloatBE reverses it.
int AFile::WriteFloatBE(float value) {
    int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return WriteI32BE(bits);
}

// Gives 0 at the end of the file and still returns 0, so the result does not tell a missing byte
// from a zero one.
int AFile::ReadByte(uint8_t* outValue) {
    unsigned char byte = 0;
    Read(&byte, 1);
    if (outValue != nullptr) *outValue = byte;
    return 0;
}

int AFile::ReadBool(bool* outValue) {
    unsigned char byte = 0;
    Read(&byte, 1);
    if (outValue != nullptr) *outValue = byte != 0;
    return 0;
}

int AFile::ReadU16BE(uint16_t* outValue) {
    // Zeroed first, so bytes missing at the end of the file count as 0: a lone 0x12 gives 0x1200.
    unsigned char bytes[2] = {0, 0};
    Read(bytes, 2);
    if (outValue != nullptr) *outValue = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return 0;
}

int AFile::ReadI32BE(int32_t* outValue) {
    unsigned char bytes[4] = {0, 0, 0, 0};
    Read(bytes, 4);
    // Assembled as unsigned, because shifting a high byte of 0x80 or more into the sign bit of an
    // int is best avoided.
    uint32_t bits = (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
                    (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
    if (outValue != nullptr) *outValue = static_cast<int32_t>(bits);
    return 0;
}

int AFile::ReadFloatBE(float* outValue) {
    int32_t bits = 0;
    ReadI32BE(&bits);
    if (outValue != nullptr) std::memcpy(outValue, &bits, sizeof bits);
    return 0;
}

void ReplaceBlanksWithUnderscores(char* text) {
    if (text == nullptr) return;
    for (; *text != '\0'; ++text)
        if (*text == ' ') *text = '_';
}

// Returns 1 when nothing is left at path, which includes a folder that was never there, and 0 for
// an empty path or one that still exists.
int RemoveFolder(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return std::filesystem::exists(path, error) ? 0 : 1;
}

// Cuts at the last forward slash: "a/b/c.txt" gives "a/b", and "/x" gives an empty string. A path
// without one is copied whole. output must hold 260 bytes, as its last byte is set even for short
// paths.
void ParentFolderPath(const char* path, char* output) {
    constexpr size_t kPathBytes = 260;
    if (output == nullptr) return;
    output[0] = '\0';
    if (path == nullptr) return;
    size_t length = std::strlen(path);
    const char* lastSlash = std::strrchr(path, '/');
    if (lastSlash != nullptr) length = static_cast<size_t>(lastSlash - path);
    if (length > kPathBytes - 1) length = kPathBytes - 1;
    std::memmove(output, path, length);
    output[length] = '\0';
    // Done after the cut, so backslashes are turned into slashes but do not count as separators
    // when the parent is found.
    for (size_t i = 0; i < length; ++i)
        if (output[i] == '\\') output[i] = '/';
    output[kPathBytes - 1] = '\0';
}
