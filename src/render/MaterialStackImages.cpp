// The material stacks' bakes into the renderer's image buffer. They are members of the
// stacks but live here, beside the image buffer, so that the materials include no
// renderer code.

#include "materials/MaterialStack.h"

#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"
#include "render/ImageBuffer.h"

#include <memory>

// The channel mask a baked texture of a channel index is made with.
static int32_t BakeMask(int32_t channelIndex) {
    switch (channelIndex) {
        case 0: return 9;
        case 1: return 2;
        case 2: return 4;
        case 4: return 24;
        case 5: return 2304;
        case 6: return 512;
        case 7: return 1024;
        case 9: return 6144;
        default: return channelIndex;
    }
}

std::unique_ptr<ImageBuffer> MaterialStackItem::BakeToImage(int32_t width, int32_t height,
                                                            int32_t channelIndex) const {
    if (width < 2 || height < 2) return nullptr;
    auto image = std::make_unique<ImageBuffer>(width, height, kPixelBytes);
    const int32_t mask = BakeMask(channelIndex);
    {
        ShadingSample warmUp;
        (void)Evaluate(warmUp, false, kStyleAbsolute, mask, nullptr, true);
    }
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            ShadingSample sample;
            const Point3 uv{double(j) / (width - 1), double(i) / (height - 1), 0.0};
            sample.surfaceFootprint[0] = sample.surfaceFootprint[1] = uv;
            FloatColor color = Evaluate(sample, false, kStyleAbsolute, mask, nullptr, true);
            if (channelIndex != 4 && channelIndex != 9) color.Unpremultiply();
            image->SetPixel(j, i, color);
        }
    }
    return image;
}

std::unique_ptr<ImageBuffer> MaterialStack::BakeToImage(int32_t width, int32_t height) const {
    if (width < 2 || height < 2) return nullptr;
    auto image = std::make_unique<ImageBuffer>(width, height, kPixelBytes);
    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            ShadingSample sample;
            const Point3 uv{double(j) / (width - 1), double(i) / (height - 1), 0.0};
            sample.surfaceFootprint[0] = sample.surfaceFootprint[1] = uv;
            image->SetPixel(j, i, EvaluateAt(sample, false, -1, 0));
        }
    }
    return image;
}
