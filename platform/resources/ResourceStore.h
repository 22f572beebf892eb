#pragma once

#include <cstdint>
#include <vector>

// The module's numbered pictures, cursors and icons: our own artwork, kept as PNG files in
// platform/resources/art and compiled in. Bitmaps are opaque; cursors and icons have
// transparent pixels.

enum class ResourceKind { Bitmap, Cursor, Icon };

struct ResourceImage {
    int32_t width = 0;
    int32_t height = 0;
    /// 0xAARRGGBB, rows from the top, not premultiplied.
    std::vector<uint32_t> pixels;
    /// A cursor's hot spot (the pixel that points); 0, 0 for pictures.
    int32_t hotX = 0;
    int32_t hotY = 0;
};

/// The numbers of every resource of the kind, in increasing order.
std::vector<int32_t> ListResources(ResourceKind kind);
/// Whether the module holds the resource.
bool HasResource(ResourceKind kind, int32_t number);
/// Decodes the resource; false (out untouched) when the module holds none of that number.
bool LoadResourceImage(ResourceKind kind, int32_t number, ResourceImage& out);
