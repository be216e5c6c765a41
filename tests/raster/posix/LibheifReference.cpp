/*
 * Reads HEIF files from memory through libheif to give the tests values to compare with: the
 * primary item's id and its decoded pixels. Both functions build a context of their own and free
 * it before returning, so they share no state. Failures aren't thrown: they show as an id of 0 or
 * an image to which no pixels were added.
 */
#include "PictureFixtures.h"

#include <libheif/heif.h>

namespace lumadeck::fixtures {

uint32_t LibheifPrimaryItem(const Bytes& file) {
    heif_context* context = heif_context_alloc();
    heif_item_id id = 0;
    // The context refers to the caller's bytes instead of copying them, so file has to outlive it.
    if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr)
            .code == heif_error_Ok)
        heif_context_get_primary_image_ID(context, &id);
    heif_context_free(context);
    return id;
}

PixelImage LibheifRgb(const Bytes& file) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    PixelImage out;
    if (heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
        // Asking for interleaved RGB makes libheif do the colour conversion and put all channels
        // in one plane.
        if (heif_decode_image(handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                              nullptr)
                .code == heif_error_Ok) {
            int stride = 0;
            const uint8_t* plane =
                heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            out.Width = heif_image_get_primary_width(image);
            out.Height = heif_image_get_primary_height(image);
            for (int y = 0; y < out.Height; ++y)
                for (int x = 0; x < out.Width; ++x) {
                    // Rows are stride bytes apart, which may exceed width times pixel size because
                    // of padding.
                    const uint8_t* p = plane + y * stride + x * (alpha ? 4 : 3);
                    // Packs to 0xAARRGGBB, opaque when there is no alpha: bytes 10 20 30 (hex)
                    // become 0xFF102030.
                    out.Pixels.push_back(uint32_t{alpha ? p[3] : uint8_t{255}} << 24 |
                                         uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
                }
        }
    }
    // All exits pass through here; whatever was not reached is still null, which the release calls
    // accept.
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return out;
}

} // namespace lumadeck::fixtures
