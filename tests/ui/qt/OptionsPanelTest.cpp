// The options dialog as a user meets it: layout, the enable rule, loading and saving through
// the real settings store, OK with a store that cannot be written, keys.
#include "UiTestSupport.h"
#include "settings/Registry.h"
#include "ui/qt/BrowseDirectoryDlg.h"
#include "ui/qt/ColorButton.h"
#include "ui/qt/FilenameEdit.h"
#include "ui/qt/FolderEdit.h"
#include "ui/qt/HTMLhelpRouter.h"
#include "ui/qt/InfoDialog.h"
#include "ui/qt/SpinEdit.h"
#include "util/CoreUtils.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace lumadeck::test {
namespace {

const std::string Key = SettingsKey;

// ---------------------------------------------------------------------------------------------
// Layout

struct Placement {
    // Name and Parent are Qt object names, so renaming a control's object breaks its row even if
    // the member keeps its name. Left and Top count from the parent's corner, as QWidget::geometry
    // does: Folder at 100, 0 inside FolderPanel at 10, 45 lies at 110, 45 in Options.
    const char* Name;
    const char* Parent;
    int Left, Top, Width, Height;
};

// clang-format off
const Placement Layout[] = {
    {"FolderText", "Options", 10, 10, 380, 35},   {"FolderPanel", "Options", 10, 45, 380, 212},
    {"ModeText1", "Options", 10, 257, 380, 35},   {"ModePanel", "Options", 10, 292, 380, 130},
    {"ButtonPanel", "Options", 10, 422, 380, 28},
    {"FolderLabel", "FolderPanel", 0, 4, 100, 13}, {"Folder", "FolderPanel", 100, 0, 280, 21},
    {"UseTexture", "FolderPanel", 0, 32, 100, 17}, {"Texture", "FolderPanel", 100, 30, 280, 21},
    {"UseColor", "FolderPanel", 0, 63, 100, 17},   {"Color", "FolderPanel", 100, 60, 50, 22},
    {"UseFrame", "FolderPanel", 0, 92, 100, 17},   {"WidthText", "FolderPanel", 100, 94, 40, 13},
    {"FrameWidth", "FolderPanel", 150, 90, 50, 21}, {"PixelsText1", "FolderPanel", 210, 94, 50, 13},
    {"ColorText", "FolderPanel", 270, 94, 50, 13}, {"FrameColor", "FolderPanel", 330, 89, 50, 22},
    {"UseShadow", "FolderPanel", 0, 122, 100, 17}, {"SizeText", "FolderPanel", 100, 124, 40, 13},
    {"Shadow", "FolderPanel", 150, 120, 50, 21},   {"PixelsText2", "FolderPanel", 210, 124, 50, 13},
    {"DisplayText", "FolderPanel", 0, 154, 150, 13}, {"Seconds", "FolderPanel", 150, 150, 50, 21},
    {"SecondsText", "FolderPanel", 210, 154, 135, 13},
    {"RandomOrder", "FolderPanel", 0, 184, 150, 13}, {"FadeIn", "FolderPanel", 150, 184, 100, 13},
    {"FadeOut", "FolderPanel", 270, 184, 100, 13},
    {"ModeText2", "ModePanel", 0, 6, 50, 13},      {"Stack", "ModePanel", 30, 24, 50, 17},
    {"UseSize", "ModePanel", 100, 9, 150, 13},     {"Size", "ModePanel", 270, 5, 50, 21},
    {"PixelsText3", "ModePanel", 330, 9, 50, 13},  {"UseClear", "ModePanel", 100, 39, 150, 13},
    {"Clear", "ModePanel", 270, 35, 50, 21},       {"PicturesText", "ModePanel", 330, 39, 50, 13},
    {"GridText", "ModePanel", 100, 74, 50, 13},    {"Rows", "ModePanel", 150, 70, 50, 21},
    {"RowsText", "ModePanel", 210, 74, 50, 13},    {"Columns", "ModePanel", 270, 70, 50, 21},
    {"ColumnsText", "ModePanel", 330, 74, 50, 13}, {"Album", "ModePanel", 30, 89, 100, 17},
    {"RandomPos", "ModePanel", 100, 104, 334, 13},
    {"Info", "ButtonPanel", 0, 3, 75, 25},         {"Help", "ButtonPanel", 80, 3, 75, 25},
    {"OK", "ButtonPanel", 225, 3, 75, 25},         {"Cancel", "ButtonPanel", 305, 3, 75, 25},
};
// clang-format on

TEST_F(OptionsTest, EveryControlSitsAtItsPlaceInItsPanel) {
    EXPECT_EQ(Panel->objectName(), "Options");
    EXPECT_EQ(Panel->geometry(), QRect(0, 0, 400, 460));
    // The blocks in Options join without gaps: 45 + 212 = 257, 257 + 35 = 292, 292 + 130 = 422,
    // and 422 + 28 = 450 leaves 10 of the 460 below. Making one block higher therefore moves the
    // blocks after it in the table.
    for (const Placement& p : Layout) {
        SCOPED_TRACE(p.Name);
        // findChild searches the whole tree below Panel, so finding the name says nothing about
        // the level; that is why the parent's name is compared separately. The ASSERTs leave the
        // test at a missing control, since the lines after them dereference the pointer.
        auto* control = Panel->findChild<QWidget*>(p.Name);
        ASSERT_NE(control, nullptr);
        ASSERT_NE(control->parentWidget(), nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), p.Parent);
        EXPECT_EQ(control->geometry(), QRect(p.Left, p.Top, p.Width, p.Height));
    }
    // The public members are those very controls.
    EXPECT_EQ(Panel->Seconds, Panel->findChild<TSpinEdit*>("Seconds"));
    EXPECT_EQ(Panel->RandomPos, Panel->findChild<QCheckBox*>("RandomPos"));
}

TEST_F(OptionsTest, PanelsStayHiddenUntilShownAndFontIsElevenPixels) {
    // isHidden reports the widget's own hidden state. A check that isVisible is false would prove
    // less, as it also holds for a child whose form has not been shown. The casts give the braced
    // list a single element type, which the range-for needs to deduce it.
    for (QWidget* w :
         {static_cast<QWidget*>(Panel->FolderText), Panel->FolderPanel,
          static_cast<QWidget*>(Panel->ModeText1), Panel->ModePanel, Panel->ButtonPanel})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    Show();
    for (QWidget* w :
         {static_cast<QWidget*>(Panel->FolderText), Panel->FolderPanel,
          static_cast<QWidget*>(Panel->ModeText1), Panel->ModePanel, Panel->ButtonPanel})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(Panel->Seconds->font().pixelSize(), 11);
    EXPECT_TRUE(Panel->FolderLabel->font().bold());
    EXPECT_TRUE(Panel->ModeText2->font().bold());
    EXPECT_FALSE(Panel->DisplayText->font().bold());
    EXPECT_TRUE(Panel->FolderText->wordWrap());
}

TEST_F(OptionsTest, TabWalksFolderPanelThenModePanelThenButtons) {
    // Every switch on, so no control is skipped for being disabled.
    RegWriteBool(Key, "UseTexture", true);
    // UseColor has to be written as false: its default is true, and when both of the pair load as
    // true the second wins, so UseTexture would end up unchecked and Texture, with its button,
    // would drop out of the walk.
    RegWriteBool(Key, "UseColor", false);
    RegWriteBool(Key, "UseSize", true);
    RegWriteBool(Key, "UseClear", true);
    Show();
    // Each browse button comes right after its box.
    const std::vector<QWidget*> chain{Panel->Folder,      Panel->Folder->Button(),
                                      Panel->RandomOrder, Panel->Seconds,
                                      Panel->Texture,     Panel->Texture->Button(),
                                      Panel->UseTexture,  Panel->Color,
                                      Panel->UseFrame,    Panel->FrameWidth,
                                      Panel->FrameColor,  Panel->UseShadow,
                                      Panel->Shadow,      Panel->FadeIn,
                                      Panel->FadeOut,     Panel->Stack,
                                      Panel->UseSize,     Panel->UseClear,
                                      Panel->Clear,       Panel->Size,
                                      Panel->Info,        Panel->Help,
                                      Panel->OK,          Panel->Cancel};
    // Color is disabled here (UseColor off); Rows, Columns and RandomPos too (Album off); Qt
    // lets the keyboard enter a radio pair only at its checked button.
    Panel->Folder->setFocus();
    // Focus arrives once the window system has activated the window, hence the wait. The test
    // looks at the inner edit because the box hands its focus on to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel->Folder->Edit()->hasFocus(); }, 10000));
    std::vector<QWidget*> expected;
    // Disabled controls are left out by their state at this moment, after loading. Of the 24
    // entries Color is the one that is off here, so 23 remain and the loop below presses Tab 22
    // times.
    for (QWidget* w : chain)
        if (w->isEnabled()) expected.push_back(w);
    for (size_t i = 1; i < expected.size(); ++i) {
        // The key goes to whatever holds the focus now, so a step continues from where the last
        // one ended, and one wrong stop is likely to make the later steps fail too. A compound box
        // shows up as its inner widget, the focus proxy, a plain control as itself; the comparison
        // accepts both.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus == expected[i] || focus == expected[i]->focusProxy())
            << "step " << i << ": expected " << expected[i]->objectName().toStdString() << ", got "
            << focus->objectName().toStdString();
    }
}

// A keyboard user chooses the folder and the texture: typing into the folder box, Tab to a
// box's browse button and Space, or Alt+Down or F4 in the box, open the browser; other keys
// do not.
TEST_F(OptionsTest, KeyboardAloneChoosesTheFolderAndTheTexture) {
    RegWriteBool(Key, "UseTexture", true);
    RegWriteBool(Key, "UseColor", false);
    Show();
    int folderDialogs = 0, textureDialogs = 0;
    // RunDialog stands in for running the browser, so no modal window blocks the test. Returning
    // true accepts the selection, which is why "/" later replaces the typed folder; for the
    // texture the dialog is rejected and just the number of openings counts.
    Panel->Folder->RunDialog = [&](TBrowseDirectoryDlg& dialog) {
        ++folderDialogs;
        dialog.SetSelection(QStringLiteral("/"));
        return true;
    };
    Panel->Texture->RunDialog = [&](QFileDialog&) {
        ++textureDialogs;
        return int(QDialog::Rejected);
    };

    Panel->Folder->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel->Folder->Edit()->hasFocus(); }));
    Panel->Folder->Edit()->selectAll();
    QTest::keyClicks(Panel->Folder->Edit(), "/srv/Bilder");
    EXPECT_EQ(Panel->Folder->Text(), "/srv/Bilder");

    struct KeyCase {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Opens;
    };
    // The modifiers must match exactly: Down opens with Alt but neither alone nor with Alt+Shift,
    // and F4 opens alone but not with Ctrl.
    const KeyCase keys[] = {
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, true},
        {"F4", Qt::Key_F4, Qt::NoModifier, true},
        {"Down", Qt::Key_Down, Qt::NoModifier, false},
        {"Ctrl+F4", Qt::Key_F4, Qt::ControlModifier, false},
        {"Alt+Shift+Down", Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier, false},
    };
    for (TButtonEdit* box :
         {static_cast<TButtonEdit*>(Panel->Folder), static_cast<TButtonEdit*>(Panel->Texture)}) {
        // A reference, so it follows the counter that the lambda raises. The checks compare with
        // the count before the key because the counter keeps growing: a box gets to 3 in all, from
        // Alt+Down, F4 and the Space below.
        int& opened = box == Panel->Folder ? folderDialogs : textureDialogs;
        const std::string name = box->objectName().toStdString();
        for (const KeyCase& k : keys) {
            box->setFocus();
            const int before = opened;
            QTest::keyClick(box->Edit(), k.Key, k.Modifiers);
            EXPECT_EQ(opened, before + (k.Opens ? 1 : 0)) << name << " " << k.Name;
        }
        // Tab reaches the browse button right after the text, and Space presses it.
        box->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->Edit()->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), box->Button()) << name;
        const int before = opened;
        QTest::keyClick(box->Button(), Qt::Key_Space);
        EXPECT_EQ(opened, before + 1) << name;
    }
    // The folder chosen in the browser is the box's text, and OK stores it.
    EXPECT_EQ(Panel->Folder->Text(), "/");
    QTest::keyClick(Panel->Folder->Edit(), Qt::Key_Return);
    EXPECT_EQ(Closed, 1);
    EXPECT_EQ(RegReadString(Key, "Folder", ""), "/");
}

// ---------------------------------------------------------------------------------------------
// CheckEnabled

struct SwitchCase {
    const char* Name;
    bool UseTexture, UseColor, UseFrame, UseShadow, Stack, Album, UseSize, UseClear;
    // Enabled: Texture Color FrameWidth FrameColor Shadow UseSize Size UseClear Clear Rows
    // Columns RandomPos
    const char* Enabled;
};

// clang-format off
const SwitchCase SwitchCases[] = {
    {"defaults",                   false, true,  true,  true,  true,  false, false, false, "-+++++-+----"},
    {"texture, frame and shadow off", true, false, false, false, true, false, false, false, "+----+-+----"},
    {"stack with size and clear",  false, true,  true,  true,  true,  false, true,  true,  "-++++++++---"},
    {"album keeps size off",       false, true,  true,  true,  false, true,  true,  true,  "-++++----+++"},
    {"neither mode",               false, false, true,  true,  false, false, true,  true,  "--+++-------"},
};
// clang-format on

std::string EnabledPattern(const TOptionsPanel& p) {
    // The list must keep the order of the pattern's characters. For the defaults, "-+++++-+----"
    // reads: Texture off; Color, FrameWidth, FrameColor and Shadow on; UseSize on but Size off;
    // UseClear on but Clear off; Rows, Columns and RandomPos off because Stack is the mode.
    // isEnabled gives the effective state, so a control inside a disabled parent would show as '-'
    // as well.
    std::string s;
    for (QWidget* w : {static_cast<QWidget*>(p.Texture), static_cast<QWidget*>(p.Color),
                       static_cast<QWidget*>(p.FrameWidth), static_cast<QWidget*>(p.FrameColor),
                       static_cast<QWidget*>(p.Shadow), static_cast<QWidget*>(p.UseSize),
                       static_cast<QWidget*>(p.Size), static_cast<QWidget*>(p.UseClear),
                       static_cast<QWidget*>(p.Clear), static_cast<QWidget*>(p.Rows),
                       static_cast<QWidget*>(p.Columns), static_cast<QWidget*>(p.RandomPos)})
        s += w->isEnabled() ? '+' : '-';
    return s;
}

TEST_F(OptionsTest, CheckEnabledFollowsTheSwitchesAsLoaded) {
    // A case writes all eight switches, so nothing is left over in the store from the one before.
    // FormShow loads them into the same panel again, which also checks that a control disabled by
    // one case comes back in the next, as Color does in the third.
    for (const SwitchCase& c : SwitchCases) {
        SCOPED_TRACE(c.Name);
        RegWriteBool(Key, "UseTexture", c.UseTexture);
        RegWriteBool(Key, "UseColor", c.UseColor);
        RegWriteBool(Key, "UseFrame", c.UseFrame);
        RegWriteBool(Key, "UseShadow", c.UseShadow);
        RegWriteBool(Key, "Stack", c.Stack);
        RegWriteBool(Key, "Album", c.Album);
        RegWriteBool(Key, "UseSize", c.UseSize);
        RegWriteBool(Key, "UseClear", c.UseClear);
        Panel->FormShow(Form.get());
        EXPECT_EQ(EnabledPattern(*Panel), c.Enabled);
        // LoadSettings alone (the saver run's way) leaves the same states.
        Panel->CheckEnabled();
        EXPECT_EQ(EnabledPattern(*Panel), c.Enabled);
    }
    // The controls that never change their state.
    for (QWidget* w : {static_cast<QWidget*>(Panel->Folder), static_cast<QWidget*>(Panel->Seconds),
                       static_cast<QWidget*>(Panel->RandomOrder),
                       static_cast<QWidget*>(Panel->FadeIn), static_cast<QWidget*>(Panel->OK)})
        EXPECT_TRUE(w->isEnabled());
}

TEST_F(OptionsTest, DisabledEditBoxesTakeTheButtonFaceColour) {
    Show();
    const QColor window = QApplication::palette().color(QPalette::Base);
    const QColor face = QApplication::palette().color(QPalette::Button);
    // If the style gave both roles the same colour, the comparisons below could not tell enabled
    // from disabled, so the test stops here.
    ASSERT_NE(window, face);
    // Without stored values UseTexture is off, so Texture starts disabled while Seconds is
    // enabled. The colour is checked on the box and on its inner edit, because the edit is the
    // part that shows the text background.
    EXPECT_EQ(Panel->Texture->palette().color(QPalette::Base), face);
    EXPECT_EQ(Panel->Texture->Edit()->palette().color(QPalette::Base), face);
    EXPECT_EQ(Panel->Seconds->Edit()->palette().color(QPalette::Base), window);
    QTest::mouseClick(Panel->UseTexture, Qt::LeftButton);
    EXPECT_TRUE(Panel->Texture->isEnabled());
    EXPECT_TRUE(Panel->Texture->Button()->isEnabled());
    EXPECT_EQ(Panel->Texture->palette().color(QPalette::Base), window);
    EXPECT_FALSE(Panel->Rows->UpButton()->isEnabled());
}

TEST_F(OptionsTest, ClicksOnSwitchesRunTheRuleAndRadioPairsExcludeEachOther) {
    Show();
    ASSERT_TRUE(Panel->UseColor->isChecked());
    QTest::mouseClick(Panel->UseTexture, Qt::LeftButton);
    EXPECT_TRUE(Panel->UseTexture->isChecked());
    EXPECT_FALSE(Panel->UseColor->isChecked());
    EXPECT_TRUE(Panel->Texture->isEnabled());
    EXPECT_FALSE(Panel->Color->isEnabled());
    QTest::mouseClick(Panel->UseColor, Qt::LeftButton);
    EXPECT_FALSE(Panel->UseTexture->isChecked());
    EXPECT_TRUE(Panel->Color->isEnabled());

    // UseSize checked while Album is checked: Size stays off; Stack turns both on together.
    QTest::mouseClick(Panel->Album, Qt::LeftButton);
    EXPECT_FALSE(Panel->Stack->isChecked());
    // Set by code, because UseSize is disabled while Album is the mode and a disabled widget
    // ignores clicks. Size needs both conditions, Stack as the mode and UseSize checked, so it
    // stays off until Stack is clicked below.
    Panel->UseSize->setChecked(true);
    EXPECT_FALSE(Panel->UseSize->isEnabled());
    EXPECT_FALSE(Panel->Size->isEnabled());
    EXPECT_TRUE(Panel->Rows->isEnabled());
    QTest::mouseClick(Panel->Stack, Qt::LeftButton);
    EXPECT_FALSE(Panel->Album->isChecked());
    EXPECT_TRUE(Panel->UseSize->isEnabled());
    EXPECT_TRUE(Panel->Size->isEnabled());
    EXPECT_FALSE(Panel->Rows->isEnabled());
    // A click on a checked radio button keeps it checked.
    QTest::mouseClick(Panel->Stack, Qt::LeftButton);
    EXPECT_TRUE(Panel->Stack->isChecked());

    QTest::mouseClick(Panel->UseFrame, Qt::LeftButton);
    EXPECT_FALSE(Panel->FrameWidth->isEnabled());
    EXPECT_FALSE(Panel->FrameColor->isEnabled());
    QTest::mouseClick(Panel->UseShadow, Qt::LeftButton);
    EXPECT_FALSE(Panel->Shadow->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// LoadSettings

TEST_F(OptionsTest, WithoutAKeyEveryControlShowsItsDefaultAndNothingIsCreated) {
    Show();
    // A default-constructed TSettingsValues serves as the list of defaults, so this one comparison
    // also covers the values not spelled out below. The folder's default is the program's own
    // path, with its closing slash.
    EXPECT_EQ(Panel->ControlValues(), TSettingsValues{});
    EXPECT_EQ(Panel->Folder->Text().toStdString(), AppPath());
    EXPECT_TRUE(Panel->Folder->Text().endsWith('/'));
    EXPECT_EQ(Panel->Seconds->Text(), "1");
    EXPECT_EQ(Panel->Size->Text(), "400");
    EXPECT_EQ(Panel->Color->Color(), 0x444444u);
    // Loading must only read: showing the dialog may not bring the hive file into being. The
    // Cancel test depends on this, as it takes a missing file as proof that nothing was stored.
    EXPECT_FALSE(QFile::exists(HivePath()));
}

TEST_F(OptionsTest, LoadingClampsIntoTheRangesAndKeepsOddValuesAsTheStoreRules) {
    // A number outside its range moves to the nearer end: Rows 0 becomes 1, Columns 25 becomes 10,
    // Seconds 5000 becomes 300 and Size -3 becomes 50. FrameWidth 100 is kept as it is.
    RegWriteInteger(Key, "Rows", 0);
    RegWriteInteger(Key, "Columns", 25);
    RegWriteInteger(Key, "Seconds", 5000);
    RegWriteInteger(Key, "Size", -3);
    RegWriteInteger(Key, "FrameWidth", 100);
    RegWriteString(Key, "Shadow", "10"); // wrong type: the default
    RegWriteInteger(Key, "FadeIn", 7);   // any non-zero number is true
    RegWriteString(Key, "Folder", "");   // an existing empty text stays empty
    RegWriteInteger(Key, "FrameColor", 0x12345678);
    Show();
    EXPECT_EQ(Panel->Rows->Text(), "1");
    EXPECT_EQ(Panel->Columns->Text(), "10");
    EXPECT_EQ(Panel->Seconds->Text(), "300");
    EXPECT_EQ(Panel->Size->Text(), "50");
    EXPECT_EQ(Panel->FrameWidth->Text(), "100");
    EXPECT_EQ(Panel->Shadow->Text(), "5");
    EXPECT_TRUE(Panel->FadeIn->isChecked());
    EXPECT_EQ(Panel->Folder->Text(), "");
    EXPECT_EQ(Panel->FrameColor->Color(), 0x12345678u); // colours pass unchanged

    // What the saver run receives is what the boxes show.
    const TSettingsValues v = Panel->ControlValues();
    EXPECT_EQ(v.Rows, 1);
    EXPECT_EQ(v.Columns, 10);
    EXPECT_EQ(v.Seconds, 300);

    QTest::mouseClick(Panel->OK, Qt::LeftButton);
    // OK writes what the controls hold, not what was read: FadeIn's 7 becomes 1, and the text "10"
    // under Shadow is replaced by the number 5. The fallbacks -1 and "x" differ from the expected
    // values, so a value missing from the store cannot pass.
    EXPECT_EQ(RegReadInteger(Key, "FadeIn", -1), 1);
    EXPECT_EQ(RegReadInteger(Key, "Seconds", -1), 300);
    EXPECT_EQ(RegReadInteger(Key, "Shadow", -1), 5);
    EXPECT_EQ(RegReadString(Key, "Folder", "x"), "");
}

struct PairCase {
    // First stands for UseTexture and Stack, Second for UseColor and Album, so one row tests both
    // pairs.
    bool First, Second;
    bool FirstChecked, SecondChecked;
};

TEST_F(OptionsTest, RadioPairsLoadSecondWinsAndBothFalseLeavesNeither) {
    // The order of the rows matters. An exclusive group in Qt ignores setChecked(false) on its
    // checked button, and the row with both false follows one that left the second button checked,
    // so it shows that loading really clears a pair in a panel already in use.
    const PairCase cases[] = {{true, true, false, true},
                              {false, false, false, false},
                              {true, false, true, false},
                              {false, true, false, true}};
    for (const PairCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << c.Second);
        RegWriteBool(Key, "UseTexture", c.First);
        RegWriteBool(Key, "UseColor", c.Second);
        RegWriteBool(Key, "Stack", c.First);
        RegWriteBool(Key, "Album", c.Second);
        Panel->FormShow(Form.get());
        EXPECT_EQ(Panel->UseTexture->isChecked(), c.FirstChecked);
        EXPECT_EQ(Panel->UseColor->isChecked(), c.SecondChecked);
        EXPECT_EQ(Panel->Stack->isChecked(), c.FirstChecked);
        EXPECT_EQ(Panel->Album->isChecked(), c.SecondChecked);
    }
}

TEST_F(OptionsTest, NeitherModeStoredDisablesEverythingModeRelatedUntilAModeIsClicked) {
    RegWriteBool(Key, "Stack", false);
    RegWriteBool(Key, "Album", false);
    RegWriteBool(Key, "UseSize", true);
    RegWriteBool(Key, "UseClear", true);
    Show();
    EXPECT_FALSE(Panel->Stack->isChecked());
    EXPECT_FALSE(Panel->Album->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(Panel->UseSize), static_cast<QWidget*>(Panel->Size),
                       static_cast<QWidget*>(Panel->UseClear), static_cast<QWidget*>(Panel->Clear),
                       static_cast<QWidget*>(Panel->Rows), static_cast<QWidget*>(Panel->Columns),
                       static_cast<QWidget*>(Panel->RandomPos)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // OK stores both as unchecked.
    QTest::mouseClick(Panel->OK, Qt::LeftButton);
    // The fallback is true, so a false here can only come from a stored value.
    EXPECT_FALSE(RegReadBool(Key, "Stack", true));
    EXPECT_FALSE(RegReadBool(Key, "Album", true));
    // One click on a mode is enough to leave this state. Album brings back its own controls, while
    // UseSize stays off although it was loaded as true, because it belongs to Stack.
    QTest::mouseClick(Panel->Album, Qt::LeftButton);
    EXPECT_TRUE(Panel->Rows->isEnabled());
    EXPECT_TRUE(Panel->RandomPos->isEnabled());
    EXPECT_FALSE(Panel->UseSize->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// OK, Cancel and the store

TEST_F(OptionsTest, OkStoresAll23ValuesWhateverTheSwitchesSay) {
    Show();
    Panel->Folder->SetText(QStringLiteral("/srv/Bilder/Urlaub 2020/"));
    Panel->Texture->SetText(QStringLiteral("/srv/Texturen/Papier.jpg"));
    QTest::mouseClick(Panel->UseFrame, Qt::LeftButton);  // off, but its values still go
    QTest::mouseClick(Panel->UseShadow, Qt::LeftButton); // off
    Panel->FrameWidth->SetValue(42);
    Panel->FrameColor->SetColor(0x00FF00);
    Panel->Shadow->SetValue(17);
    Panel->Color->SetColor(0x123456);
    Panel->Seconds->SetValue(33);
    QTest::mouseClick(Panel->RandomOrder, Qt::LeftButton);
    QTest::mouseClick(Panel->FadeOut, Qt::LeftButton);
    Panel->Size->SetValue(700); // UseSize is off: the box is disabled, its value is kept
    Panel->Clear->SetValue(20);
    Panel->Rows->SetValue(7);
    Panel->Columns->SetValue(9);
    QTest::mouseClick(Panel->RandomPos, Qt::LeftButton);
    ASSERT_FALSE(Panel->Size->isEnabled());

    // Taken before OK, so the comparison is between what the dialog showed and what reached the
    // store, whatever the click does to the controls.
    const TSettingsValues shown = Panel->ControlValues();
    QTest::mouseClick(Panel->OK, Qt::LeftButton);
    EXPECT_EQ(Closed, 1);

    // Read value by value with the store's functions rather than through a second panel, so that a
    // mistake made alike in saving and loading cannot cancel out. A fallback such as true for
    // UseTexture is the opposite of what must have been stored. A setting added to TSettingsValues
    // needs its line here, or stored keeps the default for it.
    TSettingsValues stored;
    stored.Folder = RegReadString(Key, "Folder", "");
    stored.UseTexture = RegReadBool(Key, "UseTexture", true);
    stored.Texture = RegReadString(Key, "Texture", "");
    stored.UseColor = RegReadBool(Key, "UseColor", false);
    stored.Color = static_cast<TColor>(RegReadInteger(Key, "Color", 0));
    stored.UseFrame = RegReadBool(Key, "UseFrame", true);
    stored.FrameWidth = RegReadInteger(Key, "FrameWidth", 0);
    stored.FrameColor = static_cast<TColor>(RegReadInteger(Key, "FrameColor", 0));
    stored.UseShadow = RegReadBool(Key, "UseShadow", true);
    stored.Shadow = RegReadInteger(Key, "Shadow", 0);
    stored.Seconds = RegReadInteger(Key, "Seconds", 0);
    stored.RandomOrder = RegReadBool(Key, "RandomOrder", true);
    stored.FadeIn = RegReadBool(Key, "FadeIn", false);
    stored.FadeOut = RegReadBool(Key, "FadeOut", true);
    stored.Stack = RegReadBool(Key, "Stack", false);
    stored.Album = RegReadBool(Key, "Album", true);
    stored.UseSize = RegReadBool(Key, "UseSize", true);
    stored.Size = RegReadInteger(Key, "Size", 0);
    stored.UseClear = RegReadBool(Key, "UseClear", true);
    stored.Clear = RegReadInteger(Key, "Clear", 0);
    stored.Rows = RegReadInteger(Key, "Rows", 0);
    stored.Columns = RegReadInteger(Key, "Columns", 0);
    stored.RandomPos = RegReadBool(Key, "RandomPos", true);
    EXPECT_EQ(stored, shown);
    EXPECT_EQ(stored.Folder, "/srv/Bilder/Urlaub 2020/");
    EXPECT_EQ(stored.FrameWidth, 42);
    EXPECT_EQ(stored.Shadow, 17);
    EXPECT_EQ(stored.Size, 700);
    EXPECT_FALSE(stored.UseSize);
    // The dialog never touches the slideshow's own value.
    EXPECT_EQ(RegReadString(Key, LastPictureName, "none"), "none");

    // The next showing brings back 700 in a disabled box.
    TOptionsPanel again(Form.get());
    // A new panel holds none of the values set above, so what it shows must come from the store.
    again.FormShow(Form.get());
    EXPECT_EQ(again.Size->Text(), "700");
    EXPECT_FALSE(again.Size->isEnabled());
    EXPECT_EQ(again.ControlValues(), shown);
}

TEST_F(OptionsTest, CancelAndEscapeCloseWithoutStoring) {
    Show();
    Panel->Seconds->SetValue(99);
    QTest::mouseClick(Panel->Cancel, Qt::LeftButton);
    EXPECT_EQ(Closed, 1);
    // Closed counts the closings, and the panel can still be used after one, so the test goes on
    // with Escape in the same panel. The key is sent to an edit box and must get from there to the
    // dialog.
    QTest::keyClick(Panel->Seconds->Edit(), Qt::Key_Escape);
    EXPECT_EQ(Closed, 2);
    EXPECT_FALSE(QFile::exists(HivePath()));
}

TEST_F(OptionsTest, EnterPressesOkUnlessAnotherButtonHasTheFocus) {
    Show();
    Panel->Seconds->setFocus();
    QTest::keyClick(Panel->Seconds->Edit(), Qt::Key_Return);
    EXPECT_EQ(Closed, 1);
    // The count of closings does not tell OK from Cancel. The hive file does, because showing the
    // dialog does not create it.
    EXPECT_TRUE(QFile::exists(HivePath()));
    // Key_Return is the main key and Key_Enter the one on the keypad; both must press OK, here
    // from a check box.
    QTest::keyClick(Panel->RandomOrder, Qt::Key_Enter);
    EXPECT_EQ(Closed, 2);
    // Removed so that the check after Cancel can tell whether Cancel stored anything.
    QFile::remove(HivePath());

    // Enter on Cancel is Cancel: closes, stores nothing.
    Panel->Cancel->setFocus();
    QTest::keyClick(Panel->Cancel, Qt::Key_Return);
    EXPECT_EQ(Closed, 3);
    EXPECT_FALSE(QFile::exists(HivePath()));
    // The colour button is not one of the dialog's buttons: Enter there is OK.
    QTest::keyClick(Panel->Color, Qt::Key_Return);
    EXPECT_EQ(Closed, 4);
    EXPECT_TRUE(QFile::exists(HivePath()));
}

// The hive's folder cannot be made: XDG_CONFIG_HOME lies below a regular file. Creating a
// folder inside a file fails with ENOTDIR for root as well, so this runs the same in CI.
TEST_F(OptionsTest, AStoreThatCannotBeWrittenShowsTheErrorBoxAndKeepsTheDialogOpen) {
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain-file")));
    // Opening for writing is what creates the file, and it has to exist for the path below it to
    // fail.
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // In place before Show, so loading already runs against the unusable path, and the dialog must
    // open all the same.
    ScopedConfigHome blocked(dir.filePath(QStringLiteral("plain-file/config")));
    Show();
    Panel->Seconds->SetValue(77);
    Panel->Folder->SetText(QStringLiteral("/srv/pictures"));

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;
    // Replaces running the box, which would wait for a user. Title, text and icon are copied out
    // here, while the box is at hand, and compared after the click.
    Panel->RunMessageBox = [&](QMessageBox& box) {
        ++boxes;
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
        return int(QMessageBox::Ok);
    };
    QTest::mouseClick(Panel->OK, Qt::LeftButton);
    // One box for the whole attempt, not one for each value; its text names Folder, the value that
    // could not be written.
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(title, "Lumadeck");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(text, QString::fromUtf8("Konnte Daten für 'Folder' nicht setzen."));
    // A failed OK may neither close the dialog nor reload its controls: the 77 and the new folder
    // must still be there, so that the user can try again or copy them.
    EXPECT_EQ(Closed, 0);
    EXPECT_EQ(Panel->Seconds->Text(), "77");
    EXPECT_EQ(Panel->Folder->Text(), "/srv/pictures");
    EXPECT_TRUE(Panel->isVisible());
}

// ---------------------------------------------------------------------------------------------
// Spin boxes in the dialog

TEST_F(OptionsTest, TypingZeroIntoSecondsAndLeavingShowsOne) {
    Show();
    Panel->Seconds->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Panel->Seconds->Edit()->hasFocus(); }, 10000));
    // The selection makes the typed digit replace the default 1 instead of joining it.
    Panel->Seconds->Edit()->selectAll();
    QTest::keyClick(Panel->Seconds->Edit(), Qt::Key_0);
    // During typing the text may lie outside the range: the 0 stands until the box loses the
    // focus, and then the minimum, 1, takes its place.
    EXPECT_EQ(Panel->Seconds->Text(), "0");
    QTest::keyClick(Panel->Seconds->Edit(), Qt::Key_Tab);
    EXPECT_FALSE(Panel->Seconds->Edit()->hasFocus());
    EXPECT_EQ(Panel->Seconds->Text(), "1");

    // Too large a number becomes the maximum the same way.
    Panel->Seconds->setFocus();
    Panel->Seconds->Edit()->selectAll();
    QTest::keyClicks(Panel->Seconds->Edit(), "1234");
    // Moving the focus by code ends the entry just as Tab does: 1234 lies above the maximum and
    // becomes 300.
    Panel->Folder->setFocus();
    EXPECT_EQ(Panel->Seconds->Text(), "300");
}

// Enter presses OK without the box losing the focus first: the stored number is still the one
// inside the range, never the raw text.
TEST_F(OptionsTest, EnterRightAfterTypingStoresTheNumberWithinTheRange) {
    Show();
    Panel->Seconds->setFocus();
    Panel->Seconds->Edit()->selectAll();
    QTest::keyClicks(Panel->Seconds->Edit(), "5000");
    QTest::keyClick(Panel->Seconds->Edit(), Qt::Key_Return);
    EXPECT_EQ(Closed, 1);
    EXPECT_EQ(RegReadInteger(Key, "Seconds", -1), 300);
}

// ---------------------------------------------------------------------------------------------
// Title and help

TEST_F(OptionsTest, TitleGetsTheVersionOnceHoweverOftenTheFormIsShown) {
    Panel->FormShow(Form.get());
    EXPECT_EQ(Form->windowTitle(), "Lumadeck 2.1 Optionen");
    // The same form is shown three times in all, so a version added to the title already there
    // would appear more than once.
    Panel->FormShow(Form.get());
    Panel->FormShow(Form.get());
    EXPECT_EQ(Form->windowTitle(), "Lumadeck 2.1 Optionen");
}

TEST_F(OptionsTest, F1WithAnyShiftStateOpensTheHelpPageAndOtherKeysDoNothing) {
    FakeOpener opener;
    Show();
    // FormKeyDown is called directly, which separates it from the dialog's other key handling:
    // Escape does nothing here, while the Cancel test shows the same key closing the dialog when
    // it is sent to an edit box.
    Panel->FormKeyDown(Qt::Key_F2, Qt::NoModifier);
    Panel->FormKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(Closed, 0);
    Panel->FormKeyDown(Qt::Key_F1, Qt::NoModifier);
    Panel->FormKeyDown(Qt::Key_F1, Qt::ShiftModifier);
    QKeyEvent ctrlF1(QEvent::KeyPress, Qt::Key_F1, Qt::ControlModifier);
    // A new key event starts out accepted, so it is set to ignored first. Otherwise the check
    // after the call would fail even if FormKeyDown left the event alone.
    ctrlF1.ignore();
    Panel->FormKeyDown(&ctrlF1);
    EXPECT_FALSE(ctrlF1.isAccepted()); // the key goes on to the focused control
    // F1 alone, with Shift and with Ctrl must give three openings, while F2 and Escape add none.
    const QStringList opened = opener.Opened(3);
    ASSERT_EQ(opened.size(), 3);
    // The address has a scheme in front of the path, so only its end is compared.
    for (const QString& address : opened)
        EXPECT_TRUE(address.endsWith(QString::fromStdString(AppPath() + "Lumadeck.htm")))
            << address.toStdString();
    EXPECT_EQ(Closed, 0);
}

TEST_F(OptionsTest, HelpButtonOpensThePageAndTheDialogStaysOpen) {
    FakeOpener opener;
    Show();
    // No THTMLhelpRouter exists in this test, so the button has to reach the page without one.
    QTest::mouseClick(Panel->Help, Qt::LeftButton);
    const QStringList opened = opener.Opened(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].contains("Lumadeck.htm"));
    EXPECT_EQ(Closed, 0);
    EXPECT_TRUE(Panel->isVisible());
}

TEST_F(OptionsTest, FormShowPointsTheHelpRouterBesideTheProgramAndHelpFallsBackToThePage) {
    FakeOpener opener;
    // The router must exist before Show, which is when its bare file name gets the program's path
    // in front. Only one router may exist at a time, so it is a local that goes away with this
    // test.
    THTMLhelpRouter router(Form.get());
    router.SetHelpType(htHTMLhelp);
    router.SetHelpfile("Lumadeck.chm");
    Show();
    EXPECT_EQ(router.Helpfile(), AppPath() + "Lumadeck.chm");
    // There is no HTML Help engine on this system: the router reports failure.
    QTest::mouseClick(Panel->Help, Qt::LeftButton);
    // The router has a help file set, yet a page address arrives: when the router cannot show its
    // help, the button turns to Lumadeck.htm beside the program.
    const QStringList opened = opener.Opened(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(QString::fromStdString(AppPath() + "Lumadeck.htm")));
}

TEST_F(OptionsTest, InfoShowsTheInfoDialogModallyAndTheOptionsStayOpen) {
    Show();
    QString shown;
    // Queued before the click, because the click does not return while the modal dialog runs. The
    // timer fires inside the dialog's own event loop, examines the dialog and closes it, which
    // lets mouseClick return. With the timer set after the click, the test would hang.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* info = dynamic_cast<TdlgInfo*>(modal)) {
            shown = info->windowTitle();
            EXPECT_EQ(info->parentWidget(), Form.get());
            info->close();
        }
    });
    QTest::mouseClick(Panel->Info, Qt::LeftButton);
    // shown stays empty if the modal widget was of another type or there was none, so this also
    // proves that the checks in the timer ran.
    EXPECT_EQ(shown, "Info");
    EXPECT_EQ(Closed, 0);
    EXPECT_TRUE(Panel->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace lumadeck::test
