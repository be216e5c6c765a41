#pragma once
// The slideshow's clock: a millisecond tick count (like the system's tick count, but 64 bits
// wide so it never wraps) and a sleep until a deadline that ends early once a stop has been
// requested. Production uses SteadyClock; tests and benchmarks use VirtualClock, whose sleeps
// move its time forward at once, so timings can be checked exactly and without waiting.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lumadeck {

// A one-way stop request that sleepers can wait on. Request() may be called from any thread
// and any number of times; once requested, it stays requested.
class StopSignal {
public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Request();
    bool Requested() const noexcept { return FRequested.load(std::memory_order_acquire); }

    // Blocks until the steady clock reaches `until` or a stop is requested, whichever comes
    // first. Returns true when the stop was requested.
    bool WaitUntil(std::chrono::steady_clock::time_point until) const;

private:
    std::atomic<bool> FRequested{false};
    mutable std::mutex FMutex;
    mutable std::condition_variable FWake;
};

class Clock {
public:
    using Tick = int64_t; // milliseconds

    virtual ~Clock() = default;

    // The current instant in milliseconds; never goes backwards.
    virtual Tick Now() const = 0;

    // Sleeps until Now() has reached deadline. Returns early when stop (may be null) is or
    // becomes requested. Returns true when the deadline was reached, false when it was cut
    // short by the stop request. A deadline already passed returns true at once.
    virtual bool SleepUntil(Tick deadline, const StopSignal* stop) = 0;
};

// Wall time on std::chrono::steady_clock; sleeps block the thread without using CPU.
class SteadyClock final : public Clock {
public:
    Tick Now() const override;
    bool SleepUntil(Tick deadline, const StopSignal* stop) override;
};

// Time that only moves when told: a sleep moves it to the deadline and returns at once, and
// Advance moves it by hand (for example to stand for the time a step takes). Any thread may
// read it; it never goes backwards.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Tick start = 0) : FNow(start) {}

    Tick Now() const override { return FNow.load(std::memory_order_acquire); }
    // Moves the time to the deadline (unless a stop is already requested) and returns at once.
    bool SleepUntil(Tick deadline, const StopSignal* stop) override;

    void Advance(Tick ms);
    // Number of sleeps so far that had to move the time forward.
    int64_t SleepCount() const { return FSleeps.load(std::memory_order_acquire); }

private:
    void MoveTo(Tick t);

    std::atomic<Tick> FNow;
    std::atomic<int64_t> FSleeps{0};
};

} // namespace lumadeck
