#pragma once
// The path rules of the system the program runs on. Windows separates folders with '\' and ends
// a drive name with ':'; POSIX systems separate with '/' only (':' is an ordinary character).
#include <string_view>

namespace lumadeck {

#ifdef _WIN32
inline constexpr char PathDelim = '\\';
// The characters after which a file name's own part starts.
inline constexpr std::string_view PathSeparators = "\\:";
#else
inline constexpr char PathDelim = '/';
inline constexpr std::string_view PathSeparators = "/";
#endif

} // namespace lumadeck
