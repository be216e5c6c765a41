// The picture scan and the order of the list.
#include "slideshow/Discovery.h"

#include "SlideShowFixtures.h"
#include "raster/PictureFormats.h"
#include "settings/Registry.h"
#include "util/FileUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace lumadeck {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

std::vector<std::string> Scan(const std::string& folder, const StopSignal* stop = nullptr) {
    std::vector<std::string> found;
    FindPictureFiles(folder, found, stop);
    return found;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(FindPictures, PathsAreTheFolderWithADelimiterAndTheNameAsListed) {
    TempDir dir;
    MakeFolders(dir / "Fotos/Urlaub");
    WriteFile(dir / "Fotos/a.jpg", "");
    WriteFile(dir / "Fotos/Urlaub/b.gif", "");
    const std::string root = dir / "Fotos";
    EXPECT_EQ(Sorted(Scan(root)), Sorted({root + "/a.jpg", root + "/Urlaub/b.gif"}));
    EXPECT_EQ(Sorted(Scan(root + "/")), Sorted({root + "/a.jpg", root + "/Urlaub/b.gif"}));
}

TEST(FindPictures, ExtensionsHiddenFilesAndFoldersNamedLikePictures) {
    TempDir dir;
    for (const char* name : {"photo.JPG", "x.Jpeg", "y.BMP", "z.gif", ".hidden.jpg", "a.jpe",
                             "d.ico", "jpg", "e.jpg.txt", "f.png.bak", "webp"}) {
        WriteFile(dir / name, "");
    }
    // The formats beyond the classic three, found through the picture format table.
    const std::vector<std::string> added = {"b.png",  "c.tif", "C2.TIFF", "g.WebP", "h.heic",
                                            "i.HEIF", "j.hif", "k.avif",  "l.jxl"};
    for (const std::string& name : added)
        WriteFile(dir / name, "");
    MakeFolders(dir / "holiday.jpg");
    WriteFile(dir / "holiday.jpg/inside.bmp", "");
    MakeFolders(dir / "scans.tif");
    const std::string r = dir.Path() + "/";
    std::vector<std::string> expected = {r + "photo.JPG",   r + "x.Jpeg",
                                         r + "y.BMP",       r + "z.gif",
                                         r + ".hidden.jpg", r + "holiday.jpg/inside.bmp"};
    for (const std::string& name : added)
        expected.push_back(r + name);
    EXPECT_EQ(Sorted(Scan(dir.Path())), Sorted(expected));
}

// The scan takes exactly the files the loader has a codec for, except .jpe, and agrees with the
// classic extension tests.
TEST(FindPictures, TheScanAsksThePictureFormatTable) {
    for (const char* name :
         {"a.bmp", "b.JPG", "c.jpeg", "d.Gif", "e.jpe", "f.JPE", "g.png", "h.tiff", "i.jxl",
          "j.ico", "k.dib", "l.wmf", "m", ".gif", "n.jpg.", "o.heic", "p.txt", "q.AVIF"}) {
        SCOPED_TRACE(name);
        const std::string extension = PictureFileExtension(name);
        const bool loadable = FindPictureFormat(extension) != nullptr;
        EXPECT_EQ(IsPictureFileName(name), loadable && extension != "jpe");
        if (IsBitmapFile(name) || IsJpegFile(name) || IsGifFile(name)) {
            EXPECT_TRUE(IsPictureFileName(name));
        }
    }
    EXPECT_NE(FindPictureFormat("jpe"), nullptr); // a texture may be one
}

TEST(FindPictures, TheProgramsOwnFolderYieldsOnlyTheSamples) {
    // The default picture folder is the program's own. The help page's pictures (PNG) lie
    // beside the program in pages/, which the scan skips: only the samples become slides, one
    // of them in each format.
    const std::string program = std::string(LUMADECK_BINARY_DIR) + "/src/app/";
    if (!fs::exists(program)) GTEST_SKIP() << "a build without the program";
    ASSERT_TRUE(fs::exists(program + "pages/modus-album.png"));
    const std::vector<std::string> found = Scan(program);
    for (const std::string& path : found)
        EXPECT_EQ(path.rfind(program + "samples/", 0), 0u) << path;
    for (const char* extension :
         {".jpg", ".gif", ".bmp", ".png", ".webp", ".heic", ".avif", ".tiff", ".jxl"}) {
        EXPECT_TRUE(std::any_of(found.begin(), found.end(),
                                [&](const std::string& path) {
                                    return path.size() > std::strlen(extension) &&
                                           path.compare(path.size() - std::strlen(extension),
                                                        std::string::npos, extension) == 0;
                                }))
            << "no sample ending in " << extension;
    }
}

// A link to /proc leads, through /proc/<pid>/cwd and /proc/<pid>/root, to the whole tree
// under other names; the scan does not enter it, so every path found is reached from the
// chosen folder through real folders only.
TEST(FindPictures, PseudoFileSystemsAreNotEntered) {
    TempDir dir;
    MakeFolders(dir / "chosen/real");
    MakeFolders(dir / "elsewhere");
    WriteFile(dir / "chosen/real/a.jpg", "");
    WriteFile(dir / "elsewhere/b.jpg", "");
    fs::create_directory_symlink("/proc", dir / "chosen/proc");
    fs::create_directory_symlink("/sys", dir / "chosen/sys");
    // The test's current folder is somewhere /proc/self/cwd would lead to.
    const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(here, 0);
    ASSERT_EQ(chdir((dir / "elsewhere").c_str()), 0);
    StopSignal stop; // a hang guard: the whole system's tree is not walked
    std::vector<std::string> found;
    std::thread guard([&] {
        for (int i = 0; i < 300 && !stop.Requested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.Request();
    });
    found = Scan(dir / "chosen", &stop);
    const bool finished = !stop.Requested();
    stop.Request();
    guard.join();
    EXPECT_EQ(fchdir(here), 0);
    close(here);
    EXPECT_TRUE(finished);
    EXPECT_EQ(found, std::vector<std::string>{dir / "chosen/real/a.jpg"});
}

TEST(FindPictures, ThumbsAndPagesAreSkippedAtAnyDepthInAnyCase) {
    TempDir dir;
    for (const char* folder : {"Thumbs", "THUMBS", "pages", "deep/er/thumbs", "deep/PaGeS/x"}) {
        MakeFolders(dir / folder);
        WriteFile(dir / (std::string(folder) + "/skipped.jpg"), "");
    }
    for (const char* folder : {"thumbs2", "My Pages", ".hidden", "deep/er/kept"}) {
        MakeFolders(dir / folder);
        WriteFile(dir / (std::string(folder) + "/kept.jpg"), "");
    }
    const std::string r = dir.Path() + "/";
    EXPECT_EQ(Sorted(Scan(dir.Path())),
              Sorted({r + "thumbs2/kept.jpg", r + "My Pages/kept.jpg", r + ".hidden/kept.jpg",
                      r + "deep/er/kept/kept.jpg"}));
}

TEST(FindPictures, DepthFirstInListingOrder) {
    TempDir dir;
    MakeFolders(dir / "a/b");
    WriteFile(dir / "a/b/1.jpg", "");
    WriteFile(dir / "a/2.jpg", "");
    WriteFile(dir / "3.jpg", "");
    // Whatever order the file system lists them in, a folder's pictures come together and a
    // subfolder's come right where the subfolder is met: "a/b/1.jpg" never follows "3.jpg"
    // with "a/2.jpg" between them in a way that splits folder a.
    const std::vector<std::string> found = Scan(dir.Path());
    ASSERT_EQ(found.size(), 3u);
    const auto pos = [&](const std::string& s) {
        return std::find(found.begin(), found.end(), dir / s) - found.begin();
    };
    EXPECT_EQ(std::abs(pos("a/b/1.jpg") - pos("a/2.jpg")), 1);
}

TEST(FindPictures, ALinkLoopEndsWithEveryPictureOnce) {
    TempDir dir;
    MakeFolders(dir / "root/sub");
    WriteFile(dir / "root/a.jpg", "");
    WriteFile(dir / "root/sub/b.jpg", "");
    fs::create_directory_symlink(dir / "root", dir / "root/sub/up");    // back to the parent
    fs::create_directory_symlink(dir / "root/sub", dir / "root/again"); // a second way in
    const std::vector<std::string> found = Scan(dir / "root");
    ASSERT_EQ(found.size(), 2u);
    std::set<std::string> names;
    for (const auto& f : found)
        names.insert(fs::path(f).filename());
    EXPECT_EQ(names, (std::set<std::string>{"a.jpg", "b.jpg"}));
}

TEST(FindPictures, ATenThousandLevelTreeScansWithoutACrash) {
    TempDir dir;
    WriteFile(dir / "top.jpg", "");
    // Made with descriptors: the paths soon grow longer than the system takes in one call.
    int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < 10000; ++level) {
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0) << level;
        if (level == 5) {
            const int f = openat(fd, "d/deep.jpg", O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(f, 0);
            ::close(f);
        }
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    ::close(fd);
    const std::vector<std::string> found = Scan(dir.Path());
    // The levels within the system's path length are scanned; deeper ones cannot be opened by
    // path and add nothing.
    EXPECT_EQ(Sorted(found), Sorted({dir / "top.jpg", dir / "d/d/d/d/d/d/deep.jpg"}));
}

TEST(FindPictures, UnreadableOrMissingFoldersAddNothing) {
    TempDir dir;
    EXPECT_TRUE(Scan(dir / "missing").empty());
    WriteFile(dir / "file.jpg", "");
    EXPECT_TRUE(Scan(dir / "file.jpg").empty());
}

TEST(FindPictures, EmptyFolderScansTheCurrentDirectoryWithBareNames) {
    TempDir dir;
    WriteFile(dir / "here.bmp", "");
    MakeFolders(dir / "sub");
    WriteFile(dir / "sub/there.gif", "");
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::vector<std::string> found = Scan("");
    fs::current_path(before);
    EXPECT_EQ(Sorted(found), Sorted({"here.bmp", "sub/there.gif"}));
}

TEST(FindPictures, AStopEndsTheScanAtEveryDepth) {
    TempDir dir;
    MakeFolders(dir / "a/b");
    WriteFile(dir / "a/b/1.jpg", "");
    StopSignal stop;
    stop.Request();
    EXPECT_TRUE(Scan(dir.Path(), &stop).empty());
}

TEST(OrderPictures, SortedOrderResumesAtTheStoredPictureIgnoringCase) {
    TempDir dir;
    MakeFolders(dir / "Fotos");
    for (const char* n : {"c.jpg", "a.jpg", "b.jpg"})
        WriteFile(dir / ("Fotos/" + std::string(n)), "");
    struct Case {
        std::string Stored;
        int32_t Index;
    };
    for (const Case& c : {Case{dir.Path() + "/fotos/B.JPG", 1}, Case{dir / "Fotos/c.jpg", 2},
                          Case{dir / "Fotos/gone.jpg", 0}, Case{"", 0}}) {
        RegWriteString("Software\\Lumadeck", "LastPicture", c.Stored);
        TSlideShowProperties p = Props();
        p.RandomOrder = false;
        p.Folder = dir / "Fotos";
        Rig rig(64, 48, p);
        rig.Thread->CopySettings();
        rig.Thread->FindPictures(p.Folder);
        rig.Thread->OrderPictures();
        const std::string f = dir / "Fotos/";
        EXPECT_EQ(rig.Thread->FPictures,
                  (std::vector<std::string>{f + "a.jpg", f + "b.jpg", f + "c.jpg"}));
        EXPECT_EQ(rig.Thread->FPictureIndex, c.Index) << c.Stored;
    }
}

TEST(OrderPictures, NameOrderIgnoresCaseAndComparesDigitsAsCharacters) {
    std::vector<std::string> list = {"/p/B.jpg", "/p/2.jpg", "/p/a.jpg", "/p/10.jpg", "/p/C.jpg"};
    SortPicturesByName(list);
    EXPECT_EQ(list, (std::vector<std::string>{"/p/10.jpg", "/p/2.jpg", "/p/a.jpg", "/p/B.jpg",
                                              "/p/C.jpg"}));
    EXPECT_EQ(FindPictureByName(list, "/P/b.JPG"), 3);
    EXPECT_EQ(FindPictureByName(list, "/p/b.jpeg"), -1);
    // Names that are not valid UTF-8 still sort and are found.
    std::vector<std::string> odd = {"/p/\xff.jpg", "/p/a.jpg"};
    SortPicturesByName(odd);
    EXPECT_EQ(FindPictureByName(odd, "/p/\xff.jpg") >= 0, true);
}

TEST(OrderPictures, RandomOrderIgnoresTheStoredPictureAndReshufflesAfterEachPass) {
    RegWriteString("Software\\Lumadeck", "LastPicture", "/p/c.jpg");
    TSlideShowProperties p = Props();
    Rig rig(64, 48, p);
    rig.Thread->CopySettings();
    for (int i = 0; i < 20; ++i)
        rig.Thread->FPictures.push_back("/p/" + std::to_string(i));
    const auto original = rig.Thread->FPictures;
    rig.Thread->OrderPictures();
    EXPECT_EQ(rig.Thread->FPictureIndex, 0);
    EXPECT_EQ(Sorted(rig.Thread->FPictures), Sorted(original));
    // A shuffle keeps 20 pictures in their order once in 20! (about 2.4e18) times: the same
    // order means nothing was shuffled.
    EXPECT_NE(rig.Thread->FPictures, original);
    // The pass bookkeeping: nothing until the count reaches the list's length.
    const auto first = rig.Thread->FPictures;
    rig.Thread->FShownThisPass = 19;
    rig.Thread->PassBookkeeping();
    EXPECT_EQ(rig.Thread->FPictures, first);
    EXPECT_EQ(rig.Thread->FShownThisPass, 19);
    rig.Thread->FShownThisPass = 20;
    rig.Thread->FPictureIndex = 7;
    rig.Thread->PassBookkeeping();
    EXPECT_EQ(rig.Thread->FShownThisPass, 0);
    EXPECT_EQ(rig.Thread->FPictureIndex, 7); // the position stays
    EXPECT_EQ(Sorted(rig.Thread->FPictures), Sorted(original));
    EXPECT_NE(rig.Thread->FPictures, first); // a new order for the next pass
}

TEST(OrderPictures, SortedOrderKeepsItsOrderAtTheEndOfAPass) {
    TSlideShowProperties p = Props();
    p.RandomOrder = false;
    Rig rig(64, 48, p);
    rig.Thread->CopySettings();
    rig.Thread->FPictures = {"/a", "/b"};
    rig.Thread->FShownThisPass = 2;
    rig.Thread->PassBookkeeping();
    EXPECT_EQ(rig.Thread->FPictures, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(rig.Thread->FShownThisPass, 0);
}

} // namespace
} // namespace lumadeck

namespace lumadeck {
namespace {

// A long list is sorted in two long steps (the collation keys, the sort); both give up at a
// stop and keep every entry.
TEST(OrderPictures, TheSortAndTheResumeLookupGiveUpAtAStop) {
    std::vector<std::string> names;
    for (int i = 5000; i > 0; --i)
        names.push_back("/p/" + std::to_string(100000 + i) + ".jpg");
    StopSignal stop;
    stop.Request();
    std::vector<std::string> list = names;
    SortPicturesByName(list, &stop);
    EXPECT_FALSE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(std::multiset<std::string>(list.begin(), list.end()),
              std::multiset<std::string>(names.begin(), names.end()));
    EXPECT_EQ(FindPictureByName(list, names.back(), &stop), -1);

    StopSignal none;
    SortPicturesByName(list, &none);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(FindPictureByName(list, names.back(), &none), 0);
}

} // namespace
} // namespace lumadeck
