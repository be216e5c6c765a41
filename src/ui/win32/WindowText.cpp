/*
 * Passes window texts to and from the system, converting between UTF-8 and UTF-16.
 */
#include "ui/win32/WindowText.h"

#include "util/win32/WideText.h"

namespace lumadeck {

void SetWindowTextUtf8(HWND window, std::string_view text) {
    SetWindowTextW(window, WideFromUtf8(text).c_str());
}

std::string WindowTextUtf8(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    // The returned count excludes the terminator, so resizing drops the extra element.
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return Utf8FromWide(text);
}

} // namespace lumadeck
