#pragma once
// The options dialog's controls as the saver runs have them: hidden, never on the screen, only
// holding what the dialog's rules put in. The saver run loads the stored settings into them
// through the rules (clamping, radio pairs) and hands what they then hold to the slideshow.
#include "settings/Settings.h"
#include "ui/OptionsView.h"

#include <array>

namespace lumadeck {

class THiddenOptionsControls final : public TOptionsView {
public:
    std::string ControlText(TOptionsControl control) const override;
    void SetControlText(TOptionsControl control, const std::string& text) override;
    bool Checked(TOptionsControl control) const override;
    void SetChecked(TOptionsControl control, bool checked) override;
    TColor ControlColor(TOptionsControl control) const override;
    void SetControlColor(TOptionsControl control, TColor color) override;
    // Nothing of these shows while the controls are hidden.
    void SetEnabled(TOptionsControl, bool, bool) override {}
    void SetCaption(TOptionsControl, TCaptionProperty, const std::string&) override {}
    std::string FormCaption() const override { return FFormCaption; }
    void SetFormCaption(const std::string& text) override { FFormCaption = text; }
    void ShowControl(TOptionsControl) override {}
    void ShowErrorBox(const std::string&, const std::string&) override {}
    void ShowInfoDialog() override {}
    void SetHelpFile(const std::string&) override {}
    bool ShowHelpContents() override { return false; }
    WindowHandle FormWindow() const override { return 0; }
    void CloseMainForm() override {}

private:
    struct Control {
        std::string Text;
        bool Checked = false;
        TColor Color = 0;
    };
    Control& At(TOptionsControl control);
    const Control& At(TOptionsControl control) const;
    std::array<Control, OptionsControlCount> FControls{};
    std::string FFormCaption;
};

// The stored settings as the dialog's controls hold them after loading.
TSettingsValues LoadStoredValues();

// The title the options dialog puts on the form when it is shown ("Lumadeck 2.1 Optionen"),
// which a saver window without the dialog carries as well.
std::string ShownFormCaption();

} // namespace lumadeck
