#include "platform/WorkerThread.h"

#include "util/win32/WideText.h"

#include <windows.h>

namespace lumadeck {

namespace {

// SetThreadDescription came with Windows 10; looked up so that older systems still start.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

} // namespace

void MakeBackgroundThread(const char* name) {
    if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        const auto describe = reinterpret_cast<SetThreadDescriptionFn>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
        if (describe != nullptr) describe(GetCurrentThread(), WideFromUtf8(name).c_str());
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace lumadeck
