/*
 * Builds the options form from the layout table and connects it to its rules object. Commands from
 * the controls go through WindowProc and Command to FRules, which reads and changes the controls
 * through the view methods here. Plain controls are bare windows in FWindows; composite ones are
 * owned by FBoxes, with their handles in FWindows too. Panels have no window, so both entries stay
 * null and the methods work from the layout instead. Closing destroys the window but not this
 * object, which is how RunUntilClosed can still return the result.
 */
#include "ui/win32/OptionsWindow.h"

#include "ui/SpinRules.h"
#include "ui/win32/ColorButton.h"
#include "ui/win32/DialogFonts.h"
#include "ui/win32/FileNameBox.h"
#include "ui/win32/FolderBox.h"
#include "ui/win32/InfoWindow.h"
#include "ui/win32/ObjectWindow.h"
#include "ui/win32/SpinBox.h"
#include "ui/win32/WinHelpRouter.h"
#include "ui/win32/WindowText.h"
#include "util/Errors.h"
#include "util/win32/WideText.h"

namespace lumadeck {

namespace {

using enum TOptionsControl;
using K = TControlKind;

constexpr wchar_t OptionsClassName[] = L"LumadeckOptions";
constexpr DWORD OptionsStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD OptionsExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// Control ids: the table's index after this base; OK and Cancel have the dialog ids, which the
// dialog manager sends for Enter and Escape.
constexpr int FirstControlId = 1000;

// The control's position in the form: its own plus that of the panels it sits in.
POINT FormPosition(const TControlLayout& layout) {
    POINT at{layout.Left, layout.Top};
    // Goes up the panels until it reaches the form: a control at 10,20 in a panel at 100,50 that
    // sits directly on the form comes out at 110,70. These are design pixels; the callers scale
    // the sum once.
    for (TOptionsControl parent = layout.Parent; parent != Options;) {
        const TControlLayout& panel = LayoutOf(parent);
        at.x += panel.Left;
        at.y += panel.Top;
        parent = panel.Parent;
    }
    return at;
}

// Walks up from the control's parent, so nested panels count but the control itself is not
// compared. The panel is compared before the form, so asking for Options itself gives true.
bool IsInside(TOptionsControl control, TOptionsControl panel) {
    for (TOptionsControl parent = LayoutOf(control).Parent;;) {
        if (parent == panel) return true;
        if (parent == Options) return false;
        parent = LayoutOf(parent).Parent;
    }
}

} // namespace

// Command turns these ids back into controls by subtracting the base, so both must change
// together.
int TOptionsWindow::ControlId(TOptionsControl control) {
    if (control == OK) return IDOK;
    if (control == Cancel) return IDCANCEL;
    return FirstControlId + static_cast<int>(control);
}

TOptionsWindow::TOptionsWindow(HWND owner, std::shared_ptr<THelpEngine> helpEngine) {
    // The program's icon (resource 1) in the title bar.
    RegisterObjectClass(OptionsClassName, &ObjectWindowProc<TOptionsWindow>, 0,
                        LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1)));

    // Passing `this` lets ObjectWindowProc tie the window to the object at WM_NCCREATE. Messages
    // can therefore reach WindowProc while the constructor is still running and FRules is null.
    FHandle = CreateWindowExW(
        OptionsExStyle, OptionsClassName, WideFromUtf8(OptionsInitialCaption).c_str(), OptionsStyle,
        CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!FHandle) throw Error("Das Fenster der Optionen konnte nicht erstellt werden");
    FDpi = WindowDpi(FHandle);

    // The client area of the panel's size, centred on the screen.
    PlaceCentred(FHandle, owner, Scaled(OptionsFormWidth, FDpi), Scaled(OptionsFormHeight, FDpi));

    // The controls need FDpi for their rectangles and fonts. The rules come last because they are
    // given this object as their view, with its controls and help router already there.
    CreateControls();
    FHelp = std::make_unique<TWinHelpRouter>(FHandle, std::move(helpEngine));
    FRules = std::make_unique<TOptionsDialog>(*this);
}

TOptionsWindow::~TOptionsWindow() {
    // The boxes go while their parent window, if still open, exists. When OK or Cancel has already
    // destroyed the window, the rest is skipped.
    FBoxes = {};
    if (FHandle && IsWindow(FHandle)) {
        // Clearing the pointer first sends the messages of DestroyWindow to DefWindowProcW instead
        // of to an object that is being taken apart.
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
    }
}

void TOptionsWindow::CreateControls() {
    // The dialog manager's Tab visits the controls in the order they were made: first those of
    // the tab order, then the rest (labels and panels, which take no focus).
    std::array<bool, OptionsControlCount> made{};
    // Options is the form itself and gets no control. The marks also keep the second loop from
    // making the controls of the tab order again.
    made[Index(Options)] = true;
    for (TOptionsControl control : OptionsTabOrder()) {
        CreateControl(LayoutOf(control), false);
        made[Index(control)] = true;
    }
    for (const TControlLayout& layout : OptionsLayout)
        if (!made[Index(layout.Id)]) CreateControl(layout, false);
}

// Makes one control and records its handle. Both callers pass false for visible, so a control
// stays hidden until ShowControl shows it, alone or with its panel.
void TOptionsWindow::CreateControl(const TControlLayout& layout, bool visible) {
    if (layout.Kind == K::Panel) return; // panels only place their controls
    const POINT at = FormPosition(layout);
    const RECT r = ScaledRect(at.x, at.y, layout.Width, layout.Height, FDpi);
    const HFONT font =
        TahomaFont((layout.Flags & cfBold) ? TFontStyle::Bold : TFontStyle::Normal, FDpi);
    const int id = ControlId(layout.Id);
    const DWORD shown = visible ? WS_VISIBLE : 0;

    auto make = [&](const wchar_t* type, DWORD style) {
        HWND window = CreateWindowExW(
            0, type, WideFromUtf8(layout.Caption ? layout.Caption : "").c_str(),
            WS_CHILD | shown | style, r.left, r.top, r.right - r.left, r.bottom - r.top, FHandle,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        // A new control starts with the system font, so the Tahoma font has to be sent to it.
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return window;
    };

    std::unique_ptr<TControlBox> box;
    switch (layout.Kind) {
    case K::Label:
        FWindows[Index(layout.Id)] =
            make(L"STATIC", (layout.Flags & cfWordWrap) ? SS_LEFT : SS_LEFTNOWORDWRAP);
        break;
    case K::CheckBox:
        FWindows[Index(layout.Id)] = make(L"BUTTON", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX);
        break;
    case K::RadioButton: {
        // The rules keep the pairs: a click checks the button and unchecks its partner. A pair
        // made one after the other is one group: Tab goes to its checked button, the arrow keys
        // between the two.
        const auto partner = RadioPartner(layout.Id);
        // Without WS_GROUP the second button joins the group its partner opened. If another
        // control was made in between, FLastMade no longer matches and the button opens a group of
        // its own.
        const bool second = partner && FLastMade == *partner;
        FWindows[Index(layout.Id)] =
            make(L"BUTTON", WS_TABSTOP | (second ? 0 : WS_GROUP) | BS_RADIOBUTTON);
        break;
    }
    case K::Button:
        FWindows[Index(layout.Id)] =
            make(L"BUTTON", WS_TABSTOP | WS_GROUP |
                                ((layout.Flags & cfDefault) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON));
        break;
    case K::SpinEdit:
        box = std::make_unique<TSpinBox>(FHandle, id, r, font, SpinRangeOf(layout.Id));
        break;
    case K::FilenameEdit: {
        auto file = std::make_unique<TFileNameBox>(FHandle, id, r, font);
        file->SetFilter(TextureInitialFilter);
        box = std::move(file);
        break;
    }
    case K::FolderEdit: {
        auto folder = std::make_unique<TFolderBox>(FHandle, id, r, font);
        folder->SetCaption(FolderInitialCaption);
        folder->SetTitle(FolderInitialTitle);
        box = std::move(folder);
        break;
    }
    case K::ColorButton: {
        auto colour = std::make_unique<TColorButton>(FHandle, id, r, font);
        if (layout.Caption) colour->SetCaption(layout.Caption);
        box = std::move(colour);
        break;
    }
    case K::Panel:
        break;
    }
    FLastMade = layout.Id;
    if (box) {
        // The boxes are not told about `visible` when they are made, unlike the windows from make,
        // so they are hidden afterwards.
        if (!visible) ShowWindow(box->Handle(), SW_HIDE);
        FWindows[Index(layout.Id)] = box->Handle();
        FBoxes[Index(layout.Id)] = std::move(box);
    }
}

HWND TOptionsWindow::ControlWindow(TOptionsControl control) const {
    return FWindows[Index(control)];
}

TControlBox* TOptionsWindow::Box(TOptionsControl control) const {
    return FBoxes[Index(control)].get();
}

RECT TOptionsWindow::ControlRect(TOptionsControl control) const {
    RECT r{};
    if (HWND window = ControlWindow(control)) {
        // The two points are the corners of the rectangle, turned from screen into client
        // coordinates.
        GetWindowRect(window, &r);
        MapWindowPoints(HWND_DESKTOP, FHandle, reinterpret_cast<POINT*>(&r), 2);
    } else {
        // A panel: the rectangle it gives its controls.
        const TControlLayout& layout = LayoutOf(control);
        const POINT at = FormPosition(layout);
        r = ScaledRect(at.x, at.y, layout.Width, layout.Height, FDpi);
    }
    return r;
}

void TOptionsWindow::Show() {
    // The form is filled while still hidden, so the user does not see the values change.
    FRules->FormShow();
    ShowWindow(FHandle, SW_SHOW);
    SetForegroundWindow(FHandle);
    // The first control of the tab order has the focus, as in a dialog.
    if (HWND first = GetNextDlgTabItem(FHandle, nullptr, FALSE)) SetFocus(first);
}

bool TOptionsWindow::IsOpen() const {
    return FHandle && IsWindow(FHandle);
}

bool TOptionsWindow::PreTranslate(MSG& message) {
    if (!IsOpen()) return false;
    const bool ours = message.hwnd == FHandle || IsChild(FHandle, message.hwnd);
    if (!ours) return false;
    // The form sees every key before its controls (F1 opens the help); the key goes on.
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
        FRules->FormKeyDown(static_cast<int>(message.wParam));
    // The key handler may have closed the form, so it is asked again. IsDialogMessageW handles or
    // dispatches what it accepts itself; dispatching such a message again would deliver it twice.
    return IsOpen() && IsDialogMessageW(FHandle, &message);
}

bool TOptionsWindow::RunUntilClosed() {
    RunWhileOpen(FHandle, [this](MSG& message) { return PreTranslate(message); });
    // FStored stays false when the loop was ended by WM_QUIT with no OK before it.
    return FStored;
}

// Spin and browse boxes give their own text; other controls, the colour button among them, give
// their window's text. A panel has no window and gives an empty string.
std::string TOptionsWindow::ControlText(TOptionsControl control) const {
    if (auto* spin = dynamic_cast<TSpinBox*>(Box(control))) return spin->Text();
    if (auto* browse = dynamic_cast<TBrowseBox*>(Box(control))) return browse->Text();
    if (HWND window = ControlWindow(control)) return WindowTextUtf8(window);
    return {};
}

void TOptionsWindow::SetControlText(TOptionsControl control, const std::string& text) {
    if (auto* spin = dynamic_cast<TSpinBox*>(Box(control)))
        spin->SetText(text);
    else if (auto* browse = dynamic_cast<TBrowseBox*>(Box(control)))
        browse->SetText(text);
    else if (HWND window = ControlWindow(control))
        SetWindowTextUtf8(window, text);
}

bool TOptionsWindow::Checked(TOptionsControl control) const {
    HWND window = ControlWindow(control);
    return window && SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Changes this button alone: BM_SETCHECK sends no click, so neither the partner of a radio button
// nor CheckEnabled follows by itself.
void TOptionsWindow::SetChecked(TOptionsControl control, bool checked) {
    if (HWND window = ControlWindow(control))
        SendMessageW(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// A control that is not a colour button reads as black, and setting its colour does nothing.
TColor TOptionsWindow::ControlColor(TOptionsControl control) const {
    auto* colour = dynamic_cast<TColorButton*>(Box(control));
    return colour ? colour->Color() : clBlack;
}

void TOptionsWindow::SetControlColor(TOptionsControl control, TColor color) {
    if (auto* colour = dynamic_cast<TColorButton*>(Box(control))) colour->SetColor(color);
}

void TOptionsWindow::SetEnabled(TOptionsControl control, bool enabled, bool) {
    // An edit takes the window colour when enabled and the button-face colour when disabled by
    // itself, so the edit look needs nothing more here.
    if (TControlBox* box = Box(control))
        box->SetEnabled(enabled);
    else if (HWND window = ControlWindow(control))
        EnableWindow(window, enabled);
}

void TOptionsWindow::SetCaption(TOptionsControl control, TCaptionProperty property,
                                const std::string& text) {
    using enum TCaptionProperty;
    // Box is null for plain controls. A property that the control's type does not have is dropped
    // without an error; a Caption for a spin or file name box, for example, changes nothing.
    TControlBox* box = Box(control);
    switch (property) {
    case Caption:
        if (auto* colour = dynamic_cast<TColorButton*>(box))
            colour->SetCaption(text);
        else if (auto* folder = dynamic_cast<TFolderBox*>(box))
            folder->SetCaption(text);
        else if (!box && ControlWindow(control))
            SetWindowTextUtf8(ControlWindow(control), text);
        break;
    case Title:
        if (auto* folder = dynamic_cast<TFolderBox*>(box)) folder->SetTitle(text);
        break;
    case DialogTitle:
        if (auto* file = dynamic_cast<TFileNameBox*>(box)) file->SetDialogTitle(text);
        break;
    case Filter:
        if (auto* file = dynamic_cast<TFileNameBox*>(box)) file->SetFilter(text);
        break;
    case OtherBtnCaption:
        if (auto* colour = dynamic_cast<TColorButton*>(box)) colour->SetOtherBtnCaption(text);
        break;
    }
}

std::string TOptionsWindow::FormCaption() const {
    return WindowTextUtf8(FHandle);
}

void TOptionsWindow::SetFormCaption(const std::string& text) {
    SetWindowTextUtf8(FHandle, text);
}

void TOptionsWindow::ShowControl(TOptionsControl control) {
    if (LayoutOf(control).Kind == K::Panel) {
        // A panel has no window to show, so the controls inside it are shown one by one, including
        // those in nested panels. SW_SHOWNA leaves the activation where it is.
        for (const TControlLayout& layout : OptionsLayout)
            if (layout.Id != Options && IsInside(layout.Id, control) && ControlWindow(layout.Id))
                ShowWindow(ControlWindow(layout.Id), SW_SHOWNA);
    } else if (HWND window = ControlWindow(control)) {
        ShowWindow(window, SW_SHOWNA);
    }
}

void TOptionsWindow::ShowErrorBox(const std::string& title, const std::string& text) {
    if (RunErrorBox) {
        RunErrorBox(title, text);
        return;
    }
    MessageBoxW(FHandle, WideFromUtf8(text).c_str(), WideFromUtf8(title).c_str(),
                MB_OK | MB_ICONERROR);
}

void TOptionsWindow::ShowInfoDialog() {
    if (RunInfoDialog) {
        RunInfoDialog();
        return;
    }
    TInfoWindow info(FHandle);
    info.ShowModal();
}

void TOptionsWindow::SetHelpFile(const std::string& path) {
    FHelp->SetHelpfile(path);
}

bool TOptionsWindow::ShowHelpContents() {
    return FHelp->ShowHelpContents();
}

WindowHandle TOptionsWindow::FormWindow() const {
    return reinterpret_cast<WindowHandle>(FHandle);
}

void TOptionsWindow::CloseMainForm() {
    // The object and FHandle outlive the window, so IsOpen relies on IsWindow, and a second call
    // does nothing.
    if (IsOpen()) DestroyWindow(FHandle);
}

// Receives button clicks and the ids that the dialog keys send. Both OK and Cancel may destroy the
// window inside the call, so each returns right after its rule has run.
void TOptionsWindow::Command(int id, int code) {
    if (id == IDOK && code == BN_CLICKED) {
        FStored = false;
        FRules->OKClick(); // closes the form when the settings are stored
        // The rules report no result here; success is read from the window being gone. If the form
        // is still open, FStored is false and the user can go on editing.
        FStored = !IsOpen();
        return;
    }
    if (id == IDCANCEL) {
        FRules->CancelClick();
        return;
    }
    // Ids outside the table must not become a control, since the value is used as an array index.
    // With the base of 1000, id 1007 is the control with value 7.
    if (id < FirstControlId || id >= FirstControlId + static_cast<int>(OptionsControlCount)) return;
    const auto control = static_cast<TOptionsControl>(id - FirstControlId);
    if (code != BN_CLICKED) return;
    if (control == Info) {
        FRules->InfoClick();
    } else if (control == Help) {
        FRules->HelpClick();
    } else if (const auto partner = RadioPartner(control)) {
        // BS_RADIOBUTTON does not check itself on a click, so both buttons of the pair are set
        // here.
        SetChecked(control, true);
        SetChecked(*partner, false);
    }
    // This runs after the pair was updated, and an automatic check box has already toggled when
    // its click arrives, so the rules see the new state.
    if (LayoutOf(control).Flags & cfRunsCheckEnabled) FRules->CheckEnabled();
}

LRESULT TOptionsWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        Command(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case DM_GETDEFID:
        // IsDialogMessageW asks for the default button on Enter. This window has its own class
        // rather than the system's dialog class, so it must name OK itself.
        return MAKELRESULT(IDOK, DC_HASDEFID);
    case WM_HELP:
        // Answering here keeps DefWindowProcW from passing the request on to the owner.
        return TRUE; // F1 is the form's (PreTranslate)
    case WM_CLOSE:
        // The close box does what Cancel does.
        FRules->CancelClick();
        // Returning without DefWindowProcW leaves the destroying to the rules; the default
        // handling would destroy the window itself.
        return 0;
    case WM_NCDESTROY:
        // This is the last message of the window. The link to the object is cut, but FHandle is
        // kept because the call below still needs it.
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

} // namespace lumadeck
