#include "foundation/SlotPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

struct Plain {
    double x;
    int32_t tag;
};

/// Counts live objects and remembers each address destroyed, so that a slot destroyed
/// twice or never shows.
struct Counted {
    static int live;
    static std::set<const void*> destroyed;
    Counted() { ++live; }
    Counted(const Counted&) { ++live; }
    Counted& operator=(const Counted&) = default;
    ~Counted() {
        --live;
        EXPECT_TRUE(destroyed.insert(this).second) << "slot destroyed twice";
    }
};
int Counted::live = 0;
std::set<const void*> Counted::destroyed;

}  // namespace

// Takes of every size (a standard block's worth, more than a block, after a block is
// nearly full) give disjoint, zero-filled slots, also from blocks that an earlier pool
// wrote over and gave back, and also between unfilled takes of the same blocks.
TEST(SlotPool, PlainSlotsAreFreshAndDisjoint) {
    constexpr int32_t kBlockSlots = int32_t(SlotPoolBlocks::kBlockBytes / sizeof(Plain));
    const int32_t takes[] = {1, 7, kBlockSlots / 2, kBlockSlots / 2, 3, 5 * kBlockSlots, 1, kBlockSlots - 40};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SlotPool<Plain> pool;
        std::set<const Plain*> seen;
        for (int32_t n : takes) {
            SCOPED_TRACE(n);
            Plain* slots = pool.Take(n);
            ASSERT_NE(slots, nullptr);
            Plain* unfilled = pool.TakeUnfilled(3);
            ASSERT_NE(unfilled, nullptr);
            for (int32_t i = 0; i < 3; ++i) {
                ASSERT_TRUE(seen.insert(unfilled + i).second) << "slot handed out twice";
                unfilled[i] = {-2.5, -2};
            }
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(slots[i].x, 0.0);
                ASSERT_EQ(slots[i].tag, 0);
                ASSERT_TRUE(seen.insert(slots + i).second) << "slot handed out twice";
                slots[i] = {-1.5, -1};  // dirty, for the next round's blocks
            }
        }
        EXPECT_EQ(pool.Take(0), nullptr);
        EXPECT_EQ(pool.TakeUnfilled(0), nullptr);
        EXPECT_TRUE(pool.InUse());
        pool.Release();
        EXPECT_FALSE(pool.InUse());
    }
}

// Constructed slots are destroyed once each, by Release or by the pool's end, whatever
// the block they came from.
TEST(SlotPool, ConstructedSlotsAreDestroyedOnce) {
    constexpr int32_t kBlockSlots = int32_t(SlotPoolBlocks::kBlockBytes / sizeof(Counted));
    Counted::destroyed.clear();
    {
        SlotPool<Counted> pool;
        pool.Take(3);
        pool.Take(2 * kBlockSlots);
        pool.Take(kBlockSlots - 2);
        EXPECT_EQ(Counted::live, 3 + 2 * kBlockSlots + kBlockSlots - 2);
        pool.Release();
        EXPECT_EQ(Counted::live, 0);
        Counted::destroyed.clear();
        pool.Take(5);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(Counted::destroyed.size(), 5u);
}

// Only the run handed out last grows or shrinks in place, and only within its block; the
// slots it gains are filled as taken ones are, those it gives back are destroyed once.
TEST(SlotPool, OnlyTheLastRunGrowsAndShrinksInPlace) {
    constexpr int32_t kBlockSlots = int32_t(SlotPoolBlocks::kBlockBytes / sizeof(Counted));
    Counted::destroyed.clear();
    {
        SlotPool<Counted> pool;
        Counted* a = pool.Take(3);
        EXPECT_TRUE(pool.Extend(a, 3, 2));
        EXPECT_EQ(Counted::live, 5);
        Counted* b = pool.Take(1);
        EXPECT_EQ(b, a + 5);
        EXPECT_FALSE(pool.Extend(a, 5, 1)) << "a run that is not the last one";
        EXPECT_FALSE(pool.Shrink(a, 5, 2)) << "a run that is not the last one";
        EXPECT_FALSE(pool.Extend(b, 1, kBlockSlots)) << "no room left in the block";
        EXPECT_FALSE(pool.Extend(b, 2, 1)) << "a run longer than the one handed out";
        EXPECT_EQ(Counted::live, 6);
        EXPECT_TRUE(pool.Shrink(b, 1, 0));
        EXPECT_EQ(Counted::live, 5);
        EXPECT_EQ(Counted::destroyed.count(b), 1u);
        Counted::destroyed.clear();  // its slot is handed out again
        EXPECT_TRUE(pool.Extend(a, 5, 1)) << "the last run again";
        EXPECT_TRUE(pool.Shrink(a, 6, 6));
        EXPECT_EQ(pool.Take(1), a + 6);
        EXPECT_EQ(Counted::live, 7);
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(Counted::destroyed.size(), 7u);

    SlotPool<Plain> plain;
    Plain* run = plain.TakeUnfilled(4);
    for (int32_t i = 0; i < 4; ++i) run[i] = {-1.5, -1};
    EXPECT_TRUE(plain.Shrink(run, 4, 1));
    EXPECT_TRUE(plain.Extend(run, 1, 3));
    for (int32_t i = 1; i < 4; ++i) {
        EXPECT_EQ(run[i].x, 0.0);
        EXPECT_EQ(run[i].tag, 0);
    }
    EXPECT_EQ(run[0].tag, -1);
}
