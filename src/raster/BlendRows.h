#pragma once
// The blend loop of talphabitmap on raw 24-bit rows. For every pixel i and channel c:
//   a = weights[i] * alpha div 255
//   dst[3i + c] = (src[3i + c] * a + dst[3i + c] * (256 - a)) shr 8
// Several kernels compute exactly the same bits; the fastest one the CPU supports is chosen
// at run time, and all of them stay reachable for tests and benchmarks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadeck::blend {

// Avx512 has its own screen-row kernel; its 24-bit row kernel is the Avx2 one.
enum class Kernel { Scalar, Ssse3, Avx2, Avx512 };

using RowFunction = void (*)(uint8_t* dst, const uint8_t* src, const uint8_t* weights,
                             size_t pixels, int32_t alpha);

const char* Name(Kernel kernel);
bool Supported(Kernel kernel);
// Every kernel this CPU runs, the portable one first.
std::vector<Kernel> SupportedKernels();
// The kernel of a supported kind; the scalar one for an unsupported kind.
RowFunction Function(Kernel kernel);
// The fastest supported kernel.
Kernel Best();

// Blends one row with the fastest kernel. alpha must lie in 0..255.
void BlendRow(uint8_t* dst, const uint8_t* src, const uint8_t* weights, size_t pixels,
              int32_t alpha);

// The same blend with the background in 32-bit pixels (0x00RRGGBB, top byte ignored), as a
// canvas holds them: screen[i] becomes the blend of src over screen[i], written as 0x00RRGGBB,
// and the result also goes to work as 24-bit row data.
using ScreenRowFunction = void (*)(uint32_t* screen, uint8_t* work, const uint8_t* src,
                                   const uint8_t* weights, size_t pixels, int32_t alpha);
ScreenRowFunction ScreenFunction(Kernel kernel);
void BlendScreenRow(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                    size_t pixels, int32_t alpha);

} // namespace lumadeck::blend
