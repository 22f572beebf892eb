/*
 * Draws a gradient into a new 32-bit picture, working backwards from each pixel to a place on the
 * colour ramp. A pixel is sampled on an n × n grid: ShapePosition turns a sample's offset from the
 * centre into a ramp position, the gradient gives colour and opacity there, and the samples are
 * averaged. Border, checkerboard and alpha byte are then applied in that order. A linear gradient
 * at angle 0 is sampled for the first row only and repeated below.
 */
#include "ui/controls/RenderGradientPicture.h"

#include "materials/Gradient.h"
#include "foundation/Failure.h"
#include "toolkit/qvPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kDegreesToRadians = 0.01745329278;
constexpr double kSqrt3 = 1.732050807568877;

struct RampSample {
    double red = 0, green = 0, blue = 0, opacity = 0;
};

}  // namespace

// The position of one sample on the ramp for a shape; false when the sample lies outside the
// sweep of a radial shape (black, transparent).
static bool ShapePosition(int32_t shape, double x, double y, double m, int32_t w, double cosA, double sinA,
                          double cx, double& outT) {
    // The rotated offset serves the shapes that have a direction; the circle uses only the
    // distance and needs no rotation.
    const double rx = x * cosA - y * sinA;
    const double ry = x * sinA + y * cosA;
    switch (shape) {
    case Gradient::kLinear: {
        const double lx = (x * m) * cosA - (y * m) * sinA;
        // With width 101, cx 50 and scale 1, x = -50 gives 0 and x = 50 gives 1. A one pixel wide
        // picture would divide by zero, so it takes position 0.
        outT = w > 1 ? (lx + cx) / double(w - 1) : 0.0;
        return true;
    }
    case Gradient::kRadial:
        outT = DirectionAngleDegrees(rx, ry) * m / 360.0;
        // At scale 0.5, m is 2, so directions beyond 180 degrees pass 1 and are left empty.
        return outT >= 0.0 && outT <= 1.0;
    case Gradient::kMirrorWrap: {
        double a = DirectionAngleDegrees(rx, ry) / 360.0;
        // Folds the second half turn onto the first: 270 degrees is 0.75, becomes -0.25 and ends
        // at 0.25, the same as 90 degrees.
        if (a > 0.5) a -= 1.0;
        outT = std::fabs(a * m);
        return outT >= 0.0 && outT <= 1.0;
    }
    case Gradient::kCircle:
        // Distances are divided by the full width, also for the vertical, so at scale 1 the left
        // edge lies near 0.5 and not 1.
        outT = std::sqrt(x * x + y * y) * m / w;
        return true;
    case Gradient::kSquare:
        outT = std::max(std::fabs(rx), std::fabs(ry)) * m / w;
        return true;
    case Gradient::kTriangle: {
        // The three terms are twice the distance along three directions 120 degrees apart; the
        // largest picks the side the sample faces, and the 0.5 below undoes the doubling.
        const double j = std::max({-2.0 * ry, ry - kSqrt3 * rx, ry + kSqrt3 * rx});
        outT = 0.5 * m * j / w;
        return true;
    }
    default:
        return false;
    }
}

std::unique_ptr<qvPicture> RenderGradientPicture(const Gradient& gradient, int32_t width, int32_t height, int32_t shape,
                                                 double angle, double scale, bool checkerboard, bool border,
                                                 bool opaque, bool rangeMode, int32_t samples) {
    // Scale must be above zero because m is its inverse.
    if (width <= 0 || height <= 0 || scale <= 0.0) RaiseFailure();
    auto picture = std::make_unique<qvPicture>(width, height, 32);
    if (!picture->HasPixels()) RaiseFailure();
    const int32_t n = std::max(samples, 1);
    const double m = 1.0 / scale;
    const int32_t cx = width / 2;
    const int32_t cy = height / 2;
    const double base = (shape == Gradient::kRadial || shape == Gradient::kMirrorWrap) ? 180.0 : 0.0;
    const double radians = (base - angle) * kDegreesToRadians;
    const double cosA = std::cos(radians);
    const double sinA = std::sin(radians);
    // Three samples a side sit at offsets 0, 0.5 and 1, so the last one falls on the next pixel's
    // position. A single sample has offset 0 and never uses this step.
    const double d = n >= 2 ? 1.0 / (n - 1) : 1.0;
    const int32_t wrap = rangeMode ? Gradient::kWrapInsideOnly : Gradient::kWrapClamp;
    // At angle 0 the sine is zero, so y drops out of the linear position and every row has the
    // same samples.
    const bool rowsRepeat = shape == Gradient::kLinear && angle == 0.0;
    struct CachedPixel {
        int32_t r, g, b;
        uint8_t alpha;
    };
    std::vector<CachedPixel> rowCache(rowsRepeat ? size_t(width) : 0);

    for (int32_t i = 0; i < height; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            // Squares of four pixels: columns 0 to 3 of row 0 are 209, columns 4 to 7 are 145, and
            // the two swap from row 4.
            uint8_t checker = (j & 4) == 0 ? 209 : 145;
            if ((i & 4) != 0) checker = checker == 209 ? 145 : 209;
            int32_t r = 0, g = 0, b = 0;
            double a = 0.0;
            if (rowsRepeat && i > 0) {
                const CachedPixel& cached = rowCache[size_t(j)];
                r = cached.r;
                g = cached.g;
                b = cached.b;
                a = cached.alpha / 255.0;
            } else {
                RampSample sum;
                for (int32_t k = 0; k < n * n; ++k) {
                    const double x = j - cx + (k % n) * d;
                    const double y = i - cy + (k / n) * d;
                    double t = 0.0;
                    // A skipped sample adds nothing but still counts in the divisor below, so a
                    // pixel with two of four samples inside gets half the colour and opacity.
                    if (!ShapePosition(shape, x, y, m, width, cosA, sinA, cx, t)) continue;
                    qvColor color(0, 0, 0, qvColor::kModelRGB);
                    double opacity = 0.0;
                    gradient.EvaluateColorAndOpacity(t, color, opacity, 0.0, wrap);
                    // Brings a 16-bit component down to 8 bits: 65535 becomes 255.
                    sum.red += color.GetRed() / 257;
                    sum.green += color.GetGreen() / 257;
                    sum.blue += color.GetBlue() / 257;
                    sum.opacity += opacity;
                }
                const double count = double(n) * n;
                r = int32_t(sum.red / count);
                g = int32_t(sum.green / count);
                b = int32_t(sum.blue / count);
                a = sum.opacity / count;
                // Stored before the border is painted; otherwise the black top edge would be
                // repeated in the rows below.
                if (rowsRepeat) rowCache[size_t(j)] = {r, g, b, uint8_t(std::clamp(a, 0.0, 1.0) * 255.0)};
            }
            if (border && (i == 0 || j == 0 || i == height - 1 || j == width - 1)) {
                r = g = b = 0;
                // Full opacity also keeps the checkerboard out of the edge.
                a = 1.0;
            }
            a = std::clamp(a, 0.0, 1.0);
            uint8_t* pixel = picture->PixelAddress(j, i);
            if (checkerboard && a < 1.0) {
                // Red 200 at opacity 0.5 over 209 gives 204. The opacity itself is unchanged, so a
                // blended pixel still stores its own alpha unless `opaque` is set.
                r = int32_t(r * a + (1.0 - a) * checker);
                g = int32_t(g * a + (1.0 - a) * checker);
                b = int32_t(b * a + (1.0 - a) * checker);
            }
            pixel[0] = uint8_t(std::clamp(b, 0, 255));
            pixel[1] = uint8_t(std::clamp(g, 0, 255));
            pixel[2] = uint8_t(std::clamp(r, 0, 255));
            pixel[3] = opaque ? 255 : uint8_t(a * 255.0);
        }
    }
    return picture;
}
