#pragma once

#include <cstdint>
#include <vector>

/// Averages several renders of one float RGBA image in memory: after each pass every
/// pixel is added into per-pixel float sums, and `Resolve` writes the average back. The
/// target is borrowed: rows of width × 4 floats, row 0 first.
class FloatAccumBuffer {
public:
    /// Zeroed sums for width × height pixels; the system failure when they cannot be had.
    FloatAccumBuffer(int32_t width, int32_t height, float* target);
    virtual ~FloatAccumBuffer() = default;
    FloatAccumBuffer(const FloatAccumBuffer&) = delete;
    FloatAccumBuffer& operator=(const FloatAccumBuffer&) = delete;

    /// Row y of the target.
    virtual float* Row(int32_t y);
    /// Forgets the pass count; the sums are kept.
    virtual void Reset();
    /// Points at newTarget when it is given, then adds the rows the field mode selects
    /// (0 all, 1 even rows, 2 odd rows) into the sums; counts one pass whatever the mode.
    virtual void Accumulate(float* newTarget, int32_t fieldMode);
    /// Writes sum / passes (the raw sums without a pass), each channel at most 1 unless
    /// `keepOverbright`, into the target; flipRows writes sum row y into target row
    /// height - 1 - y.
    virtual void Resolve(bool flipRows);

    /// Averages above 1 are written as they are (the image goes into a float world).
    bool keepOverbright = false;

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    uint32_t PassCount() const { return passCount; }

private:
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> sums;
    float* target = nullptr;
    int32_t rowStride = 0;
    uint32_t passCount = 0;
};
