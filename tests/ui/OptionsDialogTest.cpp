// The options dialog's rules without a toolkit: the enable rule, the defaults, what FormShow
// does, the keys and buttons. The controls are a plain record (FakeOptionsView).
#include "ui/OptionsDialog.h"

#include "FakeOptionsView.h"
#include "ui/ProductInfo.h"
#include "util/CoreUtils.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace lumadeck::test {
namespace {

using enum TOptionsControl;

// The controls CheckEnabled sets, in the order it sets them, with the edit box look or not.
constexpr std::array<std::pair<TOptionsControl, bool>, 12> RuleOrder{{
    {Texture, true},
    {Color, false},
    {FrameWidth, true},
    {FrameColor, false},
    {Shadow, true},
    {UseSize, false},
    {Size, true},
    {UseClear, false},
    {Clear, true},
    {Rows, true},
    {Columns, true},
    {RandomPos, false},
}};

TEST(OptionsDialogRules, CheckEnabledSetsTwelveControlsInOrderAndNothingElse) {
    FakeOptionsView view;
    TOptionsDialog dialog(view);
    view.EnableCalls.clear();
    dialog.CheckEnabled();
    ASSERT_EQ(view.EnableCalls.size(), RuleOrder.size());
    for (std::size_t i = 0; i < RuleOrder.size(); ++i) {
        EXPECT_EQ(view.EnableCalls[i], RuleOrder[i].first) << i;
        EXPECT_EQ(view[RuleOrder[i].first].EditLook, RuleOrder[i].second) << i;
    }
}

TEST(OptionsDialogRules, CheckEnabledFollowsTheSwitches) {
    struct Case {
        bool UseTexture, UseColor, UseFrame, UseShadow, Stack, Album, UseSize, UseClear;
        // Texture Color FrameWidth FrameColor Shadow UseSize Size UseClear Clear Rows Columns
        // RandomPos
        std::array<bool, 12> Enabled;
    };
    // clang-format off
    const Case cases[] = {
        // every switch off: only what needs no switch stays usable
        {false, false, false, false, false, false, false, false,
         {false, false, false, false, false, false, false, false, false, false, false, false}},
        // neither mode: everything mode-related is off, even with UseSize and UseClear on
        {true, false, true, true, false, false, true, true,
         {true, false, true, true, true, false, false, false, false, false, false, false}},
        // stack with both of its switches
        {false, true, false, false, true, false, true, true,
         {false, true, false, false, false, true, true, true, true, false, false, false}},
        // stack without its switches: the switches usable, their boxes not
        {false, true, true, false, true, false, false, false,
         {false, true, true, true, false, true, false, true, false, false, false, false}},
        // album: UseSize checked, yet Size stays off; the grid is on
        {false, true, false, true, false, true, true, true,
         {false, true, false, false, true, false, false, false, false, true, true, true}},
    };
    // clang-format on
    for (const Case& c : cases) {
        FakeOptionsView view;
        TOptionsDialog dialog(view);
        view[UseTexture].Checked = c.UseTexture;
        view[UseColor].Checked = c.UseColor;
        view[UseFrame].Checked = c.UseFrame;
        view[UseShadow].Checked = c.UseShadow;
        view[Stack].Checked = c.Stack;
        view[Album].Checked = c.Album;
        view[UseSize].Checked = c.UseSize;
        view[UseClear].Checked = c.UseClear;
        dialog.CheckEnabled();
        for (std::size_t i = 0; i < RuleOrder.size(); ++i)
            EXPECT_EQ(view[RuleOrder[i].first].Enabled, c.Enabled[i])
                << LayoutOf(RuleOrder[i].first).Name << " in case " << (&c - cases);
    }
}

TEST(OptionsDialogRules, ANewDialogShowsTheDefaults) {
    FakeOptionsView view;
    TOptionsDialog dialog(view);
    EXPECT_EQ(dialog.ControlValues(), TSettingsValues{});
    EXPECT_EQ(view[Folder].Text, AppPath());
    EXPECT_EQ(view[Seconds].Text, "1");
    EXPECT_EQ(view[Size].Text, "400");
    EXPECT_EQ(view[Color].Color, 0x444444u);
    EXPECT_TRUE(view[UseColor].Checked);
    EXPECT_FALSE(view[UseTexture].Checked);
    // The rule ran: the texture box is off, the frame's on.
    EXPECT_FALSE(view[Texture].Enabled);
    EXPECT_TRUE(view[FrameWidth].Enabled);
}

TEST(OptionsDialogRules, ValuesPutInAreClampedAndReadBackWithinTheRanges) {
    FakeOptionsView view;
    TOptionsDialog dialog(view);
    TSettingsValues odd;
    odd.Seconds = 0;
    odd.Size = 5000;
    odd.Rows = -3;
    odd.Columns = 25;
    odd.Color = 0x12345678; // kept exactly, high byte included
    dialog.PutValues(odd);
    EXPECT_EQ(view[Seconds].Text, "1");
    EXPECT_EQ(view[Size].Text, "1000");
    EXPECT_EQ(view[Rows].Text, "1");
    EXPECT_EQ(view[Columns].Text, "10");
    // Text the user typed reads within the range; what is no number reads as the minimum.
    view[Seconds].Text = "999";
    view[Shadow].Text = "";
    view[Clear].Text = "1x";
    view[FrameWidth].Text = "+7";
    const TSettingsValues read = dialog.ControlValues();
    EXPECT_EQ(read.Seconds, 300);
    EXPECT_EQ(read.Shadow, 1);
    EXPECT_EQ(read.Clear, 1);
    EXPECT_EQ(read.FrameWidth, 7);
    EXPECT_EQ(read.Color, 0x12345678u);
}

TEST(OptionsDialogRules, RadioPairsSecondWinsAndBothFalseLeavesNeither) {
    FakeOptionsView view;
    TOptionsDialog dialog(view);
    TSettingsValues both;
    both.UseTexture = both.UseColor = true;
    both.Stack = both.Album = true;
    dialog.PutValues(both);
    EXPECT_FALSE(view[UseTexture].Checked);
    EXPECT_TRUE(view[UseColor].Checked);
    EXPECT_FALSE(view[Stack].Checked);
    EXPECT_TRUE(view[Album].Checked);

    TSettingsValues neither;
    neither.UseTexture = neither.UseColor = false;
    neither.Stack = neither.Album = false;
    dialog.PutValues(neither);
    for (TOptionsControl c : {UseTexture, UseColor, Stack, Album})
        EXPECT_FALSE(view[c].Checked) << LayoutOf(c).Name;
}

TEST(OptionsDialogRules, FormShowPutsCaptionsVersionHelpFileAndShowsThePanelsInOrder) {
    FakeOptionsView view;
    TOptionsDialog dialog(view);
    dialog.FormShow();
    EXPECT_EQ(view.Title, "Lumadeck 2.1 Optionen");
    dialog.FormShow(); // the captions reset the title first, so the version goes in once
    EXPECT_EQ(view.Title, "Lumadeck 2.1 Optionen");
    EXPECT_EQ(view[Help].Captions[TCaptionProperty::Caption], "&Hilfe");
    EXPECT_EQ(view.HelpFile, AppPath() + "Lumadeck.chm");
    const std::vector<TOptionsControl> panels{FolderText, FolderPanel, ModeText1, ModePanel,
                                              ButtonPanel};
    EXPECT_EQ(std::vector<TOptionsControl>(view.ShownOrder.begin(), view.ShownOrder.begin() + 5),
              panels);
    // The enable rule ran after the load.
    EXPECT_EQ(view.EnableCalls.back(), RandomPos);
}

TEST(OptionsDialogRules, OnlyF1OpensTheHelpAndCancelClosesWithoutAsking) {
    FakeOptionsView view;
    view.HelpContents = [] { return true; };
    TOptionsDialog dialog(view);
    for (int key : {113, 27, 13, 0, 111})
        dialog.FormKeyDown(key);
    EXPECT_EQ(view.HelpRequests, 0);
    dialog.FormKeyDown(VK_F1_KEY);
    EXPECT_EQ(view.HelpRequests, 1);
    dialog.InfoClick();
    EXPECT_EQ(view.InfoDialogs, 1);
    EXPECT_EQ(view.Closed, 0);
    dialog.CancelClick();
    EXPECT_EQ(view.Closed, 1);
    EXPECT_TRUE(view.ErrorBoxes.empty());
}

TEST(OptionsDialogRules, ErrorBoxTextEndsWithOneFullStop) {
    EXPECT_EQ(ErrorBoxText("Konnte Daten für 'Folder' nicht setzen"),
              "Konnte Daten für 'Folder' nicht setzen.");
    EXPECT_EQ(ErrorBoxText("Already ended."), "Already ended.");
    EXPECT_EQ(ErrorBoxText(""), ".");
}

} // namespace
} // namespace lumadeck::test
