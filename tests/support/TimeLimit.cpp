#include "support/TimeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tolbtest {

TimeLimit::TimeLimit(int seconds) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "the test";
    watcher = std::thread([this, seconds, name = std::move(name)] {
        std::unique_lock<std::mutex> lock(mutex);
        if (ended.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; })) return;
        std::fprintf(stderr, "\n%s did not end within %d s: it waits for something nothing answers\n", name.c_str(),
                     seconds);
        std::fflush(stderr);
        std::_Exit(3);
    });
}

TimeLimit::~TimeLimit() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    watcher.join();
}

}  // namespace tolbtest
