#pragma once

#include <cstddef>
#include <cstdint>

namespace text::detail {

/// A bounds-checked big-endian cursor over font bytes held in memory (a whole file or
/// one table of it). Every read reports a short read by returning false and leaves the
/// output untouched, like FreeType's FT_READ_* macros; nothing is ever read outside the
/// span. The bytes belong to the caller and must outlive the reader.
class FontData {
public:
    FontData() = default;
    FontData(const uint8_t* bytes, uint32_t size) : bytes(bytes), size(size) {}

    uint32_t Size() const { return size; }
    uint32_t Tell() const { return position; }
    uint32_t Remaining() const { return size - position; }
    const uint8_t* Bytes() const { return bytes; }

    /// True when [offset, offset + length) lies inside the span (no overflow).
    bool Contains(uint32_t offset, uint32_t length) const {
        return offset <= size && length <= size - offset;
    }
    /// A reader over [offset, offset + length) of this span; false when it does not fit.
    bool Sub(uint32_t offset, uint32_t length, FontData& out) const {
        if (!Contains(offset, length)) return false;
        out = FontData(bytes + offset, length);
        return true;
    }

    bool Seek(uint32_t offset) {
        if (offset > size) return false;
        position = offset;
        return true;
    }
    bool Skip(uint32_t n) {
        if (n > Remaining()) return false;
        position += n;
        return true;
    }

    bool ReadU8(uint8_t& out) {
        if (Remaining() < 1) return false;
        out = bytes[position++];
        return true;
    }
    bool ReadI8(int8_t& out) {
        uint8_t b = 0;
        if (!ReadU8(b)) return false;
        out = static_cast<int8_t>(b);
        return true;
    }
    bool ReadU16(uint16_t& out) {
        if (Remaining() < 2) return false;
        out = static_cast<uint16_t>((bytes[position] << 8) | bytes[position + 1]);
        position += 2;
        return true;
    }
    bool ReadI16(int16_t& out) {
        uint16_t v = 0;
        if (!ReadU16(v)) return false;
        out = static_cast<int16_t>(v);
        return true;
    }
    bool ReadU24(uint32_t& out) {
        if (Remaining() < 3) return false;
        out = (uint32_t(bytes[position]) << 16) | (uint32_t(bytes[position + 1]) << 8) | bytes[position + 2];
        position += 3;
        return true;
    }
    bool ReadU32(uint32_t& out) {
        if (Remaining() < 4) return false;
        out = (uint32_t(bytes[position]) << 24) | (uint32_t(bytes[position + 1]) << 16) |
              (uint32_t(bytes[position + 2]) << 8) | bytes[position + 3];
        position += 4;
        return true;
    }
    bool ReadI32(int32_t& out) {
        uint32_t v = 0;
        if (!ReadU32(v)) return false;
        out = static_cast<int32_t>(v);
        return true;
    }
    /// An unsigned big-endian number of 1 to 4 bytes (CFF offsets).
    bool ReadOffset(uint32_t offSize, uint32_t& out) {
        if (offSize < 1 || offSize > 4 || Remaining() < offSize) return false;
        uint32_t v = 0;
        for (uint32_t i = 0; i < offSize; ++i) v = (v << 8) | bytes[position + i];
        position += offSize;
        out = v;
        return true;
    }

    /// The byte at offset without moving; the span must contain it.
    uint8_t At(uint32_t offset) const { return bytes[offset]; }

private:
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};

}  // namespace text::detail
