#include "ui/OptionsDialog.h"

#include "settings/Registry.h"
#include "ui/ProductInfo.h"
#include "ui/SpinRules.h"
#include "ui/StringsD.h"
#include "util/CoreUtils.h"
#include "util/Random.h"
#include "util/StrUtilsEx.h"

#include <exception>
#include <type_traits>

namespace lumadeck {

using enum TOptionsControl;

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && message.back() == '.') return message;
    return message + '.';
}

TOptionsDialog::TOptionsDialog(TOptionsView& view) : FView(view) {
    // Until the first load the controls show the defaults.
    PutValues(TSettingsValues{});
    CheckEnabled();
}

void TOptionsDialog::FormShow() {
    PutCaptions();
    Randomize();
    FView.SetHelpFile(AppPath() + "Lumadeck.chm");
    LoadSettings();
    for (TOptionsControl shown : {FolderText, FolderPanel, ModeText1, ModePanel, ButtonPanel})
        FView.ShowControl(shown);
    CheckEnabled();
}

void TOptionsDialog::PutCaptions() {
    ApplyGermanCaptions(FView);
    // "Lumadeck Optionen" becomes "Lumadeck 2.1 Optionen"; the captions just reset the title,
    // so the version goes in once however often the form is shown.
    FView.SetFormCaption(
        StrReplace(" ", std::string(" ") + product::Version + " ", FView.FormCaption(), 0));
}

void TOptionsDialog::FormKeyDown(int virtualKey) {
    if (virtualKey == VK_F1_KEY) HelpClick();
}

void TOptionsDialog::CheckEnabled() {
    const bool stack = FView.Checked(Stack);
    const bool album = FView.Checked(Album);
    FView.SetEnabled(Texture, FView.Checked(UseTexture), true);
    FView.SetEnabled(Color, FView.Checked(UseColor), false);
    FView.SetEnabled(FrameWidth, FView.Checked(UseFrame), true);
    FView.SetEnabled(FrameColor, FView.Checked(UseFrame), false);
    FView.SetEnabled(Shadow, FView.Checked(UseShadow), true);
    FView.SetEnabled(UseSize, stack, false);
    FView.SetEnabled(Size, stack && FView.Checked(UseSize), true);
    FView.SetEnabled(UseClear, stack, false);
    FView.SetEnabled(Clear, stack && FView.Checked(UseClear), true);
    FView.SetEnabled(Rows, album, true);
    FView.SetEnabled(Columns, album, true);
    FView.SetEnabled(RandomPos, album, false);
}

void TOptionsDialog::PutSwitch(TOptionsControl control, bool checked) {
    // Checking a radio button unchecks its partner, as a click does.
    if (checked)
        if (const auto partner = RadioPartner(control)) FView.SetChecked(*partner, false);
    FView.SetChecked(control, checked);
}

void TOptionsDialog::PutValues(const TSettingsValues& values) {
    VisitSettings(values, [this](const TSettingRow& row, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        const TOptionsControl control = *FindOptionsControl(row.Control);
        if constexpr (std::is_same_v<T, std::string>)
            FView.SetControlText(control, value);
        else if constexpr (std::is_same_v<T, bool>)
            PutSwitch(control, value);
        else if constexpr (std::is_same_v<T, TColor>)
            FView.SetControlColor(control, value);
        else
            FView.SetControlText(control, SpinText(value, SpinRangeOf(control)));
    });
}

void TOptionsDialog::LoadSettings() {
    // Row by row in table order, each value straight into its control: a radio button loaded
    // later unchecks its partner, so of two stored "true" the second wins. All rows come from
    // one reading of the store.
    const TRegReader store;
    TSettingsValues loaded;
    VisitSettings(loaded, [&store](const TSettingRow& row, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            value = store.ReadString(SettingsKey, row.Name, SettingDefaultText(row));
        else if constexpr (std::is_same_v<T, bool>)
            value = store.ReadBool(SettingsKey, row.Name, row.Default != 0);
        else
            value = static_cast<T>(store.ReadInteger(SettingsKey, row.Name, row.Default));
    });
    PutValues(loaded);
    CheckEnabled();
}

void TOptionsDialog::SaveSettings() {
    // All 23 values, whatever the switches say; the first failing write stops with its error.
    const TSettingsValues values = ControlValues();
    VisitSettings(values, [](const TSettingRow& row, const auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            RegWriteString(SettingsKey, row.Name, value);
        else if constexpr (std::is_same_v<T, bool>)
            RegWriteBool(SettingsKey, row.Name, value);
        else
            RegWriteInteger(SettingsKey, row.Name, static_cast<int32_t>(value));
    });
}

TSettingsValues TOptionsDialog::ControlValues() const {
    TSettingsValues values;
    VisitSettings(values, [this](const TSettingRow& row, auto& value) {
        using T = std::remove_cvref_t<decltype(value)>;
        const TOptionsControl control = *FindOptionsControl(row.Control);
        if constexpr (std::is_same_v<T, std::string>)
            value = FView.ControlText(control);
        else if constexpr (std::is_same_v<T, bool>)
            value = FView.Checked(control);
        else if constexpr (std::is_same_v<T, TColor>)
            value = FView.ControlColor(control);
        else
            value = SpinValue(FView.ControlText(control), SpinRangeOf(control));
    });
    return values;
}

void TOptionsDialog::OKClick() {
    try {
        SaveSettings();
    } catch (const std::exception& error) {
        // The program's error display; the dialog stays open with the user's entries.
        FView.ShowErrorBox(product::Name, ErrorBoxText(error.what()));
        return;
    }
    FView.CloseMainForm();
}

void TOptionsDialog::CancelClick() {
    FView.CloseMainForm();
}

void TOptionsDialog::InfoClick() {
    // A new dialog for every showing; the options dialog stays open behind it.
    FView.ShowInfoDialog();
}

void TOptionsDialog::HelpClick() {
    bool shown = false;
    try {
        shown = FView.ShowHelpContents();
    } catch (...) {
        // Whatever went wrong with the help engine, the page in the browser still helps.
        shown = false;
    }
    if (!shown) OpenURL(AppPath() + "Lumadeck.htm", FView.FormWindow());
}

} // namespace lumadeck
