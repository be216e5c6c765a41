// The spin boxes' rules: ranges, what can be typed, reading, clamping, stepping, leaving.
#include "ui/SpinRules.h"

#include <gtest/gtest.h>
#include <string_view>

namespace lumadeck::test {
namespace {

using enum TOptionsControl;

// The ranges come from the settings, so a changed limit there shows up here. Size is the only box
// that does not start at 1 or step by 1.
TEST(SpinRules, EachBoxHasTheRangeOfItsSettingAndSizeStepsByTen) {
    struct Case {
        TOptionsControl Control;
        int Min, Max, Increment;
    };
    const Case cases[] = {
        {FrameWidth, 1, 100, 1}, {Shadow, 1, 50, 1}, {Seconds, 1, 300, 1}, {Size, 50, 1000, 10},
        {Clear, 1, 50, 1},       {Rows, 1, 10, 1},   {Columns, 1, 10, 1},
    };
    for (const Case& c : cases) {
        const TSpinRange range = SpinRangeOf(c.Control);
        EXPECT_EQ(range.Min, c.Min) << LayoutOf(c.Control).Name;
        EXPECT_EQ(range.Max, c.Max) << LayoutOf(c.Control).Name;
        EXPECT_EQ(range.Increment, c.Increment) << LayoutOf(c.Control).Name;
    }
}

TEST(SpinRules, OnlyDigitsAndSignsCanBeTyped) {
    for (char32_t c : std::u32string_view(U"0123456789+-"))
        EXPECT_TRUE(IsSpinCharacter(c)) << static_cast<int>(c);
    // The last three are a superscript two, an Arabic-Indic three and a full-width one. Unicode
    // counts them as digits, so a general digit test would let them in; only ASCII digits may
    // pass.
    for (char32_t c : {U'a', U' ', U'.', U',', U'e', U'x', U'\u00B2', U'\u0663', U'\uFF11'})
        EXPECT_FALSE(IsSpinCharacter(c)) << static_cast<int>(c);
}

TEST(SpinRules, TextReadsAsANumberWithinTheRangeOrAsTheMinimum) {
    const TSpinRange seconds{1, 300, 1};
    struct Case {
        const char* Text;
        // What the text says before clamping, or nothing when it is no number. "-5" parses as -5
        // and only then becomes the minimum 1.
        std::optional<int> Parsed;
        int Value;
    };
    // Too large for the range and too large for 32 bits end at opposite bounds: 2147483647 is a
    // number and gives 300, while 2147483648 is none and gives 1.
    const Case cases[] = {
        {"42", 42, 42},
        {"+7", 7, 7},
        {"-5", -5, 1},
        {"0", 0, 1},
        {"301", 301, 300},
        {"007", 7, 7},
        {"", std::nullopt, 1},
        {"+", std::nullopt, 1},
        {"-", std::nullopt, 1},
        {"1-", std::nullopt, 1},
        {"+-3", std::nullopt, 1},
        {"--3", std::nullopt, 1},
        {" 5", std::nullopt, 1},
        {"2147483647", 2147483647, 300},
        {"-2147483648", -2147483648LL, 1},
        {"2147483648", std::nullopt, 1}, // beyond 32 bits: not a number
        {"99999999999999999999", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseSpinNumber(c.Text), c.Parsed) << '"' << c.Text << '"';
        EXPECT_EQ(SpinValue(c.Text, seconds), c.Value) << '"' << c.Text << '"';
    }
}

TEST(SpinRules, ValuesPutInAreClampedAndStepsStayInTheRange) {
    const TSpinRange size{50, 1000, 10};
    EXPECT_EQ(SpinText(400, size), "400");
    EXPECT_EQ(SpinText(5000, size), "1000");
    // This is -1099511627776, far below what an int holds; it must still come out as the minimum.
    EXPECT_EQ(SpinText(-1LL << 40, size), "50");
    EXPECT_EQ(SpinStep("400", +1, size), "410");
    // 995 + 10 = 1005 is cut to 1000. Steps are not aligned to multiples of ten, so 55 - 10 = 45
    // ends at 50 in the same way.
    EXPECT_EQ(SpinStep("995", +1, size), "1000");
    EXPECT_EQ(SpinStep("1000", +1, size), "1000");
    EXPECT_EQ(SpinStep("55", -1, size), "50");
    EXPECT_EQ(SpinStep("", +1, size), "60"); // no number: from the minimum
    // Adding 10 to this number as an int would overflow, so the text has to be clamped before the
    // step or the sum made in a wider type.
    EXPECT_EQ(SpinStep("2147483647", +1, size), "1000");
    // A range given upside down is the one value of its minimum.
    EXPECT_EQ(SpinText(7, TSpinRange{5, 3, 1}), "5");
}

// An empty result means there is nothing to replace. So an empty box stays empty on leaving,
// although SpinValue already reads it as the minimum.
TEST(SpinRules, LeavingTheBoxBringsANumberOutsideTheRangeToTheNearestBound) {
    const TSpinRange seconds{1, 300, 1};
    EXPECT_EQ(SpinTextOnLeave("0", seconds), "1");
    EXPECT_EQ(SpinTextOnLeave("-20", seconds), "1");
    EXPECT_EQ(SpinTextOnLeave("301", seconds), "300");
    EXPECT_EQ(SpinTextOnLeave("150", seconds), std::nullopt);
    EXPECT_EQ(SpinTextOnLeave("+15", seconds), std::nullopt); // in range: left as typed
    EXPECT_EQ(SpinTextOnLeave("", seconds), std::nullopt);    // no number: left as typed
    EXPECT_EQ(SpinTextOnLeave("abc", seconds), std::nullopt);
}

} // namespace
} // namespace lumadeck::test
