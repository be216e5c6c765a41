#pragma once
// The options dialog as a Win32 window: every control of the layout table at its designed
// position and size (pixels at 96 dots per inch, scaled with the screen), Tahoma 8 pt, the tab
// order of the table, the dialog keys (Tab, Enter for OK, Escape for Cancel, F1 for the help).
// The dialog's rules (TOptionsDialog) drive it through the TOptionsView interface.
#include "ui/OptionsDialog.h"
#include "ui/OptionsView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <windows.h>

namespace lumadeck {

class TControlBox;
class THelpEngine;
class TWinHelpRouter;

class TOptionsWindow : public TOptionsView {
public:
    // Creates the window, hidden, owned by `owner` (may be null), centred on the screen.
    explicit TOptionsWindow(HWND owner, std::shared_ptr<THelpEngine> helpEngine = nullptr);
    ~TOptionsWindow() override;
    TOptionsWindow(const TOptionsWindow&) = delete;
    TOptionsWindow& operator=(const TOptionsWindow&) = delete;

    HWND Handle() const { return FHandle; }
    TOptionsDialog& Rules() { return *FRules; }

    // Fills the dialog (FormShow) and shows it.
    void Show();
    // Runs the window's messages until it is closed. Returns whether OK stored the settings.
    bool RunUntilClosed();
    // Whether the window still exists (OK and Cancel destroy it).
    bool IsOpen() const;
    // Handles one message of the dialog's thread as the dialog keys want it: true when it was
    // used up (the caller does not dispatch it).
    bool PreTranslate(MSG& message);

    // The window of a control (the box of a composite one), and a composite control.
    HWND ControlWindow(TOptionsControl control) const;
    TControlBox* Box(TOptionsControl control) const;
    // A control's rectangle in the dialog's client pixels.
    RECT ControlRect(TOptionsControl control) const;
    // The control id of a control's window.
    static int ControlId(TOptionsControl control);

    // TOptionsView
    std::string ControlText(TOptionsControl control) const override;
    void SetControlText(TOptionsControl control, const std::string& text) override;
    bool Checked(TOptionsControl control) const override;
    void SetChecked(TOptionsControl control, bool checked) override;
    TColor ControlColor(TOptionsControl control) const override;
    void SetControlColor(TOptionsControl control, TColor color) override;
    void SetEnabled(TOptionsControl control, bool enabled, bool editLook) override;
    void SetCaption(TOptionsControl control, TCaptionProperty property,
                    const std::string& text) override;
    std::string FormCaption() const override;
    void SetFormCaption(const std::string& text) override;
    void ShowControl(TOptionsControl control) override;
    void ShowErrorBox(const std::string& title, const std::string& text) override;
    void ShowInfoDialog() override;
    void SetHelpFile(const std::string& path) override;
    bool ShowHelpContents() override;
    WindowHandle FormWindow() const override;
    void CloseMainForm() override;

    // Run instead of the system's boxes when set (tests): the error box, the Info dialog.
    std::function<void(const std::string& title, const std::string& text)> RunErrorBox;
    std::function<void()> RunInfoDialog;

private:
    template <class T> friend LRESULT CALLBACK ObjectWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls();
    void CreateControl(const TControlLayout& layout, bool visible);
    void Command(int id, int code);
    static std::size_t Index(TOptionsControl control) { return static_cast<std::size_t>(control); }

    HWND FHandle = nullptr;
    UINT FDpi = 96;
    std::array<HWND, OptionsControlCount> FWindows{};
    std::array<std::unique_ptr<TControlBox>, OptionsControlCount> FBoxes;
    std::unique_ptr<TWinHelpRouter> FHelp;
    std::unique_ptr<TOptionsDialog> FRules;
    bool FStored = false;
    TOptionsControl FLastMade = TOptionsControl::Options; // while the controls are made
};

} // namespace lumadeck
