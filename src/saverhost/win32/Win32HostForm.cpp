/*
 * Carries out the host's requests on one main window, and keeps the panels as plain records of
 * name, size and visibility with no window behind them. The program's window procedure calls
 * FormMessage, which shows and hides the covers of the other monitors with the form and reports
 * the same change to the callback stored by HookWindowProc. Covers exist only after MakeFullScreen
 * has run with maximize; until then showing them does nothing. The form's window is borrowed:
 * nothing here destroys it.
 */
#include "saverhost/win32/Win32HostForm.h"

#include <windows.h>

namespace lumadeck {

namespace {

HWND Hwnd(TWindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

RECT WindowRect(TWindowHandle window) {
    RECT r{};
    GetWindowRect(Hwnd(window), &r);
    return r;
}

} // namespace

TWin32HostForm::TWin32HostForm(TWindowHandle Form) : FForm(Form) {}

// A panel starts visible. Its handle is the count after adding, so the first is 1 and 0 never
// names a panel; panels are not removed, so handles stay valid.
TPanelHandle TWin32HostForm::AddPanel(const std::string& name, TSize size) {
    FPanels.push_back(Panel{name, size, true});
    return FPanels.size();
}

// Null for 0 and for a handle past the end; the callers turn that into false, an empty name, a
// default size or no action. The pointer holds only until AddPanel next grows the vector.
const TWin32HostForm::Panel* TWin32HostForm::Find(TPanelHandle panel) const {
    return panel >= 1 && panel <= FPanels.size() ? &FPanels[panel - 1] : nullptr;
}

bool TWin32HostForm::PanelVisible(TPanelHandle panel) const {
    const Panel* p = Find(panel);
    return p && p->Visible;
}

std::vector<TPanelHandle> TWin32HostForm::Panels() const {
    std::vector<TPanelHandle> panels;
    for (std::size_t i = 1; i <= FPanels.size(); ++i)
        panels.push_back(i);
    return panels;
}

std::string TWin32HostForm::PanelName(TPanelHandle panel) const {
    const Panel* p = Find(panel);
    return p ? p->Name : std::string();
}

void TWin32HostForm::SetPanelVisible(TPanelHandle panel, bool visible) {
    if (Find(panel)) FPanels[panel - 1].Visible = visible;
}

// Panels have no stacking order here, so bringing one to the front only makes it visible; the
// others keep their state.
void TWin32HostForm::BringPanelToFront(TPanelHandle panel) {
    SetPanelVisible(panel, true);
}

TSize TWin32HostForm::PanelSize(TPanelHandle panel) const {
    const Panel* p = Find(panel);
    return p ? p->Size : TSize{};
}

TWindowState TWin32HostForm::WindowState() const {
    if (IsIconic(Hwnd(FForm))) return wsMinimized;
    if (IsZoomed(Hwnd(FForm))) return wsMaximized;
    return wsNormal;
}

void TWin32HostForm::SetWindowState(TWindowState state) {
    const HWND form = Hwnd(FForm);
    // ShowWindow with SW_MAXIMIZE or SW_RESTORE would make a hidden form appear, so those two
    // requests are passed over while it is hidden. Minimizing a hidden form does show it, but
    // without activating it.
    const bool visible = IsWindowVisible(form);
    switch (state) {
    case wsMinimized:
        ShowWindow(form, visible ? SW_MINIMIZE : SW_SHOWMINNOACTIVE);
        break;
    case wsMaximized:
        if (visible) ShowWindow(form, SW_MAXIMIZE);
        break;
    case wsNormal:
        if (visible && WindowState() != wsNormal) ShowWindow(form, SW_RESTORE);
        break;
    }
}

void TWin32HostForm::BecomeDialog(TSize clientSize) {
    const HWND form = Hwnd(FForm);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    // Writing GWL_STYLE replaces the whole style, so WS_VISIBLE is carried over; without it
    // Windows would take a form already on screen for a hidden one.
    SetWindowLongPtrW(form, GWL_STYLE, style | (GetWindowLongPtrW(form, GWL_STYLE) & WS_VISIBLE));
    SetWindowLongPtrW(form, GWL_EXSTYLE, exStyle);
    RECT frame{0, 0, clientSize.Width, clientSize.Height};
    // Grows the client rectangle by the frame, so left and top turn negative. With a client area
    // of 400 by 300, borders of 3 and a caption of 25, it becomes -3, -28, 403, 303: a window of
    // 406 by 331.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The whole primary screen stands in if the work area, which leaves out the taskbar, cannot be
    // read.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centred in the work area: from 0 to 1920, a window 406 wide starts at (1920 - 406) / 2 =
    // 757. Adding work.left and work.top allows for a taskbar at the left or top.
    SetWindowPos(form, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int32_t TWin32HostForm::Left() const {
    return WindowRect(FForm).left;
}

int32_t TWin32HostForm::Width() const {
    const RECT r = WindowRect(FForm);
    return r.right - r.left;
}

void TWin32HostForm::SetLeft(int32_t left) {
    SetWindowPos(Hwnd(FForm), nullptr, left, WindowRect(FForm).top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32HostForm::SetEnabled(bool enabled) {
    EnableWindow(Hwnd(FForm), enabled ? TRUE : FALSE);
}

void TWin32HostForm::MakeFullScreen(bool maximize, bool borderLess, bool onTop) {
    const HWND form = Hwnd(FForm);
    // No taskbar button and no place in the task switcher.
    SetWindowLongPtrW(form, GWL_EXSTYLE, WS_EX_TOOLWINDOW | (onTop ? WS_EX_TOPMOST : 0));
    if (borderLess)
        SetWindowLongPtrW(form, GWL_STYLE,
                          WS_POPUP | WS_CLIPCHILDREN |
                              (GetWindowLongPtrW(form, GWL_STYLE) & WS_VISIBLE));
    // The WS_EX_TOPMOST bit alone does not restack the window; passing HWND_TOPMOST to
    // SetWindowPos does.
    const HWND order = onTop ? HWND_TOPMOST : HWND_TOP;
    if (maximize) {
        // The show goes on the primary monitor; the others are covered in black.
        const TScreenRect m = PrimaryMonitorRect();
        SetWindowPos(form, order, m.Left, m.Top, m.Right - m.Left, m.Bottom - m.Top,
                     SWP_NOACTIVATE | SWP_FRAMECHANGED);
        FCovers.CoverOtherMonitors();
        // A form already on screen gets no further WM_SHOWWINDOW to bring the covers up through
        // FormMessage, so they are shown here.
        if (IsWindowVisible(form)) FCovers.Show(true);
    } else {
        SetWindowPos(form, order, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
}

// No window procedure is replaced; hooking only stores the callback that FormMessage calls. When
// the form's handle is not a window, nothing is stored and the result is false.
bool TWin32HostForm::HookWindowProc(std::function<void(bool shown)> onShowWindow) {
    if (!IsWindow(Hwnd(FForm))) return false;
    FOnShowWindow = std::move(onShowWindow);
    return true;
}

void TWin32HostForm::UnhookWindowProc() {
    FOnShowWindow = nullptr;
}

bool TWin32HostForm::FormMessage(uint32_t message, uintptr_t wParam, intptr_t) {
    // Done before the test for a hook, because the covers must follow the form in full-screen mode
    // even when no callback is set.
    if (message == WM_SHOWWINDOW) FCovers.Show(wParam != 0);
    if (!FOnShowWindow) return true;
    if (message == WM_SHOWWINDOW) {
        // A copy: the hook may be removed while it runs.
        const auto hook = FOnShowWindow;
        hook(wParam != 0);
    }
    return wParam != SC_SCREENSAVE;
}

} // namespace lumadeck
