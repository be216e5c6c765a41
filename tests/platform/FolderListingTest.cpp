// Folder listing behaviour that is the same on every system; posix/ and win32/ hold the
// system's own cases (links, pipes, UTF-16 names).
#include "platform/FolderListing.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;

TEST(FolderListing, EmptyPathListsTheCurrentFolder) {
    const fs::path root =
        fs::temp_directory_path() / ("lumadeck-cwd-" + std::to_string(std::random_device{}()));
    ASSERT_TRUE(fs::create_directory(root));
    std::ofstream(root / "here.bmp") << "x";
    const fs::path before = fs::current_path();
    fs::current_path(root);
    TFolderIdentity id;
    std::vector<TFolderEntry> entries;
    const bool ok = ListFolder("", id, entries);
    fs::current_path(before);
    fs::remove_all(root);
    ASSERT_TRUE(ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Name, "here.bmp");
}

} // namespace
} // namespace lumadeck
