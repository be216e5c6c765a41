#pragma once
// A store for the coefficients libjpeg keeps of a whole progressive picture, for pictures
// decoded at a reduced size.
//
// libjpeg holds all 64 coefficients of every block of a progressive picture until its last
// scan is in: 2 bytes per coefficient, 72 MB for a 24-megapixel photo whatever the output
// size. A picture decoded at n/8 of its size (DCT scaling) is drawn from only the first
// n x n coefficients of each block (a few more at 2/8 and 4/8). The later scans must still
// know which of the others are non-zero (a refinement scan reads a correction bit for those
// alone), but not their values. So this store keeps per block the coefficients the output
// reads and one bit per coefficient telling which are non-zero; libjpeg works on a window
// of full blocks, which is packed into the store when it moves on. The others are handed
// back as 1 (non-zero, value unused). At 3/8 a 4:2:0 photo needs about a third of the memory.
//
// Installed on a decompressor before jpeg_start_decompress; components decoded at full size
// keep libjpeg's own arrays.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdint>
#include <memory>
#include <vector>

namespace lumadeck {

class JpegCompactCoefficients;

// What a decompressor's client_data points to while a store is installed on it.
struct JpegClientData {
    JpegCompactCoefficients* Coefficients = nullptr;
};

class JpegCompactCoefficients {
public:
    // Takes over the whole-picture coefficient arrays of cinfo, whose client_data points to a
    // JpegClientData, which is pointed at this store. fail is called (and must not return)
    // when memory runs out or the store would exceed limit bytes.
    JpegCompactCoefficients(j_decompress_ptr cinfo, int64_t limit,
                            void (*fail)(j_common_ptr, const char*));
    ~JpegCompactCoefficients();
    JpegCompactCoefficients(const JpegCompactCoefficients&) = delete;
    JpegCompactCoefficients& operator=(const JpegCompactCoefficients&) = delete;

    // The bytes this store holds (for measurements and tests).
    size_t Bytes() const;

    // The coefficient positions (row * 8 + column) the output reads from a block decoded to
    // size x size pixels; empty when every position is read.
    static std::vector<uint8_t> PositionsRead(int size);

    struct Array;

private:
    static jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero,
                                    JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess);
    static void Realize(j_common_ptr cinfo);
    static JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start,
                              JDIMENSION count, boolean writable);
    static JpegCompactCoefficients& Of(j_common_ptr cinfo);
    // A store for the next component's array; null with full set when the component is read
    // whole (libjpeg keeps it), null alone when memory ran out.
    Array* NewArray(JDIMENSION blocksPerRow, JDIMENSION rows, JDIMENSION maxAccess, bool& full);

    j_decompress_ptr FInfo;
    int64_t FLimit;
    void (*FFail)(j_common_ptr, const char*);
    jpeg_memory_mgr FLibrary; // libjpeg's own methods, for what this store does not keep
    int FRequests = 0;
    std::vector<std::unique_ptr<Array>> FArrays;
};

} // namespace lumadeck
