// The name order in a real German locale, and a stop that reaches the picture scan deep inside
// a folder tree.
#include "SlideShowFixtures.h"
#include "platform/Clock.h"
#include "slideshow/Discovery.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lumadeck {
namespace {

using namespace testing_support;

// Runs the tests matching filter in a child process of this test program whose environment
// names the locale; the exit status of the child (-1 when it did not exit).
int RunInLocale(const std::string& filter, const std::string& locale) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "LC_", 3) != 0 && std::strncmp(*e, "LANG", 4) != 0) env.push_back(*e);
    env.push_back("LC_ALL=" + locale);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", filterArg = "--gtest_filter=" + filter,
                disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filterArg.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The sort key comes from the user's locale, read from the environment once per process: the
// German case runs in a process of its own started in that locale.
TEST(NameOrder, InAGermanLocaleUmlautsSortWithTheirBaseLetters) {
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(german, static_cast<locale_t>(nullptr))
        << "the locale de_DE.UTF-8 is missing; scripts/install-deps.sh generates it";
    freelocale(german);
    EXPECT_EQ(RunInLocale("NameOrderInTheEnvironment.DISABLED_IsGerman", "de_DE.UTF-8"), 0);
}

// Run by the test above only, in the German locale.
TEST(NameOrderInTheEnvironment, DISABLED_IsGerman) {
    // In code point order (the C locale) the umlauts would come after "z".
    std::vector<std::string> list = {"/p/zebra.jpg",
                                     "/p/\xC3\x96l.jpg",
                                     "/p/birne.jpg",
                                     "/p/uhr.jpg",
                                     "/p/\xC3\x84pfel.jpg",
                                     "/p/ofen.jpg",
                                     "/p/tor.jpg",
                                     "/p/\xC3\x9C"
                                     "ber.jpg"};
    SortPicturesByName(list);
    EXPECT_EQ(list, (std::vector<std::string>{"/p/\xC3\x84pfel.jpg", "/p/birne.jpg", "/p/ofen.jpg",
                                              "/p/\xC3\x96l.jpg", "/p/tor.jpg",
                                              "/p/\xC3\x9C"
                                              "ber.jpg",
                                              "/p/uhr.jpg", "/p/zebra.jpg"}));
    // Upper-case umlauts fold to lower case as the ASCII letters do.
    EXPECT_EQ(FindPictureByName(list, "/P/\xC3\xA4PFEL.JPG"), 0);
    EXPECT_EQ(FindPictureByName(list, "/p/\xC3\xBC"
                                      "ber.jpg"),
              5);
    EXPECT_EQ(FindPictureByName(list, "/p/uber.jpg"), -1);
}

StopSignal* g_stopOnOpen = nullptr;

void RequestStop(int) {
    if (g_stopOnOpen != nullptr) g_stopOnOpen->Request();
}

// Requests the stop the moment this thread opens the watched folder: the kernel queues a signal
// for the thread with the open's notification, and the thread takes it on its way back from the
// open call, before it looks at anything in the folder.
class StopWhenOpened {
public:
    StopWhenOpened(const std::string& folder, StopSignal& stop) {
        g_stopOnOpen = &stop;
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigemptyset(&action.sa_mask);
        sigaction(Signal, &action, &FPrevious);
        FInotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (FInotify < 0) return;
        f_owner_ex owner{F_OWNER_TID, gettid()};
        FReady = inotify_add_watch(FInotify, folder.c_str(), IN_OPEN) >= 0 &&
                 fcntl(FInotify, F_SETOWN_EX, &owner) == 0 &&
                 fcntl(FInotify, F_SETSIG, Signal) == 0 &&
                 fcntl(FInotify, F_SETFL, fcntl(FInotify, F_GETFL) | O_ASYNC) == 0;
    }
    ~StopWhenOpened() {
        if (FInotify >= 0) close(FInotify);
        sigaction(Signal, &FPrevious, nullptr);
        g_stopOnOpen = nullptr;
    }
    bool Ready() const { return FReady; }

private:
    const int Signal = SIGRTMIN + 3;
    struct sigaction FPrevious {};
    int FInotify = -1;
    bool FReady = false;
};

// The i-th of a list of names that differ in case, umlauts, folders and punctuation.
std::string MixedCasePictureName(int i) {
    const char* const stems[] = {"Bild", "bild", "album/Foto", "Ärger", "zebra", "a b", "a-b"};
    return std::string("/p/") + stems[static_cast<size_t>(i) % 7] + std::to_string(i) +
           (i % 2 ? ".JPG" : ".jpg");
}

// Merging the changes into a sorted list gives the order a sort of the whole list gives.
TEST(NameOrder, ResortingAListGivesTheOrderOfAWholeSort) {
    std::mt19937 gen(11);
    const auto name = MixedCasePictureName;
    for (const int size : {0, 1, 7, 300}) {
        for (const int changes : {0, 1, 5, 60}) {
            SCOPED_TRACE(testing::Message() << size << " names, " << changes << " changes");
            std::vector<std::string> before;
            for (int i = 0; i < size; ++i)
                before.push_back(name(i));
            std::shuffle(before.begin(), before.end(), gen);
            std::vector<std::string> sorted = before;
            SortPicturesByName(sorted);
            // Some leave, some come, and the rest is listed in another order.
            std::vector<std::string> current = before;
            for (int c = 0; c < changes && !current.empty(); ++c)
                current.erase(current.begin() + static_cast<long>(gen() % current.size()));
            for (int c = 0; c < changes; ++c)
                current.push_back(name(size + c));
            std::shuffle(current.begin(), current.end(), gen);
            ResortPictures(sorted, current);
            std::vector<std::string> whole = current;
            SortPicturesByName(whole);
            EXPECT_EQ(sorted, whole);
        }
    }
    // Names the old list held twice or that are not in the current one do not stay.
    std::vector<std::string> twice = {"/a.jpg", "/a.jpg", "/b.jpg"};
    ResortPictures(twice, {"/b.jpg", "/a.jpg", "/c.jpg"});
    EXPECT_EQ(twice, (std::vector<std::string>{"/a.jpg", "/b.jpg", "/c.jpg"}));
}

TEST(NameOrder, PatchingASortedListGivesTheOrderOfAWholeSort) {
    std::mt19937 gen(12);
    const auto name = MixedCasePictureName;
    for (const int size : {0, 1, 7, 300}) {
        for (const int changes : {0, 1, 5, 60}) {
            SCOPED_TRACE(testing::Message() << size << " names, " << changes << " changes");
            std::vector<std::string> current;
            for (int i = 0; i < size; ++i)
                current.push_back(name(i));
            std::vector<std::string> sorted = current;
            SortPicturesByName(sorted);
            std::vector<std::string> removed, added;
            for (int c = 0; c < changes && !current.empty(); ++c) {
                const auto at = current.begin() + static_cast<long>(gen() % current.size());
                removed.push_back(*at);
                current.erase(at);
            }
            for (int c = 0; c < changes; ++c) {
                added.push_back(name(size + c));
                current.push_back(added.back());
            }
            std::shuffle(added.begin(), added.end(), gen);
            ASSERT_TRUE(PatchSortedPictures(sorted, removed, added));
            SortPicturesByName(current);
            EXPECT_EQ(sorted, current);
        }
    }
    // A name to remove that the list does not hold: the list stays as it was.
    std::vector<std::string> list = {"/a.jpg", "/b.jpg"};
    EXPECT_FALSE(PatchSortedPictures(list, {"/b.jpg", "/B.JPG"}, {"/c.jpg"}));
    EXPECT_EQ(list, (std::vector<std::string>{"/a.jpg", "/b.jpg"}));
}

TEST(FindPictures, AStopDeepInsideTheScanEndsItAtEveryLevelAndKeepsWhatWasFound) {
    // Top-level folders, each with a picture beside it and a chain of eight folders below it
    // with a picture at the bottom. The stop comes when the scan opens the deepest folder of
    // the first chain it meets: the scan must end there altogether, not just leave that chain.
    TempDir dir;
    constexpr int Tops = 20, Depth = 8;
    for (int t = 0; t < Tops; ++t) {
        std::string path = dir / Numbered("t", t);
        WriteFile(path + ".jpg", ""); // beside the folder, in the root
        for (int d = 1; d <= Depth; ++d) {
            path += '/';
            path += Numbered("d", d);
        }
        MakeFolders(path);
        WriteFile(path + "/deep.jpg", "");
    }
    std::vector<std::string> full;
    FindPictureFiles(dir.Path(), full, nullptr);
    ASSERT_EQ(full.size(), 2u * Tops);
    // The deep picture that the whole scan finds first; its folder is the one to watch.
    const auto firstDeep = std::find_if(
        full.begin(), full.end(), [](const std::string& p) { return p.ends_with("/deep.jpg"); });
    ASSERT_NE(firstDeep, full.end());
    const std::string deepFolder = firstDeep->substr(0, firstDeep->size() - 9);
    // Everything the scan met before it went into that folder.
    const std::vector<std::string> before(full.begin(), firstDeep);
    ASSERT_LT(before.size(), full.size() - 10);

    StopSignal stop;
    std::vector<std::string> found;
    {
        StopWhenOpened trigger(deepFolder, stop);
        ASSERT_TRUE(trigger.Ready());
        FindPictureFiles(dir.Path(), found, &stop);
    }
    ASSERT_TRUE(stop.Requested());
    // What was found before the stop is kept, in its order, and nothing after it.
    EXPECT_EQ(found, before);
}

} // namespace
} // namespace lumadeck
