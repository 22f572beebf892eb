/*
 * Reads and writes single pixels as colours, either in one row-major buffer or through a tile
 * pager. Each of the four accessors first lets `HasPixels` turn down an image it cannot reach,
 * then lets `Clamp` pull the coordinates inside, and only then forms an address. The status from
 * `Clamp` is what they return, so -1 can accompany a pixel that was still read or written.
 */
#include "foundation/PixelStore.h"

#include "foundation/BlendModes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

static constexpr int32_t kBytePixelSize = 4;
static constexpr int32_t kFloatPixelSize = static_cast<int32_t>(sizeof(FloatColor));
static_assert(sizeof(FloatColor) == 16, "float pixels are four packed floats");

bool PixelStore::HasPixels(int32_t bytesPerPixel) const {
    // An image of no width or height has no pixel to clamp to; the callers never ask,
    // but a stray call must not touch memory.
    if (width <= 0 || height <= 0)
        return false;
    if (tiledStore)
        return tiledStore->BytesPerPixel() == bytesPerPixel;
    // The plain buffer carries no pixel size to compare, so here the caller's choice of byte or
    // float call is what keeps the offsets right.
    return pixels != nullptr;
}

int32_t PixelStore::Clamp(int32_t& x, int32_t& y) const {
    if (x >= 0 && x < width && y >= 0 && y < height)
        return 0;
    // With width 100, x = 120 becomes 99 and x = -5 becomes 0. Width 0 would also give 0, a pixel
    // that does not exist, which is why `HasPixels` has to run first.
    x = std::max(std::min(x, width - 1), 0);
    y = std::max(std::min(y, height - 1), 0);
    return -1;
}

uint8_t* PixelStore::Address(int32_t x, int32_t y, int32_t bytesPerPixel) const {
    // In size_t: a large float image overflows a 32-bit byte offset.
    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    // At width 100, pixel (3, 2) has index 203 and so byte offset 812 with four bytes per pixel.
    return pixels + index * static_cast<size_t>(bytesPerPixel);
}

int32_t PixelStore::SetPixelBytes(int32_t x, int32_t y, const FloatColor& color) {
    if (!HasPixels(kBytePixelSize))
        return -1;
    const int32_t status = Clamp(x, y);
    uint8_t bytes[kBytePixelSize];
    color.ToBytes(bytes);
    if (tiledStore) {
        tiledStore->SetPixel(x, y, bytes);
        return status;
    }
    CopyPixelBytes(Address(x, y, kBytePixelSize), bytes);
    return status;
}

int32_t PixelStore::GetPixelBytes(int32_t x, int32_t y, FloatColor& outColor) const {
    outColor = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!HasPixels(kBytePixelSize))
        return -1;
    const int32_t status = Clamp(x, y);
    // The pager may return null; the colour was zeroed on entry, so that exit leaves transparent
    // black.
    const uint8_t* address = tiledStore ? tiledStore->PixelAddress(x, y) : Address(x, y, kBytePixelSize);
    if (!address)
        return -1;
    outColor.FromBytes(address);
    return status;
}

int32_t PixelStore::SetPixelFloat(int32_t x, int32_t y, const FloatColor& color) {
    if (!HasPixels(kFloatPixelSize))
        return -1;
    const int32_t status = Clamp(x, y);
    uint8_t bytes[kFloatPixelSize];
    std::memcpy(bytes, &color, sizeof(bytes));
    if (tiledStore) {
        tiledStore->SetPixel(x, y, bytes);
        return status;
    }
    std::memcpy(Address(x, y, kFloatPixelSize), bytes, sizeof(bytes));
    return status;
}

int32_t PixelStore::GetPixelFloat(int32_t x, int32_t y, FloatColor& outColor) const {
    outColor = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!HasPixels(kFloatPixelSize))
        return -1;
    const int32_t status = Clamp(x, y);
    const uint8_t* address = tiledStore ? tiledStore->PixelAddress(x, y) : Address(x, y, kFloatPixelSize);
    if (!address)
        return -1;
    std::memcpy(&outColor, address, sizeof(outColor));
    return status;
}
