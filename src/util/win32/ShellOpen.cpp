#include "ShellOpen.h"

#include "win32/WideText.h"

// shellapi.h needs the types of windows.h declared first.
// shellapi.h needs the types of windows.h declared first.
// clang-format off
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
