#include "util/Random.h"

#include <atomic>

namespace lumadeck {

namespace {

constexpr uint32_t kMultiplier = 134775813u;
constexpr int64_t kMillisecondsPerDay = 24 * 60 * 60 * 1000;

std::atomic<uint32_t> g_seed{0};

// Advances the seed by one step and returns the new seed. The compare-exchange loop makes the
// read-advance-write one indivisible step even when another thread draws or re-seeds.
uint32_t NextSeed() {
    uint32_t old = g_seed.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = old * kMultiplier + 1u; // unsigned arithmetic wraps modulo 2^32
    } while (!g_seed.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next;
}

} // namespace

uint32_t RandSeed() {
    return g_seed.load(std::memory_order_relaxed);
}

void SetRandSeed(uint32_t seed) {
    g_seed.store(seed, std::memory_order_relaxed);
}

int32_t Random(int32_t n) {
    const uint32_t seed = NextSeed();
    if (n <= 0) return 0;
    return static_cast<int32_t>((uint64_t{seed} * static_cast<uint32_t>(n)) >> 32);
}

double RandomReal() {
    return static_cast<double>(NextSeed()) / 4294967296.0;
}

void Randomize() {
    SetRandSeed(MillisecondsSinceMidnightUtc(std::chrono::system_clock::now()));
}

uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point when) {
    // The system clock counts from 1970-01-01 00:00 UTC without leap seconds, so every day
    // has exactly kMillisecondsPerDay; the floor modulo also serves times before 1970.
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    int64_t ofDay = ms % kMillisecondsPerDay;
    if (ofDay < 0) ofDay += kMillisecondsPerDay;
    return static_cast<uint32_t>(ofDay);
}

} // namespace lumadeck
