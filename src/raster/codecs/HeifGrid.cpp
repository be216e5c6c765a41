#include "raster/codecs/HeifGrid.h"

#include "raster/codecs/Orientation.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace lumadeck {
namespace {

constexpr uint32_t FourCc(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
           uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

// Big-endian fields read from a span; a read past its end sets Ok to false and gives 0.
struct Reader {
    std::span<const uint8_t> Data;
    size_t At = 0;
    bool Ok = true;

    uint64_t Field(int bytes) {
        if (bytes < 0 || bytes > 8 || Data.size() - At < size_t(bytes)) {
            Ok = false;
            At = Data.size();
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | Data[At++];
        return v;
    }
    uint32_t U8() { return uint32_t(Field(1)); }
    uint32_t U16() { return uint32_t(Field(2)); }
    uint32_t U32() { return uint32_t(Field(4)); }
    std::span<const uint8_t> Rest() const { return Data.subspan(At); }
};

struct Box {
    uint32_t Type = 0;
    std::span<const uint8_t> Body;
};

// The boxes one after another in a span; false at its end or at a box that does not fit.
bool NextBox(std::span<const uint8_t>& rest, Box& box) {
    Reader r{rest};
    uint64_t size = r.U32();
    box.Type = r.U32();
    if (!r.Ok) return false;
    if (size == 1) {
        size = r.Field(8);
        if (!r.Ok) return false;
    } else if (size == 0) {
        size = rest.size();
    }
    if (size < r.At || size > rest.size()) return false;
    box.Body = rest.subspan(r.At, size_t(size) - r.At);
    rest = rest.subspan(size_t(size));
    return true;
}

// The first child box of the given type, searched from data on.
std::optional<Box> FindBox(std::span<const uint8_t> data, uint32_t type) {
    Box box;
    while (NextBox(data, box))
        if (box.Type == type) return box;
    return std::nullopt;
}

// The IDs of the items of the given type.
std::vector<uint32_t> ItemsOfType(std::span<const uint8_t> iinf, uint32_t wanted) {
    std::vector<uint32_t> grids;
    Reader r{iinf};
    const uint32_t version = r.U8();
    r.Field(3);
    r.Field(version == 0 ? 2 : 4); // entry count: the boxes say it
    if (!r.Ok) return grids;
    std::span<const uint8_t> rest = r.Rest();
    Box infe;
    while (NextBox(rest, infe)) {
        if (infe.Type != FourCc("infe")) continue;
        Reader e{infe.Body};
        const uint32_t v = e.U8();
        e.Field(3);
        if (v < 2) continue; // no item type before version 2
        const uint32_t id = v == 2 ? e.U16() : e.U32();
        e.U16(); // protection index
        if (e.U32() == wanted && e.Ok) grids.push_back(id);
    }
    return grids;
}

std::optional<std::vector<uint32_t>> TilesOf(std::span<const uint8_t> iref, uint32_t item) {
    Reader r{iref};
    const uint32_t version = r.U8();
    r.Field(3);
    if (!r.Ok || version > 1) return std::nullopt;
    const int idBytes = version == 0 ? 2 : 4;
    std::span<const uint8_t> rest = r.Rest();
    Box ref;
    while (NextBox(rest, ref)) {
        if (ref.Type != FourCc("dimg")) continue;
        Reader e{ref.Body};
        if (e.Field(idBytes) != item) continue;
        const uint32_t count = e.U16();
        std::vector<uint32_t> tiles;
        for (uint32_t i = 0; i < count && e.Ok; ++i)
            tiles.push_back(uint32_t(e.Field(idBytes)));
        if (!e.Ok) return std::nullopt;
        return tiles;
    }
    return std::nullopt;
}

// One extent of an item's data: where it lies (from the start of the file for construction
// method 0, of the meta box's idat box for method 1) and how long it is.
struct Extent {
    uint32_t Method = 0;
    uint64_t Offset = 0;
    uint64_t Length = 0;
};

// Calls visit(item, extents) for each item of the location box (iloc), in the box's order, until
// it returns false; false when the box is malformed.
template <class Visit> bool VisitItems(std::span<const uint8_t> iloc, Visit visit) {
    Reader r{iloc};
    const uint32_t version = r.U8();
    r.Field(3);
    const uint32_t sizes = r.U8(), more = r.U8();
    const int offsetSize = int(sizes >> 4), lengthSize = int(sizes & 15);
    const int baseSize = int(more >> 4);
    // libheif (1.15) reads an extent's index only in version 2 of the box, not in version 1,
    // where the format has it too; the items are read here as libheif reads them, since a
    // canvas hidden by the other reading would still be allocated by libheif (a fuzzed file of
    // 1 KB whose grid libheif read as 26725 x 30307 took 2.3 GB).
    const int indexSize = version == 2 ? int(more & 15) : 0;
    const uint32_t count = version < 2 ? r.U16() : r.U32();
    if (!r.Ok || version > 2) return false;
    for (uint32_t i = 0; i < count && r.Ok; ++i) {
        const uint32_t id = version < 2 ? r.U16() : r.U32();
        const uint32_t method = version == 1 || version == 2 ? (r.U16() & 15) : 0;
        r.U16(); // data reference index: 0, this file
        const uint64_t base = r.Field(baseSize);
        const uint32_t extents = r.U16();
        std::vector<Extent> found;
        for (uint32_t e = 0; e < extents && r.Ok; ++e) {
            r.Field(indexSize);
            const uint64_t offset = r.Field(offsetSize);
            const uint64_t length = r.Field(lengthSize);
            if (offset > UINT64_MAX - base) return false;
            found.push_back({method, base + offset, length});
        }
        if (!r.Ok) return false;
        if (!visit(id, std::move(found))) return true;
    }
    return r.Ok;
}

// The extents of the item's data, in their order, as the location box (iloc) gives them;
// nothing when the box is malformed or does not list the item.
std::optional<std::vector<Extent>> ExtentsOf(std::span<const uint8_t> iloc, uint32_t item) {
    std::optional<std::vector<Extent>> result;
    VisitItems(iloc, [&](uint32_t id, std::vector<Extent>&& extents) {
        if (id != item) return true;
        result = std::move(extents);
        return false;
    });
    return result;
}

// The first bytes of the item's data (at most want of them): from the file, or from the idat
// box of the meta box.
std::optional<std::vector<uint8_t>> ItemData(std::span<const uint8_t> file,
                                             std::span<const uint8_t> meta,
                                             std::span<const uint8_t> iloc, uint32_t item,
                                             size_t want) {
    const auto extents = ExtentsOf(iloc, item);
    if (!extents) return std::nullopt;
    std::vector<uint8_t> data;
    for (const Extent& e : *extents) {
        if (data.size() >= want) break;
        std::span<const uint8_t> source;
        if (e.Method == 0) {
            source = file;
        } else if (e.Method == 1) {
            const auto idat = FindBox(meta, FourCc("idat"));
            if (!idat) return std::nullopt;
            source = idat->Body;
        } else {
            return std::nullopt;
        }
        if (e.Offset > source.size() || e.Length > source.size() - e.Offset || e.Length == 0)
            return std::nullopt;
        const auto* from = source.data() + e.Offset;
        data.insert(data.end(), from, from + std::min<uint64_t>(e.Length, want - data.size()));
    }
    return data;
}

// Calls visit(item, properties) for each entry of the property associations (ipma) whose item
// wanted(item) accepts, with the associated property boxes in their order, until visit returns
// false; false when the boxes are malformed (an entry of a wanted item included).
template <class Wanted, class Visit>
bool VisitAssociations(std::span<const uint8_t> iprp, Wanted wanted, Visit visit) {
    const auto ipco = FindBox(iprp, FourCc("ipco"));
    const auto ipma = FindBox(iprp, FourCc("ipma"));
    if (!ipco || !ipma) return false;
    std::vector<Box> properties;
    std::span<const uint8_t> rest = ipco->Body;
    for (Box p; NextBox(rest, p);)
        properties.push_back(p);
    Reader r{ipma->Body};
    const uint32_t version = r.U8();
    const uint32_t flags = uint32_t(r.Field(3));
    const uint32_t entries = r.U32();
    for (uint32_t i = 0; i < entries && r.Ok; ++i) {
        const uint32_t id = version < 1 ? r.U16() : r.U32();
        const uint32_t associations = r.U8();
        const bool want = wanted(id);
        std::vector<Box> associated;
        for (uint32_t a = 0; a < associations && r.Ok; ++a) {
            const uint32_t index = (flags & 1) ? (r.U16() & 0x7FFF) : (r.U8() & 0x7F);
            if (!want || index == 0) continue;
            if (index > properties.size()) return false;
            associated.push_back(properties[index - 1]);
        }
        if (r.Ok && want && !visit(id, std::move(associated))) return true;
    }
    return r.Ok;
}

// The property boxes associated with the item, in their order (none when the item has none);
// nothing when the boxes are malformed.
std::optional<std::vector<Box>> PropertiesOf(std::span<const uint8_t> iprp, uint32_t item) {
    std::vector<Box> found;
    if (!VisitAssociations(
            iprp, [item](uint32_t id) { return id == item; },
            [&](uint32_t, std::vector<Box>&& associated) {
                found = std::move(associated);
                return false;
            }))
        return std::nullopt;
    return found;
}

// The transforms of the item's properties, in their order; nothing when one of them crops the
// picture or the boxes are malformed.
std::optional<std::vector<HeifTransform>> TransformsOf(std::span<const uint8_t> iprp,
                                                       uint32_t item) {
    const auto properties = PropertiesOf(iprp, item);
    if (!properties) return std::nullopt;
    std::vector<HeifTransform> transforms;
    for (const Box& p : *properties) {
        if (p.Type == FourCc("clap")) return std::nullopt;
        if ((p.Type == FourCc("irot") || p.Type == FourCc("imir")) && p.Body.empty())
            return std::nullopt;
        if (p.Type == FourCc("irot")) transforms.push_back({'r', p.Body[0] & 3});
        if (p.Type == FourCc("imir")) transforms.push_back({'m', p.Body[0] & 1});
    }
    return transforms;
}

} // namespace

int OrientationOfTransforms(std::span<const HeifTransform> transforms) {
    // A 3 x 2 picture of distinct pixels, put through the transforms, is compared with what
    // each EXIF orientation makes of it.
    constexpr int32_t kW = 3, kH = 2;
    std::vector<int> picture(kW * kH);
    for (int i = 0; i < kW * kH; ++i)
        picture[i] = i;
    int32_t w = kW, h = kH;
    for (const HeifTransform& t : transforms) {
        std::vector<int> next(picture.size());
        if (t.Kind == 'r') {
            for (int turn = 0; turn < (t.Value & 3); ++turn) {
                // A quarter turn anticlockwise: (x, y) goes to (y, w - 1 - x) of an h x w picture.
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x)
                        next[(w - 1 - x) * h + y] = picture[y * w + x];
                picture.swap(next);
                std::swap(w, h);
            }
        } else {
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    next[t.Value == 1 ? y * w + (w - 1 - x) : (h - 1 - y) * w + x] =
                        picture[y * w + x];
            picture.swap(next);
        }
    }
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const bool swap = OrientationTransposes(orientation);
        if ((swap ? kH : kW) != w) continue;
        const OrientationPlacement place{orientation, kW, kH, w};
        std::vector<int> upright(picture.size());
        for (int32_t y = 0; y < kH; ++y) {
            int64_t base = 0, step = 0;
            place.RowMapping(y, base, step);
            for (int32_t x = 0; x < kW; ++x)
                upright[size_t(base + x * step)] = y * kW + x;
        }
        if (upright == picture) return orientation;
    }
    return 1; // not reached: the eight orientations are every way of turning and mirroring
}

namespace {

// The meta box's children that describe the items.
struct MetaBoxes {
    std::span<const uint8_t> all;
    std::optional<Box> iinf, iref, iloc, iprp;
};

std::optional<MetaBoxes> ReadMeta(std::span<const uint8_t> file) {
    const auto meta = FindBox(file, FourCc("meta"));
    if (!meta || meta->Body.size() < 4) return std::nullopt;
    MetaBoxes m;
    m.all = meta->Body.subspan(4);
    m.iinf = FindBox(m.all, FourCc("iinf"));
    m.iref = FindBox(m.all, FourCc("iref"));
    m.iloc = FindBox(m.all, FourCc("iloc"));
    m.iprp = FindBox(m.all, FourCc("iprp"));
    return m;
}

// A grid item's data: its layout and the size of the picture it makes. The version is not
// checked, as libheif does not check it.
std::optional<HeifGrid> GridHeader(std::span<const uint8_t> file, const MetaBoxes& m, uint32_t item,
                                   bool* versionZero = nullptr) {
    if (!m.iloc) return std::nullopt;
    const auto data = ItemData(file, m.all, m.iloc->Body, item, 12);
    if (!data || data->size() < 8) return std::nullopt;
    Reader g{*data};
    const uint32_t version = g.U8(), flags = g.U8();
    HeifGrid grid;
    grid.Rows = int(g.U8()) + 1;
    grid.Columns = int(g.U8()) + 1;
    grid.Width = (flags & 1) ? g.U32() : g.U16();
    grid.Height = (flags & 1) ? g.U32() : g.U16();
    if (!g.Ok) return std::nullopt;
    if (versionZero != nullptr) *versionZero = version == 0;
    return grid;
}

// The pixels of a canvas; two sides of 32 bits may claim more than int64_t holds.
int64_t CanvasPixels(uint64_t width, uint64_t height) {
    return int64_t(std::min<uint64_t>(width * height, std::numeric_limits<int64_t>::max()));
}

} // namespace

int64_t LargestItemBytes(std::span<const uint8_t> file) {
    const auto m = ReadMeta(file);
    if (!m || !m->iloc) return 0;
    uint64_t largest = 0;
    const bool wellFormed = VisitItems(m->iloc->Body, [&](uint32_t, std::vector<Extent>&& extents) {
        uint64_t bytes = 0;
        for (const Extent& e : extents)
            bytes += std::min<uint64_t>(e.Length == 0 ? file.size() : e.Length, file.size());
        largest = std::max(largest, std::min<uint64_t>(bytes, file.size()));
        return true;
    });
    // A box libheif may read differently: as much as the file.
    return int64_t(wellFormed ? largest : file.size());
}

int64_t LargestDeclaredCanvas(std::span<const uint8_t> file) {
    const auto m = ReadMeta(file);
    if (!m || !m->iinf) return 0;
    int64_t largest = 0;
    for (const uint32_t id : ItemsOfType(m->iinf->Body, FourCc("grid")))
        if (const auto grid = GridHeader(file, *m, id))
            largest = std::max(largest, CanvasPixels(grid->Width, grid->Height));
    // An overlay: version, flags, four 16-bit fill values, then the canvas's size.
    for (const uint32_t id : ItemsOfType(m->iinf->Body, FourCc("iovl"))) {
        if (!m->iloc) break;
        const auto data = ItemData(file, m->all, m->iloc->Body, id, 18);
        if (!data || data->size() < 14) continue;
        Reader o{*data};
        o.U8();
        const uint32_t flags = o.U8();
        o.Field(8);
        const uint32_t width = (flags & 1) ? o.U32() : o.U16();
        const uint32_t height = (flags & 1) ? o.U32() : o.U16();
        if (o.Ok) largest = std::max(largest, CanvasPixels(width, height));
    }
    return largest;
}

std::optional<HeifCoding> ReadHeifCoding(std::span<const uint8_t> file, uint32_t item) {
    const auto m = ReadMeta(file);
    if (!m || !m->iprp) return std::nullopt;
    const auto properties = PropertiesOf(m->iprp->Body, item);
    if (!properties) return std::nullopt;
    for (const Box& p : *properties) {
        Reader r{p.Body};
        if (p.Type == FourCc("hvcC")) {
            // Version, profile (1 + 4 + 6 bytes), level, segmentation (2), parallelism, then
            // the chroma format in the low two bits.
            r.Field(8);
            r.Field(8);
            const uint32_t chroma = r.U8() & 3;
            if (!r.Ok) return std::nullopt;
            return HeifCoding{false, int(chroma)};
        }
        if (p.Type == FourCc("av1C")) {
            // Marker and version, profile and level, then tier, high bit depth, twelve bit,
            // monochrome, chroma subsampled across, chroma subsampled down, sample position.
            r.Field(2);
            const uint32_t bits = r.U8();
            if (!r.Ok) return std::nullopt;
            const bool mono = (bits & 0x10) != 0;
            const bool across = (bits & 0x08) != 0, down = (bits & 0x04) != 0;
            const int chroma = mono ? 0 : across && down ? 1 : across ? 2 : 3;
            return HeifCoding{true, chroma};
        }
    }
    return std::nullopt;
}

namespace {

// An HEVC item from its properties and the extents of its data.
std::optional<HevcItem> HevcItemOf(std::span<const uint8_t> file,
                                   const std::optional<std::vector<Box>>& properties,
                                   const std::optional<std::vector<Extent>>& extents) {
    if (!properties || !extents || extents->empty()) return std::nullopt;
    HevcItem h;
    for (const Extent& e : *extents) {
        if (e.Method != 0 || e.Offset > file.size() || e.Length > file.size() - e.Offset ||
            e.Length == 0)
            return std::nullopt;
        h.Data.push_back(file.subspan(size_t(e.Offset), size_t(e.Length)));
    }
    bool configured = false;
    std::vector<HeifTransform> transforms;
    for (const Box& p : *properties) {
        Reader r{p.Body};
        if (p.Type == FourCc("hvcC") && !configured) {
            // The profile and format fields (21 bytes), then the NAL unit length size, then
            // arrays of NAL units of one type each.
            r.Field(8), r.Field(8), r.Field(5);
            h.LengthSize = int(r.U8() & 3) + 1;
            const uint32_t arrays = r.U8();
            for (uint32_t a = 0; a < arrays && r.Ok; ++a) {
                r.U8(); // completeness and type
                const uint32_t units = r.U16();
                for (uint32_t u = 0; u < units && r.Ok; ++u) {
                    const uint32_t length = r.U16();
                    if (r.Rest().size() < length) return std::nullopt;
                    h.ParameterSets.push_back(r.Rest().subspan(0, length));
                    r.At += length;
                }
            }
            if (!r.Ok) return std::nullopt;
            configured = true;
        } else if (p.Type == FourCc("colr")) {
            // The last colour description counts, as in libheif.
            if (r.U32() != FourCc("nclx")) continue;
            HevcItem::Nclx c;
            c.Primaries = uint16_t(r.U16());
            c.Transfer = uint16_t(r.U16());
            c.Matrix = uint16_t(r.U16());
            c.FullRange = (r.U8() & 0x80) != 0;
            if (!r.Ok) return std::nullopt;
            h.Colour = c;
        } else if (p.Type == FourCc("clap")) {
            h.Cropped = true;
        } else if (p.Type == FourCc("ispe") && h.Width == 0) {
            r.U32(); // version and flags
            h.Width = r.U32();
            h.Height = r.U32();
            if (!r.Ok) return std::nullopt;
        } else if (p.Type == FourCc("irot") || p.Type == FourCc("imir")) {
            if (p.Body.empty()) return std::nullopt;
            transforms.push_back(p.Type == FourCc("irot") ? HeifTransform{'r', p.Body[0] & 3}
                                                          : HeifTransform{'m', p.Body[0] & 1});
        }
    }
    if (!configured) return std::nullopt;
    h.Orientation = OrientationOfTransforms(transforms);
    return h;
}

} // namespace

std::optional<HevcItem> ReadHevcItem(std::span<const uint8_t> file, uint32_t item) {
    const auto m = ReadMeta(file);
    if (!m || !m->iinf || !m->iloc || !m->iprp) return std::nullopt;
    const std::vector<uint32_t> hevc = ItemsOfType(m->iinf->Body, FourCc("hvc1"));
    if (std::find(hevc.begin(), hevc.end(), item) == hevc.end()) return std::nullopt;
    return HevcItemOf(file, PropertiesOf(m->iprp->Body, item), ExtentsOf(m->iloc->Body, item));
}

std::optional<std::vector<std::pair<uint32_t, HevcItem>>>
ReadHevcItems(std::span<const uint8_t> file) {
    std::vector<std::pair<uint32_t, HevcItem>> items;
    const auto m = ReadMeta(file);
    if (!m || !m->iinf) return items;
    const std::vector<uint32_t> ids = ItemsOfType(m->iinf->Body, FourCc("hvc1"));
    if (ids.empty()) return items;
    if (!m->iloc || !m->iprp) return std::nullopt;
    // Each box read once, whatever the number of items: for each HEVC item the first entry
    // of the location box and of the property associations that lists it, as for one item.
    std::unordered_map<uint32_t, std::optional<std::vector<Extent>>> extents;
    std::unordered_map<uint32_t, std::optional<std::vector<Box>>> properties;
    for (const uint32_t id : ids)
        extents.emplace(id, std::nullopt), properties.emplace(id, std::nullopt);
    if (!VisitItems(m->iloc->Body, [&](uint32_t id, std::vector<Extent>&& found) {
            const auto at = extents.find(id);
            if (at != extents.end() && !at->second) at->second = std::move(found);
            return true;
        }))
        return std::nullopt;
    if (!VisitAssociations(
            m->iprp->Body,
            [&](uint32_t id) {
                const auto at = properties.find(id);
                return at != properties.end() && !at->second;
            },
            [&](uint32_t id, std::vector<Box>&& associated) {
                properties[id] = std::move(associated);
                return true;
            }))
        return std::nullopt;
    for (const uint32_t id : ids) {
        // An item without associations has none of its properties.
        auto& own = properties[id];
        if (!own) own.emplace();
        std::optional<HevcItem> item = HevcItemOf(file, own, extents[id]);
        if (!item) return std::nullopt;
        items.emplace_back(id, std::move(*item));
    }
    return items;
}

std::optional<HeifGrid> ReadHeifGrid(std::span<const uint8_t> file, uint32_t item) {
    const auto m = ReadMeta(file);
    if (!m || !m->iinf || !m->iref || !m->iprp) return std::nullopt;
    const std::vector<uint32_t> grids = ItemsOfType(m->iinf->Body, FourCc("grid"));
    if (std::find(grids.begin(), grids.end(), item) == grids.end()) return std::nullopt;
    bool versionZero = false;
    auto grid = GridHeader(file, *m, item, &versionZero);
    if (!grid || !versionZero || grid->Width == 0 || grid->Height == 0) return std::nullopt;
    auto tiles = TilesOf(m->iref->Body, item);
    if (!tiles || tiles->size() != size_t(grid->Rows) * size_t(grid->Columns)) return std::nullopt;
    grid->Tiles = std::move(*tiles);
    // Where each tile's data begins in the file (tiles kept elsewhere count as at 0).
    for (const uint32_t tile : grid->Tiles) {
        uint64_t start = 0;
        if (const auto extents =
                ExtentsOf(m->iloc ? m->iloc->Body : std::span<const uint8_t>{}, tile);
            extents && !extents->empty()) {
            start = UINT64_MAX;
            for (const Extent& e : *extents)
                start = e.Method == 0 ? std::min(start, e.Offset) : 0;
        }
        grid->TileStarts.push_back(start);
    }
    const auto transforms = TransformsOf(m->iprp->Body, item);
    if (!transforms) return std::nullopt;
    grid->Orientation = OrientationOfTransforms(*transforms);
    return grid;
}

} // namespace lumadeck
