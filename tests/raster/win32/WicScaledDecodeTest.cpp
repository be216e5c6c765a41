// The Windows codecs hand their rows to ScaledRows: the picture comes out at the drawn size,
// and the poll that comes with every row can give the decode up.
#include "raster/codecs/GifCodec.h"
#include "util/Errors.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace lumadeck {
namespace {

// A 1 x 1 GIF whose one pixel is red (global colour table of two entries).
const std::vector<uint8_t> kRedPixel = {'G', 'I',  'F', '8', '9', 'a', 1, 0,    1,    0, 0x80, 0,
                                        0,   0xFF, 0,   0,   0,   0,   0, 0x2C, 0,    0, 0,    0,
                                        1,   0,    1,   0,   0,   2,   2, 0x44, 0x01, 0, 0x3B};

TEST(WicDecoding, ProbeTakesTheOptionsAndReadsTheSize) {
    DecodeOptions options;
    const ImageInfo info = GifCodec::instance().probe(kRedPixel, options);
    EXPECT_EQ(info.Width, 1);
    EXPECT_EQ(info.Height, 1);
}

TEST(WicDecoding, ThePictureComesOutAtTheDrawnSize) {
    DecodeOptions options;
    options.OutWidth = 5;
    options.OutHeight = 3;
    int polls = 0;
    options.Poll = [&] { ++polls; };
    const PixelImage image = GifCodec::instance().decode(kRedPixel, options);
    ASSERT_EQ(image.Width, 5);
    ASSERT_EQ(image.Height, 3);
    for (uint32_t p : image.Pixels)
        EXPECT_EQ(p, 0xFFFF0000u);
    EXPECT_FALSE(image.HasTransparency);
    EXPECT_GT(polls, 0);
}

TEST(WicDecoding, APollThatThrowsGivesTheDecodeUp) {
    DecodeOptions options;
    options.Poll = [] { throw std::runtime_error("stop"); };
    EXPECT_THROW(GifCodec::instance().decode(kRedPixel, options), std::runtime_error);
}

} // namespace
} // namespace lumadeck
