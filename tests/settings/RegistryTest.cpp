// The registry helpers against real hive files in a private XDG_CONFIG_HOME.
#include "settings/Registry.h"

#include "AsOrdinaryUser.h"
#include "HiveFixture.h"
#include "platform/RegistryHive.h"
#include "settings/Settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;
using test::HiveFixture;

const std::string Header = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumadeck]\n";

class Registry : public HiveFixture {};

TEST_F(Registry, HivePlaceFollowsXdgConfigHome) {
    EXPECT_EQ(HiveFilePath(), (Config / "lumadeck" / "user.reg").string());
    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(HiveFilePath(), (Root / "home" / ".config" / "lumadeck" / "user.reg").string());
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(HiveFilePath(), (Root / "home" / ".config" / "lumadeck" / "user.reg").string());
}

TEST_F(Registry, ReadingWithoutKeyGivesEveryDefaultAndCreatesNothing) {
    for (bool WithEmptyHive : {false, true}) {
        if (WithEmptyHive)
            WriteHive("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"Seconds\"=dword:9\n");
        for (const TSettingRow& Row : Settings) {
            SCOPED_TRACE(Row.Name);
            switch (Row.Kind) {
            case TSettingKind::Boolean:
                EXPECT_EQ(RegReadBool(SettingsKey, Row.Name, Row.Default != 0), Row.Default != 0);
                break;
            case TSettingKind::Integer:
            case TSettingKind::Colour:
                EXPECT_EQ(RegReadInteger(SettingsKey, Row.Name, Row.Default), Row.Default);
                break;
            case TSettingKind::String:
                EXPECT_EQ(RegReadString(SettingsKey, Row.Name, SettingDefaultText(Row)),
                          SettingDefaultText(Row));
                break;
            }
        }
        if (!WithEmptyHive) {
            EXPECT_FALSE(fs::exists(Config)) << "a read created the configuration folder";
        }
    }
    EXPECT_EQ(fs::directory_iterator(Folder)->path(), Hive) << "a read created a file";
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
}

// What each helper reads from one stored value "X" (the defaults: false, 1, "D").
TEST_F(Registry, ReadsOnlyValuesOfTheirOwnTypeAndSize) {
    struct Case {
        const char* Line;
        bool Bool;
        int32_t Integer;
        const char* String;
    } Cases[] = {
        {"\"X\"=\"10\"", false, 1, "10"},        // a REG_SZ is no number
        {"\"X\"=dword:00000007", true, 7, "D"},  // any non-zero is true
        {"\"x\"=dword:00000000", false, 0, "D"}, // names ignore letter case
        {"\"X\"=dword:ffffffff", true, -1, "D"}, // signed
        {"\"X\"=hex(4):ff,ff,ff,7f", true, 0x7fffffff, "D"},
        {"\"X\"=hex(4):01,02", false, 1, "D"}, // wrong size
        {"\"X\"=hex(4):01,00,00,00,00", false, 1, "D"},
        {"\"X\"=hex(4):", false, 1, ""},             // no data reads as the empty string
        {"\"X\"=hex:05,00,00,00", false, 1, "D"},    // REG_BINARY is no REG_DWORD
        {"\"X\"=hex(5):00,00,00,05", false, 1, "D"}, // nor is the big-endian kind
        {"\"X\"=\"\"", false, 1, ""},                // an empty string is not the default
        {"\"X\"=hex(1):", false, 1, ""},
        {"\"X\"=hex(2):25,48,4f,4d,45,25,2f,78,00", false, 1, "%HOME%/x"}, // not expanded
        {"\"X\"=hex(1):61,62,00,63,00", false, 1, "ab"}, // text ends at the first zero byte
        {"\"X\"=hex(1):61,62", false, 1, "ab"},
        {"\"X\"=hex(7):61,00,62,00,00", false, 1, "D"},
        {"\"X\"=dword:00000005\n\"X\"=-", false, 1, "D"},
        {"\"Y\"=dword:00000005", false, 1, "D"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Line);
        WriteHive(Header + C.Line + "\n");
        EXPECT_EQ(RegReadBool(SettingsKey, "X", false), C.Bool);
        EXPECT_EQ(RegReadInteger(SettingsKey, "X", 1), C.Integer);
        EXPECT_EQ(RegReadString(SettingsKey, "X", "D"), C.String);
    }
}

TEST_F(Registry, SettingsEdgeCasesFromStoredValues) {
    WriteHive(Header + "\"Seconds\"=\"10\"\n\"FadeIn\"=dword:00000007\n\"Folder\"=\"\"\n");
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", SettingRow("Seconds").Default), 1);
    EXPECT_TRUE(RegReadBool(SettingsKey, "FadeIn", false));
    EXPECT_EQ(RegReadString(SettingsKey, "Folder", SettingDefaultText(SettingRow("Folder"))), "");
    // Written back, a Boolean is 0 or 1.
    RegWriteBool(SettingsKey, "FadeIn", RegReadBool(SettingsKey, "FadeIn", false));
    EXPECT_NE(ReadHive().find("\"FadeIn\"=dword:00000001\n"), std::string::npos);
}

TEST_F(Registry, KeyPathsAreRelativeAndCaseBlind) {
    RegWriteInteger("Software\\Lumadeck", "Rows", 7);
    EXPECT_EQ(RegReadInteger("\\software\\LUMADECK\\", "ROWS", 0), 7);
    EXPECT_EQ(RegReadInteger("Software", "Rows", 0), 0);
    EXPECT_EQ(RegReadInteger("Software\\\\Lumadeck", "Rows", 0), 0);
    EXPECT_THROW(RegWriteInteger("Software\\\\Lumadeck", "Rows", 1), ERegistryException);
}

TEST_F(Registry, WritesRoundTripAndKeepEverythingElse) {
    const std::string Before =
        "REGEDIT4\r\n"
        "\r\n"
        "; settings of Lumadeck, edited by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumadeck]\r\n"
        "\"Path\"=hex(2):25,48,4f,4d,45,25,00\r\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\r\n"
        "  16,17\r\n"
        "\"Multi\"=hex(7):61,00,62,00,00\r\n"
        "\"Color\"=dword:00444444\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumadeck\\Sub]\r\n"
        "@=\"sub default\"\r\n";
    WriteHive(Before);
    const std::string Strings[] = {
        "",         "/home/ann/Bilder/",  "C:\\Fotos\\", "quote \" and \\ backslash\\",
        "Grüße, €", "; [not a section]",  "tab\tin",     "new\nline",
        "\r\n",     "\xc3\x28 not UTF-8", "@=\"x\"",     std::string(5000, 'x'),
    };
    for (const std::string& S : Strings) {
        SCOPED_TRACE(S);
        RegWriteString(SettingsKey, "LastPicture", S);
        EXPECT_EQ(RegReadString(SettingsKey, "LastPicture", "D"), S);
        EXPECT_TRUE(LoadHive().ParsedWhole());
    }
    RegWriteInteger(SettingsKey, "Color", 0x00ff8000);
    RegWriteInteger(SettingsKey, "Seconds", -5);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Color", 0), 0x00ff8000);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", 0), -5);

    // Every line nobody wrote is still there, byte for byte, line breaks included.
    std::string After = ReadHive();
    std::string Expected = Before;
    Expected.replace(Expected.find("\"Color\"=dword:00444444"), 22, "\"Color\"=dword:00ff8000");
    Expected.insert(Expected.find("\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumadeck\\Sub]") + 2,
                    "\"LastPicture\"=\"" + std::string(5000, 'x') +
                        "\"\r\n\"Seconds\"=dword:fffffffb\r\n");
    EXPECT_EQ(After, Expected);
    EXPECT_FALSE(fs::exists(Folder / "user.reg.bad"));
}

TEST_F(Registry, FirstWriteCreatesAPrivateHive) {
    RegWriteString(SettingsKey, "Folder", "/pics/");
    EXPECT_EQ(ReadHive(), Header + "\"Folder\"=\"/pics/\"\n");
    EXPECT_EQ(fs::status(Folder).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(Hive).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // An unchanged value leaves the file alone.
    struct stat Before, After;
    ASSERT_EQ(stat(Hive.c_str(), &Before), 0);
    RegWriteString(SettingsKey, "Folder", "/pics/");
    ASSERT_EQ(stat(Hive.c_str(), &After), 0);
    EXPECT_EQ(Before.st_ino, After.st_ino);
}

TEST_F(Registry, LinkedHiveStaysLinked) {
    fs::create_directories(Folder);
    fs::path Real = Root / "dotfiles" / "lumadeck.reg";
    fs::create_directories(Real.parent_path());
    std::ofstream(Real) << Header << "\"Rows\"=dword:00000002\n";
    fs::create_symlink(Real, Hive);
    RegWriteInteger(SettingsKey, "Rows", 5);
    EXPECT_TRUE(fs::is_symlink(Hive));
    EXPECT_EQ(ReadText(Real), Header + "\"Rows\"=dword:00000005\n");
}

TEST_F(Registry, BrokenHiveKeepsReadableValuesAndABadCopy) {
    const std::string Broken = Header + "\"Seconds\"=dword:0000000c\n"
                                        "\"Folder\"=\"/home/ann/Bilder\n" // quote missing
                                        "\"Rows\"=dword:00000002\n"
                                        "<<<<<<< merge conflict\n"
                                        "\"Columns\"=dword:00000006\n";
    WriteHive(Broken);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", 1), 12);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Rows", 3), 2);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Columns", 4), 6);
    EXPECT_EQ(RegReadString(SettingsKey, "Folder", "default"), "default");
    EXPECT_FALSE(fs::exists(Folder / "user.reg.bad")) << "reading changed nothing";

    RegWriteInteger(SettingsKey, "Size", 700);
    EXPECT_EQ(ReadText(Folder / "user.reg.bad"), Broken);
    EXPECT_TRUE(LoadHive().ParsedWhole());
    EXPECT_EQ(RegReadInteger(SettingsKey, "Seconds", 1), 12);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Rows", 3), 2);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Columns", 4), 6);
    EXPECT_EQ(RegReadInteger(SettingsKey, "Size", 400), 700);

    // The repaired hive needs no second copy; the first one stays.
    RegWriteInteger(SettingsKey, "Size", 800);
    EXPECT_EQ(ReadText(Folder / "user.reg.bad"), Broken);
}

TEST_F(Registry, HiveThatIsNoFileReadsAsDefaults) {
    fs::create_directories(Hive); // a folder where the hive should be
    EXPECT_EQ(RegReadInteger(SettingsKey, "Rows", 3), 3);
    EXPECT_THROW(RegWriteInteger(SettingsKey, "Rows", 4), ERegistryException);
    fs::remove(Hive);
    ASSERT_EQ(mkfifo(Hive.c_str(), 0600), 0); // must not block the reader
    EXPECT_EQ(RegReadInteger(SettingsKey, "Rows", 3), 3);
}

// A reader looks at the hive once: what changes on disk afterwards does not reach it, while
// every helper call reads the file anew. A hive that cannot be read gives every default.
TEST_F(Registry, AReaderAnswersFromTheHiveAsItWasWhenItWasMade) {
    WriteHive(Header + "\"Rows\"=dword:00000005\n\"Folder\"=\"/srv/Bilder/\"\n"
                       "\"FadeIn\"=dword:00000007\n");
    const TRegReader Reader;
    WriteHive(Header + "\"Rows\"=dword:00000007\n");
    EXPECT_EQ(Reader.ReadInteger(SettingsKey, "Rows", 3), 5);
    EXPECT_EQ(Reader.ReadString(SettingsKey, "Folder", "x"), "/srv/Bilder/");
    EXPECT_TRUE(Reader.ReadBool(SettingsKey, "FadeIn", false));
    EXPECT_EQ(Reader.ReadInteger(SettingsKey, "Columns", 4), 4);
    EXPECT_EQ(Reader.ReadString("Software\\Other", "Folder", "x"), "x");
    EXPECT_EQ(RegReadInteger(SettingsKey, "Rows", 3), 7);
    EXPECT_EQ(RegReadString(SettingsKey, "Folder", "x"), "x");

    // The same rules as the helpers: a text where a number is read gives the default, an
    // empty text stays empty.
    WriteHive(Header + "\"Seconds\"=\"10\"\n\"Texture\"=\"\"\n");
    const TRegReader Typed;
    EXPECT_EQ(Typed.ReadInteger(SettingsKey, "Seconds", 1), 1);
    EXPECT_EQ(Typed.ReadString(SettingsKey, "Texture", "x"), "");

    fs::remove(Hive);
    fs::create_directory(Hive); // exists, but is no file that can be read
    const TRegReader Unreadable;
    EXPECT_EQ(Unreadable.ReadInteger(SettingsKey, "Rows", 3), 3);
    EXPECT_EQ(Unreadable.ReadString(SettingsKey, "Folder", "x"), "x");
}

TEST_F(Registry, OtherRootsHaveNoHive) {
    TRegistry Reg(HKEY_CLASSES_ROOT);
    EXPECT_FALSE(Reg.OpenKey("http\\shell\\open\\command", false));
    EXPECT_FALSE(Reg.OpenKey("http\\shell\\open\\command", true));
    EXPECT_FALSE(Reg.ReadValue(""));
    EXPECT_THROW(Reg.WriteString("", "x"), ERegistryException);
    EXPECT_FALSE(fs::exists(Config));
}

std::string WriteFolderCatchingError() {
    try {
        RegWriteString(SettingsKey, "Folder", "/new/pictures/");
        return "no error";
    } catch (const ERegistryException& E) {
        return std::string(E.what()) + "|" + std::to_string(RegReadInteger(SettingsKey, "Rows", 3));
    } catch (const std::exception& E) {
        return std::string("other error: ") + E.what();
    }
}

// The configuration folder, and then the hive's folder, without write permission for the
// writing user. As root the writer drops to nobody in a child process; otherwise the folders
// are simply made read-only.
TEST_F(Registry, WriteToReadOnlyFolderRaisesTheSetDataError) {
    const std::string Message = "Konnte Daten für 'Folder' nicht setzen";
    fs::permissions(Root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const auto ReadOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::create_directories(Config);

    // The key cannot be created: nothing is stored, no file appears.
    fs::permissions(Config, ReadOnly);
    auto [Exit, Out] = test::RunAsOrdinaryUser(WriteFolderCatchingError);
    if (Exit == test::CannotDropRoot) GTEST_SKIP() << "cannot switch to an ordinary user here";
    EXPECT_EQ(Exit, 0);
    EXPECT_EQ(Out, Message + "|3");
    EXPECT_FALSE(fs::exists(Folder));

    // An existing hive in a folder without write permission: still readable, left unchanged.
    fs::permissions(Config, fs::perms::owner_all, fs::perm_options::add);
    WriteHive(Header + "\"Rows\"=dword:00000005\n");
    fs::permissions(Hive, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    fs::permissions(Folder, ReadOnly);
    std::tie(Exit, Out) = test::RunAsOrdinaryUser(WriteFolderCatchingError);
    EXPECT_EQ(Exit, 0);
    EXPECT_EQ(Out, Message + "|5");
    EXPECT_EQ(ReadHive(), Header + "\"Rows\"=dword:00000005\n");
}

} // namespace
} // namespace lumadeck
