#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

class AFile;

namespace io::detail {

/// Reads a whole file into memory (at most maxBytes; more is refused); false when it cannot
/// be opened or read.
bool ReadWholeFile(const char* path, std::string& outBytes, int64_t maxBytes = int64_t(1) << 30);

/// A checked view of bytes in memory: every read reports a short read instead of reading
/// past the end, and nothing moves on a failed read.
class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const uint8_t* data, size_t size) : data(data), size(size) {}
    explicit ByteCursor(const std::string& bytes)
        : data(reinterpret_cast<const uint8_t*>(bytes.data())), size(bytes.size()) {}

    size_t Position() const { return position; }
    size_t Size() const { return size; }
    size_t Remaining() const { return size - position; }
    bool AtEnd() const { return position >= size; }
    bool Seek(size_t offset) {
        if (offset > size) return false;
        position = offset;
        return true;
    }
    bool Skip(size_t count) {
        if (count > Remaining()) return false;
        position += count;
        return true;
    }
    /// A cursor over the next count bytes (which this cursor passes over); false when
    /// fewer remain.
    bool Take(size_t count, ByteCursor& out) {
        if (count > Remaining()) return false;
        out = ByteCursor(data + position, count);
        position += count;
        return true;
    }
    const uint8_t* Here() const { return data + position; }

    bool Bytes(void* out, size_t count) {
        if (count > Remaining()) return false;
        std::memcpy(out, data + position, count);
        position += count;
        return true;
    }
    bool U8(uint8_t& out) { return Bytes(&out, 1); }
    bool U16LE(uint16_t& out) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        out = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool U32LE(uint32_t& out) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        out = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool F32LE(float& out) {
        uint32_t bits = 0;
        if (!U32LE(bits)) return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }
    bool U16BE(uint16_t& out) {
        uint8_t b[2];
        if (!Bytes(b, 2)) return false;
        out = uint16_t((b[0] << 8) | b[1]);
        return true;
    }
    bool U32BE(uint32_t& out) {
        uint8_t b[4];
        if (!Bytes(b, 4)) return false;
        out = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
        return true;
    }
    bool I32BE(int32_t& out) {
        uint32_t bits = 0;
        if (!U32BE(bits)) return false;
        out = int32_t(bits);
        return true;
    }
    bool F32BE(float& out) {
        uint32_t bits = 0;
        if (!U32BE(bits)) return false;
        std::memcpy(&out, &bits, 4);
        return true;
    }
    bool F64BE(double& out) {
        uint32_t high = 0, low = 0;
        if (!U32BE(high) || !U32BE(low)) return false;
        const uint64_t bits = (uint64_t(high) << 32) | low;
        std::memcpy(&out, &bits, 8);
        return true;
    }
    /// Characters up to a zero byte (consumed), at most maxBytes of them read; a text that
    /// runs past maxBytes or the end is cut there.
    std::string CString(size_t maxBytes) {
        std::string text;
        while (position < size && text.size() < maxBytes) {
            const char c = char(data[position++]);
            if (c == '\0') return text;
            text += c;
        }
        return text;
    }

private:
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

/// Lines of text in memory, ended by CR, LF or CR LF. Empty lines come back as empty
/// lines, so line-pair formats stay in step.
class LineCursor {
public:
    explicit LineCursor(const std::string& bytes) : text(bytes) {}

    /// The next line, cut to maxLength characters (the rest of the line is passed over);
    /// false at the end of the text.
    bool Next(std::string& out, size_t maxLength) {
        if (position >= text.size()) return false;
        size_t end = position;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
        out.assign(text, position, std::min(end - position, maxLength));
        position = end;
        if (position < text.size() && text[position] == '\r') ++position;
        if (position < text.size() && text[position] == '\n') ++position;
        return true;
    }

private:
    const std::string& text;
    size_t position = 0;
};

/// A growing byte image of a file, with little- and big-endian writers and patching of
/// earlier lengths.
class ByteSink {
public:
    std::string bytes;

    size_t Size() const { return bytes.size(); }
    void Raw(const void* p, size_t n) { bytes.append(static_cast<const char*>(p), n); }
    void Text(const char* text) { bytes.append(text); }
    void U8(uint32_t v) { bytes.push_back(char(v & 0xFF)); }
    void U16LE(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32LE(uint32_t v) {
        U16LE(v);
        U16LE(v >> 16);
    }
    void F32LE(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        U32LE(bits);
    }
    void U16BE(uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32BE(uint32_t v) {
        U16BE(v >> 16);
        U16BE(v);
    }
    void F32BE(float f) {
        uint32_t bits = 0;
        std::memcpy(&bits, &f, 4);
        U32BE(bits);
    }
    void PatchU32LE(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
    }
    void PatchU32BE(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xFF);
    }
};

/// Writes the bytes to a new file; false when it cannot be created or written whole.
bool WriteWholeFile(const char* path, const std::string& bytes, const char* fileType);

}  // namespace io::detail
