/*
 * Checks the random generator against a separate recomputation of its sequence. Each draw moves a
 * 32-bit seed one step and scales the new seed to the asked range, so a test sets the seed, draws,
 * and compares both the values and the seed left behind. That seed is shared by all threads, which
 * the last two tests use to show that draws and re-seeds do not tear it. The clock tests cover
 * seeding from the time of day.
 */
#include "util/Random.h"

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace lumadeck {
namespace {

// Reference step in 64-bit arithmetic with an explicit modulo, independent of the uint32 wrap.
uint32_t RefNext(uint32_t seed) {
    // The product stays below 2^60, so nothing overflows before the modulo; seed 1 gives
    // 134775814.
    return static_cast<uint32_t>((uint64_t{seed} * 134775813u + 1u) % 4294967296u);
}

TEST(Random, IntegerDrawsFromSeedZeroFollowTheKnownSequence) {
    // Worked out by hand: seeds 1, 134775814, 3698175007, 870078620, 1172187917, 2884733762.
    struct Case {
        int32_t n;
        uint32_t seedAfter;
        int32_t value;
    };
    // The rows are one run and their order matters, as each starts from the seed the row before
    // left. The value is seedAfter * n / 2^32 rounded down: 134775814 * 100 / 2^32 is 3.1, so 3. A
    // range of 1 gives 0 yet still moves the seed.
    const Case cases[] = {
        {10, 1u, 0},
        {100, 134775814u, 3},
        {1000, 3698175007u, 861},
        {2147483647, 870078620u, 435039309},
        {1, 1172187917u, 0},
        {7, 2884733762u, 4},
    };
    SetRandSeed(0);
    for (const Case& c : cases) {
        EXPECT_EQ(Random(c.n), c.value) << "n=" << c.n;
        EXPECT_EQ(RandSeed(), c.seedAfter);
    }
}

TEST(Random, RealDrawsAreTheNewSeedOverTwoToThe32) {
    SetRandSeed(12345);
    EXPECT_DOUBLE_EQ(RandomReal(), 1655067934.0 / 4294967296.0);
    EXPECT_DOUBLE_EQ(RandomReal(), 1242767767.0 / 4294967296.0);
    EXPECT_DOUBLE_EQ(RandomReal(), 342459380.0 / 4294967296.0);
    EXPECT_EQ(RandSeed(), 342459380u);
}

TEST(Random, LongSequenceMatchesReferenceAndStaysInRange) {
    // Both ends of the seed range, its middle, and 86399999, the last millisecond of a day.
    const uint32_t seeds[] = {0u, 1u, 86399999u, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (uint32_t start : seeds) {
        SetRandSeed(start);
        uint32_t ref = start;
        for (int i = 0; i < 2000; ++i) {
            // The last n is 2146408260, which still fits in int32_t.
            const int32_t n = 1 + i * 1073741; // ranges from 1 up to about 2^31
            ref = RefNext(ref);
            const int32_t got = Random(n);
            ASSERT_EQ(got, static_cast<int32_t>((uint64_t{ref} * uint64_t(n)) >> 32));
            ASSERT_GE(got, 0);
            ASSERT_LT(got, n);
            // Integer and real draws alternate to show that both advance the same sequence by one
            // step.
            ref = RefNext(ref);
            const double r = RandomReal();
            // Exact comparison works because a 32-bit integer divided by a power of two has no
            // rounding in a double.
            ASSERT_EQ(r, ref / 4294967296.0);
            ASSERT_GE(r, 0.0);
            ASSERT_LT(r, 1.0);
        }
        EXPECT_EQ(RandSeed(), ref);
    }
}

TEST(Random, EmptyOrNegativeRangeGivesZeroButStillAdvances) {
    // The smallest int32_t is written as a difference because 2147483648 does not fit in an int.
    for (int32_t n : {0, -1, -2147483647 - 1}) {
        SetRandSeed(5);
        EXPECT_EQ(Random(n), 0);
        EXPECT_EQ(RandSeed(), RefNext(5));
    }
}

TEST(Random, MillisecondsSinceMidnightUtc) {
    using namespace std::chrono;
    // 2026-12-15 is day 20802 since 1970-01-01.
    const sys_days day{year{2026} / 12 / 15};
    struct Case {
        milliseconds offset;
        uint32_t expected;
    };
    // 13:45:30.123 is 46800000 + 2700000 + 30000 + 123 = 49530123. A full day wraps to 0, and one
    // millisecond before midnight belongs to the end of the previous day.
    const Case cases[] = {
        {milliseconds{0}, 0u},
        {hours{13} + minutes{45} + seconds{30} + milliseconds{123}, 49530123u},
        {hours{24} - milliseconds{1}, 86399999u},
        {hours{24}, 0u},
        {-milliseconds{1}, 86399999u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MillisecondsSinceMidnightUtc(system_clock::time_point{day} + c.offset),
                  c.expected);
    // Before 1970 the day still starts at midnight.
    EXPECT_EQ(MillisecondsSinceMidnightUtc(
                  system_clock::time_point{sys_days{year{1969} / 12 / 31}} + hours{1}),
              3600000u);
}

TEST(Random, RandomizeTakesTheTimeOfDay) {
    using std::chrono::system_clock;
    // The clock is read on both sides of Randomize, so the seed must lie between the two readings.
    const uint32_t before = MillisecondsSinceMidnightUtc(system_clock::now());
    Randomize();
    const uint32_t seed = RandSeed();
    const uint32_t after = MillisecondsSinceMidnightUtc(system_clock::now());
    if (before <= after) {
        EXPECT_GE(seed, before);
        EXPECT_LE(seed, after);
    } else { // midnight passed in between
        EXPECT_TRUE(seed >= before || seed <= after) << seed;
    }
}

// Many threads draw at once: every state of the sequence must be handed out exactly once, so
// the drawn seeds together are the first N states of the sequence and the final seed is state N.
TEST(Random, ConcurrentDrawsNeverLoseOrRepeatAStep) {
    constexpr int kThreads = 4;
    constexpr int kDrawsPerThread = 20000;
    const uint32_t start = 424242u;
    SetRandSeed(start);
    // Sized before the threads start, so each thread fills its own inner vector and needs no lock.
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            seen[t].reserve(kDrawsPerThread);
            for (int i = 0; i < kDrawsPerThread; ++i)
                seen[t].push_back(static_cast<uint32_t>(RandomReal() * 4294967296.0));
        });
    }
    for (auto& th : threads)
        th.join();

    std::vector<uint32_t> all;
    for (auto& v : seen)
        all.insert(all.end(), v.begin(), v.end());
    std::vector<uint32_t> expected;
    uint32_t s = start;
    // The sequence repeats only after 2^32 steps, so these 80000 states all differ and a repeated
    // or lost step shows as a mismatch.
    for (int i = 0; i < kThreads * kDrawsPerThread; ++i)
        expected.push_back(s = RefNext(s));
    EXPECT_EQ(RandSeed(), s);
    // How the threads interleave is unknown, so both sides are sorted before comparing.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

// A re-seed racing with draws lands between two draws: each seed the worker draws follows
// either its own previous seed or one of the seeds set meanwhile, never a mix of the two.
TEST(Random, ReseedWhileAnotherThreadDraws) {
    constexpr uint32_t kReseeds = 5000;
    // The product wraps modulo 2^32 from j = 4295 on, which is well defined for unsigned values.
    auto setValue = [](uint32_t j) { return j * 1000003u; };
    SetRandSeed(1);
    std::atomic<bool> stop{false};
    std::atomic<bool> drawing{false};
    std::vector<uint32_t> drawn;
    drawn.reserve(1 << 20);
    std::thread worker([&] {
        // The reserved capacity also bounds the worker's draws, so the vector never reallocates.
        while (!stop.load() && drawn.size() < drawn.capacity()) {
            drawn.push_back(static_cast<uint32_t>(RandomReal() * 4294967296.0));
            drawing = true;
        }
    });
    // Waits for the first draw, so that the re-seeds do not all run before the worker has started.
    while (!drawing.load())
        std::this_thread::yield();
    for (uint32_t j = 1; j <= kReseeds; ++j)
        SetRandSeed(setValue(j));
    stop = true;
    worker.join();

    std::vector<uint32_t> afterReseed;
    // A draw right after a re-seed returns the step that follows the set value, not the value
    // itself.
    for (uint32_t j = 1; j <= kReseeds; ++j)
        afterReseed.push_back(RefNext(setValue(j)));
    std::sort(afterReseed.begin(), afterReseed.end());
    // The worker's first draw follows the seed 1 set before it started.
    uint32_t previous = 1;
    for (uint32_t seed : drawn) {
        ASSERT_TRUE(seed == RefNext(previous) ||
                    std::binary_search(afterReseed.begin(), afterReseed.end(), seed))
            << seed;
        previous = seed;
    }
}

} // namespace
} // namespace lumadeck
