#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tolbtest {

/// Ends the test program with a failure when the test that made it is still running after
/// the given time: a modal loop waiting for an answer no script gives would otherwise hold
/// the whole run up until the runner's own limit. The message names the test.
class TimeLimit {
public:
    explicit TimeLimit(int seconds);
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
