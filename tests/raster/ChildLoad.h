#pragma once
// A picture loaded and drawn in a child process of its own, so that the memory it took can be
// read from the child's peak alone (and, on POSIX systems, within a limited address space).
#include <cstdint>
#include <string>

namespace lumadeck::fixtures {

// Built with the address sanitizer, which reserves terabytes of address space and keeps freed
// memory a while: no address-space limit, and memory figures mean nothing.
inline constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

struct Outcome {
    int result = -1; // 0 shown, 1 skipped, else the child failed
    long peakGrowthKb = -1;
    uint32_t centre = 0;
};

// Loads path in a child process and draws it stretched into a box of boxWidth x boxHeight as
// the slideshow does. Reports whether the picture was shown or skipped, and how far the peak
// memory of the child grew meanwhile (POSIX: the resident set; Windows: the private bytes, as
// a mapped file's pages are the system's to drop). decoderMemory is the loader's
// TWebImage::DecoderMemory.
Outcome LoadInChild(const std::string& path, int32_t boxWidth, int32_t boxHeight,
                    int64_t decoderMemory = 0);

// What the child does: the load and draw, with the growth of PeakMemoryKb around it.
Outcome LoadAndDraw(const std::string& path, int32_t boxWidth, int32_t boxHeight,
                    int64_t decoderMemory = 0);
long PeakMemoryKb();

// Makes the file size bytes long; what is added is a hole.
void ExtendSparse(const std::string& path, uint64_t size);

} // namespace lumadeck::fixtures
