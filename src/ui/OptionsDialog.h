#pragma once
// TOptionsDialog: the rules of the options dialog, apart from any toolkit. It fills the
// dialog's controls from the stored settings and stores them back, keeps the enabled states by
// one rule (CheckEnabled), puts the German captions and the version on the form, and answers
// the four buttons and F1. It works on the controls through a TOptionsView, which the Qt form
// and the Win32 dialog implement.
#include "settings/Settings.h"
#include "ui/OptionsView.h"

#include <string>

namespace lumadeck {

// The virtual key code of F1, which opens the help.
inline constexpr int VK_F1_KEY = 112;

// The text of the program's error box for an error: its message with a full stop at the end.
std::string ErrorBoxText(const std::string& message);

class TOptionsDialog {
public:
    // Puts the defaults into the view's controls and runs CheckEnabled.
    explicit TOptionsDialog(TOptionsView& view);

    // Every time the form is shown: German captions, the version in the title, the random
    // generator seeded, the help file beside the program, the stored settings loaded, the
    // panels shown, CheckEnabled.
    void FormShow();
    // The first step of FormShow: the German captions, and the version in the title.
    void PutCaptions();
    // Any key while the form is active (a virtual key code): F1 runs HelpClick.
    void FormKeyDown(int virtualKey);
    // The enable rule; no other effect.
    void CheckEnabled();
    // Stored values -> controls: clamped into the spin boxes' ranges; of a radio pair stored
    // with both true the second wins, with both false neither is checked.
    void LoadSettings();
    // Controls -> stored values, all 23 in table order; throws on the first failed write.
    void SaveSettings();
    // SaveSettings, then the form closes; a failed write shows the error box instead.
    void OKClick();
    // Closes the form without storing.
    void CancelClick();
    void InfoClick();
    // The help contents through the help router; on failure, or any error, the help page in the
    // browser.
    void HelpClick();

    // The 23 values as the controls hold them now (spin boxes read within their ranges).
    TSettingsValues ControlValues() const;
    // Puts values into the controls as LoadSettings does (no CheckEnabled).
    void PutValues(const TSettingsValues& values);

private:
    void PutSwitch(TOptionsControl control, bool checked);

    TOptionsView& FView;
};

} // namespace lumadeck
