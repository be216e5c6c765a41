// The dialog's own controls on their own: spin box, file-name box, colour button with its
// palette, folder box with the browse-for-folder dialog.
#include "ui/qt/BrowseDirectoryDlg.h"
#include "ui/qt/ColorButton.h"
#include "ui/qt/FilenameEdit.h"
#include "ui/qt/FolderEdit.h"
#include "ui/qt/SpinEdit.h"
#include "ui/qt/UiUtils.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace lumadeck::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Spin box

TEST(SpinEdit, TypingKeepsToDigitsAndSignsAndReadsOddTextAsTheMinimum) {
    TSpinEdit spin;
    spin.SetRange(1, 300);
    spin.SetValue(25);
    // SetValue left "25" in the box, and the typed characters would be added to it.
    spin.Edit()->clear();
    // The letters, the space and the full stop are dropped one by one while the digits around them
    // stay, which leaves 42.
    QTest::keyClicks(spin.Edit(), "4a2 .x");
    EXPECT_EQ(spin.Text(), "42");
    QTest::keyClick(spin.Edit(), Qt::Key_Backspace);
    EXPECT_EQ(spin.Text(), "4");

    // Text that is no number, such as "12-3" or one too long for 32 bits, reads as 1; a real
    // number outside the range reads as the nearest bound, so "301" gives 300.
    struct {
        const char* Text;
        int Value;
    } const reads[] = {{"", 1},   {"-", 1},    {"+7", 7},          {"0", 1},     {"301", 300},
                       {"-5", 1}, {"12-3", 1}, {"99999999999", 1}, {"300", 300}, {"150", 150}};
    for (const auto& r : reads) {
        // setText places the text without the checks that typing goes through, so Value has to
        // cope with whatever stands in the box.
        spin.Edit()->setText(QString::fromLatin1(r.Text));
        EXPECT_EQ(spin.Value(), r.Value) << r.Text;
    }
    // Pasted text is held to the same characters.
    spin.Edit()->clear();
    // Unlike setText, insert passes through the line edit's validation, as pasting does.
    spin.Edit()->insert(QStringLiteral("abc"));
    EXPECT_EQ(spin.Text(), "");
}

TEST(SpinEdit, SetValueClampsAndArrowsAndButtonsStepWithinTheRange) {
    TSpinEdit spin;
    spin.SetRange(50, 1000);
    spin.SetIncrement(10);
    spin.SetValue(5000);
    EXPECT_EQ(spin.Text(), "1000");
    spin.SetValue(-1);
    EXPECT_EQ(spin.Text(), "50");

    // Already at the minimum: the step down would give 40 and is held at 50.
    QTest::keyClick(spin.Edit(), Qt::Key_Down);
    EXPECT_EQ(spin.Value(), 50);
    QTest::keyClick(spin.Edit(), Qt::Key_Up);
    EXPECT_EQ(spin.Value(), 60);
    spin.SetValue(995);
    QTest::keyClick(spin.Edit(), Qt::Key_Up);
    EXPECT_EQ(spin.Value(), 1000);
    // The buttons need a size and a visible parent before mouse clicks can reach them.
    spin.resize(50, 21);
    spin.show();
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin.Value(), 990);
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    // The first click goes from 990 to 1000, the second has no room left and changes nothing.
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin.Value(), 1000);
}

TEST(SpinEdit, DisablingTheBoxDisablesItsButtons) {
    TSpinEdit spin;
    spin.SetRange(1, 10);
    spin.SetValue(5);
    // Goes through the helper the dialog's edit boxes share; it must reach the buttons and the
    // inner line edit as well as the outer widget.
    SetEditEnabled(&spin, false);
    EXPECT_FALSE(spin.UpButton()->isEnabled());
    EXPECT_FALSE(spin.DownButton()->isEnabled());
    EXPECT_FALSE(spin.Edit()->isEnabled());
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin.Value(), 5);
    SetEditEnabled(&spin, true);
    EXPECT_TRUE(spin.UpButton()->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// File-name box

TEST(FilenameEdit, BrowseOpensTheOpenDialogWithTitleFilterAndReadOnlyAndTakesTheFullPath) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("Papier.jpg"));
    // The dialog accepts existing files only, so the picture has to be on disk before it can be
    // selected.
    QFile(picture).open(QIODevice::WriteOnly);

    TFilenameEdit edit;
    edit.SetFilter(QStringLiteral("Bilder|*.jpg;*.bmp"));
    edit.SetDialogTitle(QStringLiteral("Bild suchen"));
    // The file does not exist but its folder does, and that is enough for the dialog to open in
    // that folder.
    edit.SetText(dir.filePath(QStringLiteral("missing.jpg")));
    int runs = 0;
    // Takes the place of the modal run. It receives the dialog fully set up, checks it, selects a
    // file and returns the code a user's click on Open would give.
    edit.RunDialog = [&](QFileDialog& dialog) {
        ++runs;
        EXPECT_EQ(dialog.windowTitle(), "Bild suchen");
        EXPECT_EQ(dialog.nameFilters(), QStringList{"Bilder (*.jpg *.bmp)"});
        EXPECT_TRUE(dialog.testOption(QFileDialog::ReadOnly));
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        // Both sides are made canonical because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        dialog.selectFile(picture);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(edit.Button(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(edit.Text(), picture);

    // Cancel keeps the text.
    edit.RunDialog = [](QFileDialog&) { return int(QDialog::Rejected); };
    edit.ButtonClick();
    EXPECT_EQ(edit.Text(), picture);

    SetEditEnabled(&edit, false);
    EXPECT_FALSE(edit.Button()->isEnabled());
}

TEST(FilenameEdit, FiltersConvertEntryByEntry) {
    // The bar separates label from patterns and the semicolon separates patterns; Qt wants the
    // patterns in brackets with spaces between them.
    EXPECT_EQ(TFilenameEdit::NameFilters("Images|*.jpg;*.bmp"),
              QStringList{"Images (*.jpg *.bmp)"});
    // Parts are taken in pairs: A with *.a, then B with *.b;*.c, which makes two entries from four
    // parts.
    EXPECT_EQ(TFilenameEdit::NameFilters("A|*.a|B|*.b;*.c"),
              (QStringList{"A (*.a)", "B (*.b *.c)"}));
    // No filter gives an empty list, not a list with one empty entry.
    EXPECT_TRUE(TFilenameEdit::NameFilters("").isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Colour button

TEST(ColorButton, PaletteHasTheTwentyColoursInFourColumnsOfFive) {
    ASSERT_EQ(PaletteColors.size(), 20u);
    QWidget host;
    host.resize(200, 200);
    // The host owns the button and deletes it, so the test does not.
    auto* button = new TColorButton(&host);
    button->setGeometry(20, 20, 50, 22);
    host.show();
    QTest::mouseClick(button, Qt::LeftButton);
    TColorPalette* palette = button->Palette();
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    // Column 3, row 4 is magenta; column 1, row 5 the pale green.
    QToolButton* magenta = palette->Swatch(2, 3);
    // Swatch counts from zero and takes the column first, so column 1, row 5 is Swatch(0, 4).
    QToolButton* green = palette->Swatch(0, 4);
    EXPECT_EQ(magenta->property("color").toUInt(), 0xFF00FFu);
    EXPECT_EQ(green->property("color").toUInt(), 0xBFD7BFu);
    // Columns left to right, rows top to bottom.
    EXPECT_LT(palette->Swatch(0, 0)->x(), palette->Swatch(1, 0)->x());
    EXPECT_EQ(palette->Swatch(0, 0)->y(), palette->Swatch(3, 0)->y());
    EXPECT_LT(palette->Swatch(0, 0)->y(), palette->Swatch(0, 4)->y());
    QTest::mouseClick(magenta, Qt::LeftButton);
    EXPECT_EQ(button->Color(), 0xFF00FFu);
    // The palette may outlive the click for a moment, so the test waits for the button to let go
    // of it. The palette and swatch pointers must not be used from here on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->Palette() == nullptr; }, 10000));
}

TEST(ColorButton, PaletteDropsBelowOrAboveWhenThereIsNoRoomBelow) {
    TColorButton button;
    TColorPalette palette(&button);
    const QRect workArea(0, 0, 800, 600);
    // There is room below, so the palette starts right under the button at 100 + 22 = 122.
    palette.PlaceAt(QRect(100, 100, 50, 22), workArea);
    EXPECT_EQ(palette.pos(), QPoint(100, 122));
    // The button ends at 590 and leaves 10 pixels of the work area, so the palette goes above and
    // its lower edge meets the button's top at 568.
    palette.PlaceAt(QRect(100, 590 - 22, 50, 22), workArea);
    EXPECT_EQ(palette.y() + palette.height(), 590 - 22);
    // Starting at 780 the palette would run past the right edge, so it moves left until it ends at
    // 800.
    palette.PlaceAt(QRect(780, 100, 50, 22), workArea);
    EXPECT_EQ(palette.x() + palette.width(), 800);
}

TEST(ColorButton, OtherOpensTheColourDialogAndKeepsTheCustomColoursForTheRun) {
    QWidget host;
    auto* button = new TColorButton(&host);
    button->SetOtherBtnCaption(QStringLiteral("&Andere"));
    host.show();
    // Until a colour has been chosen in the dialog, the other colour is the button face of the
    // current application palette.
    const TColor face = FromQColor(QApplication::palette().color(QPalette::Button));
    EXPECT_EQ(button->OtherColor(), face);
    // The custom colours belong to the class, not to one button, so white is found here only if
    // nothing earlier in this process has set one.
    for (TColor c : TColorButton::CustomColors())
        EXPECT_EQ(c, clWhite);

    button->DropDown();
    ASSERT_NE(button->Palette(), nullptr);
    EXPECT_EQ(button->Palette()->OtherButton()->text(), "&Andere");
    EXPECT_EQ(button->Palette()->OtherSwatch()->property("color").toUInt(), face);

    int runs = 0;
    // Plays the user in the colour dialog: checks what it opens with, changes custom colour 3 and
    // picks a new colour. The button must copy both back after Accepted.
    button->RunColorDialog = [&](QColorDialog& dialog) {
        ++runs;
        EXPECT_EQ(FromQColor(dialog.currentColor()), runs == 1 ? face : 0x336699u);
        EXPECT_EQ(QColorDialog::customColor(3),
                  runs == 1 ? QColor(Qt::white) : QColor(0x12, 0x34, 0x56));
        QColorDialog::setCustomColor(3, QColor(0x12, 0x34, 0x56));
        // A TColor keeps red in its lowest byte, so this is red 0x99, green 0x66, blue 0x33.
        dialog.setCurrentColor(ToQColor(0x336699));
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(button->Palette()->OtherButton(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(button->Color(), 0x336699u);
    EXPECT_EQ(button->OtherColor(), 0x336699u);
    // The same byte order again: the custom colour is kept as 0x563412.
    EXPECT_EQ(TColorButton::CustomColors()[3], FromQColor(QColor(0x12, 0x34, 0x56)));

    // Another button later in the run sees the same custom colours.
    TColorButton other;
    other.SetColor(0x000000);
    other.RunColorDialog = [&](QColorDialog& dialog) {
        EXPECT_EQ(QColorDialog::customColor(3), QColor(0x12, 0x34, 0x56));
        (void)dialog;
        return int(QDialog::Rejected);
    };
    // Called directly, without a palette open; the dialog must start from the shared custom
    // colours all the same.
    other.ChooseOtherColor();
    EXPECT_EQ(other.Color(), 0x000000u); // cancelled: unchanged

    // The other swatch now offers the chosen colour.
    button->SetColor(0);
    // The swatch takes the remembered colour without asking, so no dialog hook is needed. The
    // button's own colour was set to 0 first, which shows that the click brings 0x336699 back.
    button->RunColorDialog = nullptr;
    button->DropDown();
    QTest::mouseClick(button->Palette()->OtherSwatch(), Qt::LeftButton);
    EXPECT_EQ(button->Color(), 0x336699u);
}

TEST(ColorButton, KeepsAStoredColourExactly) {
    TColorButton button;
    // The high byte is set, and a trip through QColor's red, green and blue would lose it, so the
    // button has to keep the number itself.
    button.SetColor(0x80000005); // a system colour number from an old store
    EXPECT_EQ(button.Color(), 0x80000005u);
    EXPECT_EQ(ToQColor(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(FromQColor(QColor(0x99, 0x66, 0x33)), 0x00336699u);
}

// ---------------------------------------------------------------------------------------------
// Folder box and the browse-for-folder dialog

class FolderEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Edit.SetCaption(QStringLiteral("Ordner suchen"));
        Edit.SetTitle(QStringLiteral("Wählen Sie eine Ordner mit Bildern aus"));
        Edit.SetDirectInput(false);
        // Replaces the modal run for each test of the fixture: it notes what the dialog was given,
        // then either cancels or selects Answer and confirms.
        Edit.RunDialog = [this](TBrowseDirectoryDlg& dialog) {
            Caption = dialog.Caption();
            Title = dialog.Title();
            Opened.push_back(dialog.Selection());
            EXPECT_TRUE(dialog.Center());
            EXPECT_EQ(dialog.Root(), "/");
            // Asks for null, not empty: a default QString means cancel.
            if (Answer.isNull()) return false;
            dialog.SetSelection(Answer);
            return true;
        };
    }

    QTemporaryDir Dir;
    TFolderEdit Edit;
    QString Answer; // null: the user cancels
    QString Caption, Title;
    QStringList Opened; // the selection each dialog opened with
};

TEST_F(FolderEditTest, TypingIsOffAndTheDialogGetsCaptionAndTitle) {
    EXPECT_TRUE(Edit.Edit()->isReadOnly());
    // The line edit is read-only, so keys have no effect and the text changes only through SetText
    // or the dialog.
    QTest::keyClicks(Edit.Edit(), "abc");
    EXPECT_EQ(Edit.Text(), "");
    Edit.ButtonClick();
    EXPECT_EQ(Caption, "Ordner suchen");
    EXPECT_EQ(Title, QString::fromUtf8("Wählen Sie eine Ordner mit Bildern aus"));
}

TEST_F(FolderEditTest, OpensWithNoSelectionForAMissingOrEmptyFolder) {
    Edit.SetText(Dir.filePath(QStringLiteral("gone")));
    Edit.ButtonClick();
    Edit.SetText(QString());
    Edit.ButtonClick();
    // Two openings, both without a selection: a folder that is not there is treated like no folder
    // at all.
    EXPECT_EQ(Opened, (QStringList{QString(), QString()}));
    // Cancelled: the box keeps its text.
    EXPECT_EQ(Edit.Text(), "");
    Edit.SetText(QStringLiteral("/"));
    Edit.ButtonClick();
    EXPECT_EQ(Opened.last(), "/");
    EXPECT_EQ(Edit.Text(), "/");
}

TEST_F(FolderEditTest, AChosenFolderBecomesTheTextAndTheInitialDir) {
    Edit.SetText(QStringLiteral("/"));
    Answer = Dir.path();
    Edit.ButtonClick();
    EXPECT_EQ(Edit.Text(), Dir.path());
    // A confirmed choice is remembered apart from the text; the next step relies on it.
    EXPECT_EQ(Edit.InitialDir(), Dir.path());

    // A before-dialog event that empties the folder: the dialog opens at the initial folder.
    Edit.OnBeforeDialog = [](QString& folder, bool&) { folder.clear(); };
    // Back to cancelling, so the following openings change neither the text nor the initial
    // folder.
    Answer = QString();
    Edit.ButtonClick();
    // With the folder emptied, the remembered one steps in. In the test above nothing had been
    // chosen yet, so an empty box opened with no selection.
    EXPECT_EQ(Opened.last(), Dir.path());

    // A before-dialog event that says no: no dialog at all.
    Edit.OnBeforeDialog = [](QString&, bool& go) { go = false; };
    const auto before = Opened.size();
    Edit.ButtonClick();
    // The hook adds one entry for each dialog it runs, so an unchanged count proves that none was
    // opened.
    EXPECT_EQ(Opened.size(), before);

    // The after-dialog event may change the result or drop it.
    Edit.OnBeforeDialog = nullptr;
    Answer = QStringLiteral("/");
    Edit.OnAfterDialog = [](QString& folder, bool& go) {
        // The flag arrives as true because the dialog was confirmed; the event could set it to
        // false to drop the result.
        EXPECT_TRUE(go);
        folder = QStringLiteral("/tmp-not-there");
    };
    Edit.ButtonClick();
    // The event's folder is taken as it is, even though it does not exist; only remembering it as
    // the initial folder asks for that.
    EXPECT_EQ(Edit.Text(), "/tmp-not-there");
    EXPECT_EQ(Edit.InitialDir(), Dir.path()); // not an existing folder: not remembered
    ASSERT_NE(Edit.BrowseDialog(), nullptr);
}

TEST(BrowseDirectoryDlg, TreeStartsAtTheRootSelectsTheFolderAndReturnsTheChoice) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Urlaub/2020")));
    // CurrentFolder is compared as text, so a symbolic link in the temporary path has to be
    // resolved first.
    const QString folder = QDir(dir.filePath(QStringLiteral("Urlaub/2020"))).canonicalPath();
    TBrowseDirectoryDlg dialog;
    dialog.SetCaption(QStringLiteral("Ordner suchen"));
    dialog.SetTitle(QStringLiteral("Wählen Sie"));
    dialog.SetSelection(folder);
    // Carries caption, title and selection over to the window without running it, so it has to
    // come after the setters.
    dialog.Prepare();
    EXPECT_EQ(dialog.windowTitle(), "Ordner suchen");
    EXPECT_EQ(dialog.CurrentFolder(), folder);
    // The first entry of the tree is the root folder itself, not its contents, so that it can be
    // chosen too.
    const QModelIndex top = dialog.Tree()->model()->index(0, 0, dialog.Tree()->rootIndex());
    EXPECT_EQ(top.data(QFileSystemModel::FilePathRole).toString(), "/");

    // Execute blocks in an event loop of its own, so the confirmation is queued beforehand and
    // runs inside that loop.
    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Selection(), folder);

    // Nothing selected: OK cannot confirm.
    dialog.SetSelection(QString());
    // Needed again after the change: it also has to clear the folder the first run left selected.
    dialog.Prepare();
    EXPECT_EQ(dialog.CurrentFolder(), "");
    QTimer::singleShot(0, &dialog, [&] {
        dialog.accept(); // refused: no folder
        EXPECT_TRUE(dialog.isVisible());
        // Since accept was refused, the dialog is still running, and without this Execute would
        // never return.
        dialog.reject();
    });
    EXPECT_FALSE(dialog.Execute());
}

} // namespace
} // namespace lumadeck::test
