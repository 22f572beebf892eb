// The picture's conversions from and to the renderer's image buffer and its loading of
// image files through the image glue. They are members of the toolkit's picture but live
// here, beside the image buffer, so that the toolkit includes no renderer or file-format
// code. The materials' image thumbnails are loaded here too, through a picture.

#include "toolkit/qvPicture.h"

#include "render/ImageBuffer.h"

#include "materials/ImageThumbnail.h"

#include <cstring>
#include <memory>

qvPicture::qvPicture(const ImageBuffer& image) {
    const int32_t w = image.GetWidth();
    const int32_t h = image.GetHeight();
    if (w <= 0 || h <= 0) return;
    CreateDIB(w, h, 24);
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t x = 0; x < w; ++x) SetPixel(x, i, image.GetPixel(x, h - 1 - i));
    }
}

void qvPicture::CombineWithMask(const qvPicture& color, const qvPicture& mask, ImageBuffer* image) {
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* out = PixelAddress(x, y);
            const uint8_t* c = color.PixelAddress(x, y);
            const uint8_t* m = mask.PixelAddress(x, y);
            if (out == nullptr || c == nullptr || m == nullptr) continue;
            const float a = m[2] * (1.0f / 255.0f);
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(c[k] * a);
            if (image == nullptr) continue;
            constexpr float kByte = 1.0f / 255.0f;
            image->SetPixel(x, y, FloatColor{out[2] * kByte, out[1] * kByte, out[0] * kByte, a});
            if (a < 1.0f) image->SetHasPartialAlpha(true);
        }
    }
}

bool qvPicture::LoadImageFile(const char* path, int32_t w, int32_t h) {
    resourceNumber = 0;
    resource = Resource{};
    width = height = 0;
    DeleteOwnBitmap();
    if (path == nullptr || w <= 0 || h <= 0) return false;
    std::unique_ptr<ImageBuffer> loaded = ImageBuffer::ImageBufferFromFile(path, false);
    if (loaded->IsEmpty()) return false;
    ImageBuffer fitted(w, h, kPixelFloat);
    fitted.SetFileName(path);
    loaded->ResampleInto(fitted);
    CreateDIB(w, h, 24);
    for (int32_t i = 0; i < h; ++i) {
        for (int32_t x = 0; x < w; ++x) {
            FloatColor c = fitted.GetPixel(x, i);
            c.alpha = 1.0f;  // alpha is not shown in a picture
            SetPixel(x, h - 1 - i, c);
        }
    }
    return true;
}


bool LoadImageThumbnail(const char* path, int32_t w, int32_t h, ImageThumbnail& out) {
    out = ImageThumbnail();
    qvPicture picture;
    if (!picture.LoadImageFile(path, w, h)) return false;
    ImageThumbnail loaded(w, h);
    for (int32_t y = 0; y < h; ++y) std::memcpy(loaded.PixelAddress(0, y), picture.PixelAddress(0, y), size_t(w) * 3u);
    out = std::move(loaded);
    return true;
}
