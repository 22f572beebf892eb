/*
 * Answers average-colour queries over rectangles of an image from a table of running sums of
 * colour times alpha. The constructor either fills the table at once or keeps the image, in which
 * case the first query that needs the table builds it and drops the image. AverageRect wraps a
 * rectangle around the edges and splits it into plain parts; these go to AverageRectUnwrapped,
 * which chooses bilinear sampling, an exact area average or a blend by size. Both routes end in
 * BoxSum, which reads four table cells per channel.
 */
#include "render/ImageSampler.h"

#include "render/ImageBuffer.h"
#include "foundation/Failure.h"
#include "foundation/FilePaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

ImageSampler::ImageSampler(ImageBuffer* image, const char* givenName, bool keepImage, bool premultiply) {
    if (image == nullptr) return;
    // Comes first so that the alpha flags and the table describe the premultiplied pixels.
    if (premultiply) image->Premultiply();
    hasAlphaChannel = image->HasAlphaChannel();
    hasPartialAlpha = hasAlphaChannel && image->HasPartialAlpha();
    // BuildTableFrom works from these members, so they must be set before it runs.
    width = std::max(image->GetWidth(), 0);
    height = std::max(image->GetHeight(), 0);
    CopyCStringBounded(givenName != nullptr ? givenName : image->FileName(), name, sizeof name);
    if (keepImage) {
        // Ownership passes to the sampler here, so the caller must not delete the image.
        source.reset(image);
        return;
    }
    BuildTableFrom(*image);
}

// Defined here because deleting the kept image needs the full ImageBuffer type, which the header
// merely declares.
ImageSampler::~ImageSampler() = default;

int32_t ImageSampler::GetSize(int32_t& outWidth, int32_t& outHeight) const {
    // The outputs are left untouched on this path.
    if (!table && !source) return -1;
    if (source) {
        outWidth = std::max(source->GetWidth(), 0);
        outHeight = std::max(source->GetHeight(), 0);
        return 0;
    }
    outWidth = width;
    outHeight = height;
    return 0;
}

void ImageSampler::BuildTable() {
    if (!table && source) BuildTableFrom(*source);
    // The source goes even when no table was built, as for an image with no pixels; GetSize then
    // answers -1.
    source.reset();
}

void ImageSampler::BuildTableFrom(const ImageBuffer& image) {
    if (table || width <= 0 || height <= 0) return;
    // Widened before multiplying, since the product of large dimensions could overflow 32 bits.
    const size_t count = size_t(width) * size_t(height) * 4u;
    // The nothrow form gives null when memory runs out, so the failure goes through RaiseFailure
    // instead of an exception from new.
    table.reset(new (std::nothrow) double[count]());
    if (!table) RaiseFailure();
    const auto* floats = image.PixelFormat() == kPixelFloat
                             ? reinterpret_cast<const FloatColor*>(image.PixelData())
                             : nullptr;
    for (int32_t y = 0; y < height; ++y) {
        double row[4] = {0.0, 0.0, 0.0, 0.0};
        for (int32_t x = 0; x < width; ++x) {
            // Float pixels are read straight from memory, other formats through GetPixel.
            const FloatColor c = floats != nullptr ? floats[size_t(y) * size_t(width) + size_t(x)] : image.GetPixel(x, y);
            row[0] += double(c.red) * c.alpha;
            row[1] += double(c.green) * c.alpha;
            row[2] += double(c.blue) * c.alpha;
            row[3] += c.alpha;
            double* cell = &table[(size_t(y) * size_t(width) + size_t(x)) * 4u];
            const double* above = y > 0 ? cell - size_t(width) * 4u : nullptr;
            // The running sum of this row plus the cell above covers the whole rectangle back to
            // the first pixel. For a 2 by 2 image of opaque white the cells are 1, 2 and then 2,
            // 4.
            for (int k = 0; k < 4; ++k) cell[k] = row[k] + (above != nullptr ? above[k] : 0.0);
        }
    }
}

const double* ImageSampler::CellOrNull(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || !table) return nullptr;
    return &table[(size_t(y) * size_t(width) + size_t(x)) * 4u];
}

// The pointer leads into the sampler's own table, so it must not outlive the sampler.
const double* ImageSampler::Cell(int32_t x, int32_t y) {
    if (!table && source) BuildTable();
    return CellOrNull(x, y);
}

void ImageSampler::ReleaseSource() {
    if (!table && source) BuildTable();
    source.reset();
}

// The table value at (x, y) with every cell past the image's far edges reading as the
// edge cell and every cell before column or row 0 as zero.
void ImageSampler::BoxSum(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double out[4]) {
    if (!table && source) BuildTable();
    auto at = [this](int32_t x, int32_t y, int k) -> double {
        // Boxes that start at column or row 0 ask for index -1, where the sum is zero.
        if (x < 0 || y < 0) return 0.0;
        // Sums stop growing past the far edge, so the edge cell gives the right total there. A box
        // wholly beyond it subtracts equal values and gives 0.
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        const double* cell = CellOrNull(x, y);
        return cell != nullptr ? cell[k] : 0.0;
    };
    // Takes the sum up to the far corner, removes the parts above and to the left, and adds back
    // the piece removed twice.
    for (int k = 0; k < 4; ++k)
        out[k] = at(x1, y1, k) - at(x1, y0 - 1, k) - at(x0 - 1, y1, k) + at(x0 - 1, y0 - 1, k);
}

void ImageSampler::AverageBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FloatColor& out) {
    double sum[4];
    BoxSum(x0, y0, x1, y1, sum);
    // The divisor counts cells outside the image too, so a box half outside an opaque white image
    // averages 0.5.
    const double area = double(x1 - x0 + 1) * double(y1 - y0 + 1);
    const double f = area != 0.0 ? 1.0 / area : 0.0;
    out = FloatColor{float(sum[0] * f), float(sum[1] * f), float(sum[2] * f), float(sum[3] * f)};
}

// Subtracting large running sums leaves small rounding errors, which could push a channel just
// outside 0 to 1.
static float Clamp01(double value) { return float(value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value)); }

namespace {
/// Up to three parts of a fractional interval: a partial first cell, whole cells, a
/// partial last cell.
struct Span {
    int32_t first[3];
    int32_t last[3];
    // The share of a cell's length that the interval covers, from 0 to 1.
    double coverage[3];
    int count = 0;
};
}  // namespace

// Expects a <= b. The interval 1.25 to 4.5 becomes cell 1 with 0.75, cells 2 to 3 with 1 and cell
// 4 with 0.5, which add up to its length of 3.25.
static Span SplitSpan(double a, double b) {
    Span s;
    const int32_t c0 = int32_t(std::floor(a));
    const int32_t c1 = int32_t(std::floor(b));
    auto add = [&s](int32_t first, int32_t last, double coverage) {
        s.first[s.count] = first;
        s.last[s.count] = last;
        s.coverage[s.count] = coverage;
        ++s.count;
    };
    if (c0 == c1) {
        add(c0, c0, b - a);
    } else {
        add(c0, c0, c0 + 1 - a);
        if (c1 >= c0 + 2) add(c0 + 1, c1 - 1, 1.0);
        // When b is a whole number this part has coverage 0, and AverageArea skips it.
        add(c1, c1, b - c1);
    }
    return s;
}

// Splits both axes into parts and adds at most nine weighted box sums, so the cost does not grow
// with the area.
void ImageSampler::AverageArea(double x0, double y0, double x1, double y1, FloatColor& out) {
    // A rectangle with no width or no height gets the factor 1, which avoids dividing by zero; its
    // coverage is 0, so the result is zero.
    const double f = (x1 != x0 && y1 != y0) ? 1.0 / ((x1 - x0) * (y1 - y0)) : 1.0;
    const Span columns = SplitSpan(x0, x1);
    const Span rows = SplitSpan(y0, y1);
    double total[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 0; i < columns.count; ++i) {
        for (int j = 0; j < rows.count; ++j) {
            const double weight = columns.coverage[i] * rows.coverage[j] * f;
            // Also drops the cell just past the image when a rectangle ends exactly on the far
            // edge.
            if (weight == 0.0) continue;
            double sum[4];
            BoxSum(columns.first[i], rows.first[j], columns.last[i], rows.last[j], sum);
            for (int k = 0; k < 4; ++k) total[k] += sum[k] * weight;
        }
    }
    out = FloatColor{Clamp01(total[0]), Clamp01(total[1]), Clamp01(total[2]), Clamp01(total[3])};
}

// A coordinate brought into [0, size] as the repeated steps of size would, without a loop
// (a huge coordinate would take forever); a value already inside stays exactly as it is.
static double WrapInto(double value, double size) {
    // The value size itself must survive: if it became 0, a rectangle over the full width would
    // end before it starts and look wrapped.
    if (value >= 0.0 && value <= size) return value;
    double wrapped = std::fmod(value, size);
    // fmod keeps the sign of its first argument: for size 10, -3 stays -3 and becomes 7 here.
    if (wrapped < 0.0) wrapped += size;
    // fmod of a positive value above the range gives [0, size); the loop it replaces
    // stopped at size itself only for values that were multiples of it, which fmod maps
    // to 0, the same pixel column after wrapping.
    return wrapped;
}

int32_t ImageSampler::AverageRect(double x0, double y0, double x1, double y1, FloatColor& out) {
    // The wrapped cases add their parts onto out, so it has to start at zero.
    out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    if (width <= 0 || height <= 0) return -1;
    // Infinity and NaN cannot be wrapped or turned into a cell index.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return -1;
    const double W = width, H = height;
    x0 = WrapInto(x0, W);
    x1 = WrapInto(x1, W);
    y0 = WrapInto(y0, H);
    y1 = WrapInto(y1, H);
    auto weighted = [&out](const FloatColor& c, double w) {
        out.red += float(c.red * w);
        out.green += float(c.green * w);
        out.blue += float(c.blue * w);
        out.alpha += float(c.alpha * w);
    };
    FloatColor part;
    // An end before its start means the rectangle crosses that edge. Crossing both gives four
    // pieces, one per corner of the image, weighted by their areas.
    if (x1 < x0 && y1 < y0) {
        const double wa = (W - x0) * (H - y0), wb = x1 * (H - y0), wc = (W - x0) * y1, wd = x1 * y1;
        const double sum = wa + wb + wc + wd;
        if (sum <= 0.0) return 0;
        AverageRectUnwrapped(x0, y0, W, H, part);
        weighted(part, wa / sum);
        AverageRectUnwrapped(0.0, y0, x1, H, part);
        weighted(part, wb / sum);
        AverageRectUnwrapped(x0, 0.0, W, y1, part);
        weighted(part, wc / sum);
        AverageRectUnwrapped(0.0, 0.0, x1, y1, part);
        weighted(part, wd / sum);
        return 0;
    }
    if (x1 < x0) {
        // The share of the width before the right edge. At width 10, a rectangle from 8 to 12
        // wraps to 8 and 2, so l = 2 / (2 + 2) = 0.5.
        const double l = (W - x0) / ((W - x0) + x1);
        AverageRectUnwrapped(x0, y0, W, y1, part);
        weighted(part, l);
        AverageRectUnwrapped(0.0, y0, x1, y1, part);
        weighted(part, 1.0 - l);
        return 0;
    }
    if (y1 < y0) {
        const double l = (H - y0) / ((H - y0) + y1);
        AverageRectUnwrapped(x0, y0, x1, H, part);
        weighted(part, l);
        AverageRectUnwrapped(x0, 0.0, x1, y1, part);
        weighted(part, 1.0 - l);
        return 0;
    }
    return AverageRectUnwrapped(x0, y0, x1, y1, out);
}

// Expects a rectangle that does not wrap. Below one pixel both ways it samples bilinearly, which
// keeps enlarged images smooth; otherwise it averages the area. If one side is below a pixel and
// the other is between 1 and 2, the two results are blended so that there is no jump.
int32_t ImageSampler::AverageRectUnwrapped(double x0, double y0, double x1, double y1, FloatColor& out) {
    // An empty extent would average to zero, so a point query gets a tiny size.
    if (x1 == x0) x1 = x0 + 0.001;
    if (y1 == y0) y1 = y0 + 0.001;
    const double w = x1 - x0, h = y1 - y0;
    // The blend weight of the area result for thin rectangles. A 1.5 by 0.4 rectangle gives 0.5,
    // an equal blend; at 3 by 0.4 it is 2 and the area result is used alone.
    const double c = std::max(w, h) - 1.0;
    const bool small = w < 1.0 && h < 1.0;
    const bool thin = (w < 1.0) != (h < 1.0);
    FloatColor bilinear{0.0f, 0.0f, 0.0f, 0.0f};
    if (small || (thin && c <= 1.0)) {
        // Finds the two cells whose centres enclose the middle of the interval, and how far the
        // middle lies from a to b. Start 3.2 with extent 0.4 has its middle at 3.4, which gives
        // cells 2 and 3 with t = 0.9. At the image's edges both may be the same cell.
        auto pick = [](double start, double extent, int32_t size, int32_t& a, int32_t& b, double& t) {
            const int32_t nearest = std::clamp(int32_t(std::floor(start + 0.5)), 0, size - 1);
            const double offset = start - nearest + extent / 2.0;
            if (offset < 0.5) {
                a = std::max(nearest - 1, 0);
                b = nearest;
                t = offset + 0.5;
            } else {
                a = nearest;
                b = std::min(nearest + 1, size - 1);
                t = offset - 0.5;
            }
            t = std::clamp(t, 0.0, 1.0);
        };
        int32_t ca, cb, ra, rb;
        double tx, ty;
        pick(x0, w, width, ca, cb, tx);
        pick(y0, h, height, ra, rb, ty);
        FloatColor p00, p01, p10, p11;
        // A box of one cell gives that pixel's premultiplied colour.
        AverageBox(ca, ra, ca, ra, p00);
        AverageBox(ca, rb, ca, rb, p01);
        AverageBox(cb, ra, cb, ra, p10);
        AverageBox(cb, rb, cb, rb, p11);
        auto mix = [](float a, float b, double t) { return a + (b - a) * t; };
        auto lerp = [&](const FloatColor& a, const FloatColor& b, double t) {
            return FloatColor{float(mix(a.red, b.red, t)), float(mix(a.green, b.green, t)),
                              float(mix(a.blue, b.blue, t)), float(mix(a.alpha, b.alpha, t))};
        };
        const FloatColor left = lerp(p00, p01, ty);
        const FloatColor right = lerp(p10, p11, ty);
        const FloatColor both = lerp(left, right, tx);
        bilinear = FloatColor{Clamp01(both.red), Clamp01(both.green), Clamp01(both.blue), Clamp01(both.alpha)};
    }
    if (small) {
        out = bilinear;
    } else {
        FloatColor area;
        AverageArea(x0, y0, x1, y1, area);
        if (thin && c <= 1.0) {
            out = FloatColor{float(bilinear.red * (1.0 - c) + area.red * c),
                             float(bilinear.green * (1.0 - c) + area.green * c),
                             float(bilinear.blue * (1.0 - c) + area.blue * c),
                             float(bilinear.alpha * (1.0 - c) + area.alpha * c)};
        } else {
            out = area;
        }
    }
    // Almost no alpha counts as none, so no faint colour is left on a transparent result.
    if (out.alpha <= 0.0001f) out = FloatColor{0.0f, 0.0f, 0.0f, 0.0f};
    return 0;
}

int32_t ImageSampler::GetChannel(const FloatColor& color, int32_t selector, float& outValue) const {
    // Without partial alpha, selectors 4 and 5 both give the luminance; with it, they are
    // complements of each other.
    const bool partial = hasAlphaChannel && hasPartialAlpha;
    const float luminance = 0.299f * color.red + 0.587f * color.green + 0.114f * color.blue;
    switch (selector) {
        case 0: outValue = color.red; return 0;
        case 1: outValue = color.green; return 0;
        case 2: outValue = color.blue; return 0;
        case 3: outValue = hasAlphaChannel ? color.alpha : 1.0f; return 0;
        case 4: outValue = partial ? color.alpha : luminance; return 0;
        case 5: outValue = partial ? 1.0f - color.alpha : luminance; return 0;
        // outValue is left as it was for an unknown selector.
        default: return -1;
    }
}
