#pragma once

// Glyph-like loops for the polygon-set tests and benchmarks, and reference areas from
// Clipper. Letters are built from ellipses and quadrilaterals the way font outlines overlap:
// bowls overlapping stems, counters (holes) running clockwise.

#include "foundation/Point2.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <vector>

namespace testloops {

inline Point2Array MakeLoop(std::initializer_list<Point2> points)
{
    Point2Array loop;
    for (const Point2& p : points)
        loop.Append(p);
    return loop;
}

/// n samples of an ellipse, counterclockwise from the phase (radians) or clockwise.
inline Point2Array Ellipse(double cx, double cy, double rx, double ry, int n, double phase, bool ccw)
{
    Point2Array loop;
    for (int i = 0; i < n; ++i) {
        const double k = ccw ? i : -i;
        const double angle = phase + 2.0 * 3.14159265358979323846 * k / n;
        loop.Append(Point2{cx + rx * std::cos(angle), cy + ry * std::sin(angle)});
    }
    return loop;
}

inline double SignedArea(const Point2Array& loop)
{
    double sum = 0.0;
    for (int32_t i = 0; i < loop.Count(); ++i) {
        const Point2& a = loop[i];
        const Point2& b = loop[(i + 1) % loop.Count()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum * 0.5;
}

using Loops = std::vector<Point2Array>;

/// "B": a stem, two overlapping bowls over it, two counters.
inline void AddGlyphB(Loops& loops, double x, double y, int n)
{
    loops.push_back(MakeLoop({{x, y}, {x + 2.2, y}, {x + 2.2, y + 10.0}, {x, y + 10.0}}));
    loops.push_back(Ellipse(x + 2.9, y + 7.4, 3.1, 2.55, n, 0.11, true));
    loops.push_back(Ellipse(x + 3.2, y + 2.65, 3.5, 2.7, n, 0.23, true));
    loops.push_back(Ellipse(x + 3.6, y + 7.4, 1.2, 1.2, n / 2, 0.31, false));
    loops.push_back(Ellipse(x + 3.8, y + 2.65, 1.4, 1.3, n / 2, 0.17, false));
}

/// "8": two overlapping bowls, each with a counter.
inline void AddGlyph8(Loops& loops, double x, double y, int n)
{
    loops.push_back(Ellipse(x + 3.0, y + 7.3, 2.6, 2.6, n, 0.07, true));
    loops.push_back(Ellipse(x + 3.0, y + 2.9, 3.0, 2.9, n, 0.29, true));
    loops.push_back(Ellipse(x + 3.0, y + 7.4, 1.3, 1.3, n / 2, 0.41, false));
    loops.push_back(Ellipse(x + 3.0, y + 2.8, 1.6, 1.5, n / 2, 0.13, false));
}

/// "%": two rings and a slash that runs through both rings and their counters.
inline void AddGlyphPercent(Loops& loops, double x, double y, int n)
{
    loops.push_back(Ellipse(x + 4.6, y + 7.4, 1.7, 1.7, n, 0.19, true));
    loops.push_back(Ellipse(x + 4.6, y + 7.4, 0.9, 0.9, n / 2, 0.05, false));
    loops.push_back(Ellipse(x + 2.6, y + 2.4, 1.7, 1.7, n, 0.37, true));
    loops.push_back(Ellipse(x + 2.6, y + 2.4, 0.9, 0.9, n / 2, 0.27, false));
    loops.push_back(MakeLoop({{x + 0.3, y + 0.2}, {x + 1.5, y + 0.2}, {x + 7.7, y + 9.8}, {x + 6.5, y + 9.8}}));
}

/// "O": one ring.
inline void AddGlyphO(Loops& loops, double x, double y, int n)
{
    loops.push_back(Ellipse(x + 3.3, y + 5.0, 3.3, 5.0, n, 0.21, true));
    loops.push_back(Ellipse(x + 3.3, y + 5.0, 2.1, 3.7, n, 0.09, false));
}

/// Lines of "B8%O" until at least loopCount loops exist.
inline Loops Paragraph(int loopCount, int n)
{
    Loops loops;
    constexpr int kGlyphsPerLine = 25;
    for (int g = 0; static_cast<int>(loops.size()) < loopCount; ++g) {
        const double x = (g % kGlyphsPerLine) * 9.137;
        const double y = -(g / kGlyphsPerLine) * 12.71;
        switch (g % 4) {
        case 0: AddGlyphB(loops, x, y, n); break;
        case 1: AddGlyph8(loops, x, y, n); break;
        case 2: AddGlyphPercent(loops, x, y, n); break;
        default: AddGlyphO(loops, x, y, n); break;
        }
    }
    return loops;
}

/// The loops scaled about the origin. The face builders work on glyphs about 100 to 200
/// units tall (FitToBox with half size 100), where the union's fixed tolerances of 0.001
/// are small against the letters.
inline Loops Scaled(const Loops& loops, double factor)
{
    Loops scaled = loops;
    for (Point2Array& loop : scaled) {
        for (Point2& p : loop)
            p = Point2{p.x * factor, p.y * factor};
    }
    return scaled;
}

// Clipper works in integers: coordinates are scaled by 1e6, which keeps the area error
// near 1e-12 of a glyph's area.
constexpr double kClipperScale = 1e6;

inline ClipperLib::Path ToPath(const Point2Array& loop)
{
    ClipperLib::Path path;
    for (const Point2& p : loop)
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kClipperScale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.y * kClipperScale)));
    return path;
}

template <typename LoopList>
ClipperLib::Paths ToPaths(const LoopList& loops)
{
    ClipperLib::Paths paths;
    for (const Point2Array& loop : loops)
        paths.push_back(ToPath(loop));
    return paths;
}

inline double PathsArea(const ClipperLib::Paths& paths)
{
    double area = 0.0;
    for (const ClipperLib::Path& path : paths)
        area += ClipperLib::Area(path);
    return area / (kClipperScale * kClipperScale);
}

/// Area of the region of positive winding (outer loops counterclockwise, holes clockwise).
inline double ClipperUnionArea(const ClipperLib::Paths& paths, ClipperLib::PolyFillType fill = ClipperLib::pftPositive)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctUnion, solution, fill, fill);
    return PathsArea(solution);
}

}  // namespace testloops
