#pragma once
// The per-pixel arithmetic of the vector kernels, written once over GCC's vector types. Each
// kernel file includes this header after choosing its instruction set with a target pragma,
// so every width compiles to its own instructions; everything here has internal linkage, so
// the widths never mix. A vector holds whole pixels, one per 32-bit lane, seen as pairs of
// 16-bit lanes: blue and red as they lie, green (and the unused top byte) after a shift.
//
// The kernel file describes its width with a struct Lanes:
//   using Vec = ...;                the intrinsics' vector type
//   using U16 = ...;                the same bits as unsigned 16-bit lanes
//   using U32 = ...;                the same bits as unsigned 32-bit lanes
//   static U16 MulHi(U16, U16);     high halves of the signed 16-bit products
//   static U16 MulHiU(U16, U16);    high halves of the unsigned 16-bit products
#include <cstdint>

namespace lumadeck::blend::kernels {
namespace {

#define LUMADECK_LANES_INLINE __attribute__((always_inline)) inline

// 128 * (w * alpha div 255) in both 16-bit halves of every lane, from w in both halves.
template <class Lanes>
LUMADECK_LANES_INLINE typename Lanes::Vec Factors(typename Lanes::Vec weights, int32_t alpha) {
    using U16 = typename Lanes::U16;
    const U16 w = (U16)weights;
    if (alpha == 255) return (typename Lanes::Vec)(w << 7);
    // (w * alpha * 0x8081) shr 23, with the last shift by 7 and back folded into a mask.
    const U16 scaled = Lanes::MulHiU(w * static_cast<uint16_t>(alpha), U16{} + 0x8081);
    return (typename Lanes::Vec)(scaled & 0xFF80);
}

// Pixels of s over d with the factors of Factors(); the result is 0x00RRGGBB. Per 16-bit
// lane d + floor((s - d) * a / 256) is d plus the high half of (2 * (s - d)) * (128 * a).
template <class Lanes>
LUMADECK_LANES_INLINE typename Lanes::Vec Blend(typename Lanes::Vec dv, typename Lanes::Vec sv,
                                                typename Lanes::Vec factors) {
    using U16 = typename Lanes::U16;
    const U16 d = (U16)dv, s = (U16)sv, a128 = (U16)factors;
    const U16 dEven = d & 0xFF, sEven = s & 0xFF;
    const U16 dOdd = d >> 8, sOdd = s >> 8;
    const U16 even = dEven + Lanes::MulHi((sEven - dEven) << 1, a128);
    const U16 odd = dOdd + Lanes::MulHi((sOdd - dOdd) << 1, a128);
    // Green goes back to bits 8..15; the top byte's lane is dropped, so the top byte is 0.
    const U16 green = (U16)(typename Lanes::U32{} + 0xFF00u);
    return (typename Lanes::Vec)(even | ((odd << 8) & green));
}

#undef LUMADECK_LANES_INLINE

} // namespace
} // namespace lumadeck::blend::kernels
