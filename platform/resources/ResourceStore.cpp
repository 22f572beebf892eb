/*
 * Finds pictures in a compiled-in table by kind and number and decodes them from PNG with cairo.
 * LoadResourceImage feeds the stored bytes to cairo through ReadBytes, then converts cairo's
 * pixels to straight-alpha ones in a buffer of its own.
 */
#include "platform/resources/ResourceStore.h"

#include "platform/resources/internal/EmbeddedArtwork.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

// Scans the table in order and returns the first match. The table stores the kind as a plain
// number, so the order of ResourceKind must agree with it: Bitmap 0, Cursor 1, Icon 2.
static const EmbeddedArtwork* Find(ResourceKind kind, int32_t number) {
    for (unsigned i = 0; i < kEmbeddedArtworkCount; ++i) {
        const EmbeddedArtwork& art = kEmbeddedArtwork[i];
        if (art.kind == static_cast<int>(kind) && art.number == number) return &art;
    }
    return nullptr;
}

std::vector<int32_t> ListResources(ResourceKind kind) {
    std::vector<int32_t> numbers;
    for (unsigned i = 0; i < kEmbeddedArtworkCount; ++i)
        if (kEmbeddedArtwork[i].kind == static_cast<int>(kind)) numbers.push_back(kEmbeddedArtwork[i].number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool HasResource(ResourceKind kind, int32_t number) { return Find(kind, number) != nullptr; }

namespace {
// Read position in one embedded PNG. The position never passes size, which keeps the subtraction
// in ReadBytes from wrapping around.
struct ByteStream {
    const unsigned char* bytes;
    unsigned size;
    unsigned at = 0;
};
}  // namespace

static cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length) {
    auto* stream = static_cast<ByteStream*>(closure);
    // Comparing with the bytes left, instead of adding length to the position, cannot overflow. A
    // request that does not fit copies nothing and makes the decoding fail.
    if (length > stream->size - stream->at) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, stream->bytes + stream->at, length);
    stream->at += length;
    return CAIRO_STATUS_SUCCESS;
}

bool LoadResourceImage(ResourceKind kind, int32_t number, ResourceImage& out) {
    const EmbeddedArtwork* art = Find(kind, number);
    if (art == nullptr) return false;
    ByteStream stream{art->bytes, art->size};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadBytes, &stream);
    // Cairo reports failure through the surface's status rather than a null pointer, so the
    // surface is released on this path as well.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const bool alpha = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    ResourceImage image;
    image.width = width;
    image.height = height;
    image.hotX = art->hotX;
    image.hotY = art->hotY;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Cairo may pad its rows, so the source steps by stride while the output is packed at
        // width pixels a row.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x];
            if (!alpha) {
                // Without alpha the top byte is undefined, so it is set to opaque.
                p |= 0xFF000000u;
            } else {
                // Cairo keeps premultiplied colour; pictures hand out straight colour.
                const uint32_t a = p >> 24;
                // Alpha 0 would divide by zero, and at 255 the colours are already straight.
                if (a != 0 && a != 255) {
                    // Adding a / 2 rounds to nearest. With alpha 128, a stored 64 becomes (16320 +
                    // 64) / 128 = 128. The limit of 255 keeps a colour larger than its alpha from
                    // spilling into the next channel.
                    const auto unmultiply = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                    p = (a << 24) | (unmultiply((p >> 16) & 0xFF) << 16) | (unmultiply((p >> 8) & 0xFF) << 8) |
                        unmultiply(p & 0xFF);
                }
            }
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = p;
        }
    }
    cairo_surface_destroy(surface);
    // Assigned only after everything has succeeded, so a failed call leaves the caller's image as
    // it was.
    out = std::move(image);
    return true;
}
