#include "raster/codecs/posix/JpegCompactCoefficients.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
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

// Sets coefficient i of the block to 1 where bit i is set and to 0 elsewhere.
void SetOnes(JCOEF* c, uint64_t bits) {
#if defined(__SSE2__)
    const __m128i select = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    const __m128i one = _mm_set1_epi16(1);
    for (int i = 0; i < DCTSIZE2; i += 8) {
        const __m128i b = _mm_set1_epi16(static_cast<int16_t>((bits >> i) & 0xFF));
        const __m128i set = _mm_cmpeq_epi16(_mm_and_si128(b, select), select);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), _mm_and_si128(set, one));
    }
#else
    for (int i = 0; i < DCTSIZE2; ++i)
        c[i] = static_cast<JCOEF>((bits >> i) & 1);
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
    // The rows of a block that hold positions read, and how many of their first columns are
    // kept (all up to the last position read: one copy of a fixed length per row).
    uint8_t KeptRows[DCTSIZE] = {};
    int RowCount = 0;
    int Columns = 0;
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

    template <int C> void PackWindow() {
        for (JDIMENSION r = 0; r < WindowRows; ++r) {
            const JBLOCK* block = Window.get() + static_cast<size_t>(r) * BlocksPerRow;
            uint8_t* record =
                Store.data() + (static_cast<size_t>(WindowStart + r) * BlocksPerRow) * RecordBytes;
            for (JDIMENSION b = 0; b < BlocksPerRow; ++b, ++block, record += RecordBytes) {
                const uint64_t nonZero = NonZeroBits(*block);
                std::memcpy(record, &nonZero, 8);
                uint8_t* to = record + 8;
                for (int k = 0; k < RowCount; ++k, to += 2 * C)
                    std::memcpy(to, &(*block)[KeptRows[k] * DCTSIZE], 2 * C);
            }
        }
    }

    template <int C> void UnpackWindow() {
        for (JDIMENSION r = 0; r < WindowRows; ++r) {
            JBLOCK* block = Window.get() + static_cast<size_t>(r) * BlocksPerRow;
            const uint8_t* record =
                Store.data() + (static_cast<size_t>(WindowStart + r) * BlocksPerRow) * RecordBytes;
            for (JDIMENSION b = 0; b < BlocksPerRow; ++b, ++block, record += RecordBytes) {
                uint64_t nonZero = 0;
                std::memcpy(&nonZero, record, 8);
                // Coefficients not kept: only that they are non-zero matters. The kept ones
                // are written over them right after.
                SetOnes(*block, nonZero);
                const uint8_t* from = record + 8;
                for (int k = 0; k < RowCount; ++k, from += 2 * C)
                    std::memcpy(&(*block)[KeptRows[k] * DCTSIZE], from, 2 * C);
            }
        }
    }

    // Each with the length of its rows fixed, so that every copy is a few moves.
    template <class F> void WithColumns(F&& f) {
        switch (Columns) {
        case 1:
            f(std::integral_constant<int, 1>{});
            break;
        case 3:
            f(std::integral_constant<int, 3>{});
            break;
        case 5:
            f(std::integral_constant<int, 5>{});
            break;
        case 6:
            f(std::integral_constant<int, 6>{});
            break;
        case 7:
            f(std::integral_constant<int, 7>{});
            break;
        default:
            f(std::integral_constant<int, DCTSIZE>{});
            break;
        }
    }

    void Pack() {
        WithColumns([this](auto c) { PackWindow<decltype(c)::value>(); });
    }

    void Unpack() {
        WithColumns([this](auto c) { UnpackWindow<decltype(c)::value>(); });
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
        for (uint8_t p : positions) {
            const auto row = static_cast<uint8_t>(p / DCTSIZE);
            if (array->RowCount == 0 || array->KeptRows[array->RowCount - 1] != row)
                array->KeptRows[array->RowCount++] = row;
            array->Columns = std::max(array->Columns, p % DCTSIZE + 1);
        }
        if (array->Columns != 1 && (array->Columns < 3 || array->Columns > 7))
            array->Columns = DCTSIZE;
        array->RecordBytes = 8 + 2 * static_cast<size_t>(array->RowCount * array->Columns);
        // Hardly smaller than a whole block (4/8 reads 7 of 8 rows): libjpeg keeps it.
        full = array->RecordBytes + 16 > sizeof(JBLOCK);
        if (full) return nullptr;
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
