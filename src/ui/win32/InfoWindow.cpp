/*
 * Shows the information dialog: a logo and labels built from the InfoLayout table, two of whose
 * kinds of link open on a click. The constructor creates everything hidden, then Show or ShowModal
 * brings it up. Clicks and cursor changes are traced back to their table entry through LinkAt, and
 * Close both frees the owner and destroys the window. Unlike the window, the object is not deleted
 * by closing.
 */
#include "ui/win32/InfoWindow.h"

#include "ui/win32/DialogFonts.h"
#include "ui/win32/Logo.h"
#include "ui/win32/ObjectWindow.h"
#include "ui/win32/WindowText.h"
#include "util/Errors.h"
#include "util/win32/WideText.h"

namespace lumadeck {

namespace {

constexpr wchar_t InfoClassName[] = L"LumadeckInfo";
constexpr DWORD InfoStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD InfoExStyle = WS_EX_DLGMODALFRAME;

std::size_t Index(TInfoControl control) {
    return static_cast<std::size_t>(control);
}

} // namespace

TInfoWindow::TInfoWindow(HWND owner) : FOwner(owner) {
    RegisterObjectClass(InfoClassName, &ObjectWindowProc<TInfoWindow>);

    // Created with no size, because the scale can be read only from an existing window;
    // PlaceCentred then gives it its real size.
    FHandle = CreateWindowExW(InfoExStyle, InfoClassName, WideFromUtf8(InfoFormCaption).c_str(),
                              InfoStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, owner, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!FHandle) throw Error("Das Fenster Info konnte nicht erstellt werden");
    const UINT dpi = WindowDpi(FHandle);

    PlaceCentred(FHandle, owner, Scaled(InfoFormWidth, dpi), Scaled(InfoFormHeight, dpi));

    FLogo = LoadLogoBitmap();
    for (const TInfoLayout& layout : InfoLayout) {
        const RECT r = ScaledRect(layout.Left, layout.Top, layout.Width, layout.Height, dpi);
        // An entry without text stands for the logo, which is drawn in WM_DRAWITEM.
        const bool logo = layout.Text == nullptr;
        DWORD style = WS_CHILD | WS_VISIBLE | (logo ? SS_OWNERDRAW : SS_CENTER | SS_NOPREFIX);
        // Without SS_NOTIFY a static control sends no STN_CLICKED and lets the mouse pass through
        // to the dialog, so neither the click nor the hand cursor would work.
        if (layout.Link != TInfoLink::None) style |= SS_NOTIFY;
        HWND window = CreateWindowExW(0, L"STATIC", WideFromUtf8(logo ? "" : layout.Text).c_str(),
                                      style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                      FHandle, nullptr, GetModuleHandleW(nullptr), nullptr);
        const HFONT font = !layout.Tahoma     ? DefaultDialogFont(dpi)
                           : layout.Underline ? TahomaFont(TFontStyle::BoldUnderlined, dpi)
                                              : TahomaFont(TFontStyle::Bold, dpi);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        FWindows[Index(layout.Id)] = window;
    }
    // Must come after the loop, as it reads and rewrites the version label.
    FormCreate();
}

TInfoWindow::~TInfoWindow() {
    if (IsOpen()) {
        // Cut off first, so that the messages of DestroyWindow don't reach an object being
        // destroyed.
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        DestroyWindow(FHandle);
    }
    if (FLogo) DeleteObject(FLogo);
}

void TInfoWindow::FormCreate() {
    HWND version = ControlWindow(TInfoControl::lblVersion);
    SetWindowTextUtf8(version, InfoVersionText(WindowTextUtf8(version)));
}

void TInfoWindow::Show() {
    ShowWindow(FHandle, SW_SHOW);
    SetForegroundWindow(FHandle);
    SetFocus(FHandle);
}

void TInfoWindow::ShowModal() {
    // Remembers whether this call disables the owner. An owner that was already disabled is left
    // so afterwards.
    FOwnerDisabled = FOwner && IsWindowEnabled(FOwner);
    if (FOwnerDisabled) EnableWindow(FOwner, FALSE);
    Show();
    RunWhileOpen(FHandle, [this](MSG& message) { return IsDialogMessageW(FHandle, &message); });
    // The loop can also end because the window was destroyed without Close; this call still
    // enables the owner then. After a normal close it has nothing left to do.
    Close();
}

void TInfoWindow::Close() {
    if (FOwnerDisabled) {
        FOwnerDisabled = false;
        // The owner must be enabled before the window goes; otherwise Windows would pass the
        // activation to some other window, perhaps of another program.
        EnableWindow(FOwner, TRUE);
        SetActiveWindow(FOwner);
    }
    if (IsOpen()) DestroyWindow(FHandle);
}

void TInfoWindow::Click(TInfoLink link) {
    // The address is built from the link label's text at the moment of the click.
    const TInfoControl label =
        link == TInfoLink::Mail ? TInfoControl::lblMail : TInfoControl::lblWeb;
    const std::string text = WindowTextUtf8(ControlWindow(label));
    if (OpenLink)
        OpenLink(link, text);
    else
        OpenInfoLink(link, text, reinterpret_cast<WindowHandle>(FHandle));
}

void TInfoWindow::lblWebClick() {
    Click(TInfoLink::Web);
}

void TInfoWindow::lblMailClick() {
    Click(TInfoLink::Mail);
}

// Returns null for the logo, for plain labels and for windows that are not in the table.
const TInfoLayout* TInfoWindow::LinkAt(HWND window) const {
    for (const TInfoLayout& layout : InfoLayout)
        if (ControlWindow(layout.Id) == window && layout.Link != TInfoLink::None) return &layout;
    return nullptr;
}

void TInfoWindow::DrawLogo(const DRAWITEMSTRUCT& item) const {
    // Filled first, since the see-through pixels of the logo leave it showing.
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    if (!FLogo) return;
    BITMAP logo{};
    GetObjectW(FLogo, sizeof logo, &logo);
    const UINT dpi = WindowDpi(FHandle);
    const int width = Scaled(logo.bmWidth, dpi), height = Scaled(logo.bmHeight, dpi);
    const RECT& r = item.rcItem;
    // The logo is centred by its scaled size: one 100 wide in an item 160 wide starts 30 from the
    // left.
    const int left = r.left + (r.right - r.left - width) / 2;
    const int top = r.top + (r.bottom - r.top - height) / 2;
    HDC source = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(source, FLogo);
    // The colour of the bottom-left pixel is the logo's background, drawn see-through.
    const COLORREF background = GetPixel(source, 0, logo.bmHeight - 1);
    TransparentBlt(item.hDC, left, top, width, height, source, 0, 0, logo.bmWidth, logo.bmHeight,
                   background);
    // The bitmap must be out of the device context before the destructor can delete it.
    SelectObject(source, old);
    DeleteDC(source);
}

LRESULT TInfoWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORSTATIC: {
        // Transparent labels on the button face.
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item->hwndItem == ControlWindow(TInfoControl::Image1)) {
            DrawLogo(*item);
            return TRUE;
        }
        break;
    }
    case WM_SETCURSOR:
        // A label under the mouse asks its parent first, with its own handle in wParam; TRUE stops
        // it from setting the arrow again.
        if (LinkAt(reinterpret_cast<HWND>(wParam))) {
            SetCursor(LoadCursorA(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_COMMAND:
        // Escape (the dialog manager's IDCANCEL) closes the dialog, as the close box does.
        if (LOWORD(wParam) == IDCANCEL) {
            Close();
            return 0;
        }
        // The labels have no ids of their own, so the handle in lParam tells which was clicked.
        // STN_CLICKED is zero, so Enter's IDOK comes here as well; LinkAt finds no label for it
        // and nothing opens.
        if (HIWORD(wParam) == STN_CLICKED) {
            if (const TInfoLayout* link = LinkAt(reinterpret_cast<HWND>(lParam))) Click(link->Link);
            return 0;
        }
        break;
    case WM_CLOSE:
        Close();
        return 0;
    case WM_NCDESTROY:
        // Later messages can no longer reach the object, which may outlive the window. The message
        // still goes on to DefWindowProcW.
        SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
        break;
    default:
        break;
    }
    return DefWindowProcW(FHandle, message, wParam, lParam);
}

} // namespace lumadeck
