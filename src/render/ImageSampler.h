#pragma once

#include "foundation/FloatColor.h"

#include <cstdint>
#include <memory>

class ImageBuffer;

/// Constant-time area queries on an image: a summed-area table of premultiplied colour
/// (R×A, G×A, B×A, A as doubles, cell (x, y) summing every pixel at or before it in both
/// directions), built once from a float image, after which the image can go. Coordinates
/// of the fractional queries are in pixels (pixel i covers [i, i + 1)); results are
/// premultiplied colours.
class ImageSampler {
public:
    /// Over the image. With keepImage the sampler takes the image over and builds the
    /// table at the first query; without it the table is built now and the image stays
    /// the caller's. premultiply premultiplies the image in place first. A null image
    /// gives an empty sampler. The image must be float; an 8-bit image is read through
    /// its pixel store.
    ImageSampler(ImageBuffer* image, const char* name, bool keepImage, bool premultiply);
    ~ImageSampler();
    ImageSampler(const ImageSampler&) = delete;
    ImageSampler& operator=(const ImageSampler&) = delete;

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    /// The size; -1 when there is neither table nor source.
    int32_t GetSize(int32_t& outWidth, int32_t& outHeight) const;
    const char* Name() const { return name; }
    bool HasAlphaChannel() const { return hasAlphaChannel; }
    bool HasPartialAlpha() const { return hasPartialAlpha; }

    /// One channel of a colour: 0..2 colour, 3 alpha (1 without an alpha channel), 4
    /// alpha and 5 one minus alpha when the image has partial alpha, else the luminance
    /// 0.299 R + 0.587 G + 0.114 B. 0, or -1 for another selector.
    int32_t GetChannel(const FloatColor& color, int32_t selector, float& outValue) const;

    /// The table cell (four doubles), building the table first; null outside the image.
    const double* Cell(int32_t x, int32_t y);
    /// Builds the table when missing and drops the kept image.
    void ReleaseSource();

    /// Average over the whole pixels x0..x1, y0..y1 (both ends included); no clamping.
    void AverageBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, FloatColor& out);
    /// Exact area average of [x0, x1] × [y0, y1], each channel clamped to 0..1.
    void AverageArea(double x0, double y0, double x1, double y1, FloatColor& out);
    /// The general query: wraps around both edges, bilinear below a pixel, area above.
    /// 0, or -1 (out zero) for an empty sampler or coordinates that are not finite.
    int32_t AverageRect(double x0, double y0, double x1, double y1, FloatColor& out);

private:
    /// Builds the table from the kept source and drops it.
    void BuildTable();
    void BuildTableFrom(const ImageBuffer& image);
    /// The box sum of whole cells, cells outside the image counting as zero.
    void BoxSum(int32_t x0, int32_t y0, int32_t x1, int32_t y1, double out[4]);
    const double* CellOrNull(int32_t x, int32_t y) const;
    int32_t AverageRectUnwrapped(double x0, double y0, double x1, double y1, FloatColor& out);

    int32_t width = 0;
    int32_t height = 0;
    char name[260] = {};
    bool hasAlphaChannel = false;
    bool hasPartialAlpha = false;
    std::unique_ptr<double[]> table;
    std::unique_ptr<ImageBuffer> source;
};
