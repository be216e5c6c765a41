// The options dialog's rules with the real settings store (the hive file in a folder of the
// test's own): loading, OK and its error box, and the help page as the fallback of Help.
#include "../util/XdgOpenStandIn.h"
#include "FakeOptionsView.h"
#include "TempDir.h"
#include "settings/Registry.h"
#include "ui/OptionsDialog.h"
#include "util/CoreUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace lumadeck::test {
namespace {

using enum TOptionsControl;

// Points XDG_CONFIG_HOME at a folder of the test's own, so the store reads and writes its hive
// there and not in the user's settings. The variable belongs to the whole process, so it has to be
// put back after each test.
class OptionsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Null records that the variable was not set at all, which differs from set but empty;
        // TearDown picks setenv or unsetenv by it. The text is copied because a later setenv may
        // invalidate the pointer from getenv.
        FOld = old ? std::make_unique<std::string>(old) : nullptr;
        Dir = std::make_unique<test_support::TempDir>("lumadeck-options");
        UseConfigHome(Dir->Path() + "/config");
    }
    void TearDown() override {
        if (FOld)
            setenv("XDG_CONFIG_HOME", FOld->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // Goes last, once the variable no longer points into the folder.
        Dir.reset();
    }
    static void UseConfigHome(const std::string& path) {
        setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    }
    std::string HivePath() const { return Dir->Path() + "/config/lumadeck/user.reg"; }

    std::unique_ptr<test_support::TempDir> Dir;
    FakeOptionsView View;

private:
    std::unique_ptr<std::string> FOld;
};

TEST_F(OptionsStoreTest, WithoutAKeyEveryControlShowsItsDefaultAndNothingIsCreated) {
    TOptionsDialog dialog(View);
    // 77 lies within 1 to 300, so clamping would not change it. It disappears only if the load
    // puts the default in for a value the store does not have.
    View[Seconds].Text = "77";
    dialog.LoadSettings();
    EXPECT_EQ(dialog.ControlValues(), TSettingsValues{});
    EXPECT_EQ(View[Folder].Text, AppPath());
    // Loading is read-only: it must not leave an empty hive behind.
    EXPECT_FALSE(std::filesystem::exists(HivePath()));
}

TEST_F(OptionsStoreTest, LoadingClampsIntoTheRangesAndKeepsTheStoresRules) {
    const char* key = SettingsKey;
    // Each of these three lies outside its range and loads as the nearest bound: 0 becomes 1, 25
    // becomes 10 and 5000 becomes 1000.
    RegWriteInteger(key, "Rows", 0);
    RegWriteInteger(key, "Columns", 25);
    RegWriteInteger(key, "Size", 5000);
    RegWriteString(key, "Seconds", "10"); // text where a number belongs: the default
    // Neither 0 nor 1: a number like 7 still loads as a checked box.
    RegWriteInteger(key, "FadeIn", 7);
    RegWriteString(key, "Folder", "");
    RegWriteBool(key, "Stack", false);
    RegWriteBool(key, "Album", false);
    // On, yet UseSize and Size must come out disabled below, because with Stack and Album both off
    // no mode is chosen.
    RegWriteBool(key, "UseSize", true);
    TOptionsDialog dialog(View);
    dialog.LoadSettings();
    EXPECT_EQ(View[Rows].Text, "1");
    EXPECT_EQ(View[Columns].Text, "10");
    EXPECT_EQ(View[Size].Text, "1000");
    EXPECT_EQ(View[Seconds].Text, "1");
    EXPECT_TRUE(View[FadeIn].Checked);
    EXPECT_EQ(View[Folder].Text, ""); // an empty stored folder is not the default
    // Neither mode: everything mode-related is off, and the rule ran with the load.
    for (TOptionsControl c : {UseSize, Size, UseClear, Clear, Rows, Columns, RandomPos})
        EXPECT_FALSE(View[c].Enabled) << LayoutOf(c).Name;
}

TEST_F(OptionsStoreTest, OkStoresAll23ValuesWhateverTheSwitchesSayAndCloses) {
    TOptionsDialog dialog(View);
    dialog.LoadSettings();
    View[UseSize].Checked = false;
    View[Size].Text = "700";
    View[FadeIn].Checked = true;
    View[Folder].Text = "/srv/bilder";
    View[Seconds].Text = "0"; // typed, focus not left yet: stored within the range
    dialog.OKClick();
    EXPECT_EQ(View.Closed, 1);
    EXPECT_TRUE(View.ErrorBoxes.empty());
    const TRegReader store;
    // The fallback is the opposite of the expected value, so a row that was never written fails
    // the test. The zeros and the empty text below serve the same end.
    EXPECT_FALSE(store.ReadBool(SettingsKey, "UseSize", true));
    EXPECT_EQ(store.ReadInteger(SettingsKey, "Size", 0), 700);
    EXPECT_EQ(store.ReadInteger(SettingsKey, "FadeIn", 0), 1);
    EXPECT_EQ(store.ReadInteger(SettingsKey, "Seconds", 0), 1);
    EXPECT_EQ(store.ReadString(SettingsKey, "Folder", ""), "/srv/bilder");
    // Every row is there: a second dialog loads what the first one showed.
    FakeOptionsView again;
    TOptionsDialog second(again);
    second.LoadSettings();
    // The first dialog was given "0" for Seconds, but ControlValues reads that as 1, the number
    // that was stored, so the two agree.
    EXPECT_EQ(second.ControlValues(), dialog.ControlValues());
}

TEST_F(OptionsStoreTest, AStoreThatCannotBeWrittenShowsTheErrorBoxAndKeepsTheDialogOpen) {
    const std::string plain = Dir->Path() + "/plain-file";
    // An ordinary file where a folder is needed: nothing can be created below it, even by a user
    // whom file permissions would not stop.
    std::ofstream(plain).put('x');
    UseConfigHome(plain + "/config");
    TOptionsDialog dialog(View);
    View[Seconds].Text = "77";
    dialog.OKClick();
    // One box in all, naming Folder, although no other setting could be written to this path
    // either.
    ASSERT_EQ(View.ErrorBoxes.size(), 1u);
    EXPECT_EQ(View.ErrorBoxes[0].first, "Lumadeck");
    EXPECT_EQ(View.ErrorBoxes[0].second, "Konnte Daten für 'Folder' nicht setzen.");
    EXPECT_EQ(View.Closed, 0);
    // The user's entry survives the failed save, so OK can be tried again.
    EXPECT_EQ(View[Seconds].Text, "77");
}

// HelpContents is asked first. Only when it returns false or throws is the page opened, and the
// exception must not leave HelpClick.
TEST_F(OptionsStoreTest, HelpFallsBackToThePageWhenTheRouterFailsOrThrows) {
    testing::XdgOpenStandIn opener;
    struct Case {
        const char* Name;
        std::function<bool()> Router;
        std::size_t PagesOpened;
    };
    const Case cases[] = {
        {"shown", [] { return true; }, 0},
        {"failed", [] { return false; }, 1},
        {"threw", []() -> bool { throw std::runtime_error("no help engine"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The opener serves all three cases, so calls recorded for the case before must not count
        // for this one.
        opener.ClearCalls();
        View.HelpContents = c.Router;
        TOptionsDialog dialog(View);
        dialog.HelpClick();
        const auto calls = opener.WaitForCalls(c.PagesOpened);
        ASSERT_EQ(calls.size(), c.PagesOpened);
        if (c.PagesOpened) {
            // One argument only: the page beside the program, given as a file: address.
            EXPECT_EQ(calls[0], std::vector<std::string>{"file:" + AppPath() + "Lumadeck.htm"});
        }
        EXPECT_EQ(View.Closed, 0);
    }
}

} // namespace
} // namespace lumadeck::test
