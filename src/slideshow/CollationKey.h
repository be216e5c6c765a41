#pragma once
// The order of picture names: case-insensitive and as the user's language sorts. Keys compare
// (as plain strings) the way the names compare; equal keys mean names that compare equal.
// POSIX systems take the collation of the user's locale on the case-folded name; Windows takes
// the system's sort key of the user's locale, ignoring case (CompareString's order).
#include <string>

namespace lumadeck {

std::wstring CollationKey(const std::string& path);

} // namespace lumadeck
