#pragma once
// What an HEVC sequence parameter set says about the pictures decoded with it: libde265
// allocates its frames at the size, chroma format and bit depths written there, whatever the
// boxes around the stream say, so these are read and checked before the stream reaches it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace lumadeck {

struct HevcSequence {
    uint32_t CodedWidth = 0, CodedHeight = 0; // the frame the decoder allocates
    uint32_t Width = 0, Height = 0;           // within the conformance window: what it outputs
    int Chroma = 1;                           // 0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4
    int LumaBits = 8, ChromaBits = 8;
};

// The NAL unit type of an HEVC NAL unit (its 2-byte header first); -1 when it is too short.
int HevcNalType(std::span<const uint8_t> nal);
inline constexpr int kHevcSequenceParameterSet = 33;

// The sequence parameter set nal (a whole NAL unit, header and emulation-prevention bytes
// included) read up to its bit depths; nothing when it is not a sequence parameter set, is cut
// short, or holds values no stream may have.
std::optional<HevcSequence> ReadHevcSequence(std::span<const uint8_t> nal);

// Hands the sequence parameter sets among the NAL units of an HEVC item's data (each unit
// after a 4-byte length, the data split into extents that a unit may run on across) to visit,
// one after another, each cut to its first kHevcSequenceBytes bytes, more than the fields read
// here can take up; only one is held at a time. False when a length runs past the end of the
// data.
inline constexpr size_t kHevcSequenceBytes = 512;
bool VisitHevcSequencesInData(std::span<const std::span<const uint8_t>> extents,
                              const std::function<void(std::span<const uint8_t>)>& visit);

} // namespace lumadeck
