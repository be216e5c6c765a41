#pragma once
// What the options dialog's rules (TOptionsDialog) need of a toolkit's form: the state of each
// control, its enabled state and texts, and the few things only the toolkit can do (boxes,
// closing the form). The Qt form and the Win32 dialog implement it; tests use a plain record.
#include "platform/Color.h"
#include "ui/OptionsLayout.h"
#include "util/WebUtils.h"

#include <string>

namespace lumadeck {

// Which text of a control a caption sets.
enum class TCaptionProperty {
    Caption,         // the visible text (the title bar for the form)
    Title,           // the folder box: instruction text of its browse dialog
    DialogTitle,     // the file-name box: title of its open-file dialog
    Filter,          // the file-name box: filter of its open-file dialog
    OtherBtnCaption, // the colour button: caption of the palette's "Other" button
};

class TOptionsView {
public:
    virtual ~TOptionsView() = default;

    // The text of a folder box, file-name box or spin box (UTF-8), as the user sees it.
    virtual std::string ControlText(TOptionsControl control) const = 0;
    virtual void SetControlText(TOptionsControl control, const std::string& text) = 0;

    // The checked state of a check box or radio button. Setting a radio button touches only
    // that button (the rules uncheck its partner), so a pair can be left with neither checked.
    virtual bool Checked(TOptionsControl control) const = 0;
    virtual void SetChecked(TOptionsControl control, bool checked) = 0;

    // The colour of a colour button, kept exactly as set (0x00BBGGRR).
    virtual TColor ControlColor(TOptionsControl control) const = 0;
    virtual void SetControlColor(TOptionsControl control, TColor color) = 0;

    // Enables or disables a control (with its buttons). `editLook`: an edit box that also takes
    // the window colour when enabled and the button-face colour when disabled.
    virtual void SetEnabled(TOptionsControl control, bool enabled, bool editLook) = 0;

    // Sets one text of a control.
    virtual void SetCaption(TOptionsControl control, TCaptionProperty property,
                            const std::string& text) = 0;
    // The form's title bar.
    virtual std::string FormCaption() const = 0;
    virtual void SetFormCaption(const std::string& text) = 0;

    // Makes a panel or label visible.
    virtual void ShowControl(TOptionsControl control) = 0;

    // The program's error box (error icon, OK button), modal; returns when it is closed.
    virtual void ShowErrorBox(const std::string& title, const std::string& text) = 0;
    // A new Info dialog, modal, freed when it closes.
    virtual void ShowInfoDialog() = 0;
    // The help router: its help file, and the help contents (may throw).
    virtual void SetHelpFile(const std::string& path) = 0;
    virtual bool ShowHelpContents() = 0;
    // The form's window, the parent of what the dialog opens in the browser.
    virtual WindowHandle FormWindow() const = 0;
    // Closes the main form, which ends the program.
    virtual void CloseMainForm() = 0;
};

} // namespace lumadeck
