#pragma once

#include "foundation/FloatColor.h"

#include <cstdint>

/// The pixels of one image with single-pixel access as `FloatColor`s. 8-bit images hold
/// four bytes per pixel (red, green, blue, alpha), float images sixteen (a `FloatColor`);
/// the store does not know which: the caller keeps the byte and float calls apart.
/// Coordinates outside the image are clamped to its edges, so samplers may read past the
/// border. Every access returns 0 when (x, y) lay inside, -1 when it had to be clamped.
class PixelStore {
public:
    /// Paged pixel memory that a large image uses instead of `pixels` (the tiled store of
    /// the renderer). Addresses stay valid until the next call into the pager.
    class TileAccess {
    public:
        /// The address of the pixel's bytes, or null when its tile cannot be supplied.
        virtual uint8_t* PixelAddress(int32_t x, int32_t y) = 0;
        /// Copies one pixel's bytes in; false when its tile cannot be supplied.
        virtual bool SetPixel(int32_t x, int32_t y, const uint8_t* pixel) = 0;
        /// The size of one pixel in the pager: 4 for 8-bit images, 16 for float images.
        virtual int32_t BytesPerPixel() const = 0;

    protected:
        ~TileAccess() = default;
    };

    int32_t width = 0;
    int32_t height = 0;
    /// Rows one after another from row 0; borrowed, the image record owns it.
    uint8_t* pixels = nullptr;
    /// When set, every pixel goes through it and `pixels` is not used; borrowed.
    TileAccess* tiledStore = nullptr;

    /// Stores the colour as four bytes (`FloatColor::ToBytes`).
    int32_t SetPixelBytes(int32_t x, int32_t y, const FloatColor& color);
    /// Reads four bytes as a colour (`FloatColor::FromBytes`); a pixel that cannot be
    /// supplied reads as transparent black with status -1.
    int32_t GetPixelBytes(int32_t x, int32_t y, FloatColor& outColor) const;
    /// Stores the colour's four floats unchanged.
    int32_t SetPixelFloat(int32_t x, int32_t y, const FloatColor& color);
    /// Reads four floats; a pixel that cannot be supplied reads as transparent black, -1.
    int32_t GetPixelFloat(int32_t x, int32_t y, FloatColor& outColor) const;

private:
    /// Clamps (x, y) into the image; 0 when it lay inside, -1 when clamped or when the
    /// image has no pixel to clamp to.
    int32_t Clamp(int32_t& x, int32_t& y) const;
    /// False when there is no pixel to reach, or when the tiled store's pixels are of
    /// another size than the access asks for (its bytes would be over-read).
    bool HasPixels(int32_t bytesPerPixel) const;
    uint8_t* Address(int32_t x, int32_t y, int32_t bytesPerPixel) const;
};
