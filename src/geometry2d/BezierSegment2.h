#pragma once

#include "foundation/Point2.h"

/// One planar cubic Bezier segment, kept both as its polynomial coefficients and as its
/// four control points. The point at t (0 to 1) is a·t³ + b·t² + c·t + d.
/// The record is sixteen doubles in a fixed order (a, b, c, d, P0..P3): the noise shaders
/// copy it whole into their own parameter blocks, so the layout is part of the contract.
struct BezierSegment2 {
    /// An axis-aligned box: minimum x, maximum x, minimum y, maximum y.
    struct Box {
        double minX;
        double maxX;
        double minY;
        double maxY;
    };

    Point2 a;  ///< cubic coefficients
    Point2 b;  ///< quadratic coefficients
    Point2 c;  ///< linear coefficients
    Point2 d;  ///< constant terms, equal to P0
    Point2 p0;
    Point2 p1;
    Point2 p2;
    Point2 p3;

    /// Stores the control points and derives the polynomial coefficients from them.
    void SetControlPoints(const Point2& first, const Point2& second, const Point2& third, const Point2& fourth);

    /// The point at t; the derivative 3a·t² + 2b·t + c goes to outDerivative when given.
    Point2 Evaluate(double t, Point2* outDerivative = nullptr) const;

    /// The parameter of the nearest point found on the segment: the nearer end point, or a
    /// refined local minimum of the distance when one is closer. The distance to that point
    /// goes to outDistance when given. Coincident control points answer t = 1.
    double ClosestParameter(const Point2& point, double* outDistance = nullptr) const;

    /// A safeguarded Newton search for the parameter in [lo, hi] at which the distance to
    /// point is locally smallest; the bracket narrows in place as the search proceeds.
    double RefineClosestParameter(const Point2& point, double& lo, double& hi, double tolerance) const;

    /// The exact bounding box of the curve: the end points widened by every interior extreme
    /// of each coordinate, also where that coordinate is only quadratic.
    Box Bounds() const;

    /// The length of the 100-chord polyline through t = 0, 0.01, ..., 1.
    double Length() const;
};

static_assert(sizeof(BezierSegment2) == 16 * sizeof(double), "the shaders copy the record as sixteen doubles");
