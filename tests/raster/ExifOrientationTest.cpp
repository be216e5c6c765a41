// The one EXIF orientation reader every codec uses (JPEG's APP1 segment, PNG's eXIf chunk,
// WebP's EXIF chunk, the JPEG marker walk of the Windows decoder): well-formed blocks in both
// byte orders, with and without the JPEG prefix, and damaged ones, which give 1 and never read
// outside the block.
#include "raster/codecs/Orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace lumadeck;

namespace {

using Bytes = std::vector<uint8_t>;

// One 12-byte directory entry in the making: ExifBlock writes these four fields and then two zero
// bytes that fill the four-byte value field.
struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint16_t value;
};

// An EXIF block: the TIFF header, IFD0 at ifdOffset (8 when the directory follows the header)
// with its entries, and no next directory. bigEndian picks MM or II.
Bytes ExifBlock(const std::vector<Entry>& entries, bool bigEndian, bool jpegPrefix = false,
                uint32_t ifdOffset = 8) {
    // The offset is only written into the header, never acted on: the directory always follows
    // straight after it. Any ifdOffset but 8 therefore gives a block whose header points away from
    // its real directory, which the damaged cases rely on.
    Bytes b;
    if (jpegPrefix) b = {'E', 'x', 'i', 'f', 0, 0};
    // The cast to uint8_t keeps the low byte, so 0x0112 goes out as 01 12 for MM and 12 01 for II.
    auto put16 = [&](uint16_t v) {
        b.push_back(uint8_t(bigEndian ? v >> 8 : v));
        b.push_back(uint8_t(bigEndian ? v : v >> 8));
    };
    // The halves are swapped as well as the bytes within them: 8 becomes 00 00 00 08 for MM and 08
    // 00 00 00 for II.
    auto put32 = [&](uint32_t v) {
        put16(uint16_t(bigEndian ? v >> 16 : v));
        put16(uint16_t(bigEndian ? v : v >> 16));
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(ifdOffset);
    put16(uint16_t(entries.size()));
    for (const Entry& e : entries) {
        // A SHORT sits in the first two bytes of the value field in either byte order, so the
        // padding comes after the value.
        put16(e.tag), put16(e.type), put32(e.count), put16(e.value), put16(0);
    }
    put32(0);
    return b;
}

constexpr uint16_t kOrientation = 0x0112, kShort = 3, kLong = 4;

// The orientation entry comes second, so a reader has to step over another entry to reach it.
Bytes WithOrientation(uint16_t value, bool bigEndian, bool prefix = false) {
    return ExifBlock({{0x0128, kShort, 1, 2}, {kOrientation, kShort, 1, value}}, bigEndian, prefix);
}

} // namespace

TEST(ExifOrientation, ReadsEveryValueInBothByteOrdersWithAndWithoutThePrefix) {
    for (bool bigEndian : {true, false})
        for (bool prefix : {true, false})
            for (uint16_t value = 1; value <= 8; ++value) {
                SCOPED_TRACE(std::to_string(value) + (bigEndian ? " MM" : " II") +
                             (prefix ? " Exif" : ""));
                EXPECT_EQ(ExifOrientation(WithOrientation(value, bigEndian, prefix)), value);
            }
}

TEST(ExifOrientation, DamagedOrUnusableBlocksGiveTheUprightValue) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        int expected;
    } cases[] = {
        {"empty", [] { return Bytes{}; }, 1},
        {"prefix only", [] { return Bytes{'E', 'x', 'i', 'f', 0, 0}; }, 1},
        {"no orientation tag",
         [] {
             return ExifBlock({{0x0128, kShort, 1, 2}}, true);
         },
         1},
        {"no entries", [] { return ExifBlock({}, false); }, 1},
        {"value 0", [] { return WithOrientation(0, true); }, 1},
        {"value 9", [] { return WithOrientation(9, false); }, 1},
        {"value 300", [] { return WithOrientation(300, true); }, 1},
        {"value 0xFFFF", [] { return WithOrientation(0xFFFF, false); }, 1},
        {"stored as LONG",
         [] {
             // The first two value bytes still hold 6, so a reader that ignored the type would
             // return 6 instead of 1.
             return ExifBlock({{kOrientation, kLong, 1, 6}}, true);
         },
         1},
        {"two values",
         [] {
             // Two SHORTs would fit in the value field, yet the reader must reject the entry, not
             // take the first value.
             return ExifBlock({{kOrientation, kShort, 2, 6}}, true);
         },
         1},
        {"no values",
         [] {
             return ExifBlock({{kOrientation, kShort, 0, 6}}, false);
         },
         1},
        {"byte order XX",
         [] {
             Bytes b = WithOrientation(6, true);
             b[0] = b[1] = 'X';
             return b;
         },
         1},
        {"mixed byte order MI",
         [] {
             Bytes b = WithOrientation(6, true);
             b[1] = 'I';
             return b;
         },
         1},
        {"magic 43 (BigTIFF)",
         [] {
             Bytes b = WithOrientation(6, true);
             // In MM order the magic number's low byte is the second one, at index 3.
             b[3] = 43;
             return b;
         },
         1},
        {"directory past the end",
         [] {
             // The whole block is 26 bytes long, so offset 400 lies far outside it.
             return ExifBlock({{kOrientation, kShort, 1, 6}}, true, false, 400);
         },
         1},
        {"directory offset 0xFFFFFFFF",
         [] {
             // Adding the two count bytes to this offset in 32 bits wraps round to 1, which would
             // pass a careless bounds check.
             return ExifBlock({{kOrientation, kShort, 1, 6}}, false, false, 0xFFFFFFFFu);
         },
         1},
        {"directory count in the last byte",
         [] {
             // The directory starts at byte 9 and the block is cut to 10 bytes, so only half of
             // the two-byte count is there.
             Bytes b = ExifBlock({}, true, false, 9);
             b.resize(10);
             return b;
         },
         1},
        {"count claims more entries than there are",
         [] {
             Bytes b = ExifBlock({{0x0128, kShort, 1, 2}}, true);
             b[9] = 0xFF; // 255 entries, the block ends after the first
             return b;
         },
         1},
        {"count of 65535 in a short block",
         [] {
             Bytes b = ExifBlock({{0x0128, kShort, 1, 2}}, false);
             // Both bytes are set, so the count is 65535 in either order; that many entries would
             // need 786420 bytes, and the block has 26.
             b[8] = b[9] = 0xFF;
             return b;
         },
         1},
        {"first orientation entry counts",
         [] {
             return ExifBlock({{kOrientation, kShort, 1, 3}, {kOrientation, kShort, 1, 6}}, true);
         },
         3},
        {"garbage before a TIFF header",
         [] {
             // These six bytes are as long as the JPEG prefix. A reader that skipped six bytes
             // without comparing them would land on the valid header and return 6.
             Bytes b = {'J', 'F', 'I', 'F', 0, 0};
             const Bytes exif = WithOrientation(6, true);
             b.insert(b.end(), exif.begin(), exif.end());
             return b;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = c.make();
        // An exact-size copy on the heap, so the sanitizers see any read past its end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[block.size()]);
        std::copy(block.begin(), block.end(), exact.get());
        EXPECT_EQ(ExifOrientation({exact.get(), block.size()}), c.expected);
    }
}

TEST(ExifOrientation, ABlockCutShortAtAnyLengthReadsOnlyWhatIsThere) {
    for (bool prefix : {true, false}) {
        const Bytes whole = WithOrientation(6, false, prefix);
        // The value is known once the orientation entry is complete.
        const size_t needed = (prefix ? 6 : 0) + 8 + 2 + 2 * 12;
        // The unprefixed block has 38 bytes and its orientation entry ends at 34, so lengths 34 to
        // 37 must already give 6 although the next-directory offset is cut. With the prefix the
        // same holds from 40 to 43.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(std::to_string(length) + (prefix ? " Exif" : ""));
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            std::unique_ptr<uint8_t[]> exact(new uint8_t[length]);
            std::copy(cut.begin(), cut.end(), exact.get());
            EXPECT_EQ(ExifOrientation({exact.get(), length}), length >= needed ? 6 : 1);
        }
    }
}

TEST(ExifOrientation, TheJpegPrefixIsRecognised) {
    EXPECT_TRUE(IsExif(Bytes{'E', 'x', 'i', 'f', 0, 0}));
    EXPECT_TRUE(IsExif(WithOrientation(6, true, true)));
    // Both zero bytes belong to the prefix: one missing, or a 1 in place of the second, is enough
    // to refuse it.
    EXPECT_FALSE(IsExif(Bytes{'E', 'x', 'i', 'f', 0}));
    EXPECT_FALSE(IsExif(Bytes{'E', 'x', 'i', 'f', 0, 1}));
    EXPECT_FALSE(IsExif(WithOrientation(6, true)));
    EXPECT_FALSE(IsExif(Bytes{}));
}
