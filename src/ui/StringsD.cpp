#include "ui/StringsD.h"

#include "ui/ColorButton.h"
#include "ui/FilenameEdit.h"
#include "ui/FolderEdit.h"
#include "ui/OptionsPanel.h"

#include <QAbstractButton>
#include <QLabel>

namespace lumadeck {

using enum TCaptionProperty;

// clang-format off
const std::array<TCaptionRow, 40> GermanCaptions{{
    {"MainForm",     Caption,         "Lumadeck Optionen"},
    {"Cancel",       Caption,         "&Abbrechen"},
    {"OK",           Caption,         "OK"},
    {"Help",         Caption,         "&Hilfe"},
    {"FolderLabel",  Caption,         "Ordner"},
    {"Folder",       Caption,         "Ordner suchen"},
    {"Folder",       Title,           "Wählen Sie eine Ordner mit Bildern aus"},
    {"FolderText",   Caption,         "Wählen Sie einen Ordner mit Bildern aus. Lumadeck zeigt alle "
                                      "JPEG und Bitmap Bilder aus diesem Ordner und allen "
                                      "Unterordnern an."},
    {"ModeText1",    Caption,         "Wählen Sie, wie die Bilder angezeigt werden sollen. Beim "
                                      "Stapel werden die Bilder zufällig auf dem Bildschrim "
                                      "plaziert, beim Album ordentlich als Tabelle."},
    {"DisplayText",  Caption,         "Nächstes Bild nach"},
    {"SecondsText",  Caption,         "Sekunden zeigen"},
    {"RandomOrder",  Caption,         "Zufällige Reihenfolge"},
    {"UseClear",     Caption,         "Bildschirm löschen nach"},
    {"PicturesText", Caption,         "Bildern"},
    {"PixelsText3",  Caption,         "Pixel"},
    {"UseSize",      Caption,         "Bilder skalieren auf"},
    {"Stack",        Caption,         "Stapel"},
    {"GridText",     Caption,         "Mit"},
    {"RowsText",     Caption,         "Zeilen"},
    {"ColumnsText",  Caption,         "Spalten"},
    {"RandomPos",    Caption,         "Nächste Position zufällig auswählen"},
    {"Album",        Caption,         "Album"},
    {"WidthText",    Caption,         "Breite"},
    {"PixelsText1",  Caption,         "Pixel"},
    {"ColorText",    Caption,         "Farbe"},
    {"SizeText",     Caption,         "Größe"},
    {"PixelsText2",  Caption,         "Pixel"},
    {"Texture",      DialogTitle,     "Bild suchen"},
    {"Texture",      Filter,          "Bilder|*.jpg;*.bmp"},
    {"UseTexture",   Caption,         "Textur"},
    {"UseColor",     Caption,         "Farbe"},
    {"Color",        Caption,         "Hintergrundfarbe"},
    {"Color",        OtherBtnCaption, "&Andere"},
    {"UseFrame",     Caption,         "Rahmen"},
    {"FrameColor",   Caption,         "Rahmenfarbe"},
    {"FrameColor",   OtherBtnCaption, "&Andere"},
    {"UseShadow",    Caption,         "Schatten"},
    {"FadeIn",       Caption,         "Einblenden"},
    {"FadeOut",      Caption,         "Ausblenden"},
    {"ModeText2",    Caption,         "Modus"},
}};
// clang-format on

namespace {

void SetCaption(QWidget* control, const QString& text) {
    if (auto* colour = qobject_cast<TColorButton*>(control))
        colour->SetCaption(text);
    else if (auto* folder = qobject_cast<TFolderEdit*>(control))
        folder->SetCaption(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
}

void Apply(QWidget* control, TCaptionProperty property, const QString& text) {
    switch (property) {
    case Caption:
        SetCaption(control, text);
        break;
    case Title:
        if (auto* folder = qobject_cast<TFolderEdit*>(control)) folder->SetTitle(text);
        break;
    case DialogTitle:
        if (auto* file = qobject_cast<TFilenameEdit*>(control)) file->SetDialogTitle(text);
        break;
    case Filter:
        if (auto* file = qobject_cast<TFilenameEdit*>(control)) file->SetFilter(text);
        break;
    case OtherBtnCaption:
        if (auto* colour = qobject_cast<TColorButton*>(control)) colour->SetOtherBtnCaption(text);
        break;
    }
}

} // namespace

void ApplyGermanCaptions(QWidget* form, TOptionsPanel& options) {
    for (const TCaptionRow& row : GermanCaptions) {
        const QString text = QString::fromUtf8(row.Text);
        if (qstrcmp(row.Control, "MainForm") == 0) {
            if (form) form->setWindowTitle(text);
            continue;
        }
        if (QWidget* control = options.findChild<QWidget*>(QLatin1String(row.Control)))
            Apply(control, row.Property, text);
    }
}

} // namespace lumadeck
