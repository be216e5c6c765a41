// The registry helpers on Windows, against the real registry of the current user (the Wine
// prefix of the test run): each test starts without the key and removes it afterwards.
#include "settings/Registry.h"

#include "platform/RegistryError.h"
#include "settings/Settings.h"
#include "util/win32/WideText.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace lumadeck {
namespace {

// Tests the registry helpers from both sides: Put stores raw values through the Windows API for
// the helpers to read, and Get fetches the raw type and bytes of what the helpers wrote. That way
// an error shared by reading and writing still shows. All values live under this key, which must
// stay different from SettingsKey because the fixture deletes it with everything below it before
// and after each test.
const std::string Key = "Software\\Lumadeck-Test";

class Registry : public testing::Test {
protected:
    // The result is ignored because the key is normally absent at this point, which the call
    // reports as an error.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str()); }

    // Stores a value of any type and data, as another program might have.
    static void Put(const std::string& Name, DWORD Type, const std::vector<BYTE>& Data) {
        HKEY key;
        // Opens the key if it exists and creates it otherwise, so a test can call Put repeatedly.
        // On failure the ASSERT returns from Put before the unset handle is used.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // The bytes go in exactly as given, which allows data that does not fit its type, such as
        // a REG_DWORD of two bytes.
        EXPECT_EQ(RegSetValueExW(key, WideFromUtf8(Name).c_str(), 0, Type, Data.data(),
                                 static_cast<DWORD>(Data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static std::vector<BYTE> Wide(const std::wstring& Text, bool Terminated = true) {
        // The size is in bytes: L"10" with its terminator takes (2 + 1) * 2 = 6. Copying the
        // terminator stays in bounds because c_str() always ends in one.
        std::vector<BYTE> Bytes((Text.size() + (Terminated ? 1 : 0)) * sizeof(wchar_t));
        std::memcpy(Bytes.data(), Text.c_str(), Bytes.size());
        return Bytes;
    }
    // The type and data as stored.
    static std::pair<DWORD, std::vector<BYTE>> Get(const std::string& Name) {
        DWORD Type = 0, Size = 0;
        // This first call asks only for the size. RRF_NOEXPAND keeps expandable strings as stored,
        // and a missing value comes back as REG_NONE without data.
        if (RegGetValueW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str(), WideFromUtf8(Name).c_str(),
                         RRF_RT_ANY | RRF_NOEXPAND, &Type, nullptr, &Size) != ERROR_SUCCESS)
            return {REG_NONE, {}};
        std::vector<BYTE> Data(Size);
        RegGetValueW(HKEY_CURRENT_USER, WideFromUtf8(Key).c_str(), WideFromUtf8(Name).c_str(),
                     RRF_RT_ANY | RRF_NOEXPAND, &Type, Data.data(), &Size);
        // The size from the first call may be larger than needed; the second call sets the count
        // actually copied.
        Data.resize(Size);
        return {Type, Data};
    }
};

TEST_F(Registry, MissingKeyOrValueGivesTheDefault) {
    EXPECT_EQ(RegReadInteger(Key, "Seconds", 10), 10);
    EXPECT_TRUE(RegReadBool(Key, "FadeIn", true));
    EXPECT_EQ(RegReadString(Key, "Folder", "C:\\Bilder\\"), "C:\\Bilder\\");
    // Creates the key, so the next read finds the key but not the value, unlike the reads above.
    Put("Other", REG_DWORD, {1, 0, 0, 0});
    EXPECT_EQ(RegReadInteger(Key, "Seconds", 10), 10);
}

TEST_F(Registry, ReadsOnlyValuesOfTheirOwnTypeAndSize) {
    struct Case {
        const char* What;
        DWORD Type;
        std::vector<BYTE> Data;
        int32_t Integer;  // with default 77
        std::string Text; // with default "default"
    };
    // DWORD bytes are little-endian, so FE FF FF FF is 0xFFFFFFFE, or -2. The string with a zero
    // inside needs its explicit length of 5, or it would already end after "ab" before being
    // stored.
    const std::vector<Case> Cases = {
        {"dword", REG_DWORD, {10, 0, 0, 0}, 10, "default"},
        {"negative dword", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}, -2, "default"},
        {"REG_SZ where a DWORD is read", REG_SZ, Wide(L"10"), 77, "10"},
        {"expandable string, not expanded", REG_EXPAND_SZ, Wide(L"%WINDIR%"), 77, "%WINDIR%"},
        {"string without its terminator", REG_SZ, Wide(L"abc", false), 77, "abc"},
        {"string cut at its first zero", REG_SZ, Wide(std::wstring(L"ab\0cd", 5)), 77, "ab"},
        {"dword of two bytes", REG_DWORD, {10, 0}, 77, "default"},
        {"binary of four bytes", REG_BINARY, {10, 0, 0, 0}, 77, "default"},
        {"qword", REG_QWORD, {10, 0, 0, 0, 0, 0, 0, 0}, 77, "default"},
        {"empty binary reads as empty text", REG_BINARY, {}, 77, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // Replaces the previous case's value, type included, as the name stays the same.
        Put("Value", C.Type, C.Data);
        EXPECT_EQ(RegReadInteger(Key, "Value", 77), C.Integer);
        // An Integer of 77 means the data was refused, so the bool falls back to false as well.
        // Otherwise any nonzero number is true, including -2. A new case must therefore not store
        // 77 itself.
        EXPECT_EQ(RegReadBool(Key, "Value", false), C.Integer != 77 && C.Integer != 0);
        EXPECT_EQ(RegReadString(Key, "Value", "default"), C.Text);
    }
}

TEST_F(Registry, WritesStoreTheDesignedTypes) {
    RegWriteInteger(Key, "Seconds", -5);
    RegWriteBool(Key, "FadeIn", true);
    RegWriteString(Key, "Folder", "C:\\Bilder\\");
    // -5 is 0xFFFFFFFB, stored lowest byte first.
    EXPECT_EQ(Get("Seconds"),
              std::make_pair(DWORD{REG_DWORD}, std::vector<BYTE>{0xFB, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Get("FadeIn"), std::make_pair(DWORD{REG_DWORD}, std::vector<BYTE>{1, 0, 0, 0}));
    // Wide adds the terminator, so the stored size must include it: 11 characters, 22 bytes.
    EXPECT_EQ(Get("Folder"), std::make_pair(DWORD{REG_SZ}, Wide(L"C:\\Bilder\\")));
    EXPECT_EQ(RegReadInteger(Key, "Seconds", 0), -5);
    EXPECT_TRUE(RegReadBool(Key, "FadeIn", false));
    EXPECT_EQ(RegReadString(Key, "Folder", ""), "C:\\Bilder\\");
    // A value of the other type is replaced, type and all.
    RegWriteString(Key, "Seconds", "7");
    // The text "7" is not parsed as a number; the read gives the default 3.
    EXPECT_EQ(RegReadInteger(Key, "Seconds", 3), 3);
}

TEST_F(Registry, TextOutsideLatin1RoundTripsAsUtf16) {
    // Holds UTF-8 sequences of three and four bytes; the four-byte one needs a surrogate pair in
    // UTF-16.
    const std::string Folder = "C:\\\xE5\x86\x99\xE7\x9C\x9F\\\xF0\x9F\x93\xB7\\";
    RegWriteString(Key, "Folder", Folder);
    EXPECT_EQ(RegReadString(Key, "Folder", ""), Folder);
    // The round trip would also pass with another encoding used both ways, so the stored bytes are
    // compared too.
    EXPECT_EQ(Get("Folder").second, Wide(WideFromUtf8(Folder)));
}

TEST_F(Registry, FailedWriteRaisesTheSetDataError) {
    // A key that cannot be created: a name with a zero character never reaches the registry.
    try {
        // The length of 8 keeps the zero and the text after it in the name; without it the string
        // would be a plain "Bad".
        RegWriteInteger(Key, std::string("Bad\0Name", 8), 1);
        FAIL() << "no error";
    } catch (const ERegistryException& E) {
        // The message carries the name, which here ends at its zero character.
        EXPECT_EQ(std::string(E.what()), "Konnte Daten f\xC3\xBCr 'Bad");
    }
}

TEST_F(Registry, SettingsKeyIsUnderTheCurrentUser) {
    // Compares only the constant; the key it names is neither opened nor changed here.
    EXPECT_EQ(std::string(SettingsKey), "Software\\Lumadeck");
}

} // namespace
} // namespace lumadeck
