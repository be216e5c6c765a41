#include "platform/LargeBlocks.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace lumadeck {

namespace {

// Below this a block takes too few pages for the calls to pay.
constexpr std::size_t LargeBlockBytes = std::size_t{1} << 20;
constexpr uintptr_t HugePageBytes = uintptr_t{2} << 20;

} // namespace

void PrepareLargeBlock(void* p, std::size_t bytes) {
    if (p == nullptr || bytes < LargeBlockBytes) return;
    const auto begin = reinterpret_cast<uintptr_t>(p);
    const uintptr_t end = begin + bytes;
    // Large pages can back only the whole, aligned ones inside the block (the rest of the
    // block, and any neighbour, keeps small pages).
    const uintptr_t hugeBegin = (begin + HugePageBytes - 1) & ~(HugePageBytes - 1);
    const uintptr_t hugeEnd = end & ~(HugePageBytes - 1);
    if (hugeEnd > hugeBegin)
        (void)madvise(reinterpret_cast<void*>(hugeBegin), hugeEnd - hugeBegin, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // The pages the block lies in, writable at once (Linux 5.14 and later; older systems
    // refuse the advice and the pages come on first write as usual).
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = begin & ~(page - 1);
    (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
}

} // namespace lumadeck
