/*
 * Maps whole pages plus one inaccessible page and places the data so that it ends exactly where
 * that page begins.
 */
#include "GuardedBuffer.h"

#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace lumadeck::test_support {

GuardedBytes::GuardedBytes(size_t bytes) : FSize(bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t usable = (bytes + page - 1) / page * page;
    FMappingSize = usable + page;
    FMapping =
        mmap(nullptr, FMappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (FMapping == MAP_FAILED) throw std::runtime_error("mmap failed");
    uint8_t* guard = static_cast<uint8_t*>(FMapping) + usable;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        munmap(FMapping, FMappingSize);
        throw std::runtime_error("mprotect failed");
    }
    // With 4096-byte pages, 5000 bytes get 8192 usable ones and start 3192 bytes in; the start is
    // only as aligned as the byte count allows.
    FData = guard - bytes;
}

GuardedBytes::~GuardedBytes() {
    munmap(FMapping, FMappingSize);
}

} // namespace lumadeck::test_support
