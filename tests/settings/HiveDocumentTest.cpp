// The hive text format on its own: what is read from which line, and that text nobody changed
// is written back byte for byte.
#include "platform/HiveDocument.h"

#include <gtest/gtest.h>

namespace lumadeck {
namespace {

// Document calls take the full path with its root key. Its letter case does not matter for finding
// a section.
constexpr const char* Key = "HKEY_CURRENT_USER\\Software\\Lumadeck";

// Builds a value from a raw type and its exact bytes. Nothing is appended, whereas
// TRegValue::String ends its data with a zero byte, so only this way can a case hold REG_SZ data
// without that ending.
TRegValue Bytes(uint32_t Type, std::vector<uint8_t> Data) {
    return TRegValue{Type, Data};
}

TEST(HiveDocument, ReadsEveryKindOfLine) {
    // The text mixes a byte order mark, CRLF breaks, a continued hex line, upper-case hex digits
    // and spaces around an equals sign, because all of these have to survive the comparison with
    // Doc.Text() below.
    const std::string Text = "\xEF\xBB\xBF"
                             "REGEDIT4\r\n"
                             "; a comment\r\n"
                             "\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Lumadeck]\r\n"
                             "\"Folder\"=\"C:\\\\Fotos\\\\ \\\"neu\\\"\"\r\n"
                             "\"Seconds\"=dword:0000000A\r\n"
                             "@=\"default\"\r\n"
                             "\"Path\"=hex(2):25,48,4f,4d,\\\r\n"
                             "  45,25,00\r\n"
                             "\"Blob\"=hex:de,ad,BE,ef\r\n"
                             "\"Multi\"=hex(7):61,00,00\r\n"
                             "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
                             "\"Empty\"=hex(0):\r\n"
                             "\"Odd \\\\ name \\\"x\\\"\" = dword:1\r\n"
                             "\"Backslash\"=\"a\\b\"\r\n";
    THiveDocument Doc = THiveDocument::Parse(Text);
    EXPECT_TRUE(Doc.ParsedWhole());
    EXPECT_EQ(Doc.Text(), Text);
    EXPECT_EQ(Doc.Value(Key, "Folder"), TRegValue::String("C:\\Fotos\\ \"neu\""));
    EXPECT_EQ(Doc.Value(Key, "seconds"), TRegValue::Dword(10));
    // The empty name stands for the key's default value, the line that starts with @.
    EXPECT_EQ(Doc.Value("hkey_current_user\\SOFTWARE\\lumadeck", ""), TRegValue::String("default"));
    // The backslash at the line end joins both lines, so 25,48,4f,4d and 45,25,00 become seven
    // bytes: %HOME% and its zero.
    EXPECT_EQ(Doc.Value(Key, "Path"), Bytes(REG_EXPAND_SZ, {'%', 'H', 'O', 'M', 'E', '%', 0}));
    EXPECT_EQ(Doc.Value(Key, "Blob"), Bytes(REG_BINARY, {0xde, 0xad, 0xbe, 0xef}));
    EXPECT_EQ(Doc.Value(Key, "Multi"), Bytes(REG_MULTI_SZ, {'a', 0, 0}));
    // The type number in parentheses is hexadecimal: hex(b) is type 11.
    EXPECT_EQ(Doc.Value(Key, "Qword"), Bytes(11, {1, 0, 0, 0, 0, 0, 0, 0}));
    // A value without data still exists, unlike "Missing" below, which yields no value at all.
    EXPECT_EQ(Doc.Value(Key, "Empty"), Bytes(REG_NONE, {}));
    // Escapes count in names as well as in strings, and a dword may have fewer than eight digits.
    EXPECT_EQ(Doc.Value(Key, "Odd \\ name \"x\""), TRegValue::Dword(1));
    // A backslash before anything but \ or " stays, as regedit reads it.
    EXPECT_EQ(Doc.Value(Key, "Backslash"), TRegValue::String("a\\b"));
    EXPECT_FALSE(Doc.Value(Key, "Missing"));
    // No section names this key. It exists because the section of its subkey implies it.
    EXPECT_TRUE(Doc.KeyExists("HKEY_CURRENT_USER\\Software"));
    EXPECT_FALSE(Doc.KeyExists("HKEY_CURRENT_USER\\Software\\Other"));
}

// Files that went through editors with other line-break habits.
TEST(HiveDocument, StrayCarriageReturnsAndMissingFinalBreak) {
    // The first text has doubled carriage returns before line feeds and a lone one at the end. The
    // second stops right after dword:1, so a line added behind it needs a break first, or both
    // would run together.
    for (const char* Text : {"REGEDIT4\n\r\n[HKEY_CURRENT_USER\\A]\r\r\n\"X\"=dword:1\r\r\n\r",
                             "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"X\"=dword:1"}) {
        SCOPED_TRACE(Text);
        THiveDocument Doc = THiveDocument::Parse(Text);
        EXPECT_TRUE(Doc.ParsedWhole());
        EXPECT_EQ(Doc.Value("HKEY_CURRENT_USER\\A", "X"), TRegValue::Dword(1));
        Doc.SetValue("HKEY_CURRENT_USER\\A", "Y", TRegValue::Dword(2));
        Doc.SetValue("HKEY_CURRENT_USER\\B", "Z", TRegValue::Dword(3));
        // Parsing the written text again shows that the added lines stand on lines of their own
        // and did not damage the old ones.
        THiveDocument Again = THiveDocument::Parse(Doc.Text());
        EXPECT_TRUE(Again.ParsedWhole()) << Doc.Text();
        // Dump gives a normal form with keys and names in lower case and dwords as eight digits,
        // so documents can be compared by content whatever their spelling.
        EXPECT_EQ(Again.Dump(), "[hkey_current_user\\a]\n\"x\"=dword:00000001\n"
                                "\"y\"=dword:00000002\n[hkey_current_user\\b]\n"
                                "\"z\"=dword:00000003\n");
    }
}

// The lines apply from top to bottom. X goes from 1 to 2, Y is set and then deleted by "=-", and a
// section starting with a minus removes the key with its values.
TEST(HiveDocument, LaterLinesWinAndDeletionsApply) {
    THiveDocument Doc = THiveDocument::Parse("REGEDIT4\n"
                                             "[HKEY_CURRENT_USER\\A]\n"
                                             "\"X\"=dword:1\n"
                                             "\"Y\"=dword:1\n"
                                             "\"Z\"=dword:1\n"
                                             "[HKEY_CURRENT_USER\\A\\B]\n"
                                             "\"X\"=dword:1\n"
                                             "[hkey_current_user\\a]\n"
                                             "\"x\"=dword:2\n"
                                             "\"Y\"=-\n"
                                             "[-HKEY_CURRENT_USER\\A\\B]\n"
                                             "[HKEY_CURRENT_USER\\C\\D]\n"
                                             "[-HKEY_CURRENT_USER\\C]\n");
    EXPECT_TRUE(Doc.ParsedWhole());
    EXPECT_EQ(Doc.Value("HKEY_CURRENT_USER\\A", "X"), TRegValue::Dword(2));
    EXPECT_FALSE(Doc.Value("HKEY_CURRENT_USER\\A", "Y"));
    // The second section for A differs only in letter case and adds to the first instead of
    // replacing it, so Z keeps its 1.
    EXPECT_EQ(Doc.Value("HKEY_CURRENT_USER\\A", "Z"), TRegValue::Dword(1));
    EXPECT_FALSE(Doc.KeyExists("HKEY_CURRENT_USER\\A\\B"));
    EXPECT_FALSE(Doc.Value("HKEY_CURRENT_USER\\A\\B", "X"));
    // C existed only through C\D, and deleting C takes the subkey with it.
    EXPECT_FALSE(Doc.KeyExists("HKEY_CURRENT_USER\\C"));

    // Setting a value changes the line in effect, so it reads back.
    Doc.SetValue("HKEY_CURRENT_USER\\A", "Y", TRegValue::Dword(3));
    // The text sets this X to 1 and later deletes its whole key. The new 4 must take effect after
    // that deletion, or the next parse would lose it.
    Doc.SetValue("HKEY_CURRENT_USER\\A\\B", "X", TRegValue::Dword(4));
    THiveDocument Again = THiveDocument::Parse(Doc.Text());
    EXPECT_TRUE(Again.ParsedWhole());
    EXPECT_EQ(Again.Value("HKEY_CURRENT_USER\\A", "Y"), TRegValue::Dword(3));
    EXPECT_EQ(Again.Value("HKEY_CURRENT_USER\\A", "X"), TRegValue::Dword(2));
    EXPECT_EQ(Again.Value("HKEY_CURRENT_USER\\A\\B", "X"), TRegValue::Dword(4));
    EXPECT_EQ(Again.Dump(), Doc.Dump());
}

TEST(HiveDocument, SetValueChangesOnlyItsOwnLine) {
    const std::string Before = "REGEDIT4\n"
                               "\n"
                               "; kept\n"
                               "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                               "\"folder\"=\"/old\"\n"
                               "\"Blob\"=hex:00,01,\\\n"
                               "    02\n"
                               "\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
                               "\"Seconds\"=dword:00000009";
    THiveDocument Doc = THiveDocument::Parse(Before);
    ASSERT_TRUE(Doc.ParsedWhole());
    // The existing line is found despite the different letter case, and it keeps its own spelling,
    // "folder", when its data is replaced.
    Doc.SetValue(Key, "Folder", TRegValue::String("/new"));
    // Seconds exists only under another key, so this adds a line. It goes after the continued Blob
    // line and before the blank line that ends the section.
    Doc.SetValue(Key, "Seconds", TRegValue::Dword(5));
    // The text has no final line break, so the new section needs one first, then a blank line to
    // set it apart.
    Doc.SetValue("HKEY_CURRENT_USER\\Software\\New", "A", TRegValue::String("x"));
    EXPECT_EQ(Doc.Text(), "REGEDIT4\n"
                          "\n"
                          "; kept\n"
                          "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                          "\"folder\"=\"/new\"\n"
                          "\"Blob\"=hex:00,01,\\\n"
                          "    02\n"
                          "\"Seconds\"=dword:00000005\n"
                          "\n"
                          "[HKEY_LOCAL_MACHINE\\Software\\Other]\n"
                          "\"Seconds\"=dword:00000009\n"
                          "\n"
                          "[HKEY_CURRENT_USER\\Software\\New]\n"
                          "\"A\"=\"x\"\n");
}

TEST(HiveDocument, EmptyDocumentGetsHeaderAndSection) {
    THiveDocument Doc = THiveDocument::Parse("");
    EXPECT_FALSE(Doc.KeyExists(Key));
    // The value lies above the signed 32-bit range and has to come out as the unsigned digits
    // fffffffe.
    Doc.SetValue(Key, "Seconds", TRegValue::Dword(0xfffffffe));
    EXPECT_EQ(Doc.Text(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                          "\"Seconds\"=dword:fffffffe\n");
}

// How each value is written, and that it reads back with the same type and bytes.
TEST(HiveDocument, FormatsAndReadsBackEveryValue) {
    // At two digits and a comma per byte, 100 bytes cannot fit in 80 columns, so these cases force
    // continuation lines. The cast keeps the low byte: for I = 37, 259 becomes 3.
    std::vector<uint8_t> Long(100);
    for (std::size_t I = 0; I < Long.size(); ++I)
        Long[I] = static_cast<uint8_t>(I * 7);
    struct Case {
        std::string Name;
        TRegValue Value;
        std::string Line; // empty: only the round trip is checked
    } Cases[] = {
        {"S", TRegValue::String(""), "\"S\"=\"\""},
        {"S", TRegValue::String("C:\\Fotos\\"), "\"S\"=\"C:\\\\Fotos\\\\\""},
        {"S", TRegValue::String("say \"hi\""), "\"S\"=\"say \\\"hi\\\"\""},
        {"S", TRegValue::String("\\\""), "\"S\"=\"\\\\\\\"\""},
        {"S", TRegValue::String("Grüße €; [x] = @"), "\"S\"=\"Grüße €; [x] = @\""},
        {"S", TRegValue::String("tab\there"), "\"S\"=\"tab\there\""},
        // Text a quoted string cannot hold keeps its exact bytes as hex(1).
        {"S", TRegValue::String("a\nb"), "\"S\"=hex(1):61,0a,62,00"},
        {"S", TRegValue::String("\r"), "\"S\"=hex(1):0d,00"},
        {"S", TRegValue::String("\xff\xfe"), "\"S\"=hex(1):ff,fe,00"},
        {"S", Bytes(REG_SZ, {'a', 0, 'b', 0}), "\"S\"=hex(1):61,00,62,00"},
        {"S", Bytes(REG_SZ, {}), "\"S\"=hex(1):"},
        {"S", Bytes(REG_SZ, {'a'}), "\"S\"=hex(1):61"},
        {"", TRegValue::String("d"), "@=\"d\""},
        {"@", TRegValue::String("d"), "\"@\"=\"d\""},
        {"a\\\"b", TRegValue::Dword(1), "\"a\\\\\\\"b\"=dword:00000001"},
        {"D", TRegValue::Dword(0x7fffffff), "\"D\"=dword:7fffffff"},
        {"D", Bytes(REG_DWORD, {1, 2}), "\"D\"=hex(4):01,02"},
        {"E", Bytes(REG_EXPAND_SZ, {'%', 'X', '%', 0}), "\"E\"=hex(2):25,58,25,00"},
        {"B", Bytes(REG_BINARY, {}), "\"B\"=hex:"},
        {"N", Bytes(0x12345678, {0xab}), "\"N\"=hex(12345678):ab"},
        {"L", Bytes(REG_BINARY, Long), ""},
        {"L", Bytes(REG_MULTI_SZ, Long), ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        std::string Line = THiveDocument::FormatValue(C.Name, C.Value);
        if (!C.Line.empty()) {
            EXPECT_EQ(Line, C.Line);
        }
        // Walks through the physical lines of the formatted value, since a long one contains
        // breaks. Each may have at most 80 characters, not counting the line feed; the last piece
        // ends where the text ends.
        for (std::size_t Start = 0; Start < Line.size();) {
            std::size_t End = Line.find('\n', Start);
            EXPECT_LE((End == std::string::npos ? Line.size() : End) - Start, 80u);
            Start = End == std::string::npos ? Line.size() : End + 1;
        }
        // The line goes under a section of its own and is read back, which is the only content
        // check for the two long values.
        THiveDocument Doc = THiveDocument::Parse("REGEDIT4\n[HKEY_CURRENT_USER\\K]\n" + Line);
        EXPECT_TRUE(Doc.ParsedWhole());
        EXPECT_EQ(Doc.Value("HKEY_CURRENT_USER\\K", C.Name), C.Value);
    }
}

TEST(HiveDocument, SkipsWhatItCannotReadAndDropsItOnWrite) {
    const std::string Broken = "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n" // no header
                               "\"Seconds\"=dword:00000007\n"
                               "\"Unterminated\"=\"abc\n"
                               "this is no registry line\n"
                               "\"Bad\"=dword:123456789\n"
                               "\"Color\"=dword:00ff00ff\n"
                               "[HKEY_CURRENT_USER\\\\Broken]\n"
                               "\"Lost\"=dword:1\n"
                               "[NOT_A_ROOT\\X]\n"
                               "\"Lost\"=dword:2\n"
                               "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                               "\"Folder\"=\"/pics\"\n"
                               "\"Tail\"=hex:01,\\\n";
    // The missing header and each unreadable line clear ParsedWhole, but reading goes on with the
    // next line.
    THiveDocument Doc = THiveDocument::Parse(Broken);
    EXPECT_FALSE(Doc.ParsedWhole());
    EXPECT_EQ(Doc.Value(Key, "Seconds"), TRegValue::Dword(7));
    EXPECT_EQ(Doc.Value(Key, "Color"), TRegValue::Dword(0xff00ff));
    EXPECT_EQ(Doc.Value(Key, "Folder"), TRegValue::String("/pics"));
    // "Lost" stands under two unreadable section lines. Its absence here shows that such a line
    // ends the section before it, so its values do not slip into the Lumadeck key. "Tail" is cut
    // off after its continuation mark and is dropped whole.
    for (const char* Missing : {"Unterminated", "Bad", "Lost", "Tail"})
        EXPECT_FALSE(Doc.Value(Key, Missing)) << Missing;

    THiveDocument Clean = THiveDocument::Parse(Doc.Text());
    EXPECT_TRUE(Clean.ParsedWhole());
    EXPECT_EQ(Clean.Dump(), Doc.Dump());
    // The header is added and both sections of the same key stay apart in their old order; they
    // are not merged.
    EXPECT_EQ(Clean.Text(), "REGEDIT4\n\n"
                            "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                            "\"Seconds\"=dword:00000007\n"
                            "\"Color\"=dword:00ff00ff\n"
                            "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                            "\"Folder\"=\"/pics\"\n");
}

TEST(HiveDocument, RefusesKeysAndNamesItCannotWrite) {
    THiveDocument Doc = THiveDocument::Parse("REGEDIT4\n");
    // In turn: an empty part inside the path, an empty last part, an unknown root and a line
    // break, which would split the section line.
    for (const char* BadKey : {"HKEY_CURRENT_USER\\a\\\\b", "HKEY_CURRENT_USER\\", "NOROOT\\x",
                               "HKEY_CURRENT_USER\\a\nb"})
        EXPECT_THROW(Doc.SetValue(BadKey, "x", TRegValue::Dword(1)), std::exception) << BadKey;
    // Data with a line break can be written as hex, but a name has no such form, so it is refused.
    EXPECT_THROW(Doc.SetValue(Key, "a\nb", TRegValue::Dword(1)), std::exception);
    // A refused call leaves no trace, not even an empty section for the valid key used last.
    EXPECT_EQ(Doc.Text(), "REGEDIT4\n");
}

} // namespace
} // namespace lumadeck
