#include "util/ShellOpen.h"

#include "util/win32/WideText.h"

// clang-format off
// shellapi.h needs the declarations of windows.h before it.
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace lumadeck {

bool ShellOpen(const std::string& address, std::uintptr_t ownerWindow) {
    if (address.find('\0') != std::string::npos) return false;
    const HINSTANCE result =
        ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), L"open", WideFromUtf8(address).c_str(),
                      nullptr, nullptr, SW_SHOWNORMAL);
    // The shell reports success with a value greater than 32.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace lumadeck
