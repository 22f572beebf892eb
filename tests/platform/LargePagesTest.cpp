/*
 * Fills vectors that use LargePageAllocator with known values and reads them back, below, at and
 * above the byte threshold, then checks that a request too big to express in bytes throws.
 */
#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Blocks on both sides of the large-page threshold keep every element, large ones start
// on a large-page boundary, and a list that grows across the threshold keeps its contents.
template <std::size_t MinBytes>
void CheckBlocksAroundThreshold() {
    using LargeList = std::vector<uint32_t, LargePageAllocator<uint32_t, MinBytes>>;
    const std::size_t threshold = MinBytes / sizeof(uint32_t);
    // With MinBytes a multiple of 4, threshold - 1 elements stop 4 bytes short of it and threshold
    // elements meet it, so both sides of the comparison run.
    for (const std::size_t count : {std::size_t{1}, threshold - 1, threshold, 3 * threshold + 7}) {
        SCOPED_TRACE(count);
        LargeList list(count);
        for (std::size_t i = 0; i < count; ++i) list[i] = static_cast<uint32_t>(i * 2654435761u);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(list[i], static_cast<uint32_t>(i * 2654435761u));
#if defined(__linux__)
        if (count * sizeof(uint32_t) >= MinBytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(list.data()) % (std::size_t{2} << 20), 0u);
        }
#endif
    }
    LargeList grown;
    for (std::size_t i = 0; i < 2 * threshold; ++i) grown.push_back(static_cast<uint32_t>(i));
    for (std::size_t i = 0; i < grown.size(); ++i) ASSERT_EQ(grown[i], i);
}

TEST(LargePages, BlocksAroundTheThresholdHoldTheirContents) {
    {
        SCOPED_TRACE("default threshold");
        CheckBlocksAroundThreshold<kLargePageBlock>();
    }
    {
        SCOPED_TRACE("build arrays' threshold");
        CheckBlocksAroundThreshold<kLargePageBlock / 8>();
    }
}

TEST(LargePages, ImpossibleSizeThrowsInsteadOfWrapping) {
    LargePageAllocator<uint64_t> allocator;
    // On a 64-bit build this asks for 2^62 - 1 elements of 8 bytes, or 2^65 - 8 bytes, which no
    // std::size_t can hold.
    EXPECT_THROW((void)allocator.allocate(static_cast<std::size_t>(-1) / 4), std::bad_alloc);
}

}  // namespace
