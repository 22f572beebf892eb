#include "support/TimeLimit.h"

#include "platform/win/MessageLoopWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace tolbtest {

// The wall-clock backstop, as a multiple of the processor time allowed: room for a machine
// whose cores are all busy several times over.
static constexpr int kWallFactor = 5;

static double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A loop that waits a minute with no message to take waits for what never comes: the scripts
// that answer a session's questions run on timers of a few hundred milliseconds.
TimeLimit::TimeLimit(int seconds, double idleSeconds) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "the test";
    watcher = std::thread([this, seconds, idleSeconds, name = std::move(name)] {
        const double cpuStart = ProcessSeconds();
        const auto wallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * kWallFactor);
        std::unique_lock<std::mutex> lock(mutex);
        std::string reason;
        while (reason.empty()) {
            if (ended.wait_for(lock, std::chrono::seconds(1), [this] { return done; })) return;
            const double idle = win::MessageLoopIdleSeconds();
            const double cpu = ProcessSeconds() - cpuStart;
            if (idle >= idleSeconds)
                reason = "its message loop waited " + std::to_string(static_cast<int>(idle)) +
                         " s with nothing to take: it waits for something nothing answers";
            else if (cpu >= seconds)
                reason = "it used " + std::to_string(seconds) + " s of processor time without ending";
            else if (std::chrono::steady_clock::now() >= wallEnd)
                reason = "it did not end within " + std::to_string(seconds * kWallFactor) + " s";
        }
        std::fprintf(stderr, "\n%s was stopped: %s\n", name.c_str(), reason.c_str());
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
