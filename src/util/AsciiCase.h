#pragma once
// Letter case of the ASCII letters only: 'A'..'Z' become 'a'..'z' and every other byte, UTF-8
// sequences included, stays as it is. File extensions, folder names, registry keys and program
// names compare this way, independently of the user's locale.
#include <string>
#include <string_view>

namespace lumadeck {

constexpr char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}

// a and b are equal with the ASCII letters' case ignored.
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

} // namespace lumadeck
