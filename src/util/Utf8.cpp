/*
 * Decodes UTF-8 one sequence at a time and checks whole strings with the same decoder.
 * DecodeUtf8At reads the length from the lead byte, gathers six bits from each following byte and
 * then tests the value; IsValidUtf8 steps from sequence to sequence by the returned length.
 */
#include "util/Utf8.h"

#include <cstdint>

namespace lumadeck {

Utf8Sequence DecodeUtf8At(std::string_view s, size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return {lead, 1};
    size_t length = 0;
    char32_t cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return {}; // a continuation byte or 0xF8..0xFF
    }
    if (s.size() - at < length) return {};
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[at + k]);
        if ((next & 0xC0) != 0x80) return {};
        // E2 82 AC starts with 2, becomes 0x82 after the second byte and 0x20AC after the third.
        cp = (cp << 6) | (next & 0x3F);
    }
    // The shortest form only, and scalar values only.
    static constexpr char32_t Minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 gathers to 0, below the 0x80 a two-byte form must reach, so it is refused.
    if (cp < Minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length};
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const Utf8Sequence seq = DecodeUtf8At(s, i);
        // Besides reporting the error, this return keeps the loop from standing still on a length
        // of 0.
        if (seq.Length == 0) return false;
        i += seq.Length;
    }
    return true;
}

} // namespace lumadeck
