#pragma once

#include "foundation/PathString.h"

#include <cstdint>
#include <memory>
#include <string>

class AFile;

/// The sequential reader under the font parsers: bytes, words and blocks from a file
/// (through `AFile`) or from memory, with one byte of push-back. Reading past the end
/// gives 0 bytes, 0 from `ReadByte` and an empty word; nothing is raised.
class ByteReader {
public:
    /// Longest word `ReadWordString` keeps.
    static constexpr int kWordBufferSize = 256;

    ByteReader();
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    /// Reads the file (forward-slash path text); raises the failure exception for a null
    /// text. A file that cannot be opened reads as empty (`HasMore` is false at once).
    void OpenFileChecked(const char* path);
    /// As `OpenFileChecked`; a null text reads as empty.
    void OpenFile(const char* path);
    /// Reads count bytes that belong to the caller and must outlive the reading; raises
    /// the failure exception for null bytes.
    void OpenMemory(const void* bytes, int count);
    /// Closes and deletes the file, if any.
    void Close();

    /// True while a byte remains to be read.
    bool HasMore();
    /// The offset of the next byte to be read (0 with neither file nor memory).
    int Tell();
    /// Drops the pushed-back byte and moves to offset (in memory clamped to 0 .. size;
    /// a file relative to its seek base). 0, or -1 when a file seek fails.
    int Seek(int offset);
    /// The byte (0 to 255) becomes the next one read; a second push replaces the first.
    void PushBack(int byte);
    /// The next byte; 0 when nothing remains.
    int ReadByte();
    /// Up to count bytes into buffer; returns the number stored.
    int Read(void* buffer, int count);
    /// Reads and drops up to count bytes; 0.
    int Skip(int count);
    /// Skips white space and zero bytes, then reads one word up to the next white space or
    /// zero byte (pushed back). The word is cut to size - 1 characters (the rest of it is
    /// read and dropped) and zero-terminated. Returns 0.
    int ReadWord(char* buffer, int size);
    /// `ReadWord` of at most 255 characters into a string. Returns 0.
    int ReadWordString(std::string& outWord);

    /// The path of the file being read ("" for memory).
    const char* Path() const { return path.CStr(); }

private:
    void Open(const char* text);

    PathString path;
    std::unique_ptr<AFile> file;
    const unsigned char* memory = nullptr;
    int size = 0;
    int position = 0;
    int pushedBack = -1;
    int fileSize = 0;  // the file is only read, so its size is taken once
};
