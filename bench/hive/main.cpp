// Time of one value write (and read) through the registry helpers on a hive of normal size:
// every stored setting plus LastPicture. The slideshow writes LastPicture once per picture,
// the options dialog writes its 23 values on OK.
//
// Usage: bench_hive [folder ...]   (default: the temporary folder and, if there, /dev/shm)
// Each write is flushed to disk twice (the file, then the folder after the rename), so the
// figure on a disk is mostly the disk's flush time; the memory file system shows the program's
// own share.
#include "Registry.h"
#include "RegistryHive.h"
#include "Settings.h"
#include "TempDir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace lumadeck;
using Clock = std::chrono::steady_clock;

namespace {

double Micros(Clock::duration D) {
    return std::chrono::duration<double, std::micro>(D).count();
}

struct Figures {
    double Median, P95, Mean;
};

Figures Summarise(std::vector<double> T) {
    std::sort(T.begin(), T.end());
    double Sum = 0;
    for (double V : T)
        Sum += V;
    return {T[T.size() / 2], T[T.size() * 95 / 100], Sum / static_cast<double>(T.size())};
}

void Run(const std::filesystem::path& Base, int Writes) {
    std::unique_ptr<test_support::TempDir> Dir;
    try {
        Dir = std::make_unique<test_support::TempDir>("lumadeck-bench", Base.string());
    } catch (const std::exception&) {
        std::printf("%s: cannot make a folder there\n", Base.c_str());
        return;
    }
    setenv("XDG_CONFIG_HOME", Dir->Path().c_str(), 1);

    // A hive of normal size: every row of the table, with a long picture path.
    TSettingsValues Values;
    VisitSettings(Values, [](const TSettingRow& Row, const auto& Field) {
        using T = std::remove_cvref_t<decltype(Field)>;
        if constexpr (std::is_same_v<T, std::string>)
            RegWriteString(SettingsKey, Row.Name, Field);
        else
            RegWriteInteger(SettingsKey, Row.Name, static_cast<int32_t>(Field));
    });
    const std::string Picture = "/home/ann/Bilder/Urlaub 2024/Sommer in Südtirol/IMG_";
    RegWriteString(SettingsKey, LastPictureName, Picture + "0000.jpg");
    auto Size = std::filesystem::file_size(HiveFilePath());

    std::vector<double> WriteTimes, ReadTimes;
    for (int I = 0; I < Writes; ++I) {
        std::string Path = Picture + std::to_string(1000 + I) + ".jpg";
        auto T0 = Clock::now();
        RegWriteString(SettingsKey, LastPictureName, Path);
        auto T1 = Clock::now();
        std::string Back = RegReadString(SettingsKey, LastPictureName, "");
        auto T2 = Clock::now();
        if (Back != Path) {
            std::printf("read back the wrong value\n");
            std::exit(1);
        }
        WriteTimes.push_back(Micros(T1 - T0));
        ReadTimes.push_back(Micros(T2 - T1));
    }
    // The dialog's OK: all 23 values, every one changed.
    auto T0 = Clock::now();
    Values.Seconds = 7;
    VisitSettings(Values, [](const TSettingRow& Row, const auto& Field) {
        using T = std::remove_cvref_t<decltype(Field)>;
        if constexpr (std::is_same_v<T, std::string>)
            RegWriteString(SettingsKey, Row.Name, Field + "/");
        else
            RegWriteInteger(SettingsKey, Row.Name, static_cast<int32_t>(Field) + 1);
    });
    double SaveAll = Micros(Clock::now() - T0);

    Figures W = Summarise(WriteTimes), R = Summarise(ReadTimes);
    std::printf("%s (hive of %ju bytes, %d writes)\n", Base.c_str(), static_cast<uintmax_t>(Size),
                Writes);
    std::printf("  write LastPicture: median %8.1f us, p95 %8.1f us, mean %8.1f us\n", W.Median,
                W.P95, W.Mean);
    std::printf("  read  LastPicture: median %8.1f us, p95 %8.1f us, mean %8.1f us\n", R.Median,
                R.P95, R.Mean);
    std::printf("  save all 23 values: %8.1f ms\n", SaveAll / 1000);
}

} // namespace

int main(int Argc, char** Argv) {
    std::vector<std::filesystem::path> Folders;
    for (int I = 1; I < Argc; ++I)
        Folders.emplace_back(Argv[I]);
    if (Folders.empty()) {
        Folders.push_back(std::filesystem::temp_directory_path());
        if (std::filesystem::is_directory("/dev/shm")) Folders.emplace_back("/dev/shm");
    }
    for (const auto& F : Folders)
        Run(F, 200);
}
