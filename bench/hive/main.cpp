// Time of one value write (and read) through the registry helpers on a hive of normal size:
// every stored setting plus LastPicture. The slideshow writes LastPicture once per picture,
// the options dialog writes its 23 values on OK. Then the time of loading the 23 values from
// hives of 1 to 16 MB, against reading them row by row.
//
// Usage: bench_hive [folder ...]   (default: the temporary folder and, if there, /dev/shm)
// Each write is flushed to disk twice (the file, then the folder after the rename), so the
// figure on a disk is mostly the disk's flush time; the memory file system shows the program's
// own share.
#include "TempDir.h"
#include "platform/RegistryHive.h"
#include "settings/Registry.h"
#include "settings/Settings.h"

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

// The 23 rows as the options dialog loads them: one reader, one read per row.
void LoadTable(bool OneReader) {
    const TRegReader Store;
    TSettingsValues Values;
    VisitSettings(Values, [&](const TSettingRow& Row, auto& Field) {
        using T = std::remove_cvref_t<decltype(Field)>;
        if constexpr (std::is_same_v<T, std::string>)
            Field = OneReader ? Store.ReadString(SettingsKey, Row.Name, "")
                              : RegReadString(SettingsKey, Row.Name, "");
        else
            Field = static_cast<T>(OneReader ? Store.ReadInteger(SettingsKey, Row.Name, 0)
                                             : RegReadInteger(SettingsKey, Row.Name, 0));
    });
}

// Loading the settings from hives that have grown large (values of other programs, a key full
// of junk): the time should grow with the size and no faster. Half of the lines are values of
// the settings key itself, so every lookup has to look past them.
void RunLargeHives(const std::filesystem::path& Base) {
    std::unique_ptr<test_support::TempDir> Dir;
    try {
        Dir = std::make_unique<test_support::TempDir>("lumadeck-bench", Base.string());
    } catch (const std::exception&) {
        return;
    }
    const std::string Pattern = Dir->Path();
    setenv("XDG_CONFIG_HOME", Pattern.c_str(), 1);
    std::filesystem::create_directories(Pattern + "/lumadeck");
    std::printf("loading the 23 settings from large hives (%s)\n", Base.c_str());
    for (int Mb : {1, 2, 4, 8, 16}) {
        std::string Text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumadeck]\n"
                           "\"Seconds\"=dword:00000007\n";
        const std::size_t Want = static_cast<std::size_t>(Mb) << 20;
        for (int I = 0; Text.size() + 64 < Want; ++I) {
            if (I % 1000 == 0)
                Text += "[HKEY_CURRENT_USER\\Software\\Other" + std::to_string(I) + "]\n";
            if (I % 2 == 0) Text += "[HKEY_CURRENT_USER\\Software\\Lumadeck]\n";
            Text += "\"Junk" + std::to_string(I) + "\"=\"some text of another time\"\n";
        }
        {
            std::FILE* F = std::fopen((Pattern + "/lumadeck/user.reg").c_str(), "wb");
            std::fwrite(Text.data(), 1, Text.size(), F);
            std::fclose(F);
        }
        std::vector<double> Times;
        for (int Run = 0; Run < 5; ++Run) {
            auto T0 = Clock::now();
            LoadTable(true);
            Times.push_back(Micros(Clock::now() - T0) / 1000);
        }
        std::sort(Times.begin(), Times.end());
        std::printf("  %2d MB: load %8.1f ms (%5.1f ms per MB)", Mb, Times[2], Times[2] / Mb);
        if (Mb == 1) {
            // The reference: every row read by its own helper call, one reading of the file each.
            auto T0 = Clock::now();
            LoadTable(false);
            const double OneByOne = Micros(Clock::now() - T0) / 1000;
            std::printf(", row by row %8.1f ms (%.1f x)", OneByOne, OneByOne / Times[2]);
        }
        std::printf("\n");
    }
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
    RunLargeHives(Folders.back());
}
