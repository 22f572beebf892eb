/*
 * Blurs an image in place with a weighted kernel or with box averages, turns blurred alpha into
 * glow and edge masks, and resizes by area averaging. A box pass first sums the image into a
 * summed-area table and a table of visible-pixel counts, so a box average costs the same at
 * whatever radius and the image can be overwritten while the pass runs. The mask methods prepare a
 * channel, call a box blur, then turn the blurred values into a mask. The blurs widen the caller's
 * bounds in place, so the masks work out their pixel range again afterwards. Pixel ranges include
 * both ends.
 */
#include "render/ImageBuffer.h"

#include "render/ImageSampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- Kernels -----------------------------------------------------------------------------

static void Normalise(float* kernel, int32_t count) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) sum += kernel[i];
    // A sum of zero, below zero or NaN leaves the kernel as it is, since dividing by it would
    // spoil the weights.
    if (!(sum > 0.0)) return;
    for (int32_t i = 0; i < count; ++i) kernel[i] = float(kernel[i] / sum);
}

// Fills n * n floats, row by row, with weights that fall to a quarter at one radius from the
// middle, then scales them to sum to 1. For n = 3 and radius 1 the raw weights are 1 in the
// middle, 0.25 beside it and 0.0625 in the corners; they sum to 2.25, so the middle ends at about
// 0.444.
void MakeBlurKernel(float radius, int32_t n, float* kernel) {
    if (n <= 0 || kernel == nullptr) return;
    // Centred on the middle element whatever the radius: a kernel centred on index r
    // would shift the picture by the radius's fraction.
    const double middle = (n - 1) / 2.0;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            // Without a positive radius the distances count as 0, so the raw weights are equal and
            // normalising gives a flat kernel of 1 / (n * n).
            const double u = n == 1 || radius <= 0.0f ? 0.0 : (i - middle) / radius;
            const double v = n == 1 || radius <= 0.0f ? 0.0 : (j - middle) / radius;
            kernel[j * n + i] = float(std::pow(2.0, -2.0 * (u * u + v * v)));
        }
    }
    Normalise(kernel, n * n);
}

// Needs no radius because the indices are mapped onto -1 to 1. For n > 1 this gives the same
// weights as MakeBlurKernel with a radius of (n - 1) / 2.
void MakeShaderBlurKernel(int32_t n, float* kernel) {
    if (n <= 0 || kernel == nullptr) return;
    // One element has no spacing, and n - 1 would be a zero divisor.
    const double s = n > 1 ? 2.0 / (n - 1) : 0.0;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            const double u = n == 1 ? 0.0 : i * s - 1.0;
            const double v = n == 1 ? 0.0 : j * s - 1.0;
            kernel[j * n + i] = float(std::pow(2.0, -2.0 * (u * u + v * v)));
        }
    }
    Normalise(kernel, n * n);
}

// Rounding in the sums can land slightly outside 0 to 1, so results pass through here before they
// are stored.
static float Clamp01(double value) { return float(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value)); }

// ---- Gaussian-like blur ------------------------------------------------------------------

int32_t ImageBuffer::Blur(float radius, PixelBounds* bounds) {
    if (IsEmpty()) return 0;
    // The reach is the radius rounded with halves going down: radius 2.5 gives a = 2 and a 5 by 5
    // kernel, radius 2.6 gives a = 3 and 7 by 7. Radii up to 0.5 give a single weight of 1.
    const int32_t a = std::max(0, int32_t(std::ceil(radius - 0.5)));
    const int32_t n = 2 * a + 1;
    if (bounds != nullptr) {
        // The margin is the full kernel width n, wider than the reach a, and the caller sees the
        // grown bounds after the call.
        bounds->minX -= n;
        bounds->minY -= n;
        bounds->maxX += n;
        bounds->maxY += n;
    }
    std::vector<float> kernel(size_t(n) * size_t(n));
    MakeBlurKernel(radius, n, kernel.data());
    // Samples come from a copy because SetPixel below overwrites this image, and later pixels
    // would otherwise average values already blurred.
    const std::unique_ptr<ImageBuffer> copy = ImageBufferCopy(*this, kPixelFloat);
    int32_t x0 = 0, x1 = width - 1, y0 = 0, y1 = height - 1;
    if (bounds != nullptr) {
        // Clipping to the image may leave x1 < x0 or y1 < y0 when the bounds lie outside it; the
        // loops then do nothing.
        x0 = std::max(0, int32_t(std::floor(bounds->minX)));
        y0 = std::max(0, int32_t(std::floor(bounds->minY)));
        x1 = std::min(width - 1, int32_t(std::floor(bounds->maxX)));
        y1 = std::min(height - 1, int32_t(std::floor(bounds->maxY)));
    }
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            double r = 0, g = 0, b = 0, alpha = 0, zero = 0;
            for (int32_t row = 0; row < n; ++row) {
                for (int32_t column = 0; column < n; ++column) {
                    const double w = kernel[size_t(row) * size_t(n) + size_t(column)];
                    const FloatColor c = copy->GetPixel(x - a + column, y - a + row);
                    if (c.alpha == 0.0f) {
                        // The weight of transparent samples is gathered so that the colour can be
                        // averaged without them. Their alpha still counts below.
                        zero += w;
                    } else {
                        r += c.red * w;
                        g += c.green * w;
                        b += c.blue * w;
                    }
                    alpha += c.alpha * w;
                }
            }
            // Transparent samples do not darken the colour: average over the others.
            if (zero > 0.0 && zero != 1.0) {
                // If a quarter of the weight is transparent and the rest is opaque with red 1, r
                // is 0.75 and 0.75 / 0.75 brings it back to 1, while alpha stays 0.75. A fully
                // transparent neighbourhood has zero = 1 and is kept out of this division.
                r /= 1.0 - zero;
                g /= 1.0 - zero;
                b /= 1.0 - zero;
            }
            SetPixel(x, y, FloatColor{Clamp01(r), Clamp01(g), Clamp01(b), Clamp01(alpha)});
        }
    }
    return 0;
}

// ---- Summed-area table and box blurs -----------------------------------------------------

void ImageBuffer::BuildSummedAreaTable(ImageBuffer& table, int32_t* counts, int32_t channelMask) const {
    // The table must be a float image of the same width and height, because its pixels are
    // addressed directly as FloatColor with this image's row length. counts needs width * height
    // entries.
    if (IsEmpty() || table.IsEmpty() || counts == nullptr) return;
    auto* sums = reinterpret_cast<FloatColor*>(table.PixelData());
    const size_t w = size_t(width);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const FloatColor c = GetPixel(x, y);
            float add[4] = {0, 0, 0, 0};
            int32_t count = 0;
            // Nearly transparent pixels add nothing to the sums or the counts, so their colour
            // cannot leak into a box average.
            if (!(c.alpha < 0.001f)) {
                if ((channelMask & 1) != 0) add[0] = c.red;
                if ((channelMask & 2) != 0) add[1] = c.green;
                if ((channelMask & 4) != 0) add[2] = c.blue;
                if ((channelMask & 8) != 0) {
                    add[3] = c.alpha;
                    count = 1;
                }
            }
            const size_t i = size_t(y) * w + size_t(x);
            const FloatColor* left = x > 0 ? &sums[i - 1] : nullptr;
            const FloatColor* up = y > 0 ? &sums[i - w] : nullptr;
            const FloatColor* corner = x > 0 && y > 0 ? &sums[i - w - 1] : nullptr;
            auto part = [](const FloatColor* p, int k) -> float {
                if (p == nullptr) return 0.0f;
                return k == 0 ? p->red : k == 1 ? p->green : k == 2 ? p->blue : p->alpha;
            };
            float out[4];
            // The cell above and the cell to the left both contain the corner's rectangle, so it
            // is subtracted once. Rows and columns must run upwards because these three neighbours
            // have to be final already.
            for (int k = 0; k < 4; ++k) out[k] = add[k] + part(left, k) + part(up, k) - part(corner, k);
            sums[i] = FloatColor{out[0], out[1], out[2], out[3]};
            // The counts follow the same recurrence, so a box's visible pixels can later be found
            // from four cells.
            counts[i] = count + (x > 0 ? counts[i - 1] : 0) + (y > 0 ? counts[i - w] : 0) -
                        (x > 0 && y > 0 ? counts[i - w - 1] : 0);
        }
    }
}

namespace {
/// The shared scratch of the box-blur passes.
struct BoxTables {
    // Entry k holds 1 / k, which replaces a division in the inner loop. Entry 0 is the factor used
    // for a box with no counted pixels.
    std::vector<double> reciprocals;
    // Refilled from the current image at the start of a pass, so the allocation can serve several
    // passes.
    std::unique_ptr<ImageBuffer> table;
    std::vector<int32_t> counts;
};
}  // namespace

// Widens the caller's bounds by b + 1 on every side (an empty record becomes the image
// grown by that much) and answers the pixel range to process.
static void WidenBounds(PixelBounds* bounds, int32_t b, int32_t width, int32_t height, int32_t& x0, int32_t& x1,
                        int32_t& y0, int32_t& y1) {
    x0 = 0;
    y0 = 0;
    x1 = width - 1;
    y1 = height - 1;
    if (bounds == nullptr) return;
    // For a 100 pixel wide image and b = 2, empty bounds become -3 to 103 horizontally.
    if (bounds->IsEmpty()) {
        *bounds = PixelBounds{-b - 1.0, width + b + 1.0, -b - 1.0, height + b + 1.0};
    } else {
        bounds->minX -= b + 1;
        bounds->minY -= b + 1;
        bounds->maxX += b + 1;
        bounds->maxY += b + 1;
    }
    // The caller's bounds may reach past the image, but the range handed back is clipped to real
    // pixels.
    x0 = std::max(0, int32_t(std::floor(bounds->minX)));
    y0 = std::max(0, int32_t(std::floor(bounds->minY)));
    x1 = std::min(int32_t(std::floor(bounds->maxX)), width - 1);
    y1 = std::min(int32_t(std::floor(bounds->maxY)), height - 1);
}

// Runs one box blur over the image in place, changing the channels named in channelMask. A
// fractional radius is met by blending two odd-sized boxes, while bit 0x20 asks for one
// whole-pixel box instead. The tables must match the image's size.
static void BoxPass(ImageBuffer& image, float radius, PixelBounds* bounds, int32_t channelMask, BoxTables& tables) {
    const int32_t width = image.GetWidth(), height = image.GetHeight();
    const int32_t b = int32_t(std::floor(radius));
    int32_t x0, x1, y0, y1;
    WidenBounds(bounds, b, width, height, x0, x1, y0, y1);
    // Must come before the first SetPixel: from here on the boxes read the table and not the
    // image.
    image.BuildSummedAreaTable(*tables.table, tables.counts.data(), channelMask);
    const auto* sums = reinterpret_cast<const FloatColor*>(tables.table->PixelData());
    const int32_t c = b / 2;
    // The weight of the larger box, from 0 up to but not including 1. Radius 3 gives c = 1 and e =
    // 0.5, an equal blend of a 3 by 3 and a 5 by 5 box; radius 2 gives e = 0, the 3 by 3 box
    // alone.
    const double e = (radius - 2.0 * c) / 2.0;
    const double f = 1.0 - e;
    const bool wholeOnly = (channelMask & 0x20) != 0;
    const double* reciprocal = tables.reciprocals.data();
    const size_t reciprocalCount = tables.reciprocals.size();
    // Counts past the end of the table are divided directly, and a count of zero takes entry 0, so
    // there is no division by zero.
    auto inverse = [&](int64_t k) { return size_t(k) < reciprocalCount ? reciprocal[k] : (k > 0 ? 1.0 / k : reciprocal[0]); };

    struct BoxValue {
        double rgb[3];
        double alpha;
    };
    // Averages one box after clipping it to the image, using four table cells for a sum. Near an
    // edge the divisor shrinks with the box, so the border does not fade.
    auto box = [&](int32_t bx0, int32_t by0, int32_t bx1, int32_t by1) {
        bx0 = std::max(bx0, 0);
        by0 = std::max(by0, 0);
        bx1 = std::min(bx1, width - 1);
        by1 = std::min(by1, height - 1);
        const size_t w = size_t(width);
        auto at = [&](int32_t x, int32_t y, int k) -> double {
            // A box touching column or row 0 looks up index -1, where nothing has been summed yet.
            if (x < 0 || y < 0) return 0.0;
            const FloatColor& s = sums[size_t(y) * w + size_t(x)];
            return k == 0 ? s.red : k == 1 ? s.green : k == 2 ? s.blue : s.alpha;
        };
        auto count = [&](int32_t x, int32_t y) -> int64_t {
            return x < 0 || y < 0 ? 0 : tables.counts[size_t(y) * w + size_t(x)];
        };
        double s[4];
        for (int k = 0; k < 4; ++k) s[k] = at(bx1, by1, k) - at(bx1, by0 - 1, k) - at(bx0 - 1, by1, k) + at(bx0 - 1, by0 - 1, k);
        const int64_t n = count(bx1, by1) - count(bx1, by0 - 1) - count(bx0 - 1, by1) + count(bx0 - 1, by0 - 1);
        const int64_t area = int64_t(bx1 - bx0 + 1) * (by1 - by0 + 1);
        BoxValue v;
        // Colour is divided by the visible pixels and alpha by the whole clipped area: transparent
        // neighbours lower the alpha without darkening the colour.
        for (int k = 0; k < 3; ++k) v.rgb[k] = s[k] * inverse(n);
        v.alpha = s[3] * inverse(area);
        return v;
    };

    std::vector<FloatColor> row(size_t(std::max(width, 1)));
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) row[size_t(x)] = image.GetPixel(x, y);
        for (int32_t x = x0; x <= x1; ++x) {
            // Starting from the old pixel keeps the channels outside channelMask unchanged.
            FloatColor pixel = row[size_t(x)];
            double rgb[3];
            double alpha;
            if (wholeOnly) {
                // The box is b + 1 pixels wide either way. For b = 2 it spans x - 1 to x + 1; for
                // b = 3 it spans x - 1 to x + 2, one pixel further right and down.
                const BoxValue one = (b % 2 == 1) ? box(x - c, y - c, x + c + 1, y + c + 1) : box(x - c, y - c, x + c, y + c);
                std::copy(std::begin(one.rgb), std::end(one.rgb), rgb);
                alpha = one.alpha;
            } else {
                const BoxValue inner = box(x - c, y - c, x + c, y + c);
                const BoxValue outer = box(x - c - 1, y - c - 1, x + c + 1, y + c + 1);
                alpha = f * inner.alpha + e * outer.alpha;
                for (int k = 0; k < 3; ++k) {
                    // A box that is almost fully transparent has no useful colour, so the other
                    // box's colour is taken unblended.
                    if (inner.alpha < 0.001)
                        rgb[k] = outer.rgb[k];
                    else if (outer.alpha >= 0.001)
                        rgb[k] = f * inner.rgb[k] + e * outer.rgb[k];
                    else
                        rgb[k] = inner.rgb[k];
                }
            }
            if ((channelMask & 1) != 0) pixel.red = Clamp01(rgb[0]);
            if ((channelMask & 2) != 0) pixel.green = Clamp01(rgb[1]);
            if ((channelMask & 4) != 0) pixel.blue = Clamp01(rgb[2]);
            if ((channelMask & 8) != 0) pixel.alpha = Clamp01(alpha);
            image.SetPixel(x, y, pixel);
        }
    }
}

// Allocates the scratch for a radius. zeroFirst decides whether a box without counted pixels has
// its sums multiplied by 0 or by 1.
static BoxTables MakeBoxTables(const ImageBuffer& image, double reachRadius, bool zeroFirst) {
    BoxTables tables;
    // The larger box is at most floor(radius) + 3 wide, so its area fits the table unless the cap
    // of 1.0e7 entries applies. Radius 3 gives side 6 and 108 entries, while the box needs up to
    // 25.
    const double side = std::ceil(reachRadius) + 3.0;
    const size_t count = size_t(std::min(3.0 * side * side, 1.0e7));
    tables.reciprocals.resize(std::max<size_t>(count, 1));
    tables.reciprocals[0] = zeroFirst ? 0.0 : 1.0;
    for (size_t k = 1; k < tables.reciprocals.size(); ++k) tables.reciprocals[k] = 1.0 / double(k);
    tables.table = std::make_unique<ImageBuffer>(image.GetWidth(), image.GetHeight(), kPixelFloat);
    tables.counts.assign(size_t(image.GetWidth()) * size_t(image.GetHeight()), 0);
    return tables;
}

// A radius that is zero, negative or NaN leaves both the image and the bounds untouched.
int32_t ImageBuffer::BoxBlur(float radius, PixelBounds* bounds, int32_t channelMask) {
    if (IsEmpty() || !(radius > 0.0f)) return 0;
    // In whole-pixel mode a radius below 1 would mean a 1 by 1 box.
    if ((channelMask & 0x20) != 0 && std::floor(radius) < 1.0f) return 0;
    BoxTables tables = MakeBoxTables(*this, radius, false);
    BoxPass(*this, radius, bounds, channelMask, tables);
    return 0;
}

// Repeated box blurs approach a Gaussian, so three passes at two thirds of the radius give a
// smoother falloff than BoxBlur.
int32_t ImageBuffer::SmoothBlur(float radius, PixelBounds* bounds, int32_t channelMask) {
    const float reduced = float(radius * 0.6666667);
    if (IsEmpty() || !(reduced > 0.0f)) return 0;
    BoxTables tables = MakeBoxTables(*this, reduced, true);
    // The passes share one bounds record, so the margins add up: radius 3 runs with about 2, and
    // three passes widen the bounds by 9 on a side.
    for (int pass = 0; pass < 3; ++pass) BoxPass(*this, reduced, bounds, channelMask, tables);
    return 0;
}

// ---- Masks -------------------------------------------------------------------------------

int32_t ImageBuffer::GlowMask(double radius, PixelBounds* bounds, bool box, ImageBuffer* colourCopy, bool inner) {
    if (IsEmpty() || bounds == nullptr || bounds->IsEmpty()) return 0;
    auto range = [&](const PixelBounds& b, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) {
        x0 = std::max(0, int32_t(std::floor(b.minX)));
        y0 = std::max(0, int32_t(std::floor(b.minY)));
        x1 = std::min(width - 1, int32_t(std::floor(b.maxX)));
        y1 = std::min(height - 1, int32_t(std::floor(b.maxY)));
    };
    int32_t x0, x1, y0, y1;
    range(*bounds, x0, x1, y0, y1);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            FloatColor c = GetPixel(x, y);
            if (colourCopy != nullptr) {
                // The sharp pixels are kept here because the blur overwrites this image, and the
                // mask needs the alpha from before it.
                colourCopy->SetPixel(x, y, c);
            } else {
                // Without a copy, red carries the sharp alpha through the blur, at the cost of the
                // red channel.
                c.red = c.alpha;
                SetPixel(x, y, c);
            }
        }
    }
    // Mask 8 blurs alpha alone, which leaves the sharp alpha stored in red intact; with a copy,
    // the colours can be blurred too.
    const int32_t mask = colourCopy != nullptr ? 15 : 8;
    if (box)
        BoxBlur(float(radius), bounds, mask);
    else
        SmoothBlur(float(radius), bounds, mask);
    // The blur may have widened *bounds, so the range is worked out again.
    range(*bounds, x0, x1, y0, y1);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            FloatColor c = GetPixel(x, y);
            const double s = colourCopy != nullptr ? colourCopy->GetPixel(x, y).alpha : c.red;
            const double t = c.alpha;
            double level = 0.0;
            bool masked = false;
            if (inner && s > 0.0) {
                // The inner glow lies within the shape, strongest where the blurred alpha has
                // dropped near the edge.
                level = (1.0 - t) * s;
                masked = true;
            } else if (!inner && s < 1.0) {
                // The outer glow is the blurred alpha that spills over where the shape does not
                // fully cover.
                level = (1.0 - s) * t;
                masked = true;
            }
            // The factor is 1 / 0.85, so the ramp reaches 1 at level 0.85. A level of 0.425
            // becomes 0.5.
            c.alpha = !masked ? 0.0f : (level > 0.85 ? 1.0f : float(std::min(1.0, level * 1.1764705882352942)));
            SetPixel(x, y, c);
        }
    }
    return 0;
}

int32_t ImageBuffer::InnerGlowMask(double radius, PixelBounds* bounds, bool box, ImageBuffer* colourCopy) {
    return GlowMask(radius, bounds, box, colourCopy, true);
}

int32_t ImageBuffer::OuterGlowMask(double radius, PixelBounds* bounds, bool box, ImageBuffer* colourCopy) {
    return GlowMask(radius, bounds, box, colourCopy, false);
}

// Picks the highest channel bit in the mask, so mask 9 gives alpha; with no channel bit set it
// gives red. The reference lets the caller write the channel in place.
static float& KeyChannel(FloatColor& c, int32_t mask) {
    if ((mask & 8) != 0) return c.alpha;
    if ((mask & 4) != 0) return c.blue;
    if ((mask & 2) != 0) return c.green;
    return c.red;
}

// Marks the border between low and high values of the key channel. The channel is cut to 0 or 1,
// box blurred, and then values strictly between 0 and 0.98 become 1 while the two flat ends become
// 0. The result goes to the channels in channelMask.
int32_t ImageBuffer::EdgesOnlyMask(double radius, PixelBounds* bounds, int32_t channelMask) {
    if (IsEmpty() || bounds == nullptr || bounds->IsEmpty()) return 0;
    auto range = [&](int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1) {
        x0 = std::max(0, int32_t(std::floor(bounds->minX)));
        y0 = std::max(0, int32_t(std::floor(bounds->minY)));
        x1 = std::min(width - 1, int32_t(std::floor(bounds->maxX)));
        y1 = std::min(height - 1, int32_t(std::floor(bounds->maxY)));
    };
    int32_t x0, x1, y0, y1;
    range(x0, x1, y0, y1);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            FloatColor c = GetPixel(x, y);
            float& key = KeyChannel(c, channelMask);
            key = key < 0.5f ? 0.0f : 1.0f;
            SetPixel(x, y, c);
        }
    }
    // Bit 0x20 asks for a single whole-pixel box. With a radius below 1 the blur does nothing, and
    // the step below then turns the whole range to 0.
    BoxBlur(float(radius), bounds, channelMask | 0x20);
    range(x0, x1, y0, y1);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            FloatColor c = GetPixel(x, y);
            const float k = KeyChannel(c, channelMask);
            // With mask 8 and radius 3 the box holds 16 pixels: 4 set pixels give 0.25 and become
            // 1, while 16 give 1 and become 0.
            const float value = k >= 0.98f ? 0.0f : (k > 0.0f ? 1.0f : k);
            if ((channelMask & 1) != 0) c.red = value;
            if ((channelMask & 2) != 0) c.green = value;
            if ((channelMask & 4) != 0) c.blue = value;
            if ((channelMask & 8) != 0) c.alpha = value;
            SetPixel(x, y, c);
        }
    }
    return 0;
}

// ---- Resize ------------------------------------------------------------------------------

std::unique_ptr<ImageBuffer> ImageBuffer::Resize(const ImageBuffer& source, int32_t w, int32_t h) {
    auto result = std::make_unique<ImageBuffer>();
    // Bad input gives an empty buffer, not a null pointer.
    if (source.IsEmpty() || w <= 0 || h <= 0) return result;
    result->Allocate(w, h, source.PixelFormat());
    if (w == source.GetWidth() && h == source.GetHeight()) {
        // At equal size the pixels are copied one by one, without a sampler.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) result->SetPixel(x, y, source.GetPixel(x, y));
        return result;
    }
    std::unique_ptr<ImageBuffer> copy = ImageBufferCopy(source, kPixelFloat);
    // Set before the sampler is made, since its constructor reads the flag.
    copy->SetHasAlphaChannel(source.HasAlphaChannel());
    // keepImage must stay false: the copy is owned by this function, and the sampler would
    // otherwise delete it as well.
    ImageSampler sampler(copy.get(), nullptr, false, false);
    // Source pixels per result pixel. Shrinking 100 columns to 40 gives 2.5, so result column 1
    // averages source columns 2.5 to 5.
    const double sx = double(source.GetWidth()) / w;
    const double sy = double(source.GetHeight()) / h;
    for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = 0; i < w; ++i) {
            FloatColor c;
            sampler.AverageArea(i * sx, j * sy, (i + 1) * sx, (j + 1) * sy, c);
            result->SetPixel(i, j, c);
        }
    }
    return result;
}
