// The folder box's rules: where the browse dialog starts and what a choice does to the box.
#include "ui/FolderBoxRules.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace lumadeck {
namespace {

// A folder that exists for the test, and one that does not.
class FolderBoxRules : public testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("lumadeck-folderbox-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(Folder);
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }
    std::string Existing() const { return Folder.string(); }
    std::string Missing() const { return (Folder / "gone").string(); }
    std::filesystem::path Folder;
};

TEST_F(FolderBoxRules, TheDialogStartsAtTheBoxsFolderOrTheInitialOneWhenTheyExist) {
    const struct {
        std::string Text, InitialDir, Start;
    } cases[] = {
        {Existing(), "", Existing()},
        {Existing(), Missing(), Existing()}, // the text wins over the initial folder
        {Missing(), Existing(), ""},         // a folder that no longer exists: none selected
        {"", Existing(), Existing()},        // an emptied box starts at the initial folder
        {"", "", ""},                        // empty, and no folder chosen yet
        {"", Missing(), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderDialogStart(c.Text, c.InitialDir), c.Start)
            << "text '" << c.Text << "', initial '" << c.InitialDir << "'";
}

TEST_F(FolderBoxRules, AConfirmedChoiceBecomesTheTextAndAnExistingOneTheInitialFolder) {
    const TFolderBoxState before{"alt", "vorher"};
    const TFolderBoxState cancelled = FolderAfterDialog(before, Existing(), false);
    EXPECT_EQ(cancelled.Text, "alt");
    EXPECT_EQ(cancelled.InitialDir, "vorher");

    const TFolderBoxState chosen = FolderAfterDialog(before, Existing(), true);
    EXPECT_EQ(chosen.Text, Existing());
    EXPECT_EQ(chosen.InitialDir, Existing());

    const TFolderBoxState missing = FolderAfterDialog(before, Missing(), true);
    EXPECT_EQ(missing.Text, Missing());
    EXPECT_EQ(missing.InitialDir, "vorher");

    const TFolderBoxState empty = FolderAfterDialog(before, "", true);
    EXPECT_EQ(empty.Text, "");
    EXPECT_EQ(empty.InitialDir, "vorher");
}

} // namespace
} // namespace lumadeck
