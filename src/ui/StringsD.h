#pragma once
// The German captions of the options dialog. The dialog is built with English captions; these
// replace them every time the form is shown.
#include "ui/OptionsView.h"

#include <array>

namespace lumadeck {

struct TCaptionRow {
    const char* Control; // the control's name; "MainForm" for the form itself
    TCaptionProperty Property;
    const char* Text; // UTF-8
};

// Every text that ApplyGermanCaptions sets, in the order it sets them.
extern const std::array<TCaptionRow, 40> GermanCaptions;

// Puts the German texts on the form (its title) and on the dialog's controls, in table order.
void ApplyGermanCaptions(TOptionsView& view);

} // namespace lumadeck
