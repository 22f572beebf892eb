/*
 * Checks the task profiler with a clock that the tests set by hand, so tick counts and report text
 * can be compared exactly. A task is charged when it stops being current, so the tests move the
 * clock first and then switch, push, pop or write the report. Allocation, file opens, reads and
 * writes go to the task that is current at the time of the call.
 */
#include "foundation/TaskProfiler.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Kept outside the fixture because FakeClock is a plain function without an object to read from;
// SetUp sets it back to 0 for each test.
int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

class TaskProfilerFixture : public testing::Test {
protected:
    void SetUp() override { fakeNow = 0; }
    TaskProfiler profiler{FakeClock};
};

TEST_F(TaskProfilerFixture, SwitchPushPopChargeTheRightTasks) {
    EXPECT_EQ(profiler.SwitchByName("Load"), 0);
    fakeNow = 100;
    EXPECT_EQ(profiler.SwitchByName("Render"), 1);  // appended while another task runs
    EXPECT_EQ(profiler.TaskAt(0).ticks, 100);

    fakeNow = 150;
    EXPECT_EQ(profiler.Switch(1), 1);  // already current: no invocation, no time
    EXPECT_EQ(profiler.TaskAt(1).invocations, 1);
    EXPECT_EQ(profiler.TaskAt(1).ticks, 0);

    fakeNow = 250;
    EXPECT_EQ(profiler.Push(0), 0);
    EXPECT_EQ(profiler.StackDepth(), 1);
    // Task 1 has run since 100, so it gets 250 - 100 = 150. Had the repeated switch at 150
    // restarted its time, 50 ticks would be lost.
    EXPECT_EQ(profiler.TaskAt(1).ticks, 150);
    EXPECT_EQ(profiler.TaskAt(0).invocations, 2);

    fakeNow = 300;
    EXPECT_EQ(profiler.Pop(), 1);
    // Task 0 adds the 50 ticks from 250 to 300 to its earlier 100, and Pop returns the task that
    // resumes.
    EXPECT_EQ(profiler.TaskAt(0).ticks, 150);
    EXPECT_EQ(profiler.Pop(), -1);  // empty stack changes nothing
    EXPECT_EQ(profiler.CurrentTask(), 1);

    fakeNow = 400;
    // Only tasks 0 and 1 exist. A bad index still ends the running task and charges it, 150 + (400
    // - 300) = 250, but leaves nothing current.
    EXPECT_EQ(profiler.Switch(5), -1);
    EXPECT_EQ(profiler.CurrentTask(), -1);
    EXPECT_EQ(profiler.TaskAt(1).ticks, 250);

    EXPECT_EQ(profiler.Push(0), 0);  // nothing current: nothing pushed
    EXPECT_EQ(profiler.StackDepth(), 0);
}

TEST_F(TaskProfilerFixture, AccountingAndNames) {
    profiler.AddAllocation(100);  // no task: ignored
    profiler.CountOpen();
    EXPECT_EQ(profiler.TaskCount(), 0);

    profiler.SwitchByName("Heap");
    profiler.AddAllocation(2000);
    profiler.AddRelease(1000);
    profiler.AddAllocation(500);  // outstanding 1500 stays below the 2000 seen before
    const TaskProfiler::Task& heap = profiler.TaskAt(0);
    EXPECT_EQ(heap.bytesAllocated, 2500);
    EXPECT_EQ(heap.bytesReleased, 1000);
    EXPECT_EQ(heap.maxOutstanding, 2000);

    // Counters hold more than 32 bits: a long session must not overflow them.
    profiler.AddRead(3'000'000'000LL);
    // The sum of 6,000,000,000 is beyond even an unsigned 32-bit counter, which ends at
    // 4,294,967,295.
    profiler.AddRead(3'000'000'000LL);
    EXPECT_EQ(profiler.TaskAt(0).bytesRead, 6'000'000'000LL);
    EXPECT_EQ(profiler.TaskAt(0).reads, 2);

    // Names are cut to 31 characters, and the cut name finds its task again.
    const std::string longName(40, 'n');
    int first = profiler.SwitchByName(longName.c_str());
    // The lookup has to compare the cut form: matching all 40 characters against the stored 31
    // would add a new task on each call.
    int second = profiler.SwitchByName(longName.c_str());
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(profiler.TaskAt(first).name), std::string(31, 'n'));
}

TEST_F(TaskProfilerFixture, ReportText) {
    profiler.SwitchByName("Load");
    // The report counts a megabyte as 1048576 bytes, so these calls print as 2.000 and 1.000, and
    // the two reads below add up to 1.000.
    profiler.AddAllocation(2097152);
    profiler.AddRelease(1048576);
    profiler.CountOpen();
    profiler.AddRead(524288);
    profiler.AddRead(524288);
    profiler.AddWrite(524288);
    fakeNow = 1000;
    profiler.SwitchByName("Draw");
    fakeNow = 1250;
    profiler.Switch(0);
    fakeNow = 1750;
    profiler.Switch(1);
    // Load ran from 0 to 1000 and 1250 to 1750, Draw from 1000 to 1250 and from 1750 on. That
    // makes 1500 and 500 ticks, printed as 1.50 and 0.50 seconds, or 75% and 25%.
    fakeNow = 2000;

    tolbtest::TempDir temp;
    // Writing the report also ends the running task. Without that last charge Draw would show 0.25
    // seconds instead of 0.50.
    ASSERT_EQ(profiler.WriteReport(temp.File("report.txt").c_str()), 0);
    EXPECT_EQ(profiler.CurrentTask(), -1);
    const std::string expected =
        "\r\n\r\n\t\tCPU Time Report\r\n\r\n\r\n"
        "Task                               Invoked     CPU Time (secs)\r\n\r\n"
        "Load                                 2          1.50   (75.0%)\r\n"
        "Draw                                 2          0.50   (25.0%)\r\n"
        "Total                                           2.00   (100.0%)\r\n"
        "\r\n\r\n\t\tHeap Allocation Report\r\n\r\n\r\n"
        "Task                        Alloc'd (Mb) Dealloc'd (Mb) Maximum\r\n\r\n"
        "Load                               2.000     1.000     2.000\r\n"
        "Draw                               0.000     0.000     0.000\r\n"
        "Total                              2.000     1.000\r\n"
        "\r\n\r\n\t\tDisk Activity Report\r\n\r\n\r\n"
        "Task                           Opens Reads (Mb) Writes (Mb)\r\n\r\n"
        "Load                            1     2   1.000     1   0.500\r\n"
        "Draw                            0     0   0.000     0   0.000\r\n"
        "Total                           1     2   1.000     1   0.500\r\n";
    EXPECT_EQ(tolbtest::ReadWholeFile(temp.File("report.txt")), expected);
}

TEST_F(TaskProfilerFixture, EmptyReportAndUnwritableFile) {
    tolbtest::TempDir temp;
    ASSERT_EQ(profiler.WriteReport(temp.File("empty.txt").c_str()), 0);
    const std::string text = tolbtest::ReadWholeFile(temp.File("empty.txt"));
    EXPECT_NE(text.find("CPU Time Report"), std::string::npos);
    EXPECT_NE(text.find("Heap Allocation Report"), std::string::npos);
    EXPECT_NE(text.find("Disk Activity Report"), std::string::npos);
    // The total line shows 100.0% even when there are no tasks and no time.
    EXPECT_NE(text.find("Total                                           0.00   (100.0%)\r\n"),
              std::string::npos);

    // With no time measured, shares show as 0.0 instead of a division by zero.
    profiler.SwitchByName("Idle");
    ASSERT_EQ(profiler.WriteReport(temp.File("idle.txt").c_str()), 0);
    EXPECT_NE(tolbtest::ReadWholeFile(temp.File("idle.txt")).find("0.00   (0.0%)"), std::string::npos);

    // The folders do not exist and are not created for the report, so opening the file fails and
    // the result is -1.
    EXPECT_EQ(profiler.WriteReport(temp.File("no/such/folder/r.txt").c_str()), -1);
}

}  // namespace
