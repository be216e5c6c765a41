#pragma once
// UTF-16 at the boundary of the Windows API, UTF-8 inside the program.
#include <string>
#include <string_view>

namespace lumadeck {

// Invalid UTF-8 turns into U+FFFD, as the system's own conversion does.
std::wstring WideFromUtf8(std::string_view text);
// Unpaired surrogates turn into U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

} // namespace lumadeck
