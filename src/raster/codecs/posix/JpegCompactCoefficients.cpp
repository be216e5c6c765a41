#include "raster/codecs/posix/JpegCompactCoefficients.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumadeck {

namespace {

// Bit i set when coefficient i of the block is not zero.
uint64_t NonZeroBits(const JCOEF* c) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t zeros = 0;
    for (int i = 0; i < DCTSIZE2; i += 16) {
        const __m128i a =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)), zero);
        const __m128i b =
            _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i + 8)), zero);
        zeros |=
            static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b))))
            << i;
    }
    return ~zeros;
#else
    uint64_t nonZero = 0;
    for (int i = 0; i < DCTSIZE2; ++i)
        nonZero |= static_cast<uint64_t>(c[i] != 0) << i;
    return nonZero;
#endif
}

} // namespace

// One component's coefficients: per block a record of the non-zero bits (8 bytes) and the
// values of the positions read; libjpeg works on Window, full blocks of the rows from
// WindowStart on.
struct JpegCompactCoefficients::Array {
    JDIMENSION BlocksPerRow = 0;
    JDIMENSION Rows = 0;
    JDIMENSION MaxAccess = 0;
    std::vector<uint8_t> Positions;
    uint64_t PositionBits = 0;
    // Positions in runs of neighbours (start, length), copied together.
    std::vector<std::pair<uint8_t, uint8_t>> Runs;
    size_t RecordBytes = 0;
    std::vector<uint8_t> Store;
    std::unique_ptr<JBLOCK[]> Window;
    size_t WindowBlocks = 0;
    std::vector<JBLOCKROW> RowPointers;
    JDIMENSION WindowStart = 0;
    JDIMENSION WindowRows = 0;
    bool Dirty = false;

    size_t Bytes() const {
        return Store.size() + WindowBlocks * sizeof(JBLOCK) +
               RowPointers.size() * sizeof(JBLOCKROW);
    }

    void Pack() {
        for (JDIMENSION r = 0; r < WindowRows; ++r) {
            const JBLOCK* block = Window.get() + static_cast<size_t>(r) * BlocksPerRow;
            uint8_t* record =
                Store.data() + (static_cast<size_t>(WindowStart + r) * BlocksPerRow) * RecordBytes;
            for (JDIMENSION b = 0; b < BlocksPerRow; ++b, ++block, record += RecordBytes) {
                const uint64_t nonZero = NonZeroBits(*block);
                std::memcpy(record, &nonZero, 8);
                uint8_t* to = record + 8;
                for (const auto& [start, length] : Runs) {
                    std::memcpy(to, &(*block)[start], 2u * length);
                    to += 2u * length;
                }
            }
        }
    }

    void Unpack() {
        for (JDIMENSION r = 0; r < WindowRows; ++r) {
            JBLOCK* block = Window.get() + static_cast<size_t>(r) * BlocksPerRow;
            const uint8_t* record =
                Store.data() + (static_cast<size_t>(WindowStart + r) * BlocksPerRow) * RecordBytes;
            for (JDIMENSION b = 0; b < BlocksPerRow; ++b, ++block, record += RecordBytes) {
                std::memset(*block, 0, sizeof(JBLOCK));
                uint64_t nonZero = 0;
                std::memcpy(&nonZero, record, 8);
                // Coefficients not kept: only that they are non-zero matters.
                for (uint64_t rest = nonZero & ~PositionBits; rest != 0; rest &= rest - 1)
                    (*block)[__builtin_ctzll(rest)] = 1;
                const uint8_t* from = record + 8;
                for (const auto& [start, length] : Runs) {
                    std::memcpy(&(*block)[start], from, 2u * length);
                    from += 2u * length;
                }
            }
        }
    }
};

std::vector<uint8_t> JpegCompactCoefficients::PositionsRead(int size) {
    // The reduced inverse DCTs of libjpeg: n x n output (n = 3, 5, 6, 7) reads the first n
    // rows and columns; 2 x 2 and 4 x 4 come from the full 8-point transform and skip only
    // the rows and columns they do not need; 1 x 1 is the DC value.
    std::vector<uint8_t> lines;
    switch (size) {
    case 1:
        lines = {0};
        break;
    case 2:
        lines = {0, 1, 3, 5, 7};
        break;
    case 4:
        lines = {0, 1, 2, 3, 5, 6, 7};
        break;
    case 3:
    case 5:
    case 6:
    case 7:
        for (int i = 0; i < size; ++i)
            lines.push_back(static_cast<uint8_t>(i));
        break;
    default:
        return {};
    }
    std::vector<uint8_t> positions;
    for (uint8_t row : lines) {
        for (uint8_t column : lines)
            positions.push_back(static_cast<uint8_t>(row * DCTSIZE + column));
    }
    return positions;
}

JpegCompactCoefficients::JpegCompactCoefficients(j_decompress_ptr cinfo, int64_t limit,
                                                 void (*fail)(j_common_ptr, const char*))
    : FInfo(cinfo), FLimit(limit), FFail(fail), FLibrary(*cinfo->mem) {
    static_cast<JpegClientData*>(cinfo->client_data)->Coefficients = this;
    cinfo->mem->request_virt_barray = &Request;
    cinfo->mem->realize_virt_arrays = &Realize;
    cinfo->mem->access_virt_barray = &Access;
}

JpegCompactCoefficients::~JpegCompactCoefficients() {
    // After jpeg_destroy the memory manager is gone; before it, libjpeg gets its own back.
    if (FInfo->mem != nullptr) {
        FInfo->mem->request_virt_barray = FLibrary.request_virt_barray;
        FInfo->mem->realize_virt_arrays = FLibrary.realize_virt_arrays;
        FInfo->mem->access_virt_barray = FLibrary.access_virt_barray;
    }
}

size_t JpegCompactCoefficients::Bytes() const {
    size_t bytes = 0;
    for (const auto& a : FArrays)
        bytes += a->Bytes();
    return bytes;
}

JpegCompactCoefficients& JpegCompactCoefficients::Of(j_common_ptr cinfo) {
    return *static_cast<JpegClientData*>(cinfo->client_data)->Coefficients;
}

jvirt_barray_ptr JpegCompactCoefficients::Request(j_common_ptr cinfo, int pool, boolean preZero,
                                                  JDIMENSION blocksPerRow, JDIMENSION rows,
                                                  JDIMENSION maxAccess) {
    JpegCompactCoefficients& self = Of(cinfo);
    bool full = false;
    Array* a = self.NewArray(blocksPerRow, rows, maxAccess, full);
    if (full)
        return self.FLibrary.request_virt_barray(cinfo, pool, preZero, blocksPerRow, rows,
                                                 maxAccess);
    if (a == nullptr) self.FFail(cinfo, "zu wenig Speicher");
    return reinterpret_cast<jvirt_barray_ptr>(a);
}

JpegCompactCoefficients::Array* JpegCompactCoefficients::NewArray(JDIMENSION blocksPerRow,
                                                                  JDIMENSION rows,
                                                                  JDIMENSION maxAccess,
                                                                  bool& full) {
    // The coefficient controller asks for one array per component, in component order.
    const int component = FRequests++;
    try {
        std::vector<uint8_t> positions;
        if (component < FInfo->num_components) {
            const jpeg_component_info& c = FInfo->comp_info[component];
#if JPEG_LIB_VERSION >= 70
            if (c.DCT_h_scaled_size == c.DCT_v_scaled_size)
                positions = PositionsRead(c.DCT_h_scaled_size);
#else
            positions = PositionsRead(c.DCT_scaled_size);
#endif
        }
        full = positions.empty();
        if (full) return nullptr;
        auto array = std::make_unique<Array>();
        array->BlocksPerRow = blocksPerRow;
        array->Rows = rows;
        array->MaxAccess = std::min(maxAccess, rows);
        array->Positions = std::move(positions);
        for (uint8_t p : array->Positions)
            array->PositionBits |= uint64_t{1} << p;
        array->RecordBytes = 8 + 2 * array->Positions.size();
        for (uint8_t p : array->Positions) {
            if (!array->Runs.empty() && array->Runs.back().first + array->Runs.back().second == p)
                ++array->Runs.back().second;
            else
                array->Runs.emplace_back(p, 1);
        }
        FArrays.push_back(std::move(array));
        return FArrays.back().get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void JpegCompactCoefficients::Realize(j_common_ptr cinfo) {
    JpegCompactCoefficients& self = Of(cinfo);
    self.FLibrary.realize_virt_arrays(cinfo);
    // Sizes in whole blocks, checked before anything is allocated.
    int64_t need = 0;
    for (const auto& a : self.FArrays) {
        const int64_t blocks = int64_t{a->BlocksPerRow} * a->Rows;
        need += blocks * static_cast<int64_t>(a->RecordBytes) +
                int64_t{a->MaxAccess} * a->BlocksPerRow * static_cast<int64_t>(sizeof(JBLOCK));
    }
    if (need > self.FLimit) self.FFail(cinfo, "Bild zu groß");
    bool allocated = true;
    try {
        for (const auto& a : self.FArrays) {
            if (!a->Store.empty() || a->Rows == 0 || a->BlocksPerRow == 0) continue;
            a->Store.assign(static_cast<size_t>(a->BlocksPerRow) * a->Rows * a->RecordBytes, 0);
            a->WindowBlocks = static_cast<size_t>(a->MaxAccess) * a->BlocksPerRow;
            a->Window = std::make_unique<JBLOCK[]>(a->WindowBlocks);
            a->RowPointers.resize(a->MaxAccess);
        }
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) self.FFail(cinfo, "zu wenig Speicher");
}

JBLOCKARRAY JpegCompactCoefficients::Access(j_common_ptr cinfo, jvirt_barray_ptr ptr,
                                            JDIMENSION start, JDIMENSION count, boolean writable) {
    JpegCompactCoefficients& self = Of(cinfo);
    Array* a = nullptr;
    for (const auto& mine : self.FArrays) {
        if (reinterpret_cast<jvirt_barray_ptr>(mine.get()) == ptr) a = mine.get();
    }
    if (a == nullptr) return self.FLibrary.access_virt_barray(cinfo, ptr, start, count, writable);
    if (a->Store.empty() || count > a->MaxAccess || start > a->Rows || count > a->Rows - start)
        self.FFail(cinfo, "Zugriff außerhalb der Koeffizienten");
    if (start < a->WindowStart || start + count > a->WindowStart + a->WindowRows) {
        if (a->Dirty) a->Pack();
        a->WindowStart = start;
        a->WindowRows = std::min(a->MaxAccess, a->Rows - start);
        a->Unpack();
        for (JDIMENSION r = 0; r < a->WindowRows; ++r)
            a->RowPointers[r] = a->Window.get() + static_cast<size_t>(r) * a->BlocksPerRow;
        a->Dirty = false;
    }
    if (writable) a->Dirty = true;
    return a->RowPointers.data() + (start - a->WindowStart);
}

} // namespace lumadeck
