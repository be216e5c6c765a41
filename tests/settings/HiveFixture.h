#pragma once
// A private XDG_CONFIG_HOME (and HOME) per test, so every test works on a real hive file of
// its own and never touches the user's settings.
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

namespace lumadeck::test {

class HiveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::make_unique<test_support::TempDir>("lumadeck-hive", BaseFolder().string());
        Root = Dir->Path();
        Config = Root / "config";
        Folder = Config / "lumadeck";
        Hive = Folder / "user.reg";
        setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
        setenv("HOME", (Root / "home").c_str(), 1);
    }
    void TearDown() override { Dir.reset(); }

    virtual std::filesystem::path BaseFolder() const {
        return std::filesystem::temp_directory_path();
    }

    // Puts a hive file in place, as a user or another program would.
    void WriteHive(const std::string& Text) const {
        std::filesystem::create_directories(Folder);
        std::ofstream(Hive, std::ios::binary) << Text;
    }
    static std::string ReadText(const std::filesystem::path& Path) {
        std::ifstream In(Path, std::ios::binary);
        std::ostringstream S;
        S << In.rdbuf();
        return S.str();
    }
    std::string ReadHive() const { return ReadText(Hive); }

    std::unique_ptr<test_support::TempDir> Dir;
    std::filesystem::path Root, Config, Folder, Hive;
};

} // namespace lumadeck::test
