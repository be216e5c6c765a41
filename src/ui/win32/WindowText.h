#pragma once
// The texts of windows in UTF-8, the program's own encoding (the system keeps them in UTF-16).
#include <string>
#include <string_view>
#include <windows.h>

namespace lumadeck {

void SetWindowTextUtf8(HWND window, std::string_view text);
std::string WindowTextUtf8(HWND window);

} // namespace lumadeck
