#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace text::detail {

/// An allocator whose elements grown without a value are left uninitialised: a font
/// file's buffer is overwritten by the file at once, and zero-filling a large file first
/// took a good part of reading a few glyphs of it.
template <typename T>
struct DefaultInitAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <typename U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

/// The bytes of a font file.
using FontFileBuffer = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

enum class FontFileRead { kRead, kTooLarge };

/// Reads a whole font file into bytes (empty when it cannot be read): sized once from the
/// file's length and read in one go, in pieces only when the length cannot be learnt or
/// the file grew meanwhile. kTooLarge (bytes emptied) when it holds more than maxSize.
FontFileRead ReadFontFileBytes(const char* path, size_t maxSize, FontFileBuffer& bytes);

}  // namespace text::detail
