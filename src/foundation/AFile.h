#pragma once

#include "foundation/FileReplacement.h"

#include <cstdint>
#include <memory>

/// The system's one file object: open modes, raw reads and writes, a seek base, line
/// reads and big-endian value helpers. It does not copy its path: the text must live as
/// long as the object. Reads and writes go through one private buffer of 64 KiB, so
/// byte-at-a-time callers (line reads, the byte reader, value helpers) cost no system
/// call per byte; `Tell`, `Seek`, `Size` and `Close` see the buffered bytes as written.
/// Offsets and sizes are 32-bit: files of 2 GB or more are not supported.
/// A file opened with `OpenWrite` is written beside its path (`FileReplacement`) and takes
/// the path only when `Close` finds every write done: until then, and for ever after a
/// failed write or `Abandon`, the path holds the old file.
class AFile {
public:
    explicit AFile(const char* path);
    /// Closes the file when it is open (writing out buffered bytes); a file opened with
    /// `OpenWrite` is abandoned instead when an exception is leaving the writer.
    ~AFile();
    AFile(const AFile&) = delete;
    AFile& operator=(const AFile&) = delete;

    /// Forgets path, handle and seek base without closing (buffered bytes are dropped).
    int Reset();

    // The opens accept a four-character type code, a creator code and a buffer size and
    // ignore them. A file that is open is closed first. After a failed open the file is
    // closed. Read and append give -1 on failure; write and read-write give 1; every
    // open gives 0 on success, so callers test for a non-zero result.
    /// An existing file (not a folder) for reading.
    [[nodiscard]] int OpenRead(const char* fileType = nullptr, const char* creator = nullptr,
                               int bufferSize = 0);
    /// An existing file for writing, positioned at its end.
    [[nodiscard]] int OpenAppend(const char* fileType = nullptr, const char* creator = nullptr,
                                 int bufferSize = 0);
    /// A new file for writing that replaces the existing one on a successful `Close`.
    [[nodiscard]] int OpenWrite(const char* fileType = nullptr, const char* creator = nullptr,
                                int bufferSize = 0);
    /// Reading and writing, creating the file when absent.
    [[nodiscard]] int OpenReadWrite(const char* fileType = nullptr, const char* creator = nullptr,
                                    int bufferSize = 0);

    /// Writes out buffered bytes and closes; a closed file stays closed. 0, or -1 when a
    /// write since the open failed (so the file does not hold what was written; after
    /// `OpenWrite` the path keeps the old file).
    [[nodiscard]] int Close();
    /// Closes a file opened with `OpenWrite` without replacing the old one, for a writer
    /// that found its content incomplete; any other open file is closed.
    void Abandon();
    bool IsOpen() const { return fd >= 0; }
    /// Writes out buffered bytes; 0, or -1 when a write since the open failed.
    [[nodiscard]] int Flush();
    /// True when a write since the open failed.
    bool WriteFailed() const { return writeFailed; }

    /// The file's size in bytes; 0 when closed.
    int Size();
    /// The current position becomes the seek base; 0, or -1 when closed.
    int SetSeekBase();
    /// The current position from the start of the file (not from the seek base); -1 when
    /// closed.
    int Tell();
    /// Moves to seek base + offset from the start of the file; 0, or -1 when the position
    /// cannot be set (closed, or before the start).
    int Seek(int offset);
    /// Returns the number of bytes written (count), 0 on failure.
    int Write(const void* bytes, int count);
    /// Returns the number of bytes read, 0 on failure or at the end.
    int Read(void* buffer, int count);
    /// Reads count bytes at seek base + offset straight into buffer, without reading ahead
    /// and without moving the current position: for callers that pick a few ranges out
    /// of a large file. Returns the number of bytes read, short at the end or on failure.
    int ReadAt(int offset, void* buffer, int count);
    /// One line into buffer (which holds count + 1): line feeds and carriage returns
    /// before the first character are skipped, the first one after it ends the line; at
    /// most count characters are kept (the rest of a longer line stays for the next call)
    /// and a zero follows. Returns the characters stored; 0 at the end of the file. Empty
    /// lines never come back.
    int ReadLine(char* buffer, int count);
    /// As `ReadLine`, but a line feed or carriage return read as the very first byte
    /// gives the text of one blank (result 1), so empty lines come back as " ".
    int ReadLineKeepEmpty(char* buffer, int count);

    // Big-endian values; each returns 0 and ignores short reads and writes (a value
    // read short takes zero for its missing bytes).
    int WriteByte(int value);
    int WriteByte(unsigned value);
    int WriteU16BE(uint32_t value);
    int WriteI32BE(int32_t value);
    int WriteFloatBE(float value);
    int ReadByte(uint8_t* outValue);
    int ReadBool(bool* outValue);
    int ReadU16BE(uint16_t* outValue);
    int ReadI32BE(int32_t* outValue);
    int ReadFloatBE(float* outValue);

    const char* Path() const { return path; }

private:
    enum class BufferMode : uint8_t { Idle, Reading, Writing };

    int OpenWith(int flags, bool mustBeFile);
    bool EnsureBuffer();
    bool FlushWrites();
    void DropReadAhead();
    int ReadOneByte();
    int ReadLineImpl(char* buffer, int count, bool keepEmpty);

    const char* path;
    int fd = -1;
    FileReplacement replacement;  // open while an `OpenWrite` file is written
    int uncaughtAtOpen = 0;
    int seekBase = 0;
    bool writeFailed = false;
    BufferMode bufferMode = BufferMode::Idle;
    // Reading: bytes [bufferPos, bufferEnd) are read ahead; the system's file offset is
    // just past them. Writing: bytes [0, bufferEnd) wait to be written at the offset.
    int bufferPos = 0;
    int bufferEnd = 0;
    int64_t fileOffset = 0;
    std::unique_ptr<unsigned char[]> buffer;
};

/// Turns every blank of a zero-terminated text into "_", in place.
void ReplaceBlanksWithUnderscores(char* text);
/// Deletes the folder and everything in it. Returns non-zero when the folder is gone.
int RemoveFolder(const char* path);
/// The path cut at its last "/" (when it has one), at most 259 characters with every
/// "\" turned into "/", into output (260 bytes, the last one set to zero).
void ParentFolderPath(const char* path, char* output);
