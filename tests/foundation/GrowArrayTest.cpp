#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "foundation/SlotPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

/// Capacities seen while appending one element at a time, each new value once.
std::vector<int32_t> CapacitiesByAppend(int32_t initialStep, int32_t appends) {
    IntArray a(initialStep);
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < appends; ++i) {
        a.Append(i);
        if (seen.empty() || seen.back() != a.Capacity()) seen.push_back(a.Capacity());
    }
    return seen;
}

/// A constructed element that counts live objects, so leaks or double destruction show.
struct Tracked {
    static int live;
    int value = 0;
    Tracked() { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;

}  // namespace

TEST(GrowArray, CapacitySequencesOfRepeatedAppends) {
    struct Case {
        int32_t step;
        int32_t appends;
        std::vector<int32_t> capacities;
    };
    // Worked by hand from the growth rule: step doubles when full, capacity
    // step * (needed / step + 1), then step = capacity / 4 (40 and up) or 10.
    const Case cases[] = {
        {10, 2196, {10, 20, 40, 60, 90, 132, 198, 294, 438, 654, 978, 1464, 2196}},
        {12, 2196, {12, 20, 40, 60, 90, 132, 198, 294, 438, 654, 978, 1464, 2196}},
        {128, 7368, {128, 192, 288, 432, 648, 972, 1458, 2184, 3276, 4914, 7368}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(CapacitiesByAppend(c.step, c.appends), c.capacities);
    }
}

TEST(GrowArray, FirstGrowthsHappenAtTheRightAppend) {
    IntArray a(10);
    const struct {
        int32_t appendNumber;
        int32_t capacity;
    } steps[] = {{1, 10}, {10, 10}, {11, 20}, {20, 20}, {21, 40}, {40, 40}, {41, 60}};
    int32_t done = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.appendNumber);
        while (done < s.appendNumber) {
            const int32_t index = a.Append(done * 3);
            EXPECT_EQ(index, done);
            ++done;
        }
        EXPECT_EQ(a.Capacity(), s.capacity);
    }
    for (int32_t i = 0; i < a.Count(); ++i) ASSERT_EQ(a[i], i * 3);
}

TEST(GrowArray, ReserveRules) {
    struct Case {
        const char* name;
        int32_t reserve;
        int32_t capacity;
        int32_t step;
    };
    // Start: 25 elements in a capacity of 40 (step 10 after the last growth).
    const Case cases[] = {
        {"below the count", 20, 40, 10},
        {"equal to the capacity", 40, 40, 10},
        {"between count and capacity shrinks", 30, 30, 10},
        {"larger, 40 or more: step n/4", 100, 100, 25},
        {"exactly the count", 25, 25, 10},
    };
    // ReserveUnfilled follows the same rules; only the new slots' contents differ.
    for (const bool unfilled : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(unfilled ? "unfilled" : "zero-filled");
            IntArray a(10);
            for (int32_t i = 0; i < 25; ++i) a.Append(i);
            ASSERT_EQ(a.Capacity(), 40);
            if (unfilled)
                a.ReserveUnfilled(c.reserve);
            else
                a.Reserve(c.reserve);
            EXPECT_EQ(a.Capacity(), c.capacity);
            EXPECT_EQ(a.GrowStep(), c.step);
            ASSERT_EQ(a.Count(), 25);
            for (int32_t i = 0; i < 25; ++i) EXPECT_EQ(a[i], i);
        }
    }
}

TEST(GrowArray, ResizeGrowsByTheRuleAndNeverShrinks) {
    IntArray a(10);
    a.Resize(25);  // from no storage: 10 * (25 / 10 + 1) = 30
    EXPECT_EQ(a.Count(), 25);
    EXPECT_EQ(a.Capacity(), 30);
    a.Resize(3);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Capacity(), 30);
    a.Resize(31);  // step doubles to 20: 20 * (31 / 20 + 1) = 40
    EXPECT_EQ(a.Capacity(), 40);
}

TEST(GrowArray, AssignGivesExactSlotsOnlyForASourceThatFillsTheCapacity) {
    IntArray source(10);
    source.Reserve(60);  // step 15
    for (int32_t i = 0; i < 12; ++i) source.Append(100 + i);

    // An exact fit ends as a fresh copy would (exactly 12 slots, the source's step) but
    // in the storage it had: a list refilled at the same size does not reallocate.
    IntArray same(7);
    same.Reserve(12);
    same.Append(1);
    same.Append(2);
    same.Append(3);
    const int32_t* sameStorage = same.Data();
    ASSERT_NE(same.GrowStep(), source.GrowStep());
    same.Assign(source);
    EXPECT_EQ(same.Data(), sameStorage);
    EXPECT_EQ(same.Capacity(), 12);
    EXPECT_EQ(same.GrowStep(), source.GrowStep());
    EXPECT_TRUE(same.Equals(source));

    IntArray smaller(10);
    smaller.Reserve(5);
    smaller.Assign(source);  // 12 > capacity 5: exactly 12 slots, source's step
    EXPECT_EQ(smaller.Capacity(), 12);
    EXPECT_EQ(smaller.GrowStep(), source.GrowStep());
    EXPECT_TRUE(smaller.Equals(source));

    IntArray larger(10);
    larger.Reserve(50);  // step 12
    const int32_t* storage = larger.Data();
    larger.Assign(source);
    EXPECT_EQ(larger.Data(), storage);
    EXPECT_EQ(larger.Capacity(), 50);
    EXPECT_EQ(larger.GrowStep(), 12);
    EXPECT_TRUE(larger.Equals(source));

    larger.Assign(larger);
    EXPECT_EQ(larger.Count(), 12);
    EXPECT_EQ(larger[11], 111);

    IntArray empty(7);
    larger.Assign(empty);
    EXPECT_EQ(larger.Count(), 0);
}

TEST(GrowArray, CopyIsExactSize) {
    IntArray a(10);
    for (int32_t i = 0; i < 11; ++i) a.Append(i);
    IntArray copy(a);
    EXPECT_EQ(copy.Capacity(), 11);
    EXPECT_EQ(copy.GrowStep(), a.GrowStep());
    EXPECT_TRUE(copy.Equals(a));
    copy[3] = -1;
    EXPECT_FALSE(copy.Equals(a));
    const IntArray none(5);
    const IntArray noneCopy(none);
    EXPECT_EQ(noneCopy.Data(), nullptr);
}

TEST(GrowArray, InsertAfterPositions) {
    struct Case {
        const char* name;
        int32_t after;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"front", -1, {9, 1, 2, 3}},
        {"middle", 0, {1, 9, 2, 3}},
        {"end", 2, {1, 2, 3, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntArray a(10);
        for (int32_t v : {1, 2, 3}) a.Append(v);
        a.InsertAfter(c.after, 9);
        EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), c.expected);
    }
}

TEST(GrowArray, AppendOfOwnElementSurvivesGrowth) {
    IntArray a(10);
    for (int32_t i = 0; i < 10; ++i) a.Append(i + 1);
    a.Append(a[0]);  // full: the storage moves while the value is read
    a.InsertAfter(-1, a[9]);
    EXPECT_EQ(a.Count(), 12);
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[11], 1);
}

TEST(GrowArray, RemoveAndReverseAndUnique) {
    IntArray a(10);
    for (int32_t v : {5, 6, 7, 8}) a.Append(v);
    a.RemoveAt(1);
    a.RemoveLast();
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(a.AppendUnique(7), -1);
    EXPECT_EQ(a.AppendUnique(4), 2);
    a.Reverse();
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{4, 7, 5}));
    EXPECT_EQ(a.AppendAll(a), 3);
    EXPECT_EQ(std::vector<int32_t>(a.begin(), a.end()), (std::vector<int32_t>{4, 7, 5, 4, 7, 5}));
    a.AppendAll(a);  // 12 elements: the storage moves while it is the source
    EXPECT_EQ(a.Capacity(), 20);
    EXPECT_EQ(std::vector<int32_t>(a.begin() + 6, a.end()), (std::vector<int32_t>{4, 7, 5, 4, 7, 5}));
    IntArray empty(10);
    empty.RemoveLast();
    EXPECT_EQ(empty.Count(), 0);
}

TEST(GrowArray, IntArrayWithCapacity) {
    IntArray a(25, 7);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 25);
    EXPECT_EQ(a.GrowStep(), 7);
    IntArray none(0, 7);
    EXPECT_EQ(none.Data(), nullptr);
}

TEST(GrowArray, Point2ArrayFromEndAndZeroedStorage) {
    Point2Array points(10);
    EXPECT_EQ(points.FromEnd(0), nullptr);
    points.Append({1, 2});
    points.Append({3, 4});
    points.Append({5, 6});
    EXPECT_EQ(*points.FromEnd(0), (Point2{5, 6}));
    EXPECT_EQ(*points.FromEnd(2), (Point2{1, 2}));
    points.Resize(5);
    EXPECT_EQ(points[4], (Point2{0, 0}));
}

/// Slots past the count of plain storage read as zero after every kind of growth, also
/// slots that held values before the count dropped, and the elements survive the move.
TEST(GrowArray, PlainGrowthKeepsElementsAndZeroesBeyondTheCount) {
    struct Case {
        const char* name;
        int32_t grow;  // 0: AddSlot, 1: Reserve, 2: Resize, 3: AppendN
    };
    const Case cases[] = {{"AddSlot", 0}, {"Reserve", 1}, {"Resize", 2}, {"AppendN", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntArray a(10);
        a.Resize(30);  // capacity 10 * (30 / 10 + 1) = 40
        ASSERT_EQ(a.Capacity(), 40);
        a.Resize(40);
        for (int32_t i = 0; i < 40; ++i) a[i] = i + 1;
        a.Resize(5);  // slots 5..39 still hold 6..40
        const int32_t more[36] = {};
        switch (c.grow) {
            case 0:
                for (int32_t i = 5; i < 40; ++i) a[a.AddSlot()] = i + 1;
                EXPECT_EQ(a.AddSlot(), 40);  // full: grows, the new slot is zero
                break;
            case 1: a.Reserve(100); break;
            case 2: a.Resize(41); break;
            case 3: a.AppendN(more, 36); break;
        }
        ASSERT_GT(a.Capacity(), 40);
        const int32_t kept = c.grow == 0 ? 40 : 5;
        for (int32_t i = 0; i < kept; ++i) ASSERT_EQ(a.Data()[i], i + 1) << i;
        for (int32_t i = kept; i < a.Capacity(); ++i) ASSERT_EQ(a.Data()[i], 0) << i;
    }
}

/// Blocks large enough to be moved by the C heap as mappings rather than copied.
TEST(GrowArray, LargePlainArrayGrowsIntact) {
    Point2Array points(10);
    const int32_t n = 300000;
    for (int32_t i = 0; i < n; ++i) points.Append({double(i), -double(i)});
    ASSERT_EQ(points.Count(), n);
    for (int32_t i = 0; i < n; ++i) {
        if (points[i] != Point2{double(i), -double(i)}) FAIL() << i;
    }
    for (int32_t i = n; i < points.Capacity(); ++i) ASSERT_EQ(points.Data()[i], (Point2{0, 0})) << i;
    points.Reserve(n);  // shrinks to the count, keeping the elements
    EXPECT_EQ(points.Capacity(), n);
    EXPECT_EQ(points.Last(), (Point2{n - 1.0, 1.0 - n}));
}

#if defined(__SANITIZE_ADDRESS__)
#define TOLB_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLB_TEST_UNDER_ASAN 1
#endif
#endif

TEST(GrowArray, FailedGrowthRaisesAndKeepsTheArray) {
#ifdef TOLB_TEST_UNDER_ASAN
    GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation";
#else
    struct Megabyte {
        unsigned char bytes[1 << 20];
    };
    GrowArray<Megabyte> a(10);
    a.Reserve(2);
    a.AddSlot();
    a[0].bytes[7] = 42;
    const Megabyte* storage = a.Data();
    EXPECT_THROW(a.Reserve(1 << 30), SystemFailure);  // a petabyte
    EXPECT_EQ(a.Data(), storage);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.Capacity(), 2);
    EXPECT_EQ(a[0].bytes[7], 42);
    EXPECT_EQ(a.Data()[1].bytes[7], 0);
#endif
}

TEST(GrowArray, ConstructedElementsLiveInEverySlot) {
    {
        GrowArray<Tracked> a(10);
        Tracked t;
        t.value = 4;
        a.Append(t);
        EXPECT_EQ(Tracked::live, 1 + 10);  // all ten slots are constructed
        for (int32_t i = 0; i < 10; ++i) a.Append(t);
        EXPECT_EQ(a.Capacity(), 20);
        EXPECT_EQ(Tracked::live, 1 + 20);
        EXPECT_EQ(a[10].value, 4);
        GrowArray<Tracked> copy(a);
        EXPECT_EQ(Tracked::live, 1 + 20 + 11);
        a.Clear();
        EXPECT_EQ(Tracked::live, 1 + 11);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(GrowArray, Point2ArrayListCopiesItsLists) {
    Point2ArrayList lists(10);
    Point2Array loop(10);
    loop.Append({1, 1});
    for (int32_t i = 0; i < 11; ++i) lists.Append(loop);  // grows once: every list moves into the new storage
    loop.Append({2, 2});
    ASSERT_EQ(lists.Count(), 11);
    for (const Point2Array& l : lists) {
        ASSERT_EQ(l.Count(), 1);
        EXPECT_EQ(l[0], (Point2{1, 1}));
    }
}

TEST(HeapBuffer, AllocateGrowFree) {
    HeapBuffer b;
    EXPECT_EQ(b.Data(), nullptr);
    b.Grow(16);
    ASSERT_NE(b.Data(), nullptr);
    EXPECT_EQ(b.Size(), 16u);
    static_cast<char*>(b.Data())[15] = 'x';
    void* block = b.Data();
    b.Grow(8);  // lesser: same block, lesser recorded size
    EXPECT_EQ(b.Data(), block);
    EXPECT_EQ(b.Size(), 8u);
    b.Grow(64);
    EXPECT_EQ(static_cast<char*>(b.Data())[15], 'x');
    EXPECT_EQ(b.Size(), 64u);
    b.Grow(0);  // records 0 but still holds the block; Free must release it
    b.Free();
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(b.Size(), 0u);
    b.Allocate(10);
    b.Allocate(20);  // the first block is freed, not leaked
    EXPECT_EQ(b.Size(), 20u);
}

// An array in borrowed storage never frees or reallocates the block (a stack array
// here: freeing it would fail at once under the sanitizers); whatever makes it leave the
// block moves its elements into storage of its own, and the block keeps what it held.
TEST(GrowArray, BorrowedStorageIsLeftToItsOwner) {
    enum class Step { AppendPastTheEnd, ReserveMore, ReserveUnfilled, ReserveLess, ResizeMore, Clear, MoveAssignOver, Destroy, Copy };
    struct Case {
        const char* name;
        Step step;
        bool keepsElements;
    };
    const Case cases[] = {
        {"append past the end", Step::AppendPastTheEnd, true},
        {"reserve more", Step::ReserveMore, true},
        {"reserve more, unfilled", Step::ReserveUnfilled, true},
        {"reserve less", Step::ReserveLess, true},
        {"resize more", Step::ResizeMore, true},
        {"clear", Step::Clear, false},
        {"move-assign over", Step::MoveAssignOver, false},
        {"destroy", Step::Destroy, false},
        {"copy", Step::Copy, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t block[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        auto a = std::make_unique<IntArray>(4);
        a->Append(99);  // storage of its own, given up for the block
        a->UseStorage(block + 2, 4);
        ASSERT_TRUE(a->BorrowsStorage());
        ASSERT_EQ(a->Count(), 0);
        for (int32_t i = 0; i < 3; ++i) a->Append(10 + i);
        ASSERT_EQ(a->Data(), block + 2);
        IntArray copy;
        switch (c.step) {
            case Step::AppendPastTheEnd: a->Append(13); a->Append(14); break;
            case Step::ReserveMore: a->Reserve(20); break;
            case Step::ReserveUnfilled: a->ReserveUnfilled(20); break;
            case Step::ReserveLess: a->Reserve(3); break;
            case Step::ResizeMore: a->Resize(9); break;
            case Step::Clear: a->Clear(); break;
            case Step::MoveAssignOver: *a = IntArray(); break;
            case Step::Destroy: a.reset(); break;
            case Step::Copy: copy = *a; break;
        }
        const int32_t expected[8] = {-1, -1, 10, 11, 12, c.step == Step::AppendPastTheEnd ? 13 : -1, -1, -1};
        for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(block[i], expected[i]) << i;
        if (c.step == Step::Copy) {
            EXPECT_FALSE(copy.BorrowsStorage());
            EXPECT_NE(copy.Data(), block + 2);
            ASSERT_EQ(copy.Count(), 3);
            EXPECT_EQ(copy[2], 12);
            continue;
        }
        if (!a) continue;
        EXPECT_FALSE(a->BorrowsStorage());
        if (!c.keepsElements) continue;
        EXPECT_TRUE(a->Data() < block || a->Data() >= block + 8) << "still in the block";
        ASSERT_GE(a->Count(), 3);
        for (int32_t i = 0; i < 3; ++i) EXPECT_EQ((*a)[i], 10 + i);
        for (int32_t i = 3; i < a->Count(); ++i) EXPECT_EQ((*a)[i], c.step == Step::AppendPastTheEnd ? 10 + i : 0);
    }
}

// A moved array takes the borrowed block along, and the emptied source owns nothing.
TEST(GrowArray, MoveCarriesBorrowedStorage) {
    int32_t block[4] = {};
    IntArray a;
    a.UseStorage(block, 4);
    a.Append(7);
    IntArray b(std::move(a));
    EXPECT_TRUE(b.BorrowsStorage());
    EXPECT_EQ(b.Data(), block);
    EXPECT_FALSE(a.BorrowsStorage());
    EXPECT_EQ(a.Data(), nullptr);
    a.Append(1);  // storage of its own again
    EXPECT_FALSE(a.BorrowsStorage());
}

// Constructed elements in borrowed slots: the array never destroys them, growing past
// the slots copies the elements into storage of its own, and the lender (here a pool)
// destroys every slot it constructed exactly once.
TEST(GrowArray, BorrowedConstructedElementsAreDestroyedByTheirLender) {
    {
        SlotPool<Tracked> pool;
        GrowArray<Tracked> kept;
        {
            GrowArray<Tracked> a;
            a.UseStorage(pool.Take(3), 3);
            EXPECT_EQ(Tracked::live, 3);
            Tracked t;
            for (int32_t i = 0; i < 3; ++i) {
                t.value = 10 + i;
                a.Append(t);
            }
            EXPECT_EQ(Tracked::live, 3 + 1);
            t.value = 13;
            a.Append(t);  // past the borrowed slots
            EXPECT_FALSE(a.BorrowsStorage());
            ASSERT_EQ(a.Count(), 4);
            for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(a[i].value, 10 + i);
            kept.UseStorage(pool.Take(2), 2);
            kept.Append(a[1]);
        }
        EXPECT_EQ(Tracked::live, 3 + 2);  // the pool's slots stay until it is released
        EXPECT_EQ(kept[0].value, 11);
        kept.Clear();
        pool.Release();
        EXPECT_EQ(Tracked::live, 0);
    }
    EXPECT_EQ(Tracked::live, 0);
}
