#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tolbtest {

/// Ends the test program with a failure when the test that made it hangs: a modal loop
/// waiting for an answer no script gives would otherwise hold the whole run up until the
/// runner's own limit. A hang is told from a slow machine by what the process does, not by
/// the wall clock: the test fails when its message loops have waited a minute with nothing
/// to take, or when it has used the given seconds of processor time (a loop that never
/// ends), or, as a last resort, after five times the given seconds of wall time. A test on
/// a machine busy with other work gets less of the processor, not none: it goes on taking
/// its messages and is never judged by its slowness alone. The message names the test.
class TimeLimit {
public:
    /// `idleSeconds`: how long a message loop may wait with nothing to take.
    explicit TimeLimit(int seconds, double idleSeconds = 60.0);
    ~TimeLimit();
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread watcher;
};

}  // namespace tolbtest
