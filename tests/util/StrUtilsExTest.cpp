#include "util/StrUtilsEx.h"

#include "util/Random.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace lumadeck {
namespace {

TEST(AddBackslash, AppendsOneDelimiterOnlyWhenMissing) {
    const std::pair<std::string, std::string> cases[] = {
#ifdef _WIN32
        {"", ""},       {"C:", "C:\\"},   {"C:\\", "C:\\"}, {"C:\\Fotos", "C:\\Fotos\\"},
        {"a/", "a/\\"}, {"\\\\", "\\\\"},
#else
        {"", ""},           {"/", "/"},    {"a", "a/"},     {"/usr/share", "/usr/share/"},
        {"/tmp/", "/tmp/"}, {"C:", "C:/"}, {"a\\", "a\\/"}, {"//", "//"},
#endif
    };
    for (const auto& [in, out] : cases) {
        std::string path = in;
        AddBackslash(path);
        EXPECT_EQ(path, out) << "'" << in << "'";
    }
}

TEST(StrFind, Table) {
    struct Case {
        const char* sub;
        const char* s;
        bool caseSensitive;
        int start;
        int expected;
    };
    const Case cases[] = {
        {"b", "abcb", true, 2, 4}, // position counts from the start of s
        {"b", "abcb", true, 1, 2},
        {"b", "abcb", true, 0, 2},
        {"B", "abc", false, 0, 2},
        {"B", "abc", true, 0, 0},
        {"", "abc", true, 0, 0}, // an empty SubStr is never found
        {"", "abc", false, 1, 0},
        {"c", "abc", true, 3, 0}, // start equal to the length: nothing left to search
        {"c", "abc", true, 2, 3},
        {"c", "abc", true, 99, 0},
        {"c", "abc", true, -5, 3}, // a negative start searches all of s
        {"abcd", "abc", true, 0, 0},
        {"abc", "abc", false, 0, 1},
        {"LUMA", "xLumadeck", false, 0, 2},
        {"lUmA", "LUMA", false, 1, 0},
        {"ck o", "Lumadeck Optionen", false, 0, 7},
        {"Ä", "ä", false, 0, 0},   // only ASCII letters fold
        {"ä", "xä", false, 0, 2},  // positions are byte positions
        {"@", "`@[", false, 0, 2}, // neighbours of the letter ranges do not fold
        {"[", "{[", false, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrFind(c.sub, c.s, c.caseSensitive, c.start), c.expected)
            << "StrFind('" << c.sub << "', '" << c.s << "', " << c.caseSensitive << ", " << c.start
            << ")";
}

TEST(StrReplace, Table) {
    struct Case {
        const char* oldText;
        const char* newText;
        const char* s;
        int count;
        const char* expected;
    };
    const Case cases[] = {
        {" ", " 2.1 ", "Lumadeck Optionen", 0, "Lumadeck 2.1 Optionen"},
        {" ", " 2.1 ", "Lumadeck Optionen fürs Bild", 0, "Lumadeck 2.1 Optionen 2.1 fürs 2.1 Bild"},
        {"a", "b", "aaa", 2, "bba"},
        {"a", "b", "aaa", 3, "bbb"},
        {"a", "b", "aaa", 9, "bbb"},
        {"aa", "a", "aaaa", 0, "aa"}, // no overlap, no re-search of inserted text
        {"aa", "a", "aaaaa", 0, "aaa"},
        {"a", "", "banana", 0, "bnn"},
        {"a", "", "banana", 2, "bnna"},
        {"A", "x", "aA", 0, "ax"},      // always case-sensitive
        {"", "x", "abc", 0, "abc"},     // an empty OldText changes nothing
        {"a", "aa", "aba", 0, "aabaa"}, // inserted text is never searched again
        {"ab", "ba", "aabb", 0, "abab"},
        {"x", "y", "", 0, ""},
        {"abc", "z", "ab", 0, "ab"},
        {"a", "b", "aaa", -1, "aaa"}, // a negative count replaces nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrReplace(c.oldText, c.newText, c.s, c.count), c.expected)
            << "StrReplace('" << c.oldText << "', '" << c.newText << "', '" << c.s << "', "
            << c.count << ")";
}

// The shuffle as a list would do it: draw an index into the items left, move that item over.
std::vector<std::string> ReferenceShuffle(std::vector<std::string> list, uint32_t seed,
                                          uint32_t* finalSeed) {
    std::vector<std::string> out;
    while (!list.empty()) {
        seed = static_cast<uint32_t>((uint64_t{seed} * 134775813u + 1u) % 4294967296u);
        const size_t i = static_cast<size_t>((uint64_t{seed} * list.size()) >> 32);
        out.push_back(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    *finalSeed = seed;
    return out;
}

std::vector<std::string> Numbered(size_t n) {
    std::vector<std::string> list;
    for (size_t i = 0; i < n; ++i)
        list.push_back("/pics/" + std::to_string(i) + ".jpg");
    return list;
}

TEST(ShuffleStrings, FromAFixedSeedMatchesTheListReference) {
    // Worked out by hand from seed 0: seeds 1, 134775814, 3698175007 and draws 0, 0, 0
    // (ranges 3, 2, 1): "a" then "b" then "c". From seed 0x80000000: seeds 2147483649,
    // 2282259462, 1550691359 draw 1 of 3, 1 of 2, 0 of 1: "b", "c", "a".
    std::vector<std::string> list{"a", "b", "c"};
    SetRandSeed(0);
    ShuffleStringsFromCurrentSeed(list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
    SetRandSeed(0x80000000u);
    ShuffleStringsFromCurrentSeed(list);
    EXPECT_EQ(list, (std::vector<std::string>{"b", "c", "a"}));

    for (size_t n : {2u, 3u, 7u, 63u, 64u, 65u, 128u, 1000u, 2049u, 5000u}) {
        for (uint32_t seed : {0u, 1u, 12345u, 86399999u, 0xFFFFFFFFu}) {
            uint32_t refSeed = 0;
            const auto expected = ReferenceShuffle(Numbered(n), seed, &refSeed);
            auto list = Numbered(n);
            SetRandSeed(seed);
            ShuffleStringsFromCurrentSeed(list);
            ASSERT_EQ(list, expected) << "n=" << n << " seed=" << seed;
            ASSERT_EQ(RandSeed(), refSeed);
        }
    }
}

TEST(ShuffleStrings, ReseedsFromTheClockFirst) {
    using std::chrono::system_clock;
    const auto original = Numbered(50);
    auto list = original;
    SetRandSeed(4242);
    const uint32_t before = MillisecondsSinceMidnightUtc(system_clock::now());
    ShuffleStrings(list);
    const uint32_t after = MillisecondsSinceMidnightUtc(system_clock::now());
    // One of the milliseconds of the call must reproduce both the order and the final seed.
    bool matched = false;
    for (uint32_t ms = before;; ms = (ms + 1) % 86400000u) {
        uint32_t refSeed = 0;
        if (ReferenceShuffle(original, ms, &refSeed) == list && refSeed == RandSeed())
            matched = true;
        if (ms == after || matched) break;
    }
    EXPECT_TRUE(matched);
}

TEST(ShuffleStrings, EmptyAndSingleListsAreUntouched) {
    std::vector<std::string> none;
    ShuffleStrings(none);
    EXPECT_TRUE(none.empty());
    std::vector<std::string> one{"/only/picture.jpg"};
    ShuffleStrings(one);
    EXPECT_EQ(one, std::vector<std::string>{"/only/picture.jpg"});
}

// Property: whatever the seed and the list, the result holds the same strings, each as often
// as before (duplicates and empty strings included). The lists come from their own generator.
TEST(ShuffleStrings, KeepsEveryStringExactlyOnce) {
    std::mt19937 rng(20261215);
    for (int round = 0; round < 500; ++round) {
        const size_t n = rng() % 120;
        std::vector<std::string> list;
        for (size_t i = 0; i < n; ++i) {
            const unsigned kind = rng() % 10;
            std::string name = kind == 0 ? "" : kind == 1 ? "dup" : "f";
            if (kind > 1) name += std::to_string(i) + '_' + std::to_string(round);
            list.push_back(name);
        }
        std::map<std::string, int> before;
        for (const auto& s : list)
            ++before[s];
        if (round % 2 == 0) {
            SetRandSeed(static_cast<uint32_t>(rng()));
            ShuffleStringsFromCurrentSeed(list);
        } else {
            ShuffleStrings(list);
        }
        std::map<std::string, int> after;
        for (const auto& s : list)
            ++after[s];
        ASSERT_EQ(list.size(), n);
        ASSERT_EQ(after, before) << "round " << round;
    }
}

TEST(ShuffleStrings, EveryOrderOfThreeIsReachable) {
    std::map<std::vector<std::string>, int> seen;
    for (uint32_t seed = 0; seed < 3000; ++seed) {
        std::vector<std::string> list{"a", "b", "c"};
        SetRandSeed(seed * 1431655u);
        ShuffleStringsFromCurrentSeed(list);
        ++seen[list];
    }
    EXPECT_EQ(seen.size(), 6u);
    for (const auto& [order, times] : seen)
        EXPECT_GT(times, 350) << order[0] << order[1] << order[2];
}

} // namespace
} // namespace lumadeck
