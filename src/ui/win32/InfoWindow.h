#pragma once
// The Info dialog as a Win32 window: the product name, the version, the author's name, the
// logo and the two links (web site and mail), laid out by the shared Info table. A new one is
// made for every showing; it is modal to its owner and has only the close box.
#include "ui/InfoDialogRules.h"

#include <array>
#include <functional>
#include <string>
#include <windows.h>

namespace lumadeck {

class TInfoWindow {
public:
    explicit TInfoWindow(HWND owner);
    ~TInfoWindow();
    TInfoWindow(const TInfoWindow&) = delete;
    TInfoWindow& operator=(const TInfoWindow&) = delete;

    HWND Handle() const { return FHandle; }
    HWND ControlWindow(TInfoControl control) const {
        return FWindows[static_cast<std::size_t>(control)];
    }
    // Shows the dialog with its owner disabled and runs it until it is closed.
    void ShowModal();
    // Shows it without waiting (tests drive the messages themselves).
    void Show();
    bool IsOpen() const { return FHandle && IsWindow(FHandle); }

    // FormCreate: the version behind "Version ".
    void FormCreate();
    // The links: the web label and the logo, and the mail label.
    void lblWebClick();
    void lblMailClick();

    // Opens a link address (default: OpenURL with the dialog's window). Tests put their own in.
    std::function<void(TInfoLink link, const std::string& labelText)> OpenLink;

private:
    template <class T> friend LRESULT CALLBACK ObjectWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawLogo(const DRAWITEMSTRUCT& item) const;
    void Click(TInfoLink link);
    // Closes the window; a disabled owner is enabled first, so it gets the activation back.
    void Close();
    const TInfoLayout* LinkAt(HWND window) const;

    HWND FHandle = nullptr;
    HWND FOwner;
    bool FOwnerDisabled = false;
    HBITMAP FLogo = nullptr;
    std::array<HWND, 6> FWindows{};
};

} // namespace lumadeck
