#include "ui/win32/FileNameBox.h"

#include "util/FileUtils.h"
#include "util/win32/WideText.h"

#include <commdlg.h>
#include <vector>

namespace lumadeck {

TFileNameBox::TFileNameBox(HWND parent, int id, const RECT& rect, HFONT font)
    : TBrowseBox(parent, id, rect, font) {}

std::wstring TFileNameBox::DialogFilter(const std::string& filter) {
    if (filter.empty()) return std::wstring(2, L'\0');
    std::wstring result = WideFromUtf8(filter);
    std::size_t parts = 1;
    for (wchar_t& c : result) {
        if (c == L'|') {
            c = L'\0';
            ++parts;
        }
    }
    // A description without its patterns gets an empty pattern list, so the dialog never reads
    // past the end.
    if (parts % 2 != 0) result.push_back(L'\0');
    result.append(2, L'\0');
    return result;
}

void TFileNameBox::ButtonClick() {
    const std::wstring filter = DialogFilter(FFilter);
    const std::wstring title = WideFromUtf8(FDialogTitle);
    // The current text preselects its folder, and the file when the folder exists (the dialog
    // refuses to open at all on a file name whose folder is missing).
    std::vector<wchar_t> file(32768, L'\0');
    std::wstring folder;
    const std::string current = Text();
    if (const std::size_t slash = current.find_last_of("\\/"); slash != std::string::npos) {
        const std::string dir = current.substr(0, slash + 1);
        if (FolderExists(dir)) {
            folder = WideFromUtf8(dir);
            const std::wstring name = WideFromUtf8(current.substr(slash + 1));
            if (name.size() < file.size()) name.copy(file.data(), name.size());
        }
    }

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetAncestor(Handle(), GA_ROOT);
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    // The texture is only read: the read-only box is shown and ticked.
    dialog.Flags =
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_READONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
    const bool chosen = RunDialog ? RunDialog(dialog) : GetOpenFileNameW(&dialog) != FALSE;
    if (!chosen) return;
    SetText(Utf8FromWide(dialog.lpstrFile));
}

} // namespace lumadeck
