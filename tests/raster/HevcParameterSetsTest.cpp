// The sequence parameter sets of HEVC streams, read before libde265 allocates the frames they
// describe: real ones from pictures the tests encode, sets written field by field for what an
// encoder rarely writes (sub-layers, conformance windows, deep samples), sets cut short and
// garbage; and files whose boxes say a small picture while their stream describes a large one,
// refused before the decoder takes the large one's memory.
#include "raster/codecs/HevcParameterSets.h"

#include "ChildLoad.h"
#include "PictureFixtures.h"
#include "raster/DecoderMemory.h"
#include "raster/codecs/HeifCodec.h"
#include "raster/codecs/HeifGrid.h"
#include "util/Errors.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace lumadeck {
namespace {

using namespace fixtures;
namespace w = writers;

std::string Describe(const std::optional<HevcSequence>& s) {
    if (!s) return "refused";
    return std::to_string(s->CodedWidth) + "x" + std::to_string(s->CodedHeight) + " shown " +
           std::to_string(s->Width) + "x" + std::to_string(s->Height) + " chroma " +
           std::to_string(s->Chroma) + " bits " + std::to_string(s->LumaBits) + "/" +
           std::to_string(s->ChromaBits);
}

// A sequence parameter set written field by field, up to its bit depths and then the bits
// of a few more fields, with emulation-prevention bytes put in as an encoder puts them.
struct SpsFields {
    uint32_t SubLayers = 0;      // sps_max_sub_layers_minus1
    uint32_t SubLayerFlags = 0;  // bit 2i: profile present for sub-layer i, 2i + 1: level
    uint64_t Id = 0;             // sps_seq_parameter_set_id
    uint64_t Chroma = 1;         // chroma_format_idc
    bool SeparatePlanes = false; // with chroma 3
    uint64_t Width = 64, Height = 64;
    bool Window = false;
    uint64_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    uint64_t LumaBits = 0, ChromaBits = 0; // minus 8
    uint8_t NalType = 33;
};

class BitWriter {
public:
    void Put(uint64_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            bits_.push_back(((value >> i) & 1) != 0);
    }
    void Golomb(uint64_t value) {
        const uint64_t coded = value + 1;
        int length = 0;
        while ((coded >> length) > 1)
            ++length;
        Put(0, length);
        Put(coded, length + 1);
    }
    void Put(const std::vector<bool>& bits, size_t from, size_t to) {
        bits_.insert(bits_.end(), bits.begin() + ptrdiff_t(from), bits.begin() + ptrdiff_t(to));
    }
    // The stop bit, aligned, and the emulation-prevention bytes.
    Bytes Finish() {
        bits_.push_back(true);
        while (bits_.size() % 8 != 0)
            bits_.push_back(false);
        Bytes out;
        int zeros = 0;
        for (size_t at = 0; at < bits_.size(); at += 8) {
            uint8_t byte = 0;
            for (size_t i = 0; i < 8; ++i)
                byte = uint8_t(byte << 1 | (bits_[at + i] ? 1 : 0));
            if (zeros >= 2 && byte <= 3) {
                out.push_back(3);
                zeros = 0;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            out.push_back(byte);
        }
        return out;
    }

private:
    std::vector<bool> bits_;
};

Bytes MakeSps(const SpsFields& f) {
    BitWriter b;
    b.Put(0, 4);           // video parameter set
    b.Put(f.SubLayers, 3); // sub-layers beyond the first
    b.Put(1, 1);           // temporal ID nesting
    // General profile (Main), its compatibility flags, source flags, 44 constraint bits, level.
    b.Put(1, 8), b.Put(0x60000000, 32), b.Put(0b1001, 4), b.Put(0, 44), b.Put(93, 8);
    for (uint32_t i = 0; i < f.SubLayers; ++i)
        b.Put(f.SubLayerFlags >> (2 * i) & 3, 2);
    if (f.SubLayers > 0)
        for (uint32_t i = f.SubLayers; i < 8; ++i)
            b.Put(0, 2);
    for (uint32_t i = 0; i < f.SubLayers; ++i) {
        if (f.SubLayerFlags >> (2 * i) & 2) b.Put(0x01, 8), b.Put(0x60000000, 32), b.Put(0, 48);
        if (f.SubLayerFlags >> (2 * i) & 1) b.Put(90, 8);
    }
    b.Golomb(f.Id);
    b.Golomb(f.Chroma);
    if (f.Chroma == 3) b.Put(f.SeparatePlanes ? 1 : 0, 1);
    b.Golomb(f.Width);
    b.Golomb(f.Height);
    b.Put(f.Window ? 1 : 0, 1);
    if (f.Window) b.Golomb(f.Left), b.Golomb(f.Right), b.Golomb(f.Top), b.Golomb(f.Bottom);
    b.Golomb(f.LumaBits);
    b.Golomb(f.ChromaBits);
    b.Golomb(4); // log2_max_pic_order_cnt_lsb_minus4, as the rest of a set follows
    Bytes nal = {uint8_t(f.NalType << 1), 1};
    const Bytes rbsp = b.Finish();
    nal.insert(nal.end(), rbsp.begin(), rbsp.end());
    return nal;
}

// The payload bits of a NAL unit without its emulation-prevention bytes, its stop bit and the
// zeros after it.
std::vector<bool> PayloadBits(std::span<const uint8_t> nal) {
    std::vector<bool> bits;
    int zeros = 0;
    for (size_t i = 2; i < nal.size(); ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        for (int b = 7; b >= 0; --b)
            bits.push_back(((nal[i] >> b) & 1) != 0);
    }
    while (!bits.empty() && !bits.back())
        bits.pop_back();
    if (!bits.empty()) bits.pop_back();
    return bits;
}

// The sequence parameter sets of the primary picture's decoder configuration.
std::vector<Bytes> SequenceSetsOf(const Bytes& file) {
    const std::optional<HevcItem> item = ReadHevcItem(file, LibheifPrimaryItem(file));
    std::vector<Bytes> sets;
    if (!item) return sets;
    for (const auto set : item->ParameterSets)
        if (HevcNalType(set) == kHevcSequenceParameterSet)
            sets.emplace_back(set.begin(), set.end());
    return sets;
}

bool HasEmulationPrevention(const Bytes& nal) {
    for (size_t i = 2; i < nal.size(); ++i)
        if (nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) return true;
    return false;
}

// Every prefix of the set is refused until one is long enough to hold the fields read; from
// there on each gives what the whole set gives.
void ExpectEveryCutRefusedOrWhole(const Bytes& nal) {
    const std::optional<HevcSequence> whole = ReadHevcSequence(nal);
    ASSERT_TRUE(whole.has_value());
    bool read = false;
    for (size_t length = 0; length <= nal.size(); ++length) {
        const std::optional<HevcSequence> cut =
            ReadHevcSequence(std::span<const uint8_t>(nal.data(), length));
        if (read) {
            ASSERT_TRUE(cut.has_value()) << "cut at " << length;
        }
        if (cut) {
            EXPECT_EQ(Describe(cut), Describe(whole)) << "cut at " << length;
            read = true;
        }
    }
}

TEST(HevcParameterSets, TheSetsOfEncodedPicturesGiveTheirSizeAndChroma) {
    struct Case {
        int32_t width, height;
        const char* chroma;
        int expectedChroma;
    };
    const Case cases[] = {
        {64, 64, "", 1}, {192, 128, "", 1}, {512, 320, "422", 2}, {128, 256, "444", 3}};
    bool anyEmulationPrevention = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.chroma);
        const Bytes file = w::WriteHeif(Px(PhotoLike(c.width, c.height)), {.Chroma = c.chroma});
        const std::vector<Bytes> sets = SequenceSetsOf(file);
        ASSERT_EQ(sets.size(), 1u);
        const std::optional<HevcSequence> s = ReadHevcSequence(sets[0]);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->Width, uint32_t(c.width));
        EXPECT_EQ(s->Height, uint32_t(c.height));
        EXPECT_EQ(s->CodedWidth, uint32_t(c.width));
        EXPECT_EQ(s->CodedHeight, uint32_t(c.height));
        EXPECT_EQ(s->Chroma, c.expectedChroma);
        EXPECT_EQ(s->LumaBits, 8);
        EXPECT_EQ(s->ChromaBits, 8);
        anyEmulationPrevention = anyEmulationPrevention || HasEmulationPrevention(sets[0]);
        ExpectEveryCutRefusedOrWhole(sets[0]);
    }
    // The encoder's sets have the 00 00 03 of emulation prevention (in the profile's flags),
    // which the sizes above are read past.
    EXPECT_TRUE(anyEmulationPrevention);
}

TEST(HevcParameterSets, FieldsAreReadPastSubLayersAndThroughTheConformanceWindow) {
    struct Case {
        const char* name;
        SpsFields fields;
        const char* expected; // as Describe gives it
    };
    const Case cases[] = {
        {"plain", {}, "64x64 shown 64x64 chroma 1 bits 8/8"},
        {"huge",
         {.Width = 16384, .Height = 16384},
         "16384x16384 shown 16384x16384 chroma 1 bits 8/8"},
        {"largest 32-bit value",
         {.Width = 0xFFFFFFFE, .Height = 8},
         "4294967294x8 shown 4294967294x8 chroma 1 bits 8/8"},
        {"one sub-layer, profile and level",
         {.SubLayers = 1, .SubLayerFlags = 0b11},
         "64x64 shown 64x64 chroma 1 bits 8/8"},
        {"six sub-layers, none present", {.SubLayers = 6}, "64x64 shown 64x64 chroma 1 bits 8/8"},
        {"six sub-layers, all present",
         {.SubLayers = 6, .SubLayerFlags = 0xFFF},
         "64x64 shown 64x64 chroma 1 bits 8/8"},
        {"six sub-layers, mixed",
         {.SubLayers = 6, .SubLayerFlags = 0b100110011001},
         "64x64 shown 64x64 chroma 1 bits 8/8"},
        {"three sub-layers, levels only",
         {.SubLayers = 3, .SubLayerFlags = 0b010101},
         "64x64 shown 64x64 chroma 1 bits 8/8"},
        {"4:2:0 window (chroma units)",
         {.Width = 104, .Height = 72, .Window = true, .Left = 1, .Right = 1, .Top = 0, .Bottom = 3},
         "104x72 shown 100x66 chroma 1 bits 8/8"},
        {"4:2:2 window",
         {.Chroma = 2, .Width = 104, .Height = 72, .Window = true, .Right = 3, .Bottom = 5},
         "104x72 shown 98x67 chroma 2 bits 8/8"},
        {"4:4:4 window",
         {.Chroma = 3, .Width = 104, .Height = 72, .Window = true, .Right = 3, .Bottom = 5},
         "104x72 shown 101x67 chroma 3 bits 8/8"},
        {"4:4:4 in separate planes",
         {.Chroma = 3,
          .SeparatePlanes = true,
          .Width = 104,
          .Height = 72,
          .Window = true,
          .Right = 3,
          .Bottom = 5},
         "104x72 shown 101x67 chroma 3 bits 8/8"},
        {"monochrome window",
         {.Chroma = 0, .Width = 104, .Height = 72, .Window = true, .Left = 2, .Top = 1},
         "104x72 shown 102x71 chroma 0 bits 8/8"},
        {"10 bits", {.LumaBits = 2, .ChromaBits = 2}, "64x64 shown 64x64 chroma 1 bits 10/10"},
        {"16 and 12 bits",
         {.LumaBits = 8, .ChromaBits = 4},
         "64x64 shown 64x64 chroma 1 bits 16/12"},
        {"last set ID", {.Id = 15}, "64x64 shown 64x64 chroma 1 bits 8/8"},
        // Refused: values no stream may have.
        {"seven sub-layers", {.SubLayers = 7}, "refused"},
        {"set ID 16", {.Id = 16}, "refused"},
        {"chroma format 4", {.Chroma = 4}, "refused"},
        {"no width", {.Width = 0}, "refused"},
        {"no height", {.Height = 0}, "refused"},
        {"width beyond 32 bits", {.Width = 0xFFFFFFFF}, "refused"},
        {"window as wide as the picture",
         {.Width = 64, .Window = true, .Left = 16, .Right = 16},
         "refused"},
        {"window as high as the picture", {.Height = 64, .Window = true, .Top = 40}, "refused"},
        {"window beyond 32 bits", {.Window = true, .Right = 0xFFFFFFFF}, "refused"},
        {"17 bits", {.LumaBits = 9}, "refused"},
        {"picture parameter set", {.NalType = 34}, "refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes nal = MakeSps(c.fields);
        EXPECT_EQ(Describe(ReadHevcSequence(nal)), c.expected);
        if (ReadHevcSequence(nal)) ExpectEveryCutRefusedOrWhole(nal);
    }
    // Sub-layer profiles are mostly zeros: their sets hold emulation-prevention bytes to read
    // past.
    EXPECT_TRUE(HasEmulationPrevention(MakeSps({.SubLayers = 6, .SubLayerFlags = 0xFFF})));
    // The forbidden bit of the NAL unit header.
    Bytes forbidden = MakeSps({});
    forbidden[0] |= 0x80;
    EXPECT_FALSE(ReadHevcSequence(forbidden).has_value());
}

TEST(HevcParameterSets, GarbageIsRefusedOrReadWithinItsBytes) {
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes nal(2 + random() % 64);
        for (uint8_t& b : nal)
            b = uint8_t(random());
        nal[0] = 33 << 1; // a sequence parameter set, so that its fields are read
        nal[1] = 1;
        if (round % 3 == 0) std::fill(nal.begin() + 2, nal.end(), uint8_t(round % 2 ? 0 : 0xFF));
        // Under the sanitizers a read outside the bytes fails the test; what is read is sane.
        if (const std::optional<HevcSequence> s = ReadHevcSequence(nal)) {
            EXPECT_GT(s->Width, 0u);
            EXPECT_LE(s->Width, s->CodedWidth);
            EXPECT_GT(s->Height, 0u);
            EXPECT_LE(s->Height, s->CodedHeight);
            EXPECT_LE(s->Chroma, 3);
            EXPECT_LE(s->LumaBits, 16);
        }
    }
    EXPECT_FALSE(ReadHevcSequence({}).has_value());
    const uint8_t header[] = {33 << 1};
    EXPECT_FALSE(ReadHevcSequence(header).has_value());
}

// The sequence parameter sets visited in the data; nothing when it is refused.
std::optional<std::vector<Bytes>>
SequencesInData(std::span<const std::span<const uint8_t>> extents) {
    std::vector<Bytes> sets;
    if (!VisitHevcSequencesInData(extents, [&](std::span<const uint8_t> set) {
            sets.emplace_back(set.begin(), set.end());
        }))
        return std::nullopt;
    return sets;
}

// The item's data, NAL units after 4-byte lengths, split into extents at any point: its
// sequence parameter sets are found whole wherever the splits fall, and a length that runs
// past the end refuses the data.
TEST(HevcParameterSets, SequenceSetsAreFoundInDataSplitAnywhere) {
    const Bytes sps = MakeSps({.Width = 16384, .Height = 16384});
    const Bytes slice = {0x26, 0x01, 0xAF, 0x00, 0x00, 0x03, 0x01};
    Bytes data;
    for (const Bytes* nal : {&slice, &sps, &slice}) {
        const uint32_t n = uint32_t(nal->size());
        data.insert(data.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        data.insert(data.end(), nal->begin(), nal->end());
    }
    for (size_t first = 0; first <= data.size(); ++first)
        for (size_t second = first; second <= data.size(); second += 3) {
            const std::span<const uint8_t> all(data);
            const std::span<const uint8_t> extents[] = {
                all.subspan(0, first), all.subspan(first, second - first), all.subspan(second)};
            const auto found = SequencesInData(extents);
            ASSERT_TRUE(found.has_value()) << first << " " << second;
            ASSERT_EQ(found->size(), 1u);
            EXPECT_EQ((*found)[0], sps);
        }
    // Only the start of a long set is kept: enough for the fields.
    Bytes longSet = sps;
    longSet.resize(kHevcSequenceBytes * 3, 0x55);
    Bytes longData = {0, 0, uint8_t(longSet.size() >> 8), uint8_t(longSet.size())};
    longData.insert(longData.end(), longSet.begin(), longSet.end());
    const std::span<const uint8_t> one[] = {longData};
    const auto kept = SequencesInData(one);
    ASSERT_TRUE(kept.has_value() && kept->size() == 1);
    EXPECT_EQ((*kept)[0].size(), kHevcSequenceBytes);
    EXPECT_EQ(Describe(ReadHevcSequence((*kept)[0])), Describe(ReadHevcSequence(sps)));
    // Cut anywhere inside a length or a unit: refused; cut between units: what is there.
    for (size_t length = 0; length < data.size(); ++length) {
        const std::span<const uint8_t> cut[] = {std::span<const uint8_t>(data).first(length)};
        const bool between =
            length == 0 || length == 4 + slice.size() || length == 8 + slice.size() + sps.size();
        EXPECT_EQ(SequencesInData(cut).has_value(), between) << length;
    }
    EXPECT_TRUE(SequencesInData({}).has_value());
}

// All HEVC items of a file read in one go are what each item read on its own is: the tiles of
// a grid, the picture and its alpha plane; a file cut short gives all or nothing.
TEST(HevcParameterSets, TheItemsOfAFileReadTogetherAreThoseReadOneByOne) {
    const Bytes grid = w::WriteHeif(Px(PhotoLike(200, 130)), {.TileWidth = 64, .TileHeight = 64});
    const Bytes alpha = w::WriteHeif(Px(PhotoLike(64, 64)), {.Alpha = true});
    for (const Bytes* file : {&grid, &alpha}) {
        const auto items = ReadHevcItems(*file);
        ASSERT_TRUE(items.has_value());
        ASSERT_EQ(items->size(), file == &grid ? 12u : 2u);
        for (const auto& [id, item] : *items) {
            const std::optional<HevcItem> alone = ReadHevcItem(*file, id);
            ASSERT_TRUE(alone.has_value());
            EXPECT_EQ(item.Width, alone->Width);
            EXPECT_EQ(item.Height, alone->Height);
            EXPECT_EQ(item.Width, 64u);
            ASSERT_EQ(item.ParameterSets.size(), alone->ParameterSets.size());
            ASSERT_EQ(item.Data.size(), alone->Data.size());
            for (size_t i = 0; i < item.Data.size(); ++i)
                EXPECT_EQ(item.Data[i].data(), alone->Data[i].data());
        }
        for (size_t length = 0; length < file->size(); length += 11) {
            const Bytes cut(file->begin(), file->begin() + ptrdiff_t(length));
            if (const auto some = ReadHevcItems(cut)) {
                EXPECT_TRUE(some->empty() || some->size() == items->size()) << length;
            }
        }
    }
}

void PutBe(Bytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

Bytes MakeBox(const char* type, const Bytes& body, int fullBoxVersion = -1) {
    Bytes box;
    const size_t header = fullBoxVersion >= 0 ? 12 : 8;
    PutBe(box, header + body.size(), 4);
    box.insert(box.end(), type, type + 4);
    if (fullBoxVersion >= 0) PutBe(box, uint32_t(fullBoxVersion) << 24, 4);
    box.insert(box.end(), body.begin(), body.end());
    return box;
}

// The whole box of the given type found in the bytes (the first one).
Bytes FindBox(const Bytes& file, const char* type) {
    for (size_t at = 4; at + 4 <= file.size(); ++at)
        if (std::equal(type, type + 4, file.begin() + ptrdiff_t(at))) {
            const size_t size = (size_t(file[at - 4]) << 24) | (size_t(file[at - 3]) << 16) |
                                (size_t(file[at - 2]) << 8) | file[at - 1];
            return Bytes(file.begin() + ptrdiff_t(at - 4), file.begin() + ptrdiff_t(at - 4 + size));
        }
    ADD_FAILURE() << "no " << type << " box";
    return {};
}

// A HEIC file of one HEVC picture: the given decoder configuration box (hvcC), an ispe of the
// given size, and the given coded data.
Bytes MakeHeic(const Bytes& hvcC, uint32_t width, uint32_t height, const Bytes& data) {
    Bytes ftyp;
    ftyp.insert(ftyp.end(),
                {'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i', 'f', '1', 'h', 'e', 'i', 'c'});
    Bytes hdlr(4, 0);
    hdlr.insert(hdlr.end(), {'p', 'i', 'c', 't'});
    hdlr.resize(hdlr.size() + 13, 0);
    Bytes pitm, infe, iinf, ispe, ipma;
    PutBe(pitm, 1, 2);
    PutBe(infe, 1, 2), PutBe(infe, 0, 2);
    infe.insert(infe.end(), {'h', 'v', 'c', '1', 0});
    PutBe(iinf, 1, 2);
    const Bytes infeBox = MakeBox("infe", infe, 2);
    iinf.insert(iinf.end(), infeBox.begin(), infeBox.end());
    PutBe(ispe, width, 4), PutBe(ispe, height, 4);
    Bytes ipco = hvcC;
    const Bytes ispeBox = MakeBox("ispe", ispe, 0);
    ipco.insert(ipco.end(), ispeBox.begin(), ispeBox.end());
    PutBe(ipma, 1, 4), PutBe(ipma, 1, 2), PutBe(ipma, 2, 1), PutBe(ipma, 0x81, 1),
        PutBe(ipma, 0x02, 1);
    Bytes iprp = MakeBox("ipco", ipco);
    const Bytes ipmaBox = MakeBox("ipma", ipma, 0);
    iprp.insert(iprp.end(), ipmaBox.begin(), ipmaBox.end());
    const auto assemble = [&](uint64_t dataAt) {
        Bytes iloc = {0x44, 0x00};
        PutBe(iloc, 1, 2), PutBe(iloc, 1, 2), PutBe(iloc, 0, 2), PutBe(iloc, 1, 2);
        PutBe(iloc, dataAt, 4), PutBe(iloc, data.size(), 4);
        Bytes meta;
        for (const Bytes& box :
             {MakeBox("hdlr", hdlr, 0), MakeBox("pitm", pitm, 0), MakeBox("iinf", iinf, 0),
              MakeBox("iloc", iloc, 0), MakeBox("iprp", iprp)})
            meta.insert(meta.end(), box.begin(), box.end());
        Bytes file = MakeBox("ftyp", ftyp);
        const Bytes metaBox = MakeBox("meta", meta, 0);
        file.insert(file.end(), metaBox.begin(), metaBox.end());
        return file;
    };
    Bytes file = assemble(0);
    file = assemble(file.size() + 8);
    const Bytes mdat = MakeBox("mdat", data);
    file.insert(file.end(), mdat.begin(), mdat.end());
    return file;
}

// A decoder configuration box with the configuration fields of `like` and the given parameter
// sets, each in an array of its own.
Bytes MakeHvcC(const Bytes& like, const std::vector<Bytes>& sets) {
    Bytes body(like.begin() + 8, like.begin() + 8 + 22);
    PutBe(body, sets.size(), 1);
    for (const Bytes& set : sets) {
        PutBe(body, 0x80 | HevcNalType(set), 1), PutBe(body, 1, 2), PutBe(body, set.size(), 2);
        body.insert(body.end(), set.begin(), set.end());
    }
    return MakeBox("hvcC", body);
}

// The item's data as one, and its parameter sets as NAL units after 4-byte lengths.
Bytes DataOf(const HevcItem& item) {
    Bytes data;
    for (const auto extent : item.Data)
        data.insert(data.end(), extent.begin(), extent.end());
    return data;
}
Bytes SetsAsData(const HevcItem& item) {
    Bytes data;
    for (const auto set : item.ParameterSets) {
        PutBe(data, set.size(), 4);
        data.insert(data.end(), set.begin(), set.end());
    }
    return data;
}

// Files whose boxes say 64 x 64 while their stream's sequence parameter set describes a
// 4096 x 4096 picture, the set in the decoder configuration, sent in the data, or with a
// window that shows 64 x 64 of it: libde265 would allocate the large frame (tens of MB, and
// hundreds for a larger picture), so they are skipped before it decodes anything, in a
// memory-limited child as the slideshow loads them. The same boxes with the small picture's
// own stream are shown.
TEST(HevcParameterSets, AStreamLargerThanItsBoxesIsSkippedBeforeItsDecoderAllocatesIt) {
    const Bytes small = w::WriteHeif(Px(Quadrants(64, 64)), {.Quality = 30});
    const Bytes large = w::WriteHeif(Px(Quadrants(4096, 4096)), {.Quality = 10});
    const std::optional<HevcItem> smallItem = ReadHevcItem(small, LibheifPrimaryItem(small));
    const std::optional<HevcItem> largeItem = ReadHevcItem(large, LibheifPrimaryItem(large));
    ASSERT_TRUE(smallItem && largeItem);
    Bytes largeWithSets = SetsAsData(*largeItem);
    const Bytes largeData = DataOf(*largeItem);
    largeWithSets.insert(largeWithSets.end(), largeData.begin(), largeData.end());
    // The large picture's sets, its sequence set rewritten with a conformance window of the
    // given offsets. The encoder writes one sub-layer: the header and profile take 104 bits,
    // then come the set's ID (0), the chroma format (4:2:0), the size, the window's flag (none)
    // and the rest, which is kept.
    const auto withWindow = [&](uint32_t right, uint32_t bottom, Bytes* original = nullptr,
                                Bytes* rewritten = nullptr) {
        std::vector<Bytes> sets;
        for (const auto set : largeItem->ParameterSets) {
            if (HevcNalType(set) != kHevcSequenceParameterSet) {
                sets.emplace_back(set.begin(), set.end());
                continue;
            }
            if (original) *original = Bytes(set.begin(), set.end());
            const std::vector<bool> bits = PayloadBits(set);
            const size_t rest = 104 + 1 + 3 + 25 + 25 + 1;
            BitWriter b;
            b.Put(bits, 0, 104);
            b.Golomb(0), b.Golomb(1), b.Golomb(4096), b.Golomb(4096);
            b.Put(right + bottom > 0 ? 1 : 0, 1);
            if (right + bottom > 0) b.Golomb(0), b.Golomb(right), b.Golomb(0), b.Golomb(bottom);
            b.Put(bits, rest, bits.size());
            Bytes nal(set.begin(), set.begin() + 2);
            const Bytes rbsp = b.Finish();
            nal.insert(nal.end(), rbsp.begin(), rbsp.end());
            if (rewritten) *rewritten = nal;
            sets.push_back(nal);
        }
        return MakeHvcC(FindBox(large, "hvcC"), sets);
    };
    // Rewritten without a window, the set is the encoder's own.
    Bytes original, rewritten;
    withWindow(0, 0, &original, &rewritten);
    ASSERT_FALSE(original.empty());
    EXPECT_EQ(rewritten, original);
    struct Case {
        const char* name;
        Bytes file;
        int result; // 0 shown, 1 skipped
    };
    const Case cases[] = {
        {"the small picture", MakeHeic(FindBox(small, "hvcC"), 64, 64, DataOf(*smallItem)), 0},
        {"the large configuration", MakeHeic(FindBox(large, "hvcC"), 64, 64, largeData), 1},
        {"the large sets in the data", MakeHeic(FindBox(small, "hvcC"), 64, 64, largeWithSets), 1},
        // A conformance window that shows the boxes' size out of a large frame (in 4:2:0 its
        // offsets count pairs of pixels).
        {"a window onto a large frame", MakeHeic(withWindow(2016, 2016), 64, 64, largeData), 1},
    };
    TempDir dir;
    // A 4K screen's budget has room for the large frame: the files are refused for what their
    // streams say against their boxes, not for the memory.
    const int64_t budget = DecoderMemoryForSurface(3840, 2160);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "picture.heic";
        test_support::WriteFile(path, c.file);
        const Outcome o = LoadInChild(path, 500, 375, budget);
        EXPECT_EQ(o.result, c.result);
        if (!kSanitized) {
            EXPECT_LT(o.peakGrowthKb, 4 << 10);
        }
        if (c.result == 1) {
            DecodeOptions options;
            options.DecoderMemory = budget;
            EXPECT_THROW(HeifCodec::instance().probe(c.file, options), Error);
            EXPECT_THROW(HeifCodec::instance().decode(c.file), Error);
        }
    }
}

} // namespace
} // namespace lumadeck
