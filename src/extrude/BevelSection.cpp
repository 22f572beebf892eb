/*
 * Turns one outline of a flattened bevel profile into the points that are swept along a face loop.
 * PrepareBevelSection sets the flattening request on the port, pulls the geometry, gathers options
 * from settings and style, and hands both to BuildBevelSection. That function checks the outline,
 * subdivides it, measures how far along it each point lies and cuts it at the material boundaries.
 * Its working lists are thread-local and keep the last call's values, so each must be refilled
 * before it is read.
 */
#include "extrude/BevelSection.h"

#include "extrude/ObjectXStyle.h"
#include "foundation/Diagnostics.h"

#include "objects/Profile.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"

#include <algorithm>
#include <cmath>
#include <utility>

void BevelSection::Clear() {
    points.Resize(0);
    v.Resize(0);
    materials.Resize(0);
}

// The three arrays run in parallel and Count looks at points alone, so an entry must be added to
// all of them together.
void BevelSection::Append(const Point2& point, double vCoordinate, int32_t material) {
    points.Append(point);
    v.Append(vCoordinate);
    materials.Append(material);
}

static bool IsFinite(const Point2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

/// Splits every segment longer than the meshing length into equal pieces. A length that is
/// not positive or not finite (a damaged file) leaves the outline as it is, and the total
/// of inserted points is capped, so a tiny length cannot make the section unbounded.
static void MeshEdges(const Point2Array& in, const BevelSectionOptions& options, Point2Array& out) {
    out.Resize(0);
    const double length = options.edgeMeshing;
    // Outline coordinates of the standard extrusion are percentages of the depth, while the
    // meshing length is in extrusion units: with depth 50 and xScale 1, an x difference of 40
    // measures 20. The factors serve the length test only; inserted points stay in outline
    // coordinates.
    const double sx = options.lathe ? 1.0 : options.depth * options.xScale * 0.01;
    const double sy = options.lathe ? 1.0 : options.depth * 0.01;
    const bool usable = options.meshingOn && length > 0.0 && std::isfinite(length);
    int32_t budget = kMaxEdgeMeshPoints;
    for (int32_t k = 0; k < in.Count(); ++k) {
        if (usable && k > 0 && budget > 0) {
            const Point2& a = in[k - 1];
            const Point2& b = in[k];
            const double dx = (b.x - a.x) * sx, dy = (b.y - a.y) * sy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > length && std::isfinite(d)) {
                // Inserting floor(d / length) points makes one piece more than that, so unless the
                // budget cuts the count no piece exceeds the limit: d = 25 and length = 10 give 2
                // points and 3 pieces of about 8.33.
                const double wanted = std::floor(d / length);
                // The comparison is made in double, because a huge quotient would not fit the
                // integer cast.
                const int32_t count = wanted < budget ? static_cast<int32_t>(wanted) : budget;
                budget -= count;
                for (int32_t i = 1; i <= count; ++i) {
                    const double t = static_cast<double>(i) / (count + 1);
                    out.Append(Point2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
                }
            }
        }
        out.Append(in[k]);
    }
}

int BuildBevelSection(const ProfileGeometry& geometry, int32_t outlineIndex, const BevelSectionOptions& options,
                      BevelSection& out) {
    out.Clear();
    if (outlineIndex < 0 || outlineIndex >= geometry.PolygonCount()) return -1;

    // Every letter's sweep builds its sections here: the working lists keep their storage
    // on this thread from section to section.
    struct Scratch {
        IntArray vertexIndices;
        IntArray texIndices;
        IntArray normalIndices;
        Point2Array points;
        Point2Array meshed;
        Point2Array rebuilt;
        DoubleArray fractions;
    };
    static thread_local Scratch scratch;
    int32_t kind = 0, part = 0;
    IntArray& vertexIndices = scratch.vertexIndices;
    geometry.GetPolygon(outlineIndex, kind, part, vertexIndices, scratch.texIndices, scratch.normalIndices);
    // An oversized record returns success with no points, so a zero result does not promise a
    // usable section.
    if (vertexIndices.Count() > kMaxSectionIndices) return 0;

    Point2Array& points = scratch.points;
    points.Resize(0);
    const int32_t vertexCount = geometry.VertexCount();
    for (int32_t index : vertexIndices) {
        if (index < 0 || index >= vertexCount) return -1;
        const Point2& p = geometry.Vertex(index);
        if (!IsFinite(p)) return -1;
        points.Append(p);
    }
    if (points.IsEmpty()) return 0;

    if (options.lathe) {
        // The middle of the x range decides, so an outline from -3 to 1 is mirrored to -1 to 3
        // although part of it already lay on the right.
        double minX = points[0].x, maxX = points[0].x;
        for (const Point2& p : points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
        // A lathe profile drawn left of the axis sweeps the same body as its mirror image.
        if ((minX + maxX) * 0.5 < 0.0)
            for (Point2& p : points) p.x = -p.x;
    }

    // A polygon of kind 0 is closed by repeating its first point, unless its ends already lie
    // within 0.01 of each other (1e-4 is the squared distance). The point is held by value, since
    // appending can move the array's storage.
    if (kind == 0 && points.Count() > 1) {
        const Point2 first = points[0];
        const Point2& last = points.Last();
        const double dx = last.x - first.x, dy = last.y - first.y;
        if (dx * dx + dy * dy > 1e-4) points.Append(first);
    }

    Point2Array& meshed = scratch.meshed;
    MeshEdges(points, options, meshed);

    // A bevel that leaves its start (or reaches its end) moving sideways gets a narrow flat
    // strip there, so the smooth normals do not bend the whole first (last) segment.
    const int32_t n = meshed.Count();
    // The directions are unit vectors, so 0.9 means within about 26 degrees of the x axis, outward
    // at the start and inward at the end.
    const bool flatStart = options.startDirectionX > 0.9;
    const bool flatEnd = options.endDirectionX < -0.9;
    if (n >= 2 && (flatStart || flatEnd)) {
        Point2Array& rebuilt = scratch.rebuilt;
        rebuilt.Resize(0);
        rebuilt.Append(meshed[0]);
        // The strip covers a tenth of the first segment's x and keeps its y: from (0, 100) to (10,
        // 95) the extra point is (1, 100).
        if (flatStart) rebuilt.Append(Point2{0.9 * meshed[0].x + 0.1 * meshed[1].x, meshed[0].y});
        for (int32_t k = 1; k + 1 < n; ++k) rebuilt.Append(meshed[k]);
        if (flatEnd) rebuilt.Append(Point2{0.9 * meshed[n - 1].x + 0.1 * meshed[n - 2].x, meshed[n - 1].y});
        rebuilt.Append(meshed[n - 1]);
        std::swap(meshed, rebuilt);
    }

    const int32_t count = meshed.Count();
    DoubleArray& fractions = scratch.fractions;
    fractions.Resize(0);
    double total = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        // Distances are taken in outline coordinates, without depth or xScale, so the material
        // fractions do not change with the size of the extrusion.
        if (k > 0) total += std::hypot(meshed[k].x - meshed[k - 1].x, meshed[k].y - meshed[k - 1].y);
        fractions.Append(total);
    }
    if (total > 0.0)
        for (double& f : fractions) f /= total;

    const double scale = options.lathe ? 1.0 : 0.01;
    auto append = [&](const Point2& p, double v, int32_t material) {
        out.Append(Point2{p.x * scale, p.y * scale}, v, material);
    };

    if (!options.intervals || options.intervalCount <= 0) {
        for (int32_t k = 0; k < count; ++k) append(meshed[k], 1.0 - fractions[k], 0);
        return 0;
    }

    const MaterialInterval* intervals = options.intervals;
    const int32_t intervalCount = options.intervalCount;
    const int32_t dragged = options.dragBoundary;
    int32_t current = 0;
    double end = intervals[0].end;
    int32_t material = intervals[0].type;
    // Dragging the end of interval 0 merges it with interval 1: the pair takes the second material
    // and the farther end. The loop below merges only intervals it advances into, so the first one
    // is handled here.
    if (dragged == 0 && intervalCount > 1) {
        end = std::max(intervals[0].end, intervals[1].end);
        material = intervals[1].type;
        current = 1;
    }
    for (int32_t k = 0; k < count; ++k) {
        const double f = fractions[k];
        // One segment can cross several intervals, hence a loop. The tolerance keeps a point that
        // rounding put just past the end, such as 1.0000001 against an end of 1, from running out
        // of intervals.
        while (f > end + 0.001) {
            ++current;
            if (current >= intervalCount) return -1;
            double begin = intervals[current].start;
            end = intervals[current].end;
            material = intervals[current].type;
            if (current == dragged && current + 1 < intervalCount) {
                // The dragged boundary is in motion: both intervals count as one.
                begin = std::min(intervals[current].start, intervals[current + 1].end);
                end = std::max(intervals[current].end, intervals[current + 1].end);
                material = intervals[current + 1].type;
                ++current;
            }
            // The first point has no segment before it to cut, so only the interval advances.
            if (k == 0) continue;
            const double span = f - fractions[k - 1];
            // Locates the boundary within the current segment: between fractions 0.2 and 0.6, a
            // begin of 0.3 gives t = 0.25. The clamp keeps the point on the segment when intervals
            // overlap or leave gaps.
            double t = span > 0.0 ? (begin - fractions[k - 1]) / span : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const Point2& a = meshed[k - 1];
            const Point2& b = meshed[k];
            // The boundary point carries the new material because a material belongs to the
            // segment that starts at its point. An outline point exactly on the boundary already
            // went in with the old material, so a second point at the same place follows it.
            append(Point2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, 1.0 - begin, material);
        }
        append(meshed[k], 1.0 - f, material);
    }
    return 0;
}

void RequestBevelFlattening(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                            bool applyPointModifications) {
    ObjectXStyle::FlattenedProfileSettings request;
    request.curveTolerance = settings.tolerance;
    request.smoothingAngle = settings.hardShadingAngle;
    request.applyPointModifications = applyPointModifications;
    request.applyMirror = false;
    request.runUpward = true;
    port.flattenedPerimeterProfileInput.SetRequiredSettings(request);
    port.flattenedHoleProfileInput.SetRequiredSettings(request);
}

/// x of the unit direction from the point at fraction f0 to the one at f1 of the outline;
/// 0 when the two coincide.
static double DirectionX(const CompositeCurve2& outline, double f0, double f1) {
    const Point2 a = outline.PointAtFraction(false, f0);
    const Point2 b = outline.PointAtFraction(false, f1);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Written as a negation so that a NaN length also gives 0, which turns on neither flat strip.
    if (!(length > 0.0)) return 0.0;
    return (b.x - a.x) / length;
}

int PrepareBevelSection(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings, bool perimeter,
                        int32_t outlineIndex, BevelSection& out, double xScale, bool lathe) {
    out.Clear();
    ObjectXStyle* style = port.OwnerObject().Style();
    Profile* profile = style ? (perimeter ? style->PerimProfile() : style->HoleProfile()) : nullptr;

    RequestBevelFlattening(port, settings, true);
    const ProfileGeometry* geometry = nullptr;
    if (perimeter) {
        if (lathe) port.flattenedHoleProfileInput.GetSourceValue();
        geometry = static_cast<const ProfileGeometry*>(port.flattenedPerimeterProfileInput.GetSourceValue());
    } else {
        geometry = static_cast<const ProfileGeometry*>(port.flattenedHoleProfileInput.GetSourceValue());
    }
    if (!geometry) {
        ReportDiagnostic("bad sweep profile (1)!\n");
        return -1;
    }

    BevelSectionOptions options;
    options.lathe = lathe;
    options.meshingOn = settings.meshingOn;
    options.edgeMeshing = settings.edgeMeshing;
    options.depth = settings.depth;
    options.xScale = xScale;
    // The directions are measured on the profile's own curves, over their first and last
    // thousandth. Without a profile they stay 0 and no strip is added.
    if (profile) {
        const InputProfile2* outlines = profile->Outline();
        if (outlines && outlines->outlines.Count() > 0) {
            options.startDirectionX = DirectionX(outlines->outlines[0], 0.0, 0.001);
            options.endDirectionX = DirectionX(outlines->outlines.Last(), 0.999, 1.0);
        }
    }
    if (style) {
        const MaterialIntervalRow* row =
            perimeter ? style->PerimProperty(outlineIndex) : style->HoleProperty(outlineIndex);
        if (row && row->intervals.Count() > 0) {
            // The options only borrow the row's intervals, so the row must stay unchanged until
            // the build below returns. An absent or empty row leaves the pointer null.
            options.intervals = row->intervals.Data();
            options.intervalCount = row->intervals.Count();
            options.dragBoundary = row->dragBoundary;
        }
    }
    return BuildBevelSection(*geometry, outlineIndex, options, out);
}
