#pragma once
// The one UTF-8 decoder: well-formed sequences only (RFC 3629), so no overlong forms, no
// surrogates and nothing above U+10FFFF.
#include <cstddef>
#include <string_view>

namespace lumadeck {

struct Utf8Sequence {
    char32_t CodePoint = 0; // valid only when Length > 0
    size_t Length = 0;      // bytes of the sequence; 0: s[at] does not start a valid one
};

// The sequence starting at byte `at` of s (at < s.size()).
Utf8Sequence DecodeUtf8At(std::string_view s, size_t at);

// s is well-formed UTF-8 from start to end.
bool IsValidUtf8(std::string_view s);

} // namespace lumadeck
