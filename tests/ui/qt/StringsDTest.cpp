// The German captions: every row of the table, in order, lands on its control.
#include "ui/StringsD.h"

#include "UiTestSupport.h"
#include "ui/qt/ColorButton.h"
#include "ui/qt/FilenameEdit.h"
#include "ui/qt/FolderEdit.h"
#include "ui/qt/GermanQtTexts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace lumadeck::test {
namespace {

// Checks the German wording in three places: the caption table as data, the same texts read back
// from a live options panel, and the texts Qt supplies itself. One expected list, written out by
// hand here, serves both the table check and the panel check, so a slip in the table cannot
// confirm itself. The panel check depends on a lookup that turns a control name and a property
// into the text now in use. The browse dialog is tested separately, through the click path that
// opens it.
struct Expected {
    // The object name, matched by findChild, except for "MainForm", which stands for the form.
    const char* Control;
    // Part of the key, because one control can own two rows: "Folder" has a Caption and a Title,
    // "Texture" a DialogTitle and a Filter.
    TCaptionProperty Property;
    const char* Text;
};

using enum TCaptionProperty;

// clang-format off
const Expected Rows[40] = {
    {"MainForm", Caption, "Lumadeck Optionen"},   {"Cancel", Caption, "&Abbrechen"},
    {"OK", Caption, "OK"},                        {"Help", Caption, "&Hilfe"},
    {"FolderLabel", Caption, "Ordner"},           {"Folder", Caption, "Ordner suchen"},
    {"Folder", Title, "Wählen Sie eine Ordner mit Bildern aus"},
    {"FolderText", Caption, "Wählen Sie einen Ordner mit Bildern aus. Lumadeck zeigt alle JPEG und Bitmap Bilder aus diesem Ordner und allen Unterordnern an."},
    {"ModeText1", Caption, "Wählen Sie, wie die Bilder angezeigt werden sollen. Beim Stapel werden die Bilder zufällig auf dem Bildschrim plaziert, beim Album ordentlich als Tabelle."},
    {"DisplayText", Caption, "Nächstes Bild nach"}, {"SecondsText", Caption, "Sekunden zeigen"},
    {"RandomOrder", Caption, "Zufällige Reihenfolge"}, {"UseClear", Caption, "Bildschirm löschen nach"},
    {"PicturesText", Caption, "Bildern"},         {"PixelsText3", Caption, "Pixel"},
    {"UseSize", Caption, "Bilder skalieren auf"}, {"Stack", Caption, "Stapel"},
    {"GridText", Caption, "Mit"},                 {"RowsText", Caption, "Zeilen"},
    {"ColumnsText", Caption, "Spalten"},          {"RandomPos", Caption, "Nächste Position zufällig auswählen"},
    {"Album", Caption, "Album"},                  {"WidthText", Caption, "Breite"},
    {"PixelsText1", Caption, "Pixel"},            {"ColorText", Caption, "Farbe"},
    {"SizeText", Caption, "Größe"},               {"PixelsText2", Caption, "Pixel"},
    {"Texture", DialogTitle, "Bild suchen"},      {"Texture", Filter, "Bilder|*.jpg;*.bmp"},
    {"UseTexture", Caption, "Textur"},            {"UseColor", Caption, "Farbe"},
    {"Color", Caption, "Hintergrundfarbe"},       {"Color", OtherBtnCaption, "&Andere"},
    {"UseFrame", Caption, "Rahmen"},              {"FrameColor", Caption, "Rahmenfarbe"},
    {"FrameColor", OtherBtnCaption, "&Andere"},   {"UseShadow", Caption, "Schatten"},
    {"FadeIn", Caption, "Einblenden"},            {"FadeOut", Caption, "Ausblenden"},
    {"ModeText2", Caption, "Modus"},
};
// clang-format on

// The text a control shows (or will use) for one property.
QString Shown(QWidget* form, TOptionsPanel& panel, const char* name, TCaptionProperty property) {
    // The panel lookup below searches only the panel's descendants, so the form is answered for
    // first, with its window title as the caption.
    if (qstrcmp(name, "MainForm") == 0) return form->windowTitle();
    QWidget* control = panel.findChild<QWidget*>(name);
    // A marker instead of a null dereference: it equals no expected text, so the comparison fails
    // and the remaining rows are still checked.
    if (!control) return QStringLiteral("<missing>");
    switch (property) {
    case Caption:
        // Caption is stored differently by control type: the project's own controls answer through
        // Caption(), plain buttons and labels through text(). The casts try them in turn.
        if (auto* c = qobject_cast<TColorButton*>(control)) return c->Caption();
        if (auto* f = qobject_cast<TFolderEdit*>(control)) return f->Caption();
        if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(control)) return l->text();
        break;
    case Title:
        if (auto* f = qobject_cast<TFolderEdit*>(control)) return f->Title();
        break;
    case DialogTitle:
        if (auto* f = qobject_cast<TFilenameEdit*>(control)) return f->DialogTitle();
        break;
    case Filter:
        if (auto* f = qobject_cast<TFilenameEdit*>(control)) return f->Filter();
        break;
    case OtherBtnCaption:
        if (auto* c = qobject_cast<TColorButton*>(control)) return c->OtherBtnCaption();
        break;
    }
    // Reached when the control exists but is of a type without the requested property, for example
    // Filter asked of a label.
    return QStringLiteral("<no such property>");
}

TEST_F(OptionsTest, GermanCaptionTableHasTheFortyRowsInOrder) {
    // Must be an ASSERT: a shorter table would otherwise be indexed past its end in the loop.
    ASSERT_EQ(GermanCaptions.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        SCOPED_TRACE(i + 1);
        // Compares characters; EXPECT_EQ on two const char pointers would compare addresses.
        EXPECT_STREQ(GermanCaptions[i].Control, Rows[i].Control);
        EXPECT_EQ(GermanCaptions[i].Property, Rows[i].Property);
        EXPECT_STREQ(GermanCaptions[i].Text, Rows[i].Text);
    }
}

TEST_F(OptionsTest, GermanCaptionsReplaceTheEnglishOnes) {
    EXPECT_EQ(Panel->UseTexture->text(), "Texture");
    // Already German before the call, but without the mnemonic, so the later "&Abbrechen" row
    // still detects a change.
    EXPECT_EQ(Panel->Cancel->text(), "Abbrechen");
    EXPECT_EQ(Panel->Texture->Filter(), "Images|*.jpg;*.bmp");
    EXPECT_EQ(Panel->Texture->DialogTitle(), "");
    EXPECT_EQ(Panel->Color->OtherBtnCaption(), "&Other");

    Panel->ApplyGermanCaptions(Form.get());
    // Reads back only after the whole table is applied, so a row that overwrote another's text
    // would show up. The expected texts are decoded as UTF-8 because of umlauts such as in
    // "Größe".
    for (const Expected& row : Rows)
        EXPECT_EQ(Shown(Form.get(), *Panel, row.Control, row.Property), QString::fromUtf8(row.Text))
            << row.Control;
    // Texts outside the table keep their value.
    EXPECT_EQ(Panel->Info->text(), "&Info");
    EXPECT_EQ(Panel->OK->text(), "OK");
}

TEST_F(OptionsTest, TextureBrowseDialogIsTitledBildSuchenWithFilterBilder) {
    // ApplyGermanCaptions is not called here, so the German texts have to arrive through showing
    // the form.
    Panel->FormShow(Form.get());
    QString title;
    QStringList filters;
    // Stands in for running the dialog, which would wait for a user. Title and filters are copied
    // out while the dialog exists, and Rejected ends it as a cancel, with no file chosen.
    Panel->Texture->RunDialog = [&](QFileDialog& dialog) {
        title = dialog.windowTitle();
        filters = dialog.nameFilters();
        return int(QDialog::Rejected);
    };
    QTest::mouseClick(Panel->UseTexture, Qt::LeftButton);
    QTest::mouseClick(Panel->Texture->Button(), Qt::LeftButton);
    EXPECT_EQ(title, "Bild suchen");
    // The stored filter "Bilder|*.jpg;*.bmp" reaches Qt in its own form: the part before the bar
    // becomes the name, and the patterns go in parentheses, separated by a space.
    EXPECT_EQ(filters, QStringList{"Bilder (*.jpg *.bmp)"});
}

// Needs no panel, only an existing application object, since instance() is dereferenced.
TEST(GermanQtTexts, TheAnswerTellsWhetherQtsOwnTextsAreGerman) {
    // The file and colour choosers and the standard buttons come from Qt itself. Whether this
    // machine has Qt's German translation is no concern of the program: without it the texts
    // stay English, and the answer says which it is.
    const bool german = InstallGermanQtTexts(*QCoreApplication::instance());
    // translate() returns the source text when no translation is found, which gives the English
    // branch its expected value.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              german ? "Abbrechen" : "Cancel");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              german ? "Datei&name:" : "File &name:");
}

} // namespace
} // namespace lumadeck::test
