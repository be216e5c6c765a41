/*
 * Holds the arithmetic and text rules of a spin box as free functions without state: text and
 * range go in, a number or new text comes out. SpinValue joins parsing and clamping, and SpinStep
 * builds on it and on SpinText.
 */
#include "ui/SpinRules.h"

#include "settings/Settings.h"

#include <charconv>

namespace lumadeck {

TSpinRange SpinRangeOf(TOptionsControl control) {
    TSpinRange range;
    // A control without a settings row, or whose row has no range, keeps the defaults 0 to 100.
    if (const TSettingRow* row = FindSetting(LayoutOf(control).Name); row && row->HasRange) {
        range.Min = row->Min;
        range.Max = row->Max;
    }
    range.Increment = control == TOptionsControl::Size ? 10 : 1;
    return range;
}

bool IsSpinCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-';
}

std::optional<int> ParseSpinNumber(std::string_view text) {
    const char* first = text.data();
    const char* last = first + text.size();
    // One sign at most: from_chars would read the "-3" of "+-3" as a number of its own.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return std::nullopt;
    }
    int value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // Trailing characters, a lone "+" and numbers beyond 32 bits all count as no number.
    if (first == last || error != std::errc() || end != last) return std::nullopt;
    return value;
}

int ClampSpin(long long value, const TSpinRange& range) {
    // A maximum below the minimum counts as the minimum, so Min 10 with Max 5 turns any value into
    // 10.
    const int max = range.Max < range.Min ? range.Min : range.Max;
    return static_cast<int>(value < range.Min ? range.Min : value > max ? max : value);
}

int SpinValue(std::string_view text, const TSpinRange& range) {
    const auto number = ParseSpinNumber(text);
    return number ? ClampSpin(*number, range) : range.Min;
}

std::string SpinText(long long value, const TSpinRange& range) {
    return std::to_string(ClampSpin(value, range));
}

std::string SpinStep(std::string_view text, int direction, const TSpinRange& range) {
    const int step = range.Increment > 0 ? range.Increment : 1;
    // Widened before adding, so a step at the largest int is clamped and does not overflow.
    return SpinText(static_cast<long long>(SpinValue(text, range)) + direction * step, range);
}

std::optional<std::string> SpinTextOnLeave(std::string_view text, const TSpinRange& range) {
    const auto number = ParseSpinNumber(text);
    // Compares numbers, not texts: with 0 to 100, "007" stays as typed while "150" becomes "100".
    if (!number || ClampSpin(*number, range) == *number) return std::nullopt;
    return SpinText(*number, range);
}

} // namespace lumadeck
