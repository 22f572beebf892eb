/*
 * Builds curves and outlines from brace lists of points, and checks curves against lists of the
 * same form. MakeCurve fills a curve point by point and then refreshes its length; Linear and
 * Bezier fix the curve type. Outline copies finished curves in, in list order, before the
 * attachments are computed, since those depend on neighbouring curves.
 */
#pragma once

// Small outline fixtures for the outline editing tests: curves built from point lists.

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace outlinefix {

/// A point of a fixture: position and type.
struct P {
    double x;
    double y;
    // A list entry such as {3, 0} leaves the type out and so gives an anchor; Hf and Hb supply the
    // handle types.
    int16_t type = CurvePoint::ANCHOR;
};

inline P Hf(double x, double y) { return {x, y, CurvePoint::HANDLE_FIXED}; }
inline P Hb(double x, double y) { return {x, y, CurvePoint::HANDLE_BROKEN}; }

inline Curve2 MakeCurve(int16_t type, std::initializer_list<P> points) {
    Curve2 curve;
    curve.type = type;
    for (const P& p : points) {
        CurvePoint point = CurvePoint::FromPoint({p.x, p.y});
        point.pType = p.type;
        curve.points.Append(point);
    }
    curve.UpdateLength();
    return curve;
}

inline Curve2 Linear(std::initializer_list<P> points) { return MakeCurve(Curve2::Linear, points); }

inline Curve2 Bezier(std::initializer_list<P> points) { return MakeCurve(Curve2::Bezier, points); }

/// An outline of the given curves with its attachments computed.
inline CompositeCurve2 Outline(std::initializer_list<Curve2> curves) {
    CompositeCurve2 outline;
    for (const Curve2& curve : curves) outline.curves.Append(curve);
    outline.UpdateAttachments();
    return outline;
}

inline void ExpectAt(const CurvePoint& point, double x, double y, double tolerance = 1e-9) {
    EXPECT_NEAR(point.x, x, tolerance);
    EXPECT_NEAR(point.y, y, tolerance);
}

inline void ExpectCurve(const Curve2& curve, std::initializer_list<P> want, double tolerance = 1e-9) {
    // On a count mismatch this returns from the helper only, which keeps PointAt within the curve;
    // the calling test carries on.
    ASSERT_EQ(curve.PointCount(), static_cast<int32_t>(want.size()));
    int32_t i = 0;
    for (const P& p : want) {
        SCOPED_TRACE("point " + std::to_string(i));
        ExpectAt(curve.PointAt(i), p.x, p.y, tolerance);
        EXPECT_EQ(curve.PointAt(i).pType, p.type);
        ++i;
    }
}

}  // namespace outlinefix
