#include "util/StrUtilsEx.h"

#include "util/AsciiCase.h"
#include "util/PathDelim.h"
#include "util/Random.h"

#include <bit>
#include <cstdint>

namespace lumadeck {

namespace {

// 0-based index of the first case-insensitive (ASCII) match of sub in s at or after from.
size_t FindFolded(std::string_view sub, std::string_view s, size_t from) {
    const size_t m = sub.size();
    const char first = LowerAscii(sub[0]);
    for (size_t i = from; i + m <= s.size(); ++i) {
        if (LowerAscii(s[i]) != first) continue;
        size_t k = 1;
        while (k < m && LowerAscii(s[i + k]) == LowerAscii(sub[k]))
            ++k;
        if (k == m) return i;
    }
    return std::string_view::npos;
}

} // namespace

void AddBackslash(std::string& path) {
    if (!path.empty() && path.back() != PathDelim) path.push_back(PathDelim);
}

int StrFind(std::string_view subStr, std::string_view s, bool caseSensitive, int start) {
    const size_t from = start > 0 ? static_cast<size_t>(start) : 0;
    if (subStr.empty() || from >= s.size()) return 0;
    const size_t at = caseSensitive ? s.find(subStr, from) : FindFolded(subStr, s, from);
    return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

std::string StrReplace(std::string_view oldText, std::string_view newText, std::string_view s,
                       int count) {
    if (oldText.empty() || count < 0) return std::string(s);
    // Edits only ever happen before the point where the search resumes, so the text still to
    // be searched is always the untouched rest of s: build the result in one pass.
    std::string result;
    result.reserve(s.size());
    size_t from = 0;
    int found = 0;
    for (;;) {
        const size_t at = s.find(oldText, from);
        if (at == std::string_view::npos) break;
        result.append(s.substr(from, at - from));
        result.append(newText);
        from = at + oldText.size();
        if (++found == count) break;
    }
    result.append(s.substr(from));
    return result;
}

void ShuffleStrings(std::vector<std::string>& list) {
    Randomize();
    ShuffleStringsFromCurrentSeed(list);
}

namespace {

// Position (0-based) of the rank-th (1-based) set bit of bits, which has at least rank set.
unsigned SelectBit(uint64_t bits, uint32_t rank) {
    while (--rank != 0)
        bits &= bits - 1; // drop the lowest set bit
    return static_cast<unsigned>(std::countr_zero(bits));
}

} // namespace

void ShuffleStringsFromCurrentSeed(std::vector<std::string>& list) {
    // Each draw picks the i-th of the items still left, in their original order. Instead of
    // deleting from the list (quadratic for a large picture list), one bit per original
    // position marks the items left, and a Fenwick tree over the 64-bit words of those bits
    // counts them: the i-th item is found in O(log(n / 64)) steps in a tree small enough to
    // stay in the cache (a million pictures: 64 KB), then within its word.
    const size_t n = list.size();
    const size_t words = (n + 63) / 64;
    std::vector<uint64_t> left(words, ~uint64_t{0});
    if (n % 64 != 0) left.back() = (uint64_t{1} << (n % 64)) - 1;
    std::vector<uint32_t> tree(words + 1);
    for (size_t i = 1; i <= words; ++i) {
        tree[i] += static_cast<uint32_t>(std::popcount(left[i - 1]));
        const size_t parent = i + (i & (~i + 1));
        if (parent <= words) tree[parent] += tree[i];
    }
    const size_t topStep = words == 0 ? 0 : std::bit_floor(words);

    std::vector<uint32_t> order(n);
    for (size_t k = 0, remaining = n; remaining > 0; ++k, --remaining) {
        uint32_t rank = static_cast<uint32_t>(Random(static_cast<int32_t>(remaining))) + 1;
        size_t w = 0; // ends one before the word holding the rank-th item left
        for (size_t step = topStep; step > 0; step >>= 1) {
            if (w + step <= words && tree[w + step] < rank) {
                w += step;
                rank -= tree[w];
            }
        }
        const unsigned bit = SelectBit(left[w], rank);
        left[w] &= ~(uint64_t{1} << bit);
        for (size_t i = w + 1; i <= words; i += i & (~i + 1))
            --tree[i];
        order[k] = static_cast<uint32_t>(w * 64 + bit);
    }
    std::vector<std::string> shuffled;
    shuffled.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        if (k + 8 < n) __builtin_prefetch(&list[order[k + 8]]);
        shuffled.push_back(std::move(list[order[k]]));
    }
    list.swap(shuffled);
}

} // namespace lumadeck
