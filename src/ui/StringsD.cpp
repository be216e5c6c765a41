/*
 * Keeps the German texts in one table and writes them to the options dialog through the
 * TOptionsView interface. Each row names a control, the property to set and the text; a control
 * with several texts has a row for each, as "Folder" has for Caption and Title.
 * ApplyGermanCaptions walks the table from top to bottom and keeps no state, so it can run again
 * each time the form is shown.
 */
#include "ui/StringsD.h"

#include <string_view>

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

void ApplyGermanCaptions(TOptionsView& view) {
    // The table's size is fixed at 40 here and in the header, so both must change when a row is
    // added or removed. With fewer rows than that, the rest would hold null pointers, which the
    // string_view below must not be given.
    for (const TCaptionRow& row : GermanCaptions) {
        // The form is not looked up as a control, and its row's Property is not used. Wrapping the
        // name in a string_view compares characters instead of pointers.
        if (std::string_view(row.Control) == "MainForm") {
            view.SetFormCaption(row.Text);
        } else if (const auto control = FindOptionsControl(row.Control)) {
            // A name that FindOptionsControl does not know is skipped without a message, so a
            // misspelt row leaves that control's text as it was.
            view.SetCaption(*control, row.Property, row.Text);
        }
    }
}

} // namespace lumadeck
