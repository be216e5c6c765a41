/*
 * Plain storage behind the options dialog's rules: setters fill a slot per control, getters read
 * it back, and the two functions at the end run the rules over a temporary set.
 */
#include "app/HiddenOptionsControls.h"

#include "ui/OptionsDialog.h"

namespace lumadeck {

// The enum value is the index, with no range check, so it must stay below OptionsControlCount.
THiddenOptionsControls::Control& THiddenOptionsControls::At(TOptionsControl control) {
    return FControls[static_cast<std::size_t>(control)];
}

const THiddenOptionsControls::Control& THiddenOptionsControls::At(TOptionsControl control) const {
    return FControls[static_cast<std::size_t>(control)];
}

std::string THiddenOptionsControls::ControlText(TOptionsControl control) const {
    return At(control).Text;
}

void THiddenOptionsControls::SetControlText(TOptionsControl control, const std::string& text) {
    At(control).Text = text;
}

bool THiddenOptionsControls::Checked(TOptionsControl control) const {
    return At(control).Checked;
}

// Changes this slot only; unchecking a radio partner takes a separate call.
void THiddenOptionsControls::SetChecked(TOptionsControl control, bool checked) {
    At(control).Checked = checked;
}

TColor THiddenOptionsControls::ControlColor(TOptionsControl control) const {
    return At(control).Color;
}

void THiddenOptionsControls::SetControlColor(TOptionsControl control, TColor color) {
    At(control).Color = color;
}

TSettingsValues LoadStoredValues() {
    // Declared before rules, which is built on it, so it is destroyed last.
    THiddenOptionsControls controls;
    TOptionsDialog rules(controls);
    rules.LoadSettings();
    return rules.ControlValues();
}

std::string ShownFormCaption() {
    THiddenOptionsControls controls;
    TOptionsDialog rules(controls);
    // Must precede the read below, since FormCaption just returns what SetFormCaption last stored.
    rules.PutCaptions();
    return controls.FormCaption();
}

} // namespace lumadeck
