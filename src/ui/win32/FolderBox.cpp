/*
 * Runs the system's folder dialog for an edit box and brings the answer back into it. ButtonClick
 * fills a request, RunDialog or BrowseForFolder carries it out, and the rules in FolderAfterDialog
 * then give the new text and start folder. The request serves both ways: its Selection goes in as
 * the start folder and comes back as the chosen one.
 */
#include "ui/win32/FolderBox.h"

#include "ui/FolderBoxRules.h"
#include "util/win32/WideText.h"

// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

namespace lumadeck {

namespace {

// Lives on the stack of BrowseForFolder, which is enough because the callback runs only while
// SHBrowseForFolderW does.
struct TBrowseState {
    std::wstring Caption;
    std::wstring Selection;
};

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message != BFFM_INITIALIZED) return 0;
    const auto* state = reinterpret_cast<const TBrowseState*>(data);
    if (!state->Caption.empty()) SetWindowTextW(dialog, state->Caption.c_str());
    // The TRUE says that the selection is given as a path, not as an item list.
    if (!state->Selection.empty())
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(state->Selection.c_str()));
    // Centred on the screen of the dialog.
    RECT window{};
    GetWindowRect(dialog, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        const int width = window.right - window.left, height = window.bottom - window.top;
        // On a work area 1920 wide, a dialog 320 wide starts 800 from its left edge.
        SetWindowPos(dialog, nullptr, work.left + (work.right - work.left - width) / 2,
                     work.top + (work.bottom - work.top - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

} // namespace

TFolderBox::TFolderBox(HWND parent, int id, const RECT& rect, HFONT font)
    : TBrowseBox(parent, id, rect, font) {}

bool TFolderBox::BrowseForFolder(HWND owner, TFolderDialogRequest& request) {
    TBrowseState state{WideFromUtf8(request.Caption), WideFromUtf8(request.Selection)};
    const std::wstring title = WideFromUtf8(request.Title);
    // If the lookup fails this stays null, and the dialog's tree starts at the desktop instead.
    PIDLIST_ABSOLUTE drives = nullptr;
    SHGetSpecialFolderLocation(owner, CSIDL_DRIVES, &drives);

    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.pidlRoot = drives;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS;
    info.lpfn = &BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&state);
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    bool confirmed = false;
    if (chosen) {
        std::wstring path(MAX_PATH * 4, L'\0');
        if (SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()),
                                  GPFIDL_DEFAULT)) {
            // Cuts the buffer at its first zero, so that the padding does not become part of the
            // folder name.
            path.resize(wcslen(path.c_str()));
            request.Selection = Utf8FromWide(path);
            // Set only once a path was obtained; a choice without one counts as cancelled and
            // leaves Selection as it was.
            confirmed = true;
        }
        CoTaskMemFree(chosen);
    }
    if (drives) CoTaskMemFree(drives);
    return confirmed;
}

void TFolderBox::ButtonClick() {
    TFolderDialogRequest request{FDialogCaption, FDialogTitle,
                                 FolderDialogStart(Text(), FInitialDir)};
    const HWND owner = GetAncestor(Handle(), GA_ROOT);
    const bool go = RunDialog ? RunDialog(owner, request) : BrowseForFolder(owner, request);
    SetFocus(Edit());
    // Text is read afresh after the dialog. The box is written only if the result differs.
    const TFolderBoxState after =
        FolderAfterDialog(TFolderBoxState{Text(), FInitialDir}, request.Selection, go);
    if (after.Text != Text()) SetText(after.Text);
    FInitialDir = after.InitialDir;
}

} // namespace lumadeck
