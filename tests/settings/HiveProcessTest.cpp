// Several processes on one hive: the saver of each monitor storing LastPicture while the
// options dialog saves, and writers killed at any instant.
#include "HiveFixture.h"
#include "platform/RegistryHive.h"
#include "settings/Registry.h"
#include "settings/Settings.h"

#include <csignal>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/select.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lumadeck {
namespace {

namespace fs = std::filesystem;
using test::HiveFixture;

constexpr int NamesPerWriter = 8;

// Built with += (operator+ on a literal trips a false -Wrestrict of GCC 12).
std::string Numbered(std::string Prefix, int Number) {
    Prefix += std::to_string(Number);
    return Prefix;
}

std::string NameOf(char Writer, int Index) {
    return Numbered(std::string(1, Writer), Index % NamesPerWriter);
}

// Forks a child that runs Body and ends with its result as exit code.
pid_t Spawn(const std::function<int()>& Body) {
    pid_t Pid = fork();
    if (Pid == 0) {
        int Code = 1;
        try {
            Code = Body();
        } catch (...) {
            Code = 3;
        }
        _exit(Code);
    }
    return Pid;
}

int ExitCode(pid_t Pid) {
    int Status = 0;
    if (waitpid(Pid, &Status, 0) != Pid) return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

// These tests make thousands of writes, each flushed to disk twice. On a memory file system
// the flushes cost nothing, so the tests take seconds instead of minutes on slow disks; the
// locking, renaming and killing they check work the same there.
class HiveProcesses : public HiveFixture {
protected:
    std::filesystem::path BaseFolder() const override {
        if (access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
        return HiveFixture::BaseFolder();
    }
};

// Two writers store their own values 1,000 times each, A as numbers, B as strings, while a
// reader checks that the hive always parses and that no value ever goes back to an older one.
TEST_F(HiveProcesses, ConcurrentWritersLoseNothing) {
    constexpr int Writes = 1000;
    RegWriteString(SettingsKey, "Folder", "/kept/"); // written before, must survive

    pid_t A = Spawn([] {
        for (int I = 0; I < Writes; ++I)
            RegWriteInteger(SettingsKey, NameOf('A', I), I);
        return 0;
    });
    pid_t B = Spawn([] {
        for (int I = 0; I < Writes; ++I)
            RegWriteString(SettingsKey, NameOf('B', I), std::to_string(I));
        return 0;
    });
    int Stop[2];
    ASSERT_EQ(pipe(Stop), 0);
    pid_t Reader = Spawn([&] {
        close(Stop[1]);
        std::map<std::string, int> Seen;
        int Reads = 0;
        while (true) {
            if (!LoadHive().ParsedWhole() && fs::exists(HiveFilePath())) return 10;
            for (char W : {'A', 'B'})
                for (int K = 0; K < NamesPerWriter; ++K) {
                    std::string Name = NameOf(W, K);
                    int V = W == 'A' ? RegReadInteger(SettingsKey, Name, -1)
                                     : std::stoi(RegReadString(SettingsKey, Name, "-1"));
                    auto [It, New] = Seen.try_emplace(Name, -1);
                    if (V < It->second) return 11; // an older value came back: a write was lost
                    It->second = V;
                }
            ++Reads;
            struct timespec Zero = {0, 0};
            fd_set Fds;
            FD_ZERO(&Fds);
            FD_SET(Stop[0], &Fds);
            if (pselect(Stop[0] + 1, &Fds, nullptr, nullptr, &Zero, nullptr) > 0)
                return Reads > 0 ? 0 : 12;
        }
    });
    close(Stop[0]);
    EXPECT_EQ(ExitCode(A), 0);
    EXPECT_EQ(ExitCode(B), 0);
    close(Stop[1]);
    EXPECT_EQ(ExitCode(Reader), 0);

    THiveDocument Doc = LoadHive();
    EXPECT_TRUE(Doc.ParsedWhole());
    for (int K = 0; K < NamesPerWriter; ++K) {
        int Last = Writes - NamesPerWriter + K;
        EXPECT_EQ(RegReadInteger(SettingsKey, NameOf('A', K), -1), Last);
        EXPECT_EQ(RegReadString(SettingsKey, NameOf('B', K), ""), std::to_string(Last));
    }
    EXPECT_EQ(RegReadString(SettingsKey, "Folder", ""), "/kept/");
    EXPECT_FALSE(fs::exists(Folder / "user.reg.bad"));
}

// A writer killed at random instants, 200 times, each run continuing on the hive the last one
// left. After every kill the hive parses whole, every write that finished before the killed
// one began is there, and the killed write is either wholly there or not at all.
TEST_F(HiveProcesses, KilledWriterNeverBreaksTheHive) {
    constexpr int Kills = 200;
    constexpr int Names = 16;
    std::mt19937 Random(20261215); // the kill instants differ from run to run; the checks hold
    std::map<std::string, int32_t> Expected;
    int32_t Next = 0;
    for (int Round = 0; Round < Kills; ++Round) {
        int Done[2];
        ASSERT_EQ(pipe(Done), 0);
        const int32_t First = Next;
        pid_t Writer = Spawn([&] {
            close(Done[0]);
            for (int32_t I = First;; ++I) {
                RegWriteInteger(SettingsKey, Numbered("V", I % Names), I);
                if (write(Done[1], &I, sizeof I) != sizeof I) return 4;
            }
        });
        close(Done[1]);
        // Let 0 to 2 writes finish, then kill at a random instant of the following ones.
        int Finished = 0;
        int Wait = static_cast<int>(Random() % 3);
        int32_t Last = First - 1;
        while (Finished < Wait && read(Done[0], &Last, sizeof Last) == sizeof Last)
            ++Finished;
        struct timespec Pause = {0, static_cast<long>(Random() % 3000) * 1000};
        nanosleep(&Pause, nullptr);
        kill(Writer, SIGKILL);
        EXPECT_EQ(ExitCode(Writer), 128 + SIGKILL);
        for (int32_t I; read(Done[0], &I, sizeof I) == sizeof I;)
            Last = I;
        close(Done[0]);

        SCOPED_TRACE(Numbered("round ", Round));
        THiveDocument Doc = LoadHive();
        ASSERT_TRUE(Doc.ParsedWhole() || !fs::exists(Hive)) << ReadHive();
        for (int32_t I = First; I <= Last; ++I)
            Expected[Numbered("V", I % Names)] = I;
        // The write in flight when the kill came is allowed to have landed.
        const int32_t InFlight = Last + 1;
        const std::string InFlightName = Numbered("V", InFlight % Names);
        if (RegReadInteger(SettingsKey, InFlightName, -1) == InFlight)
            Expected[InFlightName] = InFlight;
        for (const auto& [Name, Value] : Expected)
            ASSERT_EQ(RegReadInteger(SettingsKey, Name, -1), Value) << Name;
        Next = InFlight + 1;
    }
    EXPECT_FALSE(fs::exists(Folder / "user.reg.bad"));
    // And the next ordinary write cleans up after the killed ones.
    RegWriteInteger(SettingsKey, "After", 1);
    EXPECT_FALSE(fs::exists(Folder / "user.reg.tmp"));
    EXPECT_EQ(RegReadInteger(SettingsKey, "After", 0), 1);
}

// Threads of one process (the slideshow worker and the dialog) exclude each other the same way.
TEST_F(HiveProcesses, ThreadsOfOneProcessLoseNothing) {
    constexpr int Writes = 200;
    auto Writer = [](char W) {
        for (int I = 0; I < Writes; ++I)
            RegWriteInteger(SettingsKey, NameOf(W, I), I);
    };
    std::thread T1(Writer, 'A'), T2(Writer, 'B');
    T1.join();
    T2.join();
    for (char W : {'A', 'B'})
        for (int K = 0; K < NamesPerWriter; ++K)
            EXPECT_EQ(RegReadInteger(SettingsKey, NameOf(W, K), -1), Writes - NamesPerWriter + K);
}

} // namespace
} // namespace lumadeck
