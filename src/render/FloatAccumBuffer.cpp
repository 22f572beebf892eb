/*
 * Averages several passes of a float RGBA image. Each Accumulate call adds the target's rows to a
 * separate array of sums, and Resolve overwrites the target with the scaled sums. A pass must
 * therefore be finished in the target before it is accumulated.
 */
#include "render/FloatAccumBuffer.h"

#include "foundation/Failure.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

FloatAccumBuffer::FloatAccumBuffer(int32_t width, int32_t height, float* target)
    : width(std::max(width, 0)), height(std::max(height, 0)), target(target), rowStride(this->width * 4) {
    try {
        // The factors are widened before multiplying, so a large image does not overflow 32-bit
        // arithmetic.
        sums.assign(static_cast<size_t>(this->width) * static_cast<size_t>(this->height) * 4u, 0.0f);
    } catch (const std::bad_alloc&) {
        RaiseFailure();
    }
}

float* FloatAccumBuffer::Row(int32_t y) { return target + static_cast<std::ptrdiff_t>(y) * rowStride; }

void FloatAccumBuffer::Reset() { passCount = 0; }

void FloatAccumBuffer::Accumulate(float* newTarget, int32_t fieldMode) {
    if (newTarget != nullptr) target = newTarget;
    if (target != nullptr) {
        for (int32_t y = 0; y < height; ++y) {
            // A field mode outside 0 to 2 adds no row, yet the pass still counts and lowers the
            // average.
            if ((fieldMode == 1 && (y & 1) != 0) || (fieldMode == 2 && (y & 1) == 0) || fieldMode < 0 || fieldMode > 2)
                continue;
            const float* row = Row(y);
            float* sum = sums.data() + static_cast<size_t>(y) * static_cast<size_t>(rowStride);
            for (int32_t i = 0; i < rowStride; ++i) sum[i] += row[i];
        }
    }
    ++passCount;
}

void FloatAccumBuffer::Resolve(bool flipRows) {
    if (target == nullptr) return;
    const float factor = passCount == 0 ? 1.0f : 1.0f / static_cast<float>(passCount);
    // An infinite cap makes the min below a no-op.
    const float cap = keepOverbright ? std::numeric_limits<float>::infinity() : 1.0f;
    for (int32_t y = 0; y < height; ++y) {
        const float* sum = sums.data() + static_cast<size_t>(y) * static_cast<size_t>(rowStride);
        // Flipping needs no spare row because the sums are not stored in the target.
        float* row = Row(flipRows ? height - 1 - y : y);
        for (int32_t i = 0; i < rowStride; ++i) row[i] = std::min(factor * sum[i], cap);
    }
}
