/*
 * Reads bytes, blocks and words in sequence from either a file or a caller's memory block,
 * whichever was opened last. A non-null memory pointer selects the memory branch in each method;
 * otherwise the file is used. A single pushed-back byte sits in front of both sources, and since
 * the underlying position has already passed it, HasMore, Tell and Read correct for it by one.
 */
#include "foundation/ByteReader.h"

#include "foundation/AFile.h"
#include "foundation/Failure.h"
#include "foundation/FilePaths.h"

#include <cstring>
#include <new>

ByteReader::ByteReader() = default;

ByteReader::~ByteReader() { Close(); }

void ByteReader::Open(const char* text) {
    Close();
    // The read methods test memory before the file, so a pointer left from OpenMemory would hide
    // the new file.
    memory = nullptr;
    size = position = 0;
    pushedBack = -1;
    ToInternalPath(path, text != nullptr ? text : "", PathSource::Internal);
    file.reset(new (std::nothrow) AFile(path.CStr()));
    if (!file) RaiseFailure();
    // A file that cannot be opened reads as empty (size 0), as callers expect.
    (void)file->OpenRead();
    fileSize = file->IsOpen() ? file->Size() : 0;
}

void ByteReader::OpenFileChecked(const char* text) {
    if (text == nullptr) RaiseFailure();
    Open(text);
}

void ByteReader::OpenFile(const char* text) { Open(text); }

void ByteReader::OpenMemory(const void* bytes, int count) {
    // Null is refused before the current source is touched.
    if (bytes == nullptr) RaiseFailure();
    Close();
    path.ConstructEmpty();
    memory = static_cast<const unsigned char*>(bytes);
    size = count < 0 ? 0 : count;
    position = 0;
    pushedBack = -1;
}

// Drops only the file: the memory pointer, position and pushed-back byte stay, which is why the
// opening methods reset them.
void ByteReader::Close() {
    if (file) {
        (void)file->Close();  // read only: nothing to lose
        file.reset();
    }
    fileSize = 0;
}

// With size 5, position 5 and a pushed-back byte, 5 - 1 < 5 holds, so that byte still counts as
// unread.
bool ByteReader::HasMore() {
    int pushed = pushedBack >= 0 ? 1 : 0;
    if (memory != nullptr) return position - pushed < size;
    if (file && file->IsOpen()) return file->Tell() - pushed < fileSize;
    return false;
}

int ByteReader::Tell() {
    int pushed = pushedBack >= 0 ? 1 : 0;
    if (memory != nullptr) return position - pushed;
    if (file && file->IsOpen()) return file->Tell() - pushed;
    return 0;
}

int ByteReader::Seek(int offset) {
    pushedBack = -1;
    if (memory != nullptr) {
        position = offset < 0 ? 0 : (offset > size ? size : offset);
        return 0;
    }
    if (file) return file->Seek(offset);
    return -1;
}

void ByteReader::PushBack(int byte) { pushedBack = byte & 0xff; }

// A result of 0 can be a real zero byte or the end of the data; HasMore, asked beforehand, tells
// them apart.
int ByteReader::ReadByte() {
    if (pushedBack >= 0) {
        int byte = pushedBack;
        pushedBack = -1;
        return byte;
    }
    if (memory != nullptr) return position < size ? memory[position++] : 0;
    unsigned char byte = 0;
    if (file && file->Read(&byte, 1) == 1) return byte;
    return 0;
}

int ByteReader::Read(void* buffer, int count) {
    if (buffer == nullptr || count <= 0 || !HasMore()) return 0;
    auto* target = static_cast<unsigned char*>(buffer);
    int stored = 0;
    if (memory != nullptr) {
        int pushed = pushedBack >= 0 ? 1 : 0;
        // The pushed-back byte counts as available. With size 10, position 8 and one byte pushed
        // back, a request for 5 is cut to 3: that byte and two from memory.
        int remaining = size - position + pushed;
        if (count > remaining) count = remaining;
        if (pushed != 0 && count > 0) {
            target[stored++] = static_cast<unsigned char>(pushedBack);
            pushedBack = -1;
        }
        int fromMemory = count - stored;
        std::memcpy(target + stored, memory + position, static_cast<size_t>(fromMemory));
        position += fromMemory;
        return count;
    }
    if (pushedBack >= 0) {
        target[stored++] = static_cast<unsigned char>(pushedBack);
        pushedBack = -1;
    }
    if (count > stored && file) stored += file->Read(target + stored, count - stored);
    return stored;
}

int ByteReader::Skip(int count) {
    // Going through ReadByte makes a pushed-back byte count as the first one skipped.
    for (int i = 0; i < count && HasMore(); ++i) ReadByte();
    return 0;
}

static bool IsWordSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0;
}

int ByteReader::ReadWord(char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize <= 0) return 0;
    int length = 0;
    buffer[0] = '\0';
    for (;;) {
        // Only separators were left: the buffer already holds the empty word.
        if (!HasMore()) return 0;
        int c = ReadByte();
        if (!IsWordSpace(c)) {
            PushBack(c);
            break;
        }
    }
    while (HasMore()) {
        int c = ReadByte();
        if (IsWordSpace(c)) {
            PushBack(c);
            break;
        }
        // Characters that do not fit are still consumed, so the next call does not start inside
        // this word: with a 4-byte buffer, "abcdef gh" reads as "abc" and then "gh".
        if (length < bufferSize - 1) buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return 0;
}

int ByteReader::ReadWordString(std::string& outWord) {
    char word[kWordBufferSize];
    ReadWord(word, sizeof word);
    outWord = word;
    return 0;
}
