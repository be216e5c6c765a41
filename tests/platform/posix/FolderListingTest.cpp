/*
 * Runs ListFolder and StatFolder against real files, links and FIFOs in a scratch directory, plus
 * a few system folders. The fixture makes a fresh directory before a test body and deletes it
 * afterwards, so tests share no state on disk. A listing yields a success flag, a folder identity
 * and a vector of entries. The tests compare identities to tell whether two paths lead to the same
 * folder, and compare StatFolder's results with those of a listing.
 */
#include "platform/FolderListing.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;

class ListingFolder : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X's in place, so this has to be a writable array, and FRoot is
        // taken from it only after the call.
        char pattern[] = "/tmp/lumadeck-listing-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FRoot = pattern;
    }
    // remove_all deletes symbolic links without following them, so a link into /proc goes away and
    // its target is untouched.
    void TearDown() override { fs::remove_all(FRoot); }
    // The temporary stream closes at the end of the statement, so the one-byte file is on disk
    // before the next call looks for it.
    void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path FRoot;
};

TEST_F(ListingFolder, EveryEntryWithItsKindLinksResolved) {
    Touch(FRoot / "a.jpg");
    Touch(FRoot / ".hidden.gif");
    fs::create_directory(FRoot / "sub");
    fs::create_directory_symlink(FRoot / "sub", FRoot / "link-to-sub");
    fs::create_symlink(FRoot / "a.jpg", FRoot / "link-to-file.jpg");
    fs::create_symlink(FRoot / "missing", FRoot / "broken.jpg");
    // A FIFO with a picture's extension shows that the kind comes from the file type, not from the
    // name.
    ASSERT_EQ(mkfifo((FRoot / "pipe.jpg").c_str(), 0600), 0);

    TFolderIdentity id;
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(FRoot.string(), id, entries));
    // The map makes the comparison independent of listing order, but it would merge duplicate
    // names; the size check on entries catches those.
    std::map<std::string, TEntryKind> kinds;
    for (const auto& e : entries)
        kinds[e.Name] = e.Kind;
    const std::map<std::string, TEntryKind> expected = {
        {"a.jpg", TEntryKind::File},
        {".hidden.gif", TEntryKind::File},
        {"sub", TEntryKind::Folder},
        {"link-to-sub", TEntryKind::Folder},
        {"link-to-file.jpg", TEntryKind::File},
        {"broken.jpg", TEntryKind::Other},
        {"pipe.jpg", TEntryKind::Other},
    };
    EXPECT_EQ(kinds, expected); // "." and ".." are not listed
    EXPECT_EQ(entries.size(), expected.size());

    // A folder reached through a link has the folder's own identity.
    TFolderIdentity sub, viaLink;
    std::vector<TFolderEntry> ignored;
    ASSERT_TRUE(ListFolder((FRoot / "sub").string(), sub, ignored));
    ASSERT_TRUE(ListFolder((FRoot / "link-to-sub").string(), viaLink, ignored));
    EXPECT_EQ(sub, viaLink);
    // Guards against identities that compare equal for just any two folders.
    EXPECT_FALSE(sub == id);
}

TEST_F(ListingFolder, WhatCannotBeListedGivesFalse) {
    Touch(FRoot / "file");
    ASSERT_EQ(mkfifo((FRoot / "pipe").c_str(), 0600), 0);
    TFolderIdentity id;
    // Starts with a leftover entry so that the first failing call has something to clear.
    std::vector<TFolderEntry> entries{{"stale", TEntryKind::File}};
    EXPECT_FALSE(ListFolder((FRoot / "missing").string(), id, entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(ListFolder((FRoot / "file").string(), id, entries));
    EXPECT_FALSE(ListFolder((FRoot / "pipe").string(), id, entries)); // no hang on a FIFO
    EXPECT_FALSE(ListFolder(std::string(5000, 'a'), id, entries));    // path too long
}

// Folders of the kernel's made-up file systems are not listed, whichever name leads there;
// tmpfs (/dev/shm, often /tmp) is a real store of files and is listed.
TEST_F(ListingFolder, PseudoFileSystemsAreNotListed) {
    fs::create_directory_symlink("/proc/self", FRoot / "self");
    TFolderIdentity id;
    std::vector<TFolderEntry> entries;
    for (const char* folder : {"/proc", "/proc/self", "/proc/self/task", "/sys", "/sys/kernel"}) {
        if (!fs::is_directory(folder)) continue;
        EXPECT_FALSE(ListFolder(folder, id, entries)) << folder;
        EXPECT_TRUE(entries.empty()) << folder;
    }
    // Needs no existence check: without /proc the link dangles, which gives false too.
    EXPECT_FALSE(ListFolder((FRoot / "self").string(), id, entries));
    // /dev is devtmpfs on most systems (which reports the type of tmpfs), a plain tmpfs in
    // some containers; either way it holds no pictures of anyone's.
    if (fs::is_directory("/dev/pts")) {
        EXPECT_FALSE(ListFolder("/dev/pts", id, entries));
    }
    if (fs::is_directory("/dev/shm")) {
        EXPECT_TRUE(ListFolder("/dev/shm", id, entries));
    }
}

TEST_F(ListingFolder, AFolderIsLookedAtWithoutListingIt) {
    fs::create_directory(FRoot / "sub");
    fs::create_directory_symlink(FRoot / "sub", FRoot / "link");
    Touch(FRoot / "file");
    // Access time, then modification time. Set after sub is created, and nothing is added to sub
    // later that would move its modification time.
    struct timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (FRoot / "sub").c_str(), times, 0), 0);

    TFolderIdentity listed, looked, viaLink;
    std::vector<TFolderEntry> entries;
    int64_t listedNs = 0, lookedNs = 0, linkNs = 0;
    ASSERT_TRUE(ListFolder((FRoot / "sub").string(), listed, entries, nullptr, &listedNs));
    ASSERT_TRUE(StatFolder((FRoot / "sub").string(), looked, lookedNs));
    ASSERT_TRUE(StatFolder((FRoot / "link").string(), viaLink, linkNs)); // links followed
    EXPECT_EQ(looked, listed);
    EXPECT_EQ(viaLink, listed);
    // 1000000000 s * 10^9 + 123456789 ns; a time cut to seconds or microseconds would lose the
    // last digits.
    EXPECT_EQ(lookedNs, 1'000'000'000'123'456'789);
    EXPECT_EQ(listedNs, lookedNs);
    EXPECT_EQ(linkNs, lookedNs);
    // These calls reuse looked and lookedNs, so they come after the comparisons.
    EXPECT_FALSE(StatFolder((FRoot / "file").string(), looked, lookedNs));
    EXPECT_FALSE(StatFolder((FRoot / "missing").string(), looked, lookedNs));
}

} // namespace
} // namespace lumadeck
