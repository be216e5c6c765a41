// JPEGs through libjpeg, which writes every variant the tests ask for: grey, CMYK and YCCK
// with or without the Adobe marker, 4:2:0, progressive and long scan scripts.
#include "PictureWriters.h"

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <cstdlib>
#include <vector>

namespace lumadeck::test_support {

namespace {

// Scans for one component in successive approximation, 3 per AC coefficient: enough scans
// to pass any sane limit, all of them legal.
std::vector<jpeg_scan_info> ManyScans(int components) {
    // Three components give 1 + 3 * 63 * 3 = 568 scans: one for the DC values of all components,
    // then three for each of the 63 AC coefficients of each component. The zeros left in dc select
    // coefficient 0 at full precision.
    std::vector<jpeg_scan_info> scans;
    jpeg_scan_info dc{};
    dc.comps_in_scan = components;
    for (int c = 0; c < components; ++c)
        dc.component_index[c] = c;
    scans.push_back(dc);
    for (int c = 0; c < components; ++c)
        for (int k = 1; k < 64; ++k) {
            // Pairs of Ah and Al: the first pass leaves out the two lowest bits, and the next two
            // add one bit each. After the first pass, Ah has to equal the Al of the pass before,
            // so the order matters.
            const int steps[3][2] = {{0, 2}, {2, 1}, {1, 0}};
            for (auto& s : steps) {
                jpeg_scan_info scan{};
                scan.comps_in_scan = 1;
                scan.component_index[0] = c;
                scan.Ss = k;
                scan.Se = k;
                scan.Ah = s[0];
                scan.Al = s[1];
                scans.push_back(scan);
            }
        }
    return scans;
}

} // namespace

Bytes EncodeJpeg(int32_t width, int32_t height, const RowFn& rows, const JpegOptions& options) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // As out is null, libjpeg allocates the buffer itself; out and outSize are final only after
    // jpeg_finish_compress.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    using Space = JpegOptions::Space;
    const bool cmyk = options.ColorSpace == Space::Cmyk || options.ColorSpace == Space::Ycck;
    const bool grey = options.ColorSpace == Space::Grey;
    cinfo.input_components = cmyk ? 4 : grey ? 1 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, which is therefore set before. jpeg_set_colorspace
    // also resets the Adobe flag and the sampling factors, so both are set after it.
    jpeg_set_defaults(&cinfo);
    if (options.ColorSpace == Space::Ycck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
    if (cmyk) cinfo.write_Adobe_marker = options.AdobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, options.Quality, TRUE);
    // Factors count relative to the largest one: 2 for the first component against 1 for the next
    // two halves those in both directions, which is 4:2:0. The fourth component, black, keeps the
    // full resolution like the first.
    if (!grey) {
        const int h = options.Subsample420 ? 2 : 1;
        cinfo.comp_info[0].h_samp_factor = h;
        cinfo.comp_info[0].v_samp_factor = h;
        for (int c = 1; c < cinfo.num_components; ++c) {
            cinfo.comp_info[c].h_samp_factor = 1;
            cinfo.comp_info[c].v_samp_factor = 1;
        }
        if (cmyk) cinfo.comp_info[3].h_samp_factor = cinfo.comp_info[3].v_samp_factor = h;
    }
    // libjpeg keeps just a pointer to the script, so the vector has to live until compression is
    // finished.
    std::vector<jpeg_scan_info> scans;
    if (options.ManyScans > 0) {
        scans = ManyScans(cinfo.num_components);
        cinfo.scan_info = scans.data();
        cinfo.num_scans = static_cast<int>(scans.size());
    } else if (options.Progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // The marker has to go between jpeg_start_compress and the first scanline.
    if (options.Orientation > 0) {
        const Bytes exif = ExifSegment(options.Orientation, options.ExifBigEndian);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(width));
    std::vector<uint8_t> row(static_cast<size_t>(width) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        rows(static_cast<int32_t>(cinfo.next_scanline), pixels.data());
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixels[x];
            const uint8_t r = uint8_t(p >> 16), g = uint8_t(p >> 8), b = uint8_t(p);
            uint8_t* o = row.data() + static_cast<size_t>(x) * cinfo.input_components;
            if (grey) {
                o[0] = r;
            } else if (cmyk) {
                // Red, 0xFF0000, is ink 0, 255, 255, 0; with the Adobe marker it is stored
                // inverted as 255, 0, 0, 255.
                const uint8_t ink[4] = {uint8_t(255 - r), uint8_t(255 - g), uint8_t(255 - b), 0};
                for (int i = 0; i < 4; ++i)
                    o[i] = options.AdobeMarker ? uint8_t(255 - ink[i]) : ink[i];
            } else {
                o[0] = r, o[1] = g, o[2] = b;
            }
        }
        JSAMPROW rowPointers[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rowPointers, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied because the library's buffer comes from malloc and is the caller's to
    // free.
    Bytes data(out, out + outSize);
    std::free(out);
    return data;
}

} // namespace lumadeck::test_support
