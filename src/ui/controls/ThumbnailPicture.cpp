/*
 * Copies pixels between material thumbnails and toolkit pictures, giving the caller a new object
 * each way.
 */
#include "ui/controls/ThumbnailPicture.h"

#include "materials/ImageThumbnail.h"
#include "toolkit/qvPicture.h"

#include <cstring>

std::unique_ptr<qvPicture> PictureOfThumbnail(const ImageThumbnail* thumbnail) {
    if (thumbnail == nullptr || !thumbnail->HasPixels()) return nullptr;
    const int32_t w = thumbnail->GetWidth();
    const int32_t h = thumbnail->GetHeight();
    auto picture = std::make_unique<qvPicture>(w, h, 24);
    if (!picture->HasPixels()) return nullptr;
    // Copied row by row through both addresses, so the two may space their rows differently.
    for (int32_t y = 0; y < h; ++y) std::memcpy(picture->PixelAddress(0, y), thumbnail->PixelAddress(0, y), size_t(w) * 3u);
    return picture;
}

std::unique_ptr<ImageThumbnail> ThumbnailOfPicture(const qvPicture* picture) {
    if (picture == nullptr || !picture->HasPixels() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
        return nullptr;
    const int32_t w = picture->GetWidth();
    const int32_t h = picture->GetHeight();
    // Bytes per source pixel. A 32-bit picture steps by 4 while 3 bytes are copied, which drops
    // its fourth byte; a source pixel must have at least 3 bytes.
    const int32_t step = picture->BitCount() / 8;
    auto thumbnail = std::make_unique<ImageThumbnail>(w, h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* source = picture->PixelAddress(0, y);
        uint8_t* target = thumbnail->PixelAddress(0, y);
        for (int32_t x = 0; x < w; ++x, source += step, target += 3) std::memcpy(target, source, 3);
    }
    return thumbnail;
}
