/*
 * Checks that a movable memory block is locked just as long as its locker lives, and that missing
 * strings give empty text or -1.
 */
#include "toolkit/qvResources.h"

#include <gtest/gtest.h>

TEST(qvHandleLocker, LocksForItsScope) {
    // The block must be movable, because fixed memory keeps no lock count to check.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
    {
        qvHandleLocker locker(block, false);
        EXPECT_NE(locker.Pointer(), nullptr);
        EXPECT_EQ(GlobalLockCount(block), 1);
    }
    EXPECT_EQ(GlobalLockCount(block), 0);
    {
        // A resource needs no unlocking.
        qvHandleLocker resource(block, true);
        EXPECT_EQ(resource.Pointer(), block);
    }
    EXPECT_EQ(GlobalLockCount(block), 0);
    GlobalFree(block);
    qvHandleLocker none;
    EXPECT_EQ(none.Lock(), nullptr);
}

TEST(qvResString, MissingStringsAreEmpty) {
    qvResourceFile file;
    qvResString text(file, 1234);
    EXPECT_STREQ(text.Text(), "");
    file.Close();
    char buffer[qvResourceFile::kTextSize];
    EXPECT_EQ(file.LoadText(1, buffer), -1);
}
