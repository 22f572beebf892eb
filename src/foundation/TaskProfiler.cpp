/*
 * Splits process time and traffic counts among named tasks, one of them current at a time. Every
 * change of task goes through Switch, which charges the time since startTick to the old task and
 * restarts it for the new one; Push and Pop wrap that with a stack of task indices. The accounting
 * calls find their target through CurrentRecord, and WriteReport closes the running charge before
 * it formats the three tables and writes them in one go.
 */
#include "foundation/TaskProfiler.h"

#include "foundation/AFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

static constexpr const char* kLineEnd = "\r\n";
static constexpr double kBytesPerMegabyte = 1048576.0;

// Multiplying before dividing keeps the fractions of a second: at 1000000 clocks per second, 2500
// clocks give 2 ms, where dividing first would give 0.
static int64_t ReadProcessClock() { return static_cast<int64_t>(std::clock()) * 1000 / CLOCKS_PER_SEC; }

TaskProfiler::TaskProfiler(ClockReader clock) : tasks(10), stack(10), clock(clock) {}

int64_t TaskProfiler::ReadClock() const { return clock != nullptr ? clock() : ReadProcessClock(); }

void TaskProfiler::Reset() {
    // startTick needs no reset: it is not read while no task is current, and Switch sets it along
    // with the next task.
    tasks.Clear();
    stack.Clear();
    current = -1;
}

TaskProfiler::Task* TaskProfiler::CurrentRecord() {
    return current >= 0 && current < tasks.Count() ? &tasks[current] : nullptr;
}

void TaskProfiler::ChargeCurrent(int64_t now) {
    if (Task* task = CurrentRecord()) task->ticks += now - startTick;
}

int TaskProfiler::Switch(int index) {
    // Switching to the running task returns before the clock is read, so its invocation count
    // stays and its time runs on from the same startTick.
    if (current >= 0 && current == index) return index;
    // One reading ends the old task and starts the new one, so no time falls between them. If task
    // 0 started at 100 and task 1 takes over at 130, task 0 gains 30 and startTick becomes 130.
    const int64_t now = ReadClock();
    ChargeCurrent(now);
    if (index < 0 || index >= tasks.Count()) {
        current = -1;
        return -1;
    }
    current = index;
    tasks[index].invocations += 1;
    startTick = now;
    return index;
}

int TaskProfiler::Push(int index) {
    if (current >= 0) stack.Append(current);
    return Switch(index);
}

int TaskProfiler::Pop() {
    // An empty stack leaves the current task running.
    if (stack.IsEmpty()) return -1;
    int index = stack.Last();
    stack.RemoveLast();
    // Resuming counts as an invocation: task A, a push of B and a pop leave A with two and B with
    // one.
    return Switch(index);
}

int TaskProfiler::SwitchByName(const char* name) {
    char cut[kMaxNameChars + 1];
    // The name is cut before the search, so a long name finds the record stored under its cut
    // form; names that share their first 31 characters share one task.
    std::snprintf(cut, sizeof(cut), "%s", name != nullptr ? name : "");
    for (int i = 0; i < tasks.Count(); ++i) {
        if (std::strcmp(tasks[i].name, cut) == 0) return Switch(i);
    }
    Task task{};
    std::memcpy(task.name, cut, sizeof(cut));
    int index = tasks.Append(task);
    return Switch(index);
}

int TaskProfiler::PushByName(const char* name) {
    if (current >= 0) stack.Append(current);
    return SwitchByName(name);
}

void TaskProfiler::AddAllocation(int64_t bytes) {
    Task* task = CurrentRecord();
    if (task == nullptr) return;
    task->bytesAllocated += bytes;
    // The peak can only rise here, as a release lowers the difference. Allocating 100, releasing
    // 60 and allocating 30 leaves 70 outstanding and the peak at 100.
    int64_t outstanding = task->bytesAllocated - task->bytesReleased;
    if (outstanding > task->maxOutstanding) task->maxOutstanding = outstanding;
}

void TaskProfiler::AddRelease(int64_t bytes) {
    if (Task* task = CurrentRecord()) task->bytesReleased += bytes;
}

void TaskProfiler::CountOpen() {
    if (Task* task = CurrentRecord()) task->opens += 1;
}

void TaskProfiler::AddRead(int64_t bytes) {
    if (Task* task = CurrentRecord()) {
        task->bytesRead += bytes;
        task->reads += 1;
    }
}

void TaskProfiler::AddWrite(int64_t bytes) {
    if (Task* task = CurrentRecord()) {
        task->bytesWritten += bytes;
        task->writes += 1;
    }
}

[[gnu::format(printf, 2, 3)]] static void AppendFormat(std::string& out, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // vsnprintf answers the full length the text needed, so a 600-character line is appended as
    // the 511 characters that fit.
    if (length > 0)
        out.append(line, static_cast<std::size_t>(length) < sizeof(line) ? static_cast<std::size_t>(length)
                                                                         : sizeof(line) - 1);
}

static void AppendHeading(std::string& out, const char* title) {
    const char* e = kLineEnd;
    AppendFormat(out, "%s%s\t\t%s%s%s%s", e, e, title, e, e, e);
}

int TaskProfiler::WriteReport(const char* fileName) {
    // Brings the running task up to date so that its latest stretch is in the report. Accounting
    // then stays idle until the next switch, even when the file cannot be written.
    ChargeCurrent(ReadClock());
    current = -1;

    const char* e = kLineEnd;
    std::string report;

    double totalSeconds = 0;
    for (const Task& task : tasks) totalSeconds += static_cast<double>(task.ticks) * 0.001;
    AppendHeading(report, "CPU Time Report");
    AppendFormat(report, "Task                               Invoked     CPU Time (secs)%s%s", e, e);
    for (const Task& task : tasks) {
        // Ticks are milliseconds. Tasks with 300 and 100 ticks show shares of 75.0% and 25.0%.
        double seconds = static_cast<double>(task.ticks) * 0.001;
        // With no time measured at all, every share is shown as zero.
        double share = totalSeconds > 0 ? seconds / totalSeconds * 100.0 : 0.0;
        AppendFormat(report, "%-30s%8lld%14.2f   (%3.1f%%)%s", task.name,
                     static_cast<long long>(task.invocations), seconds, share, e);
    }
    // The widths 46 and 6 add up to the 30, 8 and 14 of the task lines, so the totals align under
    // the seconds.
    AppendFormat(report, "%-46s%6.2f   (100.0%%)%s", "Total", totalSeconds, e);

    AppendHeading(report, "Heap Allocation Report");
    AppendFormat(report, "Task                        Alloc'd (Mb) Dealloc'd (Mb) Maximum%s%s", e, e);
    int64_t totalAllocated = 0;
    int64_t totalReleased = 0;
    for (const Task& task : tasks) {
        AppendFormat(report, "%-30s%10.3f%10.3f%10.3f%s", task.name,
                     static_cast<double>(task.bytesAllocated) / kBytesPerMegabyte,
                     static_cast<double>(task.bytesReleased) / kBytesPerMegabyte,
                     static_cast<double>(task.maxOutstanding) / kBytesPerMegabyte, e);
        totalAllocated += task.bytesAllocated;
        totalReleased += task.bytesReleased;
    }
    AppendFormat(report, "%-30s%10.3f%10.3f%s", "Total",
                 static_cast<double>(totalAllocated) / kBytesPerMegabyte,
                 static_cast<double>(totalReleased) / kBytesPerMegabyte, e);

    AppendHeading(report, "Disk Activity Report");
    AppendFormat(report, "Task                           Opens Reads (Mb) Writes (Mb)%s%s", e, e);
    Task total{};
    for (const Task& task : tasks) {
        AppendFormat(report, "%-30s%3lld%6lld%8.3f%6lld%8.3f%s", task.name,
                     static_cast<long long>(task.opens), static_cast<long long>(task.reads),
                     static_cast<double>(task.bytesRead) / kBytesPerMegabyte,
                     static_cast<long long>(task.writes),
                     static_cast<double>(task.bytesWritten) / kBytesPerMegabyte, e);
        total.opens += task.opens;
        total.reads += task.reads;
        total.bytesRead += task.bytesRead;
        total.writes += task.writes;
        total.bytesWritten += task.bytesWritten;
    }
    AppendFormat(
        report, "%-30s%3lld%6lld%8.3f%6lld%8.3f%s", "Total", static_cast<long long>(total.opens),
        static_cast<long long>(total.reads), static_cast<double>(total.bytesRead) / kBytesPerMegabyte,
        static_cast<long long>(total.writes), static_cast<double>(total.bytesWritten) / kBytesPerMegabyte, e);

    if (fileName == nullptr) return -1;
    AFile file(fileName);
    if (file.OpenWrite() != 0) return -1;
    int written = file.Write(report.data(), static_cast<int>(report.size()));
    // A report that did not reach the disk whole is a failure, not a success.
    if (file.Close() != 0 || written != static_cast<int>(report.size())) return -1;
    return 0;
}
