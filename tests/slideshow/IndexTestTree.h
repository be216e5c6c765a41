#pragma once
// What the picture index tests share: picture trees with settled folder times, the list a
// fresh start takes, and a test folder with a tree and an index folder.
#include "SlideShowFixtures.h"
#include "TempDir.h"
#include "slideshow/Discovery.h"
#include "slideshow/PictureCatalog.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace lumadeck::testing_support {

inline std::vector<std::string> Scan(const std::string& folder) {
    std::vector<std::string> found;
    FindPictureFiles(folder, found, nullptr);
    return found;
}

// A path below a test folder as the scan writes it: "/f0/p1.gif" with the system's separator.
inline std::string Sep(std::string path) {
    std::replace(path.begin(), path.end(), '/', TempDir::kSeparator);
    return path;
}

// Sets a folder's modification time the given seconds back (posix/, win32/ FolderTimes.cpp).
bool SetFolderTimeAgo(const std::string& path, int seconds);

// Sets a folder's modification time an hour back, so it counts as settled.
inline void Age(const std::string& path, int seconds = 3600) {
    ASSERT_TRUE(SetFolderTimeAgo(path, seconds)) << path;
}

inline void AgeTree(const std::string& root) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_directory() && !e.is_symlink()) Age(e.path().string());
    }
    Age(root);
}

// root/f<i>/p<j>.jpg for folders x pictures, with a text file and a thumbs folder in each.
inline void MakeTree(const std::string& root, int folders, int pictures) {
    for (int i = 0; i < folders; ++i) {
        const std::string f = root + "/" + Numbered("f", i);
        MakeFolders(f + "/thumbs");
        WriteFile(f + "/thumbs/t.jpg", "t");
        WriteFile(f + "/notes.txt", "n");
        for (int j = 0; j < pictures; ++j)
            WriteFile(f + "/" + Numbered("p", j, j % 3 == 0 ? ".JPG" : ".gif"), "p");
    }
}

inline bool HasDuplicates(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return std::adjacent_find(v.begin(), v.end()) != v.end();
}

// The list a fresh start takes: from the index, or by a scan when it has none.
inline std::vector<std::string> StartList(const std::string& folder, const std::string& index,
                                          bool* fromIndex = nullptr) {
    PictureCatalog catalog(folder, index, false);
    std::vector<std::string> list;
    const bool indexed = catalog.Load(list);
    if (!indexed) catalog.Scan(list, nullptr);
    if (fromIndex != nullptr) *fromIndex = indexed;
    catalog.WaitForBackground();
    return list;
}

// A test folder with a picture tree (tree/) and an index folder (cache/lumadeck/).
struct IndexFixture : ::testing::Test {
    TempDir Dir;
    std::string Tree = Dir / "tree";
    std::string Index = Dir / "cache" + TempDir::kSeparator + "lumadeck" + TempDir::kSeparator;
    void SetUp() override { MakeFolders(Tree); }
};

} // namespace lumadeck::testing_support
