// 24 <-> 32-bit row conversion, with a byte-shuffle version where the CPU has SSSE3.
#include "platform/PixelRows.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Set just for x86 builds, so elsewhere the vector functions and the CPU test drop out and the
// scalar pair stays in use.
#define LUMADECK_X86 1
#endif

namespace lumadeck {

namespace {

// The first byte lands lowest: bytes 10, 20, 30 (hex) become 0x00302010.
void Expand24To32Scalar(const uint8_t* s, uint32_t* d, size_t n) {
    for (size_t i = 0; i < n; ++i, s += 3)
        d[i] = uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16;
}

void Pack32To24Scalar(const uint32_t* s, uint8_t* d, size_t n) {
    for (size_t i = 0; i < n; ++i, d += 3) {
        uint32_t p = s[i];
        d[0] = static_cast<uint8_t>(p);
        d[1] = static_cast<uint8_t>(p >> 8);
        d[2] = static_cast<uint8_t>(p >> 16);
    }
}

#ifdef LUMADECK_X86
// The target attribute allows SSSE3 in this function alone, so it may run only after the CPU test
// in Choose().
__attribute__((target("ssse3"))) void Expand24To32Ssse3(const uint8_t* s, uint32_t* d, size_t n) {
    // An index of -1 yields a zero byte, which clears the top byte as the scalar version does.
    const __m128i shuf = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    size_t i = 0;
    // Each step reads 16 bytes but uses 12, so stop while 16 bytes are still inside the row.
    for (; 3 * i + 16 <= 3 * n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_shuffle_epi8(v, shuf));
    }
    // With n = 6 the loop runs once (16 <= 18, then 28 > 18) and pixels 4 and 5 are left for here;
    // rows under 6 pixels are done here entirely.
    Expand24To32Scalar(s + 3 * i, d + i, n - i);
}

__attribute__((target("ssse3"))) void Pack32To24Ssse3(const uint32_t* s, uint8_t* d, size_t n) {
    const __m128i shuf = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t i = 0;
    // Each step stores 16 bytes of which 12 count; the next step overwrites the other 4.
    for (; 3 * i + 16 <= 3 * n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * i), _mm_shuffle_epi8(v, shuf));
    }
    // Overwrites the 4 spare bytes of the last vector store: for n = 6 that store covers bytes 0
    // to 15 and this call writes 12 to 17.
    Pack32To24Scalar(s + i, d + 3 * i, n - i);
}
#endif

struct Kernels {
    void (*Expand)(const uint8_t*, uint32_t*, size_t) = Expand24To32Scalar;
    void (*Pack)(const uint32_t*, uint8_t*, size_t) = Pack32To24Scalar;
};

Kernels Choose() {
    Kernels k;
#ifdef LUMADECK_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) {
        k.Expand = Expand24To32Ssse3;
        k.Pack = Pack32To24Ssse3;
    }
#endif
    return k;
}

const Kernels& Active() {
    // Chosen on the first call; initialising a local static is thread-safe, so threads may race to
    // get here.
    static const Kernels k = Choose();
    return k;
}

} // namespace

void Expand24To32(const uint8_t* src, uint32_t* dst, size_t n) {
    Active().Expand(src, dst, n);
}

void Pack32To24(const uint32_t* src, uint8_t* dst, size_t n) {
    Active().Pack(src, dst, n);
}

} // namespace lumadeck
