#pragma once
// String helpers. Strings are UTF-8 byte strings; positions are 1-based byte positions, and
// where letter case is ignored only the ASCII letters are folded.
#include <string>
#include <string_view>
#include <vector>

namespace lumadeck {

// Appends the path delimiter '/' unless the path is empty or already ends with it.
void AddBackslash(std::string& path);

// 1-based position of subStr in s, searching s without its first `start` bytes; the position
// still counts from the start of s. 0 when absent, when subStr is empty, or when start is at
// least the length of s. A negative start counts as 0.
int StrFind(std::string_view subStr, std::string_view s, bool caseSensitive, int start);

// s with occurrences of oldText replaced by newText, left to right, matching case exactly.
// count 0 replaces every occurrence, count k the first k. The search resumes right behind the
// inserted text, so occurrences never overlap and inserted text is never searched again.
// An empty oldText, or a negative count, leaves s unchanged.
std::string StrReplace(std::string_view oldText, std::string_view newText, std::string_view s,
                       int count);

// Re-seeds the process-wide generator from the clock (Randomize) and puts the list into a
// uniformly random order: one draw per item, each from the number of items still left.
void ShuffleStrings(std::vector<std::string>& list);

// The drawing part of ShuffleStrings, from the generator's current seed: repeatedly draws an
// index into the items still left and moves that item to the end of the new order.
void ShuffleStringsFromCurrentSeed(std::vector<std::string>& list);

} // namespace lumadeck
