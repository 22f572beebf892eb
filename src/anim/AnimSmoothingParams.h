#pragma once

#include "scene/NodeTransform.h"

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <vector>

/// The two handle strengths (percent) of a transition's auto-smoothing.
class AnimSmoothingParams : public CommandEnabler {
public:
    AnimSmoothingParams();

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimSmoothingParams"; }

    void Reset();

    double startSmooth = 100.0;
    double endSmooth = 100.0;

private:
    void RegisterCommands();
};

/// One cubic Bezier curve through one value (a point) of one element of a smoothed
/// transition, with a table of samples at equal parameter steps and their cumulative
/// arc-length fractions, so that the value can be moved along the curve at even speed.
struct SmoothCurve {
    SmoothCurve() : controlPoints(4) {}

    /// The point at parameter t (de Casteljau), with its unit tangent and normal companion.
    Point3 PointAt(double t, Point3* outTangent = nullptr, Point3* outNormal = nullptr) const;
    /// Samples the curve at n inner steps plus its end (n + 1 entries each).
    void BuildTable(int32_t n);
    /// The point at arc-length fraction f (fractions up to the first sample give the first
    /// sample, beyond the table the last one).
    Point3 PointAtFraction(double f, Point3* outTangent = nullptr, Point3* outNormal = nullptr) const;
    void SetControlPoint(int32_t i, const Point3& p) { controlPoints[size_t(i)] = p; }

    std::vector<Point3> controlPoints;
    std::vector<double> arcTable;
    std::vector<Point3> samples;
    std::vector<Point3> tangents;
    std::vector<Point3> normals;
};

/// The curves of one element, one per packed value.
using SmoothCurveList = std::vector<SmoothCurve>;

/// A transform from the first (atStart) or the last control points of a list of four
/// curves (origin, translate, rotate, scale); any other list gives the identity.
NodeTransform CurveSetTransform(const SmoothCurveList& list, bool atStart);
