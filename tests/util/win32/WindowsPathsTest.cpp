// AppPath, folder names and the folder test on Windows: backslashes, drive names, UTF-16 names.
#include "util/CoreUtils.h"
#include "util/FileUtils.h"
#include "util/WebUtils.h"
#include "util/win32/WideText.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace lumadeck {
namespace {

// Works out the expected folder straight from Windows. The null handle means the running
// executable, and n is the length without the closing null. Adding 1 to the last backslash's
// position keeps that backslash: in "C:\a\b.exe" it is at 4, so the first five characters,
// "C:\a\", remain.
std::string ModuleFolder() {
    wchar_t name[4096];
    const DWORD n = GetModuleFileNameW(nullptr, name, 4096);
    std::string path = Utf8FromWide(std::wstring_view(name, n));
    return path.substr(0, path.rfind('\\') + 1);
}

TEST(AppPath, IsTheFolderOfTheRunningProgramWithOneTrailingBackslash) {
    EXPECT_EQ(AppPath(), ModuleFolder());
    // The shortest possible answer is a drive root such as "C:\". This also keeps the size() - 2
    // index below in range.
    ASSERT_GE(AppPath().size(), 3u);
    EXPECT_EQ(AppPath().back(), '\\');
    EXPECT_NE(AppPath()[AppPath().size() - 2], '\\');
    // Equal addresses show that both calls return the same stored string.
    EXPECT_EQ(&AppPath(), &AppPath());
}

TEST(FolderOfFile, KeepsEverythingUpToTheLastBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Programme\\Lumadeck\\Lumadeck.scr", "C:\\Programme\\Lumadeck\\"},
        {"C:\\Lumadeck.scr", "C:\\"},
        {"C:\\", "C:\\"},
        {"Lumadeck.scr", "\\"},
    };
    // A name without any backslash still gives "\", not an empty folder.
    for (const auto& [file, folder] : cases)
        EXPECT_EQ(FolderOfFile(file), folder) << "'" << file << "'";
}

// A folder under the temporary folder, named with characters outside Latin-1, removed again.
class WideFolder : public ::testing::Test {
protected:
    // The process id in the name keeps test programs running at the same time apart. GetTempPathW
    // ends its result with a backslash, so none is put in front of the name, and root_ ends with
    // one too, so that names can be appended directly.
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
        root_ = Utf8FromWide(temp) + "lumadeck-\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1-" +
                std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(root_).c_str(), nullptr));
        for (const char* name : {"Fotos", "\xE5\x86\x99\xE7\x9C\x9F", "\xC3\x84rger"})
            ASSERT_TRUE(CreateDirectoryW(WideFromUtf8(root_ + name).c_str(), nullptr)) << name;
        // CREATE_NEW fails if the file is already there. The handle is opened without sharing, so
        // it has to be closed before TearDown can delete the file.
        const HANDLE file = CreateFileW(WideFromUtf8(root_ + "bild.jpg").c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    // RemoveDirectoryW takes only empty folders, so the file and the subfolders go before root_.
    void TearDown() override {
        DeleteFileW(WideFromUtf8(root_ + "bild.jpg").c_str());
        for (const char* name : {"Fotos", "\xE5\x86\x99\xE7\x9C\x9F", "\xC3\x84rger"})
            RemoveDirectoryW(WideFromUtf8(root_ + name).c_str());
        RemoveDirectoryW(WideFromUtf8(root_).c_str());
    }
    std::string root_;
};

TEST_F(WideFolder, FolderExistsTable) {
    // The last case needs its explicit length of 9: built from the bare literal, the string would
    // end at the null, as "C:\Fo".
    const std::pair<std::string, bool> cases[] = {
        {root_, true},
        {root_ + "Fotos", true},
        {root_ + "FOTOS\\", true},                  // ASCII letter case is ignored
        {root_ + "\xE5\x86\x99\xE7\x9C\x9F", true}, // a CJK name: UTF-8 in, UTF-16 to the system
        {root_ + "\xC3\x84rger", true},
        {root_ + "\xC3\xA4rger", false}, // only ASCII letters are folded
        {root_ + "bild.jpg", false},     // a file is no folder
        {root_ + "missing", false},
        {root_ + "missing\\Fotos", false}, // a parent that cannot be listed
        {"C", false},
        {"C:\\", true}, // a drive root with entries
        {"C:", true},
        {std::string("C:\\Fo\0tos", 9), false},
    };
    for (const auto& [path, exists] : cases)
        EXPECT_EQ(FolderExists(path), exists) << "'" << path << "'";
}

TEST_F(WideFolder, LongNamesAsTheFileSystemKeepsThem) {
    // The lookup ignores letter case, but the answer has the spelling stored on disk.
    EXPECT_EQ(LongNameOf(root_ + "fotos"), "Fotos");
    EXPECT_EQ(LongNameOf(root_ + "\xE5\x86\x99\xE7\x9C\x9F"), "\xE5\x86\x99\xE7\x9C\x9F");
    EXPECT_EQ(LongNameOf(root_ + "missing"), "");
    // The temporary path may itself contain short names such as "RUNNER~1", so the expected text
    // passes root_ through LongPathOf as well. Only the two drive characters are taken from the
    // input as they stand.
    EXPECT_EQ(LongPathOf(root_ + "fotos\\"),
              root_.substr(0, 2) + LongPathOf(root_).substr(2) + "Fotos\\");
}

} // namespace
} // namespace lumadeck
