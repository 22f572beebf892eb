#pragma once

#include "foundation/Point2.h"

#include <cmath>

/// A directed 2D line through two points, kept both as origin and direction and in the
/// implicit form a·x + b·y + c = 0 with (a, b) the unit normal on the left of the
/// direction. Evaluating the implicit form gives the signed distance, positive on the left.
/// A default-constructed line is all zeros.
class Line2 {
public:
    double originX = 0.0;
    double originY = 0.0;
    double dirX = 0.0;
    double dirY = 0.0;
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;

    Line2() = default;
    Line2(const Point2& first, const Point2& second) { Set(first, second); }

    /// Origin = first, direction = second - first. A direction whose squared length is
    /// 1e-5 or less gets the normal (1, 0): the line then measures the distance from the
    /// vertical through the origin.
    // Inline: the convex cut and the offsetters make lines in their inner loops.
    void Set(const Point2& first, const Point2& second) {
        originX = first.x;
        originY = first.y;
        dirX = second.x - first.x;
        dirY = second.y - first.y;
        const double lengthSquared = LengthSquared();
        if (lengthSquared > 1e-5) {
            const double length = std::sqrt(lengthSquared);
            a = -dirY / length;
            b = dirX / length;
        } else {
            a = 1.0;
            b = 0.0;
        }
        c = -(a * originX + b * originY);
    }

    /// The signed distance of a point, positive on the left of the direction.
    double Evaluate(const Point2& point) const { return a * point.x + b * point.y + c; }
    /// True when the point is on the left of the line or on it.
    bool IsOnPositiveSide(const Point2& point) const { return Evaluate(point) >= 0.0; }

    /// The parameter of the point's projection: 0 at the origin, 1 at origin + direction;
    /// 0 when the direction is zero.
    double ParameterOf(const Point2& point) const;
    Point2 PointAt(double t) const { return Point2{originX + t * dirX, originY + t * dirY}; }

    double LengthSquared() const { return dirX * dirX + dirY * dirY; }
    double Length() const;

    /// A copy moved by distance along the normal (to the left for positive distances).
    Line2 Offset(double distance) const;

    /// True when the segment origin..origin + direction of other crosses this segment; ends
    /// count. outT, when given, receives the parameter along this segment. Parallel
    /// segments (including collinear ones) never cross.
    bool IntersectSegment(const Line2& other, double* outT) const;

    /// The point where the two infinite lines meet; false when they are (nearly) parallel.
    bool IntersectLine(const Line2& other, Point2& outPoint) const;
};
