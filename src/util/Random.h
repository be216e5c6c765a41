#pragma once
// The process-wide pseudo-random generator: one 32-bit linear congruential generator shared by
// every thread. Each draw advances the seed (seed := seed * 134775813 + 1 mod 2^32) and derives
// its value from the new seed. The UI thread may re-seed while the slideshow worker draws, so
// every access to the seed is a single atomic step: no draw is lost or sees a half-written seed.
#include <chrono>
#include <cstdint>

namespace lumadeck {

// The current seed.
uint32_t RandSeed();
// Sets the seed; the next draw starts from it.
void SetRandSeed(uint32_t seed);

// Uniform integer in 0 .. n - 1: the high 32 bits of the 64-bit product of the new seed and n.
// For n <= 0 the seed still advances and the result is 0.
int32_t Random(int32_t n);

// Uniform real in [0, 1): the new seed divided by 2^32.
double RandomReal();

// Re-seeds from the clock: the seed becomes the milliseconds since midnight (UTC).
void Randomize();

// Milliseconds since the last midnight (UTC) of a point in time, 0 .. 86399999.
uint32_t MillisecondsSinceMidnightUtc(std::chrono::system_clock::time_point when);

} // namespace lumadeck
