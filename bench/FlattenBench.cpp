// Adaptive flattening of a long outline set (the per-frame work of a text profile): a
// few hundred glyph-like outlines of cubic arcs and polylines into one Shape2DB.

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Shape2DB.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Points a and d are the ends of the arc, b and c its control handles. The length is updated last,
// once all points and their kinds are set.
Curve2 BezierArc(Point2 a, Point2 b, Point2 c, Point2 d) {
    Curve2 curve;
    curve.type = Curve2::Bezier;
    for (const Point2& p : {a, b, c, d})
        curve.AppendPoint(p.x, p.y);
    curve.PointAt(1).pType = CurvePoint::HANDLE_FIXED;
    curve.PointAt(2).pType = CurvePoint::HANDLE_FIXED;
    curve.UpdateLength();
    return curve;
}

// An outline of `arcs` cubic arcs around a wobbly ellipse, closed.
CompositeCurve2 Blob(double cx, double cy, double r, int arcs) {
    CompositeCurve2 outline;
    const double step = 2 * M_PI / arcs;
    // The usual handle length for a cubic that approximates a circular arc, as a fraction of the
    // radius: with 4 arcs, step is a quarter turn and handle about 0.552.
    const double handle = 4.0 / 3.0 * std::tan(step / 4);
    // Three lobes per turn, between 0.8 r and 1.2 r. The wobble repeats over a full turn, so the
    // last arc ends where the first began, up to rounding.
    auto radius = [r](double a) { return r * (1 + 0.2 * std::sin(3 * a)); };
    for (int i = 0; i < arcs; ++i) {
        const double a0 = i * step, a1 = (i + 1) * step;
        const double r0 = radius(a0), r1 = radius(a1);
        const Point2 p0{cx + r0 * std::cos(a0), cy + r0 * std::sin(a0)};
        const Point2 p3{cx + r1 * std::cos(a1), cy + r1 * std::sin(a1)};
        // Handles follow the circle's tangent, forward from p0 and backward from p3, so adjoining
        // arcs share a direction at their joint.
        const Point2 p1{p0.x - handle * r0 * std::sin(a0), p0.y + handle * r0 * std::cos(a0)};
        const Point2 p2{p3.x + handle * r1 * std::sin(a1), p3.y - handle * r1 * std::cos(a1)};
        outline.curves.Append(BezierArc(p0, p1, p2, p3));
    }
    outline.UpdateAttachments();
    return outline;
}

// An open polyline of 41 points, one unit apart in x, with y alternating between 0 and 3 above the
// start.
CompositeCurve2 Zigzag(double x, double y) {
    CompositeCurve2 outline;
    Curve2 line;
    for (int i = 0; i <= 40; ++i)
        line.AppendPoint(x + i, y + (i % 2 ? 3 : 0));
    line.UpdateLength();
    outline.curves.Append(line);
    outline.UpdateAttachments();
    return outline;
}

std::vector<CompositeCurve2> OutlineSet() {
    std::vector<CompositeCurve2> outlines;
    for (int i = 0; i < 300; ++i) {
        const double x = (i % 20) * 60.0, y = (i / 20) * 60.0;
        // Every fifth outline is a zigzag, so 60 of the 300, and blobs get 4 to 7 arcs. For
        // example, i = 7 gives a blob at (420, 0) with radius 10 and 6 arcs.
        outlines.push_back(i % 5 == 4 ? Zigzag(x, y) : Blob(x, y, 10 + i % 7, 4 + i % 5));
    }
    return outlines;
}

void BM_FlattenAdaptiveOutlineSet(benchmark::State& state) {
    const std::vector<CompositeCurve2> outlines = OutlineSet();
    // Arguments 10, 100 and 1000 give tolerances of 0.1, 0.01 and 0.001.
    const double tolerance = 1.0 / double(state.range(0));
    Shape2DB db;
    int64_t vertices = 0;
    for (auto _ : state) {
        // Without clearing, each pass would add to the previous one's vertices and the count would
        // cover several passes.
        db.Clear();
        for (size_t i = 0; i < outlines.size(); ++i)
            outlines[i].FlattenAdaptive(false, tolerance, 20, int32_t(i), db);
        vertices += db.VertexCount();
        benchmark::DoNotOptimize(db.VertexCount());
    }
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
    // The size of one pass's result, whereas the rate above uses the total over all iterations.
    state.counters["vertices"] = double(db.VertexCount());
}
BENCHMARK(BM_FlattenAdaptiveOutlineSet)->Arg(10)->Arg(100)->Arg(1000);

// Here the argument is a segment count, 8 or 32, instead of a tolerance.
void BM_FlattenBySegmentsOutlineSet(benchmark::State& state) {
    const std::vector<CompositeCurve2> outlines = OutlineSet();
    Shape2DB db;
    int64_t vertices = 0;
    for (auto _ : state) {
        db.Clear();
        for (size_t i = 0; i < outlines.size(); ++i)
            outlines[i].FlattenBySegments(false, int32_t(state.range(0)), 20, false, int32_t(i), db);
        vertices += db.VertexCount();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FlattenBySegmentsOutlineSet)->Arg(8)->Arg(32);

} // namespace
