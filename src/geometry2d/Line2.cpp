/*
 * Answers projection, offset and crossing queries from the line's two stored forms. A crossing
 * parameter comes from the signed distances of one line's two ends to the other line: distances 3
 * and -1 give 3 / (3 - (-1)) = 0.75.
 */
#include "geometry2d/Line2.h"

#include <cmath>

double Line2::ParameterOf(const Point2& point) const
{
    const double lengthSquared = LengthSquared();
    if (lengthSquared == 0.0)
        return 0.0;
    return ((point.x - originX) * dirX + (point.y - originY) * dirY) / lengthSquared;
}

double Line2::Length() const
{
    const double lengthSquared = LengthSquared();
    return lengthSquared > 0.0 ? std::sqrt(lengthSquared) : 0.0;
}

Line2 Line2::Offset(double distance) const
{
    Line2 moved = *this;
    moved.originX += distance * a;
    moved.originY += distance * b;
    // The shift leaves the normal as it was, so only c is derived again; with the old c, Evaluate
    // would still measure from the unmoved line.
    moved.c = -(moved.a * moved.originX + moved.b * moved.originY);
    return moved;
}

bool Line2::IntersectSegment(const Line2& other, double* outT) const
{
    const Point2 otherStart{other.originX, other.originY};
    const Point2 otherEnd{other.originX + other.dirX, other.originY + other.dirY};
    const double e0 = Evaluate(otherStart);
    const double e1 = Evaluate(otherEnd);
    if (e0 == e1)
        return false;
    const double s = e0 / (e0 - e1);
    // The negated range test also rejects a NaN.
    if (!(s >= 0.0 && s <= 1.0))
        return false;
    const double m = other.Evaluate(Point2{originX, originY});
    const double g = m - other.Evaluate(Point2{originX + dirX, originY + dirY});
    // g is a difference of distances, so a very short segment counts as parallel too.
    if (std::fabs(g) < 1e-5)
        return false;
    const double t = m / g;
    if (!(t >= 0.0 && t <= 1.0))
        return false;
    if (outT)
        *outT = t;
    return true;
}

bool Line2::IntersectLine(const Line2& other, Point2& outPoint) const
{
    const double m = other.Evaluate(Point2{originX, originY});
    const double g = m - other.Evaluate(Point2{originX + dirX, originY + dirY});
    if (std::fabs(g) < 1e-5)
        return false;
    outPoint = PointAt(m / g);
    return true;
}
