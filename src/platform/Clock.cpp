#include "platform/Clock.h"

#include <thread>

namespace lumadeck {

void StopSignal::Request() {
    {
        // Taking the mutex orders the flag against a sleeper that has just checked it and is
        // about to wait, so no wake-up is lost.
        std::lock_guard lock(FMutex);
        FRequested.store(true, std::memory_order_release);
    }
    FWake.notify_all();
}

bool StopSignal::WaitUntil(std::chrono::steady_clock::time_point until) const {
    std::unique_lock lock(FMutex);
    return FWake.wait_until(lock, until, [this] { return Requested(); });
}

Clock::Tick SteadyClock::Now() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool SteadyClock::SleepUntil(Tick deadline, const StopSignal* stop) {
    using namespace std::chrono;
    const auto until = steady_clock::time_point(milliseconds(deadline));
    if (stop != nullptr) {
        if (stop->WaitUntil(until)) return false;
    } else {
        std::this_thread::sleep_until(until);
    }
    // steady_clock counts in finer units than milliseconds, so the wake-up is never before
    // the deadline as Now() sees it.
    return true;
}

bool VirtualClock::SleepUntil(Tick deadline, const StopSignal* stop) {
    if (stop != nullptr && stop->Requested()) return false;
    if (deadline > Now()) {
        MoveTo(deadline);
        FSleeps.fetch_add(1, std::memory_order_acq_rel);
    }
    return true;
}

void VirtualClock::Advance(Tick ms) {
    if (ms > 0) FNow.fetch_add(ms, std::memory_order_acq_rel);
}

void VirtualClock::MoveTo(Tick t) {
    Tick cur = FNow.load(std::memory_order_acquire);
    while (cur < t && !FNow.compare_exchange_weak(cur, t, std::memory_order_acq_rel)) {
    }
}

} // namespace lumadeck
