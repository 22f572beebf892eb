/*
 * Fills the host's output world from a rendered image, optionally laid over the effect's input.
 * For each output pixel the matching image pixel is found and read, blended with the input pixel
 * if asked, and then converted to the output's format. Without an image the starting colour is
 * transparent black, so compositing then lets the input through.
 */
#include "host/HostOutputCopy.h"

#include "host/HostLayerSpace.h"

#include "foundation/PixelStore.h"

#include <algorithm>

// Maps an index in a range of from pixels to one of to pixels, rounding down: with from = 1920 and
// to = 960, index 1919 gives 959. The product is 64-bit against overflow, and max() prevents a
// division by zero.
static int32_t ScaledIndex(int32_t i, int32_t from, int32_t to) {
    if (to <= 0) return 0;
    if (from == to) return std::min(i, to - 1);
    return std::clamp(int32_t(int64_t(i) * to / std::max(from, 1)), 0, to - 1);
}

void CopyImageToWorld(const RenderedImageView* image, const HostWorld* input, uint32_t inputFormat,
                      const HostWorld& output, uint32_t outputFormat, bool composite) {
    if (output.data == nullptr) return;
    const bool hasImage = image != nullptr && image->store != nullptr && image->width > 0 && image->height > 0;
    const bool hasInput = input != nullptr && input->data != nullptr && input->width > 0 && input->height > 0;
    for (int32_t y = 0; y < output.height; ++y) {
        for (int32_t x = 0; x < output.width; ++x) {
            FloatColor out{0, 0, 0, 0};
            int32_t ix = 0, iy = 0;
            if (hasImage) {
                ix = ScaledIndex(x, output.width, image->width);
                iy = ScaledIndex(y, output.height, image->height);
                if (image->floatPixels)
                    image->store->GetPixelFloat(ix, iy, out);
                else
                    image->store->GetPixelBytes(ix, iy, out);
            }
            if (composite) {
                FloatColor in{0, 0, 0, 0};
                // The input is read at the output's own coordinates, not scaled; beyond its size
                // its last column or row repeats.
                if (hasInput)
                    ReadHostPixel(input->data, input->rowBytes, inputFormat, std::min(x, input->width - 1),
                                  std::min(y, input->height - 1), in);
                // The mask shares the image's dimensions, so it is indexed with the scaled ix and
                // iy and not with x and y.
                const double m = hasImage && image->shadowMask != nullptr
                                     ? image->shadowMask[int64_t(iy) * image->width + ix]
                                     : 0.0;
                if (out.alpha > 0.0f) {
                    // t is the share left for the input once shadow and image have taken theirs.
                    // With m = 0.2 and image alpha 0.5 it is 0.3, so image red 1 over an opaque
                    // input of red 0.4 gives 0.62 and alpha 0.8. At t = 0 the image pixel stays as
                    // it is.
                    const double t = std::max(0.0, 1.0 - (m + out.alpha));
                    if (t > 0.0) {
                        out.red = float(t * in.red + out.alpha * out.red);
                        out.green = float(t * in.green + out.alpha * out.green);
                        out.blue = float(t * in.blue + out.alpha * out.blue);
                        out.alpha = float(out.alpha + t * in.alpha);
                    }
                } else {
                    // Where the image is empty the shadow acts on alpha alone: m = 0.25 over an
                    // opaque input leaves its colour and gives alpha 0.75.
                    out.red = in.red;
                    out.green = in.green;
                    out.blue = in.blue;
                    out.alpha = float((1.0 - m) * in.alpha);
                }
            }
            WriteHostPixel(output.data, output.rowBytes, outputFormat, x, y, out);
        }
    }
}
