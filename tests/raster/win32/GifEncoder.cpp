// GIFs through a small writer of the tests' own (there is no giflib for Windows): its LZW
// stream holds only literal codes, and a clear code before the table would grow keeps the code
// width fixed, which every decoder reads.
#include "PictureFixtures.h"

#include <algorithm>

namespace lumadeck::fixtures {

namespace {

// Codes of a fixed width, least significant bit first, in sub-blocks of up to 255 bytes.
class CodeWriter {
public:
    explicit CodeWriter(Bytes& out) : FOut(out) {}
    void Put(uint32_t code, int width) {
        FBits |= code << FCount;
        FCount += width;
        while (FCount >= 8) {
            Byte(uint8_t(FBits));
            FBits >>= 8;
            FCount -= 8;
        }
    }
    void Finish() {
        if (FCount > 0) Byte(uint8_t(FBits));
        if (!FBlock.empty()) Flush();
        FOut.push_back(0); // block terminator
    }

private:
    void Byte(uint8_t b) {
        FBlock.push_back(b);
        if (FBlock.size() == 255) Flush();
    }
    void Flush() {
        FOut.push_back(uint8_t(FBlock.size()));
        FOut.insert(FOut.end(), FBlock.begin(), FBlock.end());
        FBlock.clear();
    }
    Bytes& FOut;
    Bytes FBlock;
    uint32_t FBits = 0;
    int FCount = 0;
};

// Bits of a colour table with at least this many entries.
int BitsFor(size_t entries) {
    int bits = 1;
    while ((size_t{1} << bits) < entries)
        ++bits;
    return bits;
}

void PutPalette(Bytes& out, const std::vector<uint32_t>& palette) {
    for (uint32_t c : palette) {
        out.push_back(uint8_t(c >> 16));
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
}

void Put16(Bytes& out, int v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

} // namespace

Bytes EncodeGif(int screenWidth, int screenHeight, const std::vector<uint32_t>& palette,
                const std::vector<GifFrame>& frames) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, screenWidth);
    Put16(out, screenHeight);
    const int globalBits = palette.empty() ? 8 : BitsFor(palette.size());
    out.push_back(uint8_t((palette.empty() ? 0 : 0x80) | ((globalBits - 1) << 4) |
                          (palette.empty() ? 0 : globalBits - 1)));
    out.push_back(0); // background colour
    out.push_back(0); // aspect ratio
    PutPalette(out, palette);
    for (const GifFrame& f : frames) {
        if (f.Transparent >= 0)
            out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 10, 0, uint8_t(f.Transparent), 0});
        out.push_back(0x2C);
        Put16(out, f.Left);
        Put16(out, f.Top);
        Put16(out, f.Width);
        Put16(out, f.Height);
        const int localBits = f.LocalPalette.empty() ? 0 : BitsFor(f.LocalPalette.size());
        out.push_back(uint8_t((f.LocalPalette.empty() ? 0 : 0x80) | (f.Interlace ? 0x40 : 0) |
                              (localBits > 0 ? localBits - 1 : 0)));
        PutPalette(out, f.LocalPalette);

        const int minCodeSize = std::max(2, localBits > 0 ? localBits : globalBits);
        const uint32_t clear = 1u << minCodeSize;
        const int width = minCodeSize + 1;
        out.push_back(uint8_t(minCodeSize));
        CodeWriter codes(out);
        codes.Put(clear, width);
        uint32_t sinceClear = 0;
        for (int y : GifRowOrder(f.Height, f.Interlace))
            for (int x = 0; x < f.Width; ++x) {
                // The decoder adds a table entry per code after the first; a clear before the
                // table reaches the next width keeps every code at this width.
                if (sinceClear == clear - 2) {
                    codes.Put(clear, width);
                    sinceClear = 0;
                }
                codes.Put(f.Indices[size_t(y) * f.Width + x], width);
                ++sinceClear;
            }
        codes.Put(clear + 1, width); // end of information
        codes.Finish();
    }
    out.push_back(0x3B);
    return out;
}

} // namespace lumadeck::fixtures
