// The picture index among other processes and users on POSIX systems: its folder under the
// XDG cache folder, a database deleted while in use, a cache another user owns, a lock held by
// another program, a full disk, and savers killed at any moment.
#include "AsOrdinaryUser.h"
#include "IndexTestTree.h"
#include "SlideShowFixtures.h"
#include "platform/FolderListing.h"
#include "slideshow/Discovery.h"
#include "slideshow/PictureCatalog.h"
#include "slideshow/PictureIndex.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumadeck {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

TEST(PictureIndexEntries, TheFolderFollowsXdgCacheHomeOrHome) {
    const std::string saved = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    const char* home = std::getenv("HOME");
    setenv("XDG_CACHE_HOME", "/var/cache/x", 1);
    EXPECT_EQ(DefaultPictureIndexFolder(), "/var/cache/x/lumadeck/");
    setenv("XDG_CACHE_HOME", "relative", 1); // not absolute: ignored
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(DefaultPictureIndexFolder(), std::string(home) + "/.cache/lumadeck/");
    }
    setenv("XDG_CACHE_HOME", saved.c_str(), 1);
}

TEST_F(IndexFixture, AnIndexDeletedWhileInUseIsLeftToTheNextStart) {
    MakeTree(Tree, 4, 2);
    AgeTree(Tree);
    StartList(Tree, Index);
    PictureCatalog catalog(Tree, Index, false);
    std::vector<std::string> list;
    ASSERT_TRUE(catalog.Load(list));
    catalog.WaitForBackground();
    fs::remove_all(Dir / "cache");
    WriteFile(Tree + "/f0/late.jpg", "l");
    EXPECT_EQ(catalog.RescanNow(), Scan(Tree)); // goes on without storing
    EXPECT_FALSE(fs::exists(Index + PictureIndex::FileName));
    bool fromIndex = true;
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), Scan(Tree));
    EXPECT_FALSE(fromIndex);
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), Scan(Tree));
    EXPECT_TRUE(fromIndex);
}

TEST_F(IndexFixture, AnIndexThatCannotBeWrittenLeavesTheShowAsItIs) {
    MakeTree(Tree, 4, 3);
    AgeTree(Tree);
    const auto scanned = Scan(Tree);
    StartList(Tree, Index);
    // Everything readable for everyone, writable by its owner (root in CI) only.
    const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
    for (const auto& e : fs::recursive_directory_iterator(Dir.Path())) {
        if (!e.is_symlink())
            fs::permissions(e.path(), e.is_directory()
                                          ? open
                                          : open & ~(fs::perms::owner_exec | fs::perms::group_exec |
                                                     fs::perms::others_exec));
    }
    fs::permissions(Dir.Path(), open);
    auto [exit, out] = test::RunAsOrdinaryUser([&] {
        bool fromIndex = true;
        const auto list = StartList(Tree, Index, &fromIndex);
        return std::string(list == scanned ? "same" : "different") +
               (fromIndex ? " from index" : " scanned");
    });
    if (exit == test::CannotDropRoot) GTEST_SKIP() << "cannot switch to an ordinary user here";
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(out.substr(0, 4), "same");
    bool fromIndex = false;
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), scanned); // the owner's index is intact
    EXPECT_TRUE(fromIndex);
}

// --- Other processes --------------------------------------------------------------------------

// The helper program as a child process with its output on a pipe.
class Helper {
public:
    explicit Helper(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<std::string> all = {PICTURE_INDEX_HELPER};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        FOut = fds[0];
        if (rc != 0) throw std::runtime_error("spawn");
    }
    ~Helper() {
        Kill();
        close(FOut);
    }
    // The next line of output; empty at the end or after the hang guard of 10 seconds.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        for (;;) {
            pollfd p{FOut, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) return {};
            if (read(FOut, &c, 1) != 1 || c == '\n') return line;
            line.push_back(c);
        }
    }
    // Kills with SIGKILL and reaps; the exit status (or -1 when killed).
    int Kill() {
        if (FPid <= 0) return FStatus;
        kill(FPid, SIGKILL);
        return Wait();
    }
    int Wait() {
        if (FPid <= 0) return FStatus;
        int status = 0;
        waitpid(FPid, &status, 0);
        FPid = -1;
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return FStatus;
    }

private:
    pid_t FPid = -1;
    int FOut = -1;
    int FStatus = -1;
};

TEST_F(IndexFixture, AnIndexLockedByAnotherProcessLeavesTheShowAsItIs) {
    MakeTree(Tree, 5, 3);
    AgeTree(Tree);
    StartList(Tree, Index);
    Helper holder({"hold", Index});
    ASSERT_EQ(holder.ReadLine(), "locked");
    bool fromIndex = true;
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), Scan(Tree)); // scanned, without waiting
    EXPECT_FALSE(fromIndex);
    holder.Kill();
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), Scan(Tree));
    EXPECT_TRUE(fromIndex); // the index is as it was
}

TEST_F(IndexFixture, AFullDiskLeavesTheShowAsItIs) {
    MakeTree(Tree, 300, 10);
    AgeTree(Tree);
    const auto scanned = Scan(Tree);
    Helper saver({"scan-limited", Index, Tree, "40000"});
    EXPECT_EQ(saver.ReadLine(), "found " + std::to_string(scanned.size()));
    EXPECT_EQ(saver.Wait(), 0);
    EXPECT_EQ(StartList(Tree, Index), scanned);
    EXPECT_EQ(StartList(Tree, Index), scanned);
}

// Savers killed at any moment, two at a time, while the tree changes under them: every next
// start has pictures, never one twice, and what a start misses a rescan brings back.
TEST_F(IndexFixture, SaversKilledMidRescanNeverLoseOrRepeatAPicture) {
    MakeTree(Tree, 30, 4);
    AgeTree(Tree);
    std::mt19937 gen(20);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 200; ++round) {
        // Change the tree a little.
        const std::string f = Tree + "/" + Numbered("f", pick(30));
        switch (pick(4)) {
        case 0:
            WriteFile(f + "/" + Numbered("n", round, ".jpg"), "n");
            break;
        case 1:
            for (const auto& e : fs::directory_iterator(f)) {
                if (e.is_regular_file() && e.path().extension() != ".txt") {
                    fs::remove(e.path());
                    break;
                }
            }
            break;
        case 2:
            MakeFolders(f + "/" + Numbered("s", round));
            WriteFile(f + "/" + Numbered("s", round) + "/x.bmp", "x");
            break;
        default:
            for (const auto& e : fs::directory_iterator(f)) {
                if (e.is_directory() && e.path().filename().string()[0] == 's') {
                    fs::remove_all(e.path());
                    break;
                }
            }
            break;
        }
        if (round % 50 == 49) fs::remove_all(Dir / "cache"); // deleted by the user meanwhile
        {
            Helper a({"rescan", Index, Tree, "300"});
            Helper b({"rescan", Index, Tree, "200"});
            if (pick(2) == 0) {
                EXPECT_EQ(a.ReadLine().rfind("ready ", 0), 0u);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(pick(30000)));
            a.Kill();
            std::this_thread::sleep_for(std::chrono::microseconds(pick(10000)));
            b.Kill();
        }
        PictureCatalog catalog(Tree, Index, false);
        std::vector<std::string> list;
        if (!catalog.Load(list)) catalog.Scan(list, nullptr);
        catalog.WaitForBackground();
        ASSERT_FALSE(list.empty()) << "round " << round;
        ASSERT_FALSE(HasDuplicates(list)) << "round " << round;
        if (round % 20 == 19) {
            ASSERT_EQ(catalog.RescanNow(), Scan(Tree)) << "round " << round;
        }
    }
    EXPECT_EQ(StartList(Tree, Index), Scan(Tree));
}

} // namespace
} // namespace lumadeck
