/*
 * Places a block of bytes right before a page without access, so that the first read or write past
 * its end faults at once. One mapping holds both, and the destructor releases it whole.
 */
#include "GuardedBuffer.h"

#include <stdexcept>
#include <windows.h>

namespace lumadeck::test_support {

GuardedBytes::GuardedBytes(size_t bytes) : FSize(bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    // Rounded up to whole pages: 5000 bytes with pages of 4096 give 8192, and the data starts at
    // offset 3192.
    const size_t usable = (bytes + page - 1) / page * page;
    FMappingSize = usable + page;
    FMapping = VirtualAlloc(nullptr, FMappingSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (FMapping == nullptr) throw std::runtime_error("VirtualAlloc failed");
    uint8_t* guard = static_cast<uint8_t*>(FMapping) + usable;
    DWORD old = 0;
    if (!VirtualProtect(guard, page, PAGE_NOACCESS, &old)) {
        // The destructor does not run for a constructor that throws.
        VirtualFree(FMapping, 0, MEM_RELEASE);
        throw std::runtime_error("VirtualProtect failed");
    }
    FData = guard - bytes;
}

GuardedBytes::~GuardedBytes() {
    VirtualFree(FMapping, 0, MEM_RELEASE);
}

} // namespace lumadeck::test_support
