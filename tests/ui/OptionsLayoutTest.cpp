// The layout table every platform's options dialog is built from.
#include "ui/OptionsLayout.h"

#include "settings/Settings.h"
#include "ui/StringsD.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace lumadeck::test {
namespace {

using enum TOptionsControl;

// Ties the table to the enumeration: row i must carry the Id whose number is i. A control added to
// one of them and not at the same place in the other fails from that row on.
TEST(OptionsLayout, RowsFollowTheEnumerationAndNamesAreUniqueAndFound) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < OptionsLayout.size(); ++i) {
        const TControlLayout& row = OptionsLayout[i];
        EXPECT_EQ(static_cast<std::size_t>(row.Id), i) << row.Name;
        // insert gives false for a name already in the set, so a duplicate is reported at its
        // second row.
        EXPECT_TRUE(names.insert(row.Name).second) << row.Name;
        EXPECT_EQ(FindOptionsControl(row.Name), row.Id);
        // Compares addresses, not contents: LayoutOf has to hand out the row in the table itself,
        // not a copy of it.
        EXPECT_EQ(&LayoutOf(row.Id), &row);
    }
    // The form's row goes by another name; the caption table uses MainForm for it, and so the
    // caption test below has to skip that name.
    EXPECT_FALSE(FindOptionsControl("MainForm"));
    EXPECT_FALSE(FindOptionsControl("seconds")); // names are exact
}

TEST(OptionsLayout, PanelsHoldTheirControlsAndTheFormIsFourHundredByFourHundredSixty) {
    const TControlLayout& form = LayoutOf(Options);
    EXPECT_EQ(form.Width, OptionsFormWidth);
    EXPECT_EQ(form.Height, OptionsFormHeight);
    for (const TControlLayout& row : OptionsLayout) {
        // The form is the outermost row and has no parent to fit into. Each other row, the panels
        // among them, must name a parent of kind Panel.
        if (row.Id == Options) continue;
        SCOPED_TRACE(row.Name);
        const TControlLayout& parent = LayoutOf(row.Parent);
        EXPECT_EQ(parent.Kind, TControlKind::Panel);
        EXPECT_GE(row.Left, 0);
        EXPECT_GE(row.Top, 0);
        // Touching the parent's edge is allowed. RandomPos is held to this check too and is left
        // out of the width check alone, where 100 + 334 = 434 would exceed 380.
        EXPECT_LE(row.Top + row.Height, parent.Height);
        // RandomPos is designed 334 wide from 100, past its panel's 380; it clips there.
        if (row.Id != RandomPos) {
            EXPECT_LE(row.Left + row.Width, parent.Width);
        }
    }
}

TEST(OptionsLayout, TabWalksFolderPanelThenModePanelThenButtons) {
    const std::vector<TOptionsControl> expected{
        Folder,   RandomOrder, Seconds,    Texture,   UseTexture, UseColor, Color,
        UseFrame, FrameWidth,  FrameColor, UseShadow, Shadow,     FadeIn,   FadeOut,
        Stack,    Album,       UseSize,    UseClear,  Clear,      Size,     Rows,
        Columns,  RandomPos,   Info,       Help,      OK,         Cancel};
    // The vectors must match in length and order, so a new tab stop has to be entered above at its
    // exact place.
    EXPECT_EQ(OptionsTabOrder(), expected);
}

TEST(OptionsLayout, EverySettingHasAControlOfTheRightKind) {
    for (std::size_t i = 0; i < StoredSettingsCount; ++i) {
        const TSettingRow& setting = Settings[i];
        SCOPED_TRACE(setting.Name);
        const auto control = FindOptionsControl(setting.Control);
        // ASSERT, not EXPECT: the next line reads through the optional, which must not happen when
        // no control has that name.
        ASSERT_TRUE(control);
        const TControlKind kind = LayoutOf(*control).Kind;
        switch (setting.Kind) {
        case TSettingKind::String:
            EXPECT_TRUE(kind == TControlKind::FolderEdit || kind == TControlKind::FilenameEdit);
            break;
        case TSettingKind::Boolean:
            EXPECT_TRUE(kind == TControlKind::CheckBox || kind == TControlKind::RadioButton);
            break;
        case TSettingKind::Integer:
            EXPECT_EQ(kind, TControlKind::SpinEdit);
            // A spin box clamps to its setting's range, so an integer setting without one could
            // not be shown.
            EXPECT_TRUE(setting.HasRange);
            break;
        case TSettingKind::Colour:
            EXPECT_EQ(kind, TControlKind::ColorButton);
            break;
        }
    }
}

TEST(OptionsLayout, RadioPairsAndTheSwitchesThatRunTheRule) {
    for (const TControlLayout& row : OptionsLayout) {
        SCOPED_TRACE(row.Name);
        const auto partner = RadioPartner(row.Id);
        // Works both ways: a radio button without a partner fails, and so does any other control
        // that has one.
        EXPECT_EQ(partner.has_value(), row.Kind == TControlKind::RadioButton);
        if (partner) {
            // Partners must point at each other: from UseTexture to UseColor and back to
            // UseTexture.
            EXPECT_EQ(RadioPartner(*partner), row.Id);
            EXPECT_EQ(LayoutOf(*partner).Parent, row.Parent);
        }
    }
    std::set<TOptionsControl> switches;
    for (const TControlLayout& row : OptionsLayout)
        if (row.Flags & cfRunsCheckEnabled) switches.insert(row.Id);
    // The sets must be equal, so a missing switch and a surplus one both fail. These are the eight
    // boxes whose Checked state decides what CheckEnabled turns on.
    EXPECT_EQ(switches, (std::set<TOptionsControl>{UseTexture, UseColor, UseFrame, UseShadow, Stack,
                                                   Album, UseSize, UseClear}));
    EXPECT_TRUE(LayoutOf(OK).Flags & cfDefault);
    EXPECT_TRUE(LayoutOf(Cancel).Flags & cfCancel);
}

TEST(OptionsLayout, EveryGermanCaptionNamesAControlThatHasThatText) {
    for (const TCaptionRow& row : GermanCaptions) {
        SCOPED_TRACE(row.Control);
        // Stands for the form itself, which FindOptionsControl does not know by this name; without
        // the skip the ASSERT below would end the test here.
        if (std::string(row.Control) == "MainForm") continue;
        const auto control = FindOptionsControl(row.Control);
        ASSERT_TRUE(control);
        const TControlKind kind = LayoutOf(*control).Kind;
        switch (row.Property) {
        case TCaptionProperty::Caption:
            // A plain caption fits each kind but a panel, while the properties below each belong
            // to one kind of control.
            EXPECT_NE(kind, TControlKind::Panel);
            break;
        case TCaptionProperty::Title:
            EXPECT_EQ(kind, TControlKind::FolderEdit);
            break;
        case TCaptionProperty::DialogTitle:
        case TCaptionProperty::Filter:
            EXPECT_EQ(kind, TControlKind::FilenameEdit);
            break;
        case TCaptionProperty::OtherBtnCaption:
            EXPECT_EQ(kind, TControlKind::ColorButton);
            break;
        }
    }
}

} // namespace
} // namespace lumadeck::test
