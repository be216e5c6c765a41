// The picture index: the stored folder records, the list taken from them, the rescan of changed
// folders, the show with and without the index, and the index as a cache that never fails the
// show (damaged, made again, its folder unusable). Other processes, other users and the
// environment: posix/PictureIndexProcessTest.cpp.
#include "slideshow/PictureIndex.h"

#include "IndexTestTree.h"
#include "SlideShowFixtures.h"
#include "platform/FolderListing.h"
#include "settings/Registry.h"
#include "slideshow/Discovery.h"
#include "slideshow/IndexFiles.h"
#include "slideshow/PictureCatalog.h"
#include "util/Random.h"
#include "util/StrUtilsEx.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sqlite3.h>

namespace lumadeck {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// --- The stored form -------------------------------------------------------------------------

TEST(PictureIndexEntries, EncodedEntriesComeBackAndBadTextIsRefused) {
    const std::vector<TFolderEntry> entries = {{"a.jpg", TEntryKind::File},
                                               {"sub", TEntryKind::Folder},
                                               {"pipe", TEntryKind::Other},
                                               {"\xff weird.gif", TEntryKind::File}};
    std::vector<TFolderEntry> back;
    ASSERT_TRUE(DecodeFolderEntries(EncodeFolderEntries(entries), back));
    ASSERT_EQ(back.size(), 3u); // Other entries are not kept
    EXPECT_EQ(back[0].Name, "a.jpg");
    EXPECT_EQ(back[1].Kind, TEntryKind::Folder);
    EXPECT_EQ(back[2].Name, "\xff weird.gif");

    const std::string bad[] = {std::string("xa\0", 3), std::string("pa", 2), std::string("p\0", 2),
                               std::string("da/b\0", 5), std::string("d..\0", 4)};
    for (const std::string& text : bad) {
        back.push_back({"left", TEntryKind::File});
        EXPECT_FALSE(DecodeFolderEntries(text, back)) << text;
        EXPECT_TRUE(back.empty());
    }
    EXPECT_TRUE(DecodeFolderEntries("", back));
}

TEST_F(IndexFixture, RecordsAndListsAreStoredAndLoadedPerRoot) {
    auto index = PictureIndex::Open(Index); // the folder is made
    ASSERT_NE(index, nullptr);
    TFolderRecord r;
    r.Identity = {1, 2};
    r.ModifiedNs = 42;
    r.Entries = EncodeFolderEntries({{"a.jpg", TEntryKind::File}});
    const std::vector<std::string> pictures = {"/r/s/b.gif", "/r/a.jpg", "/elsewhere/c.jpg"};
    const std::vector<std::string> sorted = {"/r/a.jpg", "/r/s/b.gif"};
    const PictureIndex::TRootList list{"/r/", &pictures, 77, &sorted, "c1"};
    ASSERT_TRUE(index->Store({{"/r/", r}, {"/r/s/", r}, {"/rb/", r}, {"/r0/", r}}, {}, &list));
    TFolderRecords records;
    ASSERT_TRUE(index->Load("/r/", records));
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(records["/r/s/"].ModifiedNs, 42);
    EXPECT_EQ(records["/r/s/"].Identity, (TFolderIdentity{1, 2}));
    EXPECT_EQ(records["/r/s/"].Entries, r.Entries);
    ASSERT_TRUE(index->Load("/rb/", records));
    EXPECT_EQ(records.size(), 1u);

    std::vector<std::string> loaded;
    uint64_t print = 0;
    bool inNameOrder = true;
    ASSERT_TRUE(index->LoadList("/r/", loaded, print, "", inNameOrder));
    EXPECT_EQ(loaded, (std::vector<std::string>{"/r/s/b.gif", "/r/a.jpg"})); // below /r/ only
    EXPECT_EQ(print, 77u);
    EXPECT_FALSE(inNameOrder);
    loaded.clear();
    ASSERT_TRUE(index->LoadList("/r/", loaded, print, "c2", inNameOrder)); // other collation
    EXPECT_FALSE(inNameOrder);
    EXPECT_EQ(loaded.front(), "/r/s/b.gif");
    loaded.clear();
    ASSERT_TRUE(index->LoadList("/r/", loaded, print, "c1", inNameOrder));
    EXPECT_TRUE(inNameOrder);
    EXPECT_EQ(loaded, sorted);
    EXPECT_FALSE(index->LoadList("/rb/", loaded, print, "", inNameOrder)); // no walk stored

    ASSERT_TRUE(index->Store({}, {"/r/s/"}));
    ASSERT_TRUE(index->Load("/r/", records));
    EXPECT_EQ(records.size(), 1u);
#ifndef _WIN32
    EXPECT_EQ(fs::status(Index).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
}

// The hashes of the stored parts of the lists, read beside the index's own connection.
std::set<int64_t> StoredParts(const std::string& file) {
    std::set<int64_t> parts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT hash FROM parts", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                parts.insert(sqlite3_column_int64(s, 0));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return parts;
}

size_t CountMissing(const std::set<int64_t>& from, const std::set<int64_t>& in) {
    return static_cast<size_t>(
        std::count_if(from.begin(), from.end(), [&](int64_t h) { return in.count(h) == 0; }));
}

TEST_F(IndexFixture, AChangedListRewritesOnlyThePartsAroundTheChanges) {
    auto index = PictureIndex::Open(Index);
    ASSERT_NE(index, nullptr);
    std::vector<std::string> pictures;
    for (int f = 0; f < 200; ++f) {
        for (int p = 0; p < 100; ++p)
            pictures.push_back("/r/" + Numbered("f", f) + Numbered("/p", p, ".jpg"));
    }
    std::vector<std::string> sorted = pictures;
    std::reverse(sorted.begin(), sorted.end()); // some other order of the same names
    const PictureIndex::TRootList list{"/r/", &pictures, 1, &sorted, "c"};
    ASSERT_TRUE(index->Store({}, {}, &list));
    const auto before = StoredParts(Index + PictureIndex::FileName);
    ASSERT_GT(before.size(), 100u);

    // Four changes at four places of each list.
    for (auto* l : {&pictures, &sorted}) {
        l->insert(l->begin() + 5000, "/r/f050/new.jpg");
        l->erase(l->begin() + 12000);
        l->insert(l->begin() + 17000, "/r/f170/new.jpg");
        l->push_back("/r/last.jpg");
    }
    const PictureIndex::TRootList changed{"/r/", &pictures, 2, &sorted, "c"};
    ASSERT_TRUE(index->Store({}, {}, &changed));
    const auto after = StoredParts(Index + PictureIndex::FileName);
    // A change rewrites the part it falls in, and joins or splits at most its neighbour.
    const size_t written = CountMissing(after, before);
    EXPECT_GE(written, 4u);
    EXPECT_LE(written, 2u * 4u * 2u);
    EXPECT_LE(CountMissing(before, after), 2u * 4u * 2u);

    std::vector<std::string> loaded;
    uint64_t print = 0;
    bool inNameOrder = false;
    ASSERT_TRUE(index->LoadList("/r/", loaded, print, "", inNameOrder));
    EXPECT_EQ(loaded, pictures);
    EXPECT_EQ(print, 2u);
    loaded.clear();
    ASSERT_TRUE(index->LoadList("/r/", loaded, print, "c", inNameOrder));
    EXPECT_TRUE(inNameOrder);
    EXPECT_EQ(loaded, sorted);

    // Dropping the name order drops the parts only it used.
    const PictureIndex::TRootList scanOnly{"/r/", &pictures, 3, nullptr, ""};
    ASSERT_TRUE(index->Store({}, {}, &scanOnly));
    EXPECT_LT(StoredParts(Index + PictureIndex::FileName).size(), after.size());
    loaded.clear();
    ASSERT_TRUE(index->LoadList("/r/", loaded, print, "c", inNameOrder));
    EXPECT_FALSE(inNameOrder);
    EXPECT_EQ(loaded, pictures);
}

TEST_F(IndexFixture, AnIndexOfTheEarlierLayoutIsRemoved) {
    MakeFolders(Index);
    WriteFile(Index + "picture-index-1.sqlite", "old");
    WriteFile(Index + "picture-index-1.sqlite-wal", "old");
    ASSERT_NE(PictureIndex::Open(Index), nullptr);
    EXPECT_FALSE(fs::exists(Index + "picture-index-1.sqlite"));
    EXPECT_FALSE(fs::exists(Index + "picture-index-1.sqlite-wal"));
}

// Several users of the index (one handle each, as each process has its own) share the lock
// file; one alone may hold it whole.
TEST_F(IndexFixture, TheLockFileIsSharedByUsersAndHeldWholeByOne) {
    using Kind = IndexLockFile::Kind;
    MakeFolders(Index);
    const std::string path = Index + "picture-index.lock";
    IndexLockFile a(path);
    auto b = std::make_unique<IndexLockFile>(path);
    ASSERT_TRUE(a.IsOpen());
    EXPECT_TRUE(a.Lock(Kind::Shared));
    EXPECT_TRUE(b->Lock(Kind::Shared));
    EXPECT_FALSE(a.TryLock(Kind::Exclusive)); // b uses it
    b.reset();                                // a user that ends gives its lock up
    IndexLockFile c(path);
    EXPECT_FALSE(c.TryLock(Kind::Exclusive)); // a kept its share through the failed change
    EXPECT_TRUE(a.TryLock(Kind::Exclusive));
    EXPECT_FALSE(c.TryLock(Kind::Shared));
    EXPECT_TRUE(a.Lock(Kind::Shared));
    EXPECT_TRUE(c.TryLock(Kind::Shared));
    EXPECT_FALSE(IndexLockFile(Dir / Sep("missing/x.lock")).Lock(Kind::Shared));
}

// --- The list from the index -----------------------------------------------------------------

TEST_F(IndexFixture, TheStoredListIsTheScanAndARescanListsOnlyChangedFolders) {
    MakeTree(Tree, 6, 4);
    MakeFolders(Tree + "/f1/deep/er");
    WriteFile(Tree + "/f1/deep/er/.hidden.bmp", "h");
#ifndef _WIN32
    fs::create_directory_symlink(Tree, Tree + "/f2/loop");       // a link loop ends
    fs::create_directory_symlink(Tree + "/f3", Tree + "/again"); // f3 reached twice
#endif
    AgeTree(Tree);
    const auto scanned = Scan(Tree);

    bool fromIndex = true;
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), scanned); // the first start scans
    EXPECT_FALSE(fromIndex);
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), scanned); // the next takes the index
    EXPECT_TRUE(fromIndex);

    // Mark what the index holds for two folders, so a listing of them would show: f0 stays
    // as it is, f4 changes.
    {
        auto index = PictureIndex::Open(Index);
        ASSERT_NE(index, nullptr);
        TFolderRecords records;
        ASSERT_TRUE(index->Load(Tree + Sep("/"), records));
        std::vector<std::pair<std::string, TFolderRecord>> marked;
        for (const char* name : {"/f0/", "/f4/"}) {
            TFolderRecord r = records.at(Tree + Sep(name));
            r.Entries += EncodeFolderEntries({{"zz-stored.jpg", TEntryKind::File}});
            marked.emplace_back(Tree + Sep(name), r);
        }
        ASSERT_TRUE(index->Store(marked, {}));
    }
    WriteFile(Tree + "/f4/new.jpg", "n");
    fs::remove(Tree + "/f4/p1.gif");
    MakeFolders(Tree + "/f5/added");
    WriteFile(Tree + "/f5/added/a.bmp", "a");
    fs::remove_all(Tree + "/f1/deep");

    PictureCatalog catalog(Tree, Index, false);
    std::vector<std::string> list;
    ASSERT_TRUE(catalog.Load(list));
    catalog.WaitForBackground();
    const auto marker0 = Tree + Sep("/f0/zz-stored.jpg");
    EXPECT_EQ(list, scanned); // the list of the last walk, as stored
    const auto rescanned = catalog.RescanNow();
    auto expected = Scan(Tree);
    // f0 has not changed, so it was not listed again: its stored entries still count.
    const auto lastOfF0 = std::find_if(expected.rbegin(), expected.rend(), [&](const auto& p) {
        return p.rfind(Tree + Sep("/f0/"), 0) == 0;
    });
    expected.insert(lastOfF0.base(), marker0);
    EXPECT_EQ(rescanned, expected);

    Age(Tree + "/f0", 60); // now it counts as changed and is listed again
    EXPECT_EQ(catalog.RescanNow(), Scan(Tree));
    EXPECT_EQ(StartList(Tree, Index), Scan(Tree));
}

// The list in name order that the index holds for root under this system's collation.
std::vector<std::string> StoredNameOrder(const std::string& index, const std::string& root) {
    auto reader = PictureIndex::Open(index);
    std::vector<std::string> list;
    uint64_t print = 0;
    bool sorted = false;
    if (reader == nullptr || !reader->LoadList(root, list, print, CollationIdentity(), sorted) ||
        !sorted)
        list.clear();
    return list;
}

// After a rescan has walked the stored tree, the next ones patch the list they hold: they list
// only the trees below the folders that changed, and give the list (and name order) of a scan.
TEST_F(IndexFixture, ALaterRescanPatchesTheHeldListWhereFoldersChanged) {
    struct Change {
        const char* Name;
        std::function<void()> Make;
        bool Patched; // false: the change makes the whole stored tree be walked
    };
    // Each change leaves the folders it touched settled, so that later rescans see them as
    // they are (a folder changed within the last seconds is listed again every time).
    auto settle = [&](std::initializer_list<const char*> folders) {
        for (const char* f : folders)
            Age(Tree + f, 600);
    };
    const Change changes[] = {
        {"nothing", [] {}, true},
        {"a picture added deep down",
         [&] {
             WriteFile(Tree + "/f1/deep/er/y.jpg", "y");
             settle({"/f1/deep/er"});
         },
         true},
        {"a picture removed",
         [&] {
             fs::remove(Tree + "/f3/p1.gif");
             settle({"/f3"});
         },
         true},
        {"a folder added",
         [&] {
             MakeFolders(Tree + "/f4/new");
             WriteFile(Tree + "/f4/new/n.jpg", "n");
             WriteFile(Tree + "/f4/new/m.gif", "m");
             settle({"/f4", "/f4/new"});
         },
         true},
        {"a folder removed",
         [&] {
             fs::remove_all(Tree + "/f1/deep");
             settle({"/f1"});
         },
         true},
        {"the root and two folders",
         [&] {
             WriteFile(Tree + "/top.jpg", "t");
             WriteFile(Tree + "/f0/a.jpg", "a");
             WriteFile(Tree + "/f5/z.gif", "z");
             settle({"", "/f0", "/f5"});
         },
         true},
        // The folder was entered below f4; met below f2 now, a patch could enter it twice.
        {"a folder moved",
         [&] {
             fs::rename(Tree + "/f4/new", Tree + "/f2/moved");
             settle({"/f2", "/f4", "/f2/moved"});
         },
         false},
        {"a picture added after the move",
         [&] {
             WriteFile(Tree + "/f2/moved/o.jpg", "o");
             settle({"/f2/moved"});
         },
         true},
    };
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "name order" : "scan order");
        fs::remove_all(Tree);
        fs::remove_all(Dir / "cache");
        MakeTree(Tree, 6, 4);
        MakeFolders(Tree + "/f1/deep/er");
        WriteFile(Tree + "/f1/deep/er/x.bmp", "x");
        AgeTree(Tree);
        StartList(Tree, Index);
        PictureCatalog catalog(Tree, Index, sorted);
        std::vector<std::string> list;
        ASSERT_TRUE(catalog.Load(list));
        catalog.WaitForBackground(); // its rescan walked the stored tree
        EXPECT_FALSE(catalog.LastRescanPatched());
        for (const Change& change : changes) {
            SCOPED_TRACE(change.Name);
            change.Make();
            const auto scanned = Scan(Tree);
            EXPECT_EQ(catalog.RescanNow(), scanned);
            EXPECT_EQ(catalog.LastRescanPatched(), change.Patched);
            if (sorted && std::string(change.Name) != "nothing") {
                auto names = scanned;
                SortPicturesByName(names);
                EXPECT_EQ(StoredNameOrder(Index, Tree + Sep("/")), names);
            }
        }
        EXPECT_EQ(StartList(Tree, Index), Scan(Tree));
    }
}

TEST_F(IndexFixture, AFolderThatCannotBeReachedKeepsItsPictures) {
    MakeTree(Tree, 3, 2);
    AgeTree(Tree);
    const auto before = StartList(Tree, Index);
    ASSERT_EQ(before.size(), 6u);

    fs::rename(Tree, Dir / "away"); // the share is offline
    {
        PictureCatalog catalog(Tree, Index, false);
        std::vector<std::string> list;
        ASSERT_TRUE(catalog.Load(list));
        catalog.WaitForBackground();
        EXPECT_EQ(list, before);
        EXPECT_EQ(catalog.RescanNow(), before);
    }
    bool fromIndex = false;
    EXPECT_EQ(StartList(Tree, Index, &fromIndex), before);
    EXPECT_TRUE(fromIndex);

    fs::rename(Dir / "away", Tree); // back, with a folder less
    fs::remove_all(Tree + "/f1");
    PictureCatalog catalog(Tree, Index, false);
    std::vector<std::string> list;
    ASSERT_TRUE(catalog.Load(list));
    catalog.WaitForBackground();
    EXPECT_EQ(catalog.RescanNow(), Scan(Tree));
}

// --- The show with and without the index ------------------------------------------------------

struct ShowRun {
    bool FromIndex = false;
    std::vector<std::string> Found; // before ordering
    std::vector<std::string> Ordered;
    int32_t Index = 0;
};

// A worker (not resumed) whose picture index lives in indexFolder (empty: none).
std::unique_ptr<TSlideShowThread> Worker(const TSlideShowProperties& props,
                                         const std::string& indexFolder) {
    auto t = std::make_unique<TSlideShowThread>(
        props,
        TSlideShowThread::Parts{std::make_shared<Surface>(64, 48), std::make_shared<VirtualClock>(),
                                std::make_shared<ImmediateUiBridge>(),
                                std::make_shared<StopSignal>(), indexFolder});
    t->CopySettings();
    return t;
}

// The start of Execute: the list from the index or the scan, then the order.
ShowRun StartShow(const TSlideShowProperties& props, const std::string& indexFolder) {
    auto t = Worker(props, indexFolder);
    ShowRun run;
    run.FromIndex = t->TakePicturesFromIndex();
    if (!run.FromIndex) t->FindPictures(t->FShow.Folder);
    run.Found = t->FPictures;
    t->OrderPictures();
    run.Ordered = t->FPictures;
    run.Index = t->FPictureIndex;
    if (t->FCatalog) t->FCatalog->WaitForBackground();
    return run;
}

TEST_F(IndexFixture, TheShowHasTheSamePicturesOrdersAndResumePointWithTheIndex) {
    MakeTree(Tree, 5, 3);
    WriteFile(Tree + "/B.jpg", "b");
    WriteFile(Tree + "/a.JPG", "a");
    AgeTree(Tree);
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random order" : "sorted order");
        fs::remove_all(Dir / "cache");
        RegWriteString("Software\\Lumadeck", "LastPicture", Tree + Sep("/F2/P1.GIF"));
        TSlideShowProperties p = Props();
        p.Folder = Tree;
        p.RandomOrder = random;
        const ShowRun plain = StartShow(p, "");
        const ShowRun cold = StartShow(p, Index);
        const ShowRun warm = StartShow(p, Index);
        EXPECT_FALSE(plain.FromIndex);
        EXPECT_FALSE(cold.FromIndex); // the banner and the scan
        EXPECT_TRUE(warm.FromIndex);  // no banner, no scan
        EXPECT_EQ(cold.Found, plain.Found);
        if (!random) {
            // The index keeps the list in name order too, so the start need not sort.
            auto sorted = plain.Found;
            SortPicturesByName(sorted);
            EXPECT_EQ(warm.Found, sorted);
            EXPECT_EQ(warm.Ordered, plain.Ordered);
            EXPECT_EQ(plain.Ordered[static_cast<size_t>(plain.Index)], Tree + Sep("/f2/p1.gif"));
            EXPECT_EQ(warm.Index, plain.Index);
            EXPECT_EQ(cold.Index, plain.Index);
        } else {
            // The same list shuffled from the same seed gives the same order.
            auto a = warm.Found, b = plain.Found;
            SetRandSeed(1234);
            ShuffleStringsFromCurrentSeed(a);
            SetRandSeed(1234);
            ShuffleStringsFromCurrentSeed(b);
            EXPECT_EQ(a, b);
            EXPECT_EQ(warm.Found, plain.Found);
            EXPECT_EQ(warm.Index, 0);
        }
    }
}

// Shows (without drawing) pass after pass as ShowNext and ShowPicture count them, and returns
// the pictures of each pass.
std::vector<std::vector<std::string>> RunPasses(TSlideShowThread& t, int passes,
                                                const std::function<void(int)>& beforePass) {
    std::vector<std::vector<std::string>> shown(static_cast<size_t>(passes));
    for (int pass = 0; pass < passes; ++pass) {
        beforePass(pass);
        do {
            const std::string path = t.FPictures[static_cast<size_t>(t.FPictureIndex)];
            shown[static_cast<size_t>(pass)].push_back(path);
            ++t.FShownThisPass;
            t.PassBookkeeping();
            ++t.FPictureIndex;
            if (t.FPictureIndex == static_cast<int32_t>(t.FPictures.size())) t.FPictureIndex = 0;
        } while (t.FShownThisPass != 0);
    }
    return shown;
}

TEST_F(IndexFixture, ThePassAfterARescanShowsNewPicturesAndNoLongerTheVanishedOnes) {
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random order" : "sorted order");
        fs::remove_all(Tree);
        fs::remove_all(Dir / "cache");
        MakeTree(Tree, 3, 3);
        AgeTree(Tree);
        TSlideShowProperties p = Props();
        p.Folder = Tree;
        p.RandomOrder = random;
        RegWriteString("Software\\Lumadeck", "LastPicture", Tree + Sep("/f1/p1.gif"));
        StartShow(p, Index); // fills the index

        // Changed while no saver ran: the index does not know yet.
        WriteFile(Tree + "/f1/p10.jpg", "new");
        fs::remove(Tree + "/f0/p2.gif");
        fs::remove(Tree + "/f1/p1.gif");
        auto worker = Worker(p, Index);
        TSlideShowThread& t = *worker;
        ASSERT_TRUE(t.TakePicturesFromIndex());
        const auto stale = t.FPictures;
        t.OrderPictures();
        const auto passes = RunPasses(t, 3, [&](int pass) {
            if (pass == 0) t.FCatalog->WaitForBackground(); // the rescan has ended
        });
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(passes[0]), sorted(stale)); // the first pass: the stored list
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(sorted(passes[static_cast<size_t>(i)]), sorted(Scan(Tree)));
            EXPECT_FALSE(HasDuplicates(passes[static_cast<size_t>(i)]));
        }
        if (!random) {
            // The first pass started at the stored picture, which had vanished: its place.
            EXPECT_EQ(passes[0].front(), Tree + Sep("/f1/p1.gif"));
            // The next pass goes on after the last picture shown, in the new order.
            std::vector<std::string> names = Scan(Tree);
            SortPicturesByName(names);
            const auto last = std::find(names.begin(), names.end(), passes[0].back());
            ASSERT_NE(last, names.end());
            const size_t at = static_cast<size_t>(last - names.begin() + 1) % names.size();
            EXPECT_EQ(passes[1].front(), names[at]);
            EXPECT_EQ(passes[2].front(), names[at]);
        }
    }
}

TEST_F(IndexFixture, WhenNoPictureOfTheStoredListIsLeftTheRescannedListFollowsAtOnce) {
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random order" : "sorted order");
        fs::remove_all(Dir / "cache");
        WriteBmp(Tree + "/old.bmp", 8, 8, 0xFF0000);
        TSlideShowProperties p = Props();
        p.Folder = Tree;
        p.RandomOrder = random;
        StartShow(p, Index); // fills the index
        fs::remove(Tree + "/old.bmp");
        WriteBmp(Tree + "/new.bmp", 8, 8, 0x00FF00);

        auto t = Worker(p, Index);
        ASSERT_TRUE(t->TakePicturesFromIndex());
        t->OrderPictures();
        EXPECT_EQ(t->FPictures, std::vector<std::string>{Tree + Sep("/old.bmp")});
        t->ShowNext(); // fails: gone
        EXPECT_EQ(t->FPictures, std::vector<std::string>{Tree + Sep("/new.bmp")});
        EXPECT_EQ(t->FPictureIndex, 0);
        fs::remove(Tree + "/new.bmp");
    }
}

// --- A cache, never a source of errors -----------------------------------------------------

// Writes bytes over the database file, as a damage of the given kind.
void Damage(const std::string& file, const std::string& kind) {
    if (kind == "empty") {
        WriteFile(file, "");
    } else if (kind == "garbage") {
        std::mt19937 gen(7);
        std::string bytes(65536, '\0');
        for (char& c : bytes)
            c = static_cast<char>(gen());
        WriteFile(file, bytes);
    } else if (kind == "truncated") {
        fs::resize_file(file, fs::file_size(file) / 2);
    } else if (kind == "header only") {
        fs::resize_file(file, 100);
    } else {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        const char* sql = kind == "other version"    ? "PRAGMA user_version=7"
                          : kind == "a part altered" ? "UPDATE parts SET pictures = X'782E6A706700'"
                                                     : "PRAGMA application_id=0; PRAGMA "
                                                       "user_version=0; CREATE TABLE mine(x)";
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << kind;
        sqlite3_close(db);
    }
}

TEST_F(IndexFixture, ADamagedIndexIsMadeAgainSilently) {
    MakeTree(Tree, 40, 30);
    AgeTree(Tree);
    const auto scanned = Scan(Tree);
    for (const char* kind : {"empty", "garbage", "truncated", "header only", "other version",
                             "foreign", "a part altered"}) {
        SCOPED_TRACE(kind);
        fs::remove_all(Dir / "cache");
        StartList(Tree, Index);
        bool fromIndex = false;
        ASSERT_EQ(StartList(Tree, Index, &fromIndex), scanned);
        ASSERT_TRUE(fromIndex);
        for (const char* extra : {"-wal", "-shm"})
            fs::remove(Index + PictureIndex::FileName + extra);
        Damage(Index + PictureIndex::FileName, kind);
        if (HasFailure()) return;
        // The start after the damage shows the pictures (scanning when it must), and the one
        // after it has its index back.
        EXPECT_EQ(StartList(Tree, Index, &fromIndex), scanned);
        EXPECT_EQ(StartList(Tree, Index, &fromIndex), scanned);
        EXPECT_TRUE(fromIndex);
    }
}

TEST_F(IndexFixture, AnUnusableCacheFolderLeavesTheShowAsItIs) {
    MakeTree(Tree, 2, 2);
    WriteFile(Dir / "file", "not a folder");
    PictureCatalog catalog(Tree, Dir / Sep("file/lumadeck/"), false);
    EXPECT_FALSE(catalog.Active());
    std::vector<std::string> list;
    EXPECT_FALSE(catalog.Load(list));
    catalog.Scan(list, nullptr);
    EXPECT_EQ(list, Scan(Tree));
    // A relative folder is not indexed.
    EXPECT_FALSE(PictureCatalog("tree", Index, false).Active());
}

} // namespace
} // namespace lumadeck
