/*
 * Reads and writes two smoothing percentages as scene text, and evaluates Bezier curves, either by
 * raw parameter or at even speed along their length. For even speed, BuildTable has to run first:
 * it samples the curve through PointAt and stores arc-length fractions, which PointAtFraction then
 * searches and interpolates. The table is not refreshed when a control point changes, so it must
 * be built again after such an edit.
 */
#include "anim/AnimSmoothingParams.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cmath>

using namespace anim::detail;

AnimSmoothingParams::AnimSmoothingParams() { RegisterCommands(); }

NameTable* AnimSmoothingParams::CommandTable() const {
    // One table serves all objects of the class, which is why the handlers capture nothing and
    // take the object as an argument.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

void AnimSmoothingParams::Reset() {
    startSmooth = 100.0;
    endSmooth = 100.0;
}

int AnimSmoothingParams::WriteBody(CommandIO& stream) {
    int failed = stream.PrintLine("startSmooth %f\n", startSmooth);
    failed |= stream.PrintLine("endSmooth %f\n", endSmooth);
    return failed != 0 ? -1 : 0;
}

void AnimSmoothingParams::RegisterCommands() {
    RegisterCommand("animVersion", [](CommandIO& stream, CommandEnabler&) {
        return ReadAnimVersion(stream, nullptr, nullptr);
    });
    RegisterCommand("startSmooth", [](CommandIO& stream, CommandEnabler& object) {
        ReadNumber(stream, static_cast<AnimSmoothingParams&>(object).startSmooth);
        return kCommandOk;
    });
    RegisterCommand("endSmooth", [](CommandIO& stream, CommandEnabler& object) {
        ReadNumber(stream, static_cast<AnimSmoothingParams&>(object).endSmooth);
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimSmoothingParams"); });
}

// Curves.

static Point3 Lerp(const Point3& a, const Point3& b, double t) { return a * (1.0 - t) + b * t; }

static Point3 UnitOrSelf(const Point3& v) {
    Point3 out;
    NormalizePoint3(out, v);
    return out;
}

Point3 SmoothCurve::PointAt(double t, Point3* outTangent, Point3* outNormal) const {
    if (controlPoints.empty()) return Point3{};
    if (controlPoints.size() == 1) return controlPoints.front();
    // Four points in the system's curves; a few more stay on the stack.
    constexpr size_t kInPlace = 8;
    Point3 scratch[kInPlace];
    const size_t n = std::min(controlPoints.size(), kInPlace);
    for (size_t i = 0; i < n; ++i) scratch[i] = controlPoints[i];
    // Each pass blends neighbours and drops one point, stopping at two: four points become three,
    // then two. The difference of those two gives the tangent direction, and one last blend on the
    // line between them gives the point.
    for (size_t count = n; count > 2; --count)
        for (size_t i = 0; i + 1 < count; ++i) scratch[i] = Lerp(scratch[i], scratch[i + 1], t);
    const Point3 tangent = UnitOrSelf(scratch[1] - scratch[0]);
    if (outTangent != nullptr) *outTangent = tangent;
    if (outNormal != nullptr) *outNormal = Cross(Cross(Point3{0.0, 1.0, 0.0}, tangent), tangent);
    return Lerp(scratch[0], scratch[1], t);
}

void SmoothCurve::BuildTable(int32_t n) {
    if (n < 0) n = 0;
    // For n = 3 the samples lie at t = 1/4, 2/4 and 3/4, and slot 3 holds the end point. The start
    // has no slot; it only serves to measure the first distance.
    const size_t count = size_t(n) + 1;
    arcTable.assign(count, 0.0);
    samples.assign(count, Point3{});
    tangents.assign(count, Point3{});
    normals.assign(count, Point3{});
    const Point3 start = PointAt(0.0);
    Point3 endTangent, endNormal;
    const Point3 end = PointAt(1.0, &endTangent, &endNormal);
    for (int32_t i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        samples[k] = PointAt(double(i + 1) / double(n + 1), &tangents[k], &normals[k]);
        const Point3& before = i == 0 ? start : samples[k - 1];
        arcTable[k] = (i == 0 ? 0.0 : arcTable[k - 1]) + Point3::Distance(before, samples[k]);
    }
    const size_t last = size_t(n);
    arcTable[last] = 1.0;
    samples[last] = end;
    tangents[last] = endTangent;
    normals[last] = endNormal;
    // With no inner samples, last - 1 below would wrap round, so the table stays at its single end
    // entry.
    if (n == 0) return;
    const double total = arcTable[last - 1] + Point3::Distance(samples[last - 1], end);
    // A curve of almost no length keeps its raw sums instead of being divided by a total near
    // zero.
    const double scale = total < 0.0001 ? 1.0 : 1.0 / total;
    for (size_t k = 0; k < last; ++k) arcTable[k] *= scale;
}

Point3 SmoothCurve::PointAtFraction(double f, Point3* outTangent, Point3* outNormal) const {
    if (arcTable.empty()) return PointAt(f, outTangent, outNormal);
    size_t i = 0;
    while (i < arcTable.size() && !(f <= arcTable[i])) ++i;
    if (i == arcTable.size()) return samples.back();
    if (i == 0) {
        if (outTangent != nullptr) *outTangent = Point3{};
        if (outNormal != nullptr) *outNormal = Point3{};
        return samples[0];
    }
    // With fractions 0.2, 0.5 and 1.0 and f = 0.35, the search stops at i = 1, span is 0.3 and c
    // is 0.5, halfway between samples 0 and 1.
    const double span = arcTable[i] - arcTable[i - 1];
    const double c = span > 0.0 ? (f - arcTable[i - 1]) / span : 0.0;
    if (outTangent != nullptr) *outTangent = UnitOrSelf(Lerp(tangents[i - 1], tangents[i], c));
    if (outNormal != nullptr) *outNormal = UnitOrSelf(Lerp(normals[i - 1], normals[i], c));
    return Lerp(samples[i - 1], samples[i], c);
}

NodeTransform CurveSetTransform(const SmoothCurveList& list, bool atStart) {
    NodeTransform out("trs", "xyz");
    if (list.size() != 4) return out;
    auto value = [&](size_t k) {
        const std::vector<Point3>& points = list[k].controlPoints;
        if (points.size() < 4) return Point3{};
        return atStart ? points[0] : points[3];
    };
    out.SetOrigin(value(0));
    out.SetTranslate(value(1));
    out.SetRotate(value(2));
    out.SetScale(value(3));
    return out;
}
