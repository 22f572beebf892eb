#include "platform/win/MessageLoopWatch.h"
#include "platform/win/Win32Windows.h"

#include "platform/UIServices.h"

#include "support/TimeLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// A hang and a slow machine look alike on the wall clock; the watch tells them apart by what
// the message loop does: waiting with nothing to take, or taking its messages late.

namespace {

// Takes messages until `seconds` have passed, a timer message every `periodMs`.
void TakeTimerMessagesFor(double seconds, UINT periodMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const UINT_PTR id = SetTimer(nullptr, 0, periodMs, nullptr);
        MSG m;
        GetMessageA(&m, nullptr, 0, 0);
        KillTimer(nullptr, id);
    }
}

}  // namespace

TEST(MessageLoopWatch, CountsOnlyAWaitWithNothingToTake) {
    DefaultHeadlessUIServices().Reset();
    std::atomic<double> longestIdle{0.0};
    std::atomic<bool> stop{false};
    std::thread sampler([&] {
        while (!stop) {
            const double idle = win::MessageLoopIdleSeconds();
            if (idle > longestIdle) longestIdle = idle;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Work without a message loop is not a wait.
    const auto busyEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    volatile double sink = 0;
    while (std::chrono::steady_clock::now() < busyEnd) sink = sink + 1.0;
    EXPECT_LT(longestIdle.load(), 0.1);
    // A loop that takes a message every 100 ms never waits long.
    TakeTimerMessagesFor(1.0, 100);
    EXPECT_LT(longestIdle.load(), 0.5);
    // One long wait for a timer: the wait is seen while it lasts, and ends with the message.
    longestIdle = 0.0;
    TakeTimerMessagesFor(0.1, 1500);
    EXPECT_GT(longestIdle.load(), 1.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(win::MessageLoopIdleSeconds(), 0.0);
    stop = true;
    sampler.join();
}

TEST(MessageLoopWatchDeathTest, ATestWaitingForNothingIsStoppedASlowOneIsNot) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A loop waiting for a message nothing sends: stopped after the idle time, long before
    // its seconds of processor time or wall time.
    EXPECT_EXIT(
        {
            tolbtest::TimeLimit limit(30, 1.0);
            MSG m;
            GetMessageA(&m, nullptr, 0, 0);
            std::exit(0);
        },
        testing::ExitedWithCode(3), "waited [0-9]+ s with nothing to take");
    // A slow session takes its messages late but takes them; long work inside one message
    // is no wait either: neither is stopped, although both last longer than the idle time.
    EXPECT_EXIT(
        {
            tolbtest::TimeLimit limit(30, 1.0);
            TakeTimerMessagesFor(2.5, 400);
            const auto busyEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
            volatile double sink = 0;
            while (std::chrono::steady_clock::now() < busyEnd) sink = sink + 1.0;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // A loop that never ends and never waits: stopped by the processor time it uses, or, on a
    // machine so busy that the loop gets less than a fifth of a core, by the wall-clock backstop
    // first. Either way it is stopped, and never as a loop waiting for a message.
    EXPECT_EXIT(
        {
            tolbtest::TimeLimit limit(2, 60.0);
            volatile double sink = 0;
            for (;;) sink = sink + 1.0;
        },
        testing::ExitedWithCode(3), "(used 2 s of processor time|did not end within 10 s)");
}
