#pragma once
// How much memory the decoders may take for one picture on a surface of a given size. The
// whole saver has to stay within 96 MiB of peak resident memory on a 1920 x 1080 surface and
// 256 MiB on 3840 x 2160; what the show takes itself (libraries, surfaces, the composed
// pictures) was measured, and the decoders get what is left. Surfaces smaller than
// 1920 x 1080 get the 1920 x 1080 budget.
#include <cstdint>

namespace lumadeck {

// For DecodeOptions::DecoderMemory; at least 1.
int64_t DecoderMemoryForSurface(int32_t width, int32_t height);

} // namespace lumadeck
