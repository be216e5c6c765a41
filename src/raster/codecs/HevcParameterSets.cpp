#include "raster/codecs/HevcParameterSets.h"

#include <algorithm>

namespace lumadeck {
namespace {

// The bits of a NAL unit's payload with its emulation-prevention bytes (the 03 after two zero
// bytes) taken out; a read past the end sets Ok to false and gives 0.
class RbspBits {
public:
    explicit RbspBits(std::span<const uint8_t> payload) {
        bytes_.reserve(payload.size());
        int zeros = 0;
        for (const uint8_t b : payload) {
            if (zeros >= 2 && b == 3) {
                zeros = 0;
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            bytes_.push_back(b);
        }
    }

    bool Ok = true;

    uint32_t Bits(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (bit_ >= bytes_.size() * 8) {
                Ok = false;
                return 0;
            }
            v = v << 1 | ((bytes_[bit_ / 8] >> (7 - bit_ % 8)) & 1u);
            ++bit_;
        }
        return v;
    }

    void Skip(int count) {
        for (int left = count; left > 0 && Ok; left -= 16)
            Bits(std::min(left, 16));
    }

    // An unsigned exp-Golomb value; values that take more than 32 bits are refused.
    uint32_t Golomb() {
        int zeros = 0;
        while (Ok && Bits(1) == 0)
            if (++zeros > 31) Ok = false;
        if (!Ok) return 0;
        const uint64_t v = (uint64_t{1} << zeros) - 1 + Bits(zeros);
        if (!Ok || v > UINT32_MAX) {
            Ok = false;
            return 0;
        }
        return static_cast<uint32_t>(v);
    }

private:
    std::vector<uint8_t> bytes_;
    size_t bit_ = 0;
};

// profile_tier_level with its profile present, for the given number of sub-layers beyond the
// first.
void SkipProfileTierLevel(RbspBits& r, uint32_t subLayers) {
    // Profile space, tier, profile, 32 compatibility flags, 4 source flags, 43 + 1 reserved or
    // constraint bits, then the level.
    r.Skip(2 + 1 + 5 + 32 + 4 + 44 + 8);
    bool profile[8] = {}, level[8] = {};
    for (uint32_t i = 0; i < subLayers; ++i) {
        profile[i] = r.Bits(1) != 0;
        level[i] = r.Bits(1) != 0;
    }
    if (subLayers > 0)
        for (uint32_t i = subLayers; i < 8; ++i)
            r.Skip(2);
    for (uint32_t i = 0; i < subLayers; ++i) {
        if (profile[i]) r.Skip(88);
        if (level[i]) r.Skip(8);
    }
}

} // namespace

int HevcNalType(std::span<const uint8_t> nal) {
    return nal.size() < 2 ? -1 : (nal[0] >> 1) & 0x3F;
}

std::optional<HevcSequence> ReadHevcSequence(std::span<const uint8_t> nal) {
    if (HevcNalType(nal) != kHevcSequenceParameterSet || (nal[0] & 0x80) != 0) return std::nullopt;
    RbspBits r(nal.subspan(2));
    r.Skip(4); // the video parameter set's ID
    const uint32_t subLayers = r.Bits(3);
    if (subLayers > 6) return std::nullopt;
    r.Skip(1); // temporal ID nesting
    SkipProfileTierLevel(r, subLayers);
    if (r.Golomb() > 15) return std::nullopt; // the set's own ID
    HevcSequence s;
    const uint32_t chroma = r.Golomb();
    if (chroma > 3) return std::nullopt;
    s.Chroma = static_cast<int>(chroma);
    // Colour planes coded separately are each decoded as a monochrome picture of full size.
    const bool separatePlanes = chroma == 3 && r.Bits(1) != 0;
    s.CodedWidth = r.Golomb();
    s.CodedHeight = r.Golomb();
    uint64_t left = 0, right = 0, top = 0, bottom = 0;
    if (r.Bits(1) != 0) {
        left = r.Golomb(), right = r.Golomb(), top = r.Golomb(), bottom = r.Golomb();
    }
    const uint32_t lumaBits = r.Golomb(), chromaBits = r.Golomb();
    if (!r.Ok || s.CodedWidth == 0 || s.CodedHeight == 0 || lumaBits > 8 || chromaBits > 8)
        return std::nullopt;
    s.LumaBits = static_cast<int>(lumaBits) + 8;
    s.ChromaBits = static_cast<int>(chromaBits) + 8;
    // The window's offsets count in chroma samples.
    const uint64_t unitX = (chroma == 1 || chroma == 2) && !separatePlanes ? 2 : 1;
    const uint64_t unitY = chroma == 1 && !separatePlanes ? 2 : 1;
    const uint64_t cutX = unitX * (left + right), cutY = unitY * (top + bottom);
    if (cutX >= s.CodedWidth || cutY >= s.CodedHeight) return std::nullopt;
    s.Width = static_cast<uint32_t>(s.CodedWidth - cutX);
    s.Height = static_cast<uint32_t>(s.CodedHeight - cutY);
    return s;
}

bool VisitHevcSequencesInData(std::span<const std::span<const uint8_t>> extents,
                              const std::function<void(std::span<const uint8_t>)>& visit) {
    // The data read as one, a byte at a time across the extents.
    size_t extent = 0, at = 0;
    const auto next = [&](uint8_t& byte) {
        while (extent < extents.size() && at == extents[extent].size())
            ++extent, at = 0;
        if (extent == extents.size()) return false;
        byte = extents[extent][at++];
        return true;
    };
    // Skips count bytes; false when the data ends first.
    const auto skip = [&](uint64_t count) {
        while (count > 0) {
            while (extent < extents.size() && at == extents[extent].size())
                ++extent, at = 0;
            if (extent == extents.size()) return false;
            const uint64_t step = std::min<uint64_t>(count, extents[extent].size() - at);
            at += static_cast<size_t>(step);
            count -= step;
        }
        return true;
    };
    for (uint8_t first = 0; next(first);) {
        uint32_t length = first;
        for (int i = 0; i < 3; ++i) {
            uint8_t b = 0;
            if (!next(b)) return false;
            length = length << 8 | b;
        }
        // The unit's start: enough for its type and, for a sequence parameter set, its fields.
        std::vector<uint8_t> start(std::min<size_t>(length, kHevcSequenceBytes));
        for (uint8_t& b : start)
            if (!next(b)) return false;
        if (!skip(length - start.size())) return false;
        if (HevcNalType(start) == kHevcSequenceParameterSet) visit(start);
    }
    return true;
}

} // namespace lumadeck
