/*
 * Checks how a program path is turned into its folder. AppPath is compared with the /proc link to
 * the running executable, FolderOfFile is checked on plain text whose files need not exist, and
 * ResolvedFolderOf on real files and links in a temporary folder. A folder is expected to end in
 * one slash, and the empty string stands for a path that cannot be resolved.
 */
#include "util/CoreUtils.h"

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;

TEST(AppPath, IsTheFolderOfTheRunningExecutableWithOneTrailingSlash) {
    const std::string expected = fs::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(AppPath(), expected);
    ASSERT_GE(AppPath().size(), 1u);
    EXPECT_EQ(AppPath().front(), '/');
    EXPECT_EQ(AppPath().back(), '/');
    // For "/" alone, size() - 2 would wrap around to a huge index.
    if (AppPath().size() > 1) {
        EXPECT_NE(AppPath()[AppPath().size() - 2], '/');
    }
    EXPECT_EQ(&AppPath(), &AppPath()); // computed once
}

TEST(FolderOfFile, KeepsEverythingUpToTheLastSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"/usr/lib/lumadeck/lumadeck", "/usr/lib/lumadeck/"},
        {"/lumadeck", "/"}, // root: one slash, never two
        {"/", "/"},
        {"/opt/x/", "/opt/x/"},
        {"/a b/Lumadeck Saver", "/a b/"},
        {"/x:y/z", "/x:y/"},
        {"lumadeck", "/"},
    };
    for (const auto& [file, folder] : cases)
        EXPECT_EQ(FolderOfFile(file), folder) << "'" << file << "'";
}

TEST(ResolvedFolderOf, FollowsEverySymbolicLink) {
    const test_support::TempDir dir;
    const fs::path root = dir.Path();
    fs::create_directories(root / "real dir");
    fs::create_directories(root / "links");
    std::ofstream(root / "real dir" / "lumadeck") << "x";
    // A relative target is read from the link's own folder, here links, so it leads to root/real
    // dir/lumadeck.
    fs::create_symlink("../real dir/lumadeck", root / "links" / "relative");
    // Two hops: chain leads to links/relative, and that to the file.
    fs::create_symlink(root / "links" / "relative", root / "chain");
    fs::create_directory_symlink(root / "real dir", root / "dirlink");

    const std::string expected = root.string() + "/real dir/";
    EXPECT_EQ(ResolvedFolderOf((root / "real dir" / "lumadeck").string()), expected);
    EXPECT_EQ(ResolvedFolderOf((root / "links" / "relative").string()), expected);
    EXPECT_EQ(ResolvedFolderOf((root / "chain").string()), expected);
    EXPECT_EQ(ResolvedFolderOf((root / "dirlink" / "lumadeck").string()), expected);
    // With neither file nor link there is nothing to follow, hence the empty result; the dangling
    // link below differs because its target still names a folder.
    EXPECT_EQ(ResolvedFolderOf((root / "missing").string()), "");
    // A link to a file that is gone, as /proc shows a replaced executable, still names its
    // folder.
    fs::create_symlink(root / "real dir" / "lumadeck (deleted)", root / "gone");
    EXPECT_EQ(ResolvedFolderOf((root / "gone").string()), expected);
}

} // namespace
} // namespace lumadeck
