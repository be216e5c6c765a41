#pragma once
// The rules of the dialog's spin boxes, apart from any toolkit: a box for whole numbers with a
// minimum, a maximum and a step. Of the printable characters only the digits, "+" and "-" can
// be typed; the buttons and arrow keys step within the range; a value put in is clamped; a number
// left outside the range when the box loses the focus becomes the nearest bound; text that is
// not a number (an empty box too) reads as the minimum.
#include "ui/OptionsLayout.h"

#include <optional>
#include <string>
#include <string_view>

namespace lumadeck {

struct TSpinRange {
    int Min = 0;
    int Max = 100;
    int Increment = 1;
};

// The range of one of the dialog's spin boxes: the range of its row in the settings table, and
// the step (10 for Size, else 1).
TSpinRange SpinRangeOf(TOptionsControl control);

// Whether a typed printable character is taken.
bool IsSpinCharacter(char32_t c);

// The text as a whole 32-bit number ("+" or "-" in front allowed), or nothing.
std::optional<int> ParseSpinNumber(std::string_view text);

// A number brought into the range.
int ClampSpin(long long value, const TSpinRange& range);

// What the box holds: the text as a number within the range; the minimum for other text.
int SpinValue(std::string_view text, const TSpinRange& range);

// The text the box shows for a value put in (clamped into the range).
std::string SpinText(long long value, const TSpinRange& range);

// The text after one step up (+1) or down (-1) from what the box holds.
std::string SpinStep(std::string_view text, int direction, const TSpinRange& range);

// The text after the box lost the focus: a number outside the range becomes the nearest bound;
// nothing when the text stays as it is (in the range, or not a number).
std::optional<std::string> SpinTextOnLeave(std::string_view text, const TSpinRange& range);

} // namespace lumadeck
