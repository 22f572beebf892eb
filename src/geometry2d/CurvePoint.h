#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>

/// A point of a 2D curve: an anchor on the curve or a control handle. A plain value
/// record, copied field by field; arrays of points hand out zero-filled slots, so code
/// that grows a point array writes every point it adds.
struct CurvePoint {
    // Point types (`pType`).
    static constexpr int16_t ANCHOR = 0;
    static constexpr int16_t HANDLE_FIXED = 1;  ///< kept in line with the handle across its anchor
    static constexpr int16_t HANDLE_BROKEN = 2; ///< moved independently

    // Corner treatments of an anchor (`pCornerType`).
    static constexpr int16_t NONE = 0;
    static constexpr int16_t BEVEL = 1;
    static constexpr int16_t ROUND = 2;
    static constexpr int16_t ROUND2 = 3;

    /// The default tightness: ten threes, deliberately not exactly one third.
    static constexpr double kDefaultTightness = 0.3333333333;

    double x = 0.0;
    double y = 0.0;
    int16_t pType = ANCHOR;
    uint8_t selected = 0; ///< editor selection; not stored in the text
    int16_t pCornerType = NONE;
    double pCornerRadius = 0.0;
    double pPointTightness = kDefaultTightness;

    /// A default point at p (in line: font conversion makes hundreds of thousands).
    static CurvePoint FromPoint(const Point2& p) {
        CurvePoint point;
        point.x = p.x;
        point.y = p.y;
        return point;
    }

    Point2 XY() const { return {x, y}; }
    bool IsAnchor() const { return pType == ANCHOR; }

    /// Positions within 0.01 (strictly) in x and y, every other stored field exactly equal.
    bool Equals(const CurvePoint& other) const;

    /// Distance from this point to the segment a-b; outClosest receives the nearest point
    /// of the segment (b when both ends are equally near and the projection falls outside).
    double DistanceToSegment(const Point2& a, const Point2& b, Point2& outClosest) const;
};

/// The points of a curve.
using CurvePointArray = GrowArray<CurvePoint>;
