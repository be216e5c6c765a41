#pragma once
// The German captions of the options dialog. The dialog is built with English captions; these
// replace them every time the form is shown.
#include <array>

class QWidget;

namespace lumadeck {

class TOptionsPanel;

enum class TCaptionProperty {
    Caption,         // the visible text (the title bar for the form)
    Title,           // the folder box: instruction text of its browse dialog
    DialogTitle,     // the file-name box: title of its open-file dialog
    Filter,          // the file-name box: filter of its open-file dialog
    OtherBtnCaption, // the colour button: caption of the palette's "Other" button
};

struct TCaptionRow {
    const char* Control; // the control's name; "MainForm" for the form itself
    TCaptionProperty Property;
    const char* Text; // UTF-8
};

// Every text that ApplyGermanCaptions sets, in the order it sets them.
extern const std::array<TCaptionRow, 40> GermanCaptions;

// Puts the German texts on the form (its title) and on the dialog's controls, in table order.
// `form` may be null; the title is then left alone.
void ApplyGermanCaptions(QWidget* form, TOptionsPanel& options);

} // namespace lumadeck
