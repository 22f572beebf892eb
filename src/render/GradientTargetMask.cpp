/*
 * Builds the alpha mask that limits where a gradient applies. One pass over the source rows works
 * out each pixel's coverage from the frame, alpha, brightness or a shape, and gathers the bounds
 * of the mask and of the visible source. Edge, glow and blur steps then work on the finished mask
 * within those bounds. The bounds are only widened, so whatever the caller passes in stays
 * included.
 */
#include "render/GradientTargetMask.h"

#include <algorithm>
#include <cmath>

// The first point replaces empty bounds outright, since their stored limits mean nothing for a min
// or max.
static void Widen(PixelBounds& bounds, double x, double y) {
    if (bounds.IsEmpty()) {
        bounds = PixelBounds{x, x, y, y};
        return;
    }
    bounds.minX = std::min(bounds.minX, x);
    bounds.maxX = std::max(bounds.maxX, x);
    bounds.minY = std::min(bounds.minY, y);
    bounds.maxY = std::max(bounds.maxY, y);
}

// The coverage of the circle and square targets at pixel (x, y) (y from the top), given
// the coverage inside the shape.
static double ShapeCoverage(const GradientTargetSettings& s, double x, double y, double base, double aspect,
                            bool boxMode) {
    // Shear slides each row sideways in proportion to its distance from the centre row: with shear
    // 0.5, a row 10 below the centre shifts by 10 pixels.
    const double t = s.shear != 0.0 ? (y - s.positionY) * 2.0 * s.shear : 0.0;
    const bool circle = s.targetType == 5 || s.targetType == 6;
    if (circle) {
        // The shorter axis is stretched so that an ellipse can be tested as a circle of the larger
        // radius. With sizeH 40 and sizeV 20, dy doubles, so a point 20 rows off centre lies
        // exactly on the edge.
        const double r = std::max(s.sizeH, s.sizeV);
        const double dy = (y - s.positionY) * (s.sizeH >= s.sizeV ? s.sizeH / s.sizeV : 1.0);
        const double dx = (x + t - s.positionX) * (s.sizeH >= s.sizeV ? 1.0 : s.sizeV / s.sizeH) * aspect;
        // The negated comparisons also reject NaN, which 0 / 0 gives when both sizes are zero.
        if (!(std::fabs(dx) <= r) || !(std::fabs(dy) <= r)) return 0.0;
        const double e = r - std::sqrt(dx * dx + dy * dy);
        if (!(e >= 0.0)) return 0.0;
        // Outside box mode the last pixel inside the edge fades: 0.4 from the edge gives at most
        // 0.4, and never more than the base.
        return !boxMode && e < 1.0 ? std::min(base, e) : base;
    }
    const double ex = s.sizeH - std::fabs((x + t - s.positionX) * aspect);
    const double ey = s.sizeV - std::fabs(y - s.positionY);
    if (!(ex >= 0.0) || !(ey >= 0.0)) return 0.0;
    if (boxMode) return base;
    // At a corner both fades multiply, so 0.5 from each side gives 0.25.
    if (ey < 1.0) return ex < 1.0 ? std::min(base, ey * ex) : std::min(base, ey);
    return ex < 1.0 ? std::min(base, ex) : base;
}

int32_t BuildGradientTargetMask(ImageBuffer& mask, GradientTargetSettings& settings, const float* source,
                                int32_t rowGap, int32_t width, int32_t height, double aspect, bool boxMode,
                                PixelBounds& maskBounds, PixelBounds& sourceBounds,
                                const GradientMaskProgress& progress) {
    if (source == nullptr || width <= 0 || height <= 0 || rowGap < 0 || mask.GetWidth() < width ||
        mask.GetHeight() < height)
        return 0;
    const int32_t type = settings.targetType;
    // Written into the caller's settings, so the changed feather outlasts this call.
    if ((type == 3 || type == 4) && settings.feather == 0.0) settings.feather = 1.0;
    for (int32_t y = 0; y < height; ++y) {
        int32_t result = 0;
        // An abort skips the edge, glow and blur steps and leaves the remaining mask rows
        // unwritten.
        if (progress && progress(y, height, &result)) return result;
        const float* row = source + size_t(y) * size_t(width + rowGap) * 4;
        const int32_t maskRow = height - 1 - y;
        for (int32_t x = 0; x < width; ++x) {
            const float* p = row + size_t(x) * 4;
            const double alpha = p[3];
            if (alpha > 0.0) Widen(sourceBounds, x, maskRow);
            double m = 0.0;
            switch (type) {
            case 1: m = 1.0; break;
            case 2: m = alpha; break;
            case 3:
            case 4: {
                // Capping at 1 lets overbright pixels pass a bright cutoff of 1.
                const double l = std::min(1.0, 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
                if (settings.darkCutoff <= l && l <= settings.brightCutoff) m = type == 3 ? 1.0 : alpha;
                break;
            }
            case 5:
            case 7: m = ShapeCoverage(settings, x, y, 1.0, aspect, boxMode); break;
            case 6:
            case 8: m = ShapeCoverage(settings, x, y, alpha, aspect, boxMode); break;
            default: break;
            }
            // Inversion comes before the bounds are widened, so maskBounds covers the inverted
            // area.
            if (settings.targetProcessing == 2) m = 1.0 - m;
            mask.SetPixel(x, maskRow, FloatColor{0.0f, 0.0f, 0.0f, float(m)});
            if (m > 0.0) Widen(maskBounds, x, maskRow);
        }
    }
    // A local copy, because the glows use the feather as their own argument and then zero it to
    // prevent a second blur below.
    double feather = settings.feather;
    switch (settings.targetProcessing) {
    case 3: mask.EdgesOnlyMask(settings.thickness, &maskBounds, 8); break;
    case 4:
        mask.InnerGlowMask(feather, &maskBounds, boxMode, nullptr);
        feather = 0.0;
        break;
    case 5:
        mask.OuterGlowMask(feather, &maskBounds, boxMode, nullptr);
        feather = 0.0;
        break;
    default: break;
    }
    if (feather > 0.0) {
        if (boxMode)
            mask.BoxBlur(float(feather), &maskBounds, 8);
        else
            mask.SmoothBlur(float(feather), &maskBounds, 8);
    }
    return 0;
}
