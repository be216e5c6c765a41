#pragma once
// Pixel buffers of a screen's size are written whole right after they are made. Taking their
// memory one page fault at a time costs more than the writing itself (some 2,000 faults for a
// 1920 x 1080 picture, ~3 ms against ~1 ms): such a block is backed by large pages where the
// system allows it, and mapped at once.
#include <cstddef>
#include <vector>

namespace lumadeck {

// Call before the first write of the block of bytes at p. Small blocks, and systems without
// the means, are left as they are; nothing is reported (the block works the same either way).
void PrepareLargeBlock(void* p, std::size_t bytes);

// v becomes n copies of value; a new block for it is prepared first.
template <class T> void AssignLargeBlock(std::vector<T>& v, std::size_t n, const T& value) {
    if (v.capacity() < n) {
        std::vector<T> fresh;
        fresh.reserve(n);
        PrepareLargeBlock(fresh.data(), n * sizeof(T));
        v.swap(fresh);
    }
    v.assign(n, value);
}

} // namespace lumadeck
