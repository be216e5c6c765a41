// Which kernel runs: the fastest one the CPU supports, chosen once.
#include "raster/BlendRows.h"

#include "raster/blend/Kernels.h"

namespace lumadeck::blend {

using namespace kernels;

const char* Name(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Ssse3:
        return "ssse3";
    case Kernel::Avx2:
        return "avx2";
    case Kernel::Avx512:
        return "avx512";
    }
    return "?";
}

bool Supported(Kernel kernel) {
#ifdef LUMADECK_BLEND_X86
    __builtin_cpu_init(); // cheap, and makes the answers valid however early we are asked
    switch (kernel) {
    case Kernel::Scalar:
        return true;
    case Kernel::Ssse3:
        return __builtin_cpu_supports("ssse3");
    case Kernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case Kernel::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }
    return false;
#else
    return kernel == Kernel::Scalar;
#endif
}

std::vector<Kernel> SupportedKernels() {
    std::vector<Kernel> kernels;
    // The order runs from slowest to fastest, because Best takes the last entry. Scalar is
    // supported everywhere, so the list is never empty.
    for (Kernel k : {Kernel::Scalar, Kernel::Ssse3, Kernel::Avx2, Kernel::Avx512})
        if (Supported(k)) kernels.push_back(k);
    return kernels;
}

Kernel Best() {
    // A function-local static: the CPU is asked on the first call only, and concurrent first calls
    // wait for that one result.
    static const Kernel best = SupportedKernels().back();
    return best;
}

PixelRowFunction PixelFunction(Kernel kernel) {
    // A kernel the CPU lacks would stop the program with an illegal instruction, so it is replaced
    // before its address can be handed out.
    if (!Supported(kernel)) return PixelScalar;
    switch (kernel) {
#ifdef LUMADECK_BLEND_X86
    case Kernel::Ssse3:
        return PixelSsse3;
    case Kernel::Avx2:
        return PixelAvx2;
    case Kernel::Avx512:
        return PixelAvx512;
#endif
    // Without LUMADECK_BLEND_X86 this is the only branch left, and Supported has already turned
    // away all but Scalar.
    default:
        return PixelScalar;
    }
}

void BlendScreenRow(uint32_t* screen, uint8_t* work, const uint8_t* src, const uint8_t* weights,
                    size_t pixels, int32_t alpha) {
    ScreenScalar(screen, work, src, weights, pixels, alpha);
}

void BlendPixelRow(uint32_t* screen, const uint32_t* src, const uint8_t* weights, size_t pixels,
                   int32_t alpha) {
    // Resolved once, so each further row costs just a call through the pointer, with no new look
    // at the CPU.
    static const PixelRowFunction fn = PixelFunction(Best());
    fn(screen, src, weights, pixels, alpha);
}

} // namespace lumadeck::blend
