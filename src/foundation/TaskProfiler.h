#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

/// Charges CPU time (C `clock()`), heap traffic and disk traffic to named tasks and writes them
/// as a plain-text report. Code switches the current task by index or name, or pushes and pops
/// tasks around nested work; the accounting calls add to the current task.
class TaskProfiler {
public:
    /// Longest task name; longer names are cut.
    static constexpr int kMaxNameChars = 31;

    /// A task's counters. Byte counts are 64-bit so that a long session cannot overflow them.
    struct Task {
        char name[kMaxNameChars + 1];
        int64_t invocations;
        int64_t ticks;  ///< milliseconds of clock() time
        int64_t bytesAllocated;
        int64_t bytesReleased;
        int64_t maxOutstanding;  ///< largest allocated minus released seen after an allocation
        int64_t opens;
        int64_t reads;
        int64_t bytesRead;
        int64_t writes;
        int64_t bytesWritten;
    };

    /// Reads a millisecond clock; the default reads C `clock()`.
    using ClockReader = int64_t (*)();

    explicit TaskProfiler(ClockReader clock = nullptr);
    ~TaskProfiler() = default;
    TaskProfiler(const TaskProfiler&) = delete;
    TaskProfiler& operator=(const TaskProfiler&) = delete;

    /// Empties the table and the stack; no task is current.
    void Reset();

    /// Makes the task of that index current, charging the time since the last switch to the
    /// task that was current. Switching to the current task does nothing. An index outside the
    /// table leaves no task current and gives -1; otherwise the index.
    int Switch(int index);
    /// Pushes the current task (when there is one), then `Switch(index)`.
    int Push(int index);
    /// Switches back to the task on top of the stack; -1 when the stack is empty.
    int Pop();
    /// Switches to the first task of that name (cut to 31 characters), appending a new one
    /// when there is none. Returns its index.
    int SwitchByName(const char* name);
    /// Pushes the current task (when there is one), then `SwitchByName(name)`.
    int PushByName(const char* name);

    // Accounting for the current task; nothing happens when no task is current.
    void AddAllocation(int64_t bytes);
    void AddRelease(int64_t bytes);
    void CountOpen();
    void AddRead(int64_t bytes);
    void AddWrite(int64_t bytes);

    /// Charges the current task, leaves no task current and writes the CPU time, heap and
    /// disk reports to the file. 0, or -1 when the file cannot be written.
    int WriteReport(const char* fileName);

    int TaskCount() const { return tasks.Count(); }
    const Task& TaskAt(int index) const { return tasks[index]; }
    /// Index of the current task, -1 when none.
    int CurrentTask() const { return current; }
    int StackDepth() const { return stack.Count(); }

private:
    int64_t ReadClock() const;
    void ChargeCurrent(int64_t now);
    Task* CurrentRecord();

    GrowArray<Task> tasks;
    IntArray stack;
    int current = -1;
    int64_t startTick = 0;
    ClockReader clock;
};
