/*
 * Stores outlines as shared point lists plus polygons that index into them, and measures along
 * those polygons. Points are added first or later by index, then AddPolygon records the index
 * lists, and ComputePolygonLength must run before fractions mean anything, since a new polygon has
 * length 0. The measuring methods wrap a polygon in a PolygonView and walk its segments from the
 * first vertex. Point and fraction lookups at a nearest point share one scan, FindNearestSegment,
 * so they agree on the segment chosen.
 */
#include "geometry2d/Shape2DB.h"

#include <cmath>

// Segments shorter than this (squared) count as their start point when finding the
// nearest point.
static constexpr double kShortSegmentSquared = 0.001;

int Shape2DB::Clear() {
    vertices.Resize(0);
    normals.Resize(0);
    texCoords.Resize(0);
    polygons.Resize(0);
    return 0;
}

// The polygon list is cut before the loop takes references to its records, because cutting it may
// move them.
void Shape2DB::Trim() {
    vertices.Reserve(vertices.Count());
    normals.Reserve(normals.Count());
    texCoords.Reserve(texCoords.Count());
    polygons.Reserve(polygons.Count());
    for (Shape2Polygon& polygon : polygons) {
        polygon.vertexIndices.Reserve(polygon.vertexIndices.Count());
        polygon.texCoordIndices.Reserve(polygon.texCoordIndices.Count());
        polygon.normalIndices.Reserve(polygon.normalIndices.Count());
    }
}

int32_t Shape2DB::AddVertex(const Point2& p) {
    return vertices.Append(p);
}

int32_t Shape2DB::AddNormal(const Point2& n) {
    return normals.Append(n);
}

int32_t Shape2DB::AddTexCoord(const Point2& uv) {
    return texCoords.Append(uv);
}

// A zero count or a null source leaves the list empty, whatever it held before.
static void CopyIndices(IntArray& to, int32_t count, const int32_t* from) {
    to.Resize(0);
    if (count > 0 && from != nullptr)
        to.AppendN(from, count);
}

// The indices are stored unchecked and Vertex reads by them without a range test, so they must
// name existing points by the time the polygon is measured.
int32_t Shape2DB::AddPolygon(int32_t kind, int32_t part, int32_t vertexCount, const int32_t* vertexIndices,
                             int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                             const int32_t* normalIndices) {
    const int32_t index = polygons.AddSlot();
    Shape2Polygon& polygon = polygons[index];
    // A slot reused after Clear still holds its old record, so every field has to be set here;
    // length 0 marks the polygon as not yet measured.
    polygon.length = 0.0;
    polygon.kind = kind;
    polygon.part = part;
    CopyIndices(polygon.vertexIndices, vertexCount, vertexIndices);
    CopyIndices(polygon.texCoordIndices, texCoordCount, texCoordIndices);
    CopyIndices(polygon.normalIndices, normalCount, normalIndices);
    return index;
}

void Shape2DB::GetPolygon(int32_t index, int32_t& outKind, int32_t& outPart, IntArray& outVertexIndices,
                          IntArray& outTexCoordIndices, IntArray& outNormalIndices) const {
    if (index < 0 || index >= polygons.Count()) {
        Geo2Interface::GetPolygon(index, outKind, outPart, outVertexIndices, outTexCoordIndices, outNormalIndices);
        return;
    }
    const Shape2Polygon& polygon = polygons[index];
    outKind = polygon.kind;
    outPart = polygon.part;
    // The lists go out whole, however long: a finely flattened outline easily passes a
    // few thousand samples and must not come back empty.
    outVertexIndices.Assign(polygon.vertexIndices);
    outTexCoordIndices.Assign(polygon.texCoordIndices);
    outNormalIndices.Assign(polygon.normalIndices);
}

// ---- Measuring -----------------------------------------------------------------------

static double Distance(const Point2& a, const Point2& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// A zero vector comes back as it is, which avoids a division by zero and lets an absent normal
// stay zero.
static Point2 UnitOrZero(const Point2& v) {
    const double len = std::sqrt(v.x * v.x + v.y * v.y);
    if (len > 0.0)
        return {v.x / len, v.y / len};
    return v;
}

// A bad index or a polygon without vertices gives the empty box. The kind is not tested, so kind 3
// polygons get a box too.
PolygonBox Shape2DB::PolygonBounds(int32_t i) const {
    PolygonBox box;
    if (i < 0 || i >= polygons.Count())
        return box;
    for (int32_t index : polygons[i].vertexIndices) {
        const Point2& p = Vertex(index);
        // fmin and fmax pass over a NaN operand, so a NaN coordinate does not spoil the box.
        box.minX = std::fmin(box.minX, p.x);
        box.maxX = std::fmax(box.maxX, p.x);
        box.minY = std::fmin(box.minY, p.y);
        box.maxY = std::fmax(box.maxY, p.y);
    }
    return box;
}

// An outline's closing edge counts only if its first vertex is repeated at the end: a unit square
// listed with four corners measures 3, with five entries 4.
void Shape2DB::ComputePolygonLength(int32_t i) {
    if (i < 0 || i >= polygons.Count() || polygons[i].kind == kUnmeasuredKind)
        return;
    Shape2Polygon& polygon = polygons[i];
    double length = 0.0;
    for (int32_t k = 1; k < polygon.vertexIndices.Count(); ++k)
        length += Distance(Vertex(polygon.vertexIndices[k - 1]), Vertex(polygon.vertexIndices[k]));
    polygon.length = length;
}

namespace {

// Read access to one measurable polygon's corners; normals a producer did not give read
// as zero.
struct PolygonView {
    // Both members are references, so a view serves a single call and must not outlive a change to
    // the polygon list.
    const Shape2DB& db;
    const Shape2Polygon& polygon;

    int32_t Count() const { return polygon.vertexIndices.Count(); }
    const Point2& VertexAt(int32_t k) const { return db.Vertex(polygon.vertexIndices[k]); }
    Point2 NormalAt(int32_t k) const {
        if (k >= polygon.normalIndices.Count())
            return {};
        return db.Normal(polygon.normalIndices[k]);
    }
    // Blends linearly, then rescales: (1,0) and (0,1) at s = 0.5 give (0.5,0.5), then about
    // (0.707,0.707). Opposite normals cancel at the middle and the result is zero.
    Point2 BlendedNormal(int32_t k, double s) const {
        const Point2 a = NormalAt(k);
        const Point2 b = NormalAt(k + 1);
        return UnitOrZero({(1.0 - s) * a.x + s * b.x, (1.0 - s) * a.y + s * b.y});
    }
};

} // namespace

// A polygon with a single vertex passes, so callers that need a segment must handle that case
// themselves.
static bool Measurable(const GrowArray<Shape2Polygon>& polygons, int32_t i) {
    return i >= 0 && i < polygons.Count() && polygons[i].kind != Shape2DB::kUnmeasuredKind &&
           polygons[i].vertexIndices.Count() > 0;
}

// The segment holding fraction f of the stored length and the local parameter on it; the
// last segment when rounding leaves none.
static int32_t SegmentAtFraction(const PolygonView& view, double f, double& outS) {
    const double total = view.polygon.length;
    const int32_t segments = view.Count() - 1;
    double start = 0.0;
    for (int32_t k = 0; k < segments; ++k) {
        const double segment = Distance(view.VertexAt(k), view.VertexAt(k + 1));
        const double end = start + segment;
        // With segments of 3 and 1 (total 4) and f = 0.9, the first ends at 0.75 and is passed; in
        // the second, s = (0.9 - 0.75) / 0.25 = 0.6. A fraction exactly on a vertex picks the
        // segment ending there, with s = 1.
        if (end / total >= f || k == segments - 1) {
            outS = segment > 0.0 ? (f - start / total) / (segment / total) : 0.0;
            return k;
        }
        start = end;
    }
    // Reached only without segments, which PointAtFraction rules out before it calls.
    outS = 0.0;
    return -1;
}

int Shape2DB::PointAtFraction(int32_t i, double f, Point2& outPoint, Point2& outNormal) const {
    if (!Measurable(polygons, i))
        return -1;
    const PolygonView view{*this, polygons[i]};
    const int32_t n = view.Count();
    // Without a stored length (not measured, or every vertex on one spot) there is no
    // fraction to walk: the ends answer.
    if (f <= 0.0 || n < 2 || !(view.polygon.length > 0.0)) {
        outPoint = view.VertexAt(0);
        outNormal = UnitOrZero(view.NormalAt(0));
        return 0;
    }
    // Fractions past either end are clamped, and the end vertices are read directly so that no
    // rounding enters.
    if (f >= 1.0) {
        outPoint = view.VertexAt(n - 1);
        outNormal = UnitOrZero(view.NormalAt(n - 1));
        return 0;
    }
    double s = 0.0;
    const int32_t k = SegmentAtFraction(view, f, s);
    const Point2& a = view.VertexAt(k);
    const Point2& b = view.VertexAt(k + 1);
    outPoint = {a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
    outNormal = view.BlendedNormal(k, s);
    return 0;
}

namespace {

struct NearestSegment {
    // Stays -1 when the polygon has fewer than two vertices.
    int32_t segment = -1;
    double t = 0.0;
    // Path length from the first vertex to the start of this segment.
    double lengthBefore = 0.0;
    double segmentLength = 0.0;
};

} // namespace

static NearestSegment FindNearestSegment(const PolygonView& view, const Point2& p) {
    NearestSegment best;
    double bestDistance = 0.0;
    double walked = 0.0;
    for (int32_t k = 0; k + 1 < view.Count(); ++k) {
        const Point2& a = view.VertexAt(k);
        const Point2& b = view.VertexAt(k + 1);
        const Point2 d = {b.x - a.x, b.y - a.y};
        const double squared = d.x * d.x + d.y * d.y;
        // The projection of p on the segment: for a = (0,0), b = (4,0) and p = (1,3), t = 4 / 16 =
        // 0.25. A short segment takes t = 0 instead of dividing by a tiny number, yet its length
        // still counts in walked.
        double t = squared < kShortSegmentSquared ? 0.0 : ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / squared;
        double distance = 0.0;
        if (t <= 0.0) {
            // t is set to exactly 0 or 1 at the ends, and ClosestPoint relies on that when it
            // compares with ==.
            t = 0.0;
            distance = Distance(p, a);
        } else if (t >= 1.0) {
            t = 1.0;
            distance = Distance(p, b);
        } else {
            distance = Distance(p, {a.x + t * d.x, a.y + t * d.y});
        }
        const double segment = std::sqrt(squared);
        // The first segment is taken regardless, as bestDistance starts at 0; after that the
        // strict test keeps the earliest of equally near segments.
        if (best.segment < 0 || distance < bestDistance) {
            best = {k, t, walked, segment};
            bestDistance = distance;
        }
        walked += segment;
    }
    return best;
}

// Needs no stored length, unlike the fraction methods.
int Shape2DB::ClosestPoint(int32_t i, const Point2& p, Point2& outPoint, Point2& outNormal) const {
    if (!Measurable(polygons, i))
        return -1;
    const PolygonView view{*this, polygons[i]};
    const NearestSegment nearest = FindNearestSegment(view, p);
    // A lone vertex is its own nearest point.
    if (nearest.segment < 0) {
        outPoint = view.VertexAt(0);
        outNormal = UnitOrZero(view.NormalAt(0));
        return 0;
    }
    const int32_t k = nearest.segment;
    // At a corner the stored vertex and that corner's own normal are used, without interpolation.
    if (nearest.t == 0.0) {
        outPoint = view.VertexAt(k);
        outNormal = UnitOrZero(view.NormalAt(k));
    } else if (nearest.t == 1.0) {
        outPoint = view.VertexAt(k + 1);
        outNormal = UnitOrZero(view.NormalAt(k + 1));
    } else {
        const Point2& a = view.VertexAt(k);
        const Point2& b = view.VertexAt(k + 1);
        outPoint = {a.x + nearest.t * (b.x - a.x), a.y + nearest.t * (b.y - a.y)};
        outNormal = view.BlendedNormal(k, nearest.t);
    }
    return 0;
}

int Shape2DB::ClosestFraction(int32_t i, const Point2& p, double& outFraction) const {
    if (!Measurable(polygons, i))
        return -1;
    const PolygonView view{*this, polygons[i]};
    const NearestSegment nearest = FindNearestSegment(view, p);
    const double total = view.polygon.length;
    // A polygon without a stored length answers fraction 0 and still succeeds, whereas ExtractSpan
    // refuses it.
    if (nearest.segment < 0 || !(total > 0.0)) {
        outFraction = 0.0;
        return 0;
    }
    // The reverse of PointAtFraction: t = 0.6 on the second of two segments of 3 and 1 gives (3 +
    // 0.6) / 4 = 0.9.
    outFraction = (nearest.lengthBefore + nearest.t * nearest.segmentLength) / total;
    return 0;
}

// Walks forward once, so f0 should not exceed f1. Points are added behind whatever out already
// holds; a refusal leaves out unchanged, and success adds at least two points.
int Shape2DB::ExtractSpan(int32_t i, double f0, double f1, Point2Array& out) const {
    if (!Measurable(polygons, i))
        return -1;
    const PolygonView view{*this, polygons[i]};
    const int32_t n = view.Count();
    const double total = view.polygon.length;
    if (n < 2 || !(total > 0.0))
        return -1;

    auto interpolate = [&view](int32_t k, double start, double segment, double f, double total) {
        const Point2& a = view.VertexAt(k);
        const Point2& b = view.VertexAt(k + 1);
        const double s = segment > 0.0 ? (f - start / total) / (segment / total) : 0.0;
        return Point2{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)};
    };

    int32_t k = 0;
    double start = 0.0;
    double segment = Distance(view.VertexAt(0), view.VertexAt(1));
    bool onLast = false;
    // Through both loops, segment k begins at path length start and is segment long; the three
    // must advance together.
    while ((start + segment) / total < f0) {
        // Rounding can leave the summed length just below the total, so running out of segments
        // means the last vertex, not a read past the list.
        if (k + 1 >= n - 1) {
            onLast = true;
            break;
        }
        start += segment;
        ++k;
        segment = Distance(view.VertexAt(k), view.VertexAt(k + 1));
    }
    out.Append(onLast ? view.VertexAt(n - 1) : interpolate(k, start, segment, f0, total));

    // For segments of 3 and 1 with f0 = 0.25 and f1 = 0.9, the start point lies at length 1, this
    // loop adds the vertex at 3, and the closing point lies at 3.6.
    while (!onLast && (start + segment) / total < f1) {
        out.Append(view.VertexAt(k + 1));
        if (k + 1 == n - 1) {
            onLast = true;
            break;
        }
        start += segment;
        ++k;
        segment = Distance(view.VertexAt(k), view.VertexAt(k + 1));
    }
    out.Append(onLast ? view.VertexAt(n - 1) : interpolate(k, start, segment, f1, total));
    return 0;
}
