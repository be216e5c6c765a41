// The browser lookup reads the real system registry on Windows.
#include "util/Errors.h"
#include "util/WebUtils.h"
#include "util/win32/WideText.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace lumadeck {
namespace {

const wchar_t* const TestKey = L"SOFTWARE\\Lumadeck Test Keys";

// Gives each test its own key below HKEY_LOCAL_MACHINE and deletes it afterwards. Creating a key
// there normally takes administrator rights; without them the assertion in SetUp fails and the
// test body does not run.
class SystemRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, TestKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // U+263A must come back as the three UTF-8 bytes E2 98 BA, which a reader going through a
        // Latin-1 text could not deliver.
        const std::wstring path = L"C:\\Programme\\Netscape \x263A\\";
        // The size counts bytes and includes the closing null: 24 characters plus one, at two
        // bytes each, make 50.
        RegSetValueExW(key, L"Install Directory", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(path.c_str()),
                       static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
        // A value that is no string, for the read that has to throw.
        const DWORD number = 7;
        RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                       sizeof number);
        RegCloseKey(key);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, TestKey); }
};

TEST_F(SystemRegistry, ReadsKeysAndStringsOfTheRealRegistry) {
    const auto reader = GetSystemRegistryReader();
    const auto HKLM = SystemRegistryRoot::LocalMachine;
    const std::string key = Utf8FromWide(TestKey);
    EXPECT_TRUE(reader->KeyExists(HKLM, key));
    EXPECT_FALSE(reader->KeyExists(HKLM, key + "\\missing"));
    EXPECT_EQ(reader->ReadString(HKLM, key, "Install Directory"),
              "C:\\Programme\\Netscape \xE2\x98\xBA\\");
    // A missing value and a missing key both read as empty; only a value of the wrong type throws.
    EXPECT_EQ(reader->ReadString(HKLM, key, "missing"), "");
    EXPECT_EQ(reader->ReadString(HKLM, key + "\\missing", "Install Directory"), "");
    EXPECT_THROW(reader->ReadString(HKLM, key, "Number"), Error);
}

TEST(DefaultBrowser, ComesFromTheRegisteredHttpCommandOrAKnownFolder) {
    // Whatever the system has registered, the answer names a program file.
    const std::string browser = GetDefaultBrowser();
    ASSERT_GE(browser.size(), 3u);
    EXPECT_NE(browser.find(".exe"), std::string::npos) << browser;
}

} // namespace
} // namespace lumadeck
