/*
 * Checks the meshes BuildPrimitiveMesh generates, using geometry recomputed from the raw vertices
 * and faces. Params packs a type, three sizes and a segment count into one parameter block, Build
 * turns it into a mesh, and the tests either compare counts and stored values directly or pass the
 * mesh to Inspect. Inspect first calls WeldByPosition, because edges can be paired only once
 * coincident corners share one id, and then fills a SurfaceReport with area, volume, open edges
 * and normal mismatches. The remaining tests cover material parts, plane splitting patterns,
 * texture coordinates, degenerate sizes and the functions that derive grid counts from a segment
 * count. The helpers keep no state between calls, so the tests do not depend on each other's
 * order.
 */
#include "objects/PrimitiveMeshes.h"

#include "mesh/PackedObjDB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

struct Vec {
    double x, y, z;
};
// Subtraction, Cross and Dot work in double although the mesh stores its vertices in PackedVertex,
// so sums over thousands of faces gain little rounding error beyond what the stored coordinates
// already carry.
Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

Vec Position(const PackedObjDB& mesh, int32_t i) {
    const PackedVertex& v = mesh.vertices[i];
    return {v.px, v.py, v.pz};
}

// Copies the face's slice of the shared index array: count entries starting at first. The result
// keeps the stored winding order, which every orientation check below depends on.
std::vector<int32_t> Corners(const PackedObjDB& mesh, int32_t face) {
    const PackedFace& f = mesh.faces[face];
    return std::vector<int32_t>(mesh.indices.Data() + f.first, mesh.indices.Data() + f.first + f.count);
}

/// What the test measures on a generated mesh, computed from its raw vertices and faces
/// only. The generators never share a vertex between two grids, so the surface is
/// stitched here by position: corners closer than the tolerance are one point.
struct SurfaceReport {
    double area = 0.0;
    /// Divergence theorem over the fan triangles: positive when the faces wind
    /// counter-clockwise seen from outside.
    double volume = 0.0;
    /// Directed edges (between welded points) without the opposite edge, and edges used
    /// more than once in one direction (a fold or a flipped face).
    int32_t openEdges = 0;
    int32_t repeatedEdges = 0;
    /// Corners whose stored normal points against the face's winding normal.
    int32_t normalsAgainstWinding = 0;
};

// Union-find over the vertices. Points are sorted by x and each is compared only with the
// followers that are near enough in x, which avoids testing all pairs. The result maps every
// vertex to the representative of its group, so equal entries mean one welded point. Welding is
// transitive: at tolerance 1, points at x = 0, 0.9 and 1.8 end up in one group although the outer
// two are 1.8 apart.
std::vector<int32_t> WeldByPosition(const PackedObjDB& mesh, double tolerance) {
    const int32_t count = mesh.vertices.Count();
    std::vector<int32_t> parent(static_cast<size_t>(count));
    std::iota(parent.begin(), parent.end(), 0);
    // Walks up to the root and shortens the path on the way by pointing each visited entry at its
    // grandparent. A root is an entry that is its own parent, which holds for all of them after
    // the iota above.
    auto find = [&](int32_t i) {
        while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    // Copies parent while it still holds 0, 1, 2 and so on, to get an index list to sort. Taken
    // after the first union, the copy would contain duplicates and miss vertices.
    std::vector<int32_t> order(parent);
    std::sort(order.begin(), order.end(),
              [&](int32_t a, int32_t b) { return mesh.vertices[a].px < mesh.vertices[b].px; });
    for (size_t i = 0; i < order.size(); ++i) {
        const Vec p = Position(mesh, order[i]);
        for (size_t j = i + 1; j < order.size(); ++j) {
            const Vec q = Position(mesh, order[j]);
            // The order is ascending in x, so once one follower is too far away all later ones are
            // too. Without the break the loop would still be correct but quadratic.
            if (q.x - p.x > tolerance) break;
            if (std::fabs(q.y - p.y) <= tolerance && std::fabs(q.z - p.z) <= tolerance) {
                // Links root to root. Assigning to parent[order[i]] directly would tear that
                // vertex out of a group it had already joined.
                parent[size_t(find(order[i]))] = find(order[j]);
            }
        }
    }
    std::vector<int32_t> weld(static_cast<size_t>(count));
    // Runs find again for each vertex, since parent may still hold intermediate links, and only
    // roots can be compared for equality.
    for (int32_t i = 0; i < count; ++i) weld[size_t(i)] = find(i);
    return weld;
}

// Makes one pass over the faces and then one over the collected edges. The tolerance only affects
// welding; area, volume and normals use the unwelded positions. The fan sums are exact for flat
// convex faces and approximate for bent quads.
SurfaceReport Inspect(const PackedObjDB& mesh, double tolerance) {
    SurfaceReport report;
    const std::vector<int32_t> weld = WeldByPosition(mesh, tolerance);
    std::map<std::pair<int32_t, int32_t>, int32_t> edges;
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const std::vector<int32_t> corners = Corners(mesh, f);
        // Newell's method: summing over all the edges gives a vector along the winding normal
        // whose length is twice the face's area. Unlike a cross product at one corner, it still
        // works when two corners of a quad coincide, as they do at a pole.
        Vec newell{0, 0, 0};
        for (size_t i = 0; i < corners.size(); ++i) {
            const Vec a = Position(mesh, corners[i]);
            const Vec b = Position(mesh, corners[(i + 1) % corners.size()]);
            newell.x += (a.y - b.y) * (a.z + b.z);
            newell.y += (a.z - b.z) * (a.x + b.x);
            newell.z += (a.x - b.x) * (a.y + b.y);
        }
        // Splits the face into triangles that share corner 0; a quad gives (0, 1, 2) and (0, 2,
        // 3). Indexing corner 0 requires that no face is empty.
        const Vec p0 = Position(mesh, corners[0]);
        for (size_t i = 1; i + 1 < corners.size(); ++i) {
            const Vec p1 = Position(mesh, corners[i]);
            const Vec p2 = Position(mesh, corners[i + 1]);
            report.area += 0.5 * Length(Cross(p1 - p0, p2 - p0));
            // Signed volume of the tetrahedron between the triangle and the origin. Over a closed
            // surface the parts outside the solid cancel, so the total does not depend on where
            // the origin lies; over an open surface it has no such meaning.
            report.volume += Dot(p0, Cross(p1, p2)) / 6.0;
        }
        // A face that collapses to a line or a point (at a pole, an apex, on a seam)
        // holds no surface: it takes part neither in stitching nor in normal checks.
        std::vector<int32_t> ring;
        // Drops consecutive corners that weld to the same point. A quad A, B, P, P at a pole
        // becomes the triangle A, B, P, and its zero-length edge P to P never enters the edge map.
        for (int32_t c : corners) {
            const int32_t w = weld[size_t(c)];
            if (ring.empty() || ring.back() != w) ring.push_back(w);
        }
        while (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
        // Compares twice the area with 1e-9, because that is what the Newell length measures. Area
        // and volume were already added above, where a collapsed face contributes practically
        // nothing.
        if (ring.size() < 3 || Length(newell) < 1e-9) continue;
        // Counts each edge in its direction of travel. Two neighbours with the same winding walk
        // their common edge in opposite directions, so a sound closed surface has every directed
        // edge once, together with its reverse.
        for (size_t i = 0; i < ring.size(); ++i) ++edges[{ring[i], ring[(i + 1) % ring.size()]}];
        for (int32_t c : corners) {
            const PackedVertex& v = mesh.vertices[c];
            // Equality counts as a failure too, so a zero normal or one lying in the face's plane
            // is reported along with those pointing backwards.
            if (Dot(newell, Vec{v.nx, v.ny, v.nz}) <= 0.0) ++report.normalsAgainstWinding;
        }
    }
    for (const auto& [edge, uses] : edges) {
        // Adds one per directed edge however often it is used: three uses of the same edge still
        // count once.
        if (uses > 1) ++report.repeatedEdges;
        if (edges.find({edge.second, edge.first}) == edges.end()) ++report.openEdges;
    }
    return report;
}

// Starts inverted, with min above max, so that the first vertex replaces both ends. A mesh without
// vertices keeps the inverted box.
struct Bounds {
    Vec min{1e30, 1e30, 1e30};
    Vec max{-1e30, -1e30, -1e30};
};
Bounds VertexBounds(const PackedObjDB& mesh) {
    Bounds b;
    for (const PackedVertex& v : mesh.vertices) {
        b.min = {std::min(b.min.x, double(v.px)), std::min(b.min.y, double(v.py)),
                 std::min(b.min.z, double(v.pz))};
        b.max = {std::max(b.max.x, double(v.px)), std::max(b.max.y, double(v.py)),
                 std::max(b.max.z, double(v.pz))};
    }
    return b;
}

// Sets only the type, the sizes and the segment count. Fields such as columns, faceOn, meshType
// and flipV keep their defaults, and tests that need others change the returned copy.
PrimitiveMeshParams Params(PrimitiveType type, double v1, double v2, double v3, int32_t segments) {
    PrimitiveMeshParams p;
    p.type = type;
    p.primVal1 = v1;
    p.primVal2 = v2;
    p.primVal3 = v3;
    p.segments = segments;
    return p;
}

// The bits of fitParts select the material parts whose texture coordinates are fitted to the
// side's aspect: for a plane, 1 turns the fit on and 2 leaves it alone. The default 0 asks for no
// fit.
PackedObjDB Build(const PrimitiveMeshParams& params, uint32_t fitParts = 0) {
    PackedObjDB mesh;
    BuildPrimitiveMesh(mesh, params, fitParts);
    return mesh;
}

}  // namespace

TEST(PrimitiveMeshes, CubeBoundsAreHalfTheSizes) {
    for (PrimitiveType type : {PrimitiveType::Cube, PrimitiveType::Slab}) {
        // Sizes are full extents centred on the origin, so 200 gives -100 to 100. These halves are
        // exactly representable as floats, which is why the checks below can use plain equality.
        const PackedObjDB mesh = Build(Params(type, 200, 100, 50, 20));
        const Bounds b = VertexBounds(mesh);
        EXPECT_EQ(b.min.x, -100.0);
        EXPECT_EQ(b.max.x, 100.0);
        EXPECT_EQ(b.min.y, -50.0);
        EXPECT_EQ(b.max.y, 50.0);
        EXPECT_EQ(b.min.z, -25.0);
        EXPECT_EQ(b.max.z, 25.0);
        EXPECT_EQ(mesh.flags, PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals);
    }
}

// Closed solids: the stitched surface has no open or doubled edge, encloses the volume
// of the ideal solid with positive orientation (so the faces wind outward), has the
// ideal area, and every stored normal points to the side the face winds towards.
TEST(PrimitiveMeshes, SolidsAreClosedOutwardAndMeasureRight) {
    // The base corners lie on a circle of radius 50: p1 is about (43.3, -25) in x and z, and 43.3²
    // + 25² = 2500.
    const double a3 = 50.0 * std::sqrt(3.0) / 2.0;  // half the base edge of the 3-sided pyramid
    auto triangleArea = [](Vec p, Vec q, Vec r) { return 0.5 * Length(Cross(q - p, r - p)); };
    const Vec apex{0, 30, 0}, p0{0, -30, 50}, p1{a3, -30, -25}, p2{-a3, -30, -25};
    const double pyramid3Area = triangleArea(p0, p1, p2) + triangleArea(p0, p1, apex) +
                                triangleArea(p1, p2, apex) + triangleArea(p2, p0, apex);
    // Height of a side triangle, from the apex to the middle of a base edge: 60 up and 50 across
    // give about 78.1.
    const double slant4 = std::sqrt(60.0 * 60.0 + 50.0 * 50.0);

    struct Case {
        const char* name;
        PrimitiveMeshParams params;
        double volume;
        double area;
        double tolerance;  // relative; faceted round shapes fall short of the ideal
    };
    // A volume of -1 marks rows with no ideal to compare with: at one segment a round shape has
    // only four steps around and is far from a sphere or cone. Those rows still go through the
    // closedness and orientation checks.
    const Case cases[] = {
        {"cube", Params(PrimitiveType::Cube, 200, 100, 50, 3), 200.0 * 100 * 50,
         2.0 * (200 * 100 + 200 * 50 + 100 * 50), 1e-6},
        {"cube n=1", Params(PrimitiveType::Cube, 10, 20, 30, 1), 6000.0, 2.0 * (200 + 300 + 600), 1e-6},
        {"sphere n=50", Params(PrimitiveType::Sphere, 100, 100, 100, 50), 4.0 / 3.0 * kPi * 1e6,
         4.0 * kPi * 1e4, 5e-3},
        {"sphere n=1", Params(PrimitiveType::Sphere, 100, 100, 100, 1), -1, -1, 0},
        {"torus n=50", Params(PrimitiveType::Torus, 100, 100, 25, 50), 2.0 * kPi * kPi * 100 * 625,
         4.0 * kPi * kPi * 100 * 25, 5e-3},
        {"torus n=1", Params(PrimitiveType::Torus, 100, 100, 25, 1), -1, -1, 0},
        {"cylinder n=20", Params(PrimitiveType::Cylinder, 50, 100, 50, 20), kPi * 2500 * 100,
         2.0 * kPi * 50 * 100 + 2.0 * kPi * 2500, 5e-3},
        {"cone n=20", Params(PrimitiveType::Cone, 50, 100, 50, 20), kPi * 2500 * 100 / 3.0,
         kPi * 50 * std::sqrt(2500.0 + 10000.0) + kPi * 2500, 5e-3},
        {"cone n=1", Params(PrimitiveType::Cone, 50, 100, 50, 1), -1, -1, 0},
        {"pyramid4 n=4", Params(PrimitiveType::Pyramid4, 100, 60, 100, 4), 100.0 * 100 * 60 / 3.0,
         100.0 * 100 + 4 * 0.5 * 100 * slant4, 1e-5},
        {"pyramid4 n=1", Params(PrimitiveType::Pyramid4, 100, 60, 100, 1), -1, -1, 0},
        {"pyramid3 n=1", Params(PrimitiveType::Pyramid3, 100, 60, 100, 1), -1, -1, 0},
        {"cylinder n=1", Params(PrimitiveType::Cylinder, 50, 100, 50, 1), -1, -1, 0},
        {"pyramid3 n=4", Params(PrimitiveType::Pyramid3, 100, 60, 100, 4),
         triangleArea(p0, p1, p2) * 60.0 / 3.0, pyramid3Area, 1e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedObjDB mesh = Build(c.params);
        ASSERT_GT(mesh.faces.Count(), 0);
        // The weld tolerance has to stay well below the shortest real edge, or neighbouring points
        // would merge. On the sphere of radius 100 at n = 50, the shortest edges next to the poles
        // are still a few tenths long.
        const SurfaceReport r = Inspect(mesh, 1e-3);
        EXPECT_EQ(r.openEdges, 0);
        EXPECT_EQ(r.repeatedEdges, 0);
        EXPECT_EQ(r.normalsAgainstWinding, 0);
        EXPECT_GT(r.volume, 0.0);
        // Placed after the topology checks so that the rows without ideal numbers skip only the
        // measurements.
        if (c.volume < 0) continue;
        EXPECT_NEAR(r.volume, c.volume, c.tolerance * c.volume);
        EXPECT_NEAR(r.area, c.area, c.tolerance * c.area);
    }
}

TEST(PrimitiveMeshes, OpenSurfacesFaceTheirNormal) {
    struct Case {
        const char* name;
        PrimitiveMeshParams params;
        int32_t openEdges;  // the boundary, counted in segments
    };
    // Removing one side of a box leaves a hole bordered by four edges of 5 segments each, hence 20
    // open edges. A plane at 4 segments has 4 * 4 = 16 in the same way.
    PrimitiveMeshParams cubeWithoutFront = Params(PrimitiveType::Cube, 200, 100, 50, 5);
    cubeWithoutFront.faceOn[0] = 0;
    PrimitiveMeshParams cylinderWithoutCaps = Params(PrimitiveType::Cylinder, 50, 100, 50, 2);
    // Switches off both caps. With 2 segments the cylinder has 8 steps around, so its two rims
    // leave 2 * 8 open edges.
    cylinderWithoutCaps.faceOn[1] = cylinderWithoutCaps.faceOn[2] = 0;
    PrimitiveMeshParams plane = Params(PrimitiveType::Plane, 200, 100, 0, 4);
    PrimitiveMeshParams floor = Params(PrimitiveType::Floor, 200, 100, 0, 4);
    // Splits the cells into triangles. The added diagonals are walked once from each side and pair
    // up, so the boundary count stays 16, as for the plane.
    floor.meshType = 1;
    const Case cases[] = {
        {"plane", plane, 16},
        {"floor, triangles", floor, 16},
        {"cube without +z", cubeWithoutFront, 20},
        {"cylinder side only", cylinderWithoutCaps, 2 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedObjDB mesh = Build(c.params);
        const SurfaceReport r = Inspect(mesh, 1e-3);
        EXPECT_EQ(r.openEdges, c.openEdges);
        EXPECT_EQ(r.repeatedEdges, 0);
        EXPECT_EQ(r.normalsAgainstWinding, 0);
    }
}

TEST(PrimitiveMeshes, ElementCountsAtOneSegment) {
    struct Case {
        const char* name;
        PrimitiveMeshParams params;
        int32_t vertices;
        int32_t faces;
    };
    PrimitiveMeshParams cylinderSide = Params(PrimitiveType::Cylinder, 50, 100, 50, 1);
    cylinderSide.faceOn[1] = cylinderSide.faceOn[2] = 0;
    PrimitiveMeshParams cubeOneSide = Params(PrimitiveType::Cube, 10, 10, 10, 1);
    cubeOneSide.faceOn = {0, 0, 1, 0, 0, 0};
    PrimitiveMeshParams plane3Columns = Params(PrimitiveType::Plane, 200, 100, 0, 20);
    // Overrides the column count alone: 3 columns and 20 rows of cells need 4 * 21 vertices,
    // because a grid has one more line of vertices than cells in each direction.
    plane3Columns.columns = 3;
    const Case cases[] = {
        // 3 rows x 5 columns of vertices, 2 x 4 quads
        {"sphere", Params(PrimitiveType::Sphere, 1, 1, 1, 1), 15, 8},
        {"cylinder side", cylinderSide, 10, 4},
        // 9 rings x 5 steps
        {"torus", Params(PrimitiveType::Torus, 10, 10, 2, 1), 45, 32},
        {"cube side", cubeOneSide, 4, 1},
        {"plane 3 columns at n=20", plane3Columns, 4 * 21, 3 * 20},
        // side 2 x 5 and a base fan of a centre and 5 ring points
        {"cone", Params(PrimitiveType::Cone, 1, 1, 1, 1), 10 + 6, 4 + 4},
        // n = 50: 105 columns by 53 rows
        {"sphere n=50", Params(PrimitiveType::Sphere, 1, 1, 1, 50), 105 * 53, 104 * 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PackedObjDB mesh = Build(c.params);
        EXPECT_EQ(mesh.vertices.Count(), c.vertices);
        EXPECT_EQ(mesh.faces.Count(), c.faces);
    }
}

TEST(PrimitiveMeshes, EmptyTypesBuildNothing) {
    for (PrimitiveType type : {PrimitiveType::Disk, PrimitiveType::Null, PrimitiveType::GroupNull}) {
        // Starts from a mesh that already holds a cube, so the zero counts below show that
        // building an empty type also clears earlier contents, while the flags are still set.
        PackedObjDB mesh = Build(Params(PrimitiveType::Cube, 10, 10, 10, 2));
        BuildPrimitiveMesh(mesh, Params(type, 10, 10, 10, 2));
        EXPECT_EQ(mesh.vertices.Count(), 0);
        EXPECT_EQ(mesh.faces.Count(), 0);
        EXPECT_EQ(mesh.flags, PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals);
    }
    // Unknown values build the sphere.
    EXPECT_EQ(Build(Params(PrimitiveType(77), 1, 1, 1, 1)).vertices.Count(), 15);
}

// Each side of a box carries its own material part; the part is read off the winding
// normal of every face.
TEST(PrimitiveMeshes, BoxSidesCarryTheirParts) {
    struct Expect {
        Vec direction;
        int32_t part;
    };
    const Expect sides[] = {{{0, 0, 1}, 0},  {{0, 0, -1}, 1}, {{0, 1, 0}, 2},
                            {{0, -1, 0}, 3}, {{-1, 0, 0}, 4}, {{1, 0, 0}, 5}};
    const PackedObjDB mesh = Build(Params(PrimitiveType::Cube, 20, 30, 40, 2));
    ASSERT_EQ(mesh.faces.Count(), 6 * 4);
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const std::vector<int32_t> c = Corners(mesh, f);
        // Cross product of the first two edges, which points along the winding normal. That is
        // enough here because a box has no collapsed faces.
        const Vec n =
            Cross(Position(mesh, c[1]) - Position(mesh, c[0]), Position(mesh, c[2]) - Position(mesh, c[1]));
        for (const Expect& side : sides) {
            // Accepts a side when the cosine between the normals exceeds 0.9. Box normals are
            // axis-aligned, so the cosine is 1 for one side and 0 or -1 for the other five.
            if (Dot(n, side.direction) <= 0.9 * Length(n)) continue;
            EXPECT_EQ(mesh.faces[f].part, side.part) << "face " << f;
            EXPECT_EQ(mesh.faces[f].basePart, side.part);
            EXPECT_EQ(mesh.faces[f].extra, -1);
        }
    }
    // Without faceOn1 the mesh starts with the -z side.
    PrimitiveMeshParams p = Params(PrimitiveType::Cube, 20, 30, 40, 3);
    p.faceOn[0] = 0;
    const PackedObjDB open = Build(p);
    // At n = 3 each side has 4 * 4 = 16 vertices of its own, and five sides remain. The part
    // numbers are not shifted down when a side is missing, so the first face has part 1.
    EXPECT_EQ(open.vertices.Count(), 5 * 16);
    EXPECT_EQ(open.faces[0].part, 1);
}

TEST(PrimitiveMeshes, PlaneTessellationPatterns) {
    // One row of two cells at n = 1 with 2 columns: v(k, m) = 3k + m. Cell (1, 1) has
    // q0 = 4, q1 = 3, q2 = 0, q3 = 1 on a PLANE.
    struct Case {
        int32_t meshType;
        int32_t faces;
        std::vector<int32_t> firstCellShared;  // the diagonal both triangles of cell (1, 1) hold
    };
    // Types 0 and 6 keep whole quads, so there is no diagonal to check. Types 3, 7 and -1 yield no
    // faces, yet all six vertices are still written.
    const Case cases[] = {
        {0, 2, {}},     {6, 2, {}}, {1, 4, {4, 0}}, {2, 4, {3, 1}}, {4, 4, {3, 1}},
        {5, 4, {4, 0}}, {3, 0, {}}, {7, 0, {}},     {-1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meshType);
        PrimitiveMeshParams p = Params(PrimitiveType::Plane, 2, 1, 0, 1);
        p.columns = 2;
        p.meshType = c.meshType;
        const PackedObjDB mesh = Build(p);
        EXPECT_EQ(mesh.vertices.Count(), 6);
        // An ASSERT, because the loops below index faces 0 to 3 and must not run on a shorter
        // list.
        ASSERT_EQ(mesh.faces.Count(), c.faces);
        if (c.firstCellShared.empty()) continue;
        for (int32_t f = 0; f < 2; ++f) {
            const std::vector<int32_t> corners = Corners(mesh, f);
            for (int32_t shared : c.firstCellShared) {
                EXPECT_NE(std::find(corners.begin(), corners.end(), shared), corners.end());
            }
        }
        if (c.meshType == 5) {
            // The checkerboard: cell (1, 2) is split along the other diagonal (q1 = 4, q3 = 2).
            for (int32_t f = 2; f < 4; ++f) {
                const std::vector<int32_t> corners = Corners(mesh, f);
                EXPECT_NE(std::find(corners.begin(), corners.end(), 4), corners.end());
                EXPECT_NE(std::find(corners.begin(), corners.end(), 2), corners.end());
            }
        }
    }
}

TEST(PrimitiveMeshes, FlipVMirrorsEveryV) {
    const PrimitiveType types[] = {PrimitiveType::Sphere, PrimitiveType::Plane,    PrimitiveType::Floor,
                                   PrimitiveType::Cube,   PrimitiveType::Cylinder, PrimitiveType::Cone,
                                   PrimitiveType::Torus,  PrimitiveType::Pyramid3, PrimitiveType::Pyramid4};
    for (PrimitiveType type : types) {
        SCOPED_TRACE(int(type));
        PrimitiveMeshParams p = Params(type, 100, 60, 40, 4);
        const PackedObjDB plain = Build(p);
        p.flipV = true;
        const PackedObjDB flipped = Build(p);
        ASSERT_EQ(plain.vertices.Count(), flipped.vertices.Count());
        for (int32_t i = 0; i < plain.vertices.Count(); ++i) {
            EXPECT_FLOAT_EQ(flipped.vertices[i].u, plain.vertices[i].u);
            // Uses an absolute tolerance: when v is near 1, the subtraction 1 - v leaves a tiny
            // number whose relative error can be large.
            EXPECT_NEAR(flipped.vertices[i].v, 1.0f - plain.vertices[i].v, 1e-6) << i;
        }
    }
    // FLOOR runs v opposite to t, so flipping gives v = t: the first row has v 0.
    PrimitiveMeshParams floor = Params(PrimitiveType::Floor, 10, 10, 0, 2);
    EXPECT_EQ(Build(floor).vertices[0].v, 1.0f);
    floor.flipV = true;
    EXPECT_EQ(Build(floor).vertices[0].v, 0.0f);
}

TEST(PrimitiveMeshes, SphereSeamColumnsShareU) {
    const PackedObjDB mesh = Build(Params(PrimitiveType::Sphere, 10, 10, 10, 50));
    // Index of the first vertex in row 10; the grid at n = 50 has 105 columns per row, so row + c
    // addresses column c.
    const int32_t row = 105 * 10;  // a row of latitude away from the poles
    EXPECT_LT(mesh.vertices[row + 102].u, 0.99f);
    EXPECT_EQ(mesh.vertices[row + 103].u, 1.0f);
    // Columns 103 and 104 share both position and u, so the quads between them have no area. They
    // are among the collapsed faces that Inspect leaves out.
    EXPECT_EQ(mesh.vertices[row + 104].u, 1.0f);
    // Both lie on the first column's meridian.
    EXPECT_EQ(mesh.vertices[row + 103].px, mesh.vertices[row].px);
    EXPECT_EQ(mesh.vertices[row + 104].pz, mesh.vertices[row].pz);
}

TEST(PrimitiveMeshes, UvpFitKeepsTheSideAspect) {
    struct Range {
        float min = 1e9f, max = -1e9f;
    };
    auto ranges = [](const PackedObjDB& mesh) {
        std::pair<Range, Range> r;
        for (const PackedVertex& v : mesh.vertices) {
            r.first.min = std::min(r.first.min, v.u);
            r.first.max = std::max(r.first.max, v.u);
            r.second.min = std::min(r.second.min, v.v);
            r.second.max = std::max(r.second.max, v.v);
        }
        return r;
    };
    struct Case {
        const char* name;
        PrimitiveMeshParams params;
        uint32_t fitParts;
        float uMin, uMax, vMin, vMax;
    };
    // The longer side keeps the range 0 to 1 and the shorter one is scaled by the ratio and
    // centred: 100 / 200 = 0.5 gives 0.25 to 0.75. The sphere gets the same range, as a full turn
    // is twice as long as the arc from pole to pole.
    const Case cases[] = {
        {"wide plane", Params(PrimitiveType::Plane, 200, 100, 0, 4), 1u, 0, 1, 0.25f, 0.75f},
        {"tall plane", Params(PrimitiveType::Plane, 100, 200, 0, 4), 1u, 0.25f, 0.75f, 0, 1},
        {"part not tiled", Params(PrimitiveType::Plane, 200, 100, 0, 4), 2u, 0, 1, 0, 1},
        {"sphere", Params(PrimitiveType::Sphere, 10, 10, 10, 4), 1u, 0, 1, 0.25f, 0.75f},
        // A mirrored plane keeps its aspect: the fit must not pick the other axis.
        {"mirrored wide plane", Params(PrimitiveType::Plane, -200, 100, 0, 4), 1u, 0, 1, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [u, v] = ranges(Build(c.params, c.fitParts));
        EXPECT_NEAR(u.min, c.uMin, 1e-6);
        EXPECT_NEAR(u.max, c.uMax, 1e-6);
        EXPECT_NEAR(v.min, c.vMin, 1e-6);
        EXPECT_NEAR(v.max, c.vMax, 1e-6);
    }
}

// Stored sizes come from scene text: zero and negative sizes and segment counts must
// give finite vertices and bounded work, never NaN, a hang or an overflow.
TEST(PrimitiveMeshes, DegenerateValuesStayFinite) {
    const PrimitiveType types[] = {PrimitiveType::Sphere, PrimitiveType::Plane,    PrimitiveType::Floor,
                                   PrimitiveType::Cube,   PrimitiveType::Cylinder, PrimitiveType::Cone,
                                   PrimitiveType::Torus,  PrimitiveType::Pyramid3, PrimitiveType::Pyramid4};
    const std::array<double, 3> sizes[] = {{0, 0, 0}, {0, 10, 0}, {10, 0, 10}, {-10, -20, -10}, {10, 10, 0}};
    for (PrimitiveType type : types) {
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << int(type) << " " << s[0] << " " << s[1] << " " << s[2]);
            // All mask bits are set so that the aspect fit also runs on sides of zero width or
            // height, where a ratio could divide by zero.
            const PackedObjDB mesh = Build(Params(type, s[0], s[1], s[2], 2), 0xFFFFFFFFu);
            // Guards the loop below, which would pass without checking anything on an empty mesh.
            ASSERT_GT(mesh.vertices.Count(), 0);
            for (const PackedVertex& v : mesh.vertices) {
                const float values[8] = {v.u, v.v, v.nx, v.ny, v.nz, v.px, v.py, v.pz};
                for (float x : values) ASSERT_TRUE(std::isfinite(x));
            }
        }
    }
    // A flat pyramid's sides lie in the base plane: their normals point straight up.
    const PackedObjDB flat = Build(Params(PrimitiveType::Pyramid4, 10, 0, 10, 1));
    EXPECT_EQ(flat.vertices[0].ny, 1.0f);
}

TEST(PrimitiveMeshes, SegmentCountsAreClamped) {
    struct Case {
        const char* name;
        int32_t segments;
        int32_t sameAs;
    };
    const Case cases[] = {
        {"zero", 0, 1}, {"negative", -7, 1}, {"lowest int", std::numeric_limits<int32_t>::min(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (PrimitiveType type : {PrimitiveType::Sphere, PrimitiveType::Torus, PrimitiveType::Cube}) {
            EXPECT_EQ(Build(Params(type, 10, 10, 4, c.segments)).vertices.Count(),
                      Build(Params(type, 10, 10, 4, c.sameAs)).vertices.Count());
        }
    }
    // Huge column counts are capped instead of asking for billions of vertices.
    PrimitiveMeshParams p = Params(PrimitiveType::Plane, 10, 10, 0, 1);
    p.columns = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Build(p).vertices.Count(), (kMaxPrimitiveSegments + 1) * 2);

    const PrimitiveGridCounts huge = PrimitiveCountsFor(std::numeric_limits<int32_t>::max());
    EXPECT_GT(huge.torusRings, 0);
    // The highest segment count is capped before the multiplication; otherwise four times half of
    // the largest int would overflow. The check on torusRings above would catch a wrap to a
    // negative number.
    EXPECT_EQ(huge.around, 4 * (kMaxPrimitiveSegments / 2) + 4);
}

TEST(PrimitiveMeshes, GridCountsFromTheSegmentCount) {
    struct Case {
        int32_t n;
        PrimitiveGridCounts counts;
    };
    // around, heightRows, sphereRows, torusRings at the default Preview and Render values
    const Case cases[] = {{1, {4, 1, 2, 8}}, {20, {44, 41, 22, 124}}, {50, {104, 101, 52, 304}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const PrimitiveGridCounts got = PrimitiveCountsFor(c.n);
        EXPECT_EQ(got.around, c.counts.around);
        EXPECT_EQ(got.heightRows, c.counts.heightRows);
        EXPECT_EQ(got.sphereRows, c.counts.sphereRows);
        EXPECT_EQ(got.torusRings, c.counts.torusRings);
    }
}

TEST(PrimitiveMeshes, SegmentsFromSmoothness) {
    struct Case {
        double smoothness;
        int32_t segments;
    };
    // Fractions are cut off, not rounded, and results stay between 1 and kMaxPrimitiveSegments.
    // NaN and the infinities need handling before the conversion, since casting a double outside
    // the range of int is undefined in C++.
    const Case cases[] = {
        {20.9, 20},
        {50.0, 50},
        {0.5, 1},
        {-3.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {1e12, kMaxPrimitiveSegments},
        {std::numeric_limits<double>::infinity(), kMaxPrimitiveSegments},
        {-std::numeric_limits<double>::infinity(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smoothness);
        EXPECT_EQ(PrimitiveSegmentsFromSmoothness(c.smoothness), c.segments);
    }
}
