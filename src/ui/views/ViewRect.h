#pragma once

#include "foundation/qvRect.h"

#include <cstdint>

/// A view's rectangle in view pixels: x0 left, x1 right, y0 bottom, y1 top. Views fill it
/// from their local bounds in window pixels (top 0, y down), so y1 - y0 is the negative
/// height and a vertical offset divided by it grows upward.
struct ViewRect {
    int32_t x0 = 0;
    int32_t x1 = 0;
    int32_t y0 = 0;
    int32_t y1 = 0;

    ViewRect() = default;
    ViewRect(int32_t left, int32_t right, int32_t bottom, int32_t top) : x0(left), x1(right), y0(bottom), y1(top) {}
    static ViewRect FromRect(const qvRect& rect) {
        return ViewRect(rect.GetLeft(), rect.GetRight(), rect.GetBottom(), rect.GetTop());
    }
    int32_t Width() const { return x1 - x0; }
    /// Positive height (the bottom edge lies below the top one in window pixels).
    int32_t Height() const { return y0 - y1; }
};
