// ASCII letter case and the UTF-8 decoder, which file names, registry keys and the name order
// rely on.
#include "util/AsciiCase.h"
#include "util/Utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace lumadeck {
namespace {

TEST(AsciiCase, OnlyTheAsciiLettersChange) {
    EXPECT_EQ(LowerAscii("Thumbs.JPG @[`{Z]"), "thumbs.jpg @[`{z]");
    // UTF-8 bytes (here "ÄÖ") and every other byte above 0x7F stay as they are.
    EXPECT_EQ(LowerAscii("\xC3\x84\xC3\x96X\xFF"), "\xC3\x84\xC3\x96x\xFF");
    for (int c = 0; c < 256; ++c) {
        const char ch = static_cast<char>(c);
        const char want = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : ch;
        ASSERT_EQ(LowerAscii(ch), want) << c;
    }
    EXPECT_TRUE(EqualsIgnoringAsciiCase("PaGeS", "pages"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("pages", "page"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4")); // Ä and ä differ
    EXPECT_TRUE(EqualsIgnoringAsciiCase("", ""));
}

TEST(Utf8, DecodesWellFormedSequencesAndRejectsTheRest) {
    struct Case {
        std::string Bytes;
        char32_t CodePoint; // of the first sequence
        size_t Length;      // 0: not a valid sequence
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {std::string(1, '\0'), 0, 1},
        {"\xC3\xA4", U'\u00E4', 2},
        {"\xC2\x80", 0x80, 2},             // lowest two-byte
        {"\xDF\xBF", 0x7FF, 2},            // highest two-byte
        {"\xE0\xA0\x80", 0x800, 3},        // lowest three-byte
        {"\xED\x9F\xBF", 0xD7FF, 3},       // just below the surrogates
        {"\xEE\x80\x80", 0xE000, 3},       // just above them
        {"\xEF\xBF\xBF", 0xFFFF, 3},       //
        {"\xF0\x90\x80\x80", 0x10000, 4},  // lowest four-byte
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4}, // highest code point
        {"\xC0\xAF", 0, 0},                // overlong '/'
        {"\xC1\xBF", 0, 0},                // overlong
        {"\xE0\x9F\xBF", 0, 0},            // overlong three-byte
        {"\xF0\x8F\xBF\xBF", 0, 0},        // overlong four-byte
        {"\xED\xA0\x80", 0, 0},            // a surrogate
        {"\xED\xBF\xBF", 0, 0},            // the last surrogate
        {"\xF4\x90\x80\x80", 0, 0},        // above U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},        // lead byte beyond the range
        {"\xF8\x88\x80\x80\x80", 0, 0},    // five-byte form
        {"\xFF", 0, 0},                    //
        {"\x80", 0, 0},                    // a continuation byte first
        {"\xC3", 0, 0},                    // cut short at the end
        {"\xE2\x82", 0, 0},                // cut short at the end
        {"\xC3\x41", 0, 0},                // a non-continuation inside
        {"\xE2\x82\xAC", U'\u20AC', 3},    // euro sign
    };
    for (const Case& c : cases) {
        const Utf8Sequence seq = DecodeUtf8At(c.Bytes, 0);
        EXPECT_EQ(seq.Length, c.Length) << testing::PrintToString(c.Bytes);
        if (c.Length > 0) {
            EXPECT_EQ(seq.CodePoint, c.CodePoint) << testing::PrintToString(c.Bytes);
        }
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Length == c.Bytes.size())
            << testing::PrintToString(c.Bytes);
    }
    // A sequence in the middle of a text, and one running past the end of the text.
    const std::string text = "a\xC3\xA4z\xE2\x82";
    EXPECT_EQ(DecodeUtf8At(text, 1).CodePoint, U'\u00E4');
    EXPECT_EQ(DecodeUtf8At(text, 3).Length, 1u);
    EXPECT_EQ(DecodeUtf8At(text, 4).Length, 0u);
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Gr\xC3\xBC\xC3\x9F"
                            "e \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8(text));
}

} // namespace
} // namespace lumadeck
