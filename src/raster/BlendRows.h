#pragma once
// The blend of the fades on raw pixel rows. For every pixel i and channel c:
//   a = weights[i] * alpha div 255
//   out = (picture * a + screen * (256 - a)) shr 8
// written over the screen pixel (32 bits, 0x00RRGGBB; the top byte is read as anything).
// The rows of the fades have several kernels that compute exactly the same bits; the fastest
// one the CPU supports is chosen at run time, and all of them stay reachable for tests and
// benchmarks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadeck::blend {

// Avx512 needs the byte permutes of AVX-512 VBMI besides F and BW.
enum class Kernel { Scalar, Ssse3, Avx2, Avx512 };

const char* Name(Kernel kernel);
bool Supported(Kernel kernel);
// Every kernel this CPU runs, the portable one first.
std::vector<Kernel> SupportedKernels();
// The fastest supported kernel.
Kernel Best();

// A picture row of 24-bit pixels (B, G, R bytes) over screen pixels, as the alpha blending
// bitmap draws: every screen pixel becomes the result, written as 0x00RRGGBB, and the result
// also goes to work as 24-bit row data. alpha must lie in 0..255. The program's fades do not
// take this way, so it has the portable kernel only.
void BlendScreenRow(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                    size_t pixels, int32_t alpha);

// A picture row of 32-bit pixels (0x00RRGGBB, top byte ignored) over screen pixels, as the
// fades draw. Null weights count as 255 everywhere. Screen pixels whose factor a is 0 are left
// as they are; the others are written as 0x00RRGGBB.
using PixelRowFunction = void (*)(uint32_t* screen, const uint32_t* src, const uint8_t* weights,
                                  size_t pixels, int32_t alpha);
PixelRowFunction PixelFunction(Kernel kernel); // the scalar one for an unsupported kind
void BlendPixelRow(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                   int32_t alpha);

} // namespace lumadeck::blend
