#include "StrUtilsEx.h"

#include "PathDelim.h"
#include "Random.h"

#include <bit>
#include <cstdint>

namespace lumadeck {

namespace {

constexpr char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// 0-based index of the first case-insensitive (ASCII) match of sub in s at or after from.
size_t FindFolded(std::string_view sub, std::string_view s, size_t from) {
    const size_t m = sub.size();
    const char first = FoldAscii(sub[0]);
    for (size_t i = from; i + m <= s.size(); ++i) {
        if (FoldAscii(s[i]) != first) continue;
        size_t k = 1;
        while (k < m && FoldAscii(s[i + k]) == FoldAscii(sub[k]))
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

void ShuffleStringsFromCurrentSeed(std::vector<std::string>& list) {
    // Each draw picks the i-th of the items still left, in their original order. Instead of
    // deleting from the list (quadratic for a large picture list), a Fenwick tree over the
    // original positions counts the items left and finds the i-th one in O(log n).
    const size_t n = list.size();
    std::vector<uint32_t> tree(n + 1);
    for (size_t i = 1; i <= n; ++i)
        tree[i] = static_cast<uint32_t>(i & (~i + 1)); // every item present
    const size_t topStep = n == 0 ? 0 : std::bit_floor(n);

    std::vector<std::string> shuffled;
    shuffled.reserve(n);
    for (size_t left = n; left > 0; --left) {
        uint32_t rank = static_cast<uint32_t>(Random(static_cast<int32_t>(left))) + 1;
        size_t pos = 0; // ends one before the position holding the rank-th item left
        for (size_t step = topStep; step > 0; step >>= 1) {
            if (pos + step <= n && tree[pos + step] < rank) {
                pos += step;
                rank -= tree[pos];
            }
        }
        shuffled.push_back(std::move(list[pos]));
        for (size_t i = pos + 1; i <= n; i += i & (~i + 1))
            --tree[i];
    }
    list.swap(shuffled);
}

} // namespace lumadeck
