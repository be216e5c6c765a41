// Folder listing on Windows: names outside Latin-1 come back as UTF-8, links to folders are
// followed and keep the identity of the folder they lead to, and long paths list.
#include "platform/FolderListing.h"

#include "util/win32/WideText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <windows.h>
#include <winioctl.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;

class ListingFolder : public testing::Test {
protected:
    void SetUp() override {
        FRoot = fs::temp_directory_path() /
                (L"lumadeck-listing-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++Counter));
        fs::create_directories(FRoot);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(FRoot, ignored);
    }
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
    static std::string Utf8(const fs::path& p) { return Utf8FromWide(p.wstring()); }

    fs::path FRoot;
    static inline int Counter = 0;
};

// A link at link leading to the folder target: a symbolic link where the system allows it,
// else a junction. False when neither can be made here.
bool LinkFolder(const fs::path& target, const fs::path& link) {
    // Some systems report success without making the link: look whether it is there.
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY |
                                SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    const HANDLE h =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // A mount-point reparse buffer: the substitute name (\??\C:\...) and the print name.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    std::vector<BYTE> buffer(8 + 8 + (substitute.size() + print.size() + 2) * sizeof(wchar_t));
    auto put16 = [&](size_t at, size_t v) {
        buffer[at] = static_cast<BYTE>(v);
        buffer[at + 1] = static_cast<BYTE>(v >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, buffer.size() - 8);
    put16(8, 0);
    put16(10, substitute.size() * 2);
    put16(12, (substitute.size() + 1) * 2);
    put16(14, print.size() * 2);
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, print.c_str(),
                (print.size() + 1) * 2);
    DWORD returned = 0;
    const BOOL ok =
        DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buffer.data(),
                        static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(h);
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok != 0;
}

TEST_F(ListingFolder, NamesOutsideLatin1ComeBackAsUtf8) {
    // Greek, Cyrillic, CJK and a character outside the basic plane (a surrogate pair).
    const std::vector<std::string> names = {"\xCE\xB1\xCE\xB2.jpg", "\xD0\x96.bmp",
                                            "\xE5\x86\x99\xE7\x9C\x9F.gif", "\xF0\x9F\x93\xB7.jpg"};
    for (const std::string& n : names)
        Touch(FRoot / WideFromUtf8(n));
    fs::create_directory(FRoot / WideFromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"));

    TFolderIdentity id;
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(Utf8(FRoot), id, entries));
    std::map<std::string, TEntryKind> kinds;
    for (const auto& e : entries)
        kinds[e.Name] = e.Kind;
    std::map<std::string, TEntryKind> expected;
    for (const std::string& n : names)
        expected[n] = TEntryKind::File;
    expected["\xE6\x97\xA5\xE6\x9C\xAC"] = TEntryKind::Folder;
    EXPECT_EQ(kinds, expected); // "." and ".." are not listed
    EXPECT_EQ(entries.size(), expected.size());

    // The folder with a CJK name lists through its UTF-8 path, with a delimiter or without.
    TFolderIdentity sub;
    std::vector<TFolderEntry> none;
    EXPECT_TRUE(ListFolder(Utf8(FRoot) + "\\\xE6\x97\xA5\xE6\x9C\xAC", sub, none));
    EXPECT_TRUE(ListFolder(Utf8(FRoot) + "\\\xE6\x97\xA5\xE6\x9C\xAC\\", sub, none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(sub == id);
}

TEST_F(ListingFolder, LinkToAnAncestorHasTheAncestorsIdentity) {
    fs::create_directories(FRoot / "a" / "b");
    if (!LinkFolder(FRoot / "a", FRoot / "a" / "b" / "loop"))
        GTEST_SKIP() << "neither a symbolic link nor a junction can be made here";

    TFolderIdentity a, b, loop;
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(Utf8(FRoot / "a"), a, entries));
    ASSERT_TRUE(ListFolder(Utf8(FRoot / "a" / "b"), b, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "loop");
    EXPECT_EQ(entries[0].Kind, TEntryKind::Folder);
    ASSERT_TRUE(ListFolder(Utf8(FRoot / "a" / "b" / "loop"), loop, entries));
    EXPECT_EQ(loop, a);
    EXPECT_FALSE(a == b);
}

// The same with links made by the POSIX side of Wine's file system (Wine shows symbolic links
// of the host as links of its own): the test command makes them before the suite runs and
// names their folder in LUMADECK_HOST_LINKS.
TEST(HostLinks, LoopAndBrokenLinkAreRecognised) {
    const char* host = std::getenv("LUMADECK_HOST_LINKS");
    if (host == nullptr || *host != '/') GTEST_SKIP() << "no host links prepared";
    std::string root = std::string("Z:") + host;
    std::replace(root.begin(), root.end(), '/', '\\');
    TFolderIdentity a, b, loop;
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(root + "\\a", a, entries));
    ASSERT_TRUE(ListFolder(root + "\\a\\b", b, entries));
    std::map<std::string, TEntryKind> kinds;
    for (const auto& e : entries)
        kinds[e.Name] = e.Kind;
    EXPECT_EQ(kinds["loop"], TEntryKind::Folder);
    EXPECT_EQ(kinds["file-link.jpg"], TEntryKind::File);
    // Wine leaves broken links out of listings; where one is listed it is neither kind.
    if (kinds.count("broken.jpg") != 0) {
        EXPECT_EQ(kinds["broken.jpg"], TEntryKind::Other);
    }
    ASSERT_TRUE(ListFolder(root + "\\a\\b\\loop", loop, entries));
    EXPECT_EQ(loop, a);
    EXPECT_FALSE(a == b);
}

TEST_F(ListingFolder, WhatCannotBeListedGivesFalse) {
    Touch(FRoot / "file");
    TFolderIdentity id;
    std::vector<TFolderEntry> entries{{"stale", TEntryKind::File}};
    EXPECT_FALSE(ListFolder(Utf8(FRoot / "missing"), id, entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(ListFolder(Utf8(FRoot / "file"), id, entries));
    EXPECT_FALSE(ListFolder(std::string("bad\0name", 8), id, entries));
}

TEST_F(ListingFolder, PathsBeyondTheClassicLimitList) {
    std::wstring deep = FRoot.wstring();
    std::wstring part(40, L'd');
    while (deep.size() < 400) {
        deep += L"\\" + part;
        CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr);
    }
    const HANDLE h = CreateFileW((L"\\\\?\\" + deep + L"\\deep.jpg").c_str(), GENERIC_WRITE, 0,
                                 nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    TFolderIdentity id;
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(Utf8FromWide(deep), id, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "deep.jpg");
    // remove_all cannot take these paths on every system; take the tree down from the bottom.
    DeleteFileW((L"\\\\?\\" + deep + L"\\deep.jpg").c_str());
    while (deep.size() > FRoot.wstring().size()) {
        RemoveDirectoryW((L"\\\\?\\" + deep).c_str());
        deep.resize(deep.rfind(L'\\'));
    }
}

} // namespace
} // namespace lumadeck
