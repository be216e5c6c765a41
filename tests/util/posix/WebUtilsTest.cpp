#include "util/WebUtils.h"

#include "../XdgOpenStandIn.h"
#include "TempDir.h"
#include "util/Errors.h"
#include "util/ShellOpen.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <utility>
#include <variant>

namespace lumadeck {
namespace {

using testing::XdgOpenStandIn;

// The system registry as a table, for the browser lookup. A value is a string or a DWORD; a
// DWORD read as a string throws, as the real registry access does.
class FakeSystemRegistry : public SystemRegistryReader {
public:
    using Value = std::variant<std::string, uint32_t>;
    void Set(SystemRegistryRoot root, const std::string& key, const std::string& name, Value v) {
        keys_[{root, key}][name] = std::move(v);
    }
    bool KeyExists(SystemRegistryRoot root, const std::string& key) const override {
        return keys_.count({root, key}) != 0;
    }
    std::string ReadString(SystemRegistryRoot root, const std::string& key,
                           const std::string& name) const override {
        const auto k = keys_.find({root, key});
        if (k == keys_.end()) return {};
        const auto v = k->second.find(name);
        if (v == k->second.end()) return {};
        if (const auto* s = std::get_if<std::string>(&v->second)) return *s;
        throw Error("Ungültiger Datentyp für '" + name + "'");
    }

private:
    std::map<std::pair<SystemRegistryRoot, std::string>, std::map<std::string, Value>> keys_;
};

constexpr auto HKCR = SystemRegistryRoot::ClassesRoot;
constexpr auto HKLM = SystemRegistryRoot::LocalMachine;
const std::string HttpCommandKey = "http\\shell\\open\\command";
const std::string NetscapeKey = "SOFTWARE\\Netscape\\Netscape Navigator";

// Puts a registry in for one test and the previous one back afterwards.
class ScopedRegistry {
public:
    explicit ScopedRegistry(std::shared_ptr<const SystemRegistryReader> reader)
        : previous_(SetSystemRegistryReader(std::move(reader))) {}
    ~ScopedRegistry() { SetSystemRegistryReader(previous_); }

private:
    std::shared_ptr<const SystemRegistryReader> previous_;
};

using TempFolder = test_support::TempDir;

TEST(ExtractExePath, TakesTheProgramPathOutOfARegisteredCommand) {
    const std::pair<const char*, const char*> cases[] = {
        // A quoted program path with a capitalised ".EXE" and arguments: no quote, no arguments.
        {R"("C:\Program Files\Browser\BROWSER.EXE" -nohome "%1")",
         R"(C:\Program Files\Browser\BROWSER.EXE)"},
        {R"(C:\WIN\iexplore.exe -nohome)", R"(C:\WIN\iexplore.exe)"},
        // The last ".exe" counts, in any letter case.
        {R"("C:\tools.exe\view.Exe" "%1")", R"(C:\tools.exe\view.Exe)"},
        // Without ".exe" the first three characters stay (after the cut in front of the colon).
        {R"("D:\tools\viewer" %1)", R"(D:\)"},
        {"/usr/bin/firefox %u", "/us"},
        // A colon at position 1 or 2 cuts nothing.
        {":x.exe /y", ":x.exe"},
        {"C:a.exe b", "C:a.exe"},
        {"ab", "ab"},
        {"", ""},
    };
    for (const auto& [command, expected] : cases)
        EXPECT_EQ(ExtractExePath(command), expected) << command;
}

TEST(DefaultBrowser, WithoutAnyRegistryEntryIsInternetExplorersProgramInTheRootFolder) {
    // Linux: the system roots have no hive, and no browser sits in a Windows install folder.
    ScopedRegistry registry(nullptr);
    EXPECT_EQ(GetNetscapeFolder(), "");
    EXPECT_EQ(GetIEFolder(), "/");
    EXPECT_EQ(GetDefaultBrowser(), "/iexplorer.exe");
}

TEST(DefaultBrowser, RegisteredHttpCommandWins) {
    auto reg = std::make_shared<FakeSystemRegistry>();
    reg->Set(HKCR, HttpCommandKey, "", std::string(R"("C:\NS\NETSCAPE.EXE" -url "%1")"));
    ScopedRegistry registry(reg);
    EXPECT_EQ(GetDefaultBrowser(), R"(C:\NS\NETSCAPE.EXE)");
}

TEST(DefaultBrowser, NetscapeInstallDirectoryFromTheVersionKeyOrTheMainKey) {
    TempFolder install;
    auto reg = std::make_shared<FakeSystemRegistry>();
    reg->Set(HKLM, NetscapeKey, "CurrentVersion", std::string("4.7 (de)"));
    reg->Set(HKLM, NetscapeKey + "\\4.7 (de)\\main", "Install Directory", install.Path());
    {
        ScopedRegistry registry(reg);
        EXPECT_EQ(GetNetscapeFolder(), install.Path() + "/");
        EXPECT_EQ(GetDefaultBrowser(), install.Path() + "/netscape.exe");
    }
    // The version's sub-key missing: "Install Directory" is read from the first key.
    auto flat = std::make_shared<FakeSystemRegistry>();
    flat->Set(HKLM, NetscapeKey, "CurrentVersion", std::string("6.0"));
    flat->Set(HKLM, NetscapeKey, "Install Directory", install.Path());
    {
        ScopedRegistry registry(flat);
        EXPECT_EQ(GetNetscapeFolder(), install.Path() + "/");
    }
    // An empty version, or an install folder that does not exist: no Netscape.
    auto noVersion = std::make_shared<FakeSystemRegistry>();
    noVersion->Set(HKLM, NetscapeKey, "Install Directory", install.Path());
    auto gone = std::make_shared<FakeSystemRegistry>();
    gone->Set(HKLM, NetscapeKey, "CurrentVersion", std::string("6.0"));
    gone->Set(HKLM, NetscapeKey, "Install Directory", install.Path() + "/missing");
    for (const auto& r : {noVersion, gone}) {
        ScopedRegistry registry(r);
        EXPECT_EQ(GetNetscapeFolder(), "");
    }
}

TEST(DefaultBrowser, InternetExplorerFolderFromTheCacheOrTheSetupPath) {
    struct Case {
        const char* cache;
        const char* setupPath;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/ie/Temporary Internet Files", "/ignored", "/var/ie/"},
        {"/var/ie/cache/", nullptr, "/var/ie/cache/"},
        {"nocache", nullptr, ""},
        {nullptr, "/opt/ie", "/opt/ie/"},
    };
    for (const auto& c : cases) {
        auto reg = std::make_shared<FakeSystemRegistry>();
        if (c.cache)
            reg->Set(HKLM, "Software\\Microsoft\\Internet Explorer\\Main", "Cache_Directory",
                     std::string(c.cache));
        if (c.setupPath)
            reg->Set(HKLM, "Software\\Microsoft\\IE4\\Setup", "Path", std::string(c.setupPath));
        ScopedRegistry registry(reg);
        EXPECT_EQ(GetIEFolder(), c.expected) << (c.cache ? c.cache : "(no cache)");
    }
}

TEST(LongPath, EveryComponentAsTheFileSystemHasIt) {
    TempFolder tmp;
    const std::string base = tmp.Path();
    std::filesystem::create_directories(base + "/Sub Folder");
    std::ofstream(base + "/Sub Folder/Seite.htm") << "x";

    EXPECT_EQ(LongNameOf(base + "/Sub Folder"), "Sub Folder");
    EXPECT_EQ(LongNameOf(base + "/Sub Folder/Seite.htm"), "Seite.htm");
    EXPECT_EQ(LongNameOf(base + "/missing"), "");
    EXPECT_EQ(LongNameOf(base + "/"), "");

    EXPECT_EQ(LongPathOf(base + "/Sub Folder/Seite.htm"), base + "/Sub Folder/Seite.htm");
    EXPECT_EQ(LongPathOf(base + "/Sub Folder/"), base + "/Sub Folder/");
    // A component that is not there becomes empty; the ones around it stay.
    EXPECT_EQ(LongPathOf(base + "/missing/Seite.htm"), base + "//");
    EXPECT_EQ(LongPathOf(""), "");
    EXPECT_EQ(LongPathOf("relative"), "relative");
}

class OpenURLTest : public ::testing::Test {
protected:
    XdgOpenStandIn xdg;
    ScopedRegistry registry{nullptr};
};

TEST_F(OpenURLTest, HandsTheAddressOverAsOneArgumentThatNoShellReads) {
    const std::string pwned = (xdg.Dir() / "pwned").string();
    struct Case {
        std::string address;
        std::string expected;
    };
    const Case cases[] = {
        // Web and mail addresses go unchanged.
        {"http://lumadeck.example.org", "http://lumadeck.example.org"},
        {"mailto:info@lumadeck.example.org", "mailto:info@lumadeck.example.org"},
        // The checks are case-sensitive: a capitalised scheme without "//" is taken for a path.
        {"MAILTO:info@lumadeck.example.org", "file:MAILTO:info@lumadeck.example.org"},
        // A local path with "mailto" anywhere in it gets no prefix.
        {"/home/anna/mailtos/Lumadeck.htm", "/home/anna/mailtos/Lumadeck.htm"},
        {"/opt/Lumadeck/Lumadeck.htm", "file:/opt/Lumadeck/Lumadeck.htm"},
        {"/opt/Mein Programm/Lumadeck.htm", "file:/opt/Mein Programm/Lumadeck.htm"},
        // Shell syntax stays text.
        {"http://x.example.org/a;touch " + pwned, "http://x.example.org/a;touch " + pwned},
        {"http://x.example.org/$(touch " + pwned + ")",
         "http://x.example.org/$(touch " + pwned + ")"},
        {"/tmp/`touch " + pwned + "`.htm", "file:/tmp/`touch " + pwned + "`.htm"},
        {R"(http://x.example.org/"it's" 'here' & | > x)",
         R"(http://x.example.org/"it's" 'here' & | > x)"},
        // A path with a leading '-' is behind its prefix, so xdg-open never sees an option.
        {"-n.htm", "file:-n.htm"},
        {"--help", "file:--help"},
    };
    for (const auto& c : cases) {
        xdg.ClearCalls();
        EXPECT_TRUE(OpenURL(c.address, 0)) << c.address;
        const auto calls = xdg.WaitForCalls(1);
        ASSERT_EQ(calls.size(), 1u) << c.address;
        EXPECT_EQ(calls[0], std::vector<std::string>{c.expected});
    }
    EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(OpenURLTest, AnAddressThatWouldReachXdgOpenAsAnOptionIsRefused) {
    // Kept unprefixed by "//" or "mailto", these would start with '-'.
    for (const char* address : {"--manual//", "-mailto:info@lumadeck.example.org", "-//x"})
        EXPECT_FALSE(OpenURL(address, 0)) << address;
    // A later, harmless call is the only one the stand-in sees.
    EXPECT_TRUE(OpenURL("http://lumadeck.example.org", 0));
    const auto calls = xdg.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"http://lumadeck.example.org"});
}

TEST_F(OpenURLTest, LocalPathsGetTheDoubleSlashPrefixWhenTheBrowserIsNetscape) {
    TempFolder install;
    auto reg = std::make_shared<FakeSystemRegistry>();
    reg->Set(HKLM, NetscapeKey, "CurrentVersion", std::string("4.7"));
    reg->Set(HKLM, NetscapeKey + "\\4.7\\main", "Install Directory", install.Path());
    ScopedRegistry netscape(reg);
    EXPECT_TRUE(OpenURL("/opt/Lumadeck/Lumadeck.htm", 0));
    const auto calls = xdg.WaitForCalls(1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<std::string>{"file:///opt/Lumadeck/Lumadeck.htm"});
}

TEST_F(OpenURLTest, ANonStringRegistryValueReachesTheCaller) {
    auto reg = std::make_shared<FakeSystemRegistry>();
    reg->Set(HKCR, HttpCommandKey, "", uint32_t{1});
    ScopedRegistry broken(reg);
    EXPECT_THROW(OpenURL("http://lumadeck.example.org", 0), Error);
    EXPECT_TRUE(xdg.Calls().empty());
}

TEST_F(OpenURLTest, IsNotWaitedForAndLeavesNoChildBehind) {
    xdg.Hold(); // the stand-in stays until released
    ASSERT_TRUE(OpenURL("http://lumadeck.example.org", 0));
    ASSERT_EQ(xdg.WaitForCalls(1).size(), 1u);
    EXPECT_FALSE(xdg.Finished()) << "OpenURL returned only after the opener had ended";
    // The opener still runs, yet this process has no child to wait for: nothing to reap later.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    xdg.Release();
    EXPECT_TRUE(xdg.WaitFinished());
}

TEST_F(OpenURLTest, FailsWhenThereIsNoOpener) {
    xdg.Hide();
    ::setenv("PATH", xdg.Dir().c_str(), 1); // the stand-in's folders only (restored by xdg)
    EXPECT_FALSE(OpenURL("http://lumadeck.example.org", 0));
}

TEST(StartDetached, RefusesWhatCannotBePassedAsOneArgument) {
    EXPECT_FALSE(StartDetached("true", {std::string("a\0b", 3)}));
    EXPECT_FALSE(StartDetached(std::string("tr\0ue", 5), {}));
    EXPECT_FALSE(StartDetached("", {}));
    EXPECT_FALSE(StartDetached("/nonexistent/lumadeck-no-such-program", {}));
    EXPECT_TRUE(StartDetached("true", {}));
}

} // namespace
} // namespace lumadeck
