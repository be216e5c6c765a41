#include "TempDir.h"
#include "util/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;

class FolderExistsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = dir_.Path();
        fs::create_directories(root_ / "Fotos" / "Urlaub");
        fs::create_directory(root_ / ".hidden");
        fs::create_directory(root_ / "\xC3\x84rger"); // "Ärger" in UTF-8
        fs::create_directory(root_ / "empty");
        std::ofstream(root_ / "Fotos" / "file.jpg") << "x";
        fs::create_directory_symlink(root_ / "Fotos", root_ / "link");
        fs::create_symlink(root_ / "Fotos" / "file.jpg", root_ / "filelink");
        fs::create_directory_symlink(root_ / "missing", root_ / "dangling");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(root_ / "locked", fs::perms::owner_all, ec);
    }
    std::string At(const std::string& rel) const { return root_.string() + "/" + rel; }

    test_support::TempDir dir_;
    fs::path root_;
};

TEST_F(FolderExistsTest, Table) {
    const std::pair<std::string, bool> cases[] = {
        {At("Fotos"), true},
        {At("Fotos/"), true},
        {At("Fotos/Urlaub"), true},
        {At("fOTOS"), true}, // ASCII letter case is ignored
        {At("Fotos/URLAUB/"), true},
        {At("FOTOS/Urlaub"), false}, // only the last name: the parent is listed as written
        {At(".hidden"), true},       // dot folders are listed too
        {At("\xC3\x84rger"), true},
        {At("\xC3\xA4rger"), false}, // non-ASCII letters are compared as they are
        {At("link"), true},          // a symbolic link to a folder
        {At("filelink"), false},
        {At("dangling"), false},
        {At("Fotos/file.jpg"), false}, // a file is no folder
        {At("missing"), false},
        {At("missing/deeper"), false}, // the parent cannot be listed
        {At("Fotos/file.jpg/x"), false},
        {At("Fotos//"), false},
        {At("."), false},
        {At("Fot"), false},
        {root_.string(), true},
        {"/", true},
        {"//", false},
        {"/tmp", true},
        {"/TMP", true},
        {"C", false},
        {"", false},
        {"/nonexistent-lumadeck-folder", false},
        {std::string("/tmp\0/", 6), false},
        {At("Fotos") + std::string(1, '\0') + "/Urlaub", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(FolderExists(path), expected) << "'" << path << "'";
}

TEST_F(FolderExistsTest, RelativePathsAreLookedUpFromTheCurrentFolder) {
    const fs::path previous = fs::current_path();
    fs::current_path(root_);
    const bool fotos = FolderExists("Fotos");
    const bool fotosLower = FolderExists("fotos/");
    const bool urlaub = FolderExists("Fotos/Urlaub");
    const bool file = FolderExists("Fotos/file.jpg");
    const bool nested = FolderExists("empty/sub");
    fs::current_path(previous);
    EXPECT_TRUE(fotos);
    EXPECT_TRUE(fotosLower);
    EXPECT_TRUE(urlaub);
    EXPECT_FALSE(file);
    EXPECT_FALSE(nested);
}

// Runs check() as an ordinary user: directly when the tests are not root, otherwise in a
// child process that has given up root for the "nobody" user, so permissions apply.
bool AsOrdinaryUser(const std::function<bool()>& check) {
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(check() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not drop root";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(FolderExistsTest, AParentThatCannotBeReadGivesFalse) {
    fs::create_directories(root_ / "locked" / "inner");
    fs::permissions(root_, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::group_exec);
    fs::permissions(root_ / "locked", fs::perms::none);
    const std::string inner = At("locked/inner");
    const std::string fotos = At("Fotos");
    EXPECT_TRUE(AsOrdinaryUser([&] { return FolderExists(fotos); })); // the rest is readable
    EXPECT_FALSE(AsOrdinaryUser([&] { return FolderExists(inner); }));
    fs::permissions(root_ / "locked", fs::perms::owner_all);
    EXPECT_TRUE(FolderExists(inner));
}

} // namespace
} // namespace lumadeck
