#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <thread>

namespace lumadeck {
namespace {

TEST(VirtualClock, SleepMovesTimeToTheDeadlineAtOnce) {
    VirtualClock clock(1000);
    EXPECT_TRUE(clock.SleepUntil(1066, nullptr));
    EXPECT_EQ(clock.Now(), 1066);
    // A deadline already passed neither waits nor moves the time back.
    EXPECT_TRUE(clock.SleepUntil(1000, nullptr));
    EXPECT_EQ(clock.Now(), 1066);
    EXPECT_EQ(clock.SleepCount(), 1);
    clock.Advance(34);
    EXPECT_EQ(clock.Now(), 1100);
}

TEST(VirtualClock, StopRequestedEndsSleepWithoutMovingTime) {
    VirtualClock clock(0);
    StopSignal stop;
    stop.Request();
    EXPECT_FALSE(clock.SleepUntil(300000, &stop));
    EXPECT_EQ(clock.Now(), 0);
}

TEST(SteadyClock, StopWakesALongSleepAtOnce) {
    SteadyClock clock;
    StopSignal stop;
    const Clock::Tick start = clock.Now();
    std::thread requester([&] { stop.Request(); });
    // Five minutes unless the request wakes it; the join below bounds the test either way.
    const bool reached = clock.SleepUntil(start + 300000, &stop);
    requester.join();
    EXPECT_FALSE(reached);
    EXPECT_LT(clock.Now() - start, 1000);
}

TEST(SteadyClock, ShortSleepReachesItsDeadline) {
    SteadyClock clock;
    StopSignal stop;
    const Clock::Tick deadline = clock.Now() + 2;
    EXPECT_TRUE(clock.SleepUntil(deadline, &stop));
    EXPECT_GE(clock.Now(), deadline);
}

} // namespace
} // namespace lumadeck
