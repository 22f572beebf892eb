/*
 * Copies a surface row by row into a temporary 24-bit FreeImage bitmap, then encodes that to disk.
 */
#include "platform/gdi/PixelSurface.h"

#include <FreeImage.h>

bool WriteSurfacePNG(const PixelSurface& surface, const char* path) {
    if (surface.Empty() || path == nullptr) return false;
    FIBITMAP* image = FreeImage_Allocate(surface.width, surface.height, 24);
    if (image == nullptr) return false;
    for (int32_t y = 0; y < surface.height; ++y) {
        // FreeImage keeps its rows bottom-up.
        BYTE* row = FreeImage_GetScanLine(image, surface.height - 1 - y);
        // `Row` applies the signed stride, so bottom-up views also come out upright.
        const uint32_t* source = surface.Row(y);
        for (int32_t x = 0; x < surface.width; ++x) {
            // `BYTE` keeps the low eight bits after each shift: 0x00123456 gives red 0x12, green
            // 0x34, blue 0x56.
            row[x * 3 + FI_RGBA_RED] = BYTE(source[x] >> 16);
            row[x * 3 + FI_RGBA_GREEN] = BYTE(source[x] >> 8);
            row[x * 3 + FI_RGBA_BLUE] = BYTE(source[x]);
        }
    }
    const bool ok = FreeImage_Save(FIF_PNG, image, path, 0) != 0;
    // Runs whether or not the save succeeded, so a failure leaks nothing.
    FreeImage_Unload(image);
    return ok;
}
