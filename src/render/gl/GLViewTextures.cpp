/*
 * Builds two textures used by the views, a checkerboard and a badge picture, and keeps one of each
 * for the whole process. A request first looks at its cached record: a texture that still exists
 * is bound and handed back, otherwise a new one is uploaded and recorded. A GL context must be
 * current for each of these calls. DeleteSharedViewTextures clears both records.
 */
#include "render/gl/GLViewTextures.h"

#include "render/ImageBuffer.h"
#include "render/ViewRenderState.h"
#include "render/gl/GLTextureHelpers.h"
#include "render/gl/GLViewText.h"

#include <algorithm>
#include <memory>

namespace {

struct CheckerCache {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    StateColor color;
};

CheckerCache& Checker() {
    static CheckerCache cache;
    return cache;
}

struct LockCache {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};

LockCache& Lock() {
    static LockCache cache;
    return cache;
}

}  // namespace

GLuint CheckerTexture(int width, int height, const StateColor& color) {
    CheckerCache& cache = Checker();
    // The colour is compared exactly, and glIsTexture asks the current context whether the id
    // still names a texture, because the cached number alone cannot tell.
    const bool same = cache.texture != 0 && cache.width == width && cache.height == height &&
                      cache.color.red == color.red && cache.color.green == color.green &&
                      cache.color.blue == color.blue && glIsTexture(cache.texture);
    if (same) {
        glBindTexture(GL_TEXTURE_2D, cache.texture);
        return cache.texture;
    }
    // Just one board is kept, so asking for another size or colour ends the life of an id returned
    // earlier.
    if (cache.texture != 0) DeleteTextures(1, &cache.texture);
    if (width <= 0 || height <= 0) return 0;
    constexpr float kStep = 40.0f / 255.0f;
    FloatColor light{color.red, color.green, color.blue, 1.0f};
    FloatColor dark{std::max(0.0f, color.red - kStep), std::max(0.0f, color.green - kStep),
                    std::max(0.0f, color.blue - kStep), 1.0f};
    // The channels are weighted by perceived brightness, so even pure blue, at 0.114, gets the
    // grey board.
    if (0.299f * color.red + 0.587f * color.green + 0.114f * color.blue < 0.15f) {
        light = FloatColor{kStep, kStep, kStep, 1.0f};
        dark = FloatColor{0.0f, 0.0f, 0.0f, 1.0f};
    }
    ImageBuffer image(width, height, kPixelFloat);
    // Squares alternate by the parity of their column plus row: pixel (0, 0) is light, (8, 0) dark
    // and (8, 8) light again.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetPixel(x, y, ((x / 8 + y / 8) & 1) != 0 ? dark : light);
    GenTextures(1, &cache.texture);
    UploadImageTexture(cache.texture, &image);
    cache.width = width;
    cache.height = height;
    cache.color = color;
    return cache.texture;
}

GLuint LockTexture(int& outWidth, int& outHeight) {
    LockCache& cache = Lock();
    // Cleared first, so that the early returns below report size 0; they record nothing, and the
    // next call tries the picture again.
    outWidth = outHeight = 0;
    if (cache.texture == 0 || !glIsTexture(cache.texture)) {
        std::unique_ptr<ImageBuffer> image;
        try {
            image = ImageBuffer::ImageBufferFromPicture(kCameraLockPicture, false);
        } catch (...) {
            return 0;
        }
        if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return 0;
        GenTextures(1, &cache.texture);
        UploadImageTexture(cache.texture, image.get());
        // These act on the bound texture, so they must follow the upload.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        cache.width = image->GetWidth();
        cache.height = image->GetHeight();
    } else {
        glBindTexture(GL_TEXTURE_2D, cache.texture);
    }
    outWidth = cache.width;
    outHeight = cache.height;
    return cache.texture;
}

void DeleteSharedViewTextures() {
    CheckerCache& cache = Checker();
    if (cache.texture != 0) DeleteTextures(1, &cache.texture);
    cache = CheckerCache{};
    LockCache& lock = Lock();
    if (lock.texture != 0) DeleteTextures(1, &lock.texture);
    lock = LockCache{};
    DeleteViewFontTexture();
}
